// Drives modal dialogs in tests. A dialog opened with exec() blocks the test, so
// the driver is armed before the action that opens it:
//
//   testhilfe::Dialogfahrer fahrer;
//   fahrer.drueckeImDialog(QStringLiteral("Ausstellen"));   // armed
//   QTest::mouseClick(ausstellenKnopf, Qt::LeftButton);       // opens, driver presses
//   QVERIFY(fahrer.erledigt());
//
// For dialogs opened with open() (not blocking), wait for it and press at once:
//   QWidget* d = testhilfe::wartAufDialog();
//   QVERIFY(testhilfe::druecke(d, QStringLiteral("Abbrechen")));
#pragma once

#include <QKeyCombination>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>

class QAbstractButton;
class QWidget;

namespace testhilfe {

// The active modal dialog, waiting up to `ms` for it; none when none came.
QWidget* wartAufDialog(int ms = 5000);

// A button inside `wurzel` whose text (without '&') or objectName is `textOderName`.
QAbstractButton* findeKnopf(QWidget* wurzel, const QString& textOderName);

// Clicks that button; false when there is none or it is disabled.
bool druecke(QWidget* dialog, const QString& textOderName);

// Presses keys as a user does: each goes to the widget that has the focus in
// `dialog` at that moment (the dialog itself when none has), and on to its
// parents while nobody takes it.
void tippe(QWidget* dialog, const QList<QKeyCombination>& tasten);

// A question before something irreversible as the user meets it: the focus on
// the push button `sicher`, which is the dialog's only default, and no other
// push button that Return would take. Answers what is wrong, empty when nothing.
QString pruefeSichereAntwort(QWidget* dialog, const QString& sicher);

class Dialogfahrer {
public:
    Dialogfahrer() = default;
    ~Dialogfahrer();
    Dialogfahrer(const Dialogfahrer&) = delete;
    Dialogfahrer& operator=(const Dialogfahrer&) = delete;

    // As soon as a modal dialog is active, runs `tun` with it (once).
    void wennDialog(std::function<void(QWidget* dialog)> tun, int wartezeitMs = 5000);
    // As soon as a modal dialog is active, presses its button.
    void drueckeImDialog(const QString& textOderName, int wartezeitMs = 5000);

    bool erledigt() const { return erledigt_; }
    // Window title of the dialog met, for checks.
    QString titel() const { return titel_; }
    // Set when the button to press was not found (the dialog is then rejected,
    // so the test does not hang).
    QString fehler() const { return fehler_; }

private:
    QTimer* uhr_ = nullptr;
    bool erledigt_ = false;
    QString titel_;
    QString fehler_;
};

}  // namespace testhilfe
