// The restore flow: pick a backup, show what it holds and what it replaces, ask,
// apply it, and make every page read its stores afresh.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

#include "domain/sicherung/ruecksicherung.h"

class QLabel;
class QPushButton;
class QWidget;

namespace erstellen_ui {

// Shows a short notice at the bottom of the window for the given milliseconds.
using Kurzmeldungsgeber = std::function<void(const QString& text, int dauerMs)>;

// Runs the whole flow for the page `seite` (the dialog's parent; when the page is
// gone after any wait, the flow ends without a word). Answers true only when a
// package was applied. After a successful restore the store registry forgets
// its stores and raises datenstand.
bool sicherungEinlesenFluss(QWidget* seite, const Kurzmeldungsgeber& kurzmeldung);

// The confirmation dialog "Sicherung einlesen?". Accepted only by its filled button.
class SicherungEinlesenDialog : public QDialog {
    Q_OBJECT
public:
    SicherungEinlesenDialog(const ruecksicherung::Sicherungsbefund& befund, QWidget* eltern);

    QLabel* inhalt() const { return inhalt_; }
    QLabel* warnung() const { return warnung_; }  // null when nothing would be replaced
    QPushButton* bestaetigen() const { return bestaetigen_; }
    QPushButton* abbrechen() const { return abbrechen_; }

private:
    QLabel* inhalt_ = nullptr;
    QLabel* warnung_ = nullptr;
    QPushButton* bestaetigen_ = nullptr;
    QPushButton* abbrechen_ = nullptr;
};

}  // namespace erstellen_ui
