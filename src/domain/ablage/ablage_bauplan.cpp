// The invoice blueprint: writing an invoice as JSON and reading it back.
#include <limits>

#include "domain/ablage/ablage.h"
#include "domain/grundlagen/textformen.h"

namespace ablage {

namespace {

using speicher::j;
using speicher::Json;

// The key of the document design an issued invoice was printed in.
constexpr const char* kBelegdesign = "belegdesign";

// An absent value writes no key at all, not a null, and reading turns the missing key back into an
// empty optional.
void setzeWennDa(Json& objekt, const char* schluessel, const std::optional<QString>& wert) {
    if (wert) objekt[schluessel] = j(*wert);
}

// Rates, days and per-mille values are ints in the model; a larger JSON integer
// is as wrong as a text would be.
int ganzInt(qint64 wert, const char* schluessel) {
    // The comparison runs on the 64-bit value, before narrowing: 2147483648 is refused here, while
    // the cast alone would turn it into a negative number.
    if (wert < std::numeric_limits<int>::min() || wert > std::numeric_limits<int>::max()) {
        throw speicher::Lesefehler(
            QStringLiteral("Feld \"%1\": ganze Zahl erwartet").arg(QString::fromUtf8(schluessel)));
    }
    return static_cast<int>(wert);
}

// A missing key gives none, but a number outside the int range throws, so a caller's fallback
// replaces only what was left out.
std::optional<int> optInt(const Json& objekt, const char* schluessel) {
    const auto wert = speicher::optGanz(objekt, schluessel);
    if (!wert) return std::nullopt;
    return ganzInt(*wert, schluessel);
}

// These key names are the stored format. Written lines are never changed, so a renamed key here or
// in zeileAusJson makes the older blueprints fail on their required fields.
Json zeileJson(const modell::Position& p) {
    Json o = Json::object();
    o["bez"] = j(p.bez);
    o["menge"] = p.menge;
    o["einheit"] = j(p.einheit);
    o["preis"] = p.preis;
    o["satz"] = p.satz;
    o["kat"] = j(p.kat);
    return o;
}

modell::Position zeileAusJson(const Json& o) {
    modell::Position p;
    p.bez = speicher::pflichtText(o, "bez");
    p.menge = speicher::pflichtGanz(o, "menge");
    p.einheit = speicher::pflichtText(o, "einheit");
    p.preis = speicher::pflichtGanz(o, "preis");
    p.satz = ganzInt(speicher::pflichtGanz(o, "satz"), "satz");
    // The category is the one optional field of a line; without it the line reads as "S", while
    // any other missing field throws.
    p.kat = speicher::optText(o, "kat").value_or(QStringLiteral("S"));
    return p;
}

Json anzahlungJson(const modell::Anzahlung& a) {
    Json o = Json::object();
    o["nummer"] = j(a.nummer);
    o["netto"] = a.netto;
    o["ust"] = a.ust;
    o["brutto"] = a.brutto;
    return o;
}

modell::Anzahlung anzahlungAusJson(const Json& o) {
    // The values are matched by position, so they must follow the member order of
    // modell::Anzahlung; swapping two of the amounts there would still compile and mix them up
    // silently.
    return modell::Anzahlung{speicher::pflichtText(o, "nummer"), speicher::pflichtGanz(o, "netto"),
                             speicher::pflichtGanz(o, "ust"), speicher::pflichtGanz(o, "brutto")};
}

}  // namespace

// Name and address are written even when empty, the other details only when set. The short code is
// dropped, so a party read back lacks it.
Json parteiJson(const modell::Partei& partei) {
    Json o = Json::object();
    o["name"] = j(partei.name);
    o["strasse"] = j(partei.strasse);
    o["plz"] = j(partei.plz);
    o["ort"] = j(partei.ort);
    o["land"] = j(partei.land);
    setzeWennDa(o, "ustId", partei.ustId);
    setzeWennDa(o, "steuernummer", partei.steuernummer);
    setzeWennDa(o, "email", partei.email);
    setzeWennDa(o, "telefon", partei.telefon);
    setzeWennDa(o, "kennung", partei.kennung);
    return o;
}

// Only the name is required. Missing address parts become empty texts and a missing country
// becomes "DE", while the optional details stay unset.
modell::Partei parteiAusJson(const Json& o) {
    modell::Partei p;
    p.name = speicher::pflichtText(o, "name");
    p.strasse = speicher::optText(o, "strasse").value_or(QString());
    p.plz = speicher::optText(o, "plz").value_or(QString());
    p.ort = speicher::optText(o, "ort").value_or(QString());
    p.land = speicher::optText(o, "land").value_or(QStringLiteral("DE"));
    p.ustId = speicher::optText(o, "ustId");
    p.steuernummer = speicher::optText(o, "steuernummer");
    p.email = speicher::optText(o, "email");
    p.telefon = speicher::optText(o, "telefon");
    p.kennung = speicher::optText(o, "kennung");
    return p;
}

Bauplan bauplanVon(const modell::Rechnung& r, const speicher::Json& belegdesign) {
    Bauplan b = Bauplan::object();
    b["verkaeufer"] = parteiJson(r.verkaeufer);
    b["kaeufer"] = parteiJson(r.kaeufer);
    Json zeilen = Json::array();
    for (const modell::Position& p : r.positionen()) zeilen.push_back(zeileJson(p));
    b["positionen"] = std::move(zeilen);
    b["datum"] = j(textform::datumIso(r.datum));
    setzeWennDa(b, "leitwegId", r.leitwegId);
    setzeWennDa(b, "kaeuferReferenz", r.kaeuferReferenz);
    b["kleinunternehmer"] = r.kleinunternehmer;
    b["waehrung"] = j(r.waehrung);
    // Readers that know no period take this date; with a period it is the issue
    // date, as every blueprint written before periods were kept had it.
    b["leistungsdatum"] = j(textform::datumIso(r.leistungsdatum.value_or(r.datum)));
    // The time of supply is part of what the invoice states, so every copy made
    // later must print the same period as the archived XML.
    if (r.leistungVon) b["leistungVon"] = j(textform::datumIso(*r.leistungVon));
    // Each end of the period is written on its own, so a period with only one end keeps that form;
    // the reader accepts either key alone.
    if (r.leistungBis) b["leistungBis"] = j(textform::datumIso(*r.leistungBis));
    b["zahlungszielTage"] = r.zahlungszielTage;
    setzeWennDa(b, "iban", r.iban);
    // The usual case is expressed by leaving the key out. The fallback in rechnungAusBauplanDaten
    // must stay `inland`, or every blueprint without the key changes its meaning; the same holds
    // for "de" below.
    if (r.steuerfall != modell::Steuerfall::inland) b["steuerfall"] = j(modell::name(r.steuerfall));
    if (r.sprache != QLatin1String("de")) b["sprache"] = j(r.sprache);
    if (r.zweisprachig) b["zweisprachig"] = true;
    // This tests whether a value is set, not whether it is non-zero, so a discount term of 0 days
    // is written and comes back as 0.
    if (r.skontoTage) b["skontoTage"] = *r.skontoTage;
    if (r.skontoProzentBp) b["skontoProzentBp"] = *r.skontoProzentBp;
    if (!r.anzahlungen.isEmpty()) {
        Json liste = Json::array();
        for (const modell::Anzahlung& a : r.anzahlungen) liste.push_back(anzahlungJson(a));
        b["anzahlungen"] = std::move(liste);
    }
    // Last, so that a blueprint without a design is the same as before designs
    // were kept.
    if (belegdesign.is_object() && !belegdesign.empty()) b[kBelegdesign] = belegdesign;
    return b;
}

std::optional<speicher::Json> belegdesignAus(const Bauplan& bauplan) {
    if (!bauplan.is_object()) return std::nullopt;
    const auto wert = bauplan.find(kBelegdesign);
    // A design that is not an object counts as none instead of throwing, so it does not stop a
    // document from being rebuilt.
    if (wert == bauplan.end() || !wert->is_object()) return std::nullopt;
    return *wert;
}

modell::Rechnung rechnungAusBauplanDaten(const Bauplan& b, const BauplanDaten& daten) {
    if (!b.is_object())
        throw speicher::Lesefehler(QStringLiteral("Der Bauplan ist kein JSON-Objekt"));
    const modell::Partei verkaeufer = parteiAusJson(speicher::pflichtObjekt(b, "verkaeufer"));
    const modell::Partei kaeufer = parteiAusJson(speicher::pflichtObjekt(b, "kaeufer"));

    const Json* zeilen = speicher::optListe(b, "positionen");
    // A missing list is an error, but an empty one passes and gives an invoice without lines.
    if (!zeilen) throw speicher::Lesefehler(QStringLiteral("Feld \"positionen\" fehlt"));
    QList<modell::Position> positionen;
    positionen.reserve(static_cast<qsizetype>(zeilen->size()));
    for (const Json& z : *zeilen) positionen.append(zeileAusJson(z));

    // The stored date is required only when `daten` brings none.
    const QDate datum = daten.datum ? *daten.datum : speicher::pflichtDatum(b, "datum");
    modell::Rechnung r(verkaeufer, kaeufer, std::move(positionen), datum);
    // Both are read before the choice below, so a malformed stored period throws even when `daten`
    // replaces it.
    const std::optional<QDate> leistungVon = speicher::optDatum(b, "leistungVon");
    const std::optional<QDate> leistungBis = speicher::optDatum(b, "leistungBis");
    // The start alone decides, and both ends are then replaced together: with a stored period of 1
    // to 31 January and only 1 February given, the end becomes unset and 31 January is not kept.
    // An end given without a start is ignored.
    if (daten.leistungVon) {
        r.leistungVon = daten.leistungVon;
        r.leistungBis = daten.leistungBis;
    } else if (leistungVon || leistungBis) {
        r.leistungVon = leistungVon;
        r.leistungBis = leistungBis;
    } else {
        r.leistungsdatum = speicher::pflichtDatum(b, "leistungsdatum");
    }
    r.steuerfall =
        modell::vonName<modell::Steuerfall>(speicher::optText(b, "steuerfall").value_or(QString()))
            .value_or(modell::Steuerfall::inland);
    r.leitwegId = speicher::optText(b, "leitwegId");
    r.kaeuferReferenz = speicher::optText(b, "kaeuferReferenz");
    r.kleinunternehmer = speicher::optWahr(b, "kleinunternehmer").value_or(false);
    r.waehrung = speicher::optText(b, "waehrung").value_or(QStringLiteral("EUR"));
    // The 14 days stand in for a missing key only; a stored 0 stays 0.
    r.zahlungszielTage = optInt(b, "zahlungszielTage").value_or(14);
    r.iban = speicher::optText(b, "iban");
    r.sprache = speicher::optText(b, "sprache").value_or(QStringLiteral("de"));
    r.zweisprachig = speicher::optWahr(b, "zweisprachig").value_or(false);
    r.skontoTage = optInt(b, "skontoTage");
    r.skontoProzentBp = optInt(b, "skontoProzentBp");
    // Unlike the lines of the invoice, this list may be missing, since bauplanVon leaves it out
    // when nothing was deducted.
    if (const Json* liste = speicher::optListe(b, "anzahlungen")) {
        for (const Json& a : *liste) r.anzahlungen.append(anzahlungAusJson(a));
    }
    return r;
}

modell::Rechnung rechnungAusBauplan(const AbgelegteRechnung& eintrag) {
    modell::Rechnung r = rechnungAusBauplanDaten(bauplanDes(eintrag));
    // The blueprint yields a draft of type "380", so the record has to supply the identity;
    // without its type and reference, a cancellation ("384") would be rebuilt as an ordinary
    // invoice.
    r.nummer = eintrag.nummer;
    r.sha256 = eintrag.sha256;
    r.typ = eintrag.typ;
    r.referenzAuf = eintrag.referenzAuf;
    r.status = modell::Status::ausgestellt;
    return r;
}

}  // namespace ablage
