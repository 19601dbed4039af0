// Classifying a file, finding the invoice XML inside a PDF, and the result.
#include "domain/erechnung/eingang.h"

#include <zlib.h>

#include <QHash>
#include <QStringDecoder>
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

// ---- Decoding streams ---------------------------------------------------------

// An invoice XML is a few hundred kilobytes at most; a stream that decodes
// beyond this is no invoice, however it was made.
constexpr qsizetype maxEntpackt = 16 * 1024 * 1024;
// Streams longer than this are not looked at.
constexpr qsizetype maxStrom = 4000000;
// Inflated XML needs more than this many bytes to count.
constexpr qsizetype minEntpackt = 41;
// Filters applied one after the other (ASCII85, then Flate, then Flate again).
constexpr int maxFilterstufen = 4;
// Bytes inflated before the start must look like XML (or another Flate layer).
constexpr qsizetype anfangsprobe = 256;

// What all decoding attempts of one PDF may consume and produce together. Real
// PDFs have disjoint streams, so they stay far below it; a file crafted with
// many overlapping "stream" tokens or many deflate bombs runs into it and then
// counts as holding no invoice, instead of taking quadratic time.
struct Budget {
    qint64 eingabe;
    qint64 ausgabe;
    bool erschoepft() const { return eingabe <= 0 || ausgabe <= 0; }
};

