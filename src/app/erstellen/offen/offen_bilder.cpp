#include "app/erstellen/offen/offen_bilder.h"

#include "app/erstellen/offen/mahn_dialog.h"
#include "app/erstellen/offen/offen_seite.h"
#include "app/geruest/geruest.h"

namespace erstellen_ui {

QWidget* bildMahnung(geruest::Geruest& wurzel) {
    wurzel.waehle(int(geruest::Reiter::offen));
    auto* seite = qobject_cast<OffenePostenSeite*>(wurzel.seite(int(geruest::Reiter::offen)));
    if (!seite) return nullptr;
    for (const mahnung::OffenerPosten& p : seite->modell().posten()) {
        if (p.stufe == mahnung::Mahnstufe::keine) continue;
        auto* d = new MahnDialog(p, seite);
        d->show();
        return d;
    }
    return nullptr;
}

}  // namespace erstellen_ui
