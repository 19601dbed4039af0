// The dunning dialog of an open item: which letter (reminder, first or second
// dunning) and whether to claim the flat fee. It only asks; the page makes the
// letter from the answer.
#pragma once

#include <QDialog>

#include "domain/ablage/mahnung.h"

class QButtonGroup;
class QCheckBox;

namespace erstellen_ui {

class MahnDialog : public QDialog {
    Q_OBJECT
public:
    // Starts with the item's own stage chosen and the flat fee unchecked.
    explicit MahnDialog(const mahnung::OffenerPosten& posten, QWidget* eltern = nullptr);

    mahnung::Mahnstufe stufe() const;
    void waehle(mahnung::Mahnstufe stufe);
    bool pauschale() const;

private:
    QButtonGroup* wahl_;
    QCheckBox* pauschale_;
};

}  // namespace erstellen_ui
