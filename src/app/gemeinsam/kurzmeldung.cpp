#include "app/gemeinsam/kurzmeldung.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>

#include "app/gemeinsam/farben.h"

namespace gemeinsam {

namespace {

constexpr int randAbstand = 16;
constexpr int hoechsteBreite = 560;

}  // namespace

Kurzmeldung::Kurzmeldung(QWidget* fenster) : QFrame(fenster), beschriftung_(new QLabel(this)) {
    setObjectName(QStringLiteral("kurzmeldung"));
    setAccessibleName(QStringLiteral("Hinweis"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#kurzmeldung { background: %1; border-radius: 6px; }"
                                 "#kurzmeldung QLabel { color: %2; }")
                      .arg(farben::css(farben::meldungGrund), farben::css(farben::meldungText)));
    beschriftung_->setObjectName(QStringLiteral("kurzmeldungText"));
    beschriftung_->setWordWrap(true);
    beschriftung_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* zeile = new QHBoxLayout(this);
    zeile->setContentsMargins(16, 12, 16, 12);
    zeile->addWidget(beschriftung_);
    uhr_.setSingleShot(true);
    connect(&uhr_, &QTimer::timeout, this, &Kurzmeldung::schliesse);
    fenster->installEventFilter(this);
    hide();
}

void Kurzmeldung::zeige(QWidget* seite, const QString& text, int dauerMs) {
    if (!seite) return;
    QWidget* fenster = seite->window();
    Kurzmeldung* meldung = von(fenster);
    if (!meldung) meldung = new Kurzmeldung(fenster);
    meldung->setze(seite, text, dauerMs);
}

Kurzmeldung* Kurzmeldung::von(const QWidget* fenster) {
    if (!fenster) return nullptr;
    return fenster->findChild<Kurzmeldung*>(QString(), Qt::FindDirectChildrenOnly);
}

QString Kurzmeldung::text() const { return beschriftung_->text(); }

void Kurzmeldung::setze(QWidget* seite, const QString& text, int dauerMs) {
    disconnect(seiteWeg_);
    seite_ = seite;
    // The notice belongs to the asking page: when the page goes, so does the notice.
    seiteWeg_ = connect(seite, &QObject::destroyed, this, &Kurzmeldung::schliesse);
    dauer_ = dauerMs;
    beschriftung_->setText(text);
    beschriftung_->setAccessibleName(text);
    for (const QMetaObject::Connection& c : std::as_const(rollen_)) disconnect(c);
    rollen_.clear();
    for (const QWidget* w : parentWidget()->findChildren<QWidget*>()) {
        if (!w->property(freihalten).toBool()) continue;
        for (QWidget* a = w->parentWidget(); a; a = a->parentWidget()) {
            if (auto* flaeche = qobject_cast<QAbstractScrollArea*>(a))
                rollen_ << connect(flaeche->verticalScrollBar(), &QScrollBar::valueChanged, this,
                                   &Kurzmeldung::platziere);
        }
    }
    platziere();
    show();
    raise();
    uhr_.start(dauerMs);
    QAccessibleEvent ereignis(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&ereignis);
}

void Kurzmeldung::schliesse() {
    uhr_.stop();
    disconnect(seiteWeg_);
    for (const QMetaObject::Connection& c : std::as_const(rollen_)) disconnect(c);
    rollen_.clear();
    seite_ = nullptr;
    hide();
}

void Kurzmeldung::platziere() {
    const QWidget* fenster = parentWidget();
    const int breite = std::min(hoechsteBreite, fenster->width() - 2 * randAbstand);
    setFixedWidth(std::max(breite, 120));
    adjustSize();
    int unten = fenster->height();
    for (const QWidget* w : fenster->findChildren<QWidget*>()) {
        if (w->isVisible() && w->property(leisteUnten).toBool())
            unten = std::min(unten, w->mapTo(fenster, QPoint(0, 0)).y());
    }
    const int x = (fenster->width() - width()) / 2;
    int y = unten - height() - randAbstand;
    QList<QRect> freiZuHalten;
    for (const QWidget* w : fenster->findChildren<QWidget*>()) {
        if (!w->isVisible() || !w->property(freihalten).toBool()) continue;
        // Only the part on screen counts: a control scrolled away is not covered.
        const QRect sichtbar = w->visibleRegion().boundingRect();
        if (!sichtbar.isEmpty())
            freiZuHalten << QRect(w->mapTo(fenster, sichtbar.topLeft()), sichtbar.size());
    }
    // Moving above one control may put the notice over another one above it
    // (the main button under a row of buttons): go on until none is covered.
    for (qsizetype runde = 0; runde <= freiZuHalten.size(); ++runde) {
        bool verschoben = false;
        for (const QRect& frei : std::as_const(freiZuHalten)) {
            if (!QRect(x, y, width(), height()).intersects(frei)) continue;
            y = frei.top() - height() - randAbstand;
            if (y < randAbstand) y = frei.bottom() + 1 + randAbstand;
            verschoben = true;
        }
        if (!verschoben) break;
    }
    move(x, y);
}

bool Kurzmeldung::eventFilter(QObject* objekt, QEvent* ereignis) {
    if (objekt == parentWidget() && ereignis->type() == QEvent::Resize && isVisible()) platziere();
    return QFrame::eventFilter(objekt, ereignis);
}

}  // namespace gemeinsam
