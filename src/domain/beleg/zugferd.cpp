#include "domain/beleg/zugferd.h"

#include <QStringList>
#include <array>
#include <memory>
#include <utility>

#include "domain/beleg/belegtexte.h"
#include "domain/beleg/schriften.h"
#include "domain/erechnung/pruefkern.h"
#include "domain/grundlagen/codetabelle.h"
#include "domain/grundlagen/textformen.h"
#include "domain/pdf/layout.h"

namespace zugferd {

namespace {

using belegdesign::Beleglayout;
using pdf::ElementPtr;
using pdf::Farbe;
using pdf::Textstil;
using pdf::Waagrecht;

constexpr double linksEinzug = 25 * pdf::mm;
constexpr double rechtsEinzug = 20 * pdf::mm;
constexpr double rumpfOben = 6;  // space between the header and the body
// Room kept free above the footer when the body fills a page, so that the last
// row does not touch the footer's rule.
constexpr double rumpfUnten = 10;

const Farbe& grau() {
    static const Farbe farbe = Farbe::rgb(0x5B, 0x64, 0x72);
    return farbe;
}
const Farbe wasserzeichenGrau = Farbe::rgb(224, 224, 224);

constexpr std::array<codetabelle::Eintrag, 7> einheiten{{
    {u"C62", u"Stück"},
    {u"HUR", u"Stunde"},
    {u"DAY", u"Tag"},
    {u"MTK", u"m²"},
    {u"MTR", u"Meter"},
    {u"KGM", u"kg"},
    {u"LTR", u"Liter"},
}};

enum class Art { angebot, entwurf, ausgestellt };

// Control characters (other than the line feed that breaks a line) have no glyph
// and would print as "?"; a tab is a blank.
QString druckbar(QString text) {
    for (QChar& c : text) {
        if (c == QLatin1Char('\t')) c = QLatin1Char(' ');
    }
    text.removeIf([](QChar c) {
        return c != QLatin1Char('\n') &&
               (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0));
    });
    return text;
}

bool hatText(const std::optional<QString>& wert) {
    return wert.has_value() && !wert->trimmed().isEmpty();
}

// A line of the payment terms that is meant for machines: the discount code
// ("#SKONTO#TAGE=10#PROZENT=2.00#") that e-invoices carry in their terms.
bool istMaschinenzeile(const QString& zeile) {
    const QString z = zeile.trimmed();
    return z.size() > 1 && z.startsWith(QLatin1Char('#')) && z.endsWith(QLatin1Char('#'));
}

// Lays out the pages of one document. Every decision that depends on the kind of
// document, the layout or the language is taken here once.
//
// Page 1 carries the full header; the lines, then the totals, notes and payment
// terms flow below it and onto further pages, each with a small header and the
// table header repeated. The footer and the page label stand at the bottom of
// every page, the last line only on the last.
class Aufbau {
public:
    Aufbau(const modell::Rechnung& r, const std::optional<pdf::Bild>& logo,
           const std::optional<angebote::Angebotssicht>& angebot,
           const belegdesign::Belegdesign& design, const schriften::Schriftsatz& satz)
        : r_(r),
          logo_(logo),
          angebot_(angebot),
          design_(design),
          satz_(satz),
          sprache_(belegtexte::spracheAus(r.sprache)),
          art_(angebot ? Art::angebot : (r.nummer ? Art::ausgestellt : Art::entwurf)),
          akzent_(design.akzent()),
          technisch_(design.layout == Beleglayout::technisch),
          signal_(design.layout == Beleglayout::signal) {}

    // Lays out and draws all pages into `dok`.
    void zeichne(pdf::Dokument& dok) const {
        const ElementPtr fluss = rumpf();
        const double breite = pdf::a4Breite - linksEinzug - rechtsEinzug;
        // The page count goes into the label at the bottom; should its width
        // change the bottom's height, distribute once more with that count.
        int seiten = 1;
        QList<ElementPtr> stuecke;
        for (int versuch = 0; versuch < 3; ++versuch) {
            const double unten = unterteil(seiten, seiten)->hoehe(pdf::a4Breite);
            stuecke = pdf::verteileAufSeiten(fluss, breite, [&](int i) {
                return pdf::a4Hoehe - oberteil(i)->hoehe(pdf::a4Breite) - rumpfOben - rumpfUnten -
                       unten;
            });
            const int gezaehlt = static_cast<int>(stuecke.size());
            const bool gleich =
                gezaehlt == seiten || unterteil(gezaehlt, gezaehlt)->hoehe(pdf::a4Breite) == unten;
            seiten = gezaehlt;
            if (gleich) break;
        }
        for (int i = 0; i < stuecke.size(); ++i)
            pdf::zeichneSeite(dok.neueSeite(), *seite(i, stuecke[i], seiten));
    }

private:
    // ---- Texts and styles ---------------------------------------------------------

