#include "app/erstellen/editor/karten/datum_zeile.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/erstellen/editor/editor_zustand.h"
#include "plattform/uhr.h"

namespace erstellen_ui {

DatumZeile::DatumZeile(const QString& beschriftung, QWidget* eltern)
    : QWidget(eltern),
      beschriftung_(beschriftung),
      label_(new QLabel(beschriftung, this)),
      knopf_(new QPushButton(this)) {
    auto* reihe = new QHBoxLayout(this);
    reihe->setContentsMargins(0, 0, 0, 0);
    QFont f = label_->font();
    f.setPointSizeF(10);
    label_->setFont(f);
    label_->setBuddy(knopf_);
    knopf_->setFlat(true);
    knopf_->setProperty("textknopf", true);
    reihe->addWidget(label_);
    reihe->addStretch(1);
    reihe->addWidget(knopf_);
    connect(knopf_, &QPushButton::clicked, this, &DatumZeile::oeffne);
    setzeDatum(std::nullopt);
}

void DatumZeile::setzeDatum(const std::optional<QDate>& datum) {
    datum_ = datum;
    knopf_->setText(datumKnopfText(datum));
    knopf_->setAccessibleName(beschriftung_ + QStringLiteral(": ") + datumKnopfText(datum));
}

QDialog* DatumZeile::baueAuswahl(const QString& titel, const std::optional<QDate>& datum,
                                 const QDate& heute, QWidget* eltern) {
    auto* dialog = new QDialog(eltern);
    dialog->setWindowTitle(titel);
    auto* spalte = new QVBoxLayout(dialog);
    auto* kalender = new QCalendarWidget(dialog);
    kalender->setObjectName(QStringLiteral("kalender"));
    kalender->setAccessibleName(titel);
    const Datumsbereich bereich = datumsbereich(heute);
    kalender->setMinimumDate(bereich.von);
    kalender->setMaximumDate(bereich.bis);
    // A date outside the range (from an old draft) starts the picker at its nearest end.
    const QDate start = datum && datum->isValid() ? *datum : heute;
    kalender->setSelectedDate(std::clamp(start, bereich.von, bereich.bis));
    spalte->addWidget(kalender);
    // The toolkit's own wording: only en_US is declared for built-in dialogs.
    auto* knoepfe = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    spalte->addWidget(knoepfe);
    connect(knoepfe, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(knoepfe, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    connect(kalender, &QCalendarWidget::activated, dialog, &QDialog::accept);
    return dialog;
}

void DatumZeile::oeffne() {
    QPointer<DatumZeile> selbst(this);
    QDialog* dialog = baueAuswahl(beschriftung_, datum_, plattform::uhr().heute(), this);
    const int antwort = dialog->exec();
    const QDate gewaehltesDatum =
        dialog->findChild<QCalendarWidget*>(QStringLiteral("kalender"))->selectedDate();
    delete dialog;
    if (!selbst || antwort != QDialog::Accepted) return;
    Q_EMIT gewaehlt(gewaehltesDatum);
}

}  // namespace erstellen_ui
