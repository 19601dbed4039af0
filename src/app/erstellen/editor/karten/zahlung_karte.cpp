#include "app/erstellen/editor/karten/zahlung_karte.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

namespace erstellen_ui {

namespace {

constexpr std::array<dauerrechnung::Intervall, 3> intervalle{
    dauerrechnung::Intervall::monatlich, dauerrechnung::Intervall::quartalsweise,
    dauerrechnung::Intervall::jaehrlich};

QLabel* beschrifte(QComboBox* box, const QString& text, QWidget* eltern) {
    auto* label = new QLabel(text, eltern);
    label->setBuddy(box);
    box->setAccessibleName(text.trimmed());
    return label;
}

}  // namespace

ZahlungKarte::ZahlungKarte(EditorZustand& zustand, QWidget* eltern)
    : EditorKarte(QStringLiteral("Zahlung"), zustand, eltern),
      ziel_(new QComboBox(this)),
      skonto_(new QComboBox(this)),
      binnen_(nullptr),
      skontoTage_(new QComboBox(this)),
      wiederkehrend_(new QCheckBox(QStringLiteral("Wiederkehrend (Dauerrechnung)"), this)),
      intervallReihe_(new QWidget(this)),
      intervall_(new QComboBox(intervallReihe_)),
      intervallNotiz_(grauerText(
          QStringLiteral("Die erste Rechnung wird sofort ausgestellt (Leistungs-zeitraum = erste "
                         "Periode). Folgeperioden erscheinen oben als „fällig\" — ein Tipp "
                         "stellt aus."),
          this)) {
    ziel_->setObjectName(QStringLiteral("zahlungszielTage"));
    for (int tage : zahlungsziele) ziel_->addItem(QStringLiteral("%1 Tage").arg(tage), tage);
    auto* zielReihe = new QHBoxLayout;
    zielReihe->addWidget(beschrifte(ziel_, QStringLiteral("Zahlungsziel"), this));
    zielReihe->addWidget(ziel_);
    zielReihe->addStretch(1);
    inhalt()->addLayout(zielReihe);
    connect(ziel_, &QComboBox::currentIndexChanged, this, [this](int) {
        const int tage = ziel_->currentData().toInt();
        if (tage <= 0 || tage == z_.zahlungszielTage) return;
        z_.zahlungszielTage = tage;
        Q_EMIT geaendert();
    });

    skonto_->setObjectName(QStringLiteral("skontoProzentBp"));
    skonto_->addItem(QStringLiteral("kein Skonto"), 0);
    for (int bp : skontoSaetze) skonto_->addItem(QStringLiteral("%1 %").arg(bp / 100), bp);
    skontoTage_->setObjectName(QStringLiteral("skontoTage"));
    for (int tage : skontoFristen) skontoTage_->addItem(QStringLiteral("%1 Tagen").arg(tage), tage);
    auto* skontoReihe = new Wechselreihe(this);
    auto* skontoGruppe = new QWidget(this);
    auto* skontoLayout = new QHBoxLayout(skontoGruppe);
    skontoLayout->setContentsMargins(0, 0, 0, 0);
    skontoLayout->addWidget(beschrifte(skonto_, QStringLiteral("Skonto"), this));
    skontoLayout->addWidget(skonto_);
    skontoLayout->addStretch(1);
    fristGruppe_ = new QWidget(this);
    auto* fristLayout = new QHBoxLayout(fristGruppe_);
    fristLayout->setContentsMargins(0, 0, 0, 0);
    binnen_ = beschrifte(skontoTage_, QStringLiteral("binnen"), this);
    skontoTage_->setAccessibleName(QStringLiteral("Skonto binnen"));
    fristLayout->addWidget(binnen_);
    fristLayout->addWidget(skontoTage_);
    fristLayout->addStretch(1);
    skontoReihe->fuegeHinzu(skontoGruppe);
    skontoReihe->fuegeHinzu(fristGruppe_);
    skontoReihe->fuegeDehnungHinzu();
    inhalt()->addWidget(skontoReihe);
    connect(skonto_, &QComboBox::currentIndexChanged, this, [this](int) {
        const int bp = skonto_->currentData().toInt();
        const std::optional<int> neu = bp > 0 ? std::optional<int>(bp) : std::nullopt;
        if (neu == z_.skontoProzentBp) return;
        z_.skontoProzentBp = neu;
        Q_EMIT geaendert();
    });
    connect(skontoTage_, &QComboBox::currentIndexChanged, this, [this](int) {
        const int tage = skontoTage_->currentData().toInt();
        if (tage <= 0 || tage == z_.skontoTage) return;
        z_.skontoTage = tage;
        Q_EMIT geaendert();
    });

    wiederkehrend_->setObjectName(QStringLiteral("wiederkehrend"));
    inhalt()->addWidget(wiederkehrend_);
    connect(wiederkehrend_, &QCheckBox::toggled, this, [this](bool an) {
        if (an == z_.wiederkehrend) return;
        z_.wiederkehrend = an;
        Q_EMIT geaendert();
    });
    intervall_->setObjectName(QStringLiteral("intervall"));
    for (dauerrechnung::Intervall i : intervalle)
        intervall_->addItem(dauerrechnung::bezeichnung(i), int(i));
    auto* intervallLayout = new QHBoxLayout(intervallReihe_);
    intervallLayout->setContentsMargins(0, 0, 0, 0);
    intervallLayout->addWidget(
        beschrifte(intervall_, QStringLiteral("Intervall"), intervallReihe_));
    intervallLayout->addWidget(intervall_);
    intervallLayout->addStretch(1);
    inhalt()->addWidget(intervallReihe_);
    inhalt()->addWidget(intervallNotiz_);
    connect(intervall_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i < 0 || i >= int(intervalle.size()) || intervalle[i] == z_.intervall) return;
        z_.intervall = intervalle[i];
        Q_EMIT geaendert();
    });
    aktualisieren();
}

void ZahlungKarte::aktualisieren() {
    EditorKarte::aktualisieren();
    waehleDaten(ziel_, z_.zahlungszielTage, QStringLiteral("%1 Tage").arg(z_.zahlungszielTage));
    const int bp = z_.skontoProzentBp.value_or(0);
    waehleDaten(skonto_, bp, QStringLiteral("%1 %").arg(bp / 100.0, 0, 'f', 2));
    waehleDaten(skontoTage_, z_.skontoTage, QStringLiteral("%1 Tagen").arg(z_.skontoTage));
    zeige(fristGruppe_, z_.skontoProzentBp.has_value());
    zeige(wiederkehrend_, z_.zeigtWiederkehrend());
    if (wiederkehrend_->isChecked() != z_.wiederkehrend) {
        const QSignalBlocker sperre(wiederkehrend_);
        wiederkehrend_->setChecked(z_.wiederkehrend);
    }
    const bool mitIntervall = z_.zeigtWiederkehrend() && z_.wiederkehrend;
    zeige(intervallReihe_, mitIntervall);
    zeige(intervallNotiz_, mitIntervall);
    waehleDaten(intervall_, int(z_.intervall), dauerrechnung::bezeichnung(z_.intervall));
}

}  // namespace erstellen_ui
