// The mailbox fetch against the test dovecot: the newest 31 messages of 60 MB
// each, and how much memory the fetch takes at its peak; and against the hostile
// peer, one FETCH response of forty literals of 60 MiB, which must end in moments
// without the fetch holding more than one of them. Needs the IMAP peer's PKI:
//   tests/werkzeuge/dovecot-peer.sh build/bin/bench_postfach
// (it takes a minute or two and 2 GB of disk, so it is no part of the test run).
#include <benchmark/benchmark.h>
#include <gmime/gmime.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSslConfiguration>

#include "domain/post/postfach.h"

namespace {

constexpr int kNachrichten = 31;
constexpr qint64 kNachrichtBytes = 60LL * 1000 * 1000;

QString peerOrdner() { return qEnvironmentVariable("KONTIVO_IMAP_PEER"); }

// Process set-up the way the test programs do it: GMime, and the throw-away CA the
// peer's certificate is signed with.
bool vorbereiten() {
    static int argc = 1;
    static char name[] = "bench_postfach";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    g_mime_init();
    QSslConfiguration cfg = QSslConfiguration::defaultConfiguration();
    if (!cfg.addCaCertificates(qEnvironmentVariable("KONTIVO_TEST_CA"), QSsl::Pem,
                               QSslCertificate::PatternSyntax::FixedString)) {
        return false;
    }
    QSslConfiguration::setDefaultConfiguration(cfg);
    return true;
}

// One message of about 60 MB: a large photo the search passes over and a small
// XML invoice it takes, so the finds stay small and the peak shows what the
// fetch itself holds.
QByteArray nachricht(int nummer, const QByteArray& fotoBase64) {
    const QByteArray ubl =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\" "
        "xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\">"
        "<cbc:ID>R-" +
        QByteArray::number(nummer) + "</cbc:ID></Invoice>\n";
    return "From: lieferant@example.org\r\nSubject: Rechnung " + QByteArray::number(nummer) +
           "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"g\"\r\n\r\n"
           "--g\r\nContent-Type: image/jpeg\r\nContent-Disposition: attachment; "
           "filename=\"foto.jpg\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
           fotoBase64 +
           "--g\r\nContent-Type: application/xml\r\nContent-Disposition: attachment; "
           "filename=\"rechnung.xml\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
           ubl.toBase64() + "\r\n--g--\r\n";
}

bool legePostfachAn() {
    QFile users(peerOrdner() + QStringLiteral("/users"));
    if (!users.open(QIODevice::Append)) return false;
    users.write("messung:{PLAIN}geheim\n");
    users.close();

    const QString heim = peerOrdner() + QStringLiteral("/mail/messung");
    for (const char* teil : {"cur", "new", "tmp"}) {
        QDir().mkpath(heim + QStringLiteral("/Maildir/") + QLatin1String(teil));
    }
    // Base64 lines of 76 characters up to the size of one message.
    QByteArray foto;
    const QByteArray zeile = QByteArray(57, 'k').toBase64() + "\r\n";
    foto.reserve(kNachrichtBytes);
    while (foto.size() + zeile.size() < kNachrichtBytes - 2000) foto += zeile;
    for (int i = 1; i <= kNachrichten; ++i) {
        QFile f(heim + QStringLiteral("/Maildir/new/%1.M%2P1.kontivo").arg(1000000000 + i).arg(i));
        if (!f.open(QIODevice::WriteOnly)) return false;
        f.write(nachricht(i, foto));
    }
    const passwd* pw = getpwnam("nobody");
    const group* gr = getgrnam("nogroup");
    if (!pw || !gr) return false;
    if (::chown(heim.toLocal8Bit().constData(), pw->pw_uid, gr->gr_gid) != 0) return false;
    QDirIterator it(heim, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        if (::chown(it.next().toLocal8Bit().constData(), pw->pw_uid, gr->gr_gid) != 0) {
            return false;
        }
    }
    sleep(2);  // dovecot rereads its passwd-file at most once a second
    return true;
}

// The process's peak resident memory (VmHWM) in MiB.
double spitzeMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& zeile : status.readAll().split('\n')) {
        if (zeile.startsWith("VmHWM:"))
            return zeile.mid(6).trimmed().split(' ')[0].toDouble() / 1024;
    }
    return 0;
}

