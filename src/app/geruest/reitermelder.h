// The tab notifier: the index of the selected tab. It announces only a change, to
// its listeners in the order they connected, so choosing the tab that is already
// selected announces nothing.
#pragma once

#include <QObject>

namespace geruest {

class Reitermelder : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    int wert() const { return wert_; }
    void setzeWert(int wert);

Q_SIGNALS:
    void geaendert(int wert);

private:
    int wert_ = 0;
};

}  // namespace geruest
