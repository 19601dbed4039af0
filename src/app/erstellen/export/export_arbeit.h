// The work of the two export flows that needs no window: the DATEV settings in the
// preferences store, building the DATEV and the auditor packages from the records
// of the archive (in a worker), the notices, and writing the finished ZIPs into a
// new temporary folder.
//
//   const auto ergebnis = baueDatevExport(archiv.rechnungen(), logo, ladeBelegdesign(),
//                                         einstellungen, plattform::uhr().jetzt(),
//                                         fortschritt);  // worker
//   const Geschrieben g = schreibeExport(QStringLiteral("kontivo_datev_"), ergebnis.dateien);
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "domain/ablage/ablage.h"
#include "domain/beleg/belegdesign.h"
#include "domain/export/datev_export.h"

namespace erstellen_ui {

// ---- DATEV settings --------------------------------------------------------------

// The stored settings; no value, a value that is no JSON object or holds a wrong
// type, or a failing store give the defaults. Never fails.
datev_export::DatevEinstellungen ladeDatevEinstellungen();

// Stores the settings as compact JSON under "datev_einstellungen". A failure of the
// store reaches the caller as std::runtime_error carrying the German text.
void speichereDatevEinstellungen(const datev_export::DatevEinstellungen& einstellungen);

// ---- Building (in a worker) --------------------------------------------------------

// Told how many invoices of how many are done. Called from worker threads, several
// at once: it must be safe to call from any thread.
using Fortschritt = std::function<void(int erledigt, int gesamt)>;

// "<i> von <n> Rechnungen", the text of the progress indicator.
QString fortschrittText(int erledigt, int gesamt);

// One finished package and the name it is written under.
struct Exportdatei {
    QString name;
    QByteArray zip;
};

struct DatevExport {
    QList<Exportdatei> dateien;  // one, or several when DATEV's limits split the export
    int rechnungen = 0;
    int buchungszeilen = 0;
    QStringList hinweise;           // the open points of all packages, each once
    std::optional<QString> fehler;  // why there is no package; then `dateien` is empty
};

// Rebuilds every record, renders its visual PDF with `logo` in the design kept with
// the invoice (`heutigesDesign` for one issued before designs were kept, as
// zugferd::nachdruck does) and builds the package(s) at `zeit`. The archived XML
// files are not read: the package holds only what its document.xml lists. Values
// only; safe in a worker.
DatevExport baueDatevExport(const QList<ablage::AbgelegteRechnung>& eintraege,
                            const std::optional<QByteArray>& logo,
                            const belegdesign::Belegdesign& heutigesDesign,
                            const datev_export::DatevEinstellungen& einstellungen,
                            const QDateTime& zeit, const Fortschritt& fortschritt = {});

// "<n> Rechnungen, <m> Buchungszeilen", the number of packages when there are
// several, and " — <first open point>" when there is one.
QString datevMeldung(const DatevExport& ergebnis);

// The distinct years of the records' dates, newest first.
QList<int> prueferJahre(const QList<ablage::AbgelegteRechnung>& eintraege);

// The firm named in the auditor package: the profile's name, "Mein Betrieb" when empty.
QString prueferFirma(const QString& profilname);

// Whether a record's file name names a file inside the archive's folder and
// nothing else: not empty, no "/", "\" or "..".
bool schlichterDateiname(const QString& datei);

struct PrueferExport {
    Exportdatei datei;
    int belege = 0;
    int bestaetigt = 0;  // stored checksums that match the file
    int abweichungen = 0;
    std::optional<QString> fehler;
};

// The package of the records dated in `jahr`: each rebuilt, its archived XML read
// from `belegOrdner` (only under a plain file name; any other counts as missing)
// and its PDF rendered as baueDatevExport renders it. Values only; safe in a worker.
// The archive's recorded gaps of the number range go into the read-me.
PrueferExport bauePrueferExport(const QList<ablage::AbgelegteRechnung>& eintraege,
                                const QString& belegOrdner, int jahr, const QString& firma,
                                const std::optional<QByteArray>& logo,
                                const belegdesign::Belegdesign& heutigesDesign,
                                const Fortschritt& fortschritt = {},
                                const QList<ablage::Nummernluecke>& luecken = {});

// "<n> Belege, <c> Prüfsummen bestätigt", then " — <k> Abweichung(en)!" when k > 0.
QString prueferMeldung(const PrueferExport& ergebnis);

// ---- Writing (on the UI thread) -------------------------------------------------------

struct Geschrieben {
    QStringList pfade;  // in the order of the files
    std::optional<QString> fehler;
};

// Writes the files, each flushed to the disk, into a new folder (mode 0700) of the
// temporary folder named `praefix` and a unique tail. On any failure nothing stays:
// the folder is removed again and the reason returned.
Geschrieben schreibeExport(const QString& praefix, const QList<Exportdatei>& dateien);

}  // namespace erstellen_ui
