// What an invoice must carry before it may be numbered: the one rule every way
// of issuing asks (the editor, converting an offer, a due recurring period, the
// archive itself), so an invoice the receivers' validators would reject (EN 16931,
// XRechnung) never draws a number. A cancellation copies its original and is not
// asked again.
//
//   const QList<pflichtangaben::Fehlend> fehlt = pflichtangaben::pruefe(entwurf);
//   if (!fehlt.isEmpty()) return zeige(fehlt.first().text);   // the editor
//   ... pflichtangaben::aufzaehlung(fehlt) ...               // a notice elsewhere
//
// Each finding names its place (whose data, which field), so a screen can mark
// the field and move the focus to it from the same table.
#pragma once

#include <QList>
#include <QString>

#include "domain/rechnung/modell.h"

namespace pflichtangaben {

// Whose data a finding concerns.
enum class Wer { verkaeufer, kaeufer, beleg };

// Which field: a party's field, or a field of the document itself.
enum class Feld {
    name,
    steuerkennung,  // the seller's VAT id or tax number
    ustId,          // the buyer's VAT id
    strasse,        // not required by the e-invoice; the editor's seller profile asks for it
    plz,
    ort,
    telefon,
    email,
    land,               // a country code of ISO 3166-1
    positionen,         // at least one line
    rechnungsbezug,     // the number a credit note corrects
    leistungszeitraum,  // a service period whose end lies before its start
};

// One missing or wrong piece of the invoice.
struct Fehlend {
    Wer wer;
    Feld feld;
    // The request as the editor shows it: "Kunde: bitte die Postleitzahl
    // eintragen – sie ist Pflicht in der E-Rechnung (XRechnung)."
    QString text;
    // The short name for a list of what is missing: "Postleitzahl des Kunden".
    QString bezeichnung;

    bool operator==(const Fehlend&) const = default;
};

// Everything the invoice lacks for issuing, in the order the user fills the
// editor: seller name and tax id, buyer name, a line, the buyer's VAT id under
// reverse charge, a credit note's reference, then what the XRechnung rules
// require of the seller (postcode, city, phone, e-mail, a country code, a VAT id
// with its country prefix) and of the buyer (postcode, city, e-mail, a country
// code, a VAT id with its country prefix), and a service period in the right
// order. Empty when the invoice may be numbered. Blank texts count as missing.
QList<Fehlend> pruefe(const modell::Rechnung& entwurf);

// Only the party fields of the table above, for a party alone (a stored
// customer about to become the buyer). `ustIdImBeleg`: whether the party's VAT
// id will be written into the e-invoice (an invoice not subject to German VAT
// leaves the buyer's out), so that it must carry its country prefix.
QList<Fehlend> pruefePartei(const modell::Partei& partei, Wer wer, bool ustIdImBeleg = true);

// Whether issuing always requires the field of that party (for the "*" of the
// editor's labels). The buyer's VAT id, required under reverse charge only,
// is not among them.
bool istPflicht(Wer wer, Feld feld);

// "Telefonnummer der Firma, E-Mail-Adresse des Kunden": the short names joined.
QString aufzaehlung(const QList<Fehlend>& fehlt);

// The archive's reason for refusing: "Es fehlen Angaben, die die E-Rechnung
// verlangt: <aufzaehlung>."
QString meldung(const QList<Fehlend>& fehlt);

}  // namespace pflichtangaben
