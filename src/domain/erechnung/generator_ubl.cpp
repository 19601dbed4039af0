#include "domain/erechnung/generator_ubl.h"

#include <array>
#include <utility>

#include "domain/erechnung/xml_schreiber.h"
#include "domain/grundlagen/codetabelle.h"
#include "domain/grundlagen/textformen.h"

namespace generator_ubl {

using modell::Partei;
using modell::Rechnung;
using modell::zweiDezimalen;
using xml_schreiber::Xe;

namespace {

const QString namensraeume = QStringLiteral(
    " xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\""
    " xmlns:cac=\"urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2\""
    " xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\"");

constexpr std::array<codetabelle::Eintrag, 3> befreiungsgruende{{
    {u"E", u"Kleinunternehmerregelung § 19 UStG"},
    {u"AE", u"Steuerschuldnerschaft des Leistungsempfängers (Reverse Charge)"},
    {u"O", u"Nicht im Inland steuerbar; Leistungsort beim Empfänger (§ 3a Abs. 2 UStG)"},
}};

void betrag(Xe& eltern, const QString& name, qint64 cent, const QString& waehrung) {
    eltern.e(name, {.text = zweiDezimalen(cent),
                    .attrName = QStringLiteral("currencyID"),
                    .attrWert = waehrung});
}

void steuerschema(Xe& eltern) {
    eltern.e(QStringLiteral("cac:TaxScheme")).e(QStringLiteral("cbc:ID"), QStringLiteral("VAT"));
}

void partei(Xe& wurzel, const QString& rolle, const Partei& p, bool istVerkaeufer,
            bool nichtSteuerbar) {
    Xe& party = wurzel.e(rolle).e(QStringLiteral("cac:Party"));
    if (const auto email = gegeben(p.email)) {
        party.e(QStringLiteral("cbc:EndpointID"), {.text = *email,
                                                   .attrName = QStringLiteral("schemeID"),
                                                   .attrWert = QStringLiteral("EM")});
    }
    for (const QString& kennung : kennungen(p, istVerkaeufer, nichtSteuerbar)) {
        party.e(QStringLiteral("cac:PartyIdentification")).e(QStringLiteral("cbc:ID"), kennung);
    }

    Xe adresse(QStringLiteral("cac:PostalAddress"));
    wennGegeben(adresse, QStringLiteral("cbc:StreetName"), p.strasse);
    wennGegeben(adresse, QStringLiteral("cbc:CityName"), p.ort);
    wennGegeben(adresse, QStringLiteral("cbc:PostalZone"), p.plz);
    if (gegeben(p.land)) {
        adresse.e(QStringLiteral("cac:Country"))
            .e(QStringLiteral("cbc:IdentificationCode"), p.land);
    }
    if (!adresse.kinder.empty()) party.kinder.push_back(std::move(adresse));

    if (const auto reg = steuerregistrierung(p, istVerkaeufer, nichtSteuerbar)) {
        Xe& schema = party.e(QStringLiteral("cac:PartyTaxScheme"));
        schema.e(QStringLiteral("cbc:CompanyID"), reg->id);
        schema.e(QStringLiteral("cac:TaxScheme"))
            .e(QStringLiteral("cbc:ID"),
               reg->istUstId ? QStringLiteral("VAT") : QStringLiteral("FC"));
    }
    if (gegeben(p.name)) {
        party.e(QStringLiteral("cac:PartyLegalEntity"))
            .e(QStringLiteral("cbc:RegistrationName"), p.name);
    }
    const auto telefon = gegeben(p.telefon);
    const auto email = gegeben(p.email);
    if (istVerkaeufer && (telefon || email)) {
        Xe& kontakt = party.e(QStringLiteral("cac:Contact"));
        if (gegeben(p.name)) kontakt.e(QStringLiteral("cbc:Name"), p.name);
        wennGegeben(kontakt, QStringLiteral("cbc:Telephone"), telefon);
        wennGegeben(kontakt, QStringLiteral("cbc:ElectronicMail"), email);
    }
}

void rechnungsreferenz(Xe& wurzel, const QString& nummer) {
    wurzel.e(QStringLiteral("cac:BillingReference"))
        .e(QStringLiteral("cac:InvoiceDocumentReference"))
        .e(QStringLiteral("cbc:ID"), nummer);
}

void steuersumme(Xe& wurzel, const Rechnung& r) {
    Xe& summe = wurzel.e(QStringLiteral("cac:TaxTotal"));
    betrag(summe, QStringLiteral("cbc:TaxAmount"), r.ustCent(), r.waehrung);
    for (const modell::UstGruppe& g : r.ustGruppen()) {
        Xe& teil = summe.e(QStringLiteral("cac:TaxSubtotal"));
        betrag(teil, QStringLiteral("cbc:TaxableAmount"), g.netto, r.waehrung);
        betrag(teil, QStringLiteral("cbc:TaxAmount"), g.ust, r.waehrung);
        Xe& kategorie = teil.e(QStringLiteral("cac:TaxCategory"));
        kategorie.e(QStringLiteral("cbc:ID"), g.kat);
        kategorie.e(QStringLiteral("cbc:Percent"), textform::satzZweiStellen(g.satz));
        wennGegeben(kategorie, QStringLiteral("cbc:TaxExemptionReason"), befreiungsgrund(g.kat));
        steuerschema(kategorie);
    }
}

void summen(Xe& wurzel, const Rechnung& r) {
    Xe& summe = wurzel.e(QStringLiteral("cac:LegalMonetaryTotal"));
    const qint64 netto = r.nettoCent();
    betrag(summe, QStringLiteral("cbc:LineExtensionAmount"), netto, r.waehrung);
    betrag(summe, QStringLiteral("cbc:TaxExclusiveAmount"), netto, r.waehrung);
    betrag(summe, QStringLiteral("cbc:TaxInclusiveAmount"), netto + r.ustCent(), r.waehrung);
    if (!r.anzahlungen.isEmpty()) {
        betrag(summe, QStringLiteral("cbc:PrepaidAmount"), r.anzahlungenBruttoCent(), r.waehrung);
    }
    betrag(summe, QStringLiteral("cbc:PayableAmount"), r.zahlbetragCent(), r.waehrung);
}

void zeilen(Xe& wurzel, const Rechnung& r) {
    int zaehler = 0;
    for (const modell::Position& p : r.positionen()) {
        Xe& zeile = wurzel.e(QStringLiteral("cac:InvoiceLine"));
        zeile.e(QStringLiteral("cbc:ID"), QString::number(++zaehler));
        zeile.e(
            QStringLiteral("cbc:InvoicedQuantity"),
            {.text = p.mengeText(), .attrName = QStringLiteral("unitCode"), .attrWert = p.einheit});
        betrag(zeile, QStringLiteral("cbc:LineExtensionAmount"), p.nettoCent(), r.waehrung);
        Xe& artikel = zeile.e(QStringLiteral("cac:Item"));
        if (gegeben(p.bez)) artikel.e(QStringLiteral("cbc:Name"), p.bez);
        Xe& kategorie = artikel.e(QStringLiteral("cac:ClassifiedTaxCategory"));
        kategorie.e(QStringLiteral("cbc:ID"), p.kat);
        if (p.kat != u"O")
            kategorie.e(QStringLiteral("cbc:Percent"), textform::satzZweiStellen(p.satz));
        steuerschema(kategorie);
        betrag(zeile.e(QStringLiteral("cac:Price")), QStringLiteral("cbc:PriceAmount"), p.preis,
               r.waehrung);
    }
}

}  // namespace

bool gegeben(const QString& wert) { return !xml_schreiber::xmlZeichen(wert).trimmed().isEmpty(); }

std::optional<QString> gegeben(const std::optional<QString>& wert) {
    if (wert && gegeben(*wert)) return wert;
    return std::nullopt;
}

void wennGegeben(Xe& eltern, const QString& name, const std::optional<QString>& wert) {
    if (const auto w = gegeben(wert)) eltern.e(name, *w);
}

std::optional<QString> befreiungsgrund(const QString& kat) {
    return codetabelle::textZu(befreiungsgruende, kat);
}

bool hatNichtSteuerbarePosition(const Rechnung& rechnung) {
    for (const modell::Position& p : rechnung.positionen()) {
        if (p.kat == u"O") return true;
    }
    return false;
}

std::optional<Steuerregistrierung> steuerregistrierung(const Partei& partei, bool istVerkaeufer,
                                                       bool nichtSteuerbar) {
    const auto ustId = gegeben(partei.ustId);
    const auto steuernummer = gegeben(partei.steuernummer);
    if (!istVerkaeufer) {
        if (nichtSteuerbar || !ustId) return std::nullopt;
        return Steuerregistrierung{*ustId, true};
    }
    if (ustId && !nichtSteuerbar) return Steuerregistrierung{*ustId, true};
    if (steuernummer) return Steuerregistrierung{*steuernummer, false};
    return std::nullopt;
}

QStringList kennungen(const Partei& partei, bool istVerkaeufer, bool nichtSteuerbar) {
    QStringList liste;
    if (const auto kennung = gegeben(partei.kennung)) liste.append(*kennung);
    if (!istVerkaeufer) return liste;
    const auto reg = steuerregistrierung(partei, istVerkaeufer, nichtSteuerbar);
    if (reg && reg->istUstId) return liste;
    std::optional<QString> ersatz = gegeben(partei.steuernummer);
    if (!ersatz && nichtSteuerbar) ersatz = gegeben(partei.ustId);
    if (ersatz && !liste.contains(*ersatz)) liste.append(*ersatz);
    return liste;
}

QString zahlungsartCode(const Rechnung& rechnung) {
    return gegeben(rechnung.iban) ? QStringLiteral("58") : QStringLiteral("1");
}

QByteArray erzeugeUbl(const Rechnung& r) {
    const bool nichtSteuerbar = hatNichtSteuerbarePosition(r);
    const auto nummer = gegeben(r.nummer);
    const QString id = nummer.value_or(QStringLiteral("ENTWURF"));

    Xe wurzel(QStringLiteral("Invoice"));
    wurzel.e(
        QStringLiteral("cbc:CustomizationID"),
        QStringLiteral("urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0"));
    wurzel.e(QStringLiteral("cbc:ProfileID"),
             QStringLiteral("urn:fdc:peppol.eu:2017:poacc:billing:01:1.0"));
    wurzel.e(QStringLiteral("cbc:ID"), id);
    wurzel.e(QStringLiteral("cbc:IssueDate"), textform::datumIso(r.datum));
    wurzel.e(QStringLiteral("cbc:DueDate"), textform::datumIso(r.faelligAm()));
    wurzel.e(QStringLiteral("cbc:InvoiceTypeCode"), r.typ);
    for (const QString& hinweis : r.hinweise())
        wennGegeben(wurzel, QStringLiteral("cbc:Note"), hinweis);
    wurzel.e(QStringLiteral("cbc:DocumentCurrencyCode"), r.waehrung);
    wurzel.e(QStringLiteral("cbc:BuyerReference"),
             gegeben(r.leitwegId).value_or(gegeben(r.kaeuferReferenz).value_or(id)));

    if (r.leistungVon || r.leistungBis) {
        Xe& zeitraum = wurzel.e(QStringLiteral("cac:InvoicePeriod"));
        if (r.leistungVon)
            zeitraum.e(QStringLiteral("cbc:StartDate"), textform::datumIso(*r.leistungVon));
        if (r.leistungBis)
            zeitraum.e(QStringLiteral("cbc:EndDate"), textform::datumIso(*r.leistungBis));
    }
    if (const auto referenz = gegeben(r.referenzAuf)) rechnungsreferenz(wurzel, *referenz);
    for (const modell::Anzahlung& a : r.anzahlungen) {
        if (gegeben(a.nummer)) rechnungsreferenz(wurzel, a.nummer);
    }

    partei(wurzel, QStringLiteral("cac:AccountingSupplierParty"), r.verkaeufer, true,
           nichtSteuerbar);
    partei(wurzel, QStringLiteral("cac:AccountingCustomerParty"), r.kaeufer, false, nichtSteuerbar);

    if (!r.leistungVon && !r.leistungBis) {
        wurzel.e(QStringLiteral("cac:Delivery"))
            .e(QStringLiteral("cbc:ActualDeliveryDate"),
               textform::datumIso(r.leistungsdatum.value_or(r.datum)));
    }

    Xe& zahlung = wurzel.e(QStringLiteral("cac:PaymentMeans"));
    zahlung.e(QStringLiteral("cbc:PaymentMeansCode"), zahlungsartCode(r));
    if (const auto iban = gegeben(r.iban)) {
        Xe& konto = zahlung.e(QStringLiteral("cac:PayeeFinancialAccount"));
        konto.e(QStringLiteral("cbc:ID"), *iban);
        if (gegeben(r.verkaeufer.name)) konto.e(QStringLiteral("cbc:Name"), r.verkaeufer.name);
    }
    if (const QString bedingungen = r.zahlungstext(); gegeben(bedingungen)) {
        wurzel.e(QStringLiteral("cac:PaymentTerms")).e(QStringLiteral("cbc:Note"), bedingungen);
    }

    steuersumme(wurzel, r);
    summen(wurzel, r);
    zeilen(wurzel, r);
    return xml_schreiber::serialisiere(wurzel, namensraeume);
}

}  // namespace generator_ubl
