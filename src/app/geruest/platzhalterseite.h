// A light page with a heading and one line of text, standing where a screen is
// still to come (and in tests of the shell).
#pragma once

#include <QWidget>

namespace geruest {

class Platzhalterseite : public QWidget {
    Q_OBJECT
public:
    Platzhalterseite(const QString& titel, const QString& text, QWidget* eltern = nullptr);
};

}  // namespace geruest
