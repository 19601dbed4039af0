#include "app/geruest/platzhalterseite.h"

#include <QLabel>
#include <QVBoxLayout>

namespace geruest {

Platzhalterseite::Platzhalterseite(const QString& titel, const QString& text, QWidget* eltern)
    : QWidget(eltern) {
    setAccessibleName(titel);
    auto* kopf = new QLabel(titel, this);
    kopf->setProperty("seitentitel", true);
    auto* zeile = new QLabel(text, this);
    zeile->setProperty("nebentext", true);
    zeile->setWordWrap(true);
    auto* spalte = new QVBoxLayout(this);
    spalte->setContentsMargins(24, 20, 24, 20);
    spalte->setSpacing(8);
    spalte->addWidget(kopf);
    spalte->addWidget(zeile);
    spalte->addStretch(1);
}

}  // namespace geruest
