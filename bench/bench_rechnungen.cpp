// The invoices page over a data folder of a business that keeps ten years of
// records: 20 000 issued invoices, 2 000 offers and 5 000 received documents.
// Measured: opening the page (the stores read from disk) until its list is drawn,
// for each segment, and scrolling each list to its end and drawing that; the
// first choice of "Angebote" and "Eingang" on a page opened on "Ausgang". Opening
// rebuilds no PDF and parses no XML; the resident memory the page adds is
// reported as a counter, and so is the longest time the event loop stood still
// while the page opened (a 1 ms timer notes the gaps between its ticks). Also:
// the tab change back to the page once every segment has been looked at, and a
// fresh process that opens the page on that folder: its peak memory and how long
// its first openings take.
#include <benchmark/benchmark.h>
#include <gmime/gmime.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/erstellen/daten/speicherregister.h"
#include "app/erstellen/rechnungen/kartenliste.h"
#include "app/erstellen/rechnungen/rechnungen_seite.h"
#include "app/gemeinsam/segmente.h"
#include "app/geruest/reitermelder.h"
#include "datenerzeuger.h"
#include "lueckenmesser.h"
#include "plattform/dienste.h"

namespace {

constexpr int ausgestellt = 20000;
constexpr int angebote = 2000;
constexpr int eingegangen = 5000;

// Resident memory of the process in MiB.
double residentMiB() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> felder = statm.readAll().split(' ');
    return felder.size() > 1 ? felder.at(1).toDouble() * 4096.0 / (1024.0 * 1024.0) : 0;
}

struct Daten {
    QTemporaryDir wurzel;
    QString ordner() const { return wurzel.filePath(QStringLiteral("daten")); }
    Daten() {
        std::optional<QString> f = datenerzeuger::fuelleArchiv(ordner(), ausgestellt);
        if (!f) f = datenerzeuger::fuelleAngebote(ordner(), angebote);
        if (!f) f = datenerzeuger::fuelleEingang(ordner(), eingegangen);
        if (f) qFatal("Datenordner: %s", qPrintable(*f));
        plattform::dienste().ordner =
            std::make_shared<plattform::FesteOrdner>(ordner(), wurzel.path());
        plattform::dienste().einstellungen = std::make_shared<plattform::EinstellungenImSpeicher>();
    }
};

Daten& daten() {
    static Daten d;
    return d;
}

// Whether the page still opens its stores in the background (a page that opens
// them on the spot never does).
template <class Seite>
bool laedt(const Seite& seite) {
    if constexpr (requires { seite.laedt(); })
        return seite.laedt();
    else
        return false;
}

using messen::Lueckenmesser;

// Runs the event loop until the page has its stores.
template <class Seite>
void warte(const Seite& seite, Lueckenmesser* messer = nullptr) {
    while (laedt(seite)) {
        // Sleeps until an event comes, as the program's event loop does
        // (with a time limit, processEvents would spin and take the
        // worker's processor).
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (messer) messer->tick();
    }
}

// The rows of each segment, and its list.
int zeilenDer(int ansicht) {
    return ansicht == 0 ? ausgestellt : ansicht == 1 ? angebote : eingegangen;
}
erstellen_ui::Kartenliste* listeDer(const erstellen_ui::RechnungenSeite& seite, int ansicht) {
    return ansicht == 0   ? seite.rechnungsListe()
           : ansicht == 1 ? seite.angebotsListe()
                          : seite.eingangsListe();
}

// A window of the program's size for the page; the page is made by `baue`, so a
// benchmark can time its making.
struct Fenster {
    geruest::Reitermelder melder;
    QWidget fenster;
    erstellen_ui::RechnungenSeite* seite = nullptr;
    Fenster() { fenster.resize(1100, 780); }
    erstellen_ui::RechnungenSeite& baue() {
        seite = new erstellen_ui::RechnungenSeite(melder, &fenster);
        (new QVBoxLayout(&fenster))->addWidget(seite);
        return *seite;
    }
};

