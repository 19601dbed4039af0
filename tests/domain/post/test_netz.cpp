// The line connection under the mail drivers: scripted plain peers in a thread of
// this process, the SMTP peer's TLS listeners (trusted and untrusted certificate),
// and a one-shot peer that slips a reply in before the STARTTLS handshake.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <chrono>
#include <functional>
#include <thread>

#include "domain/post/netz.h"
#include "testhilfe.h"

using netz::Sicherheit;
using netz::Verbindung;

namespace {

// A plain TCP peer on 127.0.0.1 that plays a script with the first client and
// then closes. Plain POSIX sockets, so it runs in its own thread without Qt.
class Skriptpeer {
public:
    using Skript = std::function<void(int)>;

    explicit Skriptpeer(Skript skript) {
        lauscher_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in adresse{};
        adresse.sin_family = AF_INET;
        adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t laenge = sizeof adresse;
        if (::bind(lauscher_, reinterpret_cast<sockaddr*>(&adresse), laenge) != 0 ||
            ::listen(lauscher_, 1) != 0 ||
            ::getsockname(lauscher_, reinterpret_cast<sockaddr*>(&adresse), &laenge) != 0) {
            qFatal("Skriptpeer: kein Port");
        }
        port_ = ntohs(adresse.sin_port);
        faden_ = std::thread([this, skript] {
            pollfd p{lauscher_, POLLIN, 0};
            if (::poll(&p, 1, 10000) != 1) return;
            const int kunde = ::accept(lauscher_, nullptr, nullptr);
            if (kunde < 0) return;
            skript(kunde);
            ::close(kunde);
        });
    }

    ~Skriptpeer() {
        faden_.join();
        ::close(lauscher_);
    }

    quint16 port() const { return port_; }

    static void sende(int fd, const QByteArray& bytes) {
        (void)::send(fd, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL);
        // Give the client a chance to read the piece on its own.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }

    // Reads until the client closes (or 10 s pass); gives what arrived.
    static QByteArray bisZumSchluss(int fd) {
        QByteArray alles;
        char puffer[4096];
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 10000) != 1) break;
            const ssize_t n = ::recv(fd, puffer, sizeof puffer, 0);
            if (n <= 0) break;
            alles.append(puffer, n);
        }
        return alles;
    }

private:
    int lauscher_ = -1;
    quint16 port_ = 0;
    std::thread faden_;
};

QString caOrdner() {
    const QByteArray ca = qgetenv("KONTIVO_TEST_CA");
    if (ca.isEmpty()) qFatal("KONTIVO_TEST_CA fehlt: Test über mit-smtp-peer.sh starten");
    return QFileInfo(QString::fromLocal8Bit(ca)).absolutePath();
}

int smtpPeerPort(const QString& listener) {
    const QByteArray ordner = qgetenv("KONTIVO_SMTP_PEER");
    if (ordner.isEmpty()) qFatal("KONTIVO_SMTP_PEER fehlt: Test über mit-smtp-peer.sh starten");
    return QJsonDocument::fromJson(
               testhilfe::lies(QString::fromLocal8Bit(ordner) + QStringLiteral("/ports.json")))
        .object()
        .value(listener)
        .toInt();
}

constexpr netz::Zeitlimits kKurz{5000, 5000};

const QString kZeileZuLang =
    QStringLiteral("Der Server hat unverständlich geantwortet (line too long)");

// Starts the one-shot STARTTLS peer (tests/werkzeuge/starttls_peer.py) with the
// key pair `paar` of the test PKI; gives its port, 0 when it did not come up.
int starteStarttlsPeer(QProcess& peer, const QString& paar) {
    peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    peer.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral(KONTIVO_TESTWERKZEUGE) + QStringLiteral("/starttls_peer.py"),
                caOrdner(), paar});
    if (!peer.waitForStarted() || !peer.waitForReadyRead(10000)) return 0;
    return peer.readLine().trimmed().toInt();
}

}  // namespace

