#include <pwd.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <map>

#include "app/gemeinsam/kurzmeldung.h"
#include "app/geruest/geruest.h"
#include "eingang_host.h"
#include "einzelinstanz.h"
#include "hauptfenster.h"
#include "hilfe/dialogfahrer.h"
#include "hilfe/umgebung.h"
#include "oeffnen_host.h"
#include "plattform/oeffnen.h"
#include "plattform/systemdienste.h"
#include "sperrfenster.h"
#include "testhilfe.h"

// Lets the enum sit in a QVariant, which is how addColumn and QFETCH carry a value from the table
// to the test. It must stand outside every namespace and before the first use as a column type.
Q_DECLARE_METATYPE(kanal::Antwortart)

namespace {

// The desktop as the tests see it: records what it was asked and answers as told.
class Probeflaeche : public host::Arbeitsflaeche {
public:
    // The path is noted before the answer is given, so a test sees the call even when the desktop
    // is told to refuse.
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
    // One answer serves both methods. It is set before the call; false plays a desktop that could
    // not do what it was asked.
    bool antwort = true;
};

// Turns the callback style into a return value with three outcomes: true, false, or empty when the
// callback has not run by the time the function returns. An empty result is not equal to
// std::optional(false), so a lost answer cannot pass for a refusal. The callback writes to a local
// variable through a reference, so this suits functions that answer before they return.
std::optional<bool> frage(const oeffnen::Funktion& funktion, const QString& pfad) {
    std::optional<bool> antwort;
    funktion(pfad, [&antwort](bool ja) { antwort = ja; });
    return antwort;
}

// Environment of a real Kontivo process: offscreen, and its own runtime, data and
// settings folders, so it neither meets the user's running program nor their data.
QProcessEnvironment umgebungFuer(const QTemporaryDir& ordner) {
    QProcessEnvironment u = QProcessEnvironment::systemEnvironment();
    // insert replaces a value inherited from the system environment, so the four settings below
    // win over whatever the user's session has set. Everything else, such as library paths, is
    // passed on unchanged.
    u.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    u.insert(QStringLiteral("XDG_RUNTIME_DIR"), ordner.filePath(QStringLiteral("laufzeit")));
    u.insert(QStringLiteral("XDG_DATA_HOME"), ordner.filePath(QStringLiteral("daten")));
    u.insert(QStringLiteral("XDG_CONFIG_HOME"), ordner.filePath(QStringLiteral("konfig")));
    return u;
}

// Gives the caller ownership; the tests put the pointer in a unique_ptr at once, and its end
// removes the folder with everything in it. The runtime folder gets mode 0700 because the XDG
// rules demand that the user alone has access to it. Setting the variable affects the whole test
// process, so after a second call addresses are worked out for the newer folder: one test uses one
// such folder.
QTemporaryDir* neueLaufzeit() {
    auto* ordner = new QTemporaryDir;
    QDir(ordner->path()).mkpath(QStringLiteral("laufzeit"));
    QFile::setPermissions(ordner->filePath(QStringLiteral("laufzeit")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The test process reaches the programs' socket through the same runtime folder.
    qputenv("XDG_RUNTIME_DIR", ordner->filePath(QStringLiteral("laufzeit")).toUtf8());
    return ordner;
}

// The data folder a real Kontivo process uses in umgebungFuer(ordner).
QString datenordnerVon(const QTemporaryDir& ordner) {
    // Must keep in step with XDG_DATA_HOME in umgebungFuer. Qt appends the organisation and then
    // the application name, and both are Kontivo, hence the name twice: for a test folder /tmp/t
    // the data folder is /tmp/t/daten/Kontivo/Kontivo.
    return ordner.filePath(QStringLiteral("daten/Kontivo/Kontivo"));
}

// The process id named in the data folder's lock file; 0 when there is none.
qint64 inhaberVon(const QTemporaryDir& ordner) {
    // Building a QLockFile neither takes nor creates the lock, so looking does not disturb the
    // holder. The id is just what the file says: after a crash it still names the dead process,
    // which verwaisteSperreWirdUebernommen relies on.
    QLockFile sperre(host::Einzelinstanz::sperrdatei(datenordnerVon(ordner)));
    qint64 pid = 0;
    QString rechner;
    QString programm;
    return sperre.getLockInfo(&pid, &rechner, &programm) ? pid : 0;
}

// A real Kontivo process on the private folders of `ordner`. `imKind` runs in the
// child between fork and exec (only async-signal-safe calls).
std::unique_ptr<QProcess> starteKontivo(const QTemporaryDir& ordner, const QStringList& argumente,
                                        std::function<void()> imKind = {},
                                        const QString& programm = QStringLiteral(KONTIVO_PROGRAMM),
                                        bool fehlerLesen = false) {
    // The caller has to wait for the start itself, because start returns at once. If a failed
    // check leaves a test early, destroying the QProcess kills the program, so no process outlives
    // its test folder.
    auto prozess = std::make_unique<QProcess>();
    prozess->setProcessEnvironment(umgebungFuer(ordner));
    // Relative file names on the command line are resolved by the new program against this folder;
    // zweiterStartUebergibtUndEndet counts on it.
    prozess->setWorkingDirectory(ordner.path());
    // A forwarded channel goes straight to the test's own output and cannot be read here. With
    // fehlerLesen the standard output is forwarded and the error channel stays readable, which
    // sagt needs; without it the program's complaints show up directly in the test log.
    prozess->setProcessChannelMode(fehlerLesen ? QProcess::ForwardedOutputChannel
                                               : QProcess::ForwardedErrorChannel);
    // The modifier has to be in place before start, since it runs in the child created there.
    if (imKind) prozess->setChildProcessModifier(std::move(imKind));
    prozess->start(programm, argumente);
    return prozess;
}

// Waits until the process has written `text` to its standard error (read here, so
// the test keeps what it said); false when it did not within `ms`.
bool sagt(QProcess& prozess, QByteArray& gesagt, const QString& text, int ms = 20000) {
    QElapsedTimer uhr;
    uhr.start();
    while (uhr.elapsed() < ms) {
        // The whole text so far is searched in each round, not just the new piece: a message can
        // arrive in parts, and a part may even end in the middle of a multi-byte character such as
        // the opening quote „.
        gesagt += prozess.readAllStandardError();
        if (QString::fromLocal8Bit(gesagt).contains(text)) return true;
        if (prozess.state() == QProcess::NotRunning) {
            // The program may have written its last words and ended between the read above and the
            // state check, so one more read is needed before giving a verdict.
            gesagt += prozess.readAllStandardError();
            return QString::fromLocal8Bit(gesagt).contains(text);
        }
        // Takes in new output without an event loop and limits a round to about 100 ms, so the
        // time limit and the end of the process are noticed soon.
        prozess.waitForReadyRead(100);
    }
    return false;
}

// Every file below `ordner` with its bytes and mode.
std::map<QString, std::pair<QByteArray, QFile::Permissions>> abbild(const QString& ordner) {
    // Keys are relative to the folder and sorted by the map, so two snapshots can be compared with
    // one ==. A folder is entered with a fixed marker in place of bytes, which makes an added or
    // removed empty folder show as well. Modification times are not recorded: rewriting a file
    // with the same bytes counts as no change.
    std::map<QString, std::pair<QByteArray, QFile::Permissions>> dateien;
    // Hidden brings in names that begin with a dot, and System brings in links that lead nowhere,
    // which one row of sperrdateiZustaende sets up as the lock.
    QDirIterator it(ordner, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString pfad = it.next();
        const QFileInfo info(pfad);
        dateien[QDir(ordner).relativeFilePath(pfad)] = {
            info.isFile() ? testhilfe::lies(pfad) : QByteArray("<ordner>"), info.permissions()};
    }
    return dateien;
}

// Dates a file back, so it is no lock a start has only just made.
void altere(const QString& pfad) {
    QFile datei(pfad);
    // Qt can set the time of an open file only; read-only is enough and leaves the bytes alone. A
    // file that cannot be opened keeps its date, so this has to come before a test takes the read
    // rights away.
    if (datei.open(QIODevice::ReadOnly))
        datei.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-60),
                          QFileDevice::FileModificationTime);
}

// A lock file as QLockFile writes it, for a process on another machine.
const QByteArray sperreVonAnderswo =
    "4242\nKontivo\nanderer-rechner\n0123456789abcdef0123456789abcdef\nboot\n";

// Waits until one program holds the data folder and serves its socket.
bool wartetAufInhaber(const QTemporaryDir& ordner, const QProcess& prozess) {
    // Two conditions must hold together: the lock names exactly this process, and the socket file
    // exists. The id matters when an earlier holder was killed, since its lock file and socket may
    // both still be there while the new program is starting.
    const QString sockel = host::Einzelinstanz::adresse(datenordnerVon(ordner));
    QElapsedTimer uhr;
    uhr.start();
    while (uhr.elapsed() < 30000) {
        if (inhaberVon(ordner) == prozess.processId() && QFile::exists(sockel)) return true;
        // Waits with the event loop running, so the QProcess object learns meanwhile if its
        // program has ended.
        QTest::qWait(50);
    }
    return false;
}

// Counts the links in /proc/<pid>/fd, one for each open descriptor of the process. The System
// filter is needed because sockets and pipes appear there as links whose target is no path on
// disk, and QDir would leave those out.
int offeneDateien(qint64 pid) {
    return int(QDir(QStringLiteral("/proc/%1/fd").arg(pid))
                   .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                   .size());
}

}  // namespace

