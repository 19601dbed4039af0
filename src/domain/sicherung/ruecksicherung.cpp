#include "domain/sicherung/ruecksicherung.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "domain/grundlagen/fremdfehler.h"
#include "domain/grundlagen/lesezugang.h"
#include "domain/grundlagen/textformen.h"

namespace ruecksicherung {

namespace {

const QString datenPraefix = QStringLiteral("daten/");
const QString rechnungsPraefix = QStringLiteral("daten/ausgang/rechnungen/");
const QString liesmichName = QStringLiteral("LIESMICH.txt");
constexpr qint64 hoechstgroesseLiesmich = 1024 * 1024;

const QString kaputtMeldung = QStringLiteral("Die Datei ist kein lesbares ZIP-Archiv.");
const QString fremdMeldung = QStringLiteral(
    "Das ist keine Kontivo-Sicherung — es fehlen der Ordner daten/ und die LIESMICH.txt.");
// Every backup carries its read-me and its settings, even one of an empty
// installation; a ZIP without both is something else and must never replace data.
const QString unvollstaendigMeldung = QStringLiteral("Das ist keine Kontivo-Sicherung.");
const QString einstellungenName = QStringLiteral("einstellungen.json");
const QString bestaetigungMeldung = QStringLiteral(
    "Auf diesem Gerät liegen bereits Daten. Das Zurückspielen ersetzt sie vollständig — bitte "
    "ausdrücklich bestätigen.");
const QString fehlschlagPraefix = QStringLiteral("Zurückspielen fehlgeschlagen: ");

QString systemfehler() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Restores running in this process; their staging folders are not remnants.
std::atomic<int> laufendeEinspielungen{0};

struct Laufend {
    Laufend() { ++laufendeEinspielungen; }
    ~Laufend() { --laufendeEinspielungen; }
    Laufend(const Laufend&) = delete;
    Laufend& operator=(const Laufend&) = delete;
};

// Unix file types in the upper half of a ZIP entry's external attributes.
constexpr quint32 dateiartMaske = 0170000;
constexpr quint32 dateiartRegulaer = 0100000;
constexpr quint32 dateiartOrdner = 0040000;

// A decoded package: from bytes in memory (kept alive here, since libzip does not
// copy them) or from a file on disk, read as entries are asked for.
class Paket {
public:
    static std::unique_ptr<Paket> ausBytes(const QByteArray& bytes);
    // None with `fehler` set when the file cannot be read; none alone when it is
    // no ZIP archive.
    static std::unique_ptr<Paket> ausDatei(const QString& pfad, std::optional<QString>& fehler);
    ~Paket() { zip_discard(archiv_); }
    Paket(const Paket&) = delete;
    Paket& operator=(const Paket&) = delete;

