#include "domain/rechnung/modell.h"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <utility>

#include "domain/grundlagen/textformen.h"

namespace modell {

namespace {

using Breit = __int128;

constexpr qint64 kGroesst = std::numeric_limits<qint64>::max();
constexpr qint64 kKleinst = std::numeric_limits<qint64>::min();

// Amounts are user input: a product of two plausible 64-bit values can exceed 64
// bits, so products are formed in 128 bits and a result beyond the range is held at
// its bound instead of wrapping into a wrong sign.
qint64 begrenzt(Breit x) {
    if (x > kGroesst) return kGroesst;
    if (x < kKleinst) return kKleinst;
    return static_cast<qint64>(x);
}

qint64 summe(qint64 a, qint64 b) { return begrenzt(static_cast<Breit>(a) + b); }

// Division by `teiler` rounded half away from zero; the money rules never round
// half to even.
qint64 rundeSym(Breit x, Breit teiler) {
    const Breit betrag = x < 0 ? -x : x;
    const Breit q = (betrag + teiler / 2) / teiler;
    return begrenzt(x < 0 ? -q : q);
}

// The magnitude as unsigned, so the smallest qint64 has one as well.
quint64 betragVon(qint64 x) {
    return x < 0 ? quint64(0) - static_cast<quint64>(x) : static_cast<quint64>(x);
}

bool istAsciiZiffern(const QString& s) {
    return std::all_of(s.begin(), s.end(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// ASCII digits as a non-negative number; none when it does not fit.
std::optional<qint64> ziffernWert(const QString& s) {
    qint64 wert = 0;
    for (QChar c : s) {
        if (__builtin_mul_overflow(wert, qint64(10), &wert) ||
            __builtin_add_overflow(wert, qint64(c.unicode() - u'0'), &wert))
            return std::nullopt;
    }
    return wert;
}

// German number input. A point is always a thousands separator, the comma the
// decimal mark. After the one leading "-" only ASCII digits may follow on either
// side of the comma: an integer parser would also take a sign inside ("1,-5").
std::optional<qint64> parseSkaliert(const QString& eingabe, int scale, int maxStellen) {
    QString t;
    for (QChar c : eingabe.trimmed())
        if (c != QLatin1Char('.') && !c.isSpace()) t.append(c);
    if (t.isEmpty()) return std::nullopt;
    bool negativ = false;
    if (t.startsWith(QLatin1Char('-'))) {
        negativ = true;
        t.remove(0, 1);
    }
    const QStringList teile = t.split(QLatin1Char(','));
    if (teile.size() > 2) return std::nullopt;
    const QString& ganz = teile[0];
    if (!istAsciiZiffern(ganz)) return std::nullopt;
    const auto ganzWert = ganz.isEmpty() ? std::optional<qint64>(0) : ziffernWert(ganz);
    if (!ganzWert) return std::nullopt;
    qint64 bruch = 0;
    if (teile.size() == 2) {
        const QString& b = teile[1];
        if (b.isEmpty() || b.size() > maxStellen || !istAsciiZiffern(b)) return std::nullopt;
        bruch = *ziffernWert(b.leftJustified(maxStellen, QLatin1Char('0')));
    }
    qint64 ergebnis = 0;
    if (__builtin_mul_overflow(*ganzWert, qint64(scale), &ergebnis) ||
        __builtin_add_overflow(ergebnis, bruch, &ergebnis))
        return std::nullopt;
    return negativ ? -ergebnis : ergebnis;
}

struct Hinweistexte {
    const char16_t* deutsch;
    const char16_t* englisch;
};

constexpr Hinweistexte kKleinunternehmer{
    u"Gemäß § 19 UStG wird keine Umsatzsteuer berechnet.",
    u"No VAT charged pursuant to Sec. 19 German VAT Act (small business)."};
constexpr Hinweistexte kReverseCharge{
    u"Steuerschuldnerschaft des Leistungsempfängers (Reverse Charge).",
    u"VAT reverse charged — tax liability of the recipient (Art. 196 VAT Directive)."};
constexpr Hinweistexte kDrittland{
    u"Nicht im Inland steuerbar; Leistungsort beim Empfänger (§ 3a Abs. 2 UStG). Die "
    u"Steuerbarkeit richtet sich nach dem Recht des Empfängerstaats.",
    u"Not subject to German VAT; place of supply is the recipient's country."};

constexpr std::array<std::pair<Steuerfall, const char*>, 3> kSteuerfallNamen{{
    {Steuerfall::inland, "inland"},
    {Steuerfall::euRc, "euRc"},
    {Steuerfall::drittland, "drittland"},
}};

struct StatusEintrag {
    Status wert;
    const char* name;
    const char* bezeichnung;
};

constexpr std::array<StatusEintrag, 4> kStatus{{
    {Status::entwurf, "entwurf", "ENTWURF"},
    {Status::ausgestellt, "ausgestellt", "AUSGESTELLT"},
    {Status::storniert, "storniert", "STORNIERT"},
    {Status::storno, "storno", "STORNO"},
}};

}  // namespace

// ---- Enumerations --------------------------------------------------------------

QString name(Steuerfall wert) {
    for (const auto& [w, n] : kSteuerfallNamen)
        if (w == wert) return QString::fromLatin1(n);
    return {};
}

QString name(Status wert) {
    for (const auto& e : kStatus)
        if (e.wert == wert) return QString::fromLatin1(e.name);
    return {};
}

QString bezeichnung(Status wert) {
    for (const auto& e : kStatus)
        if (e.wert == wert) return QString::fromLatin1(e.bezeichnung);
    return {};
}

template <>
std::optional<Steuerfall> vonName<Steuerfall>(const QString& name) {
    for (const auto& [w, n] : kSteuerfallNamen)
        if (name == QLatin1String(n)) return w;
    return std::nullopt;
}

template <>
std::optional<Status> vonName<Status>(const QString& name) {
    for (const auto& e : kStatus)
        if (name == QLatin1String(e.name)) return e.wert;
    return std::nullopt;
}

// ---- Errors --------------------------------------------------------------------

FestschreibungsFehler::FestschreibungsFehler(const QString& meldung)
    : std::runtime_error(("FestschreibungsFehler: " + meldung).toStdString()), meldung_(meldung) {}

QString FestschreibungsFehler::text() const {
    return QStringLiteral("FestschreibungsFehler: ") + meldung_;
}

// ---- Position ------------------------------------------------------------------

qint64 Position::nettoCent() const { return rundeSym(static_cast<Breit>(menge) * preis, 1000); }

QString Position::mengeText() const {
    const quint64 betrag = betragVon(menge);
    QString text = menge < 0 ? QStringLiteral("-") : QString();
    text += QString::number(betrag / 1000);
    QString bruch = QString::number(betrag % 1000).rightJustified(3, QLatin1Char('0'));
    while (bruch.endsWith(QLatin1Char('0'))) bruch.chop(1);
    if (!bruch.isEmpty()) text += QLatin1Char('.') + bruch;
    return text;
}

// ---- Rechnung ------------------------------------------------------------------

Rechnung::Rechnung(Partei verkaeufer_, Partei kaeufer_, QList<Position> positionen, QDate datum_)
    : verkaeufer(std::move(verkaeufer_)),
      kaeufer(std::move(kaeufer_)),
      datum(datum_),
      positionen_(std::move(positionen)) {}

void Rechnung::setzePositionen(QList<Position> neu) {
    if (festgeschrieben)
        throw FestschreibungsFehler(
            QStringLiteral("Eine festgeschriebene Rechnung kann nicht geändert werden."));
    positionen_ = std::move(neu);
}

void Rechnung::fuegePositionHinzu(Position neu) {
    if (festgeschrieben)
        throw FestschreibungsFehler(
            QStringLiteral("Eine festgeschriebene Rechnung kann nicht geändert werden."));
    positionen_.append(std::move(neu));
}

qint64 Rechnung::nettoCent() const {
    qint64 s = 0;
    for (const Position& p : positionen_) s = summe(s, p.nettoCent());
    return s;
}

QList<UstGruppe> Rechnung::ustGruppen() const {
    // Category ascending in plain character order, within one category the rate
    // descending: the order every writer and the DATEV rows use.
    struct Reihenfolge {
        bool operator()(const std::pair<QString, int>& a, const std::pair<QString, int>& b) const {
            if (a.first != b.first) return a.first < b.first;
            return a.second > b.second;
        }
    };
    std::map<std::pair<QString, int>, qint64, Reihenfolge> netto;
    for (const Position& p : positionen_) {
        qint64& s = netto[{p.kat, p.satz}];
        s = summe(s, p.nettoCent());
    }
    QList<UstGruppe> gruppen;
    gruppen.reserve(static_cast<qsizetype>(netto.size()));
    for (const auto& [schluessel, n] : netto) {
        // VAT once per group on the group's net, never summed from lines.
        const qint64 ust = rundeSym(static_cast<Breit>(n) * schluessel.second, 10000);
        gruppen.append(UstGruppe{schluessel.first, schluessel.second, n, ust});
    }
    return gruppen;
}

qint64 Rechnung::ustCent() const {
    qint64 s = 0;
    for (const UstGruppe& g : ustGruppen()) s = summe(s, g.ust);
    return s;
}

qint64 Rechnung::bruttoCent() const { return summe(nettoCent(), ustCent()); }

qint64 Rechnung::anzahlungenBruttoCent() const {
    qint64 s = 0;
    for (const Anzahlung& a : anzahlungen) s = summe(s, a.brutto);
    return s;
}

qint64 Rechnung::zahlbetragCent() const {
    return begrenzt(static_cast<Breit>(nettoCent()) + ustCent() - anzahlungenBruttoCent());
}

QDate Rechnung::faelligAm() const { return datum.addDays(zahlungszielTage); }

std::optional<QDate> Rechnung::skontoDatum() const {
    if (!skontoTage) return std::nullopt;
    return datum.addDays(*skontoTage);
}

QString Rechnung::zahlungstext() const {
    const bool englisch = sprache == QLatin1String("en");
    QStringList zeilen;
    zeilen << (englisch ? QStringLiteral("Payable within %1 days, due %2.")
                        : QStringLiteral("Zahlbar innerhalb von %1 Tagen ohne Abzug bis zum %2."))
                  .arg(zahlungszielTage)
                  .arg(textform::datumDeutsch(faelligAm()));
    if (skontoTage && skontoProzentBp) {
        const QString prozent = zweiDezimalen(*skontoProzentBp);
        const QString bis = textform::datumDeutsch(*skontoDatum());
        zeilen << QStringLiteral("#SKONTO#TAGE=%1#PROZENT=%2#").arg(*skontoTage).arg(prozent);
        zeilen << (englisch ? QStringLiteral("%1 % early-payment discount if paid by %2.")
                            : QStringLiteral("%1 % Skonto bei Zahlung bis zum %2."))
                      .arg(prozent, bis);
    }
    return zeilen.join(QLatin1Char('\n'));
}

QStringList Rechnung::hinweise() const {
    const bool englisch = sprache == QLatin1String("en");
    const auto text = [englisch](const Hinweistexte& t) {
        return QString::fromUtf16(englisch ? t.englisch : t.deutsch);
    };
    QStringList liste;
    if (kleinunternehmer) liste << text(kKleinunternehmer);
    if (steuerfall == Steuerfall::euRc) liste << text(kReverseCharge);
    if (steuerfall == Steuerfall::drittland) liste << text(kDrittland);
    // The amounts are the down-payment invoice's own and are named in EUR
    // whatever this invoice's currency.
    for (const Anzahlung& a : anzahlungen) {
        const QString muster =
            englisch
                ? QStringLiteral("Less prepayment invoice %1: %2 EUR net plus %3 EUR VAT = %4 EUR.")
                : QStringLiteral(
                      "Abzüglich bereits berechneter Anzahlung %1: %2 EUR netto zzgl. "
                      "%3 EUR USt = %4 EUR.");
        liste << muster.arg(a.nummer, zweiDezimalen(a.netto), zweiDezimalen(a.ust),
                            zweiDezimalen(a.brutto));
    }
    return liste;
}

// ---- Amount texts and German number input -------------------------------------

QString kategorieZumSatz(const QString& kat, int satz) {
    if (kat == u"S" && satz == 0) return QStringLiteral("Z");
    return kat;
}

QString zweiDezimalen(qint64 cent) {
    const quint64 betrag = betragVon(cent);
    return (cent < 0 ? QStringLiteral("-") : QString()) + QString::number(betrag / 100) +
           QLatin1Char('.') + QString::number(betrag % 100).rightJustified(2, QLatin1Char('0'));
}

std::optional<qint64> parseCentDe(const QString& text) { return parseSkaliert(text, 100, 2); }

std::optional<qint64> parseMilliDe(const QString& text) { return parseSkaliert(text, 1000, 3); }

}  // namespace modell
