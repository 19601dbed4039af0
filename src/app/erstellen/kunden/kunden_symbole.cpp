#include "app/erstellen/kunden/kunden_symbole.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "app/gemeinsam/farben.h"

namespace erstellen_ui {

QIcon hochladenSymbol(QRgb farbe) {
    constexpr int seite = 24;
    constexpr qreal schaerfe = 3.0;  // sharp on high-density screens
    QPixmap bild(int(seite * schaerfe), int(seite * schaerfe));
    bild.fill(Qt::transparent);
    {
        QPainter maler(&bild);
        maler.setRenderHint(QPainter::Antialiasing);
        maler.scale(schaerfe, schaerfe);
        maler.setPen(QPen(farben::farbe(farbe), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // An arrow up out of an open tray.
        QPainterPath pfeil;
        pfeil.moveTo(12, 15);
        pfeil.lineTo(12, 4);
        pfeil.moveTo(7.5, 8.5);
        pfeil.lineTo(12, 4);
        pfeil.lineTo(16.5, 8.5);
        QPainterPath schale;
        schale.moveTo(4, 14);
        schale.lineTo(4, 19.5);
        schale.lineTo(20, 19.5);
        schale.lineTo(20, 14);
        maler.drawPath(pfeil);
        maler.drawPath(schale);
    }
    bild.setDevicePixelRatio(schaerfe);
    return QIcon(bild);
}

}  // namespace erstellen_ui
