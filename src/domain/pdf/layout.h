// A small layout layer on top of Seite: enough for a business letter that runs
// over several pages, not a typesetting engine.
//
// An element is asked two things: how tall it is at a given width, and to draw
// itself into a frame. Containers (Spalte, Zeile, Kasten, Tabelle, Ueberlagerung)
// hand out frames to their children. Frames use the page's coordinates (points
// from the top-left corner, y downward). Content that does not fit simply runs
// past the frame and is cut off at the page edge.
//
// Content that is longer than a page is split with teile() or distributed with
// verteileAufSeiten(): a text between its lines, a column between its children
// (or inside the child that crosses the page end), a table between its rows (or
// inside a row whose cells can be split), with the table's header repeated on
// every page. Everything else moves to the next page whole.
//
//     auto spalte = std::make_shared<pdf::Spalte>();
//     spalte->dazu(pdf::Textblock::einfach("RECHNUNG", titelStil));
//     spalte->abstand(5);
//     spalte->dazu(std::make_shared<pdf::Linie>(0.8, akzent, 2));
//     spalte->flexibel();                  // pushes what follows to the bottom
//     spalte->dazu(fusszeile);
//     pdf::zeichneSeite(dokument.neueSeite(), *spalte);
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "domain/pdf/dokument.h"

namespace pdf {

struct Rahmen {
    double x = 0;
    double y = 0;
    double breite = 0;
    double hoehe = 0;
};

// Horizontal placement of a child in a wider frame; `dehnen` gives it the full width.
enum class Waagrecht { links, mitte, rechts, dehnen };
// Vertical placement of a child in a taller frame; `dehnen` gives it the full height.
enum class Senkrecht { oben, mitte, unten, dehnen };

struct Innenabstand {
    double links = 0;
    double oben = 0;
    double rechts = 0;
    double unten = 0;
    static Innenabstand gleich(double a) { return {a, a, a, a}; }
};

class Element;
using ElementPtr = std::shared_ptr<const Element>;

// An element split at a page end: what goes onto this page and what is left for
// the next one.
struct Teilung {
    ElementPtr passt;  // none: nothing of it fits
    ElementPtr rest;   // none: all of it fits
};

class Element {
public:
    virtual ~Element() = default;
    // Height needed when the element is `breite` wide.
    virtual double hoehe(double breite) const = 0;
    // Width the element takes on its own (its widest line, its image...), used
    // when a container aligns it instead of stretching it.
    virtual double natuerlicheBreite() const { return 0; }
    virtual void zeichne(Seite& seite, const Rahmen& rahmen) const = 0;
    // `selbst` (this element) split to fit `hoehe` at `breite`. The default
    // cannot be split: all of it when it fits, else nothing.
    virtual Teilung zerlege(const ElementPtr& selbst, double breite, double hoehe) const;
};

// Draws `wurzel` into the whole page.
void zeichneSeite(Seite& seite, const Element& wurzel);

// `element` split to fit `hoehe` at `breite` (see Element::zerlege).
Teilung teile(const ElementPtr& element, double breite, double hoehe);

// `inhalt` distributed over pages, `breite` wide, where page i (from 0) offers
// `hoehe(i)` points: one piece per page, at least one. A piece that does not fit
// even on an empty page (a single table row taller than the page) is put on its
// page whole and cut off there, and nothing follows it.
QList<ElementPtr> verteileAufSeiten(const ElementPtr& inhalt, double breite,
                                    const std::function<double(int)>& hoehe);

// ---- Content ------------------------------------------------------------------------

// A run of text in one style.
struct Lauf {
    QString text;
    Textstil stil;
};

// Text runs wrapped into lines at blanks (a word wider than the frame is broken
// between characters); a line feed starts a new line. Lines are as tall as the
// largest font on them; each line is aligned by `ausrichtung` (dehnen = links).
class Textblock : public Element {
public:
    explicit Textblock(QList<Lauf> laeufe, Waagrecht ausrichtung = Waagrecht::links);
    static std::shared_ptr<Textblock> einfach(const QString& text, const Textstil& stil,
                                              Waagrecht ausrichtung = Waagrecht::links);

    double hoehe(double breite) const override;
    double natuerlicheBreite() const override;
    void zeichne(Seite& seite, const Rahmen& rahmen) const override;

