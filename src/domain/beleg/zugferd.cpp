#include "domain/beleg/zugferd.h"

#include <QStringList>
#include <array>
#include <memory>

#include "domain/beleg/belegtexte.h"
#include "domain/beleg/schriften.h"
#include "domain/erechnung/pruefkern.h"
#include "domain/grundlagen/codetabelle.h"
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

// A text block that also notes down where its runs land, so the layout can be
// checked as text instead of as pixels.
class Protokolltext : public pdf::Element {
public:
    Protokolltext(std::shared_ptr<pdf::Textblock> block, Waagrecht ausrichtung,
                  QList<Textlauf>* protokoll, bool gedreht)
        : block_(std::move(block)),
          ausrichtung_(ausrichtung),
          protokoll_(protokoll),
          gedreht_(gedreht) {}

    double hoehe(double breite) const override { return block_->hoehe(breite); }
    double natuerlicheBreite() const override { return block_->natuerlicheBreite(); }
    void zeichne(pdf::Seite& seite, const pdf::Rahmen& r) const override {
        block_->zeichne(seite, r);
        if (protokoll_) notiere(r);
    }

private:
    void notiere(const pdf::Rahmen& r) const {
        double y = r.y;
        for (const pdf::Textblock::Zeile& z : block_->umbrechen(r.breite)) {
            const double frei = r.breite - z.breite;
            double x = r.x + (ausrichtung_ == Waagrecht::mitte    ? frei / 2
                              : ausrichtung_ == Waagrecht::rechts ? frei
                                                                  : 0);
            for (const pdf::Lauf& s : z.stuecke) {
                const double b = s.stil.breite(s.text);
                protokoll_->append({s.text, x, y + z.ober, b, s.stil.groesse,
                                    s.stil.schrift->postscriptName(), s.stil.farbe, gedreht_});
                x += b + s.stil.zeichenabstand;
            }
            y += z.ober + z.unter;
        }
    }

    std::shared_ptr<pdf::Textblock> block_;
    Waagrecht ausrichtung_;
    QList<Textlauf>* protokoll_;
    bool gedreht_;
};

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

// Lays out the page of one document. Every decision that depends on the kind of
// document, the layout or the language is taken here once.
class Aufbau {
public:
    Aufbau(const modell::Rechnung& r, const std::optional<pdf::Bild>& logo,
           const std::optional<angebote::Angebotssicht>& angebot,
           const belegdesign::Belegdesign& design, const schriften::Schriftsatz& satz,
           QList<Textlauf>* protokoll)
        : r_(r),
          logo_(logo),
          angebot_(angebot),
          design_(design),
          satz_(satz),
          protokoll_(protokoll),
          sprache_(belegtexte::spracheAus(r.sprache)),
          art_(angebot ? Art::angebot : (r.nummer ? Art::ausgestellt : Art::entwurf)),
          akzent_(design.akzent()),
          technisch_(design.layout == Beleglayout::technisch),
          signal_(design.layout == Beleglayout::signal) {}

