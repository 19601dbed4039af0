// The DATEV package, unpacked from the real ZIP and checked against DATEV's
// published rules: the booking batch (DATEV-Format, header version 700, category
// 21, format version 13) field by field, and document.xml (schema 6.0) for its
// structure and its GUID links into the batch.
#include <QCryptographicHash>
#include <QDomDocument>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>

#include "domain/export/datev_export.h"
#include "testhilfe.h"
#include "zipbau.h"

using datev_export::DatevEinstellungen;
using datev_export::Kontenrahmen;
using modell::Rechnung;

namespace {

// A fixed build time makes the generated packages repeatable. It reappears in three forms:
// 20260305140709000 in the batch header, 2026-03-05T14:07:09 in document.xml and 05.03.2026 in the
// read-me. It also ends the period of an empty export.
const QDateTime kGebaut(QDate(2026, 3, 5), QTime(14, 7, 9));

modell::Partei verkaeufer() {
    modell::Partei p;
    p.name = QStringLiteral("Muster GmbH");
    p.ort = QStringLiteral("Berlin");
    return p;
}

// The default customer number KD-0007 explains the debtor 10007 in most expected lines: the
// settings' base 10000 plus the digits 7. Passing std::nullopt gives a buyer without a number, who
// is booked on the collective debtor 10000.
modell::Partei kaeufer(const QString& name,
                       std::optional<QString> kennung = QStringLiteral("KD-0007")) {
    modell::Partei p;
    p.name = name;
    p.kennung = std::move(kennung);
    return p;
}

// Prices are in cents, rates in hundredths of a percent and quantities in thousandths. So
// pos(10000, 1900) is one unit at 100,00 with 19 %, or 119,00 gross. A quantity of -1000 is minus
// one unit and turns the whole position negative, which is how the cancellations below are built.
modell::Position pos(qint64 preis, int satz, const QString& kat = QStringLiteral("S"),
                     qint64 menge = 1000) {
    return modell::Position{
        QStringLiteral("Leistung"), menge, QStringLiteral("C62"), preis, satz, kat};
}

// Sets what a booking line needs beyond the positions. The 14 days of credit yield the expected
// due dates: an invoice of 2 March falls due on 16032026, one of 11 March on 25032026. Type,
// currency, tax case and date of supply keep their defaults, so a test changes just the field it
// is about.
Rechnung rechnung(const QString& nummer, QDate datum, QList<modell::Position> positionen,
                  modell::Partei kunde = kaeufer(QStringLiteral("Kunde AG"))) {
    Rechnung r(verkaeufer(), std::move(kunde), std::move(positionen), datum);
    r.nummer = nummer;
    r.zahlungszielTage = 14;
    return r;
}

// Both office numbers are filled in, so packages built with these settings carry no open point
// about them. The start of the fiscal year and the debtor base keep their defaults, which the
// tests see as 1 January and 10000.
DatevEinstellungen einstellungen(Kontenrahmen rahmen = Kontenrahmen::skr03) {
    DatevEinstellungen e;
    e.beraternummer = QStringLiteral("29098");
    e.mandantennummer = QStringLiteral("55003");
    e.rahmen = rahmen;
    return e;
}

// The invoices of the acceptance set, all of March 2026.
QList<Rechnung> faelle() {
    // Tests address these invoices by position and rely on their number. The data rows of
    // buchungszeilenDerFaelle use the index, one test removes index 2 and another inserts at 3.
    // The set gives 2+1+1+1+2+2+1+1 = 11 booking lines for 8 invoices, and its first and last
    // dates are the expected header period. Append or reorder only together with those
    // expectations.
    QList<Rechnung> r;
    // Two VAT groups: 100.00 at 19 % and 50.00 at 7 %.
    r << rechnung(QStringLiteral("RE-2026-0001"), QDate(2026, 3, 2),
                  {pos(10000, 1900), pos(5000, 700)});
    Rechnung rc = rechnung(QStringLiteral("RE-2026-0002"), QDate(2026, 3, 3),
                           {pos(80000, 0, QStringLiteral("AE"))},
                           kaeufer(QStringLiteral("Acme B.V."), QStringLiteral("KD-0042")));
    // Category AE alone would be booked as domestic reverse charge on 8337. The tax case moves it
    // to the EU account 8336, and only there is the VAT id below written to the batch.
    rc.steuerfall = modell::Steuerfall::euRc;
    rc.kaeufer.land = QStringLiteral("NL");
    rc.kaeufer.ustId = QStringLiteral("NL123456789B01");
    r << rc;
    Rechnung dritt = rechnung(QStringLiteral("RE-2026-0003"), QDate(2026, 3, 4),
                              {pos(30000, 0, QStringLiteral("O"))},
                              kaeufer(QStringLiteral("Swiss AG"), std::nullopt));
    dritt.steuerfall = modell::Steuerfall::drittland;
    r << dritt;
    // The account function receives category, rate and tax case but no small-business flag, so
    // category E is what leads to 8195 here. With a rate of 0 the gross amount equals the price:
    // 123,45.
    Rechnung klein = rechnung(QStringLiteral("RE-2026-0004"), QDate(2026, 3, 5),
                              {pos(12345, 0, QStringLiteral("E"))});
    klein.kleinunternehmer = true;
    r << klein;
    // A cancellation of the first: negative amounts, credit side, no due date.
    Rechnung storno = rechnung(
        QStringLiteral("RE-2026-0005"), QDate(2026, 3, 6),
        {pos(10000, 1900, QStringLiteral("S"), -1000), pos(5000, 700, QStringLiteral("S"), -1000)});
    // Type 384 stands for cancellations and corrections alike. The sign of the amounts separates
    // them: negative gives "Storno" in the booking text, the credit side and no due date, while
    // positive gives "Korrektur" on the debit side with a due date.
    storno.typ = QStringLiteral("384");
    storno.referenzAuf = QStringLiteral("RE-2026-0001");
    r << storno;
    // A negative group: a 7 % credit larger than nothing else in that group.
    r << rechnung(QStringLiteral("RE-2026-0006"), QDate(2026, 3, 9),
                  {pos(20000, 1900), pos(-3000, 700)});
    // A long buyer name with double quotes (70 characters).
    const QString lang =
        QStringLiteral("Der \"beste\" Kunde mit einem sehr langen Namen GmbH & Co. KG Abteilung");
    // The booking text holds 60 characters. The first 60 of this name end in the blank after "KG",
    // so the expected text is the 59 before it, with the double quotes turned into single ones.
    r << rechnung(QStringLiteral("RE-2026-0007"), QDate(2026, 3, 10), {pos(1000, 1900)},
                  kaeufer(lang));
    // Š and € exist in Windows-1252, Ł does not.
    r << rechnung(QStringLiteral("RE-2026-0008"), QDate(2026, 3, 11), {pos(2000, 1900)},
                  kaeufer(QStringLiteral("Škoda € Łódź")));
    return r;
}

// A final invoice deducting a down payment, and its cancellation, which takes
// the down payment back as negated amounts.
QList<Rechnung> schlussfaelle() {
    // The revenue line is expected over the full 1 190,00, not over the 833,00 still owed. The
    // deduction gets a line of its own, so both the full revenue and the amount paid before stay
    // visible in the ledger.
    Rechnung schluss =
        rechnung(QStringLiteral("RE-2026-0010"), QDate(2026, 3, 12), {pos(100000, 1900)});
    // RE-2026-0009 itself is not among these invoices, so its rate has to be found from the
    // totals: 57,00 on 300,00 is 19 %, which leads to account 1718.
    schluss.anzahlungen = {modell::Anzahlung{QStringLiteral("RE-2026-0009"), 30000, 5700, 35700}};
    Rechnung storno = rechnung(QStringLiteral("RE-2026-0011"), QDate(2026, 3, 13),
                               {pos(100000, 1900, QStringLiteral("S"), -1000)});
    storno.typ = QStringLiteral("384");
    storno.referenzAuf = QStringLiteral("RE-2026-0010");
    // The negated deduction reverses its booking as well: 357,00 was on the credit side in the
    // final invoice and moves to the debit side here, while the revenue moves from debit to
    // credit.
    storno.anzahlungen = {modell::Anzahlung{QStringLiteral("RE-2026-0009"), -30000, -5700, -35700}};
    return {schluss, storno};
}

// Gives each invoice the same PDF under its number, so a test can compare any packed image with
// the first entry. The number is dereferenced unchecked: an invoice without one must not be passed
// in.
datev_export::PdfListe pdfsFuer(const QList<Rechnung>& liste) {
    const QByteArray pdf =
        testhilfe::lies(testhilfe::testdatei(QStringLiteral("pdf/EN16931_Einfach.pdf")));
    datev_export::PdfListe pdfs;
    for (const Rechnung& r : liste) pdfs.append({*r.nummer, pdf});
    return pdfs;
}

// Reads an archive for lookup by name. The map sorts its keys and merges equal names, so it says
// nothing about archive order or duplicates; reihenfolge and belegtransfer serve for that. A
// broken archive ends the test program through qFatal, because the check macros of QtTest return
// without a value and do not fit a function that returns one.
QMap<QString, QByteArray> entpacke(const QByteArray& zip) {
    const auto eintraege = zipbau::lies(zip);
    if (!eintraege) qFatal("ZIP cannot be read");
    QMap<QString, QByteArray> m;
    for (const auto& [name, inhalt] : *eintraege) m.insert(name, inhalt);
    return m;
}

// The entries of the ZIP for Belegtransfer inside the package, in archive order.
QList<std::pair<QString, QByteArray>> belegtransfer(const QByteArray& paket) {
    // Opens the package twice: the outer archive first, then the entry with the Belegtransfer
    // name. A package without that entry, as when there are no images, gives an empty list, so
    // callers that take first() must know that images were packed.
    const auto aussen = zipbau::lies(paket);
    if (!aussen) qFatal("ZIP cannot be read");
    for (const auto& [name, inhalt] : *aussen)
        if (name == QString::fromLatin1(datev_export::kBelegtransferZip)) {
            const auto innen = zipbau::lies(inhalt);
            if (!innen) qFatal("inner ZIP cannot be read");
            return *innen;
        }
    return {};
}

// Gives the entry names as stored, which the map of entpacke cannot. The optional is kept in a
// variable because value() returns a reference into it that the loop goes on reading; on an
// unreadable archive value() throws.
QStringList reihenfolge(const QByteArray& zip) {
    QStringList namen;
    const auto eintraege = zipbau::lies(zip);
    for (const auto& [name, inhalt] : eintraege.value()) namen << name;
    return namen;
}

// Decoding goes through Qt's codec and not through the exporter's own table, so a wrong mapping in
// alsWindows1252 shows up as wrong text instead of cancelling itself out.
QString ausCp1252(const QByteArray& bytes) {
    QStringDecoder d("windows-1252");
    return d(bytes);
}

// Splits one line of the batch into its raw fields, quotes kept, as DATEV's
// expressions see them.
QStringList felder(const QString& zeile) {
    // Walks the text once and cuts at semicolons outside quotes. "a;b";1 therefore gives two
    // fields, "a;b" with its quotes and 1. The result has one field more than there are
    // separators, so a full booking line with 124 of them gives 125 fields.
    QStringList f;
    QString aktuell;
    bool inText = false;
    for (QChar c : zeile) {
        // A doubled quote inside a text flips the state off and on again with nothing in between,
        // so the rest of the text still counts as quoted and no separate treatment of escapes is
        // needed.
        if (c == QLatin1Char('"')) inText = !inText;
        if (c == QLatin1Char(';') && !inText) {
            f << aktuell;
            aktuell.clear();
        } else {
            aktuell += c;
        }
    }
    // The last field has no separator after it. Without this step it would be lost, and a line
    // ending in a semicolon would lose its empty last column and fail the check for 125 columns.
    f << aktuell;
    return f;
}

// The batch's lines without the final CR LF.
QStringList stapelzeilen(const QByteArray& bytes) {
    // Splits a decoded batch so that index 0 is the header, 1 the column names and 2 onwards the
    // bookings; the tests count on these positions. A batch whose last line lacks its CR LF gives
    // an empty list, which makes the callers' size checks fail instead of passing an unterminated
    // batch.
    const QString text = ausCp1252(bytes);
    if (!text.endsWith(QStringLiteral("\r\n"))) return {};
    QStringList z = text.chopped(2).split(QStringLiteral("\r\n"));
    return z;
}

// Undoes the quoting of a text field: the outer pair is removed, then doubled quotes inside become
// single ones, so "BEDI ""x""" reads as BEDI "x". Fields without quotes, such as amounts and
// accounts, come back as they are, and so does a lone quote, which is too short to be a pair.
QString unquote(const QString& feld) {
    if (feld.size() >= 2 && feld.startsWith(QLatin1Char('"')) && feld.endsWith(QLatin1Char('"')))
        return feld.mid(1, feld.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return feld;
}

// DATEV's expressions for the header line, field 1 to 31.
const QList<std::pair<const char*, const char*>> kKopfRegeln{
    {"Kennzeichen", R"(^["](EXTF|DTVF)["]$)"},
    {"Versionsnummer", R"(^(700)$)"},
    {"Formatkategorie", R"(^(16|20|21|46|48|65)$)"},
    {"Formatname", R"(^["](Buchungsstapel)["]$)"},
    {"Formatversion", R"(^(13)$)"},
    {"Erzeugt am",
     R"(^([2])([0])([0-9]{2})(0[1-9]|1[0-2])(0[1-9]|[1-2][0-9]|3[0-1])(2[0-3]|[01][0-9])([0-5][0-9])([0-5][0-9][0-9][0-9][0-9])$)"},
    {"Importiert", R"(^$)"},
    {"Herkunft", R"(^["]\w{0,2}["]$)"},
    {"Exportiert von", R"(^["]\w{0,25}["]$)"},
    {"Importiert von", R"(^["]\w{0,25}["]$)"},
    {"Beraternummer", R"(^(\d{4,6}|\d{7})$)"},
    {"Mandantennummer", R"(^\d{1,5}$)"},
    {"WJ-Beginn", R"(^([2])([0])([0-9]{2})(0[1-9]|1[0-2])(0[1-9]|[1-2][0-9]|3[0-1])$)"},
    {"Sachkontenlänge", R"(^[4-8]$)"},
    {"Datum von", R"(^([2])([0])([0-9]{2})(0[1-9]|1[0-2])(0[1-9]|[1-2][0-9]|3[0-1])$)"},
    {"Datum bis", R"(^([2])([0])([0-9]{2})(0[1-9]|1[0-2])(0[1-9]|[1-2][0-9]|3[0-1])$)"},
    {"Bezeichnung", R"(^["][\w.-/ ]{0,30}["]$)"},
    {"Diktatkürzel", R"(^["]([A-Z]{2}){0,2}["]$)"},
    {"Buchungstyp", R"(^[1-2]$)"},
    {"Rechnungslegungszweck", R"(^(0|30|40|50|64)$)"},
    {"Festschreibung", R"(^(0|1)$)"},
    {"WKZ", R"(^["]([A-Z]{3})["]$)"},
    {"reserviert", R"(^$)"},
    {"Derivatskennzeichen", R"(^["]["]$)"},
    {"reserviert", R"(^$)"},
    {"reserviert", R"(^$)"},
    {"Sachkontenrahmen", R"(^["](\d{2}){0,2}["]$)"},
    {"ID der Branchenlösung", R"(^\d{0,4}$)"},
    {"reserviert", R"(^$)"},
    {"reserviert", R"(^["]["]$)"},
    {"Anwendungsinformation", R"(^["].{0,16}["]$)"},
};

// DATEV's expressions for the columns the package fills (1-based position); every
// other column must stay empty.
const QMap<int, const char*> kSpaltenRegeln{
    {1, R"(^(?!0{1,10}\,00)\d{1,10}\,\d{2}$)"},           // Umsatz: positive, decimal comma
    {2, R"(^["](S|H)["]$)"},                              // Soll/Haben-Kennzeichen
    {3, R"(^["]([A-Z]{3})["]$)"},                         // WKZ Umsatz
    {7, R"(^(?!0{1,9}$)(\d{1,9})$)"},                     // Konto
    {8, R"(^(?!0{1,9}$)(\d{1,9})$)"},                     // Gegenkonto
    {10, R"(^(0[1-9]|[1-2]\d|3[0-1])(0[1-9]|1[0-2])$)"},  // Belegdatum TTMM
    {11, R"(^(["][\w$%\-\/]{0,36}["])$)"},                // Belegfeld 1
    {14, R"(^(["].{0,60}["])$)"},                         // Buchungstext
    {20,
     R"(^["]BEDI ""[0-9a-f]{8}-[0-9a-f]{4}-5[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}""["]$)"},  // Beleglink
    {40, R"(^(["][A-Z]{2}[A-Z0-9]{2,13}["])$)"},  // EU-Land u. UStID (Bestimmung)
    {114, R"(^(0|1)$)"},                          // Festschreibung
    {115, R"(^((0[1-9]|[1-2]\d|3[0-1])(0[1-9]|1[0-2])([2])([0])(\d{2}))$)"},  // Leistungsdatum
    {116,
     R"(^((0[1-9]|[1-2]\d|3[0-1])(0[1-9]|1[0-2])([2])([0])(\d{2}))$)"},  // Zuord. Steuerperiode
    {117, R"(^((0[1-9]|[1-2]\d|3[0-1])(0[1-9]|1[0-2])([2])([0])(\d{2}))$)"},  // Fälligkeit TTMMJJJJ
};

// One booking line as the batch writes it: its first 20 columns (up to
// "Beleglink"), the 93 empty columns after them, and the 12 from "Festschreibung".
QString csvZeile(const QString& vorn, const QString& hinten) {
    // The first part ends with column 20 and without a separator. Reaching column 114 takes 94
    // semicolons, one more than the 93 empty columns 21 to 113 between them. With the 12 columns
    // at the end that makes 20 + 93 + 12 = 125.
    return vorn + QString(94, QLatin1Char(';')) + hinten;
}

// A booking line of the debtor 10007 without a document link, from the fields
// that differ between lines: amount, side, contra account, "Belegdatum", "Belegfeld
// 1", booking text, and the columns from "Festschreibung" on.
QString buchung(const QString& betrag, const QString& seite, const QString& gegenkonto,
                const QString& belegdatum, const QString& feld, const QString& text,
                const QString& hinten) {
    // All values go into one arg call, which replaces the markers in a single pass. A percent sign
    // inside a text or number is then not taken for another marker, as it could be with chained
    // calls.
    return csvZeile(QStringLiteral(R"(%1;"%2";"EUR";;;;10007;%3;;%4;"%5";;;"%6";;;;;;)")
                        .arg(betrag, seite, gegenkonto, belegdatum, feld, text),
                    hinten);
}

// A down-payment invoice of 5 March 2026.
Rechnung anzahlungsrechnung(const QString& nummer, QList<modell::Position> positionen) {
    // The type is what sends the booking to the clearing account 1593 or 1495 instead of revenue
    // and puts "Anzahlung" in front of the buyer's name.
    Rechnung a = rechnung(nummer, QDate(2026, 3, 5), std::move(positionen));
    a.typ = QStringLiteral("386");
    return a;
}

// The record of a down payment on the final invoice: its invoice's totals only,
// as the editor takes them from the archive.
modell::Anzahlung abzug(const Rechnung& anzahlung) {
    // The sums run over all rates, so the split is lost: the mixed invoice below becomes 2 000,00
    // net, 260,00 VAT and 2 260,00 gross. The exporter can restore the rates only from the invoice
    // itself, which is why several cases differ just in whether that invoice is exported too. The
    // invoice must have a number.
    return modell::Anzahlung{*anzahlung.nummer, anzahlung.nettoCent(), anzahlung.ustCent(),
                             anzahlung.bruttoCent()};
}

// A final invoice of 12 March 2026 deducting the given down payments.
Rechnung schlussrechnung(const QString& nummer, QList<modell::Position> positionen,
                         QList<modell::Anzahlung> anzahlungen) {
    Rechnung r = rechnung(nummer, QDate(2026, 3, 12), std::move(positionen));
    r.anzahlungen = std::move(anzahlungen);
    return r;
}

// A down payment of 1 000,00 at 19 % and 1 000,00 at 7 %: 2 260,00 gross.
Rechnung gemischteAnzahlung() {
    // Equal net amounts at two rates make the totals ambiguous on purpose: 260,00 VAT on 2 000,00
    // is 13 %, which matches neither 19 nor 7. Split by rate, the invoice is 1 190,00 and 1
    // 070,00.
    return anzahlungsrechnung(QStringLiteral("RE-2026-0020"),
                              {pos(100000, 1900), pos(100000, 700)});
}

Rechnung gemischteSchlussrechnung(const QList<modell::Anzahlung>& anzahlungen) {
    return schlussrechnung(QStringLiteral("RE-2026-0021"), {pos(300000, 1900), pos(200000, 700)},
                           anzahlungen);
}

// An invoice of 15 December 2026 for 100,00 at 19 %.
Rechnung dezemberrechnung(const QString& nummer) {
    // Dated in the middle of the month so that a supply on the same day, a day later or in the
    // following year can be set against it. With 14 days of credit it is due on 29122026.
    return rechnung(nummer, QDate(2026, 12, 15), {pos(10000, 1900)});
}

// The invoices of one case of buchungsregeln_data.
QList<Rechnung> regelfall(int fall) {
    // The down-payment invoice shared by cases 8 to 10: 1 000,00 at 19 %, so 1 190,00 gross. It is
    // built anew on each call, so a case may use it without affecting the others.
    const auto anzahlung = [] {
        Rechnung a =
            rechnung(QStringLiteral("RE-2026-0009"), QDate(2026, 3, 5), {pos(100000, 1900)});
        a.typ = QStringLiteral("386");
        return a;
    };
    // The numbers are the keys used in the data rows. Cases 13 and 20 also serve hinweisfall, and
    // 13 serves the test of the booking limit, so a change there reaches further than one test.
    switch (fall) {
        case 0:
            // A taxable supply with rate 0 is expected on 8290, or 4290 in SKR 04. On 8400 or 8300
            // the account's automatic function would take VAT out of an amount that contains none.
            return {rechnung(QStringLiteral("RE-2026-0002"), QDate(2026, 3, 11), {pos(20000, 0)})};
        case 1:
        case 2: {
            // A correction of RE-2026-0001 (supplied on 2 March): raising the bill, or
            // cancelling part of it.
            Rechnung r = rechnung(QStringLiteral("RE-2026-0003"), QDate(2026, 3, 12),
                                  {pos(5000, 1900, QStringLiteral("S"), fall == 1 ? 1000 : -1000)});
            // Both cases share type, reference and date and differ in the sign of the quantity
            // alone. One gives 59,50 on the debit side with a due date, the other 59,50 on the
            // credit side without one.
            r.typ = QStringLiteral("384");
            r.referenzAuf = QStringLiteral("RE-2026-0001");
            // The supply lies ten days before the correction's own date. The expected line
            // therefore shows two different dates: 02032026 for the supply and 12032026 for the
            // tax period, since the change of VAT belongs to the correction's period.
            r.leistungsdatum = QDate(2026, 3, 2);
            return {r};
        }
        case 3: {
            Rechnung r =
                rechnung(QStringLiteral("RE-2026-0030"), QDate(2026, 11, 3), {pos(10000, 1900)});
            // Delivered in October and billed in November. The document date becomes 0311, while
            // date of supply and tax period are both 28102026, so the VAT falls into the month of
            // the delivery.
            r.leistungsdatum = QDate(2026, 10, 28);
            return {r};
        }
        case 4: {
            Rechnung r =
                rechnung(QStringLiteral("RE-2026-0031"), QDate(2026, 11, 3), {pos(10000, 1900)});
            r.leistungVon = QDate(2026, 10, 1);
            // For a period of service its last day stands as the date of supply, here 31102026;
            // the first day does not reach the batch.
            r.leistungBis = QDate(2026, 10, 31);
            return {r};
        }
        case 5: {
            Rechnung r =
                rechnung(QStringLiteral("RE-2026-0040"), QDate(2026, 3, 2), {pos(1000, 1900)});
            // Among these cases this is the one with a checksum, and buchungsregeln adds a PDF
            // just for invoices that have one. Its line is therefore the one with a document link,
            // and the fixed checksum makes the expected GUID repeatable.
            r.sha256 = QString(32, QLatin1Char('a')) + QString(32, QLatin1Char('b'));
            return {r};
        }
        case 6:
            return {rechnung(QStringLiteral("RE-2026-0050"), QDate(2026, 3, 2), {pos(1000, 1900)},
                             kaeufer(QStringLiteral("Laufkunde"), std::nullopt))};
        case 7:
            return {rechnung(QStringLiteral("RE-2026-0051"), QDate(2026, 3, 2), {pos(1000, 1900)},
                             kaeufer(QStringLiteral("Erster Kunde"), QStringLiteral("KD-0001")))};
        case 8:
            return {anzahlung()};
        case 9: {
            Rechnung schluss =
                rechnung(QStringLiteral("RE-2026-0010"), QDate(2026, 3, 12), {pos(300000, 1900)});
            // With the down-payment invoice in the same list, the deduction can be matched to its
            // rate. The debtor is charged 3 570,00 and credited 1 190,00, which leaves 2 380,00 to
            // pay.
            schluss.anzahlungen = {
                modell::Anzahlung{QStringLiteral("RE-2026-0009"), 100000, 19000, 119000}};
            return {anzahlung(), schluss};
        }
        case 10: {
            // Cancelling a down-payment invoice has to go back to the clearing account 1593 and
            // not to revenue. The type 384 does not tell the two apart; the referenced invoice,
            // exported alongside, is of type 386.
            Rechnung storno = rechnung(QStringLiteral("RE-2026-0012"), QDate(2026, 3, 13),
                                       {pos(100000, 1900, QStringLiteral("S"), -1000)});
            storno.typ = QStringLiteral("384");
            storno.referenzAuf = QStringLiteral("RE-2026-0009");
            return {anzahlung(), storno};
        }
        case 11:
        case 12: {
            // Numbers longer than DATEV's 36 characters: with the counter at the
            // end, or at the front of a long common end.
            QList<Rechnung> liste;
            // The field holds 36 characters. In case 11 the last 36 still contain the counter and
            // stay distinct. In case 12 the number has 44 characters, so its last 36 begin after
            // the counter and are the same for both invoices, which calls for another way to
            // shorten them.
            for (const char* nr : {"0001", "0002"}) {
                const QString n = QString::fromLatin1(nr);
                liste << rechnung(
                    fall == 11
                        ? QStringLiteral("MUSTERFIRMA-HANDWERK-UND-BAU-GMBH-RECHNUNG-2026-") + n
                        : n + QStringLiteral("-SANITAER-HEIZUNG-KLIMA-MEISTERBETRIEB-X"),
                    QDate(2026, 3, 2), {pos(1000, 1900)});
            }
            return liste;
        }
        case 13:
            // Both invoices are exported together, so the deduction of 2 260,00 can be split into
            // 1 190,00 and 1 070,00 by the rates of its invoice.
            return {gemischteAnzahlung(), gemischteSchlussrechnung({abzug(gemischteAnzahlung())})};
        case 14: {
            // The cancellation of that final invoice takes the down payment back negated.
            const Rechnung schluss = gemischteSchlussrechnung({abzug(gemischteAnzahlung())});
            Rechnung storno = rechnung(QStringLiteral("RE-2026-0022"), QDate(2026, 3, 13),
                                       {pos(300000, 1900, QStringLiteral("S"), -1000),
                                        pos(200000, 700, QStringLiteral("S"), -1000)});
            storno.typ = QStringLiteral("384");
            storno.referenzAuf = schluss.nummer;
            // The cancelled supply keeps its date of 12 March while the cancellation is dated 13
            // March. The expected lines then carry 12032026 as date of supply and 13032026 as tax
            // period.
            storno.leistungsdatum = schluss.datum;
            // The number is kept and just the three sums change sign, so the deduction can still
            // be matched to its invoice: -2 000,00, -260,00 and -2 260,00 against the same
            // document at the same rates.
            for (modell::Anzahlung a : schluss.anzahlungen)
                storno.anzahlungen << modell::Anzahlung{a.nummer, -a.netto, -a.ust, -a.brutto};
            return {gemischteAnzahlung(), schluss, storno};
        }
        case 15:
        case 16:
        case 17:
        case 18: {
            // One rate each: 0,50 net at 19 % (0,10 VAT) and at 7 % (0,04 VAT),
            // 500,00 at 7 %, 100,00 at 0 % of a domestic supply.
            const QList<std::pair<qint64, int>> netto{
                {50, 1900}, {50, 700}, {50000, 700}, {10000, 0}};
            // Cases 15 to 18 pick entries 0 to 3, so the order of the list has to follow the case
            // labels. The cent amounts show the rounding: 19 % of 0,50 is 9,5 cents and becomes
            // 0,10, 7 % is 3,5 cents and becomes 0,04.
            const auto [betrag, satz] = netto[fall - 15];
            // Without VAT the supply is given as category Z, which like S at rate 0 belongs to the
            // revenue account 8290 or 4290. Category S with a real rate stays as it is.
            const QString kat = satz == 0 ? QStringLiteral("Z") : QStringLiteral("S");
            const Rechnung a =
                anzahlungsrechnung(QStringLiteral("RE-2026-0023"), {pos(betrag, satz, kat)});
            return {a, schlussrechnung(QStringLiteral("RE-2026-0024"), {pos(100000, satz, kat)},
                                       {abzug(a)})};
        }
        case 19: {
            // The down-payment invoice was cancelled after the final invoice deducted it.
            const Rechnung a = gemischteAnzahlung();
            // The cancellation comes last and refers to the down-payment invoice, not to the final
            // one. The expected lines of the final invoice are the same as in case 13, so a later
            // cancellation must not change how the deduction is split.
            Rechnung storno = rechnung(QStringLiteral("RE-2026-0025"), QDate(2026, 3, 13),
                                       {pos(100000, 1900, QStringLiteral("S"), -1000),
                                        pos(100000, 700, QStringLiteral("S"), -1000)});
            storno.typ = QStringLiteral("384");
            storno.referenzAuf = a.nummer;
            return {a, gemischteSchlussrechnung({abzug(a)}), storno};
        }
        case 20: {
            // A recurring period that ends after the invoice was issued.
            Rechnung r = dezemberrechnung(QStringLiteral("RE-2026-0032"));
            r.leistungVon = QDate(2027, 1, 1);
            // The end of the period, 31 January 2027, lies after the invoice date of 15 December
            // 2026. That leaves date of supply and tax period empty in the line; hinweisfall
            // reuses this case for the open point it raises.
            r.leistungBis = QDate(2027, 1, 31);
            return {r};
        }
        case 21:
        case 22: {
            // Delivered a day after the invoice date, or on it.
            Rechnung r = dezemberrechnung(QStringLiteral("RE-2026-0033"));
            // The two sides of the limit: 16 December is after the invoice date and empties both
            // dates, 15 December equals it and is kept. The comparison in the exporter must
            // therefore be a strict one.
            r.leistungsdatum = QDate(2026, 12, fall == 21 ? 16 : 15);
            return {r};
        }
    }
    // An unknown number gives an empty list. buchungsregeln checks for that, so a data row with a
    // wrong case number fails instead of comparing nothing with nothing.
    return {};
}

// The invoices of one case of offenePunkteZuAnzahlungenUndLeistungsdaten_data.
QList<Rechnung> hinweisfall(int fall) {
    // These cases are about what an accountant has to be told. They vary how much is known of the
    // down payment: its invoice is exported, is absent, or disagrees with the deduction by a cent.
    switch (fall) {
        case 0:
            return regelfall(13);
        case 1:
            // Archives of older versions, or a damaged one, may lack the
            // down-payment invoice: only the totals on the final invoice are left.
            return {schlussrechnung(
                QStringLiteral("RE-2026-0021"), {pos(100000, 1900)},
                {modell::Anzahlung{QStringLiteral("RE-2026-0020"), 30000, 5700, 35700}})};
        case 2:
            // The final invoice is exported alone. From 260,00 VAT on 2 000,00 no single rate
            // follows, so the whole 2 260,00 is expected on 1710, the account without automatic
            // VAT, together with a request to split it.
            return {gemischteSchlussrechnung({abzug(gemischteAnzahlung())})};
        case 3: {
            // The deduction differs by a cent from what its invoice charged.
            modell::Anzahlung a = abzug(gemischteAnzahlung());
            // VAT and gross rise together, so the deduction stays consistent in itself: 2 000,00 +
            // 260,01 = 2 260,01. The difference can be found only by comparing it with the
            // invoice, not by adding up its own sums.
            a.ust += 1;
            a.brutto += 1;
            return {gemischteAnzahlung(), gemischteSchlussrechnung({a})};
        }
        case 4: {
            // Reverse charge: the down payment carries no VAT whatever is missing.
            Rechnung r = schlussrechnung(
                QStringLiteral("RE-2026-0021"), {pos(100000, 0, QStringLiteral("AE"))},
                {modell::Anzahlung{QStringLiteral("RE-2026-0020"), 50000, 0, 50000}});
            // Because this final invoice is reverse charge and its deduction holds no VAT, 1710 is
            // the right account even without the down-payment invoice. No open point is expected,
            // in contrast to the two cases before.
            r.steuerfall = modell::Steuerfall::euRc;
            r.kaeufer.land = QStringLiteral("NL");
            r.kaeufer.ustId = QStringLiteral("NL123456789B01");
            return {r};
        }
        case 5:
            return regelfall(20);
        case 6: {
            // A down-payment invoice carries no date of supply anyway.
            Rechnung a = anzahlungsrechnung(QStringLiteral("RE-2026-0020"), {pos(10000, 1900)});
            // The date lies after the invoice's own date, which raises an open point for ordinary
            // invoices. Lines of down-payment invoices leave both dates empty in the first place,
            // so nothing was dropped and nothing needs reporting.
            a.leistungsdatum = QDate(2026, 6, 30);
            return {a};
        }
    }
    return {};
}

// Checks one raw field, quotes included, against one rule. The Unicode option matters for texts
// such as the label, where "ó" has to count as a word character; by default \w covers ASCII
// letters only.
bool passt(const char* regel, const QString& wert) {
    // DATEV's expressions are .NET ones, where \w covers every letter.
    const QRegularExpression re(QString::fromUtf8(regel),
                                QRegularExpression::UseUnicodePropertiesOption);
    // A match anywhere in the field would be enough for this call. That the whole field is checked
    // rests on the anchors ^ and $ in the rules, so a new rule must have both.
    return re.match(wert).hasMatch();
}

}  // namespace

// QtTest runs the private slots in the order of their declaration. A slot ending in _data is not
// run as a test; it fills the table from which the slot of the same name is run once per row, and
// QFETCH there reads the columns by name and exact type.
class TestDatevExport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void jederStapelFeldErfuelltDatevsRegeln();
    void buchungszeilenDerFaelle_data();
    void buchungszeilenDerFaelle();
    void skr04NimmtDieZweiteSpalte();
    void geaenderteSpalten_data();
    void geaenderteSpalten();
    void paketTrenntStapelUndBelegtransfer();
    void fremdwaehrungWirdNichtGebucht();
    void documentXmlVerknuepftJedeBuchungMitIhremBeleg();
    void zweiJahreGebenZweiStapel();
    void wirtschaftsjahrMitAbweichendemBeginn();
    void offenePunkteImLiesmich();
    void nummernMitAnderenZeichenBleibenDraussen();
    void leererExport();
    void zeichensatzIstWindows1252();
    void erloeskonten_data();
    void erloeskonten();
    void debitoren_data();
    void debitoren();
    void guidFolgtDerAbgelegtenRechnung();
    void buchungsregeln_data();
    void buchungsregeln();
    void offenePunkteZuAnzahlungenUndLeistungsdaten_data();
    void offenePunkteZuAnzahlungenUndLeistungsdaten();
    void grenzenZaehlenJedenSteuersatzEinerAnzahlung();
    void langeNummernTeilenNieEinBelegfeld();
    void nummernWerdenZuSicherenDateinamen();
    void einstellungenAlsJson();
    void grenzenTeilenDieRechnungen_data();
    void grenzenTeilenDieRechnungen();
    void fuenftausendRechnungenGebenZweiPakete();
};

