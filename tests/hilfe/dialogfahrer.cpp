#include "hilfe/dialogfahrer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QTest>

namespace testhilfe {

QWidget* wartAufDialog(int ms) {
    QDeadlineTimer frist(ms);
    while (!QApplication::activeModalWidget() && !frist.hasExpired()) QTest::qWait(10);
    return QApplication::activeModalWidget();
}

QAbstractButton* findeKnopf(QWidget* wurzel, const QString& textOderName) {
    if (!wurzel) return nullptr;
    for (QAbstractButton* k : wurzel->findChildren<QAbstractButton*>()) {
        if (k->objectName() == textOderName) return k;
        if (QString(k->text()).remove(QLatin1Char('&')) == textOderName) return k;
    }
    return nullptr;
}

bool druecke(QWidget* dialog, const QString& textOderName) {
    QAbstractButton* k = findeKnopf(dialog, textOderName);
    if (!k || !k->isEnabled()) return false;
    k->click();
    return true;
}

Dialogfahrer::~Dialogfahrer() { delete uhr_; }

void Dialogfahrer::wennDialog(std::function<void(QWidget*)> tun, int wartezeitMs) {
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
        uhr_->stop();
        titel_ = dialog->windowTitle();
        erledigt_ = true;
        tun(dialog);
    });
    uhr_->start(10);
}

void Dialogfahrer::drueckeImDialog(const QString& textOderName, int wartezeitMs) {
    wennDialog(
        [this, textOderName](QWidget* dialog) {
            if (druecke(dialog, textOderName)) return;
            fehler_ = QStringLiteral("Knopf „%1\" fehlt oder ist gesperrt").arg(textOderName);
            if (auto* d = qobject_cast<QDialog*>(dialog)) d->reject();
        },
        wartezeitMs);
}

}  // namespace testhilfe
