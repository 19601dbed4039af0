#include "app/erstellen/editor/karten/nummernkreis_karte.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/erstellen/daten/speicherregister.h"
#include "app/erstellen/editor/nummernkreis_zustand.h"
#include "app/gemeinsam/farben.h"
#include "app/gemeinsam/flusslayout.h"
#include "app/gemeinsam/hinweiskasten.h"
#include "app/gemeinsam/kurzmeldung.h"
#include "plattform/uhr.h"

namespace erstellen_ui {

namespace {

// A closed padlock in the grey of secondary text: the range can no longer change.
QPixmap schloss(qreal pixelverhaeltnis) {
    const int groesse = 18;
    QPixmap bild(QSize(groesse, groesse) * pixelverhaeltnis);
    bild.setDevicePixelRatio(pixelverhaeltnis);
    bild.fill(Qt::transparent);
    QPainter maler(&bild);
    maler.setRenderHint(QPainter::Antialiasing);
    const QColor grau = farben::farbe(farben::nebentext);
    maler.setPen(QPen(grau, 2));
    maler.setBrush(Qt::NoBrush);
    QPainterPath buegel;
    buegel.moveTo(5.5, 9);
    buegel.lineTo(5.5, 6);
    buegel.arcTo(QRectF(5.5, 2, 7, 7), 180, -180);
    buegel.lineTo(12.5, 9);
    maler.drawPath(buegel);
    maler.setPen(Qt::NoPen);
    maler.setBrush(grau);
    maler.drawRoundedRect(QRectF(3, 8.5, 12, 8.5), 2, 2);
    return bild;
}

QFrame* kasten(const QString& name, QRgb grund, QRgb rand, QWidget* eltern) {
    auto* k = new QFrame(eltern);
    k->setObjectName(name);
    k->setAttribute(Qt::WA_StyledBackground);
    k->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; "
                                    "border-radius: 8px; }")
                         .arg(name, farben::css(grund), farben::css(rand)));
    return k;
}

QString letzteNummerBeschriftung(int jahr) {
    return QStringLiteral("Zuletzt vergebene Nummer im Jahr %1 (leer = noch keine)").arg(jahr);
}

}  // namespace