// Sends the whole acceptance set through one package and then checks field by field. The rules are
// a list for the header, where every position must be filled or empty as stated, and a map for the
// bookings, where columns without an entry have to be empty.
void TestDatevExport::jederStapelFeldErfuelltDatevsRegeln() {
    const QList<Rechnung> liste = faelle();
    const auto paket = datev_export::baueDatevPaket(pdfsFuer(liste), einstellungen(), kGebaut,
                                                    liste, QStringLiteral("Kontivo 3/2026"));
    const auto dateien = entpacke(paket.zip);
    QVERIFY(dateien.contains(QStringLiteral("EXTF_Buchungsstapel.csv")));
    const QStringList zeilen =
        stapelzeilen(dateien.value(QStringLiteral("EXTF_Buchungsstapel.csv")));
    // More than header and column names: without at least one booking line the loop further down
    // would have nothing to check and the test would still pass.
    QVERIFY(zeilen.size() > 2);

    const QStringList kopf = felder(zeilen[0]);
    // Comparing the count first keeps the index below inside both lists, and it reports a shifted
    // header as a wrong number of fields instead of as a series of failed rules.
    QCOMPARE(kopf.size(), kKopfRegeln.size());
    for (int i = 0; i < kopf.size(); ++i)
        QVERIFY2(passt(kKopfRegeln[i].second, kopf[i]),
                 qPrintable(QStringLiteral("Kopf %1 %2: %3")
                                .arg(i + 1)
                                .arg(QString::fromUtf8(kKopfRegeln[i].first), kopf[i])));
    // The indexes count from 0 while the rule list speaks of fields from 1, so index 5 is field 6,
    // the time of creation. The clock time 14:07:09 is followed by three digits for milliseconds,
    // here 000.
    QCOMPARE(kopf[5], QStringLiteral("20260305140709000"));
    // The settings name no start of the fiscal year, so it falls on 1 January of the year of the
    // invoices.
    QCOMPARE(kopf[12], QStringLiteral("20260101"));
    // The period runs from the earliest to the latest invoice date, 2 to 11 March. The build date
    // of 5 March lies in between and has no influence once there are bookings.
    QCOMPARE(kopf[14], QStringLiteral("20260302"));
    QCOMPARE(kopf[15], QStringLiteral("20260311"));
    QCOMPARE(kopf[16], QStringLiteral("\"Kontivo 3/2026\""));

    QCOMPARE(zeilen[1], datev_export::spalten().join(QLatin1Char(';')));
    // 124 separators and 125 names. The two lookups below pin down names whose position or
    // spelling is easily damaged: index 116 is column 117, and column 49 has a blank after its
    // hyphen but none before it.
    QCOMPARE(datev_export::spalten().size(), 125);
    QCOMPARE(datev_export::spalten().value(116), QStringLiteral("Fälligkeit"));
    QCOMPARE(datev_export::spalten().value(48), QStringLiteral("Zusatzinformation- Inhalt 1"));

    // The first two lines are not bookings. The package's own count has to agree with what was
    // really written, because the read-me prints it as the size of the export.
    QCOMPARE(zeilen.size() - 2, paket.buchungszeilen);
    for (int z = 2; z < zeilen.size(); ++z) {
        const QStringList f = felder(zeilen[z]);
        QCOMPARE(f.size(), 125);
        for (int i = 0; i < f.size(); ++i) {
            const QString ort = QStringLiteral("Zeile %1, Spalte %2 %3: %4")
                                    .arg(z + 1)
                                    .arg(i + 1)
                                    .arg(datev_export::spalten()[i], f[i]);
            // The map is keyed by DATEV's column numbers, the fields by index, hence the offset of
            // one. The two exceptions inside allow an empty field only where the booking explains
            // it: no due date on the credit side, no VAT id outside account 8336.
            if (kSpaltenRegeln.contains(i + 1)) {
                // The due date is left out for a cancellation, as DATEV allows.
                if ((i + 1 == 117) && f[i].isEmpty() && unquote(f[1]) == QStringLiteral("H"))
                    continue;
                // Country and VAT id belong to EU reverse-charge revenue only.
                if (i + 1 == 40 && f[i].isEmpty() && f[7] != QStringLiteral("8336")) continue;
                QVERIFY2(passt(kSpaltenRegeln.value(i + 1), f[i]), qPrintable(ort));
            } else {
                // A column without a rule has to be empty. When the exporter starts filling
                // another column, it needs an entry in the map, or the test fails here and names
                // line and column.
                QVERIFY2(f[i].isEmpty(), qPrintable(ort));
            }
        }
        // Written, not left to DATEV's default: the batch stays changeable.
        QCOMPARE(f[113], QStringLiteral("0"));
        // DATEV takes a date of supply only together with its tax period.
        QCOMPARE(f[114].isEmpty(), f[115].isEmpty());
        // Debtors are personal accounts one digit longer than the 4-digit ledger.
        QVERIFY(QRegularExpression(QStringLiteral("^[1-6]\\d{4}$")).match(f[6]).hasMatch());
    }
}

