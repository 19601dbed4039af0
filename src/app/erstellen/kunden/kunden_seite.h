// The page of the tab "Kunden": the customers of the customer store as cards,
// the short code of each (chosen by tapping its card), and the import of a
// customer list from a CSV or vCard file after a preview. Customers are never
// made by hand here: they arise when invoices are issued and through the import.
#pragma once

#include <QWidget>

#include "app/erstellen/kunden/kunden_zustand.h"
#include "app/geruest/seitenfabrik.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace geruest {
class Reitermelder;
}

namespace erstellen_ui {

class KundenListe;

class KundenSeite : public QWidget, public geruest::Bestandsleser {
    Q_OBJECT
public:
    explicit KundenSeite(geruest::Reitermelder& melder, QWidget* eltern = nullptr);

    geruest::Reitermelder& reiterMelder() const { return melder_; }

    // Reads the store again and shows its customers; a store not opened yet is
    // opened in the background first, under the waiting face.
    void aktualisieren();
    // Whether the store is being opened in the background.
    bool laedt() const { return laedt_; }
    void bestandNeuLesen() override { aktualisieren(); }

    // The short-code dialog of the customer with that number and its effect.
    void kuerzelSetzen(const QString& kundennummer);
    // Picking, reading, previewing and taking over a customer file.
    void importieren();
    // True while a large file is read in the background.
    bool liest() const { return liest_; }

    const KundenModell& modell() const { return *modell_; }
    KundenListe* liste() const { return liste_; }
    QPushButton* leerImportKnopf() const { return leerImport_; }
    QPushButton* listenImportKnopf() const { return listenImport_; }
    QLabel* leerText() const { return leer_; }
    QProgressBar* warten() const { return warten_; }

private:
    void gelesen(const Dateilesung& lesung);
    void setzeLiest(bool liest);

    geruest::Reitermelder& melder_;
    KundenModell* modell_;
    QStackedWidget* koerper_;
    QProgressBar* warten_;
    QLabel* wartenGrund_;
    QLabel* leer_;
    QPushButton* leerImport_;
    QPushButton* listenImport_;
    QProgressBar* lesen_;
    KundenListe* liste_;
    bool liest_ = false;
    bool laedt_ = false;
};

}  // namespace erstellen_ui
