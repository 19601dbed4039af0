#include "app/geruest/seitenfabrik.h"

#include <QWidget>

namespace geruest {

namespace {

constexpr std::array<const char*, reiterAnzahl> beschriftungen = {"Prüfen", "Erstellen",
                                                                  "Rechnungen", "Offen", "Kunden"};

}  // namespace

QString reiterBeschriftung(int index) {
    if (index < 0 || index >= reiterAnzahl) return {};
    return QString::fromUtf8(beschriftungen.at(std::size_t(index)));
}

QWidget* Seitenfabrik::mache(int index, Reitermelder& melder) const {
    const Seitenmacher& m = macher.at(std::size_t(index));
    return m ? m(melder) : nullptr;
}

Seitenfabrik standardFabrik() {
    return Seitenfabrik{{
        [](Reitermelder&) { return neuePruefSeite(); },
        [](Reitermelder& m) { return neueErstellenSeite(m); },
        [](Reitermelder& m) { return neueRechnungenSeite(m); },
        [](Reitermelder& m) { return neueOffenePostenSeite(m); },
        [](Reitermelder& m) { return neueKundenSeite(m); },
    }};
}

}  // namespace geruest
