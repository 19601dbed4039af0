// Reading CII and UBL into the flat record the checks work on.
#include "domain/erechnung/pruefkern.h"

#include <QHash>
#include <QXmlStreamReader>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <limits>

namespace pruefkern {

namespace {

const QString nsRsm =
    QStringLiteral("urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100");
const QString nsRam = QStringLiteral(
    "urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100");
const QString nsUdt = QStringLiteral("urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100");
const QString nsCac =
    QStringLiteral("urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2");
const QString nsCbc =
    QStringLiteral("urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2");

// An element of the document, or none (-1).
using El = int;
constexpr El keins = -1;

struct Schritt {
    const QString& ns;
    const char* name;
};
using Pfad = std::initializer_list<Schritt>;

// Answers the readers' questions about one document.
class Leser {
public:
    explicit Leser(const XmlDokument& d) : d_(d) {}

    El wurzel() const { return d_.elemente.isEmpty() ? keins : 0; }

    // First descendant (document order, the element itself excluded) with this
    // namespace and local name. Descendants follow their element directly, so
    // this is one scan of the element's range.
    El erstes(El von, const QString& ns, const char* name) const {
        if (von == keins) return keins;
        const int nsIndex = d_.namensraeume.indexOf(ns);
        if (nsIndex < 0) return keins;
        const QLatin1StringView lokal(name);
        for (El i = von + 1; i < d_.elemente[von].ende; ++i) {
            const auto& e = d_.elemente[i];
            if (e.ns == nsIndex && e.lokal == lokal) return i;
        }
        return keins;
    }

    El pfad(El e, Pfad schritte) const {
        for (const Schritt& s : schritte) {
            e = erstes(e, s.ns, s.name);
            if (e == keins) return keins;
        }
        return e;
    }

    std::optional<QString> text(El e, Pfad schritte) const {
        e = pfad(e, schritte);
        if (e == keins) return std::nullopt;
        const QString t = d_.text(e).trimmed();
        if (t.isEmpty()) return std::nullopt;
        return t;
    }

