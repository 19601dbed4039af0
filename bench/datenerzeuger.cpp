#include "datenerzeuger.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <nlohmann/json.hpp>

#include "domain/ablage/ablage.h"
#include "domain/ablage/eingangsablage.h"
#include "domain/bestaende/angebote.h"
#include "domain/bestaende/kunden.h"

namespace datenerzeuger {

namespace {

constexpr int echtAusgestellt = 25;

const char* const kunden[] = {"Beispiel AG",         "Müller & Söhne GmbH",   "Café Sonnenschein",
                              "Stadtwerke Nordheim", "Schmidt Handwerk e.K.", "Atelier Weiß"};

modell::Rechnung entwurf(int i) {
    modell::Partei verkaeufer;
    verkaeufer.name = QStringLiteral("Muster GmbH");
    verkaeufer.strasse = QStringLiteral("Hauptstraße 1");
    verkaeufer.plz = QStringLiteral("10115");
    verkaeufer.ort = QStringLiteral("Berlin");
    verkaeufer.ustId = QStringLiteral("DE123456789");
    verkaeufer.email = QStringLiteral("rechnung@muster.de");
    verkaeufer.telefon = QStringLiteral("+49 30 1234567");
    modell::Partei kaeufer;
    const int k = i % int(std::size(kunden));
    kaeufer.name = QString::fromUtf8(kunden[k]);
    kaeufer.strasse = QStringLiteral("Marktplatz 5");
    kaeufer.plz = QStringLiteral("80331");
    kaeufer.ort = QStringLiteral("München");
    kaeufer.email = QStringLiteral("einkauf@kunde.de");
    kaeufer.kennung = QStringLiteral("KD-%1").arg(k + 1, 4, 10, QLatin1Char('0'));
    QList<modell::Position> zeilen;
    for (int z = 0; z < 1 + i % 4; ++z) {
        zeilen.append(modell::Position{QStringLiteral("Beratung Teil %1").arg(z + 1),
                                       1000 + 250 * z, QStringLiteral("HUR"), 9500 + 100 * (i % 7),
                                       1900, QStringLiteral("S")});
    }
    modell::Rechnung r(verkaeufer, kaeufer, zeilen, QDate(2026, 1, 2).addDays(i % 300));
    r.iban = QStringLiteral("DE02120300000000202051");
    return r;
}

bool schreibe(const QString& pfad, const QByteArray& daten) {
    QFile f(pfad);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(daten) == daten.size();
}

}  // namespace

std::optional<QString> fuelleArchiv(const QString& datenordner, int anzahl) {
    const QString ordner = datenordner + QStringLiteral("/ausgang");
    auto oeffnung = ablage::Ablage::oeffnen(ordner);
    if (!oeffnung.ok()) return oeffnung.fehler;
    ablage::Ablage& archiv = *oeffnung.geoeffnet;
    if (!archiv.rechnungen().isEmpty()) return QStringLiteral("Das Archiv ist nicht leer.");
    const int echt = std::min(anzahl, echtAusgestellt);
    for (int i = 0; i < echt; ++i) {
        modell::Rechnung r = entwurf(i);
        const auto a = archiv.ausstellenUndAblegen(r);
        if (!a.ok()) return a.fehler;
        if (i % 3 == 0) {
            if (auto f = archiv.markiereBezahlt(r.nummer.value_or(QString()), r.datum.addDays(10)))
                return f;
        }
    }
    if (anzahl <= echt) return std::nullopt;

    // The rest: copies of the last record under the following numbers, all
    // sharing its blueprint's line.
    if (auto f = archiv.verdichte()) return f;
    QFile indexDatei(archiv.index());
    if (!indexDatei.open(QIODevice::ReadOnly)) return QStringLiteral("index.json fehlt");
    nlohmann::ordered_json index =
        nlohmann::ordered_json::parse(indexDatei.readAll().toStdString());
    indexDatei.close();
    const ablage::AbgelegteRechnung vorlage = archiv.rechnungen().last();
    QFile xmlDatei(archiv.belegOrdner() + QLatin1Char('/') + vorlage.datei);
    if (!xmlDatei.open(QIODevice::ReadOnly)) return QStringLiteral("XML der Vorlage fehlt");
    const QByteArray vorlageXml = xmlDatei.readAll();
    const modell::Nummernformat format = archiv.nummernkreis().nummernformat();
    const int jahr = vorlage.datum.year();
    auto& liste = index["rechnungen"];
    for (int zaehler = echt + 1; zaehler <= anzahl; ++zaehler) {
        const QString nummer = format.bilde(jahr, zaehler);
        QByteArray xml = vorlageXml;
        xml.replace(vorlage.nummer.toUtf8(), nummer.toUtf8());
        ablage::AbgelegteRechnung eintrag = vorlage;
        eintrag.nummer = nummer;
        eintrag.datei = nummer + QStringLiteral(".xml");
        eintrag.kunde = QString::fromUtf8(kunden[zaehler % int(std::size(kunden))]);
        eintrag.sha256 =
            QString::fromLatin1(QCryptographicHash::hash(xml, QCryptographicHash::Sha256).toHex());
        eintrag.bezahltAm =
            zaehler % 3 == 0 ? std::optional(vorlage.datum.addDays(12)) : std::nullopt;
        if (!schreibe(archiv.belegOrdner() + QLatin1Char('/') + eintrag.datei, xml))
            return QStringLiteral("%1 nicht schreibbar").arg(eintrag.datei);
        liste.push_back(eintrag.toJson());
    }
    index["nummernstand"][QString::number(jahr).toStdString()] = anzahl;
    if (!schreibe(archiv.index(), QByteArray::fromStdString(index.dump())))
        return QStringLiteral("index.json nicht schreibbar");

    // Read back as the program will.
    const auto probe = ablage::Ablage::oeffnen(ordner);
    if (!probe.ok()) return probe.fehler;
    if (probe.geoeffnet->rechnungen().size() != anzahl)
        return QStringLiteral("Das Archiv hält %1 statt %2 Rechnungen.")
            .arg(probe.geoeffnet->rechnungen().size())
            .arg(anzahl);
    return std::nullopt;
}

std::optional<QString> fuelleAngebote(const QString& datenordner, int anzahl) {
    const QString ordner = datenordner + QStringLiteral("/angebote");
    auto oeffnung = angebote::Angebotsbuch::oeffnen(ordner);
    if (!oeffnung.ok()) return oeffnung.fehler;
    if (!oeffnung.geoeffnet->angebote().isEmpty())
        return QStringLiteral("Das Angebotsbuch ist nicht leer.");
    // Written in one go: creating them one by one would rewrite the file each time.
    nlohmann::ordered_json liste = nlohmann::ordered_json::array();
    QMap<int, int> stand;
    for (int i = 0; i < anzahl; ++i) {
        modell::Rechnung r = entwurf(i);
        r.datum = QDate(2025, 1, 2).addDays(i * 430 / std::max(1, anzahl));
        angebote::Angebot a;
        const int jahr = r.datum.year();
        a.nummer = QStringLiteral("AN-%1-%2").arg(jahr).arg(++stand[jahr], 4, 10, QLatin1Char('0'));
        a.datum = r.datum;
        a.kunde = r.kaeufer.name;
        a.kundennummer = r.kaeufer.kennung;
        a.netto = r.nettoCent();
        a.ust = r.ustCent();
        a.brutto = r.bruttoCent();
        a.gueltigBis = r.datum.addDays(30);
        a.status = i % 5 == 1   ? angebote::Angebotsstatus::angenommen
                   : i % 5 == 3 ? angebote::Angebotsstatus::abgelehnt
                                : angebote::Angebotsstatus::offen;
        if (a.status == angebote::Angebotsstatus::angenommen)
            a.wurdeRechnung = QStringLiteral("RE-%1-%2").arg(jahr).arg(i, 4, 10, QLatin1Char('0'));
        a.bauplan = ablage::bauplanVon(r);
        liste.push_back(a.toJson());
    }
    nlohmann::ordered_json zaehler = nlohmann::ordered_json::object();
    for (auto it = stand.cbegin(); it != stand.cend(); ++it)
        zaehler[std::to_string(it.key())] = it.value();
    const nlohmann::ordered_json wurzel = {{"stand", zaehler}, {"angebote", liste}};
    if (!schreibe(ordner + QStringLiteral("/angebote.json"),
                  QByteArray::fromStdString(wurzel.dump())))
        return QStringLiteral("angebote.json nicht schreibbar");
    const auto probe = angebote::Angebotsbuch::oeffnen(ordner);
    if (!probe.ok()) return probe.fehler;
    return std::nullopt;
}

std::optional<QString> fuelleEingang(const QString& datenordner, int anzahl) {
    const QString ordner = datenordner + QStringLiteral("/eingang");
    auto oeffnung = eingangsablage::Eingangsablage::oeffnen(ordner);
    if (!oeffnung.ok()) return oeffnung.fehler;
    if (!oeffnung.geoeffnet->belege().isEmpty())
        return QStringLiteral("Die Eingangsablage ist nicht leer.");
    const char* const lichter[] = {"gruen", "gruen", "amber", "rot"};
    nlohmann::ordered_json liste = nlohmann::ordered_json::array();
    for (int i = 1; i <= anzahl; ++i) {
        eingangsablage::Eingangsbeleg b;
        b.id = QStringLiteral("EB-%1").arg(i, 4, 10, QLatin1Char('0'));
        b.rechnungsnummer = QStringLiteral("L-%1").arg(7000 + i);
        b.absender = QString::fromUtf8(kunden[i % int(std::size(kunden))]);
        // The oldest tenth is past its retention period.
        b.rechnungsdatum = QDate(2015, 3, 1).addDays(i * 4000 / std::max(1, anzahl));
        b.empfangenAm = QDateTime(*b.rechnungsdatum, QTime(0, 0));
        b.brutto = 11900 + 37 * i;
        b.netto = *b.brutto * 100 / 119;
        b.ust = *b.brutto - *b.netto;
        b.ampel = QString::fromLatin1(lichter[i % 4]);
        b.quelle = QStringLiteral("xmlUbl");
        b.datei = b.id + QStringLiteral(".xml");
        const QByteArray xml = "<Invoice><ID>" + b.rechnungsnummer->toUtf8() + "</ID></Invoice>";
        b.sha256 =
            QString::fromLatin1(QCryptographicHash::hash(xml, QCryptographicHash::Sha256).toHex());
        if (!schreibe(oeffnung.geoeffnet->belegOrdner() + QLatin1Char('/') + b.datei, xml))
            return QStringLiteral("%1 nicht schreibbar").arg(b.datei);
        liste.push_back(b.toJson());
    }
    const nlohmann::ordered_json wurzel = {{"stand", anzahl}, {"belege", liste}};
    if (!schreibe(ordner + QStringLiteral("/index.json"), QByteArray::fromStdString(wurzel.dump())))
        return QStringLiteral("index.json der Eingangsablage nicht schreibbar");
    const auto probe = eingangsablage::Eingangsablage::oeffnen(ordner);
    if (!probe.ok()) return probe.fehler;
    return std::nullopt;
}

std::optional<QString> fuelleKunden(const QString& datenordner, int anzahl) {
    auto oeffnung = kunden::Kundenstamm::oeffnen(datenordner + QStringLiteral("/stamm"));
    if (!oeffnung.ok()) return oeffnung.fehler;
    kunden::Kundenstamm& stamm = *oeffnung.geoeffnet;
    static const char* const namen[] = {"Bäckerei Korn", "Tischlerei Holm", "Praxis Dr. Weiß",
                                        "Atelier Rot",   "Gasthof Linde",   "Elektro Funk"};
    static const char* const orte[] = {"10115 Berlin", "80331 München", "50667 Köln",
                                       "1010 Wien",    "8001 Zürich",   ""};
    QList<kunden::Kunde> neu;
    neu.reserve(anzahl);
    for (int i = 0; i < anzahl; ++i) {
        kunden::Kunde k;
        k.name = QStringLiteral("%1 %2").arg(QString::fromUtf8(namen[i % 6])).arg(i + 1);
        const QString ort = QString::fromUtf8(orte[i % 6]);
        k.plz = ort.section(QLatin1Char(' '), 0, 0);
        k.ort = ort.section(QLatin1Char(' '), 1);
        k.strasse = QStringLiteral("Lindenweg %1").arg(1 + i % 90);
        if (i % 6 == 3) {
            k.land = QStringLiteral("AT");
            k.ustId = QStringLiteral("ATU%1").arg(10000000 + i);
        } else if (i % 6 == 4) {
            k.land = QStringLiteral("CH");
        }
        neu << k;
    }
    const kunden::Uebernahme u = stamm.uebernehmen(neu);
    if (u.fehler) return u.fehler;
    static const char* const kuerzel[] = {"BK", "TH", "", "AR", "GL"};
    for (int i = 0; i < std::min(anzahl, 5); ++i) {
        if (*kuerzel[i] == 0) continue;
        const QString nummer = stamm.kunden().at(i).kundennummer;
        if (auto f = stamm.setzeKuerzel(nummer, QString::fromLatin1(kuerzel[i]))) return f;
    }
    return std::nullopt;
}

}  // namespace datenerzeuger
