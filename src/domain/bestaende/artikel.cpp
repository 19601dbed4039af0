#include "domain/bestaende/artikel.h"

#include <limits>

#include "domain/bestaende/kunden.h"
#include "domain/grundlagen/speicher_bestand.h"

namespace artikel {

namespace {

using speicher::Json;

const QString kDateiname = QStringLiteral("artikel.json");

// Article numbers of other forms never move the counter.
const QLatin1String kPraefix("A-");

}  // namespace

// ---- Artikel -----------------------------------------------------------------

Artikel Artikel::vonJson(const Json& objekt) {
    Artikel a;
    a.nummer = speicher::pflichtText(objekt, "nummer");
    a.bezeichnung = speicher::pflichtText(objekt, "bezeichnung");
    a.einheit = speicher::optText(objekt, "einheit").value_or(QStringLiteral("C62"));
    a.preis = speicher::optGanz(objekt, "preis").value_or(0);
    const qint64 satz = speicher::optGanz(objekt, "satz").value_or(1900);
    if (satz < std::numeric_limits<int>::min() || satz > std::numeric_limits<int>::max()) {
        throw speicher::Lesefehler(
            QStringLiteral("Feld \"satz\": Steuersatz außerhalb des Bereichs"));
    }
    a.satz = static_cast<int>(satz);
    return a;
}

Json Artikel::toJson() const {
    Json o = Json::object();
    o["nummer"] = speicher::j(nummer);
    o["bezeichnung"] = speicher::j(bezeichnung);
    o["einheit"] = speicher::j(einheit);
    o["preis"] = preis;
    o["satz"] = satz;
    return o;
}

// ---- Artikelstamm --------------------------------------------------------------

Artikelstamm::Oeffnung Artikelstamm::oeffnen(const QString& ordner) {
    const auto fehlschlag = [](speicher::Oeffnungsfehler art, const QString& grund) {
        return Oeffnung::fehlschlag(
            art, QStringLiteral("Der Artikelstamm konnte nicht geöffnet werden: ") + grund);
    };
    std::shared_ptr<Artikelstamm> stamm(new Artikelstamm(ordner));
    try {
        const auto wurzel = speicher::leseBestand(ordner, kDateiname);
        if (!wurzel) return Oeffnung::erfolg(stamm);
        auto bestand = speicher::leseNummernbestand(*wurzel, "artikel", &Artikel::nummer, kPraefix);
        stamm->stand_ = bestand.stand;
        stamm->artikel_ = std::move(bestand.eintraege);
    } catch (const speicher::Lesefehler& e) {
        return fehlschlag(e.art(), e.text());
    }
    return Oeffnung::erfolg(stamm);
}

Artikelstamm::Anlage Artikelstamm::anlegen(const QString& bezeichnung, const QString& einheit,
                                           qint64 preis, int satz) {
    Artikel a;
    a.nummer = speicher::nummer(kPraefix, ++stand_);
    a.bezeichnung = bezeichnung.trimmed();
    a.einheit = einheit;
    a.preis = preis;
    a.satz = satz;
    artikel_.append(a);
    return Anlage{a, schreiben()};
}

std::optional<Artikel> Artikelstamm::duplikat(const QString& text) const {
    const QString gesucht = kunden::norm(text);
    for (const Artikel& a : artikel_) {
        if (kunden::norm(a.bezeichnung) == gesucht) return a;
    }
    return std::nullopt;
}

std::optional<QString> Artikelstamm::schreiben() const {
    Json liste = Json::array();
    for (const Artikel& a : artikel_) liste.push_back(a.toJson());
    Json wurzel = Json::object();
    wurzel["stand"] = stand_;
    wurzel["artikel"] = std::move(liste);
    // Through a temporary file and a rename like every other store: a write torn
    // by a crash would otherwise leave a file the store can no longer open.
    return speicher::schreibeBestand(
        ordner_, kDateiname, wurzel,
        QStringLiteral("Der Artikelstamm konnte nicht gespeichert werden: "));
}

}  // namespace artikel
