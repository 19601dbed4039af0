#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "domain/bestaende/artikel.h"
#include "testhilfe.h"

using artikel::Artikel;
using artikel::Artikelstamm;

namespace {

void schreibe(const QString& pfad, const QByteArray& inhalt) {
    QFile f(pfad);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(inhalt), inhalt.size());
}

std::shared_ptr<Artikelstamm> oeffne(const QString& ordner) {
    const auto o = Artikelstamm::oeffnen(ordner);
    if (!o.ok()) qWarning() << o.fehler;
    return o.geoeffnet;
}

}  // namespace

class TestArtikel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ohneDateiLeerUndAnlegenSchreibtExaktesJson() {
        QTemporaryDir dir;
        const QString ordner = dir.filePath(QStringLiteral("daten/artikel"));
        const auto stamm = oeffne(ordner);
        QVERIFY(stamm);
        QVERIFY(QDir(ordner).exists());
        QCOMPARE(stamm->stand(), 0);
        QVERIFY(stamm->artikel().isEmpty());

        const auto a =
            stamm->anlegen(QStringLiteral("  Beratung  "), QStringLiteral("HUR"), 9500, 1900);
        QVERIFY(a.ok());
        QCOMPARE(a.artikel.nummer, QStringLiteral("A-0001"));
        QCOMPARE(a.artikel.bezeichnung, QStringLiteral("Beratung"));
        QVERIFY(
            stamm->anlegen(QStringLiteral("Schraube „M4\""), QStringLiteral(" C62"), -5, 700).ok());

