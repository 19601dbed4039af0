// The editor's actions besides issuing: saving the form as a draft, loading and
// deleting drafts, saving the form as an offer, and issuing a due recurring
// invoice. Each one shows its notice on the page; saving an offer and issuing a
// recurring invoice hold the page's busy flag while they run, the draft actions
// none (they are quick and synchronous, so a double click cannot save twice).
#pragma once

#include "domain/bestaende/dauerrechnung.h"
#include "domain/bestaende/entwuerfe.h"

namespace erstellen_ui {

class ErstellenSeite;

// Connects the page's draft button, its main button for offers and the draft
// and recurring cards to the actions below.
void verbindeEntwurfsablauf(ErstellenSeite& seite);

void speichereEntwurf(ErstellenSeite& seite);
void ladeEntwurf(ErstellenSeite& seite, const entwuerfe::Entwurf& entwurf);
void loescheEntwurf(ErstellenSeite& seite, const QString& id);
void speichereAngebot(ErstellenSeite& seite);
void stelleDauerAus(ErstellenSeite& seite, const dauerrechnung::Dauerrechnung& vorlage);

}  // namespace erstellen_ui
