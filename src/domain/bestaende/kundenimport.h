// Reading a customer list that the user picks: a CSV table exported from
// another program or a vCard file from an address book. Only reads; the
// customer store takes the customers over.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace kundenimport {

// One customer read from the file. Texts hold no control characters.
struct Importkunde {
    QString name;  // never empty
    QString strasse;
    QString plz;
    QString ort;
    QString land = QStringLiteral("DE");  // a country code, or the text of the file
    std::optional<QString> ustId;         // never empty
    std::optional<QString> email;         // never empty

    bool operator==(const Importkunde&) const = default;
};

// Field key -> the source that feeds it, in the order the keys were first met.
using Zuordnung = QList<std::pair<QString, QString>>;

// The outcome of reading one file.
struct Importbefund {
    QList<Importkunde> kunden;      // in file order
    QStringList hinweise;           // one per entry left out
    QStringList unbekannt;          // CSV header cells that map to no field
    Zuordnung zuordnung;            // CSV: header text per key; vCard: fixed texts
    std::optional<QString> fehler;  // why the whole file is refused

    bool gueltig() const { return !fehler && !kunden.isEmpty(); }
};

// Where texts are listed for people (the header cells of a refusal), the first
// gezeigteSpalten, each cut after gezeigteZeichen characters, and the count of the rest.
inline constexpr qsizetype gezeigteSpalten = 10;
inline constexpr qsizetype gezeigteZeichen = 40;
QString aufzaehlung(const QStringList& texte);

// Reads a file of either kind: vCard when its start says "BEGIN:VCARD", else CSV.
// Never fails: every problem becomes a hint or the refusal text.
Importbefund liesKunden(const QByteArray& bytes);
Importbefund liesKundenCsv(const QByteArray& bytes);
Importbefund liesKundenVcf(const QByteArray& bytes);

}  // namespace kundenimport
