// A segmented button: a row of joined, checkable buttons of which exactly one is
// chosen. A choice made by mouse, keyboard or assistive technology (toggled) is
// announced once through gewaehltGeaendert; waehle() from the program announces too.
//
//   auto* art = new gemeinsam::Segmente(QStringLiteral("Steuerfall"));
//   art->fuegeHinzu(QStringLiteral("Inland"));
//   art->fuegeHinzu(QStringLiteral("EU (RC)"));
//   connect(art, &gemeinsam::Segmente::gewaehltGeaendert, this, [..](int i) { .. });
#pragma once

#include <QWidget>

class QButtonGroup;
class QHBoxLayout;
class QToolButton;

namespace gemeinsam {

class Segmente : public QWidget {
    Q_OBJECT
public:
    // `name` names the whole control for assistive technology.
    explicit Segmente(const QString& name, QWidget* eltern = nullptr);

    // Adds a segment and answers its index; the first one added is chosen.
    int fuegeHinzu(const QString& text);
    int anzahl() const;
    int gewaehlt() const;
    // Chooses segment `index` (no announcement when it is already chosen).
    void waehle(int index);
    QToolButton* knopf(int index) const;

Q_SIGNALS:
    void gewaehltGeaendert(int index);

private:
    void aktualisiereFormen();

    QButtonGroup* gruppe_;
    QHBoxLayout* reihe_;
};

}  // namespace gemeinsam
