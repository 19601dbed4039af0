// A card: a white frame with a thin border, rounded corners and a small grey
// heading in capitals, holding a page's controls. A card can be shown collapsed as
// one row "<title> · <summary>" with an arrow; choosing the row asks to expand it
// (signal aufklappenGewuenscht), and the page decides.
//
//   auto* karte = new gemeinsam::Karte(QStringLiteral("Meine Firmendaten"));
//   karte->inhalt()->addWidget(feld);
//   karte->setzeEingeklappt(true, QStringLiteral("Beispiel GmbH"));
//   connect(karte, &gemeinsam::Karte::aufklappenGewuenscht, this, [..] { .. });
#pragma once

#include <QFrame>
#include <QVBoxLayout>

class QLabel;
class QToolButton;

namespace gemeinsam {

class Karte : public QFrame {
    Q_OBJECT
public:
    explicit Karte(const QString& titel, QWidget* eltern = nullptr);

    // The layout of the card's contents, under the heading.
    QVBoxLayout* inhalt() const { return inhalt_; }

    QString titel() const { return titel_; }
    void setzeTitel(const QString& titel);

    // Collapsed, the card shows only the row "<title> · <summary>".
    void setzeEingeklappt(bool eingeklappt, const QString& zusammenfassung = QString());
    bool eingeklappt() const { return eingeklappt_; }
    QString zusammenfassung() const { return zusammenfassung_; }
    // The row of the collapsed form (a button, reachable by keyboard).
    QToolButton* zeile() const { return zeile_; }

Q_SIGNALS:
    void aufklappenGewuenscht();

private:
    void aktualisiereZeile();

    QString titel_;
    QString zusammenfassung_;
    bool eingeklappt_ = false;
    QLabel* kopf_;
    QWidget* koerper_;
    QVBoxLayout* inhalt_;
    QToolButton* zeile_;
};

}  // namespace gemeinsam
