// The widget-free half of the invoices page: what each row of the three lists
// shows and offers, the list models over the stores, and the store operations
// behind the row actions (cancelling an invoice, turning an offer into an
// invoice) together with the PDFs the actions hand on.
//
// The models keep no copy of the stores' lists: each holds the open store and
// the length of its list at the last rebuild, and reads a row only when the
// view asks for it. Rows run newest first, so row 0 is the last entry.
#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

#include "domain/ablage/ablage.h"
#include "domain/ablage/eingangsablage.h"
#include "domain/beleg/zugferd.h"
#include "domain/bestaende/angebote.h"

namespace erstellen_ui {

// ---- Texts -----------------------------------------------------------------------

// DD.MM.YYYY: 5 March 2026 → "05.03.2026".
QString kurzDatum(const QDate& datum);
// An amount with its currency: "1.234,56 €" for euros, "1.234,56 USD" otherwise.
QString betragMitWaehrung(qint64 cents, const QString& waehrung);

// ---- What a row shows --------------------------------------------------------------

// An issued invoice.
struct AusgangsZeile {
    QString nummer;
    QString kunde;
    QString fakten;  // "05.03.2026 · Anzahlung · verrechnet in RE-…"
    bool faktenRot = false;
    QString betrag;
    bool sichern = false;  // the three PDF actions need a blueprint
    bool mailen = false;
    bool teilen = false;
    bool stornieren = false;
    bool gesendet = false;
    QString mailTipp;  // "Per E-Mail an den Kunden" or "Erneut senden (zuletzt …)"
};
AusgangsZeile ausgangsZeile(const ablage::AbgelegteRechnung& eintrag);

enum class Zeilenfarbe { grau, dunkelgrau, gruen, rot, bernstein };

// An offer, seen at `jetzt`; expired as `Angebot::abgelaufen` says.
struct AngebotsZeile {
    QString nummer;
    QString titel;  // number · customer
    QString unter;  // "1.190,00 € · 5.3.2026"
    QString status;  // "gültig bis 2.1.2027", "abgelaufen am …", "angenommen → …", "abgelehnt"
    Zeilenfarbe statusFarbe = Zeilenfarbe::gruen;
    bool teilen = true;
    bool umwandeln = false;
    bool ablehnen = false;
    bool loeschen = false;
};
AngebotsZeile angebotsZeile(const angebote::Angebot& angebot, const QDateTime& jetzt);

// A received document, seen at `jetzt`.
struct EingangsZeile {
    QString id;
    Zeilenfarbe ampel = Zeilenfarbe::bernstein;
    QString titel;  // invoice number (or id) · sender
    QString unter;  // "119,00 € · E-Rechnung"
    QString frist;  // retention line
    bool fristAbgelaufen = false;
};
EingangsZeile eingangsZeile(const eingangsablage::Eingangsbeleg& beleg, const QDateTime& jetzt);

// "3 Belege aufbewahrt · 1 dürfen weg".
QString eingangsKopf(qsizetype anzahl, qsizetype abgelaufen);

// ---- List models -------------------------------------------------------------------

// The common part: a store, the length of its list at the last rebuild, and the
// page's busy flag, which disables buttons of some rows.
template <typename Speicher>
class Bestandsmodell : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // Reads the store anew (none while it is not open).
    void setzeSpeicher(std::shared_ptr<Speicher> speicher) {
        beginResetModel();
        speicher_ = std::move(speicher);
        anzahl_ = speicher_ ? listenlaenge() : 0;
        endResetModel();
    }
    const std::shared_ptr<Speicher>& speicher() const { return speicher_; }
    // Whether the store's list has grown or shrunk since the last rebuild.
    bool veraltet() const { return speicher_ && listenlaenge() != anzahl_; }

    void setzeBeschaeftigt(bool beschaeftigt) {
        if (beschaeftigt_ == beschaeftigt) return;
        beschaeftigt_ = beschaeftigt;
        allesGeaendert();
    }
    bool beschaeftigt() const { return beschaeftigt_; }

    int rowCount(const QModelIndex& eltern = {}) const override {
        return eltern.isValid() ? 0 : int(anzahl_);
    }

    // Every row's buttons may have changed.
    void allesGeaendert() {
        if (anzahl_ > 0) Q_EMIT dataChanged(index(0), index(int(anzahl_) - 1));
    }

protected:
    virtual qsizetype listenlaenge() const = 0;
    // The entry of a row, none when the row is out of range. The stores only
    // append between rebuilds (deleting is followed by a rebuild at once), so
    // counting back from the length at the last rebuild keeps every row on its
    // entry.
    template <typename T>
    const T* eintrag(const QList<T>& liste, int zeile) const {
        const qsizetype stelle = anzahl_ - 1 - zeile;
        if (zeile < 0 || stelle < 0 || stelle >= liste.size()) return nullptr;
        return &liste.at(stelle);
    }

private:
    std::shared_ptr<Speicher> speicher_;
    qsizetype anzahl_ = 0;
    bool beschaeftigt_ = false;
};

