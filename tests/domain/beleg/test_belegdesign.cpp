#include "domain/beleg/belegdesign.h"
#include "testhilfe.h"

using belegdesign::Belegdesign;
using belegdesign::Beleglayout;
using belegdesign::Belegschrift;

Q_DECLARE_METATYPE(Belegdesign)

class TestBelegdesign : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void standardDesignAlsJson() {
        QCOMPARE(
            belegdesign::standardDesign.alsJson(),
            QStringLiteral(
                R"({"farbe":4279673674,"schrift":"serifenlos","layout":"konservativ","fusstext":""})"));
        const Belegdesign d{0xFF112233, Belegschrift::schreibmaschine, Beleglayout::technisch,
                            QStringLiteral("Zeile „eins“\nzwei")};
        QCOMPARE(
            d.alsJson(),
            QStringLiteral(
                R"({"farbe":4279312947,"schrift":"schreibmaschine","layout":"technisch","fusstext":"Zeile „eins“\nzwei"})"));
        QCOMPARE(Belegdesign::ausJson(d.alsJson()), d);
    }

    void gespeichertesDesignLesen_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<Belegdesign>("erwartet");
        const Belegdesign standard = belegdesign::standardDesign;
        QTest::newRow("nichts") << QString() << standard;
        QTest::newRow("leer") << QStringLiteral("") << standard;
        QTest::newRow("kein JSON") << QStringLiteral("{farbe") << standard;
        QTest::newRow("Liste") << QStringLiteral(R"([{"farbe":1}])") << standard;
        QTest::newRow("leeres Objekt") << QStringLiteral("{}") << standard;
        QTest::newRow("progressiv ist signal")
            << QStringLiteral(
                   R"({"farbe":4278190335,"schrift":"serife","layout":"progressiv","fusstext":"F"})")
            << Belegdesign{0xFF0000FF, Belegschrift::serife, Beleglayout::signal,
                           QStringLiteral("F")};
        QTest::newRow("Farbe als Text verwirft alles")
            << QStringLiteral(R"({"farbe":"rot","schrift":"serife","layout":"signal"})")
            << standard;
        QTest::newRow("Farbe als Bruch verwirft alles")
            << QStringLiteral(R"({"farbe":1.5,"schrift":"serife","layout":"signal"})") << standard;
        QTest::newRow("Farbe zu groß verwirft alles")
            << QStringLiteral(R"({"farbe":18446744073709551615,"schrift":"serife"})") << standard;
        QTest::newRow("Fußtext keine Zeichenkette verwirft alles")
            << QStringLiteral(R"({"schrift":"serife","fusstext":3})") << standard;
        QTest::newRow("unbekannte Schrift")
            << QStringLiteral(
                   R"({"farbe":1,"schrift":"Comic","layout":"technisch","fusstext":"x"})")
            << Belegdesign{1, Belegschrift::serifenlos, Beleglayout::technisch,
                           QStringLiteral("x")};
        QTest::newRow("Schrift keine Zeichenkette")
            << QStringLiteral(R"({"schrift":2,"layout":"signal"})")
            << Belegdesign{0xFF16A34A, Belegschrift::serifenlos, Beleglayout::signal, QString()};
        QTest::newRow("unbekanntes Layout")
            << QStringLiteral(R"({"schrift":"serife","layout":"modern"})")
            << Belegdesign{0xFF16A34A, Belegschrift::serife, Beleglayout::konservativ, QString()};
        QTest::newRow("Layout keine Zeichenkette") << QStringLiteral(R"({"layout":1})") << standard;
    }

    void gespeichertesDesignLesen() {
        QFETCH(QString, json);
        QFETCH(Belegdesign, erwartet);
        const std::optional<QString> text =
            json.isNull() ? std::nullopt : std::optional<QString>(json);
        QCOMPARE(Belegdesign::ausJson(text), erwartet);
    }

    void vonJsonScheitertNurAnFarbeUndFusstext() {
        QVERIFY_THROWS_EXCEPTION(speicher::Lesefehler,
                                 Belegdesign::vonJson(speicher::Json::parse(R"({"farbe":null})")));
        QVERIFY_THROWS_EXCEPTION(
            speicher::Lesefehler,
            Belegdesign::vonJson(speicher::Json::parse(R"({"fusstext":["a"]})")));
        QCOMPARE(Belegdesign::vonJson(speicher::Json::parse(R"({"schrift":null,"layout":null})")),
                 belegdesign::standardDesign);
    }

    void kopieErsetztNurGegebeneFelder() {
        const Belegdesign d{0xFF000000, Belegschrift::serife, Beleglayout::signal,
                            QStringLiteral("Fuß")};
        QCOMPARE(d.kopie(), d);
        QCOMPARE(d.kopie({.fusstext = QString()}),
                 (Belegdesign{0xFF000000, Belegschrift::serife, Beleglayout::signal, QString()}));
        QCOMPARE(d.kopie({.farbe = 0xFFFFFFFF, .schrift = Belegschrift::schreibmaschine}),
                 (Belegdesign{0xFFFFFFFF, Belegschrift::schreibmaschine, Beleglayout::signal,
                              QStringLiteral("Fuß")}));
        QCOMPARE(d.kopie({.layout = Beleglayout::technisch}).layout, Beleglayout::technisch);
    }

    void fusszeilen_data() {
        QTest::addColumn<QString>("fusstext");
        QTest::addColumn<QStringList>("zeilen");
        const QString lang95 = QString(95, QLatin1Char('a'));
        const QString genau90 = QString(90, QLatin1Char('b'));
        QTest::newRow("leer") << QString() << QStringList();
        QTest::newRow("fünf Zeilen")
            << QStringLiteral("  eins \n   \n\tdrei\nvier  \nfünf")
            << QStringList{QStringLiteral("eins"), QStringLiteral("drei"), QStringLiteral("vier")};
        QTest::newRow("95 Zeichen gekürzt") << lang95 << QStringList{QString(90, QLatin1Char('a'))};
        QTest::newRow("genau 90 bleibt") << genau90 << QStringList{genau90};
        // Characters, not UTF-16 units: a symbol outside the BMP counts once.
        QTest::newRow("Zeichen außerhalb BMP")
            << QString(89, QLatin1Char('c')) + QStringLiteral("😀x")
            << QStringList{QString(89, QLatin1Char('c')) + QStringLiteral("😀")};
    }

    void fusszeilen() {
        QFETCH(QString, fusstext);
        QFETCH(QStringList, zeilen);
        QCOMPARE(belegdesign::standardDesign.kopie({.fusstext = fusstext}).fusszeilen(), zeilen);
    }

    void namenUndFarbe() {
        QCOMPARE(belegdesign::name(Belegschrift::serife), QStringLiteral("serife"));
        QCOMPARE(belegdesign::name(Beleglayout::signal), QStringLiteral("signal"));
        QCOMPARE(belegdesign::vonName<Belegschrift>(QStringLiteral("schreibmaschine")),
                 Belegschrift::schreibmaschine);
        QVERIFY(!belegdesign::vonName<Beleglayout>(QStringLiteral("Signal")));
        // Only the low 32 bits count.
        const pdf::Farbe f = belegdesign::standardDesign.kopie({.farbe = 0x7FFF80FF00LL}).akzent();
        QCOMPARE(f, (pdf::Farbe{128 / 255.0, 1.0, 0.0, 1.0}));
        QCOMPARE(belegdesign::standardDesign.akzent(),
                 (pdf::Farbe{0x16 / 255.0, 0xA3 / 255.0, 0x4A / 255.0, 1.0}));
    }
};

KONTIVO_TEST_MAIN(TestBelegdesign)
#include "test_belegdesign.moc"
