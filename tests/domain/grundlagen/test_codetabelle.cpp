// The country table: every ISO 3166-1 code once with a German name, the texts
// that name a country unambiguously, and the prefix a VAT id must start with.
#include <QCollator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include "domain/grundlagen/codetabelle.h"
#include "testhilfe.h"

class TestCodetabelle : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void jedesLandEinmalMitNamen();
    void gleicheCodesWieDieNorm();
    void namenFuehrenZumCode();
    void landescodeAus_data();
    void landescodeAus();
    void laenderpraefix_data();
    void laenderpraefix();
};

void TestCodetabelle::jedesLandEinmalMitNamen() {
    QSet<QString> codes;
    QSet<QString> namen;
    QStringList reihe;
    for (const codetabelle::Land& l : codetabelle::laender()) {
        const QString code = QString::fromUtf16(l.code);
        QVERIFY2(code.size() == 2 && code == code.toUpper() && code.at(0).isLetter() &&
                     code.at(1).isLetter(),
                 qPrintable(code));
        QVERIFY2(!codes.contains(code), qPrintable(code));
        codes.insert(code);
        const QString name = QString::fromUtf16(l.name);
        QVERIFY2(!name.isEmpty() && !namen.contains(name), qPrintable(name));
        namen.insert(name);
        reihe << name;
        QVERIFY(codetabelle::istLandescode(code));
        QCOMPARE(codetabelle::landName(code), name);
    }
    // The list reads in German alphabetical order, umlauts with their base letter.
    QCollator deutsch{QLocale(QLocale::German, QLocale::Germany)};
    QStringList sortiert = reihe;
    std::stable_sort(sortiert.begin(), sortiert.end(),
                     [&](const QString& a, const QString& b) { return deutsch.compare(a, b) < 0; });
    QCOMPARE(reihe, sortiert);
    QCOMPARE(codetabelle::landName(u"DE"), QStringLiteral("Deutschland"));
    QCOMPARE(codetabelle::landName(u"GB"), QStringLiteral("Vereinigtes Königreich"));
    QCOMPARE(codetabelle::landName(u"UK"), std::nullopt);
    QVERIFY(!codetabelle::istLandescode(u"de"));
    QVERIFY(!codetabelle::istLandescode(u"EL"));
}

void TestCodetabelle::gleicheCodesWieDieNorm() {
    // The ISO list as Debian's iso-codes ships it, where present.
    QFile datei(QStringLiteral("/usr/share/iso-codes/json/iso_3166-1.json"));
    if (!datei.open(QIODevice::ReadOnly)) QSKIP("iso-codes ist nicht installiert");
    QSet<QString> norm;
    for (const QJsonValue& v : QJsonDocument::fromJson(datei.readAll())
                                   .object()
                                   .value(QStringLiteral("3166-1"))
                                   .toArray())
        norm.insert(v.toObject().value(QStringLiteral("alpha_2")).toString());
    QSet<QString> tabelle;
    for (const codetabelle::Land& l : codetabelle::laender())
        tabelle.insert(QString::fromUtf16(l.code));
    QCOMPARE(tabelle, norm);
}

void TestCodetabelle::namenFuehrenZumCode() {
    // No name of one country is another country's name.
    for (const codetabelle::Land& l : codetabelle::laender()) {
        const QString code = QString::fromUtf16(l.code);
        QCOMPARE(codetabelle::landescodeAus(QString::fromUtf16(l.name)), code);
        QCOMPARE(codetabelle::landescodeAus(QString::fromUtf16(l.englisch)), code);
        QCOMPARE(codetabelle::landescodeAus(code.toLower()), code);
    }
}

void TestCodetabelle::landescodeAus_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("code");  // empty: no country
    QTest::newRow("Deutschland") << "Deutschland"
                                 << "DE";
    QTest::newRow("groß und mit Leerraum") << "  DEUTSCHLAND "
                                           << "DE";
    QTest::newRow("Österreich") << "Österreich"
                                << "AT";
    QTest::newRow("UK") << "UK"
                        << "GB";
    QTest::newRow("uk klein") << "uk"
                              << "GB";
    QTest::newRow("englisch") << "Austria"
                              << "AT";
    QTest::newRow("Holland") << "Holland"
                             << "NL";
    QTest::newRow("EL ist Griechenland") << "EL"
                                         << "GR";
    QTest::newRow("Code bleibt") << "CH"
                                 << "CH";
    QTest::newRow("drei Buchstaben") << "AUT"
                                     << "";
    QTest::newRow("unbekannt") << "Atlantis"
                               << "";
    QTest::newRow("leer") << ""
                          << "";
}

void TestCodetabelle::landescodeAus() {
    QFETCH(QString, text);
    QFETCH(QString, code);
    QCOMPARE(codetabelle::landescodeAus(text).value_or(QString()), code);
}

void TestCodetabelle::laenderpraefix_data() {
    QTest::addColumn<QString>("ustId");
    QTest::addColumn<bool>("mitPraefix");
    QTest::newRow("deutsch") << "DE123456789" << true;
    QTest::newRow("österreichisch") << "ATU12345678" << true;
    QTest::newRow("griechisch mit EL") << "EL123456789" << true;
    QTest::newRow("Nordirland") << "XI123456789" << true;
    QTest::newRow("nur Ziffern") << "123456789" << false;
    QTest::newRow("österreichisch ohne AT") << "U12345678" << false;
    QTest::newRow("klein") << "de123456789" << false;
    QTest::newRow("UK ist kein Präfix") << "UK123456789" << false;
    QTest::newRow("ein Zeichen") << "D" << false;
    QTest::newRow("Leerraum davor") << "  DE123456789" << true;
}

void TestCodetabelle::laenderpraefix() {
    QFETCH(QString, ustId);
    QFETCH(bool, mitPraefix);
    QCOMPARE(codetabelle::hatLaenderpraefix(ustId), mitPraefix);
}

KONTIVO_TEST_MAIN(TestCodetabelle)
#include "test_codetabelle.moc"
