#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <ctime>

#include "beispiele.h"
#include "domain/ablage/ablage.h"
#include "domain/bestaende/dauerrechnung.h"
#include "plattform/uhr.h"
#include "testhilfe.h"

using dauerrechnung::Dauerrechnung;
using dauerrechnung::Dauerrechnungen;
using dauerrechnung::Intervall;

namespace {

// JSON fixtures written with ' for ", which keeps them readable.
QByteArray js(const char* text) { return QByteArray(text).replace('\'', '"'); }

void schreibe(const QString& pfad, const QByteArray& inhalt) {
    QFile f(pfad);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(inhalt), inhalt.size());
}

QDateTime zeit(int j, int m, int t, int h = 0, int min = 0) {
    return QDateTime(QDate(j, m, t), QTime(h, min));
}

void stelleUhr(const QDateTime& t) {
    plattform::setzeUhr(std::make_shared<plattform::FesteUhr>(t));
}

// A monthly maintenance contract: 1 × 250.00 € plus 19 % VAT.
modell::Rechnung entwurf() {
    modell::Rechnung r(beispiel::verkaeufer(), beispiel::kaeufer(),
                       {modell::Position{QStringLiteral("Wartung"), 1000, QStringLiteral("MON"),
                                         25000, 1900, QStringLiteral("S")}},
                       QDate(2026, 1, 31));
    r.iban = QStringLiteral("DE02120300000000202051");
    return r;
}

std::shared_ptr<Dauerrechnungen> oeffne(const QString& ordner) {
    const auto o = Dauerrechnungen::oeffnen(ordner);
    if (!o.ok()) qWarning() << o.fehler;
    return o.geoeffnet;
}

std::shared_ptr<ablage::Ablage> oeffneAblage(const QString& ordner) {
    const auto o = ablage::Ablage::oeffnen(ordner);
    if (!o.ok()) qWarning() << o.fehler;
    return o.geoeffnet;
}

QString datei(const QString& ordner) { return QDir(ordner).filePath(QStringLiteral("dauer.json")); }

QByteArray zwischen(const QByteArray& xml, const QByteArray& element) {
    const QByteArray auf = "<" + element + ">";
    const qsizetype a = xml.indexOf(auf);
    if (a < 0) return {};
    const qsizetype e = xml.indexOf("</" + element + ">", a);
    return xml.mid(a + auf.size(), e - a - auf.size());
}

}  // namespace

