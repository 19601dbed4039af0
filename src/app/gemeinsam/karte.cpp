#include "app/gemeinsam/karte.h"

#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace gemeinsam {

namespace {

// The collapsed row: its text (a company's name may be long) ends in "…" when the
// card is narrow, so it never sets the card's width; the full text stays the
// tooltip and the accessible name.
class Kartenzeile : public QToolButton {
public:
    explicit Kartenzeile(QWidget* eltern) : QToolButton(eltern) {}

    void setzeText(const QString& text) {
        voll_ = text;
        setAccessibleName(text);
        kuerze();
    }

    // It would like the whole text, but makes do with little.
    QSize sizeHint() const override {
        QSize s = QToolButton::sizeHint();
        s.rwidth() +=
            fontMetrics().horizontalAdvance(voll_) - fontMetrics().horizontalAdvance(text());
        return s;
    }
    QSize minimumSizeHint() const override {
        QSize s = QToolButton::minimumSizeHint();
        s.setWidth(std::min(s.width(), schmal));
        return s;
    }

protected:
    void resizeEvent(QResizeEvent* ereignis) override {
        QToolButton::resizeEvent(ereignis);
        kuerze();
    }

private:
    static constexpr int schmal = 120;

    void kuerze() {
        // Room for the text: the width less the arrow and the button's margins.
        const int rand = iconSize().width() + 28;
        const QString text =
            fontMetrics().elidedText(voll_, Qt::ElideRight, std::max(0, width() - rand));
        if (text != this->text()) setText(text);
        setToolTip(text == voll_ ? QStringLiteral("Aufklappen")
                                 : voll_ + QStringLiteral(" – Aufklappen"));
    }

    QString voll_;
};

}  // namespace

Karte::Karte(const QString& titel, QWidget* eltern)
    : QFrame(eltern),
      kopf_(new QLabel(this)),
      koerper_(new QWidget(this)),
      inhalt_(new QVBoxLayout(koerper_)),
      zeile_(new Kartenzeile(this)) {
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
    static_cast<Kartenzeile*>(zeile_)->setzeText(text);
}

}  // namespace gemeinsam
