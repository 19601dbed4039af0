// The customers page without its widgets: how a customer reads on its card, the
// texts of the import preview, turning imported customers into store customers,
// reading a picked file (with its size limit), and the list model the page's
// view draws from.
//
//   const Dateilesung l = liesKundendatei(pfad);       // on a worker for large files
//   if (l.befund && l.befund->gueltig()) zeige(importVorschau(*l.befund));
//   stamm.uebernehmen(alsKunden(l.befund->kunden));
#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <optional>

#include "domain/bestaende/kunden.h"
#include "domain/bestaende/kundenimport.h"

namespace erstellen_ui {

// ---- Cards -----------------------------------------------------------------------

// The grey line of a card: postal code and city, the country when it is not
// "DE", the VAT id, joined by " · "; empty when none of them is there.
QString detailzeile(const kunden::Kunde& kunde);
// The short code, or "–" when the customer has none.
QString kuerzelText(const kunden::Kunde& kunde);

// ---- Import --------------------------------------------------------------------

// The label of a field key in the preview ("plz" → "PLZ"); other keys unchanged.
QString feldname(const QString& schluessel);

// The texts of the preview dialog. Empty texts are not shown.
struct ImportVorschau {
    QString titel;        // "<n> Kunden gefunden"
    QString felder;       // one line per mapped field: "Name ← „Firma“"
    QString ersteZeilen;  // the first five customers, "• name, plz ort"
    QString weitere;      // "… und <n − 5> weitere"
    QString unbekannt;    // the hint on columns that are not taken over
    QString hinweise;     // the first four hints and "… und <m − 4> weitere"
};
ImportVorschau importVorschau(const kundenimport::Importbefund& befund);

// Store customers from imported ones: no customer number, no short code.
QList<kunden::Kunde> alsKunden(const QList<kundenimport::Importkunde>& importiert);

// Files above this size are refused before they are read.
inline constexpr qint64 hoechsteImportgroesse = 16 * 1024 * 1024;
// Files above this size are read and parsed off the UI thread.
inline constexpr qint64 importImHintergrundAb = 256 * 1024;

// The refusal of a file that is too large, naming its size.
QString zuGrossText(qint64 bytes);

// What reading a picked file gave: the parse result, or the text of why the file
// could not be taken (too large, unreadable); neither for an empty file.
struct Dateilesung {
    std::optional<kundenimport::Importbefund> befund;
    std::optional<QString> fehler;
};
// Reads and parses the file; touches no store, so it may run on a worker.
Dateilesung liesKundendatei(const QString& pfad);

// ---- The list model --------------------------------------------------------------

// The customers of the store in its order, one card each. Qt::DisplayRole gives
// the card's readable text; the roles below give what the delegate paints.
class KundenModell : public QAbstractListModel {
    Q_OBJECT
public:
    enum Rolle {
        nummerRolle = Qt::UserRole + 1,  // QString
        nameRolle,                       // QString
        detailRolle,                     // QString, may be empty
        kuerzelRolle,                    // QString, "–" without a code
        hatKuerzelRolle,                 // bool
    };

    explicit KundenModell(QObject* eltern = nullptr);

    // Takes the store's list; rows that stay keep their place in the view.
    void setzeKunden(const QList<kunden::Kunde>& liste);
    const QList<kunden::Kunde>& kunden() const { return kunden_; }

    int rowCount(const QModelIndex& eltern = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int rolle = Qt::DisplayRole) const override;

private:
    QList<kunden::Kunde> kunden_;
};

}  // namespace erstellen_ui
