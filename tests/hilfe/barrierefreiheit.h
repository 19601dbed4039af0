// Finds controls a screen reader could not name: every enabled control (button,
// field, combo box, list, slider, spin box) needs a visible text, an accessible
// name or a buddy label. Qt's own inner parts (scroll bars, a combo box's line
// edit, viewports) are skipped.
//
//   QCOMPARE(testhilfe::unbenannteBedienelemente(&seite), QStringList());
#pragma once

#include <QAccessible>
#include <QStringList>

class QAbstractItemView;
class QWidget;

namespace testhilfe {

// One line per nameless control: class, objectName and the path of its parents.
QStringList unbenannteBedienelemente(QWidget* wurzel);

// Finds what a narrow window would cut off: every shown widget of `fenster` that
// reaches beyond the window's right edge or beyond the viewport of the scroll area
// holding it, and every scroll area that shows a horizontal scroll bar. One line
// per finding with the widget's class, objectName, path and the overhang.
QStringList ueberBreite(QWidget* fenster);

// Walks the accessibility tree below `wurzel` (depth first, as a screen reader
// does) for the first interface of that role whose name starts with `name`.
QAccessibleInterface* imBaum(QAccessibleInterface* wurzel, QAccessible::Role rolle,
                             const QString& name);
QAccessibleInterface* imBaum(QWidget* wurzel, QAccessible::Role rolle, const QString& name);

// The names of an interface's children of that role, in order.
QStringList kindernamen(QAccessibleInterface* eltern, QAccessible::Role rolle);

// What a screen reader meets in a list: the names of its list items, in order, as
// the list's accessible interface hands them out.
QStringList zeilenImBaum(QAbstractItemView* liste);
// What the list's model says its rows read (the accessible text, else the
// display text), in order: what zeilenImBaum must give.
QStringList zeilenImModell(QAbstractItemView* liste);

// Presses the child button named `name` of `eltern` through its accessible press
// action; false when there is none or it offers no press.
bool drueckeImBaum(QAccessibleInterface* eltern, const QString& name);

}  // namespace testhilfe
