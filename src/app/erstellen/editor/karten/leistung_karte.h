// The card "Leistung": when the supply took place — on the invoice date, on one
// day, or over a period.
#pragma once

#include "app/erstellen/editor/karten/editor_karte.h"

class QLabel;

namespace gemeinsam {
class Segmente;
}

namespace erstellen_ui {

class DatumZeile;

class LeistungKarte : public EditorKarte {
    Q_OBJECT
public:
    explicit LeistungKarte(EditorZustand& zustand, QWidget* eltern = nullptr);
    void aktualisieren() override;

    gemeinsam::Segmente* art() const { return art_; }
    DatumZeile* am() const { return am_; }
    DatumZeile* von() const { return von_; }
    DatumZeile* bis() const { return bis_; }
    QLabel* verkehrt() const { return verkehrt_; }

private:
    gemeinsam::Segmente* art_;
    DatumZeile* am_;
    DatumZeile* von_;
    DatumZeile* bis_;
    QLabel* verkehrt_;
    QLabel* anzahlungHinweis_;
};

}  // namespace erstellen_ui