// Qt Test runs the private slots as tests, in the order in which they are declared. A slot ending
// in _data fills the table for the test of the same name, which then runs once for each row; init
// and cleanup run around every such row.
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
    void unlesbareEinstellungenWerdenGemeldet();
    void ersteDateiDerBefehlszeile_data();
    void ersteDateiDerBefehlszeile();
    void eingangBeantwortetInitialeDatei();
    void eingangReichtWeiter();

    // one program per data folder
    void ohneLaufendesProgrammKeineUebergabe();
    void festgehaltenerOrdnerWirdNichtGenommen();
    void zweiterStartUebergibtUndEndet();
    void zweiEchteProzesse();
    void gleichzeitigeStartsLassenEinenProgramm();
    void stummerInhaberWirdAbgewartet();
    void verwaisteSperreWirdUebernommen();
    void ruhendeVerbindungenErschoepfenNichts();
    void entfernterSockelKommtWieder();
    void sperrdateiZustaende_data();
    void sperrdateiZustaende();
    void fensterWartetUndNimmtDieDateiMit_data();
    void fensterWartetUndNimmtDieDateiMit();
    void fremdeSperreNurNachBestaetigung();
    void verknuepfteOrdnerTeilenEineSperre();
    void uebergabenEinzelnNacheinander();

    // pictures for review
    void bildschirmfotosLassenDieDatenUnberuehrt_data();
    void bildschirmfotosLassenDieDatenUnberuehrt();

    void schliessenDesLetztenFenstersBeendet();

private:
    // Valid between init and cleanup. Tests reach the data folder and the settings service through
    // it.
    std::unique_ptr<testhilfe::Testumgebung> welt_;
};

void TestHost::init() { welt_ = std::make_unique<testhilfe::Testumgebung>(); }

// Destroys the old environment before the next init builds a new one. Assigning over it in init
// alone would construct the new one while the old one still existed.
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
    // Six unusable arguments for each of three methods give 18 rows, all expecting the error. The
    // unknown method is among them on purpose: the argument is judged before the method name, so
    // "unbekannt" without a path is an error, and becomes nichtImplementiert only when it comes
    // with a proper path. A list, a map or bytes holding a good path do not count as a path.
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
    // The three rows with a usable path. In each known method's row exactly one of the two lists
    // is filled, so a mix-up of opening and showing is caught.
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
    // Every row has its own Probeflaeche, so its lists hold nothing but the calls of this row.
    const kanal::Antwort a = host::beantworteOeffnen({methode, argument}, flaeche);
    QCOMPARE(a.art, art);
    if (art == kanal::Antwortart::fehler) {
        QCOMPARE(a.code, QStringLiteral("pfad_fehlt"));
        QCOMPARE(a.nachricht, QStringLiteral("Es wurde kein Dateipfad übergeben."));
        // The error carries the method name as its details, so one shared code and message still
        // tell which call went wrong.
        QCOMPARE(a.details, QVariant(methode));
    }
    if (art == kanal::Antwortart::wert) QCOMPARE(a.wert, QVariant(true));
    // Checked in the error rows too: a refused call must not have reached the desktop at all.
    QCOMPARE(flaeche.geoeffnet, geoeffnet);
    QCOMPARE(flaeche.gezeigt, gezeigt);
}

void TestHost::desktopAntwortKommtDurch() {
    Probeflaeche flaeche;
    // A desktop that says no is an ordinary answer of kind wert with the value false. The kind
    // fehler is kept for calls whose argument is unusable.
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
    // CMakeCache.txt lies at the top of a CMake build folder. When the test runs from there, the
    // two relative rows name a file that does exist and must still be refused because the path is
    // not absolute.
    QTest::newRow("relativ: öffnen") << QStringLiteral("CMakeCache.txt") << false;
    QTest::newRow("relativ: zeigen") << QStringLiteral("CMakeCache.txt") << true;
    QTest::newRow("Adresse: öffnen") << QStringLiteral("https://example.org/a.pdf") << false;
}

void TestHost::fehlendeDateiOeffnetNichts() {
    QFETCH(QString, pfad);
    QFETCH(bool, zeigen);
    // This is the real implementation and not the recording one, so the table holds only paths
    // that must be turned down before anything is launched.
    host::SystemArbeitsflaeche flaeche;
    QVERIFY(!(zeigen ? flaeche.zeigeImDateimanager(pfad) : flaeche.oeffneDatei(pfad)));
}

void TestHost::kanalLebtMitDemFenster() {
    // Shared with the window, so the test can still read the lists while the window uses the
    // object.
    auto flaeche = std::make_shared<Probeflaeche>();
    {
        host::Hauptfenster fenster(flaeche);
        QCOMPARE(frage(oeffnen::oeffneDatei, QStringLiteral("/tmp/a.pdf")), std::optional(true));
        QCOMPARE(frage(oeffnen::zeigeImFinder, QStringLiteral("/tmp/b.zip")), std::optional(true));
        // An empty path comes back as false and adds nothing to the lists, which the two
        // comparisons below confirm by expecting a single entry each.
        QCOMPARE(frage(oeffnen::oeffneDatei, QString()), std::optional(false));
        QCOMPARE(flaeche->geoeffnet, QStringList{QStringLiteral("/tmp/a.pdf")});
        QCOMPARE(flaeche->gezeigt, QStringList{QStringLiteral("/tmp/b.zip")});
    }
    // The window is gone, yet the caller still gets false and not an empty result: a call without
    // a host is answered, not left hanging.
    QCOMPARE(frage(oeffnen::oeffneDatei, QStringLiteral("/tmp/a.pdf")), std::optional(false));
}

