/*
 * Builds a backup by passing one list of files through a fixed chain of steps. The walk collects
 * names and sizes, that list is checked against the limits of a restore, and it then yields the
 * totals for the read-me and the entries for libzip. Nothing is written to the target folder until
 * the check has passed. From there the order matters: clear leftovers under the folder lock,
 * create the private temporary file, pack into it, flush it, rename it. The steps report failure
 * as an optional text or a bool, and the first failure ends the run.
 */
#include "domain/sicherung/sicherung.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "domain/grundlagen/fremdfehler.h"
#include "domain/grundlagen/speicher.h"
#include "domain/grundlagen/textformen.h"
#include "domain/sicherung/ruecksicherung.h"
#include "plattform/uhr.h"

namespace sicherung {

namespace {

// The part of the read-me that is the same in each backup, one element per line, with empty
// strings as blank lines. The literals hold umlauts and dashes, so they are decoded as UTF-8 when
// the text is put together.
const char* const liesmichRumpf[] = {
    "",
    "Inhalt",
    "------",
    "daten/                 alle Ablagen im Original",
    "  ausgang/             ausgestellte Rechnungen (XML) + Nummernkreis",
    "  eingang/             empfangene Rechnungen, unverändert wie erhalten",
    "  angebote/ artikel/   Angebote, Artikelstamm",
    "  stamm/ kunden.json   Kundenstamm",
    "  dauer/ entwuerfe/    Dauerrechnungen, gespeicherte Entwürfe",
    "  logo.bild            dein Firmenlogo",
    "einstellungen.json     Firmendaten, Aussehen, Kanzlei-Nummern",
    "",
    "Wiederherstellen",
    "----------------",
    "Diese Sicherung enthält die Dateien im Original. Zum Umzug auf ein neues",
    "Gerät den Inhalt von daten/ in das Datenverzeichnis der neuen Installation",
    "kopieren. Die Rechnungsnummern laufen dann lückenlos weiter.",
    "",
    "Gut zu wissen",
    "-------------",
    "* Die Arbeitsablage bleibt auf deinem Gerät — diese Sicherung ist eine",
    "  Kopie, kein Ersatz. So bleibt die Buchführung auch dann erreichbar,",
    "  wenn die Cloud gerade nicht antwortet.",
    "* Legst du die Datei in iCloud, Dropbox oder Google Drive, übernimmt der",
    "  jeweilige Dienst die Synchronisierung. Kontivo sieht davon nichts.",
    "* Die aufbewahrungspflichtigen Originale liegen unverändert in daten/ —",
    "  XML bei XRechnungen, das komplette PDF bei ZUGFeRD.",
};

// One file to pack: `relativ` becomes the entry name below "daten/", `pfad` is what libzip opens.
struct Datei {
    QString relativ;
    QString pfad;
    // The size at the time of the walk; the limit check and the total in the read-me both rest on
    // it.
    qint64 groesse = 0;
};

// Walks the folder depth first in name order, so two backups of the same data
// list their entries alike. Only names and sizes are gathered; the contents
// stream into the package later. An unreadable folder or file ends the walk.
std::optional<QString> sammle(const QString& wurzel, const QString& ordner, QList<Datei>& dateien) {
    // `wurzel` stays the same through the recursion while `ordner` descends, so names come out
    // relative to the data folder: "/d/ausgang/1.xml" under "/d" gives "ausgang/1.xml".
    QDir dir(ordner);
    if (!dir.isReadable()) {
        return QStringLiteral("Der Ordner %1 ist nicht lesbar.")
            .arg(QDir(wurzel).relativeFilePath(ordner));
    }
    // Hidden files belong to the data and are packed too. System entries also bring in broken
    // links and devices, which the checks below drop.
    const QFileInfoList eintraege = dir.entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& info : eintraege) {
        // Must come before isDir() and isFile(), since both follow a link and would report on its
        // target.
        if (info.isSymLink()) continue;  // only the data itself, never what a link points at
        if (info.isDir()) {
            if (auto fehler = sammle(wurzel, info.filePath(), dateien)) return fehler;
            continue;
        }
        if (!info.isFile()) continue;
        const QString relativ = QDir(wurzel).relativeFilePath(info.filePath());
        // Tested before readability, so an unreadable leftover does not stop the backup. Only
        // files are skipped by this ending; a folder named like that has already been walked.
        if (relativ.endsWith(QStringLiteral(".tmp"))) continue;
        if (!info.isReadable()) {
            return QStringLiteral("Die Datei %1 ist nicht lesbar.").arg(relativ);
        }
        dateien.append({relativ, info.filePath(), info.size()});
    }
    return std::nullopt;
}

// What a restore would refuse, asked before anything is written.
std::optional<QString> unzuruecksichern(const QList<Datei>& dateien) {
    QList<ruecksicherung::Paketeintrag> eintraege;
    eintraege.reserve(dateien.size() + 2);
    for (const Datei& d : dateien) {
        ruecksicherung::Paketeintrag e;
        e.name = QStringLiteral("daten/") + d.relativ;
        e.groesse = d.groesse;
        eintraege.append(e);
    }
    // The two texts count as entries as well, so the check sees the full number. Their size stays
    // 0 because the size limit covers only what lies below "daten/".
    for (const QString& name :
         {QStringLiteral("einstellungen.json"), QStringLiteral("LIESMICH.txt")}) {
        ruecksicherung::Paketeintrag e;
        e.name = name;
        eintraege.append(e);
    }
    const ruecksicherung::Eintragsbefund befund = ruecksicherung::pruefeEintraege(eintraege);
    switch (befund.art) {
        case ruecksicherung::Ablehnung::unzulaessigerPfad: {
            QStringList namen;
            // Names at most three files. mid(6) cuts off the six characters of "daten/", so
            // "daten/ausgang/a:b.xml" is shown as "ausgang/a:b.xml", the name the user finds in
            // the folder.
            for (const QString& n : befund.namen.mid(0, 3)) namen << n.mid(6);
            return QStringLiteral(
                       "Diese Dateinamen im Datenordner ließen sich nicht "
                       "zurückspielen: %1. Bitte die Dateien umbenennen oder entfernen.")
                .arg(namen.join(QStringLiteral(", ")));
        }
        case ruecksicherung::Ablehnung::zuVieleEintraege:
            return QStringLiteral(
                       "Der Datenordner enthält zu viele Dateien für eine Sicherung "
                       "(%1, zurückspielen lassen sich höchstens %2).")
                .arg(befund.anzahl)
                .arg(ruecksicherung::hoechstzahlEintraege);
        case ruecksicherung::Ablehnung::zuGross:
            return QStringLiteral(
                       "Der Datenordner ist zu groß für eine Sicherung (%1 MB, "
                       "zurückspielen lassen sich höchstens %2 MB).")
                .arg(befund.entpackt / (1024 * 1024))
                .arg(ruecksicherung::hoechstgroesseEntpackt / (1024 * 1024));
        // Special entries cannot turn up here: sammle() takes regular files only, and besondereArt
        // is never set above.
        default:
            return std::nullopt;
    }
}

// Chooses the JSON type by the type stored in the variant, not by what it could be converted to,
// so the text "1" stays a text and true stays a boolean. Lists convert element by element through
// the same function.
speicher::Json alsJson(const QVariant& wert) {
    switch (wert.typeId()) {
        case QMetaType::Bool:
            return wert.toBool();
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            return wert.toLongLong();
        case QMetaType::Double:
            return wert.toDouble();
        case QMetaType::QStringList:
        case QMetaType::QVariantList: {
            speicher::Json liste = speicher::Json::array();
            for (const QVariant& v : wert.toList()) liste.push_back(alsJson(v));
            return liste;
        }
        // Anything without a case of its own is written as text; an invalid variant becomes an
        // empty string.
        default:
            return wert.toString().toStdString();
    }
}

QByteArray einstellungsDatei(const QVariantMap& einstellungen) {
    // Starts as an object, so that no settings at all give "{}" and not "null".
    speicher::Json objekt = speicher::Json::object();
    for (auto it = einstellungen.cbegin(); it != einstellungen.cend(); ++it) {
        objekt[it.key().toStdString()] = alsJson(it.value());
    }
    // Indented by two spaces, with umlauts left readable. The replace handler puts a substitute
    // character in place of invalid UTF-8, where the default would throw.
    return QByteArray::fromStdString(
        objekt.dump(2, ' ', false, speicher::Json::error_handler_t::replace));
}

// Call it before zip_discard(): the error text belongs to the archive and is gone with it.
QString zipFehler(zip_t* archiv) {
    return fremdfehler::mitEinzelheit(QStringLiteral("Das ZIP-Archiv ließ sich nicht schreiben."),
                                      QString::fromLocal8Bit(zip_strerror(archiv)));
}

// Packs the files into a ZIP at `ziel`. libzip reads each file only while it
// writes the archive, one after the other, and writes to a temporary file beside
// `ziel` that it renames into place when complete.
std::optional<QString> packe(const QString& ziel, const QList<Datei>& dateien,
                             const QByteArray& einstellungen, const QByteArray& liesmichText) {
    int code = 0;
    // Truncating makes libzip start from an empty archive, whatever the file at `ziel` holds.
    zip_t* archiv = zip_open(QFile::encodeName(ziel).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archiv) {
        // Without an archive handle only the code is left to explain the failure. The text is
        // copied before zip_error_fini() releases it.
        zip_error_t fehler;
        zip_error_init_with_code(&fehler, code);
        const QString text = QString::fromLocal8Bit(zip_error_strerror(&fehler));
        zip_error_fini(&fehler);
        return fremdfehler::mitEinzelheit(QStringLiteral("Das ZIP-Archiv ließ sich nicht anlegen."),
                                          text);
    }
    // Settles who owns a source: libzip takes it over when the entry is added, but after a failed
    // add it still has to be freed here. A null source means creating it had already failed, with
    // the reason kept in the archive.
    const auto hinzu = [archiv](const QString& name, zip_source_t* quelle) {
        if (!quelle) return false;
        if (zip_file_add(archiv, name.toUtf8().constData(), quelle, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(quelle);
            return false;
        }
        return true;
    };
    for (const Datei& d : dateien) {
        // Start 0 and length -1 mean the whole file. The path on disk uses the file system's
        // encoding, whereas the entry name is always UTF-8.
        zip_source_t* quelle =
            zip_source_file(archiv, QFile::encodeName(d.pfad).constData(), 0, -1);
        if (!hinzu(QStringLiteral("daten/") + d.relativ, quelle)) {
            const QString fehler = zipFehler(archiv);
            zip_discard(archiv);
            return fehler;
        }
    }
    // The two texts are read at zip_close; the caller keeps them alive past it.
    const bool texte = hinzu(QStringLiteral("einstellungen.json"),
                             zip_source_buffer(archiv, einstellungen.constData(),
                                               zip_uint64_t(einstellungen.size()), 0)) &&
                       hinzu(QStringLiteral("LIESMICH.txt"),
                             zip_source_buffer(archiv, liesmichText.constData(),
                                               zip_uint64_t(liesmichText.size()), 0));
    // zip_close() does the real writing, so unreadable files or a full disk show up here. It frees
    // the archive only on success; after a failure the handle is still open and has to be
    // discarded.
    if (!texte || zip_close(archiv) < 0) {
        const QString fehler = zipFehler(archiv);
        zip_discard(archiv);
        return fehler;
    }
    return std::nullopt;
}

// The backup folder, held (flock) for as long as a backup writes into it, so one
// backup never takes another's temporary file for a leftover.
class OrdnerRiegel {
public:
    // Does not wait: if another backup holds the lock, or the folder cannot be opened, the object
    // still exists and allein() answers false.
    explicit OrdnerRiegel(const QString& ordner)
        : fd_(::open(QFile::encodeName(ordner).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
          allein_(fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0) {}
    ~OrdnerRiegel() {
        // Closing the descriptor also gives up the lock.
        if (fd_ >= 0) ::close(fd_);
    }
    OrdnerRiegel(const OrdnerRiegel&) = delete;
    OrdnerRiegel& operator=(const OrdnerRiegel&) = delete;
    // No other backup writes there now.
    bool allein() const { return allein_; }

private:
    // Has to stay declared before `allein_`, whose initialiser uses it.
    int fd_;
    bool allein_;
};

// A backup killed while it wrote leaves libzip's temporary file
// ("Kontivo-Sicherung_<date>.zip.tmp.<random>") or the finished package not yet
// renamed ("….zip.tmp") in the user's folder, where it looks like a backup and is
// none. They are Kontivo's own, and go with the next backup into that folder.
void raeumeReste(const QString& ordner) {
    // Call only while allein() is true; otherwise the matches may include the file another backup
    // is writing.
    const QStringList namen =
        QDir(ordner).entryList({QStringLiteral("Kontivo-Sicherung_*.zip.tmp"),
                                QStringLiteral("Kontivo-Sicherung_*.zip.tmp.*")},
                               QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : namen) {
        const QByteArray pfad = QFile::encodeName(QDir(ordner).filePath(name));
        // The folder listing follows links, lstat() does not: a link with a matching name is left
        // alone.
        struct stat st {};
        if (::lstat(pfad.constData(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(pfad.constData());
    }
}

// The package is the user's alone, while it is written too: libzip gives its
// temporary file the mode of the file it replaces.
bool legePrivatAn(const QString& pfad) {
    // O_NOFOLLOW makes the open fail when a link sits at this name, so nothing is truncated
    // through it.
    const int fd = ::open(QFile::encodeName(pfad).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // The mode given to open() counts only for a newly created file; one that already existed
    // would keep its wider rights.
    const bool ok = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    return ok;
}

// Makes the written package durable and puts it in place of an earlier one.
std::optional<QString> setzeEin(const QString& vorlaeufig, const QString& ziel) {
    const QByteArray von = QFile::encodeName(vorlaeufig);
    const int fd = ::open(von.constData(), O_RDONLY | O_CLOEXEC);
    // The contents must reach the disk before the rename. Otherwise a power cut could leave the
    // final name on an incomplete package, with the earlier one already replaced.
    const bool gesichert = fd >= 0 && ::fchmod(fd, 0600) == 0 && ::fsync(fd) == 0;
    // Taken before close(), which may overwrite errno.
    const QString grund = QString::fromLocal8Bit(std::strerror(errno));
    if (fd >= 0) ::close(fd);
    if (!gesichert || ::rename(von.constData(), QFile::encodeName(ziel).constData()) != 0) {
        const QString text = gesichert ? QString::fromLocal8Bit(std::strerror(errno)) : grund;
        ::unlink(von.constData());
        return fremdfehler::mitEinzelheit(QStringLiteral("Die Sicherung ließ sich nicht ablegen."),
                                          text);
    }
    // Flushing the folder makes the new name itself durable. The package is already in place by
    // then, so a failure here is not reported.
    const int ordner = ::open(QFile::encodeName(QFileInfo(ziel).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (ordner >= 0) {
        ::fsync(ordner);
        ::close(ordner);
    }
    return std::nullopt;
}

}  // namespace

// Holds the date only, so a second backup on the same day has the same name and replaces the
// first.
QString Sicherungsergebnis::dateiname() const {
    return QStringLiteral("Kontivo-Sicherung_%1.zip")
        .arg(zeitpunkt.date().toString(QStringLiteral("yyyy-MM-dd")));
}

// Small totals round down to nothing: 40000 bytes give "0.0".
QString mb(qint64 bytes) { return QString::number(double(bytes) / 1024.0 / 1024.0, 'f', 1); }

// Puts the lines that change with each backup in front of the fixed text and ends with a line
// break.
QString liesmich(const QDateTime& zeitpunkt, qint64 dateien, qint64 groesse) {
    QStringList zeilen;
    zeilen << QStringLiteral("Kontivo – Sicherung") << QString(22, QLatin1Char('='))
           << QStringLiteral("Erstellt am ") + textform::datumDeutsch(zeitpunkt.date())
           << QStringLiteral("Umfang: %1 Dateien, %2 MB").arg(dateien).arg(mb(groesse));
    for (const char* zeile : liesmichRumpf) zeilen << QString::fromUtf8(zeile);
    return zeilen.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

Sicherungsergebnis schreibeSicherung(const QString& ordner, const QString& datenordner,
                                     const QVariantMap& einstellungen) {
    Sicherungsergebnis ergebnis;
    // Read once, so the file name and the date in the read-me agree even when the backup runs past
    // midnight.
    ergebnis.zeitpunkt = plattform::uhr().jetzt();
    // Builds a fresh result, so counts gathered before the failure do not reach the caller.
    const auto scheitern = [&ergebnis](const QString& grund) {
        return Sicherungsergebnis{{}, 0, 0, ergebnis.zeitpunkt, grund};
    };

    QList<Datei> dateien;
    if (QFileInfo(datenordner).isDir()) {
        if (auto fehler = sammle(datenordner, datenordner, dateien)) return scheitern(*fehler);
    }
    if (auto fehler = unzuruecksichern(dateien)) return scheitern(*fehler);
    for (const Datei& d : dateien) {
        ergebnis.dateien += 1;
        ergebnis.groesse += d.groesse;
    }
    const QByteArray einstellungsText = einstellungsDatei(einstellungen);
    const QByteArray liesmichText =
        liesmich(ergebnis.zeitpunkt, ergebnis.dateien, ergebnis.groesse).toUtf8();

    const QString ziel = QDir(ordner).filePath(ergebnis.dateiname());
    // Lies in the same folder as the target, which keeps the rename within one file system.
    // raeumeReste() looks for this ending.
    const QString vorlaeufig = ziel + QStringLiteral(".tmp");
    // Lives until the function returns, so the lock covers packing and renaming. A backup that
    // does not get it still runs and merely skips the tidying.
    const OrdnerRiegel riegel(ordner);
    if (riegel.allein()) raeumeReste(ordner);
    if (!legePrivatAn(vorlaeufig)) {
        return scheitern(
            fremdfehler::mitEinzelheit(QStringLiteral("Das ZIP-Archiv ließ sich nicht anlegen."),
                                       QString::fromLocal8Bit(std::strerror(errno))));
    }
    if (auto fehler = packe(vorlaeufig, dateien, einstellungsText, liesmichText)) {
        // Removes the file legePrivatAn() created; setzeEin() deletes it by itself when it fails.
        QFile::remove(vorlaeufig);
        return scheitern(*fehler);
    }
    if (auto fehler = setzeEin(vorlaeufig, ziel)) return scheitern(*fehler);
    // Set only once the package stands under its final name.
    ergebnis.datei = ziel;
    return ergebnis;
}

}  // namespace sicherung
