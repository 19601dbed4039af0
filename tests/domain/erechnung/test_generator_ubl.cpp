/*
 * Checks the UBL invoice XML that generator_ubl writes, using the same table of sample invoices as
 * the CII tests. One slot holds each invoice against the schema, the rule check and the amounts
 * computed by the model. Two table-driven slots pin the order of the root's children and single
 * values found by path. The last slot fixes the complete output for one small invoice byte by
 * byte, which also catches changes that a parsed document would hide.
 */
#include "domain/erechnung/generator_ubl.h"
#include "generator_faelle.h"

using namespace faelle;

namespace {

const QString ublSchema = QStringLiteral("schemas/ubl-2.1/xsd/maindoc/UBL-Invoice-2.1.xsd");
// Both party prefixes end in a slash and start below the root Invoice element, so a row appends
// the rest of the path directly.
const QString verk = QStringLiteral("cac:AccountingSupplierParty/cac:Party/");
const QString kaeuf = QStringLiteral("cac:AccountingCustomerParty/cac:Party/");

// Looks up the builder by name, calls it and parses the XML written for the result. The name has
// to be a key of alle().
QDomDocument ubl(const QString& fall) { return lese(generator_ubl::erzeugeUbl(alle().at(fall)())); }

// Feeds each sample invoice to the test by name. The row carries the name and not the invoice,
// because QFETCH needs a registered meta type and QString is one.
void tabellenZeilen() {
    QTest::addColumn<QString>("fall");
    for (const auto& [name, bau] : alle()) QTest::newRow(qPrintable(name)) << name;
}

}  // namespace