    QString t(const QString& schluessel, const belegtexte::Platzhalter& p = {}) const {
        return r_.zweisprachig ? belegtexte::belegtextZweisprachig(schluessel, sprache_, p)
                               : belegtexte::belegtext(schluessel, sprache_, p);
    }

    Textstil stil(const pdf::SchriftPtr& schrift, double groesse,
                  const Farbe& farbe = pdf::schwarz) const {
        return Textstil{schrift, groesse, farbe};
    }
    Textstil normal(double g, const Farbe& f = pdf::schwarz) const {
        return stil(satz_.normal, g, f);
    }
    Textstil fett(double g, const Farbe& f = pdf::schwarz) const { return stil(satz_.fett, g, f); }
    // Figures: monospaced only in the technical layout.
    Textstil ziffern(double g, bool istFett) const {
        if (technisch_) return stil(istFett ? satz_.monoFett : satz_.mono, g);
        return istFett ? fett(g) : normal(g);
    }

    static ElementPtr text(const QString& inhalt, const Textstil& s,
                           Waagrecht ausrichtung = Waagrecht::links) {
        return pdf::Textblock::einfach(druckbar(inhalt), s, ausrichtung);
    }

    static std::shared_ptr<pdf::Kasten> eingerueckt(ElementPtr kind, double oben, double unten) {
        return std::make_shared<pdf::Kasten>(
            std::move(kind), pdf::Innenabstand{linksEinzug, oben, rechtsEinzug, unten});
    }

    // ---- Page furniture -----------------------------------------------------------

    ElementPtr wasserzeichen() const {
        // Bold, so that even a long translated word stays legible behind the text.
        return std::make_shared<pdf::Gedreht>(
            text(t(QStringLiteral("titel.entwurf")), fett(110, wasserzeichenGrau)), 0.6);
    }

    static void zeichneMarken(pdf::Seite& seite, const pdf::Rahmen&) {
        const double x = 3 * pdf::mm;
        seite.linie(x, 105 * pdf::mm, x + 5 * pdf::mm, 105 * pdf::mm, 0.4, grau());
        seite.linie(x, 210 * pdf::mm, x + 5 * pdf::mm, 210 * pdf::mm, 0.4, grau());
        seite.linie(x, 148.5 * pdf::mm, x + 7 * pdf::mm, 148.5 * pdf::mm, 0.4, grau());
    }

    // Page i (from 0) of `seiten` with its piece of the flowing body.
    ElementPtr seite(int i, const ElementPtr& stueck, int seiten) const {
        auto spalte = std::make_shared<pdf::Spalte>();
        spalte->dazu(oberteil(i));
        spalte->dazu(eingerueckt(stueck, rumpfOben, 0));
        spalte->flexibel();
        spalte->dazu(unterteil(i + 1, seiten));
        auto ebenen = std::make_shared<pdf::Ueberlagerung>();
        if (art_ == Art::entwurf) ebenen->dazu(wasserzeichen());
        ebenen->dazu(std::make_shared<pdf::Zeichnung>(0, &zeichneMarken));
        ebenen->dazu(spalte);
        return ebenen;
    }

    // What stands above the body: the band and the full header on page 1, the
    // band and a small header on the others.
    ElementPtr oberteil(int i) const {
        auto spalte = std::make_shared<pdf::Spalte>();
        if (signal_) spalte->dazu(band());
        spalte->dazu(i == 0 ? kopf() : folgekopf());
        return spalte;
    }

