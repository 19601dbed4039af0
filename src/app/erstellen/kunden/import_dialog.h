// The preview of a customer file before it is taken over: how many customers,
// which columns feed which field, the first customers, and what is left out.
#pragma once

#include <QDialog>

#include "app/erstellen/kunden/kunden_zustand.h"

namespace erstellen_ui {

class ImportDialog : public QDialog {
    Q_OBJECT
public:
    explicit ImportDialog(const ImportVorschau& vorschau, QWidget* eltern = nullptr);
};

}  // namespace erstellen_ui
