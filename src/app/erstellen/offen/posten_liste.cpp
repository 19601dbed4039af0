/*
 * Draws the open items as rows and turns clicks, key presses on buttons and named row actions into
 * two signals that carry an invoice number. The delegate paints texts and icons from the model's
 * roles, while the view gives the current row an editor holding real buttons and tells the
 * delegate to leave that row's icons out. Painting, hit testing and the editor's placement all use
 * the rectangles of Postenmasse, so they have to change together. When the current row changes or
 * the model drops rows, knoepfeAuf moves the buttons along; the painted icons of other rows are
 * handled by the press and release events.
 */
#include "app/erstellen/offen/posten_liste.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <utility>

#include "app/erstellen/offen/offen_zustand.h"
#include "app/erstellen/offen/posten_symbole.h"
#include "app/gemeinsam/farben.h"

namespace erstellen_ui {

namespace {

// Lies between the three text lines, so sizeHint counts it twice.
constexpr int zeilenAbstand = 2;
constexpr int symbolRand = 7;  // between a button's edge and its icon

// Used for the buttons' tooltips and accessible names as well as for the row actions, so both ways
// in carry the same wording.
const QString mahnText = QStringLiteral("Mahnung vorbereiten");
const QString bezahltText = QStringLiteral("Als bezahlt markieren");

QFont kleiner(QFont f) {
    f.setPointSizeF(f.pointSizeF() * 0.88);
    return f;
}

struct Schriften {
    QFont kopf;
    QFont zeile;
    QFont stufe;
    // Members are initialised in the order they are declared, so `zeile` has to stay ahead of
    // `stufe`, which copies its smaller size.
    explicit Schriften(const QFont& grund) : kopf(grund), zeile(kleiner(grund)), stufe(zeile) {
        kopf.setWeight(QFont::DemiBold);
        stufe.setWeight(QFont::Bold);
    }
};

// The object name is how knopf() and knoepfeAuf find the button again. The icon measures 36 - 2 *
// 7 = 22 pixels, the same as the painted one, so it keeps its size when a row becomes current.
QToolButton* symbolknopf(const QIcon& symbol, const QString& text, const QString& name,
                         QWidget* eltern) {
    auto* k = new QToolButton(eltern);
    k->setObjectName(name);
    k->setIcon(symbol);
    k->setIconSize(QSize(Postenmasse::knopf - 2 * symbolRand, Postenmasse::knopf - 2 * symbolRand));
    k->setFixedSize(Postenmasse::knopf, Postenmasse::knopf);
    k->setAutoRaise(true);
    k->setToolTip(text);
    k->setAccessibleName(text);
    k->setFocusPolicy(Qt::StrongFocus);
    return k;
}

}  // namespace

QRect Postenmasse::hakenFeld(const QRect& zeile) {
    // QRect::right() is the last pixel inside, hence the + 1. In a row from x = 0 with width 400,
    // right() is 399 and the field starts at 399 - 12 - 36 + 1 = 352; it ends at 387 and leaves
    // the 12 pixel margin.
    return QRect(zeile.right() - rand - knopf + 1, zeile.center().y() - knopf / 2, knopf, knopf);
}

QRect Postenmasse::briefFeld(const QRect& zeile) {
    // The 4 pixel gap equals the spacing of the button layout in createEditor. In a 400 pixel row
    // the letter starts at 352 - 40 = 312.
    return hakenFeld(zeile).translated(-knopf - 4, 0);
}

// ---- Delegate ----------------------------------------------------------------

PostenDelegate::PostenDelegate(QObject* eltern) : QStyledItemDelegate(eltern) {}

// The height depends on the font alone, never on the item, which the view's uniform item sizes
// rely on. It is at least 36 + 2 * 12 = 60 pixels, so a button fits even with a small font.
QSize PostenDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    const Schriften s(option.font);
    const int hoehe = Postenmasse::rand * 2 + QFontMetrics(s.kopf).height() +
                      QFontMetrics(s.zeile).height() + QFontMetrics(s.stufe).height() +
                      2 * zeilenAbstand;
    return {200, std::max(hoehe, Postenmasse::knopf + 2 * Postenmasse::rand)};
}

