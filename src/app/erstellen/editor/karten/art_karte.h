// The card "Rechnungsart & Steuerfall": kind of document, tax case with its
// notes, document language with the bilingual choice, and the currency where it
// counts.
#pragma once

#include "app/erstellen/editor/karten/editor_karte.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace gemeinsam {
class Hinweiskasten;
class Segmente;
}  // namespace gemeinsam

namespace erstellen_ui {

class ArtKarte : public EditorKarte {
    Q_OBJECT
public:
    explicit ArtKarte(EditorZustand& zustand, QWidget* eltern = nullptr);
    void aktualisieren() override;

    QPushButton* chip(Rechnungsart art) const;
    gemeinsam::Segmente* steuerfall() const { return steuerfall_; }
    QCheckBox* zweisprachig() const { return zweisprachig_; }
    QComboBox* sprache() const { return sprache_; }
    QComboBox* waehrung() const { return waehrung_; }

private:
    QButtonGroup* arten_;
    gemeinsam::Segmente* steuerfall_;
    QLabel* euNotiz_;
    QLabel* drittlandNotiz_;
    gemeinsam::Hinweiskasten* drittlandHinweis_;
    QCheckBox* zweisprachig_;
    QLabel* zweisprachigNotiz_;
    QComboBox* sprache_;
    QLabel* waehrungLabel_;
    QWidget* waehrungGruppe_ = nullptr;
    QComboBox* waehrung_;
};

}  // namespace erstellen_ui
