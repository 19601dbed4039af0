#include "app/erstellen/editor/karten/anzahlungen_karte.h"

#include <QCheckBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/erstellen/daten/speicherregister.h"
#include "domain/erechnung/pruefkern.h"

namespace erstellen_ui {

AnzahlungenKarte::AnzahlungenKarte(EditorZustand& zustand, QWidget* eltern)
    : EditorKarte(QStringLiteral("Anzahlungen verrechnen"), zustand, eltern),
      leer_(grauerText(QString(), this)),
      liste_(new QWidget(this)),
      listenLayout_(new QVBoxLayout(liste_)) {
    setObjectName(QStringLiteral("anzahlungenKarte"));
    leer_->setObjectName(QStringLiteral("anzahlungenLeer"));
    listenLayout_->setContentsMargins(0, 0, 0, 0);
    listenLayout_->setSpacing(4);
    inhalt()->addWidget(leer_);
    inhalt()->addWidget(liste_);
    aktualisieren();
}

QList<QCheckBox*> AnzahlungenKarte::kaestchen() const {
    QList<QCheckBox*> alle;
    for (const auto& [nummer, box] : zeilen_) alle.append(box);
    return alle;
}

void AnzahlungenKarte::baueListe(const QList<ablage::AbgelegteRechnung>& offen) {
    for (const auto& [nummer, box] : zeilen_) delete box;
    zeilen_.clear();
    signatur_.clear();
    for (const ablage::AbgelegteRechnung& e : offen) {
        const QString text = QStringLiteral("%1 · %2 € brutto (USt %3 €)")
                                 .arg(e.nummer, pruefkern::eur(e.brutto), pruefkern::eur(e.ust));
        auto* box = new QCheckBox(text, liste_);
        box->setObjectName(QStringLiteral("anzahlung_") + e.nummer);
        const QString nummer = e.nummer;
        connect(box, &QCheckBox::toggled, this, [this, nummer](bool an) {
            z_.setzeAnzahlung(nummer, an);
            Q_EMIT geaendert();
        });
        listenLayout_->addWidget(box);
        zeilen_.append({nummer, box});
        signatur_.append(text);
    }
}

void AnzahlungenKarte::aktualisieren() {
    EditorKarte::aktualisieren();
    // Only a final invoice shows the card; the archive is not read otherwise.
    if (!z_.zeigtAnzahlungen()) return;
    QList<ablage::AbgelegteRechnung> offen;
    if (z_.kunde) {
        const ablage::Ablage::Oeffnung o = appAblage();
        if (o.ok()) offen = o.geoeffnet->offeneAnzahlungen(z_.kunde->kundennummer);
    }
    QStringList neu;
    for (const ablage::AbgelegteRechnung& e : offen)
        neu.append(QStringLiteral("%1 · %2 € brutto (USt %3 €)")
                       .arg(e.nummer, pruefkern::eur(e.brutto), pruefkern::eur(e.ust)));
    if (neu != signatur_) baueListe(offen);

    if (!z_.kunde)
        leer_->setText(QStringLiteral("Bestandskunden wählen, um offene Anzahlungen zu sehen."));
    else
        leer_->setText(QStringLiteral("Keine offenen Anzahlungen für diesen Kunden."));
    zeige(leer_, zeilen_.isEmpty());
    zeige(liste_, !zeilen_.isEmpty());
    for (const auto& [nummer, box] : zeilen_) {
        const bool an = z_.anzahlungen.contains(nummer);
        if (box->isChecked() == an) continue;
        const QSignalBlocker sperre(box);
        box->setChecked(an);
    }
}

}  // namespace erstellen_ui
