// The article picker: a dialog "Artikel oder Leistung" listing the article
// store, plus the entry that saves the current line as a new template.
#pragma once

#include <QDialog>

#include "domain/bestaende/artikel.h"

class QListWidget;
class QPushButton;

namespace erstellen_ui {

class ArtikelAuswahl : public QDialog {
    Q_OBJECT
public:
    ArtikelAuswahl(const QList<artikel::Artikel>& liste, QWidget* eltern = nullptr);

    // After the dialog closed: the chosen article's index, or none.
    std::optional<qsizetype> gewaehlt() const { return gewaehlt_; }
    // "Diese Position als Vorlage speichern" was chosen.
    bool alsVorlage() const { return alsVorlage_; }

    QListWidget* liste() const { return liste_; }
    QPushButton* vorlageKnopf() const { return vorlage_; }

private:
    QListWidget* liste_;
    QPushButton* vorlage_;
    std::optional<qsizetype> gewaehlt_;
    bool alsVorlage_ = false;
};

}  // namespace erstellen_ui
