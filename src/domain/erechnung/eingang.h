// The one door every incoming e-invoice passes: a picked file, a mail attachment,
// a sample, the self-check of an issued invoice. It finds out what the file is,
// pulls the invoice XML out of a PDF when needed, parses and checks it, and
// returns one result. It never refuses a file and never fails: it reads mail
// attachments without anyone looking, so any bytes at all must end in a result.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

#include "domain/erechnung/pruefkern.h"

namespace eingang {

// Kind of a read file. The value names are stored with received invoices.
enum class Quelle {
    xmlUbl,      // XML in UBL syntax (XRechnung)
    xmlCii,      // XML in CII syntax
    pdfZugferd,  // PDF with an embedded e-invoice XML
    pdfOhne,     // PDF without e-invoice data
    unbekannt,   // neither, or unreadable
};

QString name(Quelle wert);
template <typename E>
std::optional<E> vonName(const QString& name);
template <>
std::optional<Quelle> vonName<Quelle>(const QString& name);

// What screens show for a kind, e.g. "XRechnung (UBL-XML)".
QString label(Quelle wert);

// The result of reading and checking one file. Built only by liesEingang and not
// changed afterwards; whoever asked owns it and may lend it.
struct Eingangsergebnis {
    Quelle quelle = Quelle::unbekannt;
    pruefkern::Ampel ampel = pruefkern::Ampel::rot;
    QString name;                       // file name exactly as passed
    QByteArray bytes;                   // the file unchanged (for a PDF the whole PDF)
    std::optional<QString> anhangName;  // PDF with XML: attachment name, lower-cased
    std::optional<pruefkern::GeleseneRechnung> rechnung;
    QList<pruefkern::Befund> befunde;  // in check order

    // One line for lists: "RE-2025-0042 · 1190.00 EUR", "PDF – keine E-Rechnung", ...
    QString klartext() const;
};

// Reads any bytes under a file name. Synchronous; the PDF search is linear in
// the file size and inflating is capped, so no file can hang or exhaust it.
Eingangsergebnis liesEingang(const QByteArray& bytes, const QString& name);

}  // namespace eingang
