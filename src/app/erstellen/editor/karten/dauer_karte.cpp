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
    // Later, not now: the press that issued a period runs in a button of the old rows.
    for (const Reihe& r : reihen_) {
        liste_->removeWidget(r.zeile);
        r.zeile->hide();
        r.zeile->deleteLater();
    }
    reihen_.clear();
    gezeigt_ = liste;
    for (const dauerrechnung::Dauerrechnung& d : liste) {
        auto* zeile = new QWidget(this);
        zeile->setObjectName(QStringLiteral("dauer_") + d.id);
        auto* reihe = new QHBoxLayout(zeile);
        reihe->setContentsMargins(0, 0, 0, 0);
        reihe->setSpacing(8);
        auto* texte = new QVBoxLayout;
        texte->setSpacing(0);
        auto* titel = new QLabel(d.titel, zeile);
        titel->setTextFormat(Qt::PlainText);
        titel->setWordWrap(true);
        titel->setStyleSheet(QStringLiteral("font-weight: 600;"));
        auto* periode = new QLabel(periodeText(d), zeile);
        periode->setObjectName(QStringLiteral("periode"));
        periode->setProperty("nebentext", true);
        periode->setStyleSheet(QStringLiteral("font-size: 11px;"));
        texte->addWidget(titel);
        texte->addWidget(periode);
        reihe->addLayout(texte, 1);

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
