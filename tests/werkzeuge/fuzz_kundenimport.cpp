// libFuzzer target for the customer import: any bytes must be read without a
// crash, and every customer read must keep the promises the customers page and
// the customer store rely on. Built by fuzz_kundenimport.sh, not by CMake.
#include <cstdint>
#include <cstdlib>

#include "domain/bestaende/kundenimport.h"

namespace {

void pruefe(bool bedingung) {
    if (!bedingung) std::abort();
}

void pruefeText(const QString& text) {
    pruefe(text == text.trimmed());
    for (const QChar c : text) pruefe(c.category() != QChar::Other_Control);
}

void pruefeBefund(const kundenimport::Importbefund& b) {
    pruefe(b.gueltig() == (!b.fehler && !b.kunden.isEmpty()));
    pruefe(b.fehler || !b.kunden.isEmpty());
    for (const auto& k : b.kunden) {
        pruefe(!k.name.isEmpty());
        for (const QString* t : {&k.name, &k.strasse, &k.plz, &k.ort}) pruefeText(*t);
        pruefe(k.land.size() == 2);
        pruefe(!k.ustId || (!k.ustId->isEmpty() && *k.ustId == k.ustId->trimmed()));
        pruefe(!k.email || (!k.email->isEmpty() && *k.email == k.email->trimmed()));
        if (k.ustId) pruefeText(*k.ustId);
        if (k.email) pruefeText(*k.email);
    }
    for (const QString& h : b.hinweise) pruefe(!h.isEmpty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* daten, size_t laenge) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(daten),
                                                     static_cast<qsizetype>(laenge));
    pruefeBefund(kundenimport::liesKunden(bytes));
    pruefeBefund(kundenimport::liesKundenCsv(bytes));
    pruefeBefund(kundenimport::liesKundenVcf(bytes));
    return 0;
}
