#include "app/gemeinsam/seitenspalte.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace gemeinsam {

Seitenspalte baueSeitenspalte(QWidget* flaeche, int hoechsteBreite, const QString& titel,
                              const QMargins& rand) {
    auto* spalte = new QWidget(flaeche);
    spalte->setMaximumWidth(hoechsteBreite);
    auto* mitte = new QHBoxLayout(flaeche);
    mitte->setContentsMargins(rand);
    mitte->addStretch(0);
    mitte->addWidget(spalte, 1);
    mitte->addStretch(0);
    auto* layout = new QVBoxLayout(spalte);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* kopf = new QLabel(titel, spalte);
    kopf->setProperty("seitentitel", true);
    layout->addWidget(kopf);
    return {spalte, layout, kopf};
}

}  // namespace gemeinsam
