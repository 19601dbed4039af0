// The invoice as the whole program sees it, with the money rules every writer,
// store and screen relies on: line nets, the VAT breakdown, totals, amount and
// quantity texts, German number input, payment terms and legal notes. Also the
// invoice number patterns and the number range the archive draws from.
//
// Units: money in cents and quantities in thousandths of a unit (both qint64),
// VAT and discount rates in basis points (1900 = 19 %). Every derived value is
// computed afresh from the fields at each call; nothing is cached.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

namespace modell {

// ---- Enumerations --------------------------------------------------------------

// Tax case of a whole invoice. Stored by name.
enum class Steuerfall {
    inland,     // domestic supply
    euRc,       // reverse charge within the EU
    drittland,  // not subject to German VAT, place of supply abroad
};

// State of an invoice; lives only in memory.
enum class Status {
    entwurf,
    ausgestellt,
    storniert,
    storno,
};

// Storage names of the enumerations ("inland", "euRc", ...), and back. vonName
// gives none for a name that is not one of the values.
QString name(Steuerfall wert);
QString name(Status wert);
template <typename E>
std::optional<E> vonName(const QString& name);
template <>
std::optional<Steuerfall> vonName<Steuerfall>(const QString& name);
template <>
std::optional<Status> vonName<Status>(const QString& name);

// Upper-case label used in messages: "ENTWURF", "AUSGESTELLT", "STORNIERT", "STORNO".
QString bezeichnung(Status wert);

// ---- Errors --------------------------------------------------------------------

// Raised when issuing or cancelling (or changing a fixed invoice) breaks the rules
// of the archive. what() is "FestschreibungsFehler: " followed by the message.
class FestschreibungsFehler : public std::runtime_error {
public:
    explicit FestschreibungsFehler(const QString& meldung);
    const QString& meldung() const { return meldung_; }
    // The text form, "FestschreibungsFehler: <meldung>".
    QString text() const;

private:
    QString meldung_;
};

// ---- Value types ---------------------------------------------------------------

// One invoice line. A changed line is a new Position.
struct Position {
    QString bez;                              // description
    qint64 menge = 0;                         // thousandths of a unit; negative in cancellations
    QString einheit = QStringLiteral("C62");  // UN/ECE Rec. 20 unit code
    qint64 preis = 0;                         // net unit price in cents
    int satz = 0;                             // VAT rate in basis points
    QString kat = QStringLiteral("S");        // VAT category: "S", "Z", "AE", "O", "E"

    // Line net in cents: menge × preis / 1000, rounded half away from zero.
    qint64 nettoCent() const;
    // Quantity as written in the XML documents and on the visual invoice: 1, 1.5, -2.125.
    QString mengeText() const;

    bool operator==(const Position&) const = default;
};

// Seller or buyer. A value, so an invoice and its cancellation may share it.
struct Partei {
    QString name;
    QString strasse;                      // may be empty
    QString plz;                          // may be empty
    QString ort;                          // may be empty
    QString land = QStringLiteral("DE");  // ISO 3166-1 alpha-2
    std::optional<QString> ustId;
    std::optional<QString> steuernummer;  // of the seller
    std::optional<QString> email;
    std::optional<QString> telefon;  // of the seller
    std::optional<QString> kennung;  // the buyer's customer number, "KD-0001"
    std::optional<QString> kuerzel;  // the buyer's short code for invoice numbers

    bool operator==(const Partei&) const = default;
};

// A down-payment invoice that a final invoice deducts, with its amounts as issued.
struct Anzahlung {
    QString nummer;  // number of the "386" invoice
    qint64 netto = 0;
    qint64 ust = 0;
    qint64 brutto = 0;

    bool operator==(const Anzahlung&) const = default;
};

// One group of the VAT breakdown: category and rate, the sum of the rounded line
// nets and the VAT computed once on that sum.
struct UstGruppe {
    QString kat;
    int satz = 0;
    qint64 netto = 0;
    qint64 ust = 0;

    bool operator==(const UstGruppe&) const = default;
};

class Nummernkreis;

// One invoice in every state. Lines are reached through positionen(); they can be
// changed only while the invoice is not fixed.
class Rechnung {
public:
    Rechnung() = default;
    Rechnung(Partei verkaeufer, Partei kaeufer, QList<Position> positionen, QDate datum);

    Partei verkaeufer;
    // Its kuerzel fills "%kunde%" of the invoice number.
    Partei kaeufer;
    // Issue date; its year selects the yearly counter.
    QDate datum;
    // Routing id of a public buyer; as buyer reference it precedes kaeuferReferenz.
    std::optional<QString> leitwegId;
    // Buyer reference (BT-10), e.g. a routing id or an order reference.
    std::optional<QString> kaeuferReferenz;
    // The seller is a small business under § 19 UStG.
    bool kleinunternehmer = false;
    QString waehrung = QStringLiteral("EUR");
    // "380" invoice (also a final invoice), "384" correction or cancellation,
    // "386" down-payment invoice.
    QString typ = QStringLiteral("380");
    // Delivery date; none means the issue date.
    std::optional<QDate> leistungsdatum;
    int zahlungszielTage = 14;
    // The seller's IBAN without blanks.
    std::optional<QString> iban;
    Steuerfall steuerfall = Steuerfall::inland;
    // Down payments deducted by a final invoice, in order.
    QList<Anzahlung> anzahlungen;
    std::optional<QDate> leistungVon;
    std::optional<QDate> leistungBis;
    // Document language; only "en" switches the texts of this library to English.
    QString sprache = QStringLiteral("de");
    bool zweisprachig = false;
    std::optional<int> skontoTage;
    std::optional<int> skontoProzentBp;
    // None until issued (a cancellation gets its number at once).
    std::optional<QString> nummer;
    Status status = Status::entwurf;
    // SHA-256 of the issued XML, 64 lower-case hexadecimal digits.
    std::optional<QString> sha256;
    // The number that a "384" corrects or cancels.
    std::optional<QString> referenzAuf;
    // True once issued; the lines can no longer be changed.
    bool festgeschrieben = false;

