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

}  // namespace datenerzeuger
