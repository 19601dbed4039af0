// The mailbox card without its widgets: where the account, the password and the
// fingerprints of offered attachments are stored, and the card's state through
// one fetch. The fetch itself runs on a worker; this model prepares it and takes
// its result back on the UI thread.
//
//   PostfachZustand z;
//   z.ladeZugang();
//   if (auto auftrag = z.beginneAbruf())          // busy, status cleared
//       z.abrufBeendet(*auftrag, holen(*auftrag));  // remembers, shows the finds
#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "domain/post/postfach.h"

namespace postfach_ui {

// ---- Stored settings ----------------------------------------------------------------

// The stored account; none when missing, empty or unreadable.
std::optional<postfach::Postfachzugang> gespeicherterZugang();
// The stored password; none when missing or when the keychain fails.
std::optional<QString> gespeichertesPasswort();
// Stores the account, then the password when one was typed (an empty text keeps
// the stored one). Gives the store's failure text (the keychain's reason for a
// password that could not be written), none when everything was stored.
[[nodiscard]] std::optional<QString> speichereZugang(const postfach::Postfachzugang& zugang,
                                                     const QString& passwort);
// Removes the account, the fingerprints and the password. Gives a failure text or none.
[[nodiscard]] std::optional<QString> loescheZugang();
// The fingerprints already offered, in the order they were added.
QStringList gesehene();
void merkeGesehen(const QStringList& fingerabdruecke);

// The account the setup builds from its fields; `vollstaendig()` tells whether
// it may be stored.
postfach::Postfachzugang zugangAusFeldern(const QString& email, const QString& server,
                                          const QString& port, const QString& ordner);

// ---- The card's state ---------------------------------------------------------------

// What a fetch is run with.
struct Abrufauftrag {
    postfach::Postfachzugang zugang;
    QString passwort;
    QStringList bekannt;
};

// The fetch the card runs on its worker; tests inject their own.
using Abruf = std::function<postfach::Abrufergebnis(const Abrufauftrag&)>;
// The real fetch: the newest 30 messages over IMAP, without the known attachments.
postfach::Abrufergebnis holeUeberImap(const Abrufauftrag& auftrag);

class PostfachZustand {
public:
    const std::optional<postfach::Postfachzugang>& zugang() const { return zugang_; }
    bool beschaeftigt() const { return beschaeftigt_; }
    const std::optional<QString>& meldung() const { return meldung_; }
    const QList<postfach::Fundstueck>& funde() const { return funde_; }

    // "<benutzer> · <ordner>" of the loaded account.
    QString kontozeile() const;

    void ladeZugang();
    // Steps before the fetch: nothing without an account; the password text
    // without a password; otherwise busy, status cleared, and the order.
    std::optional<Abrufauftrag> beginneAbruf();
    // The fetch's result, on the UI thread while the card still exists: on success
    // the fingerprints are remembered first, then the finds shown.
    void abrufBeendet(const Abrufauftrag& auftrag, const postfach::Abrufergebnis& ergebnis);
    // After the setup answered true: rows and status cleared, account loaded again.
    void nachEinrichtung();

private:
    std::optional<postfach::Postfachzugang> zugang_;
    bool beschaeftigt_ = false;
    std::optional<QString> meldung_;
    QList<postfach::Fundstueck> funde_;
};

// The grey line of a found row: "<absender> · <betreff>", or the plain-PDF text.
QString fundzeile(const postfach::Fundstueck& fund);

}  // namespace postfach_ui
