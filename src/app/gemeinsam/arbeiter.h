// Slow work off the UI thread, with its result back on the UI thread, and only
// while the asking object still exists.
//
//   gemeinsam::imHintergrund(this, [bytes = daten] { return liesEingang(bytes); },
//                            [this](eingang::Eingangsergebnis e) { zeige(e); });
//
// The work gets values only (never `this`, never a store). The watcher is a child
// of `kontext`: when the page goes, the watcher goes with it and the result is
// dropped; the work itself runs to its end in the pool.
#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent>
#include <type_traits>
#include <utility>

namespace gemeinsam {

// The same in a pool of the caller's: work that is repeated often and allocates
// much keeps to one thread, so its memory is used again instead of growing in the
// allocator's arena of each thread of the global pool.
template <typename Arbeit, typename Fertig>
void imHintergrund(QThreadPool* pool, QObject* kontext, Arbeit arbeit, Fertig fertig) {
    using Ergebnis = std::invoke_result_t<Arbeit>;
    auto* waechter = new QFutureWatcher<Ergebnis>(kontext);
    QObject::connect(waechter, &QFutureWatcherBase::finished, kontext,
                     [waechter, fertig = std::move(fertig)]() mutable {
                         waechter->deleteLater();
                         if constexpr (std::is_void_v<Ergebnis>) {
                             fertig();
                         } else {
                             fertig(waechter->result());
                         }
                     });
    waechter->setFuture(QtConcurrent::run(pool, std::move(arbeit)));
}

template <typename Arbeit, typename Fertig>
void imHintergrund(QObject* kontext, Arbeit arbeit, Fertig fertig) {
    imHintergrund(QThreadPool::globalInstance(), kontext, std::move(arbeit), std::move(fertig));
}

}  // namespace gemeinsam
