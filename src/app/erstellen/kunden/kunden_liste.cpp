#include "app/erstellen/kunden/kunden_liste.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/erstellen/kunden/kunden_zustand.h"
#include "app/gemeinsam/farben.h"

namespace erstellen_ui {

namespace {

constexpr int abstand = 4;   // between two cards, above and below
constexpr int polster = 12;  // inside a card
constexpr int zeilenAbstand = 2;

struct Schriften {
    QFont name;
    QFont detail;
    QFont marke;
    QFont kuerzel;
    explicit Schriften(const QFont& grund)
        : name(grund), detail(grund), marke(grund), kuerzel(grund) {
        name.setBold(true);
        detail.setPointSizeF(grund.pointSizeF() * 0.9);
        marke.setPointSizeF(grund.pointSizeF() * 0.85);
        marke.setWeight(QFont::DemiBold);
        kuerzel.setWeight(QFont::DemiBold);
    }
};

}  // namespace

QSize KundenDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    const Schriften s(option.font);
    return {240, 2 * abstand + 2 * polster + QFontMetrics(s.name).height() + zeilenAbstand +
                     QFontMetrics(s.detail).height()};
}

void KundenDelegate::paint(QPainter* maler, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    maler->save();
    maler->setRenderHint(QPainter::Antialiasing);
    const Schriften s(option.font);
    const QRectF karte = QRectF(option.rect).adjusted(0.5, abstand + 0.5, -0.5, -abstand - 0.5);
    const bool aktuell = option.state & QStyle::State_HasFocus;
    const bool darueber = option.state & QStyle::State_MouseOver;
    maler->setPen(QPen(farben::farbe(aktuell || darueber ? farben::akzent : farben::rand),
                       aktuell ? 2.0 : 1.0));
    maler->setBrush(farben::farbe(option.state & QStyle::State_Selected ? farben::akzentHell
                                                                        : farben::flaeche));
    maler->drawRoundedRect(karte, 8, 8);

    const QRect innen = karte.toRect().adjusted(polster, polster, -polster, -polster);
    // The number in a green badge at the left, centred on the card's height.
    const QString nummer = index.data(KundenModell::nummerRolle).toString();
    const QFontMetrics markeMass(s.marke);
    const QRect marke(innen.left(), innen.center().y() - markeMass.height() / 2 - 3,
                      markeMass.horizontalAdvance(nummer) + 14, markeMass.height() + 6);
    maler->setPen(Qt::NoPen);
    maler->setBrush(farben::farbe(farben::akzentHell));
    maler->drawRoundedRect(marke, marke.height() / 2.0, marke.height() / 2.0);
    maler->setFont(s.marke);
    maler->setPen(farben::farbe(farben::akzentDunkel));
    maler->drawText(marke, Qt::AlignCenter, nummer);

    // The short code, or a pale dash, at the right.
    const bool hatKuerzel = index.data(KundenModell::hatKuerzelRolle).toBool();
    const QString kuerzel = index.data(KundenModell::kuerzelRolle).toString();
    const QFontMetrics kuerzelMass(s.kuerzel);
    const int kuerzelBreite = std::max(kuerzelMass.horizontalAdvance(kuerzel), 24);
    maler->setFont(s.kuerzel);
    // Without a code a pale dash, present but quieter than the grey detail text.
    maler->setPen(hatKuerzel ? farben::farbe(farben::text) : QColor(0xA8, 0xAD, 0xB5));
    maler->drawText(
        QRect(innen.right() - kuerzelBreite, innen.top(), kuerzelBreite, innen.height()),
        Qt::AlignRight | Qt::AlignVCenter, kuerzel);

    // Name and detail line between them, cut with an ellipsis when narrow.
    const int links = marke.right() + 12;
    const int breite = std::max(0, innen.right() - kuerzelBreite - 12 - links);
    const QString detail = index.data(KundenModell::detailRolle).toString();
    const QFontMetrics nameMass(s.name);
    const QFontMetrics detailMass(s.detail);
    const int hoehe =
        nameMass.height() + (detail.isEmpty() ? 0 : zeilenAbstand + detailMass.height());
    int y = innen.center().y() - hoehe / 2;
    maler->setFont(s.name);
    maler->setPen(farben::farbe(farben::text));
    maler->drawText(QRect(links, y, breite, nameMass.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    nameMass.elidedText(index.data(KundenModell::nameRolle).toString(),
                                        Qt::ElideRight, breite));
    if (!detail.isEmpty()) {
        y += nameMass.height() + zeilenAbstand;
        maler->setFont(s.detail);
        maler->setPen(farben::farbe(farben::nebentext));
        maler->drawText(QRect(links, y, breite, detailMass.height()),
                        Qt::AlignLeft | Qt::AlignVCenter,
                        detailMass.elidedText(detail, Qt::ElideRight, breite));
    }
    maler->restore();
}

KundenListe::KundenListe(KundenModell* modell, QWidget* eltern) : QListView(eltern) {
    setObjectName(QStringLiteral("kundenListe"));
    setAccessibleName(QStringLiteral("Kunden"));
    setItemDelegate(new KundenDelegate(this));
    setModel(modell);
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) {
        Q_EMIT gewaehlt(index.data(KundenModell::nummerRolle).toString());
    });
}

void KundenListe::keyPressEvent(QKeyEvent* ereignis) {
    switch (ereignis->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (currentIndex().isValid()) {
                Q_EMIT gewaehlt(currentIndex().data(KundenModell::nummerRolle).toString());
                ereignis->accept();
                return;
            }
            break;
        default:
            break;
    }
    QListView::keyPressEvent(ereignis);
}

}  // namespace erstellen_ui
