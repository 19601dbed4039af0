#include "app/geruest/reitermelder.h"

namespace geruest {

void Reitermelder::setzeWert(int wert) {
    if (wert == wert_) return;
    wert_ = wert;
    Q_EMIT geaendert(wert);
}

}  // namespace geruest