NummernkreisKarte::NummernkreisKarte(EditorZustand& zustand, QWidget* eltern)
    : EditorKarte(QStringLiteral("Nummernkreis"), zustand, eltern),
      gesperrt_(new QWidget(this)),
      gesperrtZeile_(new QLabel(gesperrt_)),
      bearbeitbar_(new QWidget(this)),
      jahr_(plattform::uhr().heute().year()) {
    setObjectName(QStringLiteral("nummernkreisKarte"));

    // ---- Locked: the running range ----
    auto* gesperrtSpalte = new QVBoxLayout(gesperrt_);
    gesperrtSpalte->setContentsMargins(0, 0, 0, 0);
    gesperrtSpalte->setSpacing(6);
    auto* gesperrtReihe = new QHBoxLayout;
    gesperrtReihe->setSpacing(8);
    auto* symbol = new QLabel(gesperrt_);
    symbol->setPixmap(schloss(devicePixelRatioF()));
    symbol->setAccessibleName(QStringLiteral("Gesperrt"));
    gesperrtZeile_->setObjectName(QStringLiteral("nkGesperrt"));
    gesperrtZeile_->setWordWrap(true);
    gesperrtZeile_->setTextFormat(Qt::PlainText);
    gesperrtZeile_->setStyleSheet(QStringLiteral("font-weight: 600;"));
    gesperrtReihe->addWidget(symbol, 0, Qt::AlignTop);
    gesperrtReihe->addWidget(gesperrtZeile_, 1);
    gesperrtSpalte->addLayout(gesperrtReihe);
    gesperrtSpalte->addWidget(grauerText(gesperrtErklaerung(), gesperrt_));
    inhalt()->addWidget(gesperrt_);

    // ---- Editable: the choices, the preview, adopting ----
    auto* spalte = new QVBoxLayout(bearbeitbar_);
    spalte->setContentsMargins(0, 0, 0, 0);
    spalte->setSpacing(8);
    spalte->addWidget(grauerText(
        QStringLiteral("Kommst du aus einem anderen Programm? Übernimm dessen Nummernkreis, dann "
                       "läuft die Nummerierung lückenlos weiter statt daneben neu zu beginnen."),
        bearbeitbar_));
    kuerzel_ = feld(&EditorZustand::nkKuerzel, QStringLiteral("nkKuerzel"),
                    QStringLiteral("Kürzel vor der Nummer (z. B. RE, optional)"));
    spalte->addWidget(kuerzel_);

    vorschauKasten_ = kasten(QStringLiteral("nkVorschauKasten"), farben::musterGrund,
                             farben::musterGrund, bearbeitbar_);
    auto* vorschauSpalte = new QVBoxLayout(vorschauKasten_);
    vorschauSpalte->setContentsMargins(14, 10, 14, 10);
    vorschauSpalte->setSpacing(2);
    auto* vorschauTitel =
        new QLabel(QStringLiteral("So sieht deine nächste Rechnungsnummer aus"), vorschauKasten_);
    vorschauTitel->setProperty("nebentext", true);
    vorschauTitel->setWordWrap(true);
    vorschau_ = new QLabel(vorschauKasten_);
    vorschau_->setObjectName(QStringLiteral("nkVorschau"));
    vorschau_->setTextFormat(Qt::PlainText);
    vorschau_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    vorschau_->setWordWrap(true);
    vorschau_->setStyleSheet(QStringLiteral("font-size: 18pt; font-weight: bold;"));
    vorschauSpalte->addWidget(vorschauTitel);
    vorschauSpalte->addWidget(vorschau_);
    spalte->addWidget(vorschauKasten_);

    befundKasten_ =
        kasten(QStringLiteral("nkBefundKasten"), farben::fehlerGrund, farben::fehler, bearbeitbar_);
    auto* befundSpalte = new QVBoxLayout(befundKasten_);
    befundSpalte->setContentsMargins(14, 10, 14, 10);
    befund_ = new QLabel(befundKasten_);
    befund_->setObjectName(QStringLiteral("nkBefund"));
    befund_->setTextFormat(Qt::PlainText);
    befund_->setWordWrap(true);
    befund_->setStyleSheet(QStringLiteral("color: %1;").arg(farben::css(farben::fehler)));
    befundSpalte->addWidget(befund_);
    spalte->addWidget(befundKasten_);

    hinweis_ = new gemeinsam::Hinweiskasten(QString(), bearbeitbar_);
    spalte->addWidget(hinweis_);

    aufbauten_ = new QWidget(bearbeitbar_);
    auto* aufbauSpalte = new QVBoxLayout(aufbauten_);
    aufbauSpalte->setContentsMargins(0, 0, 0, 0);
    aufbauSpalte->setSpacing(4);
    auto* aufbauTitel = new QLabel(QStringLiteral("Aufbau"), aufbauten_);
    aufbauTitel->setProperty("nebentext", true);
    aufbauSpalte->addWidget(aufbauTitel);
    auto* chips = new QWidget(aufbauten_);
    auto* fluss = new gemeinsam::FlussLayout(chips);
    fluss->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < anzahlAufbauten; ++i) {
        auto* chip = new QPushButton(chips);
        chip->setObjectName(QStringLiteral("nkAufbau%1").arg(i));
        chip->setProperty("chip", true);
        chip->setCheckable(true);
        fluss->addWidget(chip);
        chips_.append(chip);
        // toggled, so a choice by keyboard or assistive technology counts too. No
        // chip is checked in own-pattern mode, so the chips are not exclusive;
        // the next update shows the choice again.
        connect(chip, &QPushButton::toggled, this, [this, i](bool an) {
            if (an) {
                z_.nkAufbau = i;
                z_.nkEigenesMuster = false;
            }
            Q_EMIT geaendert();
        });
    }
    aufbauSpalte->addWidget(chips);
    spalte->addWidget(aufbauten_);

    stellen_ = new QComboBox(bearbeitbar_);
    stellen_->setObjectName(QStringLiteral("nkStellen"));
    for (int n : nummernStellen) stellen_->addItem(QString::number(n), n);
    auto* stellenLabel = new QLabel(QStringLiteral("Stellen der Nummer"), bearbeitbar_);
    stellenLabel->setBuddy(stellen_);
    stellen_->setAccessibleName(QStringLiteral("Stellen der Nummer"));
    auto* stellenReihe = new QHBoxLayout;
    stellenReihe->addWidget(stellenLabel);
    stellenReihe->addWidget(stellen_);
    stellenReihe->addStretch(1);
    spalte->addLayout(stellenReihe);
    connect(stellen_, &QComboBox::currentIndexChanged, this, [this](int) {
        // No choice means the archive's own default.
        const QVariant n = stellen_->currentData();
        z_.nkStellen = n.isValid() ? n.toInt() : 4;
        Q_EMIT geaendert();
    });

    letzte_ = feld(&EditorZustand::nkLetzteNummer, QStringLiteral("nkLetzteNummer"),
                   letzteNummerBeschriftung(jahr_));
    letzte_->beschriftung()->setWordWrap(true);  // long: it must not widen the card
    // Digits only: a number of another program is taken over as it was counted.
    letzte_->zeile()->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]*")), letzte_->zeile()));
    spalte->addWidget(letzte_);

    muster_ = feld(&EditorZustand::nkMuster, QStringLiteral("nkMuster"),
                   QStringLiteral("Muster — %jahr% und %nr% als Platzhalter"));
    spalte->addWidget(muster_);
    eigenes_ = new QPushButton(QStringLiteral("Eigenes Muster verwenden"), bearbeitbar_);
    eigenes_->setObjectName(QStringLiteral("nkEigenesMuster"));
    zurueck_ = new QPushButton(QStringLiteral("Zurück zur Auswahl"), bearbeitbar_);
    zurueck_->setObjectName(QStringLiteral("nkZurueck"));
    auto* musterReihe = new QHBoxLayout;
    for (QPushButton* k : {eigenes_, zurueck_}) {
        // A secondary button like the others, not text that looks like a label.
        k->setProperty("textknopf", true);
        musterReihe->addWidget(k);
    }
    musterReihe->addStretch(1);
    spalte->addLayout(musterReihe);
    // Switching keeps both the layout and the own pattern's text.
    connect(eigenes_, &QPushButton::clicked, this, [this] {
        z_.nkEigenesMuster = true;
        Q_EMIT geaendert();
    });
    connect(zurueck_, &QPushButton::clicked, this, [this] {
        z_.nkEigenesMuster = false;
        Q_EMIT geaendert();
    });

    uebernehmen_ = new QPushButton(QStringLiteral("Übernehmen"), bearbeitbar_);
    uebernehmen_->setObjectName(QStringLiteral("nkUebernehmen"));
    auto* uebernehmenReihe = new QHBoxLayout;
    uebernehmenReihe->addWidget(uebernehmen_);
    uebernehmenReihe->addStretch(1);
    spalte->addLayout(uebernehmenReihe);
    connect(uebernehmen_, &QPushButton::clicked, this, &NummernkreisKarte::uebernimm);

    inhalt()->addWidget(bearbeitbar_);
    aktualisieren();
}