    // What stands below the body: the footer, and a line with the closing
    // sentence (last page only) at the left and the page label at the right.
    ElementPtr unterteil(int seite, int seiten) const {
        auto zeile = std::make_shared<pdf::Zeile>(pdf::Senkrecht::oben);
        zeile->flexibel(seite == seiten ? text(letzteZeile(), normal(7, grau())) : nullptr);
        zeile->natuerlich(std::make_shared<pdf::Abstand>(0, 12));
        zeile->natuerlich(text(
            t(QStringLiteral("fuss.seite"), {{QStringLiteral("seite"), QString::number(seite)},
                                             {QStringLiteral("seiten"), QString::number(seiten)}}),
            normal(7, grau())));
        auto spalte = std::make_shared<pdf::Spalte>();
        spalte->dazu(fuss());
        spalte->dazu(eingerueckt(zeile, 0, 24));
        return spalte;
    }

    ElementPtr logoKasten(double hoehe, Waagrecht ausrichtung) const {
        return std::make_shared<pdf::Bildelement>(*logo_, hoehe, ausrichtung);
    }

    ElementPtr band() const {
        auto zeile = std::make_shared<pdf::Zeile>(pdf::Senkrecht::mitte);
        zeile->flexibel(text(r_.verkaeufer.name, fett(13, pdf::weiss)));
        if (logo_) {
            auto weiss = std::make_shared<pdf::Kasten>(logoKasten(20, Waagrecht::links),
                                                       pdf::Innenabstand::gleich(3));
            weiss->hintergrund = pdf::weiss;
            zeile->natuerlich(weiss);
        }
        auto kasten = std::make_shared<pdf::Kasten>(
            zeile, pdf::Innenabstand{linksEinzug, 9, rechtsEinzug, 9});
        kasten->hintergrund = akzent_;
        return kasten;
    }

    // ---- Header ---------------------------------------------------------------------

    ElementPtr kopf() const {
        auto spalte = std::make_shared<pdf::Spalte>();
        ElementPtr oben;
        if (!signal_) {
            oben = logo_ ? logoKasten(24, Waagrecht::rechts) : text(r_.verkaeufer.name, fett(11));
        }
        auto kasten =
            std::make_shared<pdf::Kasten>(oben ? oben : std::make_shared<pdf::Abstand>(0));
        kasten->festeHoehe = 20 * pdf::mm;
        spalte->dazu(kasten);

        auto zeile = std::make_shared<pdf::Zeile>(pdf::Senkrecht::oben);
        zeile->fest(85 * pdf::mm, anschrift());
        zeile->flexibel();
        zeile->fest(58 * pdf::mm, infozeilen());
        spalte->dazu(zeile);

        spalte->abstand(8 * pdf::mm);
        Textstil titelstil = fett(signal_ ? 16 : 14, akzent_);
        if (technisch_) {
            titelstil = stil(satz_.monoFett, 12, akzent_);
            titelstil.zeichenabstand = 1.4;
        }
        spalte->dazu(text(titel(), titelstil));
        spalte->abstand(5);
        spalte->dazu(std::make_shared<pdf::Linie>(0.8, akzent_, 2));
        return eingerueckt(spalte, signal_ ? 6 * pdf::mm : 20 * pdf::mm, 0);
    }

    // The header of the pages after the first: who writes, what and which number.
    ElementPtr folgekopf() const {
        auto zeile = std::make_shared<pdf::Zeile>(pdf::Senkrecht::unten);
        zeile->flexibel(signal_ ? nullptr : text(r_.verkaeufer.name, fett(9)));
        // The title in the title's face (monospaced in the technical layout).
        const Textstil titelstil = technisch_ ? stil(satz_.monoFett, 9, akzent_) : fett(9, akzent_);
        QList<pdf::Lauf> rechts{{druckbar(titel()), titelstil}};
        if (art_ != Art::entwurf)
            rechts.append({QStringLiteral("  ") + druckbar(nummer()), ziffern(9, true)});
        zeile->natuerlich(std::make_shared<pdf::Textblock>(rechts, Waagrecht::rechts));
        auto spalte = std::make_shared<pdf::Spalte>();
        spalte->dazu(zeile);
        spalte->abstand(4);
        spalte->dazu(std::make_shared<pdf::Linie>(0.4, grau(), 2));
        return eingerueckt(spalte, signal_ ? 6 * pdf::mm : 15 * pdf::mm, 0);
    }

    QString nummer() const {
        return art_ == Art::angebot ? angebot_->nummer
               : r_.nummer          ? *r_.nummer
                                    : t(QStringLiteral("titel.entwurf"));
    }