// Opens the page on fresh stores, shows segment `ansicht`, waits until its list
// is in and draws it.
void oeffnen(benchmark::State& state, int ansicht, bool ansEnde) {
    daten();
    const double vorher = residentMiB();
    double zuwachs = 0;
    qint64 laengsteLuecke = 0;
    for (auto _ : state) {
        state.PauseTiming();
        erstellen_ui::verwirfZwischenspeicher();
        Fenster f;
        Lueckenmesser messer;
        state.ResumeTiming();

        // What the tab change does: the page is made, shown and drawn; the event
        // loop runs (a tick of the timer included) until the list is in.
        messer.tick();
        erstellen_ui::RechnungenSeite& seite = f.baue();
        seite.setzeAnsicht(ansicht);
        f.fenster.show();
        QPixmap bild = f.fenster.grab();
        messer.tick();
        warte(seite, &messer);
        bild = f.fenster.grab();
        messer.tick();
        erstellen_ui::Kartenliste* liste = listeDer(seite, ansicht);
        if (ansEnde) {
            liste->scrollToBottom();
            bild = f.fenster.grab();
        }
        benchmark::DoNotOptimize(bild);

        state.PauseTiming();
        if (liste->model()->rowCount() != zeilenDer(ansicht))
            state.SkipWithError("Liste unvollständig");
        zuwachs = std::max(zuwachs, residentMiB() - vorher);
        laengsteLuecke = std::max(laengsteLuecke, messer.laengste);
        state.ResumeTiming();
    }
    state.counters["Zeilen"] = zeilenDer(ansicht);
    state.counters["Speicher_MiB"] = zuwachs;
    state.counters["laengsteLuecke_ms"] = double(laengsteLuecke) / 1e6;
}

void ausgangOeffnen(benchmark::State& s) { oeffnen(s, 0, false); }
void ausgangBisZumEnde(benchmark::State& s) { oeffnen(s, 0, true); }
void angeboteOeffnen(benchmark::State& s) { oeffnen(s, 1, false); }
void angeboteBisZumEnde(benchmark::State& s) { oeffnen(s, 1, true); }
void eingangOeffnen(benchmark::State& s) { oeffnen(s, 2, false); }
void eingangBisZumEnde(benchmark::State& s) { oeffnen(s, 2, true); }

// What the user meets: the page opens on "Ausgang" (as it always does) and its
// list is in; then another segment is chosen for the first time, so its store
// is read, until its list is drawn.
void segmentwechselErstmals(benchmark::State& state, int ansicht) {
    daten();
    qint64 laengsteLuecke = 0;
    for (auto _ : state) {
        state.PauseTiming();
        erstellen_ui::verwirfZwischenspeicher();
        Fenster f;
        erstellen_ui::RechnungenSeite& seite = f.baue();
        f.fenster.show();
        warte(seite);
        QPixmap bild = f.fenster.grab();
        Lueckenmesser messer;
        state.ResumeTiming();

        messer.tick();
        seite.segmente()->waehle(ansicht);
        bild = f.fenster.grab();
        messer.tick();
        warte(seite, &messer);
        bild = f.fenster.grab();
        messer.tick();
        benchmark::DoNotOptimize(bild);

        state.PauseTiming();
        if (listeDer(seite, ansicht)->model()->rowCount() != zeilenDer(ansicht))
            state.SkipWithError("Liste unvollständig");
        laengsteLuecke = std::max(laengsteLuecke, messer.laengste);
        state.ResumeTiming();
    }
    state.counters["laengsteLuecke_ms"] = double(laengsteLuecke) / 1e6;
}
void angeboteErstmals(benchmark::State& s) { segmentwechselErstmals(s, 1); }
void eingangErstmals(benchmark::State& s) { segmentwechselErstmals(s, 2); }

// Back to the page by a tab change after every segment has been looked at (the
// stores are open): the segment on screen is rebuilt and drawn, the others follow
// their stores as well.
void reiterwechsel(benchmark::State& state, int ansicht) {
    daten();
    erstellen_ui::verwirfZwischenspeicher();
    Fenster f;
    erstellen_ui::RechnungenSeite& seite = f.baue();
    f.fenster.show();
    for (int i : {2, 1, 0, ansicht}) {
        seite.setzeAnsicht(i);
        warte(seite);
    }
    benchmark::DoNotOptimize(f.fenster.grab());
    Lueckenmesser messer;
    int reiter = 2;
    for (auto _ : state) {
        messer.beginne();
        f.melder.setzeWert(reiter = 3 - reiter);
        warte(seite, &messer);
        benchmark::DoNotOptimize(f.fenster.grab());
        messer.tick();
    }
    state.counters["laengsteLuecke_ms"] = messer.laengsteMs();
}
void ausgangReiterwechsel(benchmark::State& s) { reiterwechsel(s, 0); }
void eingangReiterwechsel(benchmark::State& s) { reiterwechsel(s, 2); }

