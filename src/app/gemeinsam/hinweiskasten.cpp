#include "app/gemeinsam/hinweiskasten.h"

#include <QHBoxLayout>
#include <QLabel>

#include "app/gemeinsam/farben.h"

namespace gemeinsam {

Hinweiskasten::Hinweiskasten(const QString& text, QWidget* eltern)
    : QFrame(eltern), beschriftung_(new QLabel(this)) {
    setObjectName(QStringLiteral("hinweiskasten"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#hinweiskasten { background: %1; border: 1px solid %2;"
                                 " border-radius: 6px; }"
                                 "#hinweiskasten QLabel { color: %3; font-size: 12px; }")
                      .arg(farben::css(farben::hinweisGrund), farben::css(farben::hinweisRand),
                           farben::css(farben::hinweisText)));
    beschriftung_->setWordWrap(true);
    beschriftung_->setTextFormat(Qt::PlainText);
    auto* zeile = new QHBoxLayout(this);
    zeile->setContentsMargins(12, 10, 12, 10);
    zeile->addWidget(beschriftung_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    setzeText(text);
}

void Hinweiskasten::setzeText(const QString& text) {
    beschriftung_->setText(text);
    setAccessibleName(text);
}

QString Hinweiskasten::text() const { return beschriftung_->text(); }

}  // namespace gemeinsam