class TestNetz : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Lines split across packets, both line ends, and a literal in between.
    void zeilenUndBytesUeberPaketgrenzen() {
        QByteArray empfangen;
        {
            Skriptpeer peer([&](int fd) {
                Skriptpeer::sende(fd, "eins\r\nzw");
                Skriptpeer::sende(fd, "ei\nd");
                Skriptpeer::sende(fd, "rei\r\n12");
                Skriptpeer::sende(fd, "345rest\r\n\r\n");
                empfangen = Skriptpeer::bisZumSchluss(fd);
            });
            Verbindung v(kKurz);
            QCOMPARE(v.verbinde(QStringLiteral(" 127.0.0.1 "), peer.port(), Sicherheit::klar),
                     std::nullopt);
            QVERIFY(!v.verschluesselt());
            QByteArray zeile, bytes;
            for (const char* erwartet : {"eins", "zwei", "drei"}) {
                QCOMPARE(v.leseZeile(zeile), std::nullopt);
                QCOMPARE(zeile, QByteArray(erwartet));
            }
            QCOMPARE(v.leseBytes(5, bytes), std::nullopt);
            QCOMPARE(bytes, QByteArray("12345"));
            QCOMPARE(v.leseZeile(zeile), std::nullopt);
            QCOMPARE(zeile, QByteArray("rest"));
            QCOMPARE(v.leseZeile(zeile), std::nullopt);
            QCOMPARE(zeile, QByteArray());
            QCOMPARE(v.schreibe(QByteArray(200000, 'a') + "\r\nQUIT\r\n"), std::nullopt);
            v.schliesse();
        }
        QCOMPARE(empfangen, QByteArray(200000, 'a') + "\r\nQUIT\r\n");
    }

    void lesefehler_data() {
        QTest::addColumn<QByteArray>("sendet");
        QTest::addColumn<bool>("schliesst");
        QTest::addColumn<QString>("fehler");
        QTest::newRow("überlange Zeile") << QByteArray(300, 'x') << false << kZeileZuLang;
        QTest::newRow("überlange Zeile mit Ende") << QByteArray(300, 'x') + "\r\n"
                                                  << false << kZeileZuLang;
        QTest::newRow("halbe Zeile, dann zu")
            << QByteArray("220 hal") << true
            << QStringLiteral("socket error: connection closed by the server");
        QTest::newRow("schweigt") << QByteArray() << false << QStringLiteral("timed out");
    }

    void lesefehler() {
        QFETCH(QByteArray, sendet);
        QFETCH(bool, schliesst);
        QFETCH(QString, fehler);
        Skriptpeer peer([&](int fd) {
            if (!sendet.isEmpty()) Skriptpeer::sende(fd, sendet);
            if (!schliesst) Skriptpeer::bisZumSchluss(fd);
        });
        Verbindung v({5000, 300});
        QCOMPARE(v.verbinde(QStringLiteral("127.0.0.1"), peer.port(), Sicherheit::klar),
                 std::nullopt);
        QByteArray zeile;
        QCOMPARE(v.leseZeile(zeile, 100), fehler);
    }

    void verbindungsfehler_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<qint64>("port");
        QTest::addColumn<QString>("fehler");
        QTcpServer frei;
        frei.listen(QHostAddress::LocalHost);
        const qint64 abgewiesen = frei.serverPort();
        frei.close();
        const QString lokal = QStringLiteral("127.0.0.1");
        QTest::newRow("Port 0") << lokal << qint64(0)
                                << QStringLiteral("socket error: invalid port");
        QTest::newRow("Port negativ")
            << lokal << qint64(-25) << QStringLiteral("socket error: invalid port");
        QTest::newRow("Port 65536")
            << lokal << qint64(65536) << QStringLiteral("socket error: invalid port");
        QTest::newRow("Port abgewiesen")
            << lokal << abgewiesen << QStringLiteral("socket error: connection refused");
        QTest::newRow("Name unbekannt") << QStringLiteral("gibt-es-nicht.invalid") << qint64(587)
                                        << QStringLiteral("failed host lookup");
    }

    void verbindungsfehler() {
        QFETCH(QString, server);
        QFETCH(qint64, port);
        QFETCH(QString, fehler);
        for (const Sicherheit s : {Sicherheit::klar, Sicherheit::tls}) {
            Verbindung v(kKurz);
            QCOMPARE(v.verbinde(server, port, s), fehler);
        }
    }

    // A TLS peer that never finishes the handshake counts against the connect limit.
    void handshakeOhneAntwortLaeuftAb() {
        Skriptpeer peer([](int fd) { Skriptpeer::bisZumSchluss(fd); });
        Verbindung v({300, 300});
        QCOMPARE(v.verbinde(QStringLiteral("127.0.0.1"), peer.port(), Sicherheit::tls),
                 QStringLiteral("timed out"));
    }

    void tlsMitVertrauenswuerdigemZertifikat() {
        Verbindung v(kKurz);
        QCOMPARE(v.verbinde(QStringLiteral("localhost"), smtpPeerPort(QStringLiteral("tls")),
                            Sicherheit::tls),
                 std::nullopt);
        QVERIFY(v.verschluesselt());
        QByteArray gruss;
        QCOMPARE(v.leseZeile(gruss), std::nullopt);
        QVERIFY2(gruss.startsWith("220 "), gruss.constData());
    }

    // No option lets an untrusted certificate through, and the failure names no number
    // a failure table could read as a reply code.
    void tlsMitFremdemZertifikatScheitert() {
        Verbindung v(kKurz);
        const netz::Fehler f =
            v.verbinde(QStringLiteral("127.0.0.1"), smtpPeerPort(QStringLiteral("fremd_tls")),
                       Sicherheit::tls);
        QVERIFY(f);
        QVERIFY2(f->startsWith(QStringLiteral("TLS-Handshake abgebrochen (")), qPrintable(*f));
        QVERIFY2(f->endsWith(QLatin1Char(')')), qPrintable(*f));
        QVERIFY(!f->contains(QString::number(smtpPeerPort(QStringLiteral("fremd_tls")))));
        QVERIFY(!v.verschluesselt());
    }

    // What the server sent in the clear before the handshake must not be read as if
    // it had come over the secured connection.
    void starttlsVerwirftVorherGepuffertes() {
        QProcess peer;
        const int port = starteStarttlsPeer(peer, QStringLiteral("server"));
        QVERIFY(port > 0);

        Verbindung v(kKurz);
        QCOMPARE(v.verbinde(QStringLiteral("localhost"), port, Sicherheit::klar), std::nullopt);
        QByteArray zeile;
        QCOMPARE(v.leseZeile(zeile), std::nullopt);
        QCOMPARE(zeile, QByteArray("220 bereit"));
        QCOMPARE(v.starteTls(), std::nullopt);
        QVERIFY(v.verschluesselt());
        QCOMPARE(v.leseZeile(zeile), std::nullopt);
        QCOMPARE(zeile, QByteArray("250 echt"));
        v.schliesse();
        QVERIFY(peer.waitForFinished(10000));
        QCOMPARE(peer.exitCode(), 0);
    }

    // The upgrade checks the certificate against the name the connection was made
    // to, even though that name was given to the plain connect: a certificate of
    // the trusted CA for another host is refused.
    void starttlsPrueftDenServernamen() {
        QProcess peer;
        const int port = starteStarttlsPeer(peer, QStringLiteral("anderer"));
        QVERIFY(port > 0);
        Verbindung v(kKurz);
        QCOMPARE(v.verbinde(QStringLiteral("localhost"), port, Sicherheit::klar), std::nullopt);
        QByteArray zeile;
        QCOMPARE(v.leseZeile(zeile), std::nullopt);
        const netz::Fehler f = v.starteTls();
        QVERIFY(f);
        QVERIFY2(f->startsWith(QStringLiteral("TLS-Handshake abgebrochen (")), qPrintable(*f));
        QVERIFY(!v.verschluesselt());
        QVERIFY(v.schreibe("QUIT\r\n"));
        v.schliesse();
        QVERIFY(peer.waitForFinished(10000));
    }

    // A server that agrees to STARTTLS and then never finishes the handshake: the
    // connection is given up, so nothing written afterwards (the driver's QUIT)
    // waits out another limit or leaves in the clear.
    void starttlsOhneHandshakeGibtDieVerbindungAuf() {
        QByteArray empfangen;
        {
            Skriptpeer peer([&](int fd) { empfangen = Skriptpeer::bisZumSchluss(fd); });
            Verbindung v({300, 5000});
            QCOMPARE(v.verbinde(QStringLiteral("127.0.0.1"), peer.port(), Sicherheit::klar),
                     std::nullopt);
            QCOMPARE(v.starteTls(), QStringLiteral("timed out"));
            QVERIFY(!v.verschluesselt());
            QCOMPARE(v.schreibe("QUIT\r\n"), QStringLiteral("socket error: not connected"));
            v.schliesse();
        }
        QVERIFY(!empfangen.contains("QUIT"));
    }

    // A server that sends one byte now and then keeps the silence limit from ever
    // running out; the step's overall deadline ends the wait all the same.
    void troepfelnderServerLaeuftAufDieSchrittfrist() {
        testhilfe::FeindPeer peer(QStringLiteral("smtp-tropfen"));
        QVERIFY(peer.port() > 0);
        netz::Zeitlimits limits;
        limits.antwortMs = 1000;
        limits.schrittMs = 800;
        Verbindung v(limits);
        QCOMPARE(v.verbinde(QStringLiteral("127.0.0.1"), peer.port(), Sicherheit::klar),
                 std::nullopt);
        QElapsedTimer uhr;
        uhr.start();
        QByteArray zeile;
        QCOMPARE(v.leseZeile(zeile), QStringLiteral("timed out"));
        // The peer would drip for minutes; only the deadline ends it this early.
        QVERIFY2(uhr.elapsed() < 10000, qPrintable(QString::number(uhr.elapsed())));
    }

    // Each step may read only so many lines; the next step counts afresh.
    void zeilenJeSchrittBegrenzt() {
        Skriptpeer peer([](int fd) {
            QByteArray zeilen;
            for (int i = 0; i < 30; ++i) zeilen += "* OK geredet\r\n";
            Skriptpeer::sende(fd, zeilen);
            Skriptpeer::bisZumSchluss(fd);
        });
        netz::Zeitlimits limits = kKurz;
        limits.maxZeilenJeSchritt = 10;
        Verbindung v(limits);
        QCOMPARE(v.verbinde(QStringLiteral("127.0.0.1"), peer.port(), Sicherheit::klar),
                 std::nullopt);
        QByteArray zeile;
        for (int i = 0; i < 10; ++i) QCOMPARE(v.leseZeile(zeile), std::nullopt);
        QCOMPARE(v.leseZeile(zeile), QStringLiteral("timed out (too many lines)"));
        v.beginneSchritt();
        for (int i = 0; i < 10; ++i) QCOMPARE(v.leseZeile(zeile), std::nullopt);
        QCOMPARE(zeile, QByteArray("* OK geredet"));
    }

    // Nobody waits for the reply to a goodbye: a few seconds, not the reply limit.
    void abschiedWartetNurKurz() {
        Skriptpeer peer([](int fd) { Skriptpeer::bisZumSchluss(fd); });
        Verbindung v({5000, 60000});
        QCOMPARE(v.verbinde(QStringLiteral("127.0.0.1"), peer.port(), Sicherheit::klar),
                 std::nullopt);
        v.beginneSchritt(netz::Schritt::abschied);
        QElapsedTimer uhr;
        uhr.start();
        QByteArray zeile;
        QCOMPARE(v.leseZeile(zeile), QStringLiteral("timed out"));
        QVERIFY2(uhr.elapsed() < 20000, qPrintable(QString::number(uhr.elapsed())));
        v.schliesse();
    }

    void serverworteWerdenGekuerzt_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("erwartet");
        QTest::newRow("kurz bleibt") << QStringLiteral("554 nein") << QStringLiteral("554 nein");
        QTest::newRow("genau die Grenze") << QString(300, u'a') << QString(300, u'a');
        QTest::newRow("eins darüber") << QString(301, u'a') << QString(299, u'a') + QChar(u'…');
    }

    void serverworteWerdenGekuerzt() {
        QFETCH(QString, text);
        QFETCH(QString, erwartet);
        QCOMPARE(netz::gekuerzt(text), erwartet);
    }

    void nichtVerbundenMeldetFehler() {
        Verbindung v(kKurz);
        QByteArray zeile;
        QVERIFY(v.schreibe("x"));
        QVERIFY(v.leseZeile(zeile));
        QVERIFY(v.starteTls());
        v.schliesse();
    }
};

KONTIVO_TEST_MAIN(TestNetz)
#include "test_netz.moc"
