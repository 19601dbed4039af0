// The window of a start that cannot get its data folder. Without it a click on
// the icon would show nothing at all, and a file opened from the file manager
// would be lost without a word. It says why the folder is not to be had and what
// to do, keeps trying on its own (a busy program may answer, a program may end),
// and offers to take over a lock of another machine or user only after a warning:
//
//   Einzelinstanz::Start s = einzig.beanspruche(datei, 3000);
//   if (s == Start::keineAntwort || s == Start::fremdeSperre)
//       s = warteMitFenster(einzig, datenordner, datei);
#pragma once

#include <QDialog>
#include <QFutureWatcher>
#include <QString>
#include <QTimer>

#include "einzelinstanz.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace host {

class Sperrfenster : public QDialog {
    Q_OBJECT
public:
    // How often the window tries again for the folder.
    static constexpr int versuchsabstandMs = 1000;

    Sperrfenster(Einzelinstanz& einzig, QString datenordner, QString datei,
                 QWidget* eltern = nullptr);
    ~Sperrfenster() override;

    // inhaber or uebergeben once the folder could be had; keineAntwort when the
    // user ended the wait.
    Einzelinstanz::Start ergebnis() const { return ergebnis_; }
    // The reason as the window shows it.
    QString grund() const;

private:
    void versuche();
    void zeigeBefund();
    void uebernimm();

    Einzelinstanz& einzig_;
    QString datenordner_;
    QString datei_;
    Einzelinstanz::Start ergebnis_ = Einzelinstanz::Start::keineAntwort;
    QTimer takt_;
    QFutureWatcher<bool> uebergabe_;
    QLabel* grund_;
    QLabel* warnung_;
    QCheckBox* bestaetigung_;
    QPushButton* uebernehmen_;
    QLabel* fehler_;
};

// Shows the window until the folder can be had or the user ends the wait, and
// writes the reason to standard error as well (for a start from a terminal).
Einzelinstanz::Start warteMitFenster(Einzelinstanz& einzig, const QString& datenordner,
                                     const QString& datei);

}  // namespace host
