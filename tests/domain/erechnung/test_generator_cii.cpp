/*
 * Checks the CII invoice XML that generator_cii writes, using the named sample invoices of alle()
 * and the DOM helpers of faelle. Betraege holds the amounts of one invoice; ausCii, ausUbl and
 * ausModell fill it from the two XML formats and from the model, so that one comparison covers
 * totals, VAT groups and line nets. The table-driven slots then pin the order of child elements
 * and single values by path, and a last slot looks at raw bytes. Paths start below the root
 * element and spell out namespace prefixes, so they depend on the prefixes the generator writes.
 */
#include "domain/erechnung/generator_cii.h"
#include "domain/erechnung/generator_ubl.h"
#include "generator_faelle.h"

using namespace faelle;

namespace {

const QString ciiSchema =
    QStringLiteral("schemas/cii-d16b/uncefact/data/standard/CrossIndustryInvoice_100pD16B.xsd");
const QString tx = QStringLiteral("rsm:SupplyChainTradeTransaction/");
const QString abr =
    QStringLiteral("rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeSettlement/");
const QString verk = QStringLiteral(
    "rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeAgreement/ram:SellerTradeParty/");
const QString kaeuf = QStringLiteral(
    "rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeAgreement/ram:BuyerTradeParty/");
// Ends in "ram:" and not in a slash like abr, so callers append the bare element name, as in summe
// + "GrandTotalAmount". It is built from abr at start-up and must stay below it, because globals
// of one file are initialised in the order they are written.
const QString summe =
    abr + QStringLiteral("ram:SpecifiedTradeSettlementHeaderMonetarySummation/ram:");

// The name must be a key of alle(). The last pair of parentheses calls the builder stored there,
// so the invoice is built anew for each call.
QDomDocument cii(const QString& fall) { return lese(generator_cii::erzeugeCii(alle().at(fall)())); }

// Makes one row per sample invoice, with its name as both row label and data. An invoice added to
// alle() is tested without a change here.
void tabellenZeilen() {
    QTest::addColumn<QString>("fall");
    for (const auto& [name, bau] : alle()) QTest::newRow(qPrintable(name)) << name;
}

// The amounts both writers must agree on: totals, VAT groups, line nets.
struct Betraege {
    // Whole cents, so amounts compare exactly and no floating-point tolerance is needed.
    qint64 netto = 0, ust = 0, brutto = 0, zahlbetrag = 0;
    // A list and not a number, to tell a missing prepaid element (empty list) from one that is
    // present with 0.00 (one entry, 0).
    QList<qint64> vorausbezahlt;
    // Lists compare in order, so the groups must appear in the XML in the same order as in the
    // model.
    QList<modell::UstGruppe> gruppen;
    QList<qint64> zeilen;
    // Compares each field. A field added to the struct therefore has to be filled by ausCii,
    // ausUbl and ausModell alike, or the comparisons fail.
    bool operator==(const Betraege&) const = default;
};

// Reads the header sums by path, then walks the tax breakdown of the settlement and last the line
// totals. The values of a group are passed by position: category, rate, net, tax.
Betraege ausCii(const QDomDocument& doc) {
    Betraege b;
    b.netto = cent(text(doc, summe + QStringLiteral("TaxBasisTotalAmount")));
    b.ust = cent(text(doc, summe + QStringLiteral("TaxTotalAmount")));
    b.brutto = cent(text(doc, summe + QStringLiteral("GrandTotalAmount")));
    b.zahlbetrag = cent(text(doc, summe + QStringLiteral("DuePayableAmount")));
    b.vorausbezahlt = centListe(texte(doc, summe + QStringLiteral("TotalPrepaidAmount")));
    for (const QDomElement& t :
         elemente(doc.documentElement(), abr + QStringLiteral("ram:ApplicableTradeTax"))) {
        // The rate element can be missing, so it is tested for null before its text is parsed; a
        // missing rate counts as 0.
        const QDomElement satz = t.firstChildElement(QStringLiteral("ram:RateApplicablePercent"));
        // cent() also parses the rate: "19.00" becomes 1900, so the rate is held in hundredths of
        // a percent, as in the model.
        b.gruppen.append(
            {t.firstChildElement(QStringLiteral("ram:CategoryCode")).text(),
             satz.isNull() ? 0 : int(cent(satz.text())),
             cent(t.firstChildElement(QStringLiteral("ram:BasisAmount")).text()),
             cent(t.firstChildElement(QStringLiteral("ram:CalculatedAmount")).text())});
    }
    b.zeilen = centListe(
        texte(doc, tx + QStringLiteral("ram:IncludedSupplyChainTradeLineItem/"
                                       "ram:SpecifiedLineTradeSettlement/"
                                       "ram:SpecifiedTradeSettlementLineMonetarySummation/"
                                       "ram:LineTotalAmount")));
    return b;
}

// Builds the same struct from the UBL element names. The rate needs no null test here, because the
// UBL breakdown states 0.00 for the third-country invoice where CII has no rate at all.
Betraege ausUbl(const QDomDocument& doc) {
    Betraege b;
    const QString s = QStringLiteral("cac:LegalMonetaryTotal/cbc:");
    b.netto = cent(text(doc, s + QStringLiteral("TaxExclusiveAmount")));
    // Matches the TaxAmount directly under TaxTotal; the amounts of the single groups lie one
    // level deeper, under TaxSubtotal.
    b.ust = cent(text(doc, QStringLiteral("cac:TaxTotal/cbc:TaxAmount")));
    b.brutto = cent(text(doc, s + QStringLiteral("TaxInclusiveAmount")));
    b.zahlbetrag = cent(text(doc, s + QStringLiteral("PayableAmount")));
    b.vorausbezahlt = centListe(texte(doc, s + QStringLiteral("PrepaidAmount")));
    for (const QDomElement& t :
         elemente(doc.documentElement(), QStringLiteral("cac:TaxTotal/cac:TaxSubtotal"))) {
        // UBL nests category and rate in TaxCategory, while CII keeps them beside the amounts of
        // the group.
        const QDomElement kat = t.firstChildElement(QStringLiteral("cac:TaxCategory"));
        b.gruppen.append({kat.firstChildElement(QStringLiteral("cbc:ID")).text(),
                          int(cent(kat.firstChildElement(QStringLiteral("cbc:Percent")).text())),
                          cent(t.firstChildElement(QStringLiteral("cbc:TaxableAmount")).text()),
                          cent(t.firstChildElement(QStringLiteral("cbc:TaxAmount")).text())});
    }
    b.zeilen = centListe(texte(doc, QStringLiteral("cac:InvoiceLine/cbc:LineExtensionAmount")));
    return b;
}

// Supplies the expected side. Its amounts come from the model's own calculations, so neither
// generator is checked against itself.
Betraege ausModell(const Rechnung& r) {
    // Filled by position, so the order must follow the fields of Betraege. The two empty braces
    // are the prepayments and the line nets, which are added below.
    Betraege b{r.nettoCent(),  r.ustCent(), r.bruttoCent(), r.zahlbetragCent(), {},
               r.ustGruppen(), {}};
    // Several prepayments become one gross sum, since the documents carry a single prepaid total.
    // Without prepayments the list stays empty, which demands that the element is missing and not
    // written as 0.00.
    if (!r.anzahlungen.isEmpty()) b.vorausbezahlt = {r.anzahlungenBruttoCent()};
    for (const Position& p : r.positionen()) b.zeilen.append(p.nettoCent());
    return b;
}

}  // namespace

