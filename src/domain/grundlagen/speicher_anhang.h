// Files that only grow: appending a line so that a crash or a full disk never
// leaves part of it behind, and reading one line back from where it starts.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace speicher {

// Writes `daten` into `pfad` at byte `ab`, cutting off whatever followed (the
// torn end of an append a crash cut short), and flushes the file to disk; a file
// created by it is made durable in its folder as well. When anything fails the
// file is cut back to `ab` bytes (one it created is removed). Never follows a
// symbolic link. Refuses, writing nothing, when the file is missing or shorter
// than `ab` bytes: it is then not the file the caller wrote. Returns the
// reason, or none on success.
std::optional<QString> haengeAn(const QString& pfad, qint64 ab, const QByteArray& daten);

// Cuts the file back to `laenge` bytes and flushes it (undoing an append);
// a missing file is left missing.
void kuerzeAuf(const QString& pfad, qint64 laenge);

// Removes a file and makes the removal durable in its folder; the system's
// reason when it could not be removed (a missing file is no failure).
std::optional<QString> entferne(const QString& pfad);

// Reads the line that starts at byte `ab` of the regular file `pfad`, without
// its line feed. Throws Lesefehler when the file cannot be read or has no whole
// line there (at most `hoechstens` bytes are read).
QByteArray leseZeile(const QString& pfad, qint64 ab, qint64 hoechstens);

}  // namespace speicher