void TestDatevExport::buchungszeilenDerFaelle_data() {
    // An index into faelle() followed by schlussfaelle(): 0 to 7 are the acceptance set, 8 and 9
    // the final invoice and its cancellation.
    QTest::addColumn<int>("fall");
    // One string for each booking line, in the order of the batch. An empty field leaves its bar
    // standing, so "|" at the end means no VAT id and "||" means neither due date nor VAT id.
    QTest::addColumn<QStringList>(
        "erwartet");  // per line: Umsatz|S/H|Konto|Gegenkonto|Belegdatum|Text|Fälligkeit|EU-Land u.
                      // UStID
    QTest::newRow("zwei Steuersätze")
        << 0
        << QStringList{QStringLiteral("119,00|S|10007|8400|0203|Kunde AG|16032026|"),
                       QStringLiteral("53,50|S|10007|8300|0203|Kunde AG|16032026|")};
    // No VAT is added, so the 800,00 net are also the amount booked. The debtor 10042 comes from
    // the customer number KD-0042.
    QTest::newRow("Reverse Charge")
        << 1
        << QStringList{
               QStringLiteral("800,00|S|10042|8336|0303|Acme B.V.|17032026|NL123456789B01")};
    QTest::newRow("Drittland ohne Kundennummer")
        << 2 << QStringList{QStringLiteral("300,00|S|10000|8338|0403|Swiss AG|18032026|")};
    QTest::newRow("Kleinunternehmer")
        << 3 << QStringList{QStringLiteral("123,45|S|10007|8195|0503|Kunde AG|19032026|")};
    // The positions are the same as in the first row with a negative quantity. The amounts stay
    // positive in the batch, since DATEV's amount column has no sign; the letter H carries it.
    QTest::newRow("Storno auf der Habenseite")
        << 4
        << QStringList{QStringLiteral("119,00|H|10007|8400|0603|Storno Kunde AG||"),
                       QStringLiteral("53,50|H|10007|8300|0603|Storno Kunde AG||")};
    // The side is chosen for each rate and not for the invoice. The 7 % group is -30,00 net and
    // -32,10 gross, so it goes to the credit side, while the 19 % group stays on the debit side.
    // The text has no "Storno" and the due date remains, because the invoice is not a
    // cancellation.
    QTest::newRow("negative Gruppe")
        << 5
        << QStringList{QStringLiteral("238,00|S|10007|8400|0903|Kunde AG|23032026|"),
                       QStringLiteral("32,10|H|10007|8300|0903|Kunde AG|23032026|")};
    QTest::newRow("langer Name mit Anführungszeichen")
        << 6
        << QStringList{QStringLiteral("11,90|S|10007|8400|1003|Der 'beste' Kunde mit einem sehr "
                                      "langen Namen GmbH & Co. KG|24032026|")};
    // Characters are replaced one by one: "Łódź" becomes "?ód?", since "ó" exists in Windows-1252.
    // The text keeps its length and the rest of it stays readable.
    QTest::newRow("Name außerhalb von Latin-1")
        << 7 << QStringList{QStringLiteral("23,80|S|10007|8400|1103|Škoda € ?ód?|25032026|")};
    // The debtor is left with the amount due: 1 190,00 less the 357,00 paid before,
    // which leaves through the received down payments account.
    QTest::newRow("Schlussrechnung verrechnet die Anzahlung")
        << 8
        << QStringList{
               QStringLiteral("1190,00|S|10007|8400|1203|Kunde AG|26032026|"),
               QStringLiteral("357,00|H|10007|1718|1203|Anzahlung RE-2026-0009 verrechnet||")};
    // Text and side are both turned round, also for the deduction, so the lines of the two
    // documents cancel each other on the debtor, on revenue and on 1718.
    QTest::newRow("Storno der Schlussrechnung")
        << 9
        << QStringList{QStringLiteral("1190,00|H|10007|8400|1303|Storno Kunde AG||"),
                       QStringLiteral(
                           "357,00|S|10007|1718|1303|Storno Anzahlung RE-2026-0009 verrechnet||")};
}

void TestDatevExport::buchungszeilenDerFaelle() {
    QFETCH(int, fall);
    QFETCH(QStringList, erwartet);
    // The joined list is kept in a variable because the invoice below is a reference into it and
    // is used until the end of the test.
    const QList<Rechnung> liste = faelle() + schlussfaelle();
    const Rechnung& r = liste[fall];
    // The invoice is exported on its own, so its lines cannot depend on the others of the set. For
    // the final invoices this also means that the deducted down-payment invoice is not at hand.
    const auto paket = datev_export::baueDatevPaket(pdfsFuer({r}), einstellungen(), kGebaut, {r},
                                                    QStringLiteral("Kontivo 3/2026"));
    const QStringList zeilen =
        stapelzeilen(entpacke(paket.zip).value(QStringLiteral("EXTF_Buchungsstapel.csv")));
    QStringList gelesen;
    // Number and currency are checked for each line and left out of the compared string, which
    // keeps the expected rows short. The order of the fields below has to match the one given with
    // the column "erwartet".
    for (int z = 2; z < zeilen.size(); ++z) {
        const QStringList f = felder(zeilen[z]);
        QCOMPARE(unquote(f[10]), *r.nummer);
        QCOMPARE(unquote(f[2]), QStringLiteral("EUR"));
        gelesen << QStringList{f[0], unquote(f[1]),  f[6],   f[7],
                               f[9], unquote(f[13]), f[116], unquote(f[39])}
                       .join(QLatin1Char('|'));
    }
    // The lists are compared as a whole, so an additional line, a lost one or a changed order
    // fails as well as a wrong field.
    QCOMPARE(gelesen, erwartet);
    QCOMPARE(paket.buchungszeilen, erwartet.size());
    QCOMPARE(paket.rechnungen, 1);
}

void TestDatevExport::skr04NimmtDieZweiteSpalte() {
    // Taken as a copy because the list returned by faelle() is gone after this statement. The
    // invoice has a 19 % and a 7 % group, so both accounts of the second chart can be read from
    // it: 4400 and 4300.
    const Rechnung r = faelle().first();
    QStringList konten;
    for (const auto& z : datev_export::zeilenAus(r, einstellungen(Kontenrahmen::skr04)))
        konten << z.gegenkonto;
    QCOMPARE(konten, (QStringList{QStringLiteral("4400"), QStringLiteral("4300")}));
    // A group whose net and VAT add up to 0 gives no line; the invoice still counts.
    Rechnung null = rechnung(QStringLiteral("RE-2026-0100"), QDate(2026, 3, 2),
                             {pos(1000, 1900), pos(-1000, 1900)});
    QVERIFY(datev_export::zeilenAus(null, einstellungen()).isEmpty());
    // The same case through the whole package: an invoice of 11,90 and -11,90 is counted as
    // exported although it adds no line. Otherwise the totals in the read-me would not match the
    // invoices handed over.
    const auto paket =
        datev_export::baueDatevPaket({}, einstellungen(), kGebaut, {null}, QStringLiteral("x"));
    QCOMPARE(paket.rechnungen, 1);
    QCOMPARE(paket.buchungszeilen, 0);
}

void TestDatevExport::geaenderteSpalten_data() {
    // The invoice: its number, buyer name, VAT category and rate, tax case, buyer's
    // VAT id and country; the chart. Read back from the batch: contra account,
    // "EU-Land u. UStID", "Belegfeld 1", "Buchungstext", "Festschreibung", and the
    // open points beyond the missing-images one.
    QTest::addColumn<QString>("nummer");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kat");
    QTest::addColumn<int>("satz");
    // The column type has to be the enumeration itself, and likewise for the chart and the
    // optional VAT id. QtTest compares the type of the column with that of the streamed value and
    // of the later QFETCH.
    QTest::addColumn<modell::Steuerfall>("fall");
    QTest::addColumn<std::optional<QString>>("ustId");
    QTest::addColumn<QString>("land");
    QTest::addColumn<Kontenrahmen>("rahmen");
    QTest::addColumn<QStringList>("spalten");
    QTest::addColumn<QStringList>("hinweise");
    const auto rc = modell::Steuerfall::euRc;
    const auto inland = modell::Steuerfall::inland;
    const auto skr03 = Kontenrahmen::skr03;
    const auto skr04 = Kontenrahmen::skr04;
    const std::optional<QString> nlId = QStringLiteral("NL123456789B01");
    const QString n = QStringLiteral("RE-2026-0020");
    const QString ag = QStringLiteral("Kunde AG");
    const QString ae = QStringLiteral("AE");
    const QString s = QStringLiteral("S");
    const QString nl = QStringLiteral("NL");
    const QString de = QStringLiteral("DE");
    // Puts the five compared columns in the order in which the test reads them back. The last one
    // is the same everywhere, since the batch is to stay changeable whatever the invoice looks
    // like.
    const auto spalten = [&](const char* konto, const char* eu, const QString& feld1,
                             const QString& text) {
        return QStringList{QString::fromLatin1(konto), QString::fromLatin1(eu), feld1, text,
                           QStringLiteral("0")};
    };
    QTest::newRow("EU-Reverse-Charge SKR 03")
        << n << ag << ae << 0 << rc << nlId << nl << skr03
        << spalten("8336", "NL123456789B01", n, ag) << QStringList{};
    QTest::newRow("EU-Reverse-Charge SKR 04")
        << n << ag << ae << 0 << rc << nlId << nl << skr04
        << spalten("4336", "NL123456789B01", n, ag) << QStringList{};
    // The id is cleaned before it is checked: blanks and dots go, letters become capitals. "nl
    // 1234.567.89 b01" then passes the rule as NL123456789B01, and no open point is raised.
    QTest::newRow("USt-IdNr. mit Blanks und Punkten")
        << n << ag << ae << 0 << rc << std::optional<QString>(QStringLiteral("nl 1234.567.89 b01"))
        << nl << skr03 << spalten("8336", "NL123456789B01", n, ag) << QStringList{};
    // "U1" is not a country code, as it has one letter only. The code is then taken from the
    // buyer's address and put in front in capitals: "at" and U12345678 give ATU12345678.
    QTest::newRow("USt-IdNr. ohne Länderkennzeichen")
        << n << ag << ae << 0 << rc << std::optional<QString>(QStringLiteral("U12345678"))
        << QStringLiteral("at") << skr04 << spalten("4336", "ATU12345678", n, ag) << QStringList{};
    // The address uses the country code GR, but Greek VAT ids begin with EL. Putting the address
    // code in front as it stands would give an id of the wrong form.
    QTest::newRow("Griechenland als EL")
        << n << ag << ae << 0 << rc << std::optional<QString>(QStringLiteral("094014201"))
        << QStringLiteral("GR") << skr03 << spalten("8336", "EL094014201", n, ag) << QStringList{};
    // DATEV's rule asks for at least two characters after the country code, and "NL1" has one. The
    // field is left empty and the gap is reported, while the booking itself still goes to the
    // reverse-charge account.
    QTest::newRow("USt-IdNr. zu kurz")
        << n << ag << ae << 0 << rc << std::optional<QString>(QStringLiteral("NL1")) << nl << skr04
        << spalten("4336", "", n, ag)
        << QStringList{n +
                       QStringLiteral(": Reverse-Charge-Rechnung ohne gültige USt-IdNr. des "
                                      "Kunden — bitte „EU-Land u. UStID\" im Stapel ergänzen.")};
    // With digits alone the country comes entirely from the address, and its small letters are
    // raised: "be" gives BE123456789.
    QTest::newRow("USt-IdNr. nur Ziffern, Land aus der Anschrift")
        << n << ag << ae << 0 << rc << std::optional<QString>(QStringLiteral("123456789"))
        << QStringLiteral("be") << skr03 << spalten("8336", "BE123456789", n, ag) << QStringList{};
    QTest::newRow("EU-Reverse-Charge ohne USt-IdNr.")
        << n << ag << ae << 0 << rc << std::optional<QString>() << nl << skr03
        << spalten("8336", "", n, ag)
        << QStringList{n +
                       QStringLiteral(": Reverse-Charge-Rechnung ohne gültige USt-IdNr. des "
                                      "Kunden — bitte „EU-Land u. UStID\" im Stapel ergänzen.")};
    // A text starting with an equals sign could be run as a formula when the batch is opened in a
    // spreadsheet. It does not fit the form of a VAT id, so the column stays empty and the open
    // point is the same as for an absent id.
    QTest::newRow("USt-IdNr. mit Formel")
        << n << ag << ae << 0 << rc << std::optional<QString>(QStringLiteral("=HYPERLINK(1)")) << nl
        << skr03 << spalten("8336", "", n, ag)
        << QStringList{n +
                       QStringLiteral(": Reverse-Charge-Rechnung ohne gültige USt-IdNr. des "
                                      "Kunden — bitte „EU-Land u. UStID\" im Stapel ergänzen.")};
    // Domestic reverse charge needs no VAT id in this column. The expected list of open points is
    // therefore empty, although the buyer has none.
    QTest::newRow("Reverse Charge im Inland SKR 03")
        << n << ag << ae << 0 << inland << std::optional<QString>() << de << skr03
        << spalten("8337", "", n, ag) << QStringList{};
    // Here the buyer does have an id and the column is still empty: what decides is the tax case,
    // not whether an id is known.
    QTest::newRow("Reverse Charge im Inland SKR 04")
        << n << ag << ae << 0 << inland << nlId << de << skr04 << spalten("4337", "", n, ag)
        << QStringList{};
    QTest::newRow("Inland 19 % SKR 04, USt-IdNr. bleibt draußen")
        << n << ag << s << 1900 << inland << nlId << de << skr04 << spalten("4400", "", n, ag)
        << QStringList{};
    // Two changes meet in this text. The apostrophe in front keeps a spreadsheet from reading it
    // as a formula, and the double quotes become single ones. The semicolon may stay, since the
    // field is quoted.
    QTest::newRow("Name als Formel")
        << n << QStringLiteral("=HYPERLINK(\"http://x.example\";\"Klick\")") << s << 1900 << inland
        << std::optional<QString>() << de << skr03
        << spalten("8400", "", n, QStringLiteral("'=HYPERLINK('http://x.example';'Klick')"))
        << QStringList{};
    // The leading blanks are removed before the first character is examined. In the other order
    // the "@" would hide behind them and come out without its apostrophe.
    QTest::newRow("Name mit Plus, Minus, At")
        << n << QStringLiteral("  @Kunde") << s << 700 << inland << std::optional<QString>() << de
        << skr04 << spalten("4300", "", n, QStringLiteral("'@Kunde")) << QStringList{};
    // The name has 71 characters. The apostrophe counts towards the limit, so 58 of the 70 letters
    // remain: 1 + 1 + 58 = 60. Adding it after the cut would give 61 and break DATEV's rule for
    // the column.
    QTest::newRow("Formel mit 60 Zeichen bleibt bei 60")
        << n << QStringLiteral("-") + QString(70, QLatin1Char('x')) << s << 1900 << inland
        << std::optional<QString>() << de << skr03
        << spalten("8400", "", n, QStringLiteral("'-") + QString(58, QLatin1Char('x')))
        << QStringList{};
    // Each refused character becomes one underscore, so the number keeps its length and stays
    // recognisable. The open point names both forms, because a search in DATEV for the original
    // number would find nothing.
    QTest::newRow("Belegfeld 1 ohne & * + .")
        << QStringLiteral("RE&2026*1+x.y") << ag << s << 1900 << inland << std::optional<QString>()
        << de << skr03 << spalten("8400", "", QStringLiteral("RE_2026_1_x_y"), ag)
        << QStringList{QStringLiteral(
               "Rechnungsnummer im Belegfeld 1 angepasst (DATEV erlaubt dort nur Buchstaben, "
               "Ziffern und _ $ % - /): RE&2026*1+x.y → RE_2026_1_x_y")};
    // The counterpart to the row before: all special characters DATEV allows pass unchanged, and
    // no open point is raised.
    QTest::newRow("Belegfeld 1 mit $ % - / _")
        << QStringLiteral("R$%-/_1") << ag << s << 1900 << inland << std::optional<QString>() << de
        << skr03 << spalten("8400", "", QStringLiteral("R$%-/_1"), ag) << QStringList{};
}

