// The start of the real program until its window is drawn: once with an empty data
// folder and once with 20 000 archived invoices. Start-up reads no archive, so both
// must take the same time.
#include <benchmark/benchmark.h>
#include <gmime/gmime.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "datenerzeuger.h"

namespace {

// A home of its own for the program: data, settings and runtime folder (the latter
// keeps it from meeting a Kontivo the user is running).
struct Heim {
    QTemporaryDir wurzel;
    QString daten() const { return wurzel.filePath(QStringLiteral("daten")); }
    QString datenordner() const { return daten() + QStringLiteral("/Kontivo/Kontivo"); }
    QProcessEnvironment umgebung() const {
        QProcessEnvironment u = QProcessEnvironment::systemEnvironment();
        u.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        u.insert(QStringLiteral("XDG_DATA_HOME"), daten());
        u.insert(QStringLiteral("XDG_CONFIG_HOME"), wurzel.filePath(QStringLiteral("konfig")));
        u.insert(QStringLiteral("XDG_RUNTIME_DIR"), wurzel.filePath(QStringLiteral("laufzeit")));
        return u;
    }
    Heim() {
        QDir(wurzel.path()).mkpath(QStringLiteral("laufzeit"));
        QFile::setPermissions(
            wurzel.filePath(QStringLiteral("laufzeit")),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QDir().mkpath(datenordner());
    }
};

void starte(benchmark::State& state, const Heim* heim) {
    for (auto _ : state) {
        QProcess programm;
        programm.setProcessEnvironment(heim->umgebung());
        QElapsedTimer uhr;
        uhr.start();
        programm.start(QStringLiteral(KONTIVO_PROGRAMM), {QStringLiteral("--beenden-nach-start")});
        if (!programm.waitForFinished(60000) || programm.exitCode() != 0) {
            state.SkipWithError("Kontivo endete nicht sauber");
            return;
        }
        state.SetIterationTime(double(uhr.nsecsElapsed()) / 1e9);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication anwendung(argc, argv);
    g_mime_init();
    Heim leer;
    Heim voll;
    if (const auto f = datenerzeuger::fuelleArchiv(voll.datenordner(), 20000)) {
        fprintf(stderr, "%s\n", qPrintable(*f));
        return 1;
    }
    benchmark::RegisterBenchmark("startBisFensterGezeichnet/leer", starte, &leer)
        ->UseManualTime()
        ->Iterations(10)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("startBisFensterGezeichnet/20000Rechnungen", starte, &voll)
        ->UseManualTime()
        ->Iterations(10)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
