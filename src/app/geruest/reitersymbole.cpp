// The five tab icons, drawn here rather than loaded: no image plug-in is needed
// and the drawings are ours.
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>

#include "app/gemeinsam/farben.h"
#include "app/gemeinsam/liniensymbole.h"
#include "app/geruest/reiterleiste.h"

namespace geruest {

namespace {

constexpr int seite = 24;
constexpr qreal schaerfe = 3.0;  // drawn at three times the size for high-density screens

QPainterPath pruefzeichen() {
    QPainterPath p;
    gemeinsam::zug(p, {{7.5, 12.5}, {10.7, 15.6}, {16.8, 9.0}});
    return p;
}

// A badge: a circle with a wavy rim (twelve bumps), the sign of a verified item.
QPainterPath abzeichen() {
    QPainterPath p;
    const QPointF mitte(12, 12);
    constexpr int zacken = 12;
    for (int i = 0; i <= 2 * zacken; ++i) {
        const qreal winkel = M_PI * i / zacken;
        const qreal r = (i % 2 == 0) ? 10.0 : 8.6;
        const QPointF punkt(mitte.x() + r * std::cos(winkel), mitte.y() + r * std::sin(winkel));
        if (i == 0)
            p.moveTo(punkt);
        else
            p.lineTo(punkt);
    }
    p.closeSubpath();
    return p;
}

QPainterPath blatt() {
    QPainterPath p;
    gemeinsam::zug(p, {{5, 3}, {14, 3}, {19, 8}, {19, 21}, {5, 21}}, true);
    return p;
}

QPainterPath ordner() {
    QPainterPath p;
    gemeinsam::zug(p, {{2.5, 6}, {9, 6}, {11, 8}, {21.5, 8}, {21.5, 19}, {2.5, 19}}, true);
    return p;
}

void zeichne(QPainter& maler, int index, bool gefuellt, const QColor& farbe) {
    QPen stift(farbe, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const QColor innen = gefuellt ? farben::farbe(farben::flaeche) : farbe;
    QPen innenStift(innen, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    maler.setPen(stift);
    maler.setBrush(gefuellt ? QBrush(farbe) : Qt::NoBrush);
    switch (index) {
        case 0:
            maler.drawPath(abzeichen());
            maler.setPen(innenStift);
            maler.setBrush(Qt::NoBrush);
            maler.drawPath(pruefzeichen());
            break;
        case 1:
            maler.drawPath(blatt());
            maler.setPen(innenStift);
            maler.drawLine(QPointF(8, 9), QPointF(12, 9));
            maler.drawLine(QPointF(8, 13), QPointF(16, 13));
            // the pen, across the lower right corner
            maler.setPen(QPen(gefuellt ? innen : farbe, 2.2, Qt::SolidLine, Qt::RoundCap));
            maler.drawLine(QPointF(10, 18.5), QPointF(16.5, 15));
            break;
        case 2:
            maler.drawPath(ordner());
            break;
        case 3: {
            maler.drawEllipse(QRectF(2.5, 2.5, 19, 19));
            maler.setPen(innenStift);
            maler.setBrush(Qt::NoBrush);
            QPainterPath e;
            e.arcMoveTo(QRectF(7.5, 7, 10, 10), 60);
            e.arcTo(QRectF(7.5, 7, 10, 10), 60, 240);
            maler.drawPath(e);
            maler.drawLine(QPointF(6.5, 10.8), QPointF(13, 10.8));
            maler.drawLine(QPointF(6.5, 13.2), QPointF(13, 13.2));
            break;
        }
        default: {
            // two people: the one behind, then the one in front
            maler.drawEllipse(QRectF(13, 4.5, 6, 6));
            QPainterPath hinten;
            gemeinsam::zug(hinten, {{14.5, 19.5}, {22, 19.5}});
            hinten.cubicTo(22, 15, 20, 12.8, 16, 12.8);
            maler.drawPath(hinten);
            maler.drawEllipse(QRectF(4.5, 5, 7, 7));
            QPainterPath vorn;
            vorn.moveTo(2, 20);
            vorn.cubicTo(2, 15.5, 4.5, 13.5, 8, 13.5);
            vorn.cubicTo(11.5, 13.5, 14, 15.5, 14, 20);
            vorn.closeSubpath();
            maler.drawPath(vorn);
            break;
        }
    }
}

QPixmap bild(int index, bool gefuellt, QRgb farbe) {
    QPixmap p(QSize(seite, seite) * schaerfe);
    p.setDevicePixelRatio(schaerfe);
    p.fill(Qt::transparent);
    QPainter maler(&p);
    maler.setRenderHint(QPainter::Antialiasing);
    zeichne(maler, index, gefuellt, farben::farbe(farbe));
    return p;
}

}  // namespace

QIcon reitersymbol(int index) {
    QIcon symbol;
    symbol.addPixmap(bild(index, false, farben::nebentext), QIcon::Normal, QIcon::Off);
    symbol.addPixmap(bild(index, true, farben::akzent), QIcon::Normal, QIcon::On);
    symbol.addPixmap(bild(index, true, farben::akzent), QIcon::Active, QIcon::On);
    symbol.addPixmap(bild(index, false, farben::nebentext), QIcon::Active, QIcon::Off);
    return symbol;
}

}  // namespace geruest
