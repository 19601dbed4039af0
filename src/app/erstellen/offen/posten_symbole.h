// The icons of an open item's row: a letter (prepare a dunning letter) and a
// tick (mark paid). Drawn here, so the list's delegate paints the same shapes
// as the buttons of the row that has the focus.
#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace erstellen_ui {

void maleBrief(QPainter& maler, const QRectF& feld, const QColor& farbe);
void maleHaken(QPainter& maler, const QRectF& feld, const QColor& farbe);

QIcon briefSymbol();
QIcon hakenSymbol();

}  // namespace erstellen_ui