// A fresh process of this program that only opens the page on the data folder,
// Ausgang first, then the other two segments as the user chooses them. It prints
// its peak resident memory (VmHWM) before the page, with Ausgang drawn and after
// all three segments, and how long each list took to be in and drawn: the first
// opening in a process maps all its memory afresh, which the repeated openings
// above do not.
int frischerProzess(const QString& ordner, const QString& temp) {
    plattform::dienste().ordner = std::make_shared<plattform::FesteOrdner>(ordner, temp);
    plattform::dienste().einstellungen = std::make_shared<plattform::EinstellungenImSpeicher>();
    const double grund = messen::statusMiB("VmHWM");
    Fenster f;
    QElapsedTimer uhr;
    uhr.start();
    erstellen_ui::RechnungenSeite& seite = f.baue();
    seite.setzeAnsicht(0);
    f.fenster.show();
    benchmark::DoNotOptimize(f.fenster.grab());
    warte(seite);
    benchmark::DoNotOptimize(f.fenster.grab());
    double ms[3] = {double(uhr.nsecsElapsed()) / 1e6, 0, 0};
    if (seite.rechnungsListe()->model()->rowCount() != ausgestellt) return 1;
    const double ausgang = messen::statusMiB("VmHWM");
    for (int i : {1, 2}) {
        uhr.restart();
        seite.segmente()->waehle(i);
        benchmark::DoNotOptimize(f.fenster.grab());
        warte(seite);
        benchmark::DoNotOptimize(f.fenster.grab());
        ms[i] = double(uhr.nsecsElapsed()) / 1e6;
        if (listeDer(seite, i)->model()->rowCount() != zeilenDer(i)) return 1;
    }
    std::printf("%.1f %.1f %.1f %.1f %.1f %.1f\n", grund, ausgang, messen::statusMiB("VmHWM"),
                ms[0], ms[1], ms[2]);
    return 0;
}

// Memory: the highest of the runs; times: their median.
void frischerProzess(benchmark::State& state) {
    daten();
    double grund = 0, ausgang = 0, alle = 0;
    std::vector<double> zeiten[3];
    for (auto _ : state) {
        QProcess probe;
        probe.start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--frischer-prozess"), daten().ordner(), daten().wurzel.path()});
        if (!probe.waitForFinished(120000) || probe.exitCode() != 0) {
            state.SkipWithError("Probe endete nicht sauber");
            return;
        }
        const QList<QByteArray> werte = probe.readAllStandardOutput().simplified().split(' ');
        if (werte.size() != 6) {
            state.SkipWithError("Probe ohne Werte");
            return;
        }
        grund = std::max(grund, werte.at(0).toDouble());
        ausgang = std::max(ausgang, werte.at(1).toDouble());
        alle = std::max(alle, werte.at(2).toDouble());
        for (int i = 0; i < 3; ++i) zeiten[i].push_back(werte.at(3 + i).toDouble());
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["vorDerSeite_MiB"] = grund;
    state.counters["Spitze_Ausgang_MiB"] = ausgang;
    state.counters["Spitze_alleSegmente_MiB"] = alle;
    state.counters["erstesMal_Ausgang_ms"] = median(zeiten[0]);
    state.counters["erstesMal_Angebote_ms"] = median(zeiten[1]);
    state.counters["erstesMal_Eingang_ms"] = median(zeiten[2]);
}

}  // namespace

BENCHMARK(ausgangOeffnen)->Unit(benchmark::kMillisecond);
BENCHMARK(ausgangBisZumEnde)->Unit(benchmark::kMillisecond);
BENCHMARK(angeboteOeffnen)->Unit(benchmark::kMillisecond);
BENCHMARK(angeboteBisZumEnde)->Unit(benchmark::kMillisecond);
BENCHMARK(eingangOeffnen)->Unit(benchmark::kMillisecond);
BENCHMARK(eingangBisZumEnde)->Unit(benchmark::kMillisecond);
BENCHMARK(angeboteErstmals)->Unit(benchmark::kMillisecond);
BENCHMARK(eingangErstmals)->Unit(benchmark::kMillisecond);
BENCHMARK(ausgangReiterwechsel)->Unit(benchmark::kMillisecond);
BENCHMARK(eingangReiterwechsel)->Unit(benchmark::kMillisecond);
BENCHMARK(frischerProzess)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication anwendung(argc, argv);
    g_mime_init();
    if (argc == 4 && qstrcmp(argv[1], "--frischer-prozess") == 0)
        return frischerProzess(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
