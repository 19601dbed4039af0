// The validation core: reads the few values its checks need from a CII or UBL
// e-invoice into one flat record, runs the rule groups (mandatory details of
// § 14 UStG, EN 16931 arithmetic, buyer reference, tax-case notices) and sums the
// findings up in a traffic light. It does not validate against the XML schema.
//
// Amounts are integer cents (qint64), compared exactly. No rule allows a tolerance.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace pruefkern {

// ---- The parsed invoice ------------------------------------------------------

// One VAT breakdown group as stated in the document.
struct Steuergruppe {
    std::optional<qint64> basis;  // taxable amount
    std::optional<qint64> ust;    // tax amount
    std::optional<double> satz;   // rate in percent as written, e.g. 19.0 or 5.5
    std::optional<QString> kat;   // category code, e.g. "S", "AE", "O"
    bool operator==(const Steuergruppe&) const = default;
};

// One invoice line: its net amount and its own invoicing period, which can
// stand in for the document's time of delivery when every line has one.
struct Position {
    std::optional<qint64> netto;
    std::optional<QString> zeitraumVon;  // as the document-level period is read
    std::optional<QString> zeitraumBis;
    std::optional<QString> kat;  // the line's VAT category code (BT-151)
    std::optional<double> satz;  // the line's VAT rate in percent (BT-152)
    bool operator==(const Position&) const = default;
};

// One parsed invoice. Text fields are trimmed and absent when the element is
// missing or empty; amounts are absent when missing or unreadable.
struct GeleseneRechnung {
    std::optional<QString> nummer;
    std::optional<QString> datum;  // from CII as YYYY-MM-DD, from UBL as written
    std::optional<QString> typCode;
    std::optional<QString> waehrung;
    std::optional<QString> kaeuferReferenz;
    std::optional<QString> lieferdatum;
    std::optional<QString> zeitraumVon;
    std::optional<QString> zeitraumBis;
    std::optional<QString> verkaeuferName;
    std::optional<QString>
        verkaeuferSteuerId;  // first tax registration found, VAT id or tax number
    std::optional<QString> verkaeuferLand;
    std::optional<QString> kaeuferName;
    std::optional<QString> kaeuferSteuerId;
    std::optional<qint64> summePositionen;  // sum of line nets as stated
    std::optional<qint64> netto;
    std::optional<qint64> ust;
    std::optional<qint64> brutto;
    std::optional<qint64> vorausbezahlt;
    std::optional<qint64> rundung;  // rounding amount added to the amount due
    std::optional<qint64> zahlbetrag;
    QList<Steuergruppe> steuergruppen;
    QList<Position> positionen;
    // Read for the code rules: the VAT ids as such (BT-31, BT-48; the first tax
    // registrations above may be tax numbers), the buyer's country (BT-55), and
    // the seller's first party identifier (BT-29), which an invoice not subject
    // to VAT uses for the seller's VAT id (it may not carry it as BT-31).
    // UBL only for the VAT ids: CII tells a VAT id from a tax number by an
    // attribute the reader does not keep.
    std::optional<QString> verkaeuferUstId;
    std::optional<QString> kaeuferUstId;
    std::optional<QString> kaeuferLand;
    std::optional<QString> verkaeuferKennung;
    bool operator==(const GeleseneRechnung&) const = default;
};

// ---- Findings ----------------------------------------------------------------

// Severity; the order matters, screens map the position to colours.
enum class Sev { ok, hinweis, fehler };

// Traffic light; the name is stored with received invoices.
enum class Ampel { gruen, amber, rot };

QString name(Sev wert);
QString name(Ampel wert);
template <typename E>
std::optional<E> vonName(const QString& name);
template <>
std::optional<Sev> vonName<Sev>(const QString& name);
template <>
std::optional<Ampel> vonName<Ampel>(const QString& name);

struct Befund {
    Sev sev = Sev::ok;
    QString code;  // rule code, e.g. "BT-1", "BR-CO-15"
    QString text;  // German message for the receiver of the invoice
    QString norm;  // legal or normative reference; may be empty
    bool operator==(const Befund&) const = default;
};

// A finding is conspicuous when it is not `ok`; filters, counts and reports use this.
bool istAuffaellig(const Befund& befund);

// ---- Reading -----------------------------------------------------------------

