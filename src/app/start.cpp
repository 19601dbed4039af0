#include "app/start.h"

#include <QApplication>
#include <QLocale>
#include <QPalette>
#include <QStyleFactory>

#include "app/gemeinsam/farben.h"
#include "app/geruest/geruest.h"

namespace kontivo {

namespace {

QPalette palette() {
    using farben::farbe;
    QPalette p;
    p.setColor(QPalette::Window, farbe(farben::hintergrund));
    p.setColor(QPalette::WindowText, farbe(farben::text));
    p.setColor(QPalette::Base, farbe(farben::flaeche));
    p.setColor(QPalette::AlternateBase, farbe(farben::hintergrund));
    p.setColor(QPalette::Text, farbe(farben::text));
    p.setColor(QPalette::Button, farbe(farben::flaeche));
    p.setColor(QPalette::ButtonText, farbe(farben::text));
    p.setColor(QPalette::Highlight, farbe(farben::akzent));
    p.setColor(QPalette::HighlightedText, farbe(farben::flaeche));
    p.setColor(QPalette::Link, farbe(farben::akzentDunkel));
    p.setColor(QPalette::PlaceholderText, farbe(farben::nebentext));
    p.setColor(QPalette::ToolTipBase, farbe(farben::meldungGrund));
    p.setColor(QPalette::ToolTipText, farbe(farben::meldungText));
    p.setColor(QPalette::Mid, farbe(farben::rand));
    p.setColor(QPalette::Disabled, QPalette::Text, farbe(farben::nebentext));
    p.setColor(QPalette::Disabled, QPalette::WindowText, farbe(farben::nebentext));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, farbe(farben::nebentext));
    return p;
}

QString stilblatt() {
    using farben::css;
    return QStringLiteral(R"(
QFrame[karte="true"] { background: %1; border: 1px solid %2; border-radius: 8px; }
QLabel[kartentitel="true"] { color: %3; font-size: 9pt; font-weight: 600; letter-spacing: 0.5px; }
QToolButton[kartenzeile="true"] { font-weight: 600; text-align: left; padding: 2px 0; border: none; }
QLabel[seitentitel="true"] { font-size: 16pt; font-weight: 600; }
QLabel[dialogtitel="true"] { font-size: 13pt; font-weight: 600; }
QLabel[nebentext="true"] { color: %3; }
QLabel[fehlertext="true"] { color: %4; }
QPushButton[chip="true"] { background: %1; border: 1px solid %2; border-radius: 14px; padding: 4px 12px; }
QPushButton[chip="true"]:checked { background: %5; border-color: %5; color: %1; font-weight: bold; }
QPushButton[chip="true"]:focus { border-color: %5; }
QToolButton[segment] { background: %1; border: 1px solid %2; padding: 5px 14px; margin-left: -1px; }
QToolButton[segment]:checked { background: %6; border-color: %5; color: %7; font-weight: bold; }
QToolButton[segment]:focus { border-color: %5; }
QToolButton[segment="anfang"] { border-top-left-radius: 14px; border-bottom-left-radius: 14px; margin-left: 0; }
QToolButton[segment="ende"] { border-top-right-radius: 14px; border-bottom-right-radius: 14px; }
QToolButton[segment="einzeln"] { border-radius: 14px; margin-left: 0; }
#reiterleiste { background: %1; border-top: 1px solid %2; }
QToolButton[reiter="true"] { color: %3; border: 1px solid transparent; border-radius: 12px; padding: 3px 1px; }
QToolButton[reiter="true"]:checked { color: %7; background: %6; }
QToolButton[reiter="true"]:focus { border: 1px dashed %3; }
)")
        .arg(css(farben::flaeche), css(farben::rand), css(farben::nebentext), css(farben::fehler),
             css(farben::akzent), css(farben::akzentHell), css(farben::akzentDunkel));
}

}  // namespace

void richteAussehenEin(QApplication& anwendung) {
    anwendung.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    anwendung.setPalette(palette());
    anwendung.setStyleSheet(stilblatt());
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

geruest::Geruest* baueWurzel(QWidget* eltern) {
    return new geruest::Geruest(geruest::standardFabrik(), eltern);
}

}  // namespace kontivo