bool istLeer(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool istTrimmbar(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool istBuchstabe(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool hatUtf16Bom(QByteArrayView t) { return t.startsWith("\xFF\xFE") || t.startsWith("\xFE\xFF"); }

// Does the text begin like an XML document: after an optional byte-order mark
// and white space, a '<' that opens a declaration, comment, doctype or element?
// An XML declaration is optional, so its absence proves nothing.
bool siehtWieXmlAus(QByteArrayView t) {
    if (t.startsWith("\xFF\xFE")) return t.size() >= 4 && t[2] == '<' && t[3] == '\0';
    if (t.startsWith("\xFE\xFF")) return t.size() >= 4 && t[2] == '\0' && t[3] == '<';
    qsizetype i = t.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < t.size() && istTrimmbar(t[i])) ++i;
    if (i + 1 >= t.size() || t[i] != '<') return false;
    const char c = t[i + 1];
    return c == '?' || c == '!' || c == '_' || istBuchstabe(c) ||
           static_cast<unsigned char>(c) >= 0x80;
}

// The two bytes a zlib stream starts with (deflate, checksum of the header).
bool istZlibKopf(QByteArrayView t) {
    if (t.size() < 2) return false;
    const auto cmf = static_cast<unsigned char>(t[0]);
    const auto flg = static_cast<unsigned char>(t[1]);
    return (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && (cmf * 256 + flg) % 31 == 0;
}

enum class Format { zlib, roh };

// One zlib state for all streams of a PDF: a file of a million tiny streams
// costs a reset each, not a fresh allocation.
class Entpacker {
public:
    Entpacker() { bereit_ = inflateInit2(&z_, 15) == Z_OK; }
    ~Entpacker() {
        if (bereit_) inflateEnd(&z_);
    }
    Entpacker(const Entpacker&) = delete;
    Entpacker& operator=(const Entpacker&) = delete;

    // Inflates a whole stream; none when it is corrupt, exceeds the cap or the
    // budget, or when its first bytes show it is neither XML nor another Flate
    // layer: page content, fonts, images and deflate bombs of one repeated
    // character are given up after a few hundred bytes.
    std::optional<QByteArray> inflate(QByteArrayView daten, Format format, Budget& budget) {
        if (!bereit_ || inflateReset2(&z_, format == Format::zlib ? 15 : -15) != Z_OK)
            return std::nullopt;
        if (format == Format::zlib && !istZlibKopf(daten)) return std::nullopt;
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(daten.data()));
        z_.avail_in = static_cast<uInt>(daten.size());
        QByteArray aus;
        bool ok = false;
        bool angeschaut = false;
        while (true) {
            const qsizetype alt = aus.size();
            const qsizetype stueck =
                std::min<qsizetype>(alt == 0 ? anfangsprobe : 64 * 1024, maxEntpackt + 1 - alt);
            if (stueck <= 0) break;  // beyond the cap
            aus.resize(alt + stueck);
            z_.next_out = reinterpret_cast<Bytef*>(aus.data() + alt);
            z_.avail_out = static_cast<uInt>(stueck);
            const int rc = ::inflate(&z_, Z_NO_FLUSH);
            aus.resize(alt + stueck - z_.avail_out);
            if (rc == Z_STREAM_END) {
                ok = aus.size() <= maxEntpackt;
                break;
            }
            if (rc != Z_OK) break;  // corrupt, or input ended before the stream did
            if (!angeschaut && aus.size() >= anfangsprobe) {
                angeschaut = true;
                if (!siehtWieXmlAus(aus) && !istZlibKopf(aus)) break;
            }
            if (static_cast<qint64>(z_.total_out) > budget.ausgabe) break;
        }
        budget.eingabe -= static_cast<qint64>(z_.total_in);
        budget.ausgabe -= static_cast<qint64>(z_.total_out);
        if (!ok) return std::nullopt;
        return aus;
    }

private:
    z_stream z_{};
    bool bereit_ = false;
};

int hexWert(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// ASCIIHexDecode: hex digit pairs, white space ignored, ended by '>'. None
// when anything else turns up, which is how other data is told apart.
std::optional<QByteArray> ausHex(QByteArrayView t) {
    QByteArray aus;
    aus.reserve(t.size() / 2 + 1);
    int hoch = -1;
    for (const char c : t) {
        if (istLeer(c)) continue;
        if (c == '>') {
            if (hoch >= 0) aus.append(static_cast<char>(hoch << 4));
            return aus;
        }
        const int w = hexWert(c);
        if (w < 0) return std::nullopt;
        if (hoch < 0) {
            hoch = w;
        } else {
            aus.append(static_cast<char>((hoch << 4) | w));
            hoch = -1;
        }
    }
    return std::nullopt;  // no end marker: not hex data
}

// ASCII85Decode: groups of five characters '!' to 'u' for four bytes, 'z' for
// four zero bytes, white space ignored, ended by "~>".
std::optional<QByteArray> aus85(QByteArrayView t) {
    QByteArray aus;
    aus.reserve(t.size() / 5 * 4 + 4);
    quint32 gruppe[5] = {};
    int n = 0;
    const auto schreibe = [&](int bytes) {
        quint64 wert = 0;
        for (int k = 0; k < 5; ++k) wert = wert * 85 + gruppe[k];
        if (wert > 0xFFFFFFFFull) return false;
        for (int k = 0; k < bytes; ++k)
            aus.append(static_cast<char>((wert >> (24 - 8 * k)) & 0xFF));
        return true;
    };
    qsizetype i = t.startsWith("<~") ? 2 : 0;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (istLeer(c)) continue;
        if (c == '~') {
            if (i + 1 >= t.size() || t[i + 1] != '>' || n == 1) return std::nullopt;
            if (n > 0) {
                const int bytes = n - 1;
                for (int k = n; k < 5; ++k) gruppe[k] = 84;  // padded with 'u'
                if (!schreibe(bytes)) return std::nullopt;
            }
            return aus;
        }
        if (c == 'z' && n == 0) {
            aus.append(QByteArray(4, '\0'));
            continue;
        }
        if (c < '!' || c > 'u') return std::nullopt;
        gruppe[n++] = static_cast<quint32>(c - '!');
        if (n == 5) {
            if (!schreibe(4)) return std::nullopt;
            n = 0;
        }
    }
    return std::nullopt;  // no end marker: not ASCII85 data
}

// ---- Searching the PDF as text -------------------------------------------------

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

const QStringList& bevorzugteNamen() {
    static const QStringList namen = {
        QStringLiteral("factur-x.xml"), QStringLiteral("zugferd-invoice.xml"),
        QStringLiteral("xrechnung.xml"), QStringLiteral("order-x.xml")};
    return namen;
}

// An attachment name in the file and where its string stands.
struct Anhang {
    QString name;  // lower-cased
    qsizetype stelle;
};

// How many attachment names are followed to their streams; real PDFs carry a
// handful, and a file of thousands of names must not cost a search for each.
constexpr int maxVerfolgteNamen = 64;

// Every `/F (...)` or `/UF (...)` string in file order whose name ends in ".xml"
// (at most maxVerfolgteNamen of them, each name once).
QList<Anhang> anhangNamen(QByteArrayView pdf) {
    QList<Anhang> namen;
    const qsizetype n = pdf.size();
    qsizetype schliessend = -1;  // the first ')' at or after the current string start
    qsizetype i = 0;
    while ((i = pdf.indexOf('/', i)) >= 0 && namen.size() < maxVerfolgteNamen) {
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
        const qsizetype stelle = i;
        i = schliessend + 1;
        if (!name.endsWith(QStringLiteral(".xml"))) continue;
        const bool bekannt = std::any_of(namen.cbegin(), namen.cend(),
                                         [&](const Anhang& a) { return a.name == name; });
        if (!bekannt) namen.append({name, stelle});
    }
    return namen;
}

// The name shown when the stream read cannot be tied to a name: a known
// e-invoice name wins, else the first; none when the file names no XML.
std::optional<QString> ersatzName(const QList<Anhang>& namen) {
    for (const QString& b : bevorzugteNamen()) {
        for (const Anhang& a : namen) {
            if (a.name == b) return a.name;
        }
    }
    if (namen.isEmpty()) return std::nullopt;
    return namen.first().name;
}

// Reads an unsigned decimal number at i; -1 when none.
qint64 zahlBei(QByteArrayView t, qsizetype& i) {
    const qsizetype anfang = i;
    qint64 wert = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9' && i - anfang < 10) {
        wert = wert * 10 + (t[i] - '0');
        ++i;
    }
    return i > anfang ? wert : -1;
}

// The object number of the embedded file an attachment entry (a /Filespec
// dictionary) refers to: in the dictionary around its name (the bytes from the
// "obj" before it to the "endobj" after it, looked at within a small window),
// "/EF" followed by "<< /F n 0 R >>" (or /UF). -1 when it cannot be told.
qint64 eingebetteteDateiZu(QByteArrayView pdf, qsizetype stelle) {
    constexpr qsizetype fenster = 2048;
    const qsizetype von = std::max<qsizetype>(0, stelle - fenster);
    const QByteArrayView davor = pdf.sliced(von, stelle - von);
    qsizetype anfang = davor.lastIndexOf("obj");
    anfang = anfang < 0 ? von : von + anfang + 3;
    const qsizetype bis = std::min<qsizetype>(pdf.size(), stelle + fenster);
    qsizetype ende = pdf.sliced(stelle, bis - stelle).indexOf("endobj");
    ende = ende < 0 ? bis : stelle + ende;
    const QByteArrayView dict = pdf.sliced(anfang, ende - anfang);
    const qsizetype ef = dict.indexOf("/EF");
    if (ef < 0) return -1;
    qsizetype i = ef + 3;
    while (i < dict.size() && istLeer(dict[i])) ++i;
    if (!dict.sliced(i).startsWith("<<")) return -1;
    i += 2;
    while (i < dict.size() && istLeer(dict[i])) ++i;
    if (dict.sliced(i).startsWith("/UF")) {
        i += 3;
    } else if (dict.sliced(i).startsWith("/F")) {
        i += 2;
    } else {
        return -1;
    }
    while (i < dict.size() && istLeer(dict[i])) ++i;
    const qint64 nummer = zahlBei(dict, i);
    if (nummer < 0 || i >= dict.size() || !istLeer(dict[i])) return -1;
    while (i < dict.size() && istLeer(dict[i])) ++i;
    if (zahlBei(dict, i) < 0) return -1;
    while (i < dict.size() && istLeer(dict[i])) ++i;
    return i < dict.size() && dict[i] == 'R' ? nummer : -1;
}

// Where the objects `gesucht` are defined: the position after "<nummer> <gen> obj",
// the last definition in the file, as later updates replace earlier ones. One
// pass over the file for all of them.
QHash<qint64, qsizetype> objektStellen(QByteArrayView pdf, const QList<qint64>& gesucht) {
    QHash<qint64, qsizetype> stellen;
    if (gesucht.isEmpty()) return stellen;
    const QByteArrayView muster = " obj";
    for (qsizetype i = pdf.indexOf(muster); i >= 0; i = pdf.indexOf(muster, i + 1)) {
        // Back over "<gen>" and white space to "<nummer>"; each number at most
        // ten digits and the gap a few blanks, so this costs a constant.
        qsizetype k = i;
        while (k > 0 && i - k < 10 && pdf[k - 1] >= '0' && pdf[k - 1] <= '9') --k;
        if (k == i || k == 0 || !istLeer(pdf[k - 1])) continue;
        qsizetype m = k - 1;
        while (m > 0 && k - m < 16 && istLeer(pdf[m - 1])) --m;
        qsizetype z = m;
        while (z > 0 && m - z < 10 && pdf[z - 1] >= '0' && pdf[z - 1] <= '9') --z;
        if (z == m) continue;
        qsizetype lese = z;
        const qint64 nummer = zahlBei(pdf, lese);
        if (gesucht.contains(nummer)) stellen.insert(nummer, i + muster.size());
    }
    return stellen;
}

// The data of the stream of the object defined at `stelle`: after its "stream"
// keyword up to its "endstream", trailing white space trimmed.
std::optional<QByteArrayView> stromAb(QByteArrayView pdf, qsizetype stelle) {
    const qsizetype objEnde = pdf.indexOf("endobj", stelle);
    const qsizetype s = pdf.indexOf("stream", stelle);
    if (s < 0 || (objEnde >= 0 && s > objEnde)) return std::nullopt;
    qsizetype anfang = s + 6;
    if (anfang < pdf.size() && pdf[anfang] == '\r') ++anfang;
    if (anfang < pdf.size() && pdf[anfang] == '\n') ++anfang;
    qsizetype ende = pdf.indexOf("endstream", anfang);
    if (ende < 0 || ende - anfang > maxStrom) return std::nullopt;
    while (ende > anfang && istTrimmbar(pdf[ende - 1])) --ende;
    if (ende <= anfang) return std::nullopt;
    return pdf.sliced(anfang, ende - anfang);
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

QByteArray utf16AlsUtf8(QByteArrayView t) {
    QStringDecoder utf16(t.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE
                                                  : QStringDecoder::Utf16BE);
    return QString(utf16.decode(t.sliced(2))).toUtf8();
}

// The invoice XML in a stream's data: the data itself when it is XML, else
// what its filters (ASCIIHex, ASCII85, Flate, in any chain of a few) decode
// to. UTF-16 with its byte-order mark comes back as UTF-8. None when no layer
// gives XML with an invoice mark.
std::optional<QByteArray> rechnungsXml(QByteArrayView daten, Entpacker& entpacker, Budget& budget,
                                       int stufe = 0) {
    if (siehtWieXmlAus(daten)) {
        if (stufe > 0 && daten.size() < minEntpackt) return std::nullopt;
        if (hatUtf16Bom(daten)) {
            budget.eingabe -= daten.size();
            const QByteArray utf8 = utf16AlsUtf8(daten);
            if (hatInvoiceMarke(utf8)) return utf8;
            return std::nullopt;
        }
        budget.eingabe -= daten.size();
        if (hatInvoiceMarke(daten)) return daten.toByteArray();
        return std::nullopt;
    }
    if (stufe >= maxFilterstufen || budget.erschoepft()) return std::nullopt;
    std::optional<QByteArray> aus = entpacker.inflate(daten, Format::zlib, budget);
    if (!aus && !budget.erschoepft()) aus = entpacker.inflate(daten, Format::roh, budget);
    if (!aus) {
        // The text filters are told apart by their alphabets; most other data
        // fails on its first bytes.
        budget.eingabe -= daten.size();
        aus = ausHex(daten);
        if (!aus) aus = aus85(daten);
        if (aus) budget.ausgabe -= aus->size();
    }
    if (!aus) return std::nullopt;
    return rechnungsXml(*aus, entpacker, budget, stufe + 1);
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
    Budget budget{4 * static_cast<qint64>(pdf.size()) + 16 * 1024 * 1024, 64 * 1024 * 1024};
    Entpacker entpacker;

    // First the attachments the file names, a known e-invoice name before the
    // others, each followed from its attachment entry to its stream; the
    // name shown is then the name of the file actually read.
    QList<Anhang> namen = anhangNamen(pdf);
    QList<Anhang> reihenfolge;
    for (const QString& b : bevorzugteNamen()) {
        for (const Anhang& a : namen) {
            if (a.name == b) reihenfolge.append(a);
        }
    }
    for (const Anhang& a : namen) {
        if (!bevorzugteNamen().contains(a.name)) reihenfolge.append(a);
    }
    QList<std::pair<qint64, QString>> verweise;  // object number, name
    QList<qint64> nummern;
    for (const Anhang& a : reihenfolge) {
        const qint64 nummer = eingebetteteDateiZu(pdf, a.stelle);
        if (nummer < 0 || nummern.contains(nummer)) continue;
        nummern.append(nummer);
        verweise.append({nummer, a.name});
    }
    const QHash<qint64, qsizetype> stellen = objektStellen(pdf, nummern);
    for (const auto& [nummer, anhangName] : verweise) {
        if (!stellen.contains(nummer)) continue;
        const auto daten = stromAb(pdf, stellen.value(nummer));
        if (!daten) continue;
        if (auto xml = rechnungsXml(*daten, entpacker, budget))
            return {std::move(*xml), anhangName};
        if (budget.erschoepft()) break;
    }

    // Else every stream whose dictionary names an embedded file or XML, then
    // all others; each pass in file order.
    const QString name = ersatzName(namen).value_or(QStringLiteral("eingebettete XML"));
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
            // Plain UTF-8 XML: ASCII bytes read the same in UTF-8 whatever
            // surrounds them, so the marks can be looked for in the bytes
            // themselves, once for all overlapping candidates.
            if (siehtWieXmlAus(daten) && !hatUtf16Bom(daten)) {
                if (marken.in(k->anfang, getrimmt)) return {daten.toByteArray(), name};
                continue;
            }
            if (budget.erschoepft()) continue;  // plain XML can still be found cheaply
            if (auto xml = rechnungsXml(daten, entpacker, budget)) return {std::move(*xml), name};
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
        // From the cents as integers: a double cannot hold every 64-bit amount.
        const quint64 betrag64 =
            *betrag < 0 ? 0 - static_cast<quint64>(*betrag) : static_cast<quint64>(*betrag);
        const QString ziffern = (*betrag < 0 ? QStringLiteral("-") : QString()) +
                                QString::number(betrag64 / 100) + QLatin1Char('.') +
                                QString::number(betrag64 % 100).rightJustified(2, QLatin1Char('0'));
        text += QStringLiteral(" · ") + ziffern + QLatin1Char(' ') +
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
    const QString lokal = dokument->lokalName(0).toLower();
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
                pruefkern::b2gPruefung(*e.rechnung) + pruefkern::steuerfallPruefung(*e.rechnung) +
                pruefkern::codepruefung(*e.rechnung);
    e.ampel = pruefkern::ampelAus(e.befunde);
    e.name = name;
    e.bytes = bytes;
    return e;
}

}  // namespace eingang
