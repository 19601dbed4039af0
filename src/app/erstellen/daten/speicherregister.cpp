#include "app/erstellen/daten/speicherregister.h"

#include <QMutex>
#include <map>
#include <optional>
#include <string>

#include "app/gemeinsam/arbeiter.h"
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
// Raised whenever the slots are emptied; a background opening started before
// delivers nothing.
int generation = 0;

Faecher& faecher() {
    static Faecher f;
    return f;
}

// An opener may write (it upgrades an old format, folds a journal), so one store
// is never opened twice at the same time, on the UI thread and a worker. One lock
// per store: the archive read on a worker must not hold up the drafts or the
// customers opened meanwhile on the UI thread.
QMutex& oeffnerSperre(const char* ordner) {
    static QMutex schutz;
    static std::map<std::string, QMutex> sperren;
    const QMutexLocker zugriff(&schutz);
    return sperren[ordner];
}

// The data folder, after the leftovers of a cut-off restore were cleared away;
// empty when the platform names none.
QString datenordner() {
    const auto& dienst = plattform::dienste().ordner;
    const QString daten = dienst ? dienst->datenordner() : QString();
    if (!daten.isEmpty() && !aufgeraeumt) {
        ruecksicherung::raeumeNachAbbruchAuf(daten);
        aufgeraeumt = true;
    }
    return daten;
}

template <class Oeffnung, class Oeffner>
Oeffnung oeffneIn(const QString& daten, const char* ordner, Oeffner oeffner) {
    if (daten.isEmpty()) {
        // The platform failing to name the data folder fails the opening like any other error.
        return Oeffnung::fehlschlag(speicher::Oeffnungsfehler::datenordnerFehlt,
                                    QStringLiteral("Der Datenordner ist nicht verfügbar."));
    }
    const QMutexLocker sperre(&oeffnerSperre(ordner));
    return oeffner(daten + QLatin1Char('/') + QString::fromLatin1(ordner));
}

template <class Oeffnung, class Oeffner>
Oeffnung oeffne(std::optional<Oeffnung>& fach, const char* ordner, Oeffner oeffner) {
    if (!fach) fach = oeffneIn<Oeffnung>(datenordner(), ordner, oeffner);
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

bool bestaendeDa(unsigned welche) {
    const Faecher& f = faecher();
    return (!(welche & ablageBestand) || f.ablage) && (!(welche & angeboteBestand) || f.angebote) &&
           (!(welche & eingangBestand) || f.eingang) && (!(welche & kundenBestand) || f.kunden);
}

void oeffneImHintergrund(unsigned welche, QObject* kontext, std::function<void()> fertig) {
    struct Ergebnis {
        std::optional<ablage::Ablage::Oeffnung> ablage;
        std::optional<angebote::Angebotsbuch::Oeffnung> angebote;
        std::optional<eingangsablage::Eingangsablage::Oeffnung> eingang;
        std::optional<kunden::Kundenstamm::Oeffnung> kunden;
    };
    const Faecher& f = faecher();
    const bool mitAblage = (welche & ablageBestand) && !f.ablage;
    const bool mitBuch = (welche & angeboteBestand) && !f.angebote;
    const bool mitEingang = (welche & eingangBestand) && !f.eingang;
    const bool mitKunden = (welche & kundenBestand) && !f.kunden;
    const QString daten = datenordner();
    const int beiStart = generation;
    gemeinsam::imHintergrund(
        kontext,
        [daten, mitAblage, mitBuch, mitEingang, mitKunden] {
            Ergebnis e;
            if (mitAblage)
                e.ablage =
                    oeffneIn<ablage::Ablage::Oeffnung>(daten, "ausgang", &ablage::Ablage::oeffnen);
            if (mitBuch)
                e.angebote = oeffneIn<angebote::Angebotsbuch::Oeffnung>(
                    daten, "angebote", &angebote::Angebotsbuch::oeffnen);
            if (mitEingang)
                e.eingang = oeffneIn<eingangsablage::Eingangsablage::Oeffnung>(
                    daten, "eingang", &eingangsablage::Eingangsablage::oeffnen);
            if (mitKunden)
                e.kunden = oeffneIn<kunden::Kundenstamm::Oeffnung>(daten, "stamm",
                                                                   &kunden::Kundenstamm::oeffnen);
            return e;
        },
        [beiStart, fertig = std::move(fertig)](const Ergebnis& e) {
            if (beiStart == generation) {
                // A store opened meanwhile on the UI thread stays the one handed out.
                Faecher& fach = faecher();
                if (e.ablage && !fach.ablage) fach.ablage = e.ablage;
                if (e.angebote && !fach.angebote) fach.angebote = e.angebote;
                if (e.eingang && !fach.eingang) fach.eingang = e.eingang;
                if (e.kunden && !fach.kunden) fach.kunden = e.kunden;
            }
            fertig();
        });
}

void verwirfZwischenspeicher() {
    generation += 1;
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
