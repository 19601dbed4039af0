// The archive of issued invoices and the invoice blueprint.
//
// The archive (folder `ausgang` of the data folder) is the only place where
// invoices are issued, cancelled and numbered. It keeps the XRechnung XML of
// every issued invoice byte for byte in `rechnungen/<nummer>.xml`, never changed
// afterwards. What changes after issuing (paid, sent, cancelled, deducted as a
// down payment) lives in the records, never in the XML.
//
// The records are light: what the lists, the open items and the exports need to
// choose (number, date, buyer, amounts, status, references). They live in
// `index.json` together with the number range, and every change since that file
// was written is one line of `index.journal`; opening reads both. The blueprints
// are appended to `bauplaene.jsonl`, one line each, never changed, and a record
// names where its line starts; each line begins with its invoice's number, so a
// line is never taken for another invoice, even after the file lost its end. A
// blueprint is read only when a document is rebuilt. So issuing writes what
// the new invoice needs, not the whole archive.
//
// An issue cut off between its XML file and its record (a crash, a kill) was
// never reported: opening sets such a file aside into `verworfen/` and gives
// its number back when it is the last one drawn, or records the gap with its
// reason (`luecken`), which the auditor package lists.
//
// The blueprint is the JSON form of an invoice from which every later PDF, mail,
// export, cancellation, recurring invoice and converted offer is rebuilt; the
// archived XML is never read back for that.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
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
// `belegdesign`, the JSON object of the document design an issued invoice was
// printed in, goes under "belegdesign" when given (offers and recurring templates
// keep none: their invoices take the design in effect when they are issued).
Bauplan bauplanVon(const modell::Rechnung& rechnung,
                   const speicher::Json& belegdesign = speicher::Json::object());

// The document design kept with an issued invoice, as the design's JSON object;
// none for a blueprint written before the design was kept, or one without it.
std::optional<speicher::Json> belegdesignAus(const Bauplan& bauplan);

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
    // From the blueprint, for the lists: its currency (none for euros, as the
    // blueprint leaves it out) and its payment term in days.
    std::optional<QString> waehrung;
    std::optional<qint64> zahlungszielTage;
    // Where the blueprint's line starts in the archive's file of blueprints, and
    // that file; none for a record without a blueprint.
    std::optional<qint64> bauplanStelle;
    QString bauplanDatei;
    // The blueprint itself only while it is at hand (read from an index of the
    // first format, or a record built in memory); otherwise read from its file.
    Bauplan bauplan = Bauplan::object();

    // Whether the record has a blueprint to rebuild the invoice from.
    bool hatBauplan() const { return bauplanStelle.has_value() || !bauplan.empty(); }

    // The record object of the index; throws speicher::Lesefehler. A "datei" that
    // is not a plain file name is refused, so no record can point outside the
    // archive's folder of invoices. A record of the first format carries its
    // blueprint under "bauplan"; it is kept in `bauplan`.
    static AbgelegteRechnung vonJson(const speicher::Json& objekt);
    // The light record object, without the blueprint.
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
// Throws speicher::Lesefehler, also for a record without a blueprint. Reads the
// blueprint's file, and is safe on a worker thread: a written line never changes.
modell::Rechnung rechnungAusBauplan(const AbgelegteRechnung& eintrag);

// The blueprint of a record: the one at hand, or its line read from the
// archive's file of blueprints; the empty object for a record without one.
// A line is only ever taken for its own invoice: it carries the invoice's
// number, which must be the record's. Throws speicher::Lesefehler, with a
// German text naming the invoice, when the line is missing (the file lost its
// end), cut short, unreadable or another invoice's; nothing is rebuilt then.
Bauplan bauplanDes(const AbgelegteRechnung& eintrag);

// ---- The archive ---------------------------------------------------------------

// A number drawn for an invoice that was never issued and that could not be
// drawn again, with the reason; kept in the index for the auditor.
struct Nummernluecke {
    QString nummer;
    QString grund;
    QDate festgestellt;  // the day the archive found it
    bool operator==(const Nummernluecke&) const = default;
};

