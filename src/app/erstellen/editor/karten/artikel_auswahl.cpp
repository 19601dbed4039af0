#include "app/erstellen/editor/karten/artikel_auswahl.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "app/erstellen/editor/editor_felder.h"
#include "app/erstellen/editor/editor_zustand.h"
#include "app/gemeinsam/farben.h"

namespace erstellen_ui {

namespace {

constexpr int unterzeileRolle = Qt::UserRole + 1;

// Paints an article as its description in semi-bold over the price and rate in
// small grey type; the item's display text stays the plain description.
class ArtikelDelegat : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* maler, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        o.text.clear();
        QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &o, maler, o.widget);
        const QRect r = option.rect.adjusted(12, 6, -12, -6);
        QFont fett = option.font;
        fett.setWeight(QFont::DemiBold);
        const QFontMetrics fettMass(fett);
        const bool gewaehlt = option.state & QStyle::State_Selected;
        maler->save();
        maler->setFont(fett);
        maler->setPen(option.palette.color(gewaehlt ? QPalette::HighlightedText : QPalette::Text));
        maler->drawText(
            r.left(), r.top() + fettMass.ascent(),
            fettMass.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, r.width()));
        QFont klein = option.font;
        klein.setPointSizeF(option.font.pointSizeF() * 0.85);
        const QFontMetrics kleinMass(klein);
        maler->setFont(klein);
        maler->setPen(gewaehlt ? option.palette.color(QPalette::HighlightedText)
                               : farben::farbe(farben::nebentext));
        maler->drawText(r.left(), r.top() + fettMass.height() + 2 + kleinMass.ascent(),
                        index.data(unterzeileRolle).toString());
        maler->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        QFont klein = option.font;
        klein.setPointSizeF(option.font.pointSizeF() * 0.85);
        return {240, QFontMetrics(option.font).height() + QFontMetrics(klein).height() + 16};
    }
};

QIcon gruenesPlus() {
    QPixmap bild(16, 16);
    bild.fill(Qt::transparent);
    QPainter maler(&bild);
    maler.setRenderHint(QPainter::Antialiasing);
    maler.setPen(QPen(farben::farbe(farben::akzent), 2.4, Qt::SolidLine, Qt::RoundCap));
    maler.drawLine(QPointF(8, 2.5), QPointF(8, 13.5));
    maler.drawLine(QPointF(2.5, 8), QPointF(13.5, 8));
    return QIcon(bild);
}

}  // namespace

ArtikelAuswahl::ArtikelAuswahl(const QList<artikel::Artikel>& liste, QWidget* eltern)
    : QDialog(eltern),
      liste_(new QListWidget(this)),
      vorlage_(new QPushButton(gruenesPlus(),
                               QStringLiteral("Diese Position als Vorlage speichern"), this)) {
    setWindowTitle(QStringLiteral("Artikel oder Leistung"));
    setObjectName(QStringLiteral("artikelAuswahl"));
    resize(420, 460);
    auto* spalte = new QVBoxLayout(this);
    auto* titel = new QLabel(QStringLiteral("Artikel oder Leistung"), this);
    titel->setProperty("seitentitel", true);
    spalte->addWidget(titel);
    if (liste.isEmpty()) {
        QLabel* leer = grauerText(QStringLiteral("Noch nichts gespeichert. Erfasse die Position "
                                                 "und lege sie unten als Vorlage an."),
                                  this);
        leer->setObjectName(QStringLiteral("artikelLeer"));
        spalte->addWidget(leer);
    }
    liste_->setObjectName(QStringLiteral("artikelListe"));
    liste_->setAccessibleName(QStringLiteral("Artikel"));
    liste_->setItemDelegate(new ArtikelDelegat(liste_));
    liste_->setFrameShape(QFrame::NoFrame);
    for (const artikel::Artikel& a : liste) {
        auto* eintrag = new QListWidgetItem(a.bezeichnung, liste_);
        eintrag->setData(unterzeileRolle, artikelUnterzeile(a));
        eintrag->setData(Qt::AccessibleTextRole,
                         a.bezeichnung + QStringLiteral(", ") + artikelUnterzeile(a));
        eintrag->setToolTip(a.bezeichnung);
    }
    liste_->setVisible(!liste.isEmpty());
    spalte->addWidget(liste_, 1);
    if (liste.isEmpty()) spalte->addStretch(1);
    auto* trenner = new QFrame(this);
    trenner->setFrameShape(QFrame::HLine);
    trenner->setStyleSheet(QStringLiteral("color: %1;").arg(farben::css(farben::rand)));
    spalte->addWidget(trenner);
    vorlage_->setObjectName(QStringLiteral("alsVorlage"));
    vorlage_->setFlat(true);
    vorlage_->setStyleSheet(QStringLiteral("text-align: left; padding: 6px;"));
    spalte->addWidget(vorlage_);

    // A click, a double click or Enter on an article chooses it.
    connect(liste_, &QListWidget::itemActivated, this, [this](QListWidgetItem* eintrag) {
        gewaehlt_ = liste_->row(eintrag);
        accept();
    });
    connect(liste_, &QListWidget::itemClicked, this, [this](QListWidgetItem* eintrag) {
        gewaehlt_ = liste_->row(eintrag);
        accept();
    });
    connect(vorlage_, &QPushButton::clicked, this, [this] {
        alsVorlage_ = true;
        accept();
    });
    if (!liste.isEmpty()) liste_->setCurrentRow(0);
}

}  // namespace erstellen_ui
