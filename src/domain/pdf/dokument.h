// The PDF writer: pages with text, lines, rectangles and images, written as a
// PDF 1.4 file of plain objects with a classic cross-reference table.
//
// The form of the file is fixed, because the e-invoice update appends to it and
// reads its catalog and trailer back as text:
// - header "%PDF-1.4" and a binary comment line;
// - every object starts on a line of its own ("n 0 obj"), none inside an object
//   stream; the catalog is object 1, the page tree object 2;
// - content streams, font files, images and the colour profile are
//   Flate-compressed; dictionaries are plain text;
// - a classic cross-reference table of 20-byte entries and a trailer with only
//   /Size, /Root and /ID; no document information dictionary;
// - real numbers never in exponent form;
// - the same drawing gives the same bytes (the /ID is a digest of the body).
//
// Coordinates: every drawing call of Seite takes points measured from the TOP-LEFT
// corner of the page, y growing downward (the writer turns them into PDF space).
// Text is placed by its baseline.
//
//     const schriften::Schriftsatz satz = schriften::ladeSchriften(design.schrift);
//     pdf::Dokument dok;
//     dok.setzeVersion("1.7");
//     dok.setzeKatalogEintrag("PageMode", "/UseNone");
//     if (satz.pdfaTauglich)
//         if (auto icc = schriften::ladeFarbprofil()) dok.setzeAusgabeabsicht(*icc);
//     pdf::Seite& seite = dok.neueSeite();                 // A4
//     seite.text(70.87, 100, {satz.fett, 14, design.akzent()}, "RECHNUNG");
//     pdf::zeichneSeite(seite, wurzel);                    // or through layout.h
//     const pdf::Geschrieben g = dok.schreibe();           // g.daten: the file
//
// The catalog is then "<< /Type /Catalog /Version /1.7 /Pages 2 0 R /PageMode
// /UseNone /OutputIntents [ n 0 R ] >>" (the last entry only with a profile).
// An update is appended with pdf::Nachtrag (nachtrag.h), using g.groesse,
// g.wurzel, g.startxref and g.id.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QMap>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "domain/pdf/schrift.h"

namespace pdf {

// 1 mm in pt, and the A4 sheet.
inline constexpr double mm = 2.83465;
inline constexpr double a4Breite = 595.2756;
inline constexpr double a4Hoehe = 841.8898;

// An RGB colour with components 0..1 and an opacity 0..1.
struct Farbe {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 1;

    // From 0xAARRGGBB; only the low 32 bits count.
    static Farbe ausArgb(qint64 argb);
    static Farbe rgb(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0, 1}; }
    bool operator==(const Farbe&) const = default;
};

inline const Farbe schwarz{0, 0, 0, 1};
inline const Farbe weiss{1, 1, 1, 1};

// How a run of text looks.
struct Textstil {
    SchriftPtr schrift;
    double groesse = 10;
    Farbe farbe = schwarz;
    double zeichenabstand = 0;  // pt between neighbouring characters
    bool unterstrichen = false;

    double breite(QStringView text) const { return schrift->breite(text, groesse, zeichenabstand); }
    double zeilenhoehe() const { return schrift->zeilenhoehe(groesse); }
    double oberlaenge() const { return schrift->oberlaenge() * groesse; }
};

// A decoded raster image, ready to embed (RGB, plus an alpha mask when the image
// has transparency). Copies share the pixel data; a document embeds each image
// once however often it is drawn.
class Bild {
public:
    // Decodes image bytes (PNG, JPEG, ... whatever QImage reads). None when the
    // bytes are no image.
    static std::optional<Bild> aus(const QByteArray& bytes);
    static std::optional<Bild> aus(const QImage& bild);

    int breitePx() const;
    int hoehePx() const;
    bool hatTransparenz() const;
    // Width / height.
    double seitenverhaeltnis() const { return double(breitePx()) / hoehePx(); }

    struct Daten;
    std::shared_ptr<const Daten> daten;
};

class Dokument;

// A run of text as a page drew it, noted when the document keeps a record: for
// checking a layout as text and positions instead of as pixels.
struct Textnotiz {
    QString text;
    double x = 0;
    double grundlinie = 0;  // from the top of the page
    double breite = 0;
    Textstil stil;
    bool gedreht = false;  // drawn under a rotation (a watermark)
    int seite = 1;         // counted from 1
};

// One page of a document. Obtained from Dokument::neueSeite; lives as long as it.
class Seite {
public:
    double breite() const { return breite_; }
    double hoehe() const { return hoehe_; }

