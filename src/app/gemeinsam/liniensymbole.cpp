#include "app/gemeinsam/liniensymbole.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "app/gemeinsam/farben.h"

namespace gemeinsam {

namespace {

constexpr int seite = 20;        // the grid the drawings are made on
constexpr qreal schaerfe = 3.0;  // drawn larger for high-density screens
constexpr QRgb gesperrt = 0xFFB8BCC4;

QPainterPath pfad(Linie symbol) {
    QPainterPath p;
    switch (symbol) {
        case Linie::sichern:  // an arrow down into a tray
            p.moveTo(10, 3);
            p.lineTo(10, 13);
            p.moveTo(6, 9);
            p.lineTo(10, 13);
            p.lineTo(14, 9);
            p.moveTo(3, 13);
            p.lineTo(3, 17);
            p.lineTo(17, 17);
            p.lineTo(17, 13);
            break;
        case Linie::mail:  // an envelope
            p.addRoundedRect(QRectF(2.5, 4.5, 15, 11), 1.5, 1.5);
            p.moveTo(3, 5.5);
            p.lineTo(10, 11);
            p.lineTo(17, 5.5);
            break;
        case Linie::teilen:  // an arrow up out of a box
            p.moveTo(10, 13);
            p.lineTo(10, 2.5);
            p.moveTo(6.5, 6);
            p.lineTo(10, 2.5);
            p.lineTo(13.5, 6);
            p.moveTo(7, 8.5);
            p.lineTo(4, 8.5);
            p.lineTo(4, 17.5);
            p.lineTo(16, 17.5);
            p.lineTo(16, 8.5);
            p.lineTo(13, 8.5);
            break;
        case Linie::stornieren:  // a crossed-out circle
            p.addEllipse(QPointF(10, 10), 7, 7);
            p.moveTo(5, 15);
            p.lineTo(15, 5);
            break;
        case Linie::umwandeln:  // a sheet with a tick
            p.moveTo(5, 2.5);
            p.lineTo(12, 2.5);
            p.lineTo(15.5, 6);
            p.lineTo(15.5, 17.5);
            p.lineTo(5, 17.5);
            p.closeSubpath();
            p.moveTo(7.5, 11);
            p.lineTo(9.5, 13.5);
            p.lineTo(13.5, 8.5);
            break;
        case Linie::ablehnen:  // a cross in a circle
            p.addEllipse(QPointF(10, 10), 7, 7);
            p.moveTo(7, 7);
            p.lineTo(13, 13);
            p.moveTo(13, 7);
            p.lineTo(7, 13);
            break;
        case Linie::loeschen:  // a bin
            p.moveTo(3.5, 5);
            p.lineTo(16.5, 5);
            p.moveTo(8, 5);
            p.lineTo(8, 3);
            p.lineTo(12, 3);
            p.lineTo(12, 5);
            p.moveTo(5, 5);
            p.lineTo(6, 17);
            p.lineTo(14, 17);
            p.lineTo(15, 5);
            p.moveTo(8.5, 8);
            p.lineTo(8.5, 14);
            p.moveTo(11.5, 8);
            p.lineTo(11.5, 14);
            break;
        case Linie::postfach:  // an inbox tray
            p.moveTo(2.5, 11);
            p.lineTo(5, 4);
            p.lineTo(15, 4);
            p.lineTo(17.5, 11);
            p.lineTo(17.5, 16.5);
            p.lineTo(2.5, 16.5);
            p.closeSubpath();
            p.moveTo(2.5, 11);
            p.lineTo(7, 11);
            p.lineTo(8, 13);
            p.lineTo(12, 13);
            p.lineTo(13, 11);
            p.lineTo(17.5, 11);
            break;
        case Linie::aufbewahren:  // an archive box
            p.addRoundedRect(QRectF(2.5, 3.5, 15, 4), 1, 1);
            p.moveTo(4, 7.5);
            p.lineTo(4, 16.5);
            p.lineTo(16, 16.5);
            p.lineTo(16, 7.5);
            p.moveTo(8, 10.5);
            p.lineTo(12, 10.5);
            break;
        case Linie::hochladen:  // an arrow up onto a line
            p.moveTo(10, 14);
            p.lineTo(10, 3);
            p.moveTo(6, 7);
            p.lineTo(10, 3);
            p.lineTo(14, 7);
            p.moveTo(3.5, 17);
            p.lineTo(16.5, 17);
            break;
        case Linie::verbinden:  // two chain links
            p.addRoundedRect(QRectF(2, 7.5, 9, 5), 2.5, 2.5);
            p.addRoundedRect(QRectF(9, 7.5, 9, 5), 2.5, 2.5);
            break;
        case Linie::nachsehen: {  // a circular arrow
            p.arcMoveTo(QRectF(3.5, 3.5, 13, 13), 60);
            p.arcTo(QRectF(3.5, 3.5, 13, 13), 60, 280);
            const QPointF ende = p.currentPosition();
            p.moveTo(ende + QPointF(-3.2, -0.6));
            p.lineTo(ende);
            p.lineTo(ende + QPointF(0.4, -3.2));
            break;
        }
        case Linie::bearbeiten:  // a pencil
            p.moveTo(4, 16);
            p.lineTo(4.8, 12.6);
            p.lineTo(13.5, 3.9);
            p.lineTo(16.1, 6.5);
            p.lineTo(7.4, 15.2);
            p.closeSubpath();
            p.moveTo(11.8, 5.6);
            p.lineTo(14.4, 8.2);
            break;
        case Linie::senden:  // a paper plane
            p.moveTo(2.5, 9.5);
            p.lineTo(17.5, 3);
            p.lineTo(12, 17);
            p.lineTo(9, 11);
            p.closeSubpath();
            p.moveTo(9, 11);
            p.lineTo(17.5, 3);
            break;
    }
    return p;
}

QPixmap zeichne(Linie symbol, QRgb farbe) {
    QPixmap bild(QSize(seite, seite) * schaerfe);
    bild.setDevicePixelRatio(schaerfe);
    bild.fill(Qt::transparent);
    QPainter maler(&bild);
    maler.setRenderHint(QPainter::Antialiasing);
    maler.setPen(QPen(farben::farbe(farbe), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    maler.drawPath(pfad(symbol));
    return bild;
}

}  // namespace

QIcon liniensymbol(Linie symbol, QRgb farbe) {
    // Lists paint the same few drawings in every row, so each is made once.
    static QHash<quint64, QIcon> vorrat;
    const quint64 schluessel = (quint64(symbol) << 32) | farbe;
    auto stelle = vorrat.find(schluessel);
    if (stelle == vorrat.end()) {
        QIcon bild;
        bild.addPixmap(zeichne(symbol, farbe), QIcon::Normal);
        bild.addPixmap(zeichne(symbol, gesperrt), QIcon::Disabled);
        stelle = vorrat.insert(schluessel, bild);
    }
    return *stelle;
}

}  // namespace gemeinsam
