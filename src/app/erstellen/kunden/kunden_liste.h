// The customer list: a view over KundenModell whose delegate paints each customer
// as a card (number badge, name, detail line, short code at the right). Choosing
// a card, by click or with Enter or Space on the current one, asks for its short
// code dialog.
#pragma once

#include <QListView>
#include <QStyledItemDelegate>

namespace erstellen_ui {

class KundenModell;

class KundenDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* maler, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class KundenListe : public QListView {
    Q_OBJECT
public:
    explicit KundenListe(KundenModell* modell, QWidget* eltern = nullptr);

Q_SIGNALS:
    // The customer number of the chosen card. Connect it queued: the dialog it
    // opens changes the model under the view.
    void gewaehlt(const QString& kundennummer);

protected:
    void keyPressEvent(QKeyEvent* ereignis) override;
};

}  // namespace erstellen_ui
