// Fixed tables that give a code its text (VAT exemption reasons, unit names).
// They stay data, one row per code, and are searched the same way everywhere.
#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <cstddef>
#include <optional>

namespace codetabelle {

struct Eintrag {
    const char16_t* code;
    const char16_t* text;
};

// The text of `code`, or none when the table does not hold it.
template <std::size_t N>
std::optional<QString> textZu(const std::array<Eintrag, N>& tabelle, QStringView code) {
    for (const Eintrag& e : tabelle) {
        if (code == QStringView(e.code)) return QString::fromUtf16(e.text);
    }
    return std::nullopt;
}

}  // namespace codetabelle
