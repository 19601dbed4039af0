// What the editor keeps besides issuing, without widgets: the form as a draft
// (its form map, saving, loading and deleting), the form saved as an offer, and
// the recurring invoices whose next period has begun.
//
// The draft form map is the editor's own: the draft store keeps it unchanged,
// and only the functions here write and read it. Loading reads it defensively, so
// a hand-edited or older draft never breaks the form:
//
//   speicher::Json daten = formularDaten(z);
//   EditorZustand neu;
//   ladeFormularDaten(neu, daten, kunde);   // the same form, seller untouched
//
// Every function that touches a store takes it from the registry and answers
// the notice the page shows.
#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "app/erstellen/editor/editor_zustand.h"
#include "domain/bestaende/dauerrechnung.h"
#include "domain/bestaende/entwuerfe.h"
#include "domain/bestaende/kunden.h"
#include "domain/erechnung/eingang.h"
#include "domain/grundlagen/speicher.h"
#include "domain/rechnung/modell.h"

namespace erstellen_ui {

// ---- The draft form map ------------------------------------------------------------

// The form's values as a draft keeps them, keys in their fixed order. Texts
// exactly as typed, dates as YYYY-MM-DD, enumerations by name. Nothing of the
// seller, the bilingual flag or the invoice date.
speicher::Json formularDaten(const EditorZustand& z);

// The customer number the map names ("kdNummer"), none when it names none.
std::optional<QString> kundennummerIn(const speicher::Json& daten);

// Fills the form from a draft's map: every value the map holds, the default for
// what is missing, of another JSON type, an unknown name or an unreadable date.
// `kunde` becomes the chosen customer. The lines are replaced (one fresh line
// when the map has none); the seller, the bilingual flag and the draft id stay.
void ladeFormularDaten(EditorZustand& z, const speicher::Json& daten,
                       const std::optional<kunden::Kunde>& kunde);

// ---- Drafts ------------------------------------------------------------------------

namespace entwurfhinweis {
extern const QString nichtsZuSpeichern;      // neither a buyer nor a described line
extern const QString angebotUnvollstaendig;  // an offer needs seller, buyer and one line
}  // namespace entwurfhinweis

// The buyer name a draft is titled with: the chosen customer's, else the typed
// name trimmed.
QString entwurfKaeuferName(const EditorZustand& z);
// "<document kind> · <buyer name>", "ohne Kunde" without a name; none while the
// form holds neither a buyer name nor a line with a description.
std::optional<QString> entwurfTitel(const EditorZustand& z);

// Saves the form as a new draft, or over the draft it came from, and notes the
// draft's id in the form. Answers the notice.
QString speichereEntwurf(EditorZustand& z);

// Fills the form from a draft and notes its id. A draft naming a customer the
// store no longer holds loads with its typed buyer. Answers a notice, or none.
std::optional<QString> ladeEntwurf(EditorZustand& z, const entwuerfe::Entwurf& entwurf);

// Deletes a draft; when it is the one in the form, the form forgets its id and
// keeps its content. Answers a notice when the store failed, else none.
std::optional<QString> loescheEntwurf(EditorZustand& z, const QString& id);

// ---- Offers --------------------------------------------------------------------------

// The offer's invoice: the form's draft with the chosen customer as buyer, or the
// typed buyer; none while the form is incomplete.
std::optional<modell::Rechnung> angebotsEntwurf(const EditorZustand& z);

// Stores `entwurf` as a new offer (its own number, valid 30 days). Answers the
// notice. Draws no invoice number; the form stays as it is.
QString legeAngebotAn(const modell::Rechnung& entwurf);

// ---- Due recurring invoices -------------------------------------------------------------

// The templates whose next period has begun by now, in the store's order; empty
// while the store cannot be opened.
QList<dauerrechnung::Dauerrechnung> faelligeDauerrechnungen();

// "Periode ab 1.3.2026": the first day of the template's next period.
QString periodeText(const dauerrechnung::Dauerrechnung& vorlage);

// The outcome of issuing one period.
struct Dauerergebnis {
    std::optional<modell::Rechnung> ausgestellt;        // the archived invoice
    std::optional<eingang::Eingangsergebnis> ergebnis;  // the self-check of its XML
    // "Die Rechnung konnte nicht ausgestellt werden: <Grund>"; nothing was issued.
    std::optional<QString> fehler;
    // Issued, but an index or the template could not be written: why.
    std::optional<QString> nachsorge;
};

// Issues the template's next period into the archive, dated today, and moves the
// template on by one period.
Dauerergebnis stelleDauerAus(const dauerrechnung::Dauerrechnung& vorlage);

// ---- Texts ------------------------------------------------------------------------------

// Day.month.year without leading zeros: 2.1.2027.
QString datumOhneNullen(const QDate& datum);

}  // namespace erstellen_ui
