// The production platform services: QSettings, QtKeychain, QFileDialog and the
// standard paths. The host registers them once at start; tests use the doubles
// of dienste.h or, where the real backend is under test, these classes.
#pragma once

#include <QSettings>
#include <functional>
#include <map>
#include <memory>

#include "plattform/dienste.h"

namespace plattform {

// Preferences in QSettings (organisation and application "Kontivo").
//
// Every value is stored as a tagged text: "t:" + text or "b:true" / "b:false".
// The INI backend on Linux hands every value back as a string, so an untagged
// boolean would return as the text "true" and a backup would write it as a JSON
// string; the tag keeps the type on every backend. Untagged strings (a hand-edited
// file) read as texts, native booleans (a plist written elsewhere) as booleans.
//
// Only a regular file is read: a pipe or device in the file's place would hang
// the start. Then the values live in memory only, nothing is written, and
// fehler() says why.
class SystemEinstellungen : public Einstellungen {
public:
    SystemEinstellungen();
    QVariant wert(const QString& schluessel) const override;
    void setzeText(const QString& schluessel, const QString& wert) override;
    void setzeWahrheit(const QString& schluessel, bool wert) override;
    void entferne(const QString& schluessel) override;
    QStringList alleSchluessel() const override;
    std::optional<QString> sichere() override;
    std::optional<QString> fehler() const override;

    // The backend file, for diagnostics and tests.
    QString dateiname() const;

private:
    std::optional<QString> unlesbar_;                 // why the file is not read
    std::unique_ptr<QSettings> einstellungen_;        // none while unlesbar_
    std::map<QString, QString, std::less<>> ersatz_;  // the values while unlesbar_
};

// Secrets in the system keychain via QtKeychain, service "Kontivo". Each call
// waits for its job in a local event loop. Every error of the backend is a
// failure: without a keyring QtKeychain reports OtherError, not NoBackendAvailable,
// so no error code may be read as "worked".
class SystemSchluesselbund : public Schluesselbund {
public:
    SchluesselbundErgebnis lies(const QString& schluessel) override;
    SchluesselbundErgebnis schreibe(const QString& schluessel, const QString& wert) override;
    SchluesselbundErgebnis loesche(const QString& schluessel) override;
};

// QFileDialog, parented to the active window.
class SystemDateidialoge : public Dateidialoge {
public:
    QStringList oeffneDateien(const QStringList& endungen, bool mehrere) override;
    std::optional<QString> waehleOrdner() override;
    std::optional<QString> speichereUnter(const QString& titel, const QString& vorschlag) override;
};

// The per-user application data folder and the system's temporary folder.
class SystemOrdner : public Ordner {
public:
    QString datenordner() const override;
    QString tempordner() const override;
    QString zwischenspeicherordner() const override;
};

// Makes the data folder private to the user (0700), creating it where missing and
// tightening one an older version made readable for all. A folder the user has
// linked to on purpose (a link in its place, a folder shared between accounts) is
// left as the user set it up. False when the folder could not be made.
bool schuetzeDatenordner(const QString& pfad);

// The user's mail program through xdg-email.
class SystemMailprogramm : public Mailprogramm {
public:
    bool verfasse(const Mail& mail) override;
};

// Linux has no system share sheet: a small dialog of our own offers to save a copy,
// open the file, open its folder or mail it; a text can be copied or mailed.
class SystemTeilen : public Teilen {
public:
    bool teileDatei(const QString& pfad, const QString& mimeTyp, const QString& betreff) override;
    bool teileText(const QString& text, const QString& betreff) override;
};

// QDesktopServices::openUrl.
class SystemAdressoeffner : public Adressoeffner {
public:
    bool oeffne(const QUrl& adresse) override;
};

// Fills plattform::dienste() with the production services: the folders, then the
// six services in the order file dialogs, mail program, keychain, share sheet,
// preferences, address opener. `gemeldet` hears the name of each as it is
// registered. Sets the application's organisation and name to "Kontivo" first,
// since the data folder and the preferences are derived from them.
void registriereSystemdienste(const std::function<void(const QString& dienst)>& gemeldet = {});

}  // namespace plattform
