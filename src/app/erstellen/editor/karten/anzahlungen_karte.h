// The card "Anzahlungen verrechnen" of a final invoice: the chosen customer's
// open down-payment invoices from the archive, each with a tick box.
#pragma once

#include "app/erstellen/editor/karten/editor_karte.h"

class QCheckBox;
class QLabel;
class QVBoxLayout;

namespace erstellen_ui {

class AnzahlungenKarte : public EditorKarte {
    Q_OBJECT
public:
    explicit AnzahlungenKarte(EditorZustand& zustand, QWidget* eltern = nullptr);
    // Reads the archive (opened through the registry) as well.
    void aktualisieren() override;

    QList<QCheckBox*> kaestchen() const;
    QLabel* leerText() const { return leer_; }

private:
    void baueListe(const QList<ablage::AbgelegteRechnung>& offen);

    QLabel* leer_;
    QWidget* liste_;
    QVBoxLayout* listenLayout_;
    // The rows shown; rebuilt only when the open down payments change.
    QList<std::pair<QString, QCheckBox*>> zeilen_;
    QStringList signatur_;
};

}  // namespace erstellen_ui
