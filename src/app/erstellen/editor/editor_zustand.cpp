/*
 * Turns the raw form fields into a draft invoice and works out the texts and flags the screen
 * shows for them. Input stays as typed until a conversion: entwurf() builds the seller with
 * profilAusFeldern(), picks one VAT category for the document, has every line convert itself
 * through alsPosition(), and takes the buyer from its caller or from kaeuferPartei(). Unreadable
 * or missing input makes these steps answer nothing instead of an error. The waehle... methods
 * change a field together with those that depend on it, so assigning such a field directly skips
 * that coupling. Two constant tables tie the enums to storage names and labels.
 */
#include "app/erstellen/editor/editor_zustand.h"

#include "app/erstellen/daten/belegdesign_speicher.h"
#include "app/erstellen/daten/sicherungsstand.h"
#include "domain/beleg/zugferd.h"
#include "domain/erechnung/pruefkern.h"
#include "domain/grundlagen/codetabelle.h"
#include "domain/grundlagen/textformen.h"
#include "plattform/uhr.h"

namespace erstellen_ui {

namespace {

// One row per kind of document. `name` is the key vonName() compares with, so changing it makes
// values stored under the old key unreadable, while `text` is only a label.
struct Artname {
    Rechnungsart wert;
    const char16_t* name;
    const char16_t* text;
    const char16_t* typ;  // type code of the draft invoice
};
// A new enumerator needs its row here: without one, artZeile() answers the first row, and the new
// kind would take the name, label and type code of "standard".
constexpr std::array<Artname, 5> artTabelle{{
    {Rechnungsart::standard, u"standard", u"Rechnung", u"380"},
    {Rechnungsart::angebot, u"angebot", u"Angebot", u"380"},
    {Rechnungsart::anzahlung, u"anzahlung", u"Anzahlung", u"386"},
    {Rechnungsart::schluss, u"schluss", u"Schlussrechnung", u"380"},
    {Rechnungsart::gutschrift, u"gutschrift", u"Gutschrift", u"384"},
}};

struct Leistungname {
    Leistungsangabe wert;
    const char16_t* name;
    const char16_t* text;
};
constexpr std::array<Leistungname, 3> leistungTabelle{{
    {Leistungsangabe::rechnungsdatum, u"rechnungsdatum", u"Am Rechnungstag"},
    {Leistungsangabe::tag, u"tag", u"An einem Tag"},
    {Leistungsangabe::zeitraum, u"zeitraum", u"Über einen Zeitraum"},
}};

// Falls back to the first row for a value the table lacks, so the reference handed out always
// points into the static table.
const Artname& artZeile(Rechnungsart wert) {
    for (const Artname& z : artTabelle)
        if (z.wert == wert) return z;
    return artTabelle.front();
}

const Leistungname& leistungZeile(Leistungsangabe wert) {
    for (const Leistungname& z : leistungTabelle)
        if (z.wert == wert) return z;
    return leistungTabelle.front();
}

// Keeps "not given" apart from an empty text in the model. Only a truly empty string counts as
// missing, which is why callers trim first.
std::optional<QString> wennGefuellt(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    return text;
}

// Removes whitespace inside the text too, which trimmed() would leave: "DE00 1234" becomes
// "DE001234".
QString ohneLeerzeichen(QString text) {
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

}  // namespace

QString name(Rechnungsart wert) { return QString::fromUtf16(artZeile(wert).name); }
QString name(Leistungsangabe wert) { return QString::fromUtf16(leistungZeile(wert).name); }
QString bezeichnung(Rechnungsart wert) { return QString::fromUtf16(artZeile(wert).text); }
QString bezeichnung(Leistungsangabe wert) { return QString::fromUtf16(leistungZeile(wert).text); }

// The comparison is exact, including case. Unlike artZeile() there is no fallback: "Standard" or
// an unknown word gives no value, and the caller has to decide what to do then.
template <>
std::optional<Rechnungsart> vonName<Rechnungsart>(const QString& n) {
    for (const Artname& z : artTabelle)
        if (n == QStringView(z.name)) return z.wert;
    return std::nullopt;
}

template <>
std::optional<Leistungsangabe> vonName<Leistungsangabe>(const QString& n) {
    for (const Leistungname& z : leistungTabelle)
        if (n == QStringView(z.name)) return z.wert;
    return std::nullopt;
}

// ---- PositionsEingabe ------------------------------------------------------------------

std::optional<modell::Position> PositionsEingabe::alsPosition(const QString& kat,
                                                              bool nullsatz) const {
    const QString bez = bezeichnung.trimmed();
    const std::optional<qint64> tausendstel = modell::parseMilliDe(menge);
    const std::optional<qint64> cent = modell::parseCentDe(preis);
    // The zero check must follow the test for a readable quantity, since it dereferences the
    // value. A price of zero passes, so a free line still counts as complete.
    if (bez.isEmpty() || !tausendstel || *tausendstel == 0 || !cent) return std::nullopt;
    modell::Position p;
    p.bez = bez;
    p.menge = *tausendstel;
    p.einheit = einheit;
    p.preis = *cent;
    // Overrides the rate only in the converted line. satzBp keeps the user's choice, which applies
    // again once the form returns to a case with VAT.
    p.satz = nullsatz ? 0 : satzBp;
    p.kat = kat;
    return p;
}

// ---- Texts -----------------------------------------------------------------------

std::optional<QString> langerTextHinweis(const QString& text) {
    // The limit is inclusive: 120 gives no hint, 121 gives the first. size() counts UTF-16 units,
    // so a character outside the basic plane counts as two.
    if (text.size() <= 120) return std::nullopt;
    return QStringLiteral("%1 Zeichen — sehr lang für eine Artikelbezeichnung").arg(text.size());
}

QString ustGruppenText(int satzBp) {
    return QStringLiteral("USt %1 %")
        .arg(modell::zweiDezimalen(satzBp).replace(QLatin1Char('.'), QLatin1Char(',')));
}

// Whole rates lose their decimals, others keep them: 700 becomes "7.00" and then "7", while 550
// stays "5.50".
QString artikelUnterzeile(const artikel::Artikel& a) {
    QString satz = modell::zweiDezimalen(a.satz);
    if (satz.endsWith(QStringLiteral(".00"))) satz.chop(3);
    return QStringLiteral("%1 € · %2 %").arg(pruefkern::eur(a.preis), satz);
}

// Only the year of `heute` matters: any day in 2025 gives 01.01.2022 to 31.12.2026.
Datumsbereich datumsbereich(const QDate& heute) {
    return {QDate(heute.year() - 3, 1, 1), QDate(heute.year() + 1, 12, 31)};
}

// An invalid QDate is treated like a missing one, so the button never tries to format it.
QString datumKnopfText(const std::optional<QDate>& datum) {
    if (!datum || !datum->isValid()) return QStringLiteral("wählen");
    return textform::datumDeutsch(*datum);
}

// ---- EditorZustand -------------------------------------------------------------------

EditorZustand::EditorZustand() { positionen_.append(std::make_shared<PositionsEingabe>()); }

// Overwrites the seller fields unconditionally, so a second call would discard unsaved typing in
// them.
void EditorZustand::ladeErstbesuch() {
    const firmenprofil::Verkaeuferprofil p = firmenprofil::Verkaeuferprofil::laden();
    vName = p.name;
    vStrasse = p.strasse;
    vPlz = p.plz;
    vOrt = p.ort;
    vUstId = p.ustId;
    vSteuernummer = p.steuernummer;
    vIban = p.iban;
    vEmail = p.email;
    vTelefon = p.telefon;
    kleinunternehmer = p.kleinunternehmer;
    // An incomplete profile opens the company card, because entwurf() yields nothing until the
    // seller is complete.
    firmaAufgeklappt = !p.vollstaendig();

    logoDa = firmenprofil::ladeLogo().has_value();
    design = ladeBelegdesign();
    const Sicherungsstand stand = sicherungsstand();
    sicherungOrdner = stand.ordner;
    sicherungZuletzt = stand.zuletzt;
}

// The answered pointer shares the object in the list, so edits made through it reach the form
// directly.
Zeile EditorZustand::positionHinzufuegen() {
    Zeile neu = std::make_shared<PositionsEingabe>();
    positionen_.append(neu);
    return neu;
}

// Finds the line by address, not by content, as two lines may hold the same text. Removing it only
// drops the list's share; another holder of the pointer keeps the object alive.
bool EditorZustand::positionEntfernen(const PositionsEingabe* zeile) {
    if (positionen_.size() <= 1) return false;
    for (qsizetype i = 0; i < positionen_.size(); ++i) {
        if (positionen_[i].get() == zeile) {
            positionen_.removeAt(i);
            return true;
        }
    }
    return false;
}

void EditorZustand::setzePositionen(QList<Zeile> neu) {
    // Null entries go before the emptiness check, so a list of nothing but nulls also ends up with
    // one fresh line. entwurf() dereferences every entry without testing it.
    neu.removeAll(nullptr);
    if (neu.isEmpty()) neu.append(std::make_shared<PositionsEingabe>());
    positionen_ = std::move(neu);
}

// The coupling works one way: returning to inland does not switch the small business on again. It
// matters because entwurf() and zeigtWaehrung() look at kleinunternehmer before the tax case.
void EditorZustand::waehleSteuerfall(modell::Steuerfall fall) {
    steuerfall = fall;
    if (fall != modell::Steuerfall::inland) kleinunternehmer = false;
}

void EditorZustand::waehleSprache(const QString& code) {
    sprache = code;
    if (code == QStringLiteral("de")) zweisprachig = false;
}

// Reads from the member after the move, since `neu` no longer holds the customer. The typed buyer
// fields are left alone, so they are still there when the choice is undone.
void EditorZustand::waehleKunde(std::optional<kunden::Kunde> neu) {
    kunde = std::move(neu);
    anzahlungen.clear();
    kErgPlz = kunde ? kunde->plz : QString();
    kErgOrt = kunde ? kunde->ort : QString();
    kErgEmail = kunde ? kunde->email.value_or(QString()) : QString();
    // A country the store holds as a name is offered as its code; one that
    // names no country leaves the choice to the user.
    kErgLand = kunde ? codetabelle::landescodeAus(kunde->land).value_or(QString()) : QString();
    kErgUstId = kunde ? kunde->ustId.value_or(QString()) : QString();
}

// Judges the customer as stored and ignores the kErg fields, so a completion field does not drop
// out of the list while the user is filling it.
QList<pflichtangaben::Feld> EditorZustand::kundeFehlt() const {
    QList<pflichtangaben::Feld> felder;
    if (!kunde) return felder;
    // An invoice not subject to German VAT does not carry the buyer's VAT id.
    const bool ustIdImBeleg = kleinunternehmer || steuerfall != modell::Steuerfall::drittland;
    for (const pflichtangaben::Fehlend& f : pflichtangaben::pruefePartei(
             kunde->alsPartei(), pflichtangaben::Wer::kaeufer, ustIdImBeleg))
        felder << f.feld;
    // Reverse charge asks for the buyer's VAT id, which the customer may lack.
    if (steuerfall == modell::Steuerfall::euRc &&
        kunde->ustId.value_or(QString()).trimmed().isEmpty() &&
        !felder.contains(pflichtangaben::Feld::ustId))
        felder << pflichtangaben::Feld::ustId;
    return felder;
}

// Repeating a call changes nothing. Unticking a number and ticking it again moves it to the end.
void EditorZustand::setzeAnzahlung(const QString& nummer, bool angehakt) {
    if (angehakt) {
        if (!anzahlungen.contains(nummer)) anzahlungen.append(nummer);
    } else {
        anzahlungen.removeAll(nummer);
    }
}

// Cleans copies and leaves the form's own fields as typed. A field holding only spaces reaches
// vollstaendig() as empty text.
firmenprofil::Verkaeuferprofil EditorZustand::profilAusFeldern() const {
    firmenprofil::Verkaeuferprofil p;
    p.name = vName.trimmed();
    p.strasse = vStrasse.trimmed();
    p.plz = vPlz.trimmed();
    p.ort = vOrt.trimmed();
    p.ustId = vUstId.trimmed();
    p.steuernummer = vSteuernummer.trimmed();
    p.iban = ohneLeerzeichen(vIban);
    p.email = vEmail.trimmed();
    p.telefon = vTelefon.trimmed();
    p.kleinunternehmer = kleinunternehmer;
    return p;
}

// A chosen customer wins over the typed fields entirely; the two sources are never mixed.
modell::Partei EditorZustand::kaeuferPartei() const {
    if (kunde) {
        modell::Partei p = kunde->alsPartei();
        // Only what the customer lacks is taken from the card; the rest stays as stored.
        for (pflichtangaben::Feld f : kundeFehlt()) {
            if (f == pflichtangaben::Feld::plz) p.plz = kErgPlz.trimmed();
            if (f == pflichtangaben::Feld::ort) p.ort = kErgOrt.trimmed();
            if (f == pflichtangaben::Feld::email) p.email = wennGefuellt(kErgEmail.trimmed());
            if (f == pflichtangaben::Feld::land) p.land = kErgLand;
            if (f == pflichtangaben::Feld::ustId) p.ustId = wennGefuellt(kErgUstId.trimmed());
        }
        return p;
    }
    modell::Partei p;
    p.name = kName.trimmed();
    p.strasse = kStrasse.trimmed();
    p.plz = kPlz.trimmed();
    p.ort = kOrt.trimmed();
    // A draft saved when the country was typed may hold a name ("Österreich").
    const QString land = kLand.trimmed();
    // Three outcomes: a blank country counts as "DE", a recognised name such as "Österreich"
    // becomes its code, and anything unresolved is kept in upper case instead of being dropped.
    p.land = land.isEmpty() ? QStringLiteral("DE")
                            : codetabelle::landescodeAus(land).value_or(land.toUpper());
    p.ustId = wennGefuellt(kUstId.trimmed());
    p.email = wennGefuellt(kEmail.trimmed());
    return p;
}

// A buyer passed in replaces the party on the invoice but does not excuse the form: the name check
// below still looks at the chosen customer or the typed name.
std::optional<modell::Rechnung> EditorZustand::entwurf(
    const std::optional<modell::Partei>& kaeufer,
    const QList<modell::Anzahlung>& anzahlungenListe) const {
    const firmenprofil::Verkaeuferprofil profil = profilAusFeldern();
    const QString kaeuferName = kunde ? kunde->name : kName.trimmed();
    if (!profil.vollstaendig() || kaeuferName.isEmpty()) return std::nullopt;

    QString kat;
    // Zero rate is the default; only an inland document of a seller who is not a small business
    // turns it off. With euRc, a line set to 1900 is converted with category "AE" and rate 0.
    bool nullsatz = true;
    if (kleinunternehmer) {
        kat = QStringLiteral("E");
    } else {
        // A tax case added without a branch here would leave the category empty and the rate
        // forced to zero.
        switch (steuerfall) {
            case modell::Steuerfall::inland:
                kat = QStringLiteral("S");
                nullsatz = false;
                break;
            case modell::Steuerfall::euRc:
                kat = QStringLiteral("AE");
                break;
            case modell::Steuerfall::drittland:
                kat = QStringLiteral("O");
                break;
        }
    }

    QList<modell::Position> liste;
    for (const Zeile& z : positionen_) {
        std::optional<modell::Position> p = z->alsPosition(kat, nullsatz);
        // Incomplete lines are skipped silently: one filled and one blank line give an invoice
        // with one position.
        if (!p) continue;
        // The category follows the line's final rate, known only after alsPosition(): an inland
        // line at 0 % arrives here still marked "S".
        p->kat = modell::kategorieZumSatz(p->kat, p->satz);
        // A credit note lowers what was invoiced: its lines count negatively.
        if (art == Rechnungsart::gutschrift) p->menge = -p->menge;
        liste.append(*p);
    }
    if (liste.isEmpty()) return std::nullopt;

    modell::Rechnung r(profil.alsPartei(), kaeufer ? *kaeufer : kaeuferPartei(), liste,
                       plattform::uhr().heute());
    r.status = modell::Status::entwurf;
    r.kaeuferReferenz = wennGefuellt(kReferenz.trimmed());
    r.kleinunternehmer = kleinunternehmer;
    // Uses belegWaehrung() and not the raw field, because a foreign currency chosen earlier stays
    // in `waehrung` after the form returns to inland.
    r.waehrung = belegWaehrung();
    // An offer gets the same code as a standard invoice, 380, so the type alone does not tell them
    // apart.
    r.typ = QString::fromUtf16(artZeile(art).typ);
    if (art == Rechnungsart::gutschrift) r.referenzAuf = wennGefuellt(gsReferenz.trimmed());
    // Copies only the dates of the selected mode. Dates entered under another mode remain in the
    // form but stay out of the invoice.
    switch (leistungsart) {
        case Leistungsangabe::rechnungsdatum:
            break;
        case Leistungsangabe::tag:
            r.leistungsdatum = leistungAm;
            break;
        case Leistungsangabe::zeitraum:
            r.leistungVon = leistungVon;
            r.leistungBis = leistungBis;
            break;
    }
    r.zahlungszielTage = zahlungszielTage;
    r.iban = wennGefuellt(profil.iban);
    r.steuerfall = steuerfall;
    r.sprache = sprache;
    r.zweisprachig = zweisprachig;
    r.skontoProzentBp = skontoProzentBp;
    // skontoTage always holds a number, 10 by default, so without this test an invoice without
    // discount would carry a discount period.
    if (skontoProzentBp) r.skontoTage = skontoTage;
    // The ticked numbers in the form are not consulted here; the caller supplies the amounts, for
    // instance from anzahlungenAus(). With the default argument nothing is deducted.
    r.anzahlungen = anzahlungenListe;
    return r;
}

// Walks the archive and not the ticked numbers, which gives the archive's order and passes over
// numbers it does not contain.
QList<modell::Anzahlung> EditorZustand::anzahlungenAus(const ablage::Ablage& ablage) const {
    QList<modell::Anzahlung> liste;
    for (const ablage::AbgelegteRechnung& e : ablage.rechnungen()) {
        if (!anzahlungen.contains(e.nummer)) continue;
        liste.append({.nummer = e.nummer, .netto = e.netto, .ust = e.ust, .brutto = e.brutto});
    }
    return liste;
}

void EditorZustand::neueRechnungBeginnen() {
    ergebnis.reset();
    setzePositionen({});
    kName.clear();
    kStrasse.clear();
    kPlz.clear();
    kOrt.clear();
    kEmail.clear();
    kUstId.clear();
    kReferenz.clear();
    kLand = QStringLiteral("DE");
    // Also empties the completion fields and the ticked down payments, so they need no clearing of
    // their own.
    waehleKunde(std::nullopt);
    // Cuts the link to the previous draft; the draft button then offers saving again instead of
    // updating.
    entwurfId.reset();
}

// Index 1 counts as staying in the editor. Without a result nothing is cleared, so a half-filled
// form survives a change of tab.
bool EditorZustand::reiterGewechselt(int index) {
    if (index == 1 || !ergebnis) return false;
    neueRechnungBeginnen();
    return true;
}

QString EditorZustand::belegWaehrung() const {
    return zeigtWaehrung() ? waehrung : QStringLiteral("EUR");
}

bool EditorZustand::zeigtWaehrung() const {
    return kleinunternehmer || steuerfall != modell::Steuerfall::inland;
}

// Both dates must be set, and equal dates are fine: a period of one day is not reversed.
bool EditorZustand::zeitraumVerkehrt() const {
    return leistungsart == Leistungsangabe::zeitraum && leistungVon && leistungBis &&
           *leistungBis < *leistungVon;
}

bool EditorZustand::zeigtAnzahlungsLeistungshinweis() const {
    return art == Rechnungsart::anzahlung && leistungsart != Leistungsangabe::rechnungsdatum;
}

bool EditorZustand::zeigtDrittlandSteuernummerHinweis() const {
    return steuerfall == modell::Steuerfall::drittland && vSteuernummer.trimmed().isEmpty();
}

QString EditorZustand::firmaZusammenfassung() const {
    return vName.isEmpty() ? QStringLiteral("noch nicht ausgefüllt") : vName;
}

QString EditorZustand::kundenZeile() const {
    if (!kunde) return QString();
    // A customer taken over from a list may lack postcode, city or country: what
    // it lacks leaves no gap, the card's completion fields ask for it.
    QString zeile = kunde->name;
    // Joining only the filled parts avoids stray spaces: with postcode and city missing, the line
    // reads "Beispiel AG (DE)".
    QStringList ort;
    for (const QString& teil : {kunde->plz.trimmed(), kunde->ort.trimmed()})
        if (!teil.isEmpty()) ort << teil;
    if (!ort.isEmpty()) zeile += QStringLiteral(" · ") + ort.join(QLatin1Char(' '));
    if (!kunde->land.trimmed().isEmpty())
        zeile += QStringLiteral(" (%1)").arg(kunde->land.trimmed());
    if (kunde->ustId) zeile += QStringLiteral(" · ") + *kunde->ustId;
    return zeile;
}

QString EditorZustand::hauptknopfText() const {
    return art == Rechnungsart::angebot ? QStringLiteral("Angebot speichern")
                                        : QStringLiteral("Rechnung ausstellen");
}

QString EditorZustand::entwurfKnopfText() const {
    return entwurfId ? QStringLiteral("Entwurf aktualisieren")
                     : QStringLiteral("Entwurf speichern");
}

QString EditorZustand::fusszeile() const {
    return art == Rechnungsart::angebot
               ? QStringLiteral("Angebote sind änderbar — verbindlich wird erst die Rechnung")
               : QStringLiteral("Nummer wird beim Ausstellen vergeben · danach nur Storno");
}

QString EditorZustand::designZeile() const {
    QString layout;
    switch (design.layout) {
        case belegdesign::Beleglayout::konservativ:
            layout = QStringLiteral("Konservativ");
            break;
        case belegdesign::Beleglayout::signal:
            layout = QStringLiteral("Signal");
            break;
        case belegdesign::Beleglayout::technisch:
            layout = QStringLiteral("Technisch");
            break;
    }
    QString schrift;
    switch (design.schrift) {
        case belegdesign::Belegschrift::serifenlos:
            schrift = QStringLiteral("Serifenlos");
            break;
        case belegdesign::Belegschrift::serife:
            schrift = QStringLiteral("Mit Serifen");
            break;
        case belegdesign::Belegschrift::schreibmaschine:
            schrift = QStringLiteral("Schreibmaschine");
            break;
    }
    // Both texts are inserted in one arg() call, so the second placeholder is matched against the
    // template and not against the inserted first text.
    return QStringLiteral("Aussehen: %1 · %2").arg(layout, schrift);
}

// ---- Article picker ------------------------------------------------------------------

void uebernimmArtikel(PositionsEingabe& zeile, const artikel::Artikel& a) {
    zeile.bezeichnung = a.bezeichnung;
    // The price goes in as text, in the notation alsPosition() parses later: 1250 becomes "12.50"
    // and then "12,50".
    zeile.preis = modell::zweiDezimalen(a.preis).replace(QLatin1Char('.'), QLatin1Char(','));
    zeile.einheit = a.einheit;
    zeile.satzBp = a.satz;
}

// Checks less than alsPosition(): the quantity is neither read nor stored, so a line with an
// unreadable quantity can still become a template.
QString alsVorlageSpeichern(const PositionsEingabe& zeile, artikel::Artikelstamm& stamm) {
    const QString bez = zeile.bezeichnung.trimmed();
    const std::optional<qint64> cent = modell::parseCentDe(zeile.preis);
    if (bez.isEmpty() || !cent)
        return QStringLiteral("Erst Bezeichnung und Preis eintragen, dann als Vorlage speichern.");
    // Looks up the trimmed description, the same text that would be stored, and returns before
    // anything is added.
    if (stamm.duplikat(bez)) return QStringLiteral("Gibt es schon im Stamm.");
    const artikel::Artikelstamm::Anlage anlage =
        stamm.anlegen(bez, zeile.einheit, *cent, zeile.satzBp);
    // The article is kept in memory and reaches the file with the next good
    // write; the user still learns that this write failed.
    if (!anlage.ok())
        return QStringLiteral("Vorlage nicht dauerhaft gespeichert: ") + *anlage.fehler;
    return QStringLiteral("Als Vorlage gespeichert.");
}

}  // namespace erstellen_ui
