// The card "Positionen": one row per line of the form, the button that adds a
// line, and the article picker that fills a line or saves it as a template.
#pragma once

#include <QHash>

#include "app/erstellen/editor/karten/editor_karte.h"

class QPushButton;
class QVBoxLayout;

namespace erstellen_ui {

class PositionsZeile;

class PositionenKarte : public EditorKarte {
    Q_OBJECT
public:
    explicit PositionenKarte(EditorZustand& zustand, QWidget* eltern = nullptr);
    // Rows are made only for new lines and dropped only for removed ones.
    void aktualisieren() override;

    // In the order of the form's lines.
    const QList<PositionsZeile*>& zeilen() const { return zeilen_; }
    QPushButton* hinzufuegen() const { return hinzufuegen_; }

    // Opens the article picker for that line (the button of its row does this).
    void artikelWaehlen(const Zeile& zeile);

private:
    PositionsZeile* neueZeile(const Zeile& zeile);

    QVBoxLayout* liste_;
    QPushButton* hinzufuegen_;
    QList<PositionsZeile*> zeilen_;
};

}  // namespace erstellen_ui