    // In archive order: an entry's position is its index in the archive.
    const QList<Paketeintrag>& eintraege() const { return eintraege_; }
    // Reads an entry whole, at most `grenze` bytes; none with `fehler` set otherwise.
    std::optional<QByteArray> lies(qsizetype nr, qint64 grenze, QString& fehler) const;
    // Streams an entry into an open file; answers the failure text, none on success.
    std::optional<QString> kopiere(qsizetype nr, QFile& ziel) const;

private:
    Paket(QByteArray bytes, zip_t* archiv) : bytes_(std::move(bytes)), archiv_(archiv) {}
    static std::unique_ptr<Paket> oeffne(zip_source_t* quelle, QByteArray bytes);
    QByteArray bytes_;
    zip_t* archiv_;
    QList<Paketeintrag> eintraege_;
};

// The first bytes of every ZIP archive: a local file header, or the end record
// of an empty archive, or the mark of a split one.
bool zipSignatur(const char* b, qint64 laenge) {
    if (laenge < 4 || b[0] != 'P' || b[1] != 'K') return false;
    const char c = b[2], d = b[3];
    return (c == 3 && d == 4) || (c == 5 && d == 6) || (c == 7 && d == 8);
}

std::unique_ptr<Paket> Paket::ausBytes(const QByteArray& bytes) {
    if (!zipSignatur(bytes.constData(), bytes.size())) return nullptr;
    zip_error_t fehler;
    zip_error_init(&fehler);
    zip_source_t* quelle =
        zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &fehler);
    zip_error_fini(&fehler);
    return quelle ? oeffne(quelle, bytes) : nullptr;
}

std::unique_ptr<Paket> Paket::ausDatei(const QString& pfad, std::optional<QString>& fehler) {
    QFile datei;
    const speicher::Lesezugang zugang = speicher::oeffneZumLesen(pfad, datei);
    if (!zugang.ok()) {
        fehler = QStringLiteral("Die Datei ließ sich nicht lesen (%1).")
                     .arg(zugang.fehler.value_or(QStringLiteral("nicht gefunden")));
        return nullptr;
    }
    // The signature is looked at before libzip reads anything: a large file of
    // another kind is refused after four bytes, not after a search through it.
    char anfang[4] = {};
    const ssize_t gelesen = ::pread(datei.handle(), anfang, sizeof anfang, 0);
    if (gelesen < 0) {
        fehler = fremdfehler::mitEinzelheit(QStringLiteral("Die Datei ließ sich nicht lesen."),
                                            systemfehler());
        return nullptr;
    }
    if (!zipSignatur(anfang, gelesen)) return nullptr;
    const int kopie = ::fcntl(datei.handle(), F_DUPFD_CLOEXEC, 0);
    FILE* strom = kopie >= 0 ? ::fdopen(kopie, "rb") : nullptr;
    if (!strom) {
        if (kopie >= 0) ::close(kopie);
        fehler = fremdfehler::mitEinzelheit(QStringLiteral("Die Datei ließ sich nicht lesen."),
                                            systemfehler());
        return nullptr;
    }
    zip_error_t zfehler;
    zip_error_init(&zfehler);
    // The source owns the stream from here and closes it when freed.
    zip_source_t* quelle = zip_source_filep_create(strom, 0, -1, &zfehler);
    zip_error_fini(&zfehler);
    if (!quelle) {
        std::fclose(strom);
        return nullptr;
    }
    return oeffne(quelle, {});
}

std::unique_ptr<Paket> Paket::oeffne(zip_source_t* quelle, QByteArray bytes) {
    zip_error_t fehler;
    zip_error_init(&fehler);
    zip_t* archiv = zip_open_from_source(quelle, ZIP_RDONLY, &fehler);
    zip_error_fini(&fehler);
    if (!archiv) {
        zip_source_free(quelle);
        return nullptr;
    }
    std::unique_ptr<Paket> paket(new Paket(std::move(bytes), archiv));
    const zip_int64_t anzahl = zip_get_num_entries(archiv, 0);
    for (zip_int64_t i = 0; i < anzahl; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // The name as stored: a guessed code page would turn bytes that are no
        // UTF-8 into some other, harmless-looking name.
        if (zip_stat_index(archiv, zip_uint64_t(i), ZIP_FL_ENC_RAW, &st) < 0 || !st.name ||
            !(st.valid & ZIP_STAT_SIZE)) {
            return nullptr;
        }
        Paketeintrag e;
        const QByteArrayView roh(st.name);
        e.nameKaputt = !roh.isValidUtf8();
        e.name = QString::fromUtf8(roh);
        e.groesse =
            qint64(qMin<zip_uint64_t>(st.size, zip_uint64_t(std::numeric_limits<qint64>::max())));
        e.ordner = e.name.endsWith(QLatin1Char('/'));
        zip_uint8_t system = 0;
        zip_uint32_t attribute = 0;
        if (zip_file_get_external_attributes(archiv, zip_uint64_t(i), 0, &system, &attribute) ==
                0 &&
            system == ZIP_OPSYS_UNIX) {
            const quint32 art = (attribute >> 16) & dateiartMaske;
            e.besondereArt = art != 0 && art != dateiartRegulaer && art != dateiartOrdner;
        }
        paket->eintraege_.append(e);
    }
    return paket;
}

std::optional<QByteArray> Paket::lies(qsizetype nr, qint64 grenze, QString& fehler) const {
    const Paketeintrag& e = eintraege_.at(nr);
    if (e.groesse > grenze) {
        fehler = QStringLiteral("Der Eintrag %1 ist zu groß.").arg(e.name);
        return std::nullopt;
    }
    zip_file_t* datei = zip_fopen_index(archiv_, zip_uint64_t(nr), 0);
    if (!datei) {
        fehler = fremdfehler::mitEinzelheit(
            QStringLiteral("Der Eintrag %1 ist nicht lesbar.").arg(e.name),
            QString::fromLocal8Bit(zip_strerror(archiv_)));
        return std::nullopt;
    }
    QByteArray inhalt;
    char puffer[65536];
    for (;;) {
        const zip_int64_t n = zip_fread(datei, puffer, sizeof puffer);
        if (n < 0) {
            fehler = fremdfehler::mitEinzelheit(
                QStringLiteral("Der Eintrag %1 ist beschädigt.").arg(e.name),
                QString::fromLocal8Bit(zip_file_strerror(datei)));
            zip_fclose(datei);
            return std::nullopt;
        }
        if (n == 0) break;
        // The declared size is what the limits were checked against; an entry
        // that unpacks to more is lying about itself.
        if (inhalt.size() + n > e.groesse) {
            fehler = QStringLiteral("Der Eintrag %1 ist größer als angegeben.").arg(e.name);
            zip_fclose(datei);
            return std::nullopt;
        }
        inhalt.append(puffer, qsizetype(n));
    }
    zip_fclose(datei);
    return inhalt;
}

std::optional<QString> Paket::kopiere(qsizetype nr, QFile& ziel) const {
    const Paketeintrag& e = eintraege_.at(nr);
    zip_file_t* datei = zip_fopen_index(archiv_, zip_uint64_t(nr), 0);
    if (!datei) {
        return fremdfehler::mitEinzelheit(
            QStringLiteral("Der Eintrag %1 ist nicht lesbar.").arg(e.name),
            QString::fromLocal8Bit(zip_strerror(archiv_)));
    }
    char puffer[65536];
    qint64 geschrieben = 0;
    std::optional<QString> fehler;
    for (;;) {
        const zip_int64_t n = zip_fread(datei, puffer, sizeof puffer);
        if (n < 0) {
            fehler = fremdfehler::mitEinzelheit(
                QStringLiteral("Der Eintrag %1 ist beschädigt.").arg(e.name),
                QString::fromLocal8Bit(zip_file_strerror(datei)));
            break;
        }
        if (n == 0) break;
        if (geschrieben + n > e.groesse) {
            fehler = QStringLiteral("Der Eintrag %1 ist größer als angegeben.").arg(e.name);
            break;
        }
        if (ziel.write(puffer, n) != n) {
            fehler =
                fremdfehler::mitEinzelheit(QStringLiteral("Die Datei %1 ließ sich nicht schreiben.")
                                               .arg(e.name.mid(datenPraefix.size())),
                                           ziel.errorString());
            break;
        }
        geschrieben += n;
    }
    zip_fclose(datei);
    if (!fehler && geschrieben != e.groesse) {
        fehler = QStringLiteral("Der Eintrag %1 ist kürzer als angegeben.").arg(e.name);
    }
    return fehler;
}

Sicherungsbefund abgelehnt(Ablehnung art, const QString& meldung) {
    Sicherungsbefund b;
    b.meldung = meldung;
    b.art = art;
    return b;
}

QString ersteZwei(const QStringList& namen) { return namen.mid(0, 2).join(QStringLiteral(", ")); }

std::optional<QString> utf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

// Refusals of the package's content, in the order the check applies them.
// A refusal's kind and message.
struct Grund {
    Ablehnung art;
    QString meldung;
};

std::optional<Grund> inhaltAbgelehnt(const Paket& paket) {
    const Eintragsbefund befund = pruefeEintraege(paket.eintraege());
    switch (befund.art) {
        case Ablehnung::unzulaessigerPfad:
            return Grund{befund.art,
                         QStringLiteral("Das Paket enthält Einträge mit unzulässigen Pfaden (%1). "
                                        "Es wird nicht eingelesen.")
                             .arg(ersteZwei(befund.namen))};
        case Ablehnung::besondererEintrag:
            return Grund{befund.art,
                         QStringLiteral("Das Paket enthält Verknüpfungen oder Geräteeinträge (%1). "
                                        "Es wird nicht eingelesen.")
                             .arg(ersteZwei(befund.namen))};
        case Ablehnung::zuVieleEintraege:
            return Grund{befund.art,
                         QStringLiteral("Das Paket enthält zu viele Einträge (%1, erlaubt sind "
                                        "höchstens %2). Es wird nicht eingelesen.")
                             .arg(befund.anzahl)
                             .arg(hoechstzahlEintraege)};
        case Ablehnung::zuGross:
            return Grund{befund.art,
                         QStringLiteral("Das Paket ist entpackt zu groß (%1 MB, erlaubt sind "
                                        "höchstens %2 MB). Es wird nicht eingelesen.")
                             .arg(befund.entpackt / (1024 * 1024))
                             .arg(hoechstgroesseEntpackt / (1024 * 1024))};
        default:
            return std::nullopt;
    }
}

std::optional<QDate> erstellungsdatum(const Paket& paket) {
    for (qsizetype nr = 0; nr < paket.eintraege().size(); ++nr) {
        const Paketeintrag& e = paket.eintraege().at(nr);
        if (e.ordner || e.name != liesmichName) continue;
        QString fehler;
        const auto bytes = paket.lies(nr, hoechstgroesseLiesmich, fehler);
        if (!bytes) return std::nullopt;
        const auto text = utf8(*bytes);
        return text ? datumAusLiesmich(*text) : std::nullopt;
    }
    return std::nullopt;
}

void schaueInDatenordner(const QString& datenordner, Sicherungsbefund& b) {
    if (!QFileInfo(datenordner).isDir()) return;
    const QDir wurzel(datenordner);
    QDirIterator it(datenordner, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString pfad = it.next();
        if (!it.fileInfo().isFile()) continue;
        b.vorhandeneDaten = true;
        const QString relativ = wurzel.relativeFilePath(pfad);
        if (relativ.startsWith(QStringLiteral("ausgang/rechnungen/")) &&
            relativ.endsWith(QStringLiteral(".xml"))) {
            b.lokaleRechnungen += 1;
        }
    }
}

bool umbenennen(const QString& von, const QString& nach) {
    return ::rename(QFile::encodeName(von).constData(), QFile::encodeName(nach).constData()) == 0;
}

void ordnerDauerhaft(const QString& ordner) {
    const int fd =
        ::open(QFile::encodeName(ordner).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A fresh, unused name beside the data folder, hidden, so a crash leaves no
// look-alike of the data folder for the user to mistake for it.
QString nameDaneben(const QString& datenordner, const QString& zweck) {
    const QFileInfo info(datenordner);
    for (;;) {
        const QString kandidat =
            QStringLiteral("%1/.%2.%3-%4")
                .arg(info.absolutePath(), info.fileName(), zweck)
                .arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
        if (!QFileInfo::exists(kandidat) && !QFileInfo(kandidat).isSymLink()) return kandidat;
    }
}

// Writes the "daten/" entries below `ziel`; answers the failure, none on success.
std::optional<QString> entpackeDaten(const Paket& paket, const QString& ziel, qint64& geschrieben) {
    for (qsizetype nr = 0; nr < paket.eintraege().size(); ++nr) {
        const Paketeintrag& e = paket.eintraege().at(nr);
        if (e.ordner || !e.name.startsWith(datenPraefix)) continue;
        const QString rest = e.name.mid(datenPraefix.size());
        if (!pfadIstSicher(rest)) continue;
        const QString pfad = ziel + QLatin1Char('/') + rest;
        if (!QDir().mkpath(QFileInfo(pfad).absolutePath())) {
            return QStringLiteral("Der Ordner für %1 ließ sich nicht anlegen.").arg(rest);
        }
        QFile datei(pfad);
        // NewOnly: a second entry of the same name must not overwrite the first.
        if (!datei.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            return fremdfehler::mitEinzelheit(
                QStringLiteral("Die Datei %1 ließ sich nicht anlegen.").arg(rest),
                datei.errorString());
        }
        if (auto fehler = paket.kopiere(nr, datei)) return fehler;
        // QFile knows nothing of a failed fsync: the system's reason is taken then.
        const bool geleert = datei.flush();
        if (!geleert || ::fsync(datei.handle()) != 0) {
            const QString grund = geleert ? systemfehler() : datei.errorString();
            return fremdfehler::mitEinzelheit(
                QStringLiteral("Die Datei %1 ließ sich nicht schreiben.").arg(rest), grund);
        }
        geschrieben += 1;
    }
    return std::nullopt;
}

// Puts the complete staging folder in the data folder's place. The old folder is
// moved aside first and moved back when the second rename fails.
std::optional<QString> tausche(const QString& neu, const QString& datenordner) {
    const bool vorhanden = QFileInfo::exists(datenordner) || QFileInfo(datenordner).isSymLink();
    QString alt;
    if (vorhanden) {
        alt = nameDaneben(datenordner, QStringLiteral("alt"));
        if (!umbenennen(datenordner, alt)) {
            return fremdfehler::mitEinzelheit(
                QStringLiteral("Der bisherige Datenordner ließ sich nicht beiseitelegen."),
                systemfehler());
        }
    }
    if (!umbenennen(neu, datenordner)) {
        const QString grund = systemfehler();
        if (vorhanden) umbenennen(alt, datenordner);
        return fremdfehler::mitEinzelheit(
            QStringLiteral("Der neue Datenordner ließ sich nicht einsetzen."), grund);
    }
    ordnerDauerhaft(QFileInfo(datenordner).absolutePath());
    // The old data is no longer needed; a remnant that cannot be removed is
    // harmless, hidden beside the data folder.
    if (vorhanden) QDir(alt).removeRecursively();
    return std::nullopt;
}

// Where the data folder really lies: a link (moved to another disk by the
// user) is followed to its target, even while that target is missing because a
// restore was cut off between its two renames. The folders the restore leaves
// lie beside the target, not beside the link.
QString echterOrt(const QString& datenordner) {
    QString ort = datenordner;
    // A bounded number of hops: a loop of links has no real place.
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(ort);
        if (!info.isSymLink()) return ort;
        const QString ziel = info.symLinkTarget();
        if (ziel.isEmpty()) return ort;
        ort = ziel;
    }
    return datenordner;
}

// The hidden folders a restore leaves beside the data folder while it runs.
QStringList reste(const QString& datenordner, const QString& zweck) {
    const QFileInfo info(datenordner);
    return QDir(info.absolutePath())
        .entryList({QStringLiteral(".%1.%2-*").arg(info.fileName(), zweck)},
                   QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Time);
}

}  // namespace

void raeumeNachAbbruchAuf(const QString& datenordnerAngabe) {
    if (datenordnerAngabe.isEmpty() || laufendeEinspielungen > 0) return;
    const QString datenordner = echterOrt(datenordnerAngabe);
    const QDir eltern = QFileInfo(datenordner).absoluteDir();
    for (const QString& name : reste(datenordner, QStringLiteral("einspielen"))) {
        QDir(eltern.filePath(name)).removeRecursively();
    }
    const QStringList alt = reste(datenordner, QStringLiteral("alt"));  // newest first
    if (alt.isEmpty()) return;
    const bool vorhanden = QFileInfo::exists(datenordner) || QFileInfo(datenordner).isSymLink();
    if (!vorhanden && umbenennen(eltern.filePath(alt.first()), datenordner)) {
        ordnerDauerhaft(eltern.absolutePath());
    }
    if (QFileInfo::exists(datenordner)) {
        for (const QString& name : reste(datenordner, QStringLiteral("alt"))) {
            QDir(eltern.filePath(name)).removeRecursively();
        }
    }
}

QString Sicherungsbefund::zusammenfassung() const {
    if (!ok) return meldung.value_or(QStringLiteral("Kein gültiges Sicherungspaket."));
    QStringList teile{QStringLiteral("%1 Dateien").arg(dateien)};
    if (rechnungen > 0) {
        teile << QStringLiteral("%1 ausgestellte Rechnung%2")
                     .arg(rechnungen)
                     .arg(rechnungen == 1 ? QString() : QStringLiteral("en"));
    }
    if (erstelltAm) teile << QStringLiteral("vom ") + textform::datumDeutsch(*erstelltAm);
    return teile.join(QStringLiteral(" · "));
}

bool pfadIstSicher(const QString& pfad) {
    if (pfad.isEmpty() || pfad.startsWith(QLatin1Char('/')) || pfad.startsWith(QLatin1Char('\\')))
        return false;
    if (pfad.contains(QLatin1Char('\\')) || pfad.contains(QLatin1Char(':'))) return false;
    // Control characters would be written into file names; a name that is no
    // valid text (an unpaired surrogate) cannot be written as it was read.
    for (const QChar c : pfad) {
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0)) return false;
    }
    if (!QStringView(pfad).isValidUtf16()) return false;
    // An empty part ("daten//x") names no file of its own: it would be counted
    // but never unpacked.
    for (const QString& teil : pfad.split(QLatin1Char('/'))) {
        if (teil.isEmpty() || teil == QStringLiteral(".") || teil == QStringLiteral(".."))
            return false;
    }
    return true;
}