void TestDatevExport::geaenderteSpalten() {
    QFETCH(QString, nummer);
    QFETCH(QString, name);
    QFETCH(QString, kat);
    QFETCH(int, satz);
    QFETCH(modell::Steuerfall, fall);
    QFETCH(std::optional<QString>, ustId);
    QFETCH(QString, land);
    QFETCH(Kontenrahmen, rahmen);
    QFETCH(QStringList, spalten);
    QFETCH(QStringList, hinweise);
    modell::Partei k = kaeufer(name);
    k.ustId = ustId;
    k.land = land;
    Rechnung r = rechnung(nummer, QDate(2026, 3, 2), {pos(10000, satz, kat)}, k);
    r.steuerfall = fall;
    // No PDF is given, so the package starts its open points with the one about missing images.
    // The comparison at the end leaves out exactly this first entry.
    const auto paket =
        datev_export::baueDatevPaket({}, einstellungen(rahmen), kGebaut, {r}, QStringLiteral("K"));
    const QStringList zeilen =
        stapelzeilen(entpacke(paket.zip).value(QStringLiteral("EXTF_Buchungsstapel.csv")));
    // Header, column names and one booking. The invoice has a single rate, so any other count
    // would mean that the fields read below belong to something else.
    QCOMPARE(zeilen.size(), 3);
    const QStringList f = felder(zeilen[2]);
    // Confirms that the indexes 39 and 113 used below are the columns meant. If the column list
    // shifted, the test would fail here with the name instead of later with a puzzling value.
    QCOMPARE(datev_export::spalten()[39], QStringLiteral("EU-Land u. UStID (Bestimmung)"));
    QCOMPARE(datev_export::spalten()[113], QStringLiteral("Festschreibung"));
    QCOMPARE((QStringList{f[7], unquote(f[39]), unquote(f[10]), unquote(f[13]), f[113]}), spalten);
    // Beyond the expected text each value also has to satisfy DATEV's rule. Empty fields are
    // skipped, as the rule for the VAT id does not admit an empty one.
    for (int i : {7, 10, 13, 39, 113})
        if (kSpaltenRegeln.contains(i + 1) && !f[i].isEmpty())
            QVERIFY2(passt(kSpaltenRegeln.value(i + 1), f[i]), qPrintable(f[i]));
    QCOMPARE(paket.hinweise.mid(1), hinweise);
}

void TestDatevExport::paketTrenntStapelUndBelegtransfer() {
    // The acceptance set, an invoice in US dollars, and a PDF no invoice refers to.
    QList<Rechnung> liste = faelle();
    Rechnung usd = rechnung(QStringLiteral("RE-2026-0009"), QDate(2026, 3, 12), {pos(5000, 1900)});
    usd.waehrung = QStringLiteral("USD");
    // Placed in the middle, so that a document without booking lies between booked ones. A link
    // shifted by one position would then show up, which it might not if the invoice came last.
    liste.insert(3, usd);
    datev_export::PdfListe pdfs = pdfsFuer(liste);
    // This number belongs to no invoice in the list. Its PDF must not be packed, or Belegtransfer
    // would receive an image that neither a booking nor an open point explains.
    pdfs.append({QStringLiteral("RE-1999-0001"), QByteArray("%PDF-1.4 fremd")});
    const auto paket =
        datev_export::baueDatevPaket(pdfs, einstellungen(), kGebaut, liste, QStringLiteral("K"));

    // Outer ZIP: the batch, the ZIP for Belegtransfer, the read-me; nothing else.
    QCOMPARE(reihenfolge(paket.zip),
             (QStringList{QStringLiteral("EXTF_Buchungsstapel.csv"),
                          QStringLiteral("Belegtransfer.zip"), QStringLiteral("LIESMICH.txt")}));
    const auto dateien = entpacke(paket.zip);

    // Inner ZIP: document.xml first, then exactly the files it lists, in its order.
    const auto innen = belegtransfer(paket.zip);
    QVERIFY(!innen.isEmpty());
    QCOMPARE(innen.first().first, QStringLiteral("document.xml"));
    QDomDocument xml;
    // The second argument switches on namespace processing. Without it elementsByTagNameNS and
    // attributeNS would find nothing, and the lists below would stay empty.
    QVERIFY(xml.setContent(innen.first().second, true));
    const QString xsi = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
    QStringList gelistet;
    QMap<QString, QString> dateiJeGuid;
    const QDomNodeList dokumente = xml.documentElement().elementsByTagNameNS(
        QStringLiteral("http://xml.datev.de/bedi/tps/document/v06.0"), QStringLiteral("document"));
    for (int i = 0; i < dokumente.size(); ++i) {
        const QDomElement d = dokumente.at(i).toElement();
        for (QDomElement e = d.firstChildElement(QStringLiteral("extension")); !e.isNull();
             e = e.nextSiblingElement(QStringLiteral("extension")))
            if (e.attributeNS(xsi, QStringLiteral("type")) == QStringLiteral("File")) {
                gelistet << e.attribute(QStringLiteral("name"));
                // Keyed by GUID, as the batch's links carry nothing else. With the file name as
                // value it can be checked that a link leads to the right document and not merely
                // to some document.
                dateiJeGuid.insert(d.attribute(QStringLiteral("guid")),
                                   e.attribute(QStringLiteral("name")));
            }
    }
    QStringList imZip;
    for (qsizetype i = 1; i < innen.size(); ++i) {
        imZip << innen[i].first;
        // pdfsFuer gives all invoices the same bytes, so comparing with the first entry is enough.
        // The PDF of the foreign number has other content and would fail here.
        QCOMPARE(innen[i].second, pdfs.first().second);  // the invoices' PDF, unchanged
        QVERIFY(!innen[i].first.endsWith(QStringLiteral(".zip")));
    }
    QCOMPARE(imZip, gelistet);
    QCOMPARE(gelistet.size(), liste.size());
    QVERIFY(!imZip.contains(QStringLiteral("RE-1999-0001.pdf")));

    // Every link of the batch names a document of document.xml ...
    QSet<QString> verknuepft;
    const QStringList zeilen =
        stapelzeilen(dateien.value(QStringLiteral("EXTF_Buchungsstapel.csv")));
    for (int z = 2; z < zeilen.size(); ++z) {
        const QStringList f = felder(zeilen[z]);
        // After unquoting, the field reads BEDI "…" with single quotes around the GUID. The
        // pattern covers the whole field and captures the 36 characters that are looked up in
        // document.xml.
        const auto m =
            QRegularExpression(QStringLiteral("^BEDI \"([0-9a-f-]{36})\"$")).match(unquote(f[19]));
        QVERIFY2(m.hasMatch(), qPrintable(f[19]));
        QVERIFY2(dateiJeGuid.contains(m.captured(1)), qPrintable(m.captured(1)));
        // Works because the numbers in this set need no change for the field or for the file name.
        // With a number such as RE&1 the two could differ.
        QCOMPARE(dateiJeGuid.value(m.captured(1)), unquote(f[10]) + QStringLiteral(".pdf"));
        verknuepft.insert(m.captured(1));
    }
    // ... and every document is linked from a booking line or named as an open point.
    for (auto it = dateiJeGuid.cbegin(); it != dateiJeGuid.cend(); ++it) {
        // Left over are documents without any booking. Four characters for ".pdf" are cut off to
        // get the number, and an open point has to begin with it, so that the office knows to book
        // this document by hand.
        if (verknuepft.contains(it.key())) continue;
        const QString nummer = it.value().chopped(4);
        const bool offen = std::any_of(paket.hinweise.cbegin(), paket.hinweise.cend(),
                                       [&](const QString& h) { return h.startsWith(nummer); });
        QVERIFY2(offen, qPrintable(it.value()));
    }
    // Eight of the nine documents are linked; the invoice in US dollars is the exception. The loop
    // above alone would also accept more unlinked documents as long as they were reported.
    QCOMPARE(verknuepft.size(), liste.size() - 1);

    // The read-me names both doors, images first.
    const QString liesmich = QString::fromUtf8(dateien.value(QStringLiteral("LIESMICH.txt")));
    QVERIFY(liesmich.contains(
        QStringLiteral("EXTF_Buchungsstapel.csv   Buchungsstapel im DATEV-Format (EXTF 700, "
                       "Formatversion 13)\n"
                       "Belegtransfer.zip         Belegbilder (PDF) mit document.xml für DATEV "
                       "Belegtransfer\n")));
    QVERIFY(liesmich.contains(QStringLiteral(
        "So wird importiert\n"
        "------------------\n"
        "Belegbilder und Buchungen kommen auf zwei Wegen zu DATEV, in dieser Folge:\n"
        "1. Belegbilder: DATEV Unternehmen Online → Belegtransfer → die Datei\n"
        "   Belegtransfer.zip hochladen, so wie sie ist (nicht entpacken).\n"
        "2. Buchungsstapel: DATEV Rechnungswesen → Bestand → Daten holen →\n"
        "   ASCII-Import → EXTF-Datei wählen. Buchungssatz und Belegbild\n"
        "   verknüpfen sich über den Beleglink (BEDI-Kennung in Spalte\n"
        "   „Beleglink\" der CSV, dieselbe GUID in document.xml).\n"
        "   Der Stapel ist bis zur Festschreibung änderbar.\n"
        "Die CSV-Datei nicht über Belegtransfer hochladen: Dort käme sie als Beleg\n"
        "an, nicht als Buchungen.\n\n")));
}

void TestDatevExport::fremdwaehrungWirdNichtGebucht() {
    Rechnung usd = rechnung(QStringLiteral("RE-2026-0030"), QDate(2026, 3, 2), {pos(5000, 1900)});
    usd.waehrung = QStringLiteral("USD");
    const Rechnung eur =
        rechnung(QStringLiteral("RE-2026-0031"), QDate(2026, 3, 3), {pos(1000, 1900)});
    // The function that makes the lines already refuses the foreign currency. The limits count
    // with the same function, so such an invoice takes up room for a document but none for
    // bookings.
    QVERIFY(datev_export::zeilenAus(usd, einstellungen()).isEmpty());
    const auto paket = datev_export::baueDatevPaket(pdfsFuer({usd, eur}), einstellungen(), kGebaut,
                                                    {usd, eur}, QStringLiteral("K"));
    // Both invoices count as handed over, but just one has a line. The difference is explained by
    // the open point and not by an error.
    QCOMPARE(paket.rechnungen, 2);
    QCOMPARE(paket.buchungszeilen, 1);
    // Compared as a complete list: both invoices have a PDF and all settings are filled, so
    // nothing else may be reported.
    QCOMPARE(paket.hinweise, QStringList{QStringLiteral(
                                 "RE-2026-0030: Rechnung in USD — bitte mit Tageskurs von Hand "
                                 "buchen.")});
    const auto dateien = entpacke(paket.zip);
    const QStringList zeilen =
        stapelzeilen(dateien.value(QStringLiteral("EXTF_Buchungsstapel.csv")));
    QCOMPARE(zeilen.size(), 3);
    QCOMPARE(unquote(felder(zeilen[2])[10]), QStringLiteral("RE-2026-0031"));
    // 10,00 at 19 % in euros. If the dollar invoice had slipped in, 59,50 would stand in the batch
    // as though it were a euro amount.
    QCOMPARE(felder(zeilen[2])[0], QStringLiteral("11,90"));
    QVERIFY(!zeilen.join(QLatin1Char('\n')).contains(QStringLiteral("RE-2026-0030")));
    // Its document still goes to Belegtransfer, for booking by hand.
    QStringList namen;
    for (const auto& [name, inhalt] : belegtransfer(paket.zip)) namen << name;
    QCOMPARE(namen, (QStringList{QStringLiteral("document.xml"), QStringLiteral("RE-2026-0030.pdf"),
                                 QStringLiteral("RE-2026-0031.pdf")}));
    QVERIFY(QString::fromUtf8(dateien.value(QStringLiteral("LIESMICH.txt")))
                .contains(QStringLiteral("Offene Punkte\n-------------\n* RE-2026-0030: Rechnung "
                                         "in USD — bitte mit Tageskurs von Hand buchen.\n")));
}

void TestDatevExport::documentXmlVerknuepftJedeBuchungMitIhremBeleg() {
    QList<Rechnung> liste = faelle();
    datev_export::PdfListe pdfs = pdfsFuer(liste);
    // Removes the PDF but leaves the invoice in the list. Its booking line has to remain, with an
    // empty link column, since a link to a document that is not delivered would lead nowhere.
    pdfs.removeAt(2);  // RE-2026-0003 without a PDF: no link, no document
    const auto paket =
        datev_export::baueDatevPaket(pdfs, einstellungen(), kGebaut, liste, QStringLiteral("K"));
    const auto dateien = entpacke(paket.zip);
    QMap<QString, QByteArray> belege;
    for (const auto& [name, inhalt] : belegtransfer(paket.zip)) belege.insert(name, inhalt);

    // The batch: invoice number → GUID of its link.
    QMap<QString, QString> linkJeNummer;
    const QStringList zeilen =
        stapelzeilen(dateien.value(QStringLiteral("EXTF_Buchungsstapel.csv")));
    for (int z = 2; z < zeilen.size(); ++z) {
        const QStringList f = felder(zeilen[z]);
        const QString nummer = unquote(f[10]);
        const QString link = unquote(f[19]);
        if (nummer == QStringLiteral("RE-2026-0003")) {
            QVERIFY(link.isEmpty());
            continue;
        }
        const auto m = QRegularExpression(QStringLiteral("^BEDI \"([0-9a-f-]{36})\"$")).match(link);
        QVERIFY2(m.hasMatch(), qPrintable(link));
        // Every line of one invoice carries the same link.
        QVERIFY(!linkJeNummer.contains(nummer) || linkJeNummer.value(nummer) == m.captured(1));
        // The first line of an invoice sets the GUID and further lines have to repeat it; the
        // check above compares before the value is overwritten. The invoice with two rates would
        // otherwise point to two documents.
        linkJeNummer.insert(nummer, m.captured(1));
    }
    // Eight invoices less the one without a PDF. The number is fixed here so that the comparison
    // with document.xml below cannot succeed with both sides empty.
    QCOMPARE(linkJeNummer.size(), 7);

    QDomDocument xml;
    // Parsed with namespaces, as the checks below compare local names and namespaces separately.
    // An element in the wrong namespace would look right by its tag alone.
    QVERIFY(xml.setContent(belege.value(QStringLiteral("document.xml")), true));
    const QString ns = QStringLiteral("http://xml.datev.de/bedi/tps/document/v06.0");
    const QString xsi = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
    const QDomElement archiv = xml.documentElement();
    QCOMPARE(archiv.namespaceURI(), ns);
    QCOMPARE(archiv.localName(), QStringLiteral("archive"));
    QCOMPARE(archiv.attribute(QStringLiteral("version")), QStringLiteral("6.0"));
    QCOMPARE(archiv.attributeNS(xsi, QStringLiteral("schemaLocation")),
             ns + QStringLiteral(" Document_v060.xsd"));
    QCOMPARE(archiv.firstChildElement().localName(), QStringLiteral("header"));
    QCOMPARE(archiv.firstChildElement().firstChildElement().text(),
             QStringLiteral("2026-03-05T14:07:09"));
    const QDomElement inhalt = archiv.firstChildElement().nextSiblingElement();
    QCOMPARE(inhalt.localName(), QStringLiteral("content"));

    QMap<QString, QString> dateiJeGuid;
    // Walks through all children of the content element and not just those called "document", so a
    // stray element of another kind is noticed too.
    for (QDomElement d = inhalt.firstChildElement(); !d.isNull(); d = d.nextSiblingElement()) {
        QCOMPARE(d.localName(), QStringLiteral("document"));
        QCOMPARE(d.namespaceURI(), ns);
        QCOMPARE(d.attribute(QStringLiteral("type")), QStringLiteral("2"));
        QCOMPARE(d.attribute(QStringLiteral("processID")), QStringLiteral("2"));
        // Only file extensions: nothing refers to a ledger data file the package lacks.
        QStringList dateienDesDokuments;
        for (QDomElement e = d.firstChildElement(QStringLiteral("extension")); !e.isNull();
             e = e.nextSiblingElement(QStringLiteral("extension"))) {
            QCOMPARE(e.attributeNS(xsi, QStringLiteral("type")), QStringLiteral("File"));
            QVERIFY(!e.hasAttribute(QStringLiteral("datafile")));
            QVERIFY(!e.hasChildNodes());
            dateienDesDokuments << e.attribute(QStringLiteral("name"));
        }
        // One file for each document. Together with the checks inside the loop this means that a
        // document consists of its PDF and refers to nothing else.
        QCOMPARE(dateienDesDokuments.size(), 1);
        QVERIFY(belege.contains(dateienDesDokuments.first()));
        const QDomElement ablage = d.firstChildElement(QStringLiteral("repository"));
        QCOMPARE(ablage.elementsByTagNameNS(ns, QStringLiteral("level")).size(), 3);
        dateiJeGuid.insert(d.attribute(QStringLiteral("guid")), dateienDesDokuments.first());
    }
    // Equal sizes, and each link found with its own file name below: together this makes it a
    // one-to-one match, with no document left over that no booking uses.
    QCOMPARE(dateiJeGuid.size(), linkJeNummer.size());
    for (auto it = linkJeNummer.cbegin(); it != linkJeNummer.cend(); ++it)
        QCOMPARE(dateiJeGuid.value(it.value()), it.key() + QStringLiteral(".pdf"));
    // Every PDF is in the package, unchanged.
    QCOMPARE(belege.value(QStringLiteral("RE-2026-0001.pdf")), pdfs.first().second);
    QVERIFY(!belege.contains(QStringLiteral("RE-2026-0003.pdf")));
}