class TestDauerrechnung : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        qputenv("TZ", "Europe/Berlin");
        tzset();
        QCOMPARE(zeit(2026, 3, 30, 12).offsetFromUtc(), 7200);
    }
    void cleanup() { plattform::setzeUhr(nullptr); }

    void monateAddieren_data() {
        QTest::addColumn<QDate>("datum");
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QDate>("ergebnis");
        QTest::newRow("31.1. + 1") << QDate(2026, 1, 31) << qint64(1) << QDate(2026, 2, 28);
        QTest::newRow("31.1. + 1 im Schaltjahr")
            << QDate(2024, 1, 31) << qint64(1) << QDate(2024, 2, 29);
        QTest::newRow("29.2. + 12") << QDate(2024, 2, 29) << qint64(12) << QDate(2025, 2, 28);
        QTest::newRow("29.2. + 48") << QDate(2024, 2, 29) << qint64(48) << QDate(2028, 2, 29);
        QTest::newRow("über das Jahresende")
            << QDate(2025, 11, 30) << qint64(3) << QDate(2026, 2, 28);
        QTest::newRow("rückwärts") << QDate(2026, 3, 31) << qint64(-1) << QDate(2026, 2, 28);
        QTest::newRow("rückwärts über Jahre")
            << QDate(2026, 1, 15) << qint64(-13) << QDate(2024, 12, 15);
        QTest::newRow("null") << QDate(2026, 5, 17) << qint64(0) << QDate(2026, 5, 17);
        QTest::newRow("Überlauf") << QDate(2026, 5, 17) << std::numeric_limits<qint64>::max()
                                  << QDate();
    }
    void monateAddieren() {
        QFETCH(QDate, datum);
        QFETCH(qint64, n);
        QFETCH(QDate, ergebnis);
        QCOMPARE(dauerrechnung::addMonate(datum, n), ergebnis);
    }

    void tageImMonat() {
        QCOMPARE(dauerrechnung::tageImMonat(2024, 2), 29);
        QCOMPARE(dauerrechnung::tageImMonat(2026, 2), 28);
        QCOMPARE(dauerrechnung::tageImMonat(2100, 2), 28);
        QCOMPARE(dauerrechnung::tageImMonat(2000, 2), 29);
        QCOMPARE(dauerrechnung::tageImMonat(2026, 4), 30);
        QCOMPARE(dauerrechnung::tageImMonat(2026, 12), 31);
    }

    void perioden_data() {
        QTest::addColumn<int>("intervall");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<qint64>("index");
        QTest::addColumn<QDate>("von");
        QTest::addColumn<QDate>("bis");
        const int monat = int(Intervall::monatlich);
        const QDate s(2026, 1, 31);
        QTest::newRow("31. Periode 0")
            << monat << s << qint64(0) << QDate(2026, 1, 31) << QDate(2026, 2, 27);
        QTest::newRow("31. Periode 1")
            << monat << s << qint64(1) << QDate(2026, 2, 28) << QDate(2026, 3, 30);
        QTest::newRow("31. Periode 2")
            << monat << s << qint64(2) << QDate(2026, 3, 31) << QDate(2026, 4, 29);
        QTest::newRow("31. Periode 3")
            << monat << s << qint64(3) << QDate(2026, 4, 30) << QDate(2026, 5, 30);
        QTest::newRow("31. Periode 4")
            << monat << s << qint64(4) << QDate(2026, 5, 31) << QDate(2026, 6, 29);
        QTest::newRow("31. im Schaltjahr")
            << monat << QDate(2024, 1, 31) << qint64(1) << QDate(2024, 2, 29) << QDate(2024, 3, 30);
        const int quartal = int(Intervall::quartalsweise);
        QTest::newRow("Quartal 0") << quartal << QDate(2025, 11, 30) << qint64(0)
                                   << QDate(2025, 11, 30) << QDate(2026, 2, 27);
        QTest::newRow("Quartal 1") << quartal << QDate(2025, 11, 30) << qint64(1)
                                   << QDate(2026, 2, 28) << QDate(2026, 5, 29);
        const int jahr = int(Intervall::jaehrlich);
        QTest::newRow("29.2. Jahr 0")
            << jahr << QDate(2024, 2, 29) << qint64(0) << QDate(2024, 2, 29) << QDate(2025, 2, 27);
        QTest::newRow("29.2. Jahr 1")
            << jahr << QDate(2024, 2, 29) << qint64(1) << QDate(2025, 2, 28) << QDate(2026, 2, 27);
        QTest::newRow("29.2. Jahr 4")
            << jahr << QDate(2024, 2, 29) << qint64(4) << QDate(2028, 2, 29) << QDate(2029, 2, 27);
    }
    void perioden() {
        QFETCH(int, intervall);
        QFETCH(QDate, start);
        QFETCH(qint64, index);
        QFETCH(QDate, von);
        QFETCH(QDate, bis);
        Dauerrechnung d;
        d.intervall = Intervall(intervall);
        d.start = start;
        QCOMPARE(d.periodeVon(index), von);
        QCOMPARE(d.periodeBis(index), bis);
        // Without gap or overlap.
        QCOMPARE(d.periodeVon(index + 1), bis.addDays(1));
    }

    void anlegenSchreibtExaktesJson() {
        QTemporaryDir dir;
        const QString ordner = dir.filePath(QStringLiteral("daten/dauer"));
        const auto store = oeffne(ordner);
        QVERIFY(store);
        QVERIFY(QDir(ordner).exists());
        const modell::Rechnung r = entwurf();
        const auto a = store->anlegen(Intervall::jaehrlich, QDate(2026, 1, 31),
                                      QStringLiteral("Kunde AG · jährlich"), r);
        QVERIFY(a.ok());
        QCOMPARE(a.vorlage.id, QStringLiteral("DA-0001"));
        QCOMPARE(a.vorlage.laufIndex, qint64(0));
        QVERIFY(a.vorlage.aktiv);
        QCOMPARE(
            testhilfe::lies(datei(ordner)),
            js("{'stand':1,'vorlagen':[{'id':'DA-0001','titel':'Kunde AG · jährlich',"
               "'kundennummer':'KD-0001','kundeName':'Kunde AG','bauplan':") +
                speicher::kompakt(ablage::bauplanVon(r)) +
                js(",'intervall':'jaehrlich','start':'2026-01-31','laufIndex':0,'aktiv':true}]}"));
        QVERIFY(!QFile::exists(datei(ordner) + QStringLiteral(".tmp")));
        QCOMPARE(oeffne(ordner)->vorlagen(), store->vorlagen());
        QCOMPARE(dauerrechnung::bezeichnung(Intervall::jaehrlich), QStringLiteral("jährlich"));
    }

    void faelligkeit_data() {
        QTest::addColumn<QByteArray>("vorlage");
        QTest::addColumn<QDateTime>("zeitpunkt");
        QTest::addColumn<bool>("faellig");
        // Starts on the day summer time begins.
        const QByteArray monat =
            js("{'id':'DA-0001','titel':'t','kundeName':'K','bauplan':{},'intervall':'monatlich',"
               "'start':'2026-03-29'");
        QTest::newRow("Vortag 23:59") << monat + "}" << zeit(2026, 3, 28, 23, 59) << false;
        QTest::newRow("ab 00:00 des ersten Tages") << monat + "}" << zeit(2026, 3, 29) << true;
        QTest::newRow("nach Periode 0 erst mit Periode 1")
            << monat + js(",'laufIndex':1}") << zeit(2026, 4, 28, 23, 59) << false;
        QTest::newRow("Periode 1 beginnt")
            << monat + js(",'laufIndex':1}") << zeit(2026, 4, 29) << true;
        QTest::newRow("mehrere Perioden zurück")
            << monat + js(",'laufIndex':1}") << zeit(2027, 1, 1) << true;
        QTest::newRow("inaktiv nie") << monat + js(",'aktiv':false}") << zeit(2030, 1, 1) << false;
        QTest::newRow("null heißt aktiv und Periode 0")
            << monat + js(",'laufIndex':null,'aktiv':null}") << zeit(2026, 3, 29) << true;
    }
    void faelligkeit() {
        QFETCH(QByteArray, vorlage);
        QFETCH(QDateTime, zeitpunkt);
        QFETCH(bool, faellig);
        QTemporaryDir dir;
        schreibe(datei(dir.path()), js("{'stand':1,'vorlagen':[") + vorlage + "]}");
        const auto store = oeffne(dir.path());
        QVERIFY(store);
        const auto liste = store->faellige(zeitpunkt);
        QCOMPARE(liste.size(), faellig ? 1 : 0);
        if (faellig) QCOMPARE(liste.first(), store->vorlagen().first());
    }

    void stelleFaelligeAusInEineEchteAblage() {
        QTemporaryDir dir;
        const auto store = oeffne(dir.filePath(QStringLiteral("dauer")));
        const auto archiv = oeffneAblage(dir.filePath(QStringLiteral("ausgang")));
        QVERIFY(store && archiv);
        QVERIFY(store
                    ->anlegen(Intervall::monatlich, QDate(2026, 1, 31),
                              QStringLiteral("Kunde AG · monatlich"), entwurf())
                    .ok());
        QVERIFY(store
                    ->anlegen(Intervall::quartalsweise, QDate(2026, 6, 1), QStringLiteral("später"),
                              entwurf())
                    .ok());

        stelleUhr(zeit(2026, 2, 2, 10));
        auto faellig = store->faellige(plattform::uhr().jetzt());
        QCOMPARE(faellig.size(), 1);
        const auto erste = store->stelleFaelligeAus(faellig.first(), *archiv);
        QVERIFY2(erste.ok(), qPrintable(erste.fehler.value_or(QString())));
        QCOMPARE(zwischen(erste.xml, "cbc:IssueDate"), QByteArray("2026-02-02"));
        QCOMPARE(zwischen(erste.xml, "cbc:StartDate"), QByteArray("2026-01-31"));
        QCOMPARE(zwischen(erste.xml, "cbc:EndDate"), QByteArray("2026-02-27"));
        QCOMPARE(archiv->rechnungen().size(), 1);
        const ablage::AbgelegteRechnung& satz = archiv->rechnungen().first();
        QCOMPARE(satz.datum, QDate(2026, 2, 2));
        QCOMPARE(satz.brutto, qint64(29750));
        QCOMPARE(satz.kundennummer, std::optional<QString>(QStringLiteral("KD-0001")));
        QCOMPARE(testhilfe::lies(archiv->belegOrdner() + QLatin1Char('/') + satz.datei), erste.xml);

        QCOMPARE(store->vorlagen().first().laufIndex, qint64(1));
        QCOMPARE(store->vorlagen().at(1).laufIndex, qint64(0));
        QCOMPARE(oeffne(store->ordner())->vorlagen(), store->vorlagen());
        QVERIFY(store->faellige(zeit(2026, 2, 27, 23, 59)).isEmpty());

        // Two periods behind: due again after each issuing until it has caught up.
        stelleUhr(zeit(2026, 4, 1, 8));
        faellig = store->faellige(plattform::uhr().jetzt());
        QCOMPARE(faellig.size(), 1);
        const auto zweite = store->stelleFaelligeAus(faellig.first(), *archiv);
        QVERIFY(zweite.ok());
        QCOMPARE(zwischen(zweite.xml, "cbc:StartDate"), QByteArray("2026-02-28"));
        QCOMPARE(zwischen(zweite.xml, "cbc:EndDate"), QByteArray("2026-03-30"));
        faellig = store->faellige(plattform::uhr().jetzt());
        QCOMPARE(faellig.size(), 1);
        const auto dritte = store->stelleFaelligeAus(faellig.first(), *archiv);
        QCOMPARE(zwischen(dritte.xml, "cbc:StartDate"), QByteArray("2026-03-31"));
        QVERIFY(store->faellige(plattform::uhr().jetzt()).isEmpty());
        QCOMPARE(archiv->rechnungen().size(), 3);
        QCOMPARE(store->vorlagen().first().laufIndex, qint64(3));
    }

    void vorlageOhnePflichtangabenBleibtFaellig() {
        // A template made before issuing asked for the buyer's e-mail: its period
        // draws no number, the archive and the template stay as they were.
        QTemporaryDir dir;
        const auto store = oeffne(dir.filePath(QStringLiteral("dauer")));
        const auto archiv = oeffneAblage(dir.filePath(QStringLiteral("ausgang")));
        modell::Rechnung alt = entwurf();
        alt.kaeufer.email.reset();
        QVERIFY(store
                    ->anlegen(Intervall::monatlich, QDate(2026, 1, 31),
                              QStringLiteral("Kunde AG · monatlich"), alt)
                    .ok());
        const QByteArray vorher = testhilfe::lies(datei(store->ordner()));
        stelleUhr(zeit(2026, 2, 2, 10));
        const auto e = store->stelleFaelligeAus(store->vorlagen().first(), *archiv);
        QCOMPARE(e.fehler.value_or(QString()),
                 QStringLiteral("Der Dauerrechnung „Kunde AG · monatlich\" fehlen Angaben, die die "
                                "E-Rechnung verlangt: E-Mail-Adresse des Kunden. Es wurde keine "
                                "Nummer vergeben. Bitte die Rechnung unter „Erstellen\" mit diesen "
                                "Angaben ausstellen."));
        QVERIFY(e.xml.isEmpty());
        QVERIFY(archiv->rechnungen().isEmpty());
        QVERIFY(archiv->nummernkreis().stand().isEmpty());
        QVERIFY(!QFile::exists(archiv->index()));
        QCOMPARE(store->vorlagen().first().laufIndex, qint64(0));
        QCOMPARE(testhilfe::lies(datei(store->ordner())), vorher);
        QCOMPARE(store->faellige(plattform::uhr().jetzt()).size(), 1);
    }

    void fehlschlagLaesstDieVorlageStehen() {
        QTemporaryDir dir;
        const auto store = oeffne(dir.filePath(QStringLiteral("dauer")));
        const auto archiv = oeffneAblage(dir.filePath(QStringLiteral("ausgang")));
        QVERIFY(
            store->anlegen(Intervall::monatlich, QDate(2026, 1, 31), QStringLiteral("t"), entwurf())
                .ok());
        const QByteArray vorher = testhilfe::lies(datei(store->ordner()));
        stelleUhr(zeit(2026, 2, 2, 10));

        // The number the archive draws is taken by a file that appeared meanwhile.
        const QString belegt = archiv->belegOrdner() + QStringLiteral("/RE-2026-0001.xml");
        schreibe(belegt, "fremd");
        QVERIFY_THROWS_EXCEPTION(modell::FestschreibungsFehler,
                                 store->stelleFaelligeAus(store->vorlagen().first(), *archiv));
        QCOMPARE(store->vorlagen().first().laufIndex, qint64(0));
        QCOMPARE(testhilfe::lies(datei(store->ordner())), vorher);
        QCOMPARE(testhilfe::lies(belegt), QByteArray("fremd"));

        // A template whose blueprint cannot be read issues nothing.
        Dauerrechnung kaputt = store->vorlagen().first();
        kaputt.bauplan = speicher::Json::object();
        const auto e = store->stelleFaelligeAus(kaputt, *archiv);
        QVERIFY(!e.ok());
        QVERIFY(e.xml.isEmpty());
        QVERIFY(
            e.fehler->startsWith(QStringLiteral("Die Dauerrechnung DA-0001 lässt sich nicht "
                                                "ausstellen, ihr Bauplan ist nicht lesbar: ")));
        QVERIFY(archiv->rechnungen().isEmpty());
        QCOMPARE(store->vorlagen().first().laufIndex, qint64(0));
        QCOMPARE(testhilfe::lies(datei(store->ordner())), vorher);

        // Once the way is clear the same period is issued.
        const auto gut = store->stelleFaelligeAus(store->vorlagen().first(), *archiv);
        QVERIFY(gut.ok());
        QCOMPARE(zwischen(gut.xml, "cbc:StartDate"), QByteArray("2026-01-31"));
        QCOMPARE(store->vorlagen().first().laufIndex, qint64(1));
    }

    void zaehlerNurAusStand_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("naechste");
        const QByteArray vorlage =
            js("{'id':'DA-0007','titel':'t','kundeName':'K','bauplan':{},"
               "'intervall':'monatlich','start':'2026-01-01'}");
        QTest::newRow("stand zählt") << js("{'stand':9,'vorlagen':[") + vorlage + "]}"
                                     << "DA-0010";
        QTest::newRow("Ids zählen nicht") << js("{'stand':2,'vorlagen':[") + vorlage + "]}"
                                          << "DA-0003";
        QTest::newRow("ohne stand") << js("{}") << "DA-0001";
    }
    void zaehlerNurAusStand() {
        QFETCH(QByteArray, json);
        QFETCH(QString, naechste);
        QTemporaryDir dir;
        schreibe(datei(dir.path()), json);
        const auto store = oeffne(dir.path());
        QVERIFY(store);
        QCOMPARE(
            store->anlegen(Intervall::monatlich, QDate(2026, 1, 1), QStringLiteral("x"), entwurf())
                .vorlage.id,
            naechste);
    }

    void kaputteDateiScheitert_data() {
        QTest::addColumn<QByteArray>("json");
        const auto mit = [](const char* rest) {
            return js("{'vorlagen':[{'id':'DA-0001','titel':'t','kundeName':'K'") + js(rest) +
                   "}]}";
        };
        QTest::newRow("kein JSON") << QByteArray("{\"vorlagen\":[");
        QTest::newRow("wöchentlich")
            << mit(",'bauplan':{},'intervall':'woechentlich','start':'2026-01-01'");
        QTest::newRow("Bezeichnung statt Name")
            << mit(",'bauplan':{},'intervall':'jährlich','start':'2026-01-01'");
        QTest::newRow("ohne Bauplan") << mit(",'intervall':'monatlich','start':'2026-01-01'");
        QTest::newRow("Bauplan als Text")
            << mit(",'bauplan':'x','intervall':'monatlich','start':'2026-01-01'");
        QTest::newRow("kein Datum")
            << mit(",'bauplan':{},'intervall':'monatlich','start':'2026-02-30'");
        QTest::newRow("ohne Start") << mit(",'bauplan':{},'intervall':'monatlich'");
        QTest::newRow("laufIndex als Text")
            << mit(",'bauplan':{},'intervall':'monatlich','start':'2026-01-01','laufIndex':'1'");
        QTest::newRow("aktiv als Zahl")
            << mit(",'bauplan':{},'intervall':'monatlich','start':'2026-01-01','aktiv':1");
        QTest::newRow("ohne Titel") << js(
            "{'vorlagen':[{'id':'DA-0001','kundeName':'K','bauplan':{},'intervall':'monatlich',"
            "'start':'2026-01-01'}]}");
        QTest::newRow("stand negativ") << js("{'stand':-2,'vorlagen':[]}");
        QTest::newRow("stand an der Grenze") << js("{'stand':9223372036854775807}");
    }
    void kaputteDateiScheitert() {
        QFETCH(QByteArray, json);
        QTemporaryDir dir;
        schreibe(datei(dir.path()), json);
        const auto o = Dauerrechnungen::oeffnen(dir.path());
        QVERIFY(!o.ok());
        QCOMPARE(o.art, speicher::Oeffnungsfehler::inhaltFehlerhaft);
    }
};

KONTIVO_TEST_MAIN(TestDauerrechnung)
#include "test_dauerrechnung.moc"