qint64 zaehleRechnungen(const QStringList& namen) {
    qint64 anzahl = 0;
    for (const QString& n : namen) {
        if (n.startsWith(rechnungsPraefix) && n.endsWith(QStringLiteral(".xml"))) anzahl += 1;
    }
    return anzahl;
}

std::optional<QDate> datumAusLiesmich(const QString& text) {
    // [0-9], not \d: \d would also take digits of other scripts.
    static const QRegularExpression muster(
        QStringLiteral("Erstellt am ([0-9]{2})\\.([0-9]{2})\\.([0-9]{4})"));
    const QRegularExpressionMatch treffer = muster.match(text);
    if (!treffer.hasMatch()) return std::nullopt;
    const QDate datum(treffer.captured(3).toInt(), treffer.captured(2).toInt(),
                      treffer.captured(1).toInt());
    if (!datum.isValid()) return std::nullopt;
    return datum;
}

Eintragsbefund pruefeEintraege(const QList<Paketeintrag>& eintraege) {
    Eintragsbefund b;
    b.anzahl = eintraege.size();
    QStringList unsicher, besondere;
    for (const Paketeintrag& e : eintraege) {
        if (e.nameKaputt || (!e.ordner && !pfadIstSicher(e.name))) unsicher << e.name;
        if (e.besondereArt) besondere << e.name;
        if (!e.ordner && e.name.startsWith(datenPraefix))
            b.entpackt += qMin(e.groesse, hoechstgroesseEntpackt + 1);
    }
    if (!unsicher.isEmpty()) {
        b.art = Ablehnung::unzulaessigerPfad;
        b.namen = unsicher;
    } else if (!besondere.isEmpty()) {
        b.art = Ablehnung::besondererEintrag;
        b.namen = besondere;
    } else if (b.anzahl > hoechstzahlEintraege) {
        b.art = Ablehnung::zuVieleEintraege;
    } else if (b.entpackt > hoechstgroesseEntpackt) {
        b.art = Ablehnung::zuGross;
    }
    return b;
}

