// Reading a picked customer list whose header has no column for the name: a
// header of 5.9 MB (some 430 000 cells) must be refused in moments, with a short
// refusal, and without the reader holding the file many times over.
#include <benchmark/benchmark.h>

#include <QByteArray>

#include "domain/bestaende/kundenimport.h"

namespace {

QByteArray kopfOhneNamen(qsizetype bytes) {
    QByteArray csv;
    csv.reserve(bytes + 64);
    for (int i = 0; csv.size() < bytes; ++i) csv += "Spalte " + QByteArray::number(i) + ';';
    csv.chop(1);
    return csv + "\nx;x;x;x;x;x;x;x;x;x\n";
}

void BM_KopfOhneNamensspalte(benchmark::State& state) {
    const QByteArray csv = kopfOhneNamen(state.range(0));
    qsizetype meldung = 0;
    for (auto _ : state) {
        const kundenimport::Importbefund befund = kundenimport::liesKunden(csv);
        if (!befund.fehler) {
            state.SkipWithError("keine Absage");
            return;
        }
        meldung = befund.fehler->size();
    }
    state.counters["Datei_MB"] = static_cast<double>(csv.size()) / 1e6;
    state.counters["Meldung_Zeichen"] = static_cast<double>(meldung);
}
BENCHMARK(BM_KopfOhneNamensspalte)->Arg(5900000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
