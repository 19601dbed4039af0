// Issuing from the editor without widgets: the checks before the confirmation,
// the confirmation's text, issuing into the archive (or as the first period of
// a recurring invoice) with the self-check of the issued XML, and the hybrid PDF
// of the issued invoice. The editor page's issuing flow strings these together
// with its dialogs.
//
//   if (auto hinweis = pruefeVorAusstellen(z)) return zeige(*hinweis);
//   ... buyer chosen, confirmed ...
//   Ausstellergebnis e = stelleAus(z, entwurf);
//   if (e.fehler) return zeige(*e.fehler);   // the form stays as it was
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "app/erstellen/editor/editor_zustand.h"
#include "domain/beleg/belegdesign.h"
#include "domain/beleg/zugferd.h"
#include "domain/erechnung/eingang.h"
#include "domain/rechnung/modell.h"

namespace erstellen_ui {

// ---- Before the confirmation ------------------------------------------------------

// The notices the checks show, exactly as the user reads them.
namespace ausstellhinweis {
extern const QString unvollstaendig;  // no draft: seller, buyer name, one complete line
extern const QString reverseCharge;   // the buyer's VAT id is missing
extern const QString gutschrift;      // the corrected invoice's number is missing
extern const QString schluss;         // no down payment ticked
extern const QString zeitraum;        // the service period ends before it starts
}  // namespace ausstellhinweis

// The notice of the first check the form fails, in the order the user fills the
// form: the draft, the reverse-charge VAT id, the credit note's reference, the
// final invoice's down payments, then the data the XRechnung rules require
// (seller's city, postcode, phone and e-mail; buyer's city, postcode and e-mail)
// and a service period in the right order. None when issuing may go on.
std::optional<QString> pruefeVorAusstellen(const EditorZustand& z);

// The checks on the buyer the invoice is really issued to (the chosen or matched
// customer, or the typed buyer): the VAT id for an EU reverse charge, then city,
// postcode and e-mail. Asked again once a stored customer replaced the typed buyer.
std::optional<QString> pruefeKaeufer(const modell::Partei& kaeufer, modell::Steuerfall fall);

// "<buyer name> · monatlich": the title of a new recurring invoice.
QString dauerTitel(const QString& kaeuferName, dauerrechnung::Intervall intervall);

// The question of the confirmation dialog "Rechnung ausstellen?".
QString bestaetigungsText(const modell::Rechnung& entwurf);

// ---- Issuing ------------------------------------------------------------------------

struct Ausstellergebnis {
    std::optional<modell::Rechnung> ausgestellt;
    std::optional<eingang::Eingangsergebnis> ergebnis;  // the self-check
    // "Die Rechnung konnte nicht ausgestellt werden: <Grund>"; nothing else is set then.
    std::optional<QString> fehler;
    // Issued, but something beside the invoice was not stored (the seller profile,
    // the removal of the loaded draft): a notice for the user.
    QStringList nachsorge;
};

// Issues `entwurf` from the form: stores the seller profile of the form, issues
// the draft into the archive (or creates the recurring template of the form and
// issues its first period), removes a draft loaded into the form and reads the
// issued XML back as the self-check. Sets nothing in the form; the caller shows
// the result. A number drawn before a failure stays drawn.
Ausstellergebnis stelleAus(const EditorZustand& z, modell::Rechnung entwurf);

// ---- The issued invoice as PDF ------------------------------------------------------------

// The hybrid PDF/A-3 of an issued invoice: the visual PDF in `design` with
// `logo`, and the CII XML embedded. Safe on a worker thread.
zugferd::PdfErgebnis hybridPdf(const modell::Rechnung& rechnung,
                               const std::optional<QByteArray>& logo,
                               const belegdesign::Belegdesign& design);

}  // namespace erstellen_ui
