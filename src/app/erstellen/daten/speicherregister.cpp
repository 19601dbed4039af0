#include "app/erstellen/daten/speicherregister.h"

#include <optional>

#include "domain/sicherung/ruecksicherung.h"
#include "plattform/dienste.h"

namespace erstellen_ui {

namespace {

// One slot per store: empty, or the result of its opening (the store or the error).
struct Faecher {
    std::optional<ablage::Ablage::Oeffnung> ablage;
    std::optional<kunden::Kundenstamm::Oeffnung> kunden;
    std::optional<dauerrechnung::Dauerrechnungen::Oeffnung> dauer;
    std::optional<eingangsablage::Eingangsablage::Oeffnung> eingang;
    std::optional<artikel::Artikelstamm::Oeffnung> artikel;
    std::optional<angebote::Angebotsbuch::Oeffnung> angebote;
    std::optional<entwuerfe::Entwurfsspeicher::Oeffnung> entwuerfe;
};

// Whether leftovers of a cut-off restore were looked for since the slots were last empty.
bool aufgeraeumt = false;

Faecher& faecher() {
    static Faecher f;
    return f;
}

template <class Oeffnung, class Oeffner>
Oeffnung oeffne(std::optional<Oeffnung>& fach, const char* ordner, Oeffner oeffner) {
    if (fach) return *fach;
    const auto& dienst = plattform::dienste().ordner;
    const QString daten = dienst ? dienst->datenordner() : QString();
    if (daten.isEmpty()) {
        // The platform failing to name the data folder fails the opening like any other error.
        fach = Oeffnung::fehlschlag(speicher::Oeffnungsfehler::datenordnerFehlt,
                                    QStringLiteral("Der Datenordner ist nicht verfügbar."));
    } else {
        if (!aufgeraeumt) {
            ruecksicherung::raeumeNachAbbruchAuf(daten);
            aufgeraeumt = true;
        }
        fach = oeffner(daten + QLatin1Char('/') + QString::fromLatin1(ordner));
    }
    return *fach;
}

}  // namespace

void Datenstand::erhoehe() {
    wert_ += 1;
    Q_EMIT geaendert(wert_);
}

Datenstand& datenstand() {
    static Datenstand* stand = new Datenstand;  // never destroyed: listeners may outlive statics
    return *stand;
}

ablage::Ablage::Oeffnung appAblage() {
    return oeffne(faecher().ablage, "ausgang", &ablage::Ablage::oeffnen);
}

kunden::Kundenstamm::Oeffnung appKundenstamm() {
    return oeffne(faecher().kunden, "stamm", &kunden::Kundenstamm::oeffnen);
}

dauerrechnung::Dauerrechnungen::Oeffnung appDauerrechnungen() {
    return oeffne(faecher().dauer, "dauer", &dauerrechnung::Dauerrechnungen::oeffnen);
}

eingangsablage::Eingangsablage::Oeffnung appEingangsablage() {
    return oeffne(faecher().eingang, "eingang", &eingangsablage::Eingangsablage::oeffnen);
}

artikel::Artikelstamm::Oeffnung appArtikel() {
    return oeffne(faecher().artikel, "artikel", &artikel::Artikelstamm::oeffnen);
}

angebote::Angebotsbuch::Oeffnung appAngebote() {
    return oeffne(faecher().angebote, "angebote", &angebote::Angebotsbuch::oeffnen);
}

entwuerfe::Entwurfsspeicher::Oeffnung appEntwuerfe() {
    return oeffne(faecher().entwuerfe, "entwuerfe", &entwuerfe::Entwurfsspeicher::oeffnen);
}

void verwirfZwischenspeicher() {
    Faecher& f = faecher();
    f.ablage.reset();
    f.kunden.reset();
    f.dauer.reset();
    f.eingang.reset();
    f.artikel.reset();
    f.angebote.reset();
    f.entwuerfe.reset();
    aufgeraeumt = false;
    datenstand().erhoehe();
}

}  // namespace erstellen_ui
