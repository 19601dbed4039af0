// The invoice editor's form as a widget-free model: every field exactly as the
// user typed or chose it, the rules that keep the fields consistent, and the
// conversions of the form into a draft invoice, its seller and its buyer.
//
// The editor page writes every keystroke into this model and then reads back
// what to show (visibility, labels, totals); nothing here knows a widget, so the
// form's behaviour is tested without a window.
//
//   EditorZustand z;
//   z.ladeErstbesuch();                       // profile, logo, design, backup state
//   z.kName = "Beispiel AG";
//   z.positionen().first()->bezeichnung = "Beratung";
//   z.positionen().first()->preis = "120,00";
//   if (auto r = z.entwurf()) zeigeSummen(*r);
#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>

#include "app/profil.h"
#include "domain/ablage/ablage.h"
#include "domain/beleg/belegdesign.h"
#include "domain/bestaende/artikel.h"
#include "domain/bestaende/dauerrechnung.h"
#include "domain/bestaende/kunden.h"
#include "domain/erechnung/eingang.h"
#include "domain/rechnung/modell.h"
#include "domain/rechnung/pflichtangaben.h"

namespace erstellen_ui {

// ---- The form's enumerations ------------------------------------------------------

// Kind of document, in the order the editor offers them.
enum class Rechnungsart { standard, angebot, anzahlung, schluss, gutschrift };
// How the time of the supply is given.
enum class Leistungsangabe { rechnungsdatum, tag, zeitraum };

// Storage names ("standard", "zeitraum"); drafts keep the enums by these names.
QString name(Rechnungsart wert);
QString name(Leistungsangabe wert);
template <typename E>
std::optional<E> vonName(const QString& name);
template <>
std::optional<Rechnungsart> vonName<Rechnungsart>(const QString& name);
template <>
std::optional<Leistungsangabe> vonName<Leistungsangabe>(const QString& name);

// Labels on screen: "Rechnung", "Schlussrechnung"; "Am Rechnungstag", ...
QString bezeichnung(Rechnungsart wert);
QString bezeichnung(Leistungsangabe wert);

inline constexpr std::array<Rechnungsart, 5> alleRechnungsarten{
    Rechnungsart::standard, Rechnungsart::angebot, Rechnungsart::anzahlung, Rechnungsart::schluss,
    Rechnungsart::gutschrift};
inline constexpr std::array<Leistungsangabe, 3> alleLeistungsangaben{
    Leistungsangabe::rechnungsdatum, Leistungsangabe::tag, Leistungsangabe::zeitraum};

// ---- Choice tables of the form -----------------------------------------------------

struct Einheitwahl {
    const char16_t* code;  // UN/ECE Recommendation 20
    const char16_t* text;
};
// The units a line offers, in their order.
inline constexpr std::array<Einheitwahl, 7> einheiten{{
    {u"C62", u"Stück"},
    {u"HUR", u"Stunde"},
    {u"DAY", u"Tag"},
    {u"MTK", u"m²"},
    {u"MTR", u"Meter"},
    {u"KGM", u"kg"},
    {u"LTR", u"Liter"},
}};

struct Satzwahl {
    int bp;
    const char16_t* text;
};
// The VAT rates a line offers, in their order.
inline constexpr std::array<Satzwahl, 3> saetze{{{1900, u"19 %"}, {700, u"7 %"}, {0, u"0 %"}}};

// The currencies offered while the form's currency counts.
inline constexpr std::array<const char16_t*, 4> waehrungen{u"EUR", u"USD", u"CHF", u"GBP"};
inline constexpr std::array<int, 3> zahlungsziele{7, 14, 30};
inline constexpr std::array<int, 3> skontoSaetze{100, 200, 300};
inline constexpr std::array<int, 3> skontoFristen{7, 10, 14};

// ---- One editable line ---------------------------------------------------------------

// A line as typed. The texts stay exactly as entered; they are read only when
// the form is converted. The editor holds its lines by shared pointer, so
// whoever works on one line (the article picker) keeps hold of that line even
// when others are added or removed meanwhile.
struct PositionsEingabe {
    QString bezeichnung;
    QString menge = QStringLiteral("1");  // German notation, decimal comma
    QString preis;                        // net unit price in euros, German notation
    QString einheit = QStringLiteral("C62");
    int satzBp = 1900;

