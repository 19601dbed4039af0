#include "app/gemeinsam/seitenspalte.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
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

Warteseite baueWarteseite(QWidget* eltern) {
    auto* seite = new QWidget(eltern);
    auto* balken = new QProgressBar(seite);
    balken->setRange(0, 0);
    balken->setTextVisible(false);
    balken->setMaximumWidth(200);
    balken->setAccessibleName(QStringLiteral("Wird geladen"));
    auto* grund = new QLabel(seite);
    grund->setProperty("nebentext", true);
    grund->setWordWrap(true);
    grund->setAlignment(Qt::AlignCenter);
    auto* spalte = new QVBoxLayout(seite);
    spalte->addStretch(1);
    spalte->addWidget(balken, 0, Qt::AlignHCenter);
    spalte->addWidget(grund);
    spalte->addStretch(1);
    return {seite, balken, grund};
}

}  // namespace gemeinsam
