// The live totals under the form: net, one line per VAT group, the gross
// amount. Shown only while the form gives a draft invoice.
#pragma once

#include <QFrame>
#include <QList>

#include "domain/rechnung/modell.h"

class QGridLayout;
class QLabel;

namespace erstellen_ui {

class SummenKasten : public QFrame {
    Q_OBJECT
public:
    explicit SummenKasten(QWidget* eltern = nullptr);

    // Shows the draft's totals in `waehrung`; labels are reused, never re-made
    // while the number of VAT groups stays.
    void zeige(const modell::Rechnung& entwurf, const QString& waehrung);

    // "<label>|<amount>" per line shown, top to bottom (tests read the box).
    QStringList zeilen() const;

private:
    struct Zeile {
        QLabel* label;
        QLabel* betrag;
    };
    Zeile neueZeile(int reihe, bool fett);

    QGridLayout* raster_;
    Zeile netto_;
    QList<Zeile> gruppen_;
    QFrame* trenner_;
    Zeile gesamt_;
};

// The amount of a totals line: "1.234,56 EUR".
QString summenText(qint64 cent, const QString& waehrung);

}  // namespace erstellen_ui