    // A line of text; a character the font lacks is drawn as "?".
    void text(double x, double grundlinie, const Textstil& stil, const QString& text);
    void linie(double x1, double y1, double x2, double y2, double staerke, const Farbe& farbe);
    // Filled and stroked rectangles; (x, y) is the top-left corner.
    void rechteck(double x, double y, double breite, double hoehe, const Farbe& fuellung);
    void rahmen(double x, double y, double breite, double hoehe, double staerke,
                const Farbe& farbe);
    // The image stretched into the rectangle (keep the aspect ratio yourself).
    void bild(const Bild& bild, double x, double y, double breite, double hoehe);

    // Graphics state: everything drawn between speichere() and stelleWiederHer()
    // is affected by drehe(); the pairs nest.
    void speichere();
    void stelleWiederHer();
    // Rotates what follows by `winkel` radians counter-clockwise (as seen on the
    // page) around the point (x, y).
    void drehe(double winkel, double x, double y);

    // The uncompressed content stream so far (for tests and debugging).
    const QByteArray& inhalt() const { return inhalt_; }

private:
    friend class Dokument;
    Seite(Dokument* dokument, int nummer, double breite, double hoehe)
        : dokument_(dokument), nummer_(nummer), breite_(breite), hoehe_(hoehe) {}
    void farbeSetzen(const Farbe& farbe, bool fuellen);
    void deckkraftSetzen(double alpha);
    double pdfY(double y) const { return hoehe_ - y; }

    Dokument* dokument_;
    int nummer_;
    double breite_;
    double hoehe_;
    QByteArray inhalt_;
    // Rotations in force, and their count at each open speichere().
    int drehungen_ = 0;
    QList<int> gesichert_;
    QList<int> schriften_;  // indexes into the document's font list
    QList<int> bilder_;
    QList<int> deckkraefte_;
};

// What writing produced: the bytes, and what an incremental update needs to know
// about them without parsing.
struct Geschrieben {
    QByteArray daten;
    int wurzel = 1;        // object number of the catalog
    int groesse = 0;       // /Size of the trailer (highest object number + 1)
    qint64 startxref = 0;  // offset of the "xref" keyword
    QByteArray id;         // the /ID value (both entries), hexadecimal
    // Offset of each object's "n 0 obj" line, by object number.
    QMap<int, qint64> versatz;
};

class Dokument {
public:
    Dokument();
    ~Dokument();
    Dokument(const Dokument&) = delete;
    Dokument& operator=(const Dokument&) = delete;

    // Adds a page (A4 portrait unless told otherwise).
    Seite& neueSeite(double breite = a4Breite, double hoehe = a4Hoehe);

    // Catalog: /Type /Catalog, then /Version when set, /Pages, the entries given
    // here in call order, and /OutputIntents last when an output intent is set.
    // `name` without slash, `wert` in PDF syntax: ("PageMode", "/UseNone").
    void setzeVersion(const QByteArray& version);  // e.g. "1.7"
    void setzeKatalogEintrag(const QByteArray& name, const QByteArray& wert);

    // Attaches an RGB ICC profile as the document's output intent
    // (/S /GTS_PDFA1, /N 3), which PDF/A requires. Without this call the file
    // contains no "/OutputIntents".
    void setzeAusgabeabsicht(const QByteArray& iccProfil,
                             const QByteArray& bezeichnung = "sRGB IEC61966-2.1");

    // From now on every run of text drawn on any page is appended to `ziel`
    // (none: no record). `ziel` must outlive the drawing.
    void notiereTexte(QList<Textnotiz>* ziel);

    // Writes the file. The document may be written again after more drawing.
    Geschrieben schreibe() const;

    struct Intern;

private:
    friend class Seite;
    std::unique_ptr<Intern> d_;
};

// ---- Building blocks shared with the incremental update -------------------------

// A real number in PDF syntax: at most `stellen` decimals, no exponent, no
// trailing zeros, never "-0".
QByteArray zahl(double wert, int stellen = 4);
// A PDF literal string "(…)" of Latin-1 text with the delimiters escaped.
QByteArray zeichenkette(const QByteArray& latin1);
// A cross-reference entry: 10-digit offset, " 00000 n " and a line feed (20 bytes).
QByteArray xrefEintrag(qint64 versatz);
// "<< eintraege /Length n >>", a line feed, "stream", a line feed, the data, a line
// feed and "endstream": a stream object's content, with the data as given.
QByteArray strom(const QByteArray& eintraege, const QByteArray& daten);
// zlib (FlateDecode) compression.
QByteArray flate(const QByteArray& daten);

}  // namespace pdf
