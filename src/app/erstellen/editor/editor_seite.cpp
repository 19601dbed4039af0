#include "app/erstellen/editor/editor_seite.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <array>

#include "app/erstellen/editor/ausstellen_ablauf.h"
#include "app/erstellen/editor/entwurf_ablauf.h"
#include "app/erstellen/editor/erfolg_ansicht.h"
#include "app/erstellen/editor/karten/anzahlungen_karte.h"
#include "app/erstellen/editor/karten/art_karte.h"
#include "app/erstellen/editor/karten/dauer_karte.h"
#include "app/erstellen/editor/karten/design_dialog.h"
#include "app/erstellen/editor/karten/entwuerfe_karte.h"
#include "app/erstellen/editor/karten/firma_karte.h"
#include "app/erstellen/editor/karten/kunde_karte.h"
#include "app/erstellen/editor/karten/leistung_karte.h"
#include "app/erstellen/editor/karten/nummernkreis_karte.h"
#include "app/erstellen/editor/karten/positionen_karte.h"
#include "app/erstellen/editor/karten/sicherung_karte.h"
#include "app/erstellen/editor/karten/summen_kasten.h"
#include "app/erstellen/editor/karten/zahlung_karte.h"
#include "app/erstellen/editor/vorschau_ablauf.h"
#include "app/gemeinsam/farben.h"
#include "app/gemeinsam/kurzmeldung.h"
#include "app/gemeinsam/seitenspalte.h"
#include "app/gemeinsam/tabfolge.h"
#include "app/geruest/reitermelder.h"

