#include "app/erstellen/offen/posten_symbole.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "app/gemeinsam/farben.h"

namespace erstellen_ui {

namespace {

// The shapes are laid out on a 24 × 24 grid and scaled into the field.
void aufRaster(QPainter& maler, const QRectF& feld) {
    const qreal seite = std::min(feld.width(), feld.height());
    maler.translate(feld.center().x() - seite / 2, feld.center().y() - seite / 2);
    maler.scale(seite / 24.0, seite / 24.0);
}

QIcon symbol(void (*male)(QPainter&, const QRectF&, const QColor&), QRgb farbe) {
    constexpr int seite = 24;
    constexpr qreal schaerfe = 3.0;  // sharp on high-density screens
    QPixmap bild(int(seite * schaerfe), int(seite * schaerfe));
    bild.fill(Qt::transparent);
    {
        QPainter maler(&bild);
        male(maler, QRectF(0, 0, bild.width(), bild.height()), farben::farbe(farbe));
    }
    bild.setDevicePixelRatio(schaerfe);
    return QIcon(bild);
}

}  // namespace

void maleBrief(QPainter& maler, const QRectF& feld, const QColor& farbe) {
    maler.save();
    maler.setRenderHint(QPainter::Antialiasing);
    aufRaster(maler, feld);
    maler.setPen(QPen(farbe, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    maler.setBrush(Qt::NoBrush);
    maler.drawRoundedRect(QRectF(3, 5.5, 18, 13), 1.5, 1.5);
    QPainterPath klappe;
    klappe.moveTo(3.8, 6.5);
    klappe.lineTo(12, 12.8);
    klappe.lineTo(20.2, 6.5);
    maler.drawPath(klappe);
    maler.restore();
}

void maleHaken(QPainter& maler, const QRectF& feld, const QColor& farbe) {
    maler.save();
    maler.setRenderHint(QPainter::Antialiasing);
    aufRaster(maler, feld);
    maler.setPen(QPen(farbe, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    maler.setBrush(Qt::NoBrush);
    maler.drawEllipse(QRectF(2.5, 2.5, 19, 19));
    QPainterPath haken;
    haken.moveTo(7.5, 12.3);
    haken.lineTo(10.6, 15.4);
    haken.lineTo(16.6, 8.9);
    maler.drawPath(haken);
    maler.restore();
}

QIcon briefSymbol() { return symbol(maleBrief, farben::dunkelgrau); }

QIcon hakenSymbol() { return symbol(maleHaken, farben::akzent); }

}  // namespace erstellen_ui
