#include "app/erstellen/editor/karten/leistung_karte.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

#include "app/erstellen/editor/karten/datum_zeile.h"
#include "app/gemeinsam/farben.h"
#include "app/gemeinsam/segmente.h"

namespace erstellen_ui {

LeistungKarte::LeistungKarte(EditorZustand& zustand, QWidget* eltern)
    : EditorKarte(QStringLiteral("Leistung"), zustand, eltern),
      art_(new gemeinsam::Segmente(QStringLiteral("Leistungszeitpunkt"), this)),
      am_(new DatumZeile(QStringLiteral("Leistungsdatum"), this)),
      von_(new DatumZeile(QStringLiteral("Von"), this)),
      bis_(new DatumZeile(QStringLiteral("Bis"), this)),
      verkehrt_(new QLabel(QStringLiteral("Das Ende liegt vor dem Anfang."), this)),
      anzahlungHinweis_(new QLabel(
          QStringLiteral("Bei einer Anzahlung ist die Leistung noch nicht erbracht — ein "
                         "Leistungszeitpunkt gehört dort in der Regel nicht auf den Beleg."),
          this)) {
    inhalt()->addWidget(grauerText(
        QStringLiteral("Wann wurde geleistet? Pflichtangabe, sobald es nicht der Rechnungstag "
                       "ist (§ 14 Abs. 4 Nr. 6 UStG)."),
        this));
    for (Leistungsangabe a : alleLeistungsangaben) art_->fuegeHinzu(bezeichnung(a));
    art_->setObjectName(QStringLiteral("leistungsart"));
    connect(art_, &gemeinsam::Segmente::gewaehltGeaendert, this, [this](int i) {
        if (i < 0 || i >= int(alleLeistungsangaben.size())) return;
        if (z_.leistungsart == alleLeistungsangaben[i]) return;
        z_.leistungsart = alleLeistungsangaben[i];
        Q_EMIT geaendert();
    });
    auto* reihe = new Wechselreihe(this);
    reihe->fuegeHinzu(art_);
    reihe->fuegeDehnungHinzu();
    inhalt()->addWidget(reihe);

    am_->setObjectName(QStringLiteral("leistungAm"));
    von_->setObjectName(QStringLiteral("leistungVon"));
    bis_->setObjectName(QStringLiteral("leistungBis"));
    inhalt()->addWidget(am_);
    inhalt()->addWidget(von_);
    inhalt()->addWidget(bis_);
    connect(am_, &DatumZeile::gewaehlt, this, [this](const QDate& d) {
        z_.leistungAm = d;
        Q_EMIT geaendert();
    });
    connect(von_, &DatumZeile::gewaehlt, this, [this](const QDate& d) {
        z_.leistungVon = d;
        Q_EMIT geaendert();
    });
    connect(bis_, &DatumZeile::gewaehlt, this, [this](const QDate& d) {
        z_.leistungBis = d;
        Q_EMIT geaendert();
    });

    verkehrt_->setObjectName(QStringLiteral("zeitraumVerkehrt"));
    verkehrt_->setStyleSheet(QStringLiteral("color: %1;").arg(farben::css(farben::fehler)));
    inhalt()->addWidget(verkehrt_);
    anzahlungHinweis_->setWordWrap(true);
    anzahlungHinweis_->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12px;").arg(farben::css(farben::warnungDunkel)));
    inhalt()->addWidget(anzahlungHinweis_);
    aktualisieren();
}

void LeistungKarte::aktualisieren() {
    EditorKarte::aktualisieren();
    const int stelle =
        int(std::find(alleLeistungsangaben.begin(), alleLeistungsangaben.end(), z_.leistungsart) -
            alleLeistungsangaben.begin());
    if (art_->gewaehlt() != stelle) {
        const QSignalBlocker sperre(art_);
        art_->waehle(stelle);
    }
    zeige(am_, z_.leistungsart == Leistungsangabe::tag);
    zeige(von_, z_.leistungsart == Leistungsangabe::zeitraum);
    zeige(bis_, z_.leistungsart == Leistungsangabe::zeitraum);
    if (am_->datum() != z_.leistungAm) am_->setzeDatum(z_.leistungAm);
    if (von_->datum() != z_.leistungVon) von_->setzeDatum(z_.leistungVon);
    if (bis_->datum() != z_.leistungBis) bis_->setzeDatum(z_.leistungBis);
    zeige(verkehrt_, z_.zeitraumVerkehrt());
    zeige(anzahlungHinweis_, z_.zeigtAnzahlungsLeistungshinweis());
}

}  // namespace erstellen_ui
