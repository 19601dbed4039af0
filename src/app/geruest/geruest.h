// The shell: the pages of the five tabs stacked above the tab bar.
//
// The validation page is made at once; the other four on the first visit of their
// tab, then kept alive while hidden (they keep what the user entered). Choosing a
// tab first announces the new index on the tab notifier (pages that exist rebuild),
// then makes the page when its slot is empty, so a page made by a choice does not
// hear that choice. When the data folder was replaced (datenstand rises) the page
// on screen stays and re-reads its stores; the hidden pages of tabs 1-4 are
// discarded and made afresh on their next visit.
#pragma once

#include <QPointer>
#include <QWidget>
#include <array>

#include "app/geruest/reitermelder.h"
#include "app/geruest/seitenfabrik.h"

class QStackedWidget;

namespace geruest {

class Reiterleiste;

class Geruest : public QWidget {
    Q_OBJECT
public:
    explicit Geruest(Seitenfabrik fabrik = standardFabrik(), QWidget* eltern = nullptr);

    int index() const { return index_; }
    // Chooses a tab as the tab bar does.
    void waehle(int index);
    // The page in a slot; none while the slot is empty.
    QWidget* seite(int index) const;
    Reitermelder& reiterMelder() { return melder_; }
    Reiterleiste* leiste() const { return leiste_; }

private:
    void fuelle(int index);
    void bestandGetauscht();

    Seitenfabrik fabrik_;
    Reitermelder melder_;
    int index_ = 0;
    std::array<QPointer<QWidget>, reiterAnzahl> seiten_;
    std::array<QWidget*, reiterAnzahl> leer_{};  // what an empty slot shows
    QStackedWidget* stapel_;
    Reiterleiste* leiste_;
};

}  // namespace geruest
