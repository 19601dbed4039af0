#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>

#include "app/erstellen/daten/speicherregister.h"
#include "plattform/dienste.h"
#include "testhilfe.h"

using erstellen_ui::appArtikel;
using erstellen_ui::appEntwuerfe;
using erstellen_ui::appKundenstamm;

class TestSpeicherregister : public QObject {
    Q_OBJECT

private:
    QTemporaryDir wurzel_;
    QString daten() const { return wurzel_.filePath(QStringLiteral("Kontivo")); }

    static void schreibe(const QString& pfad, const QByteArray& inhalt) {
        QFile f(pfad);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(inhalt), inhalt.size());
    }

    void setzeDatenordner(const QString& pfad) {
        plattform::dienste().ordner =
            std::make_shared<plattform::FesteOrdner>(pfad, wurzel_.path());
    }

private Q_SLOTS:
    void init() {
        QDir(daten()).removeRecursively();
        setzeDatenordner(daten());
        erstellen_ui::verwirfZwischenspeicher();  // every test starts with empty slots
    }

    // Each opener as a page calls it: the instance it hands out (held, so a forgotten
    // store's address is not reused) and the opening's error.
    static std::pair<std::shared_ptr<const void>, QString> oeffne(const QString& ordner) {
        const auto ergebnis = [](const auto& o, const auto& zeiger) {
            return std::pair<std::shared_ptr<const void>, QString>(zeiger, o.fehler);
        };
        if (ordner == QStringLiteral("ausgang")) {
            const auto o = erstellen_ui::appAblage();
            return ergebnis(o, o.geoeffnet);
        }
        if (ordner == QStringLiteral("stamm")) {
            const auto o = appKundenstamm();
            return ergebnis(o, o.geoeffnet);
        }
        if (ordner == QStringLiteral("dauer")) {
            const auto o = erstellen_ui::appDauerrechnungen();
            return ergebnis(o, o.geoeffnet);
        }
        if (ordner == QStringLiteral("eingang")) {
            const auto o = erstellen_ui::appEingangsablage();
            return ergebnis(o, o.geoeffnet);
        }
        if (ordner == QStringLiteral("artikel")) {
            const auto o = appArtikel();
            return ergebnis(o, o.geoeffnet);
        }
        if (ordner == QStringLiteral("angebote")) {
            const auto o = erstellen_ui::appAngebote();
            return ergebnis(o, o.geoeffnet);
        }
        const auto o = appEntwuerfe();
        return ergebnis(o, o.geoeffnet);
    }

    void jederBekommtDieselbeInstanz_data() {
        QTest::addColumn<QString>("ordner");
        for (const char* ordner :
             {"ausgang", "stamm", "dauer", "eingang", "artikel", "angebote", "entwuerfe"}) {
            QTest::newRow(ordner) << QString::fromLatin1(ordner);
        }
    }
    void jederBekommtDieselbeInstanz() {
        QFETCH(QString, ordner);
        const auto erste = oeffne(ordner);
        QVERIFY2(erste.first, qPrintable(erste.second));
        QCOMPARE(oeffne(ordner).first, erste.first);
        // Opened in its own folder below the data folder, and no other store with it.
        QVERIFY(QFileInfo(daten() + QLatin1Char('/') + ordner).isDir());
        QCOMPARE(QDir(daten()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{ordner});

        erstellen_ui::verwirfZwischenspeicher();
        const auto neu = oeffne(ordner);
        QVERIFY(neu.first);
        QVERIFY(neu.first != erste.first);
    }

    void aenderungIstFuerAlleSichtbar() {
        const auto erste = appKundenstamm();
        QVERIFY(erste.geoeffnet->anlegen({QStringLiteral("Bäckerei Korn")}).ok());
        QCOMPARE(appKundenstamm().geoeffnet->kunden().size(), 1);
    }

    void fehlgeschlageneOeffnungBleibtBisZumVergessen_data() {
        QTest::addColumn<QString>("datei");
        QTest::addColumn<QByteArray>("heil");
        QTest::newRow("Ablage") << QStringLiteral("ausgang/index.json") << QByteArray();
        QTest::newRow("Kundenstamm")
            << QStringLiteral("stamm/kunden.json") << QByteArray(R"({"stand":0,"kunden":[]})");
    }
    void fehlgeschlageneOeffnungBleibtBisZumVergessen() {
        QFETCH(QString, datei);
        QFETCH(QByteArray, heil);
        const QString ordner = datei.section(QLatin1Char('/'), 0, 0);
        const QString pfad = daten() + QLatin1Char('/') + datei;
        QVERIFY(QDir().mkpath(QFileInfo(pfad).absolutePath()));
        QFile f(pfad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{kaputt");
        f.close();

        const auto erste = oeffne(ordner);
        QVERIFY(!erste.first);
        QVERIFY(!erste.second.isEmpty());

        // Mended on disk, but the registry does not read again: same error.
        if (heil.isEmpty()) {
            QVERIFY(QFile::remove(pfad));
        } else {
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(heil);
            f.close();
        }
        QCOMPARE(oeffne(ordner), erste);

        erstellen_ui::verwirfZwischenspeicher();
        const auto dritte = oeffne(ordner);
        QVERIFY2(dritte.first, qPrintable(dritte.second));
    }

    void vergessenErhoehtDatenstandUndLiestNeu() {
        const auto alt = appKundenstamm();
        QVERIFY(alt.ok());
        // Another writer changes the file behind the registry's back (as a restore does).
        auto fremd = kunden::Kundenstamm::oeffnen(daten() + QStringLiteral("/stamm"));
        QVERIFY(fremd.ok());
        QVERIFY(fremd.geoeffnet->anlegen({QStringLiteral("Neu GmbH")}).ok());
        QCOMPARE(appKundenstamm().geoeffnet->kunden().size(), 0);

        erstellen_ui::Datenstand& stand = erstellen_ui::datenstand();
        const int vorher = stand.wert();
        QSignalSpy spion(&stand, &erstellen_ui::Datenstand::geaendert);
        erstellen_ui::verwirfZwischenspeicher();
        QCOMPARE(stand.wert(), vorher + 1);
        QCOMPARE(spion.count(), 1);
        QCOMPARE(spion.first().first().toInt(), vorher + 1);

        const auto neu = appKundenstamm();
        QVERIFY(neu.ok());
        QVERIFY(neu.geoeffnet.get() != alt.geoeffnet.get());
        QCOMPARE(neu.geoeffnet->kunden().size(), 1);
        // A holder from before the rise keeps a valid store.
        QCOMPARE(alt.geoeffnet->kunden().size(), 0);
    }

    void ersteOeffnungHoltDatenEinesAbgebrochenenEinspielensZurueck() {
        // The process died while a restore had the old data folder set aside.
        const QString beiseite = wurzel_.filePath(QStringLiteral(".Kontivo.alt-12345678"));
        QVERIFY(QDir().mkpath(beiseite + QStringLiteral("/stamm")));
        auto vorher = kunden::Kundenstamm::oeffnen(beiseite + QStringLiteral("/stamm"));
        QVERIFY(vorher.geoeffnet->anlegen({QStringLiteral("Gerettet KG")}).ok());

        const auto o = appKundenstamm();
        QVERIFY2(o.ok(), qPrintable(o.fehler));
        QCOMPARE(o.geoeffnet->kunden().size(), 1);
        QVERIFY(!QFileInfo::exists(beiseite));
    }

    void hintergrundUndSofortigerAufrufTeilenEineOeffnung() {
        // A page opens the archive in the background while another asks for it on
        // the UI thread before the worker has begun. The archive's journal is one
        // line short of being folded on opening.
        const QString ausgang = daten() + QStringLiteral("/ausgang");
        QVERIFY(QDir().mkpath(ausgang + QStringLiteral("/rechnungen")));
        const QByteArray satz =
            R"({"nummer":"RE-2025-0001","datum":"2025-03-14","kunde":"Kunde AG","netto":20000,)"
            R"("ust":3800,"brutto":23800,"typ":"380","sha256":"ab","datei":"RE-2025-0001.xml")";
        schreibe(ausgang + QStringLiteral("/index.json"),
                 R"({"format":2,"nummernstand":{"2025":1},"rechnungen":[)" + satz + "}]}");
        QByteArray journal;
        for (int i = 0; i < 499; ++i)
            journal += R"({"rechnungen":[)" + satz +
                       R"(,"bezahltAm":"2025-03-20"}],"nummernstand":{"2025":1}})" + '\n';
        schreibe(ausgang + QStringLiteral("/index.journal"), journal);

        // Every thread of the pool is held, so the worker's turn comes only later.
        QThreadPool* pool = QThreadPool::globalInstance();
        QSemaphore frei;
        const int belegt = pool->maxThreadCount();
        for (int i = 0; i < belegt; ++i) pool->start([&frei] { frei.acquire(); });
        QObject kontext;
        bool fertig = false;
        erstellen_ui::oeffneImHintergrund(erstellen_ui::ablageBestand, &kontext,
                                          [&fertig] { fertig = true; });
        const auto o = erstellen_ui::appAblage();
        QVERIFY2(o.ok(), qPrintable(o.fehler));
        QVERIFY(!o.geoeffnet->markiereGesendet(QStringLiteral("RE-2025-0001"),
                                               QDateTime(QDate(2025, 3, 21), QTime(9, 0))));
        frei.release(belegt);
        QTRY_VERIFY(fertig);
        pool->waitForDone();

        // The worker took the opening already done: it neither opened a second
        // instance nor folded the journal that the first still appends to.
        QVERIFY(erstellen_ui::appAblage().geoeffnet == o.geoeffnet);
        QVERIFY(QFile::exists(ausgang + QStringLiteral("/index.journal")));
        QVERIFY(!o.geoeffnet->markiereBezahlt(QStringLiteral("RE-2025-0001"), QDate(2025, 3, 22)));
        const auto wieder = ablage::Ablage::oeffnen(ausgang);
        QVERIFY2(wieder.ok(), qPrintable(wieder.fehler));
        const ablage::AbgelegteRechnung& r = wieder.geoeffnet->rechnungen().first();
        QCOMPARE(r.bezahltAm, QDate(2025, 3, 22));
        QCOMPARE(r.gesendetAm, QDateTime(QDate(2025, 3, 21), QTime(9, 0)));
    }

    void ohneDatenordnerScheitertDieOeffnung() {
        setzeDatenordner(QString());
        const auto o = appKundenstamm();
        QVERIFY(!o.ok());
        QCOMPARE(o.fehler, QStringLiteral("Der Datenordner ist nicht verfügbar."));
        QCOMPARE(o.art, speicher::Oeffnungsfehler::datenordnerFehlt);
    }
};

KONTIVO_TEST_MAIN(TestSpeicherregister)
#include "test_speicherregister.moc"
