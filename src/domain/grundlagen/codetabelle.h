// Fixed tables that give a code its text (VAT exemption reasons, unit names,
// countries). They stay data, one row per code, and are searched the same way
// everywhere.
#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <cstddef>
#include <optional>
#include <span>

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

// ---- Countries (ISO 3166-1 alpha-2) ----------------------------------------------

struct Land {
    const char16_t* code;      // "DE"
    const char16_t* name;      // German name, "Deutschland"
    const char16_t* englisch;  // English short name, "Germany"
};

// All countries, sorted by their German names.
std::span<const Land> laender();

// Whether `code` is exactly an ISO 3166-1 alpha-2 code (upper case), the only
// form an e-invoice accepts.
bool istLandescode(QStringView code);

// The German name of a code: "Österreich" for "AT"; none for what is no code.
std::optional<QString> landName(QStringView code);

// The code a stored or imported text stands for where it can only mean one
// country: a code in any case ("de"), a German or English name ("Österreich",
// "Austria") or another common name ("UK", "Holland"). None otherwise: the user
// is asked rather than a country guessed.
std::optional<QString> landescodeAus(const QString& text);

// Whether a VAT id starts with the two-letter country prefix that identifies
// its issuing country (a country code, "EL" for Greece, "XI" for Northern
// Ireland). A VAT id without it is rejected by the e-invoice rules.
bool hatLaenderpraefix(const QString& ustId);

}  // namespace codetabelle
