// The validation page without its widgets: what it shows (the result card, the
// batch list, the filing message, the findings filter, the red error text), how
// each way of showing a result changes that, and the reading of files that the
// page hands to a worker. The page's widgets read this state in aktualisieren().
//
//   PruefZustand z;
//   z.beginne();                                   // busy, error text cleared
//   const Dateipruefung p = pruefeDateien(pfade);  // on a worker thread
//   z.dateienGeprueft(p);                          // card, or batch list
//   z.ablageBeginnt();
//   z.abgelegt(ablage->ablegen(*z.ergebnis()));    // message under "Aufbewahren"
#pragma once

#include <QList>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "domain/ablage/eingangsablage.h"
#include "domain/erechnung/eingang.h"

namespace pruef_ui {

// ---- How results look ----------------------------------------------------------

// The colour, title and card subtitle of a traffic light.
struct Ampelanzeige {
    QRgb farbe;
    QString titel;
    QString untertitel;
};
const Ampelanzeige& anzeige(pruefkern::Ampel ampel);

// The dot colour of a finding's severity (the lights' colours).
QRgb farbe(pruefkern::Sev sev);

// One key fact of the result card: label left, value right.
struct Faktzeile {
    QString label;
    QString wert;
    bool fett = false;
};
// The six fact rows of a parsed invoice, missing values as "–".
QList<Faktzeile> faktzeilen(const pruefkern::GeleseneRechnung& rechnung);

// The source line: the kind's label, and " · <attachment>" when there is one.
QString quellzeile(const eingang::Eingangsergebnis& ergebnis);

// The grey line under a finding: "<code> · <reference>", or the reference alone
// when it names the code already ("EN 16931 BR-CO-15"); empty without a reference.
QString bezugszeile(const pruefkern::Befund& befund);

// Whether the handover bar belongs under this result (the e-invoice kinds).
bool istERechnung(eingang::Quelle quelle);

// The message under "Aufbewahren" after a filing.
QString ablageMeldung(const eingangsablage::Ablegeergebnis& ergebnis);

// ---- Reading files ---------------------------------------------------------------

// Files above this size are not read: no invoice is that large, and a picked
// video must not fill the memory.
constexpr qint64 maxDateiBytes = 64LL * 1024 * 1024;

// The part of a path after the last "/".
QString dateiname(const QString& pfad);

// Reads and checks one picked file. A file above the limit is not read and gives
// a result of kind `unbekannt` whose finding names the size; a file that cannot
// be read gives the German reason instead of a result.
struct Dateiergebnis {
    std::optional<eingang::Eingangsergebnis> ergebnis;
    QString fehler;
};
Dateiergebnis pruefeDatei(const QString& pfad);

// Reads and checks picked files in the given order, reporting after each file
// (`fortschritt(i, n)`, from the calling thread). Stops at the first file that
// cannot be read. Safe to run on a worker thread: it touches no store.
struct Dateipruefung {
    QList<eingang::Eingangsergebnis> ergebnisse;
    std::optional<QString> fehler;
};
Dateipruefung pruefeDateien(const QStringList& pfade,
                            const std::function<void(int, int)>& fortschritt = {});

// A path handed over by the host: read only when it is a regular file within the
// limit; none otherwise (and when it cannot be read).
std::optional<eingang::Eingangsergebnis> pruefeUebergebenePfad(const QString& pfad);

// "<i> von <n> geprüft"
QString fortschrittText(int fertig, int gesamt);

// ---- The page's state --------------------------------------------------------------

// How many results of a batch show each light.
struct Ampelzaehlung {
    int gruen = 0;
    int amber = 0;
    int rot = 0;
};

class PruefZustand {
public:
    const std::optional<eingang::Eingangsergebnis>& ergebnis() const { return ergebnis_; }
    const QList<eingang::Eingangsergebnis>& stapel() const { return stapel_; }
    bool beschaeftigt() const { return beschaeftigt_; }
    const std::optional<QString>& ablageMeldungText() const { return ablageMeldung_; }
    bool nurAuffaellige() const { return nurAuffaellige_; }
    const std::optional<QString>& fehler() const { return fehler_; }

    // The findings the card lists: only the conspicuous ones when the filter is
    // on and there is at least one, otherwise all.
    QList<pruefkern::Befund> sichtbareBefunde() const;
    int auffaellige() const;
    int alle() const;
    Ampelzaehlung zaehlung() const;
    // "<n> geprüft"
    QString stapelKopf() const;
    // The note under "Aufbewahren": the last filing's message or the default.
    QString ablageHinweis() const;

    // Picking, reading a handed-over path, loading a sample: busy, error cleared.
    void beginne();
    // The file dialog was cancelled or gave no file.
    void abgebrochen();
    // Picking ended: one file shows its card, several the batch list.
    void dateienGeprueft(const QList<eingang::Eingangsergebnis>& ergebnisse);
    // Picking failed on the way; result and batch list stay.
    void pickenFehlgeschlagen(const QString& grund);
    // A handed-over path or a sample was read (busy cleared, filing message gone).
    void einzelnGeprueft(const eingang::Eingangsergebnis& ergebnis);
    void pfadFehlgeschlagen();
    // A sample could not be loaded from the program's files.
    void beispielFehlgeschlagen(const QString& name);
    // A row of the batch list was chosen.
    void zeigeStapelzeile(int index);
    // A row of the mailbox card was opened; the busy flag is left alone.
    void zeigePostfachbeleg(const eingang::Eingangsergebnis& ergebnis);
    void zurueckZurListe();
    void setzeNurAuffaellige(bool nur);

    void ablageBeginnt();
    void abgelegt(const eingangsablage::Ablegeergebnis& ergebnis);
    void ablageFehlgeschlagen(const QString& grund);

private:
    void zeige(const eingang::Eingangsergebnis& ergebnis);

    std::optional<eingang::Eingangsergebnis> ergebnis_;
    QList<eingang::Eingangsergebnis> stapel_;
    bool beschaeftigt_ = false;
    std::optional<QString> ablageMeldung_;
    bool nurAuffaellige_ = true;
    std::optional<QString> fehler_;
};

// The three samples: button label (also the name passed to the reader) and the
// asset path below the program's assets folder.
struct Beispiel {
    QString label;
    QString asset;
};
const QList<Beispiel>& beispiele();

}  // namespace pruef_ui
