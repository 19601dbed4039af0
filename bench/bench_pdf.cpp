// Rendering one invoice-like page: three TrueType fonts (regular, bold, mono) and
// a logo with transparency, subset, compressed and written.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QFileInfo>
#include <QImage>

#include "domain/beleg/schriften.h"
#include "domain/pdf/layout.h"

namespace {

QByteArray logo() {
    QImage bild(300, 120, QImage::Format_ARGB32);
    bild.fill(Qt::transparent);
    for (int y = 20; y < 100; ++y) {
        for (int x = 20; x < 280; ++x)
            bild.setPixel(x, y, qRgba(0x16, 0xA3, 0x4A, (x * 255) / 300));
    }
    QByteArray png;
    QBuffer puffer(&png);
    puffer.open(QIODevice::WriteOnly);
    bild.save(&puffer, "PNG");
    return png;
}

QByteArray seite(const schriften::Schriftsatz& satz, const QByteArray& logoBytes,
                 const QByteArray& icc) {
    pdf::Dokument dok;
    dok.setzeVersion("1.7");
    dok.setzeKatalogEintrag("PageMode", "/UseNone");
    if (!icc.isEmpty()) dok.setzeAusgabeabsicht(icc);
    const pdf::Textstil normal{satz.normal, 9};
    const pdf::Textstil fett{satz.fett, 9};
    const pdf::Textstil mono{satz.mono, 9};
    auto kopf = std::make_shared<pdf::Zeile>();
    kopf->flexibel(pdf::Textblock::einfach(
        QStringLiteral("Muster GmbH · Hauptstraße 1 · 12345 Berlin"), normal));
    kopf->natuerlich(std::make_shared<pdf::Bildelement>(*pdf::Bild::aus(logoBytes), 24));
    pdf::Tabelle tabelle({{30}, {std::nullopt, 1}, {56}, {64}, {36}, {68}},
                         pdf::Innenabstand::gleich(5));
    for (int i = 1; i <= 12; ++i) {
        QList<pdf::Tabelle::Zelle> zeile;
        zeile.append({pdf::Textblock::einfach(QString::number(i), mono)});
        zeile.append({pdf::Textblock::einfach(
            QStringLiteral("Beratungsleistung für Größenänderung, Étape %1, "
                           "Łódź – mit längerem Text, der umbricht")
                .arg(i),
            normal)});
        zeile.append(
            {pdf::Textblock::einfach(QStringLiteral("1,5 Stunde"), mono), pdf::Waagrecht::rechts});
        zeile.append(
            {pdf::Textblock::einfach(QStringLiteral("1.234,50"), mono), pdf::Waagrecht::rechts});
        zeile.append(
            {pdf::Textblock::einfach(QStringLiteral("19 %"), mono), pdf::Waagrecht::rechts});
        zeile.append(
            {pdf::Textblock::einfach(QStringLiteral("1.851,75"), fett), pdf::Waagrecht::rechts});
        tabelle.zeile(zeile);
    }
    auto spalte = std::make_shared<pdf::Spalte>();
    spalte->dazu(kopf).abstand(20);
    spalte->dazu(pdf::Textblock::einfach(QStringLiteral("RECHNUNG"), {satz.fett, 14}));
    spalte->abstand(10).dazu(std::make_shared<pdf::Tabelle>(tabelle));
    spalte->flexibel().dazu(pdf::Textblock::einfach(
        QStringLiteral("Bankverbindung · IBAN DE02 1203 0000 0000 2020 51"), normal));
    pdf::Kasten rand(spalte, {70.86625, 56.693, 56.693, 24});
    pdf::zeichneSeite(dok.neueSeite(), rand);
    return dok.schreibe().daten;
}

void BM_EinseitigesDokument(benchmark::State& state) {
    // No QCoreApplication here: find the assets next to this executable directly.
    schriften::setzeAssetOrdner(QFileInfo(QStringLiteral("/proc/self/exe"))
                                    .symLinkTarget()
                                    .section(QLatin1Char('/'), 0, -2) +
                                QStringLiteral("/assets"));
    const schriften::Schriftsatz satz =
        schriften::ladeSchriften(belegdesign::Belegschrift::serifenlos);
    if (!satz.pdfaTauglich) {
        state.SkipWithError("Schriften nicht gefunden");
        return;
    }
    const QByteArray icc = schriften::ladeFarbprofil().value_or(QByteArray());
    const QByteArray logoBytes = logo();
    qsizetype groesse = 0;
    for (auto _ : state) {
        const QByteArray pdf = seite(satz, logoBytes, icc);
        groesse = pdf.size();
        benchmark::DoNotOptimize(pdf.constData());
    }
    state.counters["Bytes"] = double(groesse);
}
BENCHMARK(BM_EinseitigesDokument)->Unit(benchmark::kMillisecond);

}  // namespace
