// The pictures `scripts/screenshots` takes of the real program: every page, and
// every state or dialog a screen adds to the table in bildschirmfotos.cpp. They are
// how the screens are reviewed.
#pragma once

#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace geruest {
class Geruest;
}

namespace kontivo {

struct Aufnahme {
    QString datei;  // file name without ".png"
    // Brings the program into the state to be shown: chooses a tab, fills a page,
    // or opens a dialog with show()/open() (never exec()) and answers it. Answers
    // none to have the main window photographed. A dialog answered is closed and
    // deleted after its picture.
    std::function<QWidget*(geruest::Geruest& wurzel)> zeige;
};

const QList<Aufnahme>& aufnahmen();

// Takes every picture into `ordner` (created when missing); false when a picture
// could not be written.
bool nimmBildschirmfotosAuf(geruest::Geruest& wurzel, const QString& ordner);

}  // namespace kontivo
