// The restore flow: pick a backup, show what it holds and what it replaces, ask,
// apply it, and make every page read its stores afresh.
#pragma once

#include <QDialog>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QString>
#include <QtConcurrent/QtConcurrentRun>
#include <functional>
#include <type_traits>

#include "domain/sicherung/ruecksicherung.h"

class QLabel;
class QPushButton;
class QWidget;

namespace erstellen_ui {

// Slow work with the data folder (a backup written, a package read or unpacked)
// off the UI thread, waited for in a local event loop, so the window keeps
// painting. With `ohneEingaben` clicks and keys wait until the work is done: no
// page can then change a store while the work reads or replaces the data folder.
// The caller checks afterwards that its page still exists.
template <typename Arbeit>
std::invoke_result_t<Arbeit> abwarten(Arbeit arbeit, bool ohneEingaben = false) {
    using Ergebnis = std::invoke_result_t<Arbeit>;
    QFutureWatcher<Ergebnis> beobachter;
    QEventLoop schleife;
    QObject::connect(&beobachter, &QFutureWatcherBase::finished, &schleife, &QEventLoop::quit);
    beobachter.setFuture(QtConcurrent::run(std::move(arbeit)));
    // The watcher reports a future that is already finished by a queued event,
    // so the loop always gets its quit.
    schleife.exec(ohneEingaben ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents);
    return beobachter.result();
}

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
