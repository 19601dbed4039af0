// The mailbox that receives suppliers' e-invoices: the IMAP account, the fetch of
// the newest messages of one folder, the choice of attachments that read as
// invoices, and the fingerprints of what was offered before.
#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>

#include "domain/erechnung/eingang.h"

namespace postfach {

// The IMAP account. JSON keys equal the field names, in this order.
struct Postfachzugang {
    QString server;
    int port = 993;
    QString benutzer;
    QString ordner = QStringLiteral("INBOX");
    // False makes every fetch refuse to connect; the setup always stores true.
    bool sicher = true;

    // Missing keys take the defaults above; a value of the wrong JSON type throws
    // speicher::Lesefehler.
    static Postfachzugang vonJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    // Server and user name (trimmed) are not empty and the port is positive.
    bool vollstaendig() const;

    bool operator==(const Postfachzugang&) const = default;
};

// One invoice attachment found in a message.
struct Fundstueck {
    QString absender;   // address of the first "From" entry, or empty
    QString betreff;    // decoded subject, or empty
    QString dateiname;  // decoded file name in its own letter case
    QByteArray bytes;   // content with the transfer encoding undone
    eingang::Eingangsergebnis ergebnis;

    // SHA-256 of the bytes as 64 lower-case hex digits.
    QString fingerabdruck() const;
};

// A fetched message that was read past without being looked into: it was larger
// than one message may be, or than what was left of the fetch's byte budget, or
// it had more parts or deeper nesting than a mail sensibly has. It is named by
// what its first bytes say, so the user can look for it by hand.
struct UebersprungeneNachricht {
    qint64 nummer = 0;  // sequence number in the folder
    qint64 bytes = 0;   // size as the server announced it
    QString absender;   // address of the first "From" entry, or empty
    QString betreff;    // decoded subject, or empty

    bool operator==(const UebersprungeneNachricht&) const = default;
};

// The outcome of one fetch: on failure no finds, 0 messages and a German text.
struct Abrufergebnis {
    QList<Fundstueck> funde;
    int angesehen = 0;  // skipped messages count as fetched
    std::optional<QString> fehler;
    QList<UebersprungeneNachricht> uebersprungen;  // in the order of the reply
};

// Bounds of one fetch. The defaults suit real servers; tests make them small.
struct Abrufgrenzen {
    int verbindenMs = 20000;  // TCP connect plus TLS handshake
    int antwortMs = 60000;    // longest silence while a reply is due
    int schrittMs = 120000;   // longest time for one command and its whole reply
    int abrufMs = 900000;     // the same for the FETCH, which carries the messages
    // Most response lines one command may bring: a server that talks without end
    // ("* OK", "+") must not hold the fetch open.
    int maxZeilenJeBefehl = 100000;
    // A message announced larger than this is read past without being kept (it
    // yields no finds, but counts as fetched): a server must not make us hold
    // gigabytes, and one huge mail must not block every later fetch.
    qint64 maxNachrichtBytes = 64LL * 1024 * 1024;
    // What one fetch keeps in all (the attachments found). A message announced
    // larger than what is left is read past like a message over the limit above.
    qint64 maxAbrufBytes = 256LL * 1024 * 1024;
};

// Fetches the newest `maxNachrichten` + 1 messages of the account's folder over
// IMAP with TLS (marking them seen) and gives the invoice attachments whose
// fingerprint is not in `bekannt`. Only the messages asked for are taken, each
// looked into as it arrives. Never throws.
Abrufergebnis holeBelege(const Postfachzugang& zugang, const QString& passwort,
                         int maxNachrichten = 30, const QSet<QString>& bekannt = {},
                         const Abrufgrenzen& grenzen = {});

// The invoice attachments of one whole message (RFC 5322 bytes), in the order of
// the message. A message that cannot be parsed gives none.
QList<Fundstueck> belegeAusNachricht(const QByteArray& nachricht);

// The stored set of fingerprints already offered: the JSON text of an array of
// strings in the order they were added. Reading gives that order without
// repeats; none, empty text, broken JSON, a non-array or a non-string element
// all give the empty set.
QString fingerabdrueckeAlsJson(const QStringList& fingerabdruecke);
QStringList fingerabdrueckeAusJson(const std::optional<QString>& json);

// Provider preset for an e-mail address (by the domain after the last "@").
struct Vorlage {
    int port = 993;
    QString server;

    bool operator==(const Vorlage&) const = default;
};
std::optional<Vorlage> vorlageFuer(const QString& email);

// The German message for a failure's text form (a transport failure or the
// server's reply). Public so the table can be pinned by tests.
QString klartext(const QString& fehlertext);

// A folder name in IMAP's modified UTF-7 (RFC 3501), so "Eingänge" can be selected.
QByteArray ordnerAlsUtf7(const QString& ordner);

}  // namespace postfach