    // The lines in entry order, read-only.
    const QList<Position>& positionen() const { return positionen_; }
    // Replace or extend the lines; throw FestschreibungsFehler once the invoice is fixed.
    void setzePositionen(QList<Position> neu);
    void fuegePositionHinzu(Position neu);

    // Totals in cents.
    qint64 nettoCent() const;              // sum of the line nets
    QList<UstGruppe> ustGruppen() const;   // VAT breakdown, in writing order
    qint64 ustCent() const;                // sum of the groups' VAT
    qint64 bruttoCent() const;             // netto + VAT
    qint64 anzahlungenBruttoCent() const;  // sum of the down payments' gross
    qint64 zahlbetragCent() const;         // gross − down payments: the amount due

    QDate faelligAm() const;                   // datum + zahlungszielTage
    std::optional<QDate> skontoDatum() const;  // datum + skontoTage, none without
    QString zahlungstext() const;              // payment terms, 1 to 3 lines joined by "\n"
    QStringList hinweise() const;              // legal notes, possibly empty

    // Issuing and cancelling draw numbers from the archive's range and write the
    // XRechnung XML; they live beside the archive, which alone calls them.
    // ausstellen returns the UTF-8 XML; stornieren returns the numbered draft of
    // the cancellation. Both throw FestschreibungsFehler when the state forbids it.
    QByteArray ausstellen(Nummernkreis& kreis);
    Rechnung stornieren(Nummernkreis& kreis, const QDate& datum);

private:
    QList<Position> positionen_;
};

// ---- VAT categories ------------------------------------------------------------

// The category a line is written with: a taxable line at 0 % is zero rated ("Z"),
// since the e-invoice rules allow the standard rate ("S") only above 0 %. Every
// other category stays as it is.
QString kategorieZumSatz(const QString& kat, int satz);

// ---- Amount texts and German number input -------------------------------------

// The amount as written in the XML documents: "-", units, ".", two decimals; no
// grouping. 123456 → "1234.56", -1205 → "-12.05".
QString zweiDezimalen(qint64 cent);

// German number input of amounts (cents) and quantities (thousandths): "." and
// blanks are thousands separators, "," the decimal comma, one leading "-". Text
// that cannot be read, or that does not fit, gives none.
std::optional<qint64> parseCentDe(const QString& text);
std::optional<qint64> parseMilliDe(const QString& text);

// ---- Number formats and number ranges ------------------------------------------

// A pattern for invoice numbers with "%jahr%", "%nr%" and "%kunde%".
struct Nummernformat {
    QString muster = QStringLiteral("RE-%jahr%-%nr%");
    int stellen = 4;                               // minimum digits of the counter, valid 1 to 9
    QString ersatzKuerzel = QStringLiteral("AR");  // used for "%kunde%" when the buyer has no code

    // {"muster", "stellen", "ersatzKuerzel"}; missing keys take the defaults, a
    // wrong type throws speicher::Lesefehler. A read format is not checked.
    static Nummernformat vonJson(const nlohmann::ordered_json& objekt);
    nlohmann::ordered_json toJson() const;

    // The number for a year and counter; never fails and does not check the rules.
    QString bilde(int jahr, qint64 zaehler, const std::optional<QString>& kuerzel = {}) const;
    // The text for "%kunde%": the code's ASCII letters and digits, at most 6, else ersatzKuerzel.
    QString kuerzelOder(const std::optional<QString>& kuerzel) const;
    // Matches exactly the numbers of this format (anchored, case-sensitive); one
    // capture group per placeholder occurrence, numbered in pattern order.
    QRegularExpression erkennung() const;
    // Capture group of the first occurrence of a placeholder ("%jahr%"), 0 when absent.
    int gruppe(const QString& platzhalter) const;
    // The first rule the format breaks as a German message, none when valid.
    // Held against a format when it is chosen.
    std::optional<QString> fehler() const;
    // The same for a format already in use: the rules without those that only
    // govern choosing one (the length limit), so an archive keeps issuing and
    // cancelling under the format it was started with.
    std::optional<QString> fehlerImGebrauch() const;
    bool istGueltig() const { return !fehler().has_value(); }

    bool operator==(const Nummernformat&) const = default;
};

size_t qHash(const Nummernformat& format, size_t seed = 0);

// The one number range: a format and the last number used in each year.
// Counters only ever grow.
class Nummernkreis {
public:
    explicit Nummernkreis(Nummernformat format = {}, QMap<int, qint64> staende = {});

    const Nummernformat& nummernformat() const { return nummernformat_; }

    // Raises the year's counter by one and forms that number.
    QString naechste(int jahr, const std::optional<QString>& kuerzel = {});
    // The number the next invoice of the year would get, with the substitute code.
    QString vorschau(int jahr) const;
    // Raises the year's counter to `nummer` when that is higher; never lowers it.
    void setzeStand(int jahr, qint64 nummer);
    // Year → last number used (a copy).
    QMap<int, qint64> stand() const { return staende_; }

    bool operator==(const Nummernkreis&) const = default;

private:
    Nummernformat nummernformat_;
    QMap<int, qint64> staende_;
};

}  // namespace modell

template <>
struct std::hash<modell::Nummernformat> {
    size_t operator()(const modell::Nummernformat& format) const noexcept {
        return modell::qHash(format);
    }
};
