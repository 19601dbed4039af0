// Reads the short notice of a window in tests.
//
//   QCOMPARE(testhilfe::meldung(&fenster).text, QStringLiteral("Gespeichert."));
#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace testhilfe {

struct Meldung {
    QString text;
    int dauerMs = 0;
    bool sichtbar = false;
};

// The notice of the window `irgendeinWidget` lives in; none when it never showed one.
std::optional<Meldung> meldung(const QWidget* irgendeinWidget);

// The text of the notice shown now; empty when none is shown.
QString sichtbareMeldung(const QWidget* irgendeinWidget);

}  // namespace testhilfe
