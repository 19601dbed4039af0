// The editor's states for the review pictures (scripts/screenshots): a filled
// form with totals, the narrow window, and the article picker.
#pragma once

class QWidget;

namespace geruest {
class Geruest;
}

namespace erstellen_ui {

// Each brings the editor tab into its state and answers what to photograph.
QWidget* bildAusgefuellt(geruest::Geruest& wurzel);
QWidget* bildSchmal(geruest::Geruest& wurzel);
QWidget* bildUntenSchmal(geruest::Geruest& wurzel);
QWidget* bildArtikelauswahl(geruest::Geruest& wurzel);
// The dialog "Aussehen der Rechnung", at its own size and at the narrowest.
QWidget* bildDesignDialog(geruest::Geruest& wurzel);
QWidget* bildDesignDialogSchmal(geruest::Geruest& wurzel);
// The backup card never backed up (warning) and backed up two days ago.
QWidget* bildSicherungNie(geruest::Geruest& wurzel);
QWidget* bildSicherungAktuell(geruest::Geruest& wurzel);

}  // namespace erstellen_ui
