// The program's own line icons, drawn like the tab bar's: round-capped strokes
// on a 20 px grid, in one colour, made once and kept. Every button with an icon
// takes it from here, so no page mixes in the style's stock pictures.
//
//   knopf->setIcon(gemeinsam::liniensymbol(gemeinsam::Linie::mail, farben::dunkelgrau));
#pragma once

#include <QIcon>
#include <QPointF>
#include <QRgb>
#include <initializer_list>

class QPainterPath;

namespace gemeinsam {

enum class Linie {
    sichern,      // an arrow down into a tray
    mail,         // an envelope
    teilen,       // an arrow up out of a box
    stornieren,   // a crossed-out circle
    umwandeln,    // a sheet with a tick
    ablehnen,     // a cross in a circle
    loeschen,     // a bin
    postfach,     // an inbox tray
    aufbewahren,  // an archive box
    hochladen,    // an arrow up onto a line
    verbinden,    // two chain links
    nachsehen,    // a circular arrow
    bearbeiten,   // a pencil
    senden,       // a paper plane
};

// The icon in that colour, with a grey form for the disabled state.
QIcon liniensymbol(Linie symbol, QRgb farbe);

// Adds straight strokes through `punkte` to `pfad`, apart from what it holds;
// back to the first point when `schliessen`. Every drawing of the program's
// icons (these, the tab bar's, the program's own) is made of such strokes.
void zug(QPainterPath& pfad, std::initializer_list<QPointF> punkte, bool schliessen = false);

}  // namespace gemeinsam
