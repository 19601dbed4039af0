// Which characters XML 1.0 can carry. One rule for the XML writer, which drops
// what it cannot write, and for issuing, which cleans an invoice's texts once so
// that its XML and every record and list of it say the same.
#pragma once

#include <QString>

namespace xmlzeichen {

// Whether XML 1.0 can carry this UTF-16 unit on its own: of the control
// characters only tab, line feed and carriage return, and neither U+FFFE nor
// U+FFFF. Surrogates are judged in pairs by the caller.
bool erlaubt(char16_t c);

// The text without what XML 1.0 cannot carry: the units erlaubt() refuses and
// unpaired surrogates.
QString tauglich(const QString& text);

}  // namespace xmlzeichen
