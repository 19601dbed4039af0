// One keystroke in the invoice editor: the price of line 1 of a form with 200
// lines changes, the model takes the text and the page shows the new state
// (totals, hints, enabled states). It must stay well under one frame (16 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "app/erstellen/daten/speicherregister.h"
#include "app/erstellen/editor/editor_seite.h"
#include "app/erstellen/editor/karten/positionen_karte.h"
#include "app/erstellen/editor/karten/positions_zeile.h"
#include "app/geruest/reitermelder.h"
#include "plattform/dienste.h"

namespace {

void tastendruckImPreisBei200Zeilen(benchmark::State& state) {
    QTemporaryDir ordner;
    plattform::dienste().einstellungen = std::make_shared<plattform::EinstellungenImSpeicher>();
    plattform::dienste().ordner = std::make_shared<plattform::FesteOrdner>(
        ordner.filePath(QStringLiteral("daten")), ordner.path());
    firmenprofil::Verkaeuferprofil profil;
    profil.name = QStringLiteral("Malerei");
    profil.strasse = QStringLiteral("Weg 1");
    profil.plz = QStringLiteral("10115");
    profil.ort = QStringLiteral("Berlin");
    profil.ustId = QStringLiteral("DE123456789");
    profil.speichern();
    erstellen_ui::verwirfZwischenspeicher();

    geruest::Reitermelder melder;
    QWidget fenster;
    auto* seite = new erstellen_ui::ErstellenSeite(melder, &fenster);
    (new QVBoxLayout(&fenster))->addWidget(seite);
    erstellen_ui::EditorZustand& z = seite->zustand();
    z.kName = QStringLiteral("Beispiel AG");
    for (int i = 0; i < 200; ++i) {
        erstellen_ui::Zeile zeile = i == 0 ? z.positionen().first() : z.positionHinzufuegen();
        zeile->bezeichnung = QStringLiteral("Leistung %1").arg(i);
        zeile->menge = QString::number(1 + i % 5);
        zeile->preis = QStringLiteral("%1,50").arg(10 + i);
        zeile->satzBp = i % 3 == 0 ? 700 : 1900;
    }
    seite->aktualisieren();
    fenster.resize(900, 800);
    fenster.show();
    QCoreApplication::processEvents();

    QLineEdit* preis = seite->positionenKarte()->zeilen().first()->preis()->zeile();
    preis->setFocus();
    preis->setCursorPosition(preis->text().size());
    bool hin = true;
    for (auto _ : state) {
        // One key: a digit typed, then taken back, so the text stays short.
        if (hin)
            preis->insert(QStringLiteral("7"));
        else
            preis->backspace();
        hin = !hin;
    }
    if (z.positionen().size() != 200 || !z.entwurf()) state.SkipWithError("form not as built");
}

}  // namespace

BENCHMARK(tastendruckImPreisBei200Zeilen)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication anwendung(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
