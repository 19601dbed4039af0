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
//                                          longer than its limit
//   "TLS-Handshake abgebrochen: <what>"    the certificate was not trusted or the
//                                          handshake broke off
//   "protocol error: <what>"               the peer broke the line protocol (an
//                                          overlong line)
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
    [[nodiscard]] Fehler verbinde(const QString& server, qint64 port, Sicherheit sicherheit);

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

private:
    Fehler warteAufDaten();
    Fehler socketFehler() const;

    Zeitlimits limits_;
    std::unique_ptr<QSslSocket> socket_;
    QByteArray puffer_;  // read but not yet handed out
    QString server_;
};

}  // namespace netz