    // Direct children with this namespace and local name, in document order;
    // hops from child to child over each child's descendants.
    QList<El> direkteKinder(El e, const QString& ns, const char* name) const {
        QList<El> kinder;
        if (e == keins) return kinder;
        const int nsIndex = d_.namensraeume.indexOf(ns);
        if (nsIndex < 0) return kinder;
        const QLatin1StringView lokal(name);
        for (El k = e + 1; k < d_.elemente[e].ende; k = d_.elemente[k].ende) {
            if (d_.elemente[k].ns == nsIndex && d_.elemente[k].lokal == lokal) kinder.append(k);
        }
        return kinder;
    }

private:
    const XmlDokument& d_;
};

std::optional<QString> ciiDatum(const std::optional<QString>& t) {
    if (!t || t->size() != 8) return std::nullopt;
    return t->left(4) + QLatin1Char('-') + t->mid(4, 2) + QLatin1Char('-') + t->mid(6, 2);
}

// Decimal number: optional sign, digits with an optional point (or a point and
// digits), optional exponent; also the words the platform's number syntax knows
// for non-finite values. Anything else (commas, grouping, hex) is not a number.
std::optional<double> zahl(const std::optional<QString>& roh) {
    if (!roh) return std::nullopt;
    const QString t = roh->trimmed();
    if (t.isEmpty()) return std::nullopt;
    const QByteArray b = t.toLatin1();
    if (b.size() != t.size()) return std::nullopt;
    qsizetype i = 0;
    const qsizetype n = b.size();
    bool negativ = false;
    if (b[i] == '+' || b[i] == '-') negativ = b[i++] == '-';
    const QByteArray rest = b.mid(i);
    if (rest == "NaN") return std::nullopt;
    if (rest == "Infinity") return negativ ? -HUGE_VAL : HUGE_VAL;
    // Where the first significant digit stands: its decimal exponent is
    // vorPunkt - ersteWesentliche - 1 plus the written exponent.
    qsizetype ziffern = 0;
    qsizetype ersteWesentliche = -1;
    const auto ziffernFolge = [&] {
        while (i < n && b[i] >= '0' && b[i] <= '9') {
            if (ersteWesentliche < 0 && b[i] != '0') ersteWesentliche = ziffern;
            ++i, ++ziffern;
        }
    };
    ziffernFolge();
    const qsizetype vorPunkt = ziffern;
    if (i < n && b[i] == '.') {
        ++i;
        ziffernFolge();
    }
    if (ziffern == 0) return std::nullopt;
    qint64 exponent = 0;
    if (i < n && (b[i] == 'e' || b[i] == 'E')) {
        ++i;
        const bool expNegativ = i < n && b[i] == '-';
        if (i < n && (b[i] == '+' || b[i] == '-')) ++i;
        qsizetype expZiffern = 0;
        while (i < n && b[i] >= '0' && b[i] <= '9') {
            // Held far beyond any double's range, so it cannot overflow.
            if (exponent < 1000000000) exponent = exponent * 10 + (b[i] - '0');
            ++i, ++expZiffern;
        }
        if (expZiffern == 0) return std::nullopt;
        if (expNegativ) exponent = -exponent;
    }
    if (i != n) return std::nullopt;
    const char* anfang = b.constData() + ((b[0] == '+' || b[0] == '-') ? 1 : 0);
    double wert = 0;
    const auto [ende, fehler] = std::from_chars(anfang, b.constData() + n, wert);
    if (ende != b.constData() + n) return std::nullopt;
    // Out of range: from_chars leaves the value alone, and the number is either
    // beyond every double (infinite) or below the smallest one (zero). Which of
    // the two is told by the decimal exponent, not by strtod: that reads the
    // point by the C locale, which Qt takes from the environment (a German
    // desktop would read "1.5e400" as 1).
    if (fehler == std::errc::result_out_of_range) {
        const bool riesig = ersteWesentliche >= 0 && vorPunkt - ersteWesentliche + exponent > 0;
        wert = riesig ? HUGE_VAL : 0.0;
    }
    return negativ ? -wert : wert;
}

// A rate is kept as written; a value that is not finite has no rate.
std::optional<double> satz(const std::optional<QString>& t) {
    const auto z = zahl(t);
    if (!z || !std::isfinite(*z)) return std::nullopt;
    return z;
}

Steuergruppe ciiGruppe(const Leser& l, El steuer) {
    return {
        .basis = cent(l.text(steuer, {{nsRam, "BasisAmount"}})),
        .ust = cent(l.text(steuer, {{nsRam, "CalculatedAmount"}})),
        .satz = satz(l.text(steuer, {{nsRam, "RateApplicablePercent"}})),
        .kat = l.text(steuer, {{nsRam, "CategoryCode"}}),
    };
}

Steuergruppe ublGruppe(const Leser& l, El teil) {
    return {
        .basis = cent(l.text(teil, {{nsCbc, "TaxableAmount"}})),
        .ust = cent(l.text(teil, {{nsCbc, "TaxAmount"}})),
        .satz = satz(l.text(teil, {{nsCac, "TaxCategory"}, {nsCbc, "Percent"}})),
        .kat = l.text(teil, {{nsCac, "TaxCategory"}, {nsCbc, "ID"}}),
    };
}

}  // namespace

std::optional<qint64> cent(const std::optional<QString>& text) {
    const auto z = zahl(text);
    if (!z) return std::nullopt;
    const double gerundet = std::round(*z * 100.0);
    // 2^63 is exact in double; anything at or beyond it has no cent value.
    constexpr double grenze = 9223372036854775808.0;
    if (!std::isfinite(gerundet) || gerundet >= grenze || gerundet < -grenze) return std::nullopt;
    return static_cast<qint64>(gerundet);
}

QString XmlDokument::text(int element) const {
    const Element& e = elemente[element];
    return zeichen.mid(e.textVon, e.textBis - e.textVon);
}

std::optional<XmlDokument> XmlDokument::lies(const QByteArray& utf8) {
    QString quelltext = QString::fromUtf8(utf8);
    if (quelltext.startsWith(QChar(0xFEFF))) quelltext.remove(0, 1);

    XmlDokument d;
    d.zeichen.reserve(quelltext.size());
    QHash<QString, int> nsIndex;
    QList<int> offen;  // indices of the elements not yet closed
    QXmlStreamReader leser(quelltext);
    leser.setNamespaceProcessing(true);
    while (!leser.atEnd()) {
        switch (leser.readNext()) {
            case QXmlStreamReader::DTD:
                if (!leser.entityDeclarations().isEmpty()) return std::nullopt;
                break;
            case QXmlStreamReader::EntityReference:
                return std::nullopt;
            case QXmlStreamReader::StartElement: {
                const QString ns = leser.namespaceUri().toString();
                auto it = nsIndex.constFind(ns);
                if (it == nsIndex.constEnd()) {
                    it = nsIndex.insert(ns, static_cast<int>(d.namensraeume.size()));
                    d.namensraeume.append(ns);
                }
                Element e;
                e.ns = *it;
                e.lokal = leser.name().toString();
                e.textVon = static_cast<int>(d.zeichen.size());
                offen.append(static_cast<int>(d.elemente.size()));
                d.elemente.append(e);
                break;
            }
            case QXmlStreamReader::EndElement: {
                if (offen.isEmpty()) return std::nullopt;
                Element& e = d.elemente[offen.takeLast()];
                e.ende = static_cast<int>(d.elemente.size());
                e.textBis = static_cast<int>(d.zeichen.size());
                break;
            }
            case QXmlStreamReader::Characters:
                if (!offen.isEmpty()) d.zeichen += leser.text();
                break;
            default:
                break;
        }
        // Indices are int; a document this large is no invoice.
        if (d.zeichen.size() > std::numeric_limits<int>::max() / 2 ||
            d.elemente.size() > std::numeric_limits<int>::max() / 2) {
            return std::nullopt;
        }
    }
    if (leser.hasError() || d.elemente.isEmpty() || !offen.isEmpty()) return std::nullopt;
    return d;
}

GeleseneRechnung parseCii(const XmlDokument& dokument) {
    GeleseneRechnung r;
    const Leser l(dokument);
    const El wurzel = l.wurzel();

    const El kopf = l.erstes(wurzel, nsRsm, "ExchangedDocument");
    r.nummer = l.text(kopf, {{nsRam, "ID"}});
    r.typCode = l.text(kopf, {{nsRam, "TypeCode"}});
    r.datum = ciiDatum(l.text(kopf, {{nsRam, "IssueDateTime"}, {nsUdt, "DateTimeString"}}));

    const El vorgang = l.erstes(wurzel, nsRsm, "SupplyChainTradeTransaction");
    if (vorgang == keins) return r;

    const El vereinbarung = l.erstes(vorgang, nsRam, "ApplicableHeaderTradeAgreement");
    r.kaeuferReferenz = l.text(vereinbarung, {{nsRam, "BuyerReference"}});
    const El verkaeufer = l.erstes(vereinbarung, nsRam, "SellerTradeParty");
    r.verkaeuferName = l.text(verkaeufer, {{nsRam, "Name"}});
    r.verkaeuferSteuerId = l.text(verkaeufer, {{nsRam, "SpecifiedTaxRegistration"}, {nsRam, "ID"}});
    r.verkaeuferLand = l.text(verkaeufer, {{nsRam, "PostalTradeAddress"}, {nsRam, "CountryID"}});
    const El kaeufer = l.erstes(vereinbarung, nsRam, "BuyerTradeParty");
    r.kaeuferName = l.text(kaeufer, {{nsRam, "Name"}});
    r.kaeuferSteuerId = l.text(kaeufer, {{nsRam, "SpecifiedTaxRegistration"}, {nsRam, "ID"}});

    r.lieferdatum = ciiDatum(l.text(vorgang, {{nsRam, "ApplicableHeaderTradeDelivery"},
                                              {nsRam, "ActualDeliverySupplyChainEvent"},
                                              {nsRam, "OccurrenceDateTime"},
                                              {nsUdt, "DateTimeString"}}));

    const El abrechnung = l.erstes(vorgang, nsRam, "ApplicableHeaderTradeSettlement");
    if (abrechnung != keins) {
        r.waehrung = l.text(abrechnung, {{nsRam, "InvoiceCurrencyCode"}});
        const auto zeitraeume = l.direkteKinder(abrechnung, nsRam, "BillingSpecifiedPeriod");
        if (!zeitraeume.isEmpty()) {
            const El z = zeitraeume.first();
            r.zeitraumVon =
                ciiDatum(l.text(z, {{nsRam, "StartDateTime"}, {nsUdt, "DateTimeString"}}));
            r.zeitraumBis =
                ciiDatum(l.text(z, {{nsRam, "EndDateTime"}, {nsUdt, "DateTimeString"}}));
        }
        for (const El steuer : l.direkteKinder(abrechnung, nsRam, "ApplicableTradeTax")) {
            r.steuergruppen.append(ciiGruppe(l, steuer));
        }
        const El summen =
            l.erstes(abrechnung, nsRam, "SpecifiedTradeSettlementHeaderMonetarySummation");
        r.summePositionen = cent(l.text(summen, {{nsRam, "LineTotalAmount"}}));
        r.netto = cent(l.text(summen, {{nsRam, "TaxBasisTotalAmount"}}));
        r.ust = cent(l.text(summen, {{nsRam, "TaxTotalAmount"}}));
        r.brutto = cent(l.text(summen, {{nsRam, "GrandTotalAmount"}}));
        r.rundung = cent(l.text(summen, {{nsRam, "RoundingAmount"}}));
        r.vorausbezahlt = cent(l.text(summen, {{nsRam, "TotalPrepaidAmount"}}));
        r.zahlbetrag = cent(l.text(summen, {{nsRam, "DuePayableAmount"}}));
    }

    for (const El zeile : l.direkteKinder(vorgang, nsRam, "IncludedSupplyChainTradeLineItem")) {
        const El abrechnungZeile = l.erstes(zeile, nsRam, "SpecifiedLineTradeSettlement");
        Position p{.netto = cent(l.text(abrechnungZeile,
                                        {{nsRam, "SpecifiedTradeSettlementLineMonetarySummation"},
                                         {nsRam, "LineTotalAmount"}}))};
        const auto zeitraeumeZeile =
            l.direkteKinder(abrechnungZeile, nsRam, "BillingSpecifiedPeriod");
        if (!zeitraeumeZeile.isEmpty()) {
            const El z = zeitraeumeZeile.first();
            p.zeitraumVon =
                ciiDatum(l.text(z, {{nsRam, "StartDateTime"}, {nsUdt, "DateTimeString"}}));
            p.zeitraumBis =
                ciiDatum(l.text(z, {{nsRam, "EndDateTime"}, {nsUdt, "DateTimeString"}}));
        }
        r.positionen.append(p);
    }
    return r;
}

GeleseneRechnung parseUbl(const XmlDokument& dokument) {
    GeleseneRechnung r;
    const Leser l(dokument);
    const El wurzel = l.wurzel();

    r.nummer = l.text(wurzel, {{nsCbc, "ID"}});
    r.datum = l.text(wurzel, {{nsCbc, "IssueDate"}});
    r.typCode = l.text(wurzel, {{nsCbc, "InvoiceTypeCode"}});
    if (!r.typCode) r.typCode = l.text(wurzel, {{nsCbc, "CreditNoteTypeCode"}});
    r.waehrung = l.text(wurzel, {{nsCbc, "DocumentCurrencyCode"}});
    r.kaeuferReferenz = l.text(wurzel, {{nsCbc, "BuyerReference"}});
    r.lieferdatum = l.text(wurzel, {{nsCac, "Delivery"}, {nsCbc, "ActualDeliveryDate"}});
    const auto zeitraeume = l.direkteKinder(wurzel, nsCac, "InvoicePeriod");
    if (!zeitraeume.isEmpty()) {
        r.zeitraumVon = l.text(zeitraeume.first(), {{nsCbc, "StartDate"}});
        r.zeitraumBis = l.text(zeitraeume.first(), {{nsCbc, "EndDate"}});
    }

    const El verkaeufer = l.pfad(wurzel, {{nsCac, "AccountingSupplierParty"}, {nsCac, "Party"}});
    r.verkaeuferName =
        l.text(verkaeufer, {{nsCac, "PartyLegalEntity"}, {nsCbc, "RegistrationName"}});
    r.verkaeuferSteuerId = l.text(verkaeufer, {{nsCac, "PartyTaxScheme"}, {nsCbc, "CompanyID"}});
    r.verkaeuferLand = l.text(
        verkaeufer, {{nsCac, "PostalAddress"}, {nsCac, "Country"}, {nsCbc, "IdentificationCode"}});
    const El kaeufer = l.pfad(wurzel, {{nsCac, "AccountingCustomerParty"}, {nsCac, "Party"}});
    r.kaeuferName = l.text(kaeufer, {{nsCac, "PartyLegalEntity"}, {nsCbc, "RegistrationName"}});
    r.kaeuferSteuerId = l.text(kaeufer, {{nsCac, "PartyTaxScheme"}, {nsCbc, "CompanyID"}});

    const El summen = l.erstes(wurzel, nsCac, "LegalMonetaryTotal");
    r.summePositionen = cent(l.text(summen, {{nsCbc, "LineExtensionAmount"}}));
    r.netto = cent(l.text(summen, {{nsCbc, "TaxExclusiveAmount"}}));
    r.brutto = cent(l.text(summen, {{nsCbc, "TaxInclusiveAmount"}}));
    r.vorausbezahlt = cent(l.text(summen, {{nsCbc, "PrepaidAmount"}}));
    r.rundung = cent(l.text(summen, {{nsCbc, "PayableRoundingAmount"}}));
    r.zahlbetrag = cent(l.text(summen, {{nsCbc, "PayableAmount"}}));

    const El steuer = l.erstes(wurzel, nsCac, "TaxTotal");
    r.ust = cent(l.text(steuer, {{nsCbc, "TaxAmount"}}));
    for (const El teil : l.direkteKinder(steuer, nsCac, "TaxSubtotal")) {
        r.steuergruppen.append(ublGruppe(l, teil));
    }

    for (const char* art : {"InvoiceLine", "CreditNoteLine"}) {
        for (const El zeile : l.direkteKinder(wurzel, nsCac, art)) {
            Position p{.netto = cent(l.text(zeile, {{nsCbc, "LineExtensionAmount"}}))};
            // Only the line's own period: a sub-line's period further down is not the line's.
            const auto zeitraeumeZeile = l.direkteKinder(zeile, nsCac, "InvoicePeriod");
            if (!zeitraeumeZeile.isEmpty()) {
                p.zeitraumVon = l.text(zeitraeumeZeile.first(), {{nsCbc, "StartDate"}});
                p.zeitraumBis = l.text(zeitraeumeZeile.first(), {{nsCbc, "EndDate"}});
            }
            r.positionen.append(p);
        }
    }
    return r;
}

}  // namespace pruefkern
