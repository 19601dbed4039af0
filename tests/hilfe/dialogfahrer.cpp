/*
 * Lets a test answer modal dialogs. Opening such a dialog usually blocks the caller in a nested
 * event loop, so a Dialogfahrer is armed beforehand: its timer polls for the active modal widget,
 * runs the given action on it once and notes title, completion and errors in its members. The free
 * functions do the work on a dialog already found: waiting for it, pressing buttons, typing keys
 * and checking which button Return would trigger.
 */
#include "hilfe/dialogfahrer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace testhilfe {

QWidget* wartAufDialog(int ms) {
    QDeadlineTimer frist(ms);
    while (!QApplication::activeModalWidget() && !frist.hasExpired()) QTest::qWait(10);
    // Asked again after the loop, so the result is the dialog open now, or null if the time ran
    // out without one.
    return QApplication::activeModalWidget();
}

QAbstractButton* findeKnopf(QWidget* wurzel, const QString& textOderName) {
    if (!wurzel) return nullptr;
    for (QAbstractButton* k : wurzel->findChildren<QAbstractButton*>()) {
        if (k->objectName() == textOderName) return k;
        // Compared without the mnemonic marker, so a button labelled "&Speichern" is found as
        // "Speichern".
        if (QString(k->text()).remove(QLatin1Char('&')) == textOderName) return k;
    }
    return nullptr;
}

bool druecke(QWidget* dialog, const QString& textOderName) {
    QAbstractButton* k = findeKnopf(dialog, textOderName);
    // click() does nothing on a disabled button, so that case is reported as a failure instead of
    // passing unnoticed.
    if (!k || !k->isEnabled()) return false;
    k->click();
    return true;
}

void tippe(QWidget* dialog, const QList<QKeyCombination>& tasten) {
    // Mnemonics (Alt+letter) are shortcuts of the active window; on a busy
    // machine the dialog may not be activated yet when the first key comes.
    if (dialog) {
        dialog->activateWindow();
        if (!QTest::qWaitForWindowActive(dialog, 2000)) QApplication::setActiveWindow(dialog);
    }
    for (const QKeyCombination taste : tasten) {
        if (!dialog) return;
        // Another window (a short notice, say) may have taken the activation
        // meanwhile; a user's key goes to the dialog in front.
        if (QApplication::activeWindow() != dialog->window())
            QApplication::setActiveWindow(dialog->window());
        // Looked up again for each key, since the one before, such as Tab, may have moved the
        // focus.
        QWidget* ziel = dialog->focusWidget() ? dialog->focusWidget() : dialog;
        QTest::keyClick(ziel, taste.key(), taste.keyboardModifiers());
    }
}

// Returns an empty string if the button named by sicher has the focus and is the sole one Return
// can trigger, otherwise a description of the first violation.
QString pruefeSichereAntwort(QWidget* dialog, const QString& sicher) {
    if (!dialog) return QStringLiteral("kein Dialog");
    const auto ohneKuerzel = [](const QAbstractButton* k) {
        return QString(k->text()).remove(QLatin1Char('&'));
    };
    auto* fokus = qobject_cast<QPushButton*>(dialog->focusWidget());
    if (!fokus || ohneKuerzel(fokus) != sicher)
        return QStringLiteral("Fokus auf „%1\" statt „%2\"")
            .arg(fokus ? ohneKuerzel(fokus)
                       : (dialog->focusWidget() ? dialog->focusWidget()->objectName()
                                                : QStringLiteral("nichts")),
                 sicher);
    for (const QPushButton* k : dialog->findChildren<QPushButton*>()) {
        if (k == fokus) {
            if (!k->isDefault()) return QStringLiteral("„%1\" ist nicht der Standard").arg(sicher);
            continue;
        }
        // autoDefault matters as well: such a button becomes the default once it gets the focus.
        // Push buttons inside a QDialog have it switched on unless told otherwise.
        if (k->isDefault() || k->autoDefault())
            return QStringLiteral("„%1\" könnte mit Return ausgelöst werden").arg(ohneKuerzel(k));
    }
    return {};
}

// The timer is also the context object of both callbacks, so deleting it cancels them before their
// captured this becomes invalid.
Dialogfahrer::~Dialogfahrer() { delete uhr_; }

void Dialogfahrer::wennDialog(std::function<void(QWidget*)> tun, int wartezeitMs) {
    // Arming again drops the previous action along with its pending check for a dialog left open.
    // The waiting time runs from here, not from the opening of the dialog.
    delete uhr_;
    uhr_ = new QTimer;
    erledigt_ = false;
    auto frist = std::make_shared<QDeadlineTimer>(wartezeitMs);
    QObject::connect(uhr_, &QTimer::timeout, uhr_, [this, tun = std::move(tun), frist] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog) {
            if (frist->hasExpired()) {
                fehler_ = QStringLiteral("Kein Dialog erschienen");
                uhr_->stop();
            }
            return;
        }
        // Stopped before the action runs: tun may spin an event loop of its own, where a further
        // tick would run the action a second time.
        uhr_->stop();
        titel_ = dialog->windowTitle();
        // Set before tun is called, so it says that a dialog was met, not that the action
        // succeeded.
        erledigt_ = true;
        // The action may close and destroy the dialog; the QPointer then turns null and the later
        // check returns early.
        QPointer<QWidget> offen(dialog);
        tun(dialog);
        // A dialog the answer did not close would block the test until its
        // time limit: close it after a minute (long work behind a dialog
        // under the sanitizers stays well inside that), and say so.
        QTimer::singleShot(60000, uhr_, [this, offen] {
            if (!offen || !offen->isVisible()) return;
            fehler_ = QStringLiteral("Dialog „%1\" blieb offen").arg(offen->windowTitle());
            if (auto* d = qobject_cast<QDialog*>(offen.data()))
                d->reject();
            else
                offen->close();
        });
    });
    uhr_->start(10);
}

void Dialogfahrer::drueckeImDialog(const QString& textOderName, int wartezeitMs) {
    wennDialog(
        [this, textOderName](QWidget* dialog) {
            if (druecke(dialog, textOderName)) return;
            fehler_ = QStringLiteral("Knopf „%1\" fehlt oder ist gesperrt").arg(textOderName);
            // Rejected at once, so the blocked caller returns now and not after the one-minute
            // limit.
            if (auto* d = qobject_cast<QDialog*>(dialog)) d->reject();
        },
        wartezeitMs);
}

}  // namespace testhilfe
