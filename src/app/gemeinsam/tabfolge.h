// The Tab order of a form as it reads: the controls in the order of their
// layouts, top to bottom and left to right, box by box. Qt's own order is the
// order in which the widgets were made, which a card that makes its buttons
// before its fields, or a row added later, turns upside down.
//
//   gemeinsam::ordneTabfolge(formular);   // after building, and after rows came
#pragma once

class QWidget;

namespace gemeinsam {

// Chains the controls under `wurzel` that Tab reaches in the order of its
// layouts; hidden and disabled ones keep their place for when they show. Cheap
// when nothing changed: the chain is only touched where it differs.
void ordneTabfolge(QWidget* wurzel);

}  // namespace gemeinsam
