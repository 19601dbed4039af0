#include "app/erstellen/editor/karten/dauer_karte.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/erstellen/editor/entwurf_zustand.h"
#include "app/erstellen/editor/karten/entwuerfe_karte.h"

namespace erstellen_ui {

DauerKarte::DauerKarte(EditorZustand& zustand, QWidget* eltern)
    : EditorKarte(QStringLiteral("Fällige Dauerrechnungen"), zustand, eltern) {
    setObjectName(QStringLiteral("dauerKarte"));
    auto* liste = new QWidget(this);
    liste_ = new QVBoxLayout(liste);
    liste_->setContentsMargins(0, 0, 0, 0);
    liste_->setSpacing(8);
    inhalt()->addWidget(liste);
    aktualisieren();
}

void DauerKarte::baueListe(const QList<dauerrechnung::Dauerrechnung>& liste) {
    QList<QWidget*> alte;
    for (const Reihe& r : reihen_) alte << r.zeile;
    entferneZeilen(liste_, alte);
    reihen_.clear();
    gezeigt_ = liste;
    for (const dauerrechnung::Dauerrechnung& d : liste) {
        const auto [zeile, reihe, periode] =
            baueListenzeile(QStringLiteral("dauer_") + d.id, d.titel, periodeText(d), this);
        periode->setObjectName(QStringLiteral("periode"));
        QPushButton* ausstellen = tonalerKnopf(QStringLiteral("Jetzt ausstellen"), zeile);
        ausstellen->setObjectName(QStringLiteral("dauerAusstellen"));
        ausstellen->setAccessibleName(
            QStringLiteral("Jetzt ausstellen: %1, %2").arg(d.titel, periodeText(d)));
        reihe->addWidget(ausstellen, 0, Qt::AlignVCenter);
        liste_->addWidget(zeile);
        connect(ausstellen, &QPushButton::clicked, this,
                [this, d] { Q_EMIT ausstellenGewuenscht(d); });
        reihen_.append({d.id, zeile, periode, ausstellen});
    }
}

void DauerKarte::aktualisieren() {
    EditorKarte::aktualisieren();
    const QList<dauerrechnung::Dauerrechnung> faellig = faelligeDauerrechnungen();
    if (faellig != gezeigt_) baueListe(faellig);
    for (const Reihe& r : reihen_) r.ausstellen->setEnabled(!z_.beschaeftigt);
    zeige(this, !reihen_.isEmpty());
}

}  // namespace erstellen_ui
