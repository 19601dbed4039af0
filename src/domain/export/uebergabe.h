// What travels with a received or self-checked e-invoice when it is handed over to
// the bookkeeping: its file name, the subject line and the plain-text check report
// that forms the body of the handover mail.
#pragma once

#include <QString>

#include "domain/erechnung/eingang.h"

namespace uebergabe {

// The received file's own name when it is a usable plain file name (the part after
// the last "/" or "\", without control characters, at most 255 bytes, with a "."
// and not starting with one); otherwise a name built from the invoice number, or
// "e-rechnung", with ".pdf" for a hybrid PDF and ".xml" else.
QString uebergabeDateiname(const eingang::Eingangsergebnis& ergebnis);

// "E-Rechnung · <nummer> · <brutto> <währung> · geprüft: <AMPEL>"; parts without a
// value are left out.
QString uebergabeBetreff(const eingang::Eingangsergebnis& ergebnis);

// The body of the handover mail: check result, key values, conspicuous findings.
// Every line ends with a line feed.
QString uebergabeBericht(const eingang::Eingangsergebnis& ergebnis);

}  // namespace uebergabe
