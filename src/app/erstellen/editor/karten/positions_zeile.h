// The row of controls that edits one invoice line: description, the article
// picker and removal buttons, quantity, unit, net price and VAT rate. From 360
// logical pixels on the four fields stand in one row, below that in two.
#pragma once

#include <QWidget>

#include "app/erstellen/editor/editor_zustand.h"

class QComboBox;
class QHBoxLayout;
class QPushButton;

namespace erstellen_ui {

class Textfeld;

class PositionsZeile : public QWidget {
    Q_OBJECT
public:
    static constexpr int einreihigAb = 360;

    PositionsZeile(Zeile zeile, QWidget* eltern = nullptr);

    const Zeile& zeile() const { return zeile_; }
    // Shows the line's values and the states the form gives.
    void aktualisieren(bool beschaeftigt, bool entfernbar, bool mitSatz);
    bool einreihig() const { return einreihig_; }
    // The line's place, from 1: the controls of every row carry it in their
    // accessible names, so each name is unique within the card.
    void setzeNummer(int nummer);

    Textfeld* bezeichnung() const { return bezeichnung_; }
    Textfeld* menge() const { return menge_; }
    Textfeld* preis() const { return preis_; }
    QComboBox* einheit() const { return einheit_; }
    QComboBox* satz() const { return satz_; }
    QPushButton* artikelKnopf() const { return artikel_; }
    QPushButton* entfernenKnopf() const { return entfernen_; }

    // Narrow enough for the two-row arrangement, so the row can be made narrower
    // than its one-row form and then switch.
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void geaendert();
    void artikelGewuenscht();
    void entfernenGewuenscht();

protected:
    void resizeEvent(QResizeEvent* ereignis) override;

private:
    void ordne(bool einreihig);

    Zeile zeile_;
    Textfeld* bezeichnung_;
    QPushButton* artikel_;
    QPushButton* entfernen_;
    Textfeld* menge_;
    QWidget* einheitFeld_;
    QComboBox* einheit_;
    Textfeld* preis_;
    QWidget* satzFeld_;
    QComboBox* satz_;
    QHBoxLayout* oben_;
    QHBoxLayout* unten_;
    bool einreihig_ = true;
    int nummer_ = 0;
};

}  // namespace erstellen_ui
