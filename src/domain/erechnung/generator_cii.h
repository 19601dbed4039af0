// The invoice as UN/CEFACT Cross Industry Invoice (CII D16B, EN 16931 profile),
// embedded as factur-x.xml in the hybrid PDF. Written afresh for every hybrid PDF
// and never archived. The twin of the UBL writer: same values from the same
// invoice, in CII's own structure.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include "domain/rechnung/modell.h"

namespace generator_cii {

// The UTF-8 bytes of the CII document.
QByteArray erzeugeCii(const modell::Rechnung& rechnung);

}  // namespace generator_cii
