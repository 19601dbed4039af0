#include "domain/bestaende/entwuerfe.h"

#include <algorithm>

#include "domain/grundlagen/speicher_bestand.h"

namespace entwuerfe {

namespace {

using speicher::Json;

const QString kDateiname = QStringLiteral("entwuerfe.json");

// Draft ids of other forms never move the counter.
const QLatin1String kPraefix("E-");

}  // namespace

// ---- Entwurf -----------------------------------------------------------------

Entwurf Entwurf::vonJson(const Json& objekt) {
    Entwurf e;
    e.id = speicher::pflichtText(objekt, "id");
    e.titel = speicher::pflichtText(objekt, "titel");
    e.gespeichert = speicher::optText(objekt, "gespeichert").value_or(QString());
    if (const Json* daten = speicher::optObjekt(objekt, "daten")) e.daten = *daten;
    return e;
}

Json Entwurf::toJson() const {
    Json o = Json::object();
    o["id"] = speicher::j(id);
    o["titel"] = speicher::j(titel);
    o["gespeichert"] = speicher::j(gespeichert);
    o["daten"] = daten.is_object() ? daten : Json::object();
    return o;
}

// ---- Entwurfsspeicher ----------------------------------------------------------

Entwurfsspeicher::Oeffnung Entwurfsspeicher::oeffnen(const QString& ordner) {
    const auto fehlschlag = [](speicher::Oeffnungsfehler art, const QString& grund) {
        return Oeffnung::fehlschlag(
            art, QStringLiteral("Die Entwürfe konnten nicht geöffnet werden: ") + grund);
    };
    std::shared_ptr<Entwurfsspeicher> s(new Entwurfsspeicher(ordner));
    try {
        const auto wurzel = speicher::leseBestand(ordner, kDateiname);
        if (!wurzel) return Oeffnung::erfolg(s);
        auto bestand = speicher::leseNummernbestand(*wurzel, "entwuerfe", &Entwurf::id, kPraefix);
        s->stand_ = bestand.stand;
        s->entwuerfe_ = std::move(bestand.eintraege);
    } catch (const speicher::Lesefehler& e) {
        return fehlschlag(e.art(), e.text());
    }
    return Oeffnung::erfolg(s);
}

Entwurfsspeicher::Sicherung Entwurfsspeicher::speichern(const Entwurfsangaben& angaben) {
    Entwurf e;
    e.titel = angaben.titel;
    e.gespeichert = angaben.gespeichert;
    e.daten = angaben.daten.is_object() ? angaben.daten : Json::object();
    if (!angaben.id) {
        e.id = speicher::nummer(kPraefix, ++stand_);
        entwuerfe_.append(e);
    } else {
        e.id = *angaben.id;
        auto it = std::find_if(entwuerfe_.begin(), entwuerfe_.end(),
                               [&](const Entwurf& x) { return x.id == e.id; });
        if (it != entwuerfe_.end()) {
            *it = e;
        } else {
            entwuerfe_.append(e);
        }
    }
    return Sicherung{e, schreiben()};
}

std::optional<QString> Entwurfsspeicher::loeschen(const QString& id) {
    entwuerfe_.removeIf([&](const Entwurf& e) { return e.id == id; });
    return schreiben();
}

std::optional<QString> Entwurfsspeicher::schreiben() const {
    Json liste = Json::array();
    for (const Entwurf& e : entwuerfe_) liste.push_back(e.toJson());
    Json wurzel = Json::object();
    wurzel["stand"] = stand_;
    wurzel["entwuerfe"] = std::move(liste);
    // Through a temporary file and a rename like every other store: a write torn
    // by a crash would otherwise leave a file the store can no longer open.
    return speicher::schreibeBestand(
        ordner_, kDateiname, wurzel,
        QStringLiteral("Die Entwürfe konnten nicht gespeichert werden: "));
}

}  // namespace entwuerfe
