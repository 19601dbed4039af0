// The auditor package: for a tax audit, one ZIP with every issued invoice of a
// period — the archived XML files byte for byte, a readable PDF of each, a
// machine-readable index, SHA-256 checksums of every file, a procedure document
// and a read-me. A pure builder: it reads no file and shows nothing.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace pruefer_export {

// One document of the package.
struct Belegeintrag {
    QString nummer;  // gives the file names of the document in the package
    QDate datum;
    QString partner;   // the customer's name
    qint64 netto = 0;  // cents
    qint64 ust = 0;
    qint64 brutto = 0;
    QString waehrung;
    QString richtung;                      // "Ausgang" for an issued invoice
    QString typ;                           // UNTDID 1001: "380", "384", "386"
    std::optional<QString> stornoZu;       // the number a cancellation refers to
    QByteArray original;                   // the archived XML, unchanged
    std::optional<QString> sha256;         // stored at issue, lower-case hexadecimal
    std::optional<QByteArray> sichtbeleg;  // the visual PDF
};

// A number of the range that belongs to no invoice, with the reason the archive
// recorded for it.
struct Nummernluecke {
    QString nummer;
    QString grund;
};

struct ExportErgebnis {
    QByteArray zip;
    int belege = 0;            // documents in the period
    int geprueft = 0;          // of these, those with a stored SHA-256 (matching or not)
    QStringList abweichungen;  // numbers whose stored SHA-256 differs, in package order
};

// The package of the documents dated from `erster` to `letzter`, both included.
// The time of building is read from the clock once, at the start. Recorded gaps
// of the number range are listed in the read-me with their reasons.
ExportErgebnis erzeugePrueferExport(const QList<Belegeintrag>& belege, const QString& firma,
                                    const QDate& erster, const QDate& letzter,
                                    const QList<Nummernluecke>& luecken = {});

// ---- Pieces, public for their tests ----------------------------------------------

// A CSV field: unchanged unless it holds ";", a double quote, LF or CR; then in
// double quotes with inner double quotes doubled.
QString csvFeld(const QString& wert);
// The fields joined by ";", ending in CR LF.
QString csvZeile(const QStringList& felder);
// SHA-256 as 64 lower-case hexadecimal digits.
QString sha(const QByteArray& bytes);
QString zeitDe(const QDateTime& zeit);  // DD.MM.YYYY HH:MM
// The base of a document's file names: an invoice number never names a folder.
QString dateibasis(const QString& nummer);

QString verfahrensdokumentation(const QDate& erster, const QDate& letzter, const QString& firma,
                                const QDateTime& zeit);
QString liesmich(const QString& firma, const QDate& erster, const QDate& letzter, int anzahl,
                 const QDateTime& zeit, const QStringList& abweichungen,
                 const QList<Nummernluecke>& luecken = {});

// The product's web address named in the procedure document.
inline constexpr char kWebAdresse[] = "https://www.kontivo.de";

}  // namespace pruefer_export
