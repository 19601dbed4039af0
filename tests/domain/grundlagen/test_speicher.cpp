#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "dateigrenze.h"
#include "domain/grundlagen/speicher.h"
#include "domain/grundlagen/speicher_anhang.h"
#include "testhilfe.h"

using speicher::Json;

namespace {
// JSON written with single quotes, for readable test texts.
QByteArray js(const char* text) { return QByteArray(text).replace('\'', '"'); }
}  // namespace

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

    // Invoices, customers and the index are nobody else's business on a shared
    // machine: every way a store writes makes the file the user's alone, also where
    // it replaces a file an older version left readable for all.
    void dateienGehoerenNurDemNutzer_data() {
        QTest::addColumn<QString>("weise");
        QTest::newRow("ersetzt") << QStringLiteral("atomar");
        QTest::newRow("ersetzt eine für alle lesbare") << QStringLiteral("atomarUeberOffen");
        QTest::newRow("neu angelegt") << QStringLiteral("neu");
        QTest::newRow("angehängt an nichts") << QStringLiteral("anhang");
    }

    void dateienGehoerenNurDemNutzer() {
        QFETCH(QString, weise);
        const mode_t vorher = ::umask(022);
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("index.json"));
        if (weise == QLatin1String("atomarUeberOffen")) {
            testhilfe::speichere(dir, QStringLiteral("index.json"), "alt");
            QVERIFY(::chmod(QFile::encodeName(pfad).constData(), 0644) == 0);
        }
        std::optional<QString> fehler;
        if (weise.startsWith(QLatin1String("atomar"))) fehler = speicher::schreibeAtomar(pfad, "x");
        if (weise == QLatin1String("neu")) fehler = speicher::legeNeuAn(pfad, "x").fehler;
        if (weise == QLatin1String("anhang")) fehler = speicher::haengeAn(pfad, 0, "x");
        ::umask(vorher);
        QVERIFY2(!fehler, qPrintable(fehler.value_or(QString())));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(pfad).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0600));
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

    // Large files are read into a buffer of their own size: every byte comes
    // back, on either side of the size where that starts, and an empty file too.
    void grosseDateienGanzGelesen_data() {
        QTest::addColumn<qsizetype>("groesse");
        const qsizetype mib = qsizetype(1) << 20;
        QTest::newRow("leer") << qsizetype(0);
        QTest::newRow("2 MiB - 1") << 2 * mib - 1;
        QTest::newRow("2 MiB") << 2 * mib;
        QTest::newRow("6,5 MiB + 4097") << 13 * mib / 2 + 4097;
    }
    void grosseDateienGanzGelesen() {
        QFETCH(qsizetype, groesse);
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("index.json"));
        QByteArray daten(groesse, Qt::Uninitialized);
        for (qsizetype i = 0; i < groesse; ++i) daten[i] = char((i * 7919) >> 3);
        QVERIFY(!speicher::schreibeAtomar(pfad, daten));
        const auto gelesen = speicher::leseDatei(pfad);
        QVERIFY(gelesen);
        QCOMPARE(gelesen->size(), groesse);
        QVERIFY(*gelesen == daten);
    }

    // Read element by element, a file gives what the whole tree gives: the
    // elements in order, the rest of the object without the list. A text that
    // is not such an object gives none (the caller then reads the whole tree).
    void listenweiseWieGanz_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("listenweise");
        QTest::newRow("Liste mit Objekten")
            << js("{'stand':3,'belege':[{'id':'EB-1','n':[1,{'a':null}]},{'id':'EB-2'}],"
                  "'x':{'belege':[9]}}")
            << true;
        QTest::newRow("Liste vorn, leer, Werte aller Art")
            << js("{'belege':[],'t':'\u00e4\\u0022','z':-1,'u':18446744073709551615,'f':1.5,"
                  "'b':[true,false,null]}")
            << true;
        QTest::newRow("Elemente ohne Objekt")
            << js("{'belege':[1,'zwei',[3,[4]],null,{}]}") << true;
        QTest::newRow("ohne die Liste") << js("{'stand':1}") << true;
        QTest::newRow("derselbe Schlüssel doppelt") << js("{'a':1,'a':2}") << true;
        QTest::newRow("Liste zweimal")
            << js("{'belege':[{'id':'EB-1'}],'belege':[{'id':'EB-2'}]}") << false;
        QTest::newRow("keine Liste") << js("{'belege':{'id':'EB-1'}}") << false;
        QTest::newRow("Zahl statt Liste") << js("{'belege':5}") << false;
        QTest::newRow("kein Objekt") << js("[{'belege':[]}]") << false;
        QTest::newRow("Text") << js("'belege'") << false;
        QTest::newRow("Fehler nach der Liste") << js("{'belege':[{'id':1}],'x':}") << false;
        QTest::newRow("abgeschnitten") << js("{'belege':[{'id':1},{'id'") << false;
        QTest::newRow("zu tief") << js("{'belege':[") + QByteArray(speicher::maxJsonTiefe, '[') +
                                        QByteArray(speicher::maxJsonTiefe, ']') + js("]}")
                                 << false;
    }
    void listenweiseWieGanz() {
        QFETCH(QByteArray, json);
        QFETCH(bool, listenweise);
        std::vector<speicher::Json> elemente;
        const auto rest = speicher::leseListenweise(
            json, "belege", [&elemente](speicher::Json&& e) { elemente.push_back(std::move(e)); });
        QCOMPARE(rest.has_value(), listenweise);
        if (!listenweise) return;
        speicher::Json ganz = speicher::leseObjekt(json);
        const speicher::Json liste = ganz.value("belege", speicher::Json::array());
        ganz.erase("belege");
        QCOMPARE(speicher::Json(elemente), liste);
        QCOMPARE(*rest, ganz);
        QCOMPARE(rest->dump(), ganz.dump());
    }

    // What the caller throws for an element ends the reading there.
    void listenweiseAbbruch() {
        int gesehen = 0;
        QVERIFY_THROWS_EXCEPTION(
            speicher::Lesefehler,
            speicher::leseListenweise(js("{'belege':[1,2,3]}"), "belege", [&gesehen](auto&&) {
                if (++gesehen == 2) throw speicher::Lesefehler(QStringLiteral("zwei"));
            }));
        QCOMPARE(gesehen, 2);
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