        const QString datei = ordner + QStringLiteral("/artikel.json");
        QCOMPARE(
            testhilfe::lies(datei),
            QByteArray(
                R"({"stand":2,"artikel":[)"
                R"({"nummer":"A-0001","bezeichnung":"Beratung","einheit":"HUR","preis":9500,"satz":1900},)"
                "{\"nummer\":\"A-0002\",\"bezeichnung\":\"Schraube „M4\\\"\","
                R"("einheit":" C62","preis":-5,"satz":700}]})"));
        QVERIFY(!QFile::exists(datei + QStringLiteral(".tmp")));
        const auto wieder = oeffne(ordner);
        QCOMPARE(wieder->artikel(), stamm->artikel());
    }

    void zaehlerBeimOeffnen_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("stand");
        QTest::addColumn<QString>("naechste");
        QByteArray fuenf = R"({"stand":2,"artikel":[)";
        for (int i = 1; i <= 5; ++i) {
            if (i > 1) fuenf += ',';
            fuenf += QStringLiteral(R"({"nummer":"A-000%1","bezeichnung":"x%1"})").arg(i).toUtf8();
        }
        fuenf += "]}";
        QTest::newRow("höchste Nummer") << fuenf << qint64(5) << "A-0006";
        QTest::newRow("andere Formen zählen nicht")
            << QByteArray(
                   R"({"stand":1,"artikel":[{"nummer":"A-77","bezeichnung":"a"},)"
                   R"({"nummer":"a-0009","bezeichnung":"b"},{"nummer":"A-10000","bezeichnung":"c"},)"
                   R"({"nummer":"AB-0009","bezeichnung":"d"}]})")
            << qint64(1) << "A-0002";
        QTest::newRow("leer") << QByteArray("{}") << qint64(0) << "A-0001";
        QTest::newRow("fünfstellig")
            << QByteArray(R"({"stand":9999})") << qint64(9999) << "A-10000";
    }

    void zaehlerBeimOeffnen() {
        QFETCH(QByteArray, json);
        QFETCH(qint64, stand);
        QFETCH(QString, naechste);
        QTemporaryDir dir;
        schreibe(dir.filePath(QStringLiteral("artikel.json")), json);
        const auto stamm = oeffne(dir.path());
        QVERIFY(stamm);
        QCOMPARE(stamm->stand(), stand);
        QCOMPARE(
            stamm->anlegen(QStringLiteral("Neu"), QStringLiteral("C62"), 1, 1900).artikel.nummer,
            naechste);
    }

    void fehlendeWerteLesenAlsVorgabeUndWerdenGeschrieben() {
        QTemporaryDir dir;
        const QString datei = dir.filePath(QStringLiteral("artikel.json"));
        schreibe(
            datei,
            R"({"artikel":[{"nummer":"A-0001","bezeichnung":"Pauschale","preis":null}],"stand":1})");
        const auto stamm = oeffne(dir.path());
        QVERIFY(stamm);
        const Artikel& a = stamm->artikel().first();
        QCOMPARE(a.einheit, QStringLiteral("C62"));
        QCOMPARE(a.preis, 0);
        QCOMPARE(a.satz, 1900);
        QVERIFY(stamm->anlegen(QStringLiteral("Fahrt"), QStringLiteral("KMT"), 30, 0).ok());
        QCOMPARE(
            testhilfe::lies(datei),
            QByteArray(
                R"({"stand":2,"artikel":[)"
                R"({"nummer":"A-0001","bezeichnung":"Pauschale","einheit":"C62","preis":0,"satz":1900},)"
                R"({"nummer":"A-0002","bezeichnung":"Fahrt","einheit":"KMT","preis":30,"satz":0}]})"));
    }

    void fehlerhafteDateiLaesstOeffnenScheitern_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("kein JSON") << QByteArray(R"({"artikel":[{"nummer")");
        QTest::newRow("Liste statt Objekt") << QByteArray(R"([{"nummer":"A-0001"}])");
        QTest::newRow("artikel kein Array") << QByteArray(R"({"artikel":"A-0001"})");
        QTest::newRow("ohne Nummer") << QByteArray(R"({"artikel":[{"bezeichnung":"x"}]})");
        QTest::newRow("Bezeichnung als Zahl")
            << QByteArray(R"({"artikel":[{"nummer":"A-0001","bezeichnung":5}]})");
        QTest::newRow("Preis gebrochen")
            << QByteArray(R"({"artikel":[{"nummer":"A-0001","bezeichnung":"x","preis":12.5}]})");
        QTest::newRow("Preis als Text")
            << QByteArray(R"({"artikel":[{"nummer":"A-0001","bezeichnung":"x","preis":"1250"}]})");
        QTest::newRow("Satz 19.0")
            << QByteArray(R"({"artikel":[{"nummer":"A-0001","bezeichnung":"x","satz":19.0}]})");
        QTest::newRow("Satz zu groß") << QByteArray(
            R"({"artikel":[{"nummer":"A-0001","bezeichnung":"x","satz":4294967296}]})");
        QTest::newRow("Einheit als Zahl")
            << QByteArray(R"({"artikel":[{"nummer":"A-0001","bezeichnung":"x","einheit":62}]})");
        QTest::newRow("stand negativ") << QByteArray(R"({"stand":-1,"artikel":[]})");
        QTest::newRow("stand an der Grenze")
            << QByteArray(R"({"stand":9223372036854775807,"artikel":[]})");
    }

    void fehlerhafteDateiLaesstOeffnenScheitern() {
        QFETCH(QByteArray, json);
        QTemporaryDir dir;
        schreibe(dir.filePath(QStringLiteral("artikel.json")), json);
        const auto o = Artikelstamm::oeffnen(dir.path());
        QVERIFY(!o.ok());
        QCOMPARE(o.art, speicher::Oeffnungsfehler::inhaltFehlerhaft);
    }

    void liegengebliebeneTmpDateiStoertNicht() {
        QTemporaryDir dir;
        schreibe(dir.filePath(QStringLiteral("artikel.json")),
                 R"({"stand":1,"artikel":[{"nummer":"A-0001","bezeichnung":"x"}]})");
        schreibe(dir.filePath(QStringLiteral("artikel.json.tmp")), "{\"stand\":");
        const auto stamm = oeffne(dir.path());
        QVERIFY(stamm);
        QCOMPARE(stamm->artikel().size(), 1);
        QVERIFY(stamm->anlegen(QStringLiteral("y"), QStringLiteral("C62"), 1, 1900).ok());
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("artikel.json.tmp"))));
    }

    void duplikat_data() {
        QTest::addColumn<QStringList>("bestand");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("treffer");  // empty: none
        const QStringList mitLeerem{QStringLiteral("Beratung Std"), QStringLiteral("Beratung"),
                                    QStringLiteral("– / –"), QStringLiteral("---")};
        const QStringList ohneLeeres{QStringLiteral("Beratung Std"), QStringLiteral("Beratung")};
        QTest::newRow("Satzzeichen und Groß") << mitLeerem << "BERATUNG (Std.)"
                                              << "A-0001";
        QTest::newRow("Zahl macht den Unterschied") << mitLeerem << "Beratung 2"
                                                    << "";
        QTest::newRow("genau") << mitLeerem << "beratung"
                               << "A-0002";
        QTest::newRow("leer trifft das erste leere") << mitLeerem << "---"
                                                     << "A-0003";
        QTest::newRow("leerer Text ebenso") << mitLeerem << ""
                                            << "A-0003";
        QTest::newRow("leer ohne leeres") << ohneLeeres << "---"
                                          << "";
        QTest::newRow("Umlaute bleiben") << QStringList{QStringLiteral("Prüfung")} << "PRÜFUNG"
                                         << "A-0001";
        QTest::newRow("ue ist kein ü") << QStringList{QStringLiteral("Prüfung")} << "Pruefung"
                                       << "";
    }

    void duplikat() {
        QFETCH(QStringList, bestand);
        QFETCH(QString, text);
        QFETCH(QString, treffer);
        QTemporaryDir dir;
        const auto stamm = oeffne(dir.path());
        for (const QString& b : bestand) stamm->anlegen(b, QStringLiteral("C62"), 100, 1900);
        const auto a = stamm->duplikat(text);
        QCOMPARE(a ? a->nummer : QString(), treffer);
    }

    void schreibfehlerBehaeltArtikelImSpeicher() {
        QTemporaryDir dir;
        const auto stamm = oeffne(dir.path());
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("artikel.json.tmp")));
        const auto a = stamm->anlegen(QStringLiteral("Erster"), QStringLiteral("C62"), 1, 1900);
        QVERIFY(!a.ok());
        QVERIFY(a.fehler->startsWith(
            QStringLiteral("Der Artikelstamm konnte nicht gespeichert werden: ")));
        QCOMPARE(stamm->artikel().size(), 1);
        QVERIFY(QDir(dir.path()).rmdir(QStringLiteral("artikel.json.tmp")));
        QCOMPARE(stamm->anlegen(QStringLiteral("Zweiter"), QStringLiteral("C62"), 1, 1900)
                     .artikel.nummer,
                 QStringLiteral("A-0002"));
        QCOMPARE(oeffne(dir.path())->artikel().size(), 2);
    }
};

KONTIVO_TEST_MAIN(TestArtikel)
#include "test_artikel.moc"
