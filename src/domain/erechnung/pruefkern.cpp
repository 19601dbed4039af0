// Reading CII and UBL into the flat record the checks work on.
#include "domain/erechnung/pruefkern.h"

#include <expat.h>

#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <utility>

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
        // Numbers looked up by hash: a document with thousands of namespaces
        // costs no more per question than one with three.
        const int nsIndex = d_.namensraumNummer(ns);
        const int lokal = d_.lokalNummer(QLatin1StringView(name));
        if (nsIndex < 0 || lokal < 0) return keins;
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
        const int nsIndex = d_.namensraumNummer(ns);
        const int lokal = d_.lokalNummer(QLatin1StringView(name));
        if (nsIndex < 0 || lokal < 0) return kinder;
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

// The party's VAT id (BT-31, BT-48): the tax registration under the scheme
// "VAT"; a tax number stands under another scheme.
std::optional<QString> ublUstId(const Leser& l, El partei) {
    for (const El schema : l.direkteKinder(partei, nsCac, "PartyTaxScheme")) {
        if (l.text(schema, {{nsCac, "TaxScheme"}, {nsCbc, "ID"}}) == QStringLiteral("VAT"))
            return l.text(schema, {{nsCbc, "CompanyID"}});
    }
    return std::nullopt;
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
    return QString::fromUtf8(QByteArrayView(zeichen).sliced(e.textVon, e.textBis - e.textVon));
}

namespace {

// Expat's own memory, counted per parse: its tables of element and attribute
// names and prefixes grow with what a document declares, so they get a budget;
// beyond it an allocation fails and Expat ends the parse with an error.
struct Speicherkonto {
    qsizetype belegt = 0;
};
thread_local Speicherkonto* konto = nullptr;

// Each block carries its size in front, so freeing and growing can account for it.
constexpr size_t kopf = alignof(std::max_align_t);

void* zaehlendesMalloc(size_t groesse) {
    if (!konto || konto->belegt + static_cast<qsizetype>(groesse) > XmlGrenzen::parserSpeicher)
        return nullptr;
    auto* block = static_cast<char*>(std::malloc(groesse + kopf));
    if (!block) return nullptr;
    std::memcpy(block, &groesse, sizeof groesse);
    konto->belegt += static_cast<qsizetype>(groesse);
    return block + kopf;
}

void zaehlendesFree(void* zeiger) {
    if (!zeiger) return;
    char* block = static_cast<char*>(zeiger) - kopf;
    size_t groesse = 0;
    std::memcpy(&groesse, block, sizeof groesse);
    if (konto) konto->belegt -= static_cast<qsizetype>(groesse);
    std::free(block);
}

void* zaehlendesRealloc(void* zeiger, size_t groesse) {
    if (!zeiger) return zaehlendesMalloc(groesse);
    char* block = static_cast<char*>(zeiger) - kopf;
    size_t alt = 0;
    std::memcpy(&alt, block, sizeof alt);
    const qsizetype mehr = static_cast<qsizetype>(groesse) - static_cast<qsizetype>(alt);
    if (!konto || konto->belegt + mehr > XmlGrenzen::parserSpeicher) return nullptr;
    auto* neu = static_cast<char*>(std::realloc(block, groesse + kopf));
    if (!neu) return nullptr;
    std::memcpy(neu, &groesse, sizeof groesse);
    konto->belegt += mehr;
    return neu + kopf;
}

const XML_Memory_Handling_Suite zaehlenderSpeicher{zaehlendesMalloc, zaehlendesRealloc,
                                                   zaehlendesFree};

// Separates a namespace URI from the local name in the names Expat reports.
// It cannot occur in either: XML 1.0 allows no U+0001 in a document at all.
constexpr char nsTrenner = '\x01';

// The bytes Expat gets: UTF-8 without byte-order mark. UTF-16 behind its mark
// is converted; malformed UTF-8 gets its bad sequences replaced, as Qt does.
QByteArray alsUtf8(const QByteArray& bytes) {
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE
                                                          : QStringDecoder::Utf16BE);
        return QString(utf16.decode(QByteArrayView(bytes).sliced(2))).toUtf8();
    }
    const QByteArrayView rest =
        bytes.startsWith("\xEF\xBB\xBF") ? QByteArrayView(bytes).sliced(3) : QByteArrayView(bytes);
    if (rest.isValidUtf8()) {
        return rest.size() == bytes.size() ? bytes : rest.toByteArray();
    }
    return QString::fromUtf8(rest).toUtf8();
}