void PostenDelegate::paint(QPainter* maler, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    maler->save();
    const QRect r = option.rect;
    QColor grund = farben::farbe(farben::flaeche);
    // Selection is tested first, so a selected row keeps its colour under the mouse.
    if (option.state & QStyle::State_Selected) {
        grund = farben::farbe(farben::akzentHell);
    } else if (option.state & QStyle::State_MouseOver) {
        grund = farben::farbe(farben::hintergrund);
    }
    maler->fillRect(r, grund);
    maler->setPen(farben::farbe(farben::rand));
    maler->drawLine(r.bottomLeft(), r.bottomRight());
    if (option.state & QStyle::State_HasFocus) {
        maler->fillRect(QRect(r.left(), r.top(), 3, r.height()), farben::farbe(farben::akzent));
    }

    const bool mahnbar = index.data(OffenePostenModell::mahnbarRolle).toBool();
    // Without a letter button its room goes to the texts.
    const int rechts = (mahnbar ? Postenmasse::briefFeld(r) : Postenmasse::hakenFeld(r)).left() - 8;
    const int links = r.left() + Postenmasse::rand + 4;
    // Clamped because a very narrow row would give a negative width. At 400 pixels the text starts
    // at 16 and gets 288 pixels beside a letter icon, 328 without one.
    const int breite = std::max(0, rechts - links);
    const Schriften s(option.font);
    int y = r.top() + Postenmasse::rand;
    // Draws one line of text, cut with an ellipsis, and moves `y` down for the next, so the order
    // of the calls is the order of the lines.
    const auto zeile = [&](const QFont& f, QRgb farbe, const QString& text) {
        const QFontMetrics m(f);
        maler->setFont(f);
        maler->setPen(farben::farbe(farbe));
        maler->drawText(QRect(links, y, breite, m.height()), Qt::AlignLeft | Qt::AlignVCenter,
                        m.elidedText(text, Qt::ElideRight, breite));
        y += m.height() + zeilenAbstand;
    };
    zeile(s.kopf, farben::text, index.data(OffenePostenModell::kopfRolle).toString());
    QString betrag = index.data(OffenePostenModell::zeileRolle).toString();
    // On a narrow window the days past due move down beside the stage rather
    // than being cut off.
    QString tage;
    // For "1.428,00 € · fällig 5.3.2026 · 12 Tage über" the last separator stands before "12". If
    // the line is too wide, " · 12 Tage über" moves down with its separator. The test of the
    // ending keeps an item that is not overdue from losing its due date this way.
    const qsizetype trenner = betrag.lastIndexOf(QStringLiteral(" · "));
    if (betrag.endsWith(QStringLiteral(" Tage über")) && trenner > 0 &&
        QFontMetrics(s.zeile).horizontalAdvance(betrag) > breite) {
        tage = betrag.mid(trenner);
        betrag.truncate(trenner);
    }
    zeile(s.zeile, farben::nebentext, betrag);
    const QString stufe = index.data(OffenePostenModell::stufeRolle).toString();
    // Drawn before the stage itself, because the call that draws the stage moves `y` past this
    // line. The days get only the width the stage label leaves.
    if (!tage.isEmpty()) {
        const QFontMetrics m(s.zeile);
        const int stufeBreite = QFontMetrics(s.stufe).horizontalAdvance(stufe);
        maler->setFont(s.zeile);
        maler->setPen(farben::farbe(farben::nebentext));
        const int rest = std::max(0, breite - stufeBreite);
        maler->drawText(QRect(links + stufeBreite, y, rest, m.height()),
                        Qt::AlignLeft | Qt::AlignVCenter, m.elidedText(tage, Qt::ElideRight, rest));
    }
    zeile(s.stufe, QRgb(index.data(OffenePostenModell::farbeRolle).toUInt()), stufe);

    if (QPersistentModelIndex(index) != knopfzeile_) {
        const auto symbolFeld = [](const QRect& feld) {
            return QRectF(feld.adjusted(symbolRand, symbolRand, -symbolRand, -symbolRand));
        };
        if (mahnbar) {
            maleBrief(*maler, symbolFeld(Postenmasse::briefFeld(r)),
                      farben::farbe(farben::dunkelgrau));
        }
        maleHaken(*maler, symbolFeld(Postenmasse::hakenFeld(r)), farben::farbe(farben::akzent));
    }
    maler->restore();
}

