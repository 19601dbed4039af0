// The user's choice of how the visual invoice looks: accent colour, font family,
// page arrangement and a free footer text, with its JSON form in the preferences.
// Loading and saving it through the preferences store lives on the application
// side (app/belegdesign_speicher.h); this library only converts.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "domain/grundlagen/speicher.h"
#include "domain/pdf/dokument.h"

namespace belegdesign {

// Font family of a document.
enum class Belegschrift { serifenlos, serife, schreibmaschine };
// Arrangement of the page.
enum class Beleglayout { konservativ, signal, technisch };

// Value names as stored; none for a text that names no value.
QString name(Belegschrift s);
QString name(Beleglayout l);
template <typename E>
std::optional<E> vonName(const QString& name);
template <>
std::optional<Belegschrift> vonName<Belegschrift>(const QString& name);
template <>
std::optional<Beleglayout> vonName<Beleglayout>(const QString& name);

struct Belegdesign {
    qint64 farbe = 0xFF16A34A;  // ARGB
    Belegschrift schrift = Belegschrift::serifenlos;
    Beleglayout layout = Beleglayout::konservativ;
    QString fusstext;  // line feeds separate lines

    bool operator==(const Belegdesign&) const = default;

    // The four keys "farbe", "schrift", "layout", "fusstext" in this order.
    speicher::Json toJson() const;
    // Compact JSON text of toJson.
    QString alsJson() const;
    // Reads a design. A "farbe" that is not an integer or a "fusstext" that is not
    // a string throws speicher::Lesefehler; an unknown font family becomes
    // serifenlos, the layout goes through layoutAus; absent keys take the default.
    static Belegdesign vonJson(const speicher::Json& objekt);
    // The layout of a stored value: its value name; "progressiv" (an older name)
    // is signal; anything else, absent included, konservativ.
    static Beleglayout layoutAus(const speicher::Json* wert);
    // The stored text of a design; none, empty or anything unreadable gives the
    // whole default design.
    static Belegdesign ausJson(const std::optional<QString>& text);

    // A copy with the given fields replaced: d.kopie({.fusstext = QString()}).
    struct Aenderung {
        std::optional<qint64> farbe = std::nullopt;
        std::optional<QString> fusstext = std::nullopt;
        std::optional<Beleglayout> layout = std::nullopt;
        std::optional<Belegschrift> schrift = std::nullopt;
    };
    Belegdesign kopie(const Aenderung& aenderung) const;
    Belegdesign kopie() const { return *this; }

    // At most 3 footer lines: fusstext split at line feeds, trimmed, empty ones
    // dropped, each cut to 90 characters.
    QStringList fusszeilen() const;

    // The accent colour for drawing (only the low 32 bits count).
    pdf::Farbe akzent() const { return pdf::Farbe::ausArgb(farbe); }
};

// The design of every document whose caller has none of its own.
inline const Belegdesign standardDesign{};

}  // namespace belegdesign
