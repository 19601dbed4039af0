// The invoice as paper: the A4 letter people read (mailed, shared,
// previewed, exported), and the hybrid e-invoice made from it by appending the
// CII XML as factur-x.xml with its XMP metadata in an incremental update.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

#include "domain/ablage/ablage.h"
#include "domain/beleg/belegdesign.h"
#include "domain/bestaende/angebote.h"
#include "domain/pdf/dokument.h"
#include "domain/rechnung/modell.h"

namespace zugferd {

// The finished PDF, or the German reason why there is none.
struct PdfErgebnis {
    QByteArray pdf;
    QString fehler;
    bool ok() const { return fehler.isEmpty(); }
};

// One run of text as it lands on the page: where its baseline starts, in page
// coordinates from the top-left corner, and how it looks. For checking the layout.
struct Textlauf {
    QString text;
    double x = 0;
    double grundlinie = 0;
    double breite = 0;
    double groesse = 0;
    QByteArray schrift;  // PostScript name of the font
    pdf::Farbe farbe;
    bool gedreht = false;  // the watermark
    int seite = 1;         // the page, counted from 1
};

// The visual invoice: the invoice, draft, cancellation, down-payment invoice or
// (with `alsAngebot`) offer on as many A4 pages as its lines need, each page
// with the footer and "Seite n von m". `logo` holds image bytes;
// bytes that are no image make it fail. Without a design the default design is
// used. Synchronous; safe to call from several threads at once.
PdfErgebnis baueSichtPdf(const modell::Rechnung& rechnung, const std::optional<QByteArray>& logo,
                         const std::optional<angebote::Angebotssicht>& alsAngebot = std::nullopt,
                         const std::optional<belegdesign::Belegdesign>& design = std::nullopt);

// The text runs the same call lays out, in drawing order; empty when the logo
// cannot be decoded.
QList<Textlauf> textlaeufe(const modell::Rechnung& rechnung, const std::optional<QByteArray>& logo,
                           const std::optional<angebote::Angebotssicht>& alsAngebot = std::nullopt,
                           const std::optional<belegdesign::Belegdesign>& design = std::nullopt);

// Unit name printed after a quantity ("HUR" → "Stunde"); an unknown code as itself.
QString einheitName(const QString& code);

// The hybrid PDF: the visual PDF unchanged, followed by an update that embeds
// `ciiXml` as factur-x.xml, adds the XMP packet and rewrites the catalog. Needs
// the visual PDF in the form baueSichtPdf writes (uncompressed catalog at the
// start of a line, classic trailer). No I/O.
PdfErgebnis baueZugferd(const QByteArray& sichtPdf, const QByteArray& ciiXml);

// The hybrid e-invoice of an invoice: its visual PDF with its CII XML embedded.
PdfErgebnis baueHybridPdf(const modell::Rechnung& rechnung, const std::optional<QByteArray>& logo,
                          const std::optional<belegdesign::Belegdesign>& design = std::nullopt);

// ---- Copies of archived invoices ---------------------------------------------------

// What a copy of an archived invoice is: the letter alone (the DATEV and auditor
// packages, which carry the archived XML beside it) or the hybrid e-invoice
// (saved, mailed, shared).
enum class Nachdruckform { sicht, hybrid };

// An archived invoice made again: the invoice rebuilt from its record, and its PDF.
// `rechnung` is none when the record's blueprint could not be read; then `pdf`
// carries that reason.
struct Nachdruck {
    std::optional<modell::Rechnung> rechnung;
    PdfErgebnis pdf;
    bool ok() const { return rechnung.has_value() && pdf.ok(); }
};

// Every copy of an archived invoice made after issuing goes through here, so all
// of them print and embed the same: the invoice rebuilt with
// ablage::rechnungAusBauplan, drawn in the design kept with it at issuing
// (designFuerNachdruck). Synchronous; safe to call from several threads at once.
Nachdruck nachdruck(const ablage::AbgelegteRechnung& eintrag, const std::optional<QByteArray>& logo,
                    Nachdruckform form, const belegdesign::Belegdesign& heutigesDesign);

// The design a copy of an archived invoice is drawn in: the one kept in its
// blueprint at issuing; for an invoice issued before the design was kept (or one
// whose kept design cannot be read), `heutigesDesign`, the design in effect now.
belegdesign::Belegdesign designFuerNachdruck(const ablage::Bauplan& bauplan,
                                             const belegdesign::Belegdesign& heutigesDesign);

// True when the PDF text carries an output intent, the sign that the fonts and
// the colour profile were embedded and the file may be declared PDF/A-3.
bool istPdfaTauglich(const QString& pdfText);
// The XMP packet: the Factur-X description, and with `pdfa` the PDF/A-3B
// declaration and the Factur-X extension schema.
QString xmp(bool pdfa);
// The PDF/A extension schema block describing the four Factur-X properties.
QString fxErweiterung();

}  // namespace zugferd
