#include "domain/export/datev_export.h"

#include <QCryptographicHash>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <array>
#include <limits>

#include "domain/grundlagen/tabellentext.h"
#include "domain/grundlagen/textformen.h"
#include "domain/grundlagen/zippaket.h"

namespace datev_export {

namespace {

// The format declared in every header line (DATEV-Format, header version 700,
// category 21 "Buchungsstapel", format version 13).
constexpr int kVersionsnummer = 700;
constexpr int kFormatkategorie = 21;
constexpr int kFormatversion = 13;
// General-ledger accounts have 4 digits, so DATEV takes personal accounts of 5:
// debtors 10000 to 69999, creditors above.
constexpr int kSachkontenlaenge = 4;
constexpr qint64 kDebitorVon = 10000;
constexpr qint64 kDebitorBis = 69999;
constexpr int kBuchungstextLaenge = 60;
constexpr int kBelegfeldLaenge = 36;
constexpr int kBezeichnungLaenge = 30;

// The column line of DATEV's sample booking batch of format version 13, with
// DATEV's spellings ("Zusatzinformation- Inhalt" has no blank before the hyphen).
// DATEV reads the columns by position; the names are for people.
QStringList baueSpalten() {
    QStringList s{QStringLiteral("Umsatz (ohne Soll/Haben-Kz)"),
                  QStringLiteral("Soll/Haben-Kennzeichen"),
                  QStringLiteral("WKZ Umsatz"),
                  QStringLiteral("Kurs"),
                  QStringLiteral("Basis-Umsatz"),
                  QStringLiteral("WKZ Basis-Umsatz"),
                  QStringLiteral("Konto"),
                  QStringLiteral("Gegenkonto (ohne BU-Schlüssel)"),
                  QStringLiteral("BU-Schlüssel"),
                  QStringLiteral("Belegdatum"),
                  QStringLiteral("Belegfeld 1"),
                  QStringLiteral("Belegfeld 2"),
                  QStringLiteral("Skonto"),
                  QStringLiteral("Buchungstext"),
                  QStringLiteral("Postensperre"),
                  QStringLiteral("Diverse Adressnummer"),
                  QStringLiteral("Geschäftspartnerbank"),
                  QStringLiteral("Sachverhalt"),
                  QStringLiteral("Zinssperre"),
                  QStringLiteral("Beleglink")};
    for (int i = 1; i <= 8; ++i) {
        s << QStringLiteral("Beleginfo - Art %1").arg(i)
          << QStringLiteral("Beleginfo - Inhalt %1").arg(i);
    }
    s << QStringLiteral("KOST1 - Kostenstelle") << QStringLiteral("KOST2 - Kostenstelle")
      << QStringLiteral("Kost-Menge") << QStringLiteral("EU-Land u. UStID (Bestimmung)")
      << QStringLiteral("EU-Steuersatz (Bestimmung)") << QStringLiteral("Abw. Versteuerungsart")
      << QStringLiteral("Sachverhalt L+L") << QStringLiteral("Funktionsergänzung L+L")
      << QStringLiteral("BU 49 Hauptfunktionstyp") << QStringLiteral("BU 49 Hauptfunktionsnummer")
      << QStringLiteral("BU 49 Funktionsergänzung");
    for (int i = 1; i <= 20; ++i) {
        s << QStringLiteral("Zusatzinformation - Art %1").arg(i)
          << QStringLiteral("Zusatzinformation- Inhalt %1").arg(i);
    }
    s << QStringLiteral("Stück") << QStringLiteral("Gewicht") << QStringLiteral("Zahlweise")
      << QStringLiteral("Forderungsart") << QStringLiteral("Veranlagungsjahr")
      << QStringLiteral("Zugeordnete Fälligkeit") << QStringLiteral("Skontotyp")
      << QStringLiteral("Auftragsnummer") << QStringLiteral("Buchungstyp")
      << QStringLiteral("USt-Schlüssel (Anzahlungen)") << QStringLiteral("EU-Land (Anzahlungen)")
      << QStringLiteral("Sachverhalt L+L (Anzahlungen)")
      << QStringLiteral("EU-Steuersatz (Anzahlungen)") << QStringLiteral("Erlöskonto (Anzahlungen)")
      << QStringLiteral("Herkunft-Kz") << QStringLiteral("Buchungs GUID")
      << QStringLiteral("KOST-Datum") << QStringLiteral("SEPA-Mandatsreferenz")
      << QStringLiteral("Skontosperre") << QStringLiteral("Gesellschaftername")
      << QStringLiteral("Beteiligtennummer") << QStringLiteral("Identifikationsnummer")
      << QStringLiteral("Zeichnernummer") << QStringLiteral("Postensperre bis")
      << QStringLiteral("Bezeichnung SoBil-Sachverhalt")
      << QStringLiteral("Kennzeichen SoBil-Buchung") << QStringLiteral("Festschreibung")
      << QStringLiteral("Leistungsdatum") << QStringLiteral("Datum Zuord. Steuerperiode")
      << QStringLiteral("Fälligkeit") << QStringLiteral("Generalumkehr (GU)")
      << QStringLiteral("Steuersatz") << QStringLiteral("Land")
      << QStringLiteral("Abrechnungsreferenz") << QStringLiteral("BVV-Position")
      << QStringLiteral("EU-Land u. UStID (Ursprung)") << QStringLiteral("EU-Steuersatz (Ursprung)")
      << QStringLiteral("Abw. Skontokonto");
    return s;
}

int spaltenIndex(const QString& name) {
    static const QHash<QString, int> index = [] {
        QHash<QString, int> m;
        const QStringList& s = spalten();
        for (int i = 0; i < s.size(); ++i) m.insert(s[i], i);
        return m;
    }();
    return index.value(name, -1);
}

// Windows-1252 differs from Latin-1 only in 0x80 to 0x9F; five of those bytes are unused.
struct Cp1252Zeichen {
    char16_t zeichen;
    unsigned char byte;
};
constexpr std::array<Cp1252Zeichen, 27> kCp1252{{
    {u'\u20AC', 0x80}, {u'\u201A', 0x82}, {u'\u0192', 0x83}, {u'\u201E', 0x84}, {u'\u2026', 0x85},
    {u'\u2020', 0x86}, {u'\u2021', 0x87}, {u'\u02C6', 0x88}, {u'\u2030', 0x89}, {u'\u0160', 0x8A},
    {u'\u2039', 0x8B}, {u'\u0152', 0x8C}, {u'\u017D', 0x8E}, {u'\u2018', 0x91}, {u'\u2019', 0x92},
    {u'\u201C', 0x93}, {u'\u201D', 0x94}, {u'\u2022', 0x95}, {u'\u2013', 0x96}, {u'\u2014', 0x97},
    {u'\u02DC', 0x98}, {u'\u2122', 0x99}, {u'\u0161', 0x9A}, {u'\u203A', 0x9B}, {u'\u0153', 0x9C},
    {u'\u017E', 0x9E}, {u'\u0178', 0x9F},
}};

std::optional<unsigned char> cp1252Byte(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<unsigned char>(c);
    for (const Cp1252Zeichen& z : kCp1252)
        if (z.zeichen == c) return z.byte;
    return std::nullopt;
}

// The text as the batch can carry it: characters Windows-1252 lacks become "?".
QString imZeichensatz(const QString& wert, bool* verlustig) {
    QString aus;
    for (char32_t c : wert.toUcs4()) {
        if (cp1252Byte(c)) {
            aus.append(QString::fromUcs4(&c, 1));
        } else {
            aus.append(QLatin1Char('?'));
            if (verlustig) *verlustig = true;
        }
    }
    return aus;
}

QString erste(const QString& wert, int laenge) {
    const QList<uint> ucs = wert.toUcs4();
    if (ucs.size() <= laenge) return wert;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(ucs.constData()), laenge);
}

// A text field: in double quotes, inner double quotes doubled.
QString textfeld(const QString& wert) {
    QString innen = wert;
    innen.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + innen + QLatin1Char('"');
}

QString zwei(int zahl) { return QStringLiteral("%1").arg(zahl, 2, 10, QLatin1Char('0')); }
QString betragText(qint64 cent) {
    return QString::number(cent / 100) + QLatin1Char(',') + zwei(int(cent % 100));
}

// DATEV's document field 1 holds letters, digits, "_" and $ % - / only, at most 36.
QString belegfeldZeichen(const QString& nummer) {
    QString aus;
    for (QChar c : nummer) {
        const bool erlaubt =
            (c.unicode() < 0x80 && c.isLetterOrNumber()) || QStringLiteral("_$%-/").contains(c);
        aus.append(erlaubt ? c : QLatin1Char('_'));
    }
    return aus;
}

// The field of a number at a level: 0 keeps the end, where a number's counter
// stands in every usual format. Numbers whose ends are alike differ before it:
// from level 1 on the field keeps the front and ends in a check tag of
// hexadecimal digits of the full number's SHA-1, 8 more per level.
QString belegfeldStufe(const QString& nummer, int stufe) {
    const QString zeichen = belegfeldZeichen(nummer);
    if (stufe == 0) return zeichen.right(kBelegfeldLaenge);
    const QString pruef =
        QString::fromLatin1(
            QCryptographicHash::hash(nummer.toUtf8(), QCryptographicHash::Sha1).toHex())
            .left(std::min(8 * stufe, 32));
    return zeichen.left(kBelegfeldLaenge - 1 - int(pruef.size())) + QLatin1Char('-') + pruef;
}

// "Belegfeld 1" of every number: its end in DATEV's characters while that is
// unique among the numbers given; numbers that would share a field get check tags
// until none do. The same numbers always give the same fields.
QHash<QString, QString> belegfelder(const QList<modell::Rechnung>& rechnungen) {
    QStringList nummern;
    {
        QSet<QString> gesehen;
        for (const modell::Rechnung& r : rechnungen)
            if (r.nummer && !gesehen.contains(*r.nummer)) {
                gesehen.insert(*r.nummer);
                nummern << *r.nummer;
            }
    }
    nummern.sort();
    QHash<QString, int> stufe;
    QHash<QString, QString> feld;
    for (int runde = 0; runde <= 4; ++runde) {
        feld.clear();
        QHash<QString, QStringList> jeFeld;
        for (const QString& n : nummern) {
            feld.insert(n, belegfeldStufe(n, stufe.value(n)));
            jeFeld[feld.value(n)] << n;
        }
        bool geteilt = false;
        for (auto it = jeFeld.cbegin(); it != jeFeld.cend(); ++it) {
            if (it.value().size() < 2) continue;
            geteilt = true;
            for (const QString& n : it.value()) stufe[n] = stufe.value(n) + 1;
        }
        if (!geteilt) break;
    }
    return feld;
}

// The batch label: DATEV allows letters, digits, "_", ".", "/" and blanks, at most 30;
// a letter the batch's encoding lacks would turn into "?", so it becomes a blank too.
QString stapelbezeichnung(const QString& bezeichnung) {
    QString aus;
    for (QChar c : text(bezeichnung)) {
        const bool erlaubt =
            (c.isLetterOrNumber() && cp1252Byte(c.unicode())) || QStringLiteral("_./ ").contains(c);
        aus.append(erlaubt ? c : QLatin1Char(' '));
    }
    return erste(aus, kBezeichnungLaenge).trimmed();
}

bool nurZiffern(const QString& wert) {
    return !wert.isEmpty() && std::all_of(wert.begin(), wert.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
}

// The debtor's value: the base plus the customer number's first digit run, the
// base alone (the collective debtor) without a run or with a run of zeros; none
// when the run or the sum does not fit.
std::optional<qint64> debitorWert(const std::optional<QString>& kennung, qint64 basis) {
    const QString k = kennung.value_or(QString());
    qsizetype start = 0;
    while (start < k.size() && !k[start].isDigit()) ++start;
    qint64 wert = 0;
    for (qsizetype i = start; i < k.size() && k[i].isDigit(); ++i) {
        const int ziffer = k[i].digitValue();
        if (wert > (std::numeric_limits<qint64>::max() - ziffer) / 10) return std::nullopt;
        wert = wert * 10 + ziffer;
    }
    if (basis > 0 && wert > std::numeric_limits<qint64>::max() - basis) return std::nullopt;
    return wert + basis;
}

// Start of the fiscal year that holds `tag`. The setting gives month and day; an
// empty or unreadable setting means the calendar year.
QDate wirtschaftsjahrVon(const DatevEinstellungen& e, const QDate& tag) {
    const QDate gesetzt = QDate::fromString(e.wirtschaftsjahrBeginn, QStringLiteral("yyyyMMdd"));
    const int monat = gesetzt.isValid() ? gesetzt.month() : 1;
    const int tagImMonat = gesetzt.isValid() ? gesetzt.day() : 1;
    const auto beginnIn = [&](int jahr) {
        const QDate erster(jahr, monat, 1);
        return QDate(jahr, monat, std::min(tagImMonat, erster.daysInMonth()));
    };
    const QDate beginn = beginnIn(tag.year());
    return tag < beginn ? beginnIn(tag.year() - 1) : beginn;
}

// First day of the batch period that holds `tag`: the fiscal year's start, or 1
// January when the fiscal year began in the year before. DATEV reads the year of
// every "Belegdatum" (day and month only) from the header's date range, so one
// batch never spans two calendar years, even inside one fiscal year.
QDate stapelBeginn(const DatevEinstellungen& e, const QDate& tag) {
    return std::max(wirtschaftsjahrVon(e, tag), QDate(tag.year(), 1, 1));
}

// A ZIP entry name from an invoice number: no folder separators, no control
// characters, nothing outside Latin-1 (DATEV's rule for document file names).
QString pdfName(const QString& nummer, QSet<QString>& vergeben) {
    QString basis;
    for (QChar c : nummer) {
        const bool weg = c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 ||
                         c.unicode() == 0x7F || c.unicode() > 0xFF || c == QLatin1Char(':');
        basis.append(weg ? QLatin1Char('_') : c);
    }
    if (basis.isEmpty() || basis == QStringLiteral(".") || basis == QStringLiteral(".."))
        basis = QStringLiteral("_");
    QString name = basis + QStringLiteral(".pdf");
    for (int n = 2; vergeben.contains(name.toLower()); ++n)
        name = basis + QStringLiteral("_%1.pdf").arg(n);
    vergeben.insert(name.toLower());
    return name;
}

bool istEuro(const modell::Rechnung& r) { return r.waehrung == QStringLiteral("EUR"); }

// The buyer's country code and VAT id as DATEV's column "EU-Land u. UStID" takes
// them ("NL123456789B01"): blanks, dots and hyphens dropped, upper case, the
// country code of the address put in front of an id that lacks one (Greece's VAT
// ids carry "EL", not its ISO code). None when the id is missing or holds other
// characters than letters and digits.
std::optional<QString> euLandUstId(const modell::Partei& kaeufer) {
    QString id;
    for (QChar c : kaeufer.ustId.value_or(QString()))
        if (!c.isSpace() && c != QLatin1Char('.') && c != QLatin1Char('-')) id += c.toUpper();
    const bool mitLand = id.size() >= 2 && id[0].isLetter() && id[1].isLetter();
    if (!id.isEmpty() && !mitLand) {
        const QString land = kaeufer.land.trimmed().toUpper();
        id.prepend(land == QStringLiteral("GR") ? QStringLiteral("EL") : land);
    }
    static const QRegularExpression form(QStringLiteral("^[A-Z]{2}[A-Z0-9]{2,13}$"));
    if (!form.match(id).hasMatch()) return std::nullopt;
    return id;
}

QString xmlAttribut(const QString& wert) {
    QString aus = wert;
    aus.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    aus.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    aus.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    aus.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    return aus;
}

constexpr std::array<const char16_t*, 12> kMonate{
    u"Januar", u"Februar", u"März",      u"April",   u"Mai",      u"Juni",
    u"Juli",   u"August",  u"September", u"Oktober", u"November", u"Dezember"};

}  // namespace

// ---- Settings --------------------------------------------------------------------

QString name(Kontenrahmen wert) {
    return wert == Kontenrahmen::skr03 ? QStringLiteral("skr03") : QStringLiteral("skr04");
}

std::optional<Kontenrahmen> kontenrahmenVonName(const QString& name) {
    if (name == QStringLiteral("skr03")) return Kontenrahmen::skr03;
    if (name == QStringLiteral("skr04")) return Kontenrahmen::skr04;
    return std::nullopt;
}

QString bezeichnung(Kontenrahmen wert) {
    return wert == Kontenrahmen::skr03 ? QStringLiteral("SKR 03") : QStringLiteral("SKR 04");
}

bool DatevEinstellungen::vollstaendig() const {
    return !beraternummer.trimmed().isEmpty() && !mandantennummer.trimmed().isEmpty();
}

DatevEinstellungen DatevEinstellungen::vonJson(const speicher::Json& objekt) {
    if (!objekt.is_object())
        throw speicher::Lesefehler(QStringLiteral("DATEV-Einstellungen sind kein Objekt."));
    DatevEinstellungen e;
    e.beraternummer = speicher::optText(objekt, "beraternummer").value_or(QString());
    e.mandantennummer = speicher::optText(objekt, "mandantennummer").value_or(QString());
    e.wirtschaftsjahrBeginn =
        speicher::optText(objekt, "wirtschaftsjahrBeginn").value_or(QString());
    e.rahmen = kontenrahmenVonName(speicher::optText(objekt, "rahmen").value_or(QString()))
                   .value_or(Kontenrahmen::skr03);
    e.debitorBasis = speicher::optGanz(objekt, "debitorBasis").value_or(10000);
    return e;
}

speicher::Json DatevEinstellungen::toJson() const {
    speicher::Json o = speicher::Json::object();
    o["beraternummer"] = speicher::j(beraternummer);
    o["mandantennummer"] = speicher::j(mandantennummer);
    o["wirtschaftsjahrBeginn"] = speicher::j(wirtschaftsjahrBeginn);
    o["rahmen"] = speicher::j(name(rahmen));
    o["debitorBasis"] = debitorBasis;
    return o;
}

// ---- Small pieces ----------------------------------------------------------------

const QStringList& spalten() {
    static const QStringList s = baueSpalten();
    return s;
}

QString text(const QString& wert) {
    QString aus = wert;
    aus.replace(QLatin1Char('"'), QLatin1Char('\''));
    // DATEV refuses control characters (line breaks above all) inside a text field.
    for (QChar& c : aus)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F ||
            (c.unicode() >= 0x80 && c.unicode() < 0xA0))
            c = QLatin1Char(' ');
    return aus.trimmed();
}