// Every change is synchronous and is called on the UI thread only, so two
// changes never interleave: each one finishes its writes before the next one can
// start. That is all the serialising the archive needs. Opening touches only the
// new instance and may run on a worker thread.
class Ablage {
public:
    // The archive, or the kind of failure and the German reason why it could
    // not be opened.
    using Oeffnung = speicher::Oeffnung<Ablage>;

    // The outcome of issuing or cancelling. `xml` holds the issued bytes once
    // everything is written; `fehler` says why the operation failed, and then
    // nothing of it stays: no XML file, no record, no blueprint, no number used.
    struct Ausstellung {
        QByteArray xml;
        std::optional<QString> fehler;
        bool ok() const { return !fehler; }
    };

    // Opens the archive on its folder `ausgang`, creating the folder rechnungen.
    // Without an index the archive is empty; an unreadable or malformed index or
    // journal, or a number recorded twice, fails the opening. An archive of the
    // first format (blueprints inside the index) is rewritten in the present one
    // first: the file of blueprints, then the index, each replaced in one step,
    // so a crash leaves the old archive or the new one; where that cannot be
    // written (a full or read-only disk) it opens for reading and is rewritten
    // before its first change. A long journal is folded into the index. An XML
    // file that no record names is set aside: its number is drawn again when it
    // is the very next after the last one recorded, else it stays used and the
    // gap is recorded. Records whose blueprints the file of blueprints lacks are
    // named in befunde().
    static Oeffnung oeffnen(const QString& ordner);

    const QString& ordner() const { return ordner_; }
    const modell::Nummernkreis& nummernkreis() const { return nummernkreis_; }
    // In issue order.
    const QList<AbgelegteRechnung>& rechnungen() const { return rechnungen_; }
    // The record of a number; none when the archive has none.
    const AbgelegteRechnung* rechnung(const QString& nummer) const;
    // The file index.json.
    QString index() const;
    // The file index.journal: the changes since index.json was written.
    QString journal() const;
    // The file bauplaene.jsonl.
    QString bauplanDatei() const;
    // The folder rechnungen holding the issued XML files.
    QString belegOrdner() const;

    // Issues the draft (it receives its number, SHA-256 and status), creates its
    // XML file, appends its blueprint, and records it and the down payments it
    // deducts in one journal line. A draft that lacks what issuing requires
    // (pflichtangaben.h) fails with the list of what is missing, before a number
    // is drawn. Throws modell::FestschreibungsFehler when the draft cannot be
    // issued, the number format is invalid, or a file of that number already
    // exists (then the drawn number stays used). When a write fails, everything
    // is undone and the next issue takes the same number.
    Ausstellung ausstellenUndAblegen(modell::Rechnung& entwurf);

    // Issues the cancellation of a record, dated today, with its own number;
    // marks the record cancelled and opens the down payments it had deducted
    // again, all in one journal line. A record without a readable blueprint fails
    // with nothing changed. Throws modell::FestschreibungsFehler as issuing does.
    Ausstellung storniereUndAblege(const AbgelegteRechnung& eintrag);

    // Sets the day of payment or the time of sending on the record with that
    // number; a number without a record changes nothing. Returns the reason when
    // the change could not be written (then the record stays as it was), or
    // (changing nothing) when the payment day is not a valid date of the years
    // 1 to 9999.
    std::optional<QString> markiereBezahlt(const QString& nummer, const QDate& datum);
    std::optional<QString> markiereGesendet(const QString& nummer, const QDateTime& zeit);

    // Adopts a number format and the last number used in a year, keeping the other
    // years' counters, and writes the index. Refused (with the German text) once
    // the archive holds a record, or when the format breaks a rule.
    std::optional<QString> uebernimmNummernkreis(const modell::Nummernformat& format, int jahr,
                                                 qint64 letzteNummer);
    // True while the archive holds no record.
    bool formatAenderbar() const { return rechnungen_.isEmpty(); }

