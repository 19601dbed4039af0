// Handing a finished PDF to the user's file system: saving it where the user
// chose, and a private copy for the share sheet. Shared by every screen that
// saves or shares an invoice PDF, so all of them follow the same rules.
//
//   const QString ziel = gemeinsam::mitPdfEndung(*gewaehlt);
//   const gemeinsam::PdfSicherung s = gemeinsam::sicherePdf(ziel, pdf);
//   if (!s.ok()) zeigeFehler(*s.fehler);
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace gemeinsam {

// Asks where the PDF of invoice `nummer` goes: the platform's save dialog titled
// "Rechnung <nummer> sichern", proposing "<nummer>.pdf". None when cancelled.
std::optional<QString> frageRechnungsziel(const QString& nummer);

// The path with ".pdf" appended unless it already ends in ".pdf" in any case.
QString mitPdfEndung(const QString& pfad);

struct PdfSicherung {
    bool unveraendert = false;      // the file held exactly these bytes and was left alone
    std::optional<QString> fehler;  // German reason why nothing was saved
    bool ok() const { return !fehler; }
};

// Saves `pdf` at `pfad` as given (no extension added). A file there whose bytes
// equal `pdf` is left untouched; any other file is replaced in one step: the PDF
// is written beside it, flushed, and renamed over it, so a failure never leaves
// a half-written or emptied file behind.
PdfSicherung sicherePdf(const QString& pfad, const QByteArray& pdf);

struct PdfKopie {
    QString pfad;                   // the written file
    std::optional<QString> fehler;  // German reason why there is none
    bool ok() const { return !fehler; }
};

// Writes `pdf` as `dateiname` into a new folder "kontivo_..." below the platform's
// temporary folder, readable by the user alone. The folder is kept: the app that
// receives the shared file may read it long after the share sheet closed.
PdfKopie legeTeilkopieAn(const QString& dateiname, const QByteArray& pdf);

}  // namespace gemeinsam
