// The mailbox card of the validation page: connect one IMAP mailbox, look into it
// on request, and open each new invoice attachment found there; and the setup
// dialog that stores or removes the account.
#pragma once

#include <QFrame>
#include <functional>

#include "app/pruefen/postfach_zustand.h"

class QDialog;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace postfach_ui {

class PostfachKarte : public QFrame {
    Q_OBJECT
public:
    using BelegGeoeffnet = std::function<void(const eingang::Eingangsergebnis&)>;

    // `onBeleg` gets the result of a find the user opens. `abruf` runs on a worker
    // thread; the real fetch over IMAP unless a test injects another.
    explicit PostfachKarte(BelegGeoeffnet onBeleg, Abruf abruf = holeUeberImap,
                           QWidget* eltern = nullptr);

    const PostfachZustand& zustand() const { return zustand_; }
    QPushButton* nachsehenKnopf() const { return nachsehen_; }
    QPushButton* verbindenKnopf() const { return verbinden_; }
    QToolButton* aendernKnopf() const { return aendern_; }

    void nachsehen();
    void einrichten();

private:
    void aktualisieren();
    void baueZeilen();

    BelegGeoeffnet onBeleg_;
    Abruf abruf_;
    PostfachZustand zustand_;
    QToolButton* aendern_;
    QLabel* ohneKonto_;
    QPushButton* verbinden_;
    QLabel* konto_;
    QPushButton* nachsehen_;
    QProgressBar* warten_;
    QLabel* meldung_;
    QVBoxLayout* zeilen_;
    QWidget* zeilenFlaeche_;
};

// Shows the setup over `kontext`; true when the account was saved or removed.
bool zeigePostfachEinrichtung(QWidget* kontext);
// The setup dialog itself, filled from the stored account; it stores or removes
// on its buttons and carries the property "geaendert" once it changed anything.
// For showing it without waiting (the screenshots).
QDialog* bauePostfachEinrichtung(QWidget* kontext);

}  // namespace postfach_ui
