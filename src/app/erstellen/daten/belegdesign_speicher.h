// Loads and saves the document design in the preferences store. The conversion
// itself lives in the domain (domain/belegdesign.h); only this file knows the
// platform's preferences service.
#pragma once

#include "domain/beleg/belegdesign.h"

namespace erstellen_ui {

// The stored design, or the default design when none is stored or the store
// fails in any way. Never fails.
belegdesign::Belegdesign ladeBelegdesign();

// Stores the design under "belegdesign" as its JSON text. A failure of the
// store (an exception of the service, a failed write-through, no store at all)
// reaches the caller as std::runtime_error carrying the German text.
void speichereBelegdesign(const belegdesign::Belegdesign& design);

}  // namespace erstellen_ui
