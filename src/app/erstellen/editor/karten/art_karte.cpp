#include "app/erstellen/editor/karten/art_karte.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include "app/gemeinsam/flusslayout.h"
#include "app/gemeinsam/hinweiskasten.h"
#include "app/gemeinsam/segmente.h"
#include "domain/beleg/belegtexte.h"

namespace erstellen_ui {

namespace {

constexpr std::array<modell::Steuerfall, 3> faelle{
    modell::Steuerfall::inland, modell::Steuerfall::euRc, modell::Steuerfall::drittland};

}  // namespace

ArtKarte::ArtKarte(EditorZustand& zustand, QWidget* eltern)
    : EditorKarte(QStringLiteral("Rechnungsart & Steuerfall"), zustand, eltern),
      arten_(new QButtonGroup(this)),
      steuerfall_(new gemeinsam::Segmente(QStringLiteral("Steuerfall"), this)),
      euNotiz_(grauerText(
          QStringLiteral("Sonstige Leistung an EU-Unternehmer: keine USt, Hinweis „Reverse "
                         "Charge\" und beide USt-IdNrn. auf der Rechnung. Denk an die "
                         "Zusammenfassende Meldung (ZM)."),
          this)),
      drittlandNotiz_(grauerText(
          QStringLiteral("Leistung an Unternehmer außerhalb der EU: nicht im Inland steuerbar, "
                         "kein USt-Ausweis (§ 3a Abs. 2 UStG)."),
          this)),
      drittlandHinweis_(new gemeinsam::Hinweiskasten(
          QStringLiteral("Für Rechnungen ins Drittland brauchst du deine STEUERNUMMER in den "
                         "Firmendaten. Die USt-IdNr. darf hier nicht auf die Rechnung — ohne "
                         "Steuernummer bliebe sie ohne Kennung des Leistenden."),
          this)),
      zweisprachig_(
          new QCheckBox(QStringLiteral("Zweisprachig (Landessprache und Deutsch)"), this)),
      zweisprachigNotiz_(grauerText(QStringLiteral("Der Empfänger liest seine Sprache, deine "
                                                   "Buchhaltung und der Prüfer lesen Deutsch."),
                                    this)),
      sprache_(new QComboBox(this)),
      waehrungLabel_(new QLabel(QStringLiteral("Währung"), this)),
      waehrung_(new QComboBox(this)) {
    auto* chips = new QWidget(this);
    auto* fluss = new gemeinsam::FlussLayout(chips);
    fluss->setContentsMargins(0, 0, 0, 0);
    arten_->setExclusive(true);
    for (Rechnungsart art : alleRechnungsarten) {
        auto* knopf = new QPushButton(bezeichnung(art), chips);
        knopf->setObjectName(QStringLiteral("art_") + name(art));
        knopf->setProperty("chip", true);
        knopf->setCheckable(true);
        knopf->setAccessibleName(QStringLiteral("Rechnungsart ") + bezeichnung(art));
        // The chosen chip is set in bold; it must not cut its label then.
        QFont fett = knopf->font();
        fett.setBold(true);
        knopf->setMinimumWidth(QFontMetrics(fett).horizontalAdvance(bezeichnung(art)) + 28);
        arten_->addButton(knopf, int(art));
        fluss->addWidget(knopf);
        // toggled, so a choice by keyboard or assistive technology counts too.
        connect(knopf, &QPushButton::toggled, this, [this, art](bool an) {
            if (!an || z_.art == art) return;
            z_.art = art;
            Q_EMIT geaendert();
        });
    }
    inhalt()->addWidget(chips);

    for (const char16_t* text : {u"Inland", u"EU (RC)", u"Drittland"})
        steuerfall_->fuegeHinzu(QString::fromUtf16(text));
    steuerfall_->setObjectName(QStringLiteral("steuerfall"));
    connect(steuerfall_, &gemeinsam::Segmente::gewaehltGeaendert, this, [this](int i) {
        if (i < 0 || i >= int(faelle.size()) || z_.steuerfall == faelle[i]) return;
        z_.waehleSteuerfall(faelle[i]);
        Q_EMIT geaendert();
    });
    auto* segmentReihe = new Wechselreihe(this);
    segmentReihe->fuegeHinzu(steuerfall_);
    segmentReihe->fuegeDehnungHinzu();
    inhalt()->addWidget(segmentReihe);
    inhalt()->addWidget(euNotiz_);
    inhalt()->addWidget(drittlandNotiz_);
    inhalt()->addWidget(drittlandHinweis_);

    zweisprachig_->setObjectName(QStringLiteral("zweisprachig"));
    connect(zweisprachig_, &QCheckBox::toggled, this, [this](bool an) {
        if (z_.zweisprachig == an) return;
        z_.zweisprachig = an;
        Q_EMIT geaendert();
    });
    inhalt()->addWidget(zweisprachig_);
    inhalt()->addWidget(zweisprachigNotiz_);

    auto* reihe = new Wechselreihe(this);
    auto* spracheGruppe = new QWidget(this);
    auto* spracheLayout = new QHBoxLayout(spracheGruppe);
    spracheLayout->setContentsMargins(0, 0, 0, 0);
    auto* spracheLabel = new QLabel(QStringLiteral("Rechnungstexte"), this);
    spracheLabel->setBuddy(sprache_);
    sprache_->setObjectName(QStringLiteral("sprache"));
    sprache_->setAccessibleName(QStringLiteral("Rechnungstexte"));
    for (belegtexte::Belegsprache s : belegtexte::alleSprachen())
        sprache_->addItem(belegtexte::bezeichnung(s), belegtexte::code(s));
    connect(sprache_, &QComboBox::currentIndexChanged, this, [this](int) {
        const QString code = sprache_->currentData().toString();
        if (code.isEmpty() || code == z_.sprache) return;
        z_.waehleSprache(code);
        Q_EMIT geaendert();
    });
    waehrungLabel_->setBuddy(waehrung_);
    waehrung_->setObjectName(QStringLiteral("waehrung"));
    waehrung_->setAccessibleName(QStringLiteral("Währung"));
    for (const char16_t* code : waehrungen)
        waehrung_->addItem(QString::fromUtf16(code), QString::fromUtf16(code));
    connect(waehrung_, &QComboBox::currentIndexChanged, this, [this](int) {
        const QString code = waehrung_->currentData().toString();
        if (code.isEmpty() || code == z_.waehrung) return;
        z_.waehrung = code;
        Q_EMIT geaendert();
    });
    spracheLayout->addWidget(spracheLabel);
    spracheLayout->addWidget(sprache_);
    spracheLayout->addStretch(1);
    waehrungGruppe_ = new QWidget(this);
    auto* waehrungLayout = new QHBoxLayout(waehrungGruppe_);
    waehrungLayout->setContentsMargins(0, 0, 0, 0);
    waehrungLayout->addWidget(waehrungLabel_);
    waehrungLayout->addWidget(waehrung_);
    waehrungLayout->addStretch(1);
    reihe->fuegeHinzu(spracheGruppe);
    reihe->fuegeHinzu(waehrungGruppe_);
    reihe->fuegeDehnungHinzu();
    inhalt()->addWidget(reihe);
    aktualisieren();
}

QPushButton* ArtKarte::chip(Rechnungsart art) const {
    return qobject_cast<QPushButton*>(arten_->button(int(art)));
}

void ArtKarte::aktualisieren() {
    EditorKarte::aktualisieren();
    if (QPushButton* k = chip(z_.art); k && !k->isChecked()) {
        const QSignalBlocker sperre(k);
        k->setChecked(true);
    }
    for (int i = 0; i < int(faelle.size()); ++i) {
        if (faelle[i] != z_.steuerfall || steuerfall_->gewaehlt() == i) continue;
        const QSignalBlocker sperre(steuerfall_);
        steuerfall_->waehle(i);
    }
    zeige(euNotiz_, z_.steuerfall == modell::Steuerfall::euRc);
    zeige(drittlandNotiz_, z_.steuerfall == modell::Steuerfall::drittland);
    zeige(drittlandHinweis_, z_.zeigtDrittlandSteuernummerHinweis());
    zeige(zweisprachig_, z_.zeigtZweisprachig());
    zeige(zweisprachigNotiz_, z_.zeigtZweisprachig());
    if (zweisprachig_->isChecked() != z_.zweisprachig) {
        const QSignalBlocker sperre(zweisprachig_);
        zweisprachig_->setChecked(z_.zweisprachig);
    }
    waehleDaten(sprache_, z_.sprache, z_.sprache);
    waehleDaten(waehrung_, z_.waehrung, z_.waehrung);
    zeige(waehrungGruppe_, z_.zeigtWaehrung());
}

}  // namespace erstellen_ui
