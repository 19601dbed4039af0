#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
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

    void atomaresSchreibenFolgtKeinerVerknuepfungAmTmp() {
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("kunden.json"));
        const QString fremd = dir.filePath(QStringLiteral("fremd.txt"));
        QFile f(fremd);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("unberuehrt");
        f.close();
        // A link planted where the temporary file goes, to an existing and to a
        // missing target: neither target is written or created.
        const QString fehlt = dir.filePath(QStringLiteral("neu.txt"));
        for (const QString& ziel : {fremd, fehlt}) {
            QFile::remove(pfad + QStringLiteral(".tmp"));
            QVERIFY(QFile::link(ziel, pfad + QStringLiteral(".tmp")));
            QVERIFY(!speicher::schreibeAtomar(pfad, "neu"));
            QCOMPARE(testhilfe::lies(pfad), QByteArray("neu"));
            QCOMPARE(testhilfe::lies(fremd), QByteArray("unberuehrt"));
            QVERIFY(!QFileInfo::exists(fehlt));
            QVERIFY(!QFileInfo(pfad).isSymLink());
            QVERIFY(!QFileInfo::exists(pfad + QStringLiteral(".tmp")));
        }
    }

    void lesenVerweigertAllesAusserGewoehnlichenDateien() {
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("kunden.json"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QElapsedTimer uhr;
        uhr.start();
        try {
            speicher::leseDatei(fifo);
            QFAIL("Eine FIFO wurde als Datei gelesen");
        } catch (const speicher::Lesefehler& e) {
            QCOMPARE(e.art(), speicher::Oeffnungsfehler::dateiUnlesbar);
            QVERIFY(e.text().contains(fifo));
        }
        // Opening a FIFO that nobody writes would block forever; a second
        // suffices to tell "refused at once" from "hung and came back".
        QVERIFY(uhr.elapsed() < 1000);
        QVERIFY_THROWS_EXCEPTION(speicher::Lesefehler, speicher::leseDatei(dir.path()));
        QVERIFY(!speicher::leseDatei(dir.filePath(QStringLiteral("fehlt.json"))));
    }

    void verschachtelungBegrenzt_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("lesbar");
        const auto tief = [](int ebenen, char auf, char zu) {
            return QByteArray("{\"a\":") + QByteArray(ebenen, auf) + QByteArray(ebenen, zu) +
                   QByteArray("}");
        };
        QTest::newRow("63 Listen") << tief(speicher::maxJsonTiefe - 1, '[', ']') << true;
        QTest::newRow("64 Listen") << tief(speicher::maxJsonTiefe, '[', ']') << false;
        QTest::newRow("100000 Listen") << tief(100000, '[', ']') << false;
        QTest::newRow("Klammern im Text zählen nicht")
            << QByteArray("{\"a\":\"") + QByteArray(1000, '[') + QByteArray("\\\"{\"}") << true;
        QTest::newRow("100000 Objekte")
            << QByteArray("{\"a\":") + QByteArray("{\"b\":").repeated(100000) +
                   QByteArray(100001, '}')
            << false;
    }

    void verschachtelungBegrenzt() {
        QFETCH(QByteArray, json);
        QFETCH(bool, lesbar);
        try {
            speicher::leseObjekt(json);
            QVERIFY(lesbar);
        } catch (const speicher::Lesefehler& e) {
            QVERIFY2(!lesbar, qPrintable(e.text()));
            QVERIFY(e.text().contains(QStringLiteral("verschachtelt")));
        }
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
