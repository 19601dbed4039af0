#include "domain/pdf/dokument.h"

#include <zlib.h>

#include <QCryptographicHash>
#include <algorithm>
#include <cmath>
#include <map>

namespace pdf {

struct Bild::Daten {
    int breite = 0;
    int hoehe = 0;
    QByteArray rgb;    // 3 bytes per pixel, rows top to bottom
    QByteArray alpha;  // 1 byte per pixel; empty when the image is opaque
};

namespace {

// Collects the objects in number order and writes the file around them.
class Schreiber {
public:
    explicit Schreiber(Geschrieben& ziel) : z_(ziel) {
        // The comment line of bytes above 127 marks the file as binary for
        // transfer programs.
        z_.daten = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    }
    void objekt(int nummer, const QByteArray& inhalt) {
        z_.versatz[nummer] = z_.daten.size();
        z_.daten += QByteArray::number(nummer) + " 0 obj\n" + inhalt + "\nendobj\n";
    }
    void abschliessen(int wurzel) {
        const int groesse = z_.versatz.isEmpty() ? 1 : z_.versatz.lastKey() + 1;
        const QByteArray id =
            QCryptographicHash::hash(z_.daten, QCryptographicHash::Md5).toHex().toUpper();
        z_.startxref = z_.daten.size();
        z_.daten += "xref\n0 " + QByteArray::number(groesse) + "\n0000000000 65535 f \n";
        for (int n = 1; n < groesse; ++n) z_.daten += xrefEintrag(z_.versatz.value(n));
        z_.daten += "trailer\n<< /Size " + QByteArray::number(groesse) + " /Root " +
                    QByteArray::number(wurzel) + " 0 R /ID [<" + id + "> <" + id +
                    ">] >>\nstartxref\n" + QByteArray::number(z_.startxref) + "\n%%EOF\n";
        z_.wurzel = wurzel;
        z_.groesse = groesse;
        z_.id = id;
    }

private:
    Geschrieben& z_;
};

QByteArray ref(int n) { return QByteArray::number(n) + " 0 R"; }

// The object numbers of everything in the file, given out before anything is
// written so that every reference is known. The catalog is 1, the page tree 2.
struct Nummern {
    std::vector<std::pair<int, int>> seiten;  // page, content
    std::vector<int> schriften;               // first of 5 (embedded) or 1 object
    std::vector<int> bilder;                  // image, then its mask when it has one
    std::vector<int> deckkraefte;
    int absicht = 0;  // output intent, then its profile; 0: none
};

}  // namespace

struct Dokument::Intern {
    struct SchriftEintrag {
        SchriftPtr schrift;
        // Glyph code -> the character first drawn with it (for ToUnicode).
        std::map<quint16, char32_t> glyphen;
    };
    std::vector<std::unique_ptr<Seite>> seiten;
    std::vector<SchriftEintrag> schriften;
    std::vector<std::shared_ptr<const Bild::Daten>> bilder;
    std::vector<QByteArray> deckkraefte;  // formatted alpha values
    QByteArray version;
    QList<std::pair<QByteArray, QByteArray>> katalog;
    QByteArray icc;
    QByteArray iccBezeichnung;
    QList<Textnotiz>* notizen = nullptr;

    int schriftIndex(const SchriftPtr& s) {
        for (size_t i = 0; i < schriften.size(); ++i) {
            if (schriften[i].schrift == s) return static_cast<int>(i);
        }
        schriften.push_back({s, {}});
        return static_cast<int>(schriften.size() - 1);
    }
    int bildIndex(const std::shared_ptr<const Bild::Daten>& b) {
        for (size_t i = 0; i < bilder.size(); ++i) {
            if (bilder[i] == b) return static_cast<int>(i);
        }
        bilder.push_back(b);
        return static_cast<int>(bilder.size() - 1);
    }
    int deckkraftIndex(const QByteArray& a) {
        for (size_t i = 0; i < deckkraefte.size(); ++i) {
            if (deckkraefte[i] == a) return static_cast<int>(i);
        }
        deckkraefte.push_back(a);
        return static_cast<int>(deckkraefte.size() - 1);
    }

