// The short-code dialog of a customer: one field, prefilled with the current
// code. The store cleans and upper-cases what is saved; the dialog sets no limit.
#pragma once

#include <QDialog>

#include "domain/bestaende/kunden.h"

class QLineEdit;

namespace erstellen_ui {

class KuerzelDialog : public QDialog {
    Q_OBJECT
public:
    explicit KuerzelDialog(const kunden::Kunde& kunde, QWidget* eltern = nullptr);

    // The field's text, trimmed.
    QString kuerzel() const;

private:
    QLineEdit* feld_;
};

}  // namespace erstellen_ui