// The table for a slot comes from the slot of the same name with _data appended, which Qt Test
// calls first. Column names and types there must match the QFETCH lines of the test.
class TestGeneratorUbl : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every invoice of the table: valid UBL 2.1, no empty element, the seller
    // identifiable, and every amount as the model computes it.
    void dokumentGenuegtDenPflichten_data() { tabellenZeilen(); }
    // Schema and rules come first, because the later path lookups presume a well-formed document
    // of the expected shape. The first failed check ends the row.
    void dokumentGenuegtDenPflichten() {
        QFETCH(QString, fall);
        const Rechnung r = alle().at(fall)();
        const QByteArray xml = generator_ubl::erzeugeUbl(r);
        // Runs ahead of the checks so that a failing document is passed on as well. The invoice
        // name becomes part of the file name, with underscores for spaces.
        behalte(QStringLiteral("ubl_%1.xml").arg(fall).replace(QLatin1Char(' '), QLatin1Char('_')),
                xml);

        const QString fehler = schemaFehler(xml, ublSchema);
        QVERIFY2(fehler.isEmpty(), qPrintable(fehler));
        QCOMPARE(regelbrueche(xml), QStringList());
        const QDomDocument doc = lese(xml);
        // No exception for a service period is needed as in CII: UBL leaves out the whole Delivery
        // element in that case.
        QCOMPARE(leereElemente(doc.documentElement()), QStringList());

        const QStringList ids = texte(doc, verk + QStringLiteral("cac:PartyIdentification/cbc:ID"));
        const QStringList schemata =
            texte(doc, verk + QStringLiteral("cac:PartyTaxScheme/cac:TaxScheme/cbc:ID"));
        const QStringList registriert =
            texte(doc, verk + QStringLiteral("cac:PartyTaxScheme/cbc:CompanyID"));
        // The sample with gaps has only a blank tax number, which is not written, so the seller
        // checks cannot hold for it.
        if (fall != u"lückenhafte Daten") {
            // A buyer must be able to identify the seller: an identifier or a VAT id;
            // without a VAT id the tax number serves as both identifier and registration.
            QVERIFY(!ids.isEmpty() || schemata.contains(QStringLiteral("VAT")));
            // Reads the optional only after testing it. An invoice with neither a VAT registration
            // nor a tax number, such as "Drittland nur USt-IdNr.", is covered by the check above
            // alone.
            if (!schemata.contains(QStringLiteral("VAT")) && r.verkaeufer.steuernummer) {
                QVERIFY(ids.contains(*r.verkaeufer.steuernummer));
                QCOMPARE(registriert, QStringList{*r.verkaeufer.steuernummer});
            }
        }

        const QString summe = QStringLiteral("cac:LegalMonetaryTotal/cbc:");
        // Sum of lines and net total are separate elements but must both equal the model's net.
        QCOMPARE(cent(text(doc, summe + QStringLiteral("LineExtensionAmount"))), r.nettoCent());
        QCOMPARE(cent(text(doc, summe + QStringLiteral("TaxExclusiveAmount"))), r.nettoCent());
        QCOMPARE(cent(text(doc, summe + QStringLiteral("TaxInclusiveAmount"))), r.bruttoCent());
        QCOMPARE(cent(text(doc, summe + QStringLiteral("PayableAmount"))), r.zahlbetragCent());
        // Compares lists so that presence counts too: without prepayments the element must be
        // missing, and with them it must occur once with the gross sum. Two prepayments in the
        // final invoice give the single entry 178500.
        QCOMPARE(
            centListe(texte(doc, summe + QStringLiteral("PrepaidAmount"))),
            r.anzahlungen.isEmpty() ? QList<qint64>() : QList<qint64>{r.anzahlungenBruttoCent()});
        // The path stops directly below TaxTotal and so does not pick up the tax amounts of the
        // subtotals.
        QCOMPARE(cent(text(doc, QStringLiteral("cac:TaxTotal/cbc:TaxAmount"))), r.ustCent());

        // Rebuilds the model's VAT groups from the XML, to compare category, rate, net and tax in
        // one step, including the order of the groups.
        QList<modell::UstGruppe> gruppen;
        for (const QDomElement& t :
             elemente(doc.documentElement(), QStringLiteral("cac:TaxTotal/cac:TaxSubtotal"))) {
            const QDomElement kat = t.firstChildElement(QStringLiteral("cac:TaxCategory"));
            // The values go in by position. cent() turns the percentage into hundredths, so "7.00"
            // becomes 700. The rate is read without a null test, since the breakdown states one
            // even for invoices that owe no VAT.
            gruppen.append({kat.firstChildElement(QStringLiteral("cbc:ID")).text(),
                            int(cent(kat.firstChildElement(QStringLiteral("cbc:Percent")).text())),
                            cent(t.firstChildElement(QStringLiteral("cbc:TaxableAmount")).text()),
                            cent(t.firstChildElement(QStringLiteral("cbc:TaxAmount")).text())});
        }
        QCOMPARE(gruppen, r.ustGruppen());

        // Line nets are compared one by one and in order, so two wrong lines that cancel out in
        // the total are still found.
        QList<qint64> zeilennetto;
        for (const Position& p : r.positionen()) zeilennetto.append(p.nettoCent());
        QCOMPARE(centListe(texte(doc, QStringLiteral("cac:InvoiceLine/cbc:LineExtensionAmount"))),
                 zeilennetto);
    }

    // Which elements the document has, in which order.
    void aufbauDerWurzel_data() {
        // The rows are put together from the blocks that the chosen invoices share, and what
        // differs is written out between them. Names are joined by single spaces, so each block
        // ends in a space and the last name of a row does not.
        QTest::addColumn<QString>("fall");
        QTest::addColumn<QString>("erwartet");
        const QString kopf = QStringLiteral(
            "cbc:CustomizationID cbc:ProfileID cbc:ID cbc:IssueDate cbc:DueDate "
            "cbc:InvoiceTypeCode ");
        const QString parteien =
            QStringLiteral("cac:AccountingSupplierParty cac:AccountingCustomerParty ");
        const QString schluss = QStringLiteral("cac:TaxTotal cac:LegalMonetaryTotal ");
        // BuyerReference appears in each row, also for this invoice without a reference of its
        // own, because the generator then fills in the invoice number.
        QTest::newRow("inland") << QStringLiteral("inland 19 % und 7 % mit USt-IdNr.")
                                << kopf + "cbc:DocumentCurrencyCode cbc:BuyerReference " +
                                       parteien +
                                       "cac:Delivery cac:PaymentMeans cac:PaymentTerms " + schluss +
                                       "cac:InvoiceLine cac:InvoiceLine cac:InvoiceLine";
        // The period stands before the parties and replaces the Delivery element, which would
        // otherwise follow them.
        QTest::newRow("Zeitraum vor Referenzen, keine Lieferung")
            << QStringLiteral("Leistungszeitraum")
            << kopf + "cbc:DocumentCurrencyCode cbc:BuyerReference cac:InvoicePeriod " + parteien +
                   "cac:PaymentMeans cac:PaymentTerms " + schluss +
                   "cac:InvoiceLine cac:InvoiceLine cac:InvoiceLine";
        // Three references: the cancelled final invoice and its two prepayment invoices. Notes
        // come between the type code and the currency.
        QTest::newRow("Storno: Hinweise, Bezug und zwei Anzahlungen")
            << QStringLiteral("Storno der Schlussrechnung")
            << kopf +
                   "cbc:Note cbc:Note cbc:DocumentCurrencyCode cbc:BuyerReference "
                   "cac:BillingReference "
                   "cac:BillingReference cac:BillingReference " +
                   parteien + "cac:Delivery cac:PaymentMeans cac:PaymentTerms " + schluss +
                   "cac:InvoiceLine cac:InvoiceLine";
        QTest::newRow("Kleinunternehmer mit Hinweis")
            << QStringLiteral("Kleinunternehmer")
            << kopf + "cbc:Note cbc:DocumentCurrencyCode cbc:BuyerReference " + parteien +
                   "cac:Delivery cac:PaymentMeans cac:PaymentTerms " + schluss + "cac:InvoiceLine";
    }
    void aufbauDerWurzel() {
        QFETCH(QString, fall);
        QFETCH(QString, erwartet);
        // Repeated elements appear in the joined text as often as they occur, so a missing line or
        // note fails just like a wrong order.
        QCOMPARE(kindnamen(ubl(fall).documentElement()).join(QLatin1Char(' ')), erwartet);
    }

    void werte_data() {
        QTest::addColumn<QString>("fall");
        QTest::addColumn<QString>("pfad");
        QTest::addColumn<QStringList>("erwartet");
        // Hides the fixture function of the same name inside this slot; the byte test further down
        // uses the fixture. An empty expected list demands that the path finds nothing.
        auto zeile = [](const char* name, const char* fall, const QString& pfad,
                        QStringList erwartet) {
            QTest::newRow(name) << QString::fromUtf8(fall) << pfad << erwartet;
        };
        zeile("Storno: Typ", "Storno der Schlussrechnung", QStringLiteral("cbc:InvoiceTypeCode"),
              {"384"});
        zeile("Storno: eigene Nummer", "Storno der Schlussrechnung", QStringLiteral("cbc:ID"),
              {"RE-2025-0008"});
        // The cancelled invoice comes first, followed by the prepayment invoices. The order is
        // part of the expectation.
        zeile("Storno: Bezüge in Reihenfolge", "Storno der Schlussrechnung",
              QStringLiteral("cac:BillingReference/cac:InvoiceDocumentReference/cbc:ID"),
              {"RE-2025-0007", "RE-2025-0003", "RE-2025-0005"});
        zeile("Storno: negative Mengen", "Storno der Schlussrechnung",
              QStringLiteral("cac:InvoiceLine/cbc:InvoicedQuantity"), {"-1", "-2.5"});
        // A cancellation turns the sign of the quantity and leaves the price alone, as EN 16931
        // does not allow a negative net price. Line one is therefore -1 x 2500.00 = -2500.00.
        zeile("Storno: Preise bleiben positiv", "Storno der Schlussrechnung",
              QStringLiteral("cac:InvoiceLine/cac:Price/cbc:PriceAmount"), {"2500.00", "200.00"});
        // The prepayments are reversed too: -3570.00 less -1785.00 leaves -1785.00.
        zeile("Storno: Zahlbetrag", "Storno der Schlussrechnung",
              QStringLiteral("cac:LegalMonetaryTotal/cbc:PayableAmount"), {"-1785.00"});
        zeile("Schluss: Anzahlungen abgezogen", "Schlussrechnung mit zwei Anzahlungen",
              QStringLiteral("cac:LegalMonetaryTotal/cbc:PrepaidAmount"), {"1785.00"});
        zeile("Schluss: Zahlbetrag", "Schlussrechnung mit zwei Anzahlungen",
              QStringLiteral("cac:LegalMonetaryTotal/cbc:PayableAmount"), {"1785.00"});
        zeile("Anzahlungsrechnung: Typ", "Anzahlungsrechnung",
              QStringLiteral("cbc:InvoiceTypeCode"), {"386"});
        // This sample has no buyer reference. The invoice number stands in for it, so the element
        // is present in any case.
        zeile("Käuferreferenz fällt auf die Nummer zurück", "inland 19 % und 7 % mit USt-IdNr.",
              QStringLiteral("cbc:BuyerReference"), {"RE-2025-0007"});
        zeile("Käuferreferenz gesetzt", "Leistungszeitraum", QStringLiteral("cbc:BuyerReference"),
              {"04011000-12345-34"});
        zeile("Zeitraum", "Leistungszeitraum", QStringLiteral("cac:InvoicePeriod/cbc:StartDate"),
              {"2025-02-01"});
        zeile("Lieferdatum", "inland 19 % und 7 % mit USt-IdNr.",
              QStringLiteral("cac:Delivery/cbc:ActualDeliveryDate"), {"2025-03-10"});
        zeile("Fälligkeit", "inland 19 % und 7 % mit USt-IdNr.", QStringLiteral("cbc:DueDate"),
              {"2025-03-28"});
        // One code per line, so the list also shows that each of the three lines has its unit.
        zeile("Mengen und Einheit", "inland 19 % und 7 % mit USt-IdNr.",
              QStringLiteral("cac:InvoiceLine/cbc:InvoicedQuantity/@unitCode"),
              {"C62", "C62", "C62"});
        // The higher rate comes first. A changed order would alter the bytes although the amounts
        // stay the same.
        zeile("Steuergruppen geordnet", "inland 19 % und 7 % mit USt-IdNr.",
              QStringLiteral("cac:TaxTotal/cac:TaxSubtotal/cac:TaxCategory/cbc:Percent"),
              {"19.00", "7.00"});
        // UBL puts the currency on the amounts of the groups too, where CII gives it for the total
        // tax alone.
        zeile("Währung an jedem Betrag", "inland 19 % und 7 % mit USt-IdNr.",
              QStringLiteral("cac:TaxTotal/cac:TaxSubtotal/cbc:TaxAmount/@currencyID"),
              {"EUR", "EUR"});

        zeile("USt-IdNr. allein unter VAT", "inland 19 % und 7 % mit USt-IdNr.",
              verk + "cac:PartyTaxScheme/cbc:CompanyID", {"DE123456789"});
        // With a VAT registration the seller gets no separate identifier; it would only repeat
        // what is already there.
        zeile("mit USt-IdNr. keine weitere Kennung", "inland 19 % und 7 % mit USt-IdNr.",
              verk + "cac:PartyIdentification/cbc:ID", {});
        zeile("Steuernummer unter FC", "nur Steuernummer",
              verk + "cac:PartyTaxScheme/cac:TaxScheme/cbc:ID", {"FC"});
        // Together with the row above: the tax number is registered under FC and repeated as
        // identifier, because FC alone does not identify the seller to the buyer.
        zeile("Steuernummer auch als Kennung", "nur Steuernummer",
              verk + "cac:PartyIdentification/cbc:ID", {"30/123/45678"});
        zeile("Käufer mit Kundennummer", "inland 19 % und 7 % mit USt-IdNr.",
              kaeuf + "cac:PartyIdentification/cbc:ID", {"KD-0001"});
        zeile("Käufer hat nie einen Kontakt", "inland 19 % und 7 % mit USt-IdNr.",
              kaeuf + "cac:Contact/cbc:Name", {});
        zeile("Verkäuferkontakt", "inland 19 % und 7 % mit USt-IdNr.",
              verk + "cac:Contact/cbc:Telephone", {"+49 30 1234567"});
        zeile("elektronische Adresse", "inland 19 % und 7 % mit USt-IdNr.",
              kaeuf + "cbc:EndpointID/@schemeID", {"EM"});

        zeile("Drittland: Steuernummer als Kennung", "Drittland",
              verk + "cac:PartyIdentification/cbc:ID", {"30/123/45678"});
        // The tax number is expected alone, so a VAT id next to it would fail the row.
        zeile("Drittland: nur Steuernummer registriert", "Drittland",
              verk + "cac:PartyTaxScheme/cbc:CompanyID", {"30/123/45678"});
        zeile("Drittland: Käufer ohne USt-IdNr.", "Drittland",
              kaeuf + "cac:PartyTaxScheme/cbc:CompanyID", {});
        // Line and breakdown differ on purpose: the line has no rate, while the breakdown in the
        // next row has 0.00.
        zeile("Drittland: Zeile ohne Satz", "Drittland",
              QStringLiteral("cac:InvoiceLine/cac:Item/cac:ClassifiedTaxCategory/cbc:Percent"), {});
        zeile("Drittland: Aufschlüsselung mit 0.00", "Drittland",
              QStringLiteral("cac:TaxTotal/cac:TaxSubtotal/cac:TaxCategory/cbc:Percent"), {"0.00"});
        zeile("Drittland: Befreiungsgrund", "Drittland",
              QStringLiteral("cac:TaxTotal/cac:TaxSubtotal/cac:TaxCategory/cbc:TaxExemptionReason"),
              {"Nicht im Inland steuerbar; Leistungsort beim Empfänger (§ 3a Abs. 2 UStG)"});
        // The VAT id is used as a plain identifier here and, as the next row shows, not as a
        // registration, which an invoice outside the scope of VAT may not carry.
        zeile("Drittland ohne Steuernummer: USt-IdNr. als Kennung", "Drittland nur USt-IdNr.",
              verk + "cac:PartyIdentification/cbc:ID", {"DE123456789"});
        zeile("Drittland ohne Steuernummer: keine Registrierung", "Drittland nur USt-IdNr.",
              verk + "cac:PartyTaxScheme/cbc:CompanyID", {});
        // The buyer owes the tax under reverse charge, so the buyer's VAT id has to be in the
        // document.
        zeile("Reverse Charge: Käufer-USt-IdNr.", "Reverse Charge",
              kaeuf + "cac:PartyTaxScheme/cbc:CompanyID", {"ATU12345678"});
        zeile("Reverse Charge: Befreiungsgrund", "Reverse Charge",
              QStringLiteral("cac:TaxTotal/cac:TaxSubtotal/cac:TaxCategory/cbc:TaxExemptionReason"),
              {"Steuerschuldnerschaft des Leistungsempfängers (Reverse Charge)"});
        // The legal notice is a note for the reader; the shorter reason a few rows down belongs to
        // the VAT group. The two texts are separate and must both be there.
        zeile("Kleinunternehmer: Hinweis", "Kleinunternehmer", QStringLiteral("cbc:Note"),
              {"Gemäß § 19 UStG wird keine Umsatzsteuer berechnet."});
        // Exempt (E), with a tax of 0.00. The category must match the exemption reason given in
        // the same group.
        zeile("Kleinunternehmer: Gruppe E", "Kleinunternehmer",
              QStringLiteral("cac:TaxTotal/cac:TaxSubtotal/cac:TaxCategory/cbc:ID"), {"E"});
        zeile("Kleinunternehmer: keine Steuer", "Kleinunternehmer",
              QStringLiteral("cac:TaxTotal/cac:TaxSubtotal/cbc:TaxAmount"), {"0.00"});
        zeile("Kleinunternehmer: Befreiungsgrund", "Kleinunternehmer",
              QStringLiteral("cac:TaxTotal/cac:TaxSubtotal/cac:TaxCategory/cbc:TaxExemptionReason"),
              {"Kleinunternehmerregelung § 19 UStG"});

        zeile("Überweisung an die IBAN", "inland 19 % und 7 % mit USt-IdNr.",
              QStringLiteral("cac:PaymentMeans/cbc:PaymentMeansCode"), {"58"});
        // The path reads the parsed text, so the ampersand appears plain here, while the bytes
        // hold &amp;.
        zeile("Konto mit Inhaber", "inland 19 % und 7 % mit USt-IdNr.",
              QStringLiteral("cac:PaymentMeans/cac:PayeeFinancialAccount/cbc:Name"),
              {"Muster & Söhne GmbH"});
        // The payment code depends on the account: 58 with an IBAN, 1 without one. The next row
        // makes sure that no empty account is left behind.
        zeile("ohne IBAN keine Überweisung", "ohne IBAN",
              QStringLiteral("cac:PaymentMeans/cbc:PaymentMeansCode"), {"1"});
        zeile("ohne IBAN kein Konto", "ohne IBAN",
              QStringLiteral("cac:PaymentMeans/cac:PayeeFinancialAccount/cbc:ID"), {});
        // The same three-line text as in CII. A change to the wording or the line breaks has to be
        // made in both tests.
        zeile("Skonto in den Zahlungsbedingungen", "Skonto",
              QStringLiteral("cac:PaymentTerms/cbc:Note"),
              {"Zahlbar innerhalb von 14 Tagen ohne Abzug bis zum "
               "28.03.2025.\n#SKONTO#TAGE=10#PROZENT=2.00#\n"
               "2.00 % Skonto bei Zahlung bis zum 24.03.2025."});

        zeile("lückenhaft: ohne Nummer ENTWURF", "lückenhafte Daten", QStringLiteral("cbc:ID"),
              {"ENTWURF"});
        // Two fallbacks in a row: the empty reference falls back to the invoice number, and as
        // that is missing too, ENTWURF is used.
        zeile("lückenhaft: Referenz ENTWURF", "lückenhafte Daten",
              QStringLiteral("cbc:BuyerReference"), {"ENTWURF"});
        zeile("lückenhaft: leere Straße fehlt", "lückenhafte Daten",
              verk + "cac:PostalAddress/cbc:StreetName", {});
        // The address is kept for its country even when street and other parts are missing.
        zeile("lückenhaft: Land bleibt", "lückenhafte Daten",
              verk + "cac:PostalAddress/cac:Country/cbc:IdentificationCode", {"DE"});
        zeile("lückenhaft: leere E-Mail fehlt", "lückenhafte Daten", kaeuf + "cbc:EndpointID", {});
        // Blank contact data drop the whole contact, including the name, which otherwise repeats
        // the company name.
        zeile("lückenhaft: ohne Kontaktdaten kein Kontakt", "lückenhafte Daten",
              verk + "cac:Contact/cbc:Name", {});
        // A blank tax number counts as missing. Written as it is, it would yield a registration
        // without content.
        zeile("lückenhaft: blanke Steuernummer fehlt", "lückenhafte Daten",
              verk + "cac:PartyTaxScheme/cbc:CompanyID", {});
        // Control characters are dropped since XML 1.0 cannot hold most of them. The brackets have
        // gone through escaping and parsing unharmed.
        zeile("lückenhaft: Steuerzeichen entfernt", "lückenhafte Daten",
              verk + "cac:PartyLegalEntity/cbc:RegistrationName", {"Einzelfirma <Test>"});
    }
    // Looks at one path per row; an attribute is addressed by a last step that begins with @.
    void werte() {
        QFETCH(QString, fall);
        QFETCH(QString, pfad);
        QFETCH(QStringList, erwartet);
        QCOMPARE(texte(ubl(fall), pfad), erwartet);
    }

    // The bytes of record, pinned for one small invoice: any change here changes
    // every future SHA-256.
    void bytesEinerKleinenRechnung() {
        // The quantity counts thousandths and the price cents: 1.5 x 9.99 = 14.985, rounded to
        // 14.99. VAT at 19 % is 2.8481, rounded to 2.85, which gives 17.84 in total. The quotes in
        // the text test that they are written unescaped.
        Rechnung r = grundrechnung({zeile(QStringLiteral("Beratung \"vor Ort\""), 1500, 999)});
        // Without a phone number the contact has no Telephone, and without a customer number the
        // buyer has no PartyIdentification. The expected text below therefore contains neither.
        r.verkaeufer.telefon.reset();
        r.kaeufer.kennung.reset();
        const QByteArray xml = generator_ubl::erzeugeUbl(r);
        // Checks repeatability on its own before the pinned text, to tell output that varies
        // between runs from output that has changed for good.
        QCOMPARE(generator_ubl::erzeugeUbl(r), xml);
        // The compiler joins the pieces into one string, so where they are split does not matter,
        // but each space inside the quotes does. After the declaration there is no line break or
        // indentation. toUtf8 is needed because the generator returns UTF-8 bytes and the text
        // contains umlauts.
        const QByteArray erwartet =
            QStringLiteral(
                "<?xml version='1.0' encoding='UTF-8'?>\n"
                "<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\""
                " xmlns:cac=\"urn:oasis:names:specification:ubl:schema:xsd:"
                "CommonAggregateComponents-2\""
                " xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-"
                "2\">"
                "<cbc:CustomizationID>urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:"
                "xrechnung_3.0</cbc:CustomizationID>"
                "<cbc:ProfileID>urn:fdc:peppol.eu:2017:poacc:billing:01:1.0</cbc:ProfileID>"
                "<cbc:ID>RE-2025-0007</cbc:ID><cbc:IssueDate>2025-03-14</"
                "cbc:IssueDate><cbc:DueDate>2025-03-28</cbc:DueDate>"
                "<cbc:InvoiceTypeCode>380</cbc:InvoiceTypeCode><cbc:DocumentCurrencyCode>EUR</"
                "cbc:DocumentCurrencyCode>"
                "<cbc:BuyerReference>RE-2025-0007</cbc:BuyerReference>"
                "<cac:AccountingSupplierParty><cac:Party>"
                "<cbc:EndpointID schemeID=\"EM\">rechnung@muster-soehne.de</cbc:EndpointID>"
                "<cac:PostalAddress><cbc:StreetName>Hauptstraße "
                "1</cbc:StreetName><cbc:CityName>Berlin</cbc:CityName>"
                "<cbc:PostalZone>10115</cbc:PostalZone><cac:Country><cbc:IdentificationCode>DE</"
                "cbc:IdentificationCode></cac:Country>"
                "</cac:PostalAddress>"
                "<cac:PartyTaxScheme><cbc:CompanyID>DE123456789</"
                "cbc:CompanyID><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme>"
                "</cac:PartyTaxScheme>"
                "<cac:PartyLegalEntity><cbc:RegistrationName>Muster &amp; Söhne "
                "GmbH</cbc:RegistrationName></cac:PartyLegalEntity>"
                "<cac:Contact><cbc:Name>Muster &amp; Söhne GmbH</cbc:Name>"
                "<cbc:ElectronicMail>rechnung@muster-soehne.de</cbc:ElectronicMail></cac:Contact>"
                "</cac:Party></cac:AccountingSupplierParty>"
                "<cac:AccountingCustomerParty><cac:Party>"
                "<cbc:EndpointID schemeID=\"EM\">einkauf@kunde-ag.de</cbc:EndpointID>"
                "<cac:PostalAddress><cbc:StreetName>Marktplatz "
                "5</cbc:StreetName><cbc:CityName>München</cbc:CityName>"
                "<cbc:PostalZone>80331</cbc:PostalZone><cac:Country><cbc:IdentificationCode>DE</"
                "cbc:IdentificationCode></cac:Country>"
                "</cac:PostalAddress>"
                "<cac:PartyLegalEntity><cbc:RegistrationName>Kunde "
                "AG</cbc:RegistrationName></cac:PartyLegalEntity>"
                "</cac:Party></cac:AccountingCustomerParty>"
                "<cac:Delivery><cbc:ActualDeliveryDate>2025-03-10</cbc:ActualDeliveryDate></"
                "cac:Delivery>"
                "<cac:PaymentMeans><cbc:PaymentMeansCode>58</cbc:PaymentMeansCode>"
                "<cac:PayeeFinancialAccount><cbc:ID>DE02120300000000202051</"
                "cbc:ID><cbc:Name>Muster &amp; Söhne GmbH</cbc:Name>"
                "</cac:PayeeFinancialAccount></cac:PaymentMeans>"
                "<cac:PaymentTerms><cbc:Note>Zahlbar innerhalb von 14 Tagen ohne Abzug bis zum "
                "28.03.2025.</cbc:Note>"
                "</cac:PaymentTerms>"
                "<cac:TaxTotal><cbc:TaxAmount currencyID=\"EUR\">2.85</cbc:TaxAmount>"
                "<cac:TaxSubtotal><cbc:TaxableAmount currencyID=\"EUR\">14.99</cbc:TaxableAmount>"
                "<cbc:TaxAmount currencyID=\"EUR\">2.85</cbc:TaxAmount>"
                "<cac:TaxCategory><cbc:ID>S</cbc:ID><cbc:Percent>19.00</"
                "cbc:Percent><cac:TaxScheme><cbc:ID>VAT</cbc:ID>"
                "</cac:TaxScheme></cac:TaxCategory></cac:TaxSubtotal></cac:TaxTotal>"
                "<cac:LegalMonetaryTotal><cbc:LineExtensionAmount "
                "currencyID=\"EUR\">14.99</cbc:LineExtensionAmount>"
                "<cbc:TaxExclusiveAmount currencyID=\"EUR\">14.99</cbc:TaxExclusiveAmount>"
                "<cbc:TaxInclusiveAmount currencyID=\"EUR\">17.84</cbc:TaxInclusiveAmount>"
                "<cbc:PayableAmount "
                "currencyID=\"EUR\">17.84</cbc:PayableAmount></cac:LegalMonetaryTotal>"
                "<cac:InvoiceLine><cbc:ID>1</cbc:ID><cbc:InvoicedQuantity "
                "unitCode=\"C62\">1.5</cbc:InvoicedQuantity>"
                "<cbc:LineExtensionAmount currencyID=\"EUR\">14.99</cbc:LineExtensionAmount>"
                "<cac:Item><cbc:Name>Beratung \"vor "
                "Ort\"</cbc:Name><cac:ClassifiedTaxCategory><cbc:ID>S</cbc:ID>"
                "<cbc:Percent>19.00</cbc:Percent><cac:TaxScheme><cbc:ID>VAT</cbc:ID></"
                "cac:TaxScheme></cac:ClassifiedTaxCategory>"
                "</cac:Item><cac:Price><cbc:PriceAmount "
                "currencyID=\"EUR\">9.99</cbc:PriceAmount></cac:Price></cac:InvoiceLine>"
                "</Invoice>")
                .toUtf8();
        // Compares bytes and not parsed documents, so attribute order, quotes and escaping are
        // fixed as well.
        QCOMPARE(xml, erwartet);
    }
};

KONTIVO_TEST_MAIN(TestGeneratorUbl)
#include "test_generator_ubl.moc"
