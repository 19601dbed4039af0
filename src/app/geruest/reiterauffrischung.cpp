#include "app/geruest/reiterauffrischung.h"

#include "app/geruest/reitermelder.h"

namespace geruest {

void reiterauffrischung(QObject* seite, Reitermelder& melder, std::function<void()> auffrischen) {
    QObject::connect(&melder, &Reitermelder::geaendert, seite,
                     [auffrischen = std::move(auffrischen)](int) { auffrischen(); });
}

}  // namespace geruest
