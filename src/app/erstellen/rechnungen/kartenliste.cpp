#include "app/erstellen/rechnungen/kartenliste.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include "app/gemeinsam/farben.h"
#include "app/gemeinsam/liniensymbole.h"

namespace erstellen_ui {

namespace {

constexpr int abstand = 4;       // half the gap between two cards
constexpr int innen = 14;        // padding inside a card
constexpr int knopfSeite = 32;   // a row button
constexpr int knopfLuecke = 4;   // between two row buttons
constexpr int symbolSeite = 20;  // the drawing inside a button
constexpr int rechtsFrei = 6;    // room between the cards and the scroll bar

// The buttons of one row as real widgets.
class Zeilenknoepfe : public QWidget {
public:
    explicit Zeilenknoepfe(QWidget* eltern) : QWidget(eltern) {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, farben::farbe(farben::flaeche));
        setPalette(p);
        reihe_ = new QHBoxLayout(this);
        reihe_->setContentsMargins(0, 0, 0, 0);
        reihe_->setSpacing(knopfLuecke);
        reihe_->addStretch(1);
    }

    void setze(const QList<Kartenknopf>& liste, const std::function<void(QString)>& druck) {
        QStringList schluessel;
        for (const auto& k : liste) schluessel << k.schluessel;
        if (schluessel != schluessel_) {
            for (QToolButton* alt : std::as_const(knoepfe_)) {
                alt->hide();
                alt->deleteLater();
            }
            knoepfe_.clear();
            for (const auto& k : liste) {
                auto* knopf = new QToolButton(this);
                knopf->setObjectName(k.schluessel);
                knopf->setAutoRaise(true);
                knopf->setFixedSize(knopfSeite, knopfSeite);
                knopf->setIconSize(QSize(symbolSeite, symbolSeite));
                knopf->setFocusPolicy(Qt::StrongFocus);
                const QString s = k.schluessel;
                connect(knopf, &QToolButton::clicked, this, [druck, s] { druck(s); });
                reihe_->addWidget(knopf);
                knoepfe_ << knopf;
            }
            schluessel_ = schluessel;
        }
        for (qsizetype i = 0; i < liste.size(); ++i) {
            QToolButton* knopf = knoepfe_.at(i);
            const Kartenknopf& k = liste.at(i);
            knopf->setIcon(symbolBild(k.symbol, k.farbe));
            knopf->setToolTip(k.name);
            knopf->setAccessibleName(k.name);
            knopf->setEnabled(k.aktiv);
        }
    }

    const QList<QToolButton*>& knoepfe() const { return knoepfe_; }

private:
    QHBoxLayout* reihe_;
    QStringList schluessel_;
    QList<QToolButton*> knoepfe_;
};

struct Schriften {
    QFont titel, zweite, dritte, betrag;
};

Schriften schriftenVon(const QFont& basis, const Karteninhalt& inhalt) {
    Schriften s{basis, basis, basis, basis};
    s.titel.setWeight(inhalt.titelFett ? QFont::Bold : QFont::DemiBold);
    s.titel.setPointSizeF(basis.pointSizeF() * 1.08);
    if (inhalt.zweiteKlein) s.zweite.setPointSizeF(basis.pointSizeF() * 0.9);
    s.dritte.setPointSizeF(basis.pointSizeF() * 0.9);
    if (inhalt.dritteFett) s.dritte.setWeight(QFont::Bold);
    s.betrag.setPointSizeF(basis.pointSizeF() * 1.35);
    s.betrag.setWeight(QFont::Bold);
    return s;
}

int textHoehe(const QFont& basis) {
    Karteninhalt muster;
    const Schriften s = schriftenVon(basis, muster);
    return QFontMetrics(s.titel).height() + QFontMetrics(s.zweite).height() +
           QFontMetrics(s.dritte).height() + 4;
}

}  // namespace

QIcon symbolBild(Symbol symbol, QRgb farbe) { return gemeinsam::liniensymbol(symbol, farbe); }

// ---- Painter ------------------------------------------------------------------------------

Kartenmaler::Kartenmaler(Inhaltsgeber inhalt, Knopfhandler handler, QObject* eltern)
    : QStyledItemDelegate(eltern), inhalt_(std::move(inhalt)), handler_(std::move(handler)) {}

