#include "erster_tag.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "app/erstellen/editor/editor_seite.h"

namespace erster_tag {

QWidget& Reise::seite(int index) const {
    geruest().waehle(index);
    QWidget* s = geruest().seite(index);
    if (!s) qFatal("Die Seite %d fehlt", index);
    return *s;
}

erstellen_ui::ErstellenSeite& Reise::editor() const {
    auto* s = qobject_cast<erstellen_ui::ErstellenSeite*>(&seite(1));
    if (!s) qFatal("Die Seite Erstellen fehlt");
    return *s;
}

void ruhe() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QPushButton* knopfMitText(const QWidget& w, const QString& text) {
    for (QPushButton* k : w.findChildren<QPushButton*>()) {
        if (k->text() == text && k->isVisible()) return k;
    }
    return nullptr;
}

bool tippe(QWidget& wurzel, const QString& name, const QString& text) {
    QWidget* feld = nullptr;
    for (QWidget* w : wurzel.findChildren<QWidget*>(name)) {
        if (w->isVisible() && (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w))) {
            feld = w;
            break;
        }
    }
    if (!feld) return false;
    feld->setFocus();
    QTest::keyClick(feld, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(feld, Qt::Key_Delete);
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, feld, Qt::Key_unknown, QString(c), Qt::NoModifier);
    return true;
}

bool zeigtText(const QWidget& wurzel, const QString& text) {
    for (QLabel* l : wurzel.findChildren<QLabel*>()) {
        if (l->isVisible() && l->text().contains(text)) return true;
    }
    return false;
}

}  // namespace erster_tag