namespace QTest {
// Lets QCOMPARE print readable amounts in cents when two values differ. Each VAT group reads
// category|rate:net/tax, for example S|1900:1499/285. The specialization must be declared before
// the first QCOMPARE on Betraege. Qt Test releases the returned string with delete[], which is why
// it is made with qstrdup.
template <>
char* toString(const Betraege& b) {
    QString gruppen;
    for (const auto& g : b.gruppen)
        gruppen += QStringLiteral(" %1|%2:%3/%4").arg(g.kat).arg(g.satz).arg(g.netto).arg(g.ust);
    return qstrdup(qPrintable(QStringLiteral("netto %1 ust %2 brutto %3 zahlbar %4 gruppen%5")
                                  .arg(b.netto)
                                  .arg(b.ust)
                                  .arg(b.brutto)
                                  .arg(b.zahlbetrag)
                                  .arg(gruppen)));
}
}  // namespace QTest

class TestGeneratorCii : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every invoice of the table: valid CII D16B, no empty element, the seller
    // identifiable, and the same amounts as the model and as the UBL twin.
    void dokumentGenuegtDenPflichten_data() { tabellenZeilen(); }
    // Goes from the general to the specific: schema, rules, empty elements, seller, amounts. A
    // failed check leaves the function, so later checks can rely on the earlier ones for that row.
    void dokumentGenuegtDenPflichten() {
        QFETCH(QString, fall);
        const Rechnung r = alle().at(fall)();
        const QByteArray xml = generator_cii::erzeugeCii(r);
        // Done before the first check, so the XML is handed over even for a row that fails. Spaces
        // in the name become underscores: "nur Steuernummer" gives cii_nur_Steuernummer.xml.
        behalte(QStringLiteral("cii_%1.xml").arg(fall).replace(QLatin1Char(' '), QLatin1Char('_')),
                xml);

        const QString fehler = schemaFehler(xml, ciiSchema);
        QVERIFY2(fehler.isEmpty(), qPrintable(fehler));
        QCOMPARE(regelbrueche(xml), QStringList());
        const QDomDocument doc = lese(xml);
        // With a service period the delivery element, which the schema requires,
        // stays empty: the period says when, and no delivery date is made up.
        const QStringList leerNachRegel =
            r.leistungVon || r.leistungBis
                ? QStringList{QStringLiteral("/rsm:CrossIndustryInvoice/"
                                             "rsm:SupplyChainTradeTransaction/"
                                             "ram:ApplicableHeaderTradeDelivery")}
                : QStringList();
        // Exact in both directions: with a service period the delivery element has to be empty and
        // be the only empty one, without a period no element may be empty.
        QCOMPARE(leereElemente(doc.documentElement()), leerNachRegel);

        // The invoice with gaps is exempt, as its seller has no usable tax number or VAT id to be
        // identified by.
        if (fall != u"lückenhafte Daten") {
            const QStringList ids = texte(doc, verk + QStringLiteral("ram:ID"));
            const QStringList schemata =
                texte(doc, verk + QStringLiteral("ram:SpecifiedTaxRegistration/ram:ID/@schemeID"));
            const QStringList registriert =
                texte(doc, verk + QStringLiteral("ram:SpecifiedTaxRegistration/ram:ID"));
            // A VAT registration (scheme VA) identifies the seller by itself; otherwise there has
            // to be at least one ram:ID.
            QVERIFY(!ids.isEmpty() || schemata.contains(QStringLiteral("VA")));
            // Without VA the tax number must appear twice, as an identifier and as the sole
            // registration. The test of the optional also guards the dereferences below.
            // "Drittland nur USt-IdNr." skips this block: it has no tax number and passes above
            // through its ram:ID.
            if (!schemata.contains(QStringLiteral("VA")) && r.verkaeufer.steuernummer) {
                QVERIFY(ids.contains(*r.verkaeufer.steuernummer));
                QCOMPARE(registriert, QStringList{*r.verkaeufer.steuernummer});
            }
        }

        const Betraege imModell = ausModell(r);
        const Betraege imCii = ausCii(doc);
        // Compared first, so that a missing or extra group shows up as a plain count.
        QCOMPARE(imCii.gruppen.size(), imModell.gruppen.size());
        // CII leaves out the rate of category "O"; it is 0 in the model.
        QCOMPARE(imCii, imModell);
        // The sum of the lines is not part of Betraege. It must equal the model's net, just like
        // the tax basis.
        QCOMPARE(cent(text(doc, summe + QStringLiteral("LineTotalAmount"))), r.nettoCent());
        // CII already equals the model at this point, so a failure here points to the UBL side.
        QCOMPARE(ausUbl(lese(generator_ubl::erzeugeUbl(r))), imCii);
    }

    // Each row names an invoice, a path to one element and that element's children in order,
    // separated by single spaces. An empty path stands for the root.
    void aufbau_data() {
        QTest::addColumn<QString>("fall");
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("erwartet");
        QTest::newRow("Wurzel") << QStringLiteral("inland 19 % und 7 % mit USt-IdNr.") << QString()
                                << QStringLiteral(
                                       "rsm:ExchangedDocumentContext rsm:ExchangedDocument "
                                       "rsm:SupplyChainTradeTransaction");
        // Three lines give three line items, and they come before the header blocks of the
        // transaction.
        QTest::newRow("Transaktion") << QStringLiteral("nur Steuernummer")
                                     << QStringLiteral("rsm:SupplyChainTradeTransaction")
                                     << QStringLiteral(
                                            "ram:IncludedSupplyChainTradeLineItem "
                                            "ram:IncludedSupplyChainTradeLineItem "
                                            "ram:IncludedSupplyChainTradeLineItem "
                                            "ram:ApplicableHeaderTradeAgreement "
                                            "ram:ApplicableHeaderTradeDelivery "
                                            "ram:ApplicableHeaderTradeSettlement");
        QTest::newRow("Zeitraum nach der Aufschlüsselung, vor den Bedingungen")
            << QStringLiteral("Leistungszeitraum")
            << QStringLiteral("rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeSettlement")
            << QStringLiteral(
                   "ram:InvoiceCurrencyCode ram:SpecifiedTradeSettlementPaymentMeans "
                   "ram:ApplicableTradeTax ram:ApplicableTradeTax ram:BillingSpecifiedPeriod "
                   "ram:SpecifiedTradePaymentTerms "
                   "ram:SpecifiedTradeSettlementHeaderMonetarySummation");
        // The cancellation refers to one document here, although its UBL form lists three.
        QTest::newRow("Storno mit einem Bezug")
            << QStringLiteral("Storno der Schlussrechnung")
            << QStringLiteral("rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeSettlement")
            << QStringLiteral(
                   "ram:InvoiceCurrencyCode ram:SpecifiedTradeSettlementPaymentMeans "
                   "ram:ApplicableTradeTax ram:SpecifiedTradePaymentTerms "
                   "ram:SpecifiedTradeSettlementHeaderMonetarySummation "
                   "ram:InvoiceReferencedDocument");
        // This seller has only a tax number, hence the leading ram:ID; with a VAT id that element
        // would be left out.
        QTest::newRow("Verkäufer vollständig")
            << QStringLiteral("nur Steuernummer")
            << QStringLiteral(
                   "rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeAgreement/"
                   "ram:SellerTradeParty")
            << QStringLiteral(
                   "ram:ID ram:Name ram:DefinedTradeContact ram:PostalTradeAddress "
                   "ram:URIUniversalCommunication ram:SpecifiedTaxRegistration");
        QTest::newRow("Käufer ohne Kontakt")
            << QStringLiteral("inland 19 % und 7 % mit USt-IdNr.")
            << QStringLiteral(
                   "rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeAgreement/"
                   "ram:BuyerTradeParty")
            << QStringLiteral(
                   "ram:ID ram:Name ram:PostalTradeAddress ram:URIUniversalCommunication");
        // CII puts the postcode before street and city, whereas the UBL generator writes street,
        // city, postcode.
        QTest::newRow("Adresse") << QStringLiteral("inland 19 % und 7 % mit USt-IdNr.")
                                 << verk + QStringLiteral("ram:PostalTradeAddress")
                                 << QStringLiteral(
                                        "ram:PostcodeCode ram:LineOne ram:CityName ram:CountryID");
    }
    void aufbau() {
        QFETCH(QString, fall);
        QFETCH(QString, element);
        QFETCH(QString, erwartet);
        const QDomDocument doc = cii(fall);
        const QList<QDomElement> treffer = element.isEmpty()
                                               ? QList<QDomElement>{doc.documentElement()}
                                               : elemente(doc.documentElement(), element);
        // The path has to hit exactly one element. The check also keeps first() from being called
        // on an empty list.
        QCOMPARE(treffer.size(), 1);
        QCOMPARE(kindnamen(treffer.first()).join(QLatin1Char(' ')), erwartet);
    }

    void werte_data() {
        QTest::addColumn<QString>("fall");
        QTest::addColumn<QString>("pfad");
        QTest::addColumn<QStringList>("erwartet");
        // In the expected list, {} means that the path finds nothing, while {""} means that an
        // element was found whose attribute is missing or empty. fromUtf8 keeps the umlauts in
        // invoice names intact, which must match the keys of alle().
        auto zeile = [](const char* name, const char* fall, const QString& pfad,
                        QStringList erwartet) {
            QTest::newRow(name) << QString::fromUtf8(fall) << pfad << erwartet;
        };
        const char* inland = "inland 19 % und 7 % mit USt-IdNr.";
        zeile("Leitlinie EN 16931", inland,
              QStringLiteral("rsm:ExchangedDocumentContext/"
                             "ram:GuidelineSpecifiedDocumentContextParameter/ram:ID"),
              {"urn:cen.eu:en16931:2017"});
        // Format 102 writes a date as year, month and day without separators, so 14 March 2025 is
        // 20250314.
        zeile("Ausstellungsdatum im Format 102", inland,
              QStringLiteral("rsm:ExchangedDocument/ram:IssueDateTime/udt:DateTimeString"),
              {"20250314"});
        zeile("Formatangabe", inland,
              QStringLiteral("rsm:ExchangedDocument/ram:IssueDateTime/udt:DateTimeString/@format"),
              {"102"});
        zeile("Fälligkeit", inland,
              abr + "ram:SpecifiedTradePaymentTerms/ram:DueDateDateTime/udt:DateTimeString",
              {"20250328"});
        zeile("Lieferdatum", inland,
              tx + "ram:ApplicableHeaderTradeDelivery/ram:ActualDeliverySupplyChainEvent/"
                   "ram:OccurrenceDateTime/"
                   "udt:DateTimeString",
              {"20250310"});
        // CII simply omits a missing reference; UBL writes the invoice number in its place.
        zeile("ohne Referenz keine Käuferreferenz", inland,
              tx + "ram:ApplicableHeaderTradeAgreement/ram:BuyerReference", {});
        zeile("Käuferreferenz", "Leistungszeitraum",
              tx + "ram:ApplicableHeaderTradeAgreement/ram:BuyerReference", {"04011000-12345-34"});
        zeile("Zeitraum", "Leistungszeitraum",
              abr + "ram:BillingSpecifiedPeriod/ram:EndDateTime/udt:DateTimeString", {"20250228"});
        zeile("Zeitraum: kein Lieferdatum, wie im UBL", "Leistungszeitraum",
              tx + "ram:ApplicableHeaderTradeDelivery/ram:ActualDeliverySupplyChainEvent", {});
        zeile("nur die Gesamtsteuer mit Währung", inland, summe + "TaxTotalAmount/@currencyID",
              {"EUR"});
        zeile("Beträge ohne Währung", inland, summe + "GrandTotalAmount/@currencyID", {""});
        // Quantities are written without trailing zeros, in line order.
        zeile("Mengen mit Einheit", inland,
              tx + "ram:IncludedSupplyChainTradeLineItem/ram:SpecifiedLineTradeDelivery/"
                   "ram:BilledQuantity",
              {"1.5", "2", "3"});
        // Two prepayments exist, but CII names just the first one.
        zeile("Schluss: erste Anzahlung als Bezug", "Schlussrechnung mit zwei Anzahlungen",
              abr + "ram:InvoiceReferencedDocument/ram:IssuerAssignedID", {"RE-2025-0003"});
        zeile("Schluss: Anzahlungen abgezogen", "Schlussrechnung mit zwei Anzahlungen",
              summe + "TotalPrepaidAmount", {"1785.00"});
        // 3570.00 gross less 1785.00 prepaid leaves 1785.00, so both rows expect the same figure.
        zeile("Schluss: Zahlbetrag", "Schlussrechnung mit zwei Anzahlungen",
              summe + "DuePayableAmount", {"1785.00"});
        zeile("Storno: Typ", "Storno der Schlussrechnung",
              QStringLiteral("rsm:ExchangedDocument/ram:TypeCode"), {"384"});
        zeile("Storno: stornierte Nummer", "Storno der Schlussrechnung",
              abr + "ram:InvoiceReferencedDocument/ram:IssuerAssignedID", {"RE-2025-0007"});
        zeile("Storno: negative Mengen", "Storno der Schlussrechnung",
              tx + "ram:IncludedSupplyChainTradeLineItem/ram:SpecifiedLineTradeDelivery/"
                   "ram:BilledQuantity",
              {"-1", "-2.5"});
        // Follows from the negative quantities with positive prices: -1 x 2500.00 and -2.5 x
        // 200.00 give -3000.00 net, and 19 % VAT makes it -3570.00.
        zeile("Storno: negative Summe", "Storno der Schlussrechnung", summe + "GrandTotalAmount",
              {"-3570.00"});

        zeile("USt-IdNr. unter VA", inland, verk + "ram:SpecifiedTaxRegistration/ram:ID/@schemeID",
              {"VA"});
        zeile("mit USt-IdNr. keine weitere Kennung", inland, verk + "ram:ID", {});
        zeile("Steuernummer unter FC", "nur Steuernummer",
              verk + "ram:SpecifiedTaxRegistration/ram:ID/@schemeID", {"FC"});
        zeile("Steuernummer auch als Kennung", "nur Steuernummer", verk + "ram:ID",
              {"30/123/45678"});
        zeile("Käufer mit Kundennummer", inland, kaeuf + "ram:ID", {"KD-0001"});
        zeile("elektronische Adresse", inland,
              kaeuf + "ram:URIUniversalCommunication/ram:URIID/@schemeID", {"EM"});
        zeile(
            "Kontakt", inland,
            verk + "ram:DefinedTradeContact/ram:TelephoneUniversalCommunication/ram:CompleteNumber",
            {"+49 30 1234567"});

        // Supplies outside the scope of German VAT must not show the seller's VAT id as a
        // registration, so the tax number takes over both roles.
        zeile("Drittland: Steuernummer als Kennung", "Drittland", verk + "ram:ID",
              {"30/123/45678"});
        zeile("Drittland: nur Steuernummer registriert", "Drittland",
              verk + "ram:SpecifiedTaxRegistration/ram:ID", {"30/123/45678"});
        zeile("Drittland: Käufer ohne Registrierung", "Drittland",
              kaeuf + "ram:SpecifiedTaxRegistration/ram:ID", {});
        zeile("Drittland: Zeile ohne Satz", "Drittland",
              tx + "ram:IncludedSupplyChainTradeLineItem/ram:SpecifiedLineTradeSettlement/"
                   "ram:ApplicableTradeTax/"
                   "ram:RateApplicablePercent",
              {});
        zeile("Drittland: Aufschlüsselung ohne Satz", "Drittland",
              abr + "ram:ApplicableTradeTax/ram:RateApplicablePercent", {});
        zeile("Drittland: Befreiungsgrund", "Drittland",
              abr + "ram:ApplicableTradeTax/ram:ExemptionReason",
              {"Nicht im Inland steuerbar; Leistungsort beim Empfänger (§ 3a Abs. 2 UStG)"});
        // With no tax number to fall back on, the VAT id moves to the plain identifier and the
        // registration is left out.
        zeile("Drittland ohne Steuernummer: USt-IdNr. als Kennung", "Drittland nur USt-IdNr.",
              verk + "ram:ID", {"DE123456789"});
        zeile("Drittland ohne Steuernummer: keine Registrierung", "Drittland nur USt-IdNr.",
              verk + "ram:SpecifiedTaxRegistration/ram:ID", {});
        zeile("Reverse Charge: Käufer-USt-IdNr.", "Reverse Charge",
              kaeuf + "ram:SpecifiedTaxRegistration/ram:ID", {"ATU12345678"});
        zeile("Kleinunternehmer: Hinweis", "Kleinunternehmer",
              QStringLiteral("rsm:ExchangedDocument/ram:IncludedNote/ram:Content"),
              {"Gemäß § 19 UStG wird keine Umsatzsteuer berechnet."});
        // An exempt small business still states a rate of 0.00, unlike the third-country case
        // above, which states none.
        zeile("Kleinunternehmer: Satz 0", "Kleinunternehmer",
              abr + "ram:ApplicableTradeTax/ram:RateApplicablePercent", {"0.00"});

        zeile("Überweisung an die IBAN", inland,
              abr + "ram:SpecifiedTradeSettlementPaymentMeans/ram:TypeCode", {"58"});
        zeile("IBAN", inland,
              abr +
                  "ram:SpecifiedTradeSettlementPaymentMeans/ram:PayeePartyCreditorFinancialAccount/"
                  "ram:IBANID",
              {"DE02120300000000202051"});
        zeile("ohne IBAN keine Überweisung", "ohne IBAN",
              abr + "ram:SpecifiedTradeSettlementPaymentMeans/ram:TypeCode", {"1"});
        zeile("ohne IBAN kein Konto", "ohne IBAN",
              abr +
                  "ram:SpecifiedTradeSettlementPaymentMeans/ram:PayeePartyCreditorFinancialAccount/"
                  "ram:IBANID",
              {});
        // The middle line is the machine-readable form of the discount, so its line breaks are
        // part of the value. Counted from 14 March, 10 days end on the 24th and 14 days on the
        // 28th.
        zeile("Skonto", "Skonto", abr + "ram:SpecifiedTradePaymentTerms/ram:Description",
              {"Zahlbar innerhalb von 14 Tagen ohne Abzug bis zum "
               "28.03.2025.\n#SKONTO#TAGE=10#PROZENT=2.00#\n"
               "2.00 % Skonto bei Zahlung bis zum 24.03.2025."});

        // ENTWURF takes the place of a missing invoice number, so the mandatory element is never
        // empty for this invoice.
        zeile("lückenhaft: ENTWURF", "lückenhafte Daten",
              QStringLiteral("rsm:ExchangedDocument/ram:ID"), {"ENTWURF"});
        zeile("lückenhaft: leere Referenz fehlt", "lückenhafte Daten",
              tx + "ram:ApplicableHeaderTradeAgreement/ram:BuyerReference", {});
        zeile("lückenhaft: nur das Land", "lückenhafte Daten",
              verk + "ram:PostalTradeAddress/ram:CountryID", {"DE"});
        zeile("lückenhaft: leere Straße fehlt", "lückenhafte Daten",
              verk + "ram:PostalTradeAddress/ram:LineOne", {});
        zeile("lückenhaft: keine leere E-Mail", "lückenhafte Daten",
              kaeuf + "ram:URIUniversalCommunication/ram:URIID", {});
        // XML 1.0 forbids most control characters even in escaped form, so they have to be
        // dropped. The angle brackets survive because they are escaped on writing and restored on
        // parsing.
        zeile("lückenhaft: Steuerzeichen entfernt", "lückenhafte Daten", verk + "ram:Name",
              {"Einzelfirma <Test>"});
    }
    // Compares the complete list of hits, so number and order count as well as the texts.
    void werte() {
        QFETCH(QString, fall);
        QFETCH(QString, pfad);
        QFETCH(QStringList, erwartet);
        QCOMPARE(texte(cii(fall), pfad), erwartet);
    }

    // Works on bytes because a parsed document no longer shows the quotes of the declaration or
    // the order of the namespace declarations.
    void kopfInBytes() {
        const QByteArray xml = generator_cii::erzeugeCii(inland());
        QVERIFY(xml.startsWith(
            "<?xml version='1.0' encoding='UTF-8'?>\n"
            "<rsm:CrossIndustryInvoice"
            " xmlns:ram=\"urn:un:unece:uncefact:data:standard:"
            "ReusableAggregateBusinessInformationEntity:100\""
            " xmlns:rsm=\"urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100\""
            " xmlns:udt=\"urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100\">"
            "<rsm:ExchangedDocumentContext><ram:BusinessProcessSpecifiedDocumentContextParameter>"
            "<ram:ID>urn:fdc:peppol.eu:2017:poacc:billing:01:1.0</ram:ID>"));
        QVERIFY(xml.contains("<ram:Name>Muster &amp; Söhne GmbH</ram:Name>"));
        // Two runs over equal invoices must give equal bytes, so nothing like the current time or
        // a random id may enter the document.
        QCOMPARE(generator_cii::erzeugeCii(inland()), xml);
    }
};

KONTIVO_TEST_MAIN(TestGeneratorCii)
#include "test_generator_cii.moc"
