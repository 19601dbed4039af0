// A one-line label that ends its text with "…" when the width runs out. The full
// text stays available as tooltip and accessible name.
#pragma once

#include <QLabel>

namespace gemeinsam {

class GekuerzterText : public QLabel {
    Q_OBJECT
public:
    explicit GekuerzterText(const QString& text = QString(), QWidget* eltern = nullptr);

    void setzeText(const QString& text);
    // Hides QLabel::setText, so the text is always shortened.
    void setText(const QString& text) { setzeText(text); }
    QString vollerText() const { return voll_; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* ereignis) override;
    void changeEvent(QEvent* ereignis) override;

private:
    void kuerze();
    QString voll_;
};

}  // namespace gemeinsam
