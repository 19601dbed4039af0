#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>

#include "domain/sicherung/ruecksicherung.h"
#include "domain/sicherung/sicherung.h"
#include "plattform/uhr.h"
#include "testhilfe.h"
#include "zipbau.h"

using ruecksicherung::Ablehnung;
using ruecksicherung::Sicherungsbefund;
using zipbau::Eintrag;

namespace {

// The error every fsync of this process meets while set (0: none), standing in
// for a disk that cannot make a file durable.
std::atomic<int> fsyncFehler{0};

}  // namespace

// Takes the place of the C library's fsync for the code linked into this test.
extern "C" int fsync(int fd) {
    if (const int fehler = fsyncFehler.load()) {
        errno = fehler;
        return -1;
    }
    return int(::syscall(SYS_fsync, fd));
}

namespace {

void schreibe(const QString& pfad, const QByteArray& inhalt) {
    QDir().mkpath(QFileInfo(pfad).absolutePath());
    QFile f(pfad);
    if (!f.open(QIODevice::WriteOnly)) qFatal("nicht schreibbar: %s", qPrintable(pfad));
    f.write(inhalt);
}

// Every file, folder and link below `ordner` with its content, so "unchanged"
// means byte for byte and entry for entry.
std::map<QString, QByteArray> bestand(const QString& ordner) {
    std::map<QString, QByteArray> dateien;
    QDirIterator it(ordner, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString pfad = it.next();
        const QFileInfo info = it.fileInfo();
        QByteArray inhalt = info.isSymLink() ? "->" + info.symLinkTarget().toUtf8()
                            : info.isDir()   ? QByteArray("<ordner>")
                                             : testhilfe::lies(pfad);
        dateien[QDir(ordner).relativeFilePath(pfad)] = inhalt;
    }
    return dateien;
}

// A data folder as a user would have it after a few weeks.
void fuelleDatenordner(const QString& daten, int rechnungen) {
    schreibe(daten + QStringLiteral("/ausgang/index.json"), R"({"stand":2})");
    for (int i = 1; i <= rechnungen; ++i) {
        schreibe(daten + QStringLiteral("/ausgang/rechnungen/RE-2025-%1.xml")
                             .arg(i, 4, 10, QLatin1Char('0')),
                 "<Invoice>" + QByteArray::number(i) + "</Invoice>");
    }
    schreibe(daten + QStringLiteral("/ausgang/rechnungen/notiz.txt"), "keine Rechnung");
    schreibe(daten + QStringLiteral("/stamm/kunden.json"), R"({"kunden":[]})");
    schreibe(daten + QStringLiteral("/logo.bild"), QByteArray("\x89PNG\r\n\x1a\n\0\0", 10));
}

QByteArray liesmich(const char* datum) {
    return QByteArray("Kontivo – Sicherung\nErstellt am ") + datum + "\n";
}

const QString unsicherText = QStringLiteral(
    "Das Paket enthält Einträge mit unzulässigen Pfaden (%1). Es wird nicht eingelesen.");
const QString besondersText = QStringLiteral(
    "Das Paket enthält Verknüpfungen oder Geräteeinträge (%1). Es wird nicht eingelesen.");
const QString fremdText = QStringLiteral(
    "Das ist keine Kontivo-Sicherung — es fehlen der Ordner daten/ und die LIESMICH.txt.");
const QString kaputtText = QStringLiteral("Die Datei ist kein lesbares ZIP-Archiv.");
const QString keineSicherungText = QStringLiteral("Das ist keine Kontivo-Sicherung.");

// A real backup of `quelle`, written where the data folders' neighbours are not
// looked at; answers its path.
QString sicherungsdatei(const QString& quelle, QTemporaryDir& ablage,
                        const QVariantMap& einstellungen = {}) {
    const auto s = sicherung::schreibeSicherung(ablage.path(), quelle, einstellungen);
    if (!s.ok()) qFatal("Sicherung gescheitert: %s", qPrintable(*s.fehler));
    return s.datei;
}

// What every backup holds besides its data, followed by `daten`.
QList<Eintrag> mitRahmen(const QList<Eintrag>& daten) {
    return QList<Eintrag>{{"einstellungen.json", "{}"}, {"LIESMICH.txt", liesmich("07.03.2025")}} +
           daten;
}

}  // namespace

