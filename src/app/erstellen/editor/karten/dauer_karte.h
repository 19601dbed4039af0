// The card "Fällige Dauerrechnungen": one row per recurring invoice whose next
// period has begun, with the start of that period and "Jetzt ausstellen". A
// template several periods behind stays listed until each period is issued.
// Hidden while nothing is due or the store cannot be opened.
#pragma once

#include "app/erstellen/editor/karten/editor_karte.h"
#include "domain/bestaende/dauerrechnung.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace erstellen_ui {

class DauerKarte : public EditorKarte {
    Q_OBJECT
public:
    explicit DauerKarte(EditorZustand& zustand, QWidget* eltern = nullptr);
    // Asks the store (through the registry) what is due now; rows are rebuilt
    // only when that changed.
    void aktualisieren() override;

    struct Reihe {
        QString id;
        QWidget* zeile;
        QLabel* periode;
        QPushButton* ausstellen;
    };
    const QList<Reihe>& reihen() const { return reihen_; }

Q_SIGNALS:
    void ausstellenGewuenscht(const dauerrechnung::Dauerrechnung& vorlage);

private:
    void baueListe(const QList<dauerrechnung::Dauerrechnung>& liste);

    QVBoxLayout* liste_;
    QList<Reihe> reihen_;
    QList<dauerrechnung::Dauerrechnung> gezeigt_;
};

}  // namespace erstellen_ui