QWidget* PostenDelegate::createEditor(QWidget* eltern, const QStyleOptionViewItem&,
                                      const QModelIndex& index) const {
    // The view places this strip over the row and closes it when another row becomes current.
    auto* leiste = new QWidget(eltern);
    leiste->setObjectName(QStringLiteral("postenKnoepfe"));
    auto* reihe = new QHBoxLayout(leiste);
    reihe->setContentsMargins(0, 0, 0, 0);
    reihe->setSpacing(4);
    // The buttons capture the number by value and not the index, as row positions shift when an
    // item is removed.
    const QString nummer = index.data(OffenePostenModell::nummerRolle).toString();
    // The signals belong to the delegate; emitting them is no change of its state.
    auto* selbst = const_cast<PostenDelegate*>(this);
    // The letter button is created before the tick, which gives both their order in the layout and
    // their Tab order in knoepfeAuf.
    if (index.data(OffenePostenModell::mahnbarRolle).toBool()) {
        QToolButton* brief =
            symbolknopf(briefSymbol(), mahnText, QStringLiteral("mahnungVorbereiten"), leiste);
        connect(brief, &QToolButton::clicked, selbst,
                [selbst, nummer] { Q_EMIT selbst->mahnenGewuenscht(nummer); });
        reihe->addWidget(brief);
    }
    QToolButton* haken =
        symbolknopf(hakenSymbol(), bezahltText, QStringLiteral("alsBezahltMarkieren"), leiste);
    connect(haken, &QToolButton::clicked, selbst,
            [selbst, nummer] { Q_EMIT selbst->bezahltGewuenscht(nummer); });
    reihe->addWidget(haken);
    return leiste;
}

void PostenDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                          const QModelIndex&) const {
    const QRect haken = Postenmasse::hakenFeld(option.rect);
    const int breite = editor->sizeHint().width();
    // Aligned by the right edge, so the tick covers its painted place whether or not a letter
    // button stands beside it. With both, the strip is 36 + 4 + 36 = 76 wide and starts at 388 -
    // 76 = 312 in a 400 pixel row, just where briefFeld lies.
    editor->setGeometry(haken.right() + 1 - breite, haken.top(), breite, haken.height());
}

// ---- View --------------------------------------------------------------------

PostenListe::PostenListe(OffenePostenModell* modell, QWidget* eltern)
    : QListView(eltern), delegate_(new PostenDelegate(this)) {
    gemeinsam::zeilenzugangEinrichten();
    setObjectName(QStringLiteral("offenePosten"));
    setAccessibleName(QStringLiteral("Offene Posten"));
    setItemDelegate(delegate_);
    setModel(modell);
    // The view may then measure one row and use its size for the rest, which keeps long lists
    // quick to lay out.
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Keys and clicks must not open editors; the only one comes from openPersistentEditor in
    // knoepfeAuf.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    connect(delegate_, &PostenDelegate::mahnenGewuenscht, this, &PostenListe::mahnenGewuenscht);
    connect(delegate_, &PostenDelegate::bezahltGewuenscht, this, &PostenListe::bezahltGewuenscht);
    // Connected after setModel, so the view has already handled the reset or removal itself when a
    // current row is chosen.
    connect(modell, &QAbstractItemModel::modelReset, this, &PostenListe::ersteZeileWaehlen);
    connect(modell, &QAbstractItemModel::rowsRemoved, this, &PostenListe::ersteZeileWaehlen);
    // The model may already hold rows, for which no signal will come.
    ersteZeileWaehlen();
}

