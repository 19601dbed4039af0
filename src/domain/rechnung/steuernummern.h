// Offline plausibility checks of the seller's VAT id and tax number and of the
// buyer's VAT id, run while the user types. They test form and the German check
// digit only, never a register, and never block saving or issuing.
#pragma once

#include <QString>
#include <optional>

namespace steuernummern {

// One objection to a field: an error (the number cannot be right) or a warning
// (the number is unusual), with the German text shown under the field.
struct Befund {
    bool fehler = false;
    QString text;

    bool operator==(const Befund&) const = default;
};

// The seller's own German VAT id ("DE" and nine digits with a valid check digit);
// errors only. Empty text gives none.
std::optional<Befund> pruefeEigeneUstId(const QString& text);

// The seller's tax number: 10, 11 or 13 digits, other characters ignored; warnings only.
std::optional<Befund> pruefeSteuernummer(const QString& text);

// The buyer's VAT id: German ones as the seller's check but as warnings, others by
// EU prefix and length; warnings only.
std::optional<Befund> pruefeKundenUstId(const QString& text);

// The check digit 0..9 of the first eight digits of a German VAT id (ISO/IEC 7064
// MOD 11,10). Characters other than digits are not expected.
int ustIdPruefziffer(const QString& achtZiffern);

}  // namespace steuernummern
