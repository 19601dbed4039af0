// The open-items tab's dialog for the review pictures (scripts/screenshots).
#pragma once

class QWidget;

namespace geruest {
class Geruest;
}

namespace erstellen_ui {

// The dunning dialog of the first item that has a letter; none without one.
QWidget* bildMahnung(geruest::Geruest& wurzel);

}  // namespace erstellen_ui