// A current row always exists while there are rows, so its buttons are there for
// the keyboard from the first Tab on.
void PostenListe::ersteZeileWaehlen() {
    // A current row that survived the change still goes through knoepfeAuf, which restores its
    // buttons if they are gone. An empty list passes an invalid index, which clears them.
    if (currentIndex().isValid() || model()->rowCount() == 0) {
        knoepfeAuf(currentIndex());
        return;
    }
    // NoUpdate makes the row current without selecting it. The change arrives in currentChanged,
    // which opens the buttons.
    selectionModel()->setCurrentIndex(model()->index(0, 0), QItemSelectionModel::NoUpdate);
}

void PostenListe::currentChanged(const QModelIndex& aktuell, const QModelIndex& vorher) {
    QListView::currentChanged(aktuell, vorher);
    knoepfeAuf(aktuell);
}

void PostenListe::knoepfeAuf(const QModelIndex& index) {
    // The same row alone is not enough to stop here: its buttons must also still exist.
    if (QPersistentModelIndex(index) == offen_ && (!index.isValid() || indexWidget(index))) {
        return;
    }
    // The focus has to be read before the old editor is closed, since its buttons go away with it.
    QWidget* fokus = QApplication::focusWidget();
    QWidget* alt = offen_.isValid() ? indexWidget(offen_) : nullptr;
    const bool fokusInZeile = alt && fokus && alt->isAncestorOf(fokus);
    if (offen_.isValid()) closePersistentEditor(offen_);
    offen_ = index;
    // Set before the new editor opens, so the delegate stops painting icons beneath the buttons.
    delegate_->setzeKnopfzeile(offen_);
    if (!index.isValid()) return;
    openPersistentEditor(index);
    QWidget* leiste = indexWidget(index);
    if (!leiste) return;
    // Tab goes from the list into the row's buttons, then on to what follows.
    QWidget* vorige = this;
    for (QToolButton* k : leiste->findChildren<QToolButton*>()) {
        QWidget::setTabOrder(vorige, k);
        vorige = k;
    }
    // Keyboard focus that was on a button moves along to the new row. It lands on the tick because
    // a row that is not yet due has no letter button.
    if (fokusInZeile) {
        if (auto* k = leiste->findChild<QToolButton*>(QStringLiteral("alsBezahltMarkieren")))
            k->setFocus();
    }
}

void PostenListe::resizeEvent(QResizeEvent* ereignis) {
    QListView::resizeEvent(ereignis);
    // Lays the rows out now rather than later, because the editor geometries updated next are
    // taken from the row rectangles.
    doItemsLayout();
    updateEditorGeometries();
}

// Sets `index` to the row under the point even when no icon is hit, so it must not be null. The
// letter field counts only where a letter is painted; elsewhere that area belongs to the text.
PostenListe::Symbol PostenListe::symbolBei(const QPoint& punkt, QModelIndex* index) const {
    *index = indexAt(punkt);
    if (!index->isValid()) return Symbol::keins;
    const QRect zeile = visualRect(*index);
    if (Postenmasse::hakenFeld(zeile).contains(punkt)) return Symbol::haken;
    if (index->data(OffenePostenModell::mahnbarRolle).toBool() &&
        Postenmasse::briefFeld(zeile).contains(punkt)) {
        return Symbol::brief;
    }
    return Symbol::keins;
}

