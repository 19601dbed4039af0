// Holds every thread of the global pool busy while it lives, so a page's
// background work is queued and cannot finish before the test has looked at the
// page's state right after construction. Let go, the queued work runs.
#pragma once

#include <QSemaphore>
#include <QThreadPool>
#include <memory>

namespace testhilfe {

class Arbeiterbremse {
public:
    Arbeiterbremse() : anzahl_(QThreadPool::globalInstance()->maxThreadCount()) {
        for (int i = 0; i < anzahl_; ++i)
            QThreadPool::globalInstance()->start([z = zustand_] {
                z->belegt.release();
                z->frei.acquire();
            });
        // Every thread holds a blocker before anything else may be queued.
        zustand_->belegt.acquire(anzahl_);
    }
    ~Arbeiterbremse() { loese(); }
    Arbeiterbremse(const Arbeiterbremse&) = delete;
    Arbeiterbremse& operator=(const Arbeiterbremse&) = delete;

    void loese() {
        zustand_->frei.release(anzahl_);
        anzahl_ = 0;
    }

private:
    struct Zustand {
        QSemaphore belegt;
        QSemaphore frei;
    };
    std::shared_ptr<Zustand> zustand_ = std::make_shared<Zustand>();
    int anzahl_;
};

}  // namespace testhilfe
