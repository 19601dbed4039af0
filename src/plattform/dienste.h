// The platform services the host registers at start and tests replace with doubles.
// Every service is reached through plattform::dienste(); a missing service is a
// programming error of the host or the test.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <map>
#include <memory>
#include <optional>

namespace plattform {

// Key-value preferences. Values are texts or booleans; a boolean must come back
// as a boolean on every backend (the backup copies the values with their type).
class Einstellungen {
public:
    virtual ~Einstellungen() = default;
    // QString, bool, or an invalid QVariant when the key is absent.
    virtual QVariant wert(const QString& schluessel) const = 0;
    virtual void setzeText(const QString& schluessel, const QString& wert) = 0;
    virtual void setzeWahrheit(const QString& schluessel, bool wert) = 0;
    virtual void entferne(const QString& schluessel) = 0;
    virtual QStringList alleSchluessel() const = 0;

    // Writes pending changes through to the backend; answers the German failure
    // text, none when everything is stored. Writers call it after their last
    // change so a failed write reaches the user instead of vanishing.
    virtual std::optional<QString> sichere() { return std::nullopt; }
    // The store's access or format failure (unreadable or unwritable file), none
    // when the store is usable. Readers that must tell "no values" from "store
    // broken" ask it.
    virtual std::optional<QString> fehler() const { return std::nullopt; }

    // Conveniences: none when absent or of the other type.
    std::optional<QString> text(const QString& schluessel) const;
    std::optional<bool> wahrheit(const QString& schluessel) const;
};

// Result of a keychain operation: ok, or the backend's failure text.
struct SchluesselbundErgebnis {
    bool ok = false;
    std::optional<QString> wert;  // reading: the stored secret, none when absent
    QString fehler;
};

// Secrets (passwords, API keys). A failed write is reported, never taken for success.
class Schluesselbund {
public:
    virtual ~Schluesselbund() = default;
    virtual SchluesselbundErgebnis lies(const QString& schluessel) = 0;
    virtual SchluesselbundErgebnis schreibe(const QString& schluessel, const QString& wert) = 0;
    virtual SchluesselbundErgebnis loesche(const QString& schluessel) = 0;
};

// Native file dialogs. Every method answers none / empty when the user cancels.
class Dateidialoge {
public:
    virtual ~Dateidialoge() = default;
    // Files with one of the extensions (without dot, e.g. "xml"); one or many.
    virtual QStringList oeffneDateien(const QStringList& endungen, bool mehrere) = 0;
    virtual std::optional<QString> waehleOrdner() = 0;
    // Asks where to save a file proposed under `vorschlag`, in a dialog titled
    // `titel` that says what is saved ("Rechnung RE-2026-0001 sichern"); answers
    // the chosen path.
    virtual std::optional<QString> speichereUnter(const QString& titel,
                                                  const QString& vorschlag) = 0;
};

// Where the application keeps its data and its temporary files.
class Ordner {
public:
    virtual ~Ordner() = default;
    virtual QString datenordner() const = 0;
    // The system's temporary folder (new folders "kontivo_*" are made below it).
    virtual QString tempordner() const = 0;
    // The user's own cache folder, which no other user can write to; what must
    // not be planted by someone else (the preview folder) lives below it.
    virtual QString zwischenspeicherordner() const = 0;
};

// A mail prepared in the user's mail program; the user sends it from there.
struct Mail {
    QString betreff;
    QStringList empfaenger;
    QStringList kopie;
    QString text;          // plain text
    QStringList anhaenge;  // absolute file paths
};

class Mailprogramm {
public:
    virtual ~Mailprogramm() = default;
    // Opens the composer with the mail; false when no mail program could take it.
    virtual bool verfasse(const Mail& mail) = 0;
};

// Handing a file or a text on to wherever the user chooses. Both calls return when
// the user closed the sheet; false when it could not be offered at all. Closing it
// without sharing is no failure.
class Teilen {
public:
    virtual ~Teilen() = default;
    virtual bool teileDatei(const QString& pfad, const QString& mimeTyp,
                            const QString& betreff) = 0;
    virtual bool teileText(const QString& text, const QString& betreff) = 0;
};

// Opens a web or mail address in the user's default application.
class Adressoeffner {
public:
    virtual ~Adressoeffner() = default;
    virtual bool oeffne(const QUrl& adresse) = 0;
};

// The services in the order the host registers them (after the folders).
struct Dienste {
    std::shared_ptr<Ordner> ordner;
    std::shared_ptr<Dateidialoge> dateidialoge;
    std::shared_ptr<Mailprogramm> mailprogramm;
    std::shared_ptr<Schluesselbund> schluesselbund;
    std::shared_ptr<Teilen> teilen;
    std::shared_ptr<Einstellungen> einstellungen;
    std::shared_ptr<Adressoeffner> adressoeffner;
};

// The registry of the running process.
Dienste& dienste();

// ---- Doubles for tests ------------------------------------------------------

class EinstellungenImSpeicher : public Einstellungen {
public:
    QVariant wert(const QString& schluessel) const override;
    void setzeText(const QString& schluessel, const QString& wert) override;
    void setzeWahrheit(const QString& schluessel, bool wert) override;
    void entferne(const QString& schluessel) override;
    QStringList alleSchluessel() const override;
    std::optional<QString> sichere() override { return stoerung; }
    std::optional<QString> fehler() const override { return stoerung; }
    // When set, the store reports this failure (a broken settings file); values
    // still go in and out so tests can see what a writer tried.
    std::optional<QString> stoerung;

private:
    std::map<QString, QVariant> werte_;
};

class SchluesselbundImSpeicher : public Schluesselbund {
public:
    SchluesselbundErgebnis lies(const QString& schluessel) override;
    SchluesselbundErgebnis schreibe(const QString& schluessel, const QString& wert) override;
    SchluesselbundErgebnis loesche(const QString& schluessel) override;
    // When set, every operation fails with this text (a locked or missing keyring).
    std::optional<QString> stoerung;
    std::map<QString, QString> eintraege;
};

class DateidialogeAttrappe : public Dateidialoge {
public:
    QStringList oeffneDateien(const QStringList& endungen, bool mehrere) override;
    std::optional<QString> waehleOrdner() override;
    std::optional<QString> speichereUnter(const QString& titel, const QString& vorschlag) override;
    // The answers the next calls give.
    QStringList naechsteDateien;
    std::optional<QString> naechsterOrdner;
    std::optional<QString> naechstesZiel;
    QStringList angefragteEndungen;
    QString letzterVorschlag;
    QString letzterTitel;
};

class FesteOrdner : public Ordner {
public:
    // Without a cache folder of its own, "cache" below the temporary folder.
    FesteOrdner(QString daten, QString temp, QString zwischenspeicher = {})
        : daten_(std::move(daten)),
          temp_(std::move(temp)),
          zwischenspeicher_(zwischenspeicher.isEmpty() ? temp_ + QStringLiteral("/cache")
                                                       : std::move(zwischenspeicher)) {}
    QString datenordner() const override { return daten_; }
    QString tempordner() const override { return temp_; }
    QString zwischenspeicherordner() const override { return zwischenspeicher_; }

private:
    QString daten_;
    QString temp_;
    QString zwischenspeicher_;
};

}  // namespace plattform
