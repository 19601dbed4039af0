// The accessible face of a list whose rows are painted: every row is a list item
// named by the model's display text, and every action of the row is a named push
// button under it that assistive technology can press. A painted row has no
// widgets of its own, so without this a screen reader meets rows without actions.
//
//   class MeineListe : public QListView, public gemeinsam::Zeilenquelle { ... };
//   MeineListe::MeineListe(...) { gemeinsam::zeilenzugangEinrichten(); }
//
// The tree is built lazily: a list of ten thousand rows costs nothing until a
// reader asks for a row.
#pragma once

#include <QList>
#include <QRect>
#include <QString>

namespace gemeinsam {

// One action of a row.
struct Zeilenaktion {
    QString schluessel;  // the key handed back when it is pressed
    QString name;        // what a reader announces (the button's tooltip)
    bool aktiv = true;
    QRect feld;  // where it is drawn, in the viewport's coordinates
};

// Implemented by a list view (a QAbstractItemView) with painted row actions.
class Zeilenquelle {
public:
    virtual ~Zeilenquelle() = default;
    virtual QList<Zeilenaktion> zeilenaktionen(int zeile) const = 0;
    // Called from the event loop, never from inside the reader's request: the
    // action may rebuild the list and with it the accessible rows.
    virtual void zeilenaktionAusloesen(int zeile, const QString& schluessel) = 0;
};

// Registers the face with Qt's accessibility once; safe to call repeatedly.
void zeilenzugangEinrichten();

}  // namespace gemeinsam
