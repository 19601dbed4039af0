#include "app/geruest/geruest.h"

#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/erstellen/daten/speicherregister.h"
#include "app/geruest/reiterleiste.h"

namespace geruest {

Geruest::Geruest(Seitenfabrik fabrik, QWidget* eltern)
    : QWidget(eltern),
      fabrik_(std::move(fabrik)),
      stapel_(new QStackedWidget(this)),
      leiste_(new Reiterleiste(this)) {
    setObjectName(QStringLiteral("geruest"));
    for (int i = 0; i < reiterAnzahl; ++i) {
        leer_.at(std::size_t(i)) = new QWidget(stapel_);
        stapel_->addWidget(leer_.at(std::size_t(i)));
    }
    auto* spalte = new QVBoxLayout(this);
    spalte->setContentsMargins(0, 0, 0, 0);
    spalte->setSpacing(0);
    spalte->addWidget(stapel_, 1);
    spalte->addWidget(leiste_);
    connect(leiste_, &Reiterleiste::gewaehlt, this, &Geruest::waehle);
    connect(&erstellen_ui::datenstand(), &erstellen_ui::Datenstand::geaendert, this,
            &Geruest::bestandGetauscht);
    fuelle(0);
    stapel_->setCurrentIndex(0);
}

void Geruest::waehle(int index) {
    if (index < 0 || index >= reiterAnzahl) return;
    index_ = index;
    leiste_->markiere(index);
    // Pages that exist hear the change before the chosen page is made.
    melder_.setzeWert(index);
    fuelle(index);
    stapel_->setCurrentIndex(index);
}

QWidget* Geruest::seite(int index) const {
    if (index < 0 || index >= reiterAnzahl) return nullptr;
    return seiten_.at(std::size_t(index)).data();
}

void Geruest::fuelle(int index) {
    QPointer<QWidget>& platz = seiten_.at(std::size_t(index));
    if (platz) return;
    QWidget* neu = fabrik_.mache(index, melder_);
    if (!neu) return;
    platz = neu;
    QWidget* vorher = stapel_->widget(index);
    stapel_->insertWidget(index, neu);
    stapel_->removeWidget(vorher);
    if (vorher != leer_.at(std::size_t(index))) vorher->deleteLater();
}

void Geruest::bestandGetauscht() {
    for (int i = 1; i < reiterAnzahl; ++i) {
        QPointer<QWidget>& platz = seiten_.at(std::size_t(i));
        if (!platz) continue;
        if (i == index_) {
            // The page on screen stays with what the user entered and opens the
            // restored stores anew.
            if (auto* leser = dynamic_cast<Bestandsleser*>(platz.data())) leser->bestandNeuLesen();
            continue;
        }
        QWidget* alt = platz.data();
        platz = nullptr;
        // It must hear nothing more; deleteLater, since the restore may still be
        // running in a slot of a page and hidden pages may own running watchers.
        QObject::disconnect(&melder_, nullptr, alt, nullptr);
        stapel_->insertWidget(i, leer_.at(std::size_t(i)));
        stapel_->removeWidget(alt);
        alt->hide();
        alt->deleteLater();
    }
    stapel_->setCurrentIndex(index_);
}

}  // namespace geruest
