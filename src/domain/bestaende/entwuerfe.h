// The draft store: invoices begun in the editor and saved without issuing,
// kept in `entwuerfe.json` of the data folder's `entwuerfe` folder. The store
// keeps the editor's form map as it is; only the editor knows its keys.
#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "domain/grundlagen/speicher.h"

namespace entwuerfe {

// One saved draft.
struct Entwurf {
    QString id;           // "E-0001"
    QString titel;        // "<document kind> · <customer name>"
    QString gespeichert;  // day of the last save as the editor writes it; not interpreted
    speicher::Json daten = speicher::Json::object();  // the editor's form values, key order kept

    // The draft object of the file; throws speicher::Lesefehler.
    static Entwurf vonJson(const speicher::Json& objekt);
    speicher::Json toJson() const;

    bool operator==(const Entwurf&) const = default;
};

// What is saved: a new draft when `id` is none, else over the draft with that id.
struct Entwurfsangaben {
    speicher::Json daten = speicher::Json::object();
    QString gespeichert{};
    std::optional<QString> id{};
    QString titel{};
};

class Entwurfsspeicher {
public:
    // The store, or the kind of failure and the German reason why it could
    // not be opened.
    using Oeffnung = speicher::Oeffnung<Entwurfsspeicher>;

    // The saved draft, or the draft kept in memory and why the file failed.
    struct Sicherung {
        Entwurf entwurf;
        std::optional<QString> fehler;
        bool ok() const { return !fehler; }
    };

    // Opens the store on `ordner` (created when missing). A missing file is an
    // empty store; an unreadable or malformed file fails the opening.
    static Oeffnung oeffnen(const QString& ordner);

    // Every page works on the one instance the registry holds; a copy would
    // drift from it.
    Entwurfsspeicher(const Entwurfsspeicher&) = delete;
    Entwurfsspeicher& operator=(const Entwurfsspeicher&) = delete;

    const QString& ordner() const { return ordner_; }
    qint64 stand() const { return stand_; }
    const QList<Entwurf>& entwuerfe() const { return entwuerfe_; }

    // Saves a draft: new under the next id, or in place of the draft with the
    // given id (appended under that id when it was deleted meanwhile).
    Sicherung speichern(const Entwurfsangaben& angaben);

    // Removes every draft with that id and writes the file in any case.
    // Returns the reason when the file could not be written.
    std::optional<QString> loeschen(const QString& id);

private:
    explicit Entwurfsspeicher(QString ordner) : ordner_(std::move(ordner)) {}
    std::optional<QString> schreiben() const;

    QString ordner_;
    qint64 stand_ = 0;
    QList<Entwurf> entwuerfe_;
};

}  // namespace entwuerfe
