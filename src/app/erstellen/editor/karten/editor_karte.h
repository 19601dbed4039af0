// What every card of the editor shares: the form model it reads and writes, the
// text fields bound to fields of that model, and one signal after each change by
// the user, on which the page updates everything that follows from the form.
#pragma once

#include <QList>
#include <utility>

#include "app/erstellen/editor/editor_felder.h"
#include "app/erstellen/editor/editor_zustand.h"
#include "app/gemeinsam/karte.h"

class QLayout;

namespace erstellen_ui {

class EditorKarte : public gemeinsam::Karte {
    Q_OBJECT
public:
    EditorKarte(const QString& titel, EditorZustand& zustand, QWidget* eltern = nullptr);

    // Shows the model: texts, visibility and enabled states. Never re-creates a
    // field, so focus, cursor and open pop-ups survive every keystroke.
    virtual void aktualisieren();

Q_SIGNALS:
    // The user changed the form through this card.
    void geaendert();

protected:
    // A text field bound to a text of the model: typing writes the field and
    // announces the change; aktualisieren() shows the model's text.
    Textfeld* feld(QString EditorZustand::*wert, const QString& name, const QString& beschriftung);

    EditorZustand& z_;

private:
    QList<std::pair<Textfeld*, QString EditorZustand::*>> bindungen_;
};

}  // namespace erstellen_ui
