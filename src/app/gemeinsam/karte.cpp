#include "app/gemeinsam/karte.h"

#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace gemeinsam {

Karte::Karte(const QString& titel, QWidget* eltern)
    : QFrame(eltern),
      kopf_(new QLabel(this)),
      koerper_(new QWidget(this)),
      inhalt_(new QVBoxLayout(koerper_)),
      zeile_(new QToolButton(this)) {
    // The look comes from the application style sheet (class "karte").
    setProperty("karte", true);
    setAttribute(Qt::WA_StyledBackground);
    setAccessibleDescription(QStringLiteral("Karte"));
    kopf_->setProperty("kartentitel", true);
    inhalt_->setContentsMargins(0, 0, 0, 0);
    inhalt_->setSpacing(8);

    zeile_->setProperty("kartenzeile", true);
    zeile_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    zeile_->setArrowType(Qt::DownArrow);
    zeile_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    zeile_->setAutoRaise(true);
    connect(zeile_, &QToolButton::clicked, this, &Karte::aufklappenGewuenscht);

    auto* spalte = new QVBoxLayout(this);
    spalte->setContentsMargins(16, 12, 16, 14);
    spalte->setSpacing(10);
    spalte->addWidget(kopf_);
    spalte->addWidget(zeile_);
    spalte->addWidget(koerper_);
    setzeTitel(titel);
    setzeEingeklappt(false);
}

void Karte::setzeTitel(const QString& titel) {
    titel_ = titel;
    kopf_->setText(titel.toUpper());
    setAccessibleName(titel);
    aktualisiereZeile();
}

void Karte::setzeEingeklappt(bool eingeklappt, const QString& zusammenfassung) {
    eingeklappt_ = eingeklappt;
    zusammenfassung_ = zusammenfassung;
    kopf_->setVisible(!eingeklappt);
    koerper_->setVisible(!eingeklappt);
    zeile_->setVisible(eingeklappt);
    aktualisiereZeile();
}

void Karte::aktualisiereZeile() {
    const QString text =
        zusammenfassung_.isEmpty() ? titel_ : titel_ + QStringLiteral(" · ") + zusammenfassung_;
    zeile_->setText(text);
    zeile_->setAccessibleName(text);
    zeile_->setToolTip(QStringLiteral("Aufklappen"));
}

}  // namespace gemeinsam
