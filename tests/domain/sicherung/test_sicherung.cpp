/*
 * Writes backups of small data folders into temporary folders and checks the resulting ZIP files,
 * the reported result and what remains in the target folder. The tests share a fixed clock that is
 * set before each one, because the backup's file name and the readme carry its date. A typical
 * test fills a folder through schreibe(), calls schreibeSicherung() and reads the archive back
 * through zipbau::lies(), comparing it with the files on disk or with literal text. Others block
 * the temporary name, lock the target folder or supply files a restore would refuse, then check
 * the message and that no unexpected file is left.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <map>

#include "domain/sicherung/ruecksicherung.h"
#include "domain/sicherung/sicherung.h"
#include "plattform/uhr.h"
#include "testhilfe.h"
#include "zipbau.h"

namespace {

// Creates missing parent folders first, so tests can name nested paths directly. WriteOnly
// truncates, so a second call for the same path replaces the content.
void schreibe(const QString& pfad, const QByteArray& inhalt) {
    QDir().mkpath(QFileInfo(pfad).absolutePath());
    QFile f(pfad);
    // Aborts the whole run: a QVERIFY here would only leave this helper, and the test would go on
    // without its file.
    if (!f.open(QIODevice::WriteOnly)) qFatal("nicht schreibbar: %s", qPrintable(pfad));
    f.write(inhalt);
}

// Every regular file below `ordner`, by relative path.
std::map<QString, QByteArray> bestand(const QString& ordner) {
    // A map gives both sides of a comparison the same order, whatever order the folder is walked
    // in.
    std::map<QString, QByteArray> dateien;
    // Hidden is needed for names such as ".versteckt". NoSymLinks keeps links out of the expected
    // content, and empty folders do not show up since only files are listed.
    QDirIterator it(ordner, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString pfad = it.next();
        dateien[QDir(ordner).relativeFilePath(pfad)] = testhilfe::lies(pfad);
    }
    return dateien;
}

// Matches the data of paketEnthaeltDenDatenordnerOhneTmp() and the fixed clock: six files, 1572864
// bytes, 7 March 2025. The text is compared as a whole, so a change to the readme's wording, or to
// the number or size of those files, has to be made here too.
const QString erwartetesLiesmich = QStringLiteral(
    "Kontivo – Sicherung\n"
    "======================\n"
    "Erstellt am 07.03.2025\n"
    "Umfang: 6 Dateien, 1.5 MB\n"
    "\n"
    "Inhalt\n"
    "------\n"
    "daten/                 alle Ablagen im Original\n"
    "  ausgang/             ausgestellte Rechnungen (XML) + Nummernkreis\n"
    "  eingang/             empfangene Rechnungen, unverändert wie erhalten\n"
    "  angebote/ artikel/   Angebote, Artikelstamm\n"
    "  stamm/ kunden.json   Kundenstamm\n"
    "  dauer/ entwuerfe/    Dauerrechnungen, gespeicherte Entwürfe\n"
    "  logo.bild            dein Firmenlogo\n"
    "einstellungen.json     Firmendaten, Aussehen, Kanzlei-Nummern\n"
    "\n"
    "Wiederherstellen\n"
    "----------------\n"
    "Diese Sicherung enthält die Dateien im Original. Zum Umzug auf ein neues\n"
    "Gerät den Inhalt von daten/ in das Datenverzeichnis der neuen Installation\n"
    "kopieren. Die Rechnungsnummern laufen dann lückenlos weiter.\n"
    "\n"
    "Gut zu wissen\n"
    "-------------\n"
    "* Die Arbeitsablage bleibt auf deinem Gerät — diese Sicherung ist eine\n"
    "  Kopie, kein Ersatz. So bleibt die Buchführung auch dann erreichbar,\n"
    "  wenn die Cloud gerade nicht antwortet.\n"
    "* Legst du die Datei in iCloud, Dropbox oder Google Drive, übernimmt der\n"
    "  jeweilige Dienst die Synchronisierung. Kontivo sieht davon nichts.\n"
    "* Die aufbewahrungspflichtigen Originale liegen unverändert in daten/ —\n"
    "  XML bei XRechnungen, das komplette PDF bei ZUGFeRD.\n");

}  // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row.
class TestSicherung : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test and each data row. The literal names with 2025-03-07 in the tests
    // below depend on this date.
    void init() {
        plattform::setzeUhr(
            std::make_shared<plattform::FesteUhr>(QDateTime(QDate(2025, 3, 7), QTime(9, 5, 30))));
    }
    // Also runs after a failed test, so the fixed clock does not outlive the test that used it.
    void cleanup() { plattform::setzeUhr(nullptr); }

    void paketEnthaeltDenDatenordnerOhneTmp() {
        QTemporaryDir dir;
        const QString daten = dir.filePath(QStringLiteral("daten"));
        // The 194 bytes are the other five files that count: 11 for index.json, 180 for the XML, 2
        // for kunden.json, 0 for logo.bild and 1 for .versteckt. Together with this file that
        // makes exactly 1572864 bytes, or 1.5 MB. Changing one of those contents means changing
        // this number.
        QByteArray pdf(1572864 - 194, '\0');
        for (int i = 0; i < pdf.size(); ++i) pdf[i] = char((i * 7919) & 0xff);  // every byte value
        schreibe(daten + QStringLiteral("/eingang/E-0001.pdf"), pdf);
        schreibe(daten + QStringLiteral("/ausgang/index.json"), R"({"stand":1})");
        // Stands for a half-written file. It must appear neither in the archive nor in the count
        // and size.
        schreibe(daten + QStringLiteral("/ausgang/index.json.tmp"), "halb");
        schreibe(daten + QStringLiteral("/ausgang/rechnungen/RE-2025-0001.xml"),
                 QByteArray(180, 'x'));
        schreibe(daten + QStringLiteral("/stamm/kunden.json"), "[]");
        // An empty file still counts as one of the six and needs its own entry in the archive.
        schreibe(daten + QStringLiteral("/logo.bild"), "");
        schreibe(daten + QStringLiteral("/entwuerfe/.versteckt"), "v");
        QDir().mkpath(daten + QStringLiteral("/artikel"));  // empty folders carry nothing
        // A link could point anywhere on the machine; only real data goes in.
        QVERIFY(QFile::link(QStringLiteral("/etc/hostname"), daten + QStringLiteral("/verweis")));

        // One value each of text, bool, list and number, to show that each keeps its JSON type.
        // The umlaut and the quotes test encoding and escaping.
        QVariantMap einstellungen{
            {QStringLiteral("profil_name"), QStringLiteral("Müller \"Bau\"")},
            {QStringLiteral("profil_klein"), true},
            {QStringLiteral("liste"), QStringList{QStringLiteral("a"), QStringLiteral("b")}},
            {QStringLiteral("zahl"), 3}};
        const QString ziel = dir.filePath(QStringLiteral("ziel"));
        QVERIFY(QDir().mkpath(ziel));
        const auto ergebnis = sicherung::schreibeSicherung(ziel, daten, einstellungen);
        QVERIFY2(ergebnis.ok(), qPrintable(ergebnis.fehler.value_or(QString())));
        QCOMPARE(ergebnis.dateien, 6);
        // Sum of the data files' contents before packing. The settings and the readme are not part
        // of it, nor of the file count.
        QCOMPARE(ergebnis.groesse, 1572864);
        QCOMPARE(ergebnis.zeitpunkt, QDateTime(QDate(2025, 3, 7), QTime(9, 5, 30)));
        QCOMPARE(ergebnis.dateiname(), QStringLiteral("Kontivo-Sicherung_2025-03-07.zip"));
        QCOMPARE(ergebnis.datei, ziel + QStringLiteral("/Kontivo-Sicherung_2025-03-07.zip"));
        // Hidden files are listed too, so a leftover temporary file would fail this comparison.
        QCOMPARE(QDir(ziel).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("Kontivo-Sicherung_2025-03-07.zip")});

        const auto eintraege = zipbau::lies(testhilfe::lies(ergebnis.datei));
        QVERIFY(eintraege.has_value());
        std::map<QString, QByteArray> entpackt;
        // The last two entries are the settings and the readme, checked separately below. With
        // fewer than two entries the signed bound is not positive, the map stays empty, and the
        // comparison with erwartet fails before those entries are indexed.
        for (qsizetype i = 0; i < eintraege->size() - 2; ++i) {
            const auto& [name, inhalt] = eintraege->at(i);
            QVERIFY2(name.startsWith(QStringLiteral("daten/")), qPrintable(name));
            // Cuts off the six characters of "daten/", so "daten/logo.bild" becomes "logo.bild"
            // and matches the keys of bestand().
            entpackt[name.mid(6)] = inhalt;
        }
        auto erwartet = bestand(daten);
        erwartet.erase(QStringLiteral("ausgang/index.json.tmp"));
        QCOMPARE(entpackt, erwartet);
        // Guards the expectation itself: if bestand() and the backup both missed the hidden file,
        // the maps would still be equal, but with five entries.
        QCOMPARE(entpackt.size(), size_t(6));

        QCOMPARE(eintraege->at(eintraege->size() - 2).first, QStringLiteral("einstellungen.json"));
        // The keys come out sorted because QVariantMap orders them, not in the order they were
        // inserted above. The umlaut stays as UTF-8, and there is no newline after the closing
        // brace.
        QCOMPARE(eintraege->at(eintraege->size() - 2).second,
                 QByteArray("{\n"
                            "  \"liste\": [\n"
                            "    \"a\",\n"
                            "    \"b\"\n"
                            "  ],\n"
                            "  \"profil_klein\": true,\n"
                            "  \"profil_name\": \"Müller \\\"Bau\\\"\",\n"
                            "  \"zahl\": 3\n"
                            "}"));
        QCOMPARE(eintraege->last().first, QStringLiteral("LIESMICH.txt"));
        QCOMPARE(QString::fromUtf8(eintraege->last().second), erwartetesLiesmich);
    }

    void ohneDatenordnerNurEinstellungenUndLiesmich() {
        QTemporaryDir dir;
        // A data folder that does not exist is no error: the backup succeeds with zero files and
        // still holds the two texts.
        const auto ergebnis = sicherung::schreibeSicherung(
            dir.path(), dir.filePath(QStringLiteral("gibt-es-nicht")), {});
        QVERIFY(ergebnis.ok());
        QCOMPARE(ergebnis.dateien, 0);
        const auto eintraege = zipbau::lies(testhilfe::lies(ergebnis.datei));
        QVERIFY(eintraege.has_value());
        QCOMPARE(eintraege->size(), 2);
        QCOMPARE(eintraege->at(0).first, QStringLiteral("einstellungen.json"));
        // An empty settings map is written as an empty object, so the entry is valid JSON even
        // then.
        QCOMPARE(eintraege->at(0).second, QByteArray("{}"));
        QCOMPARE(eintraege->at(1).first, QStringLiteral("LIESMICH.txt"));
        QVERIFY(eintraege->at(1).second.contains("\nUmfang: 0 Dateien, 0.0 MB\n"));
    }

    // One MB here is 1048576 bytes, shown with one rounded decimal. 52428 lies just below 0.05 MB
    // (52428.8) and gives 0.0, 104858 lies just above 0.1 MB, and 2097151 rounds up to 2.0.
    void mebibyte_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("null") << qint64(0) << QStringLiteral("0.0");
        QTest::newRow("knapp unter 0.05") << qint64(52428) << QStringLiteral("0.0");
        QTest::newRow("0.1") << qint64(104858) << QStringLiteral("0.1");
        QTest::newRow("anderthalb") << qint64(1572864) << QStringLiteral("1.5");
        QTest::newRow("zehn") << qint64(10485760) << QStringLiteral("10.0");
        QTest::newRow("aufgerundet") << qint64(2097152 - 1) << QStringLiteral("2.0");
    }
    void mebibyte() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(sicherung::mb(bytes), text);
    }

    void schreibenErsetztDieSicherungDesTagesUndBewahrtSieBeimFehlschlag() {
        QTemporaryDir dir;
        const QString daten = dir.filePath(QStringLiteral("daten"));
        schreibe(daten + QStringLiteral("/stamm/kunden.json"), "[]");
        const QString ziel = dir.filePath(QStringLiteral("Kontivo-Sicherung_2025-03-07.zip"));
        // Not a ZIP file, so the archive read back below can only come from the second backup.
        schreibe(ziel, "erste");

        const auto zweite = sicherung::schreibeSicherung(dir.path(), daten, {});
        QVERIFY2(zweite.ok(), qPrintable(zweite.fehler.value_or(QString())));
        const QByteArray zweiteBytes = testhilfe::lies(ziel);
        QVERIFY(zipbau::lies(zweiteBytes).has_value());
        QVERIFY(!QFile::exists(ziel + QStringLiteral(".tmp")));

        // The temporary name is blocked: the write fails and the earlier backup stays.
        QVERIFY(QDir().mkpath(ziel + QStringLiteral(".tmp/x")));
        // Different content from the second backup: had the third one replaced the archive, the
        // byte comparison below would notice.
        schreibe(daten + QStringLiteral("/stamm/kunden.json"), "[1]");
        const auto dritte = sicherung::schreibeSicherung(dir.path(), daten, {});
        QVERIFY(dritte.fehler.has_value());
        // Kontivo's sentence first, the library's or system's words only as the detail.
        QVERIFY2(dritte.fehler->contains(QStringLiteral(". (Einzelheit: ")),
                 qPrintable(*dritte.fehler));
        // A failed backup names no file, so a caller cannot mistake the earlier archive for the
        // new one.
        QVERIFY(dritte.datei.isEmpty());
        QCOMPARE(testhilfe::lies(ziel), zweiteBytes);
        // The folder blocking the temporary name is expected in the list. A further temporary file
        // with a suffix after ".tmp" would match the pattern and fail the test.
        QCOMPARE(
            QDir(dir.path())
                .entryList({QStringLiteral("Kontivo-Sicherung*")}, QDir::AllEntries | QDir::Hidden),
            (QStringList{QStringLiteral("Kontivo-Sicherung_2025-03-07.zip"),
                         QStringLiteral("Kontivo-Sicherung_2025-03-07.zip.tmp")}));
    }

    // A backup killed while it wrote leaves its temporary files in the user's
    // folder, where they look like backups. The next backup into that folder
    // clears Kontivo's own leftovers, never another file or a finished backup, and
    // nothing while another backup is writing there.
    void resteAbgebrochenerSicherungenVerschwinden_data() {
        // "bleibt" says whether the file must still exist after the backup, "belegt" whether the
        // target folder is locked during it.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("bleibt");
        QTest::addColumn<bool>("belegt");
        // Carries another day than the fixed clock, so clearing only the leftovers of the current
        // day's name would not be enough.
        const QString libzip = QStringLiteral("Kontivo-Sicherung_2025-03-01.zip.tmp.Xk3b9Q");
        QTest::newRow("Zwischendatei") << libzip << false << false;
        QTest::newRow("Zwischendatei des Tages")
            << QStringLiteral("Kontivo-Sicherung_2025-03-07.zip.tmp.a1B2c3") << false << false;
        QTest::newRow("fertig, nicht umbenannt")
            << QStringLiteral("Kontivo-Sicherung_2025-03-01.zip.tmp") << false << false;
        QTest::newRow("ältere Sicherung")
            << QStringLiteral("Kontivo-Sicherung_2025-03-01.zip") << true << false;
        QTest::newRow("Datei eines anderen Programms")
            << QStringLiteral("Urlaub.zip.tmp.a1B2c3") << true << false;
        // The same name as in the first row, so only the lock decides whether it stays.
        QTest::newRow("eine andere Sicherung schreibt gerade") << libzip << true << true;
    }

    void resteAbgebrochenerSicherungenVerschwinden() {
        QFETCH(QString, name);
        QFETCH(bool, bleibt);
        QFETCH(bool, belegt);
        QTemporaryDir daten;
        QTemporaryDir ziel;
        schreibe(daten.filePath(QStringLiteral("stamm/kunden.json")), "[]");
        schreibe(ziel.filePath(name), "PK\x03\x04 halb");
        // The lock is taken on the target folder itself, so no lock file turns up among its
        // entries.
        const int riegel =
            ::open(QFile::encodeName(ziel.path()).constData(), O_RDONLY | O_DIRECTORY);
        QVERIFY(riegel >= 0);
        // flock() locks belong to the open file description, so this one conflicts with a separate
        // open of the folder even within the same process. LOCK_NB makes a failure show at once
        // instead of waiting.
        if (belegt) QCOMPARE(::flock(riegel, LOCK_EX | LOCK_NB), 0);
        const auto ergebnis = sicherung::schreibeSicherung(ziel.path(), daten.path(), {});
        ::close(riegel);
        // Required in the locked row too: a lock held by another backup prevents the clearing, not
        // the backup.
        QVERIFY2(ergebnis.ok(), qPrintable(ergebnis.fehler.value_or(QString())));
        QCOMPARE(QFile::exists(ziel.filePath(name)), bleibt);
        QVERIFY(QFile::exists(ergebnis.datei));
        // and the backup leaves none of its own
        const QStringList zwischen = QDir(ziel.path()).entryList({QStringLiteral("*.tmp*")});
        // The file put there is expected only if it stays and has ".tmp" in its name. The finished
        // older backup stays as well but does not match the pattern, so its row expects an empty
        // list.
        QCOMPARE(zwischen, bleibt && name.contains(QLatin1String(".tmp")) ? QStringList{name}
                                                                          : QStringList{});
    }

    // The backup holds every invoice and customer: the user's alone, whatever the
    // folder it goes to, also while it is written.
    void sicherungGehoertNurDemNutzer() {
        QTemporaryDir daten;
        QTemporaryDir ziel;
        schreibe(daten.filePath(QStringLiteral("stamm/kunden.json")), "[]");
        // With 022 a file created with the usual 0666 would end up as 0644, so 0600 cannot come
        // from the umask. The mask applies to the whole process and is restored before any check
        // can leave the test.
        const mode_t vorher = ::umask(022);
        const auto ergebnis = sicherung::schreibeSicherung(ziel.path(), daten.path(), {});
        ::umask(vorher);
        QVERIFY2(ergebnis.ok(), qPrintable(ergebnis.fehler.value_or(QString())));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(ergebnis.datei).constData(), &st), 0);
        // The mask drops the file type bits: 0100600 becomes 0600.
        QCOMPARE(st.st_mode & 0777, mode_t(0600));
    }

    // What a restore would refuse is not written as a backup: a backup that cannot
    // be brought back is no backup. Nothing is left in the target folder.
    void wasDieRuecksicherungAblehntWirdNichtGeschrieben_data() {
        // "datei" is relative to the data folder, and "meldung" is the part of the error text that
        // must name the cause.
        QTest::addColumn<QString>("datei");
        QTest::addColumn<qint64>("groesse");
        QTest::addColumn<QString>("meldung");
        // A sparse file: its size counts, but it takes no room on the disk.
        QTest::newRow("über 4 GiB")
            << QStringLiteral("eingang/riesig.pdf") << qint64(4) * 1024 * 1024 * 1024 + 1
            << QStringLiteral("zu groß für eine Sicherung (4096 MB");
        QTest::newRow("Doppelpunkt im Namen")
            << QStringLiteral("eingang/a:b.pdf") << qint64(10)
            << QStringLiteral("ließen sich nicht zurückspielen: eingang/a:b.pdf");
        QTest::newRow("Backslash im Namen")
            << QStringLiteral("eingang/a\\b.pdf") << qint64(10)
            << QStringLiteral("ließen sich nicht zurückspielen: eingang/a\\b.pdf");
    }
    void wasDieRuecksicherungAblehntWirdNichtGeschrieben() {
        QFETCH(QString, datei);
        QFETCH(qint64, groesse);
        QFETCH(QString, meldung);
        QTemporaryDir dir;
        const QString daten = dir.filePath(QStringLiteral("daten"));
        // A valid file beside the refused one: a single unacceptable file stops the whole backup
        // instead of being skipped.
        schreibe(daten + QStringLiteral("/stamm/kunden.json"), "[]");
        const QString pfad = daten + QLatin1Char('/') + datei;
        schreibe(pfad, {});
        // Sets the size without writing content. For the first row that is 4294967297 bytes, one
        // more than 4 GiB, which the message still shows as 4096 MB.
        QVERIFY(QFile::resize(pfad, groesse));
        const QString ziel = dir.filePath(QStringLiteral("ziel"));
        QVERIFY(QDir().mkpath(ziel));

        const auto ergebnis = sicherung::schreibeSicherung(ziel, daten, {});
        QVERIFY(!ergebnis.ok());
        QVERIFY2(ergebnis.fehler->contains(meldung), qPrintable(*ergebnis.fehler));
        // Lists folders and hidden entries too, so neither a temporary file nor a partial archive
        // may remain.
        QCOMPARE(QDir(ziel).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }

    void zuVieleDateienWerdenNichtGesichert() {
        QTemporaryDir dir;
        const QString daten = dir.filePath(QStringLiteral("daten"));
        // Empty files, one more than a restore takes with the two texts beside them.
        for (qint64 i = 0; i < ruecksicherung::hoechstzahlEintraege - 1; ++i) {
            // Spreads the files over folders of a thousand: number 2345 becomes eingang/2/2345.
            // The folder is created only at the first number of each thousand.
            const QString ordner = daten + QStringLiteral("/eingang/%1").arg(i / 1000);
            if (i % 1000 == 0) QVERIFY(QDir().mkpath(ordner));
            QFile f(ordner + QStringLiteral("/%1").arg(i));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // With a limit of 100000 the loop creates 99999 files. The settings and the readme make it
        // 100001 entries, the number in the message. The message below spells out both numbers, so
        // it must change along with hoechstzahlEintraege.
        const auto ergebnis = sicherung::schreibeSicherung(dir.path(), daten, {});
        QVERIFY(!ergebnis.ok());
        QVERIFY2(ergebnis.fehler->contains(QStringLiteral("zu viele Dateien für eine Sicherung "
                                                          "(100001, zurückspielen lassen sich "
                                                          "höchstens 100000)")),
                 qPrintable(*ergebnis.fehler));
    }
};

// Q_OBJECT is used in a .cpp file here, so the moc output has to be included after the class
// definition.
KONTIVO_TEST_MAIN(TestSicherung)
#include "test_sicherung.moc"