    ElementPtr anschrift() const {
        const modell::Partei& v = r_.verkaeufer;
        const modell::Partei& k = r_.kaeufer;
        QStringList absender{v.name, v.strasse, ortszeile(v)};
        absender.removeIf([](const QString& s) { return s.trimmed().isEmpty(); });
        Textstil absenderstil = normal(6, grau());
        absenderstil.unterstrichen = true;

        auto spalte = std::make_shared<pdf::Spalte>();
        spalte->dazu(text(absender.join(QStringLiteral(" · ")), absenderstil));
        spalte->abstand(4 * pdf::mm);
        spalte->dazu(text(t(art_ == Art::angebot ? QStringLiteral("kopf.angebotFuer")
                                                 : QStringLiteral("kopf.empfaenger")),
                          normal(7, grau())));
        spalte->abstand(2);
        spalte->dazu(text(k.name, fett(10)));
        if (!k.strasse.trimmed().isEmpty()) spalte->dazu(text(k.strasse, normal(10)));
        if (!ortszeile(k).isEmpty()) spalte->dazu(text(ortszeile(k), normal(10)));
        return spalte;
    }

    static QString ortszeile(const modell::Partei& p) {
        return (p.plz + QLatin1Char(' ') + p.ort).trimmed();
    }

    QString titel() const {
        QString schluessel = QStringLiteral("titel.rechnung");
        if (art_ == Art::angebot) {
            schluessel = QStringLiteral("titel.angebot");
        } else if (r_.typ == QLatin1String("384")) {
            schluessel = QStringLiteral("titel.storno");
        } else if (r_.typ == QLatin1String("386")) {
            schluessel = QStringLiteral("titel.anzahlung");
        } else if (r_.typ == QLatin1String("389")) {
            schluessel = QStringLiteral("titel.gutschrift");
        }
        QString titel = t(schluessel);
        if (art_ == Art::entwurf)
            titel += QStringLiteral(" · ") + t(QStringLiteral("titel.entwurf"));
        return titel;
    }

    ElementPtr infozeilen() const {
        auto spalte = std::make_shared<pdf::Spalte>();
        auto zeile = [&](const QString& label, const QString& wert, const Textstil& wertstil) {
            auto z = std::make_shared<pdf::Zeile>(pdf::Senkrecht::oben);
            z->fest(80, text(label, normal(8, grau())));
            z->flexibel(text(wert, wertstil));
            spalte->dazu(z);
            spalte->abstand(3);
        };
        const QString nummernLabel = art_ == Art::angebot ? QStringLiteral("kopf.angebotsnr")
                                     : r_.typ == QLatin1String("389")
                                         ? QStringLiteral("kopf.gutschriftnr")
                                         : QStringLiteral("kopf.rechnungsnr");
        zeile(t(nummernLabel), nummer(), ziffern(8, true));
        zeile(t(QStringLiteral("kopf.datum")),
              art_ == Art::entwurf ? t(QStringLiteral("kopf.datumOffenKurz"))
                                   : textform::datumDeutsch(r_.datum),
              ziffern(8, true));
        if (const std::optional<std::pair<QString, QString>> leistung = leistungszeile())
            zeile(leistung->first, leistung->second, ziffern(8, true));
        if (art_ == Art::ausgestellt)
            zeile(t(QStringLiteral("kopf.faellig")), textform::datumDeutsch(r_.faelligAm()),
                  ziffern(8, true));
        if (r_.kaeufer.kennung)
            zeile(t(QStringLiteral("kopf.kundennummer")), *r_.kaeufer.kennung,
                  technisch_ ? stil(satz_.mono, 8) : fett(8));
        if (r_.leitwegId) zeile(QStringLiteral("Leitweg-ID"), *r_.leitwegId, fett(8));
        if (r_.referenzAuf) zeile(t(QStringLiteral("kopf.korrekturZu")), *r_.referenzAuf, fett(8));
        return spalte;
    }

