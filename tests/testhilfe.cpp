#include "testhilfe.h"

#include <gmime/gmime.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <atomic>
#include <thread>

namespace testhilfe {

void vorbereiten() {
    g_mime_init();
    QStandardPaths::setTestModeEnabled(true);
    // Peers with TLS sign their certificates with a throw-away CA; only the test
    // process trusts it, production code has no way to accept a bad certificate.
    const QByteArray ca = qgetenv("KONTIVO_TEST_CA");
    if (!ca.isEmpty()) {
        QSslConfiguration cfg = QSslConfiguration::defaultConfiguration();
        if (!cfg.addCaCertificates(QString::fromLocal8Bit(ca), QSsl::Pem,
                                   QSslCertificate::PatternSyntax::FixedString)) {
            qFatal("Test-CA nicht lesbar: %s", ca.constData());
        }
        QSslConfiguration::setDefaultConfiguration(cfg);
    }
}

QString testdatei(const QString& relativ) {
    return QStringLiteral(KONTIVO_TESTDATEN) + QLatin1Char('/') + relativ;
}

QByteArray lies(const QString& pfad) {
    QFile f(pfad);
    if (!f.open(QIODevice::ReadOnly)) qFatal("Testdatei fehlt: %s", qPrintable(pfad));
    return f.readAll();
}

QString speichere(const QTemporaryDir& ordner, const QString& name, const QByteArray& daten) {
    const QString pfad = ordner.filePath(name);
    QFile f(pfad);
    if (!f.open(QIODevice::WriteOnly) || f.write(daten) != daten.size())
        qFatal("Schreiben fehlgeschlagen: %s", qPrintable(pfad));
    return pfad;
}

Ausgabe lauf(const QString& programm, const QStringList& argumente) {
    QProcess p;
    p.start(programm, argumente);
    if (!p.waitForFinished(60000)) return {};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
}

QString seitentext(const QByteArray& pdf) {
    QTemporaryDir ordner;
    const QString pfad = speichere(ordner, QStringLiteral("beleg.pdf"), pdf);
    return lauf(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                              QStringLiteral("-layout"), pfad, QStringLiteral("-")})
        .text;
}

FeindPeer::FeindPeer(const QString& szenario, const QStringList& zahlen) : prozess_(new QProcess) {
    const QByteArray ca = qgetenv("KONTIVO_TEST_CA");
    const QString pki =
        ca.isEmpty() ? QString() : QFileInfo(QString::fromLocal8Bit(ca)).absolutePath();
    prozess_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    prozess_->start(
        QStringLiteral("/usr/bin/python3"),
        QStringList{QStringLiteral(KONTIVO_TESTWERKZEUGE) + QStringLiteral("/feind_peer.py"),
                    szenario, pki} +
            zahlen);
    if (!prozess_->waitForStarted() || !prozess_->waitForReadyRead(10000)) return;
    port_ = prozess_->readLine().trimmed().toInt();
}

FeindPeer::~FeindPeer() {
    prozess_->kill();
    prozess_->waitForFinished(5000);
    delete prozess_;
}

QByteArrayList FeindPeer::ausgabe() {
    if (!ausgabe_) {
        prozess_->waitForFinished(10000);
        ausgabe_ = prozess_->readAllStandardOutput().split('\n');
    }
    return *ausgabe_;
}

QByteArrayList FeindPeer::gehoert() {
    QByteArrayList zeilen;
    for (const QByteArray& z : ausgabe()) {
        if (z.startsWith("gehoert ")) zeilen << z.mid(8);
    }
    return zeilen;
}

namespace {

qint64 residentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    return statm.readAll().split(' ').value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

}  // namespace

qint64 speicherAnstiegMiB(const std::function<void()>& tu) {
    const qint64 anfang = residentBytes();
    std::atomic<qint64> spitze = anfang;
    std::atomic<bool> fertig = false;
    std::thread messer([&] {
        while (!fertig) {
            spitze = std::max<qint64>(spitze, residentBytes());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    tu();
    fertig = true;
    messer.join();
    spitze = std::max<qint64>(spitze, residentBytes());
    return (spitze - anfang) / (1024 * 1024);
}

bool mitSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#endif
#endif
    return false;
}

}  // namespace testhilfe
