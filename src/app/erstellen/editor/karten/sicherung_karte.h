// The card "Sicherung": how long ago the data was last backed up, a new backup
// into a folder of the user's choice, and reading a backup back in. The card
// shows the editor's fields only; the page runs the two actions.
#pragma once

#include "app/erstellen/editor/karten/editor_karte.h"

class QLabel;
class QPushButton;

namespace erstellen_ui {

class ErstellenSeite;

class SicherungKarte : public EditorKarte {
    Q_OBJECT
public:
    explicit SicherungKarte(EditorZustand& zustand, QWidget* eltern = nullptr);
    // The age is taken from the clock at every update.
    void aktualisieren() override;

    bool warnt() const { return warnt_; }
    QLabel* symbol() const { return symbol_; }
    QLabel* alter() const { return alter_; }
    QLabel* ordner() const { return ordner_; }
    QLabel* warnhinweis() const { return warnhinweis_; }
    QPushButton* sichernKnopf() const { return sichern_; }
    QPushButton* einlesenKnopf() const { return einlesen_; }

Q_SIGNALS:
    void sichernGewuenscht();
    void einlesenGewuenscht();

private:
    QLabel* symbol_;
    QLabel* alter_;
    QLabel* ordner_;
    QLabel* warnhinweis_;
    QPushButton* sichern_;
    QPushButton* einlesen_;
    std::optional<bool> warntGezeigt_;
    bool warnt_ = true;
};

// "Sichern": asks for a folder, writes the backup there, remembers folder and
// time, and tells the user; a failure reads "Sicherung fehlgeschlagen: …".
void sichern(ErstellenSeite& seite);
// "Sicherung einlesen": the restore flow under the editor's busy flag.
void sicherungEinlesen(ErstellenSeite& seite);

}  // namespace erstellen_ui
