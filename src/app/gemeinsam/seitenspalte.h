// The centred column a page draws its content in: at most a given width, centred
// in wider windows, with the pages' margins and the page title on top.
#pragma once

#include <QMargins>
#include <QString>

class QLabel;
class QProgressBar;
class QVBoxLayout;
class QWidget;

namespace gemeinsam {

struct Seitenspalte {
    QWidget* spalte;      // parent for the column's widgets
    QVBoxLayout* layout;  // the title is already in it
    QLabel* titel;
};

// Lays `flaeche` out as margin, column, margin; the column holds the title.
Seitenspalte baueSeitenspalte(QWidget* flaeche, int hoechsteBreite, const QString& titel,
                              const QMargins& rand = QMargins(12, 16, 12, 12));

// The face of a page while its store opens: a running bar in the middle, and a
// grey line beneath for the reason when the store cannot be opened.
struct Warteseite {
    QWidget* seite;
    QProgressBar* balken;
    QLabel* grund;
};
Warteseite baueWarteseite(QWidget* eltern);

}  // namespace gemeinsam
