// Issuing into one growing archive, and into an archive of 20 000 invoices (the
// retention period of a small business): each issue writes its XML, its blueprint
// and its record, flushed to disk, so the time per issue must not grow with the
// archive.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "beispiele.h"
#include "datenerzeuger.h"
#include "domain/ablage/ablage.h"

namespace {

modell::Rechnung entwurf(int i) {
    // Fifty customers in turn.
    modell::Partei kaeufer =
        beispiel::kaeufer(QStringLiteral("KD-%1").arg(i % 50, 4, 10, QLatin1Char('0')));
    kaeufer.name = QStringLiteral("Kunde %1 AG").arg(i % 50);
    QList<modell::Position> zeilen;
    for (int z = 0; z < 5; ++z) {
        zeilen.append(modell::Position{QStringLiteral("Leistung %1").arg(z), 1000 + 250 * z,
                                       QStringLiteral("HUR"), 9500 + 100 * i % 700, 1900,
                                       QStringLiteral("S")});
    }
    return beispiel::entwurf(zeilen, QDate(2025, 1, 1).addDays(i % 365), kaeufer);
}

// 1,000 issues into one archive; the reported time is per issue.
void ausstellenIn1000erArchiv(benchmark::State& state) {
    QTemporaryDir dir;
    const auto oeffnung = ablage::Ablage::oeffnen(dir.path());
    if (!oeffnung.ok()) {
        state.SkipWithError(oeffnung.fehler.toStdString().c_str());
        return;
    }
    ablage::Ablage& archiv = *oeffnung.geoeffnet;
    int i = 0;
    for (auto _ : state) {
        modell::Rechnung r = entwurf(i++);
        const auto ergebnis = archiv.ausstellenUndAblegen(r);
        if (!ergebnis.ok()) {
            state.SkipWithError(ergebnis.fehler->toStdString().c_str());
            return;
        }
    }
    state.counters["Rechnungen"] = static_cast<double>(archiv.rechnungen().size());
}
BENCHMARK(ausstellenIn1000erArchiv)->Iterations(1000)->Unit(benchmark::kMicrosecond);

// The index write alone on a full archive: marking one record paid.
void markierenIn1000erArchiv(benchmark::State& state) {
    QTemporaryDir dir;
    const auto oeffnung = ablage::Ablage::oeffnen(dir.path());
    ablage::Ablage& archiv = *oeffnung.geoeffnet;
    for (int i = 0; i < 1000; ++i) {
        modell::Rechnung r = entwurf(i);
        archiv.ausstellenUndAblegen(r);
    }
    const QString nummer = archiv.rechnungen()[500].nummer;
    for (auto _ : state) {
        benchmark::DoNotOptimize(archiv.markiereBezahlt(nummer, QDate(2025, 6, 1)));
    }
}
BENCHMARK(markierenIn1000erArchiv)->Unit(benchmark::kMicrosecond);

// One issue into an archive of 20 000 generated invoices, syncs included.
void ausstellenIn20000erArchiv(benchmark::State& state) {
    QTemporaryDir dir;
    const QString daten = dir.filePath(QStringLiteral("daten"));
    if (const auto f = datenerzeuger::fuelleArchiv(daten, 20000)) {
        state.SkipWithError(f->toStdString().c_str());
        return;
    }
    const auto oeffnung = ablage::Ablage::oeffnen(daten + QStringLiteral("/ausgang"));
    if (!oeffnung.ok()) {
        state.SkipWithError(oeffnung.fehler.toStdString().c_str());
        return;
    }
    ablage::Ablage& archiv = *oeffnung.geoeffnet;
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        modell::Rechnung r = entwurf(i++);
        state.ResumeTiming();
        const auto ergebnis = archiv.ausstellenUndAblegen(r);
        if (!ergebnis.ok()) {
            state.SkipWithError(ergebnis.fehler->toStdString().c_str());
            return;
        }
    }
    state.counters["Rechnungen"] = static_cast<double>(archiv.rechnungen().size());
}
BENCHMARK(ausstellenIn20000erArchiv)->Iterations(50)->Unit(benchmark::kMillisecond);

}  // namespace