QByteArray alsWindows1252(const QString& text, bool* verlustig) {
    QByteArray aus;
    aus.reserve(text.size());
    for (char32_t c : text.toUcs4()) {
        const auto b = cp1252Byte(c);
        if (!b && verlustig) *verlustig = true;
        aus.append(char(b.value_or('?')));
    }
    return aus;
}

QString uuid5(const QByteArray& namensraum, const QByteArray& name) {
    QCryptographicHash sha1(QCryptographicHash::Sha1);
    sha1.addData(namensraum);
    sha1.addData(name);
    QByteArray b = sha1.result().left(16);
    b[6] = char((quint8(b[6]) & 0x0F) | 0x50);
    b[8] = char((quint8(b[8]) & 0x3F) | 0x80);
    QString s;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) s += QLatin1Char('-');
        s += QStringLiteral("%1").arg(quint8(b[i]), 2, 16, QLatin1Char('0'));
    }
    return s;
}

QString belegGuid(const QString& nummer, const QString& sha256) {
    // The namespace of this program's documents, chosen once; changing it would
    // give every archived invoice a new GUID.
    static const QByteArray kNamensraum = QByteArray::fromHex("6b0c3f2e9a4d4e1f8c7b5a2d1e0f3c4b");
    return uuid5(kNamensraum, nummer.toUtf8() + '\n' + sha256.toLatin1());
}

