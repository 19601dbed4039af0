// Finds controls a screen reader could not name: every enabled control (button,
// field, combo box, list, slider, spin box) needs a visible text, an accessible
// name or a buddy label. Qt's own inner parts (scroll bars, a combo box's line
// edit, viewports) are skipped.
//
//   QCOMPARE(testhilfe::unbenannteBedienelemente(&seite), QStringList());
#pragma once

#include <QStringList>

class QWidget;

namespace testhilfe {

// One line per nameless control: class, objectName and the path of its parents.
QStringList unbenannteBedienelemente(QWidget* wurzel);

}  // namespace testhilfe
