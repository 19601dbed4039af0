// Sending invoices by mail over the user's own SMTP account: the account record,
// the invoice mail, the SMTP exchange, the failure texts, and the presets and
// hints the sending setup offers per mail provider.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

#include "domain/post/netz.h"

namespace versand {

// ---- The account ----------------------------------------------------------------

// Transport security of the SMTP connection.
enum class Verbindungsart {
    tls,       // TLS from the first byte (port 465)
    starttls,  // plain connect, then STARTTLS before anything else (port 587); the default
};

QString name(Verbindungsart art);
// The value with this name (exact spelling); any other text gives starttls.
Verbindungsart verbindungsartVonName(const QString& name);

// The sending account. The password is kept apart in the keychain, never here.
struct Sendezugang {
    QString server;
    // Stored as a JSON number without upper bound; a port outside 1-65535 fails
    // as a connection failure when sending.
    qint64 port = 587;
    QString benutzer;
    // The sender's address; the text after its last "@" is the greeting domain.
    QString absender;
    QString absenderName;  // empty: no display name
    Verbindungsart art = Verbindungsart::starttls;

    // Reads the stored object; missing keys take the defaults above. A value of
    // the wrong JSON type throws speicher::Lesefehler.
    static Sendezugang vonJson(const nlohmann::ordered_json& objekt);
    // The six keys in field order; "port" a number, the rest texts.
    nlohmann::ordered_json toJson() const;

    // Server and login not blank, an "@" in the sender, port above 0.
    bool vollstaendig() const;

    bool operator==(const Sendezugang&) const = default;
};

// ---- Results -------------------------------------------------------------------

// Outcome of a send or a connection test.
struct Versandergebnis {
    bool ok = false;
    std::optional<QString> fehler;        // German message on failure
    std::optional<QDateTime> gesendetAm;  // local time the server accepted the mail

    bool operator==(const Versandergebnis&) const = default;
};

// ---- Sending ---------------------------------------------------------------------

// Sends the invoice mail in one SMTP exchange and ends it with QUIT. Never throws;
// every failure is a result with a German text. `zeitlimits` exist for tests.
Versandergebnis sendeRechnung(const QByteArray& pdf, const QString& betreff,
                              const QString& dateiname, const QString& empfaenger,
                              const QString& passwort, const QString& text,
                              const Sendezugang& zugang, netz::Zeitlimits zeitlimits = {});

// The same exchange without a mail: tests connect, encryption and login.
Versandergebnis pruefeVerbindung(const QString& passwort, const Sendezugang& zugang,
                                 netz::Zeitlimits zeitlimits = {});

// The invoice mail as it goes on the wire: CRLF line ends, 7-bit clean
// (headers RFC 2047, text quoted-printable, PDF base64), multipart/mixed with
// the text and the PDF attachment. Not yet dot-stuffed.
QByteArray baueRechnungsmail(const QByteArray& pdf, const QString& betreff,
                             const QString& dateiname, const QString& empfaenger,
                             const QString& text, const Sendezugang& zugang);

// ---- Default texts ---------------------------------------------------------------

// "Rechnung <nummer> von <name>", or "Rechnung <nummer>" without a name.
QString rechnungsmailBetreff(const QString& anzeigename, const QString& nummer);

// The default body; the amount in cents, dates as DD.MM.YYYY.
QString rechnungsmailText(const QString& anzeigename, qint64 bruttoCent, const QDate& datum,
                          const QDate& faelligAm, const QString& nummer, const QString& waehrung);

// ---- Provider presets and hints ----------------------------------------------------

struct Sendevorlage {
    Verbindungsart art = Verbindungsart::starttls;
    int port = 587;
    QString server;

    bool operator==(const Sendevorlage&) const = default;
};

// The preset for the address's mail domain, or none.
std::optional<Sendevorlage> sendevorlageFuer(const QString& adresse);

// A hint on what the address's provider asks before it lets the app send, or none.
std::optional<QString> hinweisZumAnbieter(const QString& adresse);

// ---- Failure texts ---------------------------------------------------------------

// The German message for a failure's text form (a server reply "535 ..." or a
// transport form of netz). Used by the exchange; public so the table can be pinned.
QString klartext(const QString& textform);

// The fixed results and the start of the message for failures no rule knows.
extern const QString kUnvollstaendig;         // "Die Zugangsdaten sind unvollständig."
extern const QString kKeineVerschluesselung;  // STARTTLS refused
extern const QString kNichtGeklappt;          // "Der Versand hat nicht geklappt: "

}  // namespace versand
