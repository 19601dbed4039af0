// The invoices page over a data folder of a business that keeps ten years of
// records: 20 000 issued invoices, 2 000 offers and 5 000 received documents.
// Measured: opening the page (the stores read from disk) until its list is drawn,
// for each segment, and scrolling each list to its end and drawing that; the
// first choice of "Angebote" and "Eingang" on a page opened on "Ausgang". Opening
// rebuilds no PDF and parses no XML; the resident memory the page adds is
// reported as a counter, and so is the longest time the event loop stood still
// while the page opened (a 1 ms timer notes the gaps between its ticks). Also:
// the tab change back to the page once every segment has been looked at, and the
// peak memory of a fresh process that opens the page on that folder.
#include <benchmark/benchmark.h>
#include <gmime/gmime.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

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
        geruest::Reitermelder melder;
        QWidget fenster;
        fenster.resize(1100, 780);
        Lueckenmesser messer;
        state.ResumeTiming();

        // What the tab change does: the page is made, shown and drawn; the event
        // loop runs (a tick of the timer included) until the list is in.
        messer.tick();
        auto* seite = new erstellen_ui::RechnungenSeite(melder, &fenster);
        (new QVBoxLayout(&fenster))->addWidget(seite);
        seite->setzeAnsicht(ansicht);
        fenster.show();
        QPixmap bild = fenster.grab();
        messer.tick();
        warte(*seite, &messer);
        bild = fenster.grab();
        messer.tick();
        erstellen_ui::Kartenliste* liste = ansicht == 0   ? seite->rechnungsListe()
                                           : ansicht == 1 ? seite->angebotsListe()
                                                          : seite->eingangsListe();
        if (ansEnde) {
            liste->scrollToBottom();
            bild = fenster.grab();
        }
        benchmark::DoNotOptimize(bild);

        state.PauseTiming();
        const int erwartet = ansicht == 0 ? ausgestellt : ansicht == 1 ? angebote : eingegangen;
        if (liste->model()->rowCount() != erwartet) state.SkipWithError("Liste unvollständig");
        zuwachs = std::max(zuwachs, residentMiB() - vorher);
        laengsteLuecke = std::max(laengsteLuecke, messer.laengste);
        state.ResumeTiming();
    }
    state.counters["Zeilen"] = ansicht == 0 ? ausgestellt : ansicht == 1 ? angebote : eingegangen;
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
        geruest::Reitermelder melder;
        QWidget fenster;
        fenster.resize(1100, 780);
        auto* seite = new erstellen_ui::RechnungenSeite(melder, &fenster);
        (new QVBoxLayout(&fenster))->addWidget(seite);
        fenster.show();
        warte(*seite);
        QPixmap bild = fenster.grab();
        Lueckenmesser messer;
        state.ResumeTiming();

        messer.tick();
        seite->segmente()->waehle(ansicht);
        bild = fenster.grab();
        messer.tick();
        warte(*seite, &messer);
        bild = fenster.grab();
        messer.tick();
        benchmark::DoNotOptimize(bild);

        state.PauseTiming();
        const auto* liste = ansicht == 1 ? seite->angebotsListe() : seite->eingangsListe();
        if (liste->model()->rowCount() != (ansicht == 1 ? angebote : eingegangen))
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
    geruest::Reitermelder melder;
    QWidget fenster;
    fenster.resize(1100, 780);
    auto* seite = new erstellen_ui::RechnungenSeite(melder, &fenster);
    (new QVBoxLayout(&fenster))->addWidget(seite);
    fenster.show();
    for (int i : {2, 1, 0, ansicht}) {
        seite->setzeAnsicht(i);
        warte(*seite);
    }
    benchmark::DoNotOptimize(fenster.grab());
    Lueckenmesser messer;
    int reiter = 2;
    for (auto _ : state) {
        messer.beginne();
        melder.setzeWert(reiter = 3 - reiter);
        warte(*seite, &messer);
        benchmark::DoNotOptimize(fenster.grab());
        messer.tick();
    }
    state.counters["laengsteLuecke_ms"] = messer.laengsteMs();
}
void ausgangReiterwechsel(benchmark::State& s) { reiterwechsel(s, 0); }
void eingangReiterwechsel(benchmark::State& s) { reiterwechsel(s, 2); }

// A fresh process of this program that only opens the page on the data folder,
// Ausgang first, then the other two segments; it prints its peak resident memory
// (VmHWM) before the page, with Ausgang drawn and after all three segments.
int speicherprobe(const QString& ordner, const QString& temp) {
    plattform::dienste().ordner = std::make_shared<plattform::FesteOrdner>(ordner, temp);
    plattform::dienste().einstellungen = std::make_shared<plattform::EinstellungenImSpeicher>();
    const double grund = messen::statusMiB("VmHWM");
    geruest::Reitermelder melder;
    QWidget fenster;
    fenster.resize(1100, 780);
    auto* seite = new erstellen_ui::RechnungenSeite(melder, &fenster);
    (new QVBoxLayout(&fenster))->addWidget(seite);
    seite->setzeAnsicht(0);
    fenster.show();
    warte(*seite);
    benchmark::DoNotOptimize(fenster.grab());
    if (seite->rechnungsListe()->model()->rowCount() != ausgestellt) return 1;
    const double ausgang = messen::statusMiB("VmHWM");
    for (int i : {1, 2}) {
        seite->setzeAnsicht(i);
        warte(*seite);
        benchmark::DoNotOptimize(fenster.grab());
    }
    std::printf("%.1f %.1f %.1f\n", grund, ausgang, messen::statusMiB("VmHWM"));
    return 0;
}

void speicherSpitze(benchmark::State& state) {
    daten();
    double grund = 0, ausgang = 0, alle = 0;
    for (auto _ : state) {
        QProcess probe;
        probe.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--speicherprobe"), daten().ordner(), daten().wurzel.path()});
        if (!probe.waitForFinished(120000) || probe.exitCode() != 0) {
            state.SkipWithError("Speicherprobe endete nicht sauber");
            return;
        }
        const QList<QByteArray> werte = probe.readAllStandardOutput().simplified().split(' ');
        if (werte.size() != 3) {
            state.SkipWithError("Speicherprobe ohne Werte");
            return;
        }
        grund = std::max(grund, werte.at(0).toDouble());
        ausgang = std::max(ausgang, werte.at(1).toDouble());
        alle = std::max(alle, werte.at(2).toDouble());
    }
    state.counters["vorDerSeite_MiB"] = grund;
    state.counters["Spitze_Ausgang_MiB"] = ausgang;
    state.counters["Spitze_alleSegmente_MiB"] = alle;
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
BENCHMARK(speicherSpitze)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication anwendung(argc, argv);
    g_mime_init();
    if (argc == 4 && qstrcmp(argv[1], "--speicherprobe") == 0)
        return speicherprobe(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