    // Writing the file, one function per kind of object.
    Nummern nummern() const;
    static void schreibeSeite(Schreiber& w, const Seite& s, std::pair<int, int> nummer,
                              const Nummern& nr);
};

// ---- Building blocks ---------------------------------------------------------------

QByteArray zahl(double wert, int stellen) {
    if (!std::isfinite(wert)) wert = 0;
    QByteArray s = QByteArray::number(wert, 'f', stellen);
    if (s.contains('.')) {
        while (s.endsWith('0')) s.chop(1);
        if (s.endsWith('.')) s.chop(1);
    }
    if (s == "-0") s = "0";
    return s;
}

QByteArray zeichenkette(const QByteArray& latin1) {
    QByteArray s = "(";
    for (char c : latin1) {
        if (c == '(' || c == ')' || c == '\\') s += '\\';
        s += c;
    }
    return s + ')';
}

QByteArray xrefEintrag(qint64 versatz) {
    return QByteArray::number(versatz).rightJustified(10, '0') + " 00000 n \n";
}

QByteArray strom(const QByteArray& eintraege, const QByteArray& daten) {
    QByteArray s = "<< ";
    if (!eintraege.isEmpty()) s += eintraege + ' ';
    s += "/Length " + QByteArray::number(daten.size()) + " >>\nstream\n";
    s += daten;
    s += "\nendstream";
    return s;
}

QByteArray flate(const QByteArray& daten) {
    uLongf laenge = compressBound(static_cast<uLong>(daten.size()));
    QByteArray aus(static_cast<qsizetype>(laenge), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(aus.data()), &laenge,
                  reinterpret_cast<const Bytef*>(daten.constData()),
                  static_cast<uLong>(daten.size()), 9) != Z_OK) {
        qFatal("zlib: Komprimieren fehlgeschlagen");
    }
    aus.resize(static_cast<qsizetype>(laenge));
    return aus;
}

Farbe Farbe::ausArgb(qint64 argb) {
    const quint32 w = static_cast<quint32>(argb & 0xFFFFFFFF);
    return {((w >> 16) & 0xFF) / 255.0, ((w >> 8) & 0xFF) / 255.0, (w & 0xFF) / 255.0,
            ((w >> 24) & 0xFF) / 255.0};
}

namespace {

QByteArray hex4(quint32 wert) {
    return QByteArray::number(wert, 16).toUpper().rightJustified(4, '0');
}

QByteArray utf16Hex(char32_t z) {
    if (z < 0x10000) return hex4(z);
    const char32_t v = z - 0x10000;
    return hex4(0xD800 + (v >> 10)) + hex4(0xDC00 + (v & 0x3FF));
}

QByteArray toUnicode(const std::map<quint16, char32_t>& glyphen) {
    QByteArray s =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    std::vector<std::pair<quint16, char32_t>> liste(glyphen.begin(), glyphen.end());
    for (size_t start = 0; start < liste.size(); start += 100) {
        const size_t ende = std::min(liste.size(), start + 100);
        s += QByteArray::number(static_cast<qulonglong>(ende - start)) + " beginbfchar\n";
        for (size_t i = start; i < ende; ++i) {
            s += '<' + hex4(liste[i].first) + "> <" + utf16Hex(liste[i].second) + ">\n";
        }
        s += "endbfchar\n";
    }
    s += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return s;
}

// Six capital letters that name the subset; the same glyphs give the same tag.
QByteArray teilmengenKennung(const QByteArray& name, const std::map<quint16, char32_t>& glyphen) {
    QCryptographicHash h(QCryptographicHash::Md5);
    h.addData(name);
    for (const auto& [gid, zeichen] : glyphen) {
        h.addData(QByteArray::number(gid) + ',');
    }
    const QByteArray d = h.result();
    QByteArray kennung;
    for (int i = 0; i < 6; ++i) kennung += char('A' + static_cast<quint8>(d[i]) % 26);
    return kennung;
}

QByteArray breitenListe(const Schrift& schrift, const std::map<quint16, char32_t>& glyphen) {
    // Widths come from the same mapping the text was measured with.
    std::map<quint16, double> breiten;
    for (const auto& [gid, zeichen] : glyphen) {
        const QString text = QString::fromUcs4(&zeichen, 1);
        breiten[gid] = schrift.glyphen(text).value(0).breite;
    }
    QByteArray w = "[";
    int vorige = -2;
    for (const auto& [gid, breite] : breiten) {
        if (gid != vorige + 1) {
            if (vorige >= 0) w += "]";
            w += ' ' + QByteArray::number(gid) + " [";
        } else {
            w += ' ';
        }
        w += zahl(breite, 3);
        vorige = gid;
    }
    if (vorige >= 0) w += "]";
    return w + " ]";
}

}  // namespace

