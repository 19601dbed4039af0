// The card "Gespeicherte Entwürfe": one row per saved draft with its title, its
// id and day of saving, "Laden" and a delete button. Hidden while the draft store
// holds none or cannot be opened.
#pragma once

#include "app/erstellen/editor/karten/editor_karte.h"
#include "domain/bestaende/entwuerfe.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace erstellen_ui {

// A button filled in the light accent colour, for the row actions of the
// editor's lists.
QPushButton* tonalerKnopf(const QString& text, QWidget* eltern);

// One row of those lists: the title in semibold over a small grey line (both plain
// text); the caller adds its buttons to `reihe`.
struct Listenzeile {
    QWidget* zeile;
    QHBoxLayout* reihe;
    QLabel* unter;
};
Listenzeile baueListenzeile(const QString& name, const QString& titel, const QString& unter,
                            QWidget* eltern);
// Takes rows out of a list. They are deleted later, not now: the press that
// changed the list may still run in a button of one of them.
void entferneZeilen(QVBoxLayout* liste, const QList<QWidget*>& zeilen);

class EntwuerfeKarte : public EditorKarte {
    Q_OBJECT
public:
    explicit EntwuerfeKarte(EditorZustand& zustand, QWidget* eltern = nullptr);
    // Reads the draft store (through the registry) as well; rows are rebuilt only
    // when the drafts changed.
    void aktualisieren() override;

    struct Reihe {
        QString id;
        QWidget* zeile;
        QPushButton* laden;
        QToolButton* loeschen;
    };
    const QList<Reihe>& reihen() const { return reihen_; }

Q_SIGNALS:
    void ladenGewuenscht(const entwuerfe::Entwurf& entwurf);
    void loeschenGewuenscht(const QString& id);

private:
    void baueListe(const QList<entwuerfe::Entwurf>& liste);

    QVBoxLayout* liste_;
    QList<Reihe> reihen_;
    QList<entwuerfe::Entwurf> gezeigt_;
};

}  // namespace erstellen_ui
