// The page of the tab "Offen": the unpaid issued invoices with their due dates
// and dunning stages, the number and sum of all of them, and per invoice two
// actions: mark it paid, and prepare a dunning letter for the share sheet. The
// items are worked out afresh from the archive and the clock at every rebuild
// (each tab change and each mark); nothing about dunning is stored. Tens of
// thousands of records take longer than a tab change may stall, so the items are
// worked out on a worker thread from a copy of the records; the list on screen
// stays until they are in, and only the newest request's result is shown.
#pragma once

#include <QWidget>

#include "app/erstellen/offen/offen_zustand.h"
#include "app/geruest/seitenfabrik.h"

class QLabel;
class QProgressBar;
class QStackedWidget;

namespace geruest {
class Reitermelder;
}

namespace erstellen_ui {

class PostenListe;

class OffenePostenSeite : public QWidget, public geruest::Bestandsleser {
    Q_OBJECT
public:
    explicit OffenePostenSeite(geruest::Reitermelder& melder, QWidget* eltern = nullptr);

    geruest::Reitermelder& reiterMelder() const { return melder_; }

    // Reads the archive and the clock again and shows what is open now; an
    // archive not opened yet is opened in the background first, then the items
    // are worked out in the background.
    void aktualisieren();
    // Whether the archive is being opened or the items are being worked out.
    bool laedt() const { return oeffnet_ || rechnet_; }
    void bestandNeuLesen() override { aktualisieren(); }

    // The row actions, by invoice number (an unknown number does nothing).
    void bezahlt(const QString& nummer);
    void mahnen(const QString& nummer);

    const OffenePostenModell& modell() const { return *modell_; }
    PostenListe* liste() const { return liste_; }
    // What the page shows: the summary, the empty text, the waiting indicator.
    QLabel* summe() const { return summe_; }
    QLabel* leerText() const { return leer_; }
    QProgressBar* warten() const { return warten_; }

private:
    std::optional<mahnung::OffenerPosten> posten(const QString& nummer) const;
    void zeigePosten(QList<mahnung::OffenerPosten> posten);
    // The summary, the empty text or the list, after the model's rows.
    void zeigeStand();
    void teileMahnung(const QString& betreff, const QString& text);

    geruest::Reitermelder& melder_;
    OffenePostenModell* modell_;
    QStackedWidget* koerper_;
    QProgressBar* warten_;
    QLabel* wartenGrund_;
    QLabel* leer_;
    QLabel* summe_;
    PostenListe* liste_;
    bool oeffnet_ = false;
    bool rechnet_ = false;
    // The number of the newest request for the items; an older result is dropped.
    int auftrag_ = 0;
    // Whether items were shown since the page was made: until then it waits.
    bool gezeigt_ = false;
    // What the items on screen were worked out from (postenStempel).
    size_t gezeigterStempel_ = 0;
};

}  // namespace erstellen_ui
