// The DATEV package: the ZIP a user hands to the tax adviser's office. It holds
// the booking batch in DATEV's EXTF format (one booking line per VAT group of
// every euro invoice, and one per down payment a final invoice deducts), for
// import in DATEV Rechnungswesen; one inner ZIP for DATEV Belegtransfer with
// DATEV's document file "document.xml", which links every booking to its PDF
// through a GUID, and those PDFs; and a German read-me that names every booking
// rule below.
//
// Booking rules, seen from the debtor:
// - Each VAT group's gross goes against its revenue account; the side follows
//   the amount (positive "S", negative "H"), for corrections too.
// - A line without VAT never goes to an account whose automatic VAT is 19 % or
//   7 %: a domestic 0 % line goes to "Erlöse 0 % USt" (8290 / 4290).
// - A down-payment invoice goes against the clearing account for down payments
//   booked through the debtor (1593 / 1495), which carries no VAT; a final
//   invoice books its full amount as revenue and takes each deducted down
//   payment off the debtor against the received down payments account of each
//   rate its down-payment invoice charged (19 %: 1718 / 3272, 7 %: 1711 / 3260),
//   one line per rate.
// - Leistungsdatum is the delivery date or the end of the service period; the
//   tax period follows it, for a correction its own date. DATEV refuses a date
//   of supply after the document date: such an invoice leaves both empty and
//   is named as an open point.
// - The debtor is the base plus the customer number's digits; buyers without
//   one share a collective debtor, the base itself.
//
// The format followed is DATEV's published description ("DATEV-Format",
// developer.datev.de): header version 700, format category 21 "Buchungsstapel",
// format version 13 — a header line of 31 fields and a column line of 125
// columns, Windows-1252, ";" between fields, text in double quotes, CR LF — and
// the "DATEV XML-Schnittstelle online" document file, schema version 6.0
// (Document_v060.xsd), for documents that carry a file only.
//
// Pure functions: they read no file and show nothing.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

#include "domain/grundlagen/speicher.h"
#include "domain/rechnung/modell.h"

namespace datev_export {

// ---- Settings --------------------------------------------------------------------

// The chart of accounts of the revenue accounts. Stored by name.
enum class Kontenrahmen { skr03, skr04 };

QString name(Kontenrahmen wert);  // "skr03", "skr04"
std::optional<Kontenrahmen> kontenrahmenVonName(const QString& name);
QString bezeichnung(Kontenrahmen wert);  // "SKR 03", "SKR 04"

struct DatevEinstellungen {
    QString beraternummer;          // as typed, trimmed
    QString mandantennummer;        // as typed, trimmed
    QString wirtschaftsjahrBeginn;  // YYYYMMDD; empty: the fiscal year is the calendar year
    Kontenrahmen rahmen = Kontenrahmen::skr03;
    qint64 debitorBasis = 10000;  // added to the customer number's digits

    // Both numbers, trimmed, are non-empty; nothing else is checked.
    bool vollstaendig() const;

    // The five keys in this order; missing or null values take the defaults, an
    // unknown chart gives SKR 03, a wrong JSON type throws speicher::Lesefehler.
    static DatevEinstellungen vonJson(const speicher::Json& objekt);
    speicher::Json toJson() const;

    bool operator==(const DatevEinstellungen&) const = default;
};

// ---- Results ---------------------------------------------------------------------

struct DatevPaket {
    QByteArray zip;
    int rechnungen = 0;      // invoices taken into the batches (those with a number)
    int buchungszeilen = 0;  // booking lines written
    QStringList hinweise;    // open points, in the order they were found
};

// One booking line: the gross of one VAT group, or a deducted down payment,
// seen from the debtor account.
struct Buchungszeile {
    qint64 betrag = 0;   // cents, absolute
    QString sollHaben;   // "S" or "H"
    QString konto;       // debtor account
    QString gegenkonto;  // revenue, down-payment clearing or received down payments account
    QDate belegdatum;
    QString belegfeld1;                // the invoice number, empty without one
    QString buchungstext;              // from the buyer's name
    std::optional<QDate> faelligkeit;  // none for a line on the credit side
    // Date of supply, and the date whose VAT period the line belongs to; both
    // or neither (none for a down-payment invoice, whose VAT arises on payment).
    std::optional<QDate> leistungsdatum;
    std::optional<QDate> steuerperiode;
    // Buyer's country code and VAT id of an EU reverse-charge invoice, for the EU
    // sales list; empty for other invoices and when the buyer has no valid id.
    QString euLandUstId;

