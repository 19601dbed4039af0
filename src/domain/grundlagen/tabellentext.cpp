#include "domain/grundlagen/tabellentext.h"

namespace tabellentext {

bool wirktAlsFormel(const QString& text) {
    if (text.isEmpty()) return false;
    switch (text.front().unicode()) {
        case u'=':
        case u'+':
        case u'-':
        case u'@':
        case u'\t':
        case u'\r':
            return true;
        default:
            return false;
    }
}

QString alsText(const QString& text) {
    return wirktAlsFormel(text) ? QLatin1Char('\'') + text : text;
}

}  // namespace tabellentext
