// Sending an invoice by mail over the user's own SMTP account: the sending dialog
// for one invoice, the sending setup, and the whole mail action that the editor's
// success view and the invoices page share.
//
//   // the usual way, from any page holding an issued invoice:
//   versand_ui::versendeRechnung(this, versand_ui::Rechnungsmail::aus(rechnung),
//                                [r = rechnung] { return baueMeinPdf(r); });
//
//   // or step by step:
//   if (!versand_speicher::versandBereit() &&
//       !(versand_ui::zeigeVersandEinrichtung(this) && versand_speicher::versandBereit()))
//       return;
//   if (auto ergebnis = versand_ui::zeigeRechnungSenden(this, brutto, datum, an, faellig,
//                                                       nummer, pdf, "EUR"))
//       ablage->markiereGesendet(nummer, *ergebnis->gesendetAm);
#pragma once

#include <QByteArray>
#include <QDate>
#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

#include "domain/beleg/zugferd.h"
#include "domain/post/versand.h"
#include "domain/rechnung/modell.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace gemeinsam {
class Hinweiskasten;
}

namespace versand_ui {

// ---- The two dialogs --------------------------------------------------------------

// Shows the sending dialog over `kontext` for one invoice and blocks until it
// closes. Opens only when a complete account and a non-empty password are stored
// (otherwise answers none at once and shows nothing). Answers the result of a
// successful send, none when the user closed the dialog without one.
std::optional<versand::Versandergebnis> zeigeRechnungSenden(
    QWidget* kontext, qint64 bruttoCent, const QDate& datum, const QString& empfaenger,
    const QDate& faelligAm, const QString& nummer, const QByteArray& pdf, const QString& waehrung);

// Shows the sending setup over `kontext` and blocks until it closes; true when the
// account was saved or removed.
bool zeigeVersandEinrichtung(QWidget* kontext);

// ---- The mail action of a page ------------------------------------------------------

// What the sending dialog needs of an invoice besides its PDF.
struct Rechnungsmail {
    QString nummer;      // "ENTWURF" for an invoice without one
    QString empfaenger;  // the buyer's address, empty when none
    qint64 bruttoCent = 0;
    QDate datum;
    QDate faelligAm;
    QString waehrung;

    static Rechnungsmail aus(const modell::Rechnung& rechnung);
};

// Builds the PDF to attach; runs on a worker thread, so it must capture values only.
using PdfBau = std::function<zugferd::PdfErgebnis()>;

// The whole "Per E-Mail an den Kunden" action of `seite`: the setup first when
// sending is not ready (and nothing more unless it was saved and sending is ready
// then), the PDF built off the UI thread, the sending dialog, and after a send
// the time recorded in the archive of issued invoices and the notice
// "<nummer> um <HH>:<MM> an den Server übergeben.". A PDF that cannot be built or
// a time that cannot be recorded is reported as a notice. Returns at once; the
// steps after the PDF run when it is done, and only while `seite` exists.
void versendeRechnung(QWidget* seite, const Rechnungsmail& mail, PdfBau bau);

// The notice after a send: "<nummer> um <HH>:<MM> an den Server übergeben.".
QString uebergabeMeldung(const QString& nummer, const QDateTime& gesendetAm);

// ---- The dialogs as widgets (tests and the review pictures) ----------------------------

// The send itself; the real SMTP exchange unless a test injects another. Runs on a
// worker thread.
using Senden = std::function<versand::Versandergebnis(
    const QByteArray& pdf, const QString& betreff, const QString& dateiname,
    const QString& empfaenger, const QString& passwort, const QString& text,
    const versand::Sendezugang& zugang)>;
using Pruefen = std::function<versand::Versandergebnis(const QString& passwort,
                                                       const versand::Sendezugang& zugang)>;

class RechnungSendenDialog : public QDialog {
    Q_OBJECT
public:
    RechnungSendenDialog(const versand::Sendezugang& zugang, const QString& passwort,
                         qint64 bruttoCent, const QDate& datum, const QString& empfaenger,
                         const QDate& faelligAm, const QString& nummer, const QByteArray& pdf,
                         const QString& waehrung, QWidget* eltern = nullptr,
                         Senden senden = nullptr);

    // The result of the successful send once the dialog accepted.
    const std::optional<versand::Versandergebnis>& ergebnis() const { return ergebnis_; }
    bool sendetGerade() const { return sendet_; }

    void senden();
    // Closing counts as cancelling, except while a send runs: then nothing closes.
    void reject() override;

private:
    void aktualisieren();

    versand::Sendezugang zugang_;
    QString passwort_;
    QString nummer_;
    QByteArray pdf_;
    Senden senden_;
    bool sendet_ = false;
    std::optional<QString> fehler_;
    std::optional<versand::Versandergebnis> ergebnis_;
    QLineEdit* an_;
    QLineEdit* betreff_;
    QPlainTextEdit* text_;
    QLabel* fehlerText_;
    QPushButton* abbrechen_;
    QPushButton* sendenKnopf_;
    QString sendenText_;  // with its mnemonic
    QProgressBar* laeuft_;
};

class VersandEinrichtung : public QDialog {
    Q_OBJECT
public:
    // Filled from the stored account and password.
    explicit VersandEinrichtung(QWidget* eltern = nullptr, Pruefen pruefen = nullptr);

    // The account as the fields describe it.
    versand::Sendezugang bauen() const;
    QString status() const { return status_; }
    bool prueftGerade() const { return prueft_; }

    void verbindungPruefen();
    void speichern();
    void abschalten();

private:
    void emailGeaendert(const QString& text);
    void setzeStatus(const QString& text);
    void aktualisieren();

    Pruefen pruefen_;
    bool passwortDa_ = false;
    std::optional<QString> gespeichertesPasswort_;
    bool prueft_ = false;
    QString status_;
    QLineEdit* email_;
    gemeinsam::Hinweiskasten* hinweis_;
    QLineEdit* name_;
    QLineEdit* passwort_;
    QLineEdit* server_;
    QLineEdit* port_;
    QComboBox* art_;
    QLineEdit* benutzer_;
    QPushButton* pruefenKnopf_;
    QProgressBar* prueftAnzeige_;
    QLabel* statusText_;
};

}  // namespace versand_ui