    bool operator==(const Buchungszeile&) const = default;
};

// One document of "document.xml".
struct Dokumentsatz {
    QString datei;  // the PDF's name in the ZIP
    QString guid;   // 8-4-4-4-12, lower-case hexadecimal
    QString monat;  // "YYYY-MM" of the invoice date
};

// ---- Building ----------------------------------------------------------------------

// PDFs by invoice number, in the order given.
using PdfListe = QList<std::pair<QString, QByteArray>>;

// The whole package: the batch file(s), the ZIP for Belegtransfer (when there are
// PDFs) and the read-me. Invoices are grouped into one batch per fiscal year; a
// single year's batch is "EXTF_Buchungsstapel.csv", several get the year in the name.
// "Belegfeld 1" is the invoice number in DATEV's characters; a longer one keeps its
// last 36, and numbers that would still share a field each get a check tag from
// their full number, so no two invoices of the package ever share one.
DatevPaket baueDatevPaket(const PdfListe& pdfs, const DatevEinstellungen& einstellungen,
                          const QDateTime& zeit, const QList<modell::Rechnung>& rechnungen,
                          const QString& bezeichnung);

// DATEV reads at most 4 999 documents from one document.xml and at most 99 999
// bookings from one batch.
struct Grenzen {
    int belege = 4999;
    int buchungen = 99999;
};

// The invoices in runs, in their order, each run within the limits: documents are
// the numbered invoices with a PDF, bookings their lines (zeilenAus). An invoice is
// never split; invoices without a number go with the first run.
QList<QList<modell::Rechnung>> teileNachGrenzen(const PdfListe& pdfs,
                                                const DatevEinstellungen& einstellungen,
                                                const QList<modell::Rechnung>& rechnungen,
                                                const Grenzen& grenzen = {});

// Every package of an export: the one of baueDatevPaket while the invoices fit into
// DATEV's limits; beyond them one package per run of teileNachGrenzen, each complete
// in itself (batch, Belegtransfer with its PDFs, read-me) and labelled
// "<bezeichnung> Teil <k>/<n>".
QList<DatevPaket> baueDatevPakete(const PdfListe& pdfs, const DatevEinstellungen& einstellungen,
                                  const QDateTime& zeit, const QList<modell::Rechnung>& rechnungen,
                                  const QString& bezeichnung, const Grenzen& grenzen = {});

// One batch as text (lines end in CR LF) over invoices of one fiscal year; `links`
// maps an invoice number to its DATEV document link. Open points found on the
// way (characters Windows-1252 lacks, invoices in another currency, reverse-charge
// buyers without a usable VAT id, debtors outside the range, invoice numbers DATEV's
// document field refuses) go to `hinweise` when given.
QString erzeugeExtf(const QList<modell::Rechnung>& rechnungen,
                    const DatevEinstellungen& einstellungen, const QMap<QString, QString>& links,
                    const QDateTime& zeit, const QString& bezeichnung,
                    QStringList* hinweise = nullptr);

// The down-payment invoices ("386") among the invoices of an export, by number,
// with the VAT groups each charged. A down payment's record on the final invoice
// keeps its totals only; the rates it was charged at come from its own invoice.
struct Anzahlungsbestand {
    QHash<QString, QList<modell::UstGruppe>> gruppen;

