// The card "Meine Firmendaten": the seller fields with the findings of the tax
// number checks, the logo and design rows, and the small-business switch.
// Collapsed while the stored profile is complete.
#pragma once

#include "app/erstellen/editor/karten/editor_karte.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace erstellen_ui {

class FirmaKarte : public EditorKarte {
    Q_OBJECT
public:
    explicit FirmaKarte(EditorZustand& zustand, QWidget* eltern = nullptr);
    void aktualisieren() override;

    QCheckBox* kleinunternehmer() const { return klein_; }
    QPushButton* designAendern() const { return designKnopf_; }
    QPushButton* logoWaehlen() const { return logoKnopf_; }
    QPushButton* logoEntfernen() const { return logoWeg_; }
    Befundzeile* ustIdBefund() const { return ustIdBefund_; }
    Befundzeile* steuernummerBefund() const { return steuernummerBefund_; }

Q_SIGNALS:
    // The logo and design actions; the page carries them out.
    void logoWaehlenGewuenscht();
    void logoEntfernenGewuenscht();
    void designGewuenscht();

private:
    Befundzeile* ustIdBefund_;
    Befundzeile* steuernummerBefund_;
    QLabel* logoText_;
    QPushButton* logoKnopf_;
    QPushButton* logoWeg_;
    QLabel* designText_;
    QPushButton* designKnopf_;
    QCheckBox* klein_;
};

}  // namespace erstellen_ui
