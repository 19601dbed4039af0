#include "app/pruefen/pruef_seite.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/erstellen/daten/speicherregister.h"
#include "app/gemeinsam/arbeiter.h"
#include "app/gemeinsam/farben.h"
#include "app/gemeinsam/liniensymbole.h"
#include "app/pruefen/ampelzeile.h"
#include "app/pruefen/postfach_karte.h"
#include "app/uebergabe/uebergabe_leiste.h"
#include "domain/beleg/schriften.h"
#include "plattform/dienste.h"
#include "plattform/kanal.h"

namespace pruef_ui {

namespace {

using eingang::Eingangsergebnis;

const QString kanalName = QStringLiteral("kontivo/eingang");

QLabel* textLabel(const QString& text, QWidget* eltern, bool grau = false) {
    auto* l = new QLabel(text, eltern);
    l->setWordWrap(true);
    if (grau) l->setProperty("nebentext", true);
    return l;
}

QString farbCss(QRgb farbe) { return farben::css(farbe); }

// A small rounded chip with a count in a light's colour.
QLabel* chip(QWidget* eltern) {
    auto* c = new QLabel(eltern);
    c->setAlignment(Qt::AlignCenter);
    c->setMinimumWidth(28);
    return c;
}

void leere(QLayout* layout) {
    while (QLayoutItem* altes = layout->takeAt(0)) {
        if (QWidget* w = altes->widget()) {
            w->hide();
            w->deleteLater();
        }
        if (QLayout* inneres = altes->layout()) leere(inneres);
        delete altes;
    }
}

QWidget* punkt(QRgb farbe, int groesse, QWidget* eltern) {
    auto* p = new QLabel(eltern);
    p->setFixedSize(groesse, groesse);
    p->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                         .arg(farbCss(farbe))
                         .arg(groesse / 2));
    return p;
}

}  // namespace

