#include "app/gemeinsam/flusslayout.h"

#include <QWidget>

namespace gemeinsam {

FlussLayout::FlussLayout(QWidget* eltern, int abstandWaagrecht, int abstandSenkrecht)
    : QLayout(eltern), waagrecht_(abstandWaagrecht), senkrecht_(abstandSenkrecht) {
    setContentsMargins(0, 0, 0, 0);
}

FlussLayout::~FlussLayout() {
    while (QLayoutItem* element = takeAt(0)) delete element;
}

void FlussLayout::addItem(QLayoutItem* element) { elemente_.append(element); }

int FlussLayout::count() const { return int(elemente_.size()); }

QLayoutItem* FlussLayout::itemAt(int index) const {
    return index >= 0 && index < elemente_.size() ? elemente_.at(index) : nullptr;
}

QLayoutItem* FlussLayout::takeAt(int index) {
    return index >= 0 && index < elemente_.size() ? elemente_.takeAt(index) : nullptr;
}

Qt::Orientations FlussLayout::expandingDirections() const { return {}; }

bool FlussLayout::hasHeightForWidth() const { return true; }

int FlussLayout::heightForWidth(int breite) const { return ordne(QRect(0, 0, breite, 0), true); }

QSize FlussLayout::minimumSize() const {
    QSize groesse;
    for (const QLayoutItem* element : elemente_)
        groesse = groesse.expandedTo(element->minimumSize());
    const QMargins r = contentsMargins();
    return groesse + QSize(r.left() + r.right(), r.top() + r.bottom());
}

QSize FlussLayout::sizeHint() const {
    // One row of everything is the natural size; the height follows the real width.
    int breite = 0;
    int hoehe = 0;
    for (const QLayoutItem* element : elemente_) {
        if (breite > 0) breite += waagrecht_;
        breite += element->sizeHint().width();
        hoehe = std::max(hoehe, element->sizeHint().height());
    }
    const QMargins r = contentsMargins();
    return {breite + r.left() + r.right(), hoehe + r.top() + r.bottom()};
}

void FlussLayout::setGeometry(const QRect& rechteck) {
    QLayout::setGeometry(rechteck);
    ordne(rechteck, false);
}

int FlussLayout::ordne(const QRect& rechteck, bool nurMessen) const {
    const QMargins r = contentsMargins();
    const QRect flaeche = rechteck.adjusted(r.left(), r.top(), -r.right(), -r.bottom());
    int x = flaeche.x();
    int y = flaeche.y();
    int zeilenhoehe = 0;
    for (QLayoutItem* element : elemente_) {
        if (element->isEmpty()) continue;  // hidden widgets take no place
        const QSize groesse = element->sizeHint();
        int naechstesX = x + groesse.width() + waagrecht_;
        if (naechstesX - waagrecht_ > flaeche.right() + 1 && zeilenhoehe > 0) {
            x = flaeche.x();
            y += zeilenhoehe + senkrecht_;
            naechstesX = x + groesse.width() + waagrecht_;
            zeilenhoehe = 0;
        }
        if (!nurMessen) element->setGeometry(QRect(QPoint(x, y), groesse));
        x = naechstesX;
        zeilenhoehe = std::max(zeilenhoehe, groesse.height());
    }
    return y + zeilenhoehe - rechteck.y() + r.bottom();
}

}  // namespace gemeinsam
