// The article store: templates for invoice lines (description, unit, net price,
// VAT rate), kept in `artikel.json` of the data folder's `artikel` folder.
#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "domain/grundlagen/speicher.h"

namespace artikel {

// One line template.
struct Artikel {
    QString nummer;                           // "A-0001"
    QString bezeichnung;                      // trimmed when created
    QString einheit = QStringLiteral("C62");  // UN/ECE Recommendation 20 code
    qint64 preis = 0;                         // net unit price in cents
    int satz = 1900;                          // VAT rate in basis points

    // The article object of the file; throws speicher::Lesefehler.
    static Artikel vonJson(const speicher::Json& objekt);
    speicher::Json toJson() const;

    bool operator==(const Artikel&) const = default;
};

class Artikelstamm {
public:
    // The store, or the kind of failure and the German reason why it could
    // not be opened.
    using Oeffnung = speicher::Oeffnung<Artikelstamm>;

    // A new article, or the article kept in memory and why the file failed.
    struct Anlage {
        Artikel artikel;
        std::optional<QString> fehler;
        bool ok() const { return !fehler; }
    };

    // Opens the store on `ordner` (created when missing). A missing file is an
    // empty store; an unreadable or malformed file fails the opening.
    static Oeffnung oeffnen(const QString& ordner);

    // Every page works on the one instance the registry holds; a copy would
    // drift from it.
    Artikelstamm(const Artikelstamm&) = delete;
    Artikelstamm& operator=(const Artikelstamm&) = delete;

    const QString& ordner() const { return ordner_; }
    qint64 stand() const { return stand_; }
    const QList<Artikel>& artikel() const { return artikel_; }

    // Appends an article with the next number and the trimmed description, then
    // writes the file. No duplicate test: callers ask `duplikat` first.
    Anlage anlegen(const QString& bezeichnung, const QString& einheit, qint64 preis, int satz);

    // The first article whose normalised description equals the normalised
    // text. An empty normalised text matches an article that also normalises
    // to nothing, so such a description cannot be stored twice either.
    std::optional<Artikel> duplikat(const QString& text) const;

private:
    explicit Artikelstamm(QString ordner) : ordner_(std::move(ordner)) {}
    std::optional<QString> schreiben() const;

    QString ordner_;
    qint64 stand_ = 0;
    QList<Artikel> artikel_;
};

}  // namespace artikel