    ElementPtr seite() const {
        auto ebenen = std::make_shared<pdf::Ueberlagerung>();
        if (art_ == Art::entwurf) ebenen->dazu(wasserzeichen());
        ebenen->dazu(std::make_shared<pdf::Zeichnung>(0, &zeichneMarken));
        ebenen->dazu(inhalt());
        return ebenen;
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

    ElementPtr text(const QString& inhalt, const Textstil& s,
                    Waagrecht ausrichtung = Waagrecht::links, bool gedreht = false) const {
        return std::make_shared<Protokolltext>(
            pdf::Textblock::einfach(druckbar(inhalt), s, ausrichtung), ausrichtung, protokoll_,
            gedreht);
    }

    static std::shared_ptr<pdf::Kasten> eingerueckt(ElementPtr kind, double oben, double unten) {
        return std::make_shared<pdf::Kasten>(
            std::move(kind), pdf::Innenabstand{linksEinzug, oben, rechtsEinzug, unten});
    }

    // ---- Page furniture -----------------------------------------------------------

    ElementPtr wasserzeichen() const {
        // Bold, so that even a long translated word stays legible behind the text.
        return std::make_shared<pdf::Gedreht>(
            text(t(QStringLiteral("titel.entwurf")), fett(110, wasserzeichenGrau), Waagrecht::links,
                 true),
            0.6);
    }

    static void zeichneMarken(pdf::Seite& seite, const pdf::Rahmen&) {
        const double x = 3 * pdf::mm;
        seite.linie(x, 105 * pdf::mm, x + 5 * pdf::mm, 105 * pdf::mm, 0.4, grau());
        seite.linie(x, 210 * pdf::mm, x + 5 * pdf::mm, 210 * pdf::mm, 0.4, grau());
        seite.linie(x, 148.5 * pdf::mm, x + 7 * pdf::mm, 148.5 * pdf::mm, 0.4, grau());
    }

    ElementPtr inhalt() const {
        auto spalte = std::make_shared<pdf::Spalte>();
        if (signal_) spalte->dazu(band());
        spalte->dazu(kopf());
        spalte->dazu(rumpf());
        spalte->flexibel();
        spalte->dazu(fuss());
        spalte->dazu(eingerueckt(text(letzteZeile(), normal(7, grau())), 0, 24));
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
        const QString nummer = art_ == Art::angebot ? angebot_->nummer
                               : r_.nummer          ? *r_.nummer
                                                    : t(QStringLiteral("titel.entwurf"));
        zeile(t(nummernLabel), nummer, ziffern(8, true));
        zeile(t(QStringLiteral("kopf.datum")),
              art_ == Art::entwurf ? t(QStringLiteral("kopf.datumOffenKurz")) : kurzDatum(r_.datum),
              ziffern(8, true));
        if (art_ == Art::ausgestellt)
            zeile(t(QStringLiteral("kopf.faellig")), kurzDatum(r_.faelligAm()), ziffern(8, true));
        if (r_.kaeufer.kennung)
            zeile(t(QStringLiteral("kopf.kundennummer")), *r_.kaeufer.kennung,
                  technisch_ ? stil(satz_.mono, 8) : fett(8));
        if (r_.leitwegId) zeile(QStringLiteral("Leitweg-ID"), *r_.leitwegId, fett(8));
        if (r_.referenzAuf) zeile(t(QStringLiteral("kopf.korrekturZu")), *r_.referenzAuf, fett(8));
        return spalte;
    }

    // ---- Body -------------------------------------------------------------------------

    Farbe regelfarbe() const { return signal_ ? akzent_ : grau(); }
    double regelstaerke() const { return signal_ ? 1.0 : technisch_ ? 0.3 : 0.6; }

    ElementPtr rumpf() const {
        auto spalte = std::make_shared<pdf::Spalte>();
        spalte->abstand(10);
        spalte->dazu(tabelle());
        spalte->abstand(16);
        spalte->dazu(summen(), Waagrecht::rechts);
        spalte->abstand(14);
        for (const QString& hinweis : r_.hinweise()) spalte->dazu(text(hinweis, normal(8)));
        spalte->abstand(6);
        spalte->dazu(text(zahlungszeile(), normal(8)));
        return eingerueckt(spalte, 6, 0);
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

        const Textstil zahlstil = ziffern(9, false);
        const auto zahlzelle = [&](const QString& inhalt, Waagrecht w) {
            return Zelle{text(inhalt, zahlstil, w), w, Senkrecht::mitte};
        };
        int nr = 0;
        for (const modell::Position& p : r_.positionen()) {
            tab->zeile({zahlzelle(QString::number(++nr), Waagrecht::links),
                        Zelle{text(p.bez, normal(9)), Waagrecht::dehnen, Senkrecht::oben},
                        zahlzelle(p.mengeText() + QLatin1Char(' ') + einheitName(p.einheit),
                                  Waagrecht::rechts),
                        zahlzelle(pruefkern::eur(p.preis), Waagrecht::rechts),
                        zahlzelle(satzText(p.satz) + QStringLiteral(" %"), Waagrecht::rechts),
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
            zeile(t(QStringLiteral("summe.ust")) + QLatin1Char(' ') + satzText(g.satz) +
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

    QString zahlungszeile() const {
        switch (art_) {
            case Art::angebot:
                return t(QStringLiteral("angebot.gueltigBis"),
                         {{QStringLiteral("datum"), kurzDatum(angebot_->gueltigBis)}});
            case Art::entwurf:
                return t(QStringLiteral("zahlung.ziel"),
                         {{QStringLiteral("tage"), QString::number(r_.zahlungszielTage)}});
            case Art::ausgestellt:
                break;
        }
        return r_.zahlungstext().section(QLatin1Char('\n'), 0, 0);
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
    QList<Textlauf>* protokoll_;
    belegtexte::Belegsprache sprache_;
    Art art_;
    Farbe akzent_;
    bool technisch_;
    bool signal_;
};

// Renders the page; with `protokoll` also notes the text runs.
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
    const Aufbau aufbau(rechnung, bild, alsAngebot, d, satz, protokoll);
    pdf::zeichneSeite(dok.neueSeite(), *aufbau.seite());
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

QString satzText(int satzBp) { return modell::zweiDezimalen(satzBp).remove(QStringLiteral(".00")); }

QString kurzDatum(const QDate& datum) {
    return QStringLiteral("%1.%2.%3")
        .arg(datum.day(), 2, 10, QLatin1Char('0'))
        .arg(datum.month(), 2, 10, QLatin1Char('0'))
        .arg(datum.year());
}

}  // namespace zugferd
