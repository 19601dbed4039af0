// A button that pops up a menu of its own (the "⋮" of a page): for assistive
// technology the menu is the button's child, so a screen reader walking the
// window finds its entries. Qt leaves a popup menu out of every widget's
// children and out of the application's windows, so without this its entries
// are nowhere in the tree.
//
//   gemeinsam::menueAmKnopf(knopf, menue);   // any time, also after naming the button
#pragma once

class QAbstractButton;
class QMenu;

namespace gemeinsam {

// Makes `menue` the accessible child of `knopf`; pressing the button through
// assistive technology clicks it (which pops the menu up).
void menueAmKnopf(QAbstractButton* knopf, QMenu* menue);

}  // namespace gemeinsam
