// The review pictures of the drafts card, the due-recurring card and the
// numbering card (bildschirmfotos.cpp lists them). They save drafts and a due
// recurring invoice into the pictures' own data folder.
#pragma once

class QWidget;

namespace geruest {
class Geruest;
}

namespace erstellen_ui {

QWidget* bildEntwuerfe(geruest::Geruest& wurzel);
QWidget* bildDauer(geruest::Geruest& wurzel);
// The top of the form, with both cards, at the narrowest width.
QWidget* bildObenSchmal(geruest::Geruest& wurzel);
// The numbering card before the first invoice (an empty archive of its own),
// with a prefix in the middle of the number; and with a broken own pattern at
// the narrowest width.
QWidget* bildNummernkreis(geruest::Geruest& wurzel);
QWidget* bildNummernkreisFehler(geruest::Geruest& wurzel);
// The numbering card once invoices exist (the pictures' archive holds some).
QWidget* bildNummernkreisGesperrt(geruest::Geruest& wurzel);

}  // namespace erstellen_ui