    // The invoice line, or none when the description is blank, the quantity
    // unreadable or zero, or the price unreadable. `kat` is the VAT category;
    // `nullsatz` forces the rate to 0.
    std::optional<modell::Position> alsPosition(const QString& kat, bool nullsatz) const;
};

using Zeile = std::shared_ptr<PositionsEingabe>;

// ---- Texts the screen shows that follow from the form -----------------------------------

// "<n> Zeichen — sehr lang für eine Artikelbezeichnung" above 120 characters, else none.
std::optional<QString> langerTextHinweis(const QString& text);
// The label of a VAT group in the totals: 1900 → "USt 19,00 %".
QString ustGruppenText(int satzBp);
// The second line of an article in the picker: "12,50 € · 7 %", "1,00 € · 5.50 %".
QString artikelUnterzeile(const artikel::Artikel& a);
// The selectable range of the date rows: 1 January three years back to 31 December next year.
struct Datumsbereich {
    QDate von;
    QDate bis;
};
Datumsbereich datumsbereich(const QDate& heute);
// DD.MM.YYYY, or "wählen" without a date.
QString datumKnopfText(const std::optional<QDate>& datum);

// ---- The form ----------------------------------------------------------------------

class EditorZustand {
public:
    EditorZustand();

    // Seller (the user's own company, kept in the seller profile).
    QString vName, vStrasse, vPlz, vOrt, vUstId, vSteuernummer, vIban, vEmail, vTelefon;
    bool kleinunternehmer = false;
    bool firmaAufgeklappt = true;

    // Buyer: a customer from the store, or the typed fields below when none.
    std::optional<kunden::Kunde> kunde;
    QString kName, kStrasse, kPlz, kOrt, kEmail, kUstId;
    QString kLand = QStringLiteral("DE");
    QString kReferenz;  // buyer reference or routing id
    // What a chosen customer lacks of what issuing requires, as typed in the
    // customer card: only the fields named by kundeFehlt() count. Issuing stores
    // them into that customer.
    QString kErgPlz, kErgOrt, kErgEmail, kErgLand, kErgUstId;
    QString gsReferenz;  // number a credit note corrects

    // Document.
    Rechnungsart art = Rechnungsart::standard;
    modell::Steuerfall steuerfall = modell::Steuerfall::inland;
    QString sprache = QStringLiteral("de");
    bool zweisprachig = false;
    QString waehrung = QStringLiteral("EUR");
    Leistungsangabe leistungsart = Leistungsangabe::rechnungsdatum;
    std::optional<QDate> leistungAm, leistungVon, leistungBis;
    int zahlungszielTage = 14;
    std::optional<int> skontoProzentBp;
    int skontoTage = 10;
    bool wiederkehrend = false;
    dauerrechnung::Intervall intervall = dauerrechnung::Intervall::monatlich;
    // Numbers of the down-payment invoices ticked for deduction, in the order
    // they were ticked, each once.
    QStringList anzahlungen;

    // Process and documents.
    bool beschaeftigt = false;
    std::optional<eingang::Eingangsergebnis> ergebnis;  // set: the success view shows
    std::optional<modell::Rechnung> ausgestellt;
    std::optional<QString> entwurfId;
    belegdesign::Belegdesign design;
    bool logoDa = false;
    std::optional<QString> sicherungOrdner;
    std::optional<QDateTime> sicherungZuletzt;

    // The numbering card's fields.
    QString nkMuster = QStringLiteral("RE-%jahr%-%nr%");
    int nkStellen = 4;
    QString nkLetzteNummer;
    QString nkKuerzel = QStringLiteral("RE");
    int nkAufbau = 0;
    bool nkEigenesMuster = false;

    // The first visit's loads, all synchronous and in this order: seller
    // profile, logo, document design, backup state. Called once when the page is
    // built, before the user can type, so a stored value never overwrites input.
    void ladeErstbesuch();

