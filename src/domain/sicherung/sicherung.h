// The backup package: one ZIP holding every file of the data folder under
// "daten/", the settings without secrets as "einstellungen.json" and a German
// read-me "LIESMICH.txt". Built whole in memory.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace sicherung {

// The result of building a backup. On failure `fehler` holds the German reason
// and nothing else is meaningful; no partial package is ever handed out.
struct Sicherungsergebnis {
    QByteArray zip;
    qint64 dateien = 0;   // data files packed under "daten/"
    qint64 groesse = 0;   // their total size before packing, in bytes
    QDateTime zeitpunkt;  // local time of building
    std::optional<QString> fehler;

    bool ok() const { return !fehler.has_value(); }
    // "Kontivo-Sicherung_YYYY-MM-DD.zip" of the time of building.
    QString dateiname() const;
};

// Packs the data folder (a missing folder gives no data entries) and the settings.
// Settings values may be texts, booleans, numbers or lists of texts; they keep
// their JSON type. Files ending in ".tmp" (left by an interrupted write) and
// anything that is not a regular file (links, devices) stay out.
Sicherungsergebnis baueSicherung(const QString& datenordner, const QVariantMap& einstellungen);

// Writes the package as `ordner`/dateiname(). It goes to a temporary name first
// and is renamed into place, so a failed write never destroys an earlier backup
// of the same name. Answers the German reason of a failure, none on success.
std::optional<QString> schreibeSicherung(const QString& ordner, const Sicherungsergebnis& ergebnis);

// The read-me text; its line "Erstellt am DD.MM.YYYY" is read back by the restore.
QString liesmich(const QDateTime& zeitpunkt, qint64 dateien, qint64 groesse);

// Bytes in mebibytes with one decimal and a point: 1572864 -> "1.5".
QString mb(qint64 bytes);

}  // namespace sicherung