    // The document design in effect, as the design's JSON object: every invoice
    // and cancellation issued from now on keeps it in its blueprint, so that each
    // later copy prints as its first PDF did. The empty object (the start) keeps none.
    void setzeBelegdesign(speicher::Json belegdesign) { belegdesign_ = std::move(belegdesign); }

    // Numbers that were drawn but belong to no invoice, with their reasons.
    const QList<Nummernluecke>& luecken() const { return luecken_; }

    // What opening found that the user must be told, in German: blueprints
    // missing from their file, an upgrade that could not be written yet.
    const QStringList& befunde() const { return befunde_; }

    // Writes index.json anew with every record and empties the journal. Opening
    // does it when the journal has grown long.
    std::optional<QString> verdichte();

    // The down-payment invoices ("386") of a customer that are neither cancelled
    // nor deducted, in archive order.
    QList<AbgelegteRechnung> offeneAnzahlungen(const QString& kundennummer) const;

private:
    explicit Ablage(QString ordner);

    // What an operation changes in memory, so that a failed write can undo it.
    struct Stand;
    Stand merke() const;
    void stelleHer(Stand stand);

    // Issuing without the journal line, shared by issuing and cancelling: draws
    // the number, writes the XML file and appends the blueprint; on failure
    // everything since `vorher` is undone. Adds the record; notes in `geaendert`
    // the places of every record it added or changed, and in `vorher` the old
    // values of those it changed.
    Ausstellung ablegen(modell::Rechnung& entwurf, QList<qsizetype>& geaendert, Stand& vorher);
    // Writes one journal line with the records at `stellen` and the number range;
    // none on success, else the reason.
    std::optional<QString> schreibeJournal(const QList<qsizetype>& stellen);
    void ersetze(qsizetype stelle, AbgelegteRechnung neu);
    qsizetype stelleVon(const QString& nummer) const;
    // Takes a record read from the index or the journal: replaces the one of its
    // number, or appends it.
    void uebernimm(AbgelegteRechnung eintrag);
    // Notes years new to the number range, in the order they first appear.
    void jahreNachziehen();
    speicher::Json standJson() const;
    // The first format's blueprints go into their own file, then the index is
    // written in the present format.
    std::optional<QString> stelleUm();
    // Upgrades an archive of the first format before its first change; none
    // when it is of the present format or the upgrade succeeded.
    std::optional<QString> stelleUmWennNoetig();
    // Writes index.json with every record and removes the journal.
    std::optional<QString> schreibeIndex();
    void meldeFehlendeBauplaene(const QStringList& nummern);
    // Notices a file of blueprints that lost its end while the archive was open.
    void pruefeBauplanDatei();
    // Moves an XML file that no record names from the folder of invoices into
    // the folder verworfen, never over another; false when it stays.
    bool legeBeiseite(const QString& name);
    // Records the numbers of such files as gaps in the index, then sets the
    // files aside; leaves them where they are when the index cannot be written.
    void verzeichneLuecken(const QStringList& namen);

    QString ordner_;
    modell::Nummernkreis nummernkreis_;
    // The years of the counters in the order they were first set; the index keeps
    // that order, while the number range itself sorts them.
    QList<int> jahresfolge_;
    QList<AbgelegteRechnung> rechnungen_;
    // Number → place in rechnungen_.
    QHash<QString, qsizetype> stellen_;
    // The bytes of the journal and of the file of blueprints that hold whole
    // lines; a torn line after them (a crash while appending) is overwritten.
    qint64 journalLaenge_ = 0;
    qint64 journalZeilen_ = 0;
    qint64 bauplanLaenge_ = 0;
    // Where the next blueprint may start at the earliest: past every position a
    // record points at.
    qint64 bauplanAb_ = 0;
    bool indexDa_ = false;
    speicher::Json belegdesign_ = speicher::Json::object();
    // Still of the first format: opened for reading, upgraded before a change.
    bool ersteForm_ = false;
    QStringList befunde_;
    // The invoices whose blueprints the file lost, kept in the index once found.
    QStringList ohneBauplan_;
    QList<Nummernluecke> luecken_;
    bool ohneBauplanGesichert_ = true;
};

}  // namespace ablage
