// The long lists of the open-items and customers pages: how long the page takes
// from nothing to its first picture, how long a rebuild on a tab change takes,
// and the cost of one action (marking an invoice paid, setting a short code),
// with 5 000 open items and with 10 000 customers. The opening benchmarks report
// the longest time the event loop stood still meanwhile.
#include <benchmark/benchmark.h>
#include <gmime/gmime.h>

#include <QApplication>
#include <QPixmap>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "app/erstellen/daten/speicherregister.h"
#include "app/erstellen/kunden/kunden_seite.h"
#include "app/erstellen/offen/offen_seite.h"
#include "app/geruest/reitermelder.h"
#include "datenerzeuger.h"
#include "lueckenmesser.h"
#include "plattform/dienste.h"
#include "plattform/uhr.h"

namespace {

// 7 501 generated invoices of which every third is paid leave 5 000 open.
constexpr int rechnungen = 7501;
constexpr int offenSoll = 5000;
constexpr int kundenSoll = 10000;

// One data folder per process, filled on first use.
const QString& datenordner() {
    static QTemporaryDir ordner;
    static const QString pfad = [] {
        const QString daten = ordner.filePath(QStringLiteral("daten"));
        plattform::dienste().ordner =
            std::make_shared<plattform::FesteOrdner>(daten, ordner.path());
        plattform::dienste().einstellungen = std::make_shared<plattform::EinstellungenImSpeicher>();
        // A fixed day, so every generated invoice is past due by a known amount.
        plattform::setzeUhr(
            std::make_shared<plattform::FesteUhr>(QDateTime(QDate(2026, 12, 17), QTime(10, 0))));
        if (auto f = datenerzeuger::fuelleArchiv(daten, rechnungen)) qFatal("%s", qPrintable(*f));
        if (auto f = datenerzeuger::fuelleKunden(daten, kundenSoll)) qFatal("%s", qPrintable(*f));
        return daten;
    }();
    return pfad;
}

// A window of desktop size holding the page.
template <class Seite>
struct Aufbau {
    geruest::Reitermelder melder;
    QWidget fenster;
    Seite* seite;
    Aufbau() : seite(new Seite(melder, &fenster)) {
        (new QVBoxLayout(&fenster))->addWidget(seite);
        fenster.resize(1100, 780);
        fenster.show();
        QCoreApplication::processEvents();
    }
    // The first picture with the list in, as the user sees it: a page that opens
    // its store in the background shows its waiting face until then.
    void male(messen::Lueckenmesser* messer = nullptr) {
        if constexpr (requires { seite->laedt(); }) {
            while (seite->laedt()) {
                // Sleeps until an event comes, as the program's event loop does
                // (with a time limit, processEvents would spin and take the
                // worker's processor).
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                if (messer) messer->tick();
            }
        }
        benchmark::DoNotOptimize(fenster.grab());
    }
};

template <class Seite>
void seiteOeffnen(benchmark::State& state, bool kalt) {
    datenordner();
    erstellen_ui::verwirfZwischenspeicher();
    // Warm: the stores are open already, as after a visit of another page.
    erstellen_ui::appAblage();
    erstellen_ui::appKundenstamm();
    messen::Lueckenmesser messer;
    for (auto _ : state) {
        // Cold: the store is read from its file as on the tab's first visit after start.
        if (kalt) erstellen_ui::verwirfZwischenspeicher();
        messer.beginne();
        Aufbau<Seite> a;
        messer.tick();
        a.male(&messer);
        messer.tick();
    }
    state.counters["laengsteLuecke_ms"] = messer.laengsteMs();
}

void offenePostenOeffnenKalt(benchmark::State& s) {
    seiteOeffnen<erstellen_ui::OffenePostenSeite>(s, true);
}
void offenePostenOeffnen(benchmark::State& s) {
    seiteOeffnen<erstellen_ui::OffenePostenSeite>(s, false);
}
void kundenOeffnenKalt(benchmark::State& s) { seiteOeffnen<erstellen_ui::KundenSeite>(s, true); }
void kundenOeffnen(benchmark::State& s) { seiteOeffnen<erstellen_ui::KundenSeite>(s, false); }

void offenePostenReiterwechsel(benchmark::State& state) {
    datenordner();
    erstellen_ui::verwirfZwischenspeicher();
    Aufbau<erstellen_ui::OffenePostenSeite> a;
    a.male();
    if (a.seite->modell().rowCount() != offenSoll) state.SkipWithError("not 5 000 open items");
    int reiter = 0;
    for (auto _ : state) {
        a.melder.setzeWert(reiter = 3 - reiter);
        a.male();
    }
    state.counters["posten"] = a.seite->modell().rowCount();
}

void offenePostenBezahlt(benchmark::State& state) {
    datenordner();
    erstellen_ui::verwirfZwischenspeicher();
    Aufbau<erstellen_ui::OffenePostenSeite> a;
    a.male();
    for (auto _ : state) {
        // The most overdue item, as a user works down the list.
        a.seite->bezahlt(a.seite->modell().posten().first().rechnung.nummer);
        a.male();
    }
    state.counters["posten"] = a.seite->modell().rowCount();
}

void kundenReiterwechsel(benchmark::State& state) {
    datenordner();
    erstellen_ui::verwirfZwischenspeicher();
    Aufbau<erstellen_ui::KundenSeite> a;
    a.male();
    if (a.seite->modell().rowCount() != kundenSoll) state.SkipWithError("not 10 000 customers");
    int reiter = 0;
    for (auto _ : state) {
        a.melder.setzeWert(reiter = 4 - reiter);
        a.male();
    }
    state.counters["kunden"] = a.seite->modell().rowCount();
}

void kundenKuerzelSetzen(benchmark::State& state) {
    datenordner();
    erstellen_ui::verwirfZwischenspeicher();
    Aufbau<erstellen_ui::KundenSeite> a;
    a.male();
    const kunden::Kundenstamm::Oeffnung stamm = erstellen_ui::appKundenstamm();
    int i = 0;
    for (auto _ : state) {
        // What saving the short-code dialog does: the store writes, the page follows.
        const QString nummer = stamm.geoeffnet->kunden().at(i++ % kundenSoll).kundennummer;
        stamm.geoeffnet->setzeKuerzel(nummer, QStringLiteral("K%1").arg(i % 1000));
        a.seite->aktualisieren();
        a.male();
    }
}

}  // namespace

BENCHMARK(offenePostenOeffnenKalt)->Unit(benchmark::kMillisecond);
BENCHMARK(offenePostenOeffnen)->Unit(benchmark::kMillisecond);
BENCHMARK(offenePostenReiterwechsel)->Unit(benchmark::kMillisecond);
BENCHMARK(offenePostenBezahlt)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(kundenOeffnenKalt)->Unit(benchmark::kMillisecond);
BENCHMARK(kundenOeffnen)->Unit(benchmark::kMillisecond);
BENCHMARK(kundenReiterwechsel)->Unit(benchmark::kMillisecond);
BENCHMARK(kundenKuerzelSetzen)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication anwendung(argc, argv);
    g_mime_init();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
