#include "app/erstellen/editor/karten/summen_kasten.h"

#include <QGridLayout>
#include <QLabel>

#include "app/erstellen/editor/editor_zustand.h"
#include "app/gemeinsam/farben.h"
#include "domain/erechnung/pruefkern.h"

namespace erstellen_ui {

QString summenText(qint64 cent, const QString& waehrung) {
    return pruefkern::eur(cent) + QLatin1Char(' ') + waehrung;
}

SummenKasten::SummenKasten(QWidget* eltern) : QFrame(eltern), raster_(new QGridLayout(this)) {
    setObjectName(QStringLiteral("summen"));
    setProperty("karte", true);
    setAttribute(Qt::WA_StyledBackground);
    setAccessibleName(QStringLiteral("Summen"));
    raster_->setContentsMargins(16, 12, 16, 12);
    raster_->setHorizontalSpacing(12);
    raster_->setVerticalSpacing(6);
    raster_->setColumnStretch(0, 1);
    netto_ = neueZeile(0, false);
    netto_.label->setText(QStringLiteral("Netto"));
    trenner_ = new QFrame(this);
    trenner_->setFrameShape(QFrame::HLine);
    trenner_->setStyleSheet(QStringLiteral("color: %1;").arg(farben::css(farben::rand)));
    raster_->addWidget(trenner_, 50, 0, 1, 2);
    gesamt_ = neueZeile(51, true);
    gesamt_.label->setText(QStringLiteral("Gesamtbetrag"));
}

SummenKasten::Zeile SummenKasten::neueZeile(int reihe, bool fett) {
    Zeile z{new QLabel(this), new QLabel(this)};
    z.label->setProperty("nebentext", true);
    z.betrag->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    z.betrag->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont f = z.betrag->font();
    f.setPixelSize(fett ? 16 : 14);
    f.setWeight(fett ? QFont::ExtraBold : QFont::DemiBold);
    z.betrag->setFont(f);
    raster_->addWidget(z.label, reihe, 0);
    raster_->addWidget(z.betrag, reihe, 1);
    return z;
}

void SummenKasten::zeige(const modell::Rechnung& entwurf, const QString& waehrung) {
    const QList<modell::UstGruppe> gruppen = entwurf.ustGruppen();
    while (gruppen_.size() < gruppen.size())
        gruppen_.append(neueZeile(int(gruppen_.size()) + 1, false));
    netto_.betrag->setText(summenText(entwurf.nettoCent(), waehrung));
    for (qsizetype i = 0; i < gruppen_.size(); ++i) {
        const bool da = i < gruppen.size();
        gruppen_[i].label->setVisible(da);
        gruppen_[i].betrag->setVisible(da);
        if (!da) continue;
        gruppen_[i].label->setText(ustGruppenText(gruppen[i].satz));
        gruppen_[i].betrag->setText(summenText(gruppen[i].ust, waehrung));
    }
    gesamt_.betrag->setText(summenText(entwurf.bruttoCent(), waehrung));
}

QStringList SummenKasten::zeilen() const {
    QStringList liste;
    auto nimm = [&liste](const Zeile& z) {
        if (!z.label->isHidden())
            liste.append(z.label->text() + QLatin1Char('|') + z.betrag->text());
    };
    nimm(netto_);
    for (const Zeile& z : gruppen_) nimm(z);
    nimm(gesamt_);
    return liste;
}

}  // namespace erstellen_ui