    // The time of supply, which an invoice must state: its service period, else its
    // delivery date, which on an issued invoice without one is the issue date, as
    // its XML says. A draft or an offer shows only a time that was chosen for it,
    // and so does a down-payment invoice: its supply is still to come, so the issue
    // date (which the blueprint keeps when no date was given) is no time of supply.
    std::optional<std::pair<QString, QString>> leistungszeile() const {
        if (r_.leistungVon || r_.leistungBis) {
            const QString von =
                r_.leistungVon ? textform::datumDeutsch(*r_.leistungVon) : QString();
            const QString bis =
                r_.leistungBis ? textform::datumDeutsch(*r_.leistungBis) : QString();
            return std::pair(t(QStringLiteral("kopf.leistungszeitraum")),
                             (von + QStringLiteral(" – ") + bis).trimmed());
        }
        const bool gewaehlt =
            r_.leistungsdatum && (art_ == Art::entwurf || *r_.leistungsdatum != r_.datum);
        const bool anzahlung = r_.typ == QLatin1String("386");
        if ((art_ != Art::ausgestellt || anzahlung) && !gewaehlt) return std::nullopt;
        return std::pair(t(QStringLiteral("kopf.leistungsdatum")),
                         textform::datumDeutsch(r_.leistungsdatum.value_or(r_.datum)));
    }

    // ---- Body -------------------------------------------------------------------------

    Farbe regelfarbe() const { return signal_ ? akzent_ : grau(); }
    double regelstaerke() const { return signal_ ? 1.0 : technisch_ ? 0.3 : 0.6; }

    // The body that flows over the pages: the item table, then the totals, the
    // notes and the payment terms, which stay together when they fit on a page.
    ElementPtr rumpf() const {
        auto abschluss = std::make_shared<pdf::Spalte>();
        abschluss->abstand(16);
        abschluss->dazu(summen(), Waagrecht::rechts);
        abschluss->abstand(14);
        for (const QString& hinweis : r_.hinweise()) abschluss->dazu(text(hinweis, normal(8)));
        abschluss->abstand(6);
        for (const QString& zeile : zahlungszeilen()) abschluss->dazu(text(zeile, normal(8)));
        auto spalte = std::make_shared<pdf::Spalte>();
        spalte->abstand(10);
        spalte->dazu(tabelle());
        spalte->zusammen(abschluss);
        return spalte;
    }

    ElementPtr tabelle() const {
        using pdf::Senkrecht;
        using Zelle = pdf::Tabelle::Zelle;
        auto tab = std::make_shared<pdf::Tabelle>(
            QList<pdf::Tabelle::Spaltenbreite>{{30}, {std::nullopt, 1}, {56}, {64}, {36}, {68}},
            pdf::Innenabstand::gleich(5));

        Textstil kopfstil = technisch_ ? stil(satz_.monoFett, 9) : fett(9);
        if (signal_) kopfstil.farbe = akzent_;
        const auto kopfzelle = [&](const QString& schluessel, Waagrecht w) {
            return Zelle{text(t(schluessel), kopfstil, w), w, Senkrecht::mitte};
        };
        tab->zeile({kopfzelle(QStringLiteral("kopf.pos"), Waagrecht::links),
                    kopfzelle(QStringLiteral("kopf.bezeichnung"), Waagrecht::mitte),
                    kopfzelle(QStringLiteral("kopf.menge"), Waagrecht::rechts),
                    kopfzelle(QStringLiteral("kopf.einzel"), Waagrecht::rechts),
                    kopfzelle(QStringLiteral("kopf.ust"), Waagrecht::rechts),
                    kopfzelle(QStringLiteral("kopf.netto"), Waagrecht::rechts)});
        tab->linie(regelstaerke(), regelfarbe());
        tab->kopfEnde();

        const Textstil zahlstil = ziffern(9, false);
        const auto zahlzelle = [&](const QString& inhalt, Waagrecht w) {
            return Zelle{text(inhalt, zahlstil, w), w, Senkrecht::mitte};
        };
        int nr = 0;
        for (const modell::Position& p : r_.positionen()) {
            tab->zeile(
                {zahlzelle(QString::number(++nr), Waagrecht::links),
                 Zelle{text(p.bez, normal(9)), Waagrecht::dehnen, Senkrecht::oben},
                 zahlzelle(mengeText(p) + QLatin1Char(' ') + einheitName(p.einheit),
                           Waagrecht::rechts),
                 zahlzelle(pruefkern::eur(p.preis), Waagrecht::rechts),
                 zahlzelle(textform::satzKurz(p.satz) + QStringLiteral(" %"), Waagrecht::rechts),
                 zahlzelle(pruefkern::eur(p.nettoCent()), Waagrecht::rechts)});
        }
        return tab;
    }