class AusgangsModell : public Bestandsmodell<ablage::Ablage> {
    Q_OBJECT
public:
    using Bestandsmodell::Bestandsmodell;
    QVariant data(const QModelIndex& index, int rolle = Qt::DisplayRole) const override;
    const ablage::AbgelegteRechnung* rechnung(int zeile) const;
    std::optional<AusgangsZeile> zeile(int zeile) const;

    // Numbers whose cancellation is running; their "Stornieren" is shown disabled.
    QSet<QString> stornoLaeuft;

protected:
    qsizetype listenlaenge() const override;
};

class AngebotsModell : public Bestandsmodell<angebote::Angebotsbuch> {
    Q_OBJECT
public:
    using Bestandsmodell::Bestandsmodell;
    QVariant data(const QModelIndex& index, int rolle = Qt::DisplayRole) const override;
    const angebote::Angebot* angebot(int zeile) const;
    // The row at the model's "now" (set at each rebuild from the clock).
    std::optional<AngebotsZeile> zeile(int zeile) const;
    QDateTime jetzt;

    // Offers that became an invoice in this session although the offer book
    // could not note it: they are never converted a second time.
    QSet<QString> schonUmgewandelt;

protected:
    qsizetype listenlaenge() const override;
};

class EingangsModell : public Bestandsmodell<eingangsablage::Eingangsablage> {
    Q_OBJECT
public:
    using Bestandsmodell::Bestandsmodell;
    QVariant data(const QModelIndex& index, int rolle = Qt::DisplayRole) const override;
    const eingangsablage::Eingangsbeleg* beleg(int zeile) const;
    std::optional<EingangsZeile> zeile(int zeile) const;
    QDateTime jetzt;

protected:
    qsizetype listenlaenge() const override;
};

// ---- Store operations ----------------------------------------------------------------

// The outcome of cancelling: the cancellation's number, or why there is none.
struct Stornoergebnis {
    std::optional<QString> storno;
    std::optional<QString> fehler;
};
// Looks the invoice up again by its number and cancels it only when it exists,
// is no cancellation itself and has not been cancelled, so a stale list or a
// second press can never issue a second cancellation.
Stornoergebnis storniere(ablage::Ablage& archiv, const QString& nummer);

// The outcome of turning an offer into an invoice.
struct Umwandlung {
    std::optional<QString> rechnung;  // the issued invoice's number
    std::optional<QString> fehler;    // why nothing, or not everything, was done
    // The invoice was issued but the offer book could not note it.
    bool vermerkFehlt = false;
};
// Reads the offer's status again from the book and converts only an open offer
// with a blueprint that has everything issuing requires: issues the invoice
// dated `datum` and notes it on the offer.
Umwandlung wandleUm(ablage::Ablage& archiv, angebote::Angebotsbuch& buch, const QString& nummer,
                    const QDate& datum);

// Why the offer cannot become an invoice as it stands: what it lacks of what
// issuing requires, and how to go on. None when it may be converted.
std::optional<QString> umwandlungsHindernis(const QString& nummer, const modell::Rechnung& entwurf);

// ---- PDFs and files (safe on a worker thread) -----------------------------------------

// The hybrid PDF of an archived invoice as every later copy shows it
// (zugferd::nachdruck), with the logo, in the design kept with the invoice (for
// one issued before designs were kept: `heutigesDesign`).
zugferd::PdfErgebnis hybridPdfVon(const ablage::AbgelegteRechnung& eintrag,
                                  const std::optional<QByteArray>& logo,
                                  const belegdesign::Belegdesign& heutigesDesign);
// The visual PDF of an offer, dated with the offer's date.
zugferd::PdfErgebnis angebotsPdfVon(const angebote::Angebot& angebot,
                                    const std::optional<QByteArray>& logo);

// A file written into a new folder (mode 0700) below `tempordner`, whose name
// starts with `praefix`; the folder stays. The path, or the German reason.
struct Ablagedatei {
    QString pfad;
    QString fehler;
    bool ok() const { return fehler.isEmpty(); }
};
Ablagedatei schreibeInNeuenOrdner(const QString& tempordner, const QString& praefix,
                                  const QString& dateiname, const QByteArray& inhalt);

}  // namespace erstellen_ui
