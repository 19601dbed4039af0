// The forms in which dates and VAT rates are written, one function per form, so
// every file and text that shows a date or rate writes it the same way.
#pragma once

#include <QDate>
#include <QString>

namespace textform {

// ---- Dates ---------------------------------------------------------------------

// DD.MM.YYYY, as people read it in German texts: 2026-03-02 → "02.03.2026". The
// year is written as it is (987 → "987").
QString datumDeutsch(const QDate& datum);
// D.M.YYYY, day and month without leading zeros, as short lists show a date:
// 2026-03-05 → "5.3.2026".
QString datumOhneNullen(const QDate& datum);
// YYYY-MM-DD (ISO 8601), as stores and XML carry dates; empty for an invalid date.
QString datumIso(const QDate& datum);
// YYYYMMDD without separators, as CII format "102" and DATEV fields want it.
QString datumKompakt(const QDate& datum);

// ---- VAT rates -------------------------------------------------------------------

// A rate in basis points with two decimals, as e-invoice XML writes it: 1900 → "19.00".
QString satzZweiStellen(int satzBp);
// A rate in basis points as printed on the invoice: whole rates without decimals,
// others with two: 1900 → "19", 550 → "5.50".
QString satzKurz(int satzBp);
// A rate read from a received invoice, as a check names it: whole rates without
// decimals, others with one: 19.0 → "19", 5.5 → "5.5".
QString satzEineStelle(double satz);

}  // namespace textform