PruefSeite::PruefSeite(postfach_ui::Abruf abruf, QWidget* eltern) : QWidget(eltern) {
    setAccessibleName(QStringLiteral("Prüfen"));
    rollen_ = new QScrollArea(this);
    auto* rollen = rollen_;
    rollen->setWidgetResizable(true);
    rollen->setFrameShape(QFrame::NoFrame);
    auto* flaeche = new QWidget(rollen);
    flaeche->setObjectName(QStringLiteral("pruefFlaeche"));
    rollen->setWidget(flaeche);
    auto* aussen = new QVBoxLayout(this);
    aussen->setContentsMargins(0, 0, 0, 0);
    aussen->addWidget(rollen);

    // On a wide window the column keeps a readable width and stays centred.
    auto* mitte = new QWidget(flaeche);
    mitte->setMaximumWidth(760);
    auto* rand = new QHBoxLayout(flaeche);
    rand->setContentsMargins(0, 0, 0, 0);
    rand->addStretch(1);
    rand->addWidget(mitte, 100);
    rand->addStretch(1);
    auto* spalte = new QVBoxLayout(mitte);
    spalte->setContentsMargins(20, 14, 20, 20);
    spalte->setSpacing(12);

    // 1. App bar: the word-mark and the gear.
    auto* marke = new QLabel(flaeche);
    marke->setTextFormat(Qt::RichText);
    marke->setText(QStringLiteral("<span style=\"font-size:18pt; font-weight:800; color:%1\">"
                                  "Konti<span style=\"color:#22c55e\">vo</span></span>")
                       .arg(farbCss(farben::text)));
    marke->setAccessibleName(QStringLiteral("Kontivo"));
    zahnrad_ = new QToolButton(flaeche);
    zahnrad_->setText(QStringLiteral("⚙"));
    QFont zahnradSchrift = zahnrad_->font();
    zahnradSchrift.setPointSizeF(zahnradSchrift.pointSizeF() * 1.5);
    zahnrad_->setFont(zahnradSchrift);
    zahnrad_->setAutoRaise(true);
    zahnrad_->setToolTip(QStringLiteral("Übergabe einstellen"));
    zahnrad_->setAccessibleName(QStringLiteral("Übergabe einstellen"));
    connect(zahnrad_, &QToolButton::clicked, this,
            [this] { uebergabe_ui::zeigeUebergabeEinstellungen(this); });
    auto* leiste = new QHBoxLayout;
    leiste->addWidget(marke);
    leiste->addStretch(1);
    leiste->addWidget(zahnrad_);
    spalte->addLayout(leiste);

    // 2.–4. Introduction, the main button and its note.
    spalte->addWidget(textLabel(
        QStringLiteral("Wähle eine Rechnung – XML (XRechnung) oder PDF (ZUGFeRD). Du bekommst "
                       "sofort die Ampel und jeden Befund in Klartext."),
        flaeche, true));
    // Two lines that wrap on a narrow window, which a button's own text cannot.
    auswaehlen_ = new QPushButton(flaeche);
    auswaehlen_->setObjectName(QStringLiteral("rechnungAuswaehlen"));
    auswaehlen_->setAccessibleName(QStringLiteral("Rechnung auswählen"));
    auswaehlen_->setAccessibleDescription(
        QStringLiteral("XML oder PDF · vom Gerät oder aus der Cloud"));
    auswaehlen_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    auswaehlen_->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border: none; border-radius: 8px; }"
                       "QPushButton:hover { background: %2; }"
                       "QPushButton:focus { border: 2px solid %2; }"
                       "QPushButton:disabled { background: %3; }"
                       "QLabel { color: white; background: transparent; }")
            .arg(farbCss(farben::akzent), farbCss(farben::akzentDunkel),
                 farbCss(farben::nebentext)));
    auto* knopfZeilen = new QVBoxLayout(auswaehlen_);
    knopfZeilen->setContentsMargins(12, 10, 12, 10);
    knopfZeilen->setSpacing(2);
    for (const QString& zeile : {QStringLiteral("Rechnung auswählen"),
                                 QStringLiteral("XML oder PDF · vom Gerät oder aus der Cloud")}) {
        auto* l = new QLabel(zeile, auswaehlen_);
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (knopfZeilen->count() == 0) {
            QFont f = l->font();
            f.setWeight(QFont::DemiBold);
            f.setPointSizeF(f.pointSizeF() * 1.1);
            l->setFont(f);
        }
        knopfZeilen->addWidget(l);
    }
    connect(auswaehlen_, &QPushButton::clicked, this, &PruefSeite::waehleDatei);
    spalte->addWidget(auswaehlen_);
    auto* notiz = textLabel(QStringLiteral("Die Datei bleibt auf deinem Gerät."), flaeche, true);
    notiz->setAlignment(Qt::AlignCenter);
    QFont klein = notiz->font();
    klein.setPointSizeF(klein.pointSizeF() * 0.9);
    notiz->setFont(klein);
    spalte->addWidget(notiz);

    // 5. The mailbox card.
    postfach_ = new postfach_ui::PostfachKarte(
        [this](const Eingangsergebnis& e) {
            zustand_.zeigePostfachbeleg(e);
            zeigeNeu();
        },
        std::move(abruf), flaeche);
    spalte->addWidget(postfach_);

    // 6. The samples.
    spalte->addWidget(
        textLabel(QStringLiteral("Noch keine E-Rechnung zur Hand? Drei Beispiele:"), flaeche));
    auto* beispielReihe = new QHBoxLayout;
    beispielReihe->setSpacing(8);
    for (int i = 0; i < beispiele().size(); ++i) {
        auto* k = new QPushButton(beispiele()[i].label, flaeche);
        k->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        k->setMinimumWidth(0);
        connect(k, &QPushButton::clicked, this, [this, i] { ladeBeispiel(i); });
        beispielReihe->addWidget(k, 1);
        beispielKnoepfe_.append(k);
    }
    spalte->addLayout(beispielReihe);

    // 7.–8. Progress and the red error text.
    fortschritt_ = new QProgressBar(flaeche);
    fortschritt_->setAccessibleName(QStringLiteral("Fortschritt"));
    fortschritt_->setTextVisible(true);
    fortschritt_->hide();
    spalte->addWidget(fortschritt_);
    fortschrittsUhr_ = new QTimer(this);
    fortschrittsUhr_->setInterval(50);
    connect(fortschrittsUhr_, &QTimer::timeout, this, [this] {
        if (!fertig_ || gesamt_ < 2) return;
        const int i = fertig_->load();
        fortschritt_->setValue(i);
        fortschritt_->setFormat(fortschrittText(i, gesamt_));
    });
    fehler_ = textLabel(QString(), flaeche);
    fehler_->setObjectName(QStringLiteral("fehler"));
    fehler_->setStyleSheet(QStringLiteral("color: %1;").arg(farbCss(farben::fehler)));
    spalte->addWidget(fehler_);

    // 9. The batch list.
    stapel_ = new QFrame(flaeche);
    stapel_->setProperty("karte", true);
    stapel_->setAttribute(Qt::WA_StyledBackground);
    stapel_->setAccessibleName(QStringLiteral("Geprüfte Dateien"));
    auto* stapelSpalte = new QVBoxLayout(stapel_);
    stapelSpalte->setContentsMargins(12, 10, 12, 10);
    stapelSpalte->setSpacing(4);
    auto* stapelKopfReihe = new QHBoxLayout;
    stapelKopf_ = new QLabel(stapel_);
    QFont fett = stapelKopf_->font();
    fett.setWeight(QFont::DemiBold);
    stapelKopf_->setFont(fett);
    stapelKopfReihe->addWidget(stapelKopf_, 1);
    for (int i = 0; i < 3; ++i) {
        chips_.append(chip(stapel_));
        stapelKopfReihe->addWidget(chips_.last());
    }
    stapelSpalte->addLayout(stapelKopfReihe);
    stapelZeilen_ = new QVBoxLayout;
    stapelZeilen_->setSpacing(0);
    stapelSpalte->addLayout(stapelZeilen_);
    spalte->addWidget(stapel_);

    // 10. "Zurück zur Liste" and the result card.
    zurueck_ = new QToolButton(flaeche);
    zurueck_->setText(QStringLiteral("Zurück zur Liste"));
    zurueck_->setAccessibleName(QStringLiteral("Zurück zur Liste"));
    zurueck_->setArrowType(Qt::LeftArrow);
    zurueck_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    zurueck_->setAutoRaise(true);
    connect(zurueck_, &QToolButton::clicked, this, [this] {
        zustand_.zurueckZurListe();
        zeigeNeu();
    });
    spalte->addWidget(zurueck_, 0, Qt::AlignLeft);
    kartenPlatz_ = new QVBoxLayout;
    spalte->addLayout(kartenPlatz_);
    spalte->addStretch(1);

    // The host's channel: files handed over later, and the one the program was
    // started with.
    const kanal::Kanal eingangKanal(kanalName, kanal::Ende::app);
    eingangKanal.setzeHandler(
        [this](const kanal::Aufruf& aufruf, const kanal::Antworter& antworte) {
            if (aufruf.methode != QStringLiteral("dateiGeteilt") ||
                aufruf.argument.typeId() != QMetaType::QString) {
                antworte(kanal::Antwort::ohneWert());
                return;
            }
            ladeVonPfad(aufruf.argument.toString(),
                        [antworte] { antworte(kanal::Antwort::ohneWert()); });
        });
    eingangKanal.rufe(QStringLiteral("initialeDatei"), QVariant(), this,
                      [this](const kanal::Antwort& antwort) {
                          // No handler or an error of the host: started without a file.
                          if (antwort.art != kanal::Antwortart::wert) return;
                          if (antwort.wert.typeId() != QMetaType::QString) return;
                          const QString pfad = antwort.wert.toString();
                          if (!pfad.isEmpty()) ladeVonPfad(pfad);
                      });

    zeigeNeu();
}

