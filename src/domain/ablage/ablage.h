// The archive of issued invoices and the invoice blueprint.
//
// The archive (folder `ausgang` of the data folder) is the only place where
// invoices are issued, cancelled and numbered. It keeps the XRechnung XML of
// every issued invoice byte for byte in `rechnungen/<nummer>.xml`, never changed
// afterwards, and one record per invoice together with the number range in
// `index.json`. What changes after issuing (paid, sent, cancelled, deducted as a
// down payment) lives in the records, never in the XML.
//
// The blueprint is the JSON form of an invoice from which every later PDF, mail,
// export, cancellation, recurring invoice and converted offer is rebuilt; the
// archived XML is never read back for that.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "domain/grundlagen/speicher.h"
#include "domain/rechnung/modell.h"

namespace ablage {

// ---- Blueprint -----------------------------------------------------------------

// A blueprint object; the empty object stands for "no blueprint".
using Bauplan = speicher::Json;

// The blueprint of an invoice: everything its documents print, the service
// period and the bilingual flag included. Leaves out what the archive's record
// keeps (type, number, SHA-256, corrected invoice), the status, and the buyer's
// short code, which only ever fed the number. The keys added for the period
// ("leistungVon", "leistungBis") and "zweisprachig" are written only when set,
// so an invoice without them gives the same blueprint as before they existed.
Bauplan bauplanVon(const modell::Rechnung& rechnung);

// Dates that replace the blueprint's own when a rebuilt invoice is for another
// day or period (a recurring invoice, a converted offer).
struct BauplanDaten {
    std::optional<QDate> datum;        // issue date instead of the blueprint's
    std::optional<QDate> leistungVon;  // when given, a service period replaces the delivery date
    std::optional<QDate> leistungBis;
};

// A draft of type "380" from a blueprint: no number, no SHA-256, no reference.
// A period given in `daten` replaces the blueprint's time of supply; else the
// blueprint's period, and only without one its "leistungsdatum" (a blueprint
// written before periods were kept has none, and reads as it always did).
// Throws speicher::Lesefehler when a required key is missing or any key holds a
// value of the wrong JSON type; unknown keys are ignored.
modell::Rechnung rechnungAusBauplanDaten(const Bauplan& bauplan, const BauplanDaten& daten = {});

// A party as blueprint object and back (without the short code).
speicher::Json parteiJson(const modell::Partei& partei);
modell::Partei parteiAusJson(const speicher::Json& objekt);

// ---- Archive records -------------------------------------------------------------

// One issued invoice as the archive records it. An immutable value: a change
// replaces the record at its place in the list by a changed copy.
struct AbgelegteRechnung {
    QString nummer;
    QDate datum;                            // issue date
    QString kunde;                          // the buyer's name
    qint64 netto = 0;                       // cents
    qint64 ust = 0;                         // cents
    qint64 brutto = 0;                      // net + VAT; down payments not deducted
    QString typ;                            // "380", "384" or "386"
    std::optional<QString> referenzAuf;     // the number a "384" corrects or cancels
    std::optional<QString> storniertDurch;  // number of the cancellation of this invoice
    std::optional<QString> kundennummer;    // the buyer's customer number
    std::optional<QString> verrechnetIn;    // a "386": the final invoice that deducted it
    std::optional<QDate> bezahltAm;
    std::optional<QDateTime> gesendetAm;  // local time of the last dispatch by mail
    QString sha256;                       // of the XML file, lower-case hex
    QString datei;                        // "<nummer>.xml" in the folder rechnungen
    Bauplan bauplan = Bauplan::object();  // empty for a record without one

    // The record object of the index; throws speicher::Lesefehler. A "datei" that
    // is not a plain file name is refused, so no record can point outside the
    // archive's folder of invoices.
    static AbgelegteRechnung vonJson(const speicher::Json& objekt);
    speicher::Json toJson() const;

    // What a copy changes; every value not given keeps the old one.
    struct Aenderung {
        std::optional<QDate> bezahltAm{};
        std::optional<QDateTime> gesendetAm{};
        std::optional<QString> storniertDurch{};
        std::optional<QString> verrechnetIn{};
        bool verrechnungLoeschen = false;  // clears verrechnetIn, also over a given one
    };
    AbgelegteRechnung kopie(const Aenderung& aenderung) const;

