// Both exports of the invoices page over an archive of 2 000 issued invoices, as
// the flows run them after their dialog: every record rebuilt, its PDF rendered,
// the package built (and for the auditor every archived XML read and hashed), and
// the ZIP written into its temporary folder. A third run builds the DATEV export
// of 5 000 invoices, which DATEV's limit of 4 999 documents splits into two packages.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QThreadPool>

#include "app/erstellen/export/export_arbeit.h"
#include "datenerzeuger.h"
#include "plattform/dienste.h"

namespace {

struct Archiv {
    QTemporaryDir ordner;
    std::shared_ptr<ablage::Ablage> ablage;
};

// One archive per size, made once: issuing is not what is measured.
const Archiv& archiv(int anzahl) {
    static std::map<int, std::unique_ptr<Archiv>> archive;
    auto& a = archive[anzahl];
    if (!a) {
        a = std::make_unique<Archiv>();
        const QString daten = a->ordner.filePath(QStringLiteral("daten"));
        if (const auto fehler = datenerzeuger::fuelleArchiv(daten, anzahl))
            qFatal("%s", qPrintable(*fehler));
        a->ablage = ablage::Ablage::oeffnen(daten + QStringLiteral("/ausgang")).geoeffnet;
    }
    return *a;
}

void richteEin(const Archiv& a) {
    plattform::dienste().ordner = std::make_shared<plattform::FesteOrdner>(
        a.ordner.filePath(QStringLiteral("daten")), a.ordner.filePath(QStringLiteral("temp")));
    QDir().mkpath(a.ordner.filePath(QStringLiteral("temp")));
}

void datev(benchmark::State& state) {
    const Archiv& a = archiv(int(state.range(0)));
    richteEin(a);
    datev_export::DatevEinstellungen e;
    e.beraternummer = QStringLiteral("29098");
    e.mandantennummer = QStringLiteral("55003");
    for (auto _ : state) {
        const auto ergebnis = erstellen_ui::baueDatevExport(a.ablage->rechnungen(), std::nullopt,
                                                            belegdesign::standardDesign, e,
                                                            QDateTime::currentDateTime());
        if (ergebnis.fehler) state.SkipWithError(qPrintable(*ergebnis.fehler));
        const auto g =
            erstellen_ui::schreibeExport(QStringLiteral("kontivo_datev_"), ergebnis.dateien);
        if (g.fehler) state.SkipWithError(qPrintable(*g.fehler));
        state.counters["pakete"] = double(ergebnis.dateien.size());
        state.counters["rechnungen"] = ergebnis.rechnungen;
        qint64 bytes = 0;
        for (const auto& d : ergebnis.dateien) bytes += d.zip.size();
        state.counters["MiB"] = double(bytes) / (1 << 20);
    }
    state.counters["kerne"] = QThread::idealThreadCount();
}

void pruefer(benchmark::State& state) {
    const Archiv& a = archiv(int(state.range(0)));
    richteEin(a);
    const int jahr = a.ablage->rechnungen().first().datum.year();
    for (auto _ : state) {
        const auto ergebnis = erstellen_ui::bauePrueferExport(
            a.ablage->rechnungen(), a.ablage->belegOrdner(), jahr, QStringLiteral("Muster GmbH"),
            std::nullopt, belegdesign::standardDesign);
        if (ergebnis.fehler) state.SkipWithError(qPrintable(*ergebnis.fehler));
        const auto g =
            erstellen_ui::schreibeExport(QStringLiteral("kontivo_pruefer_"), {ergebnis.datei});
        if (g.fehler) state.SkipWithError(qPrintable(*g.fehler));
        state.counters["belege"] = ergebnis.belege;
        state.counters["bestaetigt"] = ergebnis.bestaetigt;
        state.counters["MiB"] = double(ergebnis.datei.zip.size()) / (1 << 20);
    }
    state.counters["kerne"] = QThread::idealThreadCount();
}

}  // namespace

BENCHMARK(datev)->Arg(2000)->Arg(5000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(pruefer)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication anwendung(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
