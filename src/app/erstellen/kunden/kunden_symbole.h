// The upload icon of the customer import buttons, drawn here in the button's
// text colour.
#pragma once

#include <QIcon>
#include <QRgb>

namespace erstellen_ui {

QIcon hochladenSymbol(QRgb farbe);

}  // namespace erstellen_ui