QString beleglink(const QString& guid) {
    return QStringLiteral("BEDI \"") + guid + QLatin1Char('"');
}

QString erloeskonto(Kontenrahmen rahmen, int satz, const QString& kat, modell::Steuerfall fall) {
    struct Zeile {
        const char* kat;  // nullptr: any category
        int satz;         // -1: any rate
        bool nurEuRc;     // only for reverse charge within the EU
        const char* skr03;
        const char* skr04;
    };
    // Reverse charge to a buyer in another EU country is a service taxable there,
    // for which the buyer owes the tax (8336/4336, reported in the EU sales list);
    // 8337/4337 hold the domestic supplies for which the buyer owes the tax. A
    // taxable line at 0 % (e.g. solar installations) has its own revenue account
    // "Erlöse 0 % USt": on 8400 DATEV's automatic VAT would pull 19 % out of an
    // amount that carries none. A rate without an account of its own goes to
    // "Erlöse", which has no automatic VAT, and is named as an open point.
    static constexpr std::array<Zeile, 10> kTabelle{{
        {"AE", -1, true, "8336", "4336"},
        {"AE", -1, false, "8337", "4337"},
        {"K", -1, false, "8125", "4125"},
        {"G", -1, false, "8120", "4120"},
        {"O", -1, false, "8338", "4338"},
        {"E", -1, false, "8195", "4185"},
        {nullptr, 0, false, "8290", "4290"},
        {nullptr, 700, false, "8300", "4300"},
        {nullptr, 1900, false, "8400", "4400"},
        {nullptr, -1, false, "8200", "4200"},
    }};
    for (const Zeile& z : kTabelle) {
        if (z.kat && kat != QLatin1String(z.kat)) continue;
        if (z.satz >= 0 && satz != z.satz) continue;
        if (z.nurEuRc && fall != modell::Steuerfall::euRc) continue;
        return QString::fromLatin1(rahmen == Kontenrahmen::skr03 ? z.skr03 : z.skr04);
    }
    return {};
}

QString anzahlungsverrechnung(Kontenrahmen rahmen) {
    return rahmen == Kontenrahmen::skr03 ? QStringLiteral("1593") : QStringLiteral("1495");
}

QString anzahlungskonto(Kontenrahmen rahmen, qint64 satz, bool ohneSteuer) {
    const bool skr03 = rahmen == Kontenrahmen::skr03;
    const qint64 prozent = (satz + 50) / 100;
    if (!ohneSteuer && prozent == 19)
        return skr03 ? QStringLiteral("1718") : QStringLiteral("3272");
    if (!ohneSteuer && prozent == 7) return skr03 ? QStringLiteral("1711") : QStringLiteral("3260");
    if (!ohneSteuer && prozent == 0) return skr03 ? QStringLiteral("1714") : QStringLiteral("3264");
    return skr03 ? QStringLiteral("1710") : QStringLiteral("3250");
}

QString sammeldebitor(qint64 basis) { return QString::number(basis); }

QString debitorAus(const std::optional<QString>& kennung, qint64 basis) {
    const auto wert = debitorWert(kennung, basis);
    return wert ? QString::number(*wert) : sammeldebitor(basis);
}

Anzahlungsbestand Anzahlungsbestand::aus(const QList<modell::Rechnung>& rechnungen) {
    Anzahlungsbestand b;
    for (const modell::Rechnung& r : rechnungen)
        if (r.nummer && r.typ == QStringLiteral("386") && !b.gruppen.contains(*r.nummer))
            b.gruppen.insert(*r.nummer, r.ustGruppen());
    return b;
}

