// The colours of the screens, in one table. The pages name a colour by its
// meaning; the palette and the application style sheet are built from the same
// values, so a change here reaches every page.
#pragma once

#include <QColor>
#include <QRgb>

namespace farben {

inline constexpr QRgb akzent = 0xFF16A34A;        // green: accent, selected, success
inline constexpr QRgb akzentDunkel = 0xFF15803D;  // green pressed / hovered
inline constexpr QRgb akzentHell = 0xFFDCFCE7;    // green background of a success box
inline constexpr QRgb fehler = 0xFFDC2626;        // red: errors, a red check result
inline constexpr QRgb warnung = 0xFFD97706;       // amber: warnings
inline constexpr QRgb warnungDunkel = 0xFFB45309;
inline constexpr QRgb nebentext = 0xFF5B6472;    // grey: secondary and explanatory text
inline constexpr QRgb rand = 0xFFE3E1D8;         // card borders and dividers
inline constexpr QRgb hintergrund = 0xFFF6F5F1;  // page background
inline constexpr QRgb flaeche = 0xFFFFFFFF;      // cards, fields
inline constexpr QRgb text = 0xFF1F2328;         // body text
inline constexpr QRgb dunkelgrau = 0xFF374151;   // a filter button that is not chosen

// The amber hint box.
inline constexpr QRgb hinweisGrund = 0xFFFEF3C7;
inline constexpr QRgb hinweisRand = 0xFFFCD34D;
inline constexpr QRgb hinweisText = 0xFF78350F;

// A light grey box that shows a sample (the next invoice number), and the light
// red box that shows a rule broken instead.
inline constexpr QRgb musterGrund = 0xFFF1F2F4;
inline constexpr QRgb fehlerGrund = 0xFFFEF2F2;

// The short notice at the bottom of the window.
inline constexpr QRgb meldungGrund = 0xFF1F2937;
inline constexpr QRgb meldungText = 0xFFF9FAFB;

inline QColor farbe(QRgb wert) { return QColor::fromRgba(wert); }

// "#rrggbb" for style sheets.
inline QString css(QRgb wert) { return QColor::fromRgba(wert).name(QColor::HexRgb); }

}  // namespace farben
