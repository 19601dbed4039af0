// Makes a data folder with many archived invoices, for the start-up benchmark and
// the screenshots. The first invoices are issued through the archive as the
// program does; the rest are copies of the last one under their own numbers,
// written straight into the folder (issuing 20 000 one by one would rewrite the
// index 20 000 times).
#pragma once

#include <QString>
#include <optional>

namespace datenerzeuger {

// Fills `datenordner` with `anzahl` issued invoices in "ausgang"; the German
// failure text when something could not be written or read back.
std::optional<QString> fuelleArchiv(const QString& datenordner, int anzahl);

// Fills "angebote" with `anzahl` offers of the last year, open, accepted and
// rejected in turn, each with a blueprint; the book must be empty.
std::optional<QString> fuelleAngebote(const QString& datenordner, int anzahl);

// Fills "eingang" with `anzahl` received documents (small XML files) with
// green, amber and red lights, some of them past their retention period; the
// archive must be empty.
std::optional<QString> fuelleEingang(const QString& datenordner, int anzahl);

// Fills the customer store of `datenordner` ("stamm") with `anzahl` customers in
// Germany and abroad, the first few with short codes; the German failure text
// when the store could not be opened or written.
std::optional<QString> fuelleKunden(const QString& datenordner, int anzahl);

}  // namespace datenerzeuger
