// The offer book (folder `angebote` of the data folder): quotations written in the
// editor. An offer is not issued and draws no invoice number; it has a yearly
// number of its own, a validity of 30 days, a status, and the invoice blueprint
// from which its PDF is rendered and from which it can become an invoice.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <memory>
#include <optional>

#include "domain/grundlagen/speicher.h"
#include "domain/rechnung/modell.h"

namespace angebote {

enum class Angebotsstatus {
    offen,       // every new offer
    angenommen,  // an invoice was made from it
    abgelehnt,   // rejected by the user
};

QString name(Angebotsstatus wert);
template <typename E>
std::optional<E> vonName(const QString& name);
template <>
std::optional<Angebotsstatus> vonName<Angebotsstatus>(const QString& name);

// One offer. An immutable value: a change replaces it by a copy at its place.
struct Angebot {
    QString nummer;  // "AN-2026-0001"
    QDate datum;
    QString kunde;
    std::optional<QString> kundennummer;
    qint64 netto = 0;  // cents
    qint64 ust = 0;
    qint64 brutto = 0;  // net + VAT
    Angebotsstatus status = Angebotsstatus::offen;
    QDate gueltigBis;                      // last day of validity: the offer date plus 30 days
    std::optional<QString> wurdeRechnung;  // number of the invoice made from it
    speicher::Json bauplan = speicher::Json::object();  // may be empty

    // Whether an open offer has run out at `jetzt` (default: the clock's now). It
    // counts as expired from the first moment of its valid-until day.
    bool abgelaufen() const;
    bool abgelaufen(const QDateTime& jetzt) const;

    // A copy with another status; the invoice number changes only when given.
    Angebot kopie(Angebotsstatus neuerStatus,
                  const std::optional<QString>& neueRechnung = std::nullopt) const;

    // The offer object of the file; throws speicher::Lesefehler.
    static Angebot vonJson(const speicher::Json& objekt);
    speicher::Json toJson() const;

    bool operator==(const Angebot&) const = default;
};

// What the visual invoice needs to render a blueprint as an offer.
struct Angebotssicht {
    QString nummer;
    QDate gueltigBis;
    bool operator==(const Angebotssicht&) const = default;
};

// Operations are synchronous and run on the UI thread only. Every change is made
// in memory first; a failed write leaves it there, and the next successful write
// takes it to the file.
class Angebotsbuch {
public:
    // The book, or the kind of failure and the German reason why it could
    // not be opened.
    using Oeffnung = speicher::Oeffnung<Angebotsbuch>;

    // A new offer, with the reason when the file could not be written.
    struct Anlage {
        Angebot angebot;
        std::optional<QString> fehler;
        bool ok() const { return !fehler; }
    };

    // Opens the book on `ordner` (created when missing). A missing file is an
    // empty book; an unreadable or malformed one fails the opening. Each year's
    // counter is raised to the highest counter among that year's offer numbers.
    static Oeffnung oeffnen(const QString& ordner);

    // Every page works on the one instance the registry holds.
    Angebotsbuch(const Angebotsbuch&) = delete;
    Angebotsbuch& operator=(const Angebotsbuch&) = delete;

    const QString& ordner() const { return ordner_; }
    // The last counter used in a year; 0 for a year without offers.
    qint64 stand(int jahr) const { return stand_.value(jahr, 0); }
    // In creation order.
    const QList<Angebot>& angebote() const { return angebote_; }

    // The number the next offer of that year would get, without using it up.
    QString naechsteNummer(int jahr) const;

    // Stores a new open offer made from a draft invoice and its blueprint.
    Anlage anlegen(const modell::Rechnung& entwurf, const speicher::Json& bauplan);

    // Removes every offer with that number (also when there is none) and writes.
    std::optional<QString> loeschen(const QString& nummer);
    // Marks the first offer with that number rejected; an unknown number writes nothing.
    std::optional<QString> setzeStatus(const QString& nummer);
    // Marks the first offer with that number accepted with the invoice's number;
    // an unknown number writes nothing.
    std::optional<QString> vermerkeRechnung(const QString& nummer, const QString& rechnungsnummer);

private:
    explicit Angebotsbuch(QString ordner) : ordner_(std::move(ordner)) {}
    void setzeStand(int jahr, qint64 zaehler);
    qsizetype stelleVon(const QString& nummer) const;
    std::optional<QString> schreiben() const;

    QString ordner_;
    QMap<int, qint64> stand_;
    // The years in the order the book first met them; the file keeps that order.
    QList<int> jahresfolge_;
    QList<Angebot> angebote_;
};

}  // namespace angebote
