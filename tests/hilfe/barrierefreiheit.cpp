#include "hilfe/barrierefreiheit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>

namespace testhilfe {

namespace {

bool istBedienelement(const QWidget* w) {
    if (qobject_cast<const QScrollBar*>(w)) return false;
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QAbstractItemView*>(w);
}

// Parts Qt builds inside its own controls carry their parent's name.
bool istInneresTeil(const QWidget* w) {
    if (w->objectName().startsWith(QStringLiteral("qt_"))) return true;
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p))
            return true;
        if (p->objectName().startsWith(QStringLiteral("qt_calendar"))) return true;
    }
    return false;
}

QString pfad(const QWidget* w) {
    QStringList teile;
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        const QString name =
            p->objectName().isEmpty() ? QString() : QLatin1Char('#') + p->objectName();
        teile.prepend(QString::fromLatin1(p->metaObject()->className()) + name);
    }
    return teile.join(QStringLiteral(" > "));
}

}  // namespace

QStringList unbenannteBedienelemente(QWidget* wurzel) {
    QStringList funde;
    QList<QWidget*> alle = wurzel->findChildren<QWidget*>();
    alle.prepend(wurzel);
    for (QWidget* w : alle) {
        if (!istBedienelement(w) || !w->isEnabled() || istInneresTeil(w)) continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        const QString name = a ? a->text(QAccessible::Name).trimmed() : QString();
        if (name.isEmpty()) funde << pfad(w);
    }
    return funde;
}

}  // namespace testhilfe