// ---- Images -----------------------------------------------------------------------

std::optional<Bild> Bild::aus(const QByteArray& bytes) {
    QImage bild;
    if (bytes.isEmpty() || !bild.loadFromData(bytes)) return std::nullopt;
    return aus(bild);
}

std::optional<Bild> Bild::aus(const QImage& quelle) {
    if (quelle.isNull() || quelle.width() <= 0 || quelle.height() <= 0) return std::nullopt;
    auto d = std::make_shared<Daten>();
    d->breite = quelle.width();
    d->hoehe = quelle.height();
    const QImage argb = quelle.convertToFormat(QImage::Format_ARGB32);
    d->rgb.reserve(qsizetype(d->breite) * d->hoehe * 3);
    QByteArray alpha;
    alpha.reserve(qsizetype(d->breite) * d->hoehe);
    bool durchsichtig = false;
    for (int y = 0; y < d->hoehe; ++y) {
        const QRgb* zeile = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < d->breite; ++x) {
            const QRgb p = zeile[x];
            d->rgb += char(qRed(p));
            d->rgb += char(qGreen(p));
            d->rgb += char(qBlue(p));
            alpha += char(qAlpha(p));
            durchsichtig = durchsichtig || qAlpha(p) != 255;
        }
    }
    if (durchsichtig) d->alpha = alpha;
    Bild b;
    b.daten = d;
    return b;
}

int Bild::breitePx() const { return daten->breite; }
int Bild::hoehePx() const { return daten->hoehe; }
bool Bild::hatTransparenz() const { return !daten->alpha.isEmpty(); }

// ---- Drawing ----------------------------------------------------------------------

void Seite::farbeSetzen(const Farbe& f, bool fuellen) {
    inhalt_ += zahl(f.r) + ' ' + zahl(f.g) + ' ' + zahl(f.b) + (fuellen ? " rg\n" : " RG\n");
    if (f.a < 1) deckkraftSetzen(f.a);
}

void Seite::deckkraftSetzen(double alpha) {
    const int i = dokument_->d_->deckkraftIndex(zahl(std::clamp(alpha, 0.0, 1.0), 3));
    if (!deckkraefte_.contains(i)) deckkraefte_.append(i);
    inhalt_ += "/GS" + QByteArray::number(i + 1) + " gs\n";
}

void Seite::text(double x, double grundlinie, const Textstil& stil, const QString& text) {
    if (text.isEmpty() || !stil.schrift) return;
    auto& d = *dokument_->d_;
    const int fi = d.schriftIndex(stil.schrift);
    if (!schriften_.contains(fi)) schriften_.append(fi);
    const QList<Schrift::Glyphe> glyphen = stil.schrift->glyphen(text);
    QByteArray hex;
    auto& benutzt = d.schriften[fi].glyphen;
    for (const Schrift::Glyphe& g : glyphen) {
        benutzt.emplace(g.code, g.zeichen);
        if (stil.schrift->eingebettet()) {
            hex += hex4(g.code);
        } else {
            hex += QByteArray::number(g.code, 16).toUpper().rightJustified(2, '0');
        }
    }
    inhalt_ += "q\n";
    farbeSetzen(stil.farbe, true);
    inhalt_ += "BT\n/F" + QByteArray::number(fi + 1) + ' ' + zahl(stil.groesse) + " Tf\n";
    inhalt_ += zahl(stil.zeichenabstand) + " Tc\n";
    inhalt_ += "1 0 0 1 " + zahl(x) + ' ' + zahl(pdfY(grundlinie)) + " Tm\n";
    inhalt_ += '<' + hex + "> Tj\nET\nQ\n";
    if (d.notizen)
        d.notizen->append({text, x, grundlinie, stil.breite(text), stil, drehungen_ > 0, nummer_});
    if (stil.unterstrichen) {
        const double y = grundlinie + 0.1 * stil.groesse;
        linie(x, y, x + stil.breite(text), y, 0.05 * stil.groesse, stil.farbe);
    }
}

