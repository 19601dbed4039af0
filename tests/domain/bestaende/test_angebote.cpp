/*
 * Drives the offer book against real files in temporary folders and checks both the returned
 * values and the bytes of angebote.json. Most tests open a book, change it, then open the same
 * folder again or read the file, so that what was saved counts and not just what is in memory.
 * Others write a hand-made file first to see how it is read: which counter results, which status,
 * or which kind of error. A draft invoice with fixed line items feeds the tests that create
 * offers, so their amounts are known in advance. The only state shared between tests is the global
 * clock, which is reset after each run.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "domain/ablage/ablage.h"
#include "domain/bestaende/angebote.h"
#include "plattform/uhr.h"
#include "testhilfe.h"

using angebote::Angebot;
using angebote::Angebotsbuch;
using angebote::Angebotsstatus;

namespace {

// JSON fixtures written with ' for ", which keeps them readable.
QByteArray js(const char* text) { return QByteArray(text).replace('\'', '"'); }

// A failed check in here only returns from this helper: the test is marked as failed, but the
// caller carries on with whatever is on disk.
void schreibe(const QString& pfad, const QByteArray& inhalt) {
    QFile f(pfad);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(inhalt), inhalt.size());
}

// Logs the error text before dropping the result, because a QVERIFY on the returned pointer could
// only report that it was null.
std::shared_ptr<Angebotsbuch> oeffne(const QString& ordner) {
    const auto o = Angebotsbuch::oeffnen(ordner);
    if (!o.ok()) qWarning() << o.fehler;
    return o.geoeffnet;
}

// Quantities are in thousandths (2500 is 2.5), prices in cents and tax rates in hundredths of a
// percent (1900 is 19 %). The two lines carry different rates, so tax has to be worked out per
// rate. Changing any figure here shifts the totals expected in anlegenSchreibtExaktesJson.
modell::Rechnung entwurf(const QDate& datum, std::optional<QString> kennung = std::nullopt) {
    modell::Partei verkaeufer;
    verkaeufer.name = QStringLiteral("Muster GmbH");
    verkaeufer.ustId = QStringLiteral("DE123456789");
    modell::Partei kaeufer;
    // The straight quote in the name is deliberate: it has to come out escaped in the file and
    // survive reading back.
    kaeufer.name = QStringLiteral("Kunde „Süd\" AG");
    kaeufer.kennung = std::move(kennung);
    return modell::Rechnung(
        verkaeufer, kaeufer,
        {modell::Position{QStringLiteral("Beratung"), 2500, QStringLiteral("HUR"), 9500, 1900,
                          QStringLiteral("S")},
         modell::Position{QStringLiteral("Buch"), 1000, QStringLiteral("C62"), 1999, 700,
                          QStringLiteral("S")}},
        datum);
}

QString datei(const QString& ordner) {
    return QDir(ordner).filePath(QStringLiteral("angebote.json"));
}

// Gives local time, with midnight as the default, which is the boundary the expiry rows are built
// around.
QDateTime zeit(int j, int m, int t, int h = 0, int min = 0, int s = 0) {
    return QDateTime(QDate(j, m, t), QTime(h, min, s));
}

}  // namespace

// Qt Test runs the private slots one by one; a slot ending in _data supplies rows to the slot of
// the same name without that ending, and the body runs once per row. Tests that touch the disk
// make their own temporary folder, so their order does not matter.
class TestAngebote : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each test function and each data row, failed ones included, so the
    // fixed clock set in ablauf cannot leak into the next run.
    void cleanup() { plattform::setzeUhr(nullptr); }

    void anlegenSchreibtExaktesJson() {
        QTemporaryDir dir;
        // Neither of these two folder levels exists yet; opening the book has to create the whole
        // path.
        const QString ordner = dir.filePath(QStringLiteral("daten/angebote"));
        const auto buch = oeffne(ordner);
        QVERIFY(buch);
        QVERIFY(QDir(ordner).exists());
        QVERIFY(buch->angebote().isEmpty());
        QCOMPARE(buch->naechsteNummer(2026), QStringLiteral("AN-2026-0001"));

        const modell::Rechnung r = entwurf(QDate(2026, 2, 15), QStringLiteral("KD-0007"));
        const auto bauplan = ablage::bauplanVon(r);
        const auto a = buch->anlegen(r, bauplan);
        QVERIFY(a.ok());
        // 2.5 h × 95.00 = 237.50 (19 %: 45.13), 1 × 19.99 (7 %: 1.40).
        QCOMPARE(a.angebot.nummer, QStringLiteral("AN-2026-0001"));
        // 23750 + 1999 = 25749 net. The 19 % tax is exactly 4512.5 cents and rounds up to 4513;
        // with 140 for the book that makes 4653, and 30402 gross.
        QCOMPARE(a.angebot.netto, qint64(25749));
        QCOMPARE(a.angebot.ust, qint64(4653));
        QCOMPARE(a.angebot.brutto, qint64(30402));
        // Thirty days after 15 February in a year with 28 February days.
        QCOMPARE(a.angebot.gueltigBis, QDate(2026, 3, 17));
        QCOMPARE(a.angebot.status, Angebotsstatus::offen);
        // Without a blueprint the key is left out.
        QVERIFY(buch->anlegen(entwurf(QDate(2025, 12, 31)), speicher::Json::object()).ok());

        // Compared byte for byte, so key order and compact form are part of the contract. Years in
        // 'stand' keep the order in which they were first used, 2026 before 2025, and are not
        // sorted. The second offer has no customer number and an empty blueprint, and both keys
        // are absent instead of being null or empty.
        const QByteArray erwartet =
            js("{'stand':{'2026':1,'2025':1},'angebote':[{'nummer':'AN-2026-0001','datum':'2026-02-"
               "15',"
               "'kunde':'Kunde „Süd\\' AG','kundennummer':'KD-0007','netto':25749,'ust':4653,"
               "'brutto':30402,'gueltigBis':'2026-03-17','status':'offen','bauplan':") +
            speicher::kompakt(bauplan) +
            js("},{'nummer':'AN-2025-0001','datum':'2025-12-31','kunde':'Kunde „Süd\\' AG',"
               "'netto':25749,'ust':4653,'brutto':30402,'gueltigBis':'2026-01-30','status':'offen'}"
               "]}");
        QCOMPARE(testhilfe::lies(datei(ordner)), erwartet);
        // No temporary file may be left beside the target once saving is done.
        QVERIFY(!QFile::exists(datei(ordner) + QStringLiteral(".tmp")));

        const auto wieder = oeffne(ordner);
        QVERIFY(wieder);
        QCOMPARE(wieder->angebote(), buch->angebote());
        // A blueprint key absent from the file reads back as an empty object, so the offer equals
        // the one created in memory.
        QCOMPARE(wieder->angebote().at(1).bauplan, speicher::Json::object());
        // The stored blueprint still makes the invoice of the offer.
        const modell::Rechnung zurueck =
            ablage::rechnungAusBauplanDaten(wieder->angebote().first().bauplan);
        QCOMPARE(zurueck.bruttoCent(), qint64(30402));
        QCOMPARE(zurueck.kaeufer.name, r.kaeufer.name);
    }

    void gueltigkeit_data() {
        QTest::addColumn<QDate>("datum");
        QTest::addColumn<QDate>("gueltigBis");
        // Each row expects exactly 30 calendar days. For the leap year, 30 January plus 30 days is
        // 29 February; in a common year it would be 1 March.
        QTest::newRow("über das Monatsende") << QDate(2026, 2, 15) << QDate(2026, 3, 17);
        QTest::newRow("über das Jahresende") << QDate(2026, 12, 31) << QDate(2027, 1, 30);
        QTest::newRow("Schaltjahr") << QDate(2024, 1, 30) << QDate(2024, 2, 29);
        QTest::newRow("Sommerzeitbeginn") << QDate(2026, 3, 1) << QDate(2026, 3, 31);
    }
    void gueltigkeit() {
        QFETCH(QDate, datum);
        QFETCH(QDate, gueltigBis);
        QTemporaryDir dir;
        const auto buch = oeffne(dir.path());
        QCOMPARE(buch->anlegen(entwurf(datum), {}).angebot.gueltigBis, gueltigBis);
    }

    void ablauf_data() {
        QTest::addColumn<QDateTime>("jetzt");
        // Carried as int, a type Qt Test can already store and print in a column; ablauf casts it
        // back to the enum.
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("abgelaufen");
        const int offen = int(Angebotsstatus::offen);
        // All rows use an offer valid until 15 March 2026. The comparison is strict and against
        // midnight at the start of that day: at 00:00:00 the offer still stands, at 00:00:01 it
        // has expired.
        QTest::newRow("Vortag spät") << zeit(2026, 3, 14, 23, 59, 59) << offen << false;
        QTest::newRow("genau Mitternacht") << zeit(2026, 3, 15) << offen << false;
        QTest::newRow("erste Sekunde des letzten Tages")
            << zeit(2026, 3, 15, 0, 0, 1) << offen << true;
        QTest::newRow("später") << zeit(2026, 6, 1, 12) << offen << true;
        // Only open offers can expire; once rejected or accepted, the date no longer matters, even
        // many months later.
        QTest::newRow("abgelehnt läuft nie ab")
            << zeit(2027, 1, 1) << int(Angebotsstatus::abgelehnt) << false;
        QTest::newRow("angenommen läuft nie ab")
            << zeit(2027, 1, 1) << int(Angebotsstatus::angenommen) << false;
    }
    void ablauf() {
        QFETCH(QDateTime, jetzt);
        QFETCH(int, status);
        QFETCH(bool, abgelaufen);
        Angebot a;
        a.status = Angebotsstatus(status);
        a.gueltigBis = QDate(2026, 3, 15);
        QCOMPARE(a.abgelaufen(jetzt), abgelaufen);
        // The getter without argument asks the clock.
        plattform::setzeUhr(std::make_shared<plattform::FesteUhr>(jetzt));
        QCOMPARE(a.abgelaufen(), abgelaufen);
    }

    void zaehlerJeJahrAusDenNummern_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("jahr");
        QTest::addColumn<QString>("naechste");
        QTest::addColumn<QByteArray>("standDanach");
        // 'stand' lags behind the numbers for 2026 (2 against 5) and lacks 2025 altogether. The
        // counter for a year is the higher of the stored value and the highest number found among
        // its offers.
        const QByteArray zwei =
            js("{'stand':{'2026':2},'angebote':[{'nummer':'AN-2026-0005',"
               "'datum':'2026-01-05','kunde':'K','netto':0,'ust':0,'brutto':0,"
               "'gueltigBis':'2026-02-04'},{'nummer':'AN-2025-0003',"
               "'datum':'2025-01-05','kunde':'K','netto':0,'ust':0,'brutto':0,"
               "'gueltigBis':'2025-02-04'}]}");
        QTest::newRow("Nummer über stand")
            << zwei << 2026 << "AN-2026-0006" << js("{'2026':6,'2025':3}");
        // Creating an offer for 2025 also writes 2026 as 5, not 2: all counters are raised on
        // loading, not just the one being used.
        QTest::newRow("Jahr nur aus Nummern")
            << zwei << 2025 << "AN-2025-0004" << js("{'2026':5,'2025':4}");
        // This file has no 'angebote' key at all, which counts as an empty list and not as an
        // error.
        QTest::newRow("neues Jahr beginnt bei 1")
            << js("{'stand':{'2026':42}}") << 2027 << "AN-2027-0001" << js("{'2026':42,'2027':1}");
        // A two-digit year and a five-digit running number with leading zeros. Such offers still
        // load, but their 9 does not raise the counter, so 2026 continues from the stored 1.
        const QByteArray fremd =
            js("{'stand':{'2026':1},'angebote':[{'nummer':'AN-26-0009',"
               "'datum':'2026-01-05','kunde':'K','netto':0,'ust':0,'brutto':0,"
               "'gueltigBis':'2026-02-04'},{'nummer':'AN-2026-00009',"
               "'datum':'2026-01-05','kunde':'K','netto':0,'ust':0,'brutto':0,"
               "'gueltigBis':'2026-02-04'}]}");
        QTest::newRow("andere Formen zählen nicht")
            << fremd << 2026 << "AN-2026-0002" << js("{'2026':2}");
    }
    void zaehlerJeJahrAusDenNummern() {
        QFETCH(QByteArray, json);
        QFETCH(int, jahr);
        QFETCH(QString, naechste);
        QFETCH(QByteArray, standDanach);
        QTemporaryDir dir;
        schreibe(datei(dir.path()), json);
        const auto buch = oeffne(dir.path());
        QVERIFY(buch);
        QCOMPARE(buch->naechsteNummer(jahr), naechste);
        QCOMPARE(buch->naechsteNummer(jahr), naechste);  // asking uses nothing up
        // The year in the number comes from the invoice date, not from the clock, so the row's
        // year goes into the draft.
        QCOMPARE(buch->anlegen(entwurf(QDate(jahr, 4, 1)), {}).angebot.nummer, naechste);
        const QByteArray inhalt = testhilfe::lies(datei(dir.path()));
        // The trailing comma makes this match the complete 'stand' object, so an extra year would
        // fail the test as well.
        QVERIFY2(inhalt.startsWith(js("{'stand':") + standDanach + ","), inhalt.constData());
    }

    void geloeschteNummerKommtNichtWieder() {
        QTemporaryDir dir;
        const auto buch = oeffne(dir.path());
        QVERIFY(buch->anlegen(entwurf(QDate(2026, 5, 1)), {}).ok());
        QVERIFY(buch->anlegen(entwurf(QDate(2026, 5, 2)), {}).ok());
        // The result is false when there is no error to report, hence the negation here and in the
        // status calls.
        QVERIFY(!buch->loeschen(QStringLiteral("AN-2026-0002")));
        QCOMPARE(buch->angebote().size(), 1);
        QCOMPARE(buch->anlegen(entwurf(QDate(2026, 5, 3)), {}).angebot.nummer,
                 QStringLiteral("AN-2026-0003"));
        QVERIFY(!buch->loeschen(QStringLiteral("AN-2026-0003")));
        QVERIFY(!buch->loeschen(QStringLiteral("AN-2026-0001")));
        QVERIFY(buch->angebote().isEmpty());
        // With no offers left, the counter can only come from 'stand' in the file: three numbers
        // were issued, so the fourth is next.
        const auto wieder = oeffne(dir.path());
        QCOMPARE(wieder->naechsteNummer(2026), QStringLiteral("AN-2026-0004"));
    }

    void statusWechsel() {
        QTemporaryDir dir;
        const auto buch = oeffne(dir.path());
        QVERIFY(buch->anlegen(entwurf(QDate(2026, 5, 1)), {}).ok());
        QVERIFY(buch->anlegen(entwurf(QDate(2026, 5, 2)), {}).ok());

        // Unknown numbers write nothing: a removed file does not come back.
        QVERIFY(QFile::remove(datei(dir.path())));
        QVERIFY(!buch->setzeStatus(QStringLiteral("AN-2026-0009")));
        QVERIFY(!buch->vermerkeRechnung(QStringLiteral("AN-2026-0009"), QStringLiteral("RE-1")));
        QVERIFY(!QFile::exists(datei(dir.path())));

        // Called without a status, setzeStatus rejects the offer. This is also the first real
        // change since the file was removed, so the whole book has to be written again from
        // memory, both offers included.
        QVERIFY(!buch->setzeStatus(QStringLiteral("AN-2026-0001")));
        // Noting an invoice also sets the status to accepted, without a separate call.
        QVERIFY(!buch->vermerkeRechnung(QStringLiteral("AN-2026-0002"),
                                        QStringLiteral("RE-2026-0042")));
        const auto wieder = oeffne(dir.path());
        QCOMPARE(wieder->angebote().at(0).status, Angebotsstatus::abgelehnt);
        QVERIFY(!wieder->angebote().at(0).wurdeRechnung);
        QCOMPARE(wieder->angebote().at(1).status, Angebotsstatus::angenommen);
        QCOMPARE(*wieder->angebote().at(1).wurdeRechnung, QStringLiteral("RE-2026-0042"));
        // The closing brace in the search text pins the invoice number as the last key of the
        // offer, directly after the status.
        QVERIFY(testhilfe::lies(datei(dir.path()))
                    .contains(js("'status':'angenommen','wurdeRechnung':'RE-2026-0042'}")));

        // A copy keeps the invoice number unless a new one is given.
        const Angebot a = wieder->angebote().at(1).kopie(Angebotsstatus::abgelehnt);
        QCOMPARE(a.status, Angebotsstatus::abgelehnt);
        QCOMPARE(*a.wurdeRechnung, QStringLiteral("RE-2026-0042"));
        QCOMPARE(*a.kopie(Angebotsstatus::offen, QStringLiteral("RE-9")).wurdeRechnung,
                 QStringLiteral("RE-9"));
    }

    void statusLesen_data() {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<int>("erwartet");
        // The fragments begin with a comma because statusLesen splices them in just before the
        // closing brace of an otherwise complete offer.
        QTest::newRow("offen") << js(",'status':'offen'") << int(Angebotsstatus::offen);
        QTest::newRow("abgelehnt") << js(",'status':'abgelehnt'") << int(Angebotsstatus::abgelehnt);
        QTest::newRow("angenommen")
            << js(",'status':'angenommen'") << int(Angebotsstatus::angenommen);
        // An unknown or absent status falls back to open and does not reject the offer, unlike the
        // faults in kaputteDateiScheitert.
        QTest::newRow("unbekannt") << js(",'status':'verloren'") << int(Angebotsstatus::offen);
        QTest::newRow("fehlt") << QByteArray() << int(Angebotsstatus::offen);
    }
    void statusLesen() {
        QFETCH(QByteArray, status);
        QFETCH(int, erwartet);
        const QByteArray json = js("{'nummer':'AN-2026-0001','datum':'2026-01-05','kunde':'K',"
                                   "'netto':1,'ust':2,'brutto':3,'gueltigBis':'2026-02-04'") +
                                status + "}";
        QCOMPARE(int(Angebot::vonJson(speicher::leseObjekt(json)).status), erwartet);
    }

    void kaputteDateiScheitert_data() {
        QTest::addColumn<QByteArray>("json");
        // Wraps one offer in a file without 'stand', which is allowed, so a failure can only stem
        // from the offer itself.
        const auto mit = [](const char* angebot) {
            return js("{'angebote':[") + js(angebot) + "]}";
        };
        QTest::newRow("kein JSON") << QByteArray("{\"stand\":{");
        QTest::newRow("Jahr kein Text einer Zahl") << js("{'stand':{'zwanzig':1}}");
        QTest::newRow("Zähler als Text") << js("{'stand':{'2026':'3'}}");
        QTest::newRow("Zähler gebrochen") << js("{'stand':{'2026':1.5}}");
        QTest::newRow("stand als Liste") << js("{'stand':[1]}");
        QTest::newRow("Zähler negativ") << js("{'stand':{'2026':-1}}");
        // The largest signed 64-bit value is a valid integer, but no next number could follow it,
        // so it is already refused on opening. The next row does not fit a signed 64-bit integer
        // at all.
        QTest::newRow("Zähler an der Grenze") << js("{'stand':{'2026':9223372036854775807}}");
        QTest::newRow("Zähler über der Grenze") << js("{'stand':{'2026':18446744073709551615}}");
        QTest::newRow("ohne Nummer")
            << mit("{'datum':'2026-01-05','kunde':'K','netto':0,'ust':0,"
                   "'brutto':0,'gueltigBis':'2026-02-04'}");
        QTest::newRow("ohne Kunde")
            << mit("{'nummer':'AN-2026-0001','datum':'2026-01-05','netto':0,"
                   "'ust':0,'brutto':0,'gueltigBis':'2026-02-04'}");
        // Amounts are whole cents; a fraction is an error and is not rounded.
        QTest::newRow("Betrag gebrochen")
            << mit("{'nummer':'AN-2026-0001','datum':'2026-01-05','kunde':'K','netto':1.5,'ust':0,"
                   "'brutto':0,'gueltigBis':'2026-02-04'}");
        // Well-formed text, but 30 February does not exist, so the calendar is checked as well as
        // the pattern.
        QTest::newRow("kein Datum")
            << mit("{'nummer':'AN-2026-0001','datum':'2026-02-30','kunde':'K','netto':0,'ust':0,"
                   "'brutto':0,'gueltigBis':'2026-02-04'}");
        QTest::newRow("Bauplan als Liste")
            << mit("{'nummer':'AN-2026-0001','datum':'2026-01-05','kunde':'K','netto':0,'ust':0,"
                   "'brutto':0,'gueltigBis':'2026-02-04','bauplan':[]}");
    }
    // The book is read offer by offer, but what it means and which fault is
    // named is what reading the whole tree gives: "stand" before the offers, and
    // of a list given twice the last; a blueprint comes back whole.
    void wieDerGanzeBaum() {
        QTemporaryDir dir;
        const auto angebot = [](const char* nummer, const char* bauplan) {
            return js("{'nummer':'") + nummer +
                   js("','datum':'2026-01-05','kunde':'K','netto':0,'ust':0,'brutto':0,"
                      "'gueltigBis':'2026-02-04','bauplan':") +
                   js(bauplan) + "}";
        };
        // Two faults in one file: the counter is text and the offer has no number. The message has
        // to name 'stand'.
        schreibe(datei(dir.path()), js("{'stand':{'2026':'3'},'angebote':[{'kunde':'K'}]}"));
        const auto beide = Angebotsbuch::oeffnen(dir.path());
        QVERIFY(!beide.ok());
        QVERIFY2(beide.fehler.contains(QStringLiteral("stand")), qPrintable(beide.fehler));

        // The counter sits between two 'angebote' lists. Only the offer of the second list may
        // remain, and the next number is 3, from the higher of the stored 1 and the 2 in that
        // offer. The nested list and the null in the blueprint show that nothing inside it is
        // dropped.
        schreibe(datei(dir.path()),
                 js("{'angebote':[") + angebot("AN-2026-0001", "{}") +
                     js("],'stand':{'2026':1},'angebote':[") +
                     angebot("AN-2026-0002", "{'positionen':[{'bez':'a','menge':1}],'x':null}") +
                     "]}");
        const auto zweimal = oeffne(dir.path());
        QVERIFY(zweimal);
        QCOMPARE(zweimal->angebote().size(), 1);
        QCOMPARE(zweimal->angebote().first().nummer, QStringLiteral("AN-2026-0002"));
        QCOMPARE(zweimal->angebote().first().bauplan,
                 speicher::leseObjekt(js("{'positionen':[{'bez':'a','menge':1}],'x':null}")));
        QCOMPARE(zweimal->naechsteNummer(2026), QStringLiteral("AN-2026-0003"));
    }

    void kaputteDateiScheitert() {
        QFETCH(QByteArray, json);
        QTemporaryDir dir;
        schreibe(datei(dir.path()), json);
        // Opened directly and not through oeffne, since the kind of error is needed here.
        const auto o = Angebotsbuch::oeffnen(dir.path());
        QVERIFY(!o.ok());
        // The kind matters as well as the failure: each row must be reported as bad content and
        // not as some other trouble with opening.
        QCOMPARE(o.art, speicher::Oeffnungsfehler::inhaltFehlerhaft);
    }
};

// As the Q_OBJECT class is defined in a .cpp file, the moc output has to be included after it;
// without that include its meta-object code would be missing at link time.
KONTIVO_TEST_MAIN(TestAngebote)
#include "test_angebote.moc"
