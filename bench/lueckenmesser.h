// Helpers of the screen benchmarks: the longest stand-still of the event loop,
// and the resident memory of the process.
#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <algorithm>

namespace messen {

// The longest stand-still of the event loop while it runs: a 1 ms timer notes
// the gaps between its ticks; the benchmark ticks too around the steps it drives
// itself, so a step that blocks counts from its start.
struct Lueckenmesser {
    QTimer takt;
    QElapsedTimer uhr;
    qint64 letzter = 0;
    qint64 laengste = 0;
    Lueckenmesser() {
        takt.setInterval(1);
        takt.setTimerType(Qt::PreciseTimer);
        QObject::connect(&takt, &QTimer::timeout, [this] { tick(); });
        uhr.start();
        takt.start();
    }
    // Starts a new stretch: the time since the last tick does not count.
    void beginne() { letzter = uhr.nsecsElapsed(); }
    void tick() {
        const qint64 jetzt = uhr.nsecsElapsed();
        laengste = std::max(laengste, jetzt - letzter);
        letzter = jetzt;
    }
    double laengsteMs() const { return double(laengste) / 1e6; }
};

// A field of /proc/self/status in MiB ("VmRSS", "VmHWM"); 0 when unreadable.
inline double statusMiB(const char* feld) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    const QByteArray name = QByteArray(feld) + ':';
    for (const QByteArray& zeile : status.readAll().split('\n')) {
        if (!zeile.startsWith(name)) continue;
        const QList<QByteArray> teile = zeile.mid(name.size()).simplified().split(' ');
        return teile.isEmpty() ? 0 : teile.first().toDouble() / 1024.0;
    }
    return 0;
}

}  // namespace messen
