// The line-oriented network connection the mail protocol drivers (SMTP, IMAP)
// speak over: TLS from the first byte or a plain connection that can be upgraded
// with STARTTLS, bounded waits, and failures as short English text forms.
//
// Why text forms: the drivers turn a failure into a German message by looking for
// fixed words in it ("socket", "failed host lookup", "timed out", "timeout"), the
// same words for transport failures and for the server's own replies. Every
// transport failure here therefore has one of these forms:
//
//   "failed host lookup"                   the server name does not resolve
//   "socket error: <what>"                 refused, reset, unreachable, closed,
//                                          a port outside 1-65535, ...
//   "timed out"                            connect, handshake, read or write took
//                                          longer than its limit, or a step took
//                                          longer than its overall deadline
//   "timed out (too many lines)"           a step read more lines than it may
//   "TLS-Handshake abgebrochen (<what>)"   the certificate was not trusted or the
//                                          handshake broke off
//   "Der Server hat unverständlich         the peer broke the protocol (an overlong
//    geantwortet (<what>)"                 line, a reply that is none)
//
// The last two reach the user as they are (after the driver's "… hat nicht
// geklappt: "), so they are German; the technical detail in parentheses is the
// library's or the protocol's own word for what went wrong.
//
// The forms never contain the host name, the port or anything the caller wrote,
// so a number in them cannot be mistaken for a reply code and no secret that went
// over the wire can end up in a message.
//
// Certificates are checked by the platform's rules (system roots plus whatever the
// process added to QSslConfiguration::defaultConfiguration()). There is no way to
// accept a certificate that fails the check.
//
// All calls block the calling thread (screens call the drivers through
// QtConcurrent) and need no event loop. A Verbindung belongs to the thread that
// made it and lives for one exchange.
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <memory>
#include <optional>

class QSslSocket;

namespace netz {

// How the connection is secured from its start.
enum class Sicherheit {
    tls,   // TLS handshake right after the TCP connect (ports 465, 993)
    klar,  // plain TCP; the driver may upgrade it with starteTls() (port 587)
};

// Limits of the waits. Tests inject short ones; the defaults suit real servers.
struct Zeitlimits {
    // TCP connect plus, with Sicherheit::tls, the TLS handshake; also the limit
    // of the handshake after STARTTLS.
    int verbindenMs = 20000;
    // Longest silence while waiting for a reply line or bytes, and longest stall
    // while sending. Restarts whenever data moves, so a large message on a slow
    // line is not cut off.
    int antwortMs = 60000;
    // Longest time one exchange step (a command and its whole reply) may take in
    // all, however steadily the bytes trickle: a server that sends one byte a
    // minute or lines without end must not hold the connection for ever.
    int schrittMs = 120000;
    // The same for a step that carries a whole message (a FETCH, a mail's data):
    // long enough for a few hundred megabytes on a slow line.
    int uebertragungMs = 900000;
    // Most lines one step may read (untagged IMAP responses, SMTP reply lines).
    int maxZeilenJeSchritt = 100000;
};

// The kind of an exchange step, for its overall deadline.
enum class Schritt {
    befehl,        // a command and its reply: Zeitlimits::schrittMs
    uebertragung,  // a command that carries a message: Zeitlimits::uebertragungMs
    abschied,      // QUIT, LOGOUT: nobody waits for their reply, so a few seconds
};

// A failure's text form (see above); none means success.
using Fehler = std::optional<QString>;

class Verbindung {
public:
    explicit Verbindung(Zeitlimits limits = {});
    ~Verbindung();
    Verbindung(const Verbindung&) = delete;
    Verbindung& operator=(const Verbindung&) = delete;

    // Connects to `server` (leading and trailing blanks ignored) on `port`. A port
    // outside 1-65535 fails with a socket error without any connection attempt.
    // With Sicherheit::tls the certificate is checked against the server name.
    // Begins the first step (the wait for the server's greeting).
    [[nodiscard]] Fehler verbinde(const QString& server, qint64 port, Sicherheit sicherheit);

    // Begins the next step: its overall deadline and line count start afresh.
    // Drivers call it before each command they send.
    void beginneSchritt(Schritt art = Schritt::befehl);

    // Switches a plain connection to TLS (after the server agreed to STARTTLS).
    // Everything received before the handshake and not yet read is discarded, so
    // a reply injected into the plain stream can never be read as if it had come
    // over the secured connection.
    [[nodiscard]] Fehler starteTls();

    // Whether the connection is currently secured by TLS.
    bool verschluesselt() const;

    // Sends all bytes, waiting until the socket has taken them.
    [[nodiscard]] Fehler schreibe(const QByteArray& daten);

    // Reads one line and gives it without its line end (CR LF or a bare LF). A
    // line longer than `maxLaenge` bytes is a protocol error; the connection
    // closing before a line end is a socket error.
    [[nodiscard]] Fehler leseZeile(QByteArray& zeile, qsizetype maxLaenge = 1 << 20);

    // Reads exactly `anzahl` bytes (an IMAP literal).
    [[nodiscard]] Fehler leseBytes(qint64 anzahl, QByteArray& bytes);

    // Closes the connection; harmless when it is not open.
    void schliesse();

    // Drops the connection at once, without the goodbye schliesse() waits for: for
    // a peer still sending what nobody will read. Harmless when it is not open.
    void brichAb();

private:
    Fehler warteAufDaten();
    Fehler socketFehler() const;

    // The silence limit, shortened to what is left of the step's deadline.
    int wartezeit() const;

    Zeitlimits limits_;
    QDeadlineTimer frist_;
    int zeilen_ = 0;  // read in the current step
    std::unique_ptr<QSslSocket> socket_;
    QByteArray puffer_;  // read but not yet handed out
    QString server_;
};

// The form of a peer that broke the protocol, with the technical detail.
QString protokollfehler(const QString& detail);

// A server's own words as a message may show them: at most kMeldungZeichen
// characters, a cut text ends in "…". A reply can be as long as the server likes.
inline constexpr qsizetype kMeldungZeichen = 300;
QString gekuerzt(const QString& text);

}  // namespace netz
