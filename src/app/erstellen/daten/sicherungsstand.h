// What the backup needs from the preferences store: the settings that go into a
// backup, and the folder and time of the last backup.
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace erstellen_ui {

// Every preference except keys containing "passwort" or "key" (secrets never go
// into a backup), with its stored type. Empty when the store fails.
QVariantMap einstellungenFuerSicherung();

// Records a finished backup: "sicherung_ordner", then "sicherung_zuletzt" as an
// ISO 8601 local date-time with milliseconds and no zone. Answers the store's
// failure text, none when stored.
std::optional<QString> merkeSicherung(const QString& ordner, const QDateTime& zeitpunkt);

struct Sicherungsstand {
    std::optional<QString> ordner;
    std::optional<QDateTime> zuletzt;  // none when missing or unreadable
};

// The last backup; never fails: a store error reads as "no backup yet".
Sicherungsstand sicherungsstand();

// Whole days from the last backup to `jetzt`: the difference in 24-hour periods,
// rounded toward zero; none without a backup. A backup time ahead of the clock
// counts as today.
std::optional<qint64> sicherungsalter(const std::optional<QDateTime>& zuletzt,
                                      const QDateTime& jetzt);
// Never backed up, or 30 days and more: the backup card warns.
bool sicherungWarnt(const std::optional<qint64>& alter);
// "Noch nie gesichert", "Heute gesichert", "Zuletzt vor 1 Tag", "Zuletzt vor 5 Tagen".
QString sicherungsalterText(const std::optional<qint64>& alter);

}  // namespace erstellen_ui
