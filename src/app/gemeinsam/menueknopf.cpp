#include "app/gemeinsam/menueknopf.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QMenu>
#include <QPointer>

namespace gemeinsam {

namespace {

const char* const menueEigenschaft = "kontivoMenueAmKnopf";

QMenu* menueVon(QObject* knopf) {
    return qobject_cast<QMenu*>(knopf->property(menueEigenschaft).value<QObject*>());
}

class Menueknopfzugang : public QAccessibleWidget {
public:
    explicit Menueknopfzugang(QAbstractButton* knopf)
        : QAccessibleWidget(knopf, QAccessible::Button) {}

    QAbstractButton* knopf() const { return static_cast<QAbstractButton*>(widget()); }

    QString text(QAccessible::Text art) const override {
        if (art == QAccessible::Name && knopf()->accessibleName().isEmpty())
            return QString(knopf()->text()).remove(QLatin1Char('&'));
        return QAccessibleWidget::text(art);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.hasPopup = true;
        if (const QMenu* m = menueVon(knopf())) s.expanded = m->isVisible();
        s.collapsed = !s.expanded;
        return s;
    }
    int childCount() const override { return menueVon(knopf()) ? 1 : 0; }
    QAccessibleInterface* child(int i) const override {
        QMenu* m = menueVon(knopf());
        return i == 0 && m ? QAccessible::queryAccessibleInterface(m) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* kind) const override {
        QMenu* m = menueVon(knopf());
        return m && kind && kind->object() == m ? 0 : -1;
    }

    QStringList actionNames() const override {
        return knopf()->isEnabled() ? QStringList{pressAction(), showMenuAction()} : QStringList();
    }
    void doAction(const QString& name) override {
        if (!knopf()->isEnabled()) return;
        if (name == pressAction() || name == showMenuAction()) knopf()->click();
    }
};

QAccessibleInterface* fabrik(const QString&, QObject* objekt) {
    auto* knopf = qobject_cast<QAbstractButton*>(objekt);
    if (!knopf || !menueVon(knopf)) return nullptr;
    return new Menueknopfzugang(knopf);
}

}  // namespace

void menueAmKnopf(QAbstractButton* knopf, QMenu* menue) {
    static const bool eingerichtet = [] {
        QAccessible::installFactory(fabrik);
        return true;
    }();
    Q_UNUSED(eingerichtet);
    knopf->setProperty(menueEigenschaft, QVariant::fromValue<QObject*>(menue));
    // Naming the button may already have made its plain face; the next reader
    // gets the one with the menu.
    if (QAccessibleInterface* alt = QAccessible::queryAccessibleInterface(knopf))
        if (!dynamic_cast<Menueknopfzugang*>(alt))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(alt));
}

}  // namespace gemeinsam
