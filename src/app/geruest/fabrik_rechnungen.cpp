#include "app/erstellen/rechnungen/rechnungen_seite.h"
#include "app/geruest/seitenfabrik.h"

namespace geruest {

QWidget* neueRechnungenSeite(Reitermelder& melder) {
    return new erstellen_ui::RechnungenSeite(melder);
}

}  // namespace geruest
