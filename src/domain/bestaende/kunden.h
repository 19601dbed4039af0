// The customer store: the user's customers with their stable customer numbers
// and short codes, kept in `kunden.json` of the data folder's `stamm` folder.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "domain/grundlagen/speicher.h"
#include "domain/rechnung/modell.h"

namespace kunden {

// One customer. A change replaces the record by a copy at the same position.
struct Kunde {
    QString kundennummer;  // "KD-0001"
    QString name;
    QString strasse;
    QString plz;
    QString ort;
    QString land = QStringLiteral("DE");  // ISO 3166-1 alpha-2
    std::optional<QString> ustId;
    std::optional<QString> email;
    std::optional<QString> kuerzel;  // A-Z and 0-9 only, never empty

    // The customer object of the file; throws speicher::Lesefehler.
    static Kunde vonJson(const speicher::Json& objekt);
    speicher::Json toJson() const;

    // The customer as the buyer of an invoice, fields taken as stored but for a
    // country stored as an unambiguous name, which becomes its code.
    modell::Partei alsPartei() const;

    bool operator==(const Kunde&) const = default;
};

// What a new customer is made of; the store performs no cleaning of its own.
struct Kundenangaben {
    QString name{};
    QString strasse{};
    QString plz{};
    QString ort{};
    QString land = QStringLiteral("DE");
    std::optional<QString> ustId{};
    std::optional<QString> email{};
};

// What issuing stores into a customer that lacked it: each given field replaces
// the stored one, every other field stays.
struct Ergaenzung {
    std::optional<QString> plz{};
    std::optional<QString> ort{};
    std::optional<QString> email{};
    std::optional<QString> land{};   // a country code in place of a name
    std::optional<QString> ustId{};  // corrected; empty removes it
};

// The outcome of taking over imported customers.
struct Uebernahme {
    QList<Kunde> uebernommen;   // added, with their new numbers, in order
    QStringList uebersprungen;  // one hint per skipped entry
    // Set when the customers were added in memory but the file could not be
    // written; they reach the file with the next successful save.
    std::optional<QString> fehler;

    // German one-line summary, e.g. "3 Kunden übernommen (KD-0007 bis KD-0009), 2 übersprungen."
    QString meldung() const;
};

// The name form of the duplicate test: lower case, only a-z, 0-9 and the
// German umlauts and ß kept ("Müller GmbH" and "müller-gmbh" give "müllergmbh").
// The article store uses the same rule.
QString norm(const QString& text);

class Kundenstamm {
public:
    // The store, or the kind of failure and the German reason why it could
    // not be opened.
    using Oeffnung = speicher::Oeffnung<Kundenstamm>;

    // A new customer, or the customer kept in memory and why the file failed.
    struct Anlage {
        Kunde kunde;
        std::optional<QString> fehler;
        bool ok() const { return !fehler; }
    };

    // Opens the store on `ordner` (created when missing). A missing file is an
    // empty store; an unreadable or malformed file fails the opening.
    static Oeffnung oeffnen(const QString& ordner);

    // Every page works on the one instance the registry holds; a copy would
    // drift from it.
    Kundenstamm(const Kundenstamm&) = delete;
    Kundenstamm& operator=(const Kundenstamm&) = delete;

    const QString& ordner() const { return ordner_; }
    qint64 stand() const { return stand_; }
    const QList<Kunde>& kunden() const { return kunden_; }

    // Appends a customer with the next number and no short code, then saves.
    Anlage anlegen(const Kundenangaben& angaben);

    // The first customer whose normalised name equals the normalised `name`;
    // none for a name that normalises to the empty text.
    std::optional<Kunde> duplikatVerdacht(const QString& name) const;

    // Sets (or, when nothing of A-Z/a-z/0-9 remains, clears) the short code of
    // the customer with that number. Unknown numbers change and write nothing.
    // Returns the reason when the file could not be written.
    std::optional<QString> setzeKuerzel(const QString& kundennummer, const QString& text);

    // Stores the given fields into the customer with that number and saves;
    // unknown numbers change and write nothing. An empty e-mail clears it.
    // Returns the reason when the file could not be written; the customer then
    // stays as it was, in memory too.
    std::optional<QString> ergaenze(const QString& kundennummer, const Ergaenzung& ergaenzung);
    // Rises with every change of a stored customer (not with new ones), so a
    // screen holding a copy of the list knows to read it again.
    qint64 aenderungen() const { return aenderungen_; }

    // Adds imported customers under new numbers, skipping names already in the
    // store (also those added earlier in the same batch). Their own numbers
    // are ignored. Saves once, and only when something was added.
    Uebernahme uebernehmen(const QList<Kunde>& eintraege);

private:
    explicit Kundenstamm(QString ordner) : ordner_(std::move(ordner)) {}
    QString naechsteNummer();
    std::optional<QString> speichern() const;

    QString ordner_;
    qint64 stand_ = 0;
    qint64 aenderungen_ = 0;
    QList<Kunde> kunden_;
};

}  // namespace kunden