    // One laid-out line: its pieces (runs merged where the style is equal), width,
    // and the height above and below the baseline.
    struct Zeile {
        QList<Lauf> stuecke;
        double breite = 0;
        double ober = 0;
        double unter = 0;
    };
    QList<Zeile> umbrechen(double breite) const;
    // Split between lines.
    Teilung zerlege(const ElementPtr& selbst, double breite, double hoehe) const override;

private:
    QList<Lauf> laeufe_;
    Waagrecht ausrichtung_;
    // Lines already broken (a piece of a split text); they are not broken again.
    std::optional<QList<Zeile>> gebrochen_;
};

// Empty space: a height in a Spalte, a width in a Zeile.
class Abstand : public Element {
public:
    explicit Abstand(double hoehe, double breite = 0) : hoehe_(hoehe), breite_(breite) {}
    double hoehe(double) const override { return hoehe_; }
    double natuerlicheBreite() const override { return breite_; }
    void zeichne(Seite&, const Rahmen&) const override {}

private:
    double hoehe_;
    double breite_;
};

// A horizontal line across the frame, vertically centred in a box `hoehe` tall.
class Linie : public Element {
public:
    Linie(double staerke, Farbe farbe, double hoehe)
        : staerke_(staerke), farbe_(farbe), hoehe_(hoehe) {}
    double hoehe(double) const override { return hoehe_; }
    void zeichne(Seite& seite, const Rahmen& rahmen) const override;

private:
    double staerke_;
    Farbe farbe_;
    double hoehe_;
};

// An image `hoehe` tall with its aspect ratio kept; when the frame is narrower
// it is scaled down to fit. Placed in its frame by `ausrichtung`.
class Bildelement : public Element {
public:
    Bildelement(Bild bild, double hoehe, Waagrecht ausrichtung = Waagrecht::links)
        : bild_(std::move(bild)), hoehe_(hoehe), ausrichtung_(ausrichtung) {}
    double hoehe(double) const override { return hoehe_; }
    double natuerlicheBreite() const override { return hoehe_ * bild_.seitenverhaeltnis(); }
    void zeichne(Seite& seite, const Rahmen& rahmen) const override;

private:
    Bild bild_;
    double hoehe_;
    Waagrecht ausrichtung_;
};

// Free drawing into a box of fixed height (marks, anything the boxes cannot say).
class Zeichnung : public Element {
public:
    using Maler = std::function<void(Seite&, const Rahmen&)>;
    Zeichnung(double hoehe, Maler maler) : hoehe_(hoehe), maler_(std::move(maler)) {}
    double hoehe(double) const override { return hoehe_; }
    void zeichne(Seite& seite, const Rahmen& rahmen) const override { maler_(seite, rahmen); }

private:
    double hoehe_;
    Maler maler_;
};

// ---- Containers ----------------------------------------------------------------------

// Children from top to bottom. Flexible children share the height left over
// when the frame is taller than the column needs.
class Spalte : public Element {
public:
    Spalte& dazu(ElementPtr kind, Waagrecht ausrichtung = Waagrecht::dehnen);
    Spalte& abstand(double hoehe);
    // A flexible child (an empty one when none is given) that takes `anteil` of
    // the remaining height.
    Spalte& flexibel(ElementPtr kind = nullptr, double anteil = 1);
    // A child that is kept on one page: at a page end it moves to the next page
    // as a whole, unless it stands at the top of the column and so would not fit
    // on any page; then it is split like any other.
    Spalte& zusammen(ElementPtr kind, Waagrecht ausrichtung = Waagrecht::dehnen);

    double hoehe(double breite) const override;
    double natuerlicheBreite() const override;
    void zeichne(Seite& seite, const Rahmen& rahmen) const override;
    // Split between children, or inside the child that crosses the page end.
    Teilung zerlege(const ElementPtr& selbst, double breite, double hoehe) const override;

private:
    struct Kind {
        ElementPtr element;
        Waagrecht ausrichtung;
        double anteil;          // 0: not flexible
        bool zusammen = false;  // kept on one page
    };
    QList<Kind> kinder_;
};

// Children from left to right, each with a fixed width, its natural width or a
// share of the width left over.
class Zeile : public Element {
public:
    explicit Zeile(Senkrecht ausrichtung = Senkrecht::oben) : ausrichtung_(ausrichtung) {}
    Zeile& fest(double breite, ElementPtr kind);
    Zeile& natuerlich(ElementPtr kind);
    Zeile& flexibel(ElementPtr kind = nullptr, double anteil = 1);

