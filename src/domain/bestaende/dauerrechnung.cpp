#include "domain/bestaende/dauerrechnung.h"

#include <array>
#include <limits>

#include "domain/grundlagen/speicher_bestand.h"
#include "domain/grundlagen/textformen.h"
#include "domain/rechnung/pflichtangaben.h"
#include "plattform/uhr.h"

namespace dauerrechnung {

namespace {

using speicher::Json;

const QString kDateiname = QStringLiteral("dauer.json");

struct Intervallangabe {
    Intervall wert;
    int monate;
    const char* name;
    const char* bezeichnung;
};
constexpr std::array<Intervallangabe, 3> kIntervalle{{
    {Intervall::monatlich, 1, "monatlich", "monatlich"},
    {Intervall::quartalsweise, 3, "quartalsweise", "quartalsweise"},
    {Intervall::jaehrlich, 12, "jaehrlich", "jährlich"},
}};

const Intervallangabe& angabe(Intervall wert) {
    for (const auto& a : kIntervalle) {
        if (a.wert == wert) return a;
    }
    return kIntervalle.front();
}

// The months from the start to the beginning of period i; none on overflow.
std::optional<qint64> monateBis(const Dauerrechnung& d, qint64 i) {
    qint64 ergebnis = 0;
    if (__builtin_mul_overflow(i, qint64(monate(d.intervall)), &ergebnis)) return std::nullopt;
    return ergebnis;
}

}  // namespace

int monate(Intervall wert) { return angabe(wert).monate; }
QString bezeichnung(Intervall wert) { return QString::fromUtf8(angabe(wert).bezeichnung); }
QString name(Intervall wert) { return QString::fromLatin1(angabe(wert).name); }

template <>
std::optional<Intervall> vonName<Intervall>(const QString& name) {
    for (const auto& a : kIntervalle) {
        if (name == QLatin1String(a.name)) return a.wert;
    }
    return std::nullopt;
}

QDate addMonate(const QDate& datum, qint64 n) {
    if (!datum.isValid()) return {};
    qint64 t = 0;
    if (__builtin_add_overflow(qint64(datum.year()) * 12 + (datum.month() - 1), n, &t)) return {};
    // Floor division, so months before the start of a year stay in 1..12.
    qint64 jahr = t / 12;
    qint64 rest = t % 12;
    if (rest < 0) {
        rest += 12;
        --jahr;
    }
    if (jahr < std::numeric_limits<int>::min() || jahr > std::numeric_limits<int>::max()) return {};
    const int monat = int(rest) + 1;
    const int tage = tageImMonat(int(jahr), monat);
    if (tage <= 0) return {};
    return QDate(int(jahr), monat, std::min(datum.day(), tage));
}

int tageImMonat(int jahr, int monat) { return QDate(jahr, monat, 1).daysInMonth(); }

// ---- Dauerrechnung ----------------------------------------------------------------

QDate Dauerrechnung::periodeVon(qint64 i) const {
    const auto m = monateBis(*this, i);
    return m ? addMonate(start, *m) : QDate();
}

QDate Dauerrechnung::periodeBis(qint64 i) const {
    qint64 naechste = 0;
    if (__builtin_add_overflow(i, qint64(1), &naechste)) return {};
    const QDate folgende = periodeVon(naechste);
    return folgende.isValid() ? folgende.addDays(-1) : QDate();
}

Dauerrechnung Dauerrechnung::kopie(qint64 neuerIndex) const {
    Dauerrechnung d = *this;
    d.laufIndex = neuerIndex;
    return d;
}

Dauerrechnung Dauerrechnung::vonJson(const Json& objekt) {
    if (!objekt.is_object()) throw speicher::Lesefehler(QStringLiteral("Vorlage ist kein Objekt"));
    Dauerrechnung d;
    d.id = speicher::pflichtText(objekt, "id");
    d.titel = speicher::pflichtText(objekt, "titel");
    d.kundennummer = speicher::optText(objekt, "kundennummer");
    d.kundeName = speicher::pflichtText(objekt, "kundeName");
    d.bauplan = speicher::pflichtObjekt(objekt, "bauplan");
    const QString intervall = speicher::pflichtText(objekt, "intervall");
    const auto wert = vonName<Intervall>(intervall);
    if (!wert) {
        throw speicher::Lesefehler(
            QStringLiteral("Feld \"intervall\": \"%1\" ist kein bekanntes Intervall")
                .arg(intervall));
    }
    d.intervall = *wert;
    d.start = speicher::pflichtDatum(objekt, "start");
    d.laufIndex = speicher::optGanz(objekt, "laufIndex").value_or(0);
    d.aktiv = speicher::optWahr(objekt, "aktiv").value_or(true);
    return d;
}

Json Dauerrechnung::toJson() const {
    Json o = Json::object();
    o["id"] = speicher::j(id);
    o["titel"] = speicher::j(titel);
    if (kundennummer) o["kundennummer"] = speicher::j(*kundennummer);
    o["kundeName"] = speicher::j(kundeName);
    o["bauplan"] = bauplan;
    o["intervall"] = speicher::j(name(intervall));
    o["start"] = speicher::j(textform::datumIso(start));
    o["laufIndex"] = laufIndex;
    o["aktiv"] = aktiv;
    return o;
}

// ---- Dauerrechnungen ----------------------------------------------------------------

Dauerrechnungen::Oeffnung Dauerrechnungen::oeffnen(const QString& ordner) {
    const auto fehlschlag = [](speicher::Oeffnungsfehler art, const QString& grund) {
        return Oeffnung::fehlschlag(
            art, QStringLiteral("Die Dauerrechnungen konnten nicht geöffnet werden: ") + grund);
    };
    std::shared_ptr<Dauerrechnungen> store(new Dauerrechnungen(ordner));
    try {
        const auto wurzel = speicher::leseBestand(ordner, kDateiname);
        if (!wurzel) return Oeffnung::erfolg(store);
        store->stand_ = speicher::leseZaehler(*wurzel, "stand");
        store->vorlagen_ = speicher::leseEintraege<Dauerrechnung>(*wurzel, "vorlagen");
    } catch (const speicher::Lesefehler& e) {
        return fehlschlag(e.art(), e.text());
    }
    return Oeffnung::erfolg(store);
}

Dauerrechnungen::Anlage Dauerrechnungen::anlegen(Intervall intervall, const QDate& start,
                                                 const QString& titel,
                                                 const modell::Rechnung& entwurf) {
    Dauerrechnung d;
    d.id = speicher::nummer(QLatin1String("DA-"), ++stand_);
    d.titel = titel;
    d.kundennummer = entwurf.kaeufer.kennung;
    d.kundeName = entwurf.kaeufer.name;
    d.bauplan = ablage::bauplanVon(entwurf);
    d.intervall = intervall;
    d.start = start;
    d.laufIndex = 0;
    d.aktiv = true;
    vorlagen_.append(d);
    return Anlage{d, speichern()};
}

QList<Dauerrechnung> Dauerrechnungen::faellige(const QDateTime& zeitpunkt) const {
    QList<Dauerrechnung> liste;
    for (const Dauerrechnung& d : vorlagen_) {
        if (!d.aktiv) continue;
        const QDate beginn = d.periodeVon(d.laufIndex);
        if (beginn.isValid() && QDateTime(beginn, QTime(0, 0)) <= zeitpunkt) liste.append(d);
    }
    return liste;
}

Dauerrechnungen::Ausstellung Dauerrechnungen::stelleFaelligeAus(const Dauerrechnung& vorlageRef,
                                                                ablage::Ablage& ablage) {
    // A copy: the caller's reference may point into the list replaced below.
    const Dauerrechnung vorlage = vorlageRef;
    const qint64 i = vorlage.laufIndex;
    const QDate von = vorlage.periodeVon(i);
    const QDate bis = vorlage.periodeBis(i);
    if (!von.isValid() || !bis.isValid()) {
        return Ausstellung{{},
                           QStringLiteral("Die Dauerrechnung %1 hat keinen gültigen "
                                          "Leistungszeitraum.")
                               .arg(vorlage.id)};
    }
    modell::Rechnung entwurf;
    try {
        entwurf = ablage::rechnungAusBauplanDaten(
            vorlage.bauplan, ablage::BauplanDaten{plattform::uhr().heute(), von, bis});
    } catch (const speicher::Lesefehler& e) {
        return Ausstellung{{},
                           QStringLiteral("Die Dauerrechnung %1 lässt sich nicht ausstellen, "
                                          "ihr Bauplan ist nicht lesbar: %2")
                               .arg(vorlage.id, e.text())};
    }

    // A template made before issuing asked for everything the e-invoice needs
    // may lack some of it; its period then stays due and draws no number.
    if (const auto fehlt = pflichtangaben::pruefe(entwurf); !fehlt.isEmpty()) {
        return Ausstellung{{},
                           QStringLiteral("Der Dauerrechnung „%1\" fehlen Angaben, die die "
                                          "E-Rechnung verlangt: %2. Es wurde keine Nummer "
                                          "vergeben. Bitte die Rechnung unter „Erstellen\" "
                                          "mit diesen Angaben ausstellen.")
                               .arg(vorlage.titel, pflichtangaben::aufzaehlung(fehlt))};
    }
    const ablage::Ablage::Ausstellung ausgestellt = ablage.ausstellenUndAblegen(entwurf);
    // No XML means no invoice: the period stays open. With XML the invoice exists
    // (at worst only the archive's index write is missing), so the period is
    // invoiced and must not be issued a second time.
    if (ausgestellt.xml.isEmpty()) return Ausstellung{{}, ausgestellt.fehler};

    for (qsizetype k = 0; k < vorlagen_.size(); ++k) {
        if (vorlagen_[k].id == vorlage.id) {
            vorlagen_[k] = vorlagen_[k].kopie(i + 1);
            break;
        }
    }
    const auto gespeichert = speichern();
    return Ausstellung{ausgestellt.xml, ausgestellt.fehler ? ausgestellt.fehler : gespeichert};
}

std::optional<QString> Dauerrechnungen::speichern() const {
    Json liste = Json::array();
    for (const Dauerrechnung& d : vorlagen_) liste.push_back(d.toJson());
    Json wurzel = Json::object();
    wurzel["stand"] = stand_;
    wurzel["vorlagen"] = std::move(liste);
    return speicher::schreibeBestand(
        ordner_, kDateiname, wurzel,
        QStringLiteral("Die Dauerrechnungen konnten nicht gespeichert werden: "));
}

}  // namespace dauerrechnung
