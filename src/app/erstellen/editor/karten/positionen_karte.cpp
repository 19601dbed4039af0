#include "app/erstellen/editor/karten/positionen_karte.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/erstellen/daten/speicherregister.h"
#include "app/erstellen/editor/karten/artikel_auswahl.h"
#include "app/erstellen/editor/karten/positions_zeile.h"
#include "app/gemeinsam/farben.h"
#include "app/gemeinsam/kurzmeldung.h"

namespace erstellen_ui {

PositionenKarte::PositionenKarte(EditorZustand& zustand, QWidget* eltern)
    : EditorKarte(QStringLiteral("Positionen"), zustand, eltern),
      liste_(new QVBoxLayout),
      hinzufuegen_(new QPushButton(QStringLiteral("Position hinzufügen"), this)) {
    liste_->setContentsMargins(0, 0, 0, 0);
    liste_->setSpacing(14);
    inhalt()->addLayout(liste_);
    hinzufuegen_->setObjectName(QStringLiteral("positionHinzufuegen"));
    auto* reihe = new QHBoxLayout;
    reihe->addWidget(hinzufuegen_);
    reihe->addStretch(1);
    inhalt()->addLayout(reihe);
    connect(hinzufuegen_, &QPushButton::clicked, this, [this] {
        z_.positionHinzufuegen();
        Q_EMIT geaendert();
        // The new line is where the user goes on typing.
        if (!zeilen_.isEmpty()) zeilen_.last()->bezeichnung()->eingabe()->setFocus();
    });
    aktualisieren();
}

PositionsZeile* PositionenKarte::neueZeile(const Zeile& zeile) {
    auto* row = new PositionsZeile(zeile, this);
    connect(row, &PositionsZeile::geaendert, this, &EditorKarte::geaendert);
    // The row is found again by its line, never by its index: an index shifts
    // when a line above it is removed.
    const std::weak_ptr<PositionsEingabe> halt = zeile;
    connect(row, &PositionsZeile::entfernenGewuenscht, this, [this, halt] {
        const Zeile z = halt.lock();
        if (z && z_.positionEntfernen(z.get())) Q_EMIT geaendert();
    });
    connect(row, &PositionsZeile::artikelGewuenscht, this, [this, halt] {
        if (const Zeile z = halt.lock()) artikelWaehlen(z);
    });
    return row;
}

void PositionenKarte::aktualisieren() {
    EditorKarte::aktualisieren();
    const QList<Zeile>& linien = z_.positionen();
    bool gleich = linien.size() == zeilen_.size();
    for (qsizetype i = 0; gleich && i < linien.size(); ++i)
        gleich = zeilen_[i]->zeile() == linien[i];
    if (!gleich) {
        QHash<const PositionsEingabe*, PositionsZeile*> vorhanden;
        for (PositionsZeile* r : zeilen_) vorhanden.insert(r->zeile().get(), r);
        QList<PositionsZeile*> neu;
        for (const Zeile& l : linien) {
            PositionsZeile* r = vorhanden.take(l.get());
            neu.append(r ? r : neueZeile(l));
        }
        // A removed row may be the sender of the click being handled: it goes later.
        for (PositionsZeile* weg : std::as_const(vorhanden)) {
            liste_->removeWidget(weg);
            weg->hide();
            weg->deleteLater();
        }
        for (qsizetype i = 0; i < neu.size(); ++i) {
            if (liste_->indexOf(neu[i]) == i) continue;
            liste_->removeWidget(neu[i]);
            liste_->insertWidget(int(i), neu[i]);
            neu[i]->show();
        }
        zeilen_ = neu;
    }
    const bool entfernbar = linien.size() > 1;
    for (PositionsZeile* r : zeilen_)
        r->aktualisieren(z_.beschaeftigt, entfernbar, z_.zeigtSatzwahl());
}

void PositionenKarte::artikelWaehlen(const Zeile& zeile) {
    const artikel::Artikelstamm::Oeffnung o = appArtikel();
    if (!o.ok()) {
        gemeinsam::Kurzmeldung::zeige(this,
                                      QStringLiteral("Artikelstamm nicht verfügbar: ") + o.fehler);
        return;
    }
    // The picker keeps the line it was opened for; the list of lines may change
    // while it is open.
    const std::weak_ptr<PositionsEingabe> halt = zeile;
    const QList<artikel::Artikel> liste = o.geoeffnet->artikel();
    QPointer<PositionenKarte> selbst(this);
    auto* dialog = new ArtikelAuswahl(liste, this);
    dialog->exec();
    const std::optional<qsizetype> gewaehlt = dialog->gewaehlt();
    const bool alsVorlage = dialog->alsVorlage();
    delete dialog;
    if (!selbst) return;
    const Zeile z = halt.lock();
    // A line removed meanwhile is left alone.
    if (!z || !z_.positionen().contains(z)) return;
    if (gewaehlt && *gewaehlt >= 0 && *gewaehlt < liste.size()) {
        uebernimmArtikel(*z, liste[*gewaehlt]);
        Q_EMIT geaendert();
    } else if (alsVorlage) {
        gemeinsam::Kurzmeldung::zeige(this, alsVorlageSpeichern(*z, *o.geoeffnet));
    }
}

}  // namespace erstellen_ui
