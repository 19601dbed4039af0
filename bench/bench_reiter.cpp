// What a user meets in a fresh process: the real shell over the data folder of a
// business with ten years of records (20 000 issued invoices, and 100 000 for
// growth; 2 000 offers, 5 000 received documents, 10 000 customers), each tab
// visited for the first time in the order "Erstellen", "Rechnungen", "Offen",
// "Kunden", then "Rechnungen" again. Each round is a process of its own, so every
// store is read from disk and every allocation maps fresh memory, as after a
// start. Reported per step: the longest stand-still of the event loop while the
// tab was chosen and until its workers were done, the time until then, the
// processor time the UI thread spent meanwhile (a stand-still on a busy machine
// may also be time the thread waited for a processor; this is not), and the peak
// resident memory (VmHWM) after it. Also, in a fresh process each: the
// first invoice issued after the archive was opened, and the two after it.
#include <benchmark/benchmark.h>
#include <gmime/gmime.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThreadPool>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "app/erstellen/offen/offen_seite.h"
#include "app/geruest/geruest.h"
#include "beispiele.h"
#include "datenerzeuger.h"
#include "domain/ablage/ablage.h"
#include "lueckenmesser.h"
#include "plattform/dienste.h"

namespace {

constexpr int angebote = 2000;
constexpr int eingegangen = 5000;
constexpr int kunden = 10000;

// The tabs in the order of the tour.
constexpr int rundgang[] = {1, 2, 3, 4, 2};
constexpr int schritte = int(std::size(rundgang));
const char* const schrittName[] = {"Erstellen", "Rechnungen", "Offen", "Kunden",
                                   "RechnungenWieder"};

// Whether a page works in a pool of its own (the open items) and is not done.
bool seiteLaedt(const geruest::Geruest& schale) {
    const auto* offen = qobject_cast<const erstellen_ui::OffenePostenSeite*>(schale.seite(3));
    return offen && offen->laedt();
}

// Runs the event loop until no worker runs and none was started by what the
// last pass delivered; the timer of the gap meter wakes it every millisecond.
void warteBisRuhig(const geruest::Geruest& schale, messen::Lueckenmesser& messer) {
    int ruhig = 0;
    QElapsedTimer grenze;
    grenze.start();
    while (ruhig < 3 && grenze.elapsed() < 120000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        messer.tick();
        ruhig = QThreadPool::globalInstance()->activeThreadCount() == 0 && !seiteLaedt(schale)
                    ? ruhig + 1
                    : 0;
    }
}

// Processor time of the calling thread in ms.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// One round in a process of its own; prints per step the longest gap and the
// time until the step was settled and the UI thread's processor time (ms), and
// the peak resident memory so far (MiB).
int rundeImProzess(const QString& ordner, const QString& temp) {
    plattform::dienste().ordner = std::make_shared<plattform::FesteOrdner>(ordner, temp);
    plattform::dienste().einstellungen = std::make_shared<plattform::EinstellungenImSpeicher>();
    geruest::Geruest schale;
    schale.resize(1100, 780);
    schale.show();
    benchmark::DoNotOptimize(schale.grab());
    messen::Lueckenmesser messer;
    warteBisRuhig(schale, messer);
    for (int reiter : rundgang) {
        messer.laengste = 0;
        QElapsedTimer uhr;
        uhr.start();
        const double cpuVorher = threadCpuMs();
        messer.beginne();
        schale.waehle(reiter);
        benchmark::DoNotOptimize(schale.grab());
        messer.tick();
        warteBisRuhig(schale, messer);
        benchmark::DoNotOptimize(schale.grab());
        messer.tick();
        std::printf("%.1f %.1f %.1f %.1f ", messer.laengsteMs(), double(uhr.nsecsElapsed()) / 1e6,
                    threadCpuMs() - cpuVorher, messen::statusMiB("VmHWM"));
    }
    std::printf("\n");
    return 0;
}

// Opens the archive as the program does and issues three invoices; prints how
// long each issue took (ms).
int ausstellenImProzess(const QString& ordner) {
    const auto oeffnung = ablage::Ablage::oeffnen(ordner + QStringLiteral("/ausgang"));
    if (!oeffnung.ok()) return 1;
    for (int i = 0; i < 3; ++i) {
        modell::Rechnung r = beispiel::entwurf(
            {modell::Position{QStringLiteral("Beratung"), 2000, QStringLiteral("HUR"), 9500, 1900,
                              QStringLiteral("S")}},
            QDate(2026, 6, 1).addDays(i));
        QElapsedTimer uhr;
        uhr.start();
        if (!oeffnung.geoeffnet->ausstellenUndAblegen(r).ok()) return 1;
        std::printf("%.2f ", double(uhr.nsecsElapsed()) / 1e6);
    }
    std::printf("\n");
    return 0;
}

// One data folder per size, made on first use.
const QTemporaryDir& datenFuer(int rechnungen) {
    static QMap<int, QTemporaryDir*> ordner;
    if (!ordner.contains(rechnungen)) {
        auto* wurzel = new QTemporaryDir;
        const QString daten = wurzel->filePath(QStringLiteral("daten"));
        std::optional<QString> f = datenerzeuger::fuelleArchiv(daten, rechnungen);
        if (!f) f = datenerzeuger::fuelleAngebote(daten, angebote);
        if (!f) f = datenerzeuger::fuelleEingang(daten, eingegangen);
        if (!f) f = datenerzeuger::fuelleKunden(daten, kunden);
        if (f) qFatal("Datenordner: %s", qPrintable(*f));
        ordner.insert(rechnungen, wurzel);
    }
    return *ordner.value(rechnungen);
}

// Gaps: the highest of the rounds; times and processor times: their median;
// memory: the highest.
void rundgangFrisch(benchmark::State& state) {
    const QTemporaryDir& wurzel = datenFuer(int(state.range(0)));
    std::vector<double> luecken[schritte], zeiten[schritte], cpu[schritte];
    double spitze[schritte] = {};
    for (auto _ : state) {
        QProcess probe;
        probe.start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--runde"), wurzel.filePath(QStringLiteral("daten")), wurzel.path()});
        if (!probe.waitForFinished(600000) || probe.exitCode() != 0) {
            state.SkipWithError("Probe endete nicht sauber");
            return;
        }
        const QList<QByteArray> werte = probe.readAllStandardOutput().simplified().split(' ');
        if (werte.size() != 4 * schritte) {
            state.SkipWithError("Probe ohne Werte");
            return;
        }
        for (int i = 0; i < schritte; ++i) {
            luecken[i].push_back(werte.at(4 * i).toDouble());
            zeiten[i].push_back(werte.at(4 * i + 1).toDouble());
            cpu[i].push_back(werte.at(4 * i + 2).toDouble());
            spitze[i] = std::max(spitze[i], werte.at(4 * i + 3).toDouble());
        }
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    for (int i = 0; i < schritte; ++i) {
        const std::string name = schrittName[i];
        state.counters[name + "_luecke_ms"] =
            *std::max_element(luecken[i].begin(), luecken[i].end());
        state.counters[name + "_ms"] = median(zeiten[i]);
        state.counters[name + "_cpu_ms"] = median(cpu[i]);
        state.counters[name + "_Spitze_MiB"] = spitze[i];
    }
}

// The first issue: the highest and the median of the rounds; the second and
// third together: their median.
void erstesAusstellenFrisch(benchmark::State& state) {
    const QTemporaryDir& wurzel = datenFuer(int(state.range(0)));
    std::vector<double> erste, spaetere;
    for (auto _ : state) {
        QProcess probe;
        probe.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--ausstellen"), wurzel.filePath(QStringLiteral("daten"))});
        if (!probe.waitForFinished(600000) || probe.exitCode() != 0) {
            state.SkipWithError("Probe endete nicht sauber");
            return;
        }
        const QList<QByteArray> werte = probe.readAllStandardOutput().simplified().split(' ');
        if (werte.size() != 3) {
            state.SkipWithError("Probe ohne Werte");
            return;
        }
        erste.push_back(werte.at(0).toDouble());
        spaetere.push_back(werte.at(1).toDouble());
        spaetere.push_back(werte.at(2).toDouble());
    }
    std::sort(erste.begin(), erste.end());
    std::sort(spaetere.begin(), spaetere.end());
    state.counters["erstes_ms"] = erste[erste.size() / 2];
    state.counters["erstes_hoechstens_ms"] = erste.back();
    state.counters["spaetere_ms"] = spaetere[spaetere.size() / 2];
}

}  // namespace

BENCHMARK(erstesAusstellenFrisch)
    ->Arg(20000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);
BENCHMARK(rundgangFrisch)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication anwendung(argc, argv);
    g_mime_init();
    if (argc == 4 && qstrcmp(argv[1], "--runde") == 0)
        return rundeImProzess(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc == 3 && qstrcmp(argv[1], "--ausstellen") == 0)
        return ausstellenImProzess(QString::fromLocal8Bit(argv[2]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
