#include "app/geruest/platzhalterseite.h"
#include "app/geruest/seitenfabrik.h"

namespace geruest {

QWidget* neuePruefSeite() {
    return new Platzhalterseite(QStringLiteral("E-Rechnung prüfen"),
                                QStringLiteral("Hier prüfst du bald empfangene E-Rechnungen."));
}

}  // namespace geruest
