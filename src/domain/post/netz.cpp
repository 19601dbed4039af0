#include "domain/post/netz.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QSslSocket>
#include <QStringList>
#include <algorithm>
#include <utility>

namespace netz {

namespace {

constexpr const char* kTimedOut = "timed out";
constexpr const char* kZuVieleZeilen = "timed out (too many lines)";
constexpr const char* kHostLookup = "failed host lookup";
constexpr const char* kTlsText = "TLS-Handshake abgebrochen";
// Nobody waits for the reply to QUIT or LOGOUT; a server that keeps it back must
// not keep the user waiting for a whole reply time-out.
constexpr int kAbschiedMs = 3000;

// Qt's socket errors in the words the drivers' failure tables look for. Qt's own
// error strings are not used here: some of them name the host.
struct SocketFehlerForm {
    QAbstractSocket::SocketError fehler;
    const char* text;
};
constexpr SocketFehlerForm kSocketFehler[] = {
    {QAbstractSocket::HostNotFoundError, kHostLookup},
    {QAbstractSocket::SocketTimeoutError, kTimedOut},
    {QAbstractSocket::ConnectionRefusedError, "socket error: connection refused"},
    {QAbstractSocket::RemoteHostClosedError, "socket error: connection closed by the server"},
    {QAbstractSocket::NetworkError, "socket error: network unreachable"},
    {QAbstractSocket::SocketAccessError, "socket error: access denied"},
    {QAbstractSocket::SocketResourceError, "socket error: out of resources"},
    {QAbstractSocket::UnsupportedSocketOperationError, "socket error: unsupported operation"},
    {QAbstractSocket::UnfinishedSocketOperationError, "socket error: operation still running"},
    {QAbstractSocket::TemporaryError, "socket error: temporary failure"},
    {QAbstractSocket::AddressInUseError, "socket error: address in use"},
    {QAbstractSocket::SocketAddressNotAvailableError, "socket error: address not available"},
    {QAbstractSocket::DatagramTooLargeError, "socket error: datagram too large"},
    {QAbstractSocket::OperationError, "socket error: operation not allowed in this state"},
    {QAbstractSocket::ProxyAuthenticationRequiredError, "socket error: proxy refused"},
    {QAbstractSocket::ProxyConnectionRefusedError, "socket error: proxy refused"},
    {QAbstractSocket::ProxyConnectionClosedError, "socket error: proxy closed the connection"},
    {QAbstractSocket::ProxyConnectionTimeoutError, kTimedOut},
    {QAbstractSocket::ProxyNotFoundError, "socket error: proxy not found"},
    {QAbstractSocket::ProxyProtocolError, "socket error: proxy protocol error"},
};

// OpenSSL's "error:0A000086:" codes are hex numbers that could read as an SMTP
// reply code ("535") in a failure table; the words after them say enough.
QString ohneOpenSslCodes(QString text) {
    static const QRegularExpression code(QStringLiteral("error:[0-9A-Fa-f]+:"));
    return text.remove(code).simplified();
}

QString tlsText(const QSslSocket& socket) {
    QStringList gruende;
    for (const QSslError& e : socket.sslHandshakeErrors()) {
        if (e.error() != QSslError::NoError) gruende << e.errorString();
    }
    gruende.removeDuplicates();
    if (gruende.isEmpty()) gruende << ohneOpenSslCodes(socket.errorString());
    return QString::fromLatin1(kTlsText) + QStringLiteral(" (") +
           gruende.join(QStringLiteral("; ")) + QLatin1Char(')');
}

}  // namespace

Verbindung::Verbindung(Zeitlimits limits) : limits_(limits) { beginneSchritt(); }

void Verbindung::beginneSchritt(Schritt art) {
    const int ms = art == Schritt::uebertragung ? limits_.uebertragungMs
                   : art == Schritt::abschied   ? std::min(kAbschiedMs, limits_.schrittMs)
                                                : limits_.schrittMs;
    frist_ = QDeadlineTimer(ms);
    zeilen_ = 0;
}

int Verbindung::wartezeit() const {
    return static_cast<int>(std::min<qint64>(limits_.antwortMs, frist_.remainingTime()));
}

Verbindung::~Verbindung() { schliesse(); }

Fehler Verbindung::socketFehler() const {
    const QAbstractSocket::SocketError fehler = socket_->error();
    if (fehler == QAbstractSocket::SslHandshakeFailedError ||
        fehler == QAbstractSocket::SslInternalError ||
        fehler == QAbstractSocket::SslInvalidUserDataError) {
        return tlsText(*socket_);
    }
    for (const SocketFehlerForm& form : kSocketFehler) {
        if (form.fehler == fehler) return QString::fromLatin1(form.text);
    }
    // UnknownSocketError and anything newer: the connection is gone either way.
    if (socket_->state() != QAbstractSocket::ConnectedState) {
        return QStringLiteral("socket error: connection lost");
    }
    return QStringLiteral("socket error: unknown");
}

Fehler Verbindung::verbinde(const QString& server, qint64 port, Sicherheit sicherheit) {
    schliesse();
    if (port < 1 || port > 65535) return QStringLiteral("socket error: invalid port");
    server_ = server.trimmed();
    socket_ = std::make_unique<QSslSocket>();
    socket_->setPeerVerifyMode(QSslSocket::VerifyPeer);
    puffer_.clear();
    beginneSchritt();

    QDeadlineTimer frist(limits_.verbindenMs);
    bool gelungen = false;
    if (sicherheit == Sicherheit::tls) {
        socket_->connectToHostEncrypted(server_, static_cast<quint16>(port));
        gelungen = socket_->waitForEncrypted(static_cast<int>(frist.remainingTime()));
    } else {
        socket_->connectToHost(server_, static_cast<quint16>(port));
        gelungen = socket_->waitForConnected(static_cast<int>(frist.remainingTime()));
    }
    if (gelungen) return std::nullopt;
    Fehler fehler = frist.hasExpired() ? Fehler(QString::fromLatin1(kTimedOut)) : socketFehler();
    socket_->abort();
    return fehler;
}

bool Verbindung::verschluesselt() const { return socket_ && socket_->isEncrypted(); }

Fehler Verbindung::starteTls() {
    if (!socket_ || socket_->state() != QAbstractSocket::ConnectedState) {
        return QStringLiteral("socket error: not connected");
    }
    // Plain bytes the server sent after its go-ahead would otherwise be read as
    // the first reply of the secured session.
    puffer_.clear();
    socket_->readAll();
    socket_->startClientEncryption();
    if (socket_->waitForEncrypted(limits_.verbindenMs)) return std::nullopt;
    const Fehler fehler = socket_->error() == QAbstractSocket::SocketTimeoutError ||
                                  socket_->state() == QAbstractSocket::ConnectedState
                              ? Fehler(QString::fromLatin1(kTimedOut))
                              : socketFehler();
    // A connection whose upgrade failed is good for nothing: whatever the driver
    // writes next (its QUIT) must neither wait on a half-done handshake nor count
    // as sent.
    socket_->abort();
    return fehler;
}

Fehler Verbindung::schreibe(const QByteArray& daten) {
    if (!socket_ || socket_->state() != QAbstractSocket::ConnectedState) {
        return QStringLiteral("socket error: not connected");
    }
    if (socket_->write(daten) != daten.size()) return socketFehler();
    while (socket_->bytesToWrite() > 0 || socket_->encryptedBytesToWrite() > 0) {
        if (frist_.hasExpired()) return QString::fromLatin1(kTimedOut);
        if (socket_->waitForBytesWritten(wartezeit())) continue;
        if (socket_->state() != QAbstractSocket::ConnectedState) return socketFehler();
        return QString::fromLatin1(kTimedOut);
    }
    return std::nullopt;
}

Fehler Verbindung::warteAufDaten() {
    if (!socket_) return QStringLiteral("socket error: not connected");
    if (socket_->bytesAvailable() > 0) return std::nullopt;
    if (socket_->state() != QAbstractSocket::ConnectedState) {
        return socket_->error() == QAbstractSocket::UnknownSocketError
                   ? Fehler(QStringLiteral("socket error: connection closed by the server"))
                   : socketFehler();
    }
    if (frist_.hasExpired()) return QString::fromLatin1(kTimedOut);
    if (socket_->waitForReadyRead(wartezeit())) return std::nullopt;
    if (socket_->bytesAvailable() > 0) return std::nullopt;
    if (socket_->state() != QAbstractSocket::ConnectedState) return socketFehler();
    return QString::fromLatin1(kTimedOut);
}

Fehler Verbindung::leseZeile(QByteArray& zeile, qsizetype maxLaenge) {
    for (;;) {
        const qsizetype ende = puffer_.indexOf('\n');
        if (ende >= 0) {
            if (ende > maxLaenge) return protokollfehler(QStringLiteral("line too long"));
            if (++zeilen_ > limits_.maxZeilenJeSchritt) {
                return QString::fromLatin1(kZuVieleZeilen);
            }
            zeile = puffer_.left(ende);
            puffer_.remove(0, ende + 1);
            if (zeile.endsWith('\r')) zeile.chop(1);
            return std::nullopt;
        }
        if (puffer_.size() > maxLaenge) return protokollfehler(QStringLiteral("line too long"));
        if (Fehler f = warteAufDaten()) return f;
        puffer_ += socket_->readAll();
    }
}

Fehler Verbindung::leseBytes(qint64 anzahl, QByteArray& bytes) {
    if (anzahl < 0) return protokollfehler(QStringLiteral("negative length"));
    if (puffer_.size() < anzahl) puffer_.reserve(std::min<qint64>(anzahl, qint64(64) << 20));
    while (puffer_.size() < anzahl) {
        if (Fehler f = warteAufDaten()) return f;
        // Straight into the buffer, no more than is there: QIODevice::read(qint64)
        // would allocate the whole rest of a large literal for every piece.
        const qsizetype alt = puffer_.size();
        const qint64 jetzt = std::min<qint64>(anzahl - alt, socket_->bytesAvailable());
        puffer_.resize(alt + jetzt);
        const qint64 gelesen = socket_->read(puffer_.data() + alt, jetzt);
        puffer_.resize(alt + std::max<qint64>(gelesen, 0));
        if (gelesen < 0) return socketFehler();
    }
    // A literal of many megabytes is handed over without a second copy.
    if (puffer_.size() == anzahl) {
        bytes = std::exchange(puffer_, QByteArray());
        return std::nullopt;
    }
    bytes = puffer_.left(anzahl);
    puffer_.remove(0, anzahl);
    return std::nullopt;
}

void Verbindung::schliesse() {
    if (!socket_) return;
    if (socket_->state() == QAbstractSocket::ConnectedState) {
        socket_->disconnectFromHost();
        if (socket_->state() != QAbstractSocket::UnconnectedState) {
            socket_->waitForDisconnected(std::min(1000, limits_.antwortMs));
        }
    }
    socket_->abort();
    socket_.reset();
    puffer_.clear();
}

void Verbindung::brichAb() {
    if (!socket_) return;
    socket_->abort();
    socket_.reset();
    puffer_.clear();
}

QString protokollfehler(const QString& detail) {
    return QStringLiteral("Der Server hat unverständlich geantwortet (") + detail +
           QLatin1Char(')');
}

QString gekuerzt(const QString& text) {
    if (text.size() <= kMeldungZeichen) return text;
    return text.left(kMeldungZeichen - 1) + QChar(u'…');
}

}  // namespace netz
