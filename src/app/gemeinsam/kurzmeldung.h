// The short notice at the bottom of the main window (a "snackbar"). There is one
// per window; a new notice replaces the one shown. A notice belongs to the page that
// asked for it: it is not shown when that page has gone, and it disappears when
// the page goes while it is shown.
//
//   gemeinsam::Kurzmeldung::zeige(this, QStringLiteral("Gespeichert."));
//   gemeinsam::Kurzmeldung::zeige(this, text, gemeinsam::Kurzmeldung::lang);  // 8 s
#pragma once

#include <QFrame>
#include <QPointer>
#include <QTimer>

class QLabel;

namespace gemeinsam {

class Kurzmeldung : public QFrame {
    Q_OBJECT
public:
    static constexpr int standard = 4000;  // milliseconds
    static constexpr int mittel = 6000;
    static constexpr int lang = 8000;
    // A bar along the window's bottom (the tab bar) sets this property to true:
    // notices then stand above it, so navigation stays visible and usable.
    static constexpr const char* leisteUnten = "kurzmeldungDarueber";
    // A control the notice must never cover (a page's main button) sets this
    // property to true: a notice that would lie over it stands above it instead,
    // also when the control is scrolled under it.
    static constexpr const char* freihalten = "kurzmeldungFreihalten";

    // Shows `text` for `dauerMs` in the window of `seite`; nothing when `seite` is null.
    static void zeige(QWidget* seite, const QString& text, int dauerMs = standard);

    // The notice of a window, none when the window never showed one (tests read it).
    static Kurzmeldung* von(const QWidget* fenster);

    QString text() const;
    int dauer() const { return dauer_; }
    bool sichtbar() const { return isVisible(); }
    void schliesse();

protected:
    bool eventFilter(QObject* objekt, QEvent* ereignis) override;

private:
    explicit Kurzmeldung(QWidget* fenster);
    void setze(QWidget* seite, const QString& text, int dauerMs);
    void platziere();

    QLabel* beschriftung_;
    QTimer uhr_;
    QPointer<QWidget> seite_;
    QMetaObject::Connection seiteWeg_;
    // The scroll bars that move a control kept clear while the notice shows.
    QList<QMetaObject::Connection> rollen_;
    int dauer_ = 0;
};

}  // namespace gemeinsam
