#include "domain/pdf/layout.h"

#include <algorithm>
#include <numeric>

namespace pdf {

namespace {

// Rounding noise must not push a word that fits exactly onto the next line.
constexpr double toleranz = 1e-6;

bool gleicherStil(const Textstil& a, const Textstil& b) {
    return a.schrift == b.schrift && a.groesse == b.groesse && a.farbe == b.farbe &&
           a.zeichenabstand == b.zeichenabstand && a.unterstrichen == b.unterstrichen;
}

// Width a piece takes inside a line: the characters plus the spacing after its
// last character, so pieces add up exactly like the merged text.
double laufbreite(const QString& text, const Textstil& stil) {
    return text.isEmpty() ? 0 : stil.breite(text) + stil.zeichenabstand;
}

double versatz(Waagrecht a, double frei) {
    switch (a) {
        case Waagrecht::mitte:
            return frei / 2;
        case Waagrecht::rechts:
            return frei;
        default:
            return 0;
    }
}

double versatz(Senkrecht a, double frei) {
    switch (a) {
        case Senkrecht::mitte:
            return frei / 2;
        case Senkrecht::unten:
            return frei;
        default:
            return 0;
    }
}

// Width and x of a child placed by `a` in `breite`.
std::pair<double, double> waagrechtPlatzieren(const Element& e, Waagrecht a, double breite) {
    if (a == Waagrecht::dehnen) return {0, breite};
    const double b = std::min(e.natuerlicheBreite(), breite);
    return {versatz(a, breite - b), b};
}

// Heights of flexible pieces: the rest split by share.
QList<double> verteile(double gesamt, const QList<std::optional<double>>& fest,
                       const QList<double>& anteile) {
    double belegt = 0;
    double summeAnteile = 0;
    for (qsizetype i = 0; i < fest.size(); ++i) {
        if (fest[i])
            belegt += *fest[i];
        else
            summeAnteile += anteile[i];
    }
    const double rest = std::max(0.0, gesamt - belegt);
    QList<double> ergebnis;
    for (qsizetype i = 0; i < fest.size(); ++i) {
        ergebnis.append(fest[i] ? *fest[i]
                                : (summeAnteile > 0 ? rest * anteile[i] / summeAnteile : 0));
    }
    return ergebnis;
}

}  // namespace

void zeichneSeite(Seite& seite, const Element& wurzel) {
    wurzel.zeichne(seite, {0, 0, seite.breite(), seite.hoehe()});
}

// ---- Splitting across pages --------------------------------------------------------------

Teilung Element::zerlege(const ElementPtr& selbst, double breite, double hoehe) const {
    if (this->hoehe(breite) <= hoehe + toleranz) return {selbst, nullptr};
    return {nullptr, selbst};
}

Teilung teile(const ElementPtr& element, double breite, double hoehe) {
    if (!element) return {};
    return element->zerlege(element, breite, hoehe);
}

QList<ElementPtr> verteileAufSeiten(const ElementPtr& inhalt, double breite,
                                    const std::function<double(int)>& hoehe) {
    QList<ElementPtr> seiten;
    ElementPtr rest = inhalt;
    while (rest) {
        const int i = static_cast<int>(seiten.size());
        const Teilung t = teile(rest, breite, hoehe(i));
        if (t.passt) {
            seiten.append(t.passt);
            rest = t.rest;
        } else if (hoehe(i + 1) > hoehe(i) + toleranz) {
            // A page with less room (the first, below a large header) may stay
            // empty when the next one has room enough.
            seiten.append(std::make_shared<Abstand>(0));
        } else {
            seiten.append(rest);
            break;
        }
    }
    if (seiten.isEmpty()) seiten.append(std::make_shared<Abstand>(0));
    return seiten;
}

// ---- Textblock ------------------------------------------------------------------------

Textblock::Textblock(QList<Lauf> laeufe, Waagrecht ausrichtung)
    : laeufe_(std::move(laeufe)), ausrichtung_(ausrichtung) {}

std::shared_ptr<Textblock> Textblock::einfach(const QString& text, const Textstil& stil,
                                              Waagrecht ausrichtung) {
    return std::make_shared<Textblock>(QList<Lauf>{{text, stil}}, ausrichtung);
}

QList<Textblock::Zeile> Textblock::umbrechen(double breite) const {
    if (gebrochen_) return *gebrochen_;
    QList<Zeile> zeilen;
    Zeile zeile;
    bool zeileBegonnen = false;
    bool umbrochen = false;  // the current line began with an automatic wrap
    Lauf leer;               // blanks waiting for the next word of the line

    auto anhaengen = [&](const QString& text, const Textstil& stil) {
        if (text.isEmpty()) return;
        if (!zeile.stuecke.isEmpty() && gleicherStil(zeile.stuecke.last().stil, stil)) {
            zeile.stuecke.last().text += text;
        } else {
            zeile.stuecke.append({text, stil});
        }
        zeile.breite += laufbreite(text, stil);
        zeile.ober = std::max(zeile.ober, stil.oberlaenge());
        zeile.unter = std::max(zeile.unter, stil.schrift->unterlaenge() * stil.groesse);
    };
    auto abschliessen = [&](const Textstil& stil, bool automatisch) {
        if (zeile.stuecke.isEmpty()) {
            zeile.ober = stil.oberlaenge();
            zeile.unter = stil.schrift->unterlaenge() * stil.groesse;
        } else {
            zeile.breite -= zeile.stuecke.last().stil.zeichenabstand;
        }
        zeilen.append(zeile);
        zeile = Zeile();
        zeileBegonnen = false;
        umbrochen = automatisch;
        leer = Lauf();
    };
    auto wortSetzen = [&](QString wort, const Textstil& stil) {
        const double vorlauf = laufbreite(leer.text, leer.stil);
        const double w = laufbreite(wort, stil);
        if (!zeile.stuecke.isEmpty() &&
            zeile.breite + vorlauf + w - stil.zeichenabstand > breite + toleranz) {
            abschliessen(stil, true);
        }
        if (!zeile.stuecke.isEmpty()) anhaengen(leer.text, leer.stil);
        leer = Lauf();
        // A word wider than the whole line is broken between characters.
        while (zeile.stuecke.isEmpty() &&
               laufbreite(wort, stil) - stil.zeichenabstand > breite + toleranz &&
               wort.size() > 1) {
            qsizetype n = 1;
            while (n < wort.size() &&
                   laufbreite(wort.left(n + 1), stil) - stil.zeichenabstand <= breite + toleranz) {
                ++n;
            }
            if (n < wort.size() && wort[n - 1].isHighSurrogate()) --n;
            if (n == 0) n = 1;
            anhaengen(wort.left(n), stil);
            abschliessen(stil, true);
            wort = wort.mid(n);
        }
        anhaengen(wort, stil);
        zeileBegonnen = true;
    };

    const Textstil* letzterStil = nullptr;
    for (const Lauf& lauf : laeufe_) {
        if (!lauf.stil.schrift) continue;
        letzterStil = &lauf.stil;
        const QString& t = lauf.text;
        qsizetype i = 0;
        while (i < t.size()) {
            if (t[i] == QLatin1Char('\n')) {
                abschliessen(lauf.stil, false);
                ++i;
            } else if (t[i] == QLatin1Char(' ')) {
                qsizetype j = i;
                while (j < t.size() && t[j] == QLatin1Char(' ')) ++j;
                // Blanks at the start of a wrapped line vanish; blanks that
                // indent the text or a line after a line feed are kept.
                if (!zeileBegonnen && zeile.stuecke.isEmpty()) {
                    if (!umbrochen) {
                        anhaengen(t.mid(i, j - i), lauf.stil);
                        zeileBegonnen = true;
                    }
                } else {
                    leer.text += t.mid(i, j - i);
                    leer.stil = lauf.stil;
                }
                i = j;
            } else {
                qsizetype j = i;
                while (j < t.size() && t[j] != QLatin1Char(' ') && t[j] != QLatin1Char('\n')) ++j;
                wortSetzen(t.mid(i, j - i), lauf.stil);
                i = j;
            }
        }
    }
    if (letzterStil && (zeileBegonnen || !zeile.stuecke.isEmpty())) {
        abschliessen(*letzterStil, false);
    }
    return zeilen;
}

double Textblock::hoehe(double breite) const {
    double h = 0;
    for (const Zeile& z : umbrechen(breite)) h += z.ober + z.unter;
    return h;
}

double Textblock::natuerlicheBreite() const {
    double b = 0;
    for (const Zeile& z : umbrechen(1e9)) b = std::max(b, z.breite);
    return b;
}

void Textblock::zeichne(Seite& seite, const Rahmen& r) const {
    double y = r.y;
    for (const Zeile& z : umbrechen(r.breite)) {
        double x = r.x + versatz(ausrichtung_, r.breite - z.breite);
        const double grundlinie = y + z.ober;
        for (const Lauf& s : z.stuecke) {
            seite.text(x, grundlinie, s.stil, s.text);
            x += laufbreite(s.text, s.stil);
        }
        y += z.ober + z.unter;
    }
}

Teilung Textblock::zerlege(const ElementPtr& selbst, double breite, double hoehe) const {
    const QList<Zeile> zeilen = umbrechen(breite);
    double h = 0;
    qsizetype n = 0;
    while (n < zeilen.size() && h + zeilen[n].ober + zeilen[n].unter <= hoehe + toleranz) {
        h += zeilen[n].ober + zeilen[n].unter;
        ++n;
    }
    if (n == zeilen.size()) return {selbst, nullptr};
    if (n == 0) return {nullptr, selbst};
    const auto stueck = [&](qsizetype von, qsizetype anzahl) {
        auto t = std::make_shared<Textblock>(laeufe_, ausrichtung_);
        t->gebrochen_ = zeilen.mid(von, anzahl);
        return t;
    };
    return {stueck(0, n), stueck(n, zeilen.size() - n)};
}

// ---- Simple elements -------------------------------------------------------------------

void Linie::zeichne(Seite& seite, const Rahmen& r) const {
    const double y = r.y + hoehe_ / 2;
    seite.linie(r.x, y, r.x + r.breite, y, staerke_, farbe_);
}

void Bildelement::zeichne(Seite& seite, const Rahmen& r) const {
    const double verhaeltnis = bild_.seitenverhaeltnis();
    const double b = std::min(hoehe_ * verhaeltnis, r.breite);
    const double h = b / verhaeltnis;
    seite.bild(bild_, r.x + versatz(ausrichtung_, r.breite - b), r.y, b, h);
}

// ---- Spalte ----------------------------------------------------------------------------

Spalte& Spalte::dazu(ElementPtr kind, Waagrecht ausrichtung) {
    if (kind) kinder_.append({std::move(kind), ausrichtung, 0});
    return *this;
}

Spalte& Spalte::abstand(double hoehe) { return dazu(std::make_shared<Abstand>(hoehe)); }

Spalte& Spalte::flexibel(ElementPtr kind, double anteil) {
    kinder_.append({std::move(kind), Waagrecht::dehnen, anteil > 0 ? anteil : 1});
    return *this;
}

Spalte& Spalte::zusammen(ElementPtr kind, Waagrecht ausrichtung) {
    if (kind) kinder_.append({std::move(kind), ausrichtung, 0, true});
    return *this;
}

Teilung Spalte::zerlege(const ElementPtr& selbst, double breite, double hoehe) const {
    double y = 0;
    bool obenAn = true;  // nothing but gaps above the current child
    for (qsizetype i = 0; i < kinder_.size(); ++i) {
        const Kind& k = kinder_[i];
        if (!k.element) continue;
        const double b = waagrechtPlatzieren(*k.element, k.ausrichtung, breite).second;
        const Teilung t = k.zusammen && !obenAn ? (k.element->hoehe(b) <= hoehe - y + toleranz
                                                       ? Teilung{k.element, nullptr}
                                                       : Teilung{nullptr, k.element})
                                                : teile(k.element, b, std::max(0.0, hoehe - y));
        if (!t.rest) {
            y += k.element->hoehe(b);
            obenAn = obenAn && dynamic_cast<const Abstand*>(k.element.get());
            continue;
        }
        // This child crosses the page end.
        if (obenAn && !t.passt) return {nullptr, selbst};
        auto passt = std::make_shared<Spalte>();
        auto rest = std::make_shared<Spalte>();
        passt->kinder_ = kinder_.mid(0, i);
        if (t.passt) passt->kinder_.append({t.passt, k.ausrichtung, k.anteil, k.zusammen});
        rest->kinder_.append({t.rest, k.ausrichtung, k.anteil, k.zusammen});
        rest->kinder_.append(kinder_.mid(i + 1));
        return {passt, rest};
    }
    return {selbst, nullptr};
}

double Spalte::hoehe(double breite) const {
    double h = 0;
    for (const Kind& k : kinder_) {
        if (!k.element) continue;
        h += k.element->hoehe(waagrechtPlatzieren(*k.element, k.ausrichtung, breite).second);
    }
    return h;
}

double Spalte::natuerlicheBreite() const {
    double b = 0;
    for (const Kind& k : kinder_) {
        if (k.element) b = std::max(b, k.element->natuerlicheBreite());
    }
    return b;
}

void Spalte::zeichne(Seite& seite, const Rahmen& r) const {
    QList<double> eigen;
    QList<std::optional<double>> fest;
    QList<double> anteile;
    double belegt = 0;
    for (const Kind& k : kinder_) {
        const double h =
            k.element
                ? k.element->hoehe(waagrechtPlatzieren(*k.element, k.ausrichtung, r.breite).second)
                : 0;
        eigen.append(h);
        belegt += h;
        fest.append(k.anteil > 0 ? std::nullopt : std::optional<double>(0));
        anteile.append(k.anteil);
    }
    // Flexible children get their own height plus a share of what is left.
    const QList<double> zusatz = verteile(r.hoehe - belegt, fest, anteile);
    double y = r.y;
    for (qsizetype i = 0; i < kinder_.size(); ++i) {
        const Kind& k = kinder_[i];
        const double h = eigen[i] + zusatz[i];
        if (k.element) {
            const auto [x, b] = waagrechtPlatzieren(*k.element, k.ausrichtung, r.breite);
            k.element->zeichne(seite, {r.x + x, y, b, h});
        }
        y += h;
    }
}

// ---- Zeile -----------------------------------------------------------------------------

Zeile& Zeile::fest(double breite, ElementPtr kind) {
    kinder_.append({std::move(kind), breite, 0});
    return *this;
}

Zeile& Zeile::natuerlich(ElementPtr kind) {
    kinder_.append({std::move(kind), std::nullopt, 0});
    return *this;
}

Zeile& Zeile::flexibel(ElementPtr kind, double anteil) {
    kinder_.append({std::move(kind), std::nullopt, anteil > 0 ? anteil : 1});
    return *this;
}

QList<double> Zeile::breiten(double breite) const {
    QList<std::optional<double>> fest;
    QList<double> anteile;
    for (const Kind& k : kinder_) {
        if (k.breite)
            fest.append(k.breite);
        else if (k.anteil > 0)
            fest.append(std::nullopt);
        else
            fest.append(k.element ? k.element->natuerlicheBreite() : 0);
        anteile.append(k.anteil);
    }
    return verteile(breite, fest, anteile);
}

double Zeile::hoehe(double breite) const {
    const QList<double> b = breiten(breite);
    double h = 0;
    for (qsizetype i = 0; i < kinder_.size(); ++i) {
        if (kinder_[i].element) h = std::max(h, kinder_[i].element->hoehe(b[i]));
    }
    return h;
}

double Zeile::natuerlicheBreite() const {
    double summe = 0;
    for (const Kind& k : kinder_) {
        summe += k.breite ? *k.breite : (k.element ? k.element->natuerlicheBreite() : 0);
    }
    return summe;
}

void Zeile::zeichne(Seite& seite, const Rahmen& r) const {
    const QList<double> b = breiten(r.breite);
    double x = r.x;
    for (qsizetype i = 0; i < kinder_.size(); ++i) {
        const Kind& k = kinder_[i];
        if (k.element) {
            const double h = ausrichtung_ == Senkrecht::dehnen ? r.hoehe : k.element->hoehe(b[i]);
            k.element->zeichne(seite, {x, r.y + versatz(ausrichtung_, r.hoehe - h), b[i], h});
        }
        x += b[i];
    }
}

// ---- Kasten ----------------------------------------------------------------------------

double Kasten::hoehe(double breite) const {
    if (festeHoehe) return *festeHoehe;
    const double innen_b = festeBreite.value_or(breite) - innen.links - innen.rechts;
    double h = innen.oben + innen.unten;
    if (kind)
        h += kind->hoehe(waagrechtPlatzieren(*kind, waagrecht, std::max(0.0, innen_b)).second);
    return h;
}

double Kasten::natuerlicheBreite() const {
    if (festeBreite) return *festeBreite;
    return innen.links + innen.rechts + (kind ? kind->natuerlicheBreite() : 0);
}

void Kasten::zeichne(Seite& seite, const Rahmen& r) const {
    const double b = festeBreite.value_or(r.breite);
    const double h = festeHoehe.value_or(r.hoehe);
    if (hintergrund) seite.rechteck(r.x, r.y, b, h, *hintergrund);
    if (!kind) return;
    const double ib = std::max(0.0, b - innen.links - innen.rechts);
    const double ih = std::max(0.0, h - innen.oben - innen.unten);
    const auto [x, kb] = waagrechtPlatzieren(*kind, waagrecht, ib);
    const double kh = senkrecht == Senkrecht::dehnen ? ih : kind->hoehe(kb);
    kind->zeichne(seite,
                  {r.x + innen.links + x, r.y + innen.oben + versatz(senkrecht, ih - kh), kb, kh});
}

Teilung Kasten::zerlege(const ElementPtr& selbst, double breite, double hoehe) const {
    if (festeHoehe || !kind) return Element::zerlege(selbst, breite, hoehe);
    const double ib = std::max(0.0, festeBreite.value_or(breite) - innen.links - innen.rechts);
    const Teilung t = teile(kind, waagrechtPlatzieren(*kind, waagrecht, ib).second,
                            hoehe - innen.oben - innen.unten);
    if (!t.passt || !t.rest) return {t.passt ? selbst : nullptr, t.rest ? selbst : nullptr};
    const auto stueck = [this](ElementPtr inhalt) {
        auto k = std::make_shared<Kasten>(*this);
        k->kind = std::move(inhalt);
        return k;
    };
    return {stueck(t.passt), stueck(t.rest)};
}

// ---- Ueberlagerung, Gedreht --------------------------------------------------------------

Ueberlagerung& Ueberlagerung::dazu(ElementPtr kind) {
    if (kind) kinder_.append(std::move(kind));
    return *this;
}

double Ueberlagerung::hoehe(double breite) const {
    double h = 0;
    for (const ElementPtr& k : kinder_) h = std::max(h, k->hoehe(breite));
    return h;
}

double Ueberlagerung::natuerlicheBreite() const {
    double b = 0;
    for (const ElementPtr& k : kinder_) b = std::max(b, k->natuerlicheBreite());
    return b;
}

void Ueberlagerung::zeichne(Seite& seite, const Rahmen& r) const {
    for (const ElementPtr& k : kinder_) k->zeichne(seite, r);
}

double Gedreht::hoehe(double) const { return kind_->hoehe(kind_->natuerlicheBreite()); }

void Gedreht::zeichne(Seite& seite, const Rahmen& r) const {
    const double b = kind_->natuerlicheBreite();
    const double h = kind_->hoehe(b);
    const double mx = r.x + r.breite / 2;
    const double my = r.y + r.hoehe / 2;
    seite.speichere();
    seite.drehe(winkel_, mx, my);
    kind_->zeichne(seite, {mx - b / 2, my - h / 2, b, h});
    seite.stelleWiederHer();
}

// ---- Tabelle ---------------------------------------------------------------------------

Tabelle& Tabelle::zeile(QList<Zelle> zellen) {
    zeilen_.append(std::move(zellen));
    return *this;
}

Tabelle& Tabelle::linie(double staerke, Farbe farbe) {
    zeilen_.append(Regel{staerke, farbe});
    return *this;
}

Tabelle& Tabelle::kopfEnde() {
    kopf_ = zeilen_.size();
    return *this;
}

QList<double> Tabelle::breiten(double breite) const {
    QList<std::optional<double>> fest;
    QList<double> anteile;
    for (const Spaltenbreite& s : spalten_) {
        fest.append(s.breite);
        anteile.append(s.anteil > 0 ? s.anteil : 1);
    }
    return verteile(breite, fest, anteile);
}

double Tabelle::zeilenhoehe(const QList<Zelle>& zellen, const QList<double>& breiten) const {
    double h = 0;
    for (qsizetype i = 0; i < zellen.size() && i < breiten.size(); ++i) {
        const Zelle& z = zellen[i];
        double inhalt = 0;
        if (z.inhalt) {
            const double ib = std::max(0.0, breiten[i] - abstand_.links - abstand_.rechts);
            inhalt = z.inhalt->hoehe(waagrechtPlatzieren(*z.inhalt, z.waagrecht, ib).second);
        }
        h = std::max(h, inhalt + abstand_.oben + abstand_.unten);
    }
    return h;
}

double Tabelle::eintragshoehe(const Eintrag& e, const QList<double>& breiten) const {
    if (const auto* zellen = std::get_if<QList<Zelle>>(&e)) return zeilenhoehe(*zellen, breiten);
    return std::get<Regel>(e).staerke;
}

double Tabelle::hoehe(double breite) const {
    const QList<double> b = breiten(breite);
    double h = 0;
    for (const Eintrag& e : zeilen_) h += eintragshoehe(e, b);
    return h;
}

std::optional<std::pair<QList<Tabelle::Zelle>, QList<Tabelle::Zelle>>> Tabelle::teileZeile(
    const QList<Zelle>& zellen, const QList<double>& breiten, double hoehe) const {
    const double platz = hoehe - abstand_.oben - abstand_.unten;
    QList<Zelle> oben;
    QList<Zelle> unten;
    bool geteilt = false;
    for (qsizetype i = 0; i < zellen.size(); ++i) {
        Zelle erste = zellen[i];
        Zelle zweite = zellen[i];
        zweite.inhalt = nullptr;
        if (erste.inhalt && i < breiten.size()) {
            const double ib = std::max(0.0, breiten[i] - abstand_.links - abstand_.rechts);
            const double kb = waagrechtPlatzieren(*erste.inhalt, erste.waagrecht, ib).second;
            const Teilung t = teile(erste.inhalt, kb, platz);
            if (!t.passt) return std::nullopt;
            erste.inhalt = t.passt;
            zweite.inhalt = t.rest;
            geteilt = geteilt || t.rest;
        }
        oben.append(erste);
        unten.append(zweite);
    }
    if (!geteilt) return std::nullopt;
    return std::pair{oben, unten};
}

std::shared_ptr<Tabelle> Tabelle::mitKopf() const {
    auto t = std::make_shared<Tabelle>(spalten_, abstand_);
    t->zeilen_ = zeilen_.mid(0, kopf_);
    t->kopf_ = kopf_;
    return t;
}

Teilung Tabelle::zerlege(const ElementPtr& selbst, double breite, double hoehe) const {
    const QList<double> b = breiten(breite);
    double y = 0;
    for (qsizetype i = 0; i < kopf_; ++i) y += eintragshoehe(zeilen_[i], b);
    qsizetype i = kopf_;
    while (i < zeilen_.size() && y + eintragshoehe(zeilen_[i], b) <= hoehe + toleranz) {
        y += eintragshoehe(zeilen_[i], b);
        ++i;
    }
    if (i == zeilen_.size()) return {selbst, nullptr};
    std::optional<std::pair<QList<Zelle>, QList<Zelle>>> geteilt;
    if (const auto* zellen = std::get_if<QList<Zelle>>(&zeilen_[i]))
        geteilt = teileZeile(*zellen, b, hoehe - y);
    if (i == kopf_ && !geteilt) return {nullptr, selbst};  // the header would stand alone

    auto passt = mitKopf();
    auto rest = mitKopf();
    passt->zeilen_.append(zeilen_.mid(kopf_, i - kopf_));
    if (geteilt) {
        passt->zeilen_.append(geteilt->first);
        rest->zeilen_.append(geteilt->second);
        ++i;
    }
    rest->zeilen_.append(zeilen_.mid(i));
    return {passt, rest};
}

void Tabelle::zeichne(Seite& seite, const Rahmen& r) const {
    const QList<double> b = breiten(r.breite);
    double y = r.y;
    for (const auto& z : zeilen_) {
        if (const auto* regel = std::get_if<Regel>(&z)) {
            seite.linie(r.x, y + regel->staerke / 2, r.x + r.breite, y + regel->staerke / 2,
                        regel->staerke, regel->farbe);
            y += regel->staerke;
            continue;
        }
        const auto& zellen = std::get<QList<Zelle>>(z);
        const double zh = zeilenhoehe(zellen, b);
        double x = r.x;
        for (qsizetype i = 0; i < zellen.size() && i < b.size(); ++i) {
            const Zelle& zelle = zellen[i];
            if (zelle.inhalt) {
                const double ib = std::max(0.0, b[i] - abstand_.links - abstand_.rechts);
                const double ih = std::max(0.0, zh - abstand_.oben - abstand_.unten);
                const auto [dx, kb] = waagrechtPlatzieren(*zelle.inhalt, zelle.waagrecht, ib);
                const double kh =
                    zelle.senkrecht == Senkrecht::dehnen ? ih : zelle.inhalt->hoehe(kb);
                zelle.inhalt->zeichne(
                    seite, {x + abstand_.links + dx,
                            y + abstand_.oben + versatz(zelle.senkrecht, ih - kh), kb, kh});
            }
            x += b[i];
        }
        y += zh;
    }
}

}  // namespace pdf