void Seite::linie(double x1, double y1, double x2, double y2, double staerke, const Farbe& farbe) {
    inhalt_ += "q\n";
    farbeSetzen(farbe, false);
    inhalt_ += zahl(staerke) + " w\n" + zahl(x1) + ' ' + zahl(pdfY(y1)) + " m\n" + zahl(x2) + ' ' +
               zahl(pdfY(y2)) + " l\nS\nQ\n";
}

void Seite::rechteck(double x, double y, double breite, double hoehe, const Farbe& fuellung) {
    inhalt_ += "q\n";
    farbeSetzen(fuellung, true);
    inhalt_ += zahl(x) + ' ' + zahl(pdfY(y + hoehe)) + ' ' + zahl(breite) + ' ' + zahl(hoehe) +
               " re\nf\nQ\n";
}

void Seite::rahmen(double x, double y, double breite, double hoehe, double staerke,
                   const Farbe& farbe) {
    inhalt_ += "q\n";
    farbeSetzen(farbe, false);
    inhalt_ += zahl(staerke) + " w\n" + zahl(x) + ' ' + zahl(pdfY(y + hoehe)) + ' ' + zahl(breite) +
               ' ' + zahl(hoehe) + " re\nS\nQ\n";
}

void Seite::bild(const Bild& bild, double x, double y, double breite, double hoehe) {
    if (!bild.daten) return;
    const int i = dokument_->d_->bildIndex(bild.daten);
    if (!bilder_.contains(i)) bilder_.append(i);
    inhalt_ += "q\n" + zahl(breite) + " 0 0 " + zahl(hoehe) + ' ' + zahl(x) + ' ' +
               zahl(pdfY(y + hoehe)) + " cm\n/Im" + QByteArray::number(i + 1) + " Do\nQ\n";
}

void Seite::speichere() {
    inhalt_ += "q\n";
    gesichert_.append(drehungen_);
}

void Seite::stelleWiederHer() {
    inhalt_ += "Q\n";
    if (!gesichert_.isEmpty()) drehungen_ = gesichert_.takeLast();
}

void Seite::drehe(double winkel, double x, double y) {
    const double c = std::cos(winkel);
    const double s = std::sin(winkel);
    const double px = x;
    const double py = pdfY(y);
    // translate(p) * rotate * translate(-p), in PDF space where y grows upward,
    // so a positive angle turns counter-clockwise on the page.
    const double e = px - c * px + s * py;
    const double f = py - s * px - c * py;
    ++drehungen_;
    inhalt_ += zahl(c, 6) + ' ' + zahl(s, 6) + ' ' + zahl(-s, 6) + ' ' + zahl(c, 6) + ' ' +
               zahl(e) + ' ' + zahl(f) + " cm\n";
}

// ---- Document ---------------------------------------------------------------------

Dokument::Dokument() : d_(std::make_unique<Intern>()) {}
Dokument::~Dokument() = default;

Seite& Dokument::neueSeite(double breite, double hoehe) {
    const int nummer = static_cast<int>(d_->seiten.size()) + 1;
    d_->seiten.push_back(std::unique_ptr<Seite>(new Seite(this, nummer, breite, hoehe)));
    return *d_->seiten.back();
}

void Dokument::notiereTexte(QList<Textnotiz>* ziel) { d_->notizen = ziel; }

void Dokument::setzeVersion(const QByteArray& version) { d_->version = version; }

void Dokument::setzeKatalogEintrag(const QByteArray& name, const QByteArray& wert) {
    d_->katalog.append({name, wert});
}

void Dokument::setzeAusgabeabsicht(const QByteArray& iccProfil, const QByteArray& bezeichnung) {
    d_->icc = iccProfil;
    d_->iccBezeichnung = bezeichnung;
}

