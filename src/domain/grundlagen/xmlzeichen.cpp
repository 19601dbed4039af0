#include "domain/grundlagen/xmlzeichen.h"

namespace xmlzeichen {

bool erlaubt(char16_t c) {
    if (c == 0x9 || c == 0xA || c == 0xD) return true;
    if (c < 0x20) return false;
    return c != 0xFFFE && c != 0xFFFF;
}

QString tauglich(const QString& text) {
    const auto passt = [&text](qsizetype i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate()) return i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        if (c.isLowSurrogate()) return i > 0 && text.at(i - 1).isHighSurrogate();
        return erlaubt(c.unicode());
    };
    qsizetype i = 0;
    while (i < text.size() && passt(i)) ++i;
    if (i == text.size()) return text;  // the usual case: nothing to drop, no copy
    QString sauber = text.left(i);
    for (++i; i < text.size(); ++i) {
        if (passt(i)) sauber.append(text.at(i));
    }
    return sauber;
}

}  // namespace xmlzeichen
