#include "app/gemeinsam/gekuerzter_text.h"

#include <QEvent>
#include <QFontMetrics>

namespace gemeinsam {

GekuerzterText::GekuerzterText(const QString& text, QWidget* eltern) : QLabel(eltern) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setzeText(text);
}

void GekuerzterText::setzeText(const QString& text) {
    // Line breaks would make a second line; the label is one line by design.
    voll_ = QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
    setAccessibleName(voll_);
    kuerze();
    updateGeometry();
}

QSize GekuerzterText::minimumSizeHint() const {
    const QFontMetrics m(font());
    return {m.horizontalAdvance(QStringLiteral("…")) + 4, m.height()};
}

QSize GekuerzterText::sizeHint() const {
    const QFontMetrics m(font());
    return {m.horizontalAdvance(voll_) + 4, m.height()};
}

void GekuerzterText::resizeEvent(QResizeEvent* ereignis) {
    QLabel::resizeEvent(ereignis);
    kuerze();
}

void GekuerzterText::changeEvent(QEvent* ereignis) {
    QLabel::changeEvent(ereignis);
    if (ereignis->type() == QEvent::FontChange) kuerze();
}

void GekuerzterText::kuerze() {
    const QFontMetrics m(font());
    const QString gezeigt =
        m.elidedText(voll_, Qt::ElideRight, std::max(0, contentsRect().width()));
    QLabel::setText(gezeigt);
    setToolTip(gezeigt == voll_ ? QString() : voll_);
}

}  // namespace gemeinsam
