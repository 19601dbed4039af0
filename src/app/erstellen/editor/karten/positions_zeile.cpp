#include "app/erstellen/editor/karten/positions_zeile.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "app/erstellen/editor/editor_felder.h"

namespace erstellen_ui {

namespace {

// A drop-down with a small label above, lined up with the text fields beside it.
QWidget* mitBeschriftung(QComboBox* box, const QString& text, QWidget* eltern) {
    auto* huelle = new QWidget(eltern);
    auto* spalte = new QVBoxLayout(huelle);
    spalte->setContentsMargins(0, 0, 0, 4);
    spalte->setSpacing(2);
    auto* label = new QLabel(text, huelle);
    label->setProperty("nebentext", true);
    label->setStyleSheet(QStringLiteral("font-size: 11px;"));
    label->setBuddy(box);
    box->setParent(huelle);
    box->setAccessibleName(text);
    spalte->addWidget(label);
    spalte->addWidget(box);
    return huelle;
}

}  // namespace

PositionsZeile::PositionsZeile(Zeile zeile, QWidget* eltern)
    : QWidget(eltern),
      zeile_(std::move(zeile)),
      bezeichnung_(new Textfeld(QStringLiteral("bezeichnung"),
                                QStringLiteral("Leistung / Artikel *"), true, this)),
      artikel_(new QPushButton(QStringLiteral("Aus Artikelstamm"), this)),
      entfernen_(new QPushButton(QStringLiteral("Position entfernen"), this)),
      menge_(new Textfeld(QStringLiteral("menge"), QStringLiteral("Menge"), false, this)),
      einheit_(new QComboBox),
      preis_(new Textfeld(QStringLiteral("preis"), QStringLiteral("Preis netto €"), false, this)),
      satz_(new QComboBox),
      oben_(new QHBoxLayout),
      unten_(new QHBoxLayout) {
    setObjectName(QStringLiteral("positionsZeile"));
    for (const Einheitwahl& e : einheiten)
        einheit_->addItem(QString::fromUtf16(e.text), QString::fromUtf16(e.code));
    for (const Satzwahl& s : saetze) satz_->addItem(QString::fromUtf16(s.text), s.bp);
    einheit_->setObjectName(QStringLiteral("einheit"));
    satz_->setObjectName(QStringLiteral("satz"));
    einheitFeld_ = mitBeschriftung(einheit_, QStringLiteral("Einheit"), this);
    satzFeld_ = mitBeschriftung(satz_, QStringLiteral("USt-Satz"), this);
    menge_->setFixedWidth(86);

    auto* spalte = new QVBoxLayout(this);
    // The layout must not pin the row to its one-row width; the row switches to
    // two rows when it gets less.
    spalte->setSizeConstraint(QLayout::SetNoConstraint);
    spalte->setContentsMargins(0, 0, 0, 0);
    spalte->setSpacing(4);
    spalte->addWidget(bezeichnung_);
    auto* knoepfe = new QHBoxLayout;
    for (QPushButton* k : {artikel_, entfernen_}) {
        // A secondary button like the others, not text that looks like a label.
        k->setProperty("textknopf", true);
        knoepfe->addWidget(k);
    }
    artikel_->setObjectName(QStringLiteral("ausArtikelstamm"));
    entfernen_->setObjectName(QStringLiteral("positionEntfernen"));
    knoepfe->addStretch(1);
    spalte->addLayout(knoepfe);
    oben_->setSpacing(8);
    unten_->setSpacing(8);
    spalte->addLayout(oben_);
    spalte->addLayout(unten_);
    ordne(true);

    connect(bezeichnung_, &Textfeld::textGeaendert, this, [this](const QString& t) {
        zeile_->bezeichnung = t;
        Q_EMIT geaendert();
    });
    connect(menge_, &Textfeld::textGeaendert, this, [this](const QString& t) {
        zeile_->menge = t;
        Q_EMIT geaendert();
    });
    connect(preis_, &Textfeld::textGeaendert, this, [this](const QString& t) {
        zeile_->preis = t;
        Q_EMIT geaendert();
    });
    connect(einheit_, &QComboBox::currentIndexChanged, this, [this](int) {
        // No choice means the piece.
        const QString code = einheit_->currentData().toString();
        zeile_->einheit = code.isEmpty() ? QStringLiteral("C62") : code;
        Q_EMIT geaendert();
    });
    connect(satz_, &QComboBox::currentIndexChanged, this, [this](int) {
        const QVariant bp = satz_->currentData();
        zeile_->satzBp = bp.isValid() ? bp.toInt() : 1900;
        Q_EMIT geaendert();
    });
    // Reading order: the drop-downs were placed in their frames after the price.
    setTabOrder(menge_->eingabe(), einheit_);
    setTabOrder(einheit_, preis_->eingabe());
    setTabOrder(preis_->eingabe(), satz_);
    connect(artikel_, &QPushButton::clicked, this, &PositionsZeile::artikelGewuenscht);
    connect(entfernen_, &QPushButton::clicked, this, &PositionsZeile::entfernenGewuenscht);
    aktualisieren(false, false, true);
}

void PositionsZeile::aktualisieren(bool beschaeftigt, bool entfernbar, bool mitSatz) {
    bezeichnung_->setzeText(zeile_->bezeichnung);
    menge_->setzeText(zeile_->menge);
    preis_->setzeText(zeile_->preis);
    waehleDaten(einheit_, zeile_->einheit, zeile_->einheit);
    waehleDaten(satz_, zeile_->satzBp,
                QStringLiteral("%1 %").arg(QString::number(zeile_->satzBp / 100.0, 'g', 4)
                                               .replace(QLatin1Char('.'), QLatin1Char(','))));
    artikel_->setEnabled(!beschaeftigt);
    zeige(entfernen_, entfernbar);
    zeige(satzFeld_, mitSatz);
}

QSize PositionsZeile::minimumSizeHint() const {
    const QSize voll = QWidget::minimumSizeHint();
    const int zweireihig = 86 + 8 + einheitFeld_->minimumSizeHint().width();
    return {std::min(voll.width(), std::max(zweireihig, 200)), voll.height()};
}

void PositionsZeile::setzeNummer(int nummer) {
    if (nummer == nummer_) return;
    nummer_ = nummer;
    const QString zusatz = QStringLiteral(" (Position %1)").arg(nummer);
    bezeichnung_->eingabe()->setAccessibleName(QStringLiteral("Leistung / Artikel *") + zusatz);
    menge_->eingabe()->setAccessibleName(QStringLiteral("Menge") + zusatz);
    preis_->eingabe()->setAccessibleName(QStringLiteral("Preis netto €") + zusatz);
    einheit_->setAccessibleName(QStringLiteral("Einheit") + zusatz);
    satz_->setAccessibleName(QStringLiteral("USt-Satz") + zusatz);
    artikel_->setAccessibleName(QStringLiteral("Aus Artikelstamm") + zusatz);
    entfernen_->setAccessibleName(QStringLiteral("Position entfernen") + zusatz);
}

void PositionsZeile::resizeEvent(QResizeEvent* ereignis) {
    QWidget::resizeEvent(ereignis);
    const bool einreihig = ereignis->size().width() >= einreihigAb;
    if (einreihig != einreihig_) ordne(einreihig);
}

void PositionsZeile::ordne(bool einreihig) {
    einreihig_ = einreihig;
    // The same widgets move between the two rows; none is made anew, so focus
    // and typed text stay.
    for (QWidget* w :
         {static_cast<QWidget*>(menge_), einheitFeld_, static_cast<QWidget*>(preis_), satzFeld_}) {
        oben_->removeWidget(w);
        unten_->removeWidget(w);
    }
    while (QLayoutItem* rest = oben_->takeAt(0)) delete rest;
    while (QLayoutItem* rest = unten_->takeAt(0)) delete rest;
    oben_->addWidget(menge_);
    oben_->addWidget(einheitFeld_);
    QHBoxLayout* zweite = einreihig ? oben_ : unten_;
    zweite->addWidget(preis_, 1);
    zweite->addWidget(satzFeld_);
    if (!einreihig) oben_->addStretch(1);
}

}  // namespace erstellen_ui