namespace erstellen_ui {

namespace {

// The form reads best as one column; on a wide window it stays this wide.
constexpr int hoechsteBreite = 760;

using pflichtangaben::Feld;
using pflichtangaben::Wer;

// The object name of the field a finding names. A chosen customer's missing
// fields (its VAT id and country too) are the completion fields of its card;
// its name, which cannot be typed for it, points at the customer choice.
QString feldname(Wer wer, Feld feld, bool kundeGewaehlt) {
    struct Eintrag {
        Wer wer;
        Feld feld;
        const char16_t* getippt;
        const char16_t* gewaehlt;
    };
    static constexpr std::array<Eintrag, 16> tabelle{{
        {Wer::verkaeufer, Feld::name, u"vName", u"vName"},
        {Wer::verkaeufer, Feld::strasse, u"vStrasse", u"vStrasse"},
        {Wer::verkaeufer, Feld::plz, u"vPlz", u"vPlz"},
        {Wer::verkaeufer, Feld::ort, u"vOrt", u"vOrt"},
        {Wer::verkaeufer, Feld::steuerkennung, u"vUstId", u"vUstId"},
        {Wer::verkaeufer, Feld::telefon, u"vTelefon", u"vTelefon"},
        {Wer::verkaeufer, Feld::email, u"vEmail", u"vEmail"},
        {Wer::kaeufer, Feld::name, u"kName", u"bestandskunde"},
        {Wer::kaeufer, Feld::ustId, u"kUstId", u"kErgUstId"},
        {Wer::kaeufer, Feld::land, u"kLand", u"kErgLand"},
        {Wer::kaeufer, Feld::plz, u"kPlz", u"kErgPlz"},
        {Wer::kaeufer, Feld::ort, u"kOrt", u"kErgOrt"},
        {Wer::kaeufer, Feld::email, u"kEmail", u"kErgEmail"},
        {Wer::beleg, Feld::positionen, u"bezeichnung", u"bezeichnung"},
        {Wer::beleg, Feld::rechnungsbezug, u"gsReferenz", u"gsReferenz"},
        {Wer::beleg, Feld::leistungszeitraum, u"leistungVon", u"leistungVon"},
    }};
    for (const Eintrag& e : tabelle)
        if (e.wer == wer && e.feld == feld)
            return QString::fromUtf16(kundeGewaehlt ? e.gewaehlt : e.getippt);
    return {};
}

}  // namespace

ErstellenSeite::ErstellenSeite(geruest::Reitermelder& melder, QWidget* eltern)
    : QWidget(eltern), rollbereich_(new QScrollArea(this)) {
    setObjectName(QStringLiteral("erstellenSeite"));
    zustand_.ladeErstbesuch();

    auto* aussen = new QVBoxLayout(this);
    aussen->setContentsMargins(0, 0, 0, 0);
    rollbereich_->setWidgetResizable(true);
    rollbereich_->setFrameShape(QFrame::NoFrame);
    aussen->addWidget(rollbereich_);
    erfolg_ = new ErfolgAnsicht(*this, this);
    aussen->addWidget(erfolg_);

    auto* flaeche = new QWidget;
    flaeche->setObjectName(QStringLiteral("erstellenFlaeche"));
    const gemeinsam::Seitenspalte seitenspalte = gemeinsam::baueSeitenspalte(
        flaeche, hoechsteBreite, QStringLiteral("Rechnung erstellen"), QMargins(12, 16, 12, 24));
    QWidget* spalteWidget = seitenspalte.spalte;
    QVBoxLayout* spalte = seitenspalte.layout;
    QLabel* titel = seitenspalte.titel;
    titel->setAccessibleName(QStringLiteral("Rechnung erstellen"));

    // Top to bottom as the user fills an invoice. Due recurring invoices and
    // saved drafts go above the first card, the backup and numbering cards
    // between the company and the customer card.
    dauer_ = karte(new DauerKarte(zustand_, spalteWidget));
    entwuerfe_ = karte(new EntwuerfeKarte(zustand_, spalteWidget));
    art_ = karte(new ArtKarte(zustand_, spalteWidget));
    firma_ = karte(new FirmaKarte(zustand_, spalteWidget));
    SicherungKarte* sicherung = karte(new SicherungKarte(zustand_, spalteWidget));
    nummernkreis_ = karte(new NummernkreisKarte(zustand_, spalteWidget));
    kunde_ = karte(new KundeKarte(zustand_, spalteWidget));
    anzahlungen_ = karte(new AnzahlungenKarte(zustand_, spalteWidget));
    leistung_ = karte(new LeistungKarte(zustand_, spalteWidget));
    positionen_ = karte(new PositionenKarte(zustand_, spalteWidget));
    zahlung_ = karte(new ZahlungKarte(zustand_, spalteWidget));
    for (EditorKarte* k : karten_) spalte->addWidget(k);

    summen_ = new SummenKasten(spalteWidget);
    spalte->addWidget(summen_);

    vorschau_ = new QPushButton(QStringLiteral("Vorschau als PDF (Entwurf)"), spalteWidget);
    vorschau_->setObjectName(QStringLiteral("vorschau"));
    entwurf_ = new QPushButton(spalteWidget);
    entwurf_->setObjectName(QStringLiteral("entwurfSpeichern"));
    // A notice about what these buttons found missing stands clear of them.
    vorschau_->setProperty(gemeinsam::Kurzmeldung::freihalten, true);
    entwurf_->setProperty(gemeinsam::Kurzmeldung::freihalten, true);
    auto* knoepfe = new Wechselreihe(spalteWidget);
    knoepfe->fuegeHinzu(vorschau_, 1);
    knoepfe->fuegeHinzu(entwurf_, 1);
    spalte->addWidget(knoepfe);

    haupt_ = new QPushButton(spalteWidget);
    haupt_->setObjectName(QStringLiteral("ausstellen"));
    haupt_->setProperty("hauptknopf", true);
    haupt_->setProperty(gemeinsam::Kurzmeldung::freihalten, true);
    haupt_->setMinimumHeight(40);
    haupt_->setDefault(false);
    haupt_->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; font-weight: 600; "
                       "border-radius: 8px; padding: 8px 16px; border: none; }"
                       "QPushButton:focus { border: 2px solid %3; }"
                       "QPushButton:disabled { background: %4; color: %5; }")
            .arg(farben::css(farben::akzent), farben::css(farben::flaeche),
                 farben::css(farben::akzentDunkel), farben::css(farben::akzentHell),
                 farben::css(farben::nebentext)));
    spalte->addWidget(haupt_);

    fusszeile_ = new QLabel(spalteWidget);
    fusszeile_->setProperty("nebentext", true);
    fusszeile_->setAlignment(Qt::AlignHCenter);
    fusszeile_->setWordWrap(true);
    spalte->addWidget(fusszeile_);
    spalte->addStretch(1);
    rollbereich_->setWidget(flaeche);

    connect(vorschau_, &QPushButton::clicked, this, &ErstellenSeite::vorschauGewuenscht);
    connect(this, &ErstellenSeite::vorschauGewuenscht, this, [this] { vorschau(*this); });
    connect(firma_, &FirmaKarte::designGewuenscht, this, [this] { designWaehlen(*this); });
    connect(firma_, &FirmaKarte::logoWaehlenGewuenscht, this, [this] { logoWaehlen(*this); });
    connect(firma_, &FirmaKarte::logoEntfernenGewuenscht, this, [this] { logoEntfernen(*this); });
    connect(sicherung, &SicherungKarte::sichernGewuenscht, this, [this] { sichern(*this); });
    connect(sicherung, &SicherungKarte::einlesenGewuenscht, this,
            [this] { sicherungEinlesen(*this); });
    connect(entwurf_, &QPushButton::clicked, this, &ErstellenSeite::entwurfSpeichernGewuenscht);
    connect(haupt_, &QPushButton::clicked, this, &ErstellenSeite::ausstellenGewuenscht);
    verbindeEntwurfsablauf(*this);
    connect(this, &ErstellenSeite::ausstellenGewuenscht, this, [this] { ausstellen(*this); });
    // Leaving the tab while an issued invoice is shown starts the next one; any
    // tab change also lets the cards read the stores again.
    connect(&melder, &geruest::Reitermelder::geaendert, this, [this](int index) {
        zustand_.reiterGewechselt(index);
        aktualisieren();
    });
    aktualisieren();
}

