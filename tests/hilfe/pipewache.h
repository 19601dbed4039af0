// Guards a test against reading that waits for ever: a named pipe (FIFO) picked
// as a file blocks the opening until a writer comes. The reading runs in a
// worker; should it still wait after a while, a writer is opened to free it and
// the test fails, instead of the test program hanging.
//
//   const auto gelesen = testhilfe::liesOhneWarten(pipe, [pipe] { return lies(pipe); });
//   QVERIFY(gelesen.has_value());  // none: it waited
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <QtConcurrent>
#include <optional>
#include <type_traits>

namespace testhilfe {

template <typename Lesen>
std::optional<std::invoke_result_t<Lesen>> liesOhneWarten(const QString& pipe, Lesen lesen,
                                                          int geduldMs = 3000) {
    auto zukunft = QtConcurrent::run(std::move(lesen));
    const QDeadlineTimer frist(geduldMs);
    while (!zukunft.isFinished() && !frist.hasExpired()) QThread::msleep(10);
    if (zukunft.isFinished()) return zukunft.result();
    const int schreiber = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
    if (schreiber >= 0) ::close(schreiber);
    zukunft.waitForFinished();
    return std::nullopt;
}

}  // namespace testhilfe
