#include "app/erstellen/daten/speicherregister.h"

#include <QMutex>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/erstellen/daten/belegdesign_speicher.h"
#include "app/gemeinsam/arbeiter.h"
#include "domain/sicherung/ruecksicherung.h"
#include "plattform/dienste.h"

namespace erstellen_ui {

namespace {

// The one opening of a store, shared by the UI thread and a worker: whoever
// asks first opens it, whoever asks meanwhile waits for that opening and gets
// its result. Two instances of one store would each append to files the other
// rewrites (a fold of the journal on one removes the file the other appends to).
template <class Oeffnung>
class Einmal {
public:
    template <class Oeffner>
    const Oeffnung& hole(Oeffner&& oeffner) {
        std::call_once(einmal_, [&] {
            ergebnis_ = oeffner();
            fertig_.store(true, std::memory_order_release);
        });
        return *ergebnis_;
    }
    bool fertig() const { return fertig_.load(std::memory_order_acquire); }

private:
    std::once_flag einmal_;
    std::optional<Oeffnung> ergebnis_;
    std::atomic<bool> fertig_{false};
};

template <class Oeffnung>
using Fach = std::shared_ptr<Einmal<Oeffnung>>;

// One slot per store: empty, or its opening (running, or finished with the store
// or the error).
struct Faecher {
    Fach<ablage::Ablage::Oeffnung> ablage;
    Fach<kunden::Kundenstamm::Oeffnung> kunden;
    Fach<dauerrechnung::Dauerrechnungen::Oeffnung> dauer;
    Fach<eingangsablage::Eingangsablage::Oeffnung> eingang;
    Fach<artikel::Artikelstamm::Oeffnung> artikel;
    Fach<angebote::Angebotsbuch::Oeffnung> angebote;
    Fach<entwuerfe::Entwurfsspeicher::Oeffnung> entwuerfe;
};

// Whether leftovers of a cut-off restore were looked for since the slots were last empty.
bool aufgeraeumt = false;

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

// The slot's opening, begun when the slot is empty. Called on the UI thread only.
template <class Oeffnung>
std::shared_ptr<Einmal<Oeffnung>> belege(Fach<Oeffnung>& fach) {
    if (!fach) fach = std::make_shared<Einmal<Oeffnung>>();
    return fach;
}

template <class Oeffnung, class Oeffner>
Oeffnung oeffne(Fach<Oeffnung>& fach, const char* ordner, Oeffner oeffner) {
    const auto einmal = belege(fach);
    // The data folder is asked for on this thread; a worker that already runs
    // the opening has its own.
    const QString daten = einmal->fertig() ? QString() : datenordner();
    return einmal->hole([&] { return oeffneIn<Oeffnung>(daten, ordner, oeffner); });
}

template <class Oeffnung>
bool da(const Fach<Oeffnung>& fach) {
    return fach && fach->fertig();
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
    ablage::Ablage::Oeffnung archiv = oeffne(faecher().ablage, "ausgang", &ablage::Ablage::oeffnen);
    // Every path that issues or cancels fetches the archive here first, so each
    // invoice keeps the design in effect when it is issued, one saved since included.
    if (archiv.ok()) archiv.geoeffnet->setzeBelegdesign(ladeBelegdesign().toJson());
    return archiv;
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
    return (!(welche & ablageBestand) || da(f.ablage)) &&
           (!(welche & angeboteBestand) || da(f.angebote)) &&
           (!(welche & eingangBestand) || da(f.eingang)) &&
           (!(welche & kundenBestand) || da(f.kunden));
}

void oeffneImHintergrund(unsigned welche, QObject* kontext, std::function<void()> fertig) {
    // The worker runs the slots' own openings: a store the UI thread asks for
    // meanwhile is opened once, by whichever comes first, and both share it.
    // After a restore the slots hold new openings; the old ones deliver nowhere.
    Faecher& f = faecher();
    const QString daten = datenordner();
    using AblageFach = std::shared_ptr<Einmal<ablage::Ablage::Oeffnung>>;
    using BuchFach = std::shared_ptr<Einmal<angebote::Angebotsbuch::Oeffnung>>;
    using EingangFach = std::shared_ptr<Einmal<eingangsablage::Eingangsablage::Oeffnung>>;
    const AblageFach mitAblage = (welche & ablageBestand) ? belege(f.ablage) : nullptr;
    const BuchFach mitBuch = (welche & angeboteBestand) ? belege(f.angebote) : nullptr;
    const EingangFach mitEingang = (welche & eingangBestand) ? belege(f.eingang) : nullptr;
    using KundenFach = std::shared_ptr<Einmal<kunden::Kundenstamm::Oeffnung>>;
    const KundenFach mitKunden = (welche & kundenBestand) ? belege(f.kunden) : nullptr;
    gemeinsam::imHintergrund(
        kontext,
        [daten, mitAblage, mitBuch, mitEingang, mitKunden] {
            if (mitAblage)
                mitAblage->hole([&] {
                    return oeffneIn<ablage::Ablage::Oeffnung>(daten, "ausgang",
                                                              &ablage::Ablage::oeffnen);
                });
            if (mitBuch)
                mitBuch->hole([&] {
                    return oeffneIn<angebote::Angebotsbuch::Oeffnung>(
                        daten, "angebote", &angebote::Angebotsbuch::oeffnen);
                });
            if (mitEingang)
                mitEingang->hole([&] {
                    return oeffneIn<eingangsablage::Eingangsablage::Oeffnung>(
                        daten, "eingang", &eingangsablage::Eingangsablage::oeffnen);
                });
            if (mitKunden)
                mitKunden->hole([&] {
                    return oeffneIn<kunden::Kundenstamm::Oeffnung>(daten, "stamm",
                                                                   &kunden::Kundenstamm::oeffnen);
                });
        },
        [fertig = std::move(fertig)]() { fertig(); });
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
