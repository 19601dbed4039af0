#include "app/erstellen/editor/entwurf_zustand.h"

#include <limits>

#include "app/erstellen/daten/speicherregister.h"
#include "domain/ablage/ablage.h"
#include "domain/bestaende/angebote.h"
#include "domain/grundlagen/textformen.h"
#include "plattform/uhr.h"

namespace erstellen_ui {

namespace {

using speicher::Json;

// ---- Reading the map: every value of another kind gives the default ----------------

const Json* wert(const Json& daten, const char* schluessel) {
    const auto it = daten.find(schluessel);
    return it == daten.end() ? nullptr : &*it;
}

QString textOder(const Json& daten, const char* schluessel, const QString& vorgabe) {
    const Json* w = wert(daten, schluessel);
    return w && w->is_string() ? QString::fromStdString(w->get<std::string>()) : vorgabe;
}

// An int of the map; a float, a text or a number beyond int is no int.
std::optional<int> ganzzahl(const Json* w) {
    if (!w || !w->is_number_integer()) return std::nullopt;
    if (w->is_number_unsigned()) {
        const auto u = w->get<std::uint64_t>();
        if (u > std::uint64_t(std::numeric_limits<int>::max())) return std::nullopt;
        return int(u);
    }
    const auto i = w->get<std::int64_t>();
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(i);
}

int ganzOder(const Json& daten, const char* schluessel, int vorgabe) {
    return ganzzahl(wert(daten, schluessel)).value_or(vorgabe);
}

bool wahrOder(const Json& daten, const char* schluessel, bool vorgabe) {
    const Json* w = wert(daten, schluessel);
    return w && w->is_boolean() ? w->get<bool>() : vorgabe;
}

template <typename E, typename Leser>
E enumOder(const Json& daten, const char* schluessel, E vorgabe, Leser vonNameLesen) {
    const Json* w = wert(daten, schluessel);
    if (!w || !w->is_string()) return vorgabe;
    return vonNameLesen(QString::fromStdString(w->get<std::string>())).value_or(vorgabe);
}

// A date as YYYY-MM-DD, cut from the date's ISO text.
QString iso(const QDate& datum) { return textform::datumIso(datum).left(10); }

// A date or date-time in ISO 8601; none for anything else.
std::optional<QDate> ausIso(const Json* w) {
    if (!w || !w->is_string()) return std::nullopt;
    const QString text = QString::fromStdString(w->get<std::string>());
    QDate datum = QDate::fromString(text, Qt::ISODate);
    if (!datum.isValid()) datum = QDateTime::fromString(text, Qt::ISODateWithMs).date();
    if (!datum.isValid() || !speicher::datumSpeicherbar(datum)) return std::nullopt;
    return datum;
}

Zeile zeileAus(const Json& objekt) {
    auto zeile = std::make_shared<PositionsEingabe>();
    zeile->bezeichnung = textOder(objekt, "bezeichnung", QString());
    zeile->menge = textOder(objekt, "menge", QStringLiteral("1"));
    zeile->einheit = textOder(objekt, "einheit", QStringLiteral("C62"));
    zeile->preis = textOder(objekt, "preis", QString());
    zeile->satzBp = ganzOder(objekt, "satzBp", 1900);
    return zeile;
}

Json zeileAlsJson(const PositionsEingabe& zeile) {
    Json o = Json::object();
    o["bezeichnung"] = speicher::j(zeile.bezeichnung);
    o["menge"] = speicher::j(zeile.menge);
    o["einheit"] = speicher::j(zeile.einheit);
    o["preis"] = speicher::j(zeile.preis);
    o["satzBp"] = zeile.satzBp;
    return o;
}

QString nichtAusgestellt(const QString& grund) {
    return QStringLiteral("Die Rechnung konnte nicht ausgestellt werden: %1").arg(grund);
}

}  // namespace

// ---- The draft form map ------------------------------------------------------------

Json formularDaten(const EditorZustand& z) {
    Json d = Json::object();
    d["art"] = speicher::j(name(z.art));
    d["steuerfall"] = speicher::j(modell::name(z.steuerfall));
    d["sprache"] = speicher::j(z.sprache);
    d["waehrung"] = speicher::j(z.waehrung);
    d["zahlungszielTage"] = z.zahlungszielTage;
    d["leistungsart"] = speicher::j(name(z.leistungsart));
    if (z.leistungAm && z.leistungAm->isValid()) d["leistungAm"] = speicher::j(iso(*z.leistungAm));
    if (z.leistungVon && z.leistungVon->isValid())
        d["leistungVon"] = speicher::j(iso(*z.leistungVon));
    if (z.leistungBis && z.leistungBis->isValid())
        d["leistungBis"] = speicher::j(iso(*z.leistungBis));
    d["skontoTage"] = z.skontoTage;
    d["skontoProzentBp"] = z.skontoProzentBp ? Json(*z.skontoProzentBp) : Json(nullptr);
    d["kdNummer"] = z.kunde ? speicher::j(z.kunde->kundennummer) : Json(nullptr);
    d["kName"] = speicher::j(z.kName);
    d["kStrasse"] = speicher::j(z.kStrasse);
    d["kPlz"] = speicher::j(z.kPlz);
    d["kOrt"] = speicher::j(z.kOrt);
    d["kEmail"] = speicher::j(z.kEmail);
    d["kUstId"] = speicher::j(z.kUstId);
    d["kLand"] = speicher::j(z.kLand);
    d["kReferenz"] = speicher::j(z.kReferenz);
    d["gsReferenz"] = speicher::j(z.gsReferenz);
    d["wiederkehrend"] = z.wiederkehrend;
    d["intervall"] = speicher::j(dauerrechnung::name(z.intervall));
    Json anzahlungen = Json::array();
    for (const QString& nummer : z.anzahlungen) anzahlungen.push_back(speicher::j(nummer));
    d["anzahlungen"] = std::move(anzahlungen);
    Json positionen = Json::array();
    for (const Zeile& zeile : z.positionen()) positionen.push_back(zeileAlsJson(*zeile));
    d["positionen"] = std::move(positionen);
    return d;
}

std::optional<QString> kundennummerIn(const Json& daten) {
    if (!daten.is_object()) return std::nullopt;
    const Json* w = wert(daten, "kdNummer");
    if (!w || !w->is_string()) return std::nullopt;
    return QString::fromStdString(w->get<std::string>());
}

void ladeFormularDaten(EditorZustand& z, const Json& daten,
                       const std::optional<kunden::Kunde>& kunde) {
    static const Json leer = Json::object();
    const Json& d = daten.is_object() ? daten : leer;

    z.art = enumOder(d, "art", Rechnungsart::standard, vonName<Rechnungsart>);
    z.steuerfall =
        enumOder(d, "steuerfall", modell::Steuerfall::inland, modell::vonName<modell::Steuerfall>);
    z.sprache = textOder(d, "sprache", QStringLiteral("de"));
    z.waehrung = textOder(d, "waehrung", QStringLiteral("EUR"));
    z.zahlungszielTage = ganzOder(d, "zahlungszielTage", 14);
    z.leistungsart =
        enumOder(d, "leistungsart", Leistungsangabe::rechnungsdatum, vonName<Leistungsangabe>);
    z.leistungAm = ausIso(wert(d, "leistungAm"));
    z.leistungVon = ausIso(wert(d, "leistungVon"));
    z.leistungBis = ausIso(wert(d, "leistungBis"));
    z.skontoTage = ganzOder(d, "skontoTage", 10);
    z.skontoProzentBp = ganzzahl(wert(d, "skontoProzentBp"));
    z.waehleKunde(kunde);
    z.kName = textOder(d, "kName", QString());
    z.kStrasse = textOder(d, "kStrasse", QString());
    z.kPlz = textOder(d, "kPlz", QString());
    z.kOrt = textOder(d, "kOrt", QString());
    z.kEmail = textOder(d, "kEmail", QString());
    z.kUstId = textOder(d, "kUstId", QString());
    z.kLand = textOder(d, "kLand", QStringLiteral("DE"));
    z.kReferenz = textOder(d, "kReferenz", QString());
    z.gsReferenz = textOder(d, "gsReferenz", QString());
    z.wiederkehrend = wahrOder(d, "wiederkehrend", false);
    z.intervall = enumOder(d, "intervall", dauerrechnung::Intervall::monatlich,
                           dauerrechnung::vonName<dauerrechnung::Intervall>);

    z.anzahlungen.clear();
    if (const Json* liste = wert(d, "anzahlungen"); liste && liste->is_array()) {
        for (const Json& nummer : *liste)
            if (nummer.is_string())
                z.setzeAnzahlung(QString::fromStdString(nummer.get<std::string>()), true);
    }
    QList<Zeile> zeilen;
    if (const Json* liste = wert(d, "positionen"); liste && liste->is_array()) {
        for (const Json& objekt : *liste)
            if (objekt.is_object()) zeilen.append(zeileAus(objekt));
    }
    z.setzePositionen(std::move(zeilen));
}

// ---- Drafts ------------------------------------------------------------------------

namespace entwurfhinweis {
const QString nichtsZuSpeichern =
    QStringLiteral("Nichts zu speichern — bitte erst Kunde oder eine Position erfassen.");
const QString angebotUnvollstaendig = QStringLiteral(
    "Bitte Firmendaten, Kundenname und mindestens eine vollständige Position ausfüllen.");
}  // namespace entwurfhinweis

QString entwurfKaeuferName(const EditorZustand& z) {
    return z.kunde ? z.kunde->name : z.kName.trimmed();
}

std::optional<QString> entwurfTitel(const EditorZustand& z) {
    const QString kaeufer = entwurfKaeuferName(z);
    bool beschrieben = false;
    for (const Zeile& zeile : z.positionen())
        beschrieben = beschrieben || !zeile->bezeichnung.trimmed().isEmpty();
    if (kaeufer.isEmpty() && !beschrieben) return std::nullopt;
    return bezeichnung(z.art) + QStringLiteral(" · ") +
           (kaeufer.isEmpty() ? QStringLiteral("ohne Kunde") : kaeufer);
}

QString speichereEntwurf(EditorZustand& z) {
    const std::optional<QString> titel = entwurfTitel(z);
    if (!titel) return entwurfhinweis::nichtsZuSpeichern;
    const entwuerfe::Entwurfsspeicher::Oeffnung o = appEntwuerfe();
    if (!o.ok()) return o.fehler;
    const entwuerfe::Entwurfsspeicher::Sicherung s = o.geoeffnet->speichern({
        .daten = formularDaten(z),
        .gespeichert = textform::datumDeutsch(plattform::uhr().heute()),
        .id = z.entwurfId,
        .titel = *titel,
    });
    // The draft exists in memory either way, so saving again replaces it.
    z.entwurfId = s.entwurf.id;
    if (!s.ok())
        return QStringLiteral("Entwurf %1 nicht dauerhaft gespeichert: %2")
            .arg(s.entwurf.id, *s.fehler);
    return QStringLiteral(
               "Entwurf %1 gespeichert — ohne Nummer, jederzeit änderbar. Scharf wird erst "
               "„Rechnung ausstellen\".")
        .arg(s.entwurf.id);
}

std::optional<QString> ladeEntwurf(EditorZustand& z, const entwuerfe::Entwurf& entwurf) {
    if (!entwurf.daten.is_object())
        return QStringLiteral("Der Entwurf %1 ist nicht lesbar.").arg(entwurf.id);
    const std::optional<QString> nummer = kundennummerIn(entwurf.daten);
    std::optional<kunden::Kunde> kunde;
    if (nummer) {
        const kunden::Kundenstamm::Oeffnung o = appKundenstamm();
        if (o.ok()) {
            for (const kunden::Kunde& k : o.geoeffnet->kunden()) {
                if (k.kundennummer == *nummer) {
                    kunde = k;
                    break;
                }
            }
        }
    }
    ladeFormularDaten(z, entwurf.daten, kunde);
    z.entwurfId = entwurf.id;
    if (nummer && !kunde)
        return QStringLiteral("Kunde %1 ist nicht mehr im Stamm — bitte neu wählen.").arg(*nummer);
    return std::nullopt;
}

std::optional<QString> loescheEntwurf(EditorZustand& z, const QString& idRef) {
    // A copy: the caller may hand in the form's own draft id, which is reset below.
    const QString id = idRef;
    const entwuerfe::Entwurfsspeicher::Oeffnung o = appEntwuerfe();
    if (!o.ok()) return o.fehler;
    const std::optional<QString> fehler = o.geoeffnet->loeschen(id);
    // Gone from the list either way: the next save makes a new draft.
    if (z.entwurfId == id) z.entwurfId.reset();
    if (fehler) return QStringLiteral("Entwurf %1 nicht dauerhaft gelöscht: %2").arg(id, *fehler);
    return std::nullopt;
}

// ---- Offers --------------------------------------------------------------------------

std::optional<modell::Rechnung> angebotsEntwurf(const EditorZustand& z) {
    std::optional<modell::Partei> kaeufer;
    if (z.kunde) kaeufer = z.kunde->alsPartei();
    return z.entwurf(kaeufer);
}

QString legeAngebotAn(const modell::Rechnung& entwurf) {
    const angebote::Angebotsbuch::Oeffnung o = appAngebote();
    if (!o.ok()) return o.fehler;
    const angebote::Angebotsbuch::Anlage a =
        o.geoeffnet->anlegen(entwurf, ablage::bauplanVon(entwurf));
    if (!a.ok())
        return QStringLiteral("Angebot %1 nicht dauerhaft gespeichert: %2")
            .arg(a.angebot.nummer, *a.fehler);
    return QStringLiteral("Angebot %1 gespeichert — gültig bis %2. Noch keine Rechnung.")
        .arg(a.angebot.nummer, datumOhneNullen(a.angebot.gueltigBis));
}

// ---- Due recurring invoices -------------------------------------------------------------

QList<dauerrechnung::Dauerrechnung> faelligeDauerrechnungen() {
    const dauerrechnung::Dauerrechnungen::Oeffnung o = appDauerrechnungen();
    if (!o.ok()) return {};
    return o.geoeffnet->faellige(plattform::uhr().jetzt());
}

QString periodeText(const dauerrechnung::Dauerrechnung& vorlage) {
    return QStringLiteral("Periode ab ") + datumOhneNullen(vorlage.periodeVon(vorlage.laufIndex));
}

Dauerergebnis stelleDauerAus(const dauerrechnung::Dauerrechnung& vorlage) {
    Dauerergebnis e;
    const ablage::Ablage::Oeffnung archiv = appAblage();
    if (!archiv.ok()) {
        e.fehler = nichtAusgestellt(archiv.fehler);
        return e;
    }
    const dauerrechnung::Dauerrechnungen::Oeffnung o = appDauerrechnungen();
    if (!o.ok()) {
        e.fehler = nichtAusgestellt(o.fehler);
        return e;
    }
    ablage::Ablage& ablage = *archiv.geoeffnet;
    dauerrechnung::Dauerrechnungen::Ausstellung a;
    try {
        a = o.geoeffnet->stelleFaelligeAus(vorlage, ablage);
    } catch (const modell::FestschreibungsFehler& f) {
        e.fehler = nichtAusgestellt(f.meldung());
        return e;
    }
    // Without XML nothing was issued and the period stays due.
    if (a.xml.isEmpty()) {
        e.fehler = nichtAusgestellt(a.fehler.value_or(QStringLiteral("unbekannter Fehler")));
        return e;
    }
    // With XML the invoice exists (at worst an index write is missing), so it is
    // shown as issued and what was not saved is said beside it.
    e.nachsorge = a.fehler;
    try {
        e.ausgestellt = ablage::rechnungAusBauplan(ablage.rechnungen().last());
    } catch (const speicher::Lesefehler& f) {
        e.nachsorge = f.text();
    }
    e.ergebnis = eingang::liesEingang(a.xml, QStringLiteral("dauer.xml"));
    return e;
}

// ---- Texts ------------------------------------------------------------------------------

QString datumOhneNullen(const QDate& datum) {
    return QStringLiteral("%1.%2.%3").arg(datum.day()).arg(datum.month()).arg(datum.year());
}

}  // namespace erstellen_ui
