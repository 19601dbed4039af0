// A typical invoice (five lines, two VAT rates, logo) as a visual PDF and then as
// hybrid PDF/A-3 with its CII XML: what the success view does on "Senden". And
// the same for an invoice of 500 lines, which runs over many pages.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QFileInfo>
#include <QImage>

#include "domain/beleg/schriften.h"
#include "domain/beleg/zugferd.h"
#include "domain/erechnung/generator_cii.h"

namespace {

QByteArray logo() {
    QImage bild(300, 120, QImage::Format_ARGB32);
    bild.fill(Qt::transparent);
    for (int y = 20; y < 100; ++y)
        for (int x = 20; x < 280; ++x) bild.setPixel(x, y, qRgba(0x16, 0xA3, 0x4A, 255));
    QByteArray png;
    QBuffer puffer(&png);
    puffer.open(QIODevice::WriteOnly);
    bild.save(&puffer, "PNG");
    return png;
}

modell::Rechnung typischeRechnung() {
    modell::Partei v{.name = QStringLiteral("Muster & Söhne GmbH"),
                     .strasse = QStringLiteral("Hauptstraße 1"),
                     .plz = QStringLiteral("10115"),
                     .ort = QStringLiteral("Berlin"),
                     .ustId = QStringLiteral("DE123456789"),
                     .email = QStringLiteral("rechnung@muster-soehne.de"),
                     .telefon = QStringLiteral("+49 30 1234567")};
    modell::Partei k{.name = QStringLiteral("Kunde AG"),
                     .strasse = QStringLiteral("Marktplatz 5"),
                     .plz = QStringLiteral("80331"),
                     .ort = QStringLiteral("München"),
                     .kennung = QStringLiteral("KD-0001")};
    modell::Rechnung r(
        v, k,
        {{.bez = QStringLiteral("Beratung"),
          .menge = 6000,
          .einheit = "HUR",
          .preis = 9500,
          .satz = 1900},
         {.bez = QStringLiteral("Fachbuch Steuerrecht"), .menge = 2000, .preis = 4990, .satz = 700},
         {.bez = QStringLiteral("Einrichtung der Buchhaltungssoftware"),
          .menge = 1000,
          .preis = 45000,
          .satz = 1900},
         {.bez = QStringLiteral("Schulung"),
          .menge = 1000,
          .einheit = "DAY",
          .preis = 80000,
          .satz = 1900},
         {.bez = QStringLiteral("Fahrtkosten"),
          .menge = 120000,
          .einheit = "KMT",
          .preis = 30,
          .satz = 1900}},
        QDate(2025, 3, 14));
    r.nummer = QStringLiteral("RE-2025-0042");
    r.iban = QStringLiteral("DE02120300000000202051");
    return r;
}

// The typical invoice with `anzahl` lines, each with its own text and price.
modell::Rechnung langeRechnung(int anzahl) {
    modell::Rechnung r = typischeRechnung();
    QList<modell::Position> liste;
    for (int i = 1; i <= anzahl; ++i) {
        liste.append({.bez = QStringLiteral("Wartung der Anlage %1 laut Vertrag").arg(i),
                      .menge = 1000 + (i % 4) * 500,
                      .einheit = "HUR",
                      .preis = 9500 + i,
                      .satz = i % 5 == 0 ? 700 : 1900});
    }
    r.setzePositionen(liste);
    return r;
}

void zeigeAssets() {
    // No QCoreApplication here: find the assets next to this executable directly.
    schriften::setzeAssetOrdner(QFileInfo(QStringLiteral("/proc/self/exe"))
                                    .canonicalFilePath()
                                    .section(QLatin1Char('/'), 0, -2) +
                                QStringLiteral("/assets"));
}

void BM_SichtUndHybrid(benchmark::State& state) {
    zeigeAssets();
    const modell::Rechnung r =
        state.range(0) > 0 ? langeRechnung(int(state.range(0))) : typischeRechnung();
    const QByteArray bild = logo();
    qint64 sicht = 0;
    qint64 hybrid = 0;
    for (auto _ : state) {
        const zugferd::PdfErgebnis s = zugferd::baueSichtPdf(r, bild);
        const zugferd::PdfErgebnis h = zugferd::baueZugferd(s.pdf, generator_cii::erzeugeCii(r));
        if (!h.ok()) state.SkipWithError("Hybrid-PDF fehlgeschlagen");
        sicht = s.pdf.size();
        hybrid = h.pdf.size();
        benchmark::DoNotOptimize(h.pdf.data());
    }
    state.counters["sicht_bytes"] = double(sicht);
    state.counters["hybrid_bytes"] = double(hybrid);
}
// 0: the typical five-line invoice on one page; 500: 500 lines.
BENCHMARK(BM_SichtUndHybrid)->Arg(0)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_NurHybrid(benchmark::State& state) {
    zeigeAssets();
    const modell::Rechnung r = typischeRechnung();
    const QByteArray sicht = zugferd::baueSichtPdf(r, logo()).pdf;
    const QByteArray xml = generator_cii::erzeugeCii(r);
    for (auto _ : state) benchmark::DoNotOptimize(zugferd::baueZugferd(sicht, xml).pdf.data());
}
BENCHMARK(BM_NurHybrid)->Unit(benchmark::kMicrosecond);

}  // namespace