namespace {

// The date of supply: the end of the service period, else the delivery date,
// else the issue date (an invoice without either was delivered when issued).
QDate leistungsdatumVon(const modell::Rechnung& r) {
    if (r.leistungBis) return *r.leistungBis;
    if (r.leistungsdatum) return *r.leistungsdatum;
    return r.datum;
}

// DATEV refuses a date of supply later than the document date (a recurring
// period that ends after the invoice was issued), and its tax period would
// fall into a later batch.
bool leistungNachBeleg(const modell::Rechnung& r) { return leistungsdatumVon(r) > r.datum; }

// A down payment is no revenue yet: its invoice, and the correction of one, go
// against the clearing account, which carries no VAT.
bool gegenVerrechnung(const modell::Rechnung& r, const Anzahlungsbestand& anzahlungen) {
    return r.typ == QStringLiteral("386") || (r.typ == QStringLiteral("384") && r.referenzAuf &&
                                              anzahlungen.enthaelt(*r.referenzAuf));
}

// Down payments of a small business or of an invoice outside domestic VAT carry
// no VAT, whatever their rate.
bool anzahlungenOhneSteuer(const modell::Rechnung& r) {
    return r.kleinunternehmer || r.steuerfall != modell::Steuerfall::inland;
}

// The categories of domestic VAT: a line at standard, reduced or zero rate ("Z"
// for a zero-rated domestic line, "S" in invoices written before it).
bool inlaendischeSteuer(const QString& kat) {
    return kat == QStringLiteral("S") || kat == QStringLiteral("Z");
}

// The VAT of a net at a rate, rounded as a VAT group's: half away from zero.
qint64 gruppenUst(qint64 netto, int satz) {
    const qint64 p = netto * satz;
    const qint64 betrag = ((p < 0 ? -p : p) + 5000) / 10000;
    return p < 0 ? -betrag : betrag;
}

// The rate a down payment's totals allow when its invoice cannot tell: the one of
// the domestic rates whose VAT on the net gives exactly its VAT. None when no rate
// fits (several rates were charged) or more than one does (amounts of a few cents).
std::optional<int> satzAusSummen(const modell::Anzahlung& a) {
    std::optional<int> gefunden;
    for (const int satz : {1900, 700, 0}) {
        if (gruppenUst(a.netto, satz) != a.ust) continue;
        if (gefunden) return std::nullopt;
        gefunden = satz;
    }
    return gefunden;
}

// One deducted down payment as its lines take it back: the gross of each part,
// with the sign of the deduction, and the account of each.
struct Anzahlungsteile {
    QList<std::pair<qint64, QString>> teile;
    // How the parts were found: from the VAT groups of its invoice, or (without
    // it, or when its amounts differ from the deduction) from its totals alone.
    enum class Herkunft { rechnung, fehlt, abweichend } herkunft = Herkunft::rechnung;
    bool eindeutig = true;  // from the totals: they fit exactly one rate
    bool geschaetzt() const { return herkunft != Herkunft::rechnung; }
};

Anzahlungsteile anzahlungsteile(const modell::Anzahlung& a, const Anzahlungsbestand& bestand,
                                Kontenrahmen rahmen, bool ohneSteuer) {
    Anzahlungsteile t;
    const auto gruppen = bestand.gruppen.constFind(a.nummer);
    if (gruppen != bestand.gruppen.cend()) {
        qint64 netto = 0, ust = 0;
        for (const modell::UstGruppe& g : *gruppen) {
            netto += g.netto;
            ust += g.ust;
        }
        // A cancelled final invoice deducts the negated amounts.
        const int vorzeichen = (a.netto == netto && a.ust == ust)     ? 1
                               : (a.netto == -netto && a.ust == -ust) ? -1
                                                                      : 0;
        if (vorzeichen != 0 && a.brutto == a.netto + a.ust) {
            for (const modell::UstGruppe& g : *gruppen) {
                const qint64 brutto = vorzeichen * (g.netto + g.ust);
                if (brutto == 0) continue;
                t.teile.append({brutto, anzahlungskonto(rahmen, g.satz,
                                                        ohneSteuer || !inlaendischeSteuer(g.kat))});
            }
            return t;
        }
        t.herkunft = Anzahlungsteile::Herkunft::abweichend;
    } else {
        t.herkunft = Anzahlungsteile::Herkunft::fehlt;
    }
    const std::optional<int> satz = ohneSteuer ? std::optional<int>(0) : satzAusSummen(a);
    t.eindeutig = satz.has_value();
    t.teile.append({a.brutto, anzahlungskonto(rahmen, satz.value_or(0), ohneSteuer || !satz)});
    return t;
}

}  // namespace

QList<Buchungszeile> zeilenAus(const modell::Rechnung& rechnung,
                               const DatevEinstellungen& einstellungen,
                               const Anzahlungsbestand& anzahlungen) {
    // Without an exchange rate the rate and base-amount fields cannot be filled, and
    // a foreign amount written as euros would book a wrong sum: such an invoice is
    // booked by hand (the package names it as an open point).
    if (!istEuro(rechnung)) return {};
    const bool euRc = rechnung.steuerfall == modell::Steuerfall::euRc;
    const QString euLand = euRc ? euLandUstId(rechnung.kaeufer).value_or(QString()) : QString();
    const QString konto = debitorAus(rechnung.kaeufer.kennung, einstellungen.debitorBasis);
    const bool korrektur = rechnung.typ == QStringLiteral("384");
    // The VAT of a down payment arises when the payment comes in, which the
    // office books from the bank statement.
    const bool anzahlung = gegenVerrechnung(rechnung, anzahlungen);
    const qint64 gesamt = rechnung.bruttoCent();
    QString vorsatz;
    if (korrektur) vorsatz = gesamt > 0 ? QStringLiteral("Korrektur ") : QStringLiteral("Storno ");
    if (anzahlung) vorsatz += QStringLiteral("Anzahlung ");
    const QString buchungstext = text(vorsatz + rechnung.kaeufer.name);
    // The supply's date on every line of a delivered invoice. Its VAT belongs to
    // the supply's period; a correction changes the VAT in its own period.
    std::optional<QDate> leistung, periode;
    if (!anzahlung && !leistungNachBeleg(rechnung)) {
        leistung = leistungsdatumVon(rechnung);
        periode = korrektur ? rechnung.datum : *leistung;
    }
    const auto seite = [](qint64 betrag) {
        return betrag < 0 ? QStringLiteral("H") : QStringLiteral("S");
    };
    QList<Buchungszeile> zeilen;
    const QList<modell::UstGruppe> gruppen = rechnung.ustGruppen();
    for (const modell::UstGruppe& g : gruppen) {
        const qint64 brutto = g.netto + g.ust;
        if (brutto == 0) continue;
        Buchungszeile z;
        z.betrag = brutto < 0 ? -brutto : brutto;
        z.sollHaben = seite(brutto);
        z.konto = konto;
        z.gegenkonto = anzahlung
                           ? anzahlungsverrechnung(einstellungen.rahmen)
                           : erloeskonto(einstellungen.rahmen, g.satz, g.kat, rechnung.steuerfall);
        z.belegdatum = rechnung.datum;
        z.belegfeld1 = rechnung.nummer.value_or(QString());
        z.buchungstext = buchungstext;
        // What the debtor owes falls due; a cancellation or credit does not.
        if (gesamt > 0) z.faelligkeit = rechnung.faelligAm();
        z.euLandUstId = euLand;
        z.leistungsdatum = leistung;
        z.steuerperiode = periode;
        zeilen.append(z);
    }
    // A final invoice books its whole gross as revenue; each down payment it
    // deducts goes back on the other side of the debtor, against the received
    // down payments account of each rate its invoice charged. Those accounts'
    // automatic VAT takes the down payment's VAT off again, which was due when
    // the payment came in, and the debtor is left with the amount due.
    const bool ohneSteuer = anzahlungenOhneSteuer(rechnung);
    for (const modell::Anzahlung& a : rechnung.anzahlungen) {
        if (a.brutto == 0) continue;
        const Anzahlungsteile anteile =
            anzahlungsteile(a, anzahlungen, einstellungen.rahmen, ohneSteuer);
        for (const auto& [brutto, gegenkonto] : anteile.teile) {
            Buchungszeile z;
            z.betrag = brutto < 0 ? -brutto : brutto;
            z.sollHaben = seite(-brutto);
            z.konto = konto;
            z.gegenkonto = gegenkonto;
            z.belegdatum = rechnung.datum;
            z.belegfeld1 = rechnung.nummer.value_or(QString());
            z.buchungstext = text((korrektur ? QStringLiteral("Storno ") : QString()) +
                                  QStringLiteral("Anzahlung %1 verrechnet").arg(a.nummer));
            z.euLandUstId = euLand;
            z.leistungsdatum = leistung;
            z.steuerperiode = periode;
            zeilen.append(z);
        }
    }
    return zeilen;
}

// ---- The batch -------------------------------------------------------------------

namespace {

// One field of the header line: DATEV's name for it and its text as written.
struct Kopffeld {
    const char16_t* name;
    QString wert;
};

// What a batch finds on its way, collected over every batch of a package so each
// open point is named once.
struct Befunde {
    QStringList zeichensatz, debitoren, belegfelder, gekuerzt;
    QStringList einzeln;  // open points of single invoices, each a sentence of its own