PruefSeite::~PruefSeite() { kanal::Kanal(kanalName, kanal::Ende::app).setzeHandler({}); }

void PruefSeite::waehleDatei() {
    if (zustand_.beschaeftigt()) return;
    zustand_.beginne();
    aktualisieren();
    const auto& dialoge = plattform::dienste().dateidialoge;
    const QStringList pfade =
        dialoge ? dialoge->oeffneDateien({QStringLiteral("xml"), QStringLiteral("pdf")}, true)
                : QStringList();
    if (pfade.isEmpty()) {
        zustand_.abgebrochen();
        aktualisieren();
        return;
    }
    pruefeAuswahl(pfade);
}

void PruefSeite::pruefeAuswahl(const QStringList& pfade) {
    if (pfade.isEmpty()) return;
    if (!zustand_.beschaeftigt()) {
        zustand_.beginne();
        aktualisieren();
    }
    fertig_ = std::make_shared<std::atomic<int>>(0);
    gesamt_ = static_cast<int>(pfade.size());
    fortschritt_->setRange(0, gesamt_ >= 2 ? gesamt_ : 0);
    fortschritt_->setValue(0);
    fortschritt_->setFormat(gesamt_ >= 2 ? fortschrittText(0, gesamt_) : QString());
    fortschrittsUhr_->start();
    gemeinsam::imHintergrund(
        this,
        [pfade, zaehler = fertig_] {
            return pruefeDateien(pfade, [zaehler](int i, int) { zaehler->store(i); });
        },
        [this](const Dateipruefung& p) {
            fortschrittsUhr_->stop();
            if (p.fehler) {
                zustand_.pickenFehlgeschlagen(*p.fehler);
                aktualisieren();
                return;
            }
            zustand_.dateienGeprueft(p.ergebnisse);
            baueStapel();
            zeigeNeu();
        });
}

