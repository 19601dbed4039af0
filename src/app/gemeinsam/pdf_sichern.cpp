#include "app/gemeinsam/pdf_sichern.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "domain/grundlagen/fremdfehler.h"
#include "domain/grundlagen/speicher.h"
#include "plattform/dienste.h"

namespace gemeinsam {

namespace {

QString grund(const QString& text) {
    return QStringLiteral("Die Datei konnte nicht gespeichert werden: %1").arg(text);
}

// True only when the file exists and holds exactly these bytes. Reading stops at
// the first difference in length, so a large foreign file is not read in full.
bool gleicherInhalt(const QString& pfad, const QByteArray& pdf) {
    QFile datei(pfad);
    if (!datei.exists() || datei.size() != pdf.size()) return false;
    if (!datei.open(QIODevice::ReadOnly)) return false;
    return datei.readAll() == pdf;
}

}  // namespace

std::optional<QString> frageRechnungsziel(const QString& nummer) {
    return plattform::dienste().dateidialoge->speichereUnter(
        QStringLiteral("Rechnung %1 sichern").arg(nummer), nummer + QStringLiteral(".pdf"));
}

QString mitPdfEndung(const QString& pfad) {
    if (pfad.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) return pfad;
    return pfad + QStringLiteral(".pdf");
}

PdfSicherung sicherePdf(const QString& pfad, const QByteArray& pdf) {
    if (gleicherInhalt(pfad, pdf)) return {true, std::nullopt};
    if (QFileInfo(pfad).isDir())
        return {false, grund(QStringLiteral("An dieser Stelle liegt ein Ordner."))};
    // Written beside the file, flushed to disk and renamed over it in one step,
    // so a failure leaves the old file as it was.
    if (const std::optional<QString> fehler = speicher::schreibeAtomar(pfad, pdf))
        return {false, grund(*fehler)};
    return {false, std::nullopt};
}

PdfKopie legeTeilkopieAn(const QString& dateiname, const QByteArray& pdf) {
    const auto& ordner = plattform::dienste().ordner;
    const QString basis = ordner ? ordner->tempordner() : QDir::tempPath();
    // QTemporaryDir creates the folder with mode 0700.
    QTemporaryDir neu(QDir(basis).filePath(QStringLiteral("kontivo_XXXXXX")));
    if (!neu.isValid())
        return {QString(), fremdfehler::mitEinzelheit(
                               QStringLiteral("Der Ordner für die Kopie konnte nicht angelegt "
                                              "werden."),
                               neu.errorString())};
    neu.setAutoRemove(false);
    const QString pfad = neu.filePath(QFileInfo(dateiname).fileName());
    const speicher::Neuanlage anlage = speicher::legeNeuAn(pfad, pdf);
    if (!anlage.ok())
        return {QString(),
                grund(anlage.fehler.value_or(QStringLiteral("Die Datei gibt es schon.")))};
    return {pfad, std::nullopt};
}

}  // namespace gemeinsam
