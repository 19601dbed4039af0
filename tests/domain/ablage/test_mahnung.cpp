#include <QTimeZone>
#include <ctime>
#include <limits>
#include <optional>

#include "domain/ablage/mahnung.h"
#include "domain/grundlagen/textformen.h"
#include "plattform/uhr.h"
#include "testhilfe.h"

using ablage::AbgelegteRechnung;
using mahnung::Mahnstufe;
using mahnung::OffenerPosten;

namespace {

QDateTime zeit(int j, int m, int t, int h = 0, int min = 0) {
    return QDateTime(QDate(j, m, t), QTime(h, min));
}

// An archive record; a negative term means a record without blueprint.
AbgelegteRechnung rechnung(const QString& nummer, const QDate& datum, qint64 brutto,
                           int zielTage = 14) {
    AbgelegteRechnung r;
    r.nummer = nummer;
    r.datum = datum;
    r.kunde = QStringLiteral("Kunde AG");
    r.netto = brutto * 100 / 119;
    r.ust = brutto - r.netto;
    r.brutto = brutto;
    r.typ = QStringLiteral("380");
    r.datei = nummer + QStringLiteral(".xml");
    if (zielTage >= 0) {
        r.bauplan["datum"] = textform::datumIso(datum).toStdString();
        r.bauplan["zahlungszielTage"] = zielTage;
    }
    return r;
}

void stelleUhr(const QDateTime& t) {
    plattform::setzeUhr(std::make_shared<plattform::FesteUhr>(t));
}

QStringList nummern(const QList<OffenerPosten>& posten) {
    QStringList r;
    for (const auto& p : posten) r << p.rechnung.nummer;
    return r;
}

// A down payment ("386"), deducted by the final invoice `schluss` when one is
// given, and paid five days after its issue when `bezahlt` is set.
AbgelegteRechnung anzahlung(const QString& nummer, const QDate& datum, qint64 brutto,
                            const std::optional<QString>& schluss, bool bezahlt) {
    AbgelegteRechnung r = rechnung(nummer, datum, brutto);
    r.typ = QStringLiteral("386");
    r.verrechnetIn = schluss;
    if (bezahlt) r.bezahltAm = datum.addDays(5);
    return r;
}

// The example invoice: due on 16.03.2026, the last Monday before summer time.
const AbgelegteRechnung kBeispiel =
    rechnung(QStringLiteral("RE-2026-0007"), QDate(2026, 3, 2), 119000);

OffenerPosten postenAm(const QDateTime& t) { return mahnung::offenePosten({kBeispiel}, t).first(); }

}  // namespace

Q_DECLARE_METATYPE(AbgelegteRechnung)

