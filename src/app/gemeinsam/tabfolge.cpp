#include "app/gemeinsam/tabfolge.h"

#include <QLayout>
#include <QList>
#include <QSet>
#include <QWidget>

namespace gemeinsam {

namespace {

class Sammler {
public:
    QList<QWidget*> reihe;

    void widget(QWidget* w) {
        if (!w || w->isWindow() || gesehen_.contains(w)) return;
        gesehen_.insert(w);
        // A control takes the focus as a whole (a combo box, a text area with
        // its viewport): its inner parts are its own business.
        if (w->focusPolicy() & Qt::TabFocus) {
            reihe << w;
            return;
        }
        if (w->layout()) layout(w->layout());
        // What stands outside the layouts follows in the order it was made.
        for (QObject* kind : w->children())
            if (auto* k = qobject_cast<QWidget*>(kind)) widget(k);
    }

    void layout(QLayout* l) {
        for (int i = 0; i < l->count(); ++i) {
            QLayoutItem* eintrag = l->itemAt(i);
            if (QWidget* w = eintrag->widget())
                widget(w);
            else if (QLayout* innen = eintrag->layout())
                layout(innen);
        }
    }

private:
    QSet<QWidget*> gesehen_;
};

// Whether Tab already meets `reihe` in this order.
bool schonGeordnet(const QList<QWidget*>& reihe) {
    const QSet<QWidget*> glieder(reihe.cbegin(), reihe.cend());
    qsizetype naechstes = 0;
    QWidget* w = reihe.first();
    do {
        if (glieder.contains(w)) {
            if (w != reihe.at(naechstes)) return false;
            if (++naechstes == reihe.size()) return true;
        }
        w = w->nextInFocusChain();
    } while (w && w != reihe.first());
    return false;
}

}  // namespace

void ordneTabfolge(QWidget* wurzel) {
    if (!wurzel) return;
    Sammler sammler;
    sammler.widget(wurzel);
    const QList<QWidget*>& reihe = sammler.reihe;
    if (reihe.size() < 2 || schonGeordnet(reihe)) return;
    for (qsizetype i = 1; i < reihe.size(); ++i) QWidget::setTabOrder(reihe.at(i - 1), reihe.at(i));
}

}  // namespace gemeinsam
