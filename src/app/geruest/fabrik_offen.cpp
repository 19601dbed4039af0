#include "app/erstellen/offen/offen_seite.h"
#include "app/geruest/seitenfabrik.h"

namespace geruest {

QWidget* neueOffenePostenSeite(Reitermelder& melder) {
    return new erstellen_ui::OffenePostenSeite(melder);
}

}  // namespace geruest
