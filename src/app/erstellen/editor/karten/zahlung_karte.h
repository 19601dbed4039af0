// The card "Zahlung": payment term, cash discount, and for an ordinary invoice
// the recurring switch with its interval.
#pragma once

#include "app/erstellen/editor/karten/editor_karte.h"

class QCheckBox;
class QComboBox;
class QLabel;

namespace erstellen_ui {

class ZahlungKarte : public EditorKarte {
    Q_OBJECT
public:
    explicit ZahlungKarte(EditorZustand& zustand, QWidget* eltern = nullptr);
    void aktualisieren() override;

    QComboBox* ziel() const { return ziel_; }
    QComboBox* skonto() const { return skonto_; }
    QComboBox* skontoTage() const { return skontoTage_; }
    QCheckBox* wiederkehrend() const { return wiederkehrend_; }
    QComboBox* intervall() const { return intervall_; }

private:
    QComboBox* ziel_;
    QComboBox* skonto_;
    QLabel* binnen_;
    QWidget* fristGruppe_ = nullptr;
    QComboBox* skontoTage_;
    QCheckBox* wiederkehrend_;
    QWidget* intervallReihe_;
    QComboBox* intervall_;
    QLabel* intervallNotiz_;
};

}  // namespace erstellen_ui
