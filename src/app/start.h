// Entry point of the application library: the look of every screen and the root
// of the user interface. The host program makes the QApplication, registers the
// platform services and then builds the root into its main window.
#pragma once

class QApplication;
class QWidget;

namespace geruest {
class Geruest;
}

namespace kontivo {

// Fusion style, the palette and the one application style sheet (cards, chips,
// segments, tab bar). Only en_US is declared; no translator is installed, so the
// toolkit's own dialogs keep their English wording.
void richteAussehenEin(QApplication& anwendung);

// The root: the shell with the production pages. Reads nothing at start.
geruest::Geruest* baueWurzel(QWidget* eltern = nullptr);

}  // namespace kontivo
