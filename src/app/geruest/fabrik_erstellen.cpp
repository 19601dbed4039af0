#include "app/geruest/platzhalterseite.h"
#include "app/geruest/seitenfabrik.h"

namespace geruest {

QWidget* neueErstellenSeite(Reitermelder&) {
    return new Platzhalterseite(QStringLiteral("Rechnung erstellen"),
                                QStringLiteral("Hier schreibst du bald deine Rechnungen."));
}

}  // namespace geruest
