// The editor's success view: what the page shows instead of the form once an
// invoice has been issued (the form's `ergebnis` is set). A banner with the
// self-check's verdict, the handover bar for bookkeeping, and the three actions
// on the hybrid PDF: save, share, send by mail to the customer.
//
// Whoever issues an invoice from the editor (the main button, a due recurring
// invoice) sets `ausgestellt` and `ergebnis` in the form and calls the page's
// aktualisieren(); the view follows.
#pragma once

#include <QByteArray>
#include <QPointer>
#include <QScrollArea>
#include <optional>

#include "domain/erechnung/eingang.h"
#include "domain/rechnung/modell.h"

class QLabel;
class QPushButton;

namespace erstellen_ui {

class ErstellenSeite;

class ErfolgAnsicht : public QScrollArea {
    Q_OBJECT
public:
    explicit ErfolgAnsicht(ErstellenSeite& seite, QWidget* eltern = nullptr);

    // Shows the page's current result; builds the view anew only when the result
    // changed, and hides itself while the form has none.
    void aktualisieren();

    // The controls of the view on screen (none before the first result).
    QLabel* banner() const { return banner_; }
    QPushButton* sichernKnopf() const { return sichern_; }
    QPushButton* teilenKnopf() const { return teilen_; }
    QPushButton* mailKnopf() const { return mail_; }
    QPushButton* naechsteKnopf() const { return naechste_; }

private:
    void baue();

    ErstellenSeite& seite_;
    QByteArray gezeigt_;  // which result the view shows
    QPointer<QWidget> inhalt_;
    QLabel* banner_ = nullptr;
    QPushButton* sichern_ = nullptr;
    QPushButton* teilen_ = nullptr;
    QPushButton* mail_ = nullptr;
    QPushButton* naechste_ = nullptr;
};

// The banner's text for a self-check: the green sentence, the amber sentence
// followed by the self-check's hints, or the red sentence.
QString bannerText(const eingang::Eingangsergebnis& ergebnis);

// The three PDF actions on an issued invoice. Each builds the hybrid PDF anew off
// the UI thread, in the design the editor shows and with the stored logo; its
// result arrives only while `seite` exists. Pressing again while one runs starts
// a second run.
void sichereZugferd(ErstellenSeite& seite, const modell::Rechnung& ausgestellt);
void teileZugferd(ErstellenSeite& seite, const modell::Rechnung& ausgestellt);
void mailZugferd(ErstellenSeite& seite, const modell::Rechnung& ausgestellt);

}  // namespace erstellen_ui
