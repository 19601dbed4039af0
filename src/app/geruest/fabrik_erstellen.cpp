#include "app/erstellen/editor/editor_seite.h"
#include "app/geruest/seitenfabrik.h"

namespace geruest {

QWidget* neueErstellenSeite(Reitermelder& melder) {
    return new erstellen_ui::ErstellenSeite(melder);
}

}  // namespace geruest
