#include "app/erstellen/editor/karten/editor_karte.h"

namespace erstellen_ui {

EditorKarte::EditorKarte(const QString& titel, EditorZustand& zustand, QWidget* eltern)
    : gemeinsam::Karte(titel, eltern), z_(zustand) {}

Textfeld* EditorKarte::feld(QString EditorZustand::*wert, const QString& name,
                            const QString& beschriftung) {
    auto* f = new Textfeld(name, beschriftung, false, this);
    f->setzeText(z_.*wert);
    connect(f, &Textfeld::textGeaendert, this, [this, wert](const QString& text) {
        z_.*wert = text;
        Q_EMIT geaendert();
    });
    bindungen_.append({f, wert});
    return f;
}

void EditorKarte::aktualisieren() {
    for (const auto& [f, wert] : bindungen_) f->setzeText(z_.*wert);
}

}  // namespace erstellen_ui
