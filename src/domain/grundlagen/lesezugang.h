// Opening a file for reading only when it is a regular file. A pipe or device in
// its place is refused without waiting on it (opening a pipe blocks until a
// writer comes), so a file the user picked or a store's file can never hang the
// program.
#pragma once

#include <QFile>
#include <QString>
#include <optional>

namespace speicher {

// `fehlt` when there is no such file; otherwise `fehler` holds the system's
// reason, or "keine gewöhnliche Datei".
struct Lesezugang {
    bool fehlt = false;
    std::optional<QString> fehler;
    bool ok() const { return !fehlt && !fehler; }
};

// Opens `pfad` read-only into `datei` when it is a regular file.
Lesezugang oeffneZumLesen(const QString& pfad, QFile& datei);

}  // namespace speicher
