#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "dateigrenze.h"
#include "domain/grundlagen/speicher.h"
#include "testhilfe.h"

using speicher::Json;

class TestSpeicher : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void kompaktBehaeltReihenfolgeUndUtf8() {
        Json o = Json::object();
        o["stand"] = 3;
        o["b"] = speicher::j(QStringLiteral("Müller & Söhne"));
        o["a"] = Json::array({1, 2});
        QCOMPARE(speicher::kompakt(o),
                 QByteArray("{\"stand\":3,\"b\":\"Müller & Söhne\",\"a\":[1,2]}"));
    }

    void atomaresSchreibenErsetztUndLaesstKeinTmp() {
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("index.json"));
        QVERIFY(!speicher::schreibeAtomar(pfad, "alt"));
        QVERIFY(!speicher::schreibeAtomar(pfad, "neu"));
        QCOMPARE(testhilfe::lies(pfad), QByteArray("neu"));
        QVERIFY(!QFile::exists(pfad + QStringLiteral(".tmp")));
    }

    void atomaresSchreibenScheitertOhneOrdnerUndMeldetEs() {
        QTemporaryDir dir;
        const auto fehler =
            speicher::schreibeAtomar(dir.filePath(QStringLiteral("fehlt/x.json")), "x");
        QVERIFY(fehler.has_value());
        QVERIFY(!fehler->isEmpty());
    }

    void atomaresSchreibenLaesstBeiGescheitertemUmbenennenNichtsZurueck() {
        QTemporaryDir dir;
        // A folder in the file's place makes the final rename fail.
        const QString pfad = dir.filePath(QStringLiteral("index.json"));
        QVERIFY(QDir().mkpath(pfad + QStringLiteral("/belegt")));
        const auto fehler = speicher::schreibeAtomar(pfad, "neu");
        QVERIFY(fehler.has_value());
        QVERIFY(!QFile::exists(pfad + QStringLiteral(".tmp")));
        QVERIFY(QFileInfo(pfad).isDir());
    }

    void neuanlageUeberschreibtNieEtwasVorhandenes() {
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("RE-2025-0001.xml"));
        QVERIFY(speicher::legeNeuAn(pfad, "erste").ok());
        QCOMPARE(testhilfe::lies(pfad), QByteArray("erste"));

        const speicher::Neuanlage zweite = speicher::legeNeuAn(pfad, "zweite");
        QVERIFY(zweite.vorhanden);
        QVERIFY(!zweite.fehler);
        QCOMPARE(testhilfe::lies(pfad), QByteArray("erste"));

        // A dangling link is not followed: nothing appears at its target.
        const QString ziel = dir.filePath(QStringLiteral("ziel"));
        const QString link = dir.filePath(QStringLiteral("RE-2025-0002.xml"));
        QVERIFY(QFile::link(ziel, link));
        QVERIFY(speicher::legeNeuAn(link, "x").vorhanden);
        QVERIFY(!QFile::exists(ziel));

        const speicher::Neuanlage ohneOrdner =
            speicher::legeNeuAn(dir.filePath(QStringLiteral("fehlt/x.xml")), "x");
        QVERIFY(!ohneOrdner.vorhanden);
        QVERIFY(ohneOrdner.fehler && !ohneOrdner.fehler->isEmpty());
    }

    void neuanlageEntferntHalbGeschriebenes() {
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("gross.xml"));
        speicher::Neuanlage anlage;
        {
            Dateigrenze grenze(10);
            anlage = speicher::legeNeuAn(pfad, QByteArray(100, 'x'));
        }
        QVERIFY(!anlage.vorhanden);
        QVERIFY(anlage.fehler.has_value());
        QVERIFY(!QFile::exists(pfad));
        // The name is free again for the next attempt.
        QVERIFY(speicher::legeNeuAn(pfad, QByteArray(100, 'x')).ok());
    }

    void strengesLesen_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("gelingt");
        QTest::newRow("ganze Zahl") << QByteArray(R"({"n":5,"t":"x","d":"2025-02-28"})") << true;
        QTest::newRow("1.0 ist keine ganze Zahl")
            << QByteArray(R"({"n":1.0,"t":"x","d":"2025-02-28"})") << false;
        QTest::newRow("Zahl als Text")
            << QByteArray(R"({"n":"5","t":"x","d":"2025-02-28"})") << false;
        QTest::newRow("Text fehlt") << QByteArray(R"({"n":5,"d":"2025-02-28"})") << false;
        QTest::newRow("Datum ungültig")
            << QByteArray(R"({"n":5,"t":"x","d":"2025-02-30"})") << false;
        QTest::newRow("kein Objekt") << QByteArray(R"([1])") << false;
        QTest::newRow("kaputt") << QByteArray(R"({"n":)") << false;
    }

    void strengesLesen() {
        QFETCH(QByteArray, json);
        QFETCH(bool, gelingt);
        bool gelungen = false;
        try {
            const Json o = speicher::leseObjekt(json);
            QCOMPARE(speicher::pflichtGanz(o, "n"), 5);
            QCOMPARE(speicher::pflichtText(o, "t"), QStringLiteral("x"));
            QCOMPARE(speicher::pflichtDatum(o, "d"), QDate(2025, 2, 28));
            QVERIFY(!speicher::optText(o, "fehlt"));
            gelungen = true;
        } catch (const speicher::Lesefehler&) {
        }
        QCOMPARE(gelungen, gelingt);
    }
};

KONTIVO_TEST_MAIN(TestSpeicher)
#include "test_speicher.moc"
