// Restoring a backup package: checking what it holds against the data folder, and
// replacing the data folder with its "daten/" part. The old data folder is only
// replaced once the new one is complete; every failure leaves it untouched.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace ruecksicherung {

// Why a package was refused or a restore did not happen. Callers branch on the
// kind; the message beside it is for people.
enum class Ablehnung {
    keine,
    keinZipArchiv,             // not a readable ZIP archive
    keineSicherung,            // a ZIP without the read-me and settings every backup holds
    unzulaessigerPfad,         // an entry would land outside the data folder
    besondererEintrag,         // a link, device or pipe among the entries
    zuVieleEintraege,          // more entries than hoechstzahlEintraege
    zuGross,                   // declared unpacked size beyond hoechstgroesseEntpackt
    bestaetigungFehlt,         // existing data would be replaced unconfirmed
    einspielenFehlgeschlagen,  // writing failed; the old data folder is untouched
};

// What a check found. A refused package has ok false, the kind in `art`, the
// reason in `meldung` and 0 / none / false in every later field.
struct Sicherungsbefund {
    bool ok = false;
    std::optional<QString> meldung;
    Ablehnung art = Ablehnung::keine;
    qint64 dateien = 0;               // file entries below "daten/"
    std::optional<QDate> erstelltAm;  // from the read-me
    qint64 rechnungen = 0;            // issued invoices in the package
    qint64 lokaleRechnungen = 0;      // issued invoices in the data folder now
    bool vorhandeneDaten = false;     // the data folder holds at least one file

    // The one-line summary of the confirmation dialog.
    QString zusammenfassung() const;
};

struct Ruecksicherungsergebnis {
    bool ok = false;
    QString meldung;  // shown to the user on success and on failure
    Ablehnung art = Ablehnung::keine;
};

// The closing sentence of a restore about the invoice numbers: that they run on
// without a gap, or which numbers the restored archive records as left unused
// (each with its reason in the archive and the auditor package).
QString nummernSatz(const QStringList& luecken);

// Limits against packages that would flood the disk: entries in the package, and
// the declared unpacked size of everything below "daten/".
inline constexpr qint64 hoechstzahlEintraege = 100000;
inline constexpr qint64 hoechstgroesseEntpackt = qint64(4) * 1024 * 1024 * 1024;

// One entry of a package as the checks see it.
struct Paketeintrag {
    QString name;
    qint64 groesse = 0;         // declared unpacked size
    bool ordner = false;        // the name ends in "/"
    bool besondereArt = false;  // symlink, device, pipe or socket
    bool nameKaputt = false;    // the stored name is not valid UTF-8
};

// What the checks of the entries found: the first refusal in the order a restore
// applies them, and what it concerns.
struct Eintragsbefund {
    Ablehnung art = Ablehnung::keine;  // keine, unzulaessigerPfad, besondererEintrag,
                                       // zuVieleEintraege or zuGross
    QStringList namen;                 // the offending entries, for the two kinds of names
    qint64 anzahl = 0;                 // entries
    qint64 entpackt = 0;  // declared size below "daten/"; past the limit only "too large"
};

// The rules a restore applies to a package's entries: safe paths, no special
// entries, at most hoechstzahlEintraege entries, at most hoechstgroesseEntpackt
// below "daten/". A backup asks the same before it writes a package.
Eintragsbefund pruefeEintraege(const QList<Paketeintrag>& eintraege);

// Checks a package; changes nothing.
Sicherungsbefund pruefeSicherung(const QByteArray& paket, const QString& datenordner);
// The same for a package on disk, read from there as needed, never whole. Only a
// regular file starting with a ZIP signature is opened as a package, so a large
// file of another kind is refused before anything of it is read.
Sicherungsbefund pruefeSicherungsdatei(const QString& datei, const QString& datenordner);

// Checks the package again and, when it passes and existing data is confirmed to
// be replaced (`bestaetigt`), unpacks its "daten/" part into a staging folder
// beside the data folder and swaps it in by renaming.
Ruecksicherungsergebnis spieleSicherungEin(const QByteArray& paket, const QString& datenordner,
                                           bool bestaetigt);
// The same for a package on disk, streamed from there entry by entry.
Ruecksicherungsergebnis spieleSicherungsdateiEin(const QString& datei, const QString& datenordner,
                                                 bool bestaetigt);

// Tidies up after a restore that was cut off (the process killed or the power
// gone): an unfinished staging folder beside the data folder is removed; the
// set-aside old data folder is put back when the data folder is missing, and
// removed when the swap had finished. Called once before the stores are opened.
void raeumeNachAbbruchAuf(const QString& datenordner);

// Whether an entry path may be written below the data folder: not empty, not
// absolute, no backslash, colon or control character, no empty, "." or ".." part.
bool pfadIstSicher(const QString& pfad);

// Entry names of issued invoices: "daten/ausgang/rechnungen/…" ending in ".xml".
qint64 zaehleRechnungen(const QStringList& namen);

// The date of the read-me's line "Erstellt am DD.MM.YYYY", none when missing or invalid.
std::optional<QDate> datumAusLiesmich(const QString& text);

}  // namespace ruecksicherung
