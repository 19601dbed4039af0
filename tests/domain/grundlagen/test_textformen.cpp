// The one home of date and rate texts: each form exactly as files and texts
// carry it, including short years and negative rates.
#include <limits>

#include "domain/grundlagen/textformen.h"
#include "testhilfe.h"

class TestTextformen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void daten_data();
    void daten();

    void saetze_data();
    void saetze();

    void gelesenerSatz_data();
    void gelesenerSatz();
};

void TestTextformen::daten_data() {
    QTest::addColumn<QDate>("datum");
    QTest::addColumn<QString>("deutsch");
    QTest::addColumn<QString>("iso");
    QTest::addColumn<QString>("kompakt");
    QTest::addColumn<QString>("ohneNullen");
    QTest::newRow("gewöhnlich") << QDate(2026, 3, 2) << "02.03.2026"
                                << "2026-03-02"
                                << "20260302"
                                << "2.3.2026";
    QTest::newRow("Jahresende") << QDate(2025, 12, 31) << "31.12.2025"
                                << "2025-12-31"
                                << "20251231"
                                << "31.12.2025";
    QTest::newRow("Schalttag") << QDate(2028, 2, 29) << "29.02.2028"
                               << "2028-02-29"
                               << "20280229"
                               << "29.2.2028";
    // People read the year as it is; stores and XML keep four digits.
    QTest::newRow("dreistelliges Jahr") << QDate(987, 11, 30) << "30.11.987"
                                        << "0987-11-30"
                                        << "9871130"
                                        << "30.11.987";
}

void TestTextformen::daten() {
    QFETCH(QDate, datum);
    QFETCH(QString, deutsch);
    QFETCH(QString, iso);
    QFETCH(QString, kompakt);
    QFETCH(QString, ohneNullen);
    QCOMPARE(textform::datumDeutsch(datum), deutsch);
    QCOMPARE(textform::datumIso(datum), iso);
    QCOMPARE(textform::datumKompakt(datum), kompakt);
    QCOMPARE(textform::datumOhneNullen(datum), ohneNullen);
}

void TestTextformen::saetze_data() {
    QTest::addColumn<int>("satzBp");
    QTest::addColumn<QString>("zweiStellen");
    QTest::addColumn<QString>("kurz");
    QTest::newRow("19 %") << 1900 << "19.00"
                          << "19";
    QTest::newRow("7 %") << 700 << "7.00"
                         << "7";
    QTest::newRow("0 %") << 0 << "0.00"
                         << "0";
    QTest::newRow("10 %") << 1000 << "10.00"
                          << "10";
    QTest::newRow("5,5 %") << 550 << "5.50"
                           << "5.50";
    QTest::newRow("0,05 %") << 5 << "0.05"
                            << "0.05";
    QTest::newRow("negativ") << -1900 << "-19.00"
                             << "-19";
    QTest::newRow("kleinster Wert") << std::numeric_limits<int>::min() << "-21474836.48"
                                    << "-21474836.48";
}

void TestTextformen::saetze() {
    QFETCH(int, satzBp);
    QFETCH(QString, zweiStellen);
    QFETCH(QString, kurz);
    QCOMPARE(textform::satzZweiStellen(satzBp), zweiStellen);
    QCOMPARE(textform::satzKurz(satzBp), kurz);
}

void TestTextformen::gelesenerSatz_data() {
    QTest::addColumn<double>("satz");
    QTest::addColumn<QString>("text");
    QTest::newRow("ganz") << 19.0 << "19";
    QTest::newRow("null") << 0.0 << "0";
    QTest::newRow("eine Stelle") << 5.5 << "5.5";
    QTest::newRow("gerundet auf eine Stelle") << 7.26 << "7.3";
}

void TestTextformen::gelesenerSatz() {
    QFETCH(double, satz);
    QFETCH(QString, text);
    QCOMPARE(textform::satzEineStelle(satz), text);
}

KONTIVO_TEST_MAIN(TestTextformen)
#include "test_textformen.moc"
