/*
 * Reads and saves a store's JSON file and converts between counters and numbered ids. Opening
 * creates the folder before it looks for the file; saving does not create it and so relies on an
 * earlier opening. Reading reports failures by throwing Lesefehler, writing by returning a text.
 */
#include "domain/grundlagen/speicher_bestand.h"

#include <QDir>
#include <limits>

namespace speicher {

namespace {

// Far beyond any real store, and far enough from the integer limit that
// counting on from it can never overflow.
constexpr qint64 kGroessterZaehler = std::numeric_limits<qint64>::max() / 2;

}  // namespace

std::optional<QByteArray> leseBestandstext(const QString& ordner, const QString& dateiname) {
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(ordner)) {
        throw Lesefehler(QStringLiteral("Der Ordner %1 lässt sich nicht anlegen.").arg(ordner),
                         Oeffnungsfehler::ordnerNichtAnlegbar);
    }
    return leseDatei(QDir(ordner).filePath(dateiname));
}

std::optional<Json> leseBestand(const QString& ordner, const QString& dateiname) {
    const auto inhalt = leseBestandstext(ordner, dateiname);
    // Only a missing file counts as an empty store; one of zero bytes goes on to leseObjekt, which
    // throws.
    if (!inhalt) return std::nullopt;
    return leseObjekt(*inhalt);
}

std::optional<QString> schreibeBestand(const QString& ordner, const QString& dateiname,
                                       const Json& wurzel, const QString& wasFehlte) {
    const auto fehler = schreibeAtomar(QDir(ordner).filePath(dateiname), kompakt(wurzel));
    if (!fehler) return std::nullopt;
    // Nothing is put between the two parts, so `wasFehlte` must end with its own separator.
    return wasFehlte + *fehler;
}

qint64 pruefeZaehler(qint64 wert, const QString& wo) {
    if (wert < 0 || wert > kGroessterZaehler) {
        throw Lesefehler(QStringLiteral("%1: Zähler %2 außerhalb des Bereichs").arg(wo).arg(wert));
    }
    return wert;
}

qint64 leseZaehler(const Json& objekt, const char* schluessel) {
    const auto wert = optGanz(objekt, schluessel);
    if (!wert) return 0;
    return pruefeZaehler(*wert, QStringLiteral("Feld \"%1\"").arg(QString::fromUtf8(schluessel)));
}

std::optional<qint64> zaehlerAus(const QString& id, QLatin1String praefix) {
    // The fixed length limits the result to 9999, so the sum below cannot overflow.
    if (id.size() != praefix.size() + 4 || !id.startsWith(praefix)) return std::nullopt;
    qint64 wert = 0;
    for (qsizetype i = praefix.size(); i < id.size(); ++i) {
        const QChar c = id.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        // "0042" runs through 0, 0, 4, 42.
        wert = wert * 10 + (c.unicode() - '0');
    }
    return wert;
}

QString nummer(QLatin1String praefix, qint64 zaehler) {
    return praefix + QString::number(zaehler).rightJustified(4, QLatin1Char('0'));
}

}  // namespace speicher
