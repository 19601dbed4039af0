#include "datenerzeuger.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <nlohmann/json.hpp>

#include "domain/ablage/ablage.h"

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
    modell::Partei kaeufer;
    const int k = i % int(std::size(kunden));
    kaeufer.name = QString::fromUtf8(kunden[k]);
    kaeufer.strasse = QStringLiteral("Marktplatz 5");
    kaeufer.plz = QStringLiteral("80331");
    kaeufer.ort = QStringLiteral("München");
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

    // The rest: copies of the last record under the following numbers.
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

}  // namespace datenerzeuger
