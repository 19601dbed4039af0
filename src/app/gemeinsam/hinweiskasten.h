// The amber box for warnings that need attention, across the full width.
#pragma once

#include <QFrame>

class QLabel;

namespace gemeinsam {

class Hinweiskasten : public QFrame {
    Q_OBJECT
public:
    explicit Hinweiskasten(const QString& text = QString(), QWidget* eltern = nullptr);
    void setzeText(const QString& text);
    QString text() const;

private:
    QLabel* beschriftung_;
};

}  // namespace gemeinsam
