#include "app/geruest/platzhalterseite.h"
#include "app/geruest/seitenfabrik.h"

namespace geruest {

QWidget* neueRechnungenSeite(Reitermelder&) {
    return new Platzhalterseite(
        QStringLiteral("Rechnungen"),
        QStringLiteral("Hier erscheinen bald deine ausgestellten Rechnungen."));
}

}  // namespace geruest
