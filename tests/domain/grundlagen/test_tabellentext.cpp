// Texts that a spreadsheet would evaluate get an apostrophe; everything else
// passes unchanged.
#include "domain/grundlagen/tabellentext.h"
#include "testhilfe.h"

class TestTabellentext : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void alsText_data();
    void alsText();
};

void TestTabellentext::alsText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("zelle");
    QTest::newRow("Formel") << QStringLiteral("=HYPERLINK(\"http://x\";\"y\")")
                            << QStringLiteral("'=HYPERLINK(\"http://x\";\"y\")");
    QTest::newRow("Plus") << QStringLiteral("+49 30 1234") << QStringLiteral("'+49 30 1234");
    QTest::newRow("Minus") << QStringLiteral("-1+1") << QStringLiteral("'-1+1");
    QTest::newRow("At") << QStringLiteral("@SUM(A1)") << QStringLiteral("'@SUM(A1)");
    QTest::newRow("Tabulator") << QStringLiteral("\t=1") << QStringLiteral("'\t=1");
    QTest::newRow("Wagenrücklauf") << QStringLiteral("\r=1") << QStringLiteral("'\r=1");
    QTest::newRow("gewöhnlicher Name")
        << QStringLiteral("Müller GmbH") << QStringLiteral("Müller GmbH");
    QTest::newRow("Zeichen nicht am Anfang")
        << QStringLiteral("A=B+C-D@E") << QStringLiteral("A=B+C-D@E");
    QTest::newRow("Leerzeichen davor") << QStringLiteral(" =1") << QStringLiteral(" =1");
    QTest::newRow("leer") << QString() << QString();
    QTest::newRow("schon mit Apostroph") << QStringLiteral("'=1") << QStringLiteral("'=1");
}

void TestTabellentext::alsText() {
    QFETCH(QString, text);
    QFETCH(QString, zelle);
    QCOMPARE(tabellentext::alsText(text), zelle);
    QCOMPARE(tabellentext::wirktAlsFormel(text), zelle != text);
}

KONTIVO_TEST_MAIN(TestTabellentext)
#include "test_tabellentext.moc"
