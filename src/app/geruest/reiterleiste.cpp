#include "app/geruest/reiterleiste.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>

#include "app/gemeinsam/kurzmeldung.h"
#include "app/geruest/seitenfabrik.h"

namespace geruest {

Reiterleiste::Reiterleiste(QWidget* eltern) : QWidget(eltern), gruppe_(new QButtonGroup(this)) {
    setObjectName(QStringLiteral("reiterleiste"));
    setAccessibleName(QStringLiteral("Bereiche"));
    setProperty(gemeinsam::Kurzmeldung::leisteUnten, true);
    setAttribute(Qt::WA_StyledBackground);
    gruppe_->setExclusive(true);
    auto* reihe = new QHBoxLayout(this);
    reihe->setContentsMargins(4, 4, 4, 6);
    reihe->setSpacing(0);
    for (int i = 0; i < reiterAnzahl; ++i) {
        auto* k = new QToolButton(this);
        const QString text = reiterBeschriftung(i);
        k->setText(text);
        k->setAccessibleName(text);
        k->setToolTip(QStringLiteral("%1 (Strg+%2)").arg(text).arg(i + 1));
        k->setIcon(reitersymbol(i));
        k->setIconSize(QSize(24, 24));
        k->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        k->setCheckable(true);
        k->setAutoRaise(true);
        k->setFocusPolicy(Qt::StrongFocus);
        k->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        k->setProperty("reiter", true);
        k->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)));
        gruppe_->addButton(k, i);
        reihe->addWidget(k);
        setzeSchrift(k, false);
    }
    markiere(0);
    connect(gruppe_, &QButtonGroup::idToggled, this, [this](int id, bool an) {
        setzeSchrift(knopf(id), an);
        if (an) Q_EMIT gewaehlt(id);
    });
}

int Reiterleiste::gewaehlterIndex() const { return gruppe_->checkedId(); }

void Reiterleiste::markiere(int index) {
    QToolButton* k = knopf(index);
    if (!k || k->isChecked()) return;
    const QSignalBlocker still(gruppe_);
    for (int i = 0; i < reiterAnzahl; ++i) setzeSchrift(knopf(i), i == index);
    k->setChecked(true);
}

QToolButton* Reiterleiste::knopf(int index) const {
    return qobject_cast<QToolButton*>(gruppe_->button(index));
}

void Reiterleiste::setzeSchrift(QToolButton* k, bool gewaehlt) {
    // 11 device-independent pixels: the five labels still fit side by side in the
    // narrowest window.
    QFont f = k->font();
    f.setPixelSize(11);
    f.setWeight(gewaehlt ? QFont::Bold : QFont::Medium);
    k->setFont(f);
}

}  // namespace geruest
