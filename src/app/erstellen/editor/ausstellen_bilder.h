// The issuing flow's states for the review pictures (scripts/screenshots): the
// confirmation, the success view green and amber (also at the narrowest width),
// the sending dialog (also with its error) and the sending setup.
#pragma once

class QWidget;

namespace geruest {
class Geruest;
}

namespace erstellen_ui {

// Each opens its own window or dialog and answers what to photograph.
QWidget* bildBestaetigung(geruest::Geruest& wurzel);
QWidget* bildErfolgGruen(geruest::Geruest& wurzel);
QWidget* bildErfolgAmber(geruest::Geruest& wurzel);
QWidget* bildErfolgSchmal(geruest::Geruest& wurzel);
QWidget* bildRechnungSenden(geruest::Geruest& wurzel);
QWidget* bildRechnungSendenFehler(geruest::Geruest& wurzel);
QWidget* bildVersandEinrichtung(geruest::Geruest& wurzel);

}  // namespace erstellen_ui
