// The fonts and the colour profile a document is rendered with, read from the
// application's assets: the Liberation TrueType fonts (embedded, PDF/A-capable)
// with the standard PDF fonts as fallback, and the sRGB profile for the output
// intent.
//
// Everything here is safe to call from several threads at once: documents are
// rendered off the UI thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "domain/beleg/belegdesign.h"
#include "domain/pdf/schrift.h"

namespace schriften {

// The fonts of one document.
struct Schriftsatz {
    pdf::SchriftPtr normal;
    pdf::SchriftPtr fett;
    pdf::SchriftPtr mono;
    pdf::SchriftPtr monoFett;
    // True when all four are embedded TrueType fonts, which makes a PDF/A
    // declaration possible.
    bool pdfaTauglich = false;

    // The standard PDF fonts of a family (not embedded, not PDF/A-capable); the
    // monospaced pair is Courier and Courier-Bold for every family.
    static Schriftsatz standard(belegdesign::Belegschrift familie);
};

// Asset names ("LiberationSerif-Bold") of a family's regular and bold face.
std::pair<QString, QString> assetNamen(belegdesign::Belegschrift familie);

// The TrueType set of the family with Liberation Mono, or, when any of the four
// fonts cannot be loaded, Schriftsatz::standard of the family. Never fails.
Schriftsatz ladeSchriften(belegdesign::Belegschrift familie);

// The bytes of assets/pdfa/sRGB2014.icc; none when it cannot be read.
std::optional<QByteArray> ladeFarbprofil();

// The bytes of one asset ("schriften/LiberationSans-Regular.ttf"); none when missing.
std::optional<QByteArray> ausApp(const QString& assetPfad);
// The font assets/schriften/<name>.ttf, parsed once per process and kept; null
// when missing or no valid TrueType font (a failure is not kept, the next call
// tries again).
pdf::SchriftPtr lade(const QString& name);

// Where the assets are: by default the folder "assets" next to the program.
QString assetOrdner();
// Points the loaders at another asset folder (tests); an empty text restores
// the default.
void setzeAssetOrdner(const QString& ordner);

}  // namespace schriften
