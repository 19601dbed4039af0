#include "app/erstellen/daten/belegdesign_speicher.h"

#include <stdexcept>

#include "plattform/dienste.h"

namespace erstellen_ui {

namespace {
const QString schluessel = QStringLiteral("belegdesign");
}

belegdesign::Belegdesign ladeBelegdesign() {
    try {
        const auto& einstellungen = plattform::dienste().einstellungen;
        if (!einstellungen) return belegdesign::standardDesign;
        // A value of another type (a boolean) counts as no stored design.
        return belegdesign::Belegdesign::ausJson(einstellungen->text(schluessel));
    } catch (const std::exception&) {
        return belegdesign::standardDesign;
    }
}

void speichereBelegdesign(const belegdesign::Belegdesign& design) {
    const auto& einstellungen = plattform::dienste().einstellungen;
    if (!einstellungen) throw std::runtime_error("Die Einstellungen sind nicht verfügbar.");
    einstellungen->setzeText(schluessel, design.alsJson());
    // The backend may only find out on writing through that the value did not
    // reach the disk; the caller must hear that rather than believe it saved.
    if (const std::optional<QString> fehler = einstellungen->sichere())
        throw std::runtime_error(fehler->toStdString());
}

}  // namespace erstellen_ui
