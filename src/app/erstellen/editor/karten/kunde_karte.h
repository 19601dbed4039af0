// The card "Kunde": a stored customer chosen from the customer store, or the
// buyer typed in; the buyer reference; for a credit note the corrected number.
// A chosen customer lacking what the e-invoice requires shows exactly those
// fields, to be completed here and stored into the customer on issuing.
#pragma once

#include <optional>

#include "app/erstellen/editor/karten/editor_karte.h"

class QComboBox;
class QLabel;

namespace erstellen_ui {

class KundeKarte : public EditorKarte {
    Q_OBJECT
public:
    explicit KundeKarte(EditorZustand& zustand, QWidget* eltern = nullptr);
    // Reads the customer store (opened through the registry) as well.
    void aktualisieren() override;

    QComboBox* bestandskunde() const { return auswahl_; }
    // Whether the customer store is being read on a worker thread.
    bool laedt() const { return laedt_; }

private:
    void fuelleAuswahl(const QList<kunden::Kunde>& liste);
    // The store once opened; nothing while it is read in the background.
    std::optional<kunden::Kundenstamm::Oeffnung> oeffnung();

    QLabel* auswahlLabel_;
    QComboBox* auswahl_;
    QWidget* getippt_;
    Landfeld* land_;
    Befundzeile* ustIdBefund_;
    QLabel* gewaehlt_;
    QWidget* ergaenzung_;
    Textfeld* ergPlz_;
    Textfeld* ergOrt_;
    Textfeld* ergEmail_;
    Landfeld* ergLand_;
    Textfeld* ergUstId_;
    QLabel* ergNotiz_;
    Textfeld* gsReferenz_;
    QLabel* gsNotiz_;
    // The customer list shown by the drop-down: it is rebuilt only when the
    // store changed, so an open drop-down survives typing elsewhere.
    QList<kunden::Kunde> kunden_;
    const void* stammZeiger_ = nullptr;
    qint64 stammStand_ = -1;
    int datenstand_ = -1;
    bool laedt_ = false;
};

}  // namespace erstellen_ui
