#include "app/geruest/platzhalterseite.h"
#include "app/geruest/seitenfabrik.h"

namespace geruest {

QWidget* neueOffenePostenSeite(Reitermelder&) {
    return new Platzhalterseite(
        QStringLiteral("Offene Posten"),
        QStringLiteral("Hier erscheinen bald deine unbezahlten Rechnungen."));
}

}  // namespace geruest
