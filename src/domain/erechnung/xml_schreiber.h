// The element tree both e-invoice writers build, and the one serialiser that turns
// it into bytes. The output form is fixed to the byte, because the SHA-256 of the
// issued XML is stored with every invoice: declaration line, then the whole tree
// on one line, no indentation, UTF-8.
#pragma once

#include <QByteArray>
#include <QString>
#include <list>
#include <optional>

namespace xml_schreiber {

// What an element carries besides its name; meant for designated initialisers:
// `wurzel.e("cbc:TaxAmount", {.text = betrag, .attrName = "currencyID", .attrWert = "EUR"})`.
struct Inhalt {
    std::optional<QString> text = std::nullopt;
    std::optional<QString> attrName = std::nullopt;
    std::optional<QString> attrWert = std::nullopt;  // must be present whenever attrName is
};

// One element. It owns its children; the tree is built once, serialised once and
// dropped. Children live in a std::list so that a reference returned by `e`
// stays valid while further siblings are appended.
struct Xe {
    QString name;  // the qualified name as written, e.g. "cbc:ID"
    std::optional<QString> attrName;
    std::optional<QString> attrWert;
    std::optional<QString> text;
    std::list<Xe> kinder;

    explicit Xe(QString name, Inhalt inhalt = {});

    // Appends a new child and returns it, so that the writers can chain.
    Xe& e(const QString& name, Inhalt inhalt = {});
    // Shorthand for a child with text only.
    Xe& e(const QString& name, const QString& text);
};

// The text with the characters dropped that XML 1.0 cannot carry (control
// characters other than tab, line feed and carriage return, lone surrogates,
// U+FFFE and U+FFFF); the serialiser drops them the same way. Lets a writer tell
// whether a value would leave an element empty.
QString xmlZeichen(const QString& text);

// The document: "<?xml version='1.0' encoding='UTF-8'?>", a line feed, then the
// root. `deklarationen` (namespace declarations, starting with a blank) is copied
// verbatim into the root's start tag only. Throws std::logic_error when an
// element has an attribute name without a value (a fault of the writer).
QByteArray serialisiere(const Xe& wurzel, const QString& deklarationen);

}  // namespace xml_schreiber
