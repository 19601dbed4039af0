// Copies of archived invoices: one rebuild for every copy made after issuing.
#include <exception>

#include "domain/beleg/zugferd.h"
#include "domain/erechnung/generator_cii.h"

namespace zugferd {

PdfErgebnis baueHybridPdf(const modell::Rechnung& rechnung, const std::optional<QByteArray>& logo,
                          const std::optional<belegdesign::Belegdesign>& design) {
    const PdfErgebnis sicht = baueSichtPdf(rechnung, logo, std::nullopt, design);
    if (!sicht.ok()) return sicht;
    return baueZugferd(sicht.pdf, generator_cii::erzeugeCii(rechnung));
}

Nachdruck nachdruck(const ablage::AbgelegteRechnung& eintrag, const std::optional<QByteArray>& logo,
                    Nachdruckform form) {
    Nachdruck n;
    try {
        n.rechnung = ablage::rechnungAusBauplan(eintrag);
    } catch (const std::exception& f) {
        n.pdf.fehler = QString::fromUtf8(f.what());
        return n;
    }
    try {
        n.pdf = form == Nachdruckform::hybrid ? baueHybridPdf(*n.rechnung, logo)
                                              : baueSichtPdf(*n.rechnung, logo);
    } catch (const std::exception& f) {
        n.pdf = {{}, QString::fromUtf8(f.what())};
    }
    return n;
}

}  // namespace zugferd