void TestHost::diensteInDerReihenfolge() {
    // The services are shared by the whole process. They are emptied first so that the check for
    // seven filled entries further down proves what this registration did, not what was there
    // before.
    plattform::dienste() = plattform::Dienste{};
    QStringList reihe;
    plattform::registriereSystemdienste([&reihe](const QString& n) { reihe << n; });
    QCOMPARE(reihe, (QStringList{"ordner", "dateidialoge", "mailprogramm", "schluesselbund",
                                 "teilen", "einstellungen", "adressoeffner"}));
    const plattform::Dienste& d = plattform::dienste();
    QVERIFY(d.ordner && d.dateidialoge && d.mailprogramm && d.schluesselbund && d.teilen &&
            d.einstellungen && d.adressoeffner);
    // These two names make up the end of the data folder's path, so datenordnerVon and the folder
    // used by a real program depend on them.
    QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Kontivo"));
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Kontivo"));
}

void TestHost::fensterTitelUndGroessen() {
    host::Hauptfenster fenster(std::make_shared<Probeflaeche>());
    fenster.show();
    QCOMPARE(fenster.windowTitle(), QStringLiteral("Kontivo"));
    // The smallest width has to lie between 320 and 360: the window must be able to shrink to 360,
    // but must not allow itself to be squeezed below 320.
    QVERIFY(fenster.minimumWidth() <= 360);
    QVERIFY(fenster.minimumWidth() >= 320);
    QVERIFY(fenster.width() >= fenster.minimumWidth());
    QVERIFY(!fenster.windowIcon().isNull());
    QVERIFY(fenster.geruest());
    QVERIFY(fenster.geruest()->seite(0));
    // the tab bar still fits at the smallest width
    fenster.resize(fenster.minimumSize());
    // The new size reaches the layout through events. Without this the next line would measure the
    // content at its old width.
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
    // Non-blocking, so that reading an empty queue returns -1 at once. A blocking read would hang
    // in exactly the case the test hopes for. The index file was written and closed earlier, so
    // its own creation is not reported.
    const int waechter = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(waechter >= 0);
    // inotify does not look into subfolders, so both folders get a watch of their own. Opening
    // index.json is reported by the watch on the folder that contains it.
    for (const QString& ordner : {ausgang, ausgang + QStringLiteral("/rechnungen")})
        QVERIFY(inotify_add_watch(waechter, QFile::encodeName(ordner).constData(),
                                  IN_OPEN | IN_ACCESS) >= 0);
    {
        host::Hauptfenster fenster(std::make_shared<Probeflaeche>());
        fenster.show();
        // Work the window has put off until after its display runs in these rounds, while the
        // watch is still on.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    char puffer[4096];
    // Read after the window has been destroyed, so its closing is covered as well. -1 means that
    // no event was waiting.
    const ssize_t waehrendDesStarts = read(waechter, puffer, sizeof puffer);
    // and the watch does see a reader
    testhilfe::lies(index.fileName());
    // The counter-check: one deliberate read of the index has to produce an event. Otherwise a
    // watch that reports nothing would make the test pass for the wrong reason.
    const ssize_t danach = read(waechter, puffer, sizeof puffer);
    // Closed before the comparisons, because a failed one leaves the function at once and the
    // descriptor would stay open.
    close(waechter);
    QCOMPARE(waehrendDesStarts, ssize_t(-1));
    QVERIFY(danach > 0);
}

void TestHost::unlesbareEinstellungenWerdenGemeldet() {
    {
        host::Hauptfenster fenster(std::make_shared<Probeflaeche>());
        fenster.show();
        fenster.meldeStartbefunde();
        QCOMPARE(gemeinsam::Kurzmeldung::von(&fenster), nullptr);  // nothing to tell
    }
    // A damaged preferences file leaves the firm data empty: the start says why.
    welt_->einstellungen->stoerung = QStringLiteral("Die Einstellungsdatei ist beschädigt.");
    // A second window, made after the fault was set. The first one ended with its block, so what
    // is found here belongs to this start.
    host::Hauptfenster fenster(std::make_shared<Probeflaeche>());
    fenster.show();
    fenster.meldeStartbefunde();
    const gemeinsam::Kurzmeldung* meldung = gemeinsam::Kurzmeldung::von(&fenster);
    QVERIFY(meldung);
    QVERIFY(meldung->sichtbar());
    // The service's own reason stands in the middle, between what failed and what follows from it
    // for the user.
    QCOMPARE(meldung->text(),
             QStringLiteral("Die Einstellungen ließen sich nicht lesen: Die Einstellungsdatei ist "
                            "beschädigt. Firmendaten und Einstellungen sind deshalb leer."));
    QCOMPARE(meldung->dauer(), gemeinsam::Kurzmeldung::lang);
}

void TestHost::ersteDateiDerBefehlszeile_data() {
    QTest::addColumn<QStringList>("argumente");
    QTest::addColumn<QString>("erwartet");
    // Relative names are expected to resolve against the test's working folder. In /w/build, for
    // example, "../x/./b.pdf" becomes /w/build/../x/b.pdf and, once cleaned, /w/x/b.pdf. The first
    // entry of each row is the program name, as in argv, and never counts as a file.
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
    // Only the word with the dash is skipped; the word after it is not taken as the switch's
    // value. After "--", in the next row, a leading dash is just part of a file name.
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
    // An empty expected text stands for "no file". This line makes sure that the result is then
    // truly absent, not an empty path that value_or would have hidden.
    QCOMPARE(datei.has_value(), !erwartet.isEmpty());
}

void TestHost::eingangBeantwortetInitialeDatei() {
    // The test plays the application's end of the channel, while EingangKanal answers at the
    // host's end for as long as it lives. Answers are there when rufe returns, so each one is read
    // directly after its call.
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
        // No file at the start is a regular answer with an invalid QVariant, so the application
        // can tell it from a failed call.
        QVERIFY(!antwort->wert.isValid());
    }
    // Both host objects are gone, and their handler with them. The caller is told keinHandler.
    app.rufe(QStringLiteral("initialeDatei"), {}, merke);
    QCOMPARE(antwort->art, kanal::Antwortart::keinHandler);
}

void TestHost::eingangReichtWeiter() {
    const kanal::Kanal app(QStringLiteral("kontivo/eingang"), kanal::Ende::app);
    QList<kanal::Aufruf> gehoert;
    // The opposite direction: here the host calls and the application listens. The handler must
    // answer, because the host sends a file only after the one before it has been answered.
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
    const QString daten = datenordnerVon(*ordner);
    const QString sockel = host::Einzelinstanz::adresse(daten);
    // Nobody listens at the address yet, so the handover has to fail by itself within its 500 ms.
    QVERIFY(!host::Einzelinstanz::uebergebe(sockel, QStringLiteral("/tmp/a.xml"), 500));
    // A socket and a lock left behind by a crashed program are taken over.
    {
        // Closing a QLocalServer removes its socket file on Unix. That is why an ordinary file is
        // then put at the same path: the start finds the name taken though nobody serves it, and
        // has to clear it before it can listen.
        QLocalServer verlassen;
        QVERIFY(verlassen.listen(sockel));
        verlassen.close();
    }
    QFile(sockel).open(QIODevice::WriteOnly);
    host::Einzelinstanz einzig(daten);
    QCOMPARE(einzig.beanspruche({}, 2000), host::Einzelinstanz::Start::inhaber);
    // Holding the folder and listening are checked apart: a holder that did not listen could not
    // be reached by later starts.
    QVERIFY(einzig.haeltDatenordner());
    QVERIFY(einzig.lauscht());
    QCOMPARE(inhaberVon(*ordner), QCoreApplication::applicationPid());
    // The lock lies beside the data folder, not in it: a restore swaps the folder.
    QCOMPARE(QFileInfo(host::Einzelinstanz::sperrdatei(daten)).absolutePath(),
             QFileInfo(daten).absolutePath());
    // Another data folder is another program's.
    QVERIFY(host::Einzelinstanz::adresse(daten + QStringLiteral("2")) != sockel);
}