    double hoehe(double breite) const override;
    double natuerlicheBreite() const override;
    void zeichne(Seite& seite, const Rahmen& rahmen) const override;
    // The widths the children get in a row `breite` wide.
    QList<double> breiten(double breite) const;

private:
    struct Kind {
        ElementPtr element;
        std::optional<double> breite;  // fixed
        double anteil;                 // > 0: flexible; 0 and no width: natural
    };
    QList<Kind> kinder_;
    Senkrecht ausrichtung_;
};

// A padded box around one child, with an optional background and fixed size.
class Kasten : public Element {
public:
    explicit Kasten(ElementPtr inhalt, Innenabstand abstand = {})
        : kind(std::move(inhalt)), innen(abstand) {}

    double hoehe(double breite) const override;
    double natuerlicheBreite() const override;
    void zeichne(Seite& seite, const Rahmen& rahmen) const override;
    // Without a fixed height: the child split, each piece in a box like this one.
    Teilung zerlege(const ElementPtr& selbst, double breite, double hoehe) const override;

    ElementPtr kind;
    Innenabstand innen;
    std::optional<Farbe> hintergrund;
    std::optional<double> festeHoehe;  // outer height, padding included
    std::optional<double> festeBreite;
    Waagrecht waagrecht = Waagrecht::dehnen;  // the child inside the padding
    Senkrecht senkrecht = Senkrecht::oben;
};

// Children drawn on top of each other into the same frame, in order.
class Ueberlagerung : public Element {
public:
    Ueberlagerung& dazu(ElementPtr kind);
    double hoehe(double breite) const override;
    double natuerlicheBreite() const override;
    void zeichne(Seite& seite, const Rahmen& rahmen) const override;

private:
    QList<ElementPtr> kinder_;
};

// The child at its natural width, centred in the frame and turned by `winkel`
// radians counter-clockwise around the frame's centre.
class Gedreht : public Element {
public:
    Gedreht(ElementPtr kind, double winkel) : kind_(std::move(kind)), winkel_(winkel) {}
    double hoehe(double) const override;
    double natuerlicheBreite() const override { return kind_->natuerlicheBreite(); }
    void zeichne(Seite& seite, const Rahmen& rahmen) const override;

private:
    ElementPtr kind_;
    double winkel_;
};

// Rows of cells without grid lines. Every cell keeps `zellenabstand` around its
// content and stretches to the row's height; its content is placed inside by the
// cell's alignment. Rules can be put between rows.
class Tabelle : public Element {
public:
    struct Spaltenbreite {
        std::optional<double> breite;  // fixed, in pt
        double anteil = 1;             // share of the rest when not fixed
    };
    struct Zelle {
        ElementPtr inhalt;
        Waagrecht waagrecht = Waagrecht::links;
        Senkrecht senkrecht = Senkrecht::oben;
    };

    Tabelle(QList<Spaltenbreite> spalten, Innenabstand zellenabstand)
        : spalten_(std::move(spalten)), abstand_(zellenabstand) {}
    Tabelle& zeile(QList<Zelle> zellen);
    // A rule across the table after the rows added so far.
    Tabelle& linie(double staerke, Farbe farbe);
    // The rows and rules added so far are the table's header, repeated at the
    // top of every page the table continues on.
    Tabelle& kopfEnde();

    double hoehe(double breite) const override;
    void zeichne(Seite& seite, const Rahmen& rahmen) const override;
    QList<double> breiten(double breite) const;
    // Split between rows, or inside a row whose cells can be split (the cells
    // that fit stay whole in the row's first piece); the header is repeated.
    // Nothing fits when not even one row (or a piece of one) fits below the header.
    Teilung zerlege(const ElementPtr& selbst, double breite, double hoehe) const override;

private:
    struct Regel {
        double staerke;
        Farbe farbe;
    };
    using Eintrag = std::variant<QList<Zelle>, Regel>;
    double zeilenhoehe(const QList<Zelle>& zellen, const QList<double>& breiten) const;
    double eintragshoehe(const Eintrag& e, const QList<double>& breiten) const;
    // The row split so that its first piece is at most `hoehe` tall; none when a
    // cell that does not fit cannot be split, or nothing of it fits.
    std::optional<std::pair<QList<Zelle>, QList<Zelle>>> teileZeile(const QList<Zelle>& zellen,
                                                                    const QList<double>& breiten,
                                                                    double hoehe) const;
    std::shared_ptr<Tabelle> mitKopf() const;
    QList<Spaltenbreite> spalten_;
    Innenabstand abstand_;
    QList<Eintrag> zeilen_;
    qsizetype kopf_ = 0;  // entries of zeilen_ that form the header
};

}  // namespace pdf
