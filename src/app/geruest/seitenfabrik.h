// The pages of the five tabs and how they are made.
//
// Each tab's page is made by its own function in its own file (fabrik_<tab>.cpp),
// so each screen replaces its placeholder without touching the others. Tests build
// the shell with a Seitenfabrik of light pages.
#pragma once

#include <QString>
#include <array>
#include <functional>

class QWidget;

namespace geruest {

class Reitermelder;

enum class Reiter { pruefen = 0, erstellen = 1, rechnungen = 2, offen = 3, kunden = 4 };
inline constexpr int reiterAnzahl = 5;

// Labels in tab order: "Prüfen", "Erstellen", "Rechnungen", "Offen", "Kunden".
QString reiterBeschriftung(int index);

// Makes the page of one tab. The validation page gets no notifier; the other four
// keep the shell's notifier for their life.
using Seitenmacher = std::function<QWidget*(Reitermelder& melder)>;

struct Seitenfabrik {
    std::array<Seitenmacher, reiterAnzahl> macher;
    QWidget* mache(int index, Reitermelder& melder) const;
};

// The production pages.
Seitenfabrik standardFabrik();

// One function per tab, each defined in its own file.
QWidget* neuePruefSeite();
QWidget* neueErstellenSeite(Reitermelder& melder);
QWidget* neueRechnungenSeite(Reitermelder& melder);
QWidget* neueOffenePostenSeite(Reitermelder& melder);
QWidget* neueKundenSeite(Reitermelder& melder);

// Pages that show data of the stores implement this: when the data folder was
// replaced (a restore) while the page was on screen, the shell keeps the page and
// calls bestandNeuLesen(), and the page opens its stores anew through the registry
// without losing what the user entered.
class Bestandsleser {
public:
    virtual ~Bestandsleser() = default;
    virtual void bestandNeuLesen() = 0;
};

}  // namespace geruest
