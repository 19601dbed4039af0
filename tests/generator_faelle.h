// Invoices and checks shared by the tests of both e-invoice writers: a table of
// invoices with complete seller and buyer data, a path reader over the written
// XML, and the checks every written document must pass (schema, no empty
// element, totals equal to the model's).
#pragma once

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <functional>
#include <map>

#include "domain/rechnung/modell.h"
#include "testhilfe.h"

namespace faelle {

using modell::Anzahlung;
using modell::Partei;
using modell::Position;
using modell::Rechnung;

inline Partei verkaeufer() {
    Partei p;
    p.name = QStringLiteral("Muster & Söhne GmbH");
    p.strasse = QStringLiteral("Hauptstraße 1");
    p.plz = QStringLiteral("10115");
    p.ort = QStringLiteral("Berlin");
    p.land = QStringLiteral("DE");
    p.ustId = QStringLiteral("DE123456789");
    p.steuernummer = QStringLiteral("30/123/45678");
    p.email = QStringLiteral("rechnung@muster-soehne.de");
    p.telefon = QStringLiteral("+49 30 1234567");
    return p;
}

inline Partei kaeufer() {
    Partei p;
    p.name = QStringLiteral("Kunde AG");
    p.strasse = QStringLiteral("Marktplatz 5");
    p.plz = QStringLiteral("80331");
    p.ort = QStringLiteral("München");
    p.land = QStringLiteral("DE");
    p.email = QStringLiteral("einkauf@kunde-ag.de");
    p.kennung = QStringLiteral("KD-0001");
    p.kuerzel = QStringLiteral("KUNDE");
    return p;
}

inline Position zeile(const QString& bez, qint64 menge, qint64 preis, int satz = 1900,
                      const QString& kat = QStringLiteral("S")) {
    return Position{.bez = bez, .menge = menge, .preis = preis, .satz = satz, .kat = kat};
}

inline Rechnung grundrechnung(QList<Position> zeilen) {
    Rechnung r(verkaeufer(), kaeufer(), std::move(zeilen), QDate(2025, 3, 14));
    r.iban = QStringLiteral("DE02120300000000202051");
    r.nummer = QStringLiteral("RE-2025-0007");
    r.leistungsdatum = QDate(2025, 3, 10);
    return r;
}

inline Rechnung inland() {
    return grundrechnung({zeile(QStringLiteral("Beratung"), 1500, 999),
                          zeile(QStringLiteral("Fachbuch"), 2000, 2490, 700),
                          zeile(QStringLiteral("Wartung"), 3000, 12000)});
}

// A domestic line at 0 % beside one at 19 %, zero rated as issuing writes it.
inline Rechnung nullsatz() {
    return grundrechnung({zeile(QStringLiteral("Beratung"), 1500, 999),
                          zeile(QStringLiteral("Fachbuch"), 2000, 2490, 0, QStringLiteral("Z"))});
}

inline Rechnung nurSteuernummer() {
    Rechnung r = inland();
    r.verkaeufer.ustId.reset();
    return r;
}

inline Rechnung kleinunternehmer() {
    Rechnung r =
        grundrechnung({zeile(QStringLiteral("Gartenpflege"), 4000, 3500, 0, QStringLiteral("E"))});
    r.verkaeufer.ustId.reset();
    r.kleinunternehmer = true;
    return r;
}

inline Rechnung reverseCharge() {
    Rechnung r = grundrechnung(
        {zeile(QStringLiteral("Softwareentwicklung"), 10000, 9500, 0, QStringLiteral("AE"))});
    r.steuerfall = modell::Steuerfall::euRc;
    r.kaeufer.name = QStringLiteral("Wiener Handel GmbH");
    r.kaeufer.strasse = QStringLiteral("Ring 3");
    r.kaeufer.plz = QStringLiteral("1010");
    r.kaeufer.ort = QStringLiteral("Wien");
    r.kaeufer.land = QStringLiteral("AT");
    r.kaeufer.ustId = QStringLiteral("ATU12345678");
    return r;
}

inline Rechnung drittland() {
    Rechnung r = grundrechnung(
        {zeile(QStringLiteral("Beratungsleistung"), 8000, 15000, 0, QStringLiteral("O"))});
    r.steuerfall = modell::Steuerfall::drittland;
    r.kaeufer.name = QStringLiteral("Zürcher Treuhand AG");
    r.kaeufer.strasse = QStringLiteral("Bahnhofstrasse 10");
    r.kaeufer.plz = QStringLiteral("8001");
    r.kaeufer.ort = QStringLiteral("Zürich");
    r.kaeufer.land = QStringLiteral("CH");
    r.kaeufer.ustId = QStringLiteral("CHE123456789");
    return r;
}

// Not subject to German VAT, seller known only by its VAT id, which such an
// invoice must not carry as VAT id.
inline Rechnung drittlandNurUstId() {
    Rechnung r = drittland();
    r.verkaeufer.steuernummer.reset();
    return r;
}

inline Rechnung anzahlungsrechnung() {
    Rechnung r = grundrechnung({zeile(QStringLiteral("Anzahlung Dachsanierung"), 1000, 100000)});
    r.typ = QStringLiteral("386");
    r.nummer = QStringLiteral("RE-2025-0003");
    return r;
}

inline Rechnung schlussrechnung() {
    Rechnung r = grundrechnung({zeile(QStringLiteral("Dachsanierung"), 1000, 250000),
                                zeile(QStringLiteral("Entsorgung"), 2500, 20000)});
    r.anzahlungen = {Anzahlung{QStringLiteral("RE-2025-0003"), 100000, 19000, 119000},
                     Anzahlung{QStringLiteral("RE-2025-0005"), 50000, 9500, 59500}};
    return r;
}

// What cancelling a final invoice produces: every quantity and down payment negated.
inline Rechnung stornoDerSchlussrechnung() {
    const Rechnung vorlage = schlussrechnung();
    Rechnung r = vorlage;
    QList<Position> zeilen;
    for (Position p : vorlage.positionen()) {
        p.menge = -p.menge;
        zeilen.append(p);
    }
    r.setzePositionen(zeilen);
    for (Anzahlung& a : r.anzahlungen) {
        a.netto = -a.netto;
        a.ust = -a.ust;
        a.brutto = -a.brutto;
    }
    r.typ = QStringLiteral("384");
    r.referenzAuf = vorlage.nummer;
    r.nummer = QStringLiteral("RE-2025-0008");
    r.datum = QDate(2025, 3, 20);
    return r;
}

inline Rechnung leistungszeitraum() {
    Rechnung r = inland();
    r.leistungsdatum.reset();
    r.leistungVon = QDate(2025, 2, 1);
    r.leistungBis = QDate(2025, 2, 28);
    r.kaeuferReferenz = QStringLiteral("04011000-12345-34");
    return r;
}

inline Rechnung ohneIban() {
    Rechnung r = inland();
    r.iban.reset();
    return r;
}

inline Rechnung skonto() {
    Rechnung r = inland();
    r.skontoTage = 10;
    r.skontoProzentBp = 200;
    return r;
}

// Seller and buyer with only what the editor cannot do without: no address
// parts, no e-mail, no telephone; text with characters XML cannot carry.
inline Rechnung lueckenhaft() {
    Partei v;
    v.name = QStringLiteral("Ein\u0001zelfirma <Test>");
    v.steuernummer = QStringLiteral("  ");
    v.strasse = QStringLiteral(" ");
    Partei k;
    k.name = QStringLiteral("Privatkunde");
    k.email = QStringLiteral("");
    Rechnung r(v, k, {zeile(QStringLiteral("Reparatur\u0007"), 1000, 5000)}, QDate(2025, 1, 31));
    r.kaeuferReferenz = QStringLiteral("");
    r.nummer = QStringLiteral("");
    return r;
}

// The table of invoices every document check runs over. All but "lueckenhaft"
// carry complete seller and buyer data.
inline const std::map<QString, std::function<Rechnung()>>& alle() {
    static const std::map<QString, std::function<Rechnung()>> tabelle{
        {QStringLiteral("inland 19 % und 7 % mit USt-IdNr."), inland},
        {QStringLiteral("nur Steuernummer"), nurSteuernummer},
        {QStringLiteral("Nullsatz im Inland"), nullsatz},
        {QStringLiteral("Kleinunternehmer"), kleinunternehmer},
        {QStringLiteral("Reverse Charge"), reverseCharge},
        {QStringLiteral("Drittland"), drittland},
        {QStringLiteral("Drittland nur USt-IdNr."), drittlandNurUstId},
        {QStringLiteral("Anzahlungsrechnung"), anzahlungsrechnung},
        {QStringLiteral("Schlussrechnung mit zwei Anzahlungen"), schlussrechnung},
        {QStringLiteral("Storno der Schlussrechnung"), stornoDerSchlussrechnung},
        {QStringLiteral("Leistungszeitraum"), leistungszeitraum},
        {QStringLiteral("ohne IBAN"), ohneIban},
        {QStringLiteral("Skonto"), skonto},
        {QStringLiteral("lückenhafte Daten"), lueckenhaft},
    };
    return tabelle;
}

// ---- Reading the written XML --------------------------------------------------

inline QDomDocument lese(const QByteArray& xml) {
    QDomDocument doc;
    QString fehler;
    int zeile = 0;
    int spalte = 0;
    if (!doc.setContent(xml, false, &fehler, &zeile, &spalte)) {
        qFatal("nicht wohlgeformt: %s (%d:%d)", qPrintable(fehler), zeile, spalte);
    }
    return doc;
}

// The elements at a path of qualified names below `start` ("cac:Party/cbc:ID"),
// every branch followed.
inline QList<QDomElement> elemente(const QDomElement& start, const QString& pfad) {
    QList<QDomElement> stufe{start};
    for (const QString& name : pfad.split(QLatin1Char('/'))) {
        QList<QDomElement> naechste;
        for (const QDomElement& e : stufe) {
            for (QDomElement k = e.firstChildElement(name); !k.isNull();
                 k = k.nextSiblingElement(name)) {
                naechste.append(k);
            }
        }
        stufe = naechste;
    }
    return stufe;
}

// The texts at a path below the root; a last segment "@name" reads that attribute.
inline QStringList texte(const QDomDocument& doc, const QString& pfad) {
    QString elementPfad = pfad;
    QString attribut;
    if (const qsizetype at = pfad.lastIndexOf(QLatin1String("/@")); at >= 0) {
        elementPfad = pfad.left(at);
        attribut = pfad.mid(at + 2);
    }
    QStringList aus;
    for (const QDomElement& e : elemente(doc.documentElement(), elementPfad)) {
        aus.append(attribut.isEmpty() ? e.text() : e.attribute(attribut));
    }
    return aus;
}

inline QString text(const QDomDocument& doc, const QString& pfad) {
    const QStringList t = texte(doc, pfad);
    return t.size() == 1 ? t.first() : QStringLiteral("<%1 Treffer>").arg(t.size());
}

// The qualified names of an element's children, in order.
inline QStringList kindnamen(const QDomElement& e) {
    QStringList namen;
    for (QDomElement k = e.firstChildElement(); !k.isNull(); k = k.nextSiblingElement())
        namen.append(k.tagName());
    return namen;
}

// Amount text in cents; fails loudly on anything but the writers' amount form.
inline qint64 cent(const QString& betrag) {
    static const QRegularExpression form(QStringLiteral("^(-?)(\\d+)\\.(\\d\\d)$"));
    const auto m = form.match(betrag);
    if (!m.hasMatch()) qFatal("kein Betrag: %s", qPrintable(betrag));
    const qint64 wert = m.captured(2).toLongLong() * 100 + m.captured(3).toLongLong();
    return m.captured(1).isEmpty() ? wert : -wert;
}

inline QList<qint64> centListe(const QStringList& betraege) {
    QList<qint64> aus;
    for (const QString& b : betraege) aus.append(cent(b));
    return aus;
}

// ---- Checks every written document must pass ----------------------------------

// Elements that have neither child elements nor visible text, as paths.
inline QStringList leereElemente(const QDomElement& e, const QString& pfad = {}) {
    const QString hier = pfad + QLatin1Char('/') + e.tagName();
    QStringList leer;
    if (e.firstChildElement().isNull()) {
        if (e.text().trimmed().isEmpty()) leer.append(hier);
        return leer;
    }
    for (QDomElement k = e.firstChildElement(); !k.isNull(); k = k.nextSiblingElement()) {
        leer += leereElemente(k, hier);
    }
    return leer;
}

// Schema validation with xmllint; the error output, or empty when valid.
inline QString schemaFehler(const QByteArray& xml, const QString& schema) {
    QProcess xmllint;
    xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"),
                                              testhilfe::testdatei(schema), QStringLiteral("-")});
    if (!xmllint.waitForStarted()) return QStringLiteral("xmllint startet nicht");
    xmllint.write(xml);
    xmllint.closeWriteChannel();
    if (!xmllint.waitForFinished(120000)) return QStringLiteral("xmllint hängt");
    const QString ausgabe = QString::fromUtf8(xmllint.readAllStandardError());
    if (xmllint.exitStatus() != QProcess::NormalExit || xmllint.exitCode() != 0) return ausgabe;
    return {};
}

