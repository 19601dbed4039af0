#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "domain/bestaende/entwuerfe.h"
#include "testhilfe.h"

using entwuerfe::Entwurf;
using entwuerfe::Entwurfsspeicher;
using speicher::Json;

namespace {

void schreibe(const QString& pfad, const QByteArray& inhalt) {
    QFile f(pfad);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(inhalt), inhalt.size());
}

std::shared_ptr<Entwurfsspeicher> oeffne(const QString& ordner) {
    const auto o = Entwurfsspeicher::oeffnen(ordner);
    if (!o.ok()) qWarning() << o.fehler;
    return o.geoeffnet;
}

// A form map whose keys are deliberately not in alphabetical order.
Json formular(const char* kunde) {
    Json d = Json::object();
    d["rechnungsart"] = "standard";
    d["kaeuferName"] = kunde;
    d["positionen"] = Json::array({Json{{"text", "Beratung"}, {"menge", "1,5"}, {"einzel", 9500}}});
    d["bilingual"] = false;
    d["anzahlung"] = nullptr;
    d["faktor"] = 0.25;
    return d;
}

}  // namespace

class TestEntwuerfe : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void speichernNeuUndUeberschreibenBehaeltIdUndPlatz() {
        QTemporaryDir dir;
        const QString ordner = dir.filePath(QStringLiteral("daten/entwuerfe"));
        const auto s = oeffne(ordner);
        QVERIFY(s);
        QVERIFY(QDir(ordner).exists());
        QCOMPARE(s->stand(), 0);

        const auto erster = s->speichern({.daten = formular("Anna"),
                                          .gespeichert = QStringLiteral("01.02.2026"),
                                          .id = std::nullopt,
                                          .titel = QStringLiteral("Rechnung · Anna")});
        QVERIFY(erster.ok());
        QCOMPARE(erster.entwurf.id, QStringLiteral("E-0001"));
        QCOMPARE(s->speichern({.titel = QStringLiteral("Angebot · ohne Kunde")}).entwurf.id,
                 QStringLiteral("E-0002"));
        const auto wieder = s->speichern({.daten = formular("Berta"),
                                          .gespeichert = QStringLiteral("03.02.2026"),
                                          .id = QStringLiteral("E-0001"),
                                          .titel = QStringLiteral("Rechnung · Berta")});
        QCOMPARE(wieder.entwurf.id, QStringLiteral("E-0001"));
        QCOMPARE(s->stand(), 2);
        QCOMPARE(s->entwuerfe().size(), 2);
        QCOMPARE(s->entwuerfe().first().titel, QStringLiteral("Rechnung · Berta"));

        const QString datei = ordner + QStringLiteral("/entwuerfe.json");
        QCOMPARE(
            testhilfe::lies(datei),
            QByteArray(
                R"({"stand":2,"entwuerfe":[)"
                R"({"id":"E-0001","titel":"Rechnung · Berta","gespeichert":"03.02.2026","daten":)"
                R"({"rechnungsart":"standard","kaeuferName":"Berta","positionen":[{"text":"Beratung","menge":"1,5","einzel":9500}],"bilingual":false,"anzahlung":null,"faktor":0.25}},)"
                R"({"id":"E-0002","titel":"Angebot · ohne Kunde","gespeichert":"","daten":{}}]})"));
        QVERIFY(!QFile::exists(datei + QStringLiteral(".tmp")));