void NummernkreisKarte::setzeQuelle(std::function<ablage::Ablage::Oeffnung()> quelle) {
    quelle_ = std::move(quelle);
    aktualisieren();
}

bool NummernkreisKarte::gesperrt() const { return !gesperrt_->isHidden(); }

std::optional<ablage::Ablage::Oeffnung> NummernkreisKarte::archiv() {
    if (quelle_) return quelle_();
    if (bestaendeDa(ablageBestand)) return appAblage();
    // Tens of thousands of records take longer to read than a click may stall;
    // the card stays hidden meanwhile. A restore in between makes the registry
    // drop the result, and the card asks again.
    if (!laedt_) {
        laedt_ = true;
        oeffneImHintergrund(ablageBestand, this, [this] {
            laedt_ = false;
            aktualisieren();
        });
    }
    return std::nullopt;
}

void NummernkreisKarte::aktualisieren() {
    EditorKarte::aktualisieren();
    const std::optional<ablage::Ablage::Oeffnung> o = archiv();
    zeige(this, o && o->ok());
    if (!o || !o->ok()) return;
    jahr_ = plattform::uhr().heute().year();

    const bool aenderbar = o->geoeffnet->formatAenderbar();
    zeige(gesperrt_, !aenderbar);
    zeige(bearbeitbar_, aenderbar);
    if (!aenderbar) {
        gesperrtZeile_->setText(gesperrtText(o->geoeffnet->nummernkreis(), jahr_));
        return;
    }

    const Nummernvorschau v = nummernvorschau(z_, jahr_);
    zeige(vorschauKasten_, !v.fehler);
    zeige(befundKasten_, v.fehler.has_value());
    vorschau_->setText(v.nummer);
    vorschau_->setAccessibleName(QStringLiteral("Nächste Rechnungsnummer ") + v.nummer);
    befund_->setText(v.fehler.value_or(QString()));

    const std::optional<QString> hinweis = erstellen_ui::kuerzelHinweis(z_);
    if (hinweis) hinweis_->setzeText(*hinweis);
    zeige(hinweis_, hinweis.has_value());

    zeige(aufbauten_, !z_.nkKuerzel.trimmed().isEmpty());
    for (int i = 0; i < chips_.size(); ++i) {
        QPushButton* chip = chips_[i];
        const QString beispiel = aufbauBeispiel(z_, i, jahr_);
        if (chip->text() != beispiel) {
            chip->setText(beispiel);
            // The chosen chip is set in bold; it must not cut its number then.
            QFont fett = chip->font();
            fett.setBold(true);
            chip->setMinimumWidth(QFontMetrics(fett).horizontalAdvance(beispiel) + 28);
            chip->setAccessibleName(QStringLiteral("Aufbau ") + beispiel);
        }
        const bool an = !z_.nkEigenesMuster && z_.nkAufbau == i;
        if (chip->isChecked() != an) {
            const QSignalBlocker sperre(chip);
            chip->setChecked(an);
        }
    }

    waehleDaten(stellen_, z_.nkStellen, QString::number(z_.nkStellen));
    const QString beschriftung = letzteNummerBeschriftung(jahr_);
    if (letzte_->beschriftung()->text() != beschriftung) {
        letzte_->beschriftung()->setText(beschriftung);
        letzte_->zeile()->setAccessibleName(beschriftung);
    }
    zeige(muster_, z_.nkEigenesMuster);
    zeige(zurueck_, z_.nkEigenesMuster);
    zeige(eigenes_, !z_.nkEigenesMuster);
    uebernehmen_->setEnabled(!v.fehler && !z_.beschaeftigt);
}

void NummernkreisKarte::uebernimm() {
    const std::optional<ablage::Ablage::Oeffnung> o = archiv();
    if (!o || !o->ok()) return;
    const QString meldung = uebernimmNummernkreis(z_, *o->geoeffnet, jahr_);
    gemeinsam::Kurzmeldung::zeige(this, meldung);
    Q_EMIT geaendert();
}

}  // namespace erstellen_ui
