// The question asked before something that cannot be taken back: issuing an
// invoice (its number is given for good), keeping a new customer under a number,
// cancelling, converting an offer, deleting, replacing the data folder, sending.
//
// The safe answer has the focus and is the dialog's only default button, so
// neither Return nor Escape ever takes the irreversible answer; that one is
// reached with Tab and then Space, or with Alt and its underlined letter.
// In a QDialog every push button would otherwise be an auto-default button,
// and the one with the focus becomes the default — which is how one Return
// used to issue a cancellation invoice.
//
//   const int wahl = gemeinsam::frage(this, {.titel = nummer + QStringLiteral(" stornieren?"),
//                                             .text = erklaerung,
//                                             .antworten = {QStringLiteral("Abbrechen"),
//                                                           QStringLiteral("Stornieren")},
//                                             .rot = true});
//   if (wahl != 1) return;  // -1: closed, 0: the safe answer
//
// A dialog of its own (a form before sending, the restore summary) gives its
// buttons to ordneAntworten.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QDialog;
class QPushButton;
class QWidget;

namespace gemeinsam {

// Sets up the answer buttons of a dialog: `sicher` gets the focus and becomes
// the only default; each of `andere` is never a default, not even while it has
// the focus, and gets a mnemonic (the first letter of its text that no other
// answer uses yet). Texts are given without '&'.
void ordneAntworten(QPushButton* sicher, const QList<QPushButton*>& andere);

// A question with its answers, left to right; the first answer is the safe one.
struct Rueckfrage {
    QString titel;
    QString text;
    QStringList antworten;
    bool rot = false;  // the last answer in the colour of danger (deleting, cancelling)
};

// The question as a dialog, not yet shown (the review pictures use it). Each
// button ends the dialog with its index + 2, so Escape and the window's close
// button (0) never read as an answer.
QDialog* baueRueckfrage(QWidget* eltern, const Rueckfrage& frage);

// Asks and waits: the index of the chosen answer; -1 when the dialog was closed
// without one or when `eltern` went meanwhile.
int frage(QWidget* eltern, const Rueckfrage& frage);

// A yes-or-no question: true only for the last answer.
bool bestaetigt(QWidget* eltern, const Rueckfrage& frage);

}  // namespace gemeinsam
