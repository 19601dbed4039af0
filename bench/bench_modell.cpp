// Totals of a large invoice: every call rebuilds the VAT breakdown from the lines,
// so this is the cost the editor pays on each keystroke.
#include <benchmark/benchmark.h>

#include "beispiele.h"
#include "domain/rechnung/modell.h"

namespace {

// 1,000 lines spread over 10 VAT groups (categories and rates mixed in entry order).
modell::Rechnung grosseRechnung() {
    struct Gruppe {
        const char* kat;
        int satz;
    };
    constexpr Gruppe kGruppen[] = {{"S", 1900}, {"S", 700},  {"S", 0},   {"AE", 0},   {"E", 0},
                                   {"O", 0},    {"S", 1600}, {"S", 500}, {"S", 1300}, {"S", 1000}};
    QList<modell::Position> zeilen;
    zeilen.reserve(1000);
    for (int i = 0; i < 1000; ++i) {
        const Gruppe& g = kGruppen[i % 10];
        zeilen.append(modell::Position{QStringLiteral("Position %1").arg(i), 1000 + 250 * (i % 7),
                                       QStringLiteral("C62"), 995 + 13 * i, g.satz,
                                       QString::fromLatin1(g.kat)});
    }
    modell::Rechnung r(beispiel::nurName(QStringLiteral("Muster GmbH")),
                       beispiel::nurName(QStringLiteral("Kunde AG")), zeilen, QDate(2025, 3, 1));
    r.anzahlungen.append({QStringLiteral("RE-2025-0001"), 100000, 19000, 119000});
    return r;
}

void summenEinerRechnungMit1000Zeilen(benchmark::State& state) {
    const modell::Rechnung r = grosseRechnung();
    for (auto _ : state) {
        benchmark::DoNotOptimize(r.ustGruppen());
        benchmark::DoNotOptimize(r.nettoCent());
        benchmark::DoNotOptimize(r.ustCent());
        benchmark::DoNotOptimize(r.bruttoCent());
        benchmark::DoNotOptimize(r.zahlbetragCent());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(summenEinerRechnungMit1000Zeilen);

}  // namespace
