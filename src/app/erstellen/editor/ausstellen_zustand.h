// Issuing from the editor without widgets: the checks before the confirmation,
// the confirmation's text, issuing into the archive (or as the first period of
// a recurring invoice) with the self-check of the issued XML, and the hybrid PDF
// of the issued invoice. The editor page's issuing flow strings these together
// with its dialogs.
//
//   if (auto hinweis = pruefeVorAusstellen(z)) return zeige(hinweis->text);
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
#include "domain/rechnung/pflichtangaben.h"

namespace erstellen_ui {

// ---- Before the confirmation ------------------------------------------------------

// The notices of the form's own checks, exactly as the user reads them. What the
// invoice itself must carry comes from the domain's rule (pflichtangaben.h).
namespace ausstellhinweis {
extern const QString unvollstaendig;  // no draft: seller, buyer name, one complete line
extern const QString schluss;         // no down payment ticked
}  // namespace ausstellhinweis

// A refused check: the notice, and the field the editor marks and moves the
// focus to (none when no single field can be named).
struct Ausstellhinweis {
    QString text;
    pflichtangaben::Wer wer = pflichtangaben::Wer::beleg;
    std::optional<pflichtangaben::Feld> feld;

    bool operator==(const Ausstellhinweis&) const = default;
};

// The first gap that keeps the form from making a draft at all (seller data,
// buyer name, a complete line), named as the field it is: what issuing and the
// preview say when the form gives no draft.
Ausstellhinweis ersteLuecke(const EditorZustand& z);

// The first check the form fails, in the order the user fills the form: a draft
// can be made at all (seller profile, buyer name, a complete line), the final
// invoice's down payments, then the domain's rule on the draft with the buyer
// as it would be invoiced (a chosen customer with the completions typed for
// it). None when issuing may go on.
std::optional<Ausstellhinweis> pruefeVorAusstellen(const EditorZustand& z);

// The domain's rule on the invoice really about to be issued (the buyer settled
// by the dialogs): its first finding, none when it may be numbered.
std::optional<Ausstellhinweis> pruefeEntwurf(const modell::Rechnung& entwurf);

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
// issued XML back as the self-check. Once issued, what was typed for a chosen
// customer that lacked it is stored into that customer. Sets nothing in the
// form; the caller shows the result. A number drawn before a failure stays drawn.
Ausstellergebnis stelleAus(const EditorZustand& z, modell::Rechnung entwurf);

// ---- The issued invoice as PDF ------------------------------------------------------------

// The hybrid PDF/A-3 of an issued invoice: the visual PDF in `design` with
// `logo`, and the CII XML embedded. Safe on a worker thread.
zugferd::PdfErgebnis hybridPdf(const modell::Rechnung& rechnung,
                               const std::optional<QByteArray>& logo,
                               const belegdesign::Belegdesign& design);

}  // namespace erstellen_ui
