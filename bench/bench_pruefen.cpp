// How fast the validation page checks a pick of many files: 200 real e-invoices
// (UBL, CII and hybrid PDFs) read from disk and checked through the page's worker
// path, with its progress counter; reported as files per second.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <filesystem>

#include "app/pruefen/pruef_zustand.h"

namespace {

QString testdaten(const QString& relativ) {
    const std::filesystem::path hier = std::filesystem::path(__FILE__).parent_path();
    return QString::fromStdString((hier / "../tests/daten").lexically_normal().string()) +
           QLatin1Char('/') + relativ;
}

// 200 files in a temporary folder, cycling through the sample invoices of the tests.
QStringList zweihundertDateien(const QTemporaryDir& ordner) {
    QStringList quellen;
    for (const QString& teil : {QStringLiteral("xrechnung"), QStringLiteral("pdf")}) {
        const QDir d(testdaten(teil));
        for (const QString& name :
             d.entryList({QStringLiteral("*.xml"), QStringLiteral("*.pdf")}, QDir::Files)) {
            quellen << d.filePath(name);
        }
    }
    QStringList pfade;
    for (int i = 0; i < 200; ++i) {
        const QString quelle = quellen[i % quellen.size()];
        const QString ziel =
            ordner.filePath(QStringLiteral("%1_%2").arg(i).arg(QFileInfo(quelle).fileName()));
        if (!QFile::copy(quelle, ziel)) qFatal("Kopie fehlgeschlagen: %s", qPrintable(ziel));
        pfade << ziel;
    }
    return pfade;
}

void zweihundertGewaehlteDateien(benchmark::State& state) {
    QTemporaryDir ordner;
    const QStringList pfade = zweihundertDateien(ordner);
    for (auto _ : state) {
        std::atomic<int> fertig = 0;
        const pruef_ui::Dateipruefung p =
            pruef_ui::pruefeDateien(pfade, [&fertig](int i, int) { fertig.store(i); });
        if (p.fehler || p.ergebnisse.size() != 200) state.SkipWithError("nicht alle geprüft");
        benchmark::DoNotOptimize(p);
    }
    state.SetItemsProcessed(state.iterations() * pfade.size());
    state.counters["Dateien/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * pfade.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(zweihundertGewaehlteDateien)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