// Limits of what an invoice document may hold. Real invoices stay far below
// each; a document beyond one is not read (a hostile file must not hang or
// exhaust the reader).
struct XmlGrenzen {
    static constexpr int tiefe = 256;               // open elements at once
    static constexpr int attribute = 256;           // attributes of one element
    static constexpr qsizetype elemente = 1000000;  // elements in the document
    static constexpr int namen = 10000;             // distinct element names, and attribute names
    static constexpr int namensraeume = 1000;       // distinct namespace URIs and prefixes
    static constexpr qsizetype parserSpeicher = 96 * 1024 * 1024;  // the parser's own tables
};

// A parsed XML document reduced to what the readers look at: every element in
// document order with its namespace and local name (both numbered, each text
// kept once), and all character data as UTF-8, so that an element's inner text
// is one slice of it. Built in one pass of Expat, a streaming parser that
// hashes names and attributes: the time is linear in the input and the memory
// a small multiple of it, whatever the content.
struct XmlDokument {
    struct Element {
        int ns = -1;      // index into `namensraeume`
        int lokal = -1;   // index into `lokaleNamen`
        int ende = 0;     // one past the last descendant (elements are in document order)
        int textVon = 0;  // slice of `zeichen` inside the element
        int textBis = 0;
    };
    QList<Element> elemente;   // the root is element 0
    QStringList namensraeume;  // each URI once; "" for no namespace
    QStringList lokaleNamen;   // each local name once
    QByteArray zeichen;        // all text and CDATA in document order, UTF-8

    // Reads UTF-8 (malformed sequences replaced, a declared encoding ignored,
    // a leading byte-order mark skipped) or UTF-16 behind its byte-order mark,
    // and parses with namespace resolution. None when the text is not
    // well-formed, exceeds one of the XmlGrenzen, or declares entities:
    // external ones could pull in local files, internal ones can multiply into
    // gigabytes, and invoices use neither.
    static std::optional<XmlDokument> lies(const QByteArray& bytes);

    QString namensraum(int element) const { return namensraeume.value(elemente[element].ns); }
    QString lokalName(int element) const { return lokaleNamen.value(elemente[element].lokal); }
    // Inner text (all descendant character data), untrimmed.
    QString text(int element) const;

    // The number of a namespace URI or local name, -1 when the document has none such.
    int namensraumNummer(const QString& uri) const { return nsNummer_.value(uri, -1); }
    int lokalNummer(const QString& name) const { return lokalNummer_.value(name, -1); }

private:
    QHash<QString, int> nsNummer_;
    QHash<QString, int> lokalNummer_;
    friend class XmlAufbau;
};

// Readers for a document whose root is a CII invoice or a UBL Invoice/CreditNote.
// They never fail on content: what is missing stays absent.
GeleseneRechnung parseCii(const XmlDokument& dokument);
GeleseneRechnung parseUbl(const XmlDokument& dokument);

// Amount text → cents: a decimal number with a point (sign and exponent allowed),
// times 100 in double precision, rounded half away from zero. None for empty or
// unreadable text, and for values that are not finite or do not fit in 64 bits.
std::optional<qint64> cent(const std::optional<QString>& text);

// ---- Checks ------------------------------------------------------------------
// Calling order: pflicht14, rechenpruefung, b2gPruefung, steuerfallPruefung,
// codepruefung, concatenated; then ampelAus over the whole list.

QList<Befund> pflicht14(const GeleseneRechnung& r);           // 8 findings
QList<Befund> rechenpruefung(const GeleseneRechnung& r);      // BR-CO-10/15/16/17
QList<Befund> b2gPruefung(const GeleseneRechnung& r);         // 1 finding, BT-10
QList<Befund> steuerfallPruefung(const GeleseneRechnung& r);  // 0 to 4 notices
// The EN 16931 code rules receivers' validators reject an invoice for: a line at
// the standard rate with 0 % (BR-S-05), a VAT id without its country prefix
// (BR-CO-09), a country that is no ISO 3166-1 code (BR-CL-14). Errors only; an
// invoice that keeps them has no finding here.
QList<Befund> codepruefung(const GeleseneRechnung& r);
Ampel ampelAus(const QList<Befund>& befunde);

// VAT of `cents` at `basisPunkte` (1900 = 19 %), rounded half away from zero.
// Saturates at the ends of the 64-bit range instead of overflowing.
qint64 ustCentBp(qint64 cents, qint64 basisPunkte);

// Amount for display: 123456 → "1.234,56", none → "–". No currency sign.
QString eur(std::optional<qint64> cents);

}  // namespace pruefkern