void TestDatevExport::zweiJahreGebenZweiStapel() {
    // Built in January for invoices of December and January.
    const QDateTime januar(QDate(2026, 1, 8), QTime(9, 0));
    const QList<Rechnung> liste{
        rechnung(QStringLiteral("RE-2025-0099"), QDate(2025, 12, 30), {pos(1000, 1900)}),
        rechnung(QStringLiteral("RE-2026-0001"), QDate(2026, 1, 2), {pos(2000, 1900)}),
        rechnung(QStringLiteral("RE-2025-0098"), QDate(2025, 11, 3), {pos(3000, 1900)})};
    // The build day lies in January, but two of the invoices belong to the year before. What
    // decides about the batch is the invoice date, not the day of the export.
    const auto paket = datev_export::baueDatevPaket(pdfsFuer(liste), einstellungen(), januar, liste,
                                                    QStringLiteral("Kontivo 1/2026"));
    const auto dateien = entpacke(paket.zip);
    // As soon as there are several batches, each name carries its period. The plain name
    // disappears, so nobody takes one part for the whole.
    QVERIFY(!dateien.contains(QStringLiteral("EXTF_Buchungsstapel.csv")));
    // The period covers the earliest to the latest date although the invoices are not sorted:
    // RE-2025-0099 of December comes first and RE-2025-0098 of November last, yet the header
    // starts at 20251103.
    const struct {
        const char* datei;
        const char* wj;
        const char* von;
        const char* bis;
        QStringList nummern;
    } erwartet[] = {
        {"EXTF_Buchungsstapel_2025.csv",
         "20250101",
         "20251103",
         "20251230",
         {QStringLiteral("RE-2025-0099"), QStringLiteral("RE-2025-0098")}},
        {"EXTF_Buchungsstapel_2026.csv",
         "20260101",
         "20260102",
         "20260102",
         {QStringLiteral("RE-2026-0001")}},
    };
    for (const auto& e : erwartet) {
        const QStringList zeilen = stapelzeilen(dateien.value(QString::fromLatin1(e.datei)));
        QVERIFY2(!zeilen.isEmpty(), e.datei);
        const QStringList kopf = felder(zeilen[0]);
        QCOMPARE(kopf[12], QString::fromLatin1(e.wj));
        QCOMPARE(kopf[14], QString::fromLatin1(e.von));
        QCOMPARE(kopf[15], QString::fromLatin1(e.bis));
        QStringList nummern;
        // Within a batch the lines keep the order of the given list. Sorting by date or number
        // would turn the two invoices of 2025 round and fail the comparison.
        for (int z = 2; z < zeilen.size(); ++z) nummern << unquote(felder(zeilen[z])[10]);
        QCOMPARE(nummern, e.nummern);
    }
    QCOMPARE(paket.rechnungen, 3);
    const QString liesmich = QString::fromUtf8(dateien.value(QStringLiteral("LIESMICH.txt")));
    QVERIFY(liesmich.contains(
        QStringLiteral("EXTF_Buchungsstapel_2025.csv  Buchungsstapel 2025 im DATEV-Format")));
    QVERIFY(liesmich.contains(
        QStringLiteral("EXTF_Buchungsstapel_2026.csv  Buchungsstapel 2026 im DATEV-Format")));
}

void TestDatevExport::wirtschaftsjahrMitAbweichendemBeginn() {
    // A fiscal year from July: June and July 2025 lie in two fiscal years, December
    // 2025 and January 2026 in one fiscal year but two calendar years. DATEV takes
    // the year of a "Belegdatum" (day and month) from the header's date range, so
    // no batch may span the turn of a year.
    DatevEinstellungen e = einstellungen();
    // Of this setting just day and month matter. The year 2023 is replaced to suit the invoices:
    // 30 June 2025 lies in the year from 20240701, 1 July 2025 in the one from 20250701.
    e.wirtschaftsjahrBeginn = QStringLiteral("20230701");
    const QList<Rechnung> liste{
        rechnung(QStringLiteral("A-1"), QDate(2025, 6, 30), {pos(1000, 1900)}),
        rechnung(QStringLiteral("A-2"), QDate(2025, 7, 1), {pos(1000, 1900)}),
        rechnung(QStringLiteral("A-3"), QDate(2025, 12, 30), {pos(1000, 1900)}),
        rechnung(QStringLiteral("A-4"), QDate(2026, 1, 2), {pos(1000, 1900)})};
    const auto paket = datev_export::baueDatevPaket({}, e, kGebaut, liste, QStringLiteral("K"));
    const auto dateien = entpacke(paket.zip);
    // Two turns divide the four invoices: the new fiscal year on 1 July and the calendar year on 1
    // January. The second batch of 2025 adds its starting month to the name, or both would be
    // called EXTF_Buchungsstapel_2025.csv. The last two batches share a fiscal year and still stay
    // apart.
    const struct {
        const char* datei;
        const char* wj;
        const char* von;
        const char* bis;
    } erwartet[] = {
        {"EXTF_Buchungsstapel_2025.csv", "20240701", "20250630", "20250630"},
        {"EXTF_Buchungsstapel_2025_07.csv", "20250701", "20250701", "20251230"},
        {"EXTF_Buchungsstapel_2026.csv", "20250701", "20260102", "20260102"},
    };
    QStringList stapel;
    // Counts the batches by their prefix. The table above checks that the three expected ones
    // exist; this makes sure that there is no fourth.
    for (const QString& n : dateien.keys())
        if (n.startsWith(QStringLiteral("EXTF_"))) stapel << n;
    QCOMPARE(stapel.size(), 3);
    for (const auto& x : erwartet) {
        const QStringList zeilen = stapelzeilen(dateien.value(QString::fromLatin1(x.datei)));
        QVERIFY2(!zeilen.isEmpty(), x.datei);
        const QStringList kopf = felder(zeilen[0]);
        QCOMPARE(kopf[12], QString::fromLatin1(x.wj));
        QCOMPARE(kopf[14], QString::fromLatin1(x.von));
        QCOMPARE(kopf[15], QString::fromLatin1(x.bis));
        // The rule behind the split: a booking states day and month only, so the header's period
        // must not leave its year. Otherwise 0201 could be read as 2 January of either year.
        QCOMPARE(kopf[14].left(4), kopf[15].left(4));
    }
    QCOMPARE(paket.buchungszeilen, 4);
    const QString liesmich = QString::fromUtf8(dateien.value(QStringLiteral("LIESMICH.txt")));
    QVERIFY(liesmich.contains(
        QStringLiteral("EXTF_Buchungsstapel_2025_07.csv  Buchungsstapel 2025-07 im DATEV-Format")));

    // Nothing to book: the period starts at the later of fiscal-year start and 1 January.
    const QDateTime jan(QDate(2026, 1, 20), QTime(8, 0));
    const QStringList leer =
        stapelzeilen(entpacke(datev_export::baueDatevPaket({}, e, jan, {}, QStringLiteral("K")).zip)
                         .value(QStringLiteral("EXTF_Buchungsstapel.csv")));
    QVERIFY(!leer.isEmpty());
    // Built on 20 January 2026 with no invoices: the fiscal year began on 1 July 2025, but a
    // period from then would span two calendar years. It therefore runs from 1 January 2026 to the
    // build day.
    QCOMPARE(felder(leer[0])[12], QStringLiteral("20250701"));
    QCOMPARE(felder(leer[0])[14], QStringLiteral("20260101"));
    QCOMPARE(felder(leer[0])[15], QStringLiteral("20260120"));
}

void TestDatevExport::offenePunkteImLiesmich() {
    // Settings without the two office numbers. Just the debtor base is set, so that the account
    // numbers in the expected texts can be calculated.
    DatevEinstellungen leer;
    leer.debitorBasis = 10000;
    Rechnung ohne = rechnung(QStringLiteral("x"), QDate(2026, 3, 1), {pos(1000, 1900)});
    ohne.nummer.reset();
    Rechnung usd = rechnung(QStringLiteral("RE-2026-0010"), QDate(2026, 3, 2), {pos(1000, 1900)});
    usd.waehrung = QStringLiteral("USD");
    // The digits of KD-60000 added to the base 10000 give 70000, one above the last personal
    // account 69999. The line is written all the same and the account is reported, because the
    // office has to choose a fitting one.
    Rechnung weit = rechnung(QStringLiteral("RE-2026-0011"), QDate(2026, 3, 3), {pos(1000, 1900)},
                             kaeufer(QStringLiteral("Fern GmbH"), QStringLiteral("KD-60000")));
    // One invoice with three peculiarities: dots in the number, a letter outside Windows-1252 and
    // a line break in the name. The break has to go, as a batch ends its records with one.
    Rechnung polnisch = rechnung(QStringLiteral("RE.2026.12"), QDate(2026, 3, 4), {pos(1000, 1900)},
                                 kaeufer(QStringLiteral("Łukasz\nNowak")));
    const auto paket = datev_export::baueDatevPaket({}, leer, kGebaut, {ohne, usd, weit, polnisch},
                                                    QStringLiteral("Kontivo 3/2026"));
    const QStringList erwartet{
        QStringLiteral(
            "Berater- und Mandantennummer fehlen — die Kanzlei muss sie beim Import ergänzen."),
        QStringLiteral("Rechnungen ohne Nummer wurden übersprungen."),
        QStringLiteral("Ohne Belegbilder gibt es keine Verknüpfung in DATEV — der Stapel lässt "
                       "sich trotzdem importieren."),
        QStringLiteral("Zeichen, die der DATEV-Zeichensatz nicht kennt, wurden durch „?\" ersetzt: "
                       "RE.2026.12"),
        QStringLiteral("RE-2026-0010: Rechnung in USD — bitte mit Tageskurs von Hand buchen."),
        QStringLiteral("Debitorenkonto außerhalb von 10000 bis 69999, bitte im Stapel anpassen: "
                       "RE-2026-0011 (70000)"),
        QStringLiteral("Rechnungsnummer im Belegfeld 1 angepasst (DATEV erlaubt dort nur "
                       "Buchstaben, Ziffern und _ $ % - /): RE.2026.12 → RE_2026_12"),
    };
    // The order is part of the expectation: general points about the settings and images come
    // first, then those about particular invoices. The read-me prints them in the same order,
    // which is checked below.
    QCOMPARE(paket.hinweise, erwartet);
    // The invoice without a number is left out entirely and not counted. The one in dollars
    // counts, although it has no line.
    QCOMPARE(paket.rechnungen, 3);
    const auto dateien = entpacke(paket.zip);
    // Without images the Belegtransfer archive is left out altogether, instead of being delivered
    // with an empty document.xml.
    QCOMPARE(reihenfolge(paket.zip), (QStringList{QStringLiteral("EXTF_Buchungsstapel.csv"),
                                                  QStringLiteral("LIESMICH.txt")}));
    const QString liesmich = QString::fromUtf8(dateien.value(QStringLiteral("LIESMICH.txt")));
    QString punkte = QStringLiteral("\nOffene Punkte\n-------------\n");
    for (const QString& h : erwartet) punkte += QStringLiteral("* ") + h + QLatin1Char('\n');
    QVERIFY(liesmich.contains(punkte));
    QVERIFY(liesmich.contains(
        QStringLiteral("Berater/Mandant: (nicht angegeben) / (nicht angegeben)\n")));
    // The line break in the name became a blank; the USD invoice has no line.
    const QStringList zeilen =
        stapelzeilen(dateien.value(QStringLiteral("EXTF_Buchungsstapel.csv")));
    // Header, column names and two bookings. The invoice without a number and the one in dollars
    // add none, so the remaining two stand at index 2 and 3 in the order of the list.
    QCOMPARE(zeilen.size(), 4);
    QCOMPARE(unquote(felder(zeilen[3])[13]), QStringLiteral("?ukasz Nowak"));
    QCOMPARE(unquote(felder(zeilen[2])[10]), QStringLiteral("RE-2026-0011"));
    QCOMPARE(felder(zeilen[2])[0], QStringLiteral("11,90"));
    // An absent number leaves its field empty and without quotes, as it is a numeric field. The
    // position is kept, so the later header fields do not move.
    QCOMPARE(felder(zeilen[0])[10], QString());
}

void TestDatevExport::nummernMitAnderenZeichenBleibenDraussen() {
    // A semicolon in a typed number would shift every later header field.
    DatevEinstellungen e = einstellungen();
    // The number cannot be quoted, since DATEV's rule for the field allows digits alone. Written
    // as typed, "29;098" would split into two fields.
    e.beraternummer = QStringLiteral("29;098");
    const auto paket = datev_export::baueDatevPaket({}, e, kGebaut, {}, QStringLiteral("K"));
    // The single open point names the number concerned; the client number is sound and not
    // mentioned. The note about missing images is absent too, as there is no invoice that could
    // have one.
    QCOMPARE(paket.hinweise,
             QStringList{QStringLiteral("Beraternummer besteht nicht nur aus Ziffern und fehlt im "
                                        "Stapel — die Kanzlei muss sie beim Import ergänzen.")});
    const QStringList kopf = felder(
        stapelzeilen(entpacke(paket.zip).value(QStringLiteral("EXTF_Buchungsstapel.csv")))[0]);
    // 31 fields, and the client number at its usual index 11: the refused number left a gap in its
    // own field and moved nothing.
    QCOMPARE(kopf.size(), 31);
    QCOMPARE(kopf[10], QString());
    QCOMPARE(kopf[11], QStringLiteral("55003"));

    // Letters of the label that Windows-1252 lacks must not arrive as "?", which
    // DATEV's label rule refuses; "ó" exists in it and stays.
    const auto polnisch = datev_export::baueDatevPaket({}, einstellungen(), kGebaut, {},
                                                       QStringLiteral("Łódź 3/2026"));
    const QString bezeichnung = felder(stapelzeilen(
        entpacke(polnisch.zip).value(QStringLiteral("EXTF_Buchungsstapel.csv")))[0])[16];
    // "Ł" becomes a blank and falls away at the start, "ź" becomes a blank next to the one already
    // there. That is why two blanks stand before the month.
    QCOMPARE(bezeichnung, QStringLiteral("\"ód  3/2026\""));
    QVERIFY(passt(kKopfRegeln[16].second, bezeichnung));
}

void TestDatevExport::leererExport() {
    const auto paket = datev_export::baueDatevPaket({}, einstellungen(), kGebaut, {},
                                                    QStringLiteral("Kontivo 3/2026"));
    // Without invoices there is nothing to report. The note about missing images would make no
    // sense here and has to depend on whether there are invoices.
    QVERIFY(paket.hinweise.isEmpty());
    QCOMPARE(reihenfolge(paket.zip), (QStringList{QStringLiteral("EXTF_Buchungsstapel.csv"),
                                                  QStringLiteral("LIESMICH.txt")}));
    const auto dateien = entpacke(paket.zip);
    const QStringList zeilen =
        stapelzeilen(dateien.value(QStringLiteral("EXTF_Buchungsstapel.csv")));
    // The batch still exists, with header and column names. An empty export can then be opened and
    // checked just like a full one.
    QCOMPARE(zeilen.size(), 2);
    const QStringList kopf = felder(zeilen[0]);
    // With no invoice dates to go by, the period runs from the start of the year to the build day,
    // so both header fields still hold dates that satisfy DATEV's rules.
    QCOMPARE(kopf[14], QStringLiteral("20260101"));
    QCOMPARE(kopf[15], QStringLiteral("20260305"));
    // The whole read-me of an empty export.
    const QString erwartet = QStringLiteral(
        "Kontivo – Übergabe an die Kanzlei\n"
        "=====================================\n"
        "Erstellt am 05.03.2026\n"
        "\n"
        "Inhalt\n"
        "------\n"
        "EXTF_Buchungsstapel.csv   Buchungsstapel im DATEV-Format (EXTF 700, Formatversion 13)\n"
        "\n"
        "Umfang: 0 Rechnungen, 0 Buchungszeilen\n"
        "Kontenrahmen: SKR 03\n"
        "Berater/Mandant: 29098 / 55003\n"
        "\n"
        "So wird importiert\n"
        "------------------\n"
        "Buchungsstapel: DATEV Rechnungswesen → Bestand → Daten holen →\n"
        "ASCII-Import → EXTF-Datei wählen. Der Stapel ist bis zur\n"
        "Festschreibung änderbar.\n"
        "\n"
        "Buchungsregeln\n"
        "--------------\n"
        "* Je Rechnung und Steuersatz eine Zeile: Debitor gegen Erlöskonto,\n"
        "  Bruttobetrag. Soll/Haben folgt dem Betrag: positiv S, negativ H\n"
        "  (Storno und Gutschrift H, eine Korrektur, die den Betrag erhöht, S).\n"
        "* Erlöskonten: 19 % 8400, 7 % 8300, 0 % 8290 (Erlöse 0 % USt), Reverse Charge\n"
        "  EU 8336, Inland 8337, innergemeinschaftliche Lieferung 8125, Ausfuhr 8120,\n"
        "  Drittland nicht steuerbar 8338, Kleinunternehmer 8195. Eine Zeile ohne\n"
        "  Umsatzsteuer steht nie auf einem Konto mit 19- oder 7-%-Automatik.\n"
        "* Leistungsdatum: Lieferdatum oder Ende des Leistungszeitraums; „Datum\n"
        "  Zuord. Steuerperiode\" dasselbe, bei Storno und Korrektur deren Datum.\n"
        "  Liegt es nach dem Rechnungsdatum, bleiben beide leer (DATEV nimmt es\n"
        "  so nicht an); die Rechnung steht dann unter „Offene Punkte\".\n"
        "* Debitor: 10000 + Ziffern der Kundennummer (KD-0007 → 10007). Käufer ohne\n"
        "  Kundennummer buchen auf den Sammeldebitor 10000, den keine Kundennummer\n"
        "  ergibt.\n"
        "* Anzahlungsrechnung: Debitor an 1593 (Verrechnungskonto erhaltene\n"
        "  Anzahlungen bei Buchung über Debitorenkonto, ohne Umsatzsteuer). Bei\n"
        "  Zahlungseingang 1593 an das Anzahlungskonto ihres Steuersatzes umbuchen,\n"
        "  bei mehreren Steuersätzen je Satz: 19 % 1718, 7 % 1711, 0 % 1714, ohne USt\n"
        "  1710. So entsteht die Umsatzsteuer im Monat der Zahlung.\n"
        "* Schlussrechnung: Debitor an Erlöskonto über den vollen Betrag; jede\n"
        "  verrechnete Anzahlung je Steuersatz ihrer Anzahlungsrechnung eine\n"
        "  Zeile: Anzahlungskonto dieses Satzes (wie oben) an Debitor.\n"
        "* Belegfeld 1: die Rechnungsnummer, über 36 Zeichen ihr Ende (bei gleichen\n"
        "  Enden der Anfang mit Prüfkürzel).\n"
        "* Beleglink: eine GUID je Rechnung aus Nummer und Prüfsumme, bei jedem\n"
        "  Export gleich – Belegbilder kommen nicht doppelt an.\n"
        "\n"
        "Bitte beachten\n"
        "--------------\n"
        "* Jeder Export enthält alle Rechnungen, die bis zu seiner Erstellung\n"
        "  ausgestellt wurden, auch die schon übergebenen. Bitte nur die Zeilen\n"
        "  des neuen Zeitraums importieren, sonst stehen frühere Rechnungen\n"
        "  doppelt im Bestand.\n"
        "* Die Erlöskonten sind ein VORSCHLAG, abgeleitet aus dem Steuerfall der\n"
        "  jeweiligen Rechnung. Bitte vor der Festschreibung prüfen.\n"
        "* Auf Automatikkonten wurde bewusst KEIN BU-Schlüssel gesetzt, damit die\n"
        "  Umsatzsteuer-Automatik greift.\n"
        "* Weichen die Debitoren von Ihrem Bestand ab, bitte im Stapel anpassen\n"
        "  oder die Kundennummern in Kontivo angleichen.\n"
        "* Aufbewahrungspflichtiges Original ist die XML-Datei, nicht das PDF.\n"
        "\n"
        "Erstellt mit Kontivo – https://www.kontivo.de · ein Werkzeug von Varneholt\n");
    // The text is compared as a whole, so every change of wording, account or line break in the
    // read-me has to be repeated here. It also guards sections left out on purpose: no
    // Belegtransfer entry, no open points and the short import instructions.
    QCOMPARE(QString::fromUtf8(dateien.value(QStringLiteral("LIESMICH.txt"))), erwartet);
}

