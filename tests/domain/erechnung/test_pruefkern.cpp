/*
 * Exercises the invoice checker in namespace pruefkern with Qt Test: amount parsing and
 * formatting, reading UBL and CII documents, and the rule functions that turn an invoice into
 * findings. Two XML templates carry the same invoice, and one expected record describes both, so
 * either parser is measured against the same values. The reading tests go from bytes through
 * XmlDokument::lies to a parser and compare whole records. The rule tests skip the XML, build a
 * GeleseneRechnung directly and compare the list of findings, including its order. At the end the
 * severities of the findings are condensed into the traffic light.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <clocale>

#include "domain/erechnung/pruefkern.h"
#include "testhilfe.h"

using pruefkern::Ampel;
using pruefkern::Befund;
using pruefkern::GeleseneRechnung;
using pruefkern::Sev;
using pruefkern::Steuergruppe;

// The data tables store their cells by Qt metatype, so the types used in addColumn and QFETCH,
// also as elements of a QList, are declared here. The macro has to stand outside any namespace and
// before the first use.
Q_DECLARE_METATYPE(pruefkern::GeleseneRechnung)
Q_DECLARE_METATYPE(pruefkern::Befund)
Q_DECLARE_METATYPE(pruefkern::Sev)
Q_DECLARE_METATYPE(pruefkern::Ampel)
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

using Cent = std::optional<qint64>;

// A small, complete, consistent domestic UBL invoice. The prefixes are
// placeholders so that tests can write the same invoice with other prefixes.
const char* ublVorlage = R"(<?xml version="1.0" encoding="UTF-8"?>
<INV:Invoice xmlns:INV="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2" xmlns:CAC="urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2" xmlns:CBC="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2">
  <CBC:ID> RE-2025-0042 </CBC:ID>
  <CBC:IssueDate>2025-01-31</CBC:IssueDate>
  <CBC:InvoiceTypeCode>380</CBC:InvoiceTypeCode>
  <CBC:DocumentCurrencyCode>EUR</CBC:DocumentCurrencyCode>
  <CBC:BuyerReference>04011000-12345-03</CBC:BuyerReference>
  <CAC:InvoicePeriod><CBC:StartDate>2025-01-01</CBC:StartDate><CBC:EndDate>2025-01-31</CBC:EndDate></CAC:InvoicePeriod>
  <CAC:InvoicePeriod><CBC:StartDate>2024-01-01</CBC:StartDate></CAC:InvoicePeriod>
  <CAC:AccountingSupplierParty><CAC:Party>
    <CAC:PostalAddress><CAC:Country><CBC:IdentificationCode>DE</CBC:IdentificationCode></CAC:Country></CAC:PostalAddress>
    <CAC:PartyTaxScheme><CBC:CompanyID>DE123456789</CBC:CompanyID></CAC:PartyTaxScheme>
    <CAC:PartyLegalEntity><CBC:RegistrationName>Muster GmbH</CBC:RegistrationName></CAC:PartyLegalEntity>
  </CAC:Party></CAC:AccountingSupplierParty>
  <CAC:AccountingCustomerParty><CAC:Party>
    <CAC:PartyTaxScheme><CBC:CompanyID>DE987654321</CBC:CompanyID></CAC:PartyTaxScheme>
    <CAC:PartyLegalEntity><CBC:RegistrationName>Kunde AG</CBC:RegistrationName></CAC:PartyLegalEntity>
  </CAC:Party></CAC:AccountingCustomerParty>
  <CAC:Delivery><CBC:ActualDeliveryDate>2025-01-15</CBC:ActualDeliveryDate></CAC:Delivery>
  <CAC:TaxTotal>
    <CBC:TaxAmount currencyID="EUR">19.70</CBC:TaxAmount>
    <CAC:TaxSubtotal><CBC:TaxableAmount currencyID="EUR">100.00</CBC:TaxableAmount><CBC:TaxAmount currencyID="EUR">19.00</CBC:TaxAmount>
      <CAC:TaxCategory><CBC:ID>S</CBC:ID><CBC:Percent>19</CBC:Percent></CAC:TaxCategory></CAC:TaxSubtotal>
    <CAC:TaxSubtotal><CBC:TaxableAmount currencyID="EUR">10.00</CBC:TaxableAmount><CBC:TaxAmount currencyID="EUR">0.70</CBC:TaxAmount>
      <CAC:TaxCategory><CBC:ID>S</CBC:ID><CBC:Percent>7</CBC:Percent></CAC:TaxCategory></CAC:TaxSubtotal>
  </CAC:TaxTotal>
  <CAC:TaxTotal><CBC:TaxAmount currencyID="GBP">17.00</CBC:TaxAmount>
    <CAC:TaxSubtotal><CBC:TaxableAmount>1</CBC:TaxableAmount></CAC:TaxSubtotal></CAC:TaxTotal>
  <CAC:LegalMonetaryTotal>
    <CBC:LineExtensionAmount currencyID="EUR">110.00</CBC:LineExtensionAmount>
    <CBC:TaxExclusiveAmount currencyID="EUR">110.00</CBC:TaxExclusiveAmount>
    <CBC:TaxInclusiveAmount currencyID="EUR">129.70</CBC:TaxInclusiveAmount>
    <CBC:PrepaidAmount currencyID="EUR">29.70</CBC:PrepaidAmount>
    <CBC:PayableAmount currencyID="EUR">100.00</CBC:PayableAmount>
  </CAC:LegalMonetaryTotal>
  <CAC:InvoiceLine><CBC:ID>1</CBC:ID><CBC:LineExtensionAmount currencyID="EUR">100.00</CBC:LineExtensionAmount></CAC:InvoiceLine>
  <CAC:InvoiceLine><CBC:ID>2</CBC:ID><CBC:LineExtensionAmount currencyID="EUR">10.00</CBC:LineExtensionAmount></CAC:InvoiceLine>
</INV:Invoice>
)";

// The same invoice in CII.
const char* ciiVorlage = R"(<?xml version="1.0" encoding="UTF-8"?>
<rsm:CrossIndustryInvoice xmlns:rsm="urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100" xmlns:ram="urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100" xmlns:udt="urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100">
  <rsm:ExchangedDocument>
    <ram:ID>RE-2025-0042</ram:ID><ram:TypeCode>380</ram:TypeCode>
    <ram:IssueDateTime><udt:DateTimeString format="102">20250131</udt:DateTimeString></ram:IssueDateTime>
  </rsm:ExchangedDocument>
  <rsm:SupplyChainTradeTransaction>
    <ram:IncludedSupplyChainTradeLineItem><ram:SpecifiedLineTradeSettlement><ram:SpecifiedTradeSettlementLineMonetarySummation><ram:LineTotalAmount>100.00</ram:LineTotalAmount></ram:SpecifiedTradeSettlementLineMonetarySummation></ram:SpecifiedLineTradeSettlement></ram:IncludedSupplyChainTradeLineItem>
    <ram:IncludedSupplyChainTradeLineItem><ram:SpecifiedLineTradeSettlement><ram:SpecifiedTradeSettlementLineMonetarySummation><ram:LineTotalAmount>10.00</ram:LineTotalAmount></ram:SpecifiedTradeSettlementLineMonetarySummation></ram:SpecifiedLineTradeSettlement></ram:IncludedSupplyChainTradeLineItem>
    <ram:ApplicableHeaderTradeAgreement>
      <ram:BuyerReference>04011000-12345-03</ram:BuyerReference>
      <ram:SellerTradeParty><ram:Name>Muster GmbH</ram:Name>
        <ram:PostalTradeAddress><ram:CountryID>DE</ram:CountryID></ram:PostalTradeAddress>
        <ram:SpecifiedTaxRegistration><ram:ID schemeID="VA">DE123456789</ram:ID></ram:SpecifiedTaxRegistration>
        <ram:SpecifiedTaxRegistration><ram:ID schemeID="FC">201/113/40209</ram:ID></ram:SpecifiedTaxRegistration>
      </ram:SellerTradeParty>
      <ram:BuyerTradeParty><ram:Name>Kunde AG</ram:Name>
        <ram:SpecifiedTaxRegistration><ram:ID schemeID="VA">DE987654321</ram:ID></ram:SpecifiedTaxRegistration>
      </ram:BuyerTradeParty>
    </ram:ApplicableHeaderTradeAgreement>
    <ram:ApplicableHeaderTradeDelivery><ram:ActualDeliverySupplyChainEvent><ram:OccurrenceDateTime><udt:DateTimeString format="102">20250115</udt:DateTimeString></ram:OccurrenceDateTime></ram:ActualDeliverySupplyChainEvent></ram:ApplicableHeaderTradeDelivery>
    <ram:ApplicableHeaderTradeSettlement>
      <ram:InvoiceCurrencyCode>EUR</ram:InvoiceCurrencyCode>
      <ram:ApplicableTradeTax><ram:CalculatedAmount>19.00</ram:CalculatedAmount><ram:TypeCode>VAT</ram:TypeCode><ram:BasisAmount>100.00</ram:BasisAmount><ram:CategoryCode>S</ram:CategoryCode><ram:RateApplicablePercent>19</ram:RateApplicablePercent></ram:ApplicableTradeTax>
      <ram:ApplicableTradeTax><ram:CalculatedAmount>0.70</ram:CalculatedAmount><ram:TypeCode>VAT</ram:TypeCode><ram:BasisAmount>10.00</ram:BasisAmount><ram:CategoryCode>S</ram:CategoryCode><ram:RateApplicablePercent>7</ram:RateApplicablePercent></ram:ApplicableTradeTax>
      <ram:BillingSpecifiedPeriod><ram:StartDateTime><udt:DateTimeString format="102">20250101</udt:DateTimeString></ram:StartDateTime><ram:EndDateTime><udt:DateTimeString format="102">20250131</udt:DateTimeString></ram:EndDateTime></ram:BillingSpecifiedPeriod>
      <ram:SpecifiedTradeSettlementHeaderMonetarySummation>
        <ram:LineTotalAmount>110.00</ram:LineTotalAmount>
        <ram:TaxBasisTotalAmount>110.00</ram:TaxBasisTotalAmount>
        <ram:TaxTotalAmount currencyID="EUR">19.70</ram:TaxTotalAmount>
        <ram:TaxTotalAmount currencyID="USD">21.00</ram:TaxTotalAmount>
        <ram:GrandTotalAmount>129.70</ram:GrandTotalAmount>
        <ram:TotalPrepaidAmount>29.70</ram:TotalPrepaidAmount>
        <ram:DuePayableAmount>100.00</ram:DuePayableAmount>
      </ram:SpecifiedTradeSettlementHeaderMonetarySummation>
    </ram:ApplicableHeaderTradeSettlement>
  </rsm:SupplyChainTradeTransaction>
</rsm:CrossIndustryInvoice>
)";

// With the default arguments the placeholders themselves serve as prefixes. An empty argument
// turns that namespace into the default one; at most one may be empty, since two xmlns attributes
// on the root would not be well-formed.
QByteArray ubl(const QString& inv = QStringLiteral("INV"),
               const QString& cac = QStringLiteral("CAC"),
               const QString& cbc = QStringLiteral("CBC")) {
    QString t = QString::fromUtf8(ublVorlage);
    // Renames one prefix in the three places where it occurs: opening tags, closing tags and the
    // declaration. With CAC and b, <CAC:Party> becomes <b:Party> and xmlns:CAC= becomes xmlns:b=.
    auto ersetze = [&t](const QString& alt, const QString& neu) {
        // The colon belongs to the prefix, so an empty one leaves <ID> and not <:ID>.
        const QString praefix = neu.isEmpty() ? QString() : neu + QLatin1Char(':');
        // The leading bracket and the colon tie the match to tag names, so the same letters inside
        // text or a namespace URI stay as they are.
        t.replace(QStringLiteral("<") + alt + QLatin1Char(':'), QStringLiteral("<") + praefix);
        t.replace(QStringLiteral("</") + alt + QLatin1Char(':'), QStringLiteral("</") + praefix);
        // The declaration must change together with the tags, otherwise the new prefix would be
        // unbound and the document unreadable.
        t.replace(QStringLiteral("xmlns:") + alt + QLatin1Char('='),
                  neu.isEmpty() ? QStringLiteral("xmlns=")
                                : QStringLiteral("xmlns:") + neu + QLatin1Char('='));
    };
    // The three calls run one after the other on the same text, so a new prefix must not equal a
    // placeholder that is replaced later: INV renamed to CAC would be renamed again by the next
    // call.
    ersetze(QStringLiteral("INV"), inv);
    ersetze(QStringLiteral("CAC"), cac);
    ersetze(QStringLiteral("CBC"), cbc);
    // UTF-8 matches the encoding that the template declares.
    return t.toUtf8();
}

// For fixtures that must be readable. An unreadable one ends the whole process through qFatal,
// because the dereference needs a document; input that is meant to be refused goes to
// XmlDokument::lies directly.
GeleseneRechnung liesUbl(const QByteArray& xml) {
    const auto dok = pruefkern::XmlDokument::lies(xml);
    if (!dok) qFatal("Fixture nicht lesbar");
    return pruefkern::parseUbl(*dok);
}

// The caller chooses the CII parser; the root element is not consulted here. The same rule for
// unreadable fixtures holds as in liesUbl.
GeleseneRechnung liesCii(const QByteArray& xml) {
    const auto dok = pruefkern::XmlDokument::lies(xml);
    if (!dok) qFatal("Fixture nicht lesbar");
    return pruefkern::parseCii(*dok);
}

// What both fixtures hold; CII reads its dates converted, UBL as written.
GeleseneRechnung erwartet() {
    GeleseneRechnung r;
    // The UBL template writes the number with a blank on either side, so this value also requires
    // that text is trimmed.
    r.nummer = QStringLiteral("RE-2025-0042");
    r.datum = QStringLiteral("2025-01-31");
    r.typCode = QStringLiteral("380");
    r.waehrung = QStringLiteral("EUR");
    r.kaeuferReferenz = QStringLiteral("04011000-12345-03");
    r.lieferdatum = QStringLiteral("2025-01-15");
    // The UBL template has a second InvoicePeriod starting on 2024-01-01. Only the first period
    // may supply this date.
    r.zeitraumVon = QStringLiteral("2025-01-01");
    r.zeitraumBis = QStringLiteral("2025-01-31");
    r.verkaeuferName = QStringLiteral("Muster GmbH");
    // The CII seller also has a second registration with scheme FC. The first one, with scheme VA,
    // is the one expected here.
    r.verkaeuferSteuerId = QStringLiteral("DE123456789");
    r.verkaeuferLand = QStringLiteral("DE");
    r.kaeuferName = QStringLiteral("Kunde AG");
    r.kaeuferSteuerId = QStringLiteral("DE987654321");
    // Amounts are whole cents: the lines of 100.00 and 10.00 add up to 110.00, that is 11000.
    r.summePositionen = 11000;
    r.netto = 11000;
    // Each template also states a tax total in a second currency, 17.00 GBP or 21.00 USD, which
    // must not end up here.
    r.ust = 1970;
    // The totals fit together, so the record also passes the arithmetic rules: 11000 + 1970 =
    // 12970, and 12970 - 2970 paid in advance leaves 10000 to pay.
    r.brutto = 12970;
    r.vorausbezahlt = 2970;
    r.zahlbetrag = 10000;
    // The order is taxable amount, tax, rate in percent, category. 19 % of 10000 is 1900 and 7 %
    // of 1000 is 70, together the 1970 above.
    r.steuergruppen = {{10000, 1900, 19.0, QStringLiteral("S")},
                       {1000, 70, 7.0, QStringLiteral("S")}};
    r.positionen = {{10000}, {1000}};
    return r;
}

// A UBL document around a body, for the first-descendant cases.
QByteArray ublMit(const QString& koerper, const QString& wurzel = QStringLiteral("Invoice")) {
    // The root name is used three times: in both tags and in the namespace, so CreditNote also
    // gets the CreditNote-2 namespace. The two-argument arg() fills both markers in one pass, so a
    // percent sign with a digit in the body is not taken for a marker.
    return QStringLiteral(
               "<%1 xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:%1-2\" "
               "xmlns:cac=\"urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-"
               "2\" "
               "xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\" "
               "xmlns:ext=\"urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-"
               "2\">%2</%1>")
        .arg(wurzel, koerper)
        .toUtf8();
}

// Puts a body inside a CII root that binds rsm, ram and udt. A body with any other prefix has to
// declare it itself, or lies refuses the document and liesCii ends the run.
QByteArray ciiMit(const QString& koerper) {
    return QStringLiteral(
               "<rsm:CrossIndustryInvoice "
               "xmlns:rsm=\"urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100\" "
               "xmlns:ram=\"urn:un:unece:uncefact:data:standard:"
               "ReusableAggregateBusinessInformationEntity:100\" "
               "xmlns:udt=\"urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100\">%1"
               "</rsm:CrossIndustryInvoice>")
        .arg(koerper)
        .toUtf8();
}

// Unlike the template, the date carries no format attribute, so the date rows show what the parser
// makes of the text alone. The number is fixed at 1 and turns up in the expected records.
QString ciiDatumsKopf(const QString& datum) {
    return QStringLiteral(
               "<rsm:ExchangedDocument><ram:ID>1</ram:ID><ram:IssueDateTime><udt:DateTimeString>%1"
               "</udt:DateTimeString></ram:IssueDateTime></rsm:ExchangedDocument>")
        .arg(datum);
}

// Shortens the expected findings in the tables. The norm is decoded as UTF-8 because it may hold a
// paragraph sign; the code is plain Latin-1.
Befund b(Sev sev, const char* code, const QString& text, const char* norm) {
    return {sev, QString::fromLatin1(code), text, QString::fromUtf8(norm)};
}

// A complete, consistent domestic invoice for the rule tables.
GeleseneRechnung vollstaendig() {
    // Without a prepayment the amount to pay has to equal the gross amount, so it rises from 10000
    // to 12970. Changing only one of the two would produce a finding on the amount to pay.
    GeleseneRechnung r = erwartet();
    r.vorausbezahlt.reset();
    r.zahlbetrag = 12970;
    return r;
}

}  // namespace

// Qt Test runs every private slot as a test, except that a slot ending in _data only fills the
// table for the slot of the same name. The values streamed into a row must follow the order and
// types of the columns, and QFETCH finds them by column name.
class TestPruefkern : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- Amounts, rates, formatting -------------------------------------------

    void betraege_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Cent>("cent");
        // The row helper takes the optional by value, so a row can give a plain number or
        // std::nullopt. Row texts are decoded as UTF-8.
        auto zeile = [](const char* name, const char* text, Cent cent) {
            QTest::newRow(name) << QString::fromUtf8(text) << cent;
        };
        zeile("Punkt", "1234.56", 123456);
        zeile("Leerraum", " 12 ", 1200);
        // A decimal comma makes the amount absent. It is neither read as 12.50 nor cut off at 12.
        zeile("Komma", "12,50", std::nullopt);
        zeile("Gruppierung", "1.234,56", std::nullopt);
        // The double nearest to 1.005 lies slightly below it, so times 100 it gives about
        // 100.49999 and rounds to 100, not 101.
        zeile("1.005 wird 100", "1.005", 100);
        // 0.125 is exact in binary, so 12.5 cents is a true half and is rounded away from zero to
        // 13.
        zeile("0.125 wird 13", "0.125", 13);
        // A negative half also moves away from zero: -0.5 becomes -1, not 0.
        zeile("-0.005 wird -1", "-0.005", -1);
        // Exponents are part of the accepted syntax: 1e2 is 100.00, that is 10000 cents.
        zeile("Exponent", "1e2", 10000);
        zeile("Plus", "+5", 500);
        zeile("nur Nachkomma", ".5", 50);
        zeile("Punkt am Ende", "5.", 500);
        // Empty text means no amount, which has to stay distinct from an amount of 0.
        zeile("leer", "", std::nullopt);
        zeile("nur Leerraum", "  \n ", std::nullopt);
        // The words for special floating-point values are refused, although a general number
        // parser such as strtod would accept them.
        zeile("NaN", "NaN", std::nullopt);
        zeile("Infinity", "Infinity", std::nullopt);
        zeile("-Infinity", "-Infinity", std::nullopt);
        // A double ends near 1.8e308, so this becomes absent instead of infinite.
        zeile("zu groß für double", "1e400", std::nullopt);
        // In cents this is 9223372036854775808, exactly one more than the largest qint64.
        zeile("zu groß für Cent", "92233720368547758.08", std::nullopt);
        // 1e16 euros are 1e18 cents, still below the qint64 limit of about 9.22e18.
        zeile("groß, passt", "1e16", 1000000000000000000LL);
        // Too small is not an error: the value underflows to an amount of 0 that is present,
        // whereas too large means absent.
        zeile("winzig", "1e-400", 0);
        zeile("zu groß mit Nachkomma", "1.5e400", std::nullopt);
        // Leading zeros must not hide the size: 0.0001e313 is 1e309 and lies beyond the range of a
        // double.
        zeile("zu groß, Nullen vorn", "000.0001e313", std::nullopt);
        // The 400 zeros after the point add digits but no size. The value is 1e-330, below the
        // smallest double, and so counts as 0.
        QTest::newRow("winzig trotz vieler Nachkommastellen")
            << QStringLiteral("1.%1e-330").arg(QString(400, QLatin1Char('0'))) << Cent(0);
        // The reverse case: the first digit other than zero stands at place 401 after the point,
        // so the value is 1e-401 times 1e720, or 1e319. That is too large even though the text
        // starts with 0.
        QTest::newRow("riesig trotz vieler Nullen nach dem Punkt")
            << QStringLiteral("0.%1e720").arg(QString(400, QLatin1Char('0')) + QLatin1Char('1'))
            << Cent();
        // The exponent itself does not fit into a 64-bit integer. Its sign still decides: a
        // positive one makes the amount absent, a negative one makes it 0, as in the next row.
        zeile("Exponent ohne Ende", "1e99999999999999999999", std::nullopt);
        zeile("negativer Exponent ohne Ende", "-1e-99999999999999999999", 0);
        // Hexadecimal is valid for strtod but is no amount here.
        zeile("hex", "0x10", std::nullopt);
        zeile("Exponent ohne Ziffern", "1e", std::nullopt);
        zeile("doppeltes Vorzeichen", "--1", std::nullopt);
        zeile("Leerzeichen innen", "1 000", std::nullopt);
        zeile("Buchstaben", "12 EUR", std::nullopt);
        zeile("nur Punkt", ".", std::nullopt);
    }

    void betraege() {
        QFETCH(QString, text);
        QFETCH(Cent, cent);
        QCOMPARE(pruefkern::cent(text), cent);
    }

    // A missing element passes through as an absent amount, so cent can take an optional text
    // without a check by the caller.
    void keinBetragOhneText() { QCOMPARE(pruefkern::cent(std::nullopt), Cent()); }

    // Qt takes the C locale from the environment, so on a German desktop the C
    // library reads "1.5" as 1. Amounts beyond or below the range of a double
    // must still read as absent and as 0 there.
    void betraegeInDeutscherUmgebung() {
        // setlocale returns a pointer into storage that a later call may overwrite. The QByteArray
        // copies the name so that it can be restored at the end.
        const QByteArray vorher = setlocale(LC_NUMERIC, nullptr);
        QTemporaryDir dir;
        // An installed German locale is tried first; building one is only the fallback.
        bool deutsch = setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
        // This path holds the source of the locale. A slim system may have the source but not the
        // compiled form, and localedef makes the latter.
        if (!deutsch && QFile::exists(QStringLiteral("/usr/share/i18n/locales/de_DE"))) {
            // execute waits until localedef has finished. Its exit code is not looked at, because
            // the next setlocale call shows whether a usable locale came out.
            QProcess::execute(
                QStringLiteral("localedef"),
                {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                 QStringLiteral("UTF-8"), dir.filePath(QStringLiteral("de_DE.UTF-8"))});
            // LOCPATH points the C library to the freshly built locale. It is set only around the
            // one setlocale call, so later locale lookups do not search the temporary directory.
            qputenv("LOCPATH", QFile::encodeName(dir.path()));
            deutsch = setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
            qunsetenv("LOCPATH");
        }
        // A failed setlocale leaves the current locale unchanged, so there is nothing to restore
        // before skipping.
        if (!deutsch) QSKIP("Kein deutsches Gebietsschema verfügbar");
        // Copied at once, since the structure behind localeconv may change with the next setlocale
        // call.
        const QByteArray komma = localeconv()->decimal_point;
        // The three amounts are read while the comma locale is active and compared only later.
        const Cent gross = pruefkern::cent(QStringLiteral("1.5e400"));
        const Cent winzig = pruefkern::cent(QStringLiteral("-2.5e-400"));
        // A C library that expects a comma would stop at the point and read 1234. The expected
        // 123456 shows that the cents survive.
        const Cent normal = pruefkern::cent(QStringLiteral("1234.56e0"));
        // The locale has to be restored before the comparisons: a failing QCOMPARE leaves the
        // function at once, and the tests after it would then run with a German locale.
        setlocale(LC_NUMERIC, vorher.constData());
        // Confirms that the comma was really in force; otherwise the comparisons below would show
        // nothing about a German environment.
        QCOMPARE(komma, QByteArray(","));
        QCOMPARE(gross, Cent());
        QCOMPARE(winzig, Cent(0));
        QCOMPARE(normal, Cent(123456));
    }

    void eur_data() {
        QTest::addColumn<Cent>("cent");
        QTest::addColumn<QString>("text");
        // Groups of three digits are split by points and the cents follow a comma: 123456 cents
        // are 1.234,56.
        QTest::newRow("Tausender") << Cent(123456) << QStringLiteral("1.234,56");
        QTest::newRow("Cent") << Cent(5) << QStringLiteral("0,05");
        QTest::newRow("negativ") << Cent(-100) << QStringLiteral("-1,00");
        QTest::newRow("Million") << Cent(100000000) << QStringLiteral("1.000.000,00");
        QTest::newRow("null") << Cent(0) << QStringLiteral("0,00");
        // The largest value without a group separator; it guards against a point in front of the
        // first group.
        QTest::newRow("drei Stellen") << Cent(99999) << QStringLiteral("999,99");
        // The euro part of -5 cents is 0 and carries no sign, so the minus has to come from the
        // whole amount.
        QTest::newRow("negativ klein") << Cent(-5) << QStringLiteral("-0,05");
        // An absent amount prints as a dash, so that it cannot be mistaken for 0,00.
        QTest::newRow("keiner") << Cent() << QStringLiteral("–");
        // The positive counterpart of the smallest qint64 does not fit into a qint64, so plain
        // negation before formatting would overflow.
        QTest::newRow("kleinster Wert") << Cent(std::numeric_limits<qint64>::min())
                                        << QStringLiteral("-92.233.720.368.547.758,08");
        QTest::newRow("größter Wert") << Cent(std::numeric_limits<qint64>::max())
                                      << QStringLiteral("92.233.720.368.547.758,07");
    }

    void eur() {
        QFETCH(Cent, cent);
        QFETCH(QString, text);
        QCOMPARE(pruefkern::eur(cent), text);
    }

    void ustCentBp_data() {
        QTest::addColumn<qint64>("cent");
        QTest::addColumn<qint64>("bp");
        QTest::addColumn<qint64>("ust");
        // The rate is given in hundredths of a percent, so 1900 is 19 %: 1000 * 1900 / 10000 =
        // 190.
        QTest::newRow("19 %") << qint64(1000) << qint64(1900) << qint64(190);
        // 50 * 1900 / 10000 is 9.5, and the half is rounded up to 10. The next row expects -9.5 to
        // become -10, so halves move away from zero.
        QTest::newRow("9,5 wird 10") << qint64(50) << qint64(1900) << qint64(10);
        QTest::newRow("negativ") << qint64(-50) << qint64(1900) << qint64(-10);
        // A rate with a fraction stays a whole number in this unit: 5.5 % is 550.
        QTest::newRow("5,5 %") << qint64(1000) << qint64(550) << qint64(55);
        QTest::newRow("0 %") << qint64(123456) << qint64(0) << qint64(0);
        // 26 * 1900 / 10000 is 4.94 and rounds to 5.
        QTest::newRow("unter halb") << qint64(26) << qint64(1900) << qint64(5);
        // The product no longer fits into 64 bits. The result stops at the largest value instead
        // of wrapping round to a small or negative tax.
        QTest::newRow("sättigt oben")
            << std::numeric_limits<qint64>::max() << std::numeric_limits<qint64>::max()
            << std::numeric_limits<qint64>::max();
        // Here the rate is 10000 %, so the true result would be a hundred times the smallest
        // value; it stops at the lower limit.
        QTest::newRow("sättigt unten") << std::numeric_limits<qint64>::min() << qint64(1000000)
                                       << std::numeric_limits<qint64>::min();
    }

    void ustCentBp() {
        QFETCH(qint64, cent);
        QFETCH(qint64, bp);
        QFETCH(qint64, ust);
        QCOMPARE(pruefkern::ustCentBp(cent, bp), ust);
    }

    // ---- Reading ---------------------------------------------------------------

    void gleicheRechnungMitAnderenPraefixen_data() {
        // Each row must give the same record, because an element is identified by its namespace
        // and local name, never by its prefix.
        QTest::addColumn<QByteArray>("xml");
        QTest::newRow("eigene Präfixe") << ubl();
        QTest::newRow("übliche Präfixe")
            << ubl(QStringLiteral("ubl"), QStringLiteral("cac"), QStringLiteral("cbc"));
        // Only the root element loses its prefix here. The row for cbc below is the stronger case,
        // since all the values then stand in unprefixed elements.
        QTest::newRow("Standard-Namensraum Wurzel") << ubl(QString());
        QTest::newRow("Standard-Namensraum cbc")
            << ubl(QStringLiteral("a"), QStringLiteral("b"), QString());
        // A UTF-8 byte order mark in front of the XML declaration must not stop the reading.
        QTest::newRow("mit BOM") << QByteArray("\xEF\xBB\xBF") + ubl();
        // Another encoding in the XML declaration must not stop the reading either. The
        // replacement works on the temporary copy, not on the template.
        QTest::newRow("Latin-1 erklärt, UTF-8 gelesen")
            << ubl().replace("encoding=\"UTF-8\"", "encoding=\"ISO-8859-1\"");
    }

    void gleicheRechnungMitAnderenPraefixen() {
        QFETCH(QByteArray, xml);
        QCOMPARE(liesUbl(xml), erwartet());
    }

    // Both formats end in the same record, which is why the rule functions can work without
    // knowing where an invoice came from. The CII dates 20250131 and so on must arrive as
    // 2025-01-31.
    void ciiLiestDasselbe() { QCOMPARE(liesCii(ciiVorlage), erwartet()); }

    void ohneNamensraumWirdNichtsGefunden() {
        // The elements carry the right local names but no namespace.
        QByteArray xml = ubl(QStringLiteral("INV"), QStringLiteral("CAC"), QString());
        // The empty prefix made this the default declaration. Once it is removed, elements such as
        // ID are in no namespace, while the cac elements keep theirs.
        xml.replace(
            "xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\"", "");
        const GeleseneRechnung r = liesUbl(xml);
        QVERIFY(!r.nummer);
        QVERIFY(!r.brutto);
        QCOMPARE(r.steuergruppen.size(), 2);  // the cac groups are found, their cbc values not
        // A group whose values cannot be found equals a default one: it counts as a group, with
        // every value absent.
        QCOMPARE(r.steuergruppen.first(), Steuergruppe());
        // And a foreign namespace with the right local names is not UBL either.
        const QByteArray fremd = ublMit(QStringLiteral("<x:ID xmlns:x=\"urn:fremd\">7</x:ID>"));
        QVERIFY(!liesUbl(fremd).nummer);
    }

    void ersteNachfahren_data() {
        // Each row holds the complete expected record, so a value that turns up where none is
        // expected fails as well. A row stores a copy of r, and the variable can be changed or
        // reset afterwards for the next row.
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<bool>("istCii");
        QTest::addColumn<GeleseneRechnung>("soll");
        GeleseneRechnung r;

        r = {};
        // The number is the first cbc:ID anywhere below the root in document order. An extension
        // placed before the invoice's own ID therefore supplies it, and RE-1 is not used.
        r.nummer = QStringLiteral("EXT-1");
        QTest::newRow("erste cbc:ID steht in einer Erweiterung")
            << ublMit(
                   QStringLiteral("<ext:UBLExtensions><ext:UBLExtension><cbc:ID>EXT-1</cbc:ID>"
                                  "</ext:UBLExtension></ext:UBLExtensions><cbc:ID>RE-1</cbc:ID>"))
            << false << r;

        r = {};
        r.ust = 100;
        // The tax groups are collected inside the first TaxTotal only. The second one, with the
        // amount 2, adds neither a total nor a group.
        r.steuergruppen = {{std::nullopt, 100, std::nullopt, std::nullopt}};
        QTest::newRow("nur die erste TaxTotal zählt")
            << ublMit(QStringLiteral(
                   "<cac:TaxTotal><cbc:TaxAmount>1</cbc:TaxAmount><cac:TaxSubtotal>"
                   "<cbc:TaxAmount>1</cbc:TaxAmount></cac:TaxSubtotal></cac:TaxTotal>"
                   "<cac:TaxTotal><cbc:TaxAmount>2</cbc:TaxAmount><cac:TaxSubtotal>"
                   "<cbc:TaxAmount>2</cbc:TaxAmount></cac:TaxSubtotal></cac:TaxTotal>"))
            << false << r;

        r = {};
        // The type code comes from CreditNoteTypeCode just as from InvoiceTypeCode.
        r.typCode = QStringLiteral("381");
        // The lines are collected by kind, not purely in document order: first the InvoiceLines
        // with 1 and 3, then the CreditNoteLine with 2, although it comes first in the document.
        r.positionen = {{100}, {300}, {200}};
        QTest::newRow("Rechnungszeilen vor Gutschriftzeilen")
            << ublMit(QStringLiteral("<cbc:CreditNoteTypeCode>381</cbc:CreditNoteTypeCode>"
                                     "<cac:CreditNoteLine><cbc:LineExtensionAmount>2</"
                                     "cbc:LineExtensionAmount></cac:CreditNoteLine>"
                                     "<cac:InvoiceLine><cbc:LineExtensionAmount>1</"
                                     "cbc:LineExtensionAmount></cac:InvoiceLine>"
                                     "<cac:InvoiceLine><cbc:LineExtensionAmount>3</"
                                     "cbc:LineExtensionAmount></cac:InvoiceLine>"),
                      QStringLiteral("CreditNote"))
            << false << r;

        r = {};
        // An empty line and a line with an unreadable amount both stay in the list, with an absent
        // amount. The number of lines is thereby kept.
        r.positionen = {{std::nullopt}, {std::nullopt}};
        QTest::newRow("Gutschrift mit zwei leeren Zeilen")
            << ublMit(QStringLiteral(
                          "<cac:CreditNoteLine/><cac:CreditNoteLine><cbc:LineExtensionAmount>x"
                          "</cbc:LineExtensionAmount></cac:CreditNoteLine>"),
                      QStringLiteral("CreditNote"))
            << false << r;

        r = {};
        // UBL dates are trimmed but neither checked nor converted, so even a word is passed on as
        // the date.
        r.datum = QStringLiteral("31.01.2025");
        r.lieferdatum = QStringLiteral("irgendwann");
        QTest::newRow("UBL-Datum bleibt wie geschrieben")
            << ublMit(QStringLiteral(
                   "<cbc:IssueDate> 31.01.2025 </cbc:IssueDate><cac:Delivery>"
                   "<cbc:ActualDeliveryDate>irgendwann</cbc:ActualDeliveryDate></cac:Delivery>"))
            << false << r;

        // Blank content and an empty element count as absent, so a rule that looks for a required
        // value is not satisfied by spaces.
        r = {};
        QTest::newRow("leerer Inhalt ist keiner")
            << ublMit(QStringLiteral("<cbc:ID>  </cbc:ID><cbc:BuyerReference/>")) << false << r;

        r = {};
        r.nummer = QStringLiteral("1");
        // Eight characters are split 4-2-2 and joined with hyphens: 20250131 becomes 2025-01-31.
        r.datum = QStringLiteral("2025-01-31");
        QTest::newRow("CII-Datum 8 Zeichen")
            << ciiMit(ciiDatumsKopf(QStringLiteral("20250131"))) << true << r;
        // Only the length decides. Letters are split in the same way, and the characters are not
        // checked for being digits.
        r.datum = QStringLiteral("abcd-ef-gh");
        QTest::newRow("CII-Datum ohne Ziffern")
            << ciiMit(ciiDatumsKopf(QStringLiteral("abcdefgh"))) << true << r;
        // Any other length gives no date: ten characters with hyphens here, six in the next row.
        // The number in the same header is still read.
        r.datum.reset();
        QTest::newRow("CII-Datum mit Strichen")
            << ciiMit(ciiDatumsKopf(QStringLiteral("2025-01-31"))) << true << r;
        QTest::newRow("CII-Datum 6 Zeichen")
            << ciiMit(ciiDatumsKopf(QStringLiteral("250131"))) << true << r;

        r = {};
        // The settlement stands outside SupplyChainTradeTransaction here, so its currency is not
        // picked up. The header values are read independently of the transaction.
        r.nummer = QStringLiteral("1");
        r.typCode = QStringLiteral("380");
        QTest::newRow("CII ohne Vorgang: nur Kopf")
            << ciiMit(QStringLiteral(
                   "<rsm:ExchangedDocument><ram:ID>1</ram:ID><ram:TypeCode>380</ram:TypeCode>"
                   "</rsm:ExchangedDocument><ram:ApplicableHeaderTradeSettlement>"
                   "<ram:InvoiceCurrencyCode>EUR</ram:InvoiceCurrencyCode>"
                   "</ram:ApplicableHeaderTradeSettlement>"))
            << true << r;

        r = {};
        // The first registration counts whatever its scheme is, so the FC number wins over the VA
        // number that follows it. The blank BuyerReference yields nothing.
        r.verkaeuferSteuerId = QStringLiteral("201/113/40209");
        // The second group has an empty category and a rate with a decimal comma. Both become
        // absent, but the group itself stays in the list.
        r.steuergruppen = {{std::nullopt, std::nullopt, 5.5, std::nullopt},
                           {std::nullopt, std::nullopt, std::nullopt, std::nullopt}};
        QTest::newRow("CII: erste Registrierung, Gruppe ohne Kategorie")
            << ciiMit(QStringLiteral(
                   "<rsm:SupplyChainTradeTransaction><ram:ApplicableHeaderTradeAgreement><ram:"
                   "SellerTradeParty>"
                   "<ram:SpecifiedTaxRegistration><ram:ID "
                   "schemeID=\"FC\">201/113/40209</ram:ID></ram:SpecifiedTaxRegistration>"
                   "<ram:SpecifiedTaxRegistration><ram:ID "
                   "schemeID=\"VA\">DE1</ram:ID></ram:SpecifiedTaxRegistration>"
                   "</ram:SellerTradeParty><ram:BuyerReference> "
                   "</ram:BuyerReference></ram:ApplicableHeaderTradeAgreement>"
                   "<ram:ApplicableHeaderTradeSettlement>"
                   "<ram:ApplicableTradeTax><ram:RateApplicablePercent>5.5</"
                   "ram:RateApplicablePercent></ram:ApplicableTradeTax>"
                   "<ram:ApplicableTradeTax><ram:CategoryCode></"
                   "ram:CategoryCode><ram:RateApplicablePercent>19,00</ram:RateApplicablePercent></"
                   "ram:ApplicableTradeTax>"
                   "</ram:ApplicableHeaderTradeSettlement></rsm:SupplyChainTradeTransaction>"))
            << true << r;

        r = {};
        // The first period has only an end. The start from the second period must not be added to
        // it, so zeitraumVon stays absent.
        r.zeitraumBis = QStringLiteral("2025-02-28");
        // -0.02 is kept with its sign, as -2 cents.
        r.rundung = -2;
        QTest::newRow("CII: erster Zeitraum, Rundungsbetrag")
            << ciiMit(QStringLiteral(
                   "<rsm:SupplyChainTradeTransaction><ram:ApplicableHeaderTradeSettlement>"
                   "<ram:BillingSpecifiedPeriod><ram:EndDateTime><udt:DateTimeString>20250228</"
                   "udt:DateTimeString></ram:EndDateTime></ram:BillingSpecifiedPeriod>"
                   "<ram:BillingSpecifiedPeriod><ram:StartDateTime><udt:DateTimeString>20240101</"
                   "udt:DateTimeString></ram:StartDateTime></ram:BillingSpecifiedPeriod>"
                   "<ram:SpecifiedTradeSettlementHeaderMonetarySummation><ram:RoundingAmount>-0.02<"
                   "/ram:RoundingAmount>"
                   "</ram:SpecifiedTradeSettlementHeaderMonetarySummation>"
                   "</ram:ApplicableHeaderTradeSettlement></rsm:SupplyChainTradeTransaction>"))
            << true << r;

        r = {};
        // Each line gets its own period, and one without a start keeps just its end. The third
        // line has a period only inside a SubInvoiceLine, which must not be credited to the outer
        // line. The document period stays absent, because line periods do not stand in for it
        // while reading.
        r.positionen = {{100, QStringLiteral("2025-01-01"), QStringLiteral("2025-01-31")},
                        {200, std::nullopt, QStringLiteral("2025-02-28")},
                        {300}};
        QTest::newRow("UBL: Zeitraum je Position, nicht aus einer Unterzeile")
            << ublMit(QStringLiteral(
                   "<cac:InvoiceLine><cbc:LineExtensionAmount>1</cbc:LineExtensionAmount>"
                   "<cac:InvoicePeriod><cbc:StartDate>2025-01-01</cbc:StartDate>"
                   "<cbc:EndDate>2025-01-31</cbc:EndDate></cac:InvoicePeriod></cac:InvoiceLine>"
                   "<cac:InvoiceLine><cbc:LineExtensionAmount>2</cbc:LineExtensionAmount>"
                   "<cac:InvoicePeriod><cbc:EndDate>2025-02-28</cbc:EndDate></cac:InvoicePeriod>"
                   "</cac:InvoiceLine>"
                   "<cac:InvoiceLine><cbc:LineExtensionAmount>3</cbc:LineExtensionAmount>"
                   "<cac:SubInvoiceLine><cac:InvoicePeriod><cbc:StartDate>2025-03-01"
                   "</cbc:StartDate></cac:InvoicePeriod></cac:SubInvoiceLine></cac:InvoiceLine>"))
            << false << r;

        r = {};
        // An empty BillingSpecifiedPeriod gives neither a start nor an end, so it does not count
        // as a period.
        r.positionen = {{100, QStringLiteral("2025-01-01"), QStringLiteral("2025-01-31")},
                        {200, std::nullopt, std::nullopt}};
        QTest::newRow("CII: Zeitraum je Position")
            << ciiMit(QStringLiteral(
                   "<rsm:SupplyChainTradeTransaction>"
                   "<ram:IncludedSupplyChainTradeLineItem><ram:SpecifiedLineTradeSettlement>"
                   "<ram:BillingSpecifiedPeriod><ram:StartDateTime><udt:DateTimeString>20250101"
                   "</udt:DateTimeString></ram:StartDateTime><ram:EndDateTime>"
                   "<udt:DateTimeString>20250131</udt:DateTimeString></ram:EndDateTime>"
                   "</ram:BillingSpecifiedPeriod>"
                   "<ram:SpecifiedTradeSettlementLineMonetarySummation><ram:LineTotalAmount>1.00"
                   "</ram:LineTotalAmount></ram:SpecifiedTradeSettlementLineMonetarySummation>"
                   "</ram:SpecifiedLineTradeSettlement></ram:IncludedSupplyChainTradeLineItem>"
                   "<ram:IncludedSupplyChainTradeLineItem><ram:SpecifiedLineTradeSettlement>"
                   "<ram:BillingSpecifiedPeriod/>"
                   "<ram:SpecifiedTradeSettlementLineMonetarySummation><ram:LineTotalAmount>2.00"
                   "</ram:LineTotalAmount></ram:SpecifiedTradeSettlementLineMonetarySummation>"
                   "</ram:SpecifiedLineTradeSettlement></ram:IncludedSupplyChainTradeLineItem>"
                   "</rsm:SupplyChainTradeTransaction>"))
            << true << r;

        r = {};
        // PayableRoundingAmount fills the rounding without disturbing the amount to pay beside it.
        // A rate of NaN becomes absent, so that no later calculation works with it.
        r.rundung = 1;
        r.zahlbetrag = 100;
        r.steuergruppen = {{std::nullopt, std::nullopt, std::nullopt, std::nullopt}};
        QTest::newRow("UBL: Rundungsbetrag, Satz NaN ist keiner")
            << ublMit(QStringLiteral(
                   "<cac:TaxTotal><cac:TaxSubtotal><cac:TaxCategory><cbc:Percent>NaN</cbc:Percent>"
                   "</cac:TaxCategory></cac:TaxSubtotal></cac:TaxTotal><cac:LegalMonetaryTotal>"
                   "<cbc:PayableRoundingAmount>0.01</cbc:PayableRoundingAmount>"
                   "<cbc:PayableAmount>1</cbc:PayableAmount></cac:LegalMonetaryTotal>"))
            << false << r;
    }

    void ersteNachfahren() {
        QFETCH(QByteArray, xml);
        QFETCH(bool, istCii);
        QFETCH(GeleseneRechnung, soll);
        // The flag selects the parser because both kinds of fixture share one table.
        QCOMPARE(istCii ? liesCii(xml) : liesUbl(xml), soll);
    }

    void unsicheresXmlWirdNichtGelesen_data() {
        QTest::addColumn<QByteArray>("xml");
        // Each level refers ten times to the one before it, so l9 stands for a thousand million
        // copies of a three-letter word, although the document itself is tiny.
        QString lacher = QStringLiteral("<!ENTITY l0 \"lol\">");
        for (int i = 1; i < 10; ++i) {
            // The first arg() fills the lower marker with the number of the entity, the second one
            // the ten references to the level below.
            lacher += QStringLiteral("<!ENTITY l%1 \"%2\">")
                          .arg(i)
                          .arg(QStringLiteral("&l%1;").arg(i - 1).repeated(10));
        }
        QTest::newRow("Milliarde Lacher")
            << QStringLiteral(
                   "<?xml version=\"1.0\"?><!DOCTYPE Invoice [%1]><Invoice>&l9;</Invoice>")
                   .arg(lacher)
                   .toUtf8();
        // Under the per-entity limit, but referenced often enough to multiply
        // a few hundred kilobytes into gigabytes.
        QTest::newRow("viele Verweise auf eine große Entität")
            << (QByteArray("<!DOCTYPE Invoice [<!ENTITY g \"") + QByteArray(4000, 'x') +
                "\">]><Invoice>" + QByteArray("&g;").repeated(100000) + "</Invoice>");
        // Apart from the entity this is a complete UBL invoice with an ID. The refusal therefore
        // rests on the reference to a file outside the document, whose content must never become
        // an invoice number.
        QTest::newRow("externe Entität") << QByteArray(
            "<!DOCTYPE Invoice [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><Invoice "
            "xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\"><cbc:ID "
            "xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\">"
            "&x;</cbc:ID></Invoice>");
        // A parameter entity is expanded inside the DTD itself, before any element is reached, so
        // it needs a case of its own.
        QTest::newRow("Parameter-Entität") << QByteArray(
            "<!DOCTYPE Invoice [<!ENTITY % p SYSTEM \"file:///etc/passwd\"> %p;]><Invoice/>");
        QTest::newRow("nicht erklärte Entität") << QByteArray("<Invoice>&x;</Invoice>");
        // Far deeper than the nesting limit and without any closing tag. The refusal must come as
        // an absent document, not as a stack overflow.
        QTest::newRow("tief verschachtelt, nicht geschlossen")
            << QByteArray("<a>").repeated(100000);
        // The prefixes are not bound to a namespace, which a namespace-aware reader has to reject.
        QTest::newRow("unbekanntes Präfix")
            << QByteArray("<ubl:Invoice><cbc:ID>1</cbc:ID></ubl:Invoice>");
        // The first 500 bytes end long before the root element is closed, so no partly read
        // invoice may come back.
        QTest::newRow("abgeschnitten") << ubl().left(500);
        QTest::newRow("leer") << QByteArray();
    }

    void unsicheresXmlWirdNichtGelesen() {
        QFETCH(QByteArray, xml);
        // The refusal belongs to lies, so neither parser ever receives such a document.
        QVERIFY(!pruefkern::XmlDokument::lies(xml));
    }

    // The limit less two leaves room for the Invoice element outside and the ID inside the nested
    // elements, so the ID lies exactly at the limit.
    void tiefeVerschachtelungIstLesbar() {
        // Up to the nesting limit every level is read: the first ID deep down is found.
        const int tiefe = pruefkern::XmlGrenzen::tiefe - 2;
        const QByteArray ns =
            "xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\"";
        const QByteArray xml = "<Invoice " + ns + ">" + QByteArray("<a>").repeated(tiefe) +
                               "<cbc:ID>tief</cbc:ID>" + QByteArray("</a>").repeated(tiefe) +
                               "<cbc:ID>flach</cbc:ID></Invoice>";
        // The deep ID comes before the flat one in document order. Getting the flat one would mean
        // that deeper levels had been left out.
        QCOMPARE(liesUbl(xml).nummer, std::optional<QString>(QStringLiteral("tief")));
    }

    void innererTextInDokumentReihenfolge() {
        // Mixes nested text, a CDATA section, an escaped ampersand, a comment, a processing
        // instruction and a character reference, so that their order and treatment show in one
        // string.
        const auto dok = pruefkern::XmlDokument::lies(
            "<r>a<b>b<![CDATA[<c>]]></b>&amp;<!-- x --><?pi y?>d&#228;</r>");
        QVERIFY(dok);
        // The index counts elements in document order: 0 is the root, 1 the nested b. The text of
        // an element includes that of its descendants, while comments and processing instructions
        // add nothing.
        QCOMPARE(dok->text(0), QStringLiteral("ab<c>&dä"));
        QCOMPARE(dok->text(1), QStringLiteral("b<c>"));
        QCOMPARE(dok->namensraum(0), QString());
    }

    void harmloserDoctypeBleibtLesbar() {
        // The XML declaration may stand only at the very start. The invoice is therefore cut off
        // from its own declaration before a new one and the DOCTYPE are put in front.
        const auto dok =
            pruefkern::XmlDokument::lies(QByteArray("<?xml version=\"1.0\"?><!DOCTYPE Invoice>") +
                                         ubl().mid(ubl().indexOf("<INV:Invoice")));
        QVERIFY(dok);
        // A DOCTYPE without entity declarations is no reason for refusal and changes nothing in
        // the values read.
        QCOMPARE(pruefkern::parseUbl(*dok), erwartet());
    }

    // ---- Rules -------------------------------------------------------------------

    void vollstaendigeRechnungIstGruen() {
        const GeleseneRechnung r = vollstaendig();
        const QList<Befund> alle = pruefkern::pflicht14(r) + pruefkern::rechenpruefung(r) +
                                   pruefkern::b2gPruefung(r) + pruefkern::steuerfallPruefung(r);
        // Eight required details, three checks of the totals, one check for each of the two tax
        // groups and one for the buyer reference. steuerfallPruefung adds nothing, as type 380 and
        // category S trigger none of its rules.
        QCOMPARE(alle.size(), 8 + 3 + 2 + 1);
        for (const Befund& x : alle) QVERIFY2(!pruefkern::istAuffaellig(x), qPrintable(x.text));
        QCOMPARE(pruefkern::ampelAus(alle), Ampel::gruen);

        GeleseneRechnung ohneReferenz = r;
        // A missing buyer reference is only a hint, so a single one turns the light from green to
        // amber and not to red.
        ohneReferenz.kaeuferReferenz.reset();
        QCOMPARE(pruefkern::ampelAus(pruefkern::pflicht14(ohneReferenz) +
                                     pruefkern::rechenpruefung(ohneReferenz) +
                                     pruefkern::b2gPruefung(ohneReferenz) +
                                     pruefkern::steuerfallPruefung(ohneReferenz)),
                 Ampel::amber);
    }

    void pflichtangaben_data() {
        QTest::addColumn<GeleseneRechnung>("r");
        QTest::addColumn<QList<Befund>>("soll");
        const char* norm = "§ 14 Abs. 4 UStG";
        // The list stands in the order in which pflicht14 reports. Later rows replace single
        // entries by index, 3 for the tax id and 5 for the time of supply, so those indexes depend
        // on this order.
        QList<Befund> alleOk = {
            b(Sev::ok, "BT-1", QStringLiteral("Rechnungsnummer: vorhanden."), norm),
            b(Sev::ok, "BT-2", QStringLiteral("Ausstellungsdatum: vorhanden."), norm),
            b(Sev::ok, "BT-27", QStringLiteral("Name des leistenden Unternehmers: vorhanden."),
              norm),
            b(Sev::ok, "BT-31",
              QStringLiteral("USt-IdNr. oder Steuernummer des Leistenden: vorhanden."), norm),
            b(Sev::ok, "BT-44", QStringLiteral("Name des Leistungsempfängers: vorhanden."), norm),
            b(Sev::ok, "BT-72",
              QStringLiteral("Zeitpunkt oder Zeitraum der Lieferung/Leistung: vorhanden."), norm),
            b(Sev::ok, "BG-23", QStringLiteral("Steuersatz und Steuerbetrag: vorhanden."), norm),
            b(Sev::ok, "BT-112", QStringLiteral("Rechnungsbetrag (brutto): vorhanden."), norm),
        };
        QTest::newRow("alles da") << vollstaendig() << alleOk;

        // The same eight codes as errors. Each required detail is reported whether present or not,
        // so the length of the list does not change, and single entries can be swapped between the
        // two lists.
        QList<Befund> leer = {
            b(Sev::fehler, "BT-1", QStringLiteral("Pflichtangabe fehlt: Rechnungsnummer."), norm),
            b(Sev::fehler, "BT-2", QStringLiteral("Pflichtangabe fehlt: Ausstellungsdatum."), norm),
            b(Sev::fehler, "BT-27",
              QStringLiteral("Pflichtangabe fehlt: Name des leistenden Unternehmers."), norm),
            b(Sev::fehler, "BT-31",
              QStringLiteral("Pflichtangabe fehlt: USt-IdNr. oder Steuernummer des Leistenden."),
              norm),
            b(Sev::fehler, "BT-44",
              QStringLiteral("Pflichtangabe fehlt: Name des Leistungsempfängers."), norm),
            b(Sev::fehler, "BT-72",
              QStringLiteral(
                  "Pflichtangabe fehlt: Zeitpunkt oder Zeitraum der Lieferung/Leistung."),
              norm),
            b(Sev::fehler, "BG-23",
              QStringLiteral("Pflichtangabe fehlt: Steuersatz und Steuerbetrag."), norm),
            b(Sev::fehler, "BT-112",
              QStringLiteral("Pflichtangabe fehlt: Rechnungsbetrag (brutto)."), norm),
        };
        QTest::newRow("nichts da") << GeleseneRechnung() << leer;

        GeleseneRechnung r = vollstaendig();
        // With the delivery date and the start of the period gone, the end of the period alone
        // must satisfy the time of supply.
        r.lieferdatum.reset();
        r.zeitraumVon.reset();
        QTest::newRow("nur Zeitraumende genügt") << r << alleOk;

        // Line periods stand in for the document's time of supply only when every
        // line has one; the document's own date or period still suffices alone.
        const QString von = QStringLiteral("2025-01-01");
        const QString bis = QStringLiteral("2025-01-31");
        QList<Befund> ohneZeitpunkt = alleOk;
        // Only the finding on the time of supply changes from ok to error; the other seven stay as
        // they are.
        ohneZeitpunkt[5] = leer[5];
        // One case for the time of supply: belegZeitraum says whether the document keeps its own
        // period, vorhanden whether the detail is then expected to be found.
        struct Zeilenfall {
            const char* name;
            bool belegZeitraum;
            QList<pruefkern::Position> positionen;
            bool vorhanden;
        };
        const QList<Zeilenfall> zeilenfaelle = {
            {"jede Position mit Zeitraum", false, {{10000, von, bis}, {1000, von, bis}}, true},
            {"Positionen nur mit Beginn oder Ende",
             false,
             {{10000, von, std::nullopt}, {1000, std::nullopt, bis}},
             true},
            {"eine Position ohne Zeitraum", false, {{10000, von, bis}, {1000}}, false},
            {"keine Position hat einen Zeitraum", false, {{10000}, {1000}}, false},
            {"keine Positionen", false, {}, false},
            {"nur der Belegzeitraum", true, {{10000}, {1000}}, true},
            {"Belegzeitraum und teils Positionszeitraum", true, {{10000, von, bis}, {1000}}, true},
        };
        for (const Zeilenfall& f : zeilenfaelle) {
            r = vollstaendig();
            // The delivery date would satisfy the rule on its own and hide the effect of the
            // periods, so it is removed in every case.
            r.lieferdatum.reset();
            if (!f.belegZeitraum) {
                r.zeitraumVon.reset();
                r.zeitraumBis.reset();
            }
            r.positionen = f.positionen;
            QTest::newRow(f.name) << r << (f.vorhanden ? alleOk : ohneZeitpunkt);
        }

        r = vollstaendig();
        // A seller abroad without a tax id gets a hint that names the country instead of an error.
        // Dropping the id alone would be an error, as the rows for DE below show.
        r.verkaeuferSteuerId.reset();
        r.verkaeuferLand = QStringLiteral("AT");
        QList<Befund> ausland = alleOk;
        ausland[3] =
            b(Sev::hinweis, "BT-31",
              QStringLiteral("Keine USt-IdNr./Steuernummer des Ausstellers (AT). Bei ausländischen "
                             "Rechnungen nach dortigem Recht möglich — Reverse-Charge-/"
                             "Steuerbarkeitslage prüfen."),
              norm);
        QTest::newRow("ausländischer Verkäufer") << r << ausland;

        QList<Befund> ohneId = alleOk;
        ohneId[3] = leer[3];
        // The comparison with DE ignores case here, so de counts as domestic too. codepruefung is
        // stricter and reports the lower-case form as an invalid country code.
        for (const char* land : {"DE", "de"}) {
            r.verkaeuferLand = QString::fromLatin1(land);
            // newRow copies the name, so the temporary string behind qPrintable need not outlive
            // the call.
            QTest::newRow(qPrintable(QStringLiteral("Land %1").arg(QLatin1String(land))))
                << r << ohneId;
        }
        // An absent country is treated as domestic, so the missing tax id remains an error and is
        // not softened to a hint.
        r.verkaeuferLand.reset();
        QTest::newRow("Land fehlt") << r << ohneId;
    }

    void pflichtangaben() {
        QFETCH(GeleseneRechnung, r);
        QFETCH(QList<Befund>, soll);
        QCOMPARE(pruefkern::pflicht14(r), soll);
    }

    void rechenregeln_data() {
        QTest::addColumn<GeleseneRechnung>("r");
        QTest::addColumn<QList<Befund>>("soll");
        const char* en = "EN 16931";

        GeleseneRechnung r;
        // Each rule reports only when its inputs are present, so a block sets just the fields of
        // one rule and expects nothing from the others. Within a block r is carried from row to
        // row.
        r.summePositionen = 100;
        QTest::newRow("Positionssumme ohne Zeilen: nichts") << r << QList<Befund>();
        // Once there are lines, the rule runs. Lines without an amount count as 0, so the sum is 0
        // against the stated 100 cents.
        r.positionen = {{std::nullopt}, {std::nullopt}};
        QTest::newRow("Zeilen ohne Beträge zählen 0")
            << r
            << QList<Befund>{
                   b(Sev::fehler, "BR-CO-10",
                     QStringLiteral("Summe der Positionen (0,00 €) weicht vom ausgewiesenen Betrag "
                                    "(1,00 €) ab."),
                     "EN 16931 BR-CO-10")};
        r.positionen = {{60}, {40}};
        QTest::newRow("Positionssumme stimmt")
            << r
            << QList<Befund>{
                   b(Sev::ok, "BR-CO-10", QStringLiteral("Positionssumme stimmig (1,00 €)."), en)};
        // Twice the largest qint64 is 18446744073709551614 cents. The sum has to be formed and
        // printed in a wider type; in 64 bits it would wrap to -2.
        r.positionen = {{std::numeric_limits<qint64>::max()}, {std::numeric_limits<qint64>::max()}};
        QTest::newRow("Positionssumme läuft nicht über")
            << r
            << QList<Befund>{
                   b(Sev::fehler, "BR-CO-10",
                     QStringLiteral("Summe der Positionen (184.467.440.737.095.516,14 €) weicht "
                                    "vom ausgewiesenen Betrag (1,00 €) ab."),
                     "EN 16931 BR-CO-10")};

        r = {};
        r.netto = 10000;
        r.ust = 1900;
        // 10000 + 1900 is 11900, one cent below the stated 11901. The rule has no tolerance.
        r.brutto = 11901;
        QTest::newRow("ein Cent Abweichung ist ein Fehler")
            << r
            << QList<Befund>{b(
                   Sev::fehler, "BR-CO-15",
                   QStringLiteral("Netto 100,00 € + USt 19,00 € = 119,00 €, ausgewiesen sind aber "
                                  "119,01 €."),
                   "EN 16931 BR-CO-15")};
        r.brutto = 11900;
        QTest::newRow("Netto + USt = Brutto")
            << r
            << QList<Befund>{b(Sev::ok, "BR-CO-15",
                               QStringLiteral("Netto + USt = Brutto stimmig (119,00 €)."), en)};
        // With one of the three amounts absent there is nothing to compare, so the rule stays
        // silent and does not assume 0.
        r.ust.reset();
        QTest::newRow("USt fehlt: nichts") << r << QList<Befund>();

        r = {};
        r.brutto = 11900;
        r.zahlbetrag = 11900;
        QTest::newRow("Zahlbetrag = Brutto")
            << r
            << QList<Befund>{b(Sev::ok, "BR-CO-16",
                               QStringLiteral("Zahlbetrag entspricht dem Bruttobetrag."), en)};
        // Without a stated prepayment the gap of 5000 cents has no explanation, but it may have a
        // harmless one, so it is a hint and not an error.
        r.zahlbetrag = 6900;
        QTest::newRow("ohne Anzahlung nur Hinweis")
            << r
            << QList<Befund>{
                   b(Sev::hinweis, "BR-CO-16",
                     QStringLiteral("Zahlbetrag (69,00 €) weicht vom Bruttobetrag (119,00 €) ab – "
                                    "Anzahlung oder Rundung?"),
                     "EN 16931 BR-CO-16")};
        // The prepayment accounts for the gap: 11900 - 5000 = 6900.
        r.vorausbezahlt = 5000;
        QTest::newRow("Anzahlung verrechnet")
            << r
            << QList<Befund>{
                   b(Sev::ok, "BR-CO-16",
                     QStringLiteral("Zahlbetrag = Brutto abzüglich Anzahlungen (69,00 €)."), en)};
        // Once a prepayment is stated, the expected amount is known. A difference of 100 cents is
        // therefore an error, unlike the hint above.
        r.zahlbetrag = 7000;
        QTest::newRow("Anzahlung falsch verrechnet")
            << r
            << QList<Befund>{
                   b(Sev::fehler, "BR-CO-16",
                     QStringLiteral("Brutto 119,00 € − verrechnete Anzahlungen 50,00 € = 69,00 €, "
                                    "ausgewiesen sind aber 70,00 €."),
                     "EN 16931 BR-CO-16")};
        // A rounding of 0 gives the same text as an absent one, without a rounding term.
        r.rundung = 0;
        r.zahlbetrag = 6900;
        QTest::newRow("Rundung 0 wie keine")
            << r
            << QList<Befund>{
                   b(Sev::ok, "BR-CO-16",
                     QStringLiteral("Zahlbetrag = Brutto abzüglich Anzahlungen (69,00 €)."), en)};
        // The rounding is added after the prepayment is taken off: 11900 - 5000 + 2 = 6902.
        r.rundung = 2;
        r.zahlbetrag = 6902;
        QTest::newRow("Rundung mit Anzahlung")
            << r
            << QList<Befund>{
                   b(Sev::ok, "BR-CO-16",
                     QStringLiteral("Zahlbetrag = Brutto abzüglich Anzahlungen (69,02 €)."), en)};
        r.zahlbetrag = 6900;
        QTest::newRow("Rundung mit Anzahlung, falsch")
            << r
            << QList<Befund>{
                   b(Sev::fehler, "BR-CO-16",
                     QStringLiteral("Brutto 119,00 € − verrechnete Anzahlungen 50,00 € + Rundung "
                                    "0,02 € = 69,02 €, ausgewiesen sind aber 69,00 €."),
                     "EN 16931 BR-CO-16")};
        r.vorausbezahlt.reset();
        // Rounding also works without a prepayment and may be negative: 11900 - 3 = 11897. The
        // finding then names the rounding, because the amount no longer equals the gross amount.
        r.rundung = -3;
        r.zahlbetrag = 11897;
        QTest::newRow("Rundung ohne Anzahlung")
            << r
            << QList<Befund>{b(Sev::ok, "BR-CO-16",
                               QStringLiteral("Zahlbetrag = Brutto + Rundung -0,03 € (118,97 €)."),
                               en)};
        // Subtracting the smallest value adds 2^63, so the result is three times 2^63 less 2, or
        // 27670116110564327422 cents. The intermediate results must not be held in 64 bits.
        r.brutto = std::numeric_limits<qint64>::max();
        r.vorausbezahlt = std::numeric_limits<qint64>::min();
        r.rundung = std::numeric_limits<qint64>::max();
        r.zahlbetrag = 0;
        QTest::newRow("Extremwerte laufen nicht über")
            << r
            << QList<Befund>{
                   b(Sev::fehler, "BR-CO-16",
                     QStringLiteral("Brutto 92.233.720.368.547.758,07 € − verrechnete Anzahlungen "
                                    "-92.233.720.368.547.758,08 € + Rundung "
                                    "92.233.720.368.547.758,07 € = 276.701.161.105.643.274,22 €, "
                                    "ausgewiesen sind aber 0,00 €."),
                     "EN 16931 BR-CO-16")};

        r = {};
        // Of the seven groups only the first four have taxable amount, tax and rate; the last
        // three lack one each and give no finding. 19 % of 50 is 9.5 and rounds to the stated 10.
        // 19 % of 398634 is 75740.46, so the stated 75741 is one cent too high. A group without a
        // category is checked like the others.
        r.steuergruppen = {
            {50, 10, 19.0, QStringLiteral("S")},
            {1000, 55, 5.5, std::nullopt},
            {5000, 0, 0.0, QStringLiteral("Z")},
            {398634, 75741, 19.0, QStringLiteral("S")},
            {100, std::nullopt, 19.0, QStringLiteral("S")},
            {std::nullopt, 1, 7.0, QStringLiteral("S")},
            {100, 1, std::nullopt, QStringLiteral("S")},
        };
        QTest::newRow("USt je Gruppe")
            << r
            << QList<Befund>{
                   b(Sev::ok, "BR-CO-17", QStringLiteral("USt 19 % rechnerisch korrekt (0,10 €)."),
                     en),
                   b(Sev::ok, "BR-CO-17", QStringLiteral("USt 5.5 % rechnerisch korrekt (0,55 €)."),
                     en),
                   b(Sev::ok, "BR-CO-17", QStringLiteral("USt 0 % rechnerisch korrekt (0,00 €)."),
                     en),
                   b(Sev::fehler, "BR-CO-17",
                     QStringLiteral(
                         "USt 19 %: 3.986,34 € × 19 % = 757,40 €, ausgewiesen sind 757,41 €."),
                     "EN 16931 BR-CO-17"),
               };
    }

    void rechenregeln() {
        QFETCH(GeleseneRechnung, r);
        QFETCH(QList<Befund>, soll);
        QCOMPARE(pruefkern::rechenpruefung(r), soll);
    }

    void riesigerSatzLaeuftNichtUeber() {
        GeleseneRechnung r;
        // A rate this large cannot be turned into an integer directly. It has to be limited first,
        // so that the tax stays far from the stated 0 and both groups end as errors.
        r.steuergruppen = {{std::numeric_limits<qint64>::max(), 0, 1e300, QStringLiteral("S")},
                           {std::numeric_limits<qint64>::min(), 0, -1e300, QStringLiteral("S")}};
        const QList<Befund> liste = pruefkern::rechenpruefung(r);
        QCOMPARE(liste.size(), 2);
        QCOMPARE(liste[0].sev, Sev::fehler);
        QCOMPARE(liste[1].sev, Sev::fehler);
    }

    void kaeuferReferenz() {
        // An absent reference is only a hint, since the check cannot tell whether the buyer is a
        // public authority.
        GeleseneRechnung r;
        QCOMPARE(pruefkern::b2gPruefung(r),
                 QList<Befund>{b(
                     Sev::hinweis, "BT-10",
                     QStringLiteral("Keine Leitweg-ID. Für Rechnungen an Behörden ist sie Pflicht, "
                                    "für reine B2B-Rechnungen nicht."),
                     "XRechnung BR-DE-15")});
        // The value is repeated in the finding, so that the user can compare it.
        r.kaeuferReferenz = QStringLiteral("991-12345-67");
        QCOMPARE(
            pruefkern::b2gPruefung(r),
            QList<Befund>{b(Sev::ok, "BT-10",
                            QStringLiteral("Käufer-/Leitweg-Referenz vorhanden (991-12345-67)."),
                            "XRechnung")});
    }

    void steuerfall_data() {
        QTest::addColumn<GeleseneRechnung>("r");
        QTest::addColumn<QStringList>("codes");
        GeleseneRechnung r;
        // Category AE marks reverse charge. One group with it is enough, and the group needs no
        // amounts.
        r.steuergruppen = {{std::nullopt, std::nullopt, std::nullopt, QStringLiteral("AE")}};
        r.ust = 0;
        QTest::newRow("RC ohne USt, ohne Käufer-Id") << r << QStringList{"RC-13B", "RC-USTID"};
        // Absent tax is treated like a tax of 0: the invoice states none, which is right for
        // reverse charge.
        r.ust.reset();
        QTest::newRow("RC, USt fehlt") << r << QStringList{"RC-13B", "RC-USTID"};
        r.kaeuferSteuerId = QStringLiteral("ATU1");
        r.ust = 0;
        QTest::newRow("RC mit Käufer-Id") << r << QStringList{"RC-13B"};
        // A single cent of stated tax replaces the hint RC-13B with the error RC-14C; the two
        // exclude each other.
        r.ust = 1;
        QTest::newRow("RC mit 0,01 USt") << r << QStringList{"RC-14C"};
        // Category codes are compared exactly, so the lower-case form triggers none of the rules.
        r.steuergruppen = {{std::nullopt, std::nullopt, std::nullopt, QStringLiteral("ae")}};
        QTest::newRow("ae klein zählt nicht") << r << QStringList{};
        r = {};
        r.typCode = QStringLiteral("389");
        // The second group has no category and must simply be passed over.
        r.steuergruppen = {{std::nullopt, std::nullopt, std::nullopt, QStringLiteral("O")},
                           {std::nullopt, std::nullopt, std::nullopt, std::nullopt}};
        QTest::newRow("389 und O") << r << QStringList{"GUTSCHRIFT-389", "O-AUSLAND"};
        r.typCode = QStringLiteral("381");
        // AE is now the last group, yet its findings come first: the order follows the rules and
        // not the groups. r was reset before, so the buyer's tax id is absent as well.
        r.steuergruppen.append({std::nullopt, std::nullopt, std::nullopt, QStringLiteral("AE")});
        r.ust = 5;
        QTest::newRow("alles zusammen in Reihenfolge")
            << r << QStringList{"RC-14C", "RC-USTID", "GUTSCHRIFT-381", "O-AUSLAND"};
        r = {};
        // The type code is compared without trimming, so the leading blank prevents a match with
        // 381.
        r.typCode = QStringLiteral(" 381");
        QTest::newRow("Typcode genau") << r << QStringList{};
    }

    void steuerfall() {
        QFETCH(GeleseneRechnung, r);
        QFETCH(QStringList, codes);
        QStringList ist;
        for (const Befund& x : pruefkern::steuerfallPruefung(r)) {
            ist << x.code;
            // Of the codes in this table only the stated tax under reverse charge is an error; all
            // the others are hints.
            QCOMPARE(x.sev, x.code == QStringLiteral("RC-14C") ? Sev::fehler : Sev::hinweis);
        }
        QCOMPARE(ist, codes);
    }

    // The code rules: a zero rate under S, a VAT id without its country prefix, a
    // country that is no ISO code. Nothing on a clean invoice.
    void coderegeln_data() {
        QTest::addColumn<GeleseneRechnung>("r");
        QTest::addColumn<QStringList>("codes");
        // Built by a lambda that is called at once, so the clean invoice can be const and each
        // block can start again from it with one change.
        const GeleseneRechnung sauber = [] {
            GeleseneRechnung r = vollstaendig();
            r.verkaeuferUstId = QStringLiteral("DE123456789");
            r.kaeuferUstId = QStringLiteral("ATU12345678");
            r.kaeuferLand = QStringLiteral("AT");
            // The line period is not named and keeps its default. The second line has a rate of 0
            // under category Z, which is allowed; the same rate under S is not.
            r.positionen = {{.netto = 10000, .kat = QStringLiteral("S"), .satz = 19.0},
                            {.netto = 1000, .kat = QStringLiteral("Z"), .satz = 0.0}};
            return r;
        }();
        QTest::newRow("sauber") << sauber << QStringList{};
        GeleseneRechnung r = sauber;
        r.positionen[1].kat = QStringLiteral("S");
        QTest::newRow("S mit 0 %") << r << QStringList{"BR-S-05"};
        // r still has category S from the row before. An absent rate is not a rate of 0, so this
        // rule stays silent.
        r.positionen[1].satz.reset();
        QTest::newRow("S ohne Satz ist eine andere Regel") << r << QStringList{};
        r = sauber;
        // A rate below one percent is still above zero, so it must not be cut to a whole number
        // before the comparison.
        r.positionen[0].satz = 0.5;
        QTest::newRow("S mit 0,5 %") << r << QStringList{};
        r = sauber;
        // Seller and buyer are checked separately, hence the same code twice. The buyer's id shows
        // that a single letter before the digits is not enough for a country prefix.
        r.verkaeuferUstId = QStringLiteral("123456789");
        r.kaeuferUstId = QStringLiteral("U12345678");
        QTest::newRow("USt-IdNrn. ohne Länderkürzel") << r << QStringList{"BR-CO-09", "BR-CO-09"};
        // EL is the VAT prefix of Greece although its ISO country code is GR, so the list of
        // prefixes cannot simply be the list of countries. The lower-case de is refused, leaving
        // one finding.
        r.verkaeuferUstId = QStringLiteral("EL123456789");
        r.kaeuferUstId = QStringLiteral("de811907980");
        QTest::newRow("EL gilt, klein geschrieben nicht") << r << QStringList{"BR-CO-09"};
        r = sauber;
        // A German tax number has no country prefix. Only the two VAT id fields are checked, so a
        // number in verkaeuferSteuerId gives no finding.
        r.verkaeuferSteuerId = QStringLiteral("30/123/45678");
        r.verkaeuferUstId.reset();
        QTest::newRow("Steuernummer ist keine USt-IdNr.") << r << QStringList{};
        r = sauber;
        r.kaeuferLand = QStringLiteral("Deutschland");
        r.verkaeuferLand = QStringLiteral("de");
        QTest::newRow("Land als Name und klein") << r << QStringList{"BR-CL-14", "BR-CL-14"};
        // The ISO code of the United Kingdom is GB, so UK is refused although it consists of two
        // capital letters. The seller is set right again, which leaves one finding.
        r.kaeuferLand = QStringLiteral("UK");
        r.verkaeuferLand = QStringLiteral("DE");
        QTest::newRow("UK ist kein Code") << r << QStringList{"BR-CL-14"};
    }

    void coderegeln() {
        QFETCH(GeleseneRechnung, r);
        QFETCH(QStringList, codes);
        QStringList ist;
        for (const Befund& x : pruefkern::codepruefung(r)) {
            ist << x.code;
            QCOMPARE(x.sev, Sev::fehler);
            // The norm names the rule at its end, so a finding whose code and norm do not match is
            // noticed.
            QVERIFY2(x.norm.endsWith(x.code), qPrintable(x.norm));
        }
        QCOMPARE(ist, codes);
        // One violated code rule must turn the light red whatever the other checks report. Rows
        // without such a finding are left out, as their light depends on the other rules alone.
        if (!codes.isEmpty()) {
            const QList<Befund> alle =
                pruefkern::pflicht14(r) + pruefkern::rechenpruefung(r) + pruefkern::b2gPruefung(r) +
                pruefkern::steuerfallPruefung(r) + pruefkern::codepruefung(r);
            QCOMPARE(pruefkern::ampelAus(alle), Ampel::rot);
        }
    }

    // An invoice not subject to VAT names a seller without tax number by its VAT
    // id as identifier (BT-29), since it may not state it as VAT id: that is the
    // seller's tax id on the invoice. Elsewhere an identifier is none.
    void kennungVertrittSteuerIdOhneSteuerbarkeit() {
        GeleseneRechnung r = vollstaendig();
        // With no tax id and the seller in DE, a missing detail is an error and not the hint for
        // sellers abroad.
        r.verkaeuferSteuerId.reset();
        r.verkaeuferKennung = QStringLiteral("DE123456789");
        // Picks the severity for BT-31 out of the list, because the other details do not matter
        // here. It returns ok when there is no such finding.
        const auto bt31 = [](const GeleseneRechnung& x) {
            for (const Befund& f : pruefkern::pflicht14(x))
                if (f.code == QStringLiteral("BT-31")) return f.sev;
            return Sev::ok;
        };
        // The groups still have category S, so the identifier does not stand in for the tax id,
        // even though it looks like a VAT id.
        QCOMPARE(bt31(r), Sev::fehler);
        // With O as the only category the same identifier is accepted.
        r.steuergruppen = {{10000, 0, 0.0, QStringLiteral("O")}};
        QCOMPARE(bt31(r), Sev::ok);
        // Category O alone is not enough: an identifier without a country prefix is no VAT id, so
        // the error returns.
        r.verkaeuferKennung = QStringLiteral("9876543217894897438");  // a GLN
        QCOMPARE(bt31(r), Sev::fehler);
        r.verkaeuferKennung.reset();
        QCOMPARE(bt31(r), Sev::fehler);
    }

    void steuerfallTexte() {
        // Checks the full wording, norms and severities, whereas steuerfall compares only codes
        // and severities. The first record triggers four rules at once: stated tax under AE, no
        // tax id of the buyer, type 389 and category O.
        GeleseneRechnung r;
        r.typCode = QStringLiteral("389");
        r.ust = 100;
        r.steuergruppen = {{std::nullopt, std::nullopt, std::nullopt, QStringLiteral("AE")},
                           {std::nullopt, std::nullopt, std::nullopt, QStringLiteral("O")}};
        const QList<Befund> soll = {
            b(Sev::fehler, "RC-14C",
              QStringLiteral(
                  "Reverse-Charge-Rechnung weist Umsatzsteuer aus – Widerspruch. Aus falsch "
                  "ausgewiesener Steuer gibt es keinen Vorsteuerabzug; beim Aussteller korrigieren "
                  "lassen."),
              "§ 14c UStG"),
            b(Sev::hinweis, "RC-USTID",
              QStringLiteral(
                  "Deine USt-IdNr. fehlt auf der Rechnung – bei Reverse Charge gehören die "
                  "USt-IdNrn. beider Seiten auf den Beleg."),
              "§ 14a UStG"),
            b(Sev::hinweis, "GUTSCHRIFT-389",
              QStringLiteral(
                  "Selbstfakturierte Gutschrift (Gutschriftsverfahren, § 14 Abs. 2): Dein Kunde "
                  "hat für dich abgerechnet. Prüfe Beträge und deine Angaben als Leistender — ohne "
                  "deinen Widerspruch gilt sie als deine Rechnung, und die ausgewiesene "
                  "Umsatzsteuer schuldest du."),
              "§ 14 Abs. 2 UStG"),
            b(Sev::hinweis, "O-AUSLAND",
              QStringLiteral(
                  "Leistung nicht im Inland steuerbar – aus diesem Beleg gibt es keinen deutschen "
                  "Vorsteuerabzug. Eine etwaige Einfuhrumsatzsteuer läuft separat über den Zoll "
                  "und ist nicht Teil dieser Prüfung."),
              "§ 3a UStG"),
        };
        QCOMPARE(pruefkern::steuerfallPruefung(r), soll);

        // The same record is turned round: no tax, a buyer with a tax id, type 381 and no O group.
        // Two findings remain, and RC-13B takes the place of RC-14C.
        r.ust = 0;
        r.kaeuferSteuerId = QStringLiteral("DE1");
        r.typCode = QStringLiteral("381");
        r.steuergruppen.removeLast();
        // The expected list stands in parentheses because QCOMPARE is a macro and would split its
        // arguments at the commas inside the braces.
        QCOMPARE(
            pruefkern::steuerfallPruefung(r),
            (QList<Befund>{
                b(Sev::hinweis, "RC-13B",
                  QStringLiteral("Steuerschuldnerschaft des Leistungsempfängers: Du schuldest die "
                                 "Umsatzsteuer auf diese Leistung und meldest sie an; der "
                                 "Vorsteuerabzug in gleicher Höhe ist möglich, wenn du zum Abzug "
                                 "berechtigt bist."),
                  "§ 13b UStG"),
                b(Sev::hinweis, "GUTSCHRIFT-381",
                  QStringLiteral(
                      "Gutschrift (Credit Note): Die Beträge mindern Umsatz bzw. Vorsteuer aus "
                      "der zugehörigen Rechnung — dem Original zuordnen."),
                  "§ 14 UStG"),
            }));
    }

    void ampel_data() {
        QTest::addColumn<QList<Sev>>("stufen");
        QTest::addColumn<Ampel>("ampel");
        // Without findings there is nothing to object to, so the light is green.
        QTest::newRow("leer") << QList<Sev>{} << Ampel::gruen;
        QTest::newRow("nur ok") << QList<Sev>{Sev::ok, Sev::ok} << Ampel::gruen;
        QTest::newRow("ein Hinweis") << QList<Sev>{Sev::ok, Sev::hinweis} << Ampel::amber;
        // The most serious finding decides wherever it stands; the next row has the error last, so
        // an evaluation that stops at the first hint would fail.
        QTest::newRow("Fehler vor Hinweis") << QList<Sev>{Sev::fehler, Sev::hinweis} << Ampel::rot;
        QTest::newRow("Fehler zuletzt")
            << QList<Sev>{Sev::hinweis, Sev::ok, Sev::fehler} << Ampel::rot;
    }

    void ampel() {
        QFETCH(QList<Sev>, stufen);
        QFETCH(Ampel, ampel);
        QList<Befund> liste;
        // Code, text and norm are fixed fillers; only the severity may influence the light.
        for (Sev s : stufen) liste.append({s, QStringLiteral("X"), QStringLiteral("t"), QString()});
        QCOMPARE(pruefkern::ampelAus(liste), ampel);
        // name and vonName must undo each other for each light in the table, so that a stored name
        // can be turned back into its value.
        QCOMPARE(pruefkern::vonName<Ampel>(pruefkern::name(ampel)), std::optional<Ampel>(ampel));
    }

    void namen() {
        QCOMPARE(pruefkern::name(Ampel::gruen), QStringLiteral("gruen"));
        QCOMPARE(pruefkern::name(Ampel::amber), QStringLiteral("amber"));
        QCOMPARE(pruefkern::name(Ampel::rot), QStringLiteral("rot"));
        // Names are matched exactly. An unknown spelling gives an absent value and no default
        // light.
        QCOMPARE(pruefkern::vonName<Ampel>(QStringLiteral("ROT")), std::optional<Ampel>());
        QCOMPARE(pruefkern::vonName<Sev>(QStringLiteral("hinweis")),
                 std::optional<Sev>(Sev::hinweis));
        // Hints count as conspicuous just like errors; only ok does not.
        QVERIFY(!pruefkern::istAuffaellig({Sev::ok, {}, {}, {}}));
        QVERIFY(pruefkern::istAuffaellig({Sev::hinweis, {}, {}, {}}));
        QVERIFY(pruefkern::istAuffaellig({Sev::fehler, {}, {}, {}}));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included below
// it. Without that include the meta-object of the class would be undefined when linking.
KONTIVO_TEST_MAIN(TestPruefkern)
#include "test_pruefkern.moc"
