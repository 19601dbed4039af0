// What happens when the user presses "Rechnung ausstellen": the checks, the
// dialogs that settle the buyer (an existing customer of that name, keeping a
// new buyer as customer), the confirmation, and issuing. A check that fails
// shows its notice and ends; a dialog closed without its button ends without a
// word. After issuing, the page shows the success view.
#pragma once

#include <QString>
#include <QStringList>

#include "app/gemeinsam/rueckfrage.h"
#include "domain/rechnung/modell.h"

namespace erstellen_ui {

class ErstellenSeite;

// The main button's action. An offer is left alone: the draft actions save it
// (entwurf_ablauf.h).
void ausstellen(ErstellenSeite& seite);

// The confirmation of `entwurf` and, when the user agrees, issuing it.
void bestaetigeUndStelleAus(ErstellenSeite& seite, const modell::Rechnung& entwurf);

// The confirmation before issuing `entwurf` (also the review picture's).
gemeinsam::Rueckfrage ausstellFrage(const modell::Rechnung& entwurf);

}  // namespace erstellen_ui