    // The first invoice of type "386" under each number; cancelled ones too, since
    // a final invoice may have deducted one before it was cancelled.
    static Anzahlungsbestand aus(const QList<modell::Rechnung>& rechnungen);
    bool enthaelt(const QString& nummer) const { return gruppen.contains(nummer); }
};

// The booking lines of one invoice: the gross of each VAT group, then for a final
// invoice each deducted down payment taken off the debtor again, one line per VAT
// group of its invoice in `anzahlungen`, so the debtor's lines add up to the
// amount due. A down payment whose invoice is not there, or whose amounts differ
// from it, gives one line on the account of the one rate its totals fit, or on
// the account without VAT when they fit none or several (the package names it
// as an open point). A down-payment invoice ("386"), and a "384" whose reference
// is a down-payment invoice of `anzahlungen`, goes against the down-payment
// clearing account instead of revenue. None for an invoice in another currency
// than EUR.
QList<Buchungszeile> zeilenAus(const modell::Rechnung& rechnung,
                               const DatevEinstellungen& einstellungen,
                               const Anzahlungsbestand& anzahlungen = {});

// Revenue account for a chart, a VAT rate in basis points, a VAT category and the
// invoice's tax case (reverse charge within the EU has an account of its own).
// A rate without an account of its own gives "Erlöse" (8200 / 4200), which has
// no automatic VAT.
QString erloeskonto(Kontenrahmen rahmen, int satz, const QString& kat,
                    modell::Steuerfall fall = modell::Steuerfall::inland);

// Clearing account for down payments booked through the debtor: 1593 / 1495.
QString anzahlungsverrechnung(Kontenrahmen rahmen);

// Received down payments account for a deducted down payment's rate in basis
// points (rounded to whole percent): 19 % 1718 / 3272, 7 % 1711 / 3260, 0 % of a
// domestic invoice 1714 / 3264; any other rate, and down payments without VAT
// (`ohneSteuer`: reverse charge, third country, small business), 1710 / 3250.
QString anzahlungskonto(Kontenrahmen rahmen, qint64 satz, bool ohneSteuer);

// Debtor account: the first digit run of the customer number plus the base. A
// buyer without digits in the customer number (or only zeros), and a run too
// large for a 64-bit sum, get the collective debtor.
QString debitorAus(const std::optional<QString>& kennung, qint64 basis);

// The collective debtor of buyers without a customer number: the base itself,
// which no customer number's digits (at least 1) can produce.
QString sammeldebitor(qint64 basis);

QString erzeugeDocumentXml(const QList<Dokumentsatz>& dokumente, const QDateTime& zeit);

// A name-based (version 5, SHA-1) UUID of `name` in the namespace `namensraum`
// (16 bytes), RFC 4122 section 4.3, in the form 8-4-4-4-12, lower case.
QString uuid5(const QByteArray& namensraum, const QByteArray& name);

// The GUID of an archived invoice in "Beleglink" and document.xml: the UUID
// version 5 of its number and the SHA-256 of its XML, the same on every export,
// so DATEV Unternehmen Online skips a document it already holds.
QString belegGuid(const QString& nummer, const QString& sha256);

// The link of a document in the batch's "Beleglink" column: BEDI "<guid>".
QString beleglink(const QString& guid);

// Windows-1252, the batch's single-byte encoding. A character it lacks becomes
// "?"; `verlustig` is then set.
QByteArray alsWindows1252(const QString& text, bool* verlustig = nullptr);

// The 125 column names of the batch, in order.
const QStringList& spalten();

// Double quotes become apostrophes, control characters blanks; trimmed.
QString text(const QString& wert);

// The read-me; `mitBelegtransfer` when the package holds the ZIP for Belegtransfer.
QString liesmich(const DatevEinstellungen& einstellungen, int rechnungen, int zeilen,
                 const QDateTime& zeit, const QStringList& hinweise,
                 const QStringList& stapeldateien, bool mitBelegtransfer);

// The ZIP inside the package for DATEV Belegtransfer: document.xml and the PDFs it lists.
inline constexpr char kBelegtransferZip[] = "Belegtransfer.zip";

// The product's web address named in the read-me.
inline constexpr char kWebAdresse[] = "https://www.kontivo.de";

}  // namespace datev_export
