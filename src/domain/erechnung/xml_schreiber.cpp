#include "domain/erechnung/xml_schreiber.h"

#include <stdexcept>
#include <utility>

#include "domain/grundlagen/xmlzeichen.h"

namespace xml_schreiber {

namespace {

// XML 1.0 forbids control characters other than tab, line feed and carriage
// return, lone surrogates and U+FFFE/U+FFFF. A single such character would make
// the archived invoice unreadable for every parser, so it is dropped before
// escaping, whatever the caller cleaned before.
bool erlaubtBmp(char16_t c) { return xmlzeichen::erlaubt(c); }

template <typename Ersetzung>
QString maskiere(const QString& s, Ersetzung ersetzung) {
    QString aus;
    aus.reserve(s.size() + 16);
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = s.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 < n && s.at(i + 1).isLowSurrogate()) {
                aus.append(c);
                aus.append(s.at(++i));
            }
            continue;
        }
        if (c.isLowSurrogate() || !erlaubtBmp(c.unicode())) continue;
        if (const char* ersatz = ersetzung(c.unicode())) {
            aus.append(QLatin1String(ersatz));
        } else {
            aus.append(c);
        }
    }
    return aus;
}

// Character content: only what would end or start markup is escaped; quotes,
// apostrophes and line breaks are written as they are.
const char* textErsatz(char16_t c) {
    switch (c) {
        case u'&':
            return "&amp;";
        case u'<':
            return "&lt;";
        case u'>':
            return "&gt;";
        default:
            return nullptr;
    }
}

// Attribute values: the quote ends the value, and a parser normalises literal
// white space in attributes to blanks, so tab, line feed and carriage return go
// as character references.
const char* attrErsatz(char16_t c) {
    switch (c) {
        case u'"':
            return "&quot;";
        case u'\r':
            return "&#13;";
        case u'\n':
            return "&#10;";
        case u'\t':
            return "&#09;";
        default:
            return textErsatz(c);
    }
}

void schreibe(const Xe& e, QString& puffer, const QString& deklarationen = {}) {
    puffer += QLatin1Char('<');
    puffer += e.name;
    puffer += deklarationen;
    if (e.attrName) {
        if (!e.attrWert) {
            throw std::logic_error("XML-Attribut " + e.attrName->toStdString() + " ohne Wert in " +
                                   e.name.toStdString());
        }
        puffer += QLatin1Char(' ');
        puffer += *e.attrName;
        puffer += QLatin1String("=\"");
        puffer += maskiere(*e.attrWert, attrErsatz);
        puffer += QLatin1Char('"');
    }
    // A text of nothing but dropped characters is empty text, and so is written
    // as the empty element form like any other.
    const QString text = e.text ? maskiere(*e.text, textErsatz) : QString();
    if (text.isEmpty() && e.kinder.empty()) {
        puffer += QLatin1String(" />");
        return;
    }
    puffer += QLatin1Char('>');
    puffer += text;
    for (const Xe& kind : e.kinder) schreibe(kind, puffer);
    puffer += QLatin1String("</");
    puffer += e.name;
    puffer += QLatin1Char('>');
}

}  // namespace

Xe::Xe(QString name_, Inhalt inhalt)
    : name(std::move(name_)),
      attrName(std::move(inhalt.attrName)),
      attrWert(std::move(inhalt.attrWert)),
      text(std::move(inhalt.text)) {}

Xe& Xe::e(const QString& name_, Inhalt inhalt) {
    return kinder.emplace_back(name_, std::move(inhalt));
}

Xe& Xe::e(const QString& name_, const QString& text_) { return e(name_, Inhalt{.text = text_}); }

QString xmlZeichen(const QString& text) {
    return maskiere(text, [](char16_t) -> const char* { return nullptr; });
}

QByteArray serialisiere(const Xe& wurzel, const QString& deklarationen) {
    QString puffer = QStringLiteral("<?xml version='1.0' encoding='UTF-8'?>\n");
    schreibe(wurzel, puffer, deklarationen);
    return puffer.toUtf8();
}

}  // namespace xml_schreiber
