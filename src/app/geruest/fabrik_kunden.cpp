#include "app/erstellen/kunden/kunden_seite.h"
#include "app/geruest/seitenfabrik.h"

namespace geruest {

QWidget* neueKundenSeite(Reitermelder& melder) { return new erstellen_ui::KundenSeite(melder); }

}  // namespace geruest