void TestDatevExport::zeichensatzIstWindows1252() {
    // Every character Windows-1252 holds round-trips through Qt's own decoder.
    QString alle;
    // Starts at the blank and goes through all single bytes. The control characters below are left
    // out, since they have no place in a field of the batch.
    for (int b = 0x20; b <= 0xFF; ++b) {
        const QString c = ausCp1252(QByteArray(1, char(b)));
        // Some bytes of the code page are not assigned. A decoder may give the replacement
        // character for them or pass them on as a control character of the same value, as for
        // 0x81. Both are left out; what remains in that range are real characters such as € at
        // 0x80.
        if (c.size() == 1 && c[0] != QChar(0xFFFD) &&
            !(b >= 0x80 && b < 0xA0 && c[0].unicode() < 0x100))
            alle += c;
    }
    bool verlustig = false;
    const QByteArray bytes = datev_export::alsWindows1252(alle, &verlustig);
    QVERIFY(!verlustig);
    QCOMPARE(ausCp1252(bytes), alle);
    // Literal bytes as a second check, independent of Qt's decoder: € is 0x80 and Š is 0x8A. In
    // Latin-1 these characters do not exist, so a mix-up of the two character sets would show.
    QCOMPARE(datev_export::alsWindows1252(QStringLiteral("€Š")), QByteArray("\x80\x8A"));
    QCOMPARE(datev_export::alsWindows1252(QStringLiteral("Ł😀x"), &verlustig), QByteArray("??x"));
    QVERIFY(verlustig);
}

void TestDatevExport::erloeskonten_data() {
    // The rows stream plain literals; QtTest stores those as QString, so the columns have to be
    // declared with that type and not as const char*.
    QTest::addColumn<QString>("kat");
    QTest::addColumn<int>("satz");
    QTest::addColumn<modell::Steuerfall>("fall");
    QTest::addColumn<QString>("skr03");
    QTest::addColumn<QString>("skr04");
    const auto inland = modell::Steuerfall::inland;
    const auto euRc = modell::Steuerfall::euRc;
    QTest::newRow("19 %") << "S" << 1900 << inland << "8400"
                          << "4400";
    QTest::newRow("7 %") << "S" << 700 << inland << "8300"
                         << "4300";
    QTest::newRow("Reverse Charge EU") << "AE" << 0 << euRc << "8336"
                                       << "4336";
    QTest::newRow("Reverse Charge im Inland") << "AE" << 0 << inland << "8337"
                                              << "4337";
    QTest::newRow("innergemeinschaftlich") << "K" << 0 << inland << "8125"
                                           << "4125";
    QTest::newRow("Ausfuhr") << "G" << 0 << modell::Steuerfall::drittland << "8120"
                             << "4120";
    QTest::newRow("nicht steuerbar") << "O" << 0 << modell::Steuerfall::drittland << "8338"
                                     << "4338";
    QTest::newRow("steuerfrei") << "E" << 0 << inland << "8195"
                                << "4185";
    // The category decides before the rate: AE with a rate of 7 % still goes to 8337. Looking at
    // the rate first would pick 8300 and let its automatic function declare VAT that the buyer
    // owes.
    QTest::newRow("Kategorie vor Satz") << "AE" << 700 << inland << "8337"
                                        << "4337";
    // The reverse: the tax case of the invoice does not override a taxable position. A line with
    // 19 % in a reverse-charge invoice keeps its account 8400, because its VAT is really charged.
    QTest::newRow("Satz in EU-Rechnung") << "S" << 1900 << euRc << "8400"
                                         << "4400";
    // A taxable line without VAT never goes to an account with 19 % or 7 % automatic.
    QTest::newRow("0 % im Inland") << "S" << 0 << inland << "8290"
                                   << "4290";
    QTest::newRow("0 % als Kategorie Z") << "Z" << 0 << inland << "8290"
                                         << "4290";
    // 16 % has no account of its own in the export and falls back to 8200 or 4200. It must not end
    // on 8400, which would take out VAT at 19 %.
    QTest::newRow("Satz ohne eigenes Konto") << "S" << 1600 << inland << "8200"
                                             << "4200";
}

void TestDatevExport::erloeskonten() {
    QFETCH(QString, kat);
    QFETCH(int, satz);
    QFETCH(modell::Steuerfall, fall);
    QFETCH(QString, skr03);
    QFETCH(QString, skr04);
    // The same inputs go through both charts, so each row checks that the two columns of the
    // account table belong together.
    QCOMPARE(datev_export::erloeskonto(Kontenrahmen::skr03, satz, kat, fall), skr03);
    QCOMPARE(datev_export::erloeskonto(Kontenrahmen::skr04, satz, kat, fall), skr04);
}

void TestDatevExport::debitoren_data() {
    QTest::addColumn<std::optional<QString>>("kennung");
    // The values are written as qint64(10000) because the type has to agree with the column; a
    // plain literal would be an int and QtTest would refuse it.
    QTest::addColumn<qint64>("basis");
    QTest::addColumn<QString>("konto");
    // The digits are read as a number, so leading zeros vanish: 0042 is 42, and 10000 + 42 gives
    // 10042.
    QTest::newRow("KD-0042") << std::optional<QString>(QStringLiteral("KD-0042")) << qint64(10000)
                             << "10042";
    // Buyers without a customer number share the collective debtor, the base,
    // which no customer number's digits produce: KD-0001 keeps its own.
    QTest::newRow("keine Kundennummer") << std::optional<QString>() << qint64(10000) << "10000";
    QTest::newRow("KD-0001") << std::optional<QString>(QStringLiteral("KD-0001")) << qint64(10000)
                             << "10001";
    // No digits means no number to add. The buyer lands on the base itself and shares it with
    // those who have no customer number at all.
    QTest::newRow("ohne Ziffern") << std::optional<QString>(QStringLiteral("ABC")) << qint64(10000)
                                  << "10000";
    // Digits are present but amount to 0, which again gives the base. A customer number of zeros
    // therefore has no debtor of its own.
    QTest::newRow("nur Nullen") << std::optional<QString>(QStringLiteral("KD-0000"))
                                << qint64(10000) << "10000";
    // Just the first run of digits counts: 12 from "A12-B99", not 1299 or 99. The different base
    // shows that it is added and not fixed at 10000.
    QTest::newRow("erste Ziffernfolge")
        << std::optional<QString>(QStringLiteral("A12-B99")) << qint64(20000) << "20012";
    // The digits exceed a 64-bit number. The failed conversion has to end on the collective debtor
    // and not on some overflowed account.
    QTest::newRow("zu groß") << std::optional<QString>(QStringLiteral("K99999999999999999999"))
                             << qint64(10000) << "10000";
}

void TestDatevExport::debitoren() {
    QFETCH(std::optional<QString>, kennung);
    QFETCH(qint64, basis);
    QFETCH(QString, konto);
    QCOMPARE(datev_export::debitorAus(kennung, basis), konto);
}

