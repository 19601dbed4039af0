#include "app/geruest/seitenfabrik.h"
#include "app/pruefen/pruef_seite.h"

namespace geruest {

QWidget* neuePruefSeite() { return new pruef_ui::PruefSeite(); }

}  // namespace geruest
