#include "app/erstellen/offen/mahn_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/erstellen/offen/offen_zustand.h"
#include "app/gemeinsam/farben.h"

namespace erstellen_ui {

MahnDialog::MahnDialog(const mahnung::OffenerPosten& posten, QWidget* eltern)
    : QDialog(eltern), wahl_(new QButtonGroup(this)), pauschale_(new QCheckBox(this)) {
    setObjectName(QStringLiteral("mahnDialog"));
    setWindowTitle(mahnTitel(posten));
    setMinimumWidth(380);
    auto* titel = new QLabel(mahnTitel(posten), this);
    titel->setProperty("dialogtitel", true);
    titel->setWordWrap(true);
    auto* unterzeile = new QLabel(mahnUnterzeile(posten), this);
    unterzeile->setProperty("nebentext", true);
    unterzeile->setWordWrap(true);

    auto* spalte = new QVBoxLayout(this);
    spalte->setSpacing(10);
    spalte->addWidget(titel);
    spalte->addWidget(unterzeile);
    spalte->addSpacing(4);

    // The chosen row shows a filled green mark, the others an empty grey ring.
    const QString stil =
        QStringLiteral(
            "QRadioButton { padding: 6px 4px; spacing: 10px; }"
            "QRadioButton::indicator { width: 14px; height: 14px; border-radius: 9px; }"
            "QRadioButton::indicator:unchecked { border: 2px solid %1; background: %3; }"
            "QRadioButton::indicator:checked { border: 2px solid %2; background: qradialgradient("
            "cx:0.5, cy:0.5, radius:0.5, fx:0.5, fy:0.5, stop:0 %2, stop:0.55 %2, stop:0.6 %3, "
            "stop:1 %3); }"
            "QRadioButton:focus { color: %4; }")
            .arg(farben::css(farben::nebentext), farben::css(farben::akzent),
                 farben::css(farben::flaeche), farben::css(farben::akzentDunkel));
    const QList<mahnung::Mahnstufe> stufen = mahnWahl();
    for (mahnung::Mahnstufe s : stufen) {
        auto* zeile = new QRadioButton(stufenLabel(s), this);
        zeile->setStyleSheet(stil);
        wahl_->addButton(zeile, int(s));
        spalte->addWidget(zeile);
    }
    waehle(startStufe(posten));

    pauschale_->setText(QStringLiteral("40-€-Pauschale ansetzen (nur gegenüber Firmen)"));
    pauschale_->setChecked(false);
    spalte->addSpacing(4);
    spalte->addWidget(pauschale_);

    auto* knoepfe = new QDialogButtonBox(this);
    knoepfe->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    QPushButton* erzeugen =
        knoepfe->addButton(QStringLiteral("Text erzeugen"), QDialogButtonBox::AcceptRole);
    erzeugen->setDefault(true);
    connect(knoepfe, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(knoepfe, &QDialogButtonBox::rejected, this, &QDialog::reject);
    spalte->addSpacing(6);
    spalte->addWidget(knoepfe);
}

mahnung::Mahnstufe MahnDialog::stufe() const { return mahnung::Mahnstufe(wahl_->checkedId()); }

void MahnDialog::waehle(mahnung::Mahnstufe stufe) {
    if (QAbstractButton* k = wahl_->button(int(stufe))) k->setChecked(true);
}

bool MahnDialog::pauschale() const { return pauschale_->isChecked(); }

}  // namespace erstellen_ui
