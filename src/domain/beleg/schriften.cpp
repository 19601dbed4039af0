#include "domain/beleg/schriften.h"

#include <QCoreApplication>
#include <QFile>
#include <map>
#include <mutex>

namespace schriften {

namespace {

using belegdesign::Belegschrift;

struct Familie {
    const char* normal;
    const char* fett;
    pdf::Standardschrift ersatzNormal;
    pdf::Standardschrift ersatzFett;
};

constexpr Familie familien[] = {
    {"LiberationSans-Regular", "LiberationSans-Bold", pdf::Standardschrift::helvetica,
     pdf::Standardschrift::helveticaFett},
    {"LiberationSerif-Regular", "LiberationSerif-Bold", pdf::Standardschrift::timesRoman,
     pdf::Standardschrift::timesFett},
    {"LiberationMono-Regular", "LiberationMono-Bold", pdf::Standardschrift::courier,
     pdf::Standardschrift::courierFett},
};

const Familie& familie(Belegschrift f) { return familien[static_cast<int>(f)]; }

// Documents are rendered on worker threads, so the cache and the folder setting
// are guarded. Fonts are kept by their full path, which is the asset name as long
// as the folder is not changed (only tests change it).
std::mutex sperre;
std::map<QString, pdf::SchriftPtr> gelesen;
QString eigenerOrdner;

QString pfadVon(const QString& assetPfad) { return assetOrdner() + QLatin1Char('/') + assetPfad; }

}  // namespace

QString assetOrdner() {
    {
        std::lock_guard<std::mutex> l(sperre);
        if (!eigenerOrdner.isEmpty()) return eigenerOrdner;
    }
    return QCoreApplication::applicationDirPath() + QStringLiteral("/assets");
}

void setzeAssetOrdner(const QString& ordner) {
    std::lock_guard<std::mutex> l(sperre);
    eigenerOrdner = ordner;
}

std::optional<QByteArray> ausApp(const QString& assetPfad) {
    QFile f(pfadVon(assetPfad));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray daten = f.readAll();
    if (f.error() != QFileDevice::NoError) return std::nullopt;
    return daten;
}

pdf::SchriftPtr lade(const QString& name) {
    const QString asset = QStringLiteral("schriften/") + name + QStringLiteral(".ttf");
    const QString schluessel = pfadVon(asset);
    {
        std::lock_guard<std::mutex> l(sperre);
        if (const auto it = gelesen.find(schluessel); it != gelesen.end()) return it->second;
    }
    // Read and parse outside the lock; two threads may both load a font, the
    // second store replaces the first with an equal font.
    const std::optional<QByteArray> bytes = ausApp(asset);
    if (!bytes) return nullptr;
    pdf::SchriftPtr schrift = pdf::Schrift::ausTrueType(*bytes);
    if (!schrift) return nullptr;
    std::lock_guard<std::mutex> l(sperre);
    gelesen[schluessel] = schrift;
    return schrift;
}

std::pair<QString, QString> assetNamen(Belegschrift f) {
    return {QLatin1String(familie(f).normal), QLatin1String(familie(f).fett)};
}

Schriftsatz Schriftsatz::standard(Belegschrift f) {
    Schriftsatz s;
    s.normal = pdf::Schrift::standard(familie(f).ersatzNormal);
    s.fett = pdf::Schrift::standard(familie(f).ersatzFett);
    s.mono = pdf::Schrift::standard(pdf::Standardschrift::courier);
    s.monoFett = pdf::Schrift::standard(pdf::Standardschrift::courierFett);
    s.pdfaTauglich = false;
    return s;
}

Schriftsatz ladeSchriften(Belegschrift f) {
    const auto [normalName, fettName] = assetNamen(f);
    Schriftsatz s;
    // One after the other: a font that loaded stays cached even when a later one fails.
    if (!(s.normal = lade(normalName))) return Schriftsatz::standard(f);
    if (!(s.fett = lade(fettName))) return Schriftsatz::standard(f);
    if (!(s.mono = lade(QStringLiteral("LiberationMono-Regular")))) return Schriftsatz::standard(f);
    if (!(s.monoFett = lade(QStringLiteral("LiberationMono-Bold"))))
        return Schriftsatz::standard(f);
    s.pdfaTauglich = true;
    return s;
}

std::optional<QByteArray> ladeFarbprofil() { return ausApp(QStringLiteral("pdfa/sRGB2014.icc")); }

}  // namespace schriften
