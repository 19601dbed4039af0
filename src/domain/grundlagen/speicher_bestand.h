// What the stores of numbered entries (customers, articles, drafts, offers,
// recurring invoices) share when they open their file and give out numbers.
#pragma once

#include <QLatin1String>
#include <QList>
#include <QString>
#include <optional>

#include "domain/grundlagen/speicher.h"

namespace speicher {

// Creates the store's folder with missing parents and reads the JSON object of
// its file; none when the file does not exist yet (an empty store). Throws
// Lesefehler when the folder cannot be made or the file is unreadable or not
// a JSON object.
std::optional<Json> leseBestand(const QString& ordner, const QString& dateiname);
// The same file's text, not yet decoded, for a store that reads it entry by
// entry (leseListenweise); the same errors for the folder and the file.
std::optional<QByteArray> leseBestandstext(const QString& ordner, const QString& dateiname);

// Writes the store's object as compact JSON through `<datei>.tmp` and a rename
// (schreibeAtomar). On failure: `wasFehlte` followed by the system's reason.
std::optional<QString> schreibeBestand(const QString& ordner, const QString& dateiname,
                                       const Json& wurzel, const QString& wasFehlte);

// The counter under `schluessel` (0 when missing or null). Throws Lesefehler for
// a counter below 0, which would give numbers like "KD-00-4", or one so large
// that the next number would overflow.
qint64 leseZaehler(const Json& objekt, const char* schluessel);
// The same range rule for a counter that was already read; `wo` names it.
qint64 pruefeZaehler(qint64 wert, const QString& wo);

// The entries of the list under `schluessel`, each made by T::vonJson, in file
// order; empty when the key is missing or null. Throws Lesefehler.
template <typename T>
QList<T> leseEintraege(const Json& objekt, const char* schluessel) {
    QList<T> eintraege;
    if (const Json* liste = optListe(objekt, schluessel)) {
        for (const Json& eintrag : *liste) eintraege.append(T::vonJson(eintrag));
    }
    return eintraege;
}

// The counter of an id made of `praefix` and exactly four ASCII digits
// ("KD-0042" with "KD-" gives 42); none for any other form, which therefore
// never moves a counter. Written by hand: \d would also take other scripts' digits.
std::optional<qint64> zaehlerAus(const QString& id, QLatin1String praefix);

// The counter and the entries of a store whose entries carry ids of the form
// `praefix` + four digits: the counter of the file ("stand"), raised to the
// highest such id, so no id is given twice after entries were added by hand or
// copied in with higher numbers.
template <typename T>
struct Nummernbestand {
    qint64 stand = 0;
    QList<T> eintraege;
};
// The counter `stand` of the file raised to the highest id among the entries.
template <typename T>
qint64 hoechsterStand(qint64 stand, const QList<T>& eintraege, QString T::*id,
                      QLatin1String praefix) {
    for (const T& eintrag : eintraege) {
        const auto zaehler = zaehlerAus(eintrag.*id, praefix);
        if (zaehler && *zaehler > stand) stand = *zaehler;
    }
    return stand;
}
template <typename T>
Nummernbestand<T> leseNummernbestand(const Json& wurzel, const char* listenschluessel,
                                     QString T::*id, QLatin1String praefix) {
    Nummernbestand<T> bestand;
    bestand.eintraege = leseEintraege<T>(wurzel, listenschluessel);
    bestand.stand = hoechsterStand(leseZaehler(wurzel, "stand"), bestand.eintraege, id, praefix);
    return bestand;
}

// `praefix` and the counter, padded on the left with "0" to 4 digits and never
// cut ("A-0007", "KD-10000").
QString nummer(QLatin1String praefix, qint64 zaehler);

}  // namespace speicher
