// What the steps of the first-day journey share: the running main window, the
// doubles that answer for the file dialogs, share sheet and mail composer, the
// data folder, and the small ways a user touches widgets. Each step lives in its
// own file and is called in order by the test in test_erster_tag.cpp.
#pragma once

#include <QPushButton>
#include <QString>
#include <memory>

#include "app/erstellen/editor/editor_zustand.h"
#include "app/geruest/geruest.h"
#include "ausstellbeispiele.h"
#include "domain/ablage/ablage.h"
#include "domain/ablage/eingangsablage.h"
#include "hauptfenster.h"
#include "hilfe/attrappen.h"
#include "testhilfe.h"

namespace erstellen_ui {
class ErstellenSeite;
}

namespace erster_tag {

struct Reise {
    std::shared_ptr<testhilfe::Dateidialoge> dialoge;
    std::shared_ptr<testhilfe::Teilen> teilen;
    std::shared_ptr<testhilfe::Mailprogramm> mail;
    std::unique_ptr<host::Hauptfenster> fenster;
    QString datenordner;

    geruest::Geruest& geruest() const { return *fenster->geruest(); }
    // Switches to the tab and returns its page.
    QWidget& seite(int index) const;
    erstellen_ui::ErstellenSeite& editor() const;
    ablage::Ablage::Oeffnung ablageAufPlatte() const {
        return ablage::Ablage::oeffnen(datenordner + QStringLiteral("/ausgang"));
    }
    eingangsablage::Eingangsablage::Oeffnung eingangAufPlatte() const {
        return eingangsablage::Eingangsablage::oeffnen(datenordner + QStringLiteral("/eingang"));
    }
};

// Lets queued work and deferred deletions run.
void ruhe();
// The visible push button with exactly this text, or null.
QPushButton* knopfMitText(const QWidget& w, const QString& text);
// Types into the visible line or text field of that object name as a user would:
// focus, select all, delete, then letter by letter (umlauts included).
bool tippe(QWidget& wurzel, const QString& name, const QString& text);
// Whether a visible label below the widget contains the text.
bool zeigtText(const QWidget& wurzel, const QString& text);

// ---- The editor, as a user fills it ---------------------------------------------------

struct Zeile {
    const char* bezeichnung;
    const char* menge;
    const char* preis;
};
// After an issued invoice the success view offers the next one; the form keeps
// the company and starts with an empty buyer and no lines.
bool naechsteRechnung(erstellen_ui::ErstellenSeite& e);
bool waehleArt(erstellen_ui::ErstellenSeite& e, erstellen_ui::Rechnungsart art);
// Picks the entry of the customer drop-down containing the name, by keyboard.
bool waehleKunde(erstellen_ui::ErstellenSeite& e, const QString& name);
// Types the lines into the form, adding rows as needed.
bool schreibeZeilen(erstellen_ui::ErstellenSeite& e, const QList<Zeile>& zeilen);
// Presses the main button and answers the questions that come (the confirmation
// last); returns the number of the invoice now in the archive, or what went wrong.
QString stelleAus(Reise& r, QList<ausstellbeispiele::Dialogfolge::Schritt> fragen);

// The steps after the editor's first invoice, each in its own file.
void schritt4Rechnungsarten(Reise& r);  // erster_tag_rechnungsarten.cpp
void schritt5Offen(Reise& r);           // erster_tag_offen.cpp
void schritt6Kunden(Reise& r);          // erster_tag_kunden.cpp
void schritt7Exporte(Reise& r);         // erster_tag_exporte.cpp
void schritt8Sicherung(Reise& r);       // erster_tag_sicherung.cpp

}  // namespace erster_tag
