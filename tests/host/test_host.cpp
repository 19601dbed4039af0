#include <sys/inotify.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include "app/geruest/geruest.h"
#include "eingang_host.h"
#include "einzelinstanz.h"
#include "hauptfenster.h"
#include "hilfe/umgebung.h"
#include "oeffnen_host.h"
#include "plattform/oeffnen.h"
#include "plattform/systemdienste.h"
#include "testhilfe.h"

Q_DECLARE_METATYPE(kanal::Antwortart)

namespace {

// The desktop as the tests see it: records what it was asked and answers as told.
class Probeflaeche : public host::Arbeitsflaeche {
public:
    bool oeffneDatei(const QString& pfad) override {
        geoeffnet << pfad;
        return antwort;
    }
    bool zeigeImDateimanager(const QString& pfad) override {
        gezeigt << pfad;
        return antwort;
    }
    QStringList geoeffnet;
    QStringList gezeigt;
    bool antwort = true;
};

std::optional<bool> frage(const oeffnen::Funktion& funktion, const QString& pfad) {
    std::optional<bool> antwort;
    funktion(pfad, [&antwort](bool ja) { antwort = ja; });
    return antwort;
}

// Environment of a real Kontivo process: offscreen, and its own runtime, data and
// settings folders, so it neither meets the user's running program nor their data.
QProcessEnvironment umgebungFuer(const QTemporaryDir& ordner) {
    QProcessEnvironment u = QProcessEnvironment::systemEnvironment();
    u.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    u.insert(QStringLiteral("XDG_RUNTIME_DIR"), ordner.filePath(QStringLiteral("laufzeit")));
    u.insert(QStringLiteral("XDG_DATA_HOME"), ordner.filePath(QStringLiteral("daten")));
    u.insert(QStringLiteral("XDG_CONFIG_HOME"), ordner.filePath(QStringLiteral("konfig")));
    return u;
}

QTemporaryDir* neueLaufzeit() {
    auto* ordner = new QTemporaryDir;
    QDir(ordner->path()).mkpath(QStringLiteral("laufzeit"));
    QFile::setPermissions(ordner->filePath(QStringLiteral("laufzeit")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return ordner;
}

}  // namespace

class TestHost : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    // kontivo/oeffnen
    void oeffnenTabelle_data();
    void oeffnenTabelle();
    void desktopAntwortKommtDurch();
    void fehlendeDateiOeffnetNichts_data();
    void fehlendeDateiOeffnetNichts();
    void kanalLebtMitDemFenster();

    // start
    void diensteInDerReihenfolge();
    void fensterTitelUndGroessen();
    void startLiestDasArchivNicht();
    void ersteDateiDerBefehlszeile_data();
    void ersteDateiDerBefehlszeile();
    void eingangBeantwortetInitialeDatei();
    void eingangReichtWeiter();

    // one program per user
    void ohneLaufendesProgrammKeineUebergabe();
    void zweiterStartUebergibtUndEndet();
    void zweiEchteProzesse();

    void schliessenDesLetztenFenstersBeendet();

private:
    std::unique_ptr<testhilfe::Testumgebung> welt_;
};

void TestHost::init() { welt_ = std::make_unique<testhilfe::Testumgebung>(); }

void TestHost::cleanup() { welt_.reset(); }

void TestHost::oeffnenTabelle_data() {
    QTest::addColumn<QString>("methode");
    QTest::addColumn<QVariant>("argument");
    QTest::addColumn<kanal::Antwortart>("art");
    QTest::addColumn<QStringList>("geoeffnet");
    QTest::addColumn<QStringList>("gezeigt");
    const QString p = QStringLiteral("/tmp/rechnung.pdf");
    const auto fehler = kanal::Antwortart::fehler;
    const QStringList nichts;
    const QStringList listeP{p};
    for (const QString& m : {QStringLiteral("oeffneDatei"), QStringLiteral("zeigeImFinder"),
                             QStringLiteral("unbekannt")}) {
        const QByteArray n = m.toUtf8();
        QTest::newRow(n + " ohne Argument") << m << QVariant() << fehler << nichts << nichts;
        QTest::newRow(n + " leer") << m << QVariant(QString()) << fehler << nichts << nichts;
        QTest::newRow(n + " Zahl") << m << QVariant(7) << fehler << nichts << nichts;
        QTest::newRow(n + " Liste") << m << QVariant(QStringList{p}) << fehler << nichts << nichts;
        QTest::newRow(n + " Abbildung") << m << QVariant(QVariantMap{{QStringLiteral("pfad"), p}})
                                        << fehler << nichts << nichts;
        QTest::newRow(n + " Bytes") << m << QVariant(p.toUtf8()) << fehler << nichts << nichts;
    }
    QTest::newRow("oeffneDatei Pfad") << QStringLiteral("oeffneDatei") << QVariant(p)
                                      << kanal::Antwortart::wert << listeP << nichts;
    QTest::newRow("zeigeImFinder Pfad") << QStringLiteral("zeigeImFinder") << QVariant(p)
                                        << kanal::Antwortart::wert << nichts << listeP;
    QTest::newRow("unbekannt Pfad") << QStringLiteral("unbekannt") << QVariant(p)
                                    << kanal::Antwortart::nichtImplementiert << nichts << nichts;
}

void TestHost::oeffnenTabelle() {
    QFETCH(QString, methode);
    QFETCH(QVariant, argument);
    QFETCH(kanal::Antwortart, art);
    QFETCH(QStringList, geoeffnet);
    QFETCH(QStringList, gezeigt);
    Probeflaeche flaeche;
    const kanal::Antwort a = host::beantworteOeffnen({methode, argument}, flaeche);
    QCOMPARE(a.art, art);
    if (art == kanal::Antwortart::fehler) {
        QCOMPARE(a.code, QStringLiteral("pfad_fehlt"));
        QCOMPARE(a.nachricht, QStringLiteral("Es wurde kein Dateipfad übergeben."));
        QCOMPARE(a.details, QVariant(methode));
    }
    if (art == kanal::Antwortart::wert) QCOMPARE(a.wert, QVariant(true));
    QCOMPARE(flaeche.geoeffnet, geoeffnet);
    QCOMPARE(flaeche.gezeigt, gezeigt);
}

void TestHost::desktopAntwortKommtDurch() {
    Probeflaeche flaeche;
    flaeche.antwort = false;
    const kanal::Antwort a =
        host::beantworteOeffnen({QStringLiteral("zeigeImFinder"), QStringLiteral("/x")}, flaeche);
    QCOMPARE(a.art, kanal::Antwortart::wert);
    QCOMPARE(a.wert, QVariant(false));
}

void TestHost::fehlendeDateiOeffnetNichts_data() {
    QTest::addColumn<QString>("pfad");
    QTest::addColumn<bool>("zeigen");
    QTest::newRow("fehlt: öffnen") << QStringLiteral("/gibt/es/nicht.pdf") << false;
    QTest::newRow("fehlt: zeigen") << QStringLiteral("/gibt/es/nicht.pdf") << true;
    QTest::newRow("Ordner: öffnen") << QStringLiteral("/tmp") << false;
    QTest::newRow("relativ: öffnen") << QStringLiteral("CMakeCache.txt") << false;
    QTest::newRow("relativ: zeigen") << QStringLiteral("CMakeCache.txt") << true;
    QTest::newRow("Adresse: öffnen") << QStringLiteral("https://example.org/a.pdf") << false;
}

void TestHost::fehlendeDateiOeffnetNichts() {
    QFETCH(QString, pfad);
    QFETCH(bool, zeigen);
    host::SystemArbeitsflaeche flaeche;
    QVERIFY(!(zeigen ? flaeche.zeigeImDateimanager(pfad) : flaeche.oeffneDatei(pfad)));
}

void TestHost::kanalLebtMitDemFenster() {
    auto flaeche = std::make_shared<Probeflaeche>();
    {
        host::Hauptfenster fenster(flaeche);
        QCOMPARE(frage(oeffnen::oeffneDatei, QStringLiteral("/tmp/a.pdf")), std::optional(true));
        QCOMPARE(frage(oeffnen::zeigeImFinder, QStringLiteral("/tmp/b.zip")), std::optional(true));
        QCOMPARE(frage(oeffnen::oeffneDatei, QString()), std::optional(false));
        QCOMPARE(flaeche->geoeffnet, QStringList{QStringLiteral("/tmp/a.pdf")});
        QCOMPARE(flaeche->gezeigt, QStringList{QStringLiteral("/tmp/b.zip")});
    }
    QCOMPARE(frage(oeffnen::oeffneDatei, QStringLiteral("/tmp/a.pdf")), std::optional(false));
}

void TestHost::diensteInDerReihenfolge() {
    plattform::dienste() = plattform::Dienste{};
    QStringList reihe;
    plattform::registriereSystemdienste([&reihe](const QString& n) { reihe << n; });
    QCOMPARE(reihe, (QStringList{"ordner", "dateidialoge", "mailprogramm", "schluesselbund",
                                 "teilen", "einstellungen", "adressoeffner"}));
    const plattform::Dienste& d = plattform::dienste();
    QVERIFY(d.ordner && d.dateidialoge && d.mailprogramm && d.schluesselbund && d.teilen &&
            d.einstellungen && d.adressoeffner);
    QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Kontivo"));
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Kontivo"));
}

void TestHost::fensterTitelUndGroessen() {
    host::Hauptfenster fenster(std::make_shared<Probeflaeche>());
    fenster.show();
    QCOMPARE(fenster.windowTitle(), QStringLiteral("Kontivo"));
    QVERIFY(fenster.minimumWidth() <= 360);
    QVERIFY(fenster.minimumWidth() >= 320);
    QVERIFY(fenster.width() >= fenster.minimumWidth());
    QVERIFY(!fenster.windowIcon().isNull());
    QVERIFY(fenster.geruest());
    QVERIFY(fenster.geruest()->seite(0));
    // the tab bar still fits at the smallest width
    fenster.resize(fenster.minimumSize());
    QCoreApplication::processEvents();
    QVERIFY(fenster.geruest()->width() <= fenster.minimumWidth());
}

// The window comes up without touching the archive of issued invoices: Linux
// reports every opening of a file or folder below it.
void TestHost::startLiestDasArchivNicht() {
    const QString ausgang = welt_->datenordner() + QStringLiteral("/ausgang");
    QVERIFY(QDir().mkpath(ausgang + QStringLiteral("/rechnungen")));
    QFile index(ausgang + QStringLiteral("/index.json"));
    QVERIFY(index.open(QIODevice::WriteOnly));
    index.write(R"({"rechnungen":[]})");
    index.close();
    const int waechter = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(waechter >= 0);
    for (const QString& ordner : {ausgang, ausgang + QStringLiteral("/rechnungen")})
        QVERIFY(inotify_add_watch(waechter, QFile::encodeName(ordner).constData(),
                                  IN_OPEN | IN_ACCESS) >= 0);
    {
        host::Hauptfenster fenster(std::make_shared<Probeflaeche>());
        fenster.show();
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    char puffer[4096];
    const ssize_t waehrendDesStarts = read(waechter, puffer, sizeof puffer);
    // and the watch does see a reader
    testhilfe::lies(index.fileName());
    const ssize_t danach = read(waechter, puffer, sizeof puffer);
    close(waechter);
    QCOMPARE(waehrendDesStarts, ssize_t(-1));
    QVERIFY(danach > 0);
}

void TestHost::ersteDateiDerBefehlszeile_data() {
    QTest::addColumn<QStringList>("argumente");
    QTest::addColumn<QString>("erwartet");
    const QString hier = QDir::currentPath();
    QTest::newRow("keine") << QStringList{"Kontivo"} << QString();
    QTest::newRow("absolut") << QStringList{"Kontivo", "/tmp/a.xml"}
                             << QStringLiteral("/tmp/a.xml");
    QTest::newRow("relativ") << QStringList{"Kontivo", "rechnung.xml"}
                             << hier + QStringLiteral("/rechnung.xml");
    QTest::newRow("mit Punkten") << QStringList{"Kontivo", "../x/./b.pdf"}
                                 << QDir::cleanPath(hier + QStringLiteral("/../x/b.pdf"));
    QTest::newRow("erste von zweien")
        << QStringList{"Kontivo", "/a.xml", "/b.xml"} << QStringLiteral("/a.xml");
    QTest::newRow("Schalter übersprungen")
        << QStringList{"Kontivo", "-platform", "/a.xml"} << QStringLiteral("/a.xml");
    QTest::newRow("nach --") << QStringList{"Kontivo", "--", "-seltsam.xml"}
                             << hier + QStringLiteral("/-seltsam.xml");
    QTest::newRow("Datei-URL") << QStringList{"Kontivo", "file:///tmp/mit%20Leer.xml"}
                               << QStringLiteral("/tmp/mit Leer.xml");
}

void TestHost::ersteDateiDerBefehlszeile() {
    QFETCH(QStringList, argumente);
    QFETCH(QString, erwartet);
    const auto datei = host::ersteDatei(argumente);
    QCOMPARE(datei.value_or(QString()), erwartet);
    QCOMPARE(datei.has_value(), !erwartet.isEmpty());
}

void TestHost::eingangBeantwortetInitialeDatei() {
    const kanal::Kanal app(QStringLiteral("kontivo/eingang"), kanal::Ende::app);
    std::optional<kanal::Antwort> antwort;
    const auto merke = [&antwort](const kanal::Antwort& a) { antwort = a; };
    {
        host::EingangKanal eingang(QStringLiteral("/tmp/a.xml"));
        app.rufe(QStringLiteral("initialeDatei"), {}, merke);
        QCOMPARE(antwort->art, kanal::Antwortart::wert);
        QCOMPARE(antwort->wert, QVariant(QStringLiteral("/tmp/a.xml")));
        app.rufe(QStringLiteral("etwasAnderes"), {}, merke);
        QCOMPARE(antwort->art, kanal::Antwortart::nichtImplementiert);
    }
    {
        host::EingangKanal eingang(std::nullopt);
        app.rufe(QStringLiteral("initialeDatei"), {}, merke);
        QCOMPARE(antwort->art, kanal::Antwortart::wert);
        QVERIFY(!antwort->wert.isValid());
    }
    app.rufe(QStringLiteral("initialeDatei"), {}, merke);
    QCOMPARE(antwort->art, kanal::Antwortart::keinHandler);
}

void TestHost::eingangReichtWeiter() {
    const kanal::Kanal app(QStringLiteral("kontivo/eingang"), kanal::Ende::app);
    QList<kanal::Aufruf> gehoert;
    app.setzeHandler([&gehoert](const kanal::Aufruf& a, const kanal::Antworter& antworte) {
        gehoert << a;
        antworte(kanal::Antwort::ohneWert());
    });
    host::EingangKanal eingang(std::nullopt);
    eingang.reicheWeiter(QStringLiteral("/tmp/b.xml"));
    QCOMPARE(gehoert.size(), 1);
    QCOMPARE(gehoert[0].methode, QStringLiteral("dateiGeteilt"));
    QCOMPARE(gehoert[0].argument, QVariant(QStringLiteral("/tmp/b.xml")));
}

void TestHost::ohneLaufendesProgrammKeineUebergabe() {
    std::unique_ptr<QTemporaryDir> ordner(neueLaufzeit());
    qputenv("XDG_RUNTIME_DIR", ordner->filePath(QStringLiteral("laufzeit")).toUtf8());
    QVERIFY(!host::Einzelinstanz::uebergebe(QStringLiteral("/tmp/a.xml"), 500));
    // A socket left behind by a crashed program is taken over.
    {
        QLocalServer verlassen;
        QVERIFY(verlassen.listen(host::Einzelinstanz::adresse()));
        verlassen.close();
    }
    QFile(host::Einzelinstanz::adresse()).open(QIODevice::WriteOnly);
    host::Einzelinstanz einzig;
    QVERIFY(einzig.lausche());
    QVERIFY(!host::Einzelinstanz().lausche());  // but a living one is not
}

void TestHost::zweiterStartUebergibtUndEndet() {
    std::unique_ptr<QTemporaryDir> ordner(neueLaufzeit());
    qputenv("XDG_RUNTIME_DIR", ordner->filePath(QStringLiteral("laufzeit")).toUtf8());
    host::Einzelinstanz laufend;
    QVERIFY(laufend.lausche());
    QSignalSpy angekommen(&laufend, &host::Einzelinstanz::angekommen);

    QProcess zweiter;
    zweiter.setProcessEnvironment(umgebungFuer(*ordner));
    zweiter.setWorkingDirectory(ordner->path());
    zweiter.start(QStringLiteral(KONTIVO_PROGRAMM), {QStringLiteral("andere Rechnung.xml")});
    QVERIFY(zweiter.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(angekommen.size(), 1, 20000);
    QCOMPARE(angekommen.at(0).at(0).toString(),
             ordner->filePath(QStringLiteral("andere Rechnung.xml")));
    // The event loop above may already have seen it end.
    QTRY_COMPARE_WITH_TIMEOUT(zweiter.state(), QProcess::NotRunning, 20000);
    QCOMPARE(zweiter.exitStatus(), QProcess::NormalExit);
    QCOMPARE(zweiter.exitCode(), 0);

    // Without a file, the running program is only brought to the front.
    zweiter.start(QStringLiteral(KONTIVO_PROGRAMM), {});
    QTRY_COMPARE_WITH_TIMEOUT(angekommen.size(), 2, 20000);
    QCOMPARE(angekommen.at(1).at(0).toString(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(zweiter.state(), QProcess::NotRunning, 20000);
    QCOMPARE(zweiter.exitCode(), 0);
}

void TestHost::zweiEchteProzesse() {
    std::unique_ptr<QTemporaryDir> ordner(neueLaufzeit());
    const QProcessEnvironment u = umgebungFuer(*ordner);
    const QString sockel = ordner->filePath(QStringLiteral("laufzeit")) +
                           QStringLiteral("/kontivo-%1.sock").arg(getuid());
    QProcess erster;
    erster.setProcessEnvironment(u);
    erster.start(QStringLiteral(KONTIVO_PROGRAMM), {QStringLiteral("/tmp/erste.xml")});
    QVERIFY(erster.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(sockel), 20000);

    QProcess zweiter;
    zweiter.setProcessEnvironment(u);
    zweiter.start(QStringLiteral(KONTIVO_PROGRAMM), {QStringLiteral("/tmp/andere.xml")});
    QVERIFY(zweiter.waitForFinished(20000));
    QCOMPARE(zweiter.exitCode(), 0);
    // the first keeps running
    QCOMPARE(erster.state(), QProcess::Running);
    erster.terminate();
    QVERIFY(erster.waitForFinished(20000));
}

void TestHost::schliessenDesLetztenFenstersBeendet() {
    QVERIFY(QGuiApplication::quitOnLastWindowClosed());
    host::Hauptfenster fenster(std::make_shared<Probeflaeche>());
    fenster.show();
    QTimer::singleShot(0, &fenster, &QWidget::close);
    // A guard against a loop that would never end; its code tells the two apart.
    QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(7); });
    QCOMPARE(QCoreApplication::exec(), 0);
}

KONTIVO_TEST_MAIN(TestHost)
#include "test_host.moc"