QSize Kartenmaler::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    int hoehe = 2 * abstand + 2 * 10 + std::max(textHoehe(option.font), knopfSeite);
    if (schmal_) hoehe += knopfSeite + 6;
    // The width follows the list; a wider hint would make the list scroll sideways.
    return {1, hoehe};
}

QRect Kartenmaler::betragsFeld(const QStyleOptionViewItem& option,
                               const Karteninhalt& inhalt) const {
    if (inhalt.betrag.isEmpty()) return {};
    const int breite =
        QFontMetrics(schriftenVon(option.font, inhalt).betrag).horizontalAdvance(inhalt.betrag);
    // The amounts stand in one column: right of them the room of the most buttons
    // any row of this list has.
    const qsizetype spalten = std::max<qsizetype>(inhalt.knoepfe.size(), knopfspalten_);
    const int rechts = spalten ? knopfFeld(option.rect, spalten).left() - 8
                               : option.rect.right() - rechtsFrei - innen + 1;
    if (schmal_) {
        // Narrow, the amount stands on the buttons' line, right-aligned in its
        // column while it fits there.
        const QRect feld = knopfFeld(option.rect, inhalt.knoepfe.size());
        const int links = option.rect.left() + innen;
        return {std::max(links, rechts - breite), feld.top(), breite, feld.height()};
    }
    return {rechts - breite, option.rect.top(), breite, option.rect.height()};
}

QRect Kartenmaler::knopfRechteck(const QRect& zeile, qsizetype anzahl, qsizetype i) const {
    const QRect feld = knopfFeld(zeile, anzahl);
    return {feld.left() + int(i) * (knopfSeite + knopfLuecke), feld.top(), knopfSeite, knopfSeite};
}

QRect Kartenmaler::knopfFeld(const QRect& zeile, qsizetype anzahl) const {
    const QRect karte = zeile.adjusted(0, abstand, -rechtsFrei, -abstand);
    const int breite = int(anzahl) * knopfSeite + std::max(0, int(anzahl) - 1) * knopfLuecke;
    const int rechts = karte.right() - innen + 4;
    if (schmal_)
        return {rechts - breite + 1, karte.bottom() - 8 - knopfSeite + 1, breite, knopfSeite};
    return {rechts - breite + 1, karte.center().y() - knopfSeite / 2, breite, knopfSeite};
}