    void nachHinweisen(QStringList& hinweise) const {
        const auto dazu = [&](const QStringList& liste, const QString& text) {
            if (!liste.isEmpty()) hinweise << text + liste.join(QStringLiteral(", "));
        };
        dazu(zeichensatz,
             QStringLiteral(
                 "Zeichen, die der DATEV-Zeichensatz nicht kennt, wurden durch „?\" ersetzt: "));
        hinweise << einzeln;
        dazu(debitoren,
             QStringLiteral(
                 "Debitorenkonto außerhalb von 10000 bis 69999, bitte im Stapel anpassen: "));
        dazu(belegfelder, QStringLiteral("Rechnungsnummer im Belegfeld 1 angepasst (DATEV erlaubt "
                                         "dort nur Buchstaben, Ziffern und _ $ % - /): "));
        dazu(gekuerzt, QStringLiteral("Rechnungsnummer im Belegfeld 1 gekürzt (DATEV erlaubt dort "
                                      "höchstens 36 Zeichen; das Ende bleibt, gleiche Enden "
                                      "unterscheidet ein Prüfkürzel): "));
    }
};

// What the bookings of an export depend on beyond each single invoice, taken from
// all its invoices, so the packages of an export split by DATEV's limits book
// alike and never share a "Belegfeld 1".
struct Umfeld {
    Anzahlungsbestand anzahlungen;        // the down-payment invoices
    QHash<QString, QString> belegfelder;  // invoice number → "Belegfeld 1"
};

Umfeld umfeldAus(const QList<modell::Rechnung>& rechnungen) {
    return Umfeld{Anzahlungsbestand::aus(rechnungen), belegfelder(rechnungen)};
}

QString ttmmjjjj(const QDate& d) {
    return zwei(d.day()) + zwei(d.month()) + QString::number(d.year());
}

// The header line: DATEV's header fields in their order, each with its name.
QString kopfzeile(const DatevEinstellungen& einstellungen, const QDateTime& zeit,
                  const QDate& wjBeginn, const QDate& von, const QDate& bis,
                  const QString& bezeichnung) {
    const QString erzeugtAm = textform::datumKompakt(zeit.date()) + zwei(zeit.time().hour()) +
                              zwei(zeit.time().minute()) + zwei(zeit.time().second()) +
                              QStringLiteral("000");
    // Only digits make an adviser or client number; anything else stays out of the
    // line (the read-me asks the office to add it) rather than break the fields.
    const auto ziffernOderLeer = [](const QString& wert) {
        return nurZiffern(wert) ? wert : QString();
    };
    const QString rahmen =
        einstellungen.rahmen == Kontenrahmen::skr03 ? QStringLiteral("03") : QStringLiteral("04");
    const QList<Kopffeld> kopf{
        {u"Kennzeichen", textfeld(QStringLiteral("EXTF"))},
        {u"Versionsnummer", QString::number(kVersionsnummer)},
        {u"Formatkategorie", QString::number(kFormatkategorie)},
        {u"Formatname", textfeld(QStringLiteral("Buchungsstapel"))},
        {u"Formatversion", QString::number(kFormatversion)},
        {u"Erzeugt am", erzeugtAm},
        {u"Importiert", QString()},
        {u"Herkunft", textfeld(QString())},
        {u"Exportiert von", textfeld(QString())},
        {u"Importiert von", textfeld(QString())},
        {u"Beraternummer", ziffernOderLeer(einstellungen.beraternummer)},
        {u"Mandantennummer", ziffernOderLeer(einstellungen.mandantennummer)},
        {u"WJ-Beginn", textform::datumKompakt(wjBeginn)},
        {u"Sachkontenlänge", QString::number(kSachkontenlaenge)},
        {u"Datum vom", textform::datumKompakt(von)},
        {u"Datum bis", textform::datumKompakt(bis)},
        {u"Bezeichnung", textfeld(stapelbezeichnung(bezeichnung))},
        {u"Diktatkürzel", textfeld(QString())},
        {u"Buchungstyp", QStringLiteral("1")},  // 1: financial accounting
        {u"Rechnungslegungszweck", QStringLiteral("0")},
        {u"Festschreibung", QStringLiteral("0")},
        {u"WKZ", textfeld(QStringLiteral("EUR"))},
        {u"reserviert", QString()},
        {u"Derivatskennzeichen", textfeld(QString())},
        {u"reserviert", QString()},
        {u"reserviert", QString()},
        {u"Sachkontenrahmen", textfeld(rahmen)},
        {u"ID der Branchenlösung", QString()},
        {u"reserviert", QString()},
        {u"reserviert", textfeld(QString())},
        {u"Anwendungsinformation", textfeld(QString())},
    };
    QStringList werte;
    for (const Kopffeld& f : kopf) werte << f.wert;
    return werte.join(QLatin1Char(';'));
}

QString stapelText(const QList<modell::Rechnung>& rechnungen,
                   const DatevEinstellungen& einstellungen, const QMap<QString, QString>& links,
                   const QDateTime& zeit, const QString& bezeichnung, const Umfeld& umfeld,
                   Befunde& befunde) {
    QDate von, bis;
    for (const modell::Rechnung& r : rechnungen) {
        if (!von.isValid() || r.datum < von) von = r.datum;
        if (!bis.isValid() || r.datum > bis) bis = r.datum;
    }
    const QDate heute = zeit.date();
    const QDate wjBeginn = wirtschaftsjahrVon(einstellungen, von.isValid() ? von : heute);
    if (!von.isValid()) {
        von = stapelBeginn(einstellungen, heute);
        bis = heute;
    }

    QStringList zeilen{kopfzeile(einstellungen, zeit, wjBeginn, von, bis, bezeichnung),
                       spalten().join(QLatin1Char(';'))};
    for (const modell::Rechnung& r : rechnungen) {
        const QString nummer = r.nummer.value_or(QString());
        const auto debitor = debitorWert(r.kaeufer.kennung, einstellungen.debitorBasis);
        const QList<Buchungszeile> buchungen = zeilenAus(r, einstellungen, umfeld.anzahlungen);
        if (!buchungen.isEmpty() && (!debitor || *debitor < kDebitorVon || *debitor > kDebitorBis))
            befunde.debitoren << QStringLiteral("%1 (%2)").arg(nummer, buchungen.first().konto);
        if (!istEuro(r))
            befunde.einzeln << QStringLiteral(
                                   "%1: Rechnung in %2 — bitte mit Tageskurs von Hand buchen.")
                                   .arg(nummer, r.waehrung);
        if (!buchungen.isEmpty() && r.steuerfall == modell::Steuerfall::euRc &&
            buchungen.first().euLandUstId.isEmpty())
            befunde.einzeln << QStringLiteral(
                                   "%1: Reverse-Charge-Rechnung ohne gültige USt-IdNr. des "
                                   "Kunden — bitte „EU-Land u. UStID\" im Stapel ergänzen.")
                                   .arg(nummer);
        const QString feld1 = umfeld.belegfelder.value(nummer, belegfeldStufe(nummer, 0));
        if (!buchungen.isEmpty() && feld1 != nummer)
            (feld1 == belegfeldZeichen(nummer) ? befunde.belegfelder : befunde.gekuerzt)
                << QStringLiteral("%1 → %2").arg(nummer, feld1);
        const QString ohneAutomatik = erloeskonto(einstellungen.rahmen, -1, QString());
        if (std::any_of(buchungen.cbegin(), buchungen.cend(),
                        [&](const Buchungszeile& b) { return b.gegenkonto == ohneAutomatik; }))
            befunde.einzeln << QStringLiteral(
                                   "%1: Steuersatz ohne eigenes Erlöskonto — auf %2 („Erlöse\", "
                                   "ohne Umsatzsteuer-Automatik) gebucht, bitte Steuerschlüssel "
                                   "ergänzen.")
                                   .arg(nummer, ohneAutomatik);
        if (!buchungen.isEmpty() && !gegenVerrechnung(r, umfeld.anzahlungen) &&
            leistungNachBeleg(r))
            befunde.einzeln << QStringLiteral(
                                   "%1: Leistungsdatum %2 liegt nach dem Rechnungsdatum %3 — "
                                   "DATEV nimmt es so nicht an; Leistungsdatum und Steuerperiode "
                                   "sind leer, bitte beim Buchen zuordnen.")
                                   .arg(nummer, textform::datumDeutsch(leistungsdatumVon(r)),
                                        textform::datumDeutsch(r.datum));
        if (!buchungen.isEmpty() && !anzahlungenOhneSteuer(r))
            for (const modell::Anzahlung& a : r.anzahlungen) {
                if (a.brutto == 0) continue;
                const Anzahlungsteile t =
                    anzahlungsteile(a, umfeld.anzahlungen, einstellungen.rahmen, false);
                if (!t.geschaetzt()) continue;
                const QString was =
                    t.herkunft == Anzahlungsteile::Herkunft::fehlt
                        ? QStringLiteral("%1: Anzahlungsrechnung %2 fehlt im Export")
                        : QStringLiteral("%1: Anzahlung %2 weicht von ihrer Anzahlungsrechnung ab");
                const QString wie =
                    t.eindeutig ? QStringLiteral(
                                      " — nach ihren Summen über %3 verrechnet, bitte den "
                                      "Steuersatz prüfen.")
                                : QStringLiteral(
                                      " — ihr Steuersatz ist aus den Summen nicht eindeutig; "
                                      "über %3 (ohne Umsatzsteuer-Automatik) verrechnet, bitte "
                                      "nach Steuersätzen aufteilen.");
                befunde.einzeln << (was + wie).arg(nummer, a.nummer, t.teile.first().second);
            }
        bool verlustig = false;
        for (const Buchungszeile& b : buchungen) {
            QStringList f(spalten().size());
            const auto setze = [&](const char16_t* spalte, const QString& wert) {
                f[spaltenIndex(QString::fromUtf16(spalte))] = wert;
            };
            setze(u"Umsatz (ohne Soll/Haben-Kz)", betragText(b.betrag));
            setze(u"Soll/Haben-Kennzeichen", textfeld(b.sollHaben));
            setze(u"WKZ Umsatz", textfeld(QStringLiteral("EUR")));
            setze(u"Konto", b.konto);
            setze(u"Gegenkonto (ohne BU-Schlüssel)", b.gegenkonto);
            setze(u"Belegdatum", zwei(b.belegdatum.day()) + zwei(b.belegdatum.month()));
            setze(u"Belegfeld 1", textfeld(feld1));
            // The apostrophe goes in before the cut, so the text stays within 60.
            setze(u"Buchungstext",
                  textfeld(imZeichensatz(
                      erste(tabellentext::alsText(text(b.buchungstext)), kBuchungstextLaenge)
                          .trimmed(),
                      &verlustig)));
            if (links.contains(nummer)) setze(u"Beleglink", textfeld(links.value(nummer)));
            if (!b.euLandUstId.isEmpty())
                setze(u"EU-Land u. UStID (Bestimmung)", textfeld(b.euLandUstId));
            if (b.faelligkeit) setze(u"Fälligkeit", ttmmjjjj(*b.faelligkeit));
            // DATEV takes a date of supply only together with the date of the tax
            // period, both as TTMMJJJJ.
            if (b.leistungsdatum && b.steuerperiode) {
                setze(u"Leistungsdatum", ttmmjjjj(*b.leistungsdatum));
                setze(u"Datum Zuord. Steuerperiode", ttmmjjjj(*b.steuerperiode));
            }
            // Written as "0" rather than left empty, which would leave it to DATEV's
            // default: the office can still change the batch before it locks it.
            setze(u"Festschreibung", QStringLiteral("0"));
            zeilen << f.join(QLatin1Char(';'));
        }
        if (verlustig) befunde.zeichensatz << nummer;
    }
    return zeilen.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

}  // namespace

QString erzeugeExtf(const QList<modell::Rechnung>& rechnungen,
                    const DatevEinstellungen& einstellungen, const QMap<QString, QString>& links,
                    const QDateTime& zeit, const QString& bezeichnung, QStringList* hinweise) {
    Befunde befunde;
    const QString stapel = stapelText(rechnungen, einstellungen, links, zeit, bezeichnung,
                                      umfeldAus(rechnungen), befunde);
    if (hinweise) befunde.nachHinweisen(*hinweise);
    return stapel;
}

// ---- document.xml ----------------------------------------------------------------

QString erzeugeDocumentXml(const QList<Dokumentsatz>& dokumente, const QDateTime& zeit) {
    const QString ns = QStringLiteral("http://xml.datev.de/bedi/tps/document/v06.0");
    QStringList z;
    z << QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>")
      << QStringLiteral("<archive xmlns=\"%1\"").arg(ns)
      << QStringLiteral("         xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"")
      << QStringLiteral("         xsi:schemaLocation=\"%1 Document_v060.xsd\"").arg(ns)
      << QStringLiteral("         version=\"6.0\"")
      << QStringLiteral("         generatingSystem=\"Kontivo\">") << QStringLiteral("  <header>")
      << QStringLiteral("    <date>%1</date>")
             .arg(zeit.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")))
      << QStringLiteral("  </header>") << QStringLiteral("  <content>");
    for (const Dokumentsatz& d : dokumente) {
        // Archive-relevant (processID 2) in the outgoing-invoice circle (type 2): the
        // bookings arrive through the batch, so the documents must not land in the
        // inbox where they could be booked a second time. The folder is the one
        // DATEV itself uses for outgoing invoices of that month.
        const QStringList teile = d.monat.split(QLatin1Char('-'));
        const int monat = teile.size() == 2 ? teile[1].toInt() : 0;
        const QString registerName =
            monat >= 1 && monat <= 12
                ? zwei(monat) + QLatin1Char(' ') + QString::fromUtf16(kMonate[size_t(monat - 1)])
                : d.monat;
        z << QStringLiteral("    <document guid=\"%1\" type=\"2\" processID=\"2\">")
                 .arg(xmlAttribut(d.guid))
          << QStringLiteral("      <extension xsi:type=\"File\" name=\"%1\"/>")
                 .arg(xmlAttribut(d.datei))
          << QStringLiteral("      <repository>")
          << QStringLiteral("        <level id=\"1\" name=\"Buchführung\"/>")
          << QStringLiteral("        <level id=\"2\" name=\"Rechnungsausgang %1\"/>")
                 .arg(xmlAttribut(teile.value(0)))
          << QStringLiteral("        <level id=\"3\" name=\"%1\"/>").arg(xmlAttribut(registerName))
          << QStringLiteral("      </repository>") << QStringLiteral("    </document>");
    }
    z << QStringLiteral("  </content>") << QStringLiteral("</archive>");
    return z.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// ---- Read-me -----------------------------------------------------------------------

QString liesmich(const DatevEinstellungen& e, int rechnungen, int zeilen, const QDateTime& zeit,
                 const QStringList& hinweise, const QStringList& stapeldateien,
                 bool mitBelegtransfer) {
    const auto oder = [](const QString& s) {
        return s.isEmpty() ? QStringLiteral("(nicht angegeben)") : s;
    };
    // The legend's names are padded to one column, as wide as the widest name needs.
    qsizetype breite = 26;
    for (const QString& d : stapeldateien) breite = std::max(breite, d.size() + 2);
    const auto legende = [&](const QString& name, const QString& was) {
        return name.leftJustified(breite, QLatin1Char(' ')) + was;
    };
    QStringList t;
    t << QStringLiteral("Kontivo – Übergabe an die Kanzlei") << QString(37, QLatin1Char('='))
      << QStringLiteral("Erstellt am ") + textform::datumDeutsch(zeit.date()) << QString()
      << QStringLiteral("Inhalt") << QStringLiteral("------");
    for (const QString& d : stapeldateien) {
        // "EXTF_Buchungsstapel_2025.csv" → "2025", "…_2025_07.csv" → "2025-07".
        const QString jahr =
            stapeldateien.size() > 1
                ? d.mid(20, d.size() - 24).replace(QLatin1Char('_'), QLatin1Char('-')) +
                      QLatin1Char(' ')
                : QString();
        t << legende(d,
                     QStringLiteral("Buchungsstapel %1im DATEV-Format (EXTF 700, Formatversion %2)")
                         .arg(jahr)
                         .arg(kFormatversion));
    }
    if (mitBelegtransfer)
        t << legende(QString::fromLatin1(kBelegtransferZip),
                     QStringLiteral("Belegbilder (PDF) mit document.xml für DATEV Belegtransfer"));
    t << QString()
      << QStringLiteral("Umfang: %1 Rechnungen, %2 Buchungszeilen").arg(rechnungen).arg(zeilen)
      << QStringLiteral("Kontenrahmen: ") + bezeichnung(e.rahmen)
      << QStringLiteral("Berater/Mandant: %1 / %2")
             .arg(oder(e.beraternummer), oder(e.mandantennummer))
      << QString() << QStringLiteral("So wird importiert") << QStringLiteral("------------------");
    if (mitBelegtransfer) {
        t << QStringLiteral(
                 "Belegbilder und Buchungen kommen auf zwei Wegen zu DATEV, in dieser Folge:")
          << QStringLiteral("1. Belegbilder: DATEV Unternehmen Online → Belegtransfer → die Datei")
          << QStringLiteral("   %1 hochladen, so wie sie ist (nicht entpacken).")
                 .arg(QString::fromLatin1(kBelegtransferZip))
          << QStringLiteral("2. Buchungsstapel: DATEV Rechnungswesen → Bestand → Daten holen →")
          << QStringLiteral("   ASCII-Import → EXTF-Datei wählen. Buchungssatz und Belegbild")
          << QStringLiteral("   verknüpfen sich über den Beleglink (BEDI-Kennung in Spalte")
          << QStringLiteral("   „Beleglink\" der CSV, dieselbe GUID in document.xml).")
          << QStringLiteral("   Der Stapel ist bis zur Festschreibung änderbar.")
          << QStringLiteral(
                 "Die CSV-Datei nicht über Belegtransfer hochladen: Dort käme sie als Beleg")
          << QStringLiteral("an, nicht als Buchungen.");
    } else {
        t << QStringLiteral("Buchungsstapel: DATEV Rechnungswesen → Bestand → Daten holen →")
          << QStringLiteral("ASCII-Import → EXTF-Datei wählen. Der Stapel ist bis zur")
          << QStringLiteral("Festschreibung änderbar.");
    }
    // The accounts of the chart in use, as the booking lines carry them.
    const auto k = [&](const char* skr03, const char* skr04) {
        return QString::fromLatin1(e.rahmen == Kontenrahmen::skr03 ? skr03 : skr04);
    };
    const QString sammel = sammeldebitor(e.debitorBasis);
    const QString verrechnung = anzahlungsverrechnung(e.rahmen);
    const QString anzahlung19 = anzahlungskonto(e.rahmen, 1900, false);
    t << QString() << QStringLiteral("Buchungsregeln") << QStringLiteral("--------------")
      << QStringLiteral("* Je Rechnung und Steuersatz eine Zeile: Debitor gegen Erlöskonto,")
      << QStringLiteral("  Bruttobetrag. Soll/Haben folgt dem Betrag: positiv S, negativ H")
      << QStringLiteral("  (Storno und Gutschrift H, eine Korrektur, die den Betrag erhöht, S).")
      << QStringLiteral("* Erlöskonten: 19 % %1, 7 % %2, 0 % %3 (Erlöse 0 % USt), Reverse Charge")
             .arg(k("8400", "4400"), k("8300", "4300"), k("8290", "4290"))
      << QStringLiteral("  EU %1, Inland %2, innergemeinschaftliche Lieferung %3, Ausfuhr %4,")
             .arg(k("8336", "4336"), k("8337", "4337"), k("8125", "4125"), k("8120", "4120"))
      << QStringLiteral("  Drittland nicht steuerbar %1, Kleinunternehmer %2. Eine Zeile ohne")
             .arg(k("8338", "4338"), k("8195", "4185"))
      << QStringLiteral("  Umsatzsteuer steht nie auf einem Konto mit 19- oder 7-%-Automatik.")
      << QStringLiteral("* Leistungsdatum: Lieferdatum oder Ende des Leistungszeitraums; „Datum")
      << QStringLiteral("  Zuord. Steuerperiode\" dasselbe, bei Storno und Korrektur deren Datum.")
      << QStringLiteral("  Liegt es nach dem Rechnungsdatum, bleiben beide leer (DATEV nimmt es")
      << QStringLiteral("  so nicht an); die Rechnung steht dann unter „Offene Punkte\".")
      << QStringLiteral("* Debitor: %1 + Ziffern der Kundennummer (KD-0007 → %2). Käufer ohne")
             .arg(e.debitorBasis)
             .arg(debitorAus(QStringLiteral("KD-0007"), e.debitorBasis))
      << QStringLiteral("  Kundennummer buchen auf den Sammeldebitor %1, den keine Kundennummer")
             .arg(sammel)
      << QStringLiteral("  ergibt.")
      << QStringLiteral("* Anzahlungsrechnung: Debitor an %1 (Verrechnungskonto erhaltene")
             .arg(verrechnung)
      << QStringLiteral("  Anzahlungen bei Buchung über Debitorenkonto, ohne Umsatzsteuer). Bei")
      << QStringLiteral("  Zahlungseingang %1 an das Anzahlungskonto ihres Steuersatzes umbuchen,")
             .arg(verrechnung)
      << QStringLiteral("  bei mehreren Steuersätzen je Satz: 19 % %1, 7 % %2, 0 % %3, ohne USt")
             .arg(anzahlung19, anzahlungskonto(e.rahmen, 700, false),
                  anzahlungskonto(e.rahmen, 0, false))
      << QStringLiteral("  %1. So entsteht die Umsatzsteuer im Monat der Zahlung.")
             .arg(anzahlungskonto(e.rahmen, 0, true))
      << QStringLiteral("* Schlussrechnung: Debitor an Erlöskonto über den vollen Betrag; jede")
      << QStringLiteral("  verrechnete Anzahlung je Steuersatz ihrer Anzahlungsrechnung eine")
      << QStringLiteral("  Zeile: Anzahlungskonto dieses Satzes (wie oben) an Debitor.")
      << QStringLiteral(
             "* Belegfeld 1: die Rechnungsnummer, über 36 Zeichen ihr Ende (bei gleichen")
      << QStringLiteral("  Enden der Anfang mit Prüfkürzel).")
      << QStringLiteral("* Beleglink: eine GUID je Rechnung aus Nummer und Prüfsumme, bei jedem")
      << QStringLiteral("  Export gleich – Belegbilder kommen nicht doppelt an.");
    t << QString() << QStringLiteral("Bitte beachten") << QStringLiteral("--------------")
      << QStringLiteral("* Jeder Export enthält alle Rechnungen, die bis zu seiner Erstellung")
      << QStringLiteral("  ausgestellt wurden, auch die schon übergebenen. Bitte nur die Zeilen")
      << QStringLiteral("  des neuen Zeitraums importieren, sonst stehen frühere Rechnungen")
      << QStringLiteral("  doppelt im Bestand.")
      << QStringLiteral("* Die Erlöskonten sind ein VORSCHLAG, abgeleitet aus dem Steuerfall der")
      << QStringLiteral("  jeweiligen Rechnung. Bitte vor der Festschreibung prüfen.")
      << QStringLiteral("* Auf Automatikkonten wurde bewusst KEIN BU-Schlüssel gesetzt, damit die")
      << QStringLiteral("  Umsatzsteuer-Automatik greift.")
      << QStringLiteral("* Weichen die Debitoren von Ihrem Bestand ab, bitte im Stapel anpassen")
      << QStringLiteral("  oder die Kundennummern in Kontivo angleichen.")
      << QStringLiteral("* Aufbewahrungspflichtiges Original ist die XML-Datei, nicht das PDF.");
    if (!hinweise.isEmpty()) {
        t << QString() << QStringLiteral("Offene Punkte") << QStringLiteral("-------------");
        for (const QString& h : hinweise) t << QStringLiteral("* ") + h;
    }
    t << QString()
      << QStringLiteral("Erstellt mit Kontivo – ") + QString::fromLatin1(kWebAdresse) +
             QStringLiteral(" · ein Werkzeug von Varneholt");
    return t.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// ---- The package -------------------------------------------------------------------

namespace {

DatevPaket paketMitUmfeld(const PdfListe& pdfs, const DatevEinstellungen& einstellungen,
                          const QDateTime& zeit, const QList<modell::Rechnung>& rechnungen,
                          const QString& bezeichnung, const Umfeld& umfeld) {
    DatevPaket paket;
    if (!einstellungen.vollstaendig())
        paket.hinweise << QStringLiteral(
            "Berater- und Mandantennummer fehlen — die Kanzlei muss sie beim Import ergänzen.");
    QList<modell::Rechnung> nummeriert;
    for (const modell::Rechnung& r : rechnungen)
        if (r.nummer) nummeriert << r;
    if (nummeriert.size() != rechnungen.size())
        paket.hinweise << QStringLiteral("Rechnungen ohne Nummer wurden übersprungen.");
    {
        QStringList falsch;
        if (!einstellungen.beraternummer.isEmpty() && !nurZiffern(einstellungen.beraternummer))
            falsch << QStringLiteral("Beraternummer");
        if (!einstellungen.mandantennummer.isEmpty() && !nurZiffern(einstellungen.mandantennummer))
            falsch << QStringLiteral("Mandantennummer");
        if (!falsch.isEmpty())
            paket.hinweise << falsch.join(QStringLiteral(" und ")) +
                                  (falsch.size() == 1
                                       ? QStringLiteral(" besteht nicht nur aus Ziffern und fehlt "
                                                        "im Stapel — die Kanzlei muss sie beim "
                                                        "Import ergänzen.")
                                       : QStringLiteral(" bestehen nicht nur aus Ziffern und "
                                                        "fehlen im Stapel — die Kanzlei muss sie "
                                                        "beim Import ergänzen."));
    }

    // Entry names of the PDFs, one per entry of the list, in its order.
    QSet<QString> vergeben;
    QList<std::pair<QString, QString>> pdfNamen;  // number → entry name
    // Found by hash, not by search: an export of thousands of invoices would
    // otherwise compare every number with every other.
    QHash<QString, qsizetype> ersteJeNummer, jeName;
    for (const auto& [nummer, bytes] : pdfs) {
        pdfNamen.append({nummer, pdfName(nummer, vergeben)});
        ersteJeNummer.insert(nummer, ersteJeNummer.value(nummer, pdfNamen.size() - 1));
        jeName.insert(pdfNamen.last().second, pdfNamen.size() - 1);
    }

    QMap<QString, QString> links;
    QList<Dokumentsatz> dokumente;
    for (const modell::Rechnung& r : nummeriert) {
        const QString nummer = *r.nummer;
        if (links.contains(nummer)) continue;
        const auto treffer = ersteJeNummer.constFind(nummer);
        if (treffer == ersteJeNummer.cend()) continue;
        const QString guid = belegGuid(nummer, r.sha256.value_or(QString()));
        links.insert(nummer, beleglink(guid));
        dokumente << Dokumentsatz{
            pdfNamen[*treffer].second, guid,
            QString::number(r.datum.year()) + QLatin1Char('-') + zwei(r.datum.month())};
    }
    if (pdfs.isEmpty() && !nummeriert.isEmpty())
        paket.hinweise << QStringLiteral(
            "Ohne Belegbilder gibt es keine Verknüpfung in DATEV — der Stapel lässt sich trotzdem "
            "importieren.");

    // One batch per fiscal year: DATEV refuses a batch whose dates leave the fiscal
    // year its header names. A fiscal year that does not start on 1 January is
    // split at the turn of the calendar year (see stapelBeginn).
    QMap<QDate, QList<modell::Rechnung>> jahre;
    for (const modell::Rechnung& r : nummeriert) jahre[stapelBeginn(einstellungen, r.datum)] << r;
    if (jahre.isEmpty()) jahre.insert(stapelBeginn(einstellungen, zeit.date()), {});

    zippaket::Eintraege eintraege;
    QStringList stapeldateien;
    Befunde befunde;
    for (auto it = jahre.cbegin(); it != jahre.cend(); ++it) {
        // A batch that starts later than 1 January (the second part of a calendar
        // year under an off-calendar fiscal year) carries its first month too.
        const QString periode =
            it.key().dayOfYear() == 1
                ? QString::number(it.key().year())
                : QString::number(it.key().year()) + QLatin1Char('_') + zwei(it.key().month());
        const QString datei = jahre.size() == 1
                                  ? QStringLiteral("EXTF_Buchungsstapel.csv")
                                  : QStringLiteral("EXTF_Buchungsstapel_%1.csv").arg(periode);
        const QString stapel =
            stapelText(it.value(), einstellungen, links, zeit, bezeichnung, umfeld, befunde);
        eintraege.append({datei, alsWindows1252(stapel)});
        stapeldateien << datei;
    }
    befunde.nachHinweisen(paket.hinweise);
    for (const modell::Rechnung& r : nummeriert)
        paket.buchungszeilen += int(zeilenAus(r, einstellungen, umfeld.anzahlungen).size());
    paket.rechnungen = int(nummeriert.size());

    // The document images go to DATEV by another door than the batch: uploaded
    // through Belegtransfer as one ZIP of document.xml and exactly the files it
    // lists, while the batch is imported in DATEV Rechnungswesen. A batch inside
    // that ZIP would arrive as a document, not as bookings.
    if (!dokumente.isEmpty()) {
        zippaket::Eintraege belege{
            {QStringLiteral("document.xml"), erzeugeDocumentXml(dokumente, zeit).toUtf8()}};
        for (const Dokumentsatz& d : dokumente)
            belege.append({d.datei, pdfs[jeName.value(d.datei)].second});
        eintraege.append({QString::fromLatin1(kBelegtransferZip), zippaket::packe(belege)});
    }
    eintraege.append({QStringLiteral("LIESMICH.txt"),
                      liesmich(einstellungen, paket.rechnungen, paket.buchungszeilen, zeit,
                               paket.hinweise, stapeldateien, !dokumente.isEmpty())
                          .toUtf8()});
    paket.zip = zippaket::packe(eintraege);
    return paket;
}

}  // namespace

DatevPaket baueDatevPaket(const PdfListe& pdfs, const DatevEinstellungen& einstellungen,
                          const QDateTime& zeit, const QList<modell::Rechnung>& rechnungen,
                          const QString& bezeichnung) {
    return paketMitUmfeld(pdfs, einstellungen, zeit, rechnungen, bezeichnung,
                          umfeldAus(rechnungen));
}

// ---- DATEV's limits -----------------------------------------------------------------

QList<QList<modell::Rechnung>> teileNachGrenzen(const PdfListe& pdfs,
                                                const DatevEinstellungen& einstellungen,
                                                const QList<modell::Rechnung>& rechnungen,
                                                const Grenzen& grenzen) {
    QSet<QString> mitPdf;
    for (const auto& [nummer, bytes] : pdfs) mitPdf.insert(nummer);
    const Anzahlungsbestand anzahlungen = Anzahlungsbestand::aus(rechnungen);
    QList<QList<modell::Rechnung>> laeufe{{}};
    qint64 belege = 0, buchungen = 0;
    for (const modell::Rechnung& r : rechnungen) {
        if (!r.nummer) {
            laeufe.first() << r;
            continue;
        }
        const qint64 beleg = mitPdf.contains(*r.nummer) ? 1 : 0;
        const qint64 zeilen = zeilenAus(r, einstellungen, anzahlungen).size();
        const bool voll = belege + beleg > grenzen.belege || buchungen + zeilen > grenzen.buchungen;
        if (voll && (belege > 0 || buchungen > 0)) {
            laeufe.append(QList<modell::Rechnung>());
            belege = 0;
            buchungen = 0;
        }
        laeufe.last() << r;
        belege += beleg;
        buchungen += zeilen;
    }
    return laeufe;
}

QList<DatevPaket> baueDatevPakete(const PdfListe& pdfs, const DatevEinstellungen& einstellungen,
                                  const QDateTime& zeit, const QList<modell::Rechnung>& rechnungen,
                                  const QString& bezeichnung, const Grenzen& grenzen) {
    const QList<QList<modell::Rechnung>> laeufe =
        teileNachGrenzen(pdfs, einstellungen, rechnungen, grenzen);
    const Umfeld umfeld = umfeldAus(rechnungen);
    if (laeufe.size() == 1)
        return {paketMitUmfeld(pdfs, einstellungen, zeit, rechnungen, bezeichnung, umfeld)};
    QList<DatevPaket> pakete;
    for (qsizetype k = 0; k < laeufe.size(); ++k) {
        // Each package carries only the images of its own invoices, so none holds a
        // file its document.xml does not list.
        QSet<QString> nummern;
        for (const modell::Rechnung& r : laeufe[k])
            if (r.nummer) nummern.insert(*r.nummer);
        PdfListe eigene;
        for (const auto& pdf : pdfs)
            if (nummern.contains(pdf.first)) eigene.append(pdf);
        pakete << paketMitUmfeld(
            eigene, einstellungen, zeit, laeufe[k],
            QStringLiteral("%1 Teil %2/%3").arg(bezeichnung).arg(k + 1).arg(laeufe.size()), umfeld);
    }
    return pakete;
}

}  // namespace datev_export
