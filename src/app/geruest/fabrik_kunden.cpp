#include "app/geruest/platzhalterseite.h"
#include "app/geruest/seitenfabrik.h"

namespace geruest {

QWidget* neueKundenSeite(Reitermelder&) {
    return new Platzhalterseite(QStringLiteral("Kunden"),
                                QStringLiteral("Hier verwaltest du bald deine Kunden."));
}

}  // namespace geruest
