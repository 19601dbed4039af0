#include "domain/bestaende/angebote.h"

#include <QRegularExpression>
#include <array>
#include <limits>

#include "domain/grundlagen/speicher_bestand.h"
#include "domain/grundlagen/textformen.h"
#include "plattform/uhr.h"

namespace angebote {

namespace {

using speicher::Json;

const QString kDateiname = QStringLiteral("angebote.json");

constexpr int kGueltigkeitTage = 30;

struct StatusName {
    Angebotsstatus wert;
    const char* name;
};
constexpr std::array<StatusName, 3> kStatusNamen{{
    {Angebotsstatus::offen, "offen"},
    {Angebotsstatus::angenommen, "angenommen"},
    {Angebotsstatus::abgelehnt, "abgelehnt"},
}};

// [0-9] rather than \d: QRegularExpression's \d also matches other scripts' digits.
const QRegularExpression& nummernMuster() {
    static const QRegularExpression muster(QStringLiteral("^AN-([0-9]{4})-([0-9]{4})$"));
    return muster;
}

// A year key of the file: a decimal integer that fits a date's year.
std::optional<int> jahrAus(const std::string& text) {
    static const QRegularExpression muster(QStringLiteral("^-?[0-9]{1,9}$"));
    const QString t = QString::fromStdString(text);
    if (!muster.match(t).hasMatch()) return std::nullopt;
    return t.toInt();
}

}  // namespace

QString name(Angebotsstatus wert) {
    for (const auto& s : kStatusNamen) {
        if (s.wert == wert) return QString::fromLatin1(s.name);
    }
    return {};
}

template <>
std::optional<Angebotsstatus> vonName<Angebotsstatus>(const QString& name) {
    for (const auto& s : kStatusNamen) {
        if (name == QLatin1String(s.name)) return s.wert;
    }
    return std::nullopt;
}

// ---- Angebot ---------------------------------------------------------------------

bool Angebot::abgelaufen() const { return abgelaufen(plattform::uhr().jetzt()); }

bool Angebot::abgelaufen(const QDateTime& jetzt) const {
    if (status != Angebotsstatus::offen) return false;
    return jetzt > QDateTime(gueltigBis, QTime(0, 0));
}

Angebot Angebot::kopie(Angebotsstatus neuerStatus,
                       const std::optional<QString>& neueRechnung) const {
    Angebot a = *this;
    a.status = neuerStatus;
    if (neueRechnung) a.wurdeRechnung = neueRechnung;
    return a;
}

Angebot Angebot::vonJson(const Json& objekt) {
    if (!objekt.is_object()) throw speicher::Lesefehler(QStringLiteral("Angebot ist kein Objekt"));
    Angebot a;
    a.nummer = speicher::pflichtText(objekt, "nummer");
    a.datum = speicher::pflichtDatum(objekt, "datum");
    a.kunde = speicher::pflichtText(objekt, "kunde");
    a.kundennummer = speicher::optText(objekt, "kundennummer");
    a.netto = speicher::pflichtGanz(objekt, "netto");
    a.ust = speicher::pflichtGanz(objekt, "ust");
    a.brutto = speicher::pflichtGanz(objekt, "brutto");
    a.gueltigBis = speicher::pflichtDatum(objekt, "gueltigBis");
    const auto status = objekt.find("status");
    if (status != objekt.end() && status->is_string()) {
        a.status = vonName<Angebotsstatus>(speicher::text(*status)).value_or(Angebotsstatus::offen);
    }
    a.wurdeRechnung = speicher::optText(objekt, "wurdeRechnung");
    if (const Json* bauplan = speicher::optObjekt(objekt, "bauplan")) a.bauplan = *bauplan;
    return a;
}

Json Angebot::toJson() const {
    Json o = Json::object();
    o["nummer"] = speicher::j(nummer);
    o["datum"] = speicher::j(textform::datumIso(datum));
    o["kunde"] = speicher::j(kunde);
    if (kundennummer) o["kundennummer"] = speicher::j(*kundennummer);
    o["netto"] = netto;
    o["ust"] = ust;
    o["brutto"] = brutto;
    o["gueltigBis"] = speicher::j(textform::datumIso(gueltigBis));
    o["status"] = speicher::j(name(status));
    if (wurdeRechnung) o["wurdeRechnung"] = speicher::j(*wurdeRechnung);
    if (!bauplan.empty()) o["bauplan"] = bauplan;
    return o;
}

// ---- Angebotsbuch ------------------------------------------------------------------

Angebotsbuch::Oeffnung Angebotsbuch::oeffnen(const QString& ordner) {
    const auto fehlschlag = [](speicher::Oeffnungsfehler art, const QString& grund) {
        return Oeffnung::fehlschlag(
            art, QStringLiteral("Das Angebotsbuch konnte nicht geöffnet werden: ") + grund);
    };
    std::shared_ptr<Angebotsbuch> buch(new Angebotsbuch(ordner));
    try {
        const auto text = speicher::leseBestandstext(ordner, kDateiname);
        if (!text) return Oeffnung::erfolg(buch);
        // Offer by offer: the tree of the whole book, blueprints and all, would
        // stand in memory beside the offers made from it. Whatever is wrong is
        // named by reading the whole tree, as it always was.
        QList<Angebot> eintraege;
        std::optional<Json> rest;
        try {
            rest = speicher::leseListenweise(*text, "angebote", [&eintraege](Json&& eintrag) {
                eintraege.append(Angebot::vonJson(eintrag));
            });
        } catch (const speicher::Lesefehler&) {
        } catch (const Json::exception&) {
        }
        const bool einzeln = rest.has_value();
        const Json wurzel = einzeln ? std::move(*rest) : speicher::leseObjekt(*text);
        if (const Json* stand = speicher::optObjekt(wurzel, "stand")) {
            for (const auto& [schluessel, wert] : stand->items()) {
                const auto jahr = jahrAus(schluessel);
                if (!jahr) {
                    throw speicher::Lesefehler(QStringLiteral("\"stand\": \"%1\" ist kein Jahr")
                                                   .arg(QString::fromStdString(schluessel)));
                }
                if (!wert.is_number_integer()) {
                    throw speicher::Lesefehler(
                        QStringLiteral("\"stand\": der Zähler von %1 ist keine ganze Zahl")
                            .arg(*jahr));
                }
                buch->setzeStand(
                    *jahr, speicher::pruefeZaehler(wert.get<qint64>(),
                                                   QStringLiteral("\"stand\" von %1").arg(*jahr)));
            }
        }
        buch->angebote_ =
            einzeln ? std::move(eintraege) : speicher::leseEintraege<Angebot>(wurzel, "angebote");
    } catch (const speicher::Lesefehler& e) {
        return fehlschlag(e.art(), e.text());
    } catch (const Json::exception& e) {
        return fehlschlag(speicher::Oeffnungsfehler::inhaltFehlerhaft, QString::fromUtf8(e.what()));
    }
    for (const Angebot& a : std::as_const(buch->angebote_)) {
        const auto treffer = nummernMuster().match(a.nummer);
        if (!treffer.hasMatch()) continue;
        const int jahr = treffer.captured(1).toInt();
        const qint64 zaehler = treffer.captured(2).toLongLong();
        if (zaehler > buch->stand(jahr) || !buch->stand_.contains(jahr)) {
            buch->setzeStand(jahr, std::max(zaehler, buch->stand(jahr)));
        }
    }
    return Oeffnung::erfolg(buch);
}

QString Angebotsbuch::naechsteNummer(int jahr) const {
    return QStringLiteral("AN-%1-%2")
        .arg(jahr)
        .arg(QString::number(stand(jahr) + 1).rightJustified(4, QLatin1Char('0')));
}

Angebotsbuch::Anlage Angebotsbuch::anlegen(const modell::Rechnung& entwurf,
                                           const speicher::Json& bauplan) {
    const int jahr = entwurf.datum.year();
    Angebot a;
    a.nummer = naechsteNummer(jahr);
    setzeStand(jahr, stand(jahr) + 1);
    a.datum = entwurf.datum;
    a.kunde = entwurf.kaeufer.name;
    a.kundennummer = entwurf.kaeufer.kennung;
    a.netto = entwurf.nettoCent();
    a.ust = entwurf.ustCent();
    a.brutto = a.netto + a.ust;  // down payments play no part in an offer
    a.gueltigBis = entwurf.datum.addDays(kGueltigkeitTage);
    a.status = Angebotsstatus::offen;
    a.bauplan = bauplan.is_object() ? bauplan : Json::object();
    angebote_.append(a);
    return Anlage{a, schreiben()};
}

std::optional<QString> Angebotsbuch::loeschen(const QString& nummer) {
    angebote_.removeIf([&](const Angebot& a) { return a.nummer == nummer; });
    return schreiben();
}

std::optional<QString> Angebotsbuch::setzeStatus(const QString& nummer) {
    const qsizetype stelle = stelleVon(nummer);
    if (stelle < 0) return std::nullopt;
    angebote_[stelle] = angebote_[stelle].kopie(Angebotsstatus::abgelehnt);
    return schreiben();
}

std::optional<QString> Angebotsbuch::vermerkeRechnung(const QString& nummer,
                                                      const QString& rechnungsnummer) {
    const qsizetype stelle = stelleVon(nummer);
    if (stelle < 0) return std::nullopt;
    angebote_[stelle] = angebote_[stelle].kopie(Angebotsstatus::angenommen, rechnungsnummer);
    return schreiben();
}

void Angebotsbuch::setzeStand(int jahr, qint64 zaehler) {
    if (!stand_.contains(jahr)) jahresfolge_.append(jahr);
    stand_.insert(jahr, zaehler);
}

qsizetype Angebotsbuch::stelleVon(const QString& nummer) const {
    for (qsizetype i = 0; i < angebote_.size(); ++i) {
        if (angebote_[i].nummer == nummer) return i;
    }
    return -1;
}

std::optional<QString> Angebotsbuch::schreiben() const {
    Json stand = Json::object();
    for (const int jahr : jahresfolge_) stand[std::to_string(jahr)] = stand_.value(jahr);
    Json liste = Json::array();
    for (const Angebot& a : angebote_) liste.push_back(a.toJson());
    Json wurzel = Json::object();
    wurzel["stand"] = std::move(stand);
    wurzel["angebote"] = std::move(liste);
    // Through a temporary file and a rename like every other store: a write torn
    // by a crash would otherwise leave a book that can no longer be opened.
    return speicher::schreibeBestand(
        ordner_, kDateiname, wurzel,
        QStringLiteral("Das Angebotsbuch konnte nicht gespeichert werden: "));
}

}  // namespace angebote