namespace {

// "<< /Type /Catalog ... >>" with /OutputIntents last.
QByteArray katalogObjekt(const QByteArray& version,
                         const QList<std::pair<QByteArray, QByteArray>>& eintraege, int absichtNr) {
    QByteArray katalog = "<< /Type /Catalog";
    if (!version.isEmpty()) katalog += " /Version /" + version;
    katalog += " /Pages " + ref(2);
    for (const auto& [name, wert] : eintraege) katalog += " /" + name + ' ' + wert;
    if (absichtNr) katalog += " /OutputIntents [ " + ref(absichtNr) + " ]";
    return katalog + " >>";
}

QByteArray seitenbaumObjekt(const std::vector<std::pair<int, int>>& seiten) {
    QByteArray kinder;
    for (const auto& [seite, inhalt] : seiten) kinder += ' ' + ref(seite);
    return "<< /Type /Pages /Kids [" + kinder + " ] /Count " +
           QByteArray::number(qulonglong(seiten.size())) + " >>";
}

// One resource subdictionary (" /Font << /F1 5 0 R >>"); nothing when unused.
QByteArray ressourcen(const char* art, const char* praefix, const QList<int>& indizes,
                      const std::vector<int>& nummern) {
    if (indizes.isEmpty()) return {};
    QByteArray s = QByteArray(" /") + art + " <<";
    for (int i : indizes)
        s += " /" + QByteArray(praefix) + QByteArray::number(i + 1) + ' ' + ref(nummern[i]);
    return s + " >>";
}

void schreibeStandardschrift(Schreiber& w, const Schrift& s, int n) {
    w.objekt(n, "<< /Type /Font /Subtype /Type1 /BaseFont /" + s.postscriptName() +
                    " /Encoding /WinAnsiEncoding >>");
}

// An embedded TrueType font as five objects: the Type0 font, its CID font, the
// descriptor, the font program (a subset of the glyphs used) and the ToUnicode map.
void schreibeTrueType(Schreiber& w, const Schrift& s, const std::map<quint16, char32_t>& glyphen,
                      int n) {
    QList<quint16> gids;
    QList<char32_t> zeichen;
    for (const auto& [gid, z] : glyphen) {
        gids.append(gid);
        zeichen.append(z);
    }
    QByteArray programm = s.teilmenge(gids, zeichen);
    QByteArray name = s.postscriptName();
    if (programm.isEmpty()) {
        programm = s.ttfDaten();  // subsetting failed: embed the whole font
    } else {
        name = teilmengenKennung(name, glyphen) + '+' + name;
    }
    const Schrift::Beschreibung b = s.beschreibung();
    const int flags = 32 | (b.festeBreite ? 1 : 0) | (b.serifen ? 2 : 0);
    w.objekt(n, "<< /Type /Font /Subtype /Type0 /BaseFont /" + name +
                    " /Encoding /Identity-H /DescendantFonts [ " + ref(n + 1) + " ] /ToUnicode " +
                    ref(n + 4) + " >>");
    w.objekt(n + 1, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
                        " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                        " /FontDescriptor " +
                        ref(n + 2) + " /W " + breitenListe(s, glyphen) +
                        " /CIDToGIDMap /Identity >>");
    w.objekt(n + 2, "<< /Type /FontDescriptor /FontName /" + name + " /Flags " +
                        QByteArray::number(flags) + " /FontBBox [ " + zahl(b.box[0], 3) + ' ' +
                        zahl(b.box[1], 3) + ' ' + zahl(b.box[2], 3) + ' ' + zahl(b.box[3], 3) +
                        " ] /ItalicAngle " + zahl(b.kursivwinkel, 1) + " /Ascent " +
                        zahl(b.oberlaenge, 3) + " /Descent " + zahl(b.unterlaenge, 3) +
                        " /CapHeight " + zahl(b.versalhoehe, 3) + " /StemV 80 /FontFile2 " +
                        ref(n + 3) + " >>");
    w.objekt(n + 3, strom("/Filter /FlateDecode /Length1 " + QByteArray::number(programm.size()),
                          flate(programm)));
    w.objekt(n + 4, strom("/Filter /FlateDecode", flate(toUnicode(glyphen))));
}

// An image as an RGB XObject, followed by its alpha channel as a soft mask when
// it has one.
void schreibeBild(Schreiber& w, const Bild::Daten& b, int n) {
    const QByteArray masse = "/Type /XObject /Subtype /Image /Width " +
                             QByteArray::number(b.breite) + " /Height " +
                             QByteArray::number(b.hoehe);
    QByteArray eintraege =
        masse + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode";
    if (!b.alpha.isEmpty()) eintraege += " /SMask " + ref(n + 1);
    w.objekt(n, strom(eintraege, flate(b.rgb)));
    if (!b.alpha.isEmpty()) {
        w.objekt(n + 1,
                 strom(masse + " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode",
                       flate(b.alpha)));
    }
}

void schreibeDeckkraft(Schreiber& w, const QByteArray& alpha, int n) {
    w.objekt(n, "<< /Type /ExtGState /ca " + alpha + " /CA " + alpha + " >>");
}

// The output intent and the ICC profile it points to.
void schreibeAusgabeabsicht(Schreiber& w, const QByteArray& icc, const QByteArray& bezeichnung,
                            int n) {
    w.objekt(n, "<< /Type /OutputIntent /S /GTS_PDFA1 /OutputConditionIdentifier " +
                    zeichenkette(bezeichnung) + " /Info " + zeichenkette(bezeichnung) +
                    " /DestOutputProfile " + ref(n + 1) + " >>");
    w.objekt(n + 1, strom("/N 3 /Filter /FlateDecode", flate(icc)));
}

}  // namespace

