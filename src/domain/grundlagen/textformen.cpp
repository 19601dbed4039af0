#include "domain/grundlagen/textformen.h"

#include <cmath>

namespace textform {

namespace {

QString zweiStellig(int zahl) { return QStringLiteral("%1").arg(zahl, 2, 10, QLatin1Char('0')); }

}  // namespace

QString datumDeutsch(const QDate& datum) {
    return zweiStellig(datum.day()) + QLatin1Char('.') + zweiStellig(datum.month()) +
           QLatin1Char('.') + QString::number(datum.year());
}

QString datumOhneNullen(const QDate& datum) {
    return QStringLiteral("%1.%2.%3").arg(datum.day()).arg(datum.month()).arg(datum.year());
}

QString datumIso(const QDate& datum) { return datum.toString(QStringLiteral("yyyy-MM-dd")); }

QString datumKompakt(const QDate& datum) {
    return QString::number(datum.year()) + zweiStellig(datum.month()) + zweiStellig(datum.day());
}

QString satzZweiStellen(int satzBp) {
    // The magnitude in 64 bits, so the most negative rate does not overflow.
    const qint64 bp = satzBp;
    const qint64 betrag = bp < 0 ? -bp : bp;
    return (bp < 0 ? QStringLiteral("-") : QString()) + QString::number(betrag / 100) +
           QLatin1Char('.') + QString::number(betrag % 100).rightJustified(2, QLatin1Char('0'));
}

QString satzKurz(int satzBp) { return satzZweiStellen(satzBp).remove(QStringLiteral(".00")); }

QString satzEineStelle(double satz) {
    if (satz == std::floor(satz)) return QString::number(satz, 'f', 0);
    return QString::number(satz, 'f', 1);
}

}  // namespace textform
