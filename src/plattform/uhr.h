// The clock every store and rule asks for "now", so tests can pin the day.
#pragma once

#include <QDate>
#include <QDateTime>
#include <memory>

namespace plattform {

class Uhr {
public:
    virtual ~Uhr() = default;
    virtual QDateTime jetzt() const = 0;  // local time
    QDate heute() const { return jetzt().date(); }
};

// The clock in use; the system clock unless a test installed another.
const Uhr& uhr();

// Installs a clock (nullptr restores the system clock).
void setzeUhr(std::shared_ptr<Uhr> neu);

// A clock standing still at a given moment, for tests.
class FesteUhr : public Uhr {
public:
    explicit FesteUhr(QDateTime zeitpunkt) : zeitpunkt_(std::move(zeitpunkt)) {}
    QDateTime jetzt() const override { return zeitpunkt_; }
    void stelle(QDateTime zeitpunkt) { zeitpunkt_ = std::move(zeitpunkt); }

private:
    QDateTime zeitpunkt_;
};

}  // namespace plattform