    ElementPtr summen() const {
        auto spalte = std::make_shared<pdf::Spalte>();
        spalte->dazu(std::make_shared<pdf::Linie>(regelstaerke(), regelfarbe(), 4));
        spalte->abstand(6);
        const QString waehrung = QLatin1Char(' ') + r_.waehrung;
        const auto zeile = [&](const QString& label, const QString& wert, bool gesamt) {
            auto z = std::make_shared<pdf::Zeile>(pdf::Senkrecht::mitte);
            z->flexibel(text(label, gesamt ? fett(10) : normal(9)));
            z->natuerlich(text(wert + waehrung, ziffern(gesamt ? 10 : 9, gesamt)));
            spalte->dazu(z);
        };
        zeile(t(QStringLiteral("summe.netto")), pruefkern::eur(r_.nettoCent()), false);
        for (const modell::UstGruppe& g : r_.ustGruppen()) {
            if (g.kat == QLatin1String("E") || g.kat == QLatin1String("O")) continue;
            zeile(t(QStringLiteral("summe.ust")) + QLatin1Char(' ') + textform::satzKurz(g.satz) +
                      QStringLiteral(" %"),
                  pruefkern::eur(g.ust), false);
        }
        if (!r_.anzahlungen.isEmpty()) {
            // A cancelled final invoice carries negated down payments; their
            // amount already has its minus sign and must not get a second one.
            const qint64 betrag = r_.anzahlungenBruttoCent();
            zeile(t(QStringLiteral("summe.anzahlungen")),
                  QLatin1Char('-') + pruefkern::eur(betrag < 0 ? -betrag : betrag), false);
        }
        spalte->abstand(2);
        zeile(t(QStringLiteral("summe.gesamt")), pruefkern::eur(r_.zahlbetragCent()), true);

        auto kasten = std::make_shared<pdf::Kasten>(spalte);
        kasten->festeBreite = 220;
        return kasten;
    }

    // The quantity in the document language's number format, without grouping:
    // a decimal point in English, a decimal comma in every other language.
    QString mengeText(const modell::Position& p) const {
        QString menge = p.mengeText();
        if (sprache_ != belegtexte::Belegsprache::en)
            menge.replace(QLatin1Char('.'), QLatin1Char(','));
        return menge;
    }

    // The payment terms: every line of them a person reads (the terms and the
    // cash-discount sentence), without the discount code meant for machines.
    QStringList zahlungszeilen() const {
        switch (art_) {
            case Art::angebot:
                return {
                    t(QStringLiteral("angebot.gueltigBis"),
                      {{QStringLiteral("datum"), textform::datumDeutsch(angebot_->gueltigBis)}})};
            case Art::entwurf:
                return {t(QStringLiteral("zahlung.ziel"),
                          {{QStringLiteral("tage"), QString::number(r_.zahlungszielTage)}})};
            case Art::ausgestellt:
                break;
        }
        QStringList zeilen = r_.zahlungstext().split(QLatin1Char('\n'));
        zeilen.removeIf(
            [](const QString& z) { return istMaschinenzeile(z) || z.trimmed().isEmpty(); });
        return zeilen;
    }

    // ---- Footer -----------------------------------------------------------------------

    ElementPtr fuss() const {
        const modell::Partei& v = r_.verkaeufer;
        QStringList kontakt{v.name, v.strasse, ortszeile(v)};
        if (hatText(v.telefon)) kontakt.append(*v.telefon);
        if (hatText(v.email)) kontakt.append(*v.email);
        kontakt.removeIf([](const QString& s) { return s.trimmed().isEmpty(); });
        QStringList bank;
        if (art_ != Art::angebot && hatText(r_.iban))
            bank.append(QStringLiteral("IBAN ") + *r_.iban);
        QStringList steuer;
        if (hatText(v.ustId))
            steuer.append(t(QStringLiteral("kopf.ustId")) + QLatin1Char(' ') + *v.ustId);
        if (hatText(v.steuernummer))
            steuer.append(t(QStringLiteral("kopf.steuernr")) + QLatin1Char(' ') + *v.steuernummer);

        auto zeile = std::make_shared<pdf::Zeile>(pdf::Senkrecht::oben);
        zeile->flexibel(fussspalte(QStringLiteral("fuss.kontakt"), kontakt));
        zeile->flexibel(fussspalte(QStringLiteral("fuss.bank"), bank));
        zeile->flexibel(fussspalte(QStringLiteral("fuss.steuer"), steuer));

        auto spalte = std::make_shared<pdf::Spalte>();
        spalte->dazu(std::make_shared<pdf::Linie>(0.4, grau(), 8));
        spalte->dazu(zeile);
        const QStringList frei = design_.fusszeilen();
        if (!frei.isEmpty()) {
            spalte->abstand(4);
            for (const QString& z : frei) spalte->dazu(text(z, normal(7, grau())));
        }
        return eingerueckt(spalte, 0, 6);
    }

