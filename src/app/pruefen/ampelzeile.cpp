#include "app/pruefen/ampelzeile.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include "app/gemeinsam/farben.h"

namespace pruef_ui {

namespace {

constexpr int rand = 8;
constexpr int punkt = 10;
constexpr int abstand = 10;
constexpr int winkelBreite = 12;

}  // namespace

Ampelzeile::Ampelzeile(QRgb farbe, const QString& name, const QString& zeile, const QString& rechts,
                       QWidget* eltern)
    : QAbstractButton(eltern), farbe_(farbe), name_(name), zeile_(zeile), rechts_(rechts) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QString beschreibung = name + QStringLiteral(", ") + zeile;
    if (!rechts.isEmpty()) beschreibung += QStringLiteral(", ") + rechts;
    setAccessibleName(beschreibung);
    setToolTip(name);
}

void Ampelzeile::setzeNameHalbfett(bool halbfett) {
    halbfett_ = halbfett;
    update();
}

QSize Ampelzeile::sizeHint() const {
    const QFontMetrics fm(font());
    return {320, 2 * fm.height() + 2 * rand + 2};
}

QSize Ampelzeile::minimumSizeHint() const {
    const QFontMetrics fm(font());
    return {120, 2 * fm.height() + 2 * rand + 2};
}

void Ampelzeile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect r = rect();
    if (underMouse() || isDown()) p.fillRect(r, farben::farbe(farben::hintergrund));

    QFont nameSchrift = font();
    if (halbfett_) nameSchrift.setWeight(QFont::DemiBold);
    const QFontMetrics fmName(nameSchrift);
    const QFontMetrics fm(font());

    int links = rand;
    p.setPen(Qt::NoPen);
    p.setBrush(farben::farbe(farbe_));
    p.drawEllipse(QRect(links, r.center().y() - punkt / 2, punkt, punkt));
    links += punkt + abstand;

    // The chevron, then the right-hand text, then the two lines in what is left.
    int rechtsKante = r.right() - rand;
    const int mitte = r.center().y();
    QPen winkelStift(farben::farbe(farben::nebentext), 1.6);
    p.setPen(winkelStift);
    p.setBrush(Qt::NoBrush);
    QPainterPath winkel;
    winkel.moveTo(rechtsKante - 6, mitte - 5);
    winkel.lineTo(rechtsKante - 1, mitte);
    winkel.lineTo(rechtsKante - 6, mitte + 5);
    p.drawPath(winkel);
    rechtsKante -= winkelBreite + abstand;

    if (!rechts_.isEmpty()) {
        QFont fett = font();
        fett.setWeight(QFont::DemiBold);
        const QFontMetrics fmFett(fett);
        const int breite = std::min(fmFett.horizontalAdvance(rechts_) + 4, r.width() / 3);
        p.setFont(fett);
        p.setPen(farben::farbe(farbe_));
        p.drawText(QRect(rechtsKante - breite, r.top(), breite, r.height()),
                   Qt::AlignVCenter | Qt::AlignRight,
                   fmFett.elidedText(rechts_, Qt::ElideRight, breite));
        rechtsKante -= breite + abstand;
    }

    const int textBreite = std::max(0, rechtsKante - links);
    const int oben = r.top() + rand;
    p.setFont(nameSchrift);
    p.setPen(farben::farbe(farben::text));
    p.drawText(QRect(links, oben, textBreite, fmName.height()), Qt::AlignLeft | Qt::AlignVCenter,
               fmName.elidedText(name_, Qt::ElideRight, textBreite));
    p.setFont(font());
    p.setPen(farben::farbe(farben::nebentext));
    p.drawText(QRect(links, oben + fmName.height() + 2, textBreite, fm.height()),
               Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(zeile_, Qt::ElideRight, textBreite));

    if (hasFocus()) {
        QStyleOptionFocusRect fokus;
        fokus.initFrom(this);
        fokus.rect = r.adjusted(1, 1, -1, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &fokus, &p, this);
    }
}

}  // namespace pruef_ui
