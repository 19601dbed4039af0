#include "domain/bestaende/kunden.h"

#include "domain/grundlagen/codetabelle.h"
#include "domain/grundlagen/speicher_bestand.h"

namespace kunden {

namespace {

using speicher::Json;

const QString kDateiname = QStringLiteral("kunden.json");

// Customer numbers of other forms (older imports, hand edits) never move the counter.
const QLatin1String kPraefix("KD-");

void setzeOptional(Json& objekt, const char* schluessel, const std::optional<QString>& wert) {
    if (wert) objekt[schluessel] = speicher::j(*wert);
}

}  // namespace

QString norm(const QString& text) {
    const QString klein = text.toLower();
    QString ergebnis;
    ergebnis.reserve(klein.size());
    for (const QChar c : klein) {
        const bool behalten = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                              (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                              c == QChar(0x00E4) || c == QChar(0x00F6) || c == QChar(0x00FC) ||
                              c == QChar(0x00DF);
        if (behalten) ergebnis.append(c);
    }
    return ergebnis;
}

// ---- Kunde -------------------------------------------------------------------

Kunde Kunde::vonJson(const Json& objekt) {
    Kunde k;
    k.kundennummer = speicher::pflichtText(objekt, "kundennummer");
    k.name = speicher::pflichtText(objekt, "name");
    k.strasse = speicher::optText(objekt, "strasse").value_or(QString());
    k.plz = speicher::optText(objekt, "plz").value_or(QString());
    k.ort = speicher::optText(objekt, "ort").value_or(QString());
    k.land = speicher::optText(objekt, "land").value_or(QStringLiteral("DE"));
    k.ustId = speicher::optText(objekt, "ustId");
    k.email = speicher::optText(objekt, "email");
    k.kuerzel = speicher::optText(objekt, "kuerzel");
    return k;
}

Json Kunde::toJson() const {
    Json o = Json::object();
    o["kundennummer"] = speicher::j(kundennummer);
    o["name"] = speicher::j(name);
    o["strasse"] = speicher::j(strasse);
    o["plz"] = speicher::j(plz);
    o["ort"] = speicher::j(ort);
    o["land"] = speicher::j(land);
    setzeOptional(o, "ustId", ustId);
    setzeOptional(o, "email", email);
    setzeOptional(o, "kuerzel", kuerzel);
    return o;
}

modell::Partei Kunde::alsPartei() const {
    modell::Partei p;
    p.name = name;
    p.strasse = strasse;
    p.plz = plz;
    p.ort = ort;
    // A country stored as a name ("Österreich", "UK") before the editor offered
    // a list goes on the invoice as its code where the name is unambiguous;
    // any other text stays, and issuing asks for the country.
    p.land = codetabelle::landescodeAus(land).value_or(land);
    p.ustId = ustId;
    p.email = email;
    p.kennung = kundennummer;
    p.kuerzel = kuerzel;
    return p;
}

// ---- Uebernahme ----------------------------------------------------------------

QString Uebernahme::meldung() const {
    const qsizetype n = uebernommen.size();
    QString text = n == 1 ? QStringLiteral("1 Kunde") : QStringLiteral("%1 Kunden").arg(n);
    text += QStringLiteral(" übernommen");
    if (n >= 1) {
        text += QStringLiteral(" (") + uebernommen.first().kundennummer;
        if (n >= 2) text += QStringLiteral(" bis ") + uebernommen.last().kundennummer;
        text += QLatin1Char(')');
    }
    if (!uebersprungen.isEmpty()) {
        text += QStringLiteral(", %1 übersprungen").arg(uebersprungen.size());
    }
    return text + QLatin1Char('.');
}

// ---- Kundenstamm ---------------------------------------------------------------

Kundenstamm::Oeffnung Kundenstamm::oeffnen(const QString& ordner) {
    const auto fehlschlag = [](speicher::Oeffnungsfehler art, const QString& grund) {
        return Oeffnung::fehlschlag(
            art, QStringLiteral("Der Kundenstamm konnte nicht geöffnet werden: ") + grund);
    };
    std::shared_ptr<Kundenstamm> stamm(new Kundenstamm(ordner));
    try {
        const auto text = speicher::leseBestandstext(ordner, kDateiname);
        if (!text) return Oeffnung::erfolg(stamm);
        // Customer by customer: the tree of ten thousand customers would stand in
        // memory beside the customers made from it. Whatever is wrong is named by
        // reading the whole tree, as it always was.
        QList<Kunde> eintraege;
        std::optional<Json> rest;
        try {
            rest = speicher::leseListenweise(*text, "kunden", [&eintraege](Json&& eintrag) {
                eintraege.append(Kunde::vonJson(eintrag));
            });
        } catch (const speicher::Lesefehler&) {
        } catch (const Json::exception&) {
        }
        if (rest) {
            stamm->stand_ = speicher::hoechsterStand(speicher::leseZaehler(*rest, "stand"),
                                                     eintraege, &Kunde::kundennummer, kPraefix);
            stamm->kunden_ = std::move(eintraege);
        } else {
            auto bestand = speicher::leseNummernbestand(speicher::leseObjekt(*text), "kunden",
                                                        &Kunde::kundennummer, kPraefix);
            stamm->stand_ = bestand.stand;
            stamm->kunden_ = std::move(bestand.eintraege);
        }
    } catch (const speicher::Lesefehler& e) {
        return fehlschlag(e.art(), e.text());
    } catch (const Json::exception& e) {
        return fehlschlag(speicher::Oeffnungsfehler::inhaltFehlerhaft, QString::fromUtf8(e.what()));
    }
    return Oeffnung::erfolg(stamm);
}

Kundenstamm::Anlage Kundenstamm::anlegen(const Kundenangaben& angaben) {
    Kunde k;
    k.kundennummer = naechsteNummer();
    k.name = angaben.name;
    k.strasse = angaben.strasse;
    k.plz = angaben.plz;
    k.ort = angaben.ort;
    k.land = angaben.land;
    k.ustId = angaben.ustId;
    k.email = angaben.email;
    kunden_.append(k);
    return Anlage{k, speichern()};
}

std::optional<Kunde> Kundenstamm::duplikatVerdacht(const QString& name) const {
    const QString gesucht = norm(name);
    if (gesucht.isEmpty()) return std::nullopt;
    for (const Kunde& k : kunden_) {
        if (norm(k.name) == gesucht) return k;
    }
    return std::nullopt;
}

std::optional<QString> Kundenstamm::setzeKuerzel(const QString& kundennummer, const QString& text) {
    for (Kunde& k : kunden_) {
        if (k.kundennummer != kundennummer) continue;
        QString code;
        for (const QChar c : text) {
            if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                (c >= QLatin1Char('0') && c <= QLatin1Char('9'))) {
                code.append(c.toUpper());
            }
        }
        k.kuerzel = code.isEmpty() ? std::nullopt : std::optional<QString>(code);
        ++aenderungen_;
        return speichern();
    }
    return std::nullopt;
}

std::optional<QString> Kundenstamm::ergaenze(const QString& kundennummer,
                                             const Ergaenzung& ergaenzung) {
    for (Kunde& k : kunden_) {
        if (k.kundennummer != kundennummer) continue;
        const Kunde vorher = k;
        if (ergaenzung.plz) k.plz = *ergaenzung.plz;
        if (ergaenzung.ort) k.ort = *ergaenzung.ort;
        if (ergaenzung.email)
            k.email = ergaenzung.email->isEmpty() ? std::nullopt : ergaenzung.email;
        if (ergaenzung.land) k.land = *ergaenzung.land;
        if (ergaenzung.ustId)
            k.ustId = ergaenzung.ustId->isEmpty() ? std::nullopt : ergaenzung.ustId;
        // Issuing completes the customer on the side and reports a failed save as
        // not done; the list then must not show what the file does not hold.
        if (auto fehler = speichern()) {
            k = vorher;
            return fehler;
        }
        ++aenderungen_;
        return std::nullopt;
    }
    return std::nullopt;
}

Uebernahme Kundenstamm::uebernehmen(const QList<Kunde>& eintraege) {
    Uebernahme ergebnis;
    for (const Kunde& eintrag : eintraege) {
        if (const auto vorhanden = duplikatVerdacht(eintrag.name)) {
            ergebnis.uebersprungen.append(QStringLiteral("%1 — steht schon als %2 im Stamm")
                                              .arg(eintrag.name, vorhanden->kundennummer));
            continue;
        }
        Kunde neu = eintrag;
        neu.kundennummer = naechsteNummer();
        kunden_.append(neu);
        ergebnis.uebernommen.append(neu);
    }
    if (!ergebnis.uebernommen.isEmpty()) ergebnis.fehler = speichern();
    return ergebnis;
}

QString Kundenstamm::naechsteNummer() { return speicher::nummer(kPraefix, ++stand_); }

std::optional<QString> Kundenstamm::speichern() const {
    Json liste = Json::array();
    for (const Kunde& k : kunden_) liste.push_back(k.toJson());
    Json wurzel = Json::object();
    wurzel["stand"] = stand_;
    wurzel["kunden"] = std::move(liste);
    return speicher::schreibeBestand(
        ordner_, kDateiname, wurzel,
        QStringLiteral("Der Kundenstamm konnte nicht gespeichert werden: "));
}

}  // namespace kunden