void PruefSeite::ladeBeispiel(int index) {
    if (zustand_.beschaeftigt() || index < 0 || index >= beispiele().size()) return;
    zustand_.beginne();
    fortschritt_->setRange(0, 0);
    aktualisieren();
    const Beispiel b = beispiele()[index];
    gemeinsam::imHintergrund(
        this,
        [b]() -> std::optional<Eingangsergebnis> {
            const std::optional<QByteArray> bytes = schriften::ausApp(b.asset);
            if (!bytes) return std::nullopt;
            return eingang::liesEingang(*bytes, b.label);
        },
        [this, name = b.label](const std::optional<Eingangsergebnis>& e) {
            if (!e) {
                zustand_.beispielFehlgeschlagen(name);
                aktualisieren();
                return;
            }
            zustand_.einzelnGeprueft(*e);
            zeigeNeu();
        });
}

void PruefSeite::ladeVonPfad(const QString& pfad, std::function<void()> fertig) {
    zustand_.beginne();
    fortschritt_->setRange(0, 0);
    aktualisieren();
    gemeinsam::imHintergrund(
        this, [pfad] { return pruefeUebergebenePfad(pfad); },
        [this, fertig = std::move(fertig)](const std::optional<Eingangsergebnis>& e) {
            if (e) {
                zustand_.einzelnGeprueft(*e);
                zeigeNeu();
            } else {
                zustand_.pfadFehlgeschlagen();
                aktualisieren();
            }
            if (fertig) fertig();
        });
}

void PruefSeite::inAblage() {
    if (zustand_.beschaeftigt() || !zustand_.ergebnis()) return;
    zustand_.ablageBeginnt();
    aktualisieren();
    const auto oeffnung = erstellen_ui::appEingangsablage();
    if (!oeffnung.ok()) {
        zustand_.ablageFehlgeschlagen(oeffnung.fehler);
    } else {
        zustand_.abgelegt(oeffnung.geoeffnet->ablegen(*zustand_.ergebnis()));
    }
    aktualisieren();
}

