// The process-wide registry of the document stores. Every page asks the opener of
// a store whenever it needs it and gets the same instance each time; the store's
// file is read once. After a restore the registry forgets every store and raises
// `datenstand`, and the pages open the stores again from the replaced folder.
//
// Stores live on the UI thread. The openers are synchronous; a page that shows
// a long list opens its stores first with oeffneImHintergrund, which reads them
// on a worker thread while the page shows its waiting face. An opening that
// failed is kept and handed to every caller until the registry forgets it.
// Stores are handed out as shared pointers: an action still holding a store
// across a restore keeps a valid (if forgotten) instance.
#pragma once

#include <QObject>
#include <functional>

#include "domain/ablage/ablage.h"
#include "domain/ablage/eingangsablage.h"
#include "domain/bestaende/angebote.h"
#include "domain/bestaende/artikel.h"
#include "domain/bestaende/dauerrechnung.h"
#include "domain/bestaende/entwuerfe.h"
#include "domain/bestaende/kunden.h"

namespace erstellen_ui {

// Counts how often the data folder has been replaced; 0 at first use.
class Datenstand : public QObject {
    Q_OBJECT
public:
    int wert() const { return wert_; }

Q_SIGNALS:
    void geaendert(int wert);

private:
    friend void verwirfZwischenspeicher();
    void erhoehe();
    int wert_ = 0;
};

// Created on first access and kept for the life of the process.
Datenstand& datenstand();

// Openers, one per store below the data folder, opened on the first call; every
// later call answers the same result, the store or the error of its opening.
ablage::Ablage::Oeffnung appAblage();                           // "ausgang"
kunden::Kundenstamm::Oeffnung appKundenstamm();                 // "stamm"
dauerrechnung::Dauerrechnungen::Oeffnung appDauerrechnungen();  // "dauer"
eingangsablage::Eingangsablage::Oeffnung appEingangsablage();   // "eingang"
artikel::Artikelstamm::Oeffnung appArtikel();                   // "artikel"
angebote::Angebotsbuch::Oeffnung appAngebote();                 // "angebote"
entwuerfe::Entwurfsspeicher::Oeffnung appEntwuerfe();           // "entwuerfe"

// Stores a page may open in the background, combined as flags.
enum Bestand : unsigned {
    ablageBestand = 1,    // "ausgang"
    angeboteBestand = 2,  // "angebote"
    eingangBestand = 4,   // "eingang"
    kundenBestand = 8,    // "stamm"
};
// Whether each store of `welche` has been opened (or has failed to open).
bool bestaendeDa(unsigned welche);
// Opens the stores of `welche` not opened yet on a worker thread; back on the UI
// thread it keeps them, then calls `fertig`, unless `kontext` has gone. When the
// registry forgot its stores meanwhile (a restore) the results are dropped and
// `fertig` is called all the same, so the caller asks again.
void oeffneImHintergrund(unsigned welche, QObject* kontext, std::function<void()> fertig);

// Forgets every opened store, then raises datenstand by one (notifying once).
// Called by the restore flow after the data folder was replaced.
void verwirfZwischenspeicher();

}  // namespace erstellen_ui