// The EN 16931 code rules that everyday input can break, checked on the written
// XML of either syntax, in the form the official rule set states them. Gives
// the codes of the broken rules, each with where: "BR-S-05 Zeile 1".
//   BR-S-05  a line of category S has a rate above 0
//   BR-Z-05  a line of category Z has the rate 0
//   BR-Z-01  lines of category Z have exactly one breakdown group Z
//   BR-O-02  an invoice with a line O carries no VAT id of seller or buyer
//   BR-CO-09 every VAT id starts with a country prefix (ISO 3166-1, or EL)
//   BR-CL-14 every country is an ISO 3166-1 alpha-2 code
inline QStringList regelbrueche(const QByteArray& xml) {
    QDomDocument doc;
    if (!doc.setContent(xml, true)) return {QStringLiteral("kein XML")};
    const bool cii = doc.documentElement().localName() == u"CrossIndustryInvoice";
    // Every descendant with this local name, in document order.
    const std::function<void(const QDomElement&, const QString&, QList<QDomElement>&)> sammle =
        [&sammle](const QDomElement& in, const QString& name, QList<QDomElement>& liste) {
            for (QDomElement k = in.firstChildElement(); !k.isNull(); k = k.nextSiblingElement()) {
                if (k.localName() == name) liste << k;
                sammle(k, name, liste);
            }
        };
    const auto alle = [&sammle](const QDomElement& in, const QString& name) {
        QList<QDomElement> liste;
        sammle(in, name, liste);
        return liste;
    };
    const auto kind = [](const QDomElement& e, const QString& name) {
        for (QDomElement k = e.firstChildElement(); !k.isNull(); k = k.nextSiblingElement())
            if (k.localName() == name) return k;
        return QDomElement();
    };
    const auto iso = [](const QString& code) {
        return QLocale::codeToTerritory(code) != QLocale::AnyTerritory && code.size() == 2 &&
               code == code.toUpper();
    };
    const QDomElement wurzel = doc.documentElement();
    QStringList brueche;
    // Lines: category and rate.
    QStringList zeilenKategorien;
    const QList<QDomElement> zeilen =
        alle(wurzel, cii ? QStringLiteral("IncludedSupplyChainTradeLineItem")
                         : QStringLiteral("InvoiceLine"));
    for (qsizetype i = 0; i < zeilen.size(); ++i) {
        QDomElement steuer;
        if (cii) {
            steuer = kind(kind(zeilen[i], QStringLiteral("SpecifiedLineTradeSettlement")),
                          QStringLiteral("ApplicableTradeTax"));
        } else {
            steuer = kind(kind(zeilen[i], QStringLiteral("Item")),
                          QStringLiteral("ClassifiedTaxCategory"));
        }
        const QString kat =
            kind(steuer, cii ? QStringLiteral("CategoryCode") : QStringLiteral("ID")).text();
        const QDomElement satzElement =
            kind(steuer, cii ? QStringLiteral("RateApplicablePercent") : QStringLiteral("Percent"));
        const double satz = satzElement.text().toDouble();
        zeilenKategorien << kat;
        const QString wo = QStringLiteral(" Zeile %1").arg(i + 1);
        if (kat == u"S" && !(satz > 0)) brueche << QStringLiteral("BR-S-05") + wo;
        if (kat == u"Z" && (satzElement.isNull() || satz != 0))
            brueche << QStringLiteral("BR-Z-05") + wo;
    }
    // Breakdown groups of category Z.
    int zGruppen = 0;
    if (cii) {
        const QDomElement abrechnung =
            alle(wurzel, QStringLiteral("ApplicableHeaderTradeSettlement")).value(0);
        for (QDomElement k = abrechnung.firstChildElement(); !k.isNull();
             k = k.nextSiblingElement())
            if (k.localName() == u"ApplicableTradeTax" &&
                kind(k, QStringLiteral("CategoryCode")).text() == u"Z")
                ++zGruppen;
    } else {
        for (const QDomElement& g : alle(wurzel, QStringLiteral("TaxSubtotal")))
            if (kind(kind(g, QStringLiteral("TaxCategory")), QStringLiteral("ID")).text() == u"Z")
                ++zGruppen;
    }
    if (zeilenKategorien.contains(QStringLiteral("Z")) && zGruppen != 1)
        brueche << QStringLiteral("BR-Z-01");
    // VAT ids: UBL under the scheme VAT, CII with schemeID VA.
    QStringList ustIds;
    if (cii) {
        for (const QDomElement& reg : alle(wurzel, QStringLiteral("SpecifiedTaxRegistration"))) {
            const QDomElement id = kind(reg, QStringLiteral("ID"));
            if (id.attribute(QStringLiteral("schemeID")) == u"VA") ustIds << id.text();
        }
    } else {
        for (const QDomElement& schema : alle(wurzel, QStringLiteral("PartyTaxScheme")))
            if (kind(kind(schema, QStringLiteral("TaxScheme")), QStringLiteral("ID")).text() ==
                u"VAT")
                ustIds << kind(schema, QStringLiteral("CompanyID")).text();
    }
    for (const QString& id : ustIds) {
        const QString praefix = id.left(2);
        if (!iso(praefix) && praefix != u"EL") brueche << QStringLiteral("BR-CO-09 ") + id;
    }
    if (zeilenKategorien.contains(QStringLiteral("O")) && !ustIds.isEmpty())
        brueche << QStringLiteral("BR-O-02");
    // Countries.
    for (const QDomElement& land :
         alle(wurzel, cii ? QStringLiteral("CountryID") : QStringLiteral("IdentificationCode"))) {
        if (!cii && land.parentNode().toElement().localName() != u"Country") continue;
        if (!iso(land.text())) brueche << QStringLiteral("BR-CL-14 ") + land.text();
    }
    return brueche;
}

// For a local check with the official rules: when KONTIVO_XML_AUSGABE names a
// folder, the written documents are kept there.
inline void behalte(const QString& dateiname, const QByteArray& xml) {
    const QString ordner = qEnvironmentVariable("KONTIVO_XML_AUSGABE");
    if (ordner.isEmpty()) return;
    QDir().mkpath(ordner);
    QFile f(QDir(ordner).filePath(dateiname));
    if (f.open(QIODevice::WriteOnly)) f.write(xml);
}

}  // namespace faelle
