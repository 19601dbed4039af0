// Shared set-up of every test executable.
#pragma once

#include <QApplication>
#include <QByteArrayList>
// QCOMPARE on JSON values weighs QTest's qfloat16 overload, which needs the
// whole type.
#include <QFloat16>
#include <QProcess>
#include <QSignalSpy>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <optional>

namespace testhilfe {

// Prepares the process: GMime, isolated standard paths, the test CA when a peer uses TLS.
void vorbereiten();

// Path of a file under tests/daten.
QString testdatei(const QString& relativ);

// Reads a whole file; fails the test run loudly when it is missing.
QByteArray lies(const QString& pfad);

// Writes bytes to `name` in `ordner` and answers the path; fails the run loudly.
QString speichere(const QTemporaryDir& ordner, const QString& name, const QByteArray& daten);

// Exit code and combined output of an outside tool (qpdf, poppler); code -1 when
// it did not finish within a minute.
struct Ausgabe {
    int code = -1;
    QString text;
};
Ausgabe lauf(const QString& programm, const QStringList& argumente);

// The text of a PDF as a reader sees it (pdftotext, UTF-8, layout kept).
QString seitentext(const QByteArray& pdf);

// The hostile one-shot peer tests/werkzeuge/feind_peer.py playing `szenario` on
// 127.0.0.1 (TLS scenarios show the test PKI's server certificate, so the process
// must run under a wrapper that sets KONTIVO_TEST_CA). Stopped when destroyed.
class FeindPeer {
public:
    explicit FeindPeer(const QString& szenario, const QStringList& zahlen = {});
    ~FeindPeer();
    FeindPeer(const FeindPeer&) = delete;
    FeindPeer& operator=(const FeindPeer&) = delete;

    // The port it listens on; 0 when it did not come up.
    int port() const { return port_; }

    // The command lines it received, once it has ended (waits up to 10 s for that).
    QByteArrayList gehoert();

    // Every line it printed after its port, once it has ended (waits as gehoert()).
    QByteArrayList ausgabe();

private:
    QProcess* prozess_;
    int port_ = 0;
    std::optional<QByteArrayList> ausgabe_;
};

// How far the resident memory of the process rose above its level at the start
// while `tu` ran, in MiB (sampled every few milliseconds by a second thread).
qint64 speicherAnstiegMiB(const std::function<void()>& tu);

// Under AddressSanitizer freed memory stays resident for a while (its
// quarantine), so memory figures say little there.
bool mitSanitizer();

}  // namespace testhilfe

// Like QTEST_MAIN, plus the shared set-up.
#define KONTIVO_TEST_MAIN(Klasse)               \
    int main(int argc, char** argv) {           \
        QApplication app(argc, argv);           \
        testhilfe::vorbereiten();               \
        Klasse test;                            \
        QTEST_SET_MAIN_SOURCE_PATH              \
        return QTest::qExec(&test, argc, argv); \
    }