void PostenListe::mousePressEvent(QMouseEvent* ereignis) {
    QModelIndex index;
    const Symbol symbol = ereignis->button() == Qt::LeftButton
                              ? symbolBei(ereignis->position().toPoint(), &index)
                              : Symbol::keins;
    if (symbol == Symbol::keins) {
        // Forgets an earlier press, so that the release of an ordinary click cannot trigger an
        // icon.
        gedruecktesSymbol_ = Symbol::keins;
        QListView::mousePressEvent(ereignis);
        return;
    }
    // Kept as a persistent index: if the model removes the row before the release, it becomes
    // invalid and no longer matches.
    gedrueckt_ = index;
    gedruecktesSymbol_ = symbol;
    ereignis->accept();
}

void PostenListe::mouseReleaseEvent(QMouseEvent* ereignis) {
    // Taken and cleared in one step, so a press acts at most once, wherever the button is
    // released.
    const Symbol gedrueckt = std::exchange(gedruecktesSymbol_, Symbol::keins);
    if (gedrueckt == Symbol::keins) {
        QListView::mouseReleaseEvent(ereignis);
        return;
    }
    ereignis->accept();
    QModelIndex index;
    // Only a release on the icon that was pressed counts, as with a button.
    if (symbolBei(ereignis->position().toPoint(), &index) != gedrueckt ||
        QPersistentModelIndex(index) != gedrueckt_) {
        return;
    }
    // Copied out before the signal, whose receiver may change the model and leave the index stale.
    const QString nummer = index.data(OffenePostenModell::nummerRolle).toString();
    if (gedrueckt == Symbol::haken) {
        Q_EMIT bezahltGewuenscht(nummer);
    } else {
        Q_EMIT mahnenGewuenscht(nummer);
    }
}

// Answers for any row, not just the current one, and creates no widgets. The keys equal the object
// names of the real buttons, and zeilenaktionAusloesen expects the same strings.
QList<gemeinsam::Zeilenaktion> PostenListe::zeilenaktionen(int zeile) const {
    const QModelIndex index = model()->index(zeile, 0);
    if (!index.isValid()) return {};
    const QRect r = visualRect(index);
    QList<gemeinsam::Zeilenaktion> aktionen;
    if (index.data(OffenePostenModell::mahnbarRolle).toBool())
        aktionen << gemeinsam::Zeilenaktion{QStringLiteral("mahnungVorbereiten"), mahnText, true,
                                            Postenmasse::briefFeld(r)};
    aktionen << gemeinsam::Zeilenaktion{QStringLiteral("alsBezahltMarkieren"), bezahltText, true,
                                        Postenmasse::hakenFeld(r)};
    return aktionen;
}

void PostenListe::zeilenaktionAusloesen(int zeile, const QString& schluessel) {
    const QModelIndex index = model()->index(zeile, 0);
    if (!index.isValid()) return;
    const QString nummer = index.data(OffenePostenModell::nummerRolle).toString();
    // An unknown key does nothing. The keys exclude each other, so after the first signal the
    // second condition fails on the key and never reads the index. The letter also checks the
    // stage again, so a row that offers no letter cannot request one.
    if (schluessel == QLatin1String("alsBezahltMarkieren")) Q_EMIT bezahltGewuenscht(nummer);
    if (schluessel == QLatin1String("mahnungVorbereiten") &&
        index.data(OffenePostenModell::mahnbarRolle).toBool())
        Q_EMIT mahnenGewuenscht(nummer);
}

// Null for a row that is not current, and also for the letter button of a current row that is not
// yet due.
QToolButton* PostenListe::knopf(int zeile, const QString& name) const {
    if (!offen_.isValid() || offen_.row() != zeile) return nullptr;
    QWidget* leiste = indexWidget(offen_);
    return leiste ? leiste->findChild<QToolButton*>(name) : nullptr;
}

QToolButton* PostenListe::mahnKnopf(int zeile) const {
    return knopf(zeile, QStringLiteral("mahnungVorbereiten"));
}

QToolButton* PostenListe::bezahltKnopf(int zeile) const {
    return knopf(zeile, QStringLiteral("alsBezahltMarkieren"));
}

}  // namespace erstellen_ui
