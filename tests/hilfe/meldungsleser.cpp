#include "hilfe/meldungsleser.h"

#include <QWidget>

#include "app/gemeinsam/kurzmeldung.h"

namespace testhilfe {

std::optional<Meldung> meldung(const QWidget* w) {
    if (!w) return std::nullopt;
    const gemeinsam::Kurzmeldung* k = gemeinsam::Kurzmeldung::von(w->window());
    if (!k) return std::nullopt;
    return Meldung{k->text(), k->dauer(), k->sichtbar()};
}

QString sichtbareMeldung(const QWidget* w) {
    const auto m = meldung(w);
    return m && m->sichtbar ? m->text : QString();
}

}  // namespace testhilfe
