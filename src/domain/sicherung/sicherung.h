// The backup package: one ZIP holding every file of the data folder under
// "daten/", the settings without secrets as "einstellungen.json" and a German
// read-me "LIESMICH.txt". The files stream from the data folder into the package
// on disk; the data folder is never held in memory.
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace sicherung {

// The result of writing a backup. On failure `fehler` holds the German reason
// and nothing else is meaningful; no partial package is ever left behind.
struct Sicherungsergebnis {
    QString datei;        // the package written, ordner/dateiname()
    qint64 dateien = 0;   // data files packed under "daten/"
    qint64 groesse = 0;   // their total size before packing, in bytes
    QDateTime zeitpunkt;  // local time of building
    std::optional<QString> fehler;

    bool ok() const { return !fehler.has_value(); }
    // "Kontivo-Sicherung_YYYY-MM-DD.zip" of the time of building.
    QString dateiname() const;
};

// Packs the data folder (a missing folder gives no data entries) and the settings
// into `ordner`/dateiname(). Settings values may be texts, booleans, numbers or
// lists of texts; they keep their JSON type. Files ending in ".tmp" (left by an
// interrupted write) and anything that is not a regular file (links, devices)
// stay out.
//
// A data folder that a restore would refuse (too large unpacked, too many files,
// a file name no restore may write) is refused before anything is written: a
// backup that cannot be brought back is no backup.
//
// The package goes to a temporary name first, is flushed to disk and renamed
// into place, so a failed write never destroys an earlier backup of the same name.
Sicherungsergebnis schreibeSicherung(const QString& ordner, const QString& datenordner,
                                     const QVariantMap& einstellungen);

// The read-me text; its line "Erstellt am DD.MM.YYYY" is read back by the restore.
QString liesmich(const QDateTime& zeitpunkt, qint64 dateien, qint64 groesse);

// Bytes in mebibytes with one decimal and a point: 1572864 -> "1.5".
QString mb(qint64 bytes);

}  // namespace sicherung
