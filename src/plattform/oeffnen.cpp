#include "plattform/oeffnen.h"

#include <QMetaType>

#include "plattform/kanal.h"

namespace oeffnen {

Funktion oeffneDatei = oeffneDateiEcht;
Funktion zeigeImFinder = zeigeImFinderEcht;

void oeffneDateiEcht(const QString& pfad, Fertig fertig) {
    rufe(QStringLiteral("oeffneDatei"), pfad, std::move(fertig));
}

void zeigeImFinderEcht(const QString& pfad, Fertig fertig) {
    rufe(QStringLiteral("zeigeImFinder"), pfad, std::move(fertig));
}

void rufe(const QString& methode, const QString& pfad, Fertig fertig) {
    if (!fertig) fertig = [](bool) {};
    if (pfad.isEmpty()) {
        fertig(false);
        return;
    }
    const kanal::Kanal k(kanalname, kanal::Ende::app);
    k.rufe(methode, pfad, [fertig = std::move(fertig)](const kanal::Antwort& antwort) {
        // Only an explicit true counts: "not implemented", an error, no handler, none
        // and a reply of another type all mean the host did not do it.
        const bool ja = antwort.art == kanal::Antwortart::wert &&
                        antwort.wert.typeId() == QMetaType::Bool && antwort.wert.toBool();
        fertig(ja);
    });
}

}  // namespace oeffnen
