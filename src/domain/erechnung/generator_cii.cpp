#include "domain/erechnung/generator_cii.h"

#include "domain/erechnung/generator_ubl.h"
#include "domain/erechnung/xml_schreiber.h"
#include "domain/grundlagen/textformen.h"

namespace generator_cii {

using generator_ubl::gegeben;
using generator_ubl::wennGegeben;
using modell::Partei;
using modell::Rechnung;
using modell::zweiDezimalen;
using xml_schreiber::Xe;

namespace {

const QString namensraeume = QStringLiteral(
    " xmlns:ram=\"urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:"
    "100\""
    " xmlns:rsm=\"urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100\""
    " xmlns:udt=\"urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100\"");

void datum(Xe& eltern, const QString& name, const QDate& tag) {
    eltern.e(name).e(QStringLiteral("udt:DateTimeString"), {.text = textform::datumKompakt(tag),
                                                            .attrName = QStringLiteral("format"),
                                                            .attrWert = QStringLiteral("102")});
}

void betrag(Xe& eltern, const QString& name, qint64 cent) { eltern.e(name, zweiDezimalen(cent)); }

void partei(Xe& eltern, const QString& rolle, const Partei& p, bool istVerkaeufer,
            bool nichtSteuerbar) {
    Xe& party = eltern.e(rolle);
    for (const QString& kennung : generator_ubl::kennungen(p, istVerkaeufer, nichtSteuerbar)) {
        party.e(QStringLiteral("ram:ID"), kennung);
    }
    if (gegeben(p.name)) party.e(QStringLiteral("ram:Name"), p.name);
    const auto telefon = gegeben(p.telefon);
    const auto email = gegeben(p.email);
    if (istVerkaeufer && (telefon || email)) {
        Xe& kontakt = party.e(QStringLiteral("ram:DefinedTradeContact"));
        if (gegeben(p.name)) kontakt.e(QStringLiteral("ram:PersonName"), p.name);
        if (telefon) {
            kontakt.e(QStringLiteral("ram:TelephoneUniversalCommunication"))
                .e(QStringLiteral("ram:CompleteNumber"), *telefon);
        }
        if (email) {
            kontakt.e(QStringLiteral("ram:EmailURIUniversalCommunication"))
                .e(QStringLiteral("ram:URIID"), *email);
        }
    }

    Xe adresse(QStringLiteral("ram:PostalTradeAddress"));
    wennGegeben(adresse, QStringLiteral("ram:PostcodeCode"), p.plz);
    wennGegeben(adresse, QStringLiteral("ram:LineOne"), p.strasse);
    wennGegeben(adresse, QStringLiteral("ram:CityName"), p.ort);
    wennGegeben(adresse, QStringLiteral("ram:CountryID"), p.land);
    if (!adresse.kinder.empty()) party.kinder.push_back(std::move(adresse));

    if (email) {
        party.e(QStringLiteral("ram:URIUniversalCommunication"))
            .e(QStringLiteral("ram:URIID"), {.text = *email,
                                             .attrName = QStringLiteral("schemeID"),
                                             .attrWert = QStringLiteral("EM")});
    }
    if (const auto reg = generator_ubl::steuerregistrierung(p, istVerkaeufer, nichtSteuerbar)) {
        party.e(QStringLiteral("ram:SpecifiedTaxRegistration"))
            .e(QStringLiteral("ram:ID"),
               {.text = reg->id,
                .attrName = QStringLiteral("schemeID"),
                .attrWert = reg->istUstId ? QStringLiteral("VA") : QStringLiteral("FC")});
    }
}

void zeilen(Xe& transaktion, const Rechnung& r) {
    int zaehler = 0;
    for (const modell::Position& p : r.positionen()) {
        Xe& zeile = transaktion.e(QStringLiteral("ram:IncludedSupplyChainTradeLineItem"));
        zeile.e(QStringLiteral("ram:AssociatedDocumentLineDocument"))
            .e(QStringLiteral("ram:LineID"), QString::number(++zaehler));
        if (gegeben(p.bez))
            zeile.e(QStringLiteral("ram:SpecifiedTradeProduct"))
                .e(QStringLiteral("ram:Name"), p.bez);
        betrag(zeile.e(QStringLiteral("ram:SpecifiedLineTradeAgreement"))
                   .e(QStringLiteral("ram:NetPriceProductTradePrice")),
               QStringLiteral("ram:ChargeAmount"), p.preis);
        zeile.e(QStringLiteral("ram:SpecifiedLineTradeDelivery"))
            .e(QStringLiteral("ram:BilledQuantity"), {.text = p.mengeText(),
                                                      .attrName = QStringLiteral("unitCode"),
                                                      .attrWert = p.einheit});
        Xe& abrechnung = zeile.e(QStringLiteral("ram:SpecifiedLineTradeSettlement"));
        Xe& steuer = abrechnung.e(QStringLiteral("ram:ApplicableTradeTax"));
        steuer.e(QStringLiteral("ram:TypeCode"), QStringLiteral("VAT"));
        steuer.e(QStringLiteral("ram:CategoryCode"), p.kat);
        if (p.kat != u"O")
            steuer.e(QStringLiteral("ram:RateApplicablePercent"),
                     textform::satzZweiStellen(p.satz));
        betrag(abrechnung.e(QStringLiteral("ram:SpecifiedTradeSettlementLineMonetarySummation")),
               QStringLiteral("ram:LineTotalAmount"), p.nettoCent());
    }
}

void vereinbarung(Xe& transaktion, const Rechnung& r, bool nichtSteuerbar) {
    Xe& v = transaktion.e(QStringLiteral("ram:ApplicableHeaderTradeAgreement"));
    if (const auto ref = gegeben(r.leitwegId) ? gegeben(r.leitwegId) : gegeben(r.kaeuferReferenz)) {
        v.e(QStringLiteral("ram:BuyerReference"), *ref);
    }
    partei(v, QStringLiteral("ram:SellerTradeParty"), r.verkaeufer, true, nichtSteuerbar);
    partei(v, QStringLiteral("ram:BuyerTradeParty"), r.kaeufer, false, nichtSteuerbar);
}

// The schema requires the delivery element. With a service period the period
// alone says when the service was rendered, as in the archived UBL, which has no
// delivery date then; the element stays empty rather than state a date the user
// never gave (the period's end may lie after the issue date).
void lieferung(Xe& transaktion, const Rechnung& r) {
    Xe& lieferung = transaktion.e(QStringLiteral("ram:ApplicableHeaderTradeDelivery"));
    if (r.leistungVon || r.leistungBis) return;
    datum(lieferung.e(QStringLiteral("ram:ActualDeliverySupplyChainEvent")),
          QStringLiteral("ram:OccurrenceDateTime"), r.leistungsdatum.value_or(r.datum));
}

void abrechnung(Xe& transaktion, const Rechnung& r) {
    Xe& a = transaktion.e(QStringLiteral("ram:ApplicableHeaderTradeSettlement"));
    a.e(QStringLiteral("ram:InvoiceCurrencyCode"), r.waehrung);

    Xe& zahlung = a.e(QStringLiteral("ram:SpecifiedTradeSettlementPaymentMeans"));
    zahlung.e(QStringLiteral("ram:TypeCode"), generator_ubl::zahlungsartCode(r));
    if (const auto iban = gegeben(r.iban)) {
        zahlung.e(QStringLiteral("ram:PayeePartyCreditorFinancialAccount"))
            .e(QStringLiteral("ram:IBANID"), *iban);
    }

    for (const modell::UstGruppe& g : r.ustGruppen()) {
        Xe& steuer = a.e(QStringLiteral("ram:ApplicableTradeTax"));
        betrag(steuer, QStringLiteral("ram:CalculatedAmount"), g.ust);
        steuer.e(QStringLiteral("ram:TypeCode"), QStringLiteral("VAT"));
        wennGegeben(steuer, QStringLiteral("ram:ExemptionReason"),
                    generator_ubl::befreiungsgrund(g.kat));
        betrag(steuer, QStringLiteral("ram:BasisAmount"), g.netto);
        steuer.e(QStringLiteral("ram:CategoryCode"), g.kat);
        if (g.kat != u"O")
            steuer.e(QStringLiteral("ram:RateApplicablePercent"),
                     textform::satzZweiStellen(g.satz));
    }

    if (r.leistungVon || r.leistungBis) {
        Xe& zeitraum = a.e(QStringLiteral("ram:BillingSpecifiedPeriod"));
        if (r.leistungVon) datum(zeitraum, QStringLiteral("ram:StartDateTime"), *r.leistungVon);
        if (r.leistungBis) datum(zeitraum, QStringLiteral("ram:EndDateTime"), *r.leistungBis);
    }

    Xe& bedingungen = a.e(QStringLiteral("ram:SpecifiedTradePaymentTerms"));
    wennGegeben(bedingungen, QStringLiteral("ram:Description"), r.zahlungstext());
    datum(bedingungen, QStringLiteral("ram:DueDateDateTime"), r.faelligAm());

    Xe& summe = a.e(QStringLiteral("ram:SpecifiedTradeSettlementHeaderMonetarySummation"));
    betrag(summe, QStringLiteral("ram:LineTotalAmount"), r.nettoCent());
    betrag(summe, QStringLiteral("ram:TaxBasisTotalAmount"), r.nettoCent());
    summe.e(QStringLiteral("ram:TaxTotalAmount"), {.text = zweiDezimalen(r.ustCent()),
                                                   .attrName = QStringLiteral("currencyID"),
                                                   .attrWert = r.waehrung});
    betrag(summe, QStringLiteral("ram:GrandTotalAmount"), r.bruttoCent());
    if (!r.anzahlungen.isEmpty())
        betrag(summe, QStringLiteral("ram:TotalPrepaidAmount"), r.anzahlungenBruttoCent());
    betrag(summe, QStringLiteral("ram:DuePayableAmount"), r.zahlbetragCent());

    // CII carries a single preceding-invoice reference: the corrected invoice, else
    // the first down payment.
    std::optional<QString> referenz = gegeben(r.referenzAuf);
    for (const modell::Anzahlung& an : r.anzahlungen) {
        if (!referenz) referenz = gegeben(std::optional<QString>(an.nummer));
    }
    if (referenz) {
        a.e(QStringLiteral("ram:InvoiceReferencedDocument"))
            .e(QStringLiteral("ram:IssuerAssignedID"), *referenz);
    }
}

}  // namespace

QByteArray erzeugeCii(const Rechnung& r) {
    const bool nichtSteuerbar = generator_ubl::hatNichtSteuerbarePosition(r);
    Xe wurzel(QStringLiteral("rsm:CrossIndustryInvoice"));

    Xe& kontext = wurzel.e(QStringLiteral("rsm:ExchangedDocumentContext"));
    kontext.e(QStringLiteral("ram:BusinessProcessSpecifiedDocumentContextParameter"))
        .e(QStringLiteral("ram:ID"), QStringLiteral("urn:fdc:peppol.eu:2017:poacc:billing:01:1.0"));
    kontext.e(QStringLiteral("ram:GuidelineSpecifiedDocumentContextParameter"))
        .e(QStringLiteral("ram:ID"), QStringLiteral("urn:cen.eu:en16931:2017"));

    Xe& dokument = wurzel.e(QStringLiteral("rsm:ExchangedDocument"));
    dokument.e(QStringLiteral("ram:ID"), gegeben(r.nummer).value_or(QStringLiteral("ENTWURF")));
    dokument.e(QStringLiteral("ram:TypeCode"), r.typ);
    datum(dokument, QStringLiteral("ram:IssueDateTime"), r.datum);
    for (const QString& hinweis : r.hinweise()) {
        if (gegeben(hinweis))
            dokument.e(QStringLiteral("ram:IncludedNote"))
                .e(QStringLiteral("ram:Content"), hinweis);
    }

    Xe& transaktion = wurzel.e(QStringLiteral("rsm:SupplyChainTradeTransaction"));
    zeilen(transaktion, r);
    vereinbarung(transaktion, r, nichtSteuerbar);
    lieferung(transaktion, r);
    abrechnung(transaktion, r);
    return xml_schreiber::serialisiere(wurzel, namensraeume);
}

}  // namespace generator_cii
