// A layout that places its items in a row and wraps to the next row when the
// width runs out (choice chips). Height follows the width.
#pragma once

#include <QLayout>
#include <QList>

namespace gemeinsam {

class FlussLayout : public QLayout {
public:
    explicit FlussLayout(QWidget* eltern = nullptr, int abstandWaagrecht = 8,
                         int abstandSenkrecht = 8);
    ~FlussLayout() override;

    void addItem(QLayoutItem* element) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int breite) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rechteck) override;

private:
    // Places (or with `nurMessen` only measures) the items; answers the height used.
    int ordne(const QRect& rechteck, bool nurMessen) const;

    QList<QLayoutItem*> elemente_;
    int waagrecht_;
    int senkrecht_;
};

}  // namespace gemeinsam
