// One tappable row of the validation tab's lists (the batch list and the mailbox
// finds): a coloured dot, a name on one line, a grey line below it, an optional
// text on the right in the dot's colour, and a chevron. Both lines end in "…"
// when the width runs out; the row names itself with both lines.
#pragma once

#include <QAbstractButton>
#include <QRgb>

namespace pruef_ui {

class Ampelzeile : public QAbstractButton {
    Q_OBJECT
public:
    Ampelzeile(QRgb farbe, const QString& name, const QString& zeile,
               const QString& rechts = QString(), QWidget* eltern = nullptr);

    QString name() const { return name_; }
    QString zeile() const { return zeile_; }
    QString rechts() const { return rechts_; }
    // The name in semi-bold (the mailbox finds).
    void setzeNameHalbfett(bool halbfett);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* ereignis) override;

private:
    QRgb farbe_;
    QString name_;
    QString zeile_;
    QString rechts_;
    bool halbfett_ = false;
};

}  // namespace pruef_ui