template <class K>
K* ErstellenSeite::karte(K* k) {
    karten_.append(k);
    connect(k, &EditorKarte::geaendert, this, &ErstellenSeite::aktualisieren);
    return k;
}

void ErstellenSeite::aktualisieren() {
    // After issuing, the success view stands in for the form.
    erfolg_->aktualisieren();
    rollbereich_->setVisible(!zustand_.ergebnis);
    // The next invoice starts at the top of its form, not where the last one
    // was issued (at the main button below).
    if (formVerdeckt_ && !zustand_.ergebnis) rollbereich_->verticalScrollBar()->setValue(0);
    formVerdeckt_ = zustand_.ergebnis.has_value();
    for (EditorKarte* k : karten_) {
        if (k != anzahlungen_) k->aktualisieren();
    }
    const bool mitAnzahlungen = zustand_.zeigtAnzahlungen();
    zeige(anzahlungen_, mitAnzahlungen);
    if (mitAnzahlungen) anzahlungen_->aktualisieren();

    const std::optional<modell::Rechnung> entwurf = zustand_.entwurf();
    if (entwurf) summen_->zeige(*entwurf, zustand_.belegWaehrung());
    zeige(summen_, entwurf.has_value());

    const bool frei = !zustand_.beschaeftigt;
    vorschau_->setEnabled(frei);
    entwurf_->setEnabled(frei);
    haupt_->setEnabled(frei);
    entwurf_->setText(zustand_.entwurfKnopfText());
    haupt_->setText(zustand_.hauptknopfText());
    fusszeile_->setText(zustand_.fusszeile());
    // Cards make some buttons before their fields, and rows come later: Tab
    // follows the form as it reads.
    gemeinsam::ordneTabfolge(rollbereich_->widget());
}

void ErstellenSeite::setzeBeschaeftigt(bool beschaeftigt) {
    zustand_.beschaeftigt = beschaeftigt;
    aktualisieren();
}

void ErstellenSeite::bestandNeuLesen() { aktualisieren(); }

void ErstellenSeite::zeigeFehlstelle(Wer wer, std::optional<Feld> feld) {
    if (!feld || zustand_.ergebnis) return;
    if (wer == Wer::verkaeufer && !zustand_.firmaAufgeklappt) {
        zustand_.firmaAufgeklappt = true;
        aktualisieren();
    }
    const QString name = feldname(wer, *feld, zustand_.kunde.has_value());
    if (name.isEmpty()) return;
    QWidget* ziel = nullptr;
    for (QWidget* w : rollbereich_->widget()->findChildren<QWidget*>(name)) {
        if (w->isVisibleTo(rollbereich_->widget())) {
            ziel = w;
            break;
        }
    }
    if (!ziel) return;
    // Fields just shown (an opened card, a customer's completions) get their
    // places only once the layout has run.
    if (QLayout* l = rollbereich_->widget()->layout()) l->activate();
    ziel->setFocus(Qt::OtherFocusReason);
    // The field stands in the upper third, clear of the notice at the window's
    // bottom that says what to type there.
    const int oben = ziel->mapTo(rollbereich_->widget(), QPoint(0, 0)).y();
    rollbereich_->verticalScrollBar()->setValue(oben - rollbereich_->viewport()->height() / 3);
}

}  // namespace erstellen_ui
