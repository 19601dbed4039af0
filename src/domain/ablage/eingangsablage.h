// The archive of received invoices (folder `eingang` of the data folder).
//
// It keeps every received invoice document the user decided to file byte for
// byte as it arrived, in `belege/<id>.<ext>`, and a small index entry per
// document in `index.json` recording what the check found and until when the
// law requires the document to be kept.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "domain/erechnung/eingang.h"
#include "domain/grundlagen/speicher.h"

namespace eingangsablage {

// One filed document. An immutable value.
struct Eingangsbeleg {
    QString id;                              // "EB-0001"
    std::optional<QString> rechnungsnummer;  // read from the document
    QString absender;                        // seller name, "(unbekannt)" when there was none
    std::optional<QDate> rechnungsdatum;
    QDateTime empfangenAm;  // the time of filing; stored as its date, read back as local midnight
    std::optional<qint64> netto;  // cents
    std::optional<qint64> ust;
    std::optional<qint64> brutto;
    QString ampel;   // "gruen", "amber" or "rot"
    QString quelle;  // the file kind's value name, e.g. "xmlUbl"
    QString datei;   // "<id>.<ext>" in the folder belege
    QString sha256;  // of the received bytes, lower-case hex
    std::optional<QString> notiz;

    // The entry object of the index; throws speicher::Lesefehler. A "datei" that is
    // not of the archive's own form ("EB-" + digits + ".pdf", ".xml" or ".bin") is
    // refused, so no index can make the archive read or delete anything else.
    static Eingangsbeleg vonJson(const speicher::Json& objekt);
    speicher::Json toJson() const;

    // The last day of the legal retention: 31 December of the year of the invoice
    // date (of the filing when there is none) plus 8.
    QDate aufbewahrenBis() const;
    // Whether the retention has ended at `zeitpunkt`: the last day counts in
    // full, so this holds from 1 January of the following year on.
    bool fristAbgelaufen(const QDateTime& zeitpunkt) const;
    // Whole years of retention left, rounded up from the whole days left (0 when
    // less than a day is left).
    int restjahre(const QDateTime& zeitpunkt) const;

    bool operator==(const Eingangsbeleg&) const = default;
};

// The outcome of filing one document.
struct Ablegeergebnis {
    std::optional<Eingangsbeleg> beleg;  // the new entry, or the one already holding these bytes
    bool doppelt = false;                // the bytes were filed before
    std::optional<QString> meldung;      // duplicate or refusal; none after filing
    // A file-system failure. When only the index could not be written, `beleg`
    // holds the new entry, which stays in memory and reaches the index with the
    // next successful write.
    std::optional<QString> fehler;
    bool ok() const { return !fehler; }
};

// Operations are synchronous and run on the UI thread only.
class Eingangsablage {
public:
    // The archive, or the kind of failure and the German reason why it could
    // not be opened.
    using Oeffnung = speicher::Oeffnung<Eingangsablage>;

    // Opens the archive on its folder `eingang`, creating it and `belege`. A
    // missing index is an empty archive; an unreadable or malformed one fails.
    static Oeffnung oeffnen(const QString& ordner);

    // Every page works on the one instance the registry holds.
    Eingangsablage(const Eingangsablage&) = delete;
    Eingangsablage& operator=(const Eingangsablage&) = delete;

    const QString& ordner() const { return ordner_; }
    // The number of the last identifier given out; it only grows.
    qint64 stand() const { return stand_; }
    // In filing order.
    const QList<Eingangsbeleg>& belege() const { return belege_; }
    // The folder holding the filed documents.
    QString belegOrdner() const;
    // The full path of an entry's document.
    QString pfadVon(const Eingangsbeleg& beleg) const;

    // Files a read document: refuses bytes filed before and files without a
    // recognisable invoice (both with a message, writing nothing), otherwise
    // writes the bytes under the next identifier and records the entry.
    Ablegeergebnis ablegen(const eingang::Eingangsergebnis& ergebnis);

    // The first entry holding bytes with the same SHA-256.
    std::optional<Eingangsbeleg> bekannt(const QByteArray& bytes) const;

    // Removes an entry and its document. An unknown identifier changes and writes
    // nothing. It does not look at the retention: callers offer it only for
    // entries whose retention has ended. Returns the reason of a failure; when
    // the document cannot be removed the entry stays.
    std::optional<QString> loeschen(const QString& id);

    // The entries whose retention has ended at `zeitpunkt`, in filing order.
    QList<Eingangsbeleg> fristAbgelaufen(const QDateTime& zeitpunkt) const;

private:
    explicit Eingangsablage(QString ordner) : ordner_(std::move(ordner)) {}
    std::optional<QString> speichereIndex() const;

    QString ordner_;
    qint64 stand_ = 0;
    QList<Eingangsbeleg> belege_;
};

}  // namespace eingangsablage
