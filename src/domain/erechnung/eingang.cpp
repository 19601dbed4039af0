// Classifying a file, finding the invoice XML inside a PDF, and the result.
#include "domain/erechnung/eingang.h"

#include <zlib.h>

#include <algorithm>
#include <utility>

namespace eingang {

namespace {

using pruefkern::Ampel;
using pruefkern::Befund;
using pruefkern::Sev;

// ---- Fixed findings ----------------------------------------------------------

const Befund& keineERechnung() {
    static const Befund b{
        Sev::hinweis, QStringLiteral("KEINE-ERECHNUNG"),
        QStringLiteral(
            "Ein normales PDF ohne eingebettete Daten – keine E-Rechnung nach § 14 UStG. "
            "Das ist derzeit oft zulässig: bis Ende 2026 mit deiner Zustimmung, 2027 noch "
            "bei Ausstellern bis 800.000 € Vorjahresumsatz, bei Kleinbeträgen bis 250 € "
            "dauerhaft. Ab 2028 gilt die Pflicht für alle inländischen B2B-Umsätze. Prüfe "
            "die Pflichtangaben selbst und bewahre die Datei acht Jahre auf."),
        QStringLiteral("§ 14 Abs. 1, § 27 Abs. 38 UStG, § 33 UStDV")};
    return b;
}

const Befund& unlesbar() {
    static const Befund b{Sev::fehler, QStringLiteral("FORMAT"),
                          QStringLiteral("Die Datei ist weder ein PDF noch eine lesbare XML-Datei. "
                                         "Bitte die Originaldatei des Absenders verwenden."),
                          QString()};
    return b;
}

const Befund& fremdesXml() {
    static const Befund b{Sev::fehler, QStringLiteral("FORMAT"),
                          QStringLiteral("XML erkannt, aber kein E-Rechnungs-Format nach EN 16931 "
                                         "(weder UBL noch CII)."),
                          QString()};
    return b;
}

// ---- Inflating ---------------------------------------------------------------

// An invoice XML is a few hundred kilobytes at most; a stream that inflates
// beyond this is no invoice, however it was made.
constexpr qsizetype maxEntpackt = 32 * 1024 * 1024;
// Streams longer than this are not looked at.
constexpr qsizetype maxStrom = 4000000;
// Inflated XML needs more than this many bytes to count.
constexpr qsizetype minEntpackt = 41;

// What all inflate attempts of one PDF may consume and produce together. Real
// PDFs have disjoint streams, so they stay far below it; a file crafted with
// many overlapping "stream" tokens or many deflate bombs runs into it and then
// counts as holding no invoice, instead of taking quadratic time.
struct Budget {
    qint64 eingabe;
    qint64 ausgabe;
    bool erschoepft() const { return eingabe <= 0 || ausgabe <= 0; }
};

enum class Format { zlib, roh };

std::optional<QByteArray> inflate(QByteArrayView daten, Format format, Budget& budget) {
    z_stream z{};
    if (inflateInit2(&z, format == Format::zlib ? 15 : -15) != Z_OK) return std::nullopt;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(daten.data()));
    z.avail_in = static_cast<uInt>(daten.size());
    QByteArray aus;
    int rc = Z_OK;
    bool ok = false;
    while (true) {
        const qsizetype alt = aus.size();
        const qsizetype stueck = std::min<qsizetype>(64 * 1024, maxEntpackt + 1 - alt);
        if (stueck <= 0) break;  // beyond the cap
        aus.resize(alt + stueck);
        z.next_out = reinterpret_cast<Bytef*>(aus.data() + alt);
        z.avail_out = static_cast<uInt>(stueck);
        rc = ::inflate(&z, Z_NO_FLUSH);
        aus.resize(alt + stueck - z.avail_out);
        if (rc == Z_STREAM_END) {
            ok = aus.size() <= maxEntpackt;
            break;
        }
        if (rc != Z_OK) break;  // corrupt, or input ended before the stream did
        if (static_cast<qint64>(z.total_out) > budget.ausgabe) break;
    }
    budget.eingabe -= static_cast<qint64>(z.total_in);
    budget.ausgabe -= static_cast<qint64>(z.total_out);
    inflateEnd(&z);
    if (!ok) return std::nullopt;
    return aus;
}

// zlib first, raw deflate when that fails.
std::optional<QByteArray> entpacke(QByteArrayView daten, Budget& budget) {
    if (auto aus = inflate(daten, Format::zlib, budget)) return aus;
    if (budget.erschoepft()) return std::nullopt;
    return inflate(daten, Format::roh, budget);
}

// ---- Searching the PDF as text -------------------------------------------------

bool istLeer(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool istTrimmbar(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool istBuchstabe(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Octal escapes of a PDF string ("\137" is "_"); other escapes stay as they are.
QString pdfNameEntschluesseln(const QString& roh) {
    QString aus;
    aus.reserve(roh.size());
    for (qsizetype i = 0; i < roh.size(); ++i) {
        const QChar c = roh.at(i);
        if (c == QLatin1Char('\\')) {
            int wert = 0;
            qsizetype j = i + 1;
            while (j < roh.size() && j < i + 4 && roh.at(j) >= QLatin1Char('0') &&
                   roh.at(j) <= QLatin1Char('7')) {
                wert = wert * 8 + (roh.at(j).unicode() - '0');
                ++j;
            }
            if (j > i + 1) {
                aus.append(QChar(wert));
                i = j - 1;
                continue;
            }
        }
        aus.append(c);
    }
    return aus;
}

// The attachment name: every `/F (...)` or `/UF (...)` string in file order;
// of the names ending in ".xml" a known e-invoice name wins, else the first.
std::optional<QString> anhangNameSuchen(QByteArrayView pdf) {
    static const QStringList bevorzugt = {
        QStringLiteral("factur-x.xml"), QStringLiteral("zugferd-invoice.xml"),
        QStringLiteral("xrechnung.xml"), QStringLiteral("order-x.xml")};
    std::optional<QString> erster;
    const qsizetype n = pdf.size();
    qsizetype schliessend = -1;  // the first ')' at or after the current string start
    qsizetype i = 0;
    while ((i = pdf.indexOf('/', i)) >= 0) {
        qsizetype j = i + 1;
        if (j < n && pdf[j] == 'U') ++j;
        if (j >= n || pdf[j] != 'F') {
            ++i;
            continue;
        }
        ++j;
        while (j < n && istLeer(pdf[j])) ++j;
        if (j >= n || pdf[j] != '(') {
            ++i;
            continue;
        }
        // Cached from an earlier attempt while still ahead of this string.
        if (schliessend <= j) schliessend = pdf.indexOf(')', j + 1);
        if (schliessend < 0) break;  // no string can close any more
        const QString name =
            pdfNameEntschluesseln(QString::fromLatin1(pdf.sliced(j + 1, schliessend - j - 1)))
                .toLower();
        i = schliessend + 1;
        if (!name.endsWith(QStringLiteral(".xml"))) continue;
        if (bevorzugt.contains(name)) return name;
        if (!erster) erster = name;
    }
    return erster;
}

// Does `<prefix:Invoice` followed by white space or '>' start at position i?
// Returns the end of the match or -1.
qsizetype invoiceMarkeBei(QByteArrayView t, qsizetype i) {
    const qsizetype n = t.size();
    if (t[i] != '<') return -1;
    qsizetype j = i + 1;
    qsizetype k = j;
    while (k < n && istBuchstabe(t[k])) ++k;
    if (k > j && k < n && t[k] == ':') j = k + 1;
    if (!t.sliced(j).startsWith("Invoice")) return -1;
    j += 7;
    if (j < n && (istLeer(t[j]) || t[j] == '>')) return j + 1;
    return -1;
}

bool hatInvoiceMarke(QByteArrayView t) {
    if (t.contains("CrossIndustryInvoice")) return true;
    for (qsizetype i = t.indexOf('<'); i >= 0; i = t.indexOf('<', i + 1)) {
        if (invoiceMarkeBei(t, i) >= 0) return true;
    }
    return false;
}

// The search below asks, for data starts that only grow, "where is the next X
// at or after here?". Each of these helpers keeps its last answer while it is
// still ahead of the asked position, so one pass over the candidates looks at
// every byte of the file a constant number of times, and nothing is stored per
// occurrence: a file of millions of tokens costs no memory beyond itself.

// Next occurrence of a fixed text at or after a position.
class NaechsterText {
public:
    NaechsterText(QByteArrayView t, QByteArrayView muster) : t_(t), muster_(muster) {}
    qsizetype ab(qsizetype von) {
        if (stelle_ == -2 || (stelle_ >= 0 && stelle_ < von)) stelle_ = t_.indexOf(muster_, von);
        return stelle_;  // -1 once nothing follows
    }

private:
    QByteArrayView t_;
    QByteArrayView muster_;
    qsizetype stelle_ = -2;
};

// Next Invoice mark starting at or after a position, with its end.
class NaechsteInvoiceMarke {
public:
    explicit NaechsteInvoiceMarke(QByteArrayView t) : t_(t) {}
    std::pair<qsizetype, qsizetype> ab(qsizetype von) {
        if (anfang_ == -2 || (anfang_ >= 0 && anfang_ < von)) {
            anfang_ = -1;
            for (qsizetype i = t_.indexOf('<', von); i >= 0; i = t_.indexOf('<', i + 1)) {
                ende_ = invoiceMarkeBei(t_, i);
                if (ende_ >= 0) {
                    anfang_ = i;
                    break;
                }
            }
        }
        return {anfang_, ende_};
    }

private:
    QByteArrayView t_;
    qsizetype anfang_ = -2;
    qsizetype ende_ = -1;
};

// Does a byte range hold an invoice mark? Asked for growing range starts.
class Marken {
public:
    explicit Marken(QByteArrayView pdf) : cii_(pdf, "CrossIndustryInvoice"), invoice_(pdf) {}
    bool in(qsizetype von, qsizetype bis) {
        const qsizetype c = cii_.ab(von);
        if (c >= 0 && c + 20 <= bis) return true;
        // Marks cannot overlap (each holds one '<'), so the first one that
        // starts in the range is the one that ends first.
        const auto [anfang, ende] = invoice_.ab(von);
        return anfang >= 0 && ende <= bis;
    }

private:
    NaechsterText cii_;
    NaechsteInvoiceMarke invoice_;
};

// Does the window [von, bis) hold a marker of an embedded file? Asked for
// growing `bis`; remembers per marker the last occurrence that ends by `bis`.
class Fenster {
public:
    explicit Fenster(QByteArrayView pdf) : pdf_(pdf) {}
    bool enthaeltMarker(qsizetype von, qsizetype bis) {
        bool gefunden = false;
        for (Marker& m : marker_) {
            if (m.naechste == -2) m.naechste = pdf_.indexOf(m.text, 0);
            while (m.naechste >= 0 && m.naechste + m.text.size() <= bis) {
                m.letzte = m.naechste;
                m.naechste = pdf_.indexOf(m.text, m.naechste + 1);
            }
            gefunden = gefunden || (m.letzte >= 0 && m.letzte >= von);
        }
        return gefunden;
    }

private:
    struct Marker {
        QByteArrayView text;
        qsizetype letzte = -1;
        qsizetype naechste = -2;
    };
    QByteArrayView pdf_;
    Marker marker_[3] = {{"/EmbeddedFile"}, {"text#2Fxml"}, {"/XML"}};
};

struct Kandidat {
    qsizetype anfang;
    qsizetype ende;  // the "endstream" that closes it
    bool erstklassig;
};

// The candidate streams in file order: every "stream" keyword (not the end of
// "endstream") with a closing "endstream" no more than 4,000,000 bytes on.
class Kandidaten {
public:
    explicit Kandidaten(QByteArrayView pdf)
        : pdf_(pdf), endstream_(pdf, "endstream"), fenster_(pdf) {}

    std::optional<Kandidat> naechster() {
        const qsizetype n = pdf_.size();
        while (suche_ >= 0) {
            const qsizetype i = pdf_.indexOf("stream", suche_);
            if (i < 0) break;
            suche_ = i + 6;
            qsizetype anfang = i + 6;
            if (anfang < n && pdf_[anfang] == '\r') ++anfang;
            if (anfang < n && pdf_[anfang] == '\n') ++anfang;
            if (i >= 3 && pdf_.sliced(i - 3, 3) == "end") continue;
            const qsizetype ende = endstream_.ab(anfang);
            if (ende < 0) break;  // no later stream can close either
            if (ende - anfang > maxStrom) continue;
            return Kandidat{anfang, ende,
                            fenster_.enthaeltMarker(std::max<qsizetype>(0, i - 400), i)};
        }
        suche_ = -1;
        return std::nullopt;
    }

private:
    QByteArrayView pdf_;
    qsizetype suche_ = 0;
    NaechsterText endstream_;
    Fenster fenster_;
};

struct PdfFund {
    std::optional<QByteArray> xml;
    std::optional<QString> name;
};

PdfFund xmlAusPdf(const QByteArray& datei) {
    const QByteArrayView pdf(datei);
    const QString name = anhangNameSuchen(pdf).value_or(QStringLiteral("eingebettete XML"));
    Budget budget{4 * static_cast<qint64>(pdf.size()) + 16 * 1024 * 1024, 256 * 1024 * 1024};

    // First every stream whose dictionary names an embedded file or XML, then
    // all others; each pass in file order.
    for (bool erstklassig : {true, false}) {
        Kandidaten kandidaten(pdf);
        Marken marken(pdf);
        qsizetype letztesEnde = -1;
        qsizetype getrimmt = -1;
        while (const std::optional<Kandidat> k = kandidaten.naechster()) {
            if (k->erstklassig != erstklassig) continue;
            // Trailing white space before "endstream" belongs to no stream.
            if (k->ende != letztesEnde) {
                letztesEnde = k->ende;
                getrimmt = k->ende;
                while (getrimmt > 0 && istTrimmbar(pdf[getrimmt - 1])) --getrimmt;
            }
            if (getrimmt <= k->anfang) continue;
            const QByteArrayView daten = pdf.sliced(k->anfang, getrimmt - k->anfang);
            // ASCII bytes read the same in UTF-8 whatever surrounds them, so the
            // marks can be looked for in the bytes themselves.
            if (daten.first(std::min<qsizetype>(200, daten.size())).contains("<?xml") &&
                marken.in(k->anfang, getrimmt)) {
                return {daten.toByteArray(), name};
            }
            if (budget.erschoepft()) continue;  // raw XML can still be found cheaply
            const auto aus = entpacke(daten, budget);
            if (!aus || aus->size() < minEntpackt) continue;
            if (aus->contains("<?xml") && hatInvoiceMarke(*aus)) return {*aus, name};
        }
    }
    return {};
}

// ---- The result ----------------------------------------------------------------

Eingangsergebnis ohneRechnung(Quelle quelle, Ampel ampel, const QByteArray& bytes,
                              const QString& name, const Befund& befund) {
    Eingangsergebnis e;
    e.quelle = quelle;
    e.ampel = ampel;
    e.name = name;
    e.bytes = bytes;
    e.befunde = {befund};
    return e;
}

}  // namespace

QString name(Quelle wert) {
    switch (wert) {
        case Quelle::xmlUbl:
            return QStringLiteral("xmlUbl");
        case Quelle::xmlCii:
            return QStringLiteral("xmlCii");
        case Quelle::pdfZugferd:
            return QStringLiteral("pdfZugferd");
        case Quelle::pdfOhne:
            return QStringLiteral("pdfOhne");
        case Quelle::unbekannt:
            return QStringLiteral("unbekannt");
    }
    return {};
}

template <>
std::optional<Quelle> vonName<Quelle>(const QString& text) {
    for (Quelle q :
         {Quelle::xmlUbl, Quelle::xmlCii, Quelle::pdfZugferd, Quelle::pdfOhne, Quelle::unbekannt}) {
        if (name(q) == text) return q;
    }
    return std::nullopt;
}

QString label(Quelle wert) {
    switch (wert) {
        case Quelle::xmlUbl:
            return QStringLiteral("XRechnung (UBL-XML)");
        case Quelle::xmlCii:
            return QStringLiteral("E-Rechnung (CII-XML)");
        case Quelle::pdfZugferd:
            return QStringLiteral("ZUGFeRD-PDF (XML eingebettet)");
        case Quelle::pdfOhne:
            return QStringLiteral("PDF ohne E-Rechnung");
        case Quelle::unbekannt:
            return QStringLiteral("unbekanntes Format");
    }
    return {};
}

QString Eingangsergebnis::klartext() const {
    switch (quelle) {
        case Quelle::pdfOhne:
            return QStringLiteral("PDF – keine E-Rechnung");
        case Quelle::unbekannt:
            return QStringLiteral("Format nicht erkannt");
        default:
            break;
    }
    if (!rechnung) return label(quelle);
    QString text = rechnung->nummer.value_or(QStringLiteral("(ohne Nummer)"));
    const std::optional<qint64> betrag =
        rechnung->zahlbetrag ? rechnung->zahlbetrag : rechnung->brutto;
    if (betrag) {
        text += QStringLiteral(" · ") +
                QString::number(static_cast<double>(*betrag) / 100.0, 'f', 2) + QLatin1Char(' ') +
                rechnung->waehrung.value_or(QString());
    }
    return text.trimmed();
}

Eingangsergebnis liesEingang(const QByteArray& bytes, const QString& name) {
    const bool istPdf = bytes.startsWith("%PDF-");
    QByteArray xml = bytes;
    std::optional<QString> anhang;
    if (istPdf) {
        PdfFund fund = xmlAusPdf(bytes);
        if (!fund.xml) {
            return ohneRechnung(Quelle::pdfOhne, Ampel::amber, bytes, name, keineERechnung());
        }
        xml = *fund.xml;
        anhang = fund.name;
    }

    const std::optional<pruefkern::XmlDokument> dokument = pruefkern::XmlDokument::lies(xml);
    if (!dokument) return ohneRechnung(Quelle::unbekannt, Ampel::rot, bytes, name, unlesbar());

    const QString ns = dokument->namensraum(0);
    const QString lokal = dokument->elemente.first().lokal.toLower();
    Eingangsergebnis e;
    if (ns.contains(QStringLiteral("Invoice-2")) || ns.contains(QStringLiteral("CreditNote-2")) ||
        lokal == QStringLiteral("creditnote") || lokal == QStringLiteral("invoice")) {
        e.rechnung = pruefkern::parseUbl(*dokument);
        e.quelle = Quelle::xmlUbl;
    } else if (lokal == QStringLiteral("crossindustryinvoice")) {
        e.rechnung = pruefkern::parseCii(*dokument);
        e.quelle = Quelle::xmlCii;
    } else {
        return ohneRechnung(Quelle::unbekannt, Ampel::rot, bytes, name, fremdesXml());
    }
    if (istPdf) {
        e.quelle = Quelle::pdfZugferd;
        e.anhangName = anhang;
    }
    e.befunde = pruefkern::pflicht14(*e.rechnung) + pruefkern::rechenpruefung(*e.rechnung) +
                pruefkern::b2gPruefung(*e.rechnung) + pruefkern::steuerfallPruefung(*e.rechnung);
    e.ampel = pruefkern::ampelAus(e.befunde);
    e.name = name;
    e.bytes = bytes;
    return e;
}

}  // namespace eingang
