#include "app/gemeinsam/segmente.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>
#include <QVariant>

namespace gemeinsam {

Segmente::Segmente(const QString& name, QWidget* eltern)
    : QWidget(eltern), gruppe_(new QButtonGroup(this)), reihe_(new QHBoxLayout(this)) {
    setAccessibleName(name);
    gruppe_->setExclusive(true);
    reihe_->setContentsMargins(0, 0, 0, 0);
    reihe_->setSpacing(0);
    reihe_->addStretch(1);
    connect(gruppe_, &QButtonGroup::idToggled, this, [this](int id, bool an) {
        if (an) Q_EMIT gewaehltGeaendert(id);
    });
}

int Segmente::fuegeHinzu(const QString& text) {
    const int index = anzahl();
    auto* knopf = new QToolButton(this);
    knopf->setText(text);
    knopf->setAccessibleName(text);
    knopf->setCheckable(true);
    knopf->setFocusPolicy(Qt::StrongFocus);
    knopf->setToolButtonStyle(Qt::ToolButtonTextOnly);
    knopf->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    gruppe_->addButton(knopf, index);
    reihe_->insertWidget(index, knopf);
    if (index == 0) {
        const QSignalBlocker still(gruppe_);
        knopf->setChecked(true);
    }
    aktualisiereFormen();
    return index;
}

int Segmente::anzahl() const { return int(gruppe_->buttons().size()); }

int Segmente::gewaehlt() const { return gruppe_->checkedId(); }

void Segmente::waehle(int index) {
    if (QAbstractButton* k = gruppe_->button(index)) k->setChecked(true);
}

QToolButton* Segmente::knopf(int index) const {
    return qobject_cast<QToolButton*>(gruppe_->button(index));
}

void Segmente::aktualisiereFormen() {
    // The style sheet rounds only the outer corners: first, middle, last.
    const int n = anzahl();
    for (int i = 0; i < n; ++i) {
        const char* form = n == 1 ? "einzeln" : i == 0 ? "anfang" : i == n - 1 ? "ende" : "mitte";
        QToolButton* k = knopf(i);
        k->setProperty("segment", QString::fromLatin1(form));
        k->style()->unpolish(k);
        k->style()->polish(k);
    }
}

}  // namespace gemeinsam