void TestDatevExport::guidFolgtDerAbgelegtenRechnung() {
    // RFC 4122's name-based UUID, checked against the published example of the
    // DNS namespace (as Python's uuid.uuid5 gives it).
    QCOMPARE(datev_export::uuid5(QByteArray::fromHex("6ba7b8109dad11d180b400c04fd430c8"),
                                 QByteArrayLiteral("www.example.com")),
             QStringLiteral("2ed6657d-e927-568b-95e1-2665a8aea6a2"));
    // 64 characters as in a real SHA-256 in hexadecimal, but easy to recognise. Number and
    // checksum are the same as in case 5 of regelfall, so the GUID equals the one written out in
    // that expected line.
    const QString sha = QString(32, QLatin1Char('a')) + QString(32, QLatin1Char('b'));
    const QString guid = datev_export::belegGuid(QStringLiteral("RE-2026-0040"), sha);
    QVERIFY(
        QRegularExpression(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-5[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
            .match(guid)
            .hasMatch());
    QCOMPARE(datev_export::belegGuid(QStringLiteral("RE-2026-0040"), sha), guid);
    // Another number or another archived file is another document.
    QVERIFY(datev_export::belegGuid(QStringLiteral("RE-2026-0041"), sha) != guid);
    // The checksum enters as text and is not normalised, so capitals give another GUID. Whoever
    // stores checksums has to keep to one spelling, or documents already handed over would arrive
    // a second time.
    QVERIFY(datev_export::belegGuid(QStringLiteral("RE-2026-0040"), sha.toUpper()) != guid);

    // Two exports of the same archive, on different days, link the same GUIDs in
    // the batch and in document.xml.
    QList<Rechnung> liste = faelle();
    // Gives each invoice a checksum of its own, as an archived one would have. It is derived from
    // the number, so it is the same in every run.
    for (Rechnung& r : liste)
        r.sha256 = QString::fromLatin1(
            QCryptographicHash::hash(r.nummer->toUtf8(), QCryptographicHash::Sha256).toHex());
    // Returns everything that carries a GUID as text: number and link of each booking line, then
    // the lines of document.xml that contain a guid attribute. The list is captured by reference
    // and already has its checksums at this point.
    const auto guids = [&](const QDateTime& zeit) {
        const auto paket = datev_export::baueDatevPaket(pdfsFuer(liste), einstellungen(), zeit,
                                                        liste, QStringLiteral("K"));
        QStringList aus;
        for (const QString& z :
             stapelzeilen(entpacke(paket.zip).value(QStringLiteral("EXTF_Buchungsstapel.csv")))
                 .mid(2))
            aus << unquote(felder(z)[10]) + QLatin1Char(' ') + unquote(felder(z)[19]);
        aus << QString::fromUtf8(belegtransfer(paket.zip).first().second)
                   .split(QLatin1Char('\n'))
                   .filter(QStringLiteral("guid="));
        return aus;
    };
    const QStringList erste = guids(kGebaut);
    // 11 booking lines and 8 documents. The count makes sure that both sources were found; two
    // empty lists would also be equal. It relies on document.xml placing each guid on a line of
    // its own.
    QCOMPARE(erste.size(), 11 + 8);  // booking lines, then documents
    // Only the build time differs between the two calls. If it entered the GUID, Belegtransfer
    // would take the same images for new ones on the next export.
    QCOMPARE(guids(kGebaut.addDays(40)), erste);
    QVERIFY(erste.first().endsWith(
        QStringLiteral("BEDI \"%1\"")
            .arg(datev_export::belegGuid(*liste.first().nummer, *liste.first().sha256))));
}

void TestDatevExport::nummernWerdenZuSicherenDateinamen() {
    // With its slashes and dots the number would lead out of the target folder if it were used as
    // a path when unpacking.
    Rechnung r = rechnung(QStringLiteral("../RE/1"), QDate(2026, 3, 2), {pos(1000, 1900)});
    const auto paket =
        datev_export::baueDatevPaket({{QStringLiteral("../RE/1"), QByteArray("%PDF-1.4")}},
                                     einstellungen(), kGebaut, {r}, QStringLiteral("K"));
    // Collects the names of both archives, the outer and the inner, since either may be unpacked
    // to disk.
    QStringList namen = reihenfolge(paket.zip);
    QMap<QString, QByteArray> belege;
    for (const auto& [name, inhalt] : belegtransfer(paket.zip)) {
        namen << name;
        belege.insert(name, inhalt);
    }
    for (const QString& n : namen)
        QVERIFY2(!n.contains(QLatin1Char('/')) && !n.contains(QLatin1Char('\\')), qPrintable(n));
    // The slashes become underscores and the dots remain, as they are harmless without a
    // separator. document.xml has to name the very same file, or Belegtransfer could not match
    // image and entry.
    QVERIFY(belege.contains(QStringLiteral(".._RE_1.pdf")));
    QVERIFY(QString::fromUtf8(belege.value(QStringLiteral("document.xml")))
                .contains(QStringLiteral("name=\".._RE_1.pdf\"")));
}

void TestDatevExport::einstellungenAlsJson() {
    DatevEinstellungen e = einstellungen(Kontenrahmen::skr04);
    e.wirtschaftsjahrBeginn = QStringLiteral("20250701");
    e.debitorBasis = 20000;
    // Compared as text, so the order of the keys and their spelling are fixed too. The chart is
    // stored by name and the base as a number, not as text.
    QCOMPARE(
        QString::fromUtf8(speicher::kompakt(e.toJson())),
        QStringLiteral(
            "{\"beraternummer\":\"29098\",\"mandantennummer\":\"55003\",\"wirtschaftsjahrBeginn\":"
            "\"20250701\",\"rahmen\":\"skr04\",\"debitorBasis\":20000}"));
    QCOMPARE(DatevEinstellungen::vonJson(e.toJson()), e);
    // An unknown chart and an explicit null both count as not set and give the defaults. Settings
    // from another source can then be opened without an error.
    QCOMPARE(DatevEinstellungen::vonJson(
                 speicher::leseObjekt("{\"rahmen\":\"skr99\",\"beraternummer\":null}")),
             DatevEinstellungen{});
    // A value of the wrong type is treated differently from an unknown or absent one: it is
    // refused. Turning the number 1 into text silently would hide a damaged file. The same holds
    // for the base given as text below.
    QVERIFY_THROWS_EXCEPTION(
        speicher::Lesefehler,
        DatevEinstellungen::vonJson(speicher::leseObjekt("{\"beraternummer\":1}")));
    QVERIFY_THROWS_EXCEPTION(
        speicher::Lesefehler,
        DatevEinstellungen::vonJson(speicher::leseObjekt("{\"debitorBasis\":\"1\"}")));
    // Fresh settings lack the office numbers and are incomplete; with both filled they are
    // complete.
    QVERIFY(!DatevEinstellungen{}.vollstaendig());
    QVERIFY(e.vollstaendig());
}

void TestDatevExport::grenzenTeilenDieRechnungen_data() {
    QTest::addColumn<QList<int>>("zeilenJe");  // booking lines of each invoice; -1: no number
    QTest::addColumn<bool>("mitPdfs");
    QTest::addColumn<int>("belege");
    QTest::addColumn<int>("buchungen");
    QTest::addColumn<QList<int>>("laeufe");  // invoices per run

    // Exactly at both limits: three documents of three and 1 + 2 + 1 = 4 bookings of four. One run
    // is expected, so reaching a limit is still allowed.
    QTest::newRow("innerhalb") << QList<int>{1, 2, 1} << true << 3 << 4 << QList<int>{3};
    // The limit of 100 bookings has no effect, so documents alone divide the five invoices, two in
    // each run and the rest in the last.
    QTest::newRow("belege voll") << QList<int>{1, 1, 1, 1, 1} << true << 2 << 100
                                 << QList<int>{2, 2, 1};
    // An invoice is not divided. The first run stops at 2, because the next invoice would make 4
    // of 3; then 2 + 1 and 1 + 2 fill the limit exactly. The order of the invoices is kept, even
    // though another order might pack more tightly.
    QTest::newRow("buchungen voll")
        << QList<int>{2, 2, 1, 1, 2} << true << 100 << 3 << QList<int>{1, 2, 2};
    // Without images no document.xml is written, so only the bookings count.
    QTest::newRow("ohne belege") << QList<int>{1, 1, 1} << false << 1 << 100 << QList<int>{3};
    // Three invoices without lines would fit one booking without end, but their images still
    // count. With two documents per run the third needs a new one.
    QTest::newRow("null zeilen zählen als beleg")
        << QList<int>{0, 0, 0} << true << 2 << 1 << QList<int>{2, 1};
    // The invoice without a number takes no room and goes into the first run, where the note about
    // skipped invoices appears. The runs are therefore 2, 1, 1, although it stands third in the
    // list.
    QTest::newRow("ohne nummer im ersten")
        << QList<int>{1, 1, -1, 1} << true << 1 << 100 << QList<int>{2, 1, 1};
}

void TestDatevExport::grenzenTeilenDieRechnungen() {
    QFETCH(QList<int>, zeilenJe);
    QFETCH(bool, mitPdfs);
    QFETCH(int, belege);
    QFETCH(int, buchungen);
    QFETCH(QList<int>, laeufe);
    QList<Rechnung> liste;
    datev_export::PdfListe pdfs;
    for (int i = 0; i < zeilenJe.size(); ++i) {
        QList<modell::Position> pos_;
        // 11,90 and -11,90 at the same rate cancel out and leave no line. That is the way to an
        // invoice with an image but without bookings.
        if (zeilenJe[i] == 0) pos_ << pos(1000, 1900) << pos(-1000, 1900);  // nets to nothing
        if (zeilenJe[i] == -1) pos_ << pos(1000, 1900);
        if (zeilenJe[i] >= 1) pos_ << pos(1000, 1900);
        if (zeilenJe[i] == 2) pos_ << pos(500, 700);
        // Zero-filled to four digits, so the first invoice is RE-2026-0001. The numbers stay
        // within DATEV's rules and raise no open points of their own.
        Rechnung r = rechnung(QStringLiteral("RE-2026-%1").arg(i + 1, 4, 10, QLatin1Char('0')),
                              QDate(2026, 3, 2), pos_);
        if (zeilenJe[i] == -1) r.nummer.reset();
        // Checks that the built invoice really has the number of lines its row promises. The
        // exception shows that zeilenAus gives a line even without an invoice number; leaving such
        // invoices out happens when the package is built.
        QCOMPARE(datev_export::zeilenAus(r, einstellungen()).size(),
                 zeilenJe[i] == -1 ? 1 : zeilenJe[i]);
        // An invoice without a number gets no PDF, since images are matched by number.
        if (mitPdfs && r.nummer) pdfs.append({*r.nummer, QByteArray("%PDF-1.4")});
        liste << r;
    }
    const datev_export::Grenzen grenzen{belege, buchungen};
    // The division is tested by itself first, then below through the packages. Both get the same
    // limits, so their numbers of runs have to agree.
    const auto teile = datev_export::teileNachGrenzen(pdfs, einstellungen(), liste, grenzen);
    QList<int> groessen;
    QList<Rechnung> wieder;
    for (const auto& t : teile) {
        groessen << int(t.size());
        wieder << t;
    }
    QCOMPARE(groessen, laeufe);
    // Together with the sizes of the runs this shows that no invoice was dropped. The one without
    // a number is included, although it is not booked later.
    QCOMPARE(wieder.size(), liste.size());  // every invoice in exactly one run

    // One run keeps the single package as it always was; several get their part in the label.
    const auto pakete = datev_export::baueDatevPakete(pdfs, einstellungen(), kGebaut, liste,
                                                      QStringLiteral("Kontivo 3/2026"), grenzen);
    QCOMPARE(pakete.size(), laeufe.size());
    for (qsizetype k = 0; k < pakete.size(); ++k) {
        const QStringList zeilen =
            stapelzeilen(entpacke(pakete[k].zip).value(QStringLiteral("EXTF_Buchungsstapel.csv")));
        QVERIFY(zeilen.size() >= 2);
        // The parts keep the counts of the single package: what each package reports is what its
        // own batch contains, not the total of all.
        QCOMPARE(zeilen.size() - 2, pakete[k].buchungszeilen);
        QVERIFY(pakete[k].buchungszeilen <= buchungen);
        const QString label = unquote(felder(zeilen.first())[16]);
        // With three parts the labels end in "Teil 1/3" to "Teil 3/3". A single package keeps the
        // plain label, so nobody looks for a second part.
        QCOMPARE(label,
                 pakete.size() == 1
                     ? QStringLiteral("Kontivo 3/2026")
                     : QStringLiteral("Kontivo 3/2026 Teil %1/%2").arg(k + 1).arg(pakete.size()));
        const auto innen = belegtransfer(pakete[k].zip);
        // One more than the limit because document.xml is an entry too. Without images the list is
        // empty and the comparison holds as well.
        QVERIFY(innen.size() <= belege + 1);
    }
}

void TestDatevExport::fuenftausendRechnungenGebenZweiPakete() {
    QList<Rechnung> liste;
    datev_export::PdfListe pdfs;
    for (int i = 1; i <= 5000; ++i) {
        // The remainder keeps all dates between 1 January and 31 December 2026. A date in another
        // year would split the batch and change the file names expected below.
        liste << rechnung(QStringLiteral("RE-2026-%1").arg(i, 5, 10, QLatin1Char('0')),
                          QDate(2026, 1, 1).addDays(i % 365), {pos(1000 + i, 1900)});
        // Each PDF carries its own number in its content, unlike the common one from pdfsFuer. An
        // image packed under the wrong name can then be noticed.
        pdfs.append({*liste.last().nummer, QByteArray("%PDF-1.4 ") + QByteArray::number(i)});
    }
    // No limits are given, so the default ones apply. 5000 documents are one more than the 4999
    // allowed per package, which makes a second package necessary.
    const auto pakete = datev_export::baueDatevPakete(pdfs, einstellungen(), kGebaut, liste,
                                                      QStringLiteral("Kontivo 3/2026"));
    QCOMPARE(pakete.size(), 2);

    // Each package opens and is complete: batch, Belegtransfer, read-me; together they
    // book every invoice once and carry its image once.
    QMap<QString, int> gebucht, abgebildet;
    int rechnungen = 0;
    for (const datev_export::DatevPaket& p : pakete) {
        QCOMPARE(reihenfolge(p.zip), (QStringList{QStringLiteral("EXTF_Buchungsstapel.csv"),
                                                  QStringLiteral("Belegtransfer.zip"),
                                                  QStringLiteral("LIESMICH.txt")}));
        rechnungen += p.rechnungen;
        const QStringList zeilen =
            stapelzeilen(entpacke(p.zip).value(QStringLiteral("EXTF_Buchungsstapel.csv")));
        for (int z = 2; z < zeilen.size(); ++z) ++gebucht[unquote(felder(zeilen[z])[10])];
        const auto innen = belegtransfer(p.zip);
        QDomDocument xml;
        QVERIFY(xml.setContent(innen.first().second, true));
        const int dokumente =
            xml.documentElement()
                .elementsByTagNameNS(QStringLiteral("http://xml.datev.de/bedi/tps/document/v06.0"),
                                     QStringLiteral("document"))
                .size();
        QVERIFY(dokumente <= 4999);
        // Each listed document has its file and no file is unlisted; the one additional entry is
        // document.xml itself.
        QCOMPARE(innen.size(), dokumente + 1);
        for (qsizetype i = 1; i < innen.size(); ++i) {
            // The file name without ".pdf" is the invoice number. Its last five digits lead back
            // to the counter in the content: RE-2026-00042 has to hold the PDF ending in 42.
            const QString nummer = innen[i].first.chopped(4);
            ++abgebildet[nummer];
            QCOMPARE(innen[i].second,
                     QByteArray("%PDF-1.4 ") + QByteArray::number(nummer.right(5).toInt()));
        }
    }
    QCOMPARE(rechnungen, 5000);
    QCOMPARE(gebucht.size(), 5000);
    QCOMPARE(abgebildet.size(), 5000);
    // Sizes of 5000 alone would allow duplicates. Each invoice has a single rate, so one booking
    // line for each is exact.
    for (const QString& n : gebucht.keys()) QCOMPARE(gebucht.value(n), 1);
    for (const QString& n : abgebildet.keys()) QCOMPARE(abgebildet.value(n), 1);
}

void TestDatevExport::buchungsregeln_data() {
    // Each rule of the read-me, with the exact lines of the batch it gives for
    // the invoice whose "Belegfeld 1" is named.
    QTest::addColumn<int>("fall");
    QTest::addColumn<Kontenrahmen>("rahmen");
    QTest::addColumn<QString>("feld");
    QTest::addColumn<QStringList>("erwartet");
    const auto skr03 = Kontenrahmen::skr03;
    const auto skr04 = Kontenrahmen::skr04;
    // The part after the gap begins with column 114: "0" for the batch staying changeable, date of
    // supply, tax period and due date. Without a date of its own the supply falls on the invoice
    // date, 11032026, and the 14 days lead to 25032026.
    QTest::newRow("0 % im Inland ohne Umsatzsteuer-Automatik")
        << 0 << skr03 << QStringLiteral("RE-2026-0002")
        << QStringList{csvZeile(
               QStringLiteral(
                   R"(200,00;"S";"EUR";;;;10007;8290;;1103;"RE-2026-0002";;;"Kunde AG";;;;;;)"),
               QStringLiteral("0;11032026;11032026;25032026;;;;;;;;"))};
    QTest::newRow("0 % im Inland SKR 04")
        << 0 << skr04 << QStringLiteral("RE-2026-0002")
        << QStringList{csvZeile(
               QStringLiteral(
                   R"(200,00;"S";"EUR";;;;10007;4290;;1103;"RE-2026-0002";;;"Kunde AG";;;;;;)"),
               QStringLiteral("0;11032026;11032026;25032026;;;;;;;;"))};
    QTest::newRow("Korrektur, die den Betrag erhöht, im Soll")
        << 1 << skr03 << QStringLiteral("RE-2026-0003")
        << QStringList{csvZeile(
               QStringLiteral(
                   R"(59,50;"S";"EUR";;;;10007;8400;;1203;"RE-2026-0003";;;"Korrektur Kunde AG";;;;;;)"),
               QStringLiteral("0;02032026;12032026;26032026;;;;;;;;"))};
    QTest::newRow("Storno im Haben")
        << 2 << skr03 << QStringLiteral("RE-2026-0003")
        << QStringList{csvZeile(
               QStringLiteral(
                   R"(59,50;"H";"EUR";;;;10007;8400;;1203;"RE-2026-0003";;;"Storno Kunde AG";;;;;;)"),
               QStringLiteral("0;02032026;12032026;;;;;;;;;"))};
    QTest::newRow("Lieferung im Vormonat")
        << 3 << skr03 << QStringLiteral("RE-2026-0030")
        << QStringList{csvZeile(
               QStringLiteral(
                   R"(119,00;"S";"EUR";;;;10007;8400;;0311;"RE-2026-0030";;;"Kunde AG";;;;;;)"),
               QStringLiteral("0;28102026;28102026;17112026;;;;;;;;"))};
    QTest::newRow("Ende des Leistungszeitraums")
        << 4 << skr03 << QStringLiteral("RE-2026-0031")
        << QStringList{csvZeile(
               QStringLiteral(
                   R"(119,00;"S";"EUR";;;;10007;8400;;0311;"RE-2026-0031";;;"Kunde AG";;;;;;)"),
               QStringLiteral("0;31102026;31102026;17112026;;;;;;;;"))};
    QTest::newRow("GUID aus Nummer und Prüfsumme")
        << 5 << skr03 << QStringLiteral("RE-2026-0040")
        << QStringList{csvZeile(
               QStringLiteral(
                   R"(11,90;"S";"EUR";;;;10007;8400;;0203;"RE-2026-0040";;;"Kunde AG";;;;;;"BEDI ""19d52b2b-ad5e-5aea-ac2e-7f50d55b4f0e""")"),
               QStringLiteral("0;02032026;02032026;16032026;;;;;;;;"))};
    QTest::newRow("Käufer ohne Kundennummer auf dem Sammeldebitor")
        << 6 << skr03 << QStringLiteral("RE-2026-0050")
        << QStringList{csvZeile(
               QStringLiteral(
                   R"(11,90;"S";"EUR";;;;10000;8400;;0203;"RE-2026-0050";;;"Laufkunde";;;;;;)"),
               QStringLiteral("0;02032026;02032026;16032026;;;;;;;;"))};
    QTest::newRow("KD-0001 auf dem eigenen Debitor")
        << 7 << skr03 << QStringLiteral("RE-2026-0051")
        << QStringList{csvZeile(
               QStringLiteral(
                   R"(11,90;"S";"EUR";;;;10001;8400;;0203;"RE-2026-0051";;;"Erster Kunde";;;;;;)"),
               QStringLiteral("0;02032026;02032026;16032026;;;;;;;;"))};
    // The full 1 190,00 goes to 1593 with no tax dates, as no VAT arises from the invoice itself.
    // By the rules of the read-me it arises with the payment, when the amount is moved on to 1718.
    QTest::newRow("Anzahlungsrechnung gegen das Verrechnungskonto")
        << 8 << skr03 << QStringLiteral("RE-2026-0009")
        << QStringList{csvZeile(
               QStringLiteral(
                   R"(1190,00;"S";"EUR";;;;10007;1593;;0503;"RE-2026-0009";;;"Anzahlung Kunde AG";;;;;;)"),
               QStringLiteral("0;;;19032026;;;;;;;;"))};
    QTest::newRow("Anzahlungsrechnung SKR 04")
        << 8 << skr04 << QStringLiteral("RE-2026-0009")
        << QStringList{csvZeile(
               QStringLiteral(
                   R"(1190,00;"S";"EUR";;;;10007;1495;;0503;"RE-2026-0009";;;"Anzahlung Kunde AG";;;;;;)"),
               QStringLiteral("0;;;19032026;;;;;;;;"))};
    // Two lines with the same document number: revenue in full with a due date, and the earlier
    // payment on the credit side without one. A due date on the second would make the credit look
    // like a claim.
    QTest::newRow("Schlussrechnung: Erlös voll, Anzahlung über 1718")
        << 9 << skr03 << QStringLiteral("RE-2026-0010")
        << QStringList{
               csvZeile(
                   QStringLiteral(
                       R"(3570,00;"S";"EUR";;;;10007;8400;;1203;"RE-2026-0010";;;"Kunde AG";;;;;;)"),
                   QStringLiteral("0;12032026;12032026;26032026;;;;;;;;")),
               csvZeile(
                   QStringLiteral(
                       R"(1190,00;"H";"EUR";;;;10007;1718;;1203;"RE-2026-0010";;;"Anzahlung RE-2026-0009 verrechnet";;;;;;)"),
                   QStringLiteral("0;12032026;12032026;;;;;;;;;"))};
    QTest::newRow("Schlussrechnung SKR 04")
        << 9 << skr04 << QStringLiteral("RE-2026-0010")
        << QStringList{
               csvZeile(
                   QStringLiteral(
                       R"(3570,00;"S";"EUR";;;;10007;4400;;1203;"RE-2026-0010";;;"Kunde AG";;;;;;)"),
                   QStringLiteral("0;12032026;12032026;26032026;;;;;;;;")),
               csvZeile(
                   QStringLiteral(
                       R"(1190,00;"H";"EUR";;;;10007;3272;;1203;"RE-2026-0010";;;"Anzahlung RE-2026-0009 verrechnet";;;;;;)"),
                   QStringLiteral("0;12032026;12032026;;;;;;;;;"))};
    // After the "0" all columns are empty: down payments carry no tax dates and cancellations no
    // due date.
    QTest::newRow("Storno einer Anzahlungsrechnung")
        << 10 << skr03 << QStringLiteral("RE-2026-0012")
        << QStringList{csvZeile(
               QStringLiteral(
                   R"(1190,00;"H";"EUR";;;;10007;1593;;1303;"RE-2026-0012";;;"Storno Anzahlung Kunde AG";;;;;;)"),
               QStringLiteral("0;;;;;;;;;;;"))};
    // A down payment is taken back at each rate its invoice charged, so the
    // accounts' automatic VAT takes off exactly the VAT it declared.
    const QString h = QStringLiteral("H"), s = QStringLiteral("S");
    // The mixed final invoice, whose lines are filtered out below by this number. The two endings
    // differ in the due date alone: revenue lines have one, deductions do not.
    const QString schluss = QStringLiteral("RE-2026-0021");
    const QString verrechnet = QStringLiteral("Anzahlung RE-2026-0020 verrechnet");
    const QString mitFrist = QStringLiteral("0;12032026;12032026;26032026;;;;;;;;");
    const QString ohneFrist = QStringLiteral("0;12032026;12032026;;;;;;;;;");
    // The four expected lines in their order: revenue at 19 % and 7 %, then the deduction at 19 %
    // and 7 %. The accounts are given in the same order. 1 190,00 + 1 070,00 are the 2 260,00
    // deducted, now split by rate.
    const auto gemischt = [&](const QStringList& konten) {
        return QStringList{buchung(QStringLiteral("3570,00"), s, konten[0], QStringLiteral("1203"),
                                   schluss, QStringLiteral("Kunde AG"), mitFrist),
                           buchung(QStringLiteral("2140,00"), s, konten[1], QStringLiteral("1203"),
                                   schluss, QStringLiteral("Kunde AG"), mitFrist),
                           buchung(QStringLiteral("1190,00"), h, konten[2], QStringLiteral("1203"),
                                   schluss, verrechnet, ohneFrist),
                           buchung(QStringLiteral("1070,00"), h, konten[3], QStringLiteral("1203"),
                                   schluss, verrechnet, ohneFrist)};
    };
    QTest::newRow("Anzahlung zu 19 % und 7 % je Satz verrechnet")
        << 13 << skr03 << schluss
        << gemischt({QStringLiteral("8400"), QStringLiteral("8300"), QStringLiteral("1718"),
                     QStringLiteral("1711")});
    QTest::newRow("Anzahlung zu 19 % und 7 % SKR 04")
        << 13 << skr04 << schluss
        << gemischt({QStringLiteral("4400"), QStringLiteral("4300"), QStringLiteral("3272"),
                     QStringLiteral("3260")});
    // The later cancellation does not change these lines. It is booked by itself against the
    // clearing account, as the next row shows.
    QTest::newRow("Anzahlungsrechnung storniert, nachdem sie verrechnet war")
        << 19 << skr03 << schluss
        << gemischt({QStringLiteral("8400"), QStringLiteral("8300"), QStringLiteral("1718"),
                     QStringLiteral("1711")});
    // The cancellation also keeps one line for each rate, although both go to 1593, so the amounts
    // can be matched with those of the cancelled invoice.
    QTest::newRow("Storno dieser Anzahlungsrechnung je Satz gegen das Verrechnungskonto")
        << 19 << skr03 << QStringLiteral("RE-2026-0025")
        << QStringList{
               buchung(QStringLiteral("1190,00"), h, QStringLiteral("1593"), QStringLiteral("1303"),
                       QStringLiteral("RE-2026-0025"), QStringLiteral("Storno Anzahlung Kunde AG"),
                       QStringLiteral("0;;;;;;;;;;;")),
               buchung(QStringLiteral("1070,00"), h, QStringLiteral("1593"), QStringLiteral("1303"),
                       QStringLiteral("RE-2026-0025"), QStringLiteral("Storno Anzahlung Kunde AG"),
                       QStringLiteral("0;;;;;;;;;;;"))};
    // Both charts share the amounts, sides and texts, and only the four accounts differ. The name
    // of the chart goes into the row's name, so the two rows can be told apart in the output.
    for (const auto& [rahmen, konten] :
         {std::pair(skr03, QStringList{QStringLiteral("8400"), QStringLiteral("8300"),
                                       QStringLiteral("1718"), QStringLiteral("1711")}),
          std::pair(skr04, QStringList{QStringLiteral("4400"), QStringLiteral("4300"),
                                       QStringLiteral("3272"), QStringLiteral("3260")})}) {
        const QString storno = QStringLiteral("RE-2026-0022");
        // Supply on 12 March as in the final invoice, tax period on 13 March as the cancellation
        // itself, no due date.
        const QString zurueck = QStringLiteral("0;12032026;13032026;;;;;;;;;");
        const QString text = QStringLiteral("Storno Anzahlung RE-2026-0020 verrechnet");
        QTest::newRow(qPrintable(QStringLiteral("Storno der Schlussrechnung je Satz %1")
                                     .arg(datev_export::bezeichnung(rahmen))))
            << 14 << rahmen << storno
            << QStringList{buchung(QStringLiteral("3570,00"), h, konten[0], QStringLiteral("1303"),
                                   storno, QStringLiteral("Storno Kunde AG"), zurueck),
                           buchung(QStringLiteral("2140,00"), h, konten[1], QStringLiteral("1303"),
                                   storno, QStringLiteral("Storno Kunde AG"), zurueck),
                           buchung(QStringLiteral("1190,00"), s, konten[2], QStringLiteral("1303"),
                                   storno, text, zurueck),
                           buchung(QStringLiteral("1070,00"), s, konten[3], QStringLiteral("1303"),
                                   storno, text, zurueck)};
    }
    // Single rates, small amounts among them, where the rate cannot be read from
    // the totals: 0,10 VAT on 0,50 reads as 20 %, 0,04 on 0,50 as 8 %.
    struct Einzeln {
        // Holds what differs between the rows. Amounts are written as they appear in the batch,
        // gross and with a decimal comma, so nothing is calculated here that could repeat an error
        // of the exporter.
        const char* name;
        int fall;
        Kontenrahmen rahmen;
        const char* erloes;
        const char* erloeskonto;
        const char* anzahlung;
        const char* anzahlungskonto;
    };
    // The final invoice is 1 000,00 net each time. 0,50 with 0,10 VAT gives 0,60 and with 0,04
    // gives 0,54. As the totals do not show the true rate, the right account proves that it was
    // taken from the down-payment invoice.
    for (const Einzeln& e : {
             Einzeln{"0,50 zu 19 %", 15, skr03, "1190,00", "8400", "0,60", "1718"},
             Einzeln{"0,50 zu 19 % SKR 04", 15, skr04, "1190,00", "4400", "0,60", "3272"},
             Einzeln{"0,50 zu 7 %", 16, skr03, "1070,00", "8300", "0,54", "1711"},
             Einzeln{"0,50 zu 7 % SKR 04", 16, skr04, "1070,00", "4300", "0,54", "3260"},
             Einzeln{"500,00 zu 7 %", 17, skr03, "1070,00", "8300", "535,00", "1711"},
             Einzeln{"500,00 zu 7 % SKR 04", 17, skr04, "1070,00", "4300", "535,00", "3260"},
             Einzeln{"100,00 zu 0 % im Inland", 18, skr03, "1000,00", "8290", "100,00", "1714"},
             Einzeln{"100,00 zu 0 % im Inland SKR 04", 18, skr04, "1000,00", "4290", "100,00",
                     "3264"},
         }) {
        const QString feld = QStringLiteral("RE-2026-0024");
        // The combined name is a temporary. That is enough, because QtTest copies the name when
        // the row is created.
        QTest::newRow((QByteArray("Anzahlung ") + e.name).constData())
            << e.fall << e.rahmen << feld
            << QStringList{
                   buchung(QString::fromLatin1(e.erloes), s, QString::fromLatin1(e.erloeskonto),
                           QStringLiteral("1203"), feld, QStringLiteral("Kunde AG"), mitFrist),
                   buchung(QString::fromLatin1(e.anzahlung), h,
                           QString::fromLatin1(e.anzahlungskonto), QStringLiteral("1203"), feld,
                           QStringLiteral("Anzahlung RE-2026-0023 verrechnet"), ohneFrist)};
    }
    // DATEV refuses a date of supply after the document date: both dates stay empty.
    for (const auto& [name, fall, rahmen, feld, hinten] : {
             std::tuple("Leistungszeitraum endet nach dem Rechnungsdatum", 20, skr03,
                        "RE-2026-0032", "0;;;29122026;;;;;;;;"),
             std::tuple("Leistungszeitraum endet nach dem Rechnungsdatum SKR 04", 20, skr04,
                        "RE-2026-0032", "0;;;29122026;;;;;;;;"),
             std::tuple("Lieferung einen Tag nach dem Rechnungsdatum", 21, skr03, "RE-2026-0033",
                        "0;;;29122026;;;;;;;;"),
             std::tuple("Lieferung am Rechnungsdatum", 22, skr03, "RE-2026-0033",
                        "0;15122026;15122026;29122026;;;;;;;;"),
             std::tuple("Lieferung am Rechnungsdatum SKR 04", 22, skr04, "RE-2026-0033",
                        "0;15122026;15122026;29122026;;;;;;;;"),
         }) {
        // The cases differ in the ending alone. After the "0" either both dates are empty or both
        // are filled; a date of supply without its tax period is not expected anywhere.
        QTest::newRow(name) << fall << rahmen << QString::fromLatin1(feld)
                            << QStringList{buchung(
                                   QStringLiteral("119,00"), s,
                                   rahmen == skr03 ? QStringLiteral("8400")
                                                   : QStringLiteral("4400"),
                                   QStringLiteral("1512"), QString::fromLatin1(feld),
                                   QStringLiteral("Kunde AG"), QString::fromLatin1(hinten))};
    }
    QTest::newRow("Lieferung im Vormonat SKR 04")
        << 3 << skr04 << QStringLiteral("RE-2026-0030")
        << QStringList{buchung(QStringLiteral("119,00"), s, QStringLiteral("4400"),
                               QStringLiteral("0311"), QStringLiteral("RE-2026-0030"),
                               QStringLiteral("Kunde AG"),
                               QStringLiteral("0;28102026;28102026;17112026;;;;;;;;"))};
    // The number is cut at the front, in the middle of "HANDWERK", to exactly 36 characters. The
    // end is kept because it holds year and counter.
    QTest::newRow("lange Nummer behält ihr Ende")
        << 11 << skr03 << QStringLiteral("WERK-UND-BAU-GMBH-RECHNUNG-2026-0001")
        << QStringList{csvZeile(
               QStringLiteral(
                   R"(11,90;"S";"EUR";;;;10007;8400;;0203;"WERK-UND-BAU-GMBH-RECHNUNG-2026-0001";;;"Kunde AG";;;;;;)"),
               QStringLiteral("0;02032026;02032026;16032026;;;;;;;;"))};
    // 27 characters from the front, a hyphen and eight characters of check tag make 36. The
    // counter stands in front here, so the front is the part that has to stay readable.
    QTest::newRow("gleiches Ende: Anfang mit Prüfkürzel")
        << 12 << skr03 << QStringLiteral("0001-SANITAER-HEIZUNG-KLIMA-c5235872")
        << QStringList{csvZeile(
               QStringLiteral(
                   R"(11,90;"S";"EUR";;;;10007;8400;;0203;"0001-SANITAER-HEIZUNG-KLIMA-c5235872";;;"Kunde AG";;;;;;)"),
               QStringLiteral("0;02032026;02032026;16032026;;;;;;;;"))};
}

void TestDatevExport::buchungsregeln() {
    QFETCH(int, fall);
    QFETCH(Kontenrahmen, rahmen);
    QFETCH(QString, feld);
    QFETCH(QStringList, erwartet);
    const QList<Rechnung> liste = regelfall(fall);
    // A wrong case number gives an empty list. Failing here names the cause; otherwise it would
    // look as if the exporter had lost a line.
    QVERIFY(!liste.isEmpty());
    // An archived invoice (one with a checksum) comes with its PDF.
    datev_export::PdfListe pdfs;
    // Most cases have no checksum and are built without an image, so their link column stays empty
    // as written in the expected lines.
    for (const Rechnung& r : liste)
        if (r.sha256) pdfs.append({*r.nummer, QByteArray("%PDF-1.4")});
    const auto paket = datev_export::baueDatevPaket(pdfs, einstellungen(rahmen), kGebaut, liste,
                                                    QStringLiteral("K"));
    QStringList zeilen;
    for (const QString& z :
         stapelzeilen(entpacke(paket.zip).value(QStringLiteral("EXTF_Buchungsstapel.csv"))).mid(2))
        if (unquote(felder(z)[10]) == feld) zeilen << z;
    // Complete lines are compared after filtering by "Belegfeld 1", so the other documents of a
    // case may be exported along without appearing in its expectation. That this filter found
    // anything follows from the comparison itself.
    QCOMPARE(zeilen, erwartet);
    // The expected lines are typed by hand and could break a rule of DATEV's themselves. Checking
    // what was read against the rules covers that as well; empty columns are passed over.
    for (const QString& z : zeilen) {
        const QStringList f = felder(z);
        QCOMPARE(f.size(), 125);
        for (int i = 0; i < f.size(); ++i)
            if (kSpaltenRegeln.contains(i + 1) && !f[i].isEmpty())
                QVERIFY2(passt(kSpaltenRegeln.value(i + 1), f[i]),
                         qPrintable(datev_export::spalten()[i] + QStringLiteral(": ") + f[i]));
    }
}

void TestDatevExport::offenePunkteZuAnzahlungenUndLeistungsdaten_data() {
    QTest::addColumn<int>("fall");
    QTest::addColumn<QStringList>("konten");  // contra accounts of the last invoice's lines
    QTest::addColumn<QStringList>("hinweise");
    // With the down-payment invoice at hand the deduction is split over 1718 and 1711, and there
    // is nothing to report.
    QTest::newRow("Anzahlungsrechnung im Export")
        << 0
        << QStringList{QStringLiteral("8400"), QStringLiteral("8300"), QStringLiteral("1718"),
                       QStringLiteral("1711")}
        << QStringList{};
    // 57,00 on 300,00 fits 19 % exactly, so 1718 is used. It stays a conclusion from totals, so
    // the office is asked to check the rate.
    QTest::newRow("Anzahlungsrechnung fehlt, Summen passen zu 19 %")
        << 1 << QStringList{QStringLiteral("8400"), QStringLiteral("1718")}
        << QStringList{QStringLiteral(
               "RE-2026-0021: Anzahlungsrechnung RE-2026-0020 fehlt im Export — nach ihren Summen "
               "über 1718 verrechnet, bitte den Steuersatz prüfen.")};
    // Three accounts instead of four: the deduction stays in one amount, since 13 % belongs to no
    // single rate. On 1710 no automatic function takes out VAT at a guessed rate.
    QTest::newRow("Anzahlungsrechnung fehlt, mehrere Steuersätze")
        << 2 << QStringList{QStringLiteral("8400"), QStringLiteral("8300"), QStringLiteral("1710")}
        << QStringList{QStringLiteral(
               "RE-2026-0021: Anzahlungsrechnung RE-2026-0020 fehlt im Export — ihr Steuersatz "
               "ist aus den Summen nicht eindeutig; über 1710 (ohne Umsatzsteuer-Automatik) "
               "verrechnet, bitte nach Steuersätzen aufteilen.")};
    // The down-payment invoice is exported here, but one cent of difference is enough not to apply
    // its rates. The account is the same as without it; the note states the other reason.
    QTest::newRow("Abzug weicht von der Anzahlungsrechnung ab")
        << 3 << QStringList{QStringLiteral("8400"), QStringLiteral("8300"), QStringLiteral("1710")}
        << QStringList{QStringLiteral(
               "RE-2026-0021: Anzahlung RE-2026-0020 weicht von ihrer Anzahlungsrechnung ab — ihr "
               "Steuersatz ist aus den Summen nicht eindeutig; über 1710 "
               "(ohne Umsatzsteuer-Automatik) verrechnet, bitte nach Steuersätzen aufteilen.")};
    QTest::newRow("Reverse Charge ohne Anzahlungsrechnung")
        << 4 << QStringList{QStringLiteral("8336"), QStringLiteral("1710")} << QStringList{};
    // The open point names both dates, because the batch itself no longer shows the date of
    // supply.
    QTest::newRow("Leistungszeitraum endet nach dem Rechnungsdatum")
        << 5 << QStringList{QStringLiteral("8400")}
        << QStringList{QStringLiteral(
               "RE-2026-0032: Leistungsdatum 31.01.2027 liegt nach dem Rechnungsdatum 15.12.2026 "
               "— DATEV nimmt es so nicht an; Leistungsdatum und Steuerperiode sind leer, bitte "
               "beim Buchen zuordnen.")};
    QTest::newRow("Anzahlungsrechnung mit späterem Lieferdatum")
        << 6 << QStringList{QStringLiteral("1593")} << QStringList{};
}

void TestDatevExport::offenePunkteZuAnzahlungenUndLeistungsdaten() {
    QFETCH(int, fall);
    QFETCH(QStringList, konten);
    QFETCH(QStringList, hinweise);
    const QList<Rechnung> liste = hinweisfall(fall);
    const auto paket = datev_export::baueDatevPaket(pdfsFuer(liste), einstellungen(), kGebaut,
                                                    liste, QStringLiteral("Kontivo 3/2026"));
    // All invoices have an image and the settings are complete, so the list holds just the points
    // of the case. An empty expectation really means that nothing is reported.
    QCOMPARE(paket.hinweise, hinweise);
    const auto dateien = entpacke(paket.zip);
    const QString liesmich = QString::fromUtf8(dateien.value(QStringLiteral("LIESMICH.txt")));
    // The read-me has to carry each point as one entry in a single line, so that none of them
    // appears in the program only.
    for (const QString& h : hinweise)
        QVERIFY(liesmich.contains(QStringLiteral("\n* ") + h + QLatin1Char('\n')));
    const QStringList zeilen =
        stapelzeilen(dateien.value(QStringLiteral("EXTF_Buchungsstapel.csv")));
    QCOMPARE(zeilen.size() - 2, paket.buchungszeilen);
    QStringList gelesen;
    // The final invoice stands last in its list, so its accounts can be picked out by number. The
    // lines of the down-payment invoice before it are left aside.
    for (const QString& z : zeilen.mid(2))
        if (unquote(felder(z)[10]) == *liste.last().nummer) gelesen << felder(z)[7];
    QCOMPARE(gelesen, konten);
}

void TestDatevExport::grenzenZaehlenJedenSteuersatzEinerAnzahlung() {
    // The final invoice books four lines, two of them for its down payment's
    // rates: after the down-payment invoice's two, five bookings leave no room.
    const QList<Rechnung> liste = regelfall(13);
    // Two lines and four lines make six, over the limit of five. If the deduction were counted as
    // a single line, the sum would be five and everything would fit into one package that then
    // held six.
    const QList<datev_export::DatevPaket> pakete = datev_export::baueDatevPakete(
        pdfsFuer(liste), einstellungen(), kGebaut, liste, QStringLiteral("K"), {100, 5});
    QCOMPARE(pakete.size(), 2);
    QCOMPARE(pakete[0].buchungszeilen, 2);
    QCOMPARE(pakete[1].buchungszeilen, 4);
}

void TestDatevExport::langeNummernTeilenNieEinBelegfeld() {
    // Long numbers with the counter at the end or at the front, and numbers that
    // differ only in characters DATEV refuses: every invoice keeps a field of its
    // own, whatever the order of the export. Each invoice has an amount of its own.
    QList<Rechnung> liste;
    for (int i = 1; i <= 30; ++i) {
        const QString nr = QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
        // The last 36 characters contain year and counter and differ for each of the 30, so the
        // end alone is enough. Net amounts of 10,01 to 10,30 give each its own gross amount.
        liste << rechnung(QStringLiteral("MEINE-SEHR-LANGE-FIRMA-GMBH-AUSGANGSRECHNUNG-2026-") + nr,
                          QDate(2026, 3, 2), {pos(1000 + i, 1900)});
        // With the counter in front all 30 share the same last 36 characters. They need the other
        // form, front and check tag, and must not collide with the first group either.
        liste << rechnung(nr + QStringLiteral("-MEINE-SEHR-LANGE-FIRMA-GMBH-AUSGANGSRECHNUNG"),
                          QDate(2026, 3, 2), {pos(2000 + i, 1900)});
    }
    liste << rechnung(QStringLiteral("RE&1"), QDate(2026, 3, 2), {pos(3001, 1900)})
          << rechnung(QStringLiteral("RE*1"), QDate(2026, 3, 2), {pos(3002, 1900)})
          << rechnung(QStringLiteral("RE-2026-0001"), QDate(2026, 3, 2), {pos(3003, 1900)});
    // Belegfeld 1 by amount, and the open points.
    const auto export_ = [](const QList<Rechnung>& rechnungen) {
        const auto paket = datev_export::baueDatevPaket({}, einstellungen(), kGebaut, rechnungen,
                                                        QStringLiteral("K"));
        QMap<QString, QString> feld;
        const QStringList zeilen =
            stapelzeilen(entpacke(paket.zip).value(QStringLiteral("EXTF_Buchungsstapel.csv")));
        for (int z = 2; z < zeilen.size(); ++z) {
            const QStringList f = felder(zeilen[z]);
            // The gross amount serves as the key, because it is the one value that still
            // identifies the invoice after its number was changed. Two equal amounts would
            // overwrite each other, which the comparison of sizes below would show.
            feld.insert(f[0], unquote(f[10]));
            // A warning instead of a check macro, since the lambda returns a value and those
            // macros return without one.
            if (!passt(kSpaltenRegeln.value(11), f[10])) qWarning("%s", qPrintable(f[10]));
        }
        return std::pair{feld, paket.hinweise};
    };
    const auto [feld, hinweise] = export_(liste);
    QCOMPARE(feld.size(), liste.size());
    const QStringList werte = feld.values();
    // The central rule: as many different fields as invoices. Two invoices sharing a field could
    // not be told apart in the ledger by their document number.
    QCOMPARE(QSet<QString>(werte.cbegin(), werte.cend()).size(), werte.size());
    for (const QString& w : werte) QVERIFY2(w.size() <= 36 && !w.isEmpty(), qPrintable(w));
    // The same invoices from back to front. If the tag depended on which number was seen first, an
    // invoice could get another field in a later export and no longer match its earlier booking.
    QList<Rechnung> rueckwaerts(liste.crbegin(), liste.crend());
    QCOMPARE(export_(rueckwaerts).first, feld);

    // The end with the counter stays; alike ends keep their front and a check tag
    // (the first hexadecimal digits of the full number's SHA-1); a number DATEV
    // takes as it is stays.
    QCOMPARE(feld.value(QStringLiteral("11,91")),
             QStringLiteral("IRMA-GMBH-AUSGANGSRECHNUNG-2026-0001"));
    // Front part, hyphen and eight digits make 36 characters. The short numbers below get a tag
    // too: RE&1 and RE*1 both turn into RE_1, and without it they would share a field.
    QCOMPARE(feld.value(QStringLiteral("23,81")),
             QStringLiteral("0001-MEINE-SEHR-LANGE-FIRMA-466260ed"));
    QCOMPARE(feld.value(QStringLiteral("35,71")), QStringLiteral("RE_1-0c084958"));
    QCOMPARE(feld.value(QStringLiteral("35,72")), QStringLiteral("RE_1-12c89394"));
    QCOMPARE(feld.value(QStringLiteral("35,74")), QStringLiteral("RE-2026-0001"));
    // All changed numbers are gathered in a single open point, so 60 long numbers do not fill the
    // read-me with 60 entries. A number taken over unchanged is not listed.
    const QStringList gekuerzt =
        hinweise.filter(QStringLiteral("Rechnungsnummer im Belegfeld 1 gekürzt"));
    QCOMPARE(gekuerzt.size(), 1);
    QVERIFY(gekuerzt.first().contains(
        QStringLiteral("MEINE-SEHR-LANGE-FIRMA-GMBH-AUSGANGSRECHNUNG-2026-0001 → "
                       "IRMA-GMBH-AUSGANGSRECHNUNG-2026-0001, ")));
    QVERIFY(gekuerzt.first().contains(QStringLiteral("RE&1 → RE_1-0c084958")));
    QVERIFY(!gekuerzt.first().contains(QStringLiteral("RE-2026-0001 →")));
}

// The class with Q_OBJECT is declared in this source file and not in a header, so the code
// generated by moc has to be included after it; without that include the program does not link.
KONTIVO_TEST_MAIN(TestDatevExport)
#include "test_datev_export.moc"