    // ---- Lines ----
    // Never empty.
    const QList<Zeile>& positionen() const { return positionen_; }
    // Appends a fresh line and answers it.
    Zeile positionHinzufuegen();
    // Removes that line while more than one exists; false when it is not in the
    // list or is the last one.
    bool positionEntfernen(const PositionsEingabe* zeile);
    // Replaces every line (loading a draft); an empty list gives one fresh line.
    void setzePositionen(QList<Zeile> neu);

    // ---- Rules that keep the form consistent ----
    // Any case other than inland switches the small business off.
    void waehleSteuerfall(modell::Steuerfall fall);
    // German switches the bilingual labels off.
    void waehleSprache(const QString& code);
    // A chosen customer or a return to a typed buyer drops the ticked down
    // payments; the completion fields start with what the customer has.
    void waehleKunde(std::optional<kunden::Kunde> neu);
    // The fields issuing requires that the chosen customer lacks as stored
    // (postcode, city, e-mail), in the rule's order; empty without one.
    QList<pflichtangaben::Feld> kundeFehlt() const;
    // Ticks or unticks a down payment; ticking keeps the order and never doubles.
    void setzeAnzahlung(const QString& nummer, bool angehakt);

    // ---- Conversions ----
    // The draft invoice of the form, or none while the form is incomplete
    // (seller profile, buyer name, at least one complete line). Changes nothing.
    std::optional<modell::Rechnung> entwurf(
        const std::optional<modell::Partei>& kaeufer = std::nullopt,
        const QList<modell::Anzahlung>& anzahlungenListe = {}) const;
    // The buyer: the chosen customer with its completions, or the typed fields.
    modell::Partei kaeuferPartei() const;
    firmenprofil::Verkaeuferprofil profilAusFeldern() const;
    // The ticked down payments with their amounts as archived, in archive order;
    // numbers the archive does not hold give nothing.
    QList<modell::Anzahlung> anzahlungenAus(const ablage::Ablage& ablage) const;

    // Clears the form for the next invoice: the success view, the lines, the
    // buyer, the chosen customer, the ticked down payments and the draft id.
    // Everything else stays.
    void neueRechnungBeginnen();
    // The tab notifier announced tab `index`; leaving the editor while the
    // success view shows brings the empty form back. Answers whether it did.
    bool reiterGewechselt(int index);

    // ---- What the screen shows ----
    // The currency the invoice is written in: the form's for a small business
    // or outside the inland case, else EUR.
    QString belegWaehrung() const;
    bool zeigtWaehrung() const;
    bool zeigtKleinunternehmer() const { return steuerfall == modell::Steuerfall::inland; }
    bool zeigtZweisprachig() const { return sprache != QStringLiteral("de"); }
    bool zeigtGsReferenz() const { return art == Rechnungsart::gutschrift; }
    bool zeigtWiederkehrend() const { return art == Rechnungsart::standard; }
    bool zeigtAnzahlungen() const { return art == Rechnungsart::schluss; }
    bool zeigtSatzwahl() const { return !kleinunternehmer; }
    // A service period whose end lies before its start.
    bool zeitraumVerkehrt() const;
    // The amber note for a down payment with a time of supply.
    bool zeigtAnzahlungsLeistungshinweis() const;
    // The hint box for a non-EU invoice without the seller's tax number.
    bool zeigtDrittlandSteuernummerHinweis() const;
    // "Meine Firmendaten" collapsed: the name, or "noch nicht ausgefüllt".
    QString firmaZusammenfassung() const;
    // The buyer line shown for a chosen customer.
    QString kundenZeile() const;
    QString hauptknopfText() const;
    QString entwurfKnopfText() const;
    QString fusszeile() const;
    // "Aussehen: Konservativ · Serifenlos".
    QString designZeile() const;

private:
    QList<Zeile> positionen_;
};

// ---- Article picker ------------------------------------------------------------------

// Fills a line from an article: description, price (German notation), unit and
// rate; the quantity stays.
void uebernimmArtikel(PositionsEingabe& zeile, const artikel::Artikel& a);

// Stores the line as a new article template unless it lacks a description or a
// readable price, or an article of the same description exists; answers the
// notice to show.
QString alsVorlageSpeichern(const PositionsEingabe& zeile, artikel::Artikelstamm& stamm);

}  // namespace erstellen_ui
