// The list of open items: a view over OffenePostenModell whose delegate paints
// each row (number and customer, amount and due date, the stage in its colour,
// the letter and tick icons at the right). Thousands of items cost no widgets:
// only the current row carries real buttons, so the keyboard and assistive
// technology reach its actions; a click on the painted icons of any other row
// acts as well.
#pragma once

#include <QListView>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

#include "app/gemeinsam/zeilenzugang.h"

class QToolButton;

namespace erstellen_ui {

class OffenePostenModell;

// Geometry shared by painting and by the buttons of the current row.
struct Postenmasse {
    static constexpr int knopf = 36;  // side of an icon button
    static constexpr int rand = 12;   // inner margin of a row
    // The rectangles of the letter and the tick button within a row.
    static QRect briefFeld(const QRect& zeile);
    static QRect hakenFeld(const QRect& zeile);
};

class PostenDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit PostenDelegate(QObject* eltern = nullptr);

    void paint(QPainter* maler, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The row's real buttons, as the current row's editor.
    QWidget* createEditor(QWidget* eltern, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    void setEditorData(QWidget*, const QModelIndex&) const override {}
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}

    // The row whose buttons are real widgets; its icons are not painted twice.
    void setzeKnopfzeile(const QPersistentModelIndex& index) { knopfzeile_ = index; }

Q_SIGNALS:
    // The invoice number of the row whose button was pressed.
    void mahnenGewuenscht(const QString& nummer);
    void bezahltGewuenscht(const QString& nummer);

private:
    QPersistentModelIndex knopfzeile_;
};

class PostenListe : public QListView, public gemeinsam::Zeilenquelle {
    Q_OBJECT
public:
    explicit PostenListe(OffenePostenModell* modell, QWidget* eltern = nullptr);

    // The buttons of a row while it is the current one (none for other rows).
    QToolButton* mahnKnopf(int zeile) const;
    QToolButton* bezahltKnopf(int zeile) const;

    QList<gemeinsam::Zeilenaktion> zeilenaktionen(int zeile) const override;
    void zeilenaktionAusloesen(int zeile, const QString& schluessel) override;

Q_SIGNALS:
    // Connect these queued: acting on them changes the model under the view.
    void mahnenGewuenscht(const QString& nummer);
    void bezahltGewuenscht(const QString& nummer);

protected:
    void currentChanged(const QModelIndex& aktuell, const QModelIndex& vorher) override;
    // A click on a painted icon acts without making its row current first.
    void mousePressEvent(QMouseEvent* ereignis) override;
    void mouseReleaseEvent(QMouseEvent* ereignis) override;
    // The row's buttons follow the width the rows are painted at, also when the
    // scroll bar came or went while the list was hidden.
    void resizeEvent(QResizeEvent* ereignis) override;

private:
    enum class Symbol { keins, brief, haken };
    Symbol symbolBei(const QPoint& punkt, QModelIndex* index) const;
    void knoepfeAuf(const QModelIndex& index);
    void ersteZeileWaehlen();
    QToolButton* knopf(int zeile, const QString& name) const;

    PostenDelegate* delegate_;
    QPersistentModelIndex offen_;
    QPersistentModelIndex gedrueckt_;
    Symbol gedruecktesSymbol_ = Symbol::keins;
};

}  // namespace erstellen_ui