class TestMahnung : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        qputenv("TZ", "Europe/Berlin");
        tzset();
        // Without a zone that changes its offset the day-count tests prove nothing.
        QCOMPARE(zeit(2026, 3, 28, 12).offsetFromUtc(), 3600);
        QCOMPARE(zeit(2026, 3, 30, 12).offsetFromUtc(), 7200);
    }
    void cleanup() { plattform::setzeUhr(nullptr); }

    void tageUndStufen_data() {
        QTest::addColumn<QDateTime>("zeitpunkt");
        QTest::addColumn<qint64>("tage");
        QTest::addColumn<int>("stufe");
        const int keine = int(Mahnstufe::keine);
        const int erinnerung = int(Mahnstufe::erinnerung);
        const int erste = int(Mahnstufe::ersteMahnung);
        const int zweite = int(Mahnstufe::zweiteMahnung);
        QTest::newRow("zwei Tage vorher") << zeit(2026, 3, 14, 10) << qint64(-1) << keine;
        QTest::newRow("letzter Tag davor") << zeit(2026, 3, 15, 10) << qint64(0) << keine;
        QTest::newRow("Fälligkeitstag") << zeit(2026, 3, 16) << qint64(0) << keine;
        QTest::newRow("3 Tage danach") << zeit(2026, 3, 19, 23, 59) << qint64(3) << keine;
        QTest::newRow("4 Tage danach") << zeit(2026, 3, 20, 10) << qint64(4) << erinnerung;
        QTest::newRow("14 Tage, über die Zeitumstellung")
            << zeit(2026, 3, 30, 23, 59) << qint64(14) << erinnerung;
        // Only 14 days and 23 hours have elapsed, but it is the 15th calendar day.
        QTest::newRow("15 Tage kurz nach Mitternacht in Sommerzeit")
            << zeit(2026, 3, 31, 0, 30) << qint64(15) << erste;
        QTest::newRow("30 Tage") << zeit(2026, 4, 15, 8) << qint64(30) << erste;
        QTest::newRow("31 Tage") << zeit(2026, 4, 16, 0, 10) << qint64(31) << zweite;
        QTest::newRow("ein Jahr") << zeit(2027, 3, 16, 12) << qint64(365) << zweite;
        QTest::newRow("als UTC übergeben")
            << QDateTime(QDate(2026, 3, 30), QTime(22, 30), QTimeZone::utc()) << qint64(15)
            << erste;
    }
    void tageUndStufen() {
        QFETCH(QDateTime, zeitpunkt);
        QFETCH(qint64, tage);
        QFETCH(int, stufe);
        const OffenerPosten p = postenAm(zeitpunkt);
        QCOMPARE(p.faellig, QDate(2026, 3, 16));
        QCOMPARE(p.tageUeber, tage);
        QCOMPARE(int(p.stufe), stufe);
        QCOMPARE(p.rechnung, kBeispiel);
    }

    void welcheOffenSind() {
        QList<AbgelegteRechnung> archiv;
        const QDate tag(2026, 1, 10);
        archiv << rechnung(QStringLiteral("ohne-bauplan"), tag, 1000, -1);  // due 24.01.
        archiv << rechnung(QStringLiteral("ziel-30"), tag, 2000, 30);       // due 09.02.
        archiv << rechnung(QStringLiteral("sofort"), tag, 4000, 0);         // due 10.01.
        auto bezahlt = rechnung(QStringLiteral("bezahlt"), tag, 5000);
        bezahlt.bezahltAm = QDate(2026, 1, 20);
        auto storno = rechnung(QStringLiteral("storno"), tag, -5000);
        storno.typ = QStringLiteral("384");
        storno.referenzAuf = QStringLiteral("storniert");
        auto korrektur = rechnung(QStringLiteral("korrektur"), tag, 5000);
        korrektur.typ = QStringLiteral("384");
        auto storniert = rechnung(QStringLiteral("storniert"), tag, 5000);
        storniert.storniertDurch = QStringLiteral("storno");
        // Deducted, but still unpaid: the customer owes it all the same.
        auto verrechnet = rechnung(QStringLiteral("verrechnet"), tag, 5000);
        verrechnet.typ = QStringLiteral("386");
        verrechnet.verrechnetIn = QStringLiteral("schluss");
        auto anzahlung = rechnung(QStringLiteral("anzahlung"), tag, 8000);
        anzahlung.typ = QStringLiteral("386");
        archiv << bezahlt << storno << korrektur << storniert << verrechnet << anzahlung
               << rechnung(QStringLiteral("null"), tag, 0);

        const auto posten = mahnung::offenePosten(archiv, zeit(2026, 2, 12, 9));
        QCOMPARE(nummern(posten),
                 (QStringList{"sofort", "ohne-bauplan", "verrechnet", "anzahlung", "ziel-30"}));
        QCOMPARE(posten.at(0).tageUeber, qint64(33));
        QCOMPARE(posten.at(1).faellig, QDate(2026, 1, 24));
        QCOMPARE(posten.at(1).tageUeber, qint64(19));
        QCOMPARE(posten.at(4).faellig, QDate(2026, 2, 9));
        QCOMPARE(int(posten.at(4).stufe), int(Mahnstufe::keine));
        for (const OffenerPosten& p : posten) QCOMPARE(p.offen, p.rechnung.brutto);
        QCOMPARE(mahnung::summeOffen(posten), qint64(20000));
        QCOMPARE(mahnung::summeOffen({}), qint64(0));
    }

    // A final invoice is open with what its down payments leave over; each down
    // payment is an open item of its own until it is paid.
    void schlussrechnung_data() {
        QTest::addColumn<QList<AbgelegteRechnung>>("archiv");
        QTest::addColumn<QStringList>("offen");  // "<number> <open amount>", most overdue first
        QTest::addColumn<qint64>("summe");
        const QDate frueher(2026, 1, 5);
        const QDate spaeter(2026, 2, 2);
        const QString az1 = QStringLiteral("RE-2026-0001");
        const QString az2 = QStringLiteral("RE-2026-0002");
        const QString sr = QStringLiteral("RE-2026-0003");
        const AbgelegteRechnung schluss = rechnung(sr, spaeter, 357000);

        QTest::newRow("Anzahlung bezahlt")
            << QList{anzahlung(az2, frueher, 119000, sr, true), schluss}
            << QStringList{"RE-2026-0003 2.380,00"} << qint64(238000);
        QTest::newRow("Anzahlung offen")
            << QList{anzahlung(az2, frueher, 119000, sr, false), schluss}
            << QStringList{"RE-2026-0002 1.190,00", "RE-2026-0003 2.380,00"} << qint64(357000);
        QTest::newRow("zwei Anzahlungen, eine bezahlt")
            << QList{anzahlung(az1, frueher, 59500, sr, true),
                     anzahlung(az2, frueher.addDays(1), 119000, sr, false), schluss}
            << QStringList{"RE-2026-0002 1.190,00", "RE-2026-0003 1.785,00"} << qint64(297500);
        // The archive gives the down payments back when it cancels the final
        // invoice: they are no longer deducted and the unpaid one is owed in full.
        auto storniert = schluss;
        storniert.storniertDurch = QStringLiteral("RE-2026-0004");
        auto storno = rechnung(QStringLiteral("RE-2026-0004"), spaeter.addDays(3), -238000);
        storno.typ = QStringLiteral("384");
        storno.referenzAuf = sr;
        QTest::newRow("Schlussrechnung storniert")
            << QList{anzahlung(az1, frueher, 59500, std::nullopt, true),
                     anzahlung(az2, frueher, 119000, std::nullopt, false), storniert, storno}
            << QStringList{"RE-2026-0002 1.190,00"} << qint64(119000);
        QTest::newRow("Anzahlungen decken alles")
            << QList{anzahlung(az1, frueher, 238000, sr, true),
                     anzahlung(az2, frueher, 119000, sr, true), schluss}
            << QStringList{} << qint64(0);
        // A final invoice never asks for less than nothing; the down payment
        // still counts against it.
        QTest::newRow("Anzahlungen über dem Betrag")
            << QList{anzahlung(az1, frueher, 400000, sr, false), schluss}
            << QStringList{"RE-2026-0001 4.000,00"} << qint64(400000);
    }
    void schlussrechnung() {
        QFETCH(QList<AbgelegteRechnung>, archiv);
        QFETCH(QStringList, offen);
        QFETCH(qint64, summe);
        stelleUhr(zeit(2026, 3, 20, 10));
        const auto posten = mahnung::offenePosten(archiv, zeit(2026, 3, 20, 10));
        QStringList ist;
        for (const OffenerPosten& p : posten) {
            ist << p.rechnung.nummer + QLatin1Char(' ') + mahnung::eur(p.offen);
            // Every letter asks for what is owed on that invoice, not its gross.
            for (const Mahnstufe stufe :
                 {Mahnstufe::erinnerung, Mahnstufe::ersteMahnung, Mahnstufe::zweiteMahnung}) {
                const QString text =
                    mahnung::mahntext(p, QStringLiteral("Muster GmbH"), false, stufe).text;
                QVERIFY2(text.contains(QStringLiteral("über ") + mahnung::eur(p.offen) +
                                       QStringLiteral(" EUR")),
                         qPrintable(text));
            }
        }
        QCOMPARE(ist, offen);
        QCOMPARE(mahnung::summeOffen(posten), summe);
    }

    void briefe_data() {
        QTest::addColumn<QDateTime>("jetzt");
        QTest::addColumn<int>("stufe");
        QTest::addColumn<bool>("pauschale");
        QTest::addColumn<QString>("betreff");
        QTest::addColumn<QString>("text");
        const QString gruss = QStringLiteral("\n\nMit freundlichen Grüßen\nMuster GmbH");
        const QString pauschale = QStringLiteral(
            "\n\nGemäß § 288 Abs. 5 BGB berechnen wir zusätzlich eine Pauschale von 40,00 EUR. "
            "Diese gilt nur im Geschäftsverkehr zwischen Unternehmen.");
        const QString erinnerung = QStringLiteral(
            "Guten Tag,\n\nsicher ist es nur untergegangen: Die Rechnung RE-2026-0007 vom "
            "02.03.2026 über 1.190,00 EUR war am 16.03.2026 fällig.\nEin Zahlungseingang liegt "
            "uns bisher nicht vor.\n\nBitte gleichen Sie den Betrag bis zum 30.03.2026 aus. Falls "
            "Sie\ndie Zahlung bereits veranlasst haben, betrachten Sie diese Nachricht\nals "
            "gegenstandslos.");
        QTest::newRow("Erinnerung")
            << zeit(2026, 3, 20, 10) << int(Mahnstufe::erinnerung) << false
            << QStringLiteral("Zahlungserinnerung – Rechnung RE-2026-0007") << erinnerung + gruss;
        QTest::newRow("Erinnerung nie mit Pauschale")
            << zeit(2026, 3, 20, 10) << int(Mahnstufe::erinnerung) << true
            << QStringLiteral("Zahlungserinnerung – Rechnung RE-2026-0007") << erinnerung + gruss;
        const QString erste = QStringLiteral(
            "Guten Tag,\n\ndie Rechnung RE-2026-0007 vom 02.03.2026 über 1.190,00 EUR ist seit "
            "dem 16.03.2026 fällig, also seit\n4 Tagen. Trotz unserer Erinnerung konnten wir "
            "bisher\nkeinen Zahlungseingang feststellen.\n\nWir bitten Sie, den offenen Betrag "
            "bis zum 30.03.2026 zu überweisen.\nSollte es Gründe geben, die einer Zahlung "
            "entgegenstehen, sprechen Sie\nuns bitte an — eine Lösung finden wir meist schneller "
            "als gedacht.");
        // The user may pick another stage than the computed one; T stays the item's days.
        QTest::newRow("1. Mahnung gewählt")
            << zeit(2026, 3, 20, 10) << int(Mahnstufe::ersteMahnung) << false
            << QStringLiteral("1. Mahnung – Rechnung RE-2026-0007") << erste + gruss;
        QTest::newRow("1. Mahnung mit Pauschale")
            << zeit(2026, 3, 20, 10) << int(Mahnstufe::ersteMahnung) << true
            << QStringLiteral("1. Mahnung – Rechnung RE-2026-0007") << erste + pauschale + gruss;
        const QString zweite = QStringLiteral(
            "Guten Tag,\n\ndie Rechnung RE-2026-0007 vom 02.03.2026 über 1.190,00 EUR ist seit 36 "
            "Tagen überfällig. Unsere bisherigen\nSchreiben blieben ohne Zahlungseingang.\n\nWir "
            "setzen Ihnen eine letzte Frist bis zum 28.04.2026. Nach\nfruchtlosem Ablauf behalten "
            "wir uns weitere Schritte vor.");
        QTest::newRow("2. Mahnung")
            << zeit(2026, 4, 21, 15) << int(Mahnstufe::zweiteMahnung) << false
            << QStringLiteral("2. Mahnung – Rechnung RE-2026-0007") << zweite + gruss;
        QTest::newRow("2. Mahnung mit Pauschale")
            << zeit(2026, 4, 21, 15) << int(Mahnstufe::zweiteMahnung) << true
            << QStringLiteral("2. Mahnung – Rechnung RE-2026-0007") << zweite + pauschale + gruss;
    }
    void briefe() {
        QFETCH(QDateTime, jetzt);
        QFETCH(int, stufe);
        QFETCH(bool, pauschale);
        QFETCH(QString, betreff);
        QFETCH(QString, text);
        stelleUhr(jetzt);
        const auto brief = mahnung::mahntext(postenAm(jetzt), QStringLiteral("Muster GmbH"),
                                             pauschale, Mahnstufe(stufe));
        QCOMPARE(brief.betreff, betreff);
        QCOMPARE(brief.text, text);
        // The closing mark of the program's quotes is never U+201C.
        QVERIFY(!brief.text.contains(QChar(0x201C)));
    }

    void fristen_data() {
        QTest::addColumn<QDateTime>("jetzt");
        QTest::addColumn<QDate>("zweite");
        QTest::addColumn<QDate>("andere");
        QTest::newRow("Weihnachten")
            << zeit(2026, 12, 25, 11) << QDate(2027, 1, 1) << QDate(2027, 1, 4);
        // 7 × 24 hours after 23:30 on the eve of summer time would already be the next day.
        QTest::newRow("vor Sommerzeitbeginn spät")
            << zeit(2026, 3, 28, 23, 30) << QDate(2026, 4, 4) << QDate(2026, 4, 7);
        // ... and after 00:30 on the day winter time begins, still the day before.
        QTest::newRow("Winterzeitbeginn kurz nach Mitternacht")
            << zeit(2026, 10, 25, 0, 30) << QDate(2026, 11, 1) << QDate(2026, 11, 4);
    }
    void fristen() {
        QFETCH(QDateTime, jetzt);
        QFETCH(QDate, zweite);
        QFETCH(QDate, andere);
        stelleUhr(jetzt);
        const OffenerPosten p = postenAm(jetzt);
        const auto nennt = [](const mahnung::Mahntext& m, const QDate& d) {
            return m.text.contains(QStringLiteral("bis zum ") + textform::datumDeutsch(d));
        };
        QVERIFY(nennt(mahnung::mahntext(p, QStringLiteral("X"), false, Mahnstufe::zweiteMahnung),
                      zweite));
        QVERIFY(nennt(mahnung::mahntext(p, QStringLiteral("X"), false, Mahnstufe::ersteMahnung),
                      andere));
        QVERIFY(
            nennt(mahnung::mahntext(p, QStringLiteral("X"), false, Mahnstufe::erinnerung), andere));
    }

    void texteFuerBetragUndDatum_data() {
        QTest::addColumn<qint64>("cent");
        QTest::addColumn<QString>("text");
        QTest::newRow("Beispiel") << qint64(119000) << "1.190,00";
        QTest::newRow("Cent") << qint64(5) << "0,05";
        QTest::newRow("null") << qint64(0) << "0,00";
        QTest::newRow("negativ") << qint64(-123456) << "-1.234,56";
        QTest::newRow("negativ unter einem Euro") << qint64(-5) << "-0,05";
        QTest::newRow("drei Gruppen") << qint64(123456789) << "1.234.567,89";
        QTest::newRow("genau tausend") << qint64(100000) << "1.000,00";
        QTest::newRow("kleinster Wert")
            << std::numeric_limits<qint64>::min() << "-92.233.720.368.547.758,08";
    }
    void texteFuerBetragUndDatum() {
        QFETCH(qint64, cent);
        QFETCH(QString, text);
        QCOMPARE(mahnung::eur(cent), text);
        QCOMPARE(textform::datumDeutsch(QDate(2026, 3, 2)), QStringLiteral("02.03.2026"));
        QCOMPARE(textform::datumDeutsch(QDate(987, 11, 30)), QStringLiteral("30.11.987"));
    }
};

KONTIVO_TEST_MAIN(TestMahnung)
#include "test_mahnung.moc"