class TestRuecksicherung : public QObject {
    Q_OBJECT

private:
    QTemporaryDir wurzel_;
    QString daten() const { return wurzel_.filePath(QStringLiteral("Kontivo")); }
    // Names beside the data folder: staging and set-aside folders must not remain.
    QStringList daneben() const {
        return QDir(wurzel_.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

private Q_SLOTS:
    void init() {
        plattform::setzeUhr(
            std::make_shared<plattform::FesteUhr>(QDateTime(QDate(2025, 3, 7), QTime(9, 5))));
        for (const QString& n : daneben()) {
            const QFileInfo info(wurzel_.filePath(n));
            if (info.isSymLink() || !info.isDir()) {
                QFile::remove(info.filePath());
            } else {
                QDir(info.filePath()).removeRecursively();
            }
        }
    }
    void cleanup() { plattform::setzeUhr(nullptr); }

    // ---- Helpers --------------------------------------------------------------

    void pfadtest_data() {
        QTest::addColumn<QString>("pfad");
        QTest::addColumn<bool>("sicher");
        QTest::newRow("normal") << QStringLiteral("daten/ausgang/index.json") << true;
        QTest::newRow("Umlaut und Zeichen") << QStringLiteral("daten/eingang/Müller €.pdf") << true;
        QTest::newRow("leere Teile") << QStringLiteral("daten//x") << false;
        QTest::newRow("leerer Teil am Ende") << QStringLiteral("daten/x/") << false;
        QTest::newRow("Zeilenumbruch") << QStringLiteral("daten/a\nb") << false;
        QTest::newRow("Tab") << QStringLiteral("daten/a\tb") << false;
        QTest::newRow("DEL") << QStringLiteral("daten/a\x7f") << false;
        QTest::newRow("C1-Steuerzeichen") << QStringLiteral("daten/a\u0085b") << false;
        QTest::newRow("einzelnes Surrogat") << QStringView(u"daten/a\xD800x").toString() << false;
        QTest::newRow("Punkt im Namen") << QStringLiteral("daten/.versteckt/..x") << true;
        QTest::newRow("leer") << QString() << false;
        QTest::newRow("absolut") << QStringLiteral("/etc/passwd") << false;
        QTest::newRow("Backslash vorn") << QStringLiteral("\\x") << false;
        QTest::newRow("Backslash innen") << QStringLiteral("daten/a\\b") << false;
        QTest::newRow("Laufwerk") << QStringLiteral("C:/x") << false;
        QTest::newRow("Punkt") << QStringLiteral("daten/./x") << false;
        QTest::newRow("zwei Punkte") << QStringLiteral("daten/../x") << false;
        QTest::newRow("zwei Punkte am Ende") << QStringLiteral("daten/..") << false;
    }
    void pfadtest() {
        QFETCH(QString, pfad);
        QFETCH(bool, sicher);
        QCOMPARE(ruecksicherung::pfadIstSicher(pfad), sicher);
    }

    void datumAusLiesmich_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("datum");
        QTest::newRow("Zeile 3") << QStringLiteral("Kontivo\n===\nErstellt am 07.03.2025\n")
                                 << QDate(2025, 3, 7);
        QTest::newRow("erster Treffer")
            << QStringLiteral("Erstellt am 01.02.2024 Erstellt am 03.04.2025") << QDate(2024, 2, 1);
        QTest::newRow("ohne Zeile") << QStringLiteral("Kontivo – Sicherung\n") << QDate();
        QTest::newRow("kein Datum") << QStringLiteral("Erstellt am 7.3.2025") << QDate();
        QTest::newRow("unmöglicher Tag") << QStringLiteral("Erstellt am 30.02.2025") << QDate();
        QTest::newRow("fremde Ziffern") << QStringLiteral("Erstellt am ٠٧.٠٣.٢٠٢٥") << QDate();
    }
    void datumAusLiesmich() {
        QFETCH(QString, text);
        QFETCH(QDate, datum);
        const auto gelesen = ruecksicherung::datumAusLiesmich(text);
        QCOMPARE(gelesen.value_or(QDate()), datum);
    }

    void zusammenfassung_data() {
        QTest::addColumn<qint64>("dateien");
        QTest::addColumn<qint64>("rechnungen");
        QTest::addColumn<QDate>("datum");
        QTest::addColumn<QString>("text");
        QTest::newRow("leer mit Datum") << qint64(0) << qint64(0) << QDate(2025, 3, 7)
                                        << QStringLiteral("0 Dateien · vom 07.03.2025");
        QTest::newRow("eine Rechnung") << qint64(1) << qint64(1) << QDate()
                                       << QStringLiteral("1 Dateien · 1 ausgestellte Rechnung");
        QTest::newRow("viele") << qint64(40) << qint64(12) << QDate(2024, 12, 31)
                               << QStringLiteral(
                                      "40 Dateien · 12 ausgestellte Rechnungen · vom 31.12.2024");
    }
    void zusammenfassung() {
        QFETCH(qint64, dateien);
        QFETCH(qint64, rechnungen);
        QFETCH(QDate, datum);
        QFETCH(QString, text);
        Sicherungsbefund b;
        b.ok = true;
        b.dateien = dateien;
        b.rechnungen = rechnungen;
        if (datum.isValid()) b.erstelltAm = datum;
        QCOMPARE(b.zusammenfassung(), text);
        QCOMPARE(Sicherungsbefund{}.zusammenfassung(),
                 QStringLiteral("Kein gültiges Sicherungspaket."));
    }

    // ---- Checking -------------------------------------------------------------

    void abgelehntePakete_data() {
        QTest::addColumn<QByteArray>("paket");
        QTest::addColumn<QString>("meldung");
        QTest::addColumn<Ablehnung>("art");
        QTest::newRow("Textdatei")
            << QByteArray("Das ist kein ZIP.\n") << kaputtText << Ablehnung::keinZipArchiv;
        QTest::newRow("leer") << QByteArray() << kaputtText << Ablehnung::keinZipArchiv;
        QTest::newRow("nur Kopf") << QByteArray("PK\x03\x04 kaputt danach") << kaputtText
                                  << Ablehnung::keinZipArchiv;
        QTest::newRow("Fotos") << zipbau::baue({{"IMG_0001.jpg", "\xff\xd8\xff"},
                                                {"IMG_0002.jpg", "\xff\xd8\xff"}})
                               << fremdText << Ablehnung::keineSicherung;
        // What a backup always holds is missing: nothing may be replaced by it.
        QTest::newRow("nur LIESMICH") << zipbau::baue({{"LIESMICH.txt", liesmich("07.03.2025")}})
                                      << keineSicherungText << Ablehnung::keineSicherung;
        QTest::newRow("eine verirrte Datei unter daten/")
            << zipbau::baue({{"daten/notiz.txt", "x"}}) << keineSicherungText
            << Ablehnung::keineSicherung;
        QTest::newRow("nur Einstellungen und Daten")
            << zipbau::baue({{"einstellungen.json", "{}"}, {"daten/stamm/kunden.json", "{}"}})
            << keineSicherungText << Ablehnung::keineSicherung;
        QTest::newRow("leerer Namensteil")
            << zipbau::baue(mitRahmen({{"daten//x", "x"}, {"daten/a.json", "{}"}}))
            << unsicherText.arg(QStringLiteral("daten//x")) << Ablehnung::unzulaessigerPfad;
        QTest::newRow("Steuerzeichen im Namen")
            << zipbau::baue(mitRahmen({{"daten/a\nb.json", "{}"}}))
            << unsicherText.arg(QStringLiteral("daten/a\nb.json")) << Ablehnung::unzulaessigerPfad;
        // Without the UTF-8 flag a reader would guess a code page and make up a
        // harmless-looking name; with it, the archive itself is inconsistent.
        Eintrag ohneUtf8{"daten/M\xfcller.json", "{}"};
        ohneUtf8.utf8Kennung = false;
        QTest::newRow("kein UTF-8 im Namen")
            << zipbau::baue(mitRahmen({ohneUtf8}))
            << unsicherText.arg(QStringLiteral("daten/M\uFFFDller.json"))
            << Ablehnung::unzulaessigerPfad;
        QTest::newRow("zwei von drei unzulässigen")
            << zipbau::baue({{"LIESMICH.txt", liesmich("07.03.2025")},
                             {"daten/ok.json", "{}"},
                             {"daten/../x", "raus"},
                             {"daten/a\\b", "b"},
                             {"/etc/passwd", "p"}})
            << unsicherText.arg(QStringLiteral("daten/../x, daten/a\\b"))
            << Ablehnung::unzulaessigerPfad;
        QTest::newRow("absolut") << zipbau::baue({{"LIESMICH.txt", "x"}, {"/tmp/kontivo_x", "p"}})
                                 << unsicherText.arg(QStringLiteral("/tmp/kontivo_x"))
                                 << Ablehnung::unzulaessigerPfad;
        QTest::newRow("Laufwerk") << zipbau::baue({{"daten/C:/x", "p"}})
                                  << unsicherText.arg(QStringLiteral("daten/C:/x"))
                                  << Ablehnung::unzulaessigerPfad;
        QTest::newRow("Verknüpfung")
            << zipbau::baue({{"LIESMICH.txt", "x"},
                             {"daten/ausgang", "/etc", 0120777},
                             {"daten/ausgang/x", "y"}})
            << besondersText.arg(QStringLiteral("daten/ausgang")) << Ablehnung::besondererEintrag;
        QTest::newRow("Gerät") << zipbau::baue({{"daten/null", "", 020644}})
                               << besondersText.arg(QStringLiteral("daten/null"))
                               << Ablehnung::besondererEintrag;
        QTest::newRow("Rohr") << zipbau::baue({{"daten/rohr", "", 010644}})
                              << besondersText.arg(QStringLiteral("daten/rohr"))
                              << Ablehnung::besondererEintrag;
        Eintrag riese{"daten/a.pdf", "klein"};
        riese.angeblicheGroesse = 0xFFFFFFF0u;
        Eintrag riese2 = riese;
        riese2.name = "daten/b.pdf";
        QTest::newRow("riesig angegeben")
            << zipbau::baue({riese, riese2})
            << QStringLiteral(
                   "Das Paket ist entpackt zu groß (8191 MB, erlaubt sind höchstens 4096 MB). "
                   "Es wird nicht eingelesen.")
            << Ablehnung::zuGross;
        QList<Eintrag> viele{{"LIESMICH.txt", "x"}};
        for (int i = 0; i < 100000; ++i) viele.append({"daten/" + QByteArray::number(i), ""});
        QTest::newRow("zu viele Einträge")
            << zipbau::baue(viele)
            << QStringLiteral(
                   "Das Paket enthält zu viele Einträge (100001, erlaubt sind höchstens 100000). "
                   "Es wird nicht eingelesen.")
            << Ablehnung::zuVieleEintraege;
    }
    void abgelehntePakete() {
        QFETCH(QByteArray, paket);
        QFETCH(QString, meldung);
        fuelleDatenordner(daten(), 3);
        const auto vorher = bestand(daten());

        const Sicherungsbefund b = ruecksicherung::pruefeSicherung(paket, daten());
        QVERIFY(!b.ok);
        QFETCH(Ablehnung, art);
        QCOMPARE(b.art, art);
        QCOMPARE(b.meldung, meldung);
        QCOMPARE(b.zusammenfassung(), meldung);
        QCOMPARE(b.dateien, 0);
        QCOMPARE(b.erstelltAm, std::nullopt);
        QCOMPARE(b.rechnungen, 0);
        QCOMPARE(b.lokaleRechnungen, 0);
        QCOMPARE(b.vorhandeneDaten, false);

        const auto r = ruecksicherung::spieleSicherungEin(paket, daten(), true);
        QVERIFY(!r.ok);
        QCOMPARE(r.art, art);
        QCOMPARE(r.meldung, meldung);
        QCOMPARE(bestand(daten()), vorher);
        QCOMPARE(daneben(), QStringList{QStringLiteral("Kontivo")});
    }

    // A file picked for restore is looked at where it lies: what is no ZIP is
    // refused after its first bytes, a pipe without waiting for a writer.
    void dateiDieKeinPaketIst_data() {
        QTest::addColumn<QString>("art");
        QTest::addColumn<QString>("meldung");
        QTest::newRow("2 GB ohne ZIP-Kennung") << QStringLiteral("gross") << kaputtText;
        QTest::newRow("leer") << QStringLiteral("leer") << kaputtText;
        QTest::newRow("benannte Pipe")
            << QStringLiteral("pipe")
            << QStringLiteral("Die Datei ließ sich nicht lesen (keine gewöhnliche Datei).");
        QTest::newRow("fehlt") << QStringLiteral("fehlt")
                               << QStringLiteral(
                                      "Die Datei ließ sich nicht lesen (nicht gefunden).");
    }
    void dateiDieKeinPaketIst() {
        QFETCH(QString, art);
        QFETCH(QString, meldung);
        QTemporaryDir ablage;
        const QString datei = ablage.filePath(QStringLiteral("paket.zip"));
        if (art == QStringLiteral("gross")) {
            // Sparse: two gigabytes of size at no cost of disk or time.
            schreibe(datei, "Kein ZIP, nur Text am Anfang.");
            QVERIFY(QFile::resize(datei, qint64(2) * 1024 * 1024 * 1024));
        } else if (art == QStringLiteral("leer")) {
            schreibe(datei, {});
        } else if (art == QStringLiteral("pipe")) {
            QCOMPARE(::mkfifo(QFile::encodeName(datei).constData(), 0600), 0);
        }
        fuelleDatenordner(daten(), 1);
        const auto vorher = bestand(daten());

        const Sicherungsbefund b = ruecksicherung::pruefeSicherungsdatei(datei, daten());
        QVERIFY(!b.ok);
        QCOMPARE(b.art, Ablehnung::keinZipArchiv);
        QCOMPARE(b.meldung, meldung);
        const auto r = ruecksicherung::spieleSicherungsdateiEin(datei, daten(), true);
        QVERIFY(!r.ok);
        QCOMPARE(r.art, Ablehnung::keinZipArchiv);
        QCOMPARE(r.meldung, meldung);
        QCOMPARE(bestand(daten()), vorher);
    }

    void befundEinerEchtenSicherung() {
        QTemporaryDir quelle;
        fuelleDatenordner(quelle.path(), 2);
        QTemporaryDir ablage;
        const QByteArray sicherung = testhilfe::lies(sicherungsdatei(quelle.path(), ablage));
        fuelleDatenordner(daten(), 12);

        const Sicherungsbefund b = ruecksicherung::pruefeSicherung(sicherung, daten());
        QVERIFY(b.ok);
        QCOMPARE(b.meldung, std::nullopt);
        QCOMPARE(b.dateien, 6);
        QCOMPARE(b.rechnungen, 2);
        QCOMPARE(b.erstelltAm, QDate(2025, 3, 7));
        QCOMPARE(b.lokaleRechnungen, 12);
        QCOMPARE(b.vorhandeneDaten, true);
        QCOMPARE(b.zusammenfassung(),
                 QStringLiteral("6 Dateien · 2 ausgestellte Rechnungen · vom 07.03.2025"));

        // An empty installation: no data folder at all.
        QDir(daten()).removeRecursively();
        const Sicherungsbefund leer = ruecksicherung::pruefeSicherung(sicherung, daten());
        QCOMPARE(leer.vorhandeneDaten, false);
        QCOMPARE(leer.lokaleRechnungen, 0);
    }

    // A backup of an empty installation: the read-me and the settings only.
    void leereInstallation_data() {
        QTest::addColumn<QByteArray>("liesmich");
        QTest::addColumn<QString>("zusammenfassung");
        QTest::newRow("mit Datum")
            << liesmich("07.03.2025") << QStringLiteral("0 Dateien · vom 07.03.2025");
        QTest::newRow("ohne Datum") << QByteArray("Kontivo\n") << QStringLiteral("0 Dateien");
        QTest::newRow("kein UTF-8")
            << QByteArray("Erstellt am 07.03.2025 \xff\xfe") << QStringLiteral("0 Dateien");
    }
    void leereInstallation() {
        QFETCH(QByteArray, liesmich);
        QFETCH(QString, zusammenfassung);
        const auto b = ruecksicherung::pruefeSicherung(
            zipbau::baue({{"LIESMICH.txt", liesmich}, {"einstellungen.json", "{}"}}), daten());
        QVERIFY(b.ok);
        QCOMPARE(b.zusammenfassung(), zusammenfassung);
    }

    // ---- Applying -------------------------------------------------------------

    void einspielenGibtDenDatenordnerByteGenauWieder() {
        QTemporaryDir quelle;
        fuelleDatenordner(quelle.path(), 2);
        schreibe(quelle.filePath(QStringLiteral("eingang/E-0001.pdf")), QByteArray(300000, '\x7f'));
        // Read from disk entry by entry, as the restore flow does.
        QTemporaryDir ablage;
        const QString sicherung =
            sicherungsdatei(quelle.path(), ablage, {{QStringLiteral("profil_klein"), true}});
        fuelleDatenordner(daten(), 12);
        schreibe(daten() + QStringLiteral("/nur-hier.txt"), "verschwindet");
        const auto vorher = bestand(daten());
        const Sicherungsbefund b = ruecksicherung::pruefeSicherungsdatei(sicherung, daten());
        QVERIFY(b.ok);
        QCOMPARE(b.dateien, 7);
        QCOMPARE(b.lokaleRechnungen, 12);

        // Existing data needs the confirmation; without it nothing changes.
        auto r = ruecksicherung::spieleSicherungsdateiEin(sicherung, daten(), false);
        QVERIFY(!r.ok);
        QCOMPARE(r.art, Ablehnung::bestaetigungFehlt);
        QCOMPARE(
            r.meldung,
            QStringLiteral("Auf diesem Gerät liegen bereits Daten. Das Zurückspielen ersetzt sie "
                           "vollständig — bitte ausdrücklich bestätigen."));
        QCOMPARE(bestand(daten()), vorher);

        r = ruecksicherung::spieleSicherungsdateiEin(sicherung, daten(), true);
        QVERIFY2(r.ok, qPrintable(r.meldung));
        QCOMPARE(r.meldung,
                 QStringLiteral(
                     "7 Dateien zurückgespielt. Die Rechnungsnummern laufen lückenlos weiter."));
        QCOMPARE(bestand(daten()), bestand(quelle.path()));
        QCOMPARE(daneben(), QStringList{QStringLiteral("Kontivo")});
    }

    void einspielenOhneVorhandeneDaten_data() {
        QTest::addColumn<QByteArray>("paket");
        QTest::addColumn<QString>("meldung");
        QTest::addColumn<QStringList>("dateien");
        QTest::newRow("leere Installation")
            << zipbau::baue(
                   {{"einstellungen.json", "{}"}, {"LIESMICH.txt", liesmich("07.03.2025")}})
            << QStringLiteral(
                   "0 Dateien zurückgespielt. Die Rechnungsnummern laufen lückenlos weiter.")
            << QStringList{};
        QTest::newRow("eine Datei, Ordnereintrag, Fremdes")
            << zipbau::baue(mitRahmen({{"daten/", "", 040755},
                                       {"daten/stamm/kunden.json", "[]", 0100600},
                                       {"andere/datei", "nicht unter daten/"}}))
            << QStringLiteral(
                   "1 Datei zurückgespielt. Die Rechnungsnummern laufen lückenlos weiter.")
            << QStringList{QStringLiteral("stamm"), QStringLiteral("stamm/kunden.json")};
    }
    void einspielenOhneVorhandeneDaten() {
        QFETCH(QByteArray, paket);
        QFETCH(QString, meldung);
        QFETCH(QStringList, dateien);
        const auto r = ruecksicherung::spieleSicherungEin(paket, daten(), false);
        QVERIFY2(r.ok, qPrintable(r.meldung));
        QCOMPARE(r.meldung, meldung);
        QVERIFY(QFileInfo(daten()).isDir());
        QStringList gefunden;
        for (const auto& [name, inhalt] : bestand(daten())) gefunden << name;
        QCOMPARE(gefunden, dateien);
        QCOMPARE(daneben(), QStringList{QStringLiteral("Kontivo")});
    }

    // Packages that pass the check but fail while unpacking: the old data folder
    // must come out byte-identical and nothing may remain beside it.
    void fehlschlagBeimEntpackenLaesstAltesStehen_data() {
        QTest::addColumn<QByteArray>("paket");
        QTest::addColumn<QString>("grund");
        Eintrag kaputt{"daten/b.xml", "zweite Datei"};
        kaputt.crc = 0x12345678u;
        QTest::newRow("Prüfsumme falsch")
            << zipbau::baue(mitRahmen({{"daten/a.json", "{}"}, kaputt, {"daten/c.json", "{}"}}))
            << QStringLiteral("Der Eintrag daten/b.xml ist beschädigt. (Einzelheit: ");
        Eintrag bombe{"daten/bombe.pdf", QByteArray(8 * 1024 * 1024, '\0')};
        bombe.komprimiert = true;
        bombe.angeblicheGroesse = 100;
        QTest::newRow("größer als angegeben")
            << zipbau::baue(mitRahmen({{"daten/a.json", "{}"}, bombe}))
            << QStringLiteral("daten/bombe.pdf");
        QTest::newRow("doppelter Name")
            << zipbau::baue(mitRahmen({{"daten/a.json", "1"}, {"daten/a.json", "2"}}))
            << QStringLiteral("Die Datei a.json ließ sich nicht anlegen. (Einzelheit: ");
        QTest::newRow("Datei und Ordner gleichen Namens")
            << zipbau::baue(mitRahmen({{"daten/a", "1"}, {"daten/a/b", "2"}}))
            << QStringLiteral("a/b");
    }
    void fehlschlagBeimEntpackenLaesstAltesStehen() {
        QFETCH(QByteArray, paket);
        QFETCH(QString, grund);
        fuelleDatenordner(daten(), 3);
        const auto vorher = bestand(daten());
        QVERIFY(ruecksicherung::pruefeSicherung(paket, daten()).ok);

        const auto r = ruecksicherung::spieleSicherungEin(paket, daten(), true);
        QVERIFY(!r.ok);
        QCOMPARE(r.art, Ablehnung::einspielenFehlgeschlagen);
        QVERIFY2(r.meldung.contains(grund), qPrintable(r.meldung));
        QCOMPARE(bestand(daten()), vorher);
        QCOMPARE(daneben(), QStringList{QStringLiteral("Kontivo")});

        // Without any data folder before, a failure leaves none behind either.
        QDir(daten()).removeRecursively();
        QVERIFY(!ruecksicherung::spieleSicherungEin(paket, daten(), true).ok);
        QVERIFY(daneben().isEmpty());
    }

    // A disk that cannot make a restored file durable: the restore stops, the old
    // folder stays, and the user reads the system's reason for it.
    void scheiterndesSichernNenntDenGrundDesSystems() {
        fuelleDatenordner(daten(), 2);
        const auto vorher = bestand(daten());
        const QByteArray paket = zipbau::baue(mitRahmen({{"daten/a.json", "{}"}}));
        fsyncFehler = EIO;
        const auto r = ruecksicherung::spieleSicherungEin(paket, daten(), true);
        fsyncFehler = 0;
        QVERIFY(!r.ok);
        QCOMPARE(r.art, Ablehnung::einspielenFehlgeschlagen);
        const QString erwartet = QStringLiteral(
                                     "Die Datei a.json ließ sich nicht schreiben. "
                                     "(Einzelheit: %1)")
                                     .arg(QString::fromLocal8Bit(std::strerror(EIO)));
        QVERIFY2(r.meldung.contains(erwartet), qPrintable(r.meldung));
        QCOMPARE(bestand(daten()), vorher);
        QCOMPARE(daneben(), QStringList{QStringLiteral("Kontivo")});
    }

    void verlinkterDatenordnerBleibtVerlinkt() {
        const QString echt = wurzel_.filePath(QStringLiteral("echt"));
        fuelleDatenordner(echt, 3);
        QVERIFY(QFile::link(echt, daten()));
        QTemporaryDir quelle;
        fuelleDatenordner(quelle.path(), 1);
        QTemporaryDir ablage;
        const QByteArray sicherung = testhilfe::lies(sicherungsdatei(quelle.path(), ablage));

        const auto r = ruecksicherung::spieleSicherungEin(sicherung, daten(), true);
        QVERIFY2(r.ok, qPrintable(r.meldung));
        QVERIFY(QFileInfo(daten()).isSymLink());
        QCOMPARE(bestand(echt), bestand(quelle.path()));
        QStringList namen = daneben();
        namen.sort();
        QCOMPARE(namen, (QStringList{QStringLiteral("Kontivo"), QStringLiteral("echt")}));
    }

    void resteEinesAbgebrochenenEinspielens() {
        // Cut off between the two renames: the old data lies aside, the new one in staging.
        const QString alt = wurzel_.filePath(QStringLiteral(".Kontivo.alt-0000abcd"));
        fuelleDatenordner(alt, 2);
        const auto alteDaten = bestand(alt);
        fuelleDatenordner(wurzel_.filePath(QStringLiteral(".Kontivo.einspielen-0000abce")), 1);
        fuelleDatenordner(wurzel_.filePath(QStringLiteral(".andere.alt-1")), 1);  // not ours
        QVERIFY(QDir().mkpath(wurzel_.filePath(QStringLiteral("Kontivo.alt-1"))));

        ruecksicherung::raeumeNachAbbruchAuf(daten());
        QCOMPARE(bestand(daten()), alteDaten);
        QStringList namen = daneben();
        namen.sort();
        QCOMPARE(namen, (QStringList{QStringLiteral(".andere.alt-1"), QStringLiteral("Kontivo"),
                                     QStringLiteral("Kontivo.alt-1")}));

        // Cut off after the swap: the data folder is there, the old one only remains.
        fuelleDatenordner(alt, 5);
        ruecksicherung::raeumeNachAbbruchAuf(daten());
        QCOMPARE(bestand(daten()), alteDaten);
        QVERIFY(!QFileInfo::exists(alt));
    }

    void resteBeiVerlinktemDatenordner() {
        // The data folder is a link to another disk; the restore renames beside
        // the real folder, so a cut-off one leaves its folders there.
        const QString platte = wurzel_.filePath(QStringLiteral("platte"));
        const QString echt = platte + QStringLiteral("/Kontivo-Daten");
        QVERIFY(QDir().mkpath(platte));
        QVERIFY(QFile::link(echt, daten()));
        const QString alt = platte + QStringLiteral("/.Kontivo-Daten.alt-0000abcd");
        fuelleDatenordner(alt, 2);
        const auto alteDaten = bestand(alt);
        fuelleDatenordner(platte + QStringLiteral("/.Kontivo-Daten.einspielen-0000abce"), 1);

        ruecksicherung::raeumeNachAbbruchAuf(daten());
        QVERIFY(QFileInfo(daten()).isSymLink());
        QCOMPARE(bestand(echt), alteDaten);
        QCOMPARE(QDir(platte).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("Kontivo-Daten")});
    }

    void nichtsLandetAusserhalbDesDatenordners() {
        // "daten/../x" would land beside the data folder if the check let it through.
        const QByteArray paket = zipbau::baue({{"LIESMICH.txt", "x"}, {"daten/../x", "raus"}});
        QVERIFY(!ruecksicherung::spieleSicherungEin(paket, daten(), true).ok);
        QVERIFY(!QFile::exists(wurzel_.filePath(QStringLiteral("x"))));
        QVERIFY(!QFileInfo::exists(daten()));
    }
};

KONTIVO_TEST_MAIN(TestRuecksicherung)
#include "test_ruecksicherung.moc"
