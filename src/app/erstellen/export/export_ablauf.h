// The two export flows of the invoices page: "An die Kanzlei geben" (the DATEV
// package for the tax adviser) and "Für die Betriebsprüfung" (the auditor package
// of one year). Each asks in a dialog, builds in a worker under the page's busy
// flag with a progress of "<i> von <n> Rechnungen", writes the ZIP into a new
// temporary folder, reveals it in the file manager or offers it through the share
// sheet, and ends with a short notice.
//
//   Exportanbindung a{this, [this](bool b) { setzeBeschaeftigt(b); },
//                     [this](int i, int n) { fortschritt_->zeige(i, n); }};
//   starteDatevExport(a, *archiv);  // returns once the dialog is answered
//
// A flow belongs to its page: when the page goes, the flow ends without a word and
// its result is dropped.
#pragma once

#include <QDialog>
#include <QList>
#include <QProgressBar>
#include <QString>
#include <functional>

#include "domain/ablage/ablage.h"
#include "domain/export/datev_export.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace erstellen_ui {

// What a flow needs of the page that starts it.
struct Exportanbindung {
    QWidget* seite = nullptr;                // parent of the dialogs; shows the notices
    std::function<void(bool)> beschaeftigt;  // sets and clears the page's busy flag
    std::function<void(int erledigt, int gesamt)> fortschritt;  // may be empty
};

// "An die Kanzlei geben": the adviser and client numbers and the chart of accounts.
// Accepted only by "Paket erstellen".
class DatevDialog : public QDialog {
    Q_OBJECT
public:
    DatevDialog(const datev_export::DatevEinstellungen& gespeichert, QWidget* eltern);

    // The settings to store: both numbers trimmed, the chosen chart, the fiscal-year
    // start and debtor base as stored.
    datev_export::DatevEinstellungen einstellungen() const;

    QLineEdit* beraternummer() const { return beraternummer_; }
    QLineEdit* mandantennummer() const { return mandantennummer_; }
    QComboBox* rahmen() const { return rahmen_; }
    QPushButton* erstellen() const { return erstellen_; }
    QPushButton* abbrechen() const { return abbrechen_; }

private:
    datev_export::DatevEinstellungen gespeichert_;
    QLineEdit* beraternummer_ = nullptr;
    QLineEdit* mandantennummer_ = nullptr;
    QComboBox* rahmen_ = nullptr;
    QPushButton* erstellen_ = nullptr;
    QPushButton* abbrechen_ = nullptr;
};

// "Paket für die Betriebsprüfung": the year, newest first and chosen.
class PrueferDialog : public QDialog {
    Q_OBJECT
public:
    PrueferDialog(const QList<int>& jahre, QWidget* eltern);

    int jahr() const;
    QComboBox* jahre() const { return jahre_; }
    QPushButton* erstellen() const { return erstellen_; }
    QPushButton* abbrechen() const { return abbrechen_; }

private:
    QComboBox* jahre_ = nullptr;
    QPushButton* erstellen_ = nullptr;
    QPushButton* abbrechen_ = nullptr;
};

// The progress indicator the page shows in place of its export menu while a flow
// builds: "<i> von <n> Rechnungen".
class Exportfortschritt : public QProgressBar {
    Q_OBJECT
public:
    explicit Exportfortschritt(QWidget* eltern = nullptr);
    void zeige(int erledigt, int gesamt);
};

// The DATEV flow over every record of the archive. Returns when the dialog is
// answered and the work has started (or the flow has ended).
void starteDatevExport(const Exportanbindung& anbindung, const ablage::Ablage& archiv);

// The auditor flow over the records of the chosen year. Nothing happens for an empty
// archive. The second form takes the records, their folder and the recorded gaps
// of the number range as values.
void startePrueferExport(const Exportanbindung& anbindung, const ablage::Ablage& archiv);
void startePrueferExport(const Exportanbindung& anbindung,
                         const QList<ablage::AbgelegteRechnung>& eintraege,
                         const QString& belegOrdner,
                         const QList<ablage::Nummernluecke>& luecken = {});

}  // namespace erstellen_ui
