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

belegdesign::Belegdesign designFuerNachdruck(const ablage::Bauplan& bauplan,
                                             const belegdesign::Belegdesign& heutigesDesign) {
    const std::optional<speicher::Json> behalten = ablage::belegdesignAus(bauplan);
    if (!behalten) return heutigesDesign;
    try {
        return belegdesign::Belegdesign::vonJson(*behalten);
    } catch (const speicher::Lesefehler&) {
        return heutigesDesign;
    }
}

Nachdruck nachdruck(const ablage::AbgelegteRechnung& eintrag, const std::optional<QByteArray>& logo,
                    Nachdruckform form, const belegdesign::Belegdesign& heutigesDesign) {
    Nachdruck n;
    try {
        n.rechnung = ablage::rechnungAusBauplan(eintrag);
    } catch (const std::exception& f) {
        n.pdf.fehler = QString::fromUtf8(f.what());
        return n;
    }
    // The invoice is there; a design that cannot be looked up does not keep the
    // copy from being made.
    belegdesign::Belegdesign design = heutigesDesign;
    try {
        design = designFuerNachdruck(ablage::bauplanDes(eintrag), heutigesDesign);
    } catch (const std::exception&) {
    }
    try {
        n.pdf = form == Nachdruckform::hybrid
                    ? baueHybridPdf(*n.rechnung, logo, design)
                    : baueSichtPdf(*n.rechnung, logo, std::nullopt, design);
    } catch (const std::exception& f) {
        n.pdf = {{}, QString::fromUtf8(f.what())};
    }
    return n;
}

}  // namespace zugferd