namespace {

Sicherungsbefund befundVon(const Paket* paket, const QString& datenordner) {
    if (!paket) return abgelehnt(Ablehnung::keinZipArchiv, kaputtMeldung);

    QStringList dateinamen;
    for (const Paketeintrag& e : paket->eintraege()) {
        if (!e.ordner) dateinamen << e.name;
    }
    const bool mitDaten = std::any_of(dateinamen.cbegin(), dateinamen.cend(),
                                      [](const QString& n) { return n.startsWith(datenPraefix); });
    if (!mitDaten && !dateinamen.contains(liesmichName))
        return abgelehnt(Ablehnung::keineSicherung, fremdMeldung);
    if (auto grund = inhaltAbgelehnt(*paket)) return abgelehnt(grund->art, grund->meldung);
    if (!dateinamen.contains(liesmichName) || !dateinamen.contains(einstellungenName))
        return abgelehnt(Ablehnung::keineSicherung, unvollstaendigMeldung);

    Sicherungsbefund b;
    b.ok = true;
    b.erstelltAm = erstellungsdatum(*paket);
    schaueInDatenordner(datenordner, b);
    for (const QString& n : dateinamen) {
        if (n.startsWith(datenPraefix)) b.dateien += 1;
    }
    b.rechnungen = zaehleRechnungen(dateinamen);
    return b;
}

Ruecksicherungsergebnis einspielen(const Paket* paket, const QString& datenordnerAngabe,
                                   bool bestaetigt) {
    const Sicherungsbefund befund = befundVon(paket, datenordnerAngabe);
    if (!befund.ok)
        return {false, befund.meldung.value_or(QStringLiteral("Paket nicht lesbar.")), befund.art};
    if (befund.vorhandeneDaten && !bestaetigt)
        return {false, bestaetigungMeldung, Ablehnung::bestaetigungFehlt};
    const Laufend laufend;

    // A data folder that is a link (moved to another disk by the user) is
    // replaced where it really lies; the link stays as it is.
    const QString datenordner = echterOrt(datenordnerAngabe);

    const QString eltern = QFileInfo(datenordner).absolutePath();
    if (!QDir().mkpath(eltern)) {
        return {false,
                fehlschlagPraefix +
                    QStringLiteral("Der Ordner %1 ließ sich nicht anlegen.").arg(eltern),
                Ablehnung::einspielenFehlgeschlagen};
    }
    const QString buehne = nameDaneben(datenordner, QStringLiteral("einspielen"));
    if (!QDir().mkdir(buehne)) {
        return {false,
                fehlschlagPraefix +
                    QStringLiteral("Der Zwischenordner ließ sich nicht anlegen (%1).").arg(buehne),
                Ablehnung::einspielenFehlgeschlagen};
    }
    qint64 geschrieben = 0;
    std::optional<QString> fehler = entpackeDaten(*paket, buehne, geschrieben);
    if (!fehler) fehler = tausche(buehne, datenordner);
    if (fehler) {
        QDir(buehne).removeRecursively();
        return {false, fehlschlagPraefix + *fehler, Ablehnung::einspielenFehlgeschlagen};
    }
    return {true,
            QStringLiteral("%1 %2 zurückgespielt. ")
                    .arg(geschrieben)
                    .arg(geschrieben == 1 ? QStringLiteral("Datei") : QStringLiteral("Dateien")) +
                nummernSatz({})};
}

}  // namespace