// Whether no tag of the document carries more than `grenze` attributes. Expat
// reads all attributes of a tag before it reports the tag, and its cost per
// attribute grows with their number, so one tag of a million attributes has to
// be refused before Expat sees it. Counts the '=' outside quoted values in
// every tag; comments, CDATA sections, processing instructions and the doctype
// are passed over. Linear, and only a guard: Expat still checks everything.
bool attributeHoechstens(QByteArrayView t, int grenze) {
    const qsizetype n = t.size();
    qsizetype i = 0;
    const auto ueberspringe = [&](QByteArrayView ende) {
        const qsizetype e = t.indexOf(ende, i);
        i = e < 0 ? n : e + ende.size();
    };
    while ((i = t.indexOf('<', i)) >= 0) {
        const QByteArrayView rest = t.sliced(i);
        if (rest.startsWith("<!--")) {
            ueberspringe("-->");
            continue;
        }
        if (rest.startsWith("<![CDATA[")) {
            ueberspringe("]]>");
            continue;
        }
        if (rest.startsWith("<?")) {
            ueberspringe("?>");
            continue;
        }
        const bool doctype = rest.startsWith("<!");
        int gleich = 0;
        int klammern = 0;
        for (++i; i < n; ++i) {
            const char c = t[i];
            if (c == '"' || c == '\'') {
                const qsizetype zu = t.indexOf(c, i + 1);
                if (zu < 0) return true;  // not well-formed; Expat will say so
                i = zu;
            } else if (c == '=' && !doctype) {
                if (++gleich > grenze) return false;
            } else if (c == '[' && doctype) {
                ++klammern;
            } else if (c == ']' && doctype) {
                --klammern;
            } else if (c == '>' && klammern <= 0) {
                break;
            }
        }
        if (i >= n) return true;
        ++i;
    }
    return true;
}

}  // namespace

// Builds the flat element list from Expat's callbacks and stops the parse as
// soon as a limit is passed or something unsafe turns up.
class XmlAufbau {
public:
    explicit XmlAufbau(XML_Parser parser) : parser_(parser) {}

    std::optional<XmlDokument> lies(const QByteArray& utf8) {
        XML_SetUserData(parser_, this);
        XML_SetElementHandler(parser_, &XmlAufbau::anfang, &XmlAufbau::ende);
        XML_SetCharacterDataHandler(parser_, &XmlAufbau::zeichen);
        XML_SetStartNamespaceDeclHandler(parser_, &XmlAufbau::namensraum);
        XML_SetEntityDeclHandler(parser_, &XmlAufbau::entitaet);
        XML_SetSkippedEntityHandler(parser_, &XmlAufbau::uebergangen);
        XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
        d_.zeichen.reserve(utf8.size() / 4);
        if (XML_Parse(parser_, utf8.constData(), static_cast<int>(utf8.size()), XML_TRUE) !=
                XML_STATUS_OK ||
            abgebrochen_ || d_.elemente.isEmpty() || !offen_.isEmpty()) {
            return std::nullopt;
        }
        return std::move(d_);
    }

private:
    static XmlAufbau& von(void* daten) { return *static_cast<XmlAufbau*>(daten); }

    void abbrechen() {
        abgebrochen_ = true;
        XML_StopParser(parser_, XML_FALSE);
    }

    static void XMLCALL anfang(void* daten, const XML_Char* name, const XML_Char** attribute) {
        XmlAufbau& a = von(daten);
        if (a.abgebrochen_) return;
        // Each distinct attribute name costs Expat a table entry for the rest
        // of the parse; their number is bounded like that of element names.
        for (int k = 0; attribute[2 * k]; ++k) {
            if (k >= XmlGrenzen::attribute) return a.abbrechen();
            const char* attributName = attribute[2 * k];
            if (!a.attributNamen_.contains(
                    QByteArray::fromRawData(attributName, qstrlen(attributName)))) {
                if (a.attributNamen_.size() >= XmlGrenzen::namen) return a.abbrechen();
                a.attributNamen_.insert(QByteArray(attributName));
            }
        }
        if (a.offen_.size() >= XmlGrenzen::tiefe || a.d_.elemente.size() >= XmlGrenzen::elemente)
            return a.abbrechen();
        const auto nummern = a.nummernVon(name);
        if (!nummern) return a.abbrechen();
        XmlDokument::Element e;
        e.ns = nummern->first;
        e.lokal = nummern->second;
        e.textVon = static_cast<int>(a.d_.zeichen.size());
        a.offen_.append(static_cast<int>(a.d_.elemente.size()));
        a.d_.elemente.append(e);
    }

    static void XMLCALL ende(void* daten, const XML_Char*) {
        XmlAufbau& a = von(daten);
        if (a.abgebrochen_ || a.offen_.isEmpty()) return;
        XmlDokument::Element& e = a.d_.elemente[a.offen_.takeLast()];
        e.ende = static_cast<int>(a.d_.elemente.size());
        e.textBis = static_cast<int>(a.d_.zeichen.size());
    }

    static void XMLCALL zeichen(void* daten, const XML_Char* text, int laenge) {
        XmlAufbau& a = von(daten);
        if (a.abgebrochen_ || a.offen_.isEmpty()) return;
        a.d_.zeichen.append(text, laenge);
    }

