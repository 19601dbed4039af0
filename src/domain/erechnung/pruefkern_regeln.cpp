// The rule groups, the traffic light and the amount formatter.
//
// Amounts come from outside and may sit anywhere in the 64-bit range; every sum
// and product below is formed in 128 bits, so no rule can overflow.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "domain/erechnung/pruefkern.h"
#include "domain/grundlagen/codetabelle.h"
#include "domain/grundlagen/textformen.h"

namespace pruefkern {

namespace {

using Gross = __int128;

// Shared references for the findings. The arithmetic rules cite `normEn` when they hold; when they
// do not, the finding names the single rule instead, such as "EN 16931 BR-CO-15".
const QString normUstg = QStringLiteral("§ 14 Abs. 4 UStG");
const QString normEn = QStringLiteral("EN 16931");

// Builds the text from the last digit upwards, with the euro part and the two cent digits handled
// apart. 123456 splits into rest 56 and 1234; the digits 4, 3, 2 are prepended, then a point, then
// 1, which gives "1.234,56".
QString eurGross(Gross v) {
    const bool negativ = v < 0;
    // The smallest 128-bit value has no positive counterpart, so a plain `-v` could overflow.
    // Adding 1 first keeps the negation in range, and the missing 1 is put back in unsigned
    // arithmetic: -5 becomes -4, then 4, then 5.
    unsigned __int128 betrag =
        negativ ? static_cast<unsigned __int128>(-(v + 1)) + 1 : static_cast<unsigned __int128>(v);
    const unsigned rest = static_cast<unsigned>(betrag % 100);
    betrag /= 100;
    QString ganz;
    int stellen = 0;
    // The loop runs at least once, so amounts below one euro still get a digit before the comma: 5
    // cents become "0,05".
    do {
        // The point goes in only when another digit follows, so 999 euros stay "999" and never
        // start with a point.
        if (stellen > 0 && stellen % 3 == 0) ganz.prepend(QLatin1Char('.'));
        ganz.prepend(QLatin1Char(static_cast<char>('0' + static_cast<int>(betrag % 10))));
        betrag /= 10;
        ++stellen;
    } while (betrag > 0);
    QString text = ganz + QLatin1Char(',') + QLatin1Char(static_cast<char>('0' + rest / 10)) +
                   QLatin1Char(static_cast<char>('0' + rest % 10));
    // The sign was taken before splitting; the euro part alone would lose it for small amounts
    // such as "-0,05".
    return negativ ? QLatin1Char('-') + text : text;
}

// Tax on `a` cents at `r` basis points. Rounding is done on the magnitude and the sign restored
// afterwards, because integer division cuts towards zero and adding 5000 to a negative product
// would round it wrongly. 1050 cents at 1900 give 1995000; plus 5000, divided by 10000, that is
// 200 (from 199.5), and -1050 gives -200. Both factors must come from 64-bit values, so that the
// product fits in 128 bits.
Gross ustGross(Gross a, Gross r) {
    const Gross produkt = a * r;
    const Gross betrag = produkt < 0 ? -produkt : produkt;
    const Gross q = (betrag + 5000) / 10000;
    return produkt < 0 ? -q : q;
}

// Rate in basis points, rounded half away from zero; a rate too large for
// 64 bits is held at the end of the range (the VAT check then simply fails).
qint64 basisPunkte(double satz) {
    // Rounding, not truncation, absorbs the tiny errors of binary fractions. Anything finer than
    // two decimals is rounded too: 5.125 % becomes 513.
    const double p = std::round(satz * 100.0);
    // As a double this literal becomes 2^63, the first value that no longer fits in a qint64. The
    // upper test must therefore be `>=`; with `>` a value of exactly 2^63 would reach the cast
    // below.
    constexpr double grenze = 9223372036854775807.0;
    if (p >= grenze) return std::numeric_limits<qint64>::max();
    if (p <= -grenze) return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(p);
}

// One "O" is enough, in a breakdown group or on a line. A missing category never equals "O", and
// an invoice with neither groups nor lines gives false.
bool nichtSteuerbar(const GeleseneRechnung& r) {
    const QString o = QStringLiteral("O");
    return std::any_of(r.steuergruppen.cbegin(), r.steuergruppen.cend(),
                       [&](const Steuergruppe& g) { return g.kat == o; }) ||
           std::any_of(r.positionen.cbegin(), r.positionen.cend(),
                       [&](const Position& p) { return p.kat == o; });
}

// The form of a VAT id: a country prefix, then letters and digits only.
bool istUstIdForm(const QString& id) {
    // A space, dot or hyphen anywhere fails the test, so "DE 123" is not accepted as a tax id.
    return id.size() >= 4 && codetabelle::hatLaenderpraefix(id) &&
           std::all_of(id.cbegin(), id.cend(), [](QChar c) { return c.isLetterOrNumber(); });
}

// One mandatory detail: `pflicht14` turns each row into exactly one finding. The predicate gets
// the whole invoice because some details can be met by several fields.
struct Pflichtzeile {
    const char* code;
    const char* label;
    std::function<bool(const GeleseneRechnung&)> vorhanden;
};

// The table is built once, on the first call, and then shared. Its row order is the order of the
// findings, and its length is the count the header gives for `pflicht14`, so a new row changes
// both. The pointers stay valid because they refer to string literals.
const QList<Pflichtzeile>& pflichtzeilen() {
    static const QList<Pflichtzeile> zeilen = {
        {"BT-1", "Rechnungsnummer", [](const auto& r) { return r.nummer.has_value(); }},
        {"BT-2", "Ausstellungsdatum", [](const auto& r) { return r.datum.has_value(); }},
        {"BT-27", "Name des leistenden Unternehmers",
         [](const auto& r) { return r.verkaeuferName.has_value(); }},
        {"BT-31", "USt-IdNr. oder Steuernummer des Leistenden",
         [](const GeleseneRechnung& r) {
             if (r.verkaeuferSteuerId) return true;
             // An invoice not subject to VAT may not state the seller's VAT id
             // as such (BR-O-02); a seller without a tax number names it as
             // its identifier, and there it is on the invoice. Any other
             // identifier (a GLN, a customer number) is no tax id.
             return nichtSteuerbar(r) && r.verkaeuferKennung && istUstIdForm(*r.verkaeuferKennung);
         }},
        {"BT-44", "Name des Leistungsempfängers",
         [](const auto& r) { return r.kaeuferName.has_value(); }},
        {"BT-72", "Zeitpunkt oder Zeitraum der Lieferung/Leistung",
         [](const GeleseneRechnung& r) {
             // Either end of the period is enough. The check for an empty list below is needed
             // because `all_of` is true when there is nothing to test; without it an invoice with
             // no lines would count as stating its time of supply.
             if (r.lieferdatum || r.zeitraumVon || r.zeitraumBis) return true;
             // A subscription often states the period per line only; that names
             // the time of supply as well, but only if no line is left without.
             return !r.positionen.isEmpty() &&
                    std::all_of(r.positionen.cbegin(), r.positionen.cend(), [](const Position& p) {
                        return p.zeitraumVon.has_value() || p.zeitraumBis.has_value();
                    });
         }},
        {"BG-23", "Steuersatz und Steuerbetrag",
         [](const auto& r) { return !r.steuergruppen.isEmpty(); }},
        {"BT-112", "Rechnungsbetrag (brutto)", [](const auto& r) { return r.brutto.has_value(); }},
    };
    return zeilen;
}

// Rule codes must stay within Latin-1, as they are converted here; texts with other characters
// come in as finished QStrings.
Befund befund(Sev sev, const char* code, const QString& text, const QString& norm) {
    return {sev, QString::fromLatin1(code), text, norm};
}

QString e(Gross v) { return eurGross(v); }

}  // namespace

// The one place for the spelling of the severities: `vonName` searches these same strings.
QString name(Sev wert) {
    switch (wert) {
        case Sev::ok:
            return QStringLiteral("ok");
        case Sev::hinweis:
            return QStringLiteral("hinweis");
        case Sev::fehler:
            return QStringLiteral("fehler");
    }
    // Reached only by a value outside the enumerators, for instance after a cast from a number;
    // the name is then empty.
    return {};
}

// Changing a string here would make names already stored unreadable, as `vonName` would no longer
// find them.
QString name(Ampel wert) {
    switch (wert) {
        case Ampel::gruen:
            return QStringLiteral("gruen");
        case Ampel::amber:
            return QStringLiteral("amber");
        case Ampel::rot:
            return QStringLiteral("rot");
    }
    return {};
}

// Inverse of `name`, by trying each value. The match is exact, including case, so "OK" gives none.
// A new enumerator must be added to this loop as well, since the compiler does not ask for it.
template <>
std::optional<Sev> vonName<Sev>(const QString& text) {
    for (Sev s : {Sev::ok, Sev::hinweis, Sev::fehler}) {
        if (name(s) == text) return s;
    }
    return std::nullopt;
}

// Works like the version for `Sev`. Callers must handle none, which is the answer to empty or
// unknown text.
template <>
std::optional<Ampel> vonName<Ampel>(const QString& text) {
    for (Ampel a : {Ampel::gruen, Ampel::amber, Ampel::rot}) {
        if (name(a) == text) return a;
    }
    return std::nullopt;
}

bool istAuffaellig(const Befund& befund) { return befund.sev != Sev::ok; }

// One finding per table row, in table order: present is ok, missing is an error. The one exception
// is a missing tax id of a seller whose stated country is not Germany, which is only a notice.
QList<Befund> pflicht14(const GeleseneRechnung& r) {
    QList<Befund> liste;
    for (const Pflichtzeile& z : pflichtzeilen()) {
        // The labels contain umlauts and are UTF-8 in the source; reading them as Latin-1 like the
        // codes would garble them.
        const QString label = QString::fromUtf8(z.label);
        if (z.vorhanden(r)) {
            liste.append(befund(Sev::ok, z.code, label + QStringLiteral(": vorhanden."), normUstg));
        } else if (qstrcmp(z.code, "BT-31") == 0 && r.verkaeuferLand &&
                   r.verkaeuferLand->compare(QStringLiteral("DE"), Qt::CaseInsensitive) != 0) {
            // A lower-case "de" is still a German seller, who needs a tax id.
            liste.append(befund(Sev::hinweis, z.code,
                                QStringLiteral("Keine USt-IdNr./Steuernummer des Ausstellers (") +
                                    *r.verkaeuferLand +
                                    QStringLiteral("). Bei ausländischen Rechnungen nach dortigem "
                                                   "Recht möglich — Reverse-Charge-/"
                                                   "Steuerbarkeitslage prüfen."),
                                normUstg));
        } else {
            // A missing tax id ends here too when the seller's country is not stated, so an
            // unknown country is treated as strictly as a German one.
            liste.append(befund(Sev::fehler, z.code,
                                QStringLiteral("Pflichtangabe fehlt: ") + label + QLatin1Char('.'),
                                normUstg));
        }
    }
    return liste;
}

// A rule runs only when the amounts it compares are present; otherwise it is passed over without a
// finding, and the list may stay empty. Missing mandatory details are the business of `pflicht14`.
QList<Befund> rechenpruefung(const GeleseneRechnung& r) {
    QList<Befund> liste;

    // Without lines there is nothing to add up, and the stated sum would be compared with 0.
    if (r.summePositionen && !r.positionen.isEmpty()) {
        Gross s = 0;
        // A line without a readable net counts as 0, so it normally surfaces as a difference:
        // lines of 1000 and none against a stated 1500 report 10,00 against 15,00.
        for (const Position& p : r.positionen) s += p.netto.value_or(0);
        if (s == *r.summePositionen) {
            liste.append(befund(Sev::ok, "BR-CO-10",
                                QStringLiteral("Positionssumme stimmig (%1 €).").arg(e(s)),
                                normEn));
        } else {
            liste.append(
                befund(Sev::fehler, "BR-CO-10",
                       QStringLiteral(
                           "Summe der Positionen (%1 €) weicht vom ausgewiesenen Betrag (%2 €) ab.")
                           .arg(e(s), e(*r.summePositionen)),
                       QStringLiteral("EN 16931 BR-CO-10")));
        }
    }

    if (r.netto && r.ust && r.brutto) {
        // The cast must stand on an operand, not around the sum; otherwise the addition would run
        // in 64 bits and could overflow before widening. Example: 10000 + 1900 = 11900.
        const Gross s = Gross(*r.netto) + *r.ust;
        if (s == *r.brutto) {
            liste.append(befund(Sev::ok, "BR-CO-15",
                                QStringLiteral("Netto + USt = Brutto stimmig (%1 €).").arg(e(s)),
                                normEn));
        } else {
            liste.append(
                befund(Sev::fehler, "BR-CO-15",
                       QStringLiteral("Netto %1 € + USt %2 € = %3 €, ausgewiesen sind aber %4 €.")
                           .arg(e(*r.netto), e(*r.ust), e(s), e(*r.brutto)),
                       QStringLiteral("EN 16931 BR-CO-15")));
        }
    }

    if (r.zahlbetrag && r.brutto) {
        // The amount due is gross minus prepaid plus the rounding amount; an
        // invoice that rounds its amount due is consistent, not faulty.
        const qint64 rundung = r.rundung.value_or(0);
        // Stays empty without rounding, so the messages below can insert it unconditionally and
        // read naturally in both cases.
        const QString rundungsText =
            rundung != 0 ? QStringLiteral(" + Rundung %1 €").arg(e(rundung)) : QString();
        // Whether a prepaid amount is stated decides the severity. Without one, a difference may
        // come from a prepayment the invoice does not mention, so it is a notice; with one, all
        // parts are known and a difference is an error. A stated 0 counts as stated.
        if (!r.vorausbezahlt) {
            // Example: gross 11999 with a rounding of 1 must leave 12000 due.
            const Gross d = Gross(*r.brutto) + rundung;
            if (*r.zahlbetrag == d) {
                liste.append(befund(
                    Sev::ok, "BR-CO-16",
                    rundung == 0
                        ? QStringLiteral("Zahlbetrag entspricht dem Bruttobetrag.")
                        : QStringLiteral("Zahlbetrag = Brutto%1 (%2 €).").arg(rundungsText, e(d)),
                    normEn));
            } else {
                liste.append(
                    befund(Sev::hinweis, "BR-CO-16",
                           QStringLiteral("Zahlbetrag (%1 €) weicht vom Bruttobetrag (%2 €) "
                                          "ab – Anzahlung oder Rundung?")
                               .arg(e(*r.zahlbetrag), e(*r.brutto)),
                           QStringLiteral("EN 16931 BR-CO-16")));
            }
        } else {
            // Example: gross 11900 less 5000 prepaid, no rounding, leaves 6900 due. The cast on
            // the first operand carries the whole expression into 128 bits.
            const Gross d = Gross(*r.brutto) - *r.vorausbezahlt + rundung;
            if (*r.zahlbetrag == d) {
                liste.append(befund(
                    Sev::ok, "BR-CO-16",
                    QStringLiteral("Zahlbetrag = Brutto abzüglich Anzahlungen (%1 €).").arg(e(d)),
                    normEn));
            } else {
                liste.append(befund(Sev::fehler, "BR-CO-16",
                                    QStringLiteral("Brutto %1 € − verrechnete Anzahlungen %2 €%3 = "
                                                   "%4 €, ausgewiesen sind aber %5 €.")
                                        .arg(e(*r.brutto), e(*r.vorausbezahlt), rundungsText, e(d),
                                             e(*r.zahlbetrag)),
                                    QStringLiteral("EN 16931 BR-CO-16")));
            }
        }
    }

    for (const Steuergruppe& g : r.steuergruppen) {
        // A group lacking one of its three values cannot be recalculated and gives no finding, so
        // there may be fewer findings than groups.
        if (!g.basis || !g.ust || !g.satz) continue;
        // The rate becomes whole basis points first, so the tax itself is pure integer arithmetic:
        // 10000 at 19.0 gives 1900 basis points and 1900 cents. One cent of difference is an
        // error.
        const Gross c = ustGross(*g.basis, basisPunkte(*g.satz));
        // For the message only; the calculation above uses the rate itself.
        const QString satz = textform::satzEineStelle(*g.satz);
        if (c == *g.ust) {
            liste.append(befund(
                Sev::ok, "BR-CO-17",
                QStringLiteral("USt %1 % rechnerisch korrekt (%2 €).").arg(satz, e(c)), normEn));
        } else {
            liste.append(
                befund(Sev::fehler, "BR-CO-17",
                       QStringLiteral("USt %1 %: %2 € × %1 % = %3 €, ausgewiesen sind %4 €.")
                           .arg(satz, e(*g.basis), e(c), e(*g.ust)),
                       QStringLiteral("EN 16931 BR-CO-17")));
        }
    }
    return liste;
}

// Any reference that is present counts; its form is not checked. A missing one is only a notice
// because the check does not know whether the buyer is a public authority.
QList<Befund> b2gPruefung(const GeleseneRechnung& r) {
    if (r.kaeuferReferenz) {
        return {befund(
            Sev::ok, "BT-10",
            QStringLiteral("Käufer-/Leitweg-Referenz vorhanden (%1).").arg(*r.kaeuferReferenz),
            QStringLiteral("XRechnung"))};
    }
    return {
        befund(Sev::hinweis, "BT-10",
               QStringLiteral("Keine Leitweg-ID. Für Rechnungen an Behörden ist sie Pflicht, für "
                              "reine B2B-Rechnungen nicht."),
               QStringLiteral("XRechnung BR-DE-15"))};
}

// Collects the categories of all groups first and reports afterwards, so several "AE" groups still
// give their notices once. At most four findings result: two for reverse charge, one for the
// document type, one for "O".
QList<Befund> steuerfallPruefung(const GeleseneRechnung& r) {
    QList<Befund> liste;
    bool ae = false;
    bool o = false;
    for (const Steuergruppe& g : r.steuergruppen) {
        if (!g.kat) continue;
        ae = ae || *g.kat == QStringLiteral("AE");
        o = o || *g.kat == QStringLiteral("O");
    }
    if (ae) {
        // A missing tax total is treated like 0, which is what reverse charge expects.
        if (r.ust && *r.ust != 0) {
            liste.append(
                befund(Sev::fehler, "RC-14C",
                       QStringLiteral("Reverse-Charge-Rechnung weist Umsatzsteuer aus – "
                                      "Widerspruch. Aus falsch ausgewiesener Steuer gibt es "
                                      "keinen Vorsteuerabzug; beim Aussteller korrigieren "
                                      "lassen."),
                       QStringLiteral("§ 14c UStG")));
        } else {
            liste.append(
                befund(Sev::hinweis, "RC-13B",
                       QStringLiteral("Steuerschuldnerschaft des Leistungsempfängers: Du "
                                      "schuldest die Umsatzsteuer auf diese Leistung und "
                                      "meldest sie an; der Vorsteuerabzug in gleicher Höhe "
                                      "ist möglich, wenn du zum Abzug berechtigt bist."),
                       QStringLiteral("§ 13b UStG")));
        }
        // Independent of the branch above: a reverse-charge invoice that shows tax and lacks the
        // buyer's id gets both findings.
        if (!r.kaeuferSteuerId) {
            liste.append(
                befund(Sev::hinweis, "RC-USTID",
                       QStringLiteral("Deine USt-IdNr. fehlt auf der Rechnung – bei Reverse "
                                      "Charge gehören die USt-IdNrn. beider Seiten auf den "
                                      "Beleg."),
                       QStringLiteral("§ 14a UStG")));
        }
    }
    // A missing type code equals neither value and gives no notice.
    if (r.typCode == QStringLiteral("389")) {
        liste.append(
            befund(Sev::hinweis, "GUTSCHRIFT-389",
                   QStringLiteral("Selbstfakturierte Gutschrift (Gutschriftsverfahren, § 14 "
                                  "Abs. 2): Dein Kunde hat für dich abgerechnet. Prüfe "
                                  "Beträge und deine Angaben als Leistender — ohne deinen "
                                  "Widerspruch gilt sie als deine Rechnung, und die "
                                  "ausgewiesene Umsatzsteuer schuldest du."),
                   QStringLiteral("§ 14 Abs. 2 UStG")));
    } else if (r.typCode == QStringLiteral("381")) {
        liste.append(
            befund(Sev::hinweis, "GUTSCHRIFT-381",
                   QStringLiteral("Gutschrift (Credit Note): Die Beträge mindern Umsatz bzw. "
                                  "Vorsteuer aus der zugehörigen Rechnung — dem Original "
                                  "zuordnen."),
                   QStringLiteral("§ 14 UStG")));
    }
    if (o) {
        liste.append(
            befund(Sev::hinweis, "O-AUSLAND",
                   QStringLiteral("Leistung nicht im Inland steuerbar – aus diesem Beleg gibt "
                                  "es keinen deutschen Vorsteuerabzug. Eine etwaige "
                                  "Einfuhrumsatzsteuer läuft separat über den Zoll und ist "
                                  "nicht Teil dieser Prüfung."),
                   QStringLiteral("§ 3a UStG")));
    }
    return liste;
}

QList<Befund> codepruefung(const GeleseneRechnung& r) {
    QList<Befund> liste;
    // Runs by index because the message names the line, counted from 1.
    for (qsizetype i = 0; i < r.positionen.size(); ++i) {
        const Position& p = r.positionen[i];
        // The rate must be present: a line that states none is not taken for one at 0 %.
        if (p.kat == QStringLiteral("S") && p.satz && *p.satz == 0.0) {
            liste.append(befund(Sev::fehler, "BR-S-05",
                                QStringLiteral("Position %1: Normalsatz (S) mit 0 % – ein "
                                               "Umsatz zum Nullsatz gehört in die Kategorie "
                                               "Z, sonst weisen Prüfprogramme die Rechnung "
                                               "zurück.")
                                    .arg(i + 1),
                                QStringLiteral("EN 16931 BR-S-05")));
        }
    }
    // A missing id is no error here, as this rule judges only the form of what is stated. The
    // helper appends to `liste` by reference, so the order of the calls below is the order of the
    // findings.
    const auto ustId = [&](const std::optional<QString>& id, const QString& wessen) {
        if (!id || codetabelle::hatLaenderpraefix(*id)) return;
        liste.append(befund(Sev::fehler, "BR-CO-09",
                            QStringLiteral("USt-IdNr. %1 (%2) beginnt nicht mit dem "
                                           "Länderkürzel nach ISO 3166-1.")
                                .arg(wessen, *id),
                            QStringLiteral("EN 16931 BR-CO-09")));
    };
    ustId(r.verkaeuferUstId, QStringLiteral("des Ausstellers"));
    ustId(r.kaeuferUstId, QStringLiteral("des Empfängers"));
    // Follows the same pattern as `ustId`: a country that is not stated passes.
    const auto land = [&](const std::optional<QString>& code, const QString& wessen) {
        if (!code || codetabelle::istLandescode(*code)) return;
        liste.append(befund(Sev::fehler, "BR-CL-14",
                            QStringLiteral("Land %1 („%2\") ist kein Ländercode nach "
                                           "ISO 3166-1 (z. B. DE).")
                                .arg(wessen, *code),
                            QStringLiteral("EN 16931 BR-CL-14")));
    };
    // `pflicht14` reads this field too and softens a missing tax id for any value other than "DE".
    // A value that is no country code gains nothing by that, since the error from here still turns
    // the light red.
    land(r.verkaeuferLand, QStringLiteral("des Ausstellers"));
    land(r.kaeuferLand, QStringLiteral("des Empfängers"));
    return liste;
}

// One error decides at once, whatever else is in the list; notices only count when no error
// follows. The order of findings therefore does not matter, and an empty list is green.
Ampel ampelAus(const QList<Befund>& befunde) {
    bool hinweis = false;
    for (const Befund& b : befunde) {
        if (b.sev == Sev::fehler) return Ampel::rot;
        hinweis = hinweis || b.sev == Sev::hinweis;
    }
    return hinweis ? Ampel::amber : Ampel::gruen;
}

// Shares `ustGross` with the BR-CO-17 check, so a tax amount computed here passes that check at
// the same rate, as long as it was not saturated.
qint64 ustCentBp(qint64 cents, qint64 basisPunkte) {
    const Gross c = ustGross(cents, basisPunkte);
    // The limits are tested on the 128-bit value, before narrowing. The largest qint64 at 20000
    // basis points would be twice the range and comes back as the maximum.
    if (c > std::numeric_limits<qint64>::max()) return std::numeric_limits<qint64>::max();
    if (c < std::numeric_limits<qint64>::min()) return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(c);
}

// The dash keeps a missing amount distinct from a stated zero, which reads "0,00".
QString eur(std::optional<qint64> cents) {
    if (!cents) return QStringLiteral("–");
    return eurGross(*cents);
}

}  // namespace pruefkern
