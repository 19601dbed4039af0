// The validation page, the first tab: pick one or many received e-invoices (or a
// sample, a file handed over by the host, a find of the mailbox card), see the
// traffic light, the key facts and every finding, file the document into the
// archive of received invoices and hand it over to bookkeeping.
#pragma once

#include <QWidget>
#include <atomic>
#include <memory>

#include "app/pruefen/postfach_zustand.h"
#include "app/pruefen/pruef_zustand.h"

class QLabel;
class QProgressBar;
class QScrollArea;
class QPushButton;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace postfach_ui {
class PostfachKarte;
}

namespace pruef_ui {

class PruefSeite : public QWidget {
    Q_OBJECT
public:
    // `abruf` is the mailbox card's fetch (tests inject one).
    explicit PruefSeite(postfach_ui::Abruf abruf = postfach_ui::holeUeberImap,
                        QWidget* eltern = nullptr);
    ~PruefSeite() override;

    const PruefZustand& zustand() const { return zustand_; }
    postfach_ui::PostfachKarte* postfachKarte() const { return postfach_; }

    // The actions behind the page's buttons.
    void waehleDatei();
    // Checks files picked elsewhere as if the file dialog had given them.
    void pruefeAuswahl(const QStringList& pfade);
    void ladeBeispiel(int index);
    void ladeVonPfad(const QString& pfad, std::function<void()> fertig = {});
    void inAblage();

private:
    void aktualisieren();
    void baueStapel();
    void baueKarte();
    void baueBefunde();
    void zeigeNeu();

    PruefZustand zustand_;
    QScrollArea* rollen_;
    QToolButton* zahnrad_;
    QPushButton* auswaehlen_;
    QList<QPushButton*> beispielKnoepfe_;
    postfach_ui::PostfachKarte* postfach_;
    QProgressBar* fortschritt_;
    QTimer* fortschrittsUhr_;
    std::shared_ptr<std::atomic<int>> fertig_;
    int gesamt_ = 0;
    QLabel* fehler_;
    QWidget* stapel_;
    QVBoxLayout* stapelZeilen_;
    QLabel* stapelKopf_;
    QList<QLabel*> chips_;
    QToolButton* zurueck_;
    QWidget* karte_ = nullptr;
    QVBoxLayout* kartenPlatz_;
    // Parts of the shown card that change without a new result.
    QVBoxLayout* befundListe_ = nullptr;
    QPushButton* nurAuffaellige_ = nullptr;
    QPushButton* alle_ = nullptr;
    QPushButton* aufbewahren_ = nullptr;
    QLabel* ablageHinweis_ = nullptr;
};

}  // namespace pruef_ui
