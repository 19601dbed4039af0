/*
 * Examines widget trees and accessibility trees and returns what it finds as lines of text, so
 * that a failed comparison shows the culprit directly. The two layout and naming checks walk the
 * child widgets of a root and label their findings with pfad. The other functions read
 * QAccessibleInterface objects, except zeilenImModell, which reads the model so that its list can
 * be compared with the one from zeilenImBaum. Nothing is kept between calls.
 */
#include "hilfe/barrierefreiheit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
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
    // Must come first: QScrollBar derives from QAbstractSlider and would otherwise count as a
    // control through the slider test below.
    if (qobject_cast<const QScrollBar*>(w)) return false;
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QAbstractItemView*>(w);
}

// Parts Qt builds inside its own controls carry their parent's name.
bool istInneresTeil(const QWidget* w) {
    if (w->objectName().startsWith(QStringLiteral("qt_"))) return true;
    // Starts at the parent, so a combo box or spin box is not skipped itself, while whatever lies
    // inside it is, at any depth.
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p))
            return true;
        if (p->objectName().startsWith(QStringLiteral("qt_calendar"))) return true;
    }
    return false;
}

// Builds the path from the outermost ancestor down to the widget, for example "QDialog#frage >
// QWidget > QLineEdit#name"; a widget without an objectName shows its class alone.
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
    // findChildren leaves out the root, which may itself be a control.
    alle.prepend(wurzel);
    for (QWidget* w : alle) {
        // Visibility is not tested, so a control on a hidden page is reported too.
        if (!istBedienelement(w) || !w->isEnabled() || istInneresTeil(w)) continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        const QString name = a ? a->text(QAccessible::Name).trimmed() : QString();
        // A control without an accessible interface, or with a name of nothing but spaces, counts
        // as nameless.
        if (name.isEmpty()) funde << pfad(w);
    }
    return funde;
}

QStringList ueberBreite(QWidget* fenster) {
    QStringList funde;
    const QList<QWidget*> alle = fenster->findChildren<QWidget*>();
    for (QWidget* w : alle) {
        // isVisible is false for the children of a window not yet shown, so the window must be
        // shown first or the result is empty. Child dialogs and popups are windows of their own
        // and are not measured against this one.
        if (!w->isVisible() || w->window() != fenster) continue;
        if (auto* flaeche = qobject_cast<QAbstractScrollArea*>(w)) {
            if (flaeche->horizontalScrollBar()->isVisible())
                funde << QStringLiteral("waagrechter Rollbalken: ") + pfad(w);
        }
        // The right edge it must keep: the window's, or that of the nearest scroll
        // area's viewport it lies in.
        int grenze = fenster->width();
        // Climbs until an ancestor turns out to be a scroll area's viewport. With a window 360
        // wide and a viewport ending at x = 340, a widget ending at 350 is reported as 10 px too
        // wide although it fits the window. The viewport itself is measured against the next
        // scroll area further out, or the window.
        for (QWidget* p = w->parentWidget(); p && p != fenster; p = p->parentWidget()) {
            auto* flaeche = qobject_cast<QAbstractScrollArea*>(p->parentWidget());
            if (flaeche && flaeche->viewport() == p) {
                grenze = std::min(grenze, p->mapTo(fenster, QPoint(p->width(), 0)).x());
                break;
            }
        }
        const int rechts = w->mapTo(fenster, QPoint(w->width(), 0)).x();
        // One pixel of overhang is tolerated: with a limit of 360, a right edge at 361 passes and
        // one at 362 is reported as 2 px.
        if (rechts > grenze + 1)
            funde << QStringLiteral("%1 px zu breit: ").arg(rechts - grenze) + pfad(w);
    }
    return funde;
}

QAccessibleInterface* imBaum(QAccessibleInterface* wurzel, QAccessible::Role rolle,
                             const QString& name) {
    if (!wurzel || !wurzel->isValid()) return nullptr;
    // The root itself can match, and an empty name matches the first interface of the role.
    if (wurzel->role() == rolle && wurzel->text(QAccessible::Name).startsWith(name)) return wurzel;
    const int anzahl = wurzel->childCount();
    for (int i = 0; i < anzahl; ++i)
        if (QAccessibleInterface* fund = imBaum(wurzel->child(i), rolle, name)) return fund;
    return nullptr;
}

QAccessibleInterface* imBaum(QWidget* wurzel, QAccessible::Role rolle, const QString& name) {
    return imBaum(QAccessible::queryAccessibleInterface(wurzel), rolle, name);
}

// Looks at direct children, not deeper ones; a null parent gives an empty list.
QStringList kindernamen(QAccessibleInterface* eltern, QAccessible::Role rolle) {
    QStringList namen;
    if (!eltern) return namen;
    for (int i = 0; i < eltern->childCount(); ++i) {
        QAccessibleInterface* kind = eltern->child(i);
        if (kind && kind->role() == rolle) namen << kind->text(QAccessible::Name);
    }
    return namen;
}

QStringList zeilenImBaum(QAbstractItemView* liste) {
    QStringList namen;
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(liste);
    if (!a) return namen;
    for (int i = 0; i < a->childCount(); ++i) {
        QAccessibleInterface* kind = a->child(i);
        if (!kind || !kind->isValid()) {
            // A placeholder keeps the gap visible: if the second of three rows is missing, the
            // list reads first name, "<keine Zeile 1>", third name, and so differs from
            // zeilenImModell.
            namen << QStringLiteral("<keine Zeile %1>").arg(i);
            continue;
        }
        // Children with other roles are passed over, since they are not rows of the model.
        if (kind->role() == QAccessible::ListItem) namen << kind->text(QAccessible::Name);
    }
    return namen;
}

QStringList zeilenImModell(QAbstractItemView* liste) {
    QStringList texte;
    const QAbstractItemModel* m = liste ? liste->model() : nullptr;
    if (!m) return texte;
    // Rows are counted below the view's root index, because a view may show just one branch of its
    // model.
    for (int i = 0; i < m->rowCount(liste->rootIndex()); ++i) {
        const QModelIndex index = m->index(i, 0, liste->rootIndex());
        const QString vorgelesen = index.data(Qt::AccessibleTextRole).toString();
        texte << (vorgelesen.isEmpty() ? index.data(Qt::DisplayRole).toString() : vorgelesen);
    }
    return texte;
}

bool drueckeImBaum(QAccessibleInterface* eltern, const QString& name) {
    if (!eltern) return false;
    for (int i = 0; i < eltern->childCount(); ++i) {
        QAccessibleInterface* kind = eltern->child(i);
        // The name must match exactly here, unlike the prefix match in imBaum.
        if (!kind || kind->text(QAccessible::Name) != name) continue;
        QAccessibleActionInterface* aktion = kind->actionInterface();
        const QString druck = QAccessibleActionInterface::pressAction();
        // The first child with the name decides: if it offers no press action, later children of
        // the same name are not tried.
        if (!aktion || !aktion->actionNames().contains(druck)) return false;
        aktion->doAction(druck);
        return true;
    }
    return false;
}

}  // namespace testhilfe