void Kartenmaler::paint(QPainter* maler, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const {
    const auto inhalt = inhalt_(index.row());
    if (!inhalt) return;
    maler->save();
    maler->setRenderHint(QPainter::Antialiasing);
    const QRectF karte =
        QRectF(option.rect.adjusted(0, abstand, 0, -abstand)).adjusted(.5, .5, -.5, -.5);
    const bool fokus = (option.state & QStyle::State_HasFocus) != 0;
    maler->setPen(QPen(farben::farbe(fokus ? farben::akzent : farben::rand), fokus ? 2 : 1));
    maler->setBrush(farben::farbe(farben::flaeche));
    maler->drawRoundedRect(karte, 10, 10);

    const Schriften s = schriftenVon(option.font, *inhalt);
    const QRect feld = knopfFeld(option.rect, inhalt->knoepfe.size());
    const QRect betragsFeld = this->betragsFeld(option, *inhalt);

    int links = option.rect.left() + innen;
    int rechts = option.rect.right() - rechtsFrei - innen;
    if (!schmal_) {
        rechts = inhalt->knoepfe.isEmpty() ? rechts : feld.left() - 8;
        if (!betragsFeld.isEmpty()) rechts = betragsFeld.left() - 12;
    }
    int oben = option.rect.top() + abstand + 10;
    if (!schmal_) {
        // Centre the three lines in the card.
        const int karteH = option.rect.height() - 2 * abstand;
        oben = option.rect.top() + abstand + (karteH - textHoehe(option.font)) / 2;
    }
    if (inhalt->punkt) {
        const QFontMetrics m(s.titel);
        maler->setPen(Qt::NoPen);
        maler->setBrush(farben::farbe(*inhalt->punkt));
        maler->drawEllipse(QRectF(links, oben + (m.height() - 10) / 2.0, 10, 10));
        links += 18;
    }
    const int breite = std::max(10, rechts - links);
    auto zeile = [&](const QString& text, const QFont& schrift, QRgb farbe) {
        const QFontMetrics m(schrift);
        maler->setFont(schrift);
        maler->setPen(farben::farbe(farbe));
        maler->drawText(QRect(links, oben, breite, m.height()), Qt::AlignLeft | Qt::AlignVCenter,
                        m.elidedText(text, Qt::ElideRight, breite));
        oben += m.height() + 2;
    };
    zeile(inhalt->titel, s.titel, farben::text);
    zeile(inhalt->zweite, s.zweite, inhalt->zweiteKlein ? farben::nebentext : farben::text);
    zeile(inhalt->dritte, s.dritte, inhalt->dritteFarbe ? inhalt->dritteFarbe : farben::nebentext);

    if (!betragsFeld.isEmpty()) {
        maler->setFont(s.betrag);
        maler->setPen(farben::farbe(farben::text));
        maler->drawText(betragsFeld, Qt::AlignRight | Qt::AlignVCenter, inhalt->betrag);
    }
    // The buttons as pictures; the row under the mouse or focus gets real ones on top.
    int x = feld.left();
    for (const Kartenknopf& k : inhalt->knoepfe) {
        const QIcon bild = symbolBild(k.symbol, k.farbe);
        const QRect platz(x + (knopfSeite - symbolSeite) / 2,
                          feld.top() + (knopfSeite - symbolSeite) / 2, symbolSeite, symbolSeite);
        bild.paint(maler, platz, Qt::AlignCenter, k.aktiv ? QIcon::Normal : QIcon::Disabled);
        x += knopfSeite + knopfLuecke;
    }
    maler->restore();
}

QWidget* Kartenmaler::createEditor(QWidget* eltern, const QStyleOptionViewItem&,
                                   const QModelIndex&) const {
    return new Zeilenknoepfe(eltern);
}

void Kartenmaler::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* knoepfe = static_cast<Zeilenknoepfe*>(editor);
    const auto inhalt = inhalt_(index.row());
    const QPersistentModelIndex zeile(index);
    const Knopfhandler handler = handler_;
    // Queued: an action may rebuild the list, which takes this very button away.
    knoepfe->setze(inhalt ? inhalt->knoepfe : QList<Kartenknopf>{},
                   [zeile, handler, editor](const QString& schluessel) {
                       QTimer::singleShot(0, editor->parent(), [zeile, handler, schluessel] {
                           if (zeile.isValid()) handler(zeile.row(), schluessel);
                       });
                   });
}

void Kartenmaler::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
    const auto inhalt = inhalt_(index.row());
    editor->setGeometry(knopfFeld(option.rect, inhalt ? inhalt->knoepfe.size() : 0));
}

// ---- List ----------------------------------------------------------------------------------

Kartenliste::Kartenliste(const QString& name, QAbstractItemModel* modell, Inhaltsgeber inhalt,
                         Knopfhandler handler, QWidget* eltern)
    : QListView(eltern) {
    gemeinsam::zeilenzugangEinrichten();
    setAccessibleName(name);
    setModel(modell);
    maler_ = new Kartenmaler(std::move(inhalt), std::move(handler), this);
    setItemDelegate(maler_);
    // Every row has the same height, so the view never asks ten thousand rows
    // for their size.
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(24);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    connect(this, &QAbstractItemView::entered, this, &Kartenliste::schwebt);
}

QList<QToolButton*> Kartenliste::knoepfe(int zeile) {
    const QModelIndex index = model()->index(zeile, 0);
    if (!index.isValid()) return {};
    setCurrentIndex(index);
    oeffne(index);
    auto* editor = dynamic_cast<Zeilenknoepfe*>(indexWidget(index));
    return editor ? editor->knoepfe() : QList<QToolButton*>{};
}

QToolButton* Kartenliste::knopf(int zeile, const QString& name) {
    for (QToolButton* k : knoepfe(zeile))
        if (k->accessibleName() == name || k->objectName() == name) return k;
    return nullptr;
}