QString nummernSatz(const QStringList& luecken) {
    if (luecken.isEmpty()) return QStringLiteral("Die Rechnungsnummern laufen lückenlos weiter.");
    return (luecken.size() == 1 ? QStringLiteral("Im Nummernkreis bleibt %1 frei")
                                : QStringLiteral("Im Nummernkreis bleiben %1 frei"))
               .arg(luecken.join(QStringLiteral(", "))) +
           QStringLiteral(
               " (im Archiv mit Grund vermerkt und im Prüferpaket aufgeführt); die "
               "weiteren Rechnungsnummern schließen an.");
}

Sicherungsbefund pruefeSicherung(const QByteArray& bytes, const QString& datenordner) {
    return befundVon(Paket::ausBytes(bytes).get(), datenordner);
}

Sicherungsbefund pruefeSicherungsdatei(const QString& datei, const QString& datenordner) {
    std::optional<QString> fehler;
    const auto paket = Paket::ausDatei(datei, fehler);
    if (fehler) return abgelehnt(Ablehnung::keinZipArchiv, *fehler);
    return befundVon(paket.get(), datenordner);
}

Ruecksicherungsergebnis spieleSicherungEin(const QByteArray& bytes,
                                           const QString& datenordnerAngabe, bool bestaetigt) {
    return einspielen(Paket::ausBytes(bytes).get(), datenordnerAngabe, bestaetigt);
}

Ruecksicherungsergebnis spieleSicherungsdateiEin(const QString& datei,
                                                 const QString& datenordnerAngabe,
                                                 bool bestaetigt) {
    std::optional<QString> fehler;
    const auto paket = Paket::ausDatei(datei, fehler);
    if (fehler) return {false, *fehler, Ablehnung::keinZipArchiv};
    return einspielen(paket.get(), datenordnerAngabe, bestaetigt);
}

}  // namespace ruecksicherung
