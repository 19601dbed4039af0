// The card "Nummernkreis": before the first invoice the user chooses how invoice
// numbers look (a prefix and a layout, or an own pattern, and the digits), where
// the count goes on when coming from another program, sees the next number or
// the rule the format breaks, and adopts the format into the archive. Once the
// archive holds an invoice, the card only shows the running range's next number.
// Hidden until the archive is open: the first time it is read on a worker
// thread, so opening the editor never waits for a large archive.
#pragma once

#include <functional>
#include <optional>

#include "app/erstellen/editor/karten/editor_karte.h"
#include "domain/ablage/ablage.h"

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

namespace gemeinsam {
class Hinweiskasten;
}

namespace erstellen_ui {

class NummernkreisKarte : public EditorKarte {
    Q_OBJECT
public:
    explicit NummernkreisKarte(EditorZustand& zustand, QWidget* eltern = nullptr);
    // Reads the archive as well and shows the locked or the editable view.
    void aktualisieren() override;

    // Where the card finds its archive; the registry's unless set (the review
    // pictures show an empty archive beside the real one).
    void setzeQuelle(std::function<ablage::Ablage::Oeffnung()> quelle);
    // Whether the registry's archive is being read in the background.
    bool laedt() const { return laedt_; }

    bool gesperrt() const;
    QWidget* gesperrtAnsicht() const { return gesperrt_; }
    QLabel* gesperrtZeile() const { return gesperrtZeile_; }
    QWidget* bearbeitbarAnsicht() const { return bearbeitbar_; }
    QLabel* vorschau() const { return vorschau_; }
    QFrame* vorschauKasten() const { return vorschauKasten_; }
    QLabel* befund() const { return befund_; }
    QFrame* befundKasten() const { return befundKasten_; }
    gemeinsam::Hinweiskasten* kuerzelHinweis() const { return hinweis_; }
    QWidget* aufbauten() const { return aufbauten_; }
    QPushButton* aufbau(int i) const { return chips_.value(i); }
    QComboBox* stellen() const { return stellen_; }
    Textfeld* letzteNummerFeld() const { return letzte_; }
    Textfeld* musterFeld() const { return muster_; }
    QPushButton* eigenesMuster() const { return eigenes_; }
    QPushButton* zurueckZurAuswahl() const { return zurueck_; }
    QPushButton* uebernehmen() const { return uebernehmen_; }

private:
    // The archive once it is at hand; none while it is read in the background
    // (the reading is started here the first time).
    std::optional<ablage::Ablage::Oeffnung> archiv();
    void uebernimm();

    std::function<ablage::Ablage::Oeffnung()> quelle_;
    QWidget* gesperrt_;
    QLabel* gesperrtZeile_;
    QWidget* bearbeitbar_;
    Textfeld* kuerzel_;
    QFrame* vorschauKasten_;
    QLabel* vorschau_;
    QFrame* befundKasten_;
    QLabel* befund_;
    gemeinsam::Hinweiskasten* hinweis_;
    QWidget* aufbauten_;
    QList<QPushButton*> chips_;
    QComboBox* stellen_;
    Textfeld* letzte_;
    Textfeld* muster_;
    QPushButton* eigenes_;
    QPushButton* zurueck_;
    QPushButton* uebernehmen_;
    int jahr_ = 0;
    bool laedt_ = false;
};

}  // namespace erstellen_ui
