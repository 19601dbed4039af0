#include "hauptfenster.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include "app/gemeinsam/farben.h"
#include "app/gemeinsam/kurzmeldung.h"
#include "app/gemeinsam/liniensymbole.h"
#include "app/geruest/geruest.h"
#include "app/start.h"
#include "plattform/dienste.h"

namespace host {

namespace {

// Wide enough for the tab bar and the narrow one-column layouts of the pages,
// which switch below 360 px.
constexpr QSize kleinsteGroesse(360, 520);
constexpr QSize wunschgroesse(1100, 780);

}  // namespace

Hauptfenster::Hauptfenster(std::shared_ptr<Arbeitsflaeche> flaeche)
    : oeffnenKanal_(std::move(flaeche)), geruest_(kontivo::baueWurzel()) {
    setWindowTitle(QStringLiteral("Kontivo"));
    setWindowIcon(programmsymbol());
    setCentralWidget(geruest_);
    setMinimumSize(kleinsteGroesse);
    QSize groesse = wunschgroesse;
    if (const QScreen* schirm = QGuiApplication::primaryScreen()) {
        // Leave room for panels on small screens.
        groesse = groesse.boundedTo(schirm->availableSize() * 0.9).expandedTo(kleinsteGroesse);
    }
    resize(groesse);
}

void Hauptfenster::nachVorne() {
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

void Hauptfenster::meldeStartbefunde() {
    const auto& einstellungen = plattform::dienste().einstellungen;
    if (!einstellungen) return;
    if (const std::optional<QString> fehler = einstellungen->fehler()) {
        gemeinsam::Kurzmeldung::zeige(
            geruest_,
            QStringLiteral("Die Einstellungen ließen sich nicht lesen: %1 Firmendaten und "
                           "Einstellungen sind deshalb leer.")
                .arg(*fehler),
            gemeinsam::Kurzmeldung::lang);
    }
}

QIcon programmsymbol() {
    QIcon symbol;
    for (int seite : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap bild(seite, seite);
        bild.fill(Qt::transparent);
        QPainter maler(&bild);
        maler.setRenderHint(QPainter::Antialiasing);
        maler.scale(seite / 64.0, seite / 64.0);
        // the same drawing as kontivo.svg: a green tile, a white sheet, a check
        maler.setPen(Qt::NoPen);
        maler.setBrush(farben::farbe(farben::akzent));
        maler.drawRoundedRect(QRectF(2, 2, 60, 60), 14, 14);
        QPainterPath blatt;
        gemeinsam::zug(blatt, {{19, 12}, {38, 12}, {47, 21}, {47, 52}, {19, 52}}, true);
        maler.setBrush(Qt::white);
        maler.drawPath(blatt);
        maler.setPen(
            QPen(farben::farbe(farben::akzent), 4.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        maler.setBrush(Qt::NoBrush);
        QPainterPath haken;
        gemeinsam::zug(haken, {{25, 33}, {31, 39}, {41, 28}});
        maler.drawPath(haken);
        symbol.addPixmap(bild);
    }
    return symbol;
}

}  // namespace host