void TestHost::festgehaltenerOrdnerWirdNichtGenommen() {
    std::unique_ptr<QTemporaryDir> ordner(neueLaufzeit());
    const QString daten = datenordnerVon(*ordner);
    host::Einzelinstanz erste(daten);
    QCOMPARE(erste.beanspruche({}), host::Einzelinstanz::Start::inhaber);
    // The holder cannot answer while this thread waits: the second start asks
    // again until its time is up, and never takes the folder.
    host::Einzelinstanz zweite(daten);
    // Both objects live in one process, so the lock must also tell holders apart that share a
    // process id.
    QCOMPARE(zweite.beanspruche(QStringLiteral("/tmp/a.xml"), 1500),
             host::Einzelinstanz::Start::keineAntwort);
    // The loser must not listen either. If it took over the socket path, later starts would hand
    // their files to a program that does not hold the folder.
    QVERIFY(!zweite.haeltDatenordner());
    QVERIFY(!zweite.lauscht());
    QVERIFY(erste.haeltDatenordner());
}

void TestHost::zweiterStartUebergibtUndEndet() {
    std::unique_ptr<QTemporaryDir> ordner(neueLaufzeit());
    host::Einzelinstanz laufend(datenordnerVon(*ordner));
    QCOMPARE(laufend.beanspruche({}), host::Einzelinstanz::Start::inhaber);
    // Connected before the second program starts, so no handover can be missed.
    QSignalSpy angekommen(&laufend, &host::Einzelinstanz::angekommen);

    auto zweiter = starteKontivo(*ordner, {QStringLiteral("andere Rechnung.xml")});
    QVERIFY(zweiter->waitForStarted());
    // The running instance lives in this thread and answers from its event loop, which this macro
    // keeps turning. Calling waitForFinished here would block the loop, and the second program
    // would wait in vain for its answer.
    QTRY_COMPARE_WITH_TIMEOUT(angekommen.size(), 1, 20000);
    // The second program made the name absolute before handing it over. It was started in the test
    // folder, and the holder could not know against which folder a bare name is meant.
    QCOMPARE(angekommen.at(0).at(0).toString(),
             ordner->filePath(QStringLiteral("andere Rechnung.xml")));
    // The event loop above may already have seen it end.
    QTRY_COMPARE_WITH_TIMEOUT(zweiter->state(), QProcess::NotRunning, 20000);
    QCOMPARE(zweiter->exitStatus(), QProcess::NormalExit);
    QCOMPARE(zweiter->exitCode(), 0);

    // Without a file, the running program is only brought to the front.
    zweiter = starteKontivo(*ordner, {});
    QTRY_COMPARE_WITH_TIMEOUT(angekommen.size(), 2, 20000);
    // An empty text is how a start without a file announces itself.
    QCOMPARE(angekommen.at(1).at(0).toString(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(zweiter->state(), QProcess::NotRunning, 20000);
    QCOMPARE(zweiter->exitCode(), 0);
}

void TestHost::zweiEchteProzesse() {
    std::unique_ptr<QTemporaryDir> ordner(neueLaufzeit());
    auto erster = starteKontivo(*ordner, {QStringLiteral("/tmp/erste.xml")});
    QVERIFY(erster->waitForStarted());
    // Waiting until the first program holds the folder settles which of the two is the holder.
    // Without it the second could win the race.
    QVERIFY(wartetAufInhaber(*ordner, *erster));

    auto zweiter = starteKontivo(*ordner, {QStringLiteral("/tmp/andere.xml")});
    // A blocking wait is fine here: the answer comes from another process, not from this thread.
    QVERIFY(zweiter->waitForFinished(20000));
    QCOMPARE(zweiter->exitCode(), 0);
    // the first keeps running
    QCOMPARE(erster->state(), QProcess::Running);
    erster->terminate();
    QVERIFY(erster->waitForFinished(20000));
}

void TestHost::gleichzeitigeStartsLassenEinenProgramm() {
    // Five files opened at once from a file manager: one process each, all
    // released at the same instant. Each child blocks on a pipe before exec until
    // every copy of its writing end is closed: its own, its siblings' and ours.
    // (QProcess waits for its child's exec, so the children are forked here.)
    constexpr int anzahl = 5;
    std::unique_ptr<QTemporaryDir> ordner(neueLaufzeit());
    // Environment, program name and file names are all prepared before the fork, since a child may
    // make only async-signal-safe calls until execve and must not allocate memory.
    const QProcessEnvironment umgebung = umgebungFuer(*ordner);
    std::vector<QByteArray> umgebungstexte;
    for (const QString& eintrag : umgebung.toStringList())
        umgebungstexte.push_back(eintrag.toLocal8Bit());
    // Holds bare pointers into umgebungstexte, which must therefore stay alive and unchanged until
    // the last fork. execve finds the end of the list by the null pointer added last.
    std::vector<char*> envp;
    for (QByteArray& t : umgebungstexte) envp.push_back(t.data());
    envp.push_back(nullptr);
    QByteArray programm(KONTIVO_PROGRAMM);
    std::vector<QByteArray> dateien;
    for (int i = 0; i < anzahl; ++i)
        dateien.push_back(QByteArrayLiteral("/tmp/rechnung-") + QByteArray::number(i) + ".xml");

    int schranke[2];
    QCOMPARE(::pipe(schranke), 0);
    std::vector<pid_t> starts;
    for (int i = 0; i < anzahl; ++i) {
        char* argv[] = {programm.data(), dateien[size_t(i)].data(), nullptr};
        const pid_t pid = ::fork();
        // The child uses nothing but system calls. Should execve fail, it leaves with code 127 and
        // does not run on into the test's own code; the parent then sees a code other than 0 and
        // the test fails.
        if (pid == 0) {
            ::close(schranke[1]);
            char zeichen = 0;
            while (::read(schranke[0], &zeichen, 1) > 0) {
            }
            ::close(schranke[0]);
            ::execve(argv[0], argv, envp.data());
            ::_exit(127);
        }
        QVERIFY(pid > 0);
        starts.push_back(pid);
    }
    ::close(schranke[0]);
    ::close(schranke[1]);  // now all go

    // All but one hand their file over and end; exactly one holds the folder.
    std::map<pid_t, int> beendet;
    // Collects ended children without blocking. A child can be waited for only once, so its result
    // is kept in beendet and it is not asked about again. Death by a signal is stored as -1, which
    // fails the later comparison with 0 like any bad exit code.
    const auto sammle = [&] {
        for (const pid_t pid : starts) {
            int status = 0;
            if (!beendet.count(pid) && ::waitpid(pid, &status, WNOHANG) == pid) {
                beendet[pid] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
        }
        // True from four ended starts of five. The macro below calls this again and again until
        // then.
        return beendet.size() >= size_t(anzahl - 1);
    };
    QTRY_VERIFY_WITH_TIMEOUT(sammle(), 120000);
    QTest::qWait(500);  // a second program would have opened its window by now
    // Looks once more after the pause. If the fifth had ended too, laufend would be empty and the
    // size check below would fail.
    sammle();
    std::vector<pid_t> laufend;
    for (const pid_t pid : starts) {
        if (!beendet.count(pid)) {
            laufend.push_back(pid);
        } else {
            QCOMPARE(beendet[pid], 0);
        }
    }
    QCOMPARE(laufend.size(), size_t(1));
    QCOMPARE(inhaberVon(*ordner), qint64(laufend.front()));
    ::kill(laufend.front(), SIGTERM);
    int status = 0;
    // Blocks until the holder has really gone, so it is no longer using the folder when that is
    // deleted at the end of the test.
    QCOMPARE(::waitpid(laufend.front(), &status, 0), laufend.front());
}

void TestHost::stummerInhaberWirdAbgewartet() {
    std::unique_ptr<QTemporaryDir> ordner(neueLaufzeit());
    auto inhaber = starteKontivo(*ordner, {});
    QVERIFY(inhaber->waitForStarted());
    QVERIFY(wartetAufInhaber(*ordner, *inhaber));
    // The holder stops answering for longer than a start waits for one answer.
    QCOMPARE(::kill(pid_t(inhaber->processId()), SIGSTOP), 0);
    auto zweiter = starteKontivo(*ordner, {QStringLiteral("/tmp/spaet.xml")});
    QVERIFY(zweiter->waitForStarted());
    // A stopped process still has its listening socket, so the kernel accepts connections for it,
    // but no answer comes. The new start must not mistake that silence for a dead holder.
    QTest::qWait(7000);
    // It neither gave up nor took the folder: it waits.
    QCOMPARE(zweiter->state(), QProcess::Running);
    QCOMPARE(inhaberVon(*ordner), inhaber->processId());
    QCOMPARE(::kill(pid_t(inhaber->processId()), SIGCONT), 0);
    // Only the waking of the holder lets this start finish; its exit code 0 shows that it handed
    // over and did not give up.
    QVERIFY(zweiter->waitForFinished(60000));
    QCOMPARE(zweiter->exitCode(), 0);
    QCOMPARE(inhaber->state(), QProcess::Running);
    inhaber->terminate();
    QVERIFY(inhaber->waitForFinished(20000));
}

void TestHost::verwaisteSperreWirdUebernommen() {
    std::unique_ptr<QTemporaryDir> ordner(neueLaufzeit());
    auto erster = starteKontivo(*ordner, {});
    QVERIFY(erster->waitForStarted());
    QVERIFY(wartetAufInhaber(*ordner, *erster));
    const qint64 tot = erster->processId();
    erster->kill();  // no chance to tidy up: the lock file and the socket stay
    // Also collects the dead child. Until that happens its id would still count as an existing
    // process, and the lock would look as if its holder were alive.
    QVERIFY(erster->waitForFinished(20000));
    QVERIFY(QFile::exists(host::Einzelinstanz::sperrdatei(datenordnerVon(*ordner))));
    QCOMPARE(inhaberVon(*ordner), tot);

    auto neuer = starteKontivo(*ordner, {});
    QVERIFY(neuer->waitForStarted());
    // Succeeds only when the lock file has been written anew with the id of the new program;
    // before that it still names the killed one.
    QVERIFY(wartetAufInhaber(*ordner, *neuer));
    QCOMPARE(neuer->state(), QProcess::Running);
    neuer->terminate();
    QVERIFY(neuer->waitForFinished(20000));
}

void TestHost::ruhendeVerbindungenErschoepfenNichts() {
    std::unique_ptr<QTemporaryDir> ordner(neueLaufzeit());
    // Few file handles for the holder: a thousand idle connections would use
    // them up, and Qt would close the server.
    auto inhaber = starteKontivo(*ordner, {}, [] {
        // Runs in the child, so the limit binds the holder alone. The test process keeps its own
        // limit and can open the thousand sockets.
        const rlimit grenze{256, 256};
        ::setrlimit(RLIMIT_NOFILE, &grenze);
    });
    QVERIFY(inhaber->waitForStarted());
    QVERIFY(wartetAufInhaber(*ordner, *inhaber));
    const QString sockel = host::Einzelinstanz::adresse(datenordnerVon(*ordner));
    // Taken while the holder is already serving, as the base for the bound further down: this
    // count, plus the connections served at once, plus 4 to spare.
    const int vorher = offeneDateien(inhaber->processId());

    std::vector<std::unique_ptr<QLocalSocket>> ruhend;
    for (int i = 0; i < 1000; ++i) {
        ruhend.push_back(std::make_unique<QLocalSocket>());
        ruhend.back()->connectToServer(sockel);
    }
    // The event loop runs during this pause and the holder gets time to accept what it is willing
    // to accept.
    QTest::qWait(1000);
    // Only a few are served at once, so the holder's handles stay few.
    QVERIFY2(offeneDateien(inhaber->processId()) <=
                 vorher + host::Einzelinstanz::hoechstzahlVerbindungen + 4,
             qPrintable(QString::number(offeneDateien(inhaber->processId()))));
    // The silent ones are dropped after a while.
    QTRY_VERIFY_WITH_TIMEOUT(
        std::none_of(ruhend.begin(), ruhend.end(),
                     [](const auto& v) { return v->state() == QLocalSocket::ConnectedState; }),
        3 * host::Einzelinstanz::verbindungsfristMs);
    // A later start still reaches the holder, while the flood goes on.
    for (auto& v : ruhend) v->connectToServer(sockel);
    auto spaeter = starteKontivo(*ordner, {QStringLiteral("/tmp/danach.xml")});
    QVERIFY(spaeter->waitForFinished(60000));
    QCOMPARE(spaeter->exitCode(), 0);
    QCOMPARE(inhaber->state(), QProcess::Running);
    QCOMPARE(inhaberVon(*ordner), inhaber->processId());
    ruhend.clear();
    inhaber->terminate();
    QVERIFY(inhaber->waitForFinished(20000));
}

void TestHost::entfernterSockelKommtWieder() {
    std::unique_ptr<QTemporaryDir> ordner(neueLaufzeit());
    auto inhaber = starteKontivo(*ordner, {});
    QVERIFY(inhaber->waitForStarted());
    QVERIFY(wartetAufInhaber(*ordner, *inhaber));
    const QString sockel = host::Einzelinstanz::adresse(datenordnerVon(*ordner));
    // The lock file stays, so the holder is still the holder, but without the path no new program
    // can find it. Only the holder itself can put that right.
    QVERIFY(QFile::remove(sockel));
    // The program listens again, and a later start hands over to it.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(sockel), 10000);
    auto spaeter = starteKontivo(*ordner, {QStringLiteral("/tmp/danach.xml")});
    QVERIFY(spaeter->waitForFinished(60000));
    QCOMPARE(spaeter->exitCode(), 0);
    QCOMPARE(inhaber->state(), QProcess::Running);
    inhaber->terminate();
    QVERIFY(inhaber->waitForFinished(20000));
}

// What a start finds where the lock file belongs, with real programs: a file no
// living Kontivo can hold is cleared at once and the start opens the folder; a
// lock of another machine or user, and a holder that does not answer, are named
// within seconds (the window says it, standard error too) and never taken over
// by the start on its own.
void TestHost::sperrdateiZustaende_data() {
    // The key that the test's set-up branches on. The row's name is for the log only.
    QTest::addColumn<QString>("zustand");
    QTest::addColumn<QString>("gesagt");  // empty: the start takes the folder
    QTest::newRow("leer") << QStringLiteral("leer") << QString();
    QTest::newRow("beschädigt") << QStringLiteral("beschaedigt") << QString();
    QTest::newRow("unlesbar") << QStringLiteral("unlesbar") << QString();
    QTest::newRow("leerer Ordner") << QStringLiteral("ordner") << QString();
    QTest::newRow("Ordner mit Inhalt") << QStringLiteral("ordnerMitInhalt") << QString();
    QTest::newRow("Verweis ins Leere") << QStringLiteral("verweis") << QString();
    QTest::newRow("anderer Rechner")
        << QStringLiteral("andererRechner") << QStringLiteral("auf dem Rechner „anderer-rechner\"");
    QTest::newRow("anderer Benutzer")
        << QStringLiteral("andererBenutzer") << QStringLiteral("vom Benutzerkonto „");
    QTest::newRow("Inhaber hängt")
        << QStringLiteral("eingefroren") << QStringLiteral("antwortet aber nicht");
}

void TestHost::sperrdateiZustaende() {
    QFETCH(QString, zustand);
    QFETCH(QString, gesagt);
    std::unique_ptr<QTemporaryDir> ordner(neueLaufzeit());
    const QString daten = datenordnerVon(*ordner);
    const QString sperre = host::Einzelinstanz::sperrdatei(daten);
    // No program has run on this folder yet, so the place where the lock belongs has to be made
    // first.
    QVERIFY(QDir().mkpath(QFileInfo(sperre).absolutePath()));
    std::unique_ptr<QProcess> inhaber;
    if (zustand == QLatin1String("eingefroren")) {
        inhaber = starteKontivo(*ordner, {});
        QVERIFY(wartetAufInhaber(*ordner, *inhaber));
        QCOMPARE(::kill(pid_t(inhaber->processId()), SIGSTOP), 0);
    } else if (zustand.startsWith(QLatin1String("ordner"))) {
        // Puts a folder where the lock file should be, for both keys that begin with "ordner". The
        // note inside is created only for ordnerMitInhalt; a QFile that is not opened leaves
        // nothing on disk.
        QVERIFY(QDir().mkpath(sperre));
        QFile notiz(sperre + QStringLiteral("/notiz"));
        if (zustand == QLatin1String("ordnerMitInhalt")) QVERIFY(notiz.open(QIODevice::WriteOnly));
    } else if (zustand == QLatin1String("verweis")) {
        QVERIFY(QFile::link(ordner->filePath(QStringLiteral("gibt-es-nicht")), sperre));
    } else {
        // The remaining keys use an ordinary file. For "leer" and "unlesbar" nothing is written to
        // it.
        QFile datei(sperre);
        QVERIFY(datei.open(QIODevice::WriteOnly));
        if (zustand == QLatin1String("beschaedigt")) datei.write("\x01\xff kaputt\n\n");
        if (zustand == QLatin1String("andererRechner")) datei.write(sperreVonAnderswo);
        if (zustand == QLatin1String("andererBenutzer"))
            datei.write(QByteArray::number(QCoreApplication::applicationPid() + 100000) +
                        "\nKontivo\n\n");
        // The order counts: closing writes out the buffered bytes, which would set a fresh date if
        // it came after altere, and altere has to open the file, so it goes before the rights are
        // taken away.
        datei.close();
        altere(sperre);
        if (zustand == QLatin1String("unlesbar"))
            QVERIFY(::chmod(QFile::encodeName(sperre), 0) == 0);
        if (zustand == QLatin1String("andererBenutzer")) {
            if (::getuid() != 0) QSKIP("Einen fremden Eigentümer kann nur root setzen.");
            QCOMPARE(::chown(QFile::encodeName(sperre), 65534, 65534), 0);
        }
    }
    // Includes the lock itself with its bytes and mode, so any attempt to touch it shows up in the
    // comparison below.
    const auto vorher = abbild(QFileInfo(sperre).absolutePath());

    // The last argument keeps the error channel readable; sagt would find nothing in it otherwise.
    auto start = starteKontivo(*ordner, {QStringLiteral("/tmp/wartet.xml")}, {},
                               QStringLiteral(KONTIVO_PROGRAMM), true);
    QVERIFY(start->waitForStarted());
    if (gesagt.isEmpty()) {
        QVERIFY(wartetAufInhaber(*ordner, *start));
        // The path must now be an ordinary file, which proves that a folder or a dangling link
        // found there has made way for a real lock.
        QVERIFY(QFileInfo(sperre).isFile());
        if (zustand == QLatin1String("ordnerMitInhalt")) {
            // what the folder held is kept, beside
            const QStringList beiseite =
                QDir(QFileInfo(sperre).absolutePath())
                    .entryList({QStringLiteral(".Kontivo.sperre.ordner-*")},
                               QDir::Dirs | QDir::Hidden);
            QCOMPARE(beiseite.size(), 1);
        }
        start->terminate();
        QVERIFY(start->waitForFinished(20000));
        return;
    }
    // Gathers everything the program says, and is handed to the checks as their message, so a
    // failure shows the actual words.
    QByteArray text;
    QVERIFY2(
        sagt(*start, text, QStringLiteral("Kontivo kann seinen Datenordner nicht öffnen"), 15000),
        text.constData());
    QVERIFY2(QString::fromLocal8Bit(text).contains(gesagt), text.constData());
    // The path of the lock is expected for the foreign locks only, where the user has to look at
    // that file. A frozen holder takes the way further down.
    if (zustand != QLatin1String("eingefroren")) {
        QVERIFY2(QString::fromLocal8Bit(text).contains(sperre), text.constData());
        // nothing taken, nothing changed, and the start keeps waiting
        QTest::qWait(2500);
        QCOMPARE(start->state(), QProcess::Running);
        QCOMPARE(abbild(QFileInfo(sperre).absolutePath()), vorher);
        start->terminate();
        QVERIFY(start->waitForFinished(20000));
        return;
    }
    // The holder comes back: the waiting start hands its file over and ends.
    QCOMPARE(inhaberVon(*ordner), inhaber->processId());
    QCOMPARE(::kill(pid_t(inhaber->processId()), SIGCONT), 0);
    QVERIFY(start->waitForFinished(30000));
    QCOMPARE(start->exitCode(), 0);
    QCOMPARE(inhaber->state(), QProcess::Running);
    inhaber->terminate();
    QVERIFY(inhaber->waitForFinished(20000));
}

// The window of a start whose holder does not answer: it names the waiting file,
// and keeps trying, so the file reaches a holder that answers later, or this
// start opens the folder when the holder has gone.
void TestHost::fensterWartetUndNimmtDieDateiMit_data() {
    QTest::addColumn<bool>("antwortetSpaeter");
    QTest::newRow("Inhaber endet") << false;
    QTest::newRow("Inhaber antwortet") << true;
}

void TestHost::fensterWartetUndNimmtDieDateiMit() {
    QFETCH(bool, antwortetSpaeter);
    std::unique_ptr<QTemporaryDir> ordner(neueLaufzeit());
    const QString daten = datenordnerVon(*ordner);
    QVERIFY(QDir().mkpath(QFileInfo(daten).absolutePath()));
    // A holder that neither serves nor lets go.
    auto stumm = std::make_unique<QLockFile>(host::Einzelinstanz::sperrdatei(daten));
    QVERIFY(stumm->tryLock(0));
    host::Einzelinstanz einzig(daten);
    QCOMPARE(einzig.beanspruche(QStringLiteral("/tmp/wartet.xml"), 1000),
             host::Einzelinstanz::Start::keineAntwort);

    // Plays the holder that answers late. It follows the handover as the starting side expects it:
    // one line with the path, answered by "ok" and a line end.
    QLocalServer spaeter;
    QByteArray angekommen;
    connect(&spaeter, &QLocalServer::newConnection, &spaeter, [&spaeter, &angekommen] {
        QLocalSocket* v = spaeter.nextPendingConnection();
        connect(v, &QLocalSocket::readyRead, v, [v, &angekommen] {
            // Data may come in pieces. Without a complete line the step waits for the next
            // readyRead.
            if (!v->canReadLine()) return;
            angekommen = v->readLine().trimmed();
            v->write("ok\n");
            v->flush();
        });
    });
    QString grund;
    QString dateitext;
    // Starts as true, so the check below fails if the dialog step never ran.
    bool uebernahmeAngeboten = true;
    testhilfe::Dialogfahrer fahrer;
    // warteMitFenster does not return while its window is open, so what should happen in the
    // window is arranged beforehand. The step writes to the local variables above, which outlive
    // the call.
    fahrer.wennDialog([&](QWidget* dialog) {
        grund = dialog->findChild<QLabel*>(QStringLiteral("grund"))->text();
        dateitext = dialog->findChild<QLabel*>(QStringLiteral("datei"))->text();
        const QAbstractButton* uebernehmen =
            testhilfe::findeKnopf(dialog, QStringLiteral("Sperre übernehmen"));
        // A missing button and a hidden one both count as not offered.
        uebernahmeAngeboten = uebernehmen && uebernehmen->isVisible();
        if (antwortetSpaeter) {
            // Clears whatever may still lie at the path; listen fails if the name is taken.
            QLocalServer::removeServer(einzig.sockel());
            QVERIFY(spaeter.listen(einzig.sockel()));
        } else {
            // Destroying the QLockFile releases the lock and removes its file, just as if the
            // holder had ended.
            stumm.reset();
        }
    });
    const auto ende = host::warteMitFenster(einzig, daten, QStringLiteral("/tmp/wartet.xml"));
    QVERIFY(fahrer.erledigt());
    QVERIFY2(grund.contains(QStringLiteral("antwortet aber nicht")), qPrintable(grund));
    QVERIFY2(dateitext.contains(QStringLiteral("„/tmp/wartet.xml\"")), qPrintable(dateitext));
    QVERIFY(!uebernahmeAngeboten);  // a living holder's lock is never offered
    if (antwortetSpaeter) {
        // The same wait has two good ends. If the holder answers, the file goes to it and this
        // start holds nothing; if the lock is let go, this start becomes the holder and the lock
        // names the test process.
        QCOMPARE(ende, host::Einzelinstanz::Start::uebergeben);
        QCOMPARE(angekommen, QByteArray("/tmp/wartet.xml"));
        QVERIFY(!einzig.haeltDatenordner());
    } else {
        QCOMPARE(ende, host::Einzelinstanz::Start::inhaber);
        QVERIFY(einzig.haeltDatenordner());
        QCOMPARE(inhaberVon(*ordner), QCoreApplication::applicationPid());
    }
}

// A lock written on another machine: named with its path and machine at once, and
// taken over only after the user has confirmed; Return alone ends the wait.
void TestHost::fremdeSperreNurNachBestaetigung() {
    std::unique_ptr<QTemporaryDir> ordner(neueLaufzeit());
    const QString daten = datenordnerVon(*ordner);
    const QString sperre = host::Einzelinstanz::sperrdatei(daten);
    QVERIFY(QDir().mkpath(QFileInfo(sperre).absolutePath()));
    testhilfe::speichere(*ordner, QStringLiteral("vorlage"), sperreVonAnderswo);
    QVERIFY(QFile::rename(ordner->filePath(QStringLiteral("vorlage")), sperre));
    // Only an aged lock will do, since one with a fresh date could belong to a start that is just
    // writing it.
    altere(sperre);

    host::Einzelinstanz einzig(daten);
    QElapsedTimer uhr;
    uhr.start();
    // Allowed 30 seconds but expected back within 10: waiting cannot help against a lock that no
    // process on this machine will release.
    QCOMPARE(einzig.beanspruche({}, 30000), host::Einzelinstanz::Start::fremdeSperre);
    QVERIFY(uhr.elapsed() < 10000);  // reported, not waited for
    QCOMPARE(einzig.befund().art, host::Einzelinstanz::Sperrbefund::Art::fremderRechner);
    QCOMPARE(einzig.befund().wer, QStringLiteral("anderer-rechner"));

    // Return ends the wait and leaves the lock as it was.
    testhilfe::Dialogfahrer fahrer;
    QString sicher;
    fahrer.wennDialog([&sicher](QWidget* dialog) {
        // Returns a description of what is wrong with the default answer, and an empty text when
        // all is well. The text is checked after the dialog, where it can serve as the failure
        // message.
        sicher = testhilfe::pruefeSichereAntwort(dialog, QStringLiteral("Beenden"));
        testhilfe::tippe(dialog, {Qt::Key_Return});
    });
    QCOMPARE(host::warteMitFenster(einzig, daten, {}), host::Einzelinstanz::Start::keineAntwort);
    QVERIFY(fahrer.erledigt());
    QVERIFY2(sicher.isEmpty(), qPrintable(sicher));
    // Byte for byte the lock of the other machine, so ending the wait changed nothing.
    QCOMPARE(testhilfe::lies(sperre), sperreVonAnderswo);

    // Taking over needs the confirmation first.
    bool ohneBestaetigung = true;
    QString grund;
    fahrer.wennDialog([&](QWidget* dialog) {
        grund = dialog->findChild<QLabel*>(QStringLiteral("grund"))->text();
        // The first press comes before the box is ticked and must have no effect. It is recorded
        // here and checked later; only the second press, after the tick, may take the lock.
        ohneBestaetigung = testhilfe::druecke(dialog, QStringLiteral("Sperre übernehmen"));
        dialog->findChild<QCheckBox*>()->setChecked(true);
        QVERIFY(testhilfe::druecke(dialog, QStringLiteral("Sperre übernehmen")));
    });
    QCOMPARE(host::warteMitFenster(einzig, daten, {}), host::Einzelinstanz::Start::inhaber);
    QVERIFY(!ohneBestaetigung);
    QVERIFY2(grund.contains(QStringLiteral("„anderer-rechner\"")) && grund.contains(sperre),
             qPrintable(grund));
    QVERIFY(einzig.haeltDatenordner());
    QCOMPARE(inhaberVon(*ordner), QCoreApplication::applicationPid());
}

// Two links to one folder (a shared folder reached under two names) are one data
// folder: one lock, one socket.
void TestHost::verknuepfteOrdnerTeilenEineSperre() {
    std::unique_ptr<QTemporaryDir> ordner(neueLaufzeit());
    const QString echt = ordner->filePath(QStringLiteral("geteilt/Kontivo"));
    QVERIFY(QDir().mkpath(echt));
    QVERIFY(QDir().mkpath(ordner->filePath(QStringLiteral("a"))));
    QVERIFY(QDir().mkpath(ordner->filePath(QStringLiteral("b"))));
    const QString ueberA = ordner->filePath(QStringLiteral("a/Kontivo"));
    const QString ueberB = ordner->filePath(QStringLiteral("b/Kontivo"));
    QVERIFY(QFile::link(echt, ueberA));
    QVERIFY(QFile::link(echt, ueberB));
    // The lock lies beside the data folder, and the two links have different parents, a and b. The
    // files can agree only if the link is followed to geteilt/Kontivo before the parent is taken.
    QCOMPARE(host::Einzelinstanz::sperrdatei(ueberA), host::Einzelinstanz::sperrdatei(ueberB));
    QCOMPARE(host::Einzelinstanz::adresse(ueberA), host::Einzelinstanz::adresse(ueberB));

    host::Einzelinstanz ueberErsten(ueberA);
    QCOMPARE(ueberErsten.beanspruche({}), host::Einzelinstanz::Start::inhaber);
    host::Einzelinstanz ueberZweiten(ueberB);
    // The second name runs into the lock taken under the first. As the holder shares this thread
    // it cannot answer, so the result is keineAntwort.
    QCOMPARE(ueberZweiten.beanspruche({}, 1000), host::Einzelinstanz::Start::keineAntwort);
    QVERIFY(!ueberZweiten.haeltDatenordner());
}

// Files handed over reach the application one at a time: each is read whole for
// its check, and a burst must not read them all at once.
void TestHost::uebergabenEinzelnNacheinander() {
    const kanal::Kanal app(QStringLiteral("kontivo/eingang"), kanal::Ende::app);
    QStringList gehoert;
    // Keeps each answer back, so the test decides when the application is done with a file.
    QList<kanal::Antworter> offen;
    app.setzeHandler([&](const kanal::Aufruf& a, const kanal::Antworter& antworte) {
        gehoert << a.argument.toString();
        offen << antworte;
    });
    host::EingangKanal eingang(std::nullopt);
    for (const char* pfad : {"/tmp/a.xml", "/tmp/b.xml", "/tmp/b.xml", "/tmp/c.xml"})
        eingang.reicheWeiter(QString::fromLatin1(pfad));
    // Four files were handed in, but only the first has been sent; the others wait for its answer.
    QCOMPARE(gehoert, QStringList{QStringLiteral("/tmp/a.xml")});
    // takeFirst removes the entry before it is called, which is needed because the call sends the
    // next file at once and so appends a new entry to this very list.
    offen.takeFirst()(kanal::Antwort::ohneWert());
    QCOMPARE(gehoert, (QStringList{QStringLiteral("/tmp/a.xml"), QStringLiteral("/tmp/b.xml")}));
    // Answers b, whereupon c is sent; the next line answers c. Four files in, three calls out.
    offen.takeFirst()(kanal::Antwort::ohneWert());
    offen.takeFirst()(kanal::Antwort::ohneWert());
    // the second /tmp/b.xml waited beside the first and went with it
    QCOMPARE(gehoert, (QStringList{QStringLiteral("/tmp/a.xml"), QStringLiteral("/tmp/b.xml"),
                                   QStringLiteral("/tmp/c.xml")}));
    QVERIFY(offen.isEmpty());
    // Without a handler nothing waits for an answer that never comes.
    app.setzeHandler({});
    // Both calls find no handler. That outcome has to free the queue too, or the file sent further
    // down would stay stuck behind these.
    eingang.reicheWeiter(QStringLiteral("/tmp/d.xml"));
    eingang.reicheWeiter(QStringLiteral("/tmp/e.xml"));
    app.setzeHandler([&](const kanal::Aufruf& a, const kanal::Antworter& antworte) {
        gehoert << a.argument.toString();
        antworte(kanal::Antwort::ohneWert());
    });
    eingang.reicheWeiter(QStringLiteral("/tmp/f.xml"));
    QCOMPARE(gehoert.last(), QStringLiteral("/tmp/f.xml"));
}

// Taking the pictures issues invoices and stores a sample seller: it must never
// do so in the user's data folder or preferences, whichever way it is asked for.
void TestHost::bildschirmfotosLassenDieDatenUnberuehrt_data() {
    // Holds the path of the program to run; the test also tells the two ways of asking apart by
    // it.
    QTest::addColumn<QString>("programm");
    QTest::addColumn<bool>("vorlage");
    QTest::newRow("Kontivo --bildschirmfotos") << QStringLiteral(KONTIVO_PROGRAMM) << false;
    QTest::newRow("Prüfprogramm mit den Nutzerdaten als Vorlage")
        << QStringLiteral(KONTIVO_BILDSCHIRMFOTOS) << true;
}

void TestHost::bildschirmfotosLassenDieDatenUnberuehrt() {
    QFETCH(QString, programm);
    QFETCH(bool, vorlage);
    std::unique_ptr<QTemporaryDir> ordner(neueLaufzeit());
    const QString daten = datenordnerVon(*ordner);
    const testhilfe::Ausgabe erzeugt = testhilfe::lauf(
        QStringLiteral(KONTIVO_DATENERZEUGER), {daten, QStringLiteral("3"), QStringLiteral("1"),
                                                QStringLiteral("1"), QStringLiteral("2")});
    QVERIFY2(erzeugt.code == 0, qPrintable(erzeugt.text));
    // Matches XDG_CONFIG_HOME in umgebungFuer, followed by the organisation's folder and the
    // application's .conf file, where QSettings keeps its values on Linux.
    const QString konfig = ordner->filePath(QStringLiteral("konfig/Kontivo"));
    QVERIFY(QDir().mkpath(konfig));
    QFile profil(konfig + QStringLiteral("/Kontivo.conf"));
    QVERIFY(profil.open(QIODevice::WriteOnly));
    profil.write("[General]\nprofil_name=Tischlerei Brandt\nprofil_ustid=DE123456789\n");
    profil.close();
    const auto datenVorher = abbild(daten);
    const auto konfigVorher = abbild(konfig);
    // Makes sure that there is something to protect; two empty snapshots would be equal as well.
    QVERIFY(datenVorher.size() > 3);

    const QString bilder = ordner->filePath(QStringLiteral("bilder"));
    QStringList argumente{QStringLiteral("--bildschirmfotos"), bilder};
    // The separate program takes the picture folder as its first argument without a switch. With
    // --vorlage it is pointed straight at the user's folders, the hardest case for leaving them
    // alone.
    if (programm == QLatin1String(KONTIVO_BILDSCHIRMFOTOS)) {
        argumente = QStringList{bilder};
        if (vorlage) argumente << QStringLiteral("--vorlage") << ordner->path();
    }
    auto lauf = starteKontivo(*ordner, argumente, {}, programm);
    QVERIFY(lauf->waitForFinished(300000));
    // Compared before the exit code is looked at, since the data must be unchanged whichever way
    // the run ended.
    QCOMPARE(abbild(daten), datenVorher);
    QCOMPARE(abbild(konfig), konfigVorher);
    if (programm == QLatin1String(KONTIVO_PROGRAMM)) {
        // not a user's option at all
        QVERIFY(lauf->exitCode() != 0);
        // The option must not be advertised either, so the help text is searched for its name.
        QProcess hilfe;
        hilfe.start(programm, {QStringLiteral("--help")});
        QVERIFY(hilfe.waitForFinished(60000));
        QVERIFY(!hilfe.readAllStandardOutput().contains("bildschirmfotos"));
        return;
    }
    QCOMPARE(lauf->exitCode(), 0);
    const QStringList geschrieben = QDir(bilder).entryList({QStringLiteral("*.png")});
    QVERIFY2(geschrieben.contains(QStringLiteral("2f_erfolg_gruen.png")),
             qPrintable(geschrieben.join(QLatin1Char(' '))));
}

void TestHost::schliessenDesLetztenFenstersBeendet() {
    QVERIFY(QGuiApplication::quitOnLastWindowClosed());
    host::Hauptfenster fenster(std::make_shared<Probeflaeche>());
    fenster.show();
    // A timer of 0 ms fires only once the loop below is running. Closing the window directly would
    // ask the application to quit before exec had begun, and the request would be lost.
    QTimer::singleShot(0, &fenster, &QWidget::close);
    // A guard against a loop that would never end; its code tells the two apart.
    QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(7); });
    // 0 means that closing the window ended the loop; 7 would come from the guard after ten
    // seconds.
    QCOMPARE(QCoreApplication::exec(), 0);
}

// The class with Q_OBJECT is declared in a .cpp file, so the code that moc generates for it has to
// be included here, below the full class.
KONTIVO_TEST_MAIN(TestHost)
#include "test_host.moc"
