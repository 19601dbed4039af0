#include "app/erstellen/rechnungen/rechnungen_seite.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "app/erstellen/daten/belegdesign_speicher.h"
#include "app/erstellen/daten/beleglogo.h"
#include "app/erstellen/daten/ruecksicherung_ablauf.h"
#include "app/erstellen/daten/speicherregister.h"
#include "app/erstellen/editor/entwurf_zustand.h"
#include "app/erstellen/rechnungen/kartenliste.h"
#include "app/gemeinsam/arbeiter.h"
#include "app/gemeinsam/farben.h"
#include "app/gemeinsam/kurzmeldung.h"
#include "app/gemeinsam/menueknopf.h"
#include "app/gemeinsam/pdf_sichern.h"
#include "app/gemeinsam/rueckfrage.h"
#include "app/gemeinsam/segmente.h"
#include "app/gemeinsam/seitenspalte.h"
#include "app/geruest/reiterauffrischung.h"
#include "app/versand/versand_speicher.h"
#include "app/versand/versand_ui.h"
#include "domain/erechnung/pruefkern.h"
#include "plattform/dienste.h"
#include "plattform/oeffnen.h"
#include "plattform/uhr.h"

namespace erstellen_ui {

namespace {

const QString pdfTyp = QStringLiteral("application/pdf");

QLabel* mittig(const QString& text, QWidget* eltern, bool fett = false, bool grau = false) {
    auto* l = new QLabel(text, eltern);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    if (fett) {
        QFont f = l->font();
        f.setWeight(QFont::Bold);
        l->setFont(f);
    }
    if (grau) l->setStyleSheet(QStringLiteral("color: %1;").arg(farben::css(farben::nebentext)));
    return l;
}

QProgressBar* drehendes(QWidget* eltern) {
    auto* b = new QProgressBar(eltern);
    b->setRange(0, 0);
    b->setTextVisible(false);
    b->setFixedSize(120, 6);
    b->setAccessibleName(QStringLiteral("Wird geladen"));
    return b;
}

QRgb farbeVon(Zeilenfarbe f) {
    switch (f) {
        case Zeilenfarbe::grau:
            return farben::nebentext;
        case Zeilenfarbe::dunkelgrau:
            return farben::dunkelgrau;
        case Zeilenfarbe::gruen:
            return farben::akzent;
        case Zeilenfarbe::rot:
            return farben::fehler;
        case Zeilenfarbe::bernstein:
            return farben::warnung;
    }
    return farben::nebentext;
}

// The first entry of a list with that key, none when there is none.
template <typename T, typename Schluessel>
std::optional<T> finde(const QList<T>& liste, Schluessel schluessel, const QString& wert) {
    for (const T& e : liste)
        if (e.*schluessel == wert) return e;
    return std::nullopt;
}

// A menu entry with a title and a subtitle under it.
QToolButton* menueEintrag(QMenu* menue, const QString& titel, const QString& unter) {
    auto* aktion = new QWidgetAction(menue);
    auto* knopf = new QToolButton(menue);
    knopf->setText(titel + QLatin1Char('\n') + unter);
    knopf->setAccessibleName(titel);
    knopf->setAccessibleDescription(unter);
    knopf->setToolButtonStyle(Qt::ToolButtonTextOnly);
    knopf->setAutoRaise(true);
    knopf->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    knopf->setStyleSheet(QStringLiteral("QToolButton { text-align: left; padding: 6px 14px; }"));
    knopf->setFocusPolicy(Qt::StrongFocus);
    aktion->setDefaultWidget(knopf);
    aktion->setText(titel);
    menue->addAction(aktion);
    // Closed first, then acted on: the entry's flow may open a dialog. Assistive
    // technology triggers the action itself, so the closing hangs on the action.
    QObject::connect(aktion, &QAction::triggered, menue, &QMenu::close);
    QObject::connect(knopf, &QToolButton::clicked, aktion, &QAction::trigger);
    return knopf;
}

}  // namespace

RechnungenSeite::RechnungenSeite(geruest::Reitermelder& melder, QWidget* eltern)
    : QWidget(eltern), melder_(melder) {
    setAccessibleName(QStringLiteral("Rechnungen"));
    ausgangsModell_ = new AusgangsModell(this);
    angebotsModell_ = new AngebotsModell(this);
    eingangsModell_ = new EingangsModell(this);

    auto* aussen = new QHBoxLayout(this);
    aussen->setContentsMargins(0, 0, 0, 0);
    auto* mitte = new QWidget(this);
    mitte->setMaximumWidth(860);
    aussen->addStretch(1);
    aussen->addWidget(mitte, 100);
    aussen->addStretch(1);
    auto* spalte = new QVBoxLayout(mitte);
    spalte->setContentsMargins(16, 14, 16, 0);
    spalte->setSpacing(10);

    // 1.–3. Title bar: title, restore, export menu.
    titel_ = new QLabel(mitte);
    QFont titelSchrift = titel_->font();
    titelSchrift.setPointSizeF(titelSchrift.pointSizeF() * 1.5);
    titelSchrift.setWeight(QFont::Bold);
    titel_->setFont(titelSchrift);
    titel_->setWordWrap(true);
    sicherung_ = new QToolButton(mitte);
    sicherung_->setText(QStringLiteral("⟲"));
    sicherung_->setToolTip(QStringLiteral("Sicherung einlesen"));
    sicherung_->setAccessibleName(QStringLiteral("Sicherung einlesen"));
    sicherung_->setAutoRaise(true);
    sicherung_->setFixedSize(36, 36);
    QFont zeichen = sicherung_->font();
    zeichen.setPointSizeF(zeichen.pointSizeF() * 1.5);
    sicherung_->setFont(zeichen);
    connect(sicherung_, &QToolButton::clicked, this, [this] { sicherungEinlesen(); });
    baueExportMenue();
    exportWarten_ = drehendes(mitte);
    exportWarten_->setFixedSize(36, 6);
    exportWarten_->setAccessibleName(QStringLiteral("Export läuft"));
    kopfleiste_ = new QHBoxLayout;
    kopfleiste_->addWidget(titel_, 1);
    kopfleiste_->addWidget(sicherung_);
    kopfleiste_->addWidget(export_);
    kopfleiste_->addWidget(exportWarten_);
    spalte->addLayout(kopfleiste_);

    // 4. Segments.
    segmente_ = new gemeinsam::Segmente(QStringLiteral("Ansicht"), mitte);
    segmente_->fuegeHinzu(QStringLiteral("Ausgang"));
    segmente_->fuegeHinzu(QStringLiteral("Angebote"));
    segmente_->fuegeHinzu(QStringLiteral("Eingang"));
    connect(segmente_, &gemeinsam::Segmente::gewaehltGeaendert, this,
            [this](int i) { setzeAnsicht(i); });
    spalte->addWidget(segmente_);

    // 5. The lists.
    segmentStapel_ = new QStackedWidget(mitte);
    spalte->addWidget(segmentStapel_, 1);
    const QString namen[3] = {QStringLiteral("Ausgangsrechnungen"), QStringLiteral("Angebote"),
                              QStringLiteral("Eingegangene Rechnungen")};
    listen_[ausgang] = new Kartenliste(
        namen[ausgang], ausgangsModell_,
        [m = ausgangsModell_](int zeile) -> std::optional<Karteninhalt> {
            const auto z = m->zeile(zeile);
            if (!z) return std::nullopt;
            Karteninhalt k;
            k.titel = z->nummer;
            k.titelFett = true;
            k.zweite = z->kunde;
            k.dritte = z->fakten;
            k.dritteFarbe = z->faktenRot ? farben::fehler : farben::nebentext;
            k.betrag = z->betrag;
            if (z->sichern)
                k.knoepfe << Kartenknopf{QStringLiteral("sichern"),
                                         QStringLiteral("Als ZUGFeRD-PDF sichern"), Symbol::sichern,
                                         farben::dunkelgrau};
            // Green once sent, so a glance shows which invoices went out.
            if (z->mailen)
                k.knoepfe << Kartenknopf{QStringLiteral("mailen"), z->mailTipp, Symbol::mail,
                                         z->gesendet ? farben::akzent : farben::dunkelgrau};
            if (z->teilen)
                k.knoepfe << Kartenknopf{QStringLiteral("teilen"),
                                         QStringLiteral("Als ZUGFeRD-PDF teilen"), Symbol::teilen,
                                         farben::dunkelgrau};
            if (z->stornieren)
                k.knoepfe << Kartenknopf{QStringLiteral("stornieren"), QStringLiteral("Stornieren"),
                                         Symbol::stornieren, farben::fehler,
                                         !m->stornoLaeuft.contains(z->nummer)};
            return k;
        },
        [this](int zeile, const QString& knopf) {
            const auto* e = ausgangsModell_->rechnung(zeile);
            if (!e) return;
            const QString nummer = e->nummer;
            if (knopf == QLatin1String("sichern")) pdfSichern(nummer);
            if (knopf == QLatin1String("mailen")) mailAusAblage(nummer);
            if (knopf == QLatin1String("teilen")) pdfTeilen(nummer);
            if (knopf == QLatin1String("stornieren")) stornieren(nummer);
        },
        segmentStapel_);
    listen_[ausgang]->maler()->setzeKnopfspalten(4);
    listen_[angebote] = new Kartenliste(
        namen[angebote], angebotsModell_,
        [m = angebotsModell_](int zeile) -> std::optional<Karteninhalt> {
            const auto z = m->zeile(zeile);
            if (!z) return std::nullopt;
            const bool frei = !m->beschaeftigt();
            Karteninhalt k;
            k.titel = z->titel;
            k.zweite = z->unter;
            k.zweiteKlein = true;
            k.dritte = z->status;
            k.dritteFarbe = farbeVon(z->statusFarbe);
            k.dritteFett = true;
            k.knoepfe << Kartenknopf{QStringLiteral("teilen"), QStringLiteral("Als PDF teilen"),
                                     Symbol::teilen, farben::dunkelgrau, frei};
            if (z->umwandeln)
                k.knoepfe << Kartenknopf{QStringLiteral("umwandeln"),
                                         QStringLiteral("In Rechnung umwandeln"), Symbol::umwandeln,
                                         farben::akzent, frei};
            if (z->ablehnen)
                k.knoepfe << Kartenknopf{QStringLiteral("ablehnen"),
                                         QStringLiteral("Als abgelehnt markieren"),
                                         Symbol::ablehnen, farben::dunkelgrau, frei};
            if (z->loeschen)
                k.knoepfe << Kartenknopf{QStringLiteral("loeschen"),
                                         QStringLiteral("Angebot löschen"), Symbol::loeschen,
                                         farben::dunkelgrau, frei};
            return k;
        },
        [this](int zeile, const QString& knopf) {
            const auto* a = angebotsModell_->angebot(zeile);
            if (!a || beschaeftigt_) return;
            const QString nummer = a->nummer;
            if (knopf == QLatin1String("teilen")) angebotTeilen(nummer);
            if (knopf == QLatin1String("umwandeln")) inRechnungWandeln(nummer);
            if (knopf == QLatin1String("ablehnen")) angebotAblehnen(nummer);
            if (knopf == QLatin1String("loeschen")) angebotLoeschen(nummer);
        },
        segmentStapel_);
    listen_[eingang] = new Kartenliste(
        namen[eingang], eingangsModell_,
        [m = eingangsModell_](int zeile) -> std::optional<Karteninhalt> {
            const auto z = m->zeile(zeile);
            if (!z) return std::nullopt;
            Karteninhalt k;
            k.punkt = farbeVon(z->ampel);
            k.titel = z->titel;
            k.zweite = z->unter;
            k.zweiteKlein = true;
            k.dritte = z->frist;
            k.dritteFarbe = z->fristAbgelaufen ? farben::nebentext : farben::dunkelgrau;
            k.dritteFett = true;
            if (z->fristAbgelaufen)
                k.knoepfe << Kartenknopf{QStringLiteral("loeschen"),
                                         QStringLiteral("Beleg löschen (Frist abgelaufen)"),
                                         Symbol::loeschen, farben::fehler, !m->beschaeftigt()};
            return k;
        },
        [this](int zeile, const QString& knopf) {
            const auto* b = eingangsModell_->beleg(zeile);
            if (b && knopf == QLatin1String("loeschen") && !beschaeftigt_) eingangLoeschen(b->id);
        },
        segmentStapel_);

    listen_[eingang]->maler()->schmalMoeglich = false;
    for (int i = 0; i < 3; ++i) {
        inhalte_[i] = new QStackedWidget(segmentStapel_);
        // Waiting for the segment's stores; it stays when one cannot be opened,
        // with the reason beneath.
        const gemeinsam::Warteseite warte = gemeinsam::baueWarteseite(inhalte_[i]);
        wartenGrund_[i] = warte.grund;
        inhalte_[i]->addWidget(warte.seite);
        inhalte_[i]->addWidget(baueLeer(i));
        if (i == eingang) {
            auto* mitKopf = new QWidget(inhalte_[i]);
            auto* l = new QVBoxLayout(mitKopf);
            l->setContentsMargins(0, 0, 0, 0);
            l->setSpacing(4);
            eingangsKopf_ = new QLabel(mitKopf);
            QFont f = eingangsKopf_->font();
            f.setWeight(QFont::Bold);
            eingangsKopf_->setFont(f);
            eingangsKopf_->setContentsMargins(4, 2, 4, 2);
            l->addWidget(eingangsKopf_);
            listen_[i]->setParent(mitKopf);
            l->addWidget(listen_[i], 1);
            inhalte_[i]->addWidget(mitKopf);
        } else {
            listen_[i]->setParent(inhalte_[i]);
            inhalte_[i]->addWidget(listen_[i]);
        }
        segmentStapel_->addWidget(inhalte_[i]);
    }

    geruest::reiterauffrischung(this, melder, [this] { neuLesen(); });
    aktualisieren();
}

RechnungenSeite::~RechnungenSeite() = default;

void RechnungenSeite::baueExportMenue() {
    export_ = new QToolButton(this);
    export_->setText(QStringLiteral("⋮"));
    QFont zeichen = export_->font();
    zeichen.setPointSizeF(zeichen.pointSizeF() * 1.5);
    zeichen.setWeight(QFont::Bold);
    export_->setFont(zeichen);
    export_->setToolTip(QStringLiteral("Weitergeben"));
    export_->setAccessibleName(QStringLiteral("Weitergeben"));
    export_->setAutoRaise(true);
    export_->setFixedSize(36, 36);
    exportMenue_ = new QMenu(export_);
    exportMenue_->setAccessibleName(QStringLiteral("Weitergeben"));
    gemeinsam::menueAmKnopf(export_, exportMenue_);
    menueEintrag(exportMenue_, QStringLiteral("An die Kanzlei geben"),
                 QStringLiteral("DATEV-Paket mit Belegen"));
    menueEintrag(exportMenue_, QStringLiteral("Für die Betriebsprüfung"),
                 QStringLiteral("Originale, Prüfsummen, Doku"));
    const auto aktionen = exportMenue_->actions();
    connect(aktionen.at(0), &QAction::triggered, this, [this] {
        if (!beschaeftigt_) Q_EMIT datevExportGewuenscht();
    });
    connect(aktionen.at(1), &QAction::triggered, this, [this] {
        if (!beschaeftigt_) Q_EMIT prueferExportGewuenscht();
    });
    // A plain button that pops the menu up: assistive technology can press it,
    // while a tool button's own menu offers it only a "show menu" that does nothing
    // for an instant popup, and would block the reader until the menu closes.
    connect(export_, &QToolButton::clicked, this, [this] {
        exportMenue_->popup(export_->mapToGlobal(QPoint(export_->width(), export_->height())) -
                            QPoint(exportMenue_->sizeHint().width(), 0));
    });
}

QWidget* RechnungenSeite::baueLeer(int ansicht) {
    auto* leer = new QWidget(this);
    auto* l = new QVBoxLayout(leer);
    l->setContentsMargins(24, 24, 24, 24);
    l->setSpacing(6);
    l->addStretch(1);
    switch (ansicht) {
        case ausgang: {
            l->addWidget(mittig(QStringLiteral("Noch keine Ausgangsrechnungen."), leer, true));
            l->addWidget(mittig(QStringLiteral("Erstelle die erste über den Reiter „Erstellen\"."),
                                leer, false, true));
            l->addSpacing(18);
            l->addWidget(mittig(QStringLiteral("Neues Gerät oder neu installiert?"), leer, true));
            l->addWidget(
                mittig(QStringLiteral("Eine vorhandene Sicherung holt Rechnungen, Entwürfe, "
                                      "Angebote und Kunden vollständig zurück — mit allen "
                                      "Nummern."),
                       leer, false, true));
            leerSicherung_ = new QPushButton(QStringLiteral("Sicherung einlesen"), leer);
            leerSicherung_->setObjectName(QStringLiteral("leerSicherungEinlesen"));
            connect(leerSicherung_, &QPushButton::clicked, this, [this] { sicherungEinlesen(); });
            l->addSpacing(6);
            l->addWidget(leerSicherung_, 0, Qt::AlignCenter);
            break;
        }
        case angebote:
            l->addWidget(mittig(QStringLiteral("Noch keine Angebote."), leer, true));
            l->addWidget(mittig(QStringLiteral("Erstelle eines über den Reiter „Erstellen\" – "
                                               "Rechnungsart „Angebot\"."),
                                leer, false, true));
            break;
        default:
            l->addWidget(mittig(QStringLiteral("Noch keine eingegangenen Rechnungen abgelegt."),
                                leer, true));
            l->addWidget(
                mittig(QStringLiteral("Prüfe eine Rechnung im Reiter „Prüfen\" und lege sie "
                                      "dort ab."),
                       leer, false, true));
            break;
    }
    l->addStretch(2);
    return leer;
}

void RechnungenSeite::zeigeFortschritt(QWidget* balken) {
    if (!beschaeftigt_ || !balken) return;
    if (fortschritt_ != balken) {
        if (fortschritt_) fortschritt_->hide();
        fortschritt_ = balken;
        if (kopfleiste_->indexOf(balken) < 0)
            kopfleiste_->insertWidget(kopfleiste_->indexOf(exportWarten_) + 1, balken);
    }
    exportWarten_->hide();
    sicherung_->hide();
    balken->show();
}

void RechnungenSeite::setzeBeschaeftigt(bool beschaeftigt) {
    if (beschaeftigt_ == beschaeftigt) return;
    beschaeftigt_ = beschaeftigt;
    angebotsModell_->setzeBeschaeftigt(beschaeftigt);
    eingangsModell_->setzeBeschaeftigt(beschaeftigt);
    if (beschaeftigt) exportMenue_->close();
    aktualisieren();
}

void RechnungenSeite::setzeAnsicht(int ansicht) {
    if (ansicht < ausgang || ansicht > eingang) return;
    ansicht_ = ansicht;
    aktualisieren();
}

void RechnungenSeite::bestandNeuLesen() {
    // The stores were replaced: drop every model's store, so nothing reads the
    // forgotten ones, and open them again from the registry.
    ausgangsModell_->setzeSpeicher(nullptr);
    angebotsModell_->setzeSpeicher(nullptr);
    eingangsModell_->setzeSpeicher(nullptr);
    neuLesen();
}

void RechnungenSeite::neuLesen() {
    // Every segment reads its stores again, not only the one on screen: the
    // others may have changed as well.
    for (bool& neu : neuLesen_) neu = true;
    aktualisieren();
}

// Puts the store under the model; the reason the store could not be opened goes
// beneath the waiting bar. A model whose row count no longer matches its store
// is rebuilt even without a request, so rows always equal the store.
template <typename Modell, typename Oeffnung>
static bool lies(Modell* modell, const Oeffnung& oeffnung, bool neu, QLabel* grund) {
    if (!oeffnung.ok()) {
        modell->setzeSpeicher(nullptr);
        grund->setText(oeffnung.fehler);
        return false;
    }
    grund->clear();
    if (neu || modell->speicher() != oeffnung.geoeffnet || modell->veraltet())
        modell->setzeSpeicher(oeffnung.geoeffnet);
    else
        modell->allesGeaendert();
    return true;
}

// The store a segment's list shows.
static unsigned bestandDer(int ansicht) {
    return ansicht == RechnungenSeite::angebote  ? angeboteBestand
           : ansicht == RechnungenSeite::eingang ? eingangBestand
                                                 : ablageBestand;
}

void RechnungenSeite::gleicheAb(int ansicht, const QDateTime& jetzt) {
    const bool neu = neuLesen_[ansicht];
    neuLesen_[ansicht] = false;
    bool offen = false;
    switch (ansicht) {
        case ausgang: {
            const auto archiv = appAblage();
            offen = lies(ausgangsModell_, archiv, neu, wartenGrund_[ausgang]);
            // What opening found (blueprints missing, files of unfinished issues
            // set aside) is told once per opening, in the program's own words.
            if (offen && befundeGezeigt_.lock() != archiv.geoeffnet) {
                befundeGezeigt_ = archiv.geoeffnet;
                const QStringList& befunde = archiv.geoeffnet->befunde();
                if (!befunde.isEmpty())
                    gemeinsam::Kurzmeldung::zeige(this, befunde.join(QLatin1Char(' ')),
                                                  gemeinsam::Kurzmeldung::lang);
            }
            break;
        }
        case angebote:
            angebotsModell_->jetzt = jetzt;
            offen = lies(angebotsModell_, appAngebote(), neu, wartenGrund_[angebote]);
            break;
        default:
            eingangsModell_->jetzt = jetzt;
            offen = lies(eingangsModell_, appEingangsablage(), neu, wartenGrund_[eingang]);
            // The header weighs every document's retention period, so it is
            // counted only where it is seen: showing the segment counts it anew.
            if (offen && ansicht == ansicht_) {
                const auto& ablage = *eingangsModell_->speicher();
                eingangsKopf_->setText(erstellen_ui::eingangsKopf(
                    ablage.belege().size(), ablage.fristAbgelaufen(jetzt).size()));
            }
            break;
    }
    zeige(ansicht, offen, listen_[ansicht]->model()->rowCount() == 0);
}

void RechnungenSeite::aktualisieren() {
    static const QString titel[3] = {QStringLiteral("Meine Rechnungen"),
                                     QStringLiteral("Meine Angebote"),
                                     QStringLiteral("Eingegangene Rechnungen")};
    titel_->setText(titel[ansicht_]);
    {
        const QSignalBlocker still(segmente_);
        segmente_->waehle(ansicht_);
    }
    segmentStapel_->setCurrentIndex(ansicht_);

    // A segment off screen whose store is open follows it now as well: a list
    // rebuilt only when shown kept the rows of its last showing meanwhile (one
    // invoice short after an issue, none at all after a restore). Rebuilding a
    // list holds no widget per row and reads no document, so this costs little.
    const QDateTime jetzt = plattform::uhr().jetzt();
    for (int i = ausgang; i <= eingang; ++i)
        if (i != ansicht_ && bestaendeDa(bestandDer(i))) gleicheAb(i, jetzt);

    // A store is read on a worker thread the first time; the page shows its
    // waiting face meanwhile and comes back here when it is in. The segment's own
    // store comes first: "Angebote" and "Eingang" show their list before the
    // archive, which they need only for the export menu, is read after it.
    const unsigned eigener = bestandDer(ansicht_);
    const bool listeDa = bestaendeDa(eigener);
    const bool archivDa = bestaendeDa(ablageBestand);
    if ((!listeDa || !archivDa) && !laedt_) {
        laedt_ = true;
        oeffneImHintergrund(!listeDa ? eigener : unsigned(ablageBestand), this, [this] {
            laedt_ = false;
            aktualisieren();
        });
    }
    if (!listeDa) {
        wartenGrund_[ansicht_]->clear();
        zeige(ansicht_, false, false);
        export_->setEnabled(false);
        return;
    }
    gleicheAb(ansicht_, jetzt);

    bool rechnungenDa = false;
    if (archivDa) {
        const auto archiv = appAblage();
        rechnungenDa = archiv.ok() && !archiv.geoeffnet->rechnungen().isEmpty();
    }

    sicherung_->setEnabled(!beschaeftigt_);
    if (leerSicherung_) leerSicherung_->setEnabled(!beschaeftigt_);
    if (!beschaeftigt_ && fortschritt_) {
        fortschritt_->hide();
        fortschritt_ = nullptr;
    }
    export_->setVisible(!beschaeftigt_);
    exportWarten_->setVisible(beschaeftigt_ && !fortschritt_);
    // The progress text needs the room; restoring is not possible meanwhile anyway.
    sicherung_->setVisible(!fortschritt_);
    export_->setEnabled(rechnungenDa);
}

void RechnungenSeite::zeige(int ansicht, bool offen, bool leer) {
    inhalte_[ansicht]->setCurrentIndex(!offen ? 0 : leer ? 1 : 2);
}

void RechnungenSeite::meldung(const QString& text) { gemeinsam::Kurzmeldung::zeige(this, text); }

// ---- Restore ------------------------------------------------------------------------------

void RechnungenSeite::sicherungEinlesen() {
    if (beschaeftigt_) return;
    setzeBeschaeftigt(true);
    const QPointer<RechnungenSeite> da(this);
    sicherungEinlesenFluss(this, [da](const QString& text, int dauerMs) {
        if (da) gemeinsam::Kurzmeldung::zeige(da, text, dauerMs);
    });
    if (da) setzeBeschaeftigt(false);
}

// ---- Issued invoices ----------------------------------------------------------------------

void RechnungenSeite::stornieren(const QString& gewaehlt) {
    // A copy: the number may belong to a record of the archive, and cancelling
    // adds a record, which can move every record in memory.
    const QString nummer = gewaehlt;
    auto& laeuft = ausgangsModell_->stornoLaeuft;
    if (laeuft.contains(nummer)) return;
    laeuft.insert(nummer);
    ausgangsModell_->allesGeaendert();
    const QPointer<RechnungenSeite> da(this);
    const bool ja = gemeinsam::bestaetigt(
        this, {.titel = nummer + QStringLiteral(" stornieren?"),
               .text = QStringLiteral("Es wird eine Stornorechnung (Typ 384) mit eigener Nummer "
                                      "und negierten Beträgen erstellt. Das Original bleibt "
                                      "unverändert erhalten — so verlangt es die GoBD."),
               .antworten = {QStringLiteral("Abbrechen"), QStringLiteral("Stornieren")},
               .rot = true});
    if (!da) return;
    std::optional<QString> fehler;
    if (ja) {
        const auto archiv = appAblage();
        if (!archiv.ok())
            fehler = archiv.fehler;
        else
            fehler = storniere(*archiv.geoeffnet, nummer).fehler;
    }
    laeuft.remove(nummer);
    neuLesen();
    if (fehler) meldung(QStringLiteral("Stornieren hat nicht geklappt: ") + *fehler);
}

void RechnungenSeite::pdfSichern(const QString& nummer) {
    const auto archiv = appAblage();
    if (!archiv.ok())
        return meldung(QStringLiteral("Sichern hat nicht geklappt: ") + archiv.fehler);
    const auto eintrag =
        finde(archiv.geoeffnet->rechnungen(), &ablage::AbgelegteRechnung::nummer, nummer);
    if (!eintrag) return;
    gemeinsam::imHintergrund(
        this,
        [e = *eintrag, logo = logoFuerBeleg(), design = ladeBelegdesign()] {
            return hybridPdfVon(e, logo, design);
        },
        [this, nummer](const zugferd::PdfErgebnis& pdf) {
            if (!pdf.ok())
                return meldung(QStringLiteral("Sichern hat nicht geklappt: ") + pdf.fehler);
            const auto ziel = gemeinsam::frageRechnungsziel(nummer);
            if (!ziel) return;
            const QString pfad = gemeinsam::mitPdfEndung(*ziel);
            const gemeinsam::PdfSicherung sicherung = gemeinsam::sicherePdf(pfad, pdf.pdf);
            if (!sicherung.ok()) return meldung(*sicherung.fehler);
            meldung(nummer + QStringLiteral(" gesichert: ") + pfad);
        });
}

void RechnungenSeite::mailAusAblage(const QString& nummer) {
    const QPointer<RechnungenSeite> da(this);
    // Sending not set up: the setup first, and on only when it leaves sending ready.
    if (!versand_speicher::versandBereit() &&
        (!versand_ui::zeigeVersandEinrichtung(this) || !da || !versand_speicher::versandBereit()))
        return;
    const auto archiv = appAblage();
    if (!archiv.ok()) return meldung(QStringLiteral("Senden hat nicht geklappt: ") + archiv.fehler);
    const auto eintrag =
        finde(archiv.geoeffnet->rechnungen(), &ablage::AbgelegteRechnung::nummer, nummer);
    if (!eintrag) return;
    versand_ui::Rechnungsmail mail;
    try {
        mail = versand_ui::Rechnungsmail::aus(ablage::rechnungAusBauplan(*eintrag));
    } catch (const speicher::Lesefehler& f) {
        return meldung(QStringLiteral("Senden hat nicht geklappt: ") + f.text());
    }
    // The dialog shows the archived number, amount and date, as the list does.
    mail.nummer = nummer;
    mail.bruttoCent = eintrag->brutto;
    mail.datum = eintrag->datum;
    gemeinsam::imHintergrund(
        this,
        [e = *eintrag, logo = logoFuerBeleg(), design = ladeBelegdesign()] {
            return hybridPdfVon(e, logo, design);
        },
        [this, mail](const zugferd::PdfErgebnis& pdf) {
            if (!pdf.ok())
                return meldung(QStringLiteral("Das PDF konnte nicht erstellt werden: ") +
                               pdf.fehler);
            const QPointer<RechnungenSeite> noch(this);
            const auto ergebnis = versand_ui::zeigeRechnungSenden(
                this, mail.bruttoCent, mail.datum, mail.empfaenger, mail.faelligAm, mail.nummer,
                pdf.pdf, mail.waehrung);
            if (!ergebnis || !noch) return;
            const QDateTime zeit = ergebnis->gesendetAm.value_or(plattform::uhr().jetzt());
            QString text = versand_ui::uebergabeMeldung(mail.nummer, zeit);
            // Fetched only now: a restore while the dialog was open replaced the archive.
            const auto jetzt = appAblage();
            const auto fehler = jetzt.ok() ? jetzt.geoeffnet->markiereGesendet(mail.nummer, zeit)
                                           : std::optional(jetzt.fehler);
            if (fehler) text += QStringLiteral(" Die Versandzeit wurde nicht vermerkt: ") + *fehler;
            neuLesen();
            meldung(text);
        });
}

void RechnungenSeite::pdfTeilen(const QString& nummer) {
    const auto archiv = appAblage();
    if (!archiv.ok()) return meldung(QStringLiteral("Teilen hat nicht geklappt: ") + archiv.fehler);
    const auto eintrag =
        finde(archiv.geoeffnet->rechnungen(), &ablage::AbgelegteRechnung::nummer, nummer);
    if (!eintrag) return;
    const QString temp = plattform::dienste().ordner->tempordner();
    gemeinsam::imHintergrund(
        this,
        [e = *eintrag, logo = logoFuerBeleg(), design = ladeBelegdesign(), temp] {
            const auto pdf = hybridPdfVon(e, logo, design);
            if (!pdf.ok()) return Ablagedatei{{}, pdf.fehler};
            return schreibeInNeuenOrdner(temp, QStringLiteral("kontivo_"),
                                         e.nummer + QStringLiteral("_zugferd.pdf"), pdf.pdf);
        },
        [this, nummer](const Ablagedatei& datei) {
            if (!datei.ok())
                return meldung(QStringLiteral("Teilen hat nicht geklappt: ") + datei.fehler);
            const auto dienst = plattform::dienste().teilen;
            if (!dienst || !dienst->teileDatei(datei.pfad, pdfTyp,
                                               QStringLiteral("Rechnung %1 (ZUGFeRD)").arg(nummer)))
                meldung(
                    QStringLiteral("Teilen hat nicht geklappt: Die Datei ließ sich nicht "
                                   "weitergeben."));
        });
}

// ---- Offers ---------------------------------------------------------------------------------

void RechnungenSeite::angebotTeilen(const QString& nummer) {
    if (beschaeftigt_) return;
    const auto buch = appAngebote();
    if (!buch.ok()) return meldung(QStringLiteral("Teilen hat nicht geklappt: ") + buch.fehler);
    const auto angebot = finde(buch.geoeffnet->angebote(), &angebote::Angebot::nummer, nummer);
    if (!angebot) return;
    if (angebot->bauplan.empty())
        return meldung(QStringLiteral("Zu diesem Angebot fehlen die Positionsdaten."));
    setzeBeschaeftigt(true);
    const QString temp = plattform::dienste().ordner->tempordner();
    gemeinsam::imHintergrund(
        this,
        [a = *angebot, logo = logoFuerBeleg(), temp] {
            const auto pdf = angebotsPdfVon(a, logo);
            if (!pdf.ok()) return Ablagedatei{{}, pdf.fehler};
            return schreibeInNeuenOrdner(temp, QStringLiteral("kontivo_angebot_"),
                                         a.nummer + QStringLiteral(".pdf"), pdf.pdf);
        },
        [this](const Ablagedatei& datei) {
            if (!datei.ok()) {
                setzeBeschaeftigt(false);
                return meldung(QStringLiteral("Teilen hat nicht geklappt: ") + datei.fehler);
            }
            const QPointer<RechnungenSeite> da(this);
            const QString pfad = datei.pfad;
            oeffnen::oeffneDatei(pfad, [da, pfad](bool geoeffnet) {
                if (!geoeffnet) {
                    // The host could not open it: the share sheet takes over.
                    const auto dienst = plattform::dienste().teilen;
                    const bool geteilt =
                        dienst && dienst->teileDatei(pfad, pdfTyp, QStringLiteral("Unser Angebot"));
                    if (!geteilt && da)
                        da->meldung(
                            QStringLiteral("Teilen hat nicht geklappt: Die Datei ließ sich "
                                           "weder öffnen noch weitergeben."));
                }
                if (da) da->setzeBeschaeftigt(false);
            });
        });
}

void RechnungenSeite::inRechnungWandeln(const QString& nummer) {
    if (beschaeftigt_ || angebotsModell_->schonUmgewandelt.contains(nummer)) return;
    const auto buchVorher = appAngebote();
    if (!buchVorher.ok())
        return meldung(QStringLiteral("Umwandeln hat nicht geklappt: ") + buchVorher.fehler);
    const auto angebot =
        finde(buchVorher.geoeffnet->angebote(), &angebote::Angebot::nummer, nummer);
    if (!angebot) return;
    if (angebot->bauplan.empty())
        return meldung(QStringLiteral(
            "Zu diesem Angebot fehlen die Positionsdaten — bitte die Rechnung neu erfassen."));
    const QDateTime heute = plattform::uhr().jetzt();
    // What the offer lacks is said before the question, not after the user agreed.
    try {
        const modell::Rechnung entwurf =
            ablage::rechnungAusBauplanDaten(angebot->bauplan, {.datum = heute.date()});
        if (const std::optional<QString> hindernis = umwandlungsHindernis(nummer, entwurf))
            return gemeinsam::Kurzmeldung::zeige(this, *hindernis, gemeinsam::Kurzmeldung::lang);
    } catch (const speicher::Lesefehler&) {
        // The conversion itself names an unreadable blueprint.
    }
    const QPointer<RechnungenSeite> da(this);
    const bool ja = gemeinsam::bestaetigt(
        this, {.titel = nummer + QStringLiteral(" in Rechnung umwandeln?"),
               .text = QStringLiteral("An %1 über %2 € brutto.\n\nDie Rechnung erhält die nächste "
                                      "fortlaufende Nummer, das heutige Datum (%3) und wird "
                                      "festgeschrieben — ab dann ist nur noch Storno möglich. Das "
                                      "Angebot bleibt als angenommen erhalten.")
                           .arg(angebot->kunde, pruefkern::eur(angebot->brutto),
                                datumOhneNullen(heute.date())),
               .antworten = {QStringLiteral("Abbrechen"), QStringLiteral("Umwandeln")}});
    if (!ja || !da || beschaeftigt_) return;
    setzeBeschaeftigt(true);
    const auto archiv = appAblage();
    const auto buch = appAngebote();
    Umwandlung u;
    if (!archiv.ok())
        u.fehler = archiv.fehler;
    else if (!buch.ok())
        u.fehler = buch.fehler;
    else
        u = wandleUm(*archiv.geoeffnet, *buch.geoeffnet, nummer, heute.date());
    if (u.rechnung) {
        // Whatever the offer book says now, this offer has had its invoice.
        angebotsModell_->schonUmgewandelt.insert(nummer);
        ansicht_ = ausgang;
    }
    setzeBeschaeftigt(false);
    neuLesen();
    if (u.rechnung && u.vermerkFehlt)
        meldung(QStringLiteral("Rechnung %1 wurde ausgestellt, das Angebot konnte aber nicht als "
                               "angenommen vermerkt werden: %2")
                    .arg(*u.rechnung, u.fehler.value_or(QString())));
    else if (u.rechnung)
        meldung(QStringLiteral("%1 aus %2 erstellt und festgeschrieben.").arg(*u.rechnung, nummer));
    else
        meldung(QStringLiteral("Umwandeln hat nicht geklappt: ") + u.fehler.value_or(QString()));
}

void RechnungenSeite::angebotAblehnen(const QString& nummer) {
    const auto buch = appAngebote();
    std::optional<QString> fehler = buch.ok() ? buch.geoeffnet->setzeStatus(nummer) : buch.fehler;
    neuLesen();
    if (fehler) meldung(QStringLiteral("Ablehnen hat nicht geklappt: ") + *fehler);
}

void RechnungenSeite::angebotLoeschen(const QString& nummer) {
    const QPointer<RechnungenSeite> da(this);
    const bool ja = gemeinsam::bestaetigt(
        this, {.titel = nummer + QStringLiteral(" löschen?"),
               .text = QStringLiteral("Ein Angebot ist kein Buchungsbeleg und darf gelöscht "
                                      "werden. Es verschwindet endgültig."),
               .antworten = {QStringLiteral("Abbrechen"), QStringLiteral("Löschen")},
               .rot = true});
    if (!ja || !da) return;
    const auto buch = appAngebote();
    std::optional<QString> fehler = buch.ok() ? buch.geoeffnet->loeschen(nummer) : buch.fehler;
    neuLesen();
    if (fehler) meldung(QStringLiteral("Löschen hat nicht geklappt: ") + *fehler);
}

// ---- Received invoices ------------------------------------------------------------------------

void RechnungenSeite::eingangLoeschen(const QString& id) {
    if (const auto vorher = appEingangsablage(); vorher.ok()) {
        const auto beleg =
            finde(vorher.geoeffnet->belege(), &eingangsablage::Eingangsbeleg::id, id);
        // Only a document past its retention may go; for any other nothing is asked.
        if (!beleg || !beleg->fristAbgelaufen(plattform::uhr().jetzt())) return neuLesen();
        const QPointer<RechnungenSeite> da(this);
        const bool ja = gemeinsam::bestaetigt(
            this, {.titel = beleg->rechnungsnummer.value_or(id) + QStringLiteral(" löschen?"),
                   .text = QStringLiteral("Der Beleg von %1 muss nicht länger aufbewahrt werden. "
                                          "Er verschwindet endgültig aus der Ablage.")
                               .arg(beleg->absender),
                   .antworten = {QStringLiteral("Abbrechen"), QStringLiteral("Löschen")},
                   .rot = true});
        if (!ja || !da) return;
    }
    const auto ablage = appEingangsablage();
    std::optional<QString> fehler;
    if (!ablage.ok()) {
        fehler = ablage.fehler;
    } else {
        // Asked again at this moment: only a document past its retention goes.
        const auto beleg =
            finde(ablage.geoeffnet->belege(), &eingangsablage::Eingangsbeleg::id, id);
        if (beleg && beleg->fristAbgelaufen(plattform::uhr().jetzt()))
            fehler = ablage.geoeffnet->loeschen(id);
    }
    neuLesen();
    if (fehler) meldung(QStringLiteral("Löschen hat nicht geklappt: ") + *fehler);
}

}  // namespace erstellen_ui
