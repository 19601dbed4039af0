#include "app/erstellen/daten/beleglogo.h"

#include "app/profil.h"

namespace erstellen_ui {

std::optional<QByteArray> logoFuerBeleg() { return firmenprofil::ladeLogo(); }

}  // namespace erstellen_ui