Nummern Dokument::Intern::nummern() const {
    Nummern nr;
    int naechste = 3;
    for (size_t i = 0; i < seiten.size(); ++i) {
        nr.seiten.push_back({naechste, naechste + 1});
        naechste += 2;
    }
    for (const auto& s : schriften) {
        nr.schriften.push_back(naechste);
        naechste += s.schrift->eingebettet() ? 5 : 1;
    }
    for (const auto& b : bilder) {
        nr.bilder.push_back(naechste);
        naechste += b->alpha.isEmpty() ? 1 : 2;
    }
    for (size_t i = 0; i < deckkraefte.size(); ++i) nr.deckkraefte.push_back(naechste++);
    nr.absicht = icc.isEmpty() ? 0 : naechste;
    return nr;
}

// A page object with its resources, and its compressed content stream.
void Dokument::Intern::schreibeSeite(Schreiber& w, const Seite& s, std::pair<int, int> nummer,
                                     const Nummern& nr) {
    const QByteArray res = "<< /ProcSet [ /PDF /Text /ImageB /ImageC ]" +
                           ressourcen("Font", "F", s.schriften_, nr.schriften) +
                           ressourcen("XObject", "Im", s.bilder_, nr.bilder) +
                           ressourcen("ExtGState", "GS", s.deckkraefte_, nr.deckkraefte) + " >>";
    w.objekt(nummer.first, "<< /Type /Page /Parent " + ref(2) + " /MediaBox [ 0 0 " +
                               zahl(s.breite_) + ' ' + zahl(s.hoehe_) + " ] /Resources " + res +
                               " /Contents " + ref(nummer.second) + " >>");
    w.objekt(nummer.second, strom("/Filter /FlateDecode", flate(s.inhalt_)));
}

Geschrieben Dokument::schreibe() const {
    const Intern& d = *d_;
    const Nummern nr = d.nummern();
    Geschrieben ergebnis;
    Schreiber w(ergebnis);
    w.objekt(1, katalogObjekt(d.version, d.katalog, nr.absicht));
    w.objekt(2, seitenbaumObjekt(nr.seiten));
    for (size_t i = 0; i < d.seiten.size(); ++i)
        Intern::schreibeSeite(w, *d.seiten[i], nr.seiten[i], nr);
    for (size_t i = 0; i < d.schriften.size(); ++i) {
        const Intern::SchriftEintrag& s = d.schriften[i];
        if (s.schrift->eingebettet())
            schreibeTrueType(w, *s.schrift, s.glyphen, nr.schriften[i]);
        else
            schreibeStandardschrift(w, *s.schrift, nr.schriften[i]);
    }
    for (size_t i = 0; i < d.bilder.size(); ++i) schreibeBild(w, *d.bilder[i], nr.bilder[i]);
    for (size_t i = 0; i < d.deckkraefte.size(); ++i)
        schreibeDeckkraft(w, d.deckkraefte[i], nr.deckkraefte[i]);
    if (nr.absicht) schreibeAusgabeabsicht(w, d.icc, d.iccBezeichnung, nr.absicht);
    w.abschliessen(1);
    return ergebnis;
}

}  // namespace pdf
