// The numbering card without widgets: the number format the card's choices make,
// the preview of the next number (or the first rule the format breaks), the
// sample numbers of the layouts, and adopting the format into the archive.
//
// A format is only ever turned into a number once it passed its rules, and a
// stored format is never trusted with more digits than a format may have, so a
// tampered digit count cannot make a preview allocate without bound.
//
//   const Nummernvorschau v = nummernvorschau(z, 2026);
//   if (v.fehler) zeigeFehler(*v.fehler); else zeige(v.nummer);   // RE-2026-0001
#pragma once

#include <QString>
#include <array>
#include <optional>

#include "app/erstellen/editor/editor_zustand.h"
#include "domain/ablage/ablage.h"
#include "domain/rechnung/modell.h"

namespace erstellen_ui {

// The digit counts the card offers, in their order.
inline constexpr std::array<int, 5> nummernStellen{2, 3, 4, 5, 6};
// Layouts 0, 1, 2: prefix-year-number, year-number, year-prefix-number.
inline constexpr int anzahlAufbauten = 3;

// The pattern of a layout with the prefix trimmed; every layout without a prefix
// is "%jahr%-%nr%".
QString gebautesMuster(const QString& kuerzel, int aufbau);

// The card's format: the own pattern exactly as typed in own-pattern mode, else
// the chosen layout's pattern; the card's digits; the substitute code "AR".
modell::Nummernformat nummernformatDerKarte(const EditorZustand& z);

// The last number already used, from the field's trimmed digits; empty, not a
// number or beyond 64 bits reads as 0.
qint64 letzteNummer(const QString& text);

// What the preview box shows: the next number, or the format's first broken rule.
struct Nummernvorschau {
    std::optional<QString> fehler;
    QString nummer;
};
Nummernvorschau nummernvorschau(const EditorZustand& z, int jahr);

// A number of `format` for the year and counter, or none when the format
// breaks a rule.
std::optional<QString> nummerWennGueltig(const modell::Nummernformat& format, int jahr,
                                         qint64 zaehler);

// The label of the chip of a layout: its number 1 of the year, with the card's
// digits and the substitute code.
QString aufbauBeispiel(const EditorZustand& z, int aufbau, int jahr);

// The amber hint while a prefix is typed but the chosen layout does not use it;
// none otherwise.
std::optional<QString> kuerzelHinweis(const EditorZustand& z);

// The line of the locked card: the running range's next number of the year.
QString gesperrtText(const modell::Nummernkreis& kreis, int jahr);
// The explanation under it.
QString gesperrtErklaerung();

// Adopts the card's format with the last number for the year into the archive.
// Answers the notice: the next number, or why the archive refused or could not
// write.
QString uebernimmNummernkreis(const EditorZustand& z, ablage::Ablage& ablage, int jahr);

}  // namespace erstellen_ui
