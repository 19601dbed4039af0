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
            zug(p, {{10, 3}, {10, 13}});
            zug(p, {{6, 9}, {10, 13}, {14, 9}});
            zug(p, {{3, 13}, {3, 17}, {17, 17}, {17, 13}});
            break;
        case Linie::mail:  // an envelope
            p.addRoundedRect(QRectF(2.5, 4.5, 15, 11), 1.5, 1.5);
            zug(p, {{3, 5.5}, {10, 11}, {17, 5.5}});
            break;
        case Linie::teilen:  // an arrow up out of a box
            zug(p, {{10, 13}, {10, 2.5}});
            zug(p, {{6.5, 6}, {10, 2.5}, {13.5, 6}});
            zug(p, {{7, 8.5}, {4, 8.5}, {4, 17.5}, {16, 17.5}, {16, 8.5}, {13, 8.5}});
            break;
        case Linie::stornieren:  // a crossed-out circle
            p.addEllipse(QPointF(10, 10), 7, 7);
            zug(p, {{5, 15}, {15, 5}});
            break;
        case Linie::umwandeln:  // a sheet with a tick
            zug(p, {{5, 2.5}, {12, 2.5}, {15.5, 6}, {15.5, 17.5}, {5, 17.5}}, true);
            zug(p, {{7.5, 11}, {9.5, 13.5}, {13.5, 8.5}});
            break;
        case Linie::ablehnen:  // a cross in a circle
            p.addEllipse(QPointF(10, 10), 7, 7);
            zug(p, {{7, 7}, {13, 13}});
            zug(p, {{13, 7}, {7, 13}});
            break;
        case Linie::loeschen:  // a bin
            zug(p, {{3.5, 5}, {16.5, 5}});
            zug(p, {{8, 5}, {8, 3}, {12, 3}, {12, 5}});
            zug(p, {{5, 5}, {6, 17}, {14, 17}, {15, 5}});
            zug(p, {{8.5, 8}, {8.5, 14}});
            zug(p, {{11.5, 8}, {11.5, 14}});
            break;
        case Linie::postfach:  // an inbox tray
            zug(p, {{2.5, 11}, {5, 4}, {15, 4}, {17.5, 11}, {17.5, 16.5}, {2.5, 16.5}}, true);
            zug(p, {{2.5, 11}, {7, 11}, {8, 13}, {12, 13}, {13, 11}, {17.5, 11}});
            break;
        case Linie::aufbewahren:  // an archive box
            p.addRoundedRect(QRectF(2.5, 3.5, 15, 4), 1, 1);
            zug(p, {{4, 7.5}, {4, 16.5}, {16, 16.5}, {16, 7.5}});
            zug(p, {{8, 10.5}, {12, 10.5}});
            break;
        case Linie::hochladen:  // an arrow up onto a line
            zug(p, {{10, 14}, {10, 3}});
            zug(p, {{6, 7}, {10, 3}, {14, 7}});
            zug(p, {{3.5, 17}, {16.5, 17}});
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
            zug(p, {{4, 16}, {4.8, 12.6}, {13.5, 3.9}, {16.1, 6.5}, {7.4, 15.2}}, true);
            zug(p, {{11.8, 5.6}, {14.4, 8.2}});
            break;
        case Linie::senden:  // a paper plane
            zug(p, {{2.5, 9.5}, {17.5, 3}, {12, 17}, {9, 11}}, true);
            zug(p, {{9, 11}, {17.5, 3}});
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

void zug(QPainterPath& pfad, std::initializer_list<QPointF> punkte, bool schliessen) {
    bool erster = true;
    for (const QPointF& punkt : punkte) {
        if (erster)
            pfad.moveTo(punkt);
        else
            pfad.lineTo(punkt);
        erster = false;
    }
    if (schliessen) pfad.closeSubpath();
}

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
