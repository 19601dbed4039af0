// The tab bar at the bottom of the window: five checkable buttons with icon and
// label, exactly one chosen. A choice by mouse, keyboard or assistive technology
// (toggled) is announced once through gewaehlt(index).
#pragma once

#include <QWidget>

class QButtonGroup;
class QToolButton;

namespace geruest {

class Reiterleiste : public QWidget {
    Q_OBJECT
public:
    explicit Reiterleiste(QWidget* eltern = nullptr);

    int gewaehlterIndex() const;
    // Marks `index` as chosen without announcing it.
    void markiere(int index);
    QToolButton* knopf(int index) const;

Q_SIGNALS:
    void gewaehlt(int index);

private:
    void setzeSchrift(QToolButton* knopf, bool gewaehlt);
    QButtonGroup* gruppe_;
};

// The icon of a tab: outlined, filled while chosen.
QIcon reitersymbol(int index);

}  // namespace geruest