double jetztMiB() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    return double(statm.readAll().split(' ').value(1).toLongLong() * sysconf(_SC_PAGESIZE)) /
           (1024 * 1024);
}

// Sets VmHWM back to the present resident size, so the next peak is the fetch's.
void spitzeZuruecksetzen() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

void BM_Abruf31mal60MB(benchmark::State& state) {
    if (peerOrdner().isEmpty()) {
        state.SkipWithError("läuft nur unter tests/werkzeuge/dovecot-peer.sh");
        return;
    }
    static const bool bereit = vorbereiten() && legePostfachAn();
    if (!bereit) {
        state.SkipWithError("Postfach nicht angelegt");
        return;
    }
    postfach::Postfachzugang zugang;
    zugang.server = QStringLiteral("localhost");
    QFile portDatei(peerOrdner() + QStringLiteral("/port"));
    portDatei.open(QIODevice::ReadOnly);
    zugang.port = portDatei.readAll().trimmed().toInt();
    zugang.benutzer = QStringLiteral("messung");

    double vorher = 0, spitze = 0;
    int angesehen = 0, funde = 0, uebersprungen = 0;
    for (auto _ : state) {
        vorher = jetztMiB();
        spitzeZuruecksetzen();
        const postfach::Abrufergebnis e = postfach::holeBelege(zugang, QStringLiteral("geheim"));
        spitze = spitzeMiB();
        if (e.fehler) {
            state.SkipWithError(e.fehler->toUtf8().constData());
            return;
        }
        angesehen = e.angesehen;
        funde = int(e.funde.size());
        uebersprungen = int(e.uebersprungen.size());
    }
    state.counters["vorher_MiB"] = vorher;
    state.counters["spitze_MiB"] = spitze;
    state.counters["nachrichten"] = angesehen;
    state.counters["funde"] = funde;
    state.counters["uebersprungen"] = uebersprungen;
    state.SetBytesProcessed(int64_t(state.iterations()) * kNachrichten * kNachrichtBytes);
}
BENCHMARK(BM_Abruf31mal60MB)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_FetchFlut40mal60MiB(benchmark::State& state) {
    if (peerOrdner().isEmpty() || !vorbereiten()) {
        state.SkipWithError("läuft nur unter tests/werkzeuge/dovecot-peer.sh");
        return;
    }
    double vorher = 0, spitze = 0;
    qsizetype gesendet = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QProcess peer;
        peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        peer.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral(KONTIVO_TESTWERKZEUGE "/feind_peer.py"),
                    QStringLiteral("imap-literale"),
                    QFileInfo(qEnvironmentVariable("KONTIVO_TEST_CA")).absolutePath(),
                    QStringLiteral("40"), QString::number(60 * 1024)});
        if (!peer.waitForStarted() || !peer.waitForReadyRead(10000)) {
            state.SkipWithError("feind_peer.py startet nicht");
            return;
        }
        postfach::Postfachzugang zugang;
        zugang.server = QStringLiteral("localhost");
        zugang.port = peer.readLine().trimmed().toInt();
        zugang.benutzer = QStringLiteral("messung");
        vorher = jetztMiB();
        spitzeZuruecksetzen();
        state.ResumeTiming();
        const postfach::Abrufergebnis e = postfach::holeBelege(zugang, QStringLiteral("geheim"));
        state.PauseTiming();
        spitze = spitzeMiB();
        benchmark::DoNotOptimize(e.fehler);
        // The peer ends once the line is gone; it names each literal it got out whole.
        peer.waitForFinished(30000);
        gesendet = peer.readAllStandardOutput().count("gesendet ");
        peer.kill();
        peer.waitForFinished();
        state.ResumeTiming();
    }
    state.counters["vorher_MiB"] = vorher;
    state.counters["spitze_MiB"] = spitze;
    state.counters["literale_gesendet"] = static_cast<double>(gesendet);
}
BENCHMARK(BM_FetchFlut40mal60MiB)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