QList<gemeinsam::Zeilenaktion> Kartenliste::zeilenaktionen(int zeile) const {
    const auto inhalt = maler_->inhalt(zeile);
    if (!inhalt) return {};
    const QRect rechteck = visualRect(model()->index(zeile, 0));
    QList<gemeinsam::Zeilenaktion> aktionen;
    for (qsizetype i = 0; i < inhalt->knoepfe.size(); ++i) {
        const Kartenknopf& k = inhalt->knoepfe.at(i);
        aktionen << gemeinsam::Zeilenaktion{
            k.schluessel, k.name, k.aktiv,
            maler_->knopfRechteck(rechteck, inhalt->knoepfe.size(), i)};
    }
    return aktionen;
}

void Kartenliste::zeilenaktionAusloesen(int zeile, const QString& schluessel) {
    for (const auto& a : zeilenaktionen(zeile))
        if (a.schluessel == schluessel && a.aktiv) return maler_->druecke(zeile, schluessel);
}

void Kartenliste::resizeEvent(QResizeEvent* ereignis) {
    QListView::resizeEvent(ereignis);
    const bool schmal = maler_->schmalMoeglich &&
                        viewport()->width() - rechtsFrei - 2 * innen < Kartenmaler::schmalAb;
    if (schmal != maler_->schmal()) maler_->setzeSchmal(schmal);
    // The row's buttons follow the width the rows are painted at, also when the
    // scroll bar came or went while the list was hidden.
    doItemsLayout();
    updateEditorGeometries();
}

void Kartenliste::currentChanged(const QModelIndex& aktuell, const QModelIndex& vorher) {
    QListView::currentChanged(aktuell, vorher);
    if (aktuell.isValid()) oeffne(aktuell);
    schliesseUngenutzte();
}

void Kartenliste::keyPressEvent(QKeyEvent* ereignis) {
    if (ereignis->key() == Qt::Key_Tab && ereignis->modifiers() == Qt::NoModifier &&
        currentIndex().isValid()) {
        if (auto* editor = dynamic_cast<Zeilenknoepfe*>(indexWidget(currentIndex()))) {
            for (QToolButton* k : editor->knoepfe()) {
                if (k->isEnabled()) {
                    k->setFocus(Qt::TabFocusReason);
                    return;
                }
            }
        }
    }
    QListView::keyPressEvent(ereignis);
}

void Kartenliste::leaveEvent(QEvent* ereignis) {
    QListView::leaveEvent(ereignis);
    // The mouse may have gone onto the row's own buttons; keep them then.
    if (!viewport()->underMouse()) {
        schwebend_ = QPersistentModelIndex();
        schliesseUngenutzte();
    }
}

void Kartenliste::rowsAboutToBeRemoved(const QModelIndex& eltern, int anfang, int ende) {
    QListView::rowsAboutToBeRemoved(eltern, anfang, ende);
    offen_.removeIf([&](const QPersistentModelIndex& i) {
        return !i.isValid() || (i.row() >= anfang && i.row() <= ende);
    });
}

void Kartenliste::reset() {
    // The model rebuilt: every row widget belongs to a row that is gone.
    for (const QPersistentModelIndex& i : std::as_const(offen_))
        if (i.isValid()) closePersistentEditor(i);
    offen_.clear();
    schwebend_ = QPersistentModelIndex();
    QListView::reset();
}

void Kartenliste::schwebt(const QModelIndex& index) {
    schwebend_ = index;
    if (index.isValid()) oeffne(index);
    schliesseUngenutzte();
}

void Kartenliste::oeffne(const QModelIndex& index) {
    for (const QPersistentModelIndex& i : std::as_const(offen_))
        if (i == index) return;
    openPersistentEditor(index);
    offen_ << QPersistentModelIndex(index);
}

void Kartenliste::schliesseUngenutzte() {
    const QModelIndex aktuell = currentIndex();
    QList<QPersistentModelIndex> bleiben;
    for (const QPersistentModelIndex& i : std::as_const(offen_)) {
        if (!i.isValid()) continue;
        // A row whose button has the keyboard focus keeps its buttons.
        const QWidget* editor = indexWidget(i);
        const bool fokus = editor && editor->isAncestorOf(QApplication::focusWidget());
        if (i == schwebend_ || i == aktuell || fokus)
            bleiben << i;
        else
            closePersistentEditor(i);
    }
    offen_ = bleiben;
}

}  // namespace erstellen_ui
