// The customers tab's dialogs for the review pictures (scripts/screenshots): the
// import preview of a sample list and the short-code dialog.
#pragma once

class QWidget;

namespace geruest {
class Geruest;
}

namespace erstellen_ui {

QWidget* bildImport(geruest::Geruest& wurzel);
// The short-code dialog of the first customer; none without customers.
QWidget* bildKuerzel(geruest::Geruest& wurzel);

}  // namespace erstellen_ui