    static void XMLCALL namensraum(void* daten, const XML_Char* praefix, const XML_Char* uri) {
        XmlAufbau& a = von(daten);
        if (a.abgebrochen_) return;
        a.praefixe_.insert(QByteArray(praefix ? praefix : ""));
        a.uris_.insert(QByteArray(uri ? uri : ""));
        if (a.praefixe_.size() > XmlGrenzen::namensraeume ||
            a.uris_.size() > XmlGrenzen::namensraeume)
            a.abbrechen();
    }

    static void XMLCALL entitaet(void* daten, const XML_Char*, int, const XML_Char*, int,
                                 const XML_Char*, const XML_Char*, const XML_Char*,
                                 const XML_Char*) {
        von(daten).abbrechen();
    }

    static void XMLCALL uebergangen(void* daten, const XML_Char*, int) { von(daten).abbrechen(); }

    // The numbers of an element's namespace and local name, each text stored
    // once; none beyond the limit of distinct names.
    std::optional<std::pair<int, int>> nummernVon(const char* name) {
        const QByteArray schluessel = QByteArray::fromRawData(name, qstrlen(name));
        if (const auto it = namen_.constFind(schluessel); it != namen_.constEnd()) return *it;
        if (namen_.size() >= XmlGrenzen::namen) return std::nullopt;
        const qsizetype trenner = schluessel.indexOf(nsTrenner);
        const QString uri = trenner < 0 ? QString() : QString::fromUtf8(schluessel.first(trenner));
        const QString lokal =
            QString::fromUtf8(trenner < 0 ? schluessel : schluessel.sliced(trenner + 1));
        const std::pair<int, int> nummern{nummer(uri, d_.namensraeume, d_.nsNummer_),
                                          nummer(lokal, d_.lokaleNamen, d_.lokalNummer_)};
        namen_.insert(QByteArray(name), nummern);
        return nummern;
    }

    static int nummer(const QString& text, QStringList& liste, QHash<QString, int>& index) {
        const auto it = index.constFind(text);
        if (it != index.constEnd()) return *it;
        const int n = static_cast<int>(liste.size());
        liste.append(text);
        index.insert(text, n);
        return n;
    }

    XML_Parser parser_;
    XmlDokument d_;
    QList<int> offen_;  // indices of the elements not yet closed
    QHash<QByteArray, std::pair<int, int>> namen_;
    QSet<QByteArray> attributNamen_;
    QSet<QByteArray> praefixe_;
    QSet<QByteArray> uris_;
    bool abgebrochen_ = false;
};

std::optional<XmlDokument> XmlDokument::lies(const QByteArray& bytes) {
    const QByteArray utf8 = alsUtf8(bytes);
    // Indices are int; a document this large is no invoice.
    if (utf8.size() > std::numeric_limits<int>::max() / 2) return std::nullopt;
    if (!attributeHoechstens(utf8, XmlGrenzen::attribute)) return std::nullopt;
    Speicherkonto eigenes;
    Speicherkonto* vorher = std::exchange(konto, &eigenes);
    // "UTF-8" overrides whatever encoding the document declares.
    XML_Parser parser = XML_ParserCreate_MM("UTF-8", &zaehlenderSpeicher, &nsTrenner);
    std::optional<XmlDokument> d;
    if (parser) {
        d = XmlAufbau(parser).lies(utf8);
        XML_ParserFree(parser);
    }
    konto = vorher;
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
    r.kaeuferLand = l.text(kaeufer, {{nsRam, "PostalTradeAddress"}, {nsRam, "CountryID"}});
    if (const auto kennungen = l.direkteKinder(verkaeufer, nsRam, "ID"); !kennungen.isEmpty())
        r.verkaeuferKennung = l.text(kennungen.first(), {});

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
                                         {nsRam, "LineTotalAmount"}})),
                   .kat = l.text(abrechnungZeile,
                                 {{nsRam, "ApplicableTradeTax"}, {nsRam, "CategoryCode"}}),
                   .satz = satz(l.text(abrechnungZeile, {{nsRam, "ApplicableTradeTax"},
                                                         {nsRam, "RateApplicablePercent"}}))};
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
    r.verkaeuferUstId = ublUstId(l, verkaeufer);
    r.kaeuferUstId = ublUstId(l, kaeufer);
    r.kaeuferLand = l.text(
        kaeufer, {{nsCac, "PostalAddress"}, {nsCac, "Country"}, {nsCbc, "IdentificationCode"}});
    r.verkaeuferKennung = l.text(verkaeufer, {{nsCac, "PartyIdentification"}, {nsCbc, "ID"}});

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
            Position p{
                .netto = cent(l.text(zeile, {{nsCbc, "LineExtensionAmount"}})),
                .kat = l.text(zeile,
                              {{nsCac, "Item"}, {nsCac, "ClassifiedTaxCategory"}, {nsCbc, "ID"}}),
                .satz = satz(l.text(
                    zeile,
                    {{nsCac, "Item"}, {nsCac, "ClassifiedTaxCategory"}, {nsCbc, "Percent"}}))};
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