    ElementPtr fussspalte(const QString& schluessel, const QStringList& zeilen) const {
        auto spalte = std::make_shared<pdf::Spalte>();
        if (zeilen.isEmpty()) return spalte;
        spalte->dazu(text(t(schluessel), fett(7, grau())));
        spalte->abstand(2);
        for (const QString& z : zeilen) spalte->dazu(text(z, normal(7, grau())));
        return spalte;
    }

    QString letzteZeile() const {
        switch (art_) {
            case Art::entwurf:
                return QStringLiteral(
                    "VORSCHAU - noch keine Rechnung. Nummer und Datum vergibt Kontivo erst beim "
                    "Ausstellen (GoBD).");
            case Art::angebot:
                return QStringLiteral(
                    "Angebot, keine Rechnung - es entsteht keine Zahlungspflicht.");
            case Art::ausgestellt:
                break;
        }
        return QStringLiteral("Enthält eine maschinenlesbare ") +
               t(QStringLiteral("fuss.erechnung"));
    }

    const modell::Rechnung& r_;
    const std::optional<pdf::Bild>& logo_;
    const std::optional<angebote::Angebotssicht>& angebot_;
    const belegdesign::Belegdesign& design_;
    const schriften::Schriftsatz& satz_;
    belegtexte::Belegsprache sprache_;
    Art art_;
    Farbe akzent_;
    bool technisch_;
    bool signal_;
};

// Renders the pages; with `protokoll` also notes the text runs.
PdfErgebnis rendere(const modell::Rechnung& rechnung, const std::optional<QByteArray>& logo,
                    const std::optional<angebote::Angebotssicht>& alsAngebot,
                    const std::optional<belegdesign::Belegdesign>& design,
                    QList<Textlauf>* protokoll) {
    std::optional<pdf::Bild> bild;
    if (logo) {
        bild = pdf::Bild::aus(*logo);
        if (!bild) return {{}, QStringLiteral("Das Logo ist kein lesbares Bild.")};
    }
    const belegdesign::Belegdesign& d = design ? *design : belegdesign::standardDesign;
    const schriften::Schriftsatz satz = schriften::ladeSchriften(d.schrift);

    pdf::Dokument dok;
    dok.setzeVersion("1.7");
    dok.setzeKatalogEintrag("PageMode", "/UseNone");
    if (satz.pdfaTauglich) {
        if (const std::optional<QByteArray> icc = schriften::ladeFarbprofil())
            dok.setzeAusgabeabsicht(*icc);
    }
    QList<pdf::Textnotiz> notizen;
    if (protokoll) dok.notiereTexte(&notizen);
    Aufbau(rechnung, bild, alsAngebot, d, satz).zeichne(dok);
    if (protokoll) {
        for (const pdf::Textnotiz& n : notizen) {
            protokoll->append({n.text, n.x, n.grundlinie, n.breite, n.stil.groesse,
                               n.stil.schrift->postscriptName(), n.stil.farbe, n.gedreht, n.seite});
        }
    }
    return {dok.schreibe().daten, {}};
}

}  // namespace

PdfErgebnis baueSichtPdf(const modell::Rechnung& rechnung, const std::optional<QByteArray>& logo,
                         const std::optional<angebote::Angebotssicht>& alsAngebot,
                         const std::optional<belegdesign::Belegdesign>& design) {
    return rendere(rechnung, logo, alsAngebot, design, nullptr);
}

QList<Textlauf> textlaeufe(const modell::Rechnung& rechnung, const std::optional<QByteArray>& logo,
                           const std::optional<angebote::Angebotssicht>& alsAngebot,
                           const std::optional<belegdesign::Belegdesign>& design) {
    QList<Textlauf> laeufe;
    if (!rendere(rechnung, logo, alsAngebot, design, &laeufe).ok()) return {};
    return laeufe;
}

QString einheitName(const QString& code) {
    return codetabelle::textZu(einheiten, code).value_or(code);
}

}  // namespace zugferd
