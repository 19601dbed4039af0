// libFuzzer target: any bytes under any name must come back from the incoming
// file reader as a coherent result, without a crash, a hang or a sanitizer report.
// Built and run by fuzz_eingang.sh; not part of the normal build.
#include <cstdint>
#include <cstdlib>

#include "domain/erechnung/eingang.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* daten, size_t groesse) {
    const QByteArray bytes(reinterpret_cast<const char*>(daten), static_cast<qsizetype>(groesse));
    const eingang::Eingangsergebnis e = eingang::liesEingang(bytes, QStringLiteral("anhang.bin"));
    const bool mitRechnung = e.quelle == eingang::Quelle::xmlUbl ||
                             e.quelle == eingang::Quelle::xmlCii ||
                             e.quelle == eingang::Quelle::pdfZugferd;
    if (e.bytes != bytes || e.befunde.isEmpty() || e.rechnung.has_value() != mitRechnung ||
        e.ampel != pruefkern::ampelAus(e.befunde) ||
        e.anhangName.has_value() != (e.quelle == eingang::Quelle::pdfZugferd) ||
        e.klartext().isEmpty()) {
        std::abort();
    }
    if (e.rechnung) {
        // Formatting every amount must not trip over extreme values either.
        const auto& r = *e.rechnung;
        for (const auto& betrag : {r.summePositionen, r.netto, r.ust, r.brutto, r.vorausbezahlt,
                                   r.rundung, r.zahlbetrag}) {
            if (pruefkern::eur(betrag).isEmpty()) std::abort();
        }
    }
    return 0;
}
