#include "app/erstellen/kunden/kuerzel_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace erstellen_ui {

KuerzelDialog::KuerzelDialog(const kunden::Kunde& kunde, QWidget* eltern)
    : QDialog(eltern), feld_(new QLineEdit(this)) {
    setObjectName(QStringLiteral("kuerzelDialog"));
    const QString titelText = QStringLiteral("Kürzel für ") + kunde.name;
    setWindowTitle(titelText);
    setMinimumWidth(360);
    setMaximumWidth(520);
    auto* titel = new QLabel(titelText, this);
    titel->setProperty("dialogtitel", true);
    titel->setWordWrap(true);
    auto* hinweis = new QLabel(
        QStringLiteral("Steht in der Rechnungsnummer, wenn dein Nummernkreis %kunde% enthält — "
                       "etwa TR für 2026-TR-002. Bis zu sechs Buchstaben oder Ziffern, leer "
                       "lassen ist erlaubt."),
        this);
    hinweis->setProperty("nebentext", true);
    hinweis->setWordWrap(true);
    auto* beschriftung = new QLabel(QStringLiteral("Kürzel"), this);
    beschriftung->setBuddy(feld_);
    feld_->setObjectName(QStringLiteral("kuerzel"));
    feld_->setAccessibleName(QStringLiteral("Kürzel"));
    feld_->setText(kunde.kuerzel.value_or(QString()));
    feld_->setInputMethodHints(Qt::ImhPreferUppercase | Qt::ImhNoPredictiveText);
    feld_->setPlaceholderText(QStringLiteral("z. B. TR"));

    auto* knoepfe = new QDialogButtonBox(this);
    knoepfe->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    QPushButton* speichern =
        knoepfe->addButton(QStringLiteral("Speichern"), QDialogButtonBox::AcceptRole);
    speichern->setDefault(true);
    connect(knoepfe, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(knoepfe, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* spalte = new QVBoxLayout(this);
    spalte->setSpacing(8);
    spalte->addWidget(titel);
    spalte->addWidget(hinweis);
    spalte->addSpacing(4);
    spalte->addWidget(beschriftung);
    spalte->addWidget(feld_);
    spalte->addSpacing(6);
    spalte->addWidget(knoepfe);
    feld_->setFocus();
}

QString KuerzelDialog::kuerzel() const { return feld_->text().trimmed(); }

}  // namespace erstellen_ui