// ---- Building what the state says ---------------------------------------------------

void PruefSeite::zeigeNeu() {
    baueKarte();
    aktualisieren();
    // A new result appears below the buttons; bring its head into view once the
    // layout has placed it.
    if (karte_) {
        QTimer::singleShot(30, karte_, [this, k = QPointer<QWidget>(karte_)] {
            if (!k) return;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QScrollBar* leiste = rollen_->verticalScrollBar();
            const int oben = k->mapTo(rollen_->widget(), QPoint(0, 0)).y() - 12;
            leiste->setValue(std::min(oben, leiste->maximum()));
        });
    }
}

void PruefSeite::aktualisieren() {
    const bool busy = zustand_.beschaeftigt();
    auswaehlen_->setEnabled(!busy);
    for (QPushButton* k : beispielKnoepfe_) k->setEnabled(!busy);
    fortschritt_->setVisible(busy);
    if (!busy) fortschrittsUhr_->stop();
    fehler_->setVisible(zustand_.fehler().has_value());
    fehler_->setText(zustand_.fehler().value_or(QString()));
    stapel_->setVisible(!zustand_.stapel().isEmpty());
    zurueck_->setVisible(!zustand_.stapel().isEmpty() && zustand_.ergebnis().has_value());
    if (aufbewahren_) aufbewahren_->setEnabled(!busy);
    if (ablageHinweis_) ablageHinweis_->setText(zustand_.ablageHinweis());
    if (nurAuffaellige_ && alle_) {
        const QString an = QStringLiteral("QPushButton { color: %1; font-weight: 600; }")
                               .arg(farbCss(farben::akzent));
        const QString aus =
            QStringLiteral("QPushButton { color: %1; }").arg(farbCss(farben::dunkelgrau));
        nurAuffaellige_->setStyleSheet(zustand_.nurAuffaellige() ? an : aus);
        alle_->setStyleSheet(zustand_.nurAuffaellige() ? aus : an);
        nurAuffaellige_->setChecked(zustand_.nurAuffaellige());
        alle_->setChecked(!zustand_.nurAuffaellige());
    }
}

void PruefSeite::baueStapel() {
    leere(stapelZeilen_);
    stapelKopf_->setText(zustand_.stapelKopf());
    const Ampelzaehlung z = zustand_.zaehlung();
    const std::array<std::pair<int, pruefkern::Ampel>, 3> zahlen = {
        std::pair{z.gruen, pruefkern::Ampel::gruen}, std::pair{z.amber, pruefkern::Ampel::amber},
        std::pair{z.rot, pruefkern::Ampel::rot}};
    for (int i = 0; i < 3; ++i) {
        const auto& a = anzeige(zahlen[i].second);
        chips_[i]->setText(QString::number(zahlen[i].first));
        chips_[i]->setAccessibleName(QStringLiteral("%1: %2").arg(a.titel).arg(zahlen[i].first));
        chips_[i]->setStyleSheet(
            QStringLiteral(
                "color: %1; border: 1px solid %1; border-radius: 10px; padding: 1px 8px; "
                "font-weight: 600;")
                .arg(farbCss(a.farbe)));
        chips_[i]->setVisible(zahlen[i].first > 0);
    }
    const QList<Eingangsergebnis>& stapel = zustand_.stapel();
    for (int i = 0; i < stapel.size(); ++i) {
        const auto& a = anzeige(stapel[i].ampel);
        auto* zeile =
            new Ampelzeile(a.farbe, stapel[i].name, stapel[i].klartext(), a.titel, stapel_);
        connect(zeile, &QAbstractButton::clicked, this, [this, i] {
            zustand_.zeigeStapelzeile(i);
            zeigeNeu();
        });
        stapelZeilen_->addWidget(zeile);
    }
}

