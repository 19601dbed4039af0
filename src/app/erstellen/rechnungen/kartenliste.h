// A long list whose rows look like cards: a QListView over one of the page's list
// models, a delegate that paints every row, and real buttons only for the row
// under the mouse and the current row, so ten thousand rows cost no widgets.
//
//   auto* liste = new Kartenliste(QStringLiteral("Rechnungen"), modell,
//       [modell](int zeile) { return inhaltVon(modell, zeile); },
//       [this](int zeile, const QString& knopf) { handle(zeile, knopf); });
//
// The keyboard reaches the buttons too: the arrow keys choose a row, Tab moves
// into its buttons.
#pragma once

#include <QListView>
#include <QPersistentModelIndex>
#include <QRgb>
#include <QStyledItemDelegate>
#include <functional>
#include <optional>

#include "app/gemeinsam/liniensymbole.h"
#include "app/gemeinsam/zeilenzugang.h"

class QToolButton;

namespace erstellen_ui {

using Symbol = gemeinsam::Linie;

// A small drawing of the symbol in a colour.
QIcon symbolBild(Symbol symbol, QRgb farbe);

// One button of a row: its key for the action, its name (tooltip and accessible
// name), its drawing and whether it can be pressed.
struct Kartenknopf {
    QString schluessel;
    QString name;
    Symbol symbol = Symbol::sichern;
    QRgb farbe = 0;
    bool aktiv = true;
};

// What a row shows, top to bottom; the amount and the buttons stand to the right,
// or below the texts on a narrow list.
struct Karteninhalt {
    std::optional<QRgb> punkt;  // a small filled circle before the title
    QString titel;
    bool titelFett = false;  // bold, else semi-bold
    QString zweite;
    bool zweiteKlein = false;  // small grey type, else body text
    QString dritte;
    QRgb dritteFarbe = 0;
    bool dritteFett = false;
    QString betrag;  // large and bold; empty for none
    QList<Kartenknopf> knoepfe;
};

using Inhaltsgeber = std::function<std::optional<Karteninhalt>(int zeile)>;
using Knopfhandler = std::function<void(int zeile, const QString& schluessel)>;

class Kartenmaler : public QStyledItemDelegate {
    Q_OBJECT
public:
    Kartenmaler(Inhaltsgeber inhalt, Knopfhandler handler, QObject* eltern);

    // Below this width of a card's content the amount and buttons go under the texts.
    static constexpr int schmalAb = 330;
    // Rows with one button and no amount keep them beside the texts at any width.
    bool schmalMoeglich = true;
    void setzeSchmal(bool schmal) { schmal_ = schmal; }
    bool schmal() const { return schmal_; }
    // Room kept for this many buttons in every row, so that the amounts of rows
    // with fewer buttons stand in one column with the others.
    void setzeKnopfspalten(int anzahl) { knopfspalten_ = anzahl; }

    void paint(QPainter* maler, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* eltern, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    std::optional<Karteninhalt> inhalt(int zeile) const { return inhalt_(zeile); }
    // Where the row's buttons stand, and the i-th of them.
    QRect knopfFeld(const QRect& zeile, qsizetype anzahl) const;
    QRect knopfRechteck(const QRect& zeile, qsizetype anzahl, qsizetype i) const;
    void druecke(int zeile, const QString& schluessel) const { handler_(zeile, schluessel); }
    // Where a row's amount is painted (empty when it has none).
    QRect betragsFeld(const QStyleOptionViewItem& option, const Karteninhalt& inhalt) const;

private:
    Inhaltsgeber inhalt_;
    Knopfhandler handler_;
    bool schmal_ = false;
    int knopfspalten_ = 0;
};

class Kartenliste : public QListView, public gemeinsam::Zeilenquelle {
    Q_OBJECT
public:
    Kartenliste(const QString& name, QAbstractItemModel* modell, Inhaltsgeber inhalt,
                Knopfhandler handler, QWidget* eltern = nullptr);

    Kartenmaler* maler() const { return maler_; }
    // The real buttons of a row (it becomes the current row); tests and
    // assistive technology press these.
    QList<QToolButton*> knoepfe(int zeile);
    QToolButton* knopf(int zeile, const QString& name);

    QList<gemeinsam::Zeilenaktion> zeilenaktionen(int zeile) const override;
    void zeilenaktionAusloesen(int zeile, const QString& schluessel) override;

protected:
    void resizeEvent(QResizeEvent* ereignis) override;
    void currentChanged(const QModelIndex& aktuell, const QModelIndex& vorher) override;
    void keyPressEvent(QKeyEvent* ereignis) override;
    void leaveEvent(QEvent* ereignis) override;
    void rowsAboutToBeRemoved(const QModelIndex& eltern, int anfang, int ende) override;
    void reset() override;

private:
    void schwebt(const QModelIndex& index);
    void oeffne(const QModelIndex& index);
    void schliesseUngenutzte();

    Kartenmaler* maler_;
    QPersistentModelIndex schwebend_;
    QList<QPersistentModelIndex> offen_;
};

}  // namespace erstellen_ui