    bool operator==(const AbgelegteRechnung&) const = default;
};

// The issued invoice of a record: the blueprint read with its own dates, then the
// record's number, SHA-256, type and reference, status `ausgestellt`. It prints
// what the invoice printed when it was issued; only its buyer has no short code.
// Throws speicher::Lesefehler, also for a record without a blueprint.
modell::Rechnung rechnungAusBauplan(const AbgelegteRechnung& eintrag);

// ---- The archive ---------------------------------------------------------------

// Every operation is synchronous and is called on the UI thread only, so two
// changes never interleave: each one finishes its index write before the next
// one can start. That is all the serialising the archive needs.
class Ablage {
public:
    // The archive, or the kind of failure and the German reason why it could
    // not be opened.
    using Oeffnung = speicher::Oeffnung<Ablage>;

    // The outcome of issuing or cancelling. `xml` holds the issued bytes once the
    // XML file has been written; `fehler` says why the operation failed (then the
    // XML may already be written and recorded in memory, with only the index
    // write missing, which the next successful write makes up for).
    struct Ausstellung {
        QByteArray xml;
        std::optional<QString> fehler;
        bool ok() const { return !fehler; }
    };

    // Opens the archive on its folder `ausgang`, creating the folder rechnungen.
    // Without an index the archive is empty; an unreadable or malformed index
    // fails the opening. Every counter is raised to the highest number found
    // among the XML file names, so a number whose index write never happened is
    // not drawn again.
    static Oeffnung oeffnen(const QString& ordner);

    const QString& ordner() const { return ordner_; }
    const modell::Nummernkreis& nummernkreis() const { return nummernkreis_; }
    // In issue order.
    const QList<AbgelegteRechnung>& rechnungen() const { return rechnungen_; }
    // The file index.json.
    QString index() const;
    // The folder rechnungen holding the issued XML files.
    QString belegOrdner() const;

    // Issues the draft (it receives its number, SHA-256 and status), creates its
    // XML file, records it, marks the down payments it deducts and writes the
    // index. Throws modell::FestschreibungsFehler when the draft cannot be issued,
    // the number format is invalid, or a file of that number already exists; the
    // drawn number stays used in every failure after drawing.
    Ausstellung ausstellenUndAblegen(modell::Rechnung& entwurf);

    // Issues the cancellation of a record, dated today, with its own number;
    // marks the record cancelled and opens the down payments it had deducted
    // again; writes the index once. A record without a readable blueprint fails
    // with nothing changed. Throws modell::FestschreibungsFehler as issuing does.
    Ausstellung storniereUndAblege(const AbgelegteRechnung& eintrag);

    // Sets the day of payment or the time of sending on the first record with that
    // number and writes the index; a number without a record changes nothing.
    // Returns the reason when the index could not be written, or (changing
    // nothing) when the payment day is not a valid date of the years 1 to 9999.
    std::optional<QString> markiereBezahlt(const QString& nummer, const QDate& datum);
    std::optional<QString> markiereGesendet(const QString& nummer, const QDateTime& zeit);

    // Adopts a number format and the last number used in a year, keeping the other
    // years' counters, and writes the index. Refused (with the German text) once
    // the archive holds a record, or when the format breaks a rule.
    std::optional<QString> uebernimmNummernkreis(const modell::Nummernformat& format, int jahr,
                                                 qint64 letzteNummer);
    // True while the archive holds no record.
    bool formatAenderbar() const { return rechnungen_.isEmpty(); }

    // The down-payment invoices ("386") of a customer that are neither cancelled
    // nor deducted, in archive order.
    QList<AbgelegteRechnung> offeneAnzahlungen(const QString& kundennummer) const;

private:
    explicit Ablage(QString ordner);

    // Issuing without the index write, shared by issuing and cancelling.
    Ausstellung ablegen(modell::Rechnung& entwurf);
    void ersetze(qsizetype stelle, AbgelegteRechnung neu);
    qsizetype stelleVon(const QString& nummer) const;
    // Notes years new to the number range, in the order they first appear.
    void jahreNachziehen();
    std::optional<QString> speichereIndex();

    QString ordner_;
    modell::Nummernkreis nummernkreis_;
    // The years of the counters in the order they were first set; the index keeps
    // that order, while the number range itself sorts them.
    QList<int> jahresfolge_;
    QList<AbgelegteRechnung> rechnungen_;
    // Each record's compact JSON, so an index write does not encode every record
    // again; kept in step with rechnungen_.
    QList<QByteArray> eintragsJson_;
};

}  // namespace ablage