void PruefSeite::baueKarte() {
    if (karte_) {
        karte_->hide();
        karte_->deleteLater();
        karte_ = nullptr;
    }
    befundListe_ = nullptr;
    nurAuffaellige_ = alle_ = aufbewahren_ = nullptr;
    ablageHinweis_ = nullptr;
    if (!zustand_.ergebnis()) return;
    const Eingangsergebnis& e = *zustand_.ergebnis();
    const Ampelanzeige& a = anzeige(e.ampel);

    auto* karte = new QFrame(this);
    karte->setObjectName(QStringLiteral("ergebnisKarte"));
    karte->setProperty("karte", true);
    karte->setAttribute(Qt::WA_StyledBackground);
    karte->setAccessibleName(QStringLiteral("Prüfergebnis"));
    auto* spalte = new QVBoxLayout(karte);
    spalte->setContentsMargins(0, 0, 0, 14);
    spalte->setSpacing(10);

    // 1. Header band in the light's colour.
    auto* band = new QFrame(karte);
    band->setObjectName(QStringLiteral("ampelband"));
    band->setAttribute(Qt::WA_StyledBackground);
    band->setStyleSheet(QStringLiteral("QFrame#ampelband { background: %1; border-top-left-radius: "
                                       "8px; border-top-right-radius: 8px; } QLabel { color: "
                                       "white; background: transparent; }")
                            .arg(farbCss(a.farbe)));
    auto* bandReihe = new QHBoxLayout(band);
    bandReihe->setContentsMargins(16, 12, 16, 12);
    bandReihe->setSpacing(12);
    bandReihe->addWidget(punkt(0xFFFFFFFF, 14, band), 0, Qt::AlignTop | Qt::AlignLeft);
    auto* bandTexte = new QVBoxLayout;
    bandTexte->setSpacing(2);
    auto* titel = new QLabel(a.titel, band);
    titel->setObjectName(QStringLiteral("ampelTitel"));
    QFont titelSchrift = titel->font();
    titelSchrift.setBold(true);
    titelSchrift.setPointSizeF(titelSchrift.pointSizeF() * 1.2);
    titel->setFont(titelSchrift);
    bandTexte->addWidget(titel);
    auto* untertitel = new QLabel(a.untertitel, band);
    untertitel->setWordWrap(true);
    bandTexte->addWidget(untertitel);
    bandReihe->addLayout(bandTexte, 1);
    spalte->addWidget(band);

    auto* innen = new QVBoxLayout;
    innen->setContentsMargins(16, 0, 16, 0);
    innen->setSpacing(8);
    spalte->addLayout(innen);

    // 2. The source line.
    auto* quelle = new QLabel(quellzeile(e).toUpper(), karte);
    quelle->setObjectName(QStringLiteral("quellzeile"));
    quelle->setWordWrap(true);
    QFont quellSchrift = quelle->font();
    quellSchrift.setPointSizeF(quellSchrift.pointSizeF() * 0.85);
    quellSchrift.setWeight(QFont::DemiBold);
    quellSchrift.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    quelle->setFont(quellSchrift);
    quelle->setStyleSheet(QStringLiteral("color: %1;").arg(farbCss(farben::akzent)));
    innen->addWidget(quelle);

    // 3. The key facts.
    if (e.rechnung) {
        auto* fakten = new QGridLayout;
        fakten->setHorizontalSpacing(12);
        fakten->setVerticalSpacing(4);
        const QList<Faktzeile> zeilen = faktzeilen(*e.rechnung);
        for (int i = 0; i < zeilen.size(); ++i) {
            auto* label = new QLabel(zeilen[i].label, karte);
            label->setProperty("nebentext", true);
            auto* wert = new QLabel(zeilen[i].wert, karte);
            wert->setObjectName(QStringLiteral("fakt%1").arg(i));
            wert->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            wert->setTextInteractionFlags(Qt::TextSelectableByMouse);
            wert->setWordWrap(true);
            wert->setAccessibleName(zeilen[i].label + QStringLiteral(": ") + zeilen[i].wert);
            if (zeilen[i].fett) {
                QFont f = wert->font();
                f.setBold(true);
                wert->setFont(f);
            }
            fakten->addWidget(label, i, 0, Qt::AlignLeft | Qt::AlignTop);
            fakten->addWidget(wert, i, 1);
        }
        fakten->setColumnStretch(1, 1);
        innen->addLayout(fakten);
    }

    // 4. The findings.
    befundListe_ = new QVBoxLayout;
    befundListe_->setSpacing(8);
    innen->addSpacing(4);
    innen->addLayout(befundListe_);

    // 5. The filter buttons.
    nurAuffaellige_ =
        new QPushButton(QStringLiteral("Auffälliges (%1)").arg(zustand_.auffaellige()), karte);
    alle_ = new QPushButton(QStringLiteral("Alle (%1)").arg(zustand_.alle()), karte);
    for (QPushButton* k : {nurAuffaellige_, alle_}) {
        k->setCheckable(true);
        k->setFlat(true);
    }
    nurAuffaellige_->setObjectName(QStringLiteral("nurAuffaellige"));
    alle_->setObjectName(QStringLiteral("alleBefunde"));
    connect(nurAuffaellige_, &QPushButton::clicked, this, [this] {
        zustand_.setzeNurAuffaellige(true);
        baueBefunde();
        aktualisieren();
    });
    connect(alle_, &QPushButton::clicked, this, [this] {
        zustand_.setzeNurAuffaellige(false);
        baueBefunde();
        aktualisieren();
    });
    auto* filter = new QHBoxLayout;
    filter->addWidget(nurAuffaellige_);
    filter->addWidget(alle_);
    filter->addStretch(1);
    innen->addLayout(filter);

    // 6. Filing.
    aufbewahren_ =
        new QPushButton(gemeinsam::liniensymbol(gemeinsam::Linie::aufbewahren, farben::dunkelgrau),
                        QStringLiteral("Aufbewahren"), karte);
    aufbewahren_->setObjectName(QStringLiteral("aufbewahren"));
    connect(aufbewahren_, &QPushButton::clicked, this, &PruefSeite::inAblage);
    innen->addWidget(aufbewahren_, 0, Qt::AlignLeft);
    ablageHinweis_ = textLabel(zustand_.ablageHinweis(), karte, true);
    ablageHinweis_->setObjectName(QStringLiteral("ablageHinweis"));
    QFont kleinSchrift = ablageHinweis_->font();
    kleinSchrift.setPointSizeF(kleinSchrift.pointSizeF() * 0.9);
    ablageHinweis_->setFont(kleinSchrift);
    innen->addWidget(ablageHinweis_);

    // 7. The handover bar for e-invoices.
    if (istERechnung(e.quelle)) {
        innen->addSpacing(4);
        innen->addWidget(new uebergabe_ui::UebergabeLeiste(e, karte));
    }

    karte_ = karte;
    kartenPlatz_->addWidget(karte);
    baueBefunde();
}

void PruefSeite::baueBefunde() {
    if (!befundListe_) return;
    leere(befundListe_);
    QWidget* karte = karte_;
    for (const pruefkern::Befund& b : zustand_.sichtbareBefunde()) {
        auto* reihe = new QHBoxLayout;
        reihe->setSpacing(10);
        reihe->addWidget(punkt(farbe(b.sev), 10, karte), 0, Qt::AlignTop);
        auto* texte = new QVBoxLayout;
        texte->setSpacing(1);
        auto* text = new QLabel(b.text, karte);
        text->setWordWrap(true);
        text->setProperty("befund", true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        texte->addWidget(text);
        if (const QString zeile = bezugszeile(b); !zeile.isEmpty()) {
            auto* bezug = textLabel(zeile, karte, true);
            QFont f = bezug->font();
            f.setPointSizeF(f.pointSizeF() * 0.85);
            bezug->setFont(f);
            texte->addWidget(bezug);
        }
        reihe->addLayout(texte, 1);
        befundListe_->addLayout(reihe);
    }
}

}  // namespace pruef_ui
