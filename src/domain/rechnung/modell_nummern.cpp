// Invoice number patterns and the number range.
#include <algorithm>
#include <array>
#include <limits>

#include "domain/grundlagen/speicher.h"
#include "domain/rechnung/modell.h"

namespace modell {

namespace {

const QString kJahr = QStringLiteral("%jahr%");
const QString kNr = QStringLiteral("%nr%");
const QString kKunde = QStringLiteral("%kunde%");

// Stand-ins for the placeholders while a pattern is taken apart. They come from
// the private use area, which the pattern rules never let into a pattern.
constexpr QChar kMarkeJahr(0xE000);
constexpr QChar kMarkeNr(0xE001);
constexpr QChar kMarkeKunde(0xE002);

bool istAsciiAlnum(QChar c) {
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

bool istKuerzel(const QString& s) {
    return !s.isEmpty() && s.size() <= 6 && std::all_of(s.begin(), s.end(), istAsciiAlnum);
}

// The pattern with each placeholder replaced by its marker, in the order in which
// bilde() replaces them, so the recognition reads a pattern as forming does.
QString markiert(const QString& muster) {
    QString s = muster;
    s.replace(kJahr, QString(kMarkeJahr));
    s.replace(kKunde, QString(kMarkeKunde));
    s.replace(kNr, QString(kMarkeNr));
    return s;
}

bool istMarke(QChar c) { return c == kMarkeJahr || c == kMarkeNr || c == kMarkeKunde; }

[[noreturn]] void falscherTyp(const char* schluessel, const char* erwartet) {
    throw speicher::Lesefehler(
        QStringLiteral("Feld \"%1\": %2 erwartet")
            .arg(QString::fromUtf8(schluessel), QString::fromUtf8(erwartet)));
}

const nlohmann::ordered_json* feld(const nlohmann::ordered_json& objekt, const char* schluessel) {
    // null counts as absent, as everywhere else in the stores.
    const auto it = objekt.find(schluessel);
    return it == objekt.end() || it->is_null() ? nullptr : &*it;
}

struct Regel {
    bool (*gilt)(const Nummernformat&);
    const char16_t* meldung;
    // A rule for choosing a format only: a stored format that breaks it still
    // forms its numbers, since invoices were issued under it.
    bool nurBeimWaehlen = false;
};

QString ohnePlatzhalter(const QString& muster) {
    QString rest = muster;
    rest.remove(kJahr);
    rest.remove(kNr);
    rest.remove(kKunde);
    return rest;
}

// The rules in the order they are tried; the first broken one is reported. The last
// one keeps a number from naming a parent folder, since numbers become file names.
// A number's points stand where the pattern's literal points stand, because every
// placeholder is replaced by at least one letter or digit; a sample number shows them.
// The longest invoice number the bookkeeping (DATEV "Belegfeld 1") takes; a
// format whose numbers can grow longer is refused before any number is drawn.
constexpr qsizetype kLaengsteNummer = 36;

// The longest number a format forms: a four-digit year, the widest short code
// and the counter at its minimum width.
qsizetype laengsteNummer(const Nummernformat& f) {
    return f.bilde(2025, 1, QStringLiteral("XXXXXX")).size();
}

const std::array<Regel, 8> kRegeln{{
    {[](const Nummernformat& f) { return f.muster.contains(kJahr); },
     u"Das Muster braucht %jahr%."},
    {[](const Nummernformat& f) { return f.muster.contains(kNr); }, u"Das Muster braucht %nr%."},
    {[](const Nummernformat& f) { return f.stellen >= 1 && f.stellen <= 9; },
     u"Stellen müssen zwischen 1 und 9 liegen."},
    {[](const Nummernformat& f) {
         const QString rest = ohnePlatzhalter(f.muster);
         return std::all_of(rest.begin(), rest.end(), [](QChar c) {
             return istAsciiAlnum(c) || c == QLatin1Char('_') || c == QLatin1Char('.') ||
                    c == QLatin1Char('-');
         });
     },
     u"Erlaubt sind Buchstaben, Ziffern, Bindestrich, Punkt und Unterstrich."},
    {[](const Nummernformat& f) {
         return !f.muster.contains(kKunde + kNr) && !f.muster.contains(kNr + kKunde);
     },
     u"Zwischen %kunde% und %nr% gehört ein Trennzeichen."},
    {[](const Nummernformat& f) {
         return !f.muster.contains(kKunde) || istKuerzel(f.ersatzKuerzel);
     },
     u"Das Ersatzkürzel braucht 1 bis 6 Buchstaben oder Ziffern."},
    {[](const Nummernformat& f) { return !f.bilde(2025, 1).contains(QStringLiteral("..")); },
     u"Zwei Punkte hintereinander sind nicht erlaubt."},
    // The bookkeeping takes an invoice number of at most 36 characters; a longer
    // one could be issued but never booked in full. Archives that issued longer
    // numbers before the rule keep their format: the DATEV package shortens them.
    {[](const Nummernformat& f) { return laengsteNummer(f) <= kLaengsteNummer; },
     u"Eine Rechnungsnummer darf höchstens 36 Zeichen lang werden — das Muster ist zu lang.", true},
}};

}  // namespace

// ---- Nummernformat -------------------------------------------------------------

Nummernformat Nummernformat::vonJson(const nlohmann::ordered_json& objekt) {
    if (!objekt.is_object()) throw speicher::Lesefehler(QStringLiteral("Kein JSON-Objekt"));
    Nummernformat f;
    if (const auto* m = feld(objekt, "muster")) {
        if (!m->is_string()) falscherTyp("muster", "Text");
        f.muster = QString::fromStdString(m->get<std::string>());
    }
    if (const auto* s = feld(objekt, "stellen")) {
        if (!s->is_number_integer()) falscherTyp("stellen", "Ganzzahl");
        const bool passt =
            s->is_number_unsigned()
                ? s->get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<int>::max())
                : s->get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                      s->get<std::int64_t>() <= std::numeric_limits<int>::max();
        if (!passt) falscherTyp("stellen", "Ganzzahl");
        f.stellen = static_cast<int>(s->get<std::int64_t>());
    }
    if (const auto* e = feld(objekt, "ersatzKuerzel")) {
        if (!e->is_string()) falscherTyp("ersatzKuerzel", "Text");
        f.ersatzKuerzel = QString::fromStdString(e->get<std::string>());
    }
    return f;
}

nlohmann::ordered_json Nummernformat::toJson() const {
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    o["muster"] = muster.toStdString();
    o["stellen"] = stellen;
    o["ersatzKuerzel"] = ersatzKuerzel.toStdString();
    return o;
}

QString Nummernformat::bilde(int jahr, qint64 zaehler,
                             const std::optional<QString>& kuerzel) const {
    QString s = muster;
    s.replace(kJahr, QString::number(jahr).rightJustified(4, QLatin1Char('0')));
    s.replace(kKunde, kuerzelOder(kuerzel));
    s.replace(kNr, QString::number(zaehler).rightJustified(stellen, QLatin1Char('0')));
    return s;
}

QString Nummernformat::kuerzelOder(const std::optional<QString>& kuerzel) const {
    QString rein;
    for (QChar c : kuerzel.value_or(QString()))
        if (istAsciiAlnum(c)) rein.append(c);
    if (rein.isEmpty()) return ersatzKuerzel;
    return rein.left(6);
}

QRegularExpression Nummernformat::erkennung() const {
    QString ausdruck;
    QString literal;
    const auto literalAbschliessen = [&] {
        ausdruck += QRegularExpression::escape(literal);
        literal.clear();
    };
    for (QChar c : markiert(muster)) {
        if (!istMarke(c)) {
            literal.append(c);
            continue;
        }
        literalAbschliessen();
        // [0-9] rather than \d: \d would also take digits of other scripts.
        if (c == kMarkeJahr)
            ausdruck += QStringLiteral("([0-9]{4})");
        else if (c == kMarkeNr)
            ausdruck += QStringLiteral("([0-9]{%1})").arg(stellen);
        else
            ausdruck += QStringLiteral("([A-Za-z0-9]{1,6})");
    }
    literalAbschliessen();
    // \A and \z: "$" would also accept a trailing line feed.
    return QRegularExpression(QRegularExpression::anchoredPattern(ausdruck));
}

int Nummernformat::gruppe(const QString& platzhalter) const {
    QChar gesucht;
    if (platzhalter == kJahr)
        gesucht = kMarkeJahr;
    else if (platzhalter == kNr)
        gesucht = kMarkeNr;
    else if (platzhalter == kKunde)
        gesucht = kMarkeKunde;
    else
        return 0;
    int nummer = 0;
    for (QChar c : markiert(muster)) {
        if (!istMarke(c)) continue;
        ++nummer;
        if (c == gesucht) return nummer;
    }
    return 0;
}

std::optional<QString> Nummernformat::fehler() const {
    for (const Regel& r : kRegeln)
        if (!r.gilt(*this)) return QString::fromUtf16(r.meldung);
    return std::nullopt;
}

std::optional<QString> Nummernformat::fehlerImGebrauch() const {
    for (const Regel& r : kRegeln)
        if (!r.nurBeimWaehlen && !r.gilt(*this)) return QString::fromUtf16(r.meldung);
    return std::nullopt;
}

size_t qHash(const Nummernformat& format, size_t seed) {
    return qHashMulti(seed, format.muster, format.stellen, format.ersatzKuerzel);
}

// ---- Nummernkreis --------------------------------------------------------------

Nummernkreis::Nummernkreis(Nummernformat format, QMap<int, qint64> staende)
    : nummernformat_(std::move(format)), staende_(std::move(staende)) {}

QString Nummernkreis::naechste(int jahr, const std::optional<QString>& kuerzel) {
    qint64 neu = staende_.value(jahr, 0);
    // A counter at the very end of the range stays there rather than wrapping round;
    // the archive then refuses the number as already taken.
    if (neu < std::numeric_limits<qint64>::max()) ++neu;
    staende_.insert(jahr, neu);
    return nummernformat_.bilde(jahr, neu, kuerzel);
}

QString Nummernkreis::vorschau(int jahr) const {
    const qint64 stand = staende_.value(jahr, 0);
    return nummernformat_.bilde(jahr,
                                stand < std::numeric_limits<qint64>::max() ? stand + 1 : stand);
}

void Nummernkreis::setzeStand(int jahr, qint64 nummer) {
    if (staende_.value(jahr, 0) < nummer) staende_.insert(jahr, nummer);
}

}  // namespace modell
