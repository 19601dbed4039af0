// How fast incoming e-invoices are read and checked: a mixed folder of small
// invoices (files per second), and one typical XRechnung of about 20 KB.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <filesystem>

#include "domain/erechnung/eingang.h"

namespace {

QString testdaten(const QString& relativ) {
    const std::filesystem::path hier = std::filesystem::path(__FILE__).parent_path();
    return QString::fromStdString((hier / "../tests/daten").lexically_normal().string()) +
           QLatin1Char('/') + relativ;
}

QByteArray lies(const QString& pfad) {
    QFile f(pfad);
    if (!f.open(QIODevice::ReadOnly)) qFatal("fehlt: %s", qPrintable(pfad));
    return f.readAll();
}

QByteArray zlib(const QByteArray& daten) {
    uLongf laenge = compressBound(static_cast<uLong>(daten.size()));
    QByteArray aus(static_cast<qsizetype>(laenge), '\0');
    compress2(reinterpret_cast<Bytef*>(aus.data()), &laenge,
              reinterpret_cast<const Bytef*>(daten.constData()), static_cast<uLong>(daten.size()),
              6);
    aus.resize(static_cast<qsizetype>(laenge));
    return aus;
}

// A small hybrid PDF around an invoice XML, laid out as writers lay it out.
QByteArray hybrid(const QByteArray& xml) {
    const QByteArray daten = zlib(xml);
    return "%PDF-1.7\n1 0 obj\n<</Type /Catalog /Names <</EmbeddedFiles <</Names [(factur-x.xml) 2 "
           "0 R]>>>>>>\n"
           "endobj\n2 0 obj\n<</Type /Filespec /F (factur-x.xml) /UF (factur-x.xml) /EF <</F 3 0 "
           "R>>>>\nendobj\n"
           "4 0 obj\n<</Length 44 /Filter /FlateDecode>>\nstream\n" +
           zlib("BT /F1 12 Tf 72 712 Td (Rechnung) Tj ET") +
           "\nendstream\nendobj\n3 0 obj\n<</Type /EmbeddedFile /Subtype /text#2Fxml /Filter "
           "/FlateDecode "
           "/Length " +
           QByteArray::number(daten.size()) + ">>\nstream\n" + daten +
           "\nendstream\nendobj\ntrailer\n<</Root 1 0 R>>\n%%EOF\n";
}

// The folder: the small real test invoices, each also inside a hybrid PDF, and a
// plain PDF; written to disk once and read back as the validation page would.
QList<QPair<QString, QByteArray>> ordner() {
    static QTemporaryDir dir;
    static QList<QPair<QString, QByteArray>> dateien;
    if (!dateien.isEmpty()) return dateien;
    const QStringList quellen = {"01.05_minimal_test_ubl.xml", "01.05_minimal_test_uncefact.xml",
                                 "01.06_minimal_test_ubl.xml", "01.06_minimal_test_uncefact.xml",
                                 "02.01a-cvd_INVOICE_ubl.xml", "02.01a-cvd_INVOICE_uncefact.xml"};
    for (const QString& q : quellen) {
        const QByteArray xml = lies(testdaten(QStringLiteral("xrechnung/") + q));
        for (const auto& [name, bytes] :
             {qMakePair(q, xml), qMakePair(q + QStringLiteral(".pdf"), hybrid(xml))}) {
            QFile f(dir.filePath(name));
            if (!f.open(QIODevice::WriteOnly)) qFatal("nicht schreibbar");
            f.write(bytes);
        }
    }
    QFile leer(dir.filePath(QStringLiteral("brief.pdf")));
    if (!leer.open(QIODevice::WriteOnly)) qFatal("nicht schreibbar");
    leer.write(
        "%PDF-1.4\n1 0 obj\n<</Length 20>>\nstream\nBT (Hallo) Tj ET\nendstream\nendobj\n%%EOF\n");
    leer.close();
    for (const QString& name : QDir(dir.path()).entryList(QDir::Files)) {
        dateien.append({name, lies(dir.filePath(name))});
    }
    return dateien;
}

void BM_OrdnerLesen(benchmark::State& state) {
    const auto dateien = ordner();
    for (auto _ : state) {
        for (const auto& [name, bytes] : dateien) {
            benchmark::DoNotOptimize(eingang::liesEingang(bytes, name));
        }
    }
    state.SetItemsProcessed(state.iterations() * dateien.size());
    state.SetLabel("items_per_second = Dateien pro Sekunde");
}
BENCHMARK(BM_OrdnerLesen)->Unit(benchmark::kMillisecond);

void BM_XRechnung20KB(benchmark::State& state) {
    const QString datei = state.range(0) == 0
                              ? QStringLiteral("xrechnung/02.01a-cvd_INVOICE_ubl.xml")
                              : QStringLiteral("xrechnung/02.01a-cvd_INVOICE_uncefact.xml");
    const QByteArray bytes = lies(testdaten(datei));
    for (auto _ : state) {
        benchmark::DoNotOptimize(eingang::liesEingang(bytes, QStringLiteral("rechnung.xml")));
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.SetLabel(state.range(0) == 0 ? "UBL 19 KB" : "CII 34 KB");
}
BENCHMARK(BM_XRechnung20KB)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_HybridPdf(benchmark::State& state) {
    const QByteArray bytes = lies(testdaten(QStringLiteral("pdf/EN16931_Einfach.pdf")));
    for (auto _ : state) {
        benchmark::DoNotOptimize(eingang::liesEingang(bytes, QStringLiteral("rechnung.pdf")));
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_HybridPdf)->Unit(benchmark::kMicrosecond);

}  // namespace