        // Reading and writing again gives the same bytes: the form map keeps its order.
        const QByteArray vorher = testhilfe::lies(datei);
        const auto neu = oeffne(ordner);
        QCOMPARE(neu->entwuerfe(), s->entwuerfe());
        QVERIFY(!neu->loeschen(QStringLiteral("E-0099")));
        QCOMPARE(testhilfe::lies(datei), vorher);
    }

    void speichernMitGeloeschterIdHaengtAn() {
        QTemporaryDir dir;
        const auto s = oeffne(dir.path());
        for (int i = 0; i < 3; ++i) s->speichern({.titel = QStringLiteral("T%1").arg(i)});
        QVERIFY(!s->loeschen(QStringLiteral("E-0002")));
        QCOMPARE(s->entwuerfe().size(), 2);
        const auto e =
            s->speichern({.id = QStringLiteral("E-0002"), .titel = QStringLiteral("zurück")});
        QVERIFY(e.ok());
        QCOMPARE(s->stand(), 3);
        QStringList ids;
        for (const Entwurf& x : s->entwuerfe()) ids.append(x.id);
        QCOMPARE(ids, QStringList({"E-0001", "E-0003", "E-0002"}));
        QCOMPARE(s->speichern({.titel = QStringLiteral("neu")}).entwurf.id,
                 QStringLiteral("E-0004"));

        QStringList wiederIds;
        const auto wieder = oeffne(dir.path());
        for (const Entwurf& x : wieder->entwuerfe()) wiederIds.append(x.id);
        QCOMPARE(wiederIds, QStringList({"E-0001", "E-0003", "E-0002", "E-0004"}));
    }

    void loeschenUnbekannterIdSchreibtTrotzdem() {
        QTemporaryDir dir;
        const QString datei = dir.filePath(QStringLiteral("entwuerfe.json"));
        schreibe(
            datei,
            "{ \"stand\": 1,\n  \"entwuerfe\": [ {\"id\": \"E-0001\", \"titel\": \"A\"} ] }\n");
        const auto s = oeffne(dir.path());
        QVERIFY(!s->loeschen(QStringLiteral("E-0005")));
        QCOMPARE(
            testhilfe::lies(datei),
            QByteArray(
                R"({"stand":1,"entwuerfe":[{"id":"E-0001","titel":"A","gespeichert":"","daten":{}}]})"));
        QVERIFY(!s->loeschen(QStringLiteral("E-0001")));
        QCOMPARE(testhilfe::lies(datei), QByteArray(R"({"stand":1,"entwuerfe":[]})"));
    }

    void zaehlerBeimOeffnen_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("stand");
        QTest::newRow("höchste Id")
            << QByteArray(
                   R"({"stand":1,"entwuerfe":[{"id":"E-0001","titel":"a"},{"id":"E-0007","titel":"b"}]})")
            << qint64(7);
        QTest::newRow("andere Formen zählen nicht")
            << QByteArray(
                   R"({"stand":1,"entwuerfe":[{"id":"E-12345","titel":"a"},{"id":"e-0008","titel":"b"},{"id":"E-00x9","titel":"c"}]})")
            << qint64(1);
        QTest::newRow("leer") << QByteArray(R"({"stand":null})") << qint64(0);
    }

    void zaehlerBeimOeffnen() {
        QFETCH(QByteArray, json);
        QFETCH(qint64, stand);
        QTemporaryDir dir;
        schreibe(dir.filePath(QStringLiteral("entwuerfe.json")), json);
        const auto s = oeffne(dir.path());
        QVERIFY(s);
        QCOMPARE(s->stand(), stand);
    }

    void fehlerhafteDateiLaesstOeffnenScheitern_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("kein JSON") << QByteArray("{\"stand\":1,");
        QTest::newRow("Liste statt Objekt") << QByteArray("[]");
        QTest::newRow("ohne Titel") << QByteArray(R"({"entwuerfe":[{"id":"E-0001"}]})");
        QTest::newRow("Id als Zahl") << QByteArray(R"({"entwuerfe":[{"id":1,"titel":"a"}]})");
        QTest::newRow("daten als Liste")
            << QByteArray(R"({"entwuerfe":[{"id":"E-0001","titel":"a","daten":[]}]})");
        QTest::newRow("gespeichert als Zahl")
            << QByteArray(R"({"entwuerfe":[{"id":"E-0001","titel":"a","gespeichert":20260201}]})");
        QTest::newRow("stand gebrochen") << QByteArray(R"({"stand":0.5})");
        QTest::newRow("stand negativ") << QByteArray(R"({"stand":-3})");
        QTest::newRow("stand an der Grenze") << QByteArray(R"({"stand":9223372036854775807})");
    }

    void fehlerhafteDateiLaesstOeffnenScheitern() {
        QFETCH(QByteArray, json);
        QTemporaryDir dir;
        schreibe(dir.filePath(QStringLiteral("entwuerfe.json")), json);
        const auto o = Entwurfsspeicher::oeffnen(dir.path());
        QVERIFY(!o.ok());
        QCOMPARE(o.art, speicher::Oeffnungsfehler::inhaltFehlerhaft);
    }

    void liegengebliebeneTmpDateiStoertNicht() {
        QTemporaryDir dir;
        schreibe(dir.filePath(QStringLiteral("entwuerfe.json.tmp")), "{");
        const auto s = oeffne(dir.path());
        QVERIFY(s);
        QVERIFY(s->entwuerfe().isEmpty());
        QVERIFY(s->speichern({.titel = QStringLiteral("x")}).ok());
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("entwuerfe.json.tmp"))));
    }

    void schreibfehlerBehaeltEntwurfImSpeicher() {
        QTemporaryDir dir;
        const auto s = oeffne(dir.path());
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("entwuerfe.json.tmp")));
        const auto e = s->speichern({.titel = QStringLiteral("x")});
        QVERIFY(!e.ok());
        QVERIFY(e.fehler->startsWith(
            QStringLiteral("Die Entwürfe konnten nicht gespeichert werden: ")));
        QVERIFY(s->loeschen(QStringLiteral("E-0009")).has_value());
        QCOMPARE(s->entwuerfe().size(), 1);
        QVERIFY(QDir(dir.path()).rmdir(QStringLiteral("entwuerfe.json.tmp")));
        QVERIFY(!s->loeschen(QStringLiteral("E-0009")));
        QCOMPARE(oeffne(dir.path())->entwuerfe().first().titel, QStringLiteral("x"));
    }
};

KONTIVO_TEST_MAIN(TestEntwuerfe)
#include "test_entwuerfe.moc"
