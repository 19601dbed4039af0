#include <QElapsedTimer>
#include <QFuture>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtConcurrent>

#include "domain/export/buchhaltung_api.h"
#include "testhilfe.h"

using buchhaltung_api::LexofficeAnbindung;

namespace {

// A small HTTP/1.1 server on the loopback address that records every request
// and answers each with a fixed status (or closes the connection unanswered).
class HttpPeer : public QObject {
public:
    struct Anfrage {
        QByteArray kopfzeile;               // "POST /v1/files HTTP/1.1"
        QMap<QByteArray, QByteArray> kopf;  // lower-cased names
        QByteArray rumpf;
    };

    int status = 201;
    QByteArray weiterleitung;            // Location header of a 3xx answer
    QMap<QByteArray, int> statusJePfad;  // answers for single paths
    bool stumm = false;                  // close the connection without an answer
    QList<Anfrage> anfragen;

    explicit HttpPeer(const QHostAddress& adresse = QHostAddress::LocalHost) {
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] { annehmen(); });
        if (!server_.listen(adresse, 0)) qFatal("HTTP-Testserver startet nicht");
    }

    QUrl url(const QString& pfad = QStringLiteral("/v1/files")) const {
        return QUrl(QStringLiteral("http://%1:%2%3")
                        .arg(server_.serverAddress().toString())
                        .arg(server_.serverPort())
                        .arg(pfad));
    }

private:
    QTcpServer server_;

    void annehmen() {
        while (QTcpSocket* s = server_.nextPendingConnection()) {
            auto* puffer = new QByteArray;
            QObject::connect(s, &QObject::destroyed, [puffer] { delete puffer; });
            QObject::connect(s, &QTcpSocket::readyRead, this, [this, s, puffer] {
                *puffer += s->readAll();
                verarbeite(s, *puffer);
            });
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    }

    void verarbeite(QTcpSocket* s, QByteArray& puffer) {
        const qsizetype ende = puffer.indexOf("\r\n\r\n");
        if (ende < 0) return;
        Anfrage a;
        const QList<QByteArray> zeilen = puffer.left(ende).split('\n');
        a.kopfzeile = zeilen.value(0).trimmed();
        for (qsizetype i = 1; i < zeilen.size(); ++i) {
            const qsizetype p = zeilen[i].indexOf(':');
            if (p > 0)
                a.kopf[zeilen[i].left(p).trimmed().toLower()] = zeilen[i].mid(p + 1).trimmed();
        }
        const qsizetype laenge = a.kopf.value("content-length", "0").toLongLong();
        if (puffer.size() < ende + 4 + laenge) return;
        a.rumpf = puffer.mid(ende + 4, laenge);
        puffer.remove(0, ende + 4 + laenge);
        anfragen.append(a);
        if (stumm) {
            s->abort();
            return;
        }
        const QByteArray pfad = a.kopfzeile.split(' ').value(1);
        const int s3 = statusJePfad.value(pfad, status);
        QByteArray antwort = "HTTP/1.1 " + QByteArray::number(s3) + " Status\r\n";
        if (s3 / 100 == 3) antwort += "Location: " + weiterleitung + "\r\n";
        antwort +=
            "Content-Type: application/json\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}";
        s->write(antwort);
        s->disconnectFromHost();
    }
};

struct Teil {
    QByteArray kopf;
    QByteArray rumpf;
};

// Splits a multipart body by the boundary named in the Content-Type header.
QList<Teil> teile(const HttpPeer::Anfrage& a) {
    const QByteArray typ = a.kopf.value("content-type");
    const qsizetype p = typ.indexOf("boundary=");
    if (p < 0) return {};
    QByteArray grenze = typ.mid(p + 9);
    if (grenze.startsWith('"')) grenze = grenze.mid(1, grenze.size() - 2);
    const QByteArray trenner = "--" + grenze;
    QList<Teil> aus;
    qsizetype pos = a.rumpf.indexOf(trenner);
    while (pos >= 0) {
        pos += trenner.size();
        if (a.rumpf.mid(pos, 2) == "--") break;
        pos += 2;  // CRLF after the boundary
        const qsizetype naechste = a.rumpf.indexOf("\r\n" + trenner, pos);
        if (naechste < 0) break;
        const QByteArray stueck = a.rumpf.mid(pos, naechste - pos);
        const qsizetype leer = stueck.indexOf("\r\n\r\n");
        aus.append({stueck.left(leer), stueck.mid(leer + 4)});
        pos = naechste + 2;
    }
    return aus;
}

const QByteArray schwierigeBytes = QByteArray("<?xml?>\r\n--boundary\r\n\0\x01\xff--\r\n--", 30);

}  // namespace

class TestBuchhaltungApi : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void anfrageTraegtSchluesselFormularUndBytesUnveraendert() {
        HttpPeer peer;
        const LexofficeAnbindung api(QStringLiteral("geheim-123"), peer.url());
        const auto ergebnis = api.sendeBeleg(QStringLiteral("RE_2024_07.xml"), schwierigeBytes);
        QVERIFY(ergebnis.ok);
        QCOMPARE(peer.anfragen.size(), 1);
        const auto& a = peer.anfragen.first();
        QCOMPARE(a.kopfzeile, QByteArray("POST /v1/files HTTP/1.1"));
        QCOMPARE(a.kopf.value("authorization"), QByteArray("Bearer geheim-123"));
        QCOMPARE(a.kopf.value("accept"), QByteArray("application/json"));
        QVERIFY(a.kopf.value("content-type").startsWith("multipart/form-data"));
        const QList<Teil> t = teile(a);
        QCOMPARE(t.size(), 2);
        QVERIFY(t[0].kopf.contains("Content-Disposition: form-data; name=\"type\""));
        QCOMPARE(t[0].rumpf, QByteArray("voucher"));
        QVERIFY(t[1].kopf.contains(
            "Content-Disposition: form-data; name=\"file\"; filename=\"RE_2024_07.xml\""));
        QVERIFY(t[1].kopf.contains("Content-Type: application/octet-stream"));
        QCOMPARE(t[1].rumpf, schwierigeBytes);
    }

    void dateinameImKopfMaskiert_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("imKopf");
        QTest::newRow("Umlaut bleibt UTF-8")
            << QStringLiteral("Grüße.pdf") << QByteArray("Grüße.pdf");
        QTest::newRow("Anführungszeichen") << QStringLiteral("a\".xml") << QByteArray("a%22.xml");
        QTest::newRow("CR LF beginnen keine Kopfzeile")
            << QStringLiteral("a.xml\r\nX-Boese: 1") << QByteArray("a.xml%0D%0AX-Boese: 1");
    }

    void dateinameImKopfMaskiert() {
        QFETCH(QString, name);
        QFETCH(QByteArray, imKopf);
        HttpPeer peer;
        QVERIFY(LexofficeAnbindung(QStringLiteral("k"), peer.url()).sendeBeleg(name, "x").ok);
        const QList<Teil> t = teile(peer.anfragen.value(0));
        QCOMPARE(t.size(), 2);
        QVERIFY2(t[1].kopf.contains("filename=\"" + imKopf + "\"\r\n") ||
                     t[1].kopf.endsWith("filename=\"" + imKopf + "\""),
                 t[1].kopf.constData());
        QVERIFY(!t[1].kopf.contains("\nX-Boese"));
    }

    void statusTabelle_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("text");
        const QString angenommen = QStringLiteral(
            "Beleg an Lexware Office übertragen. Er liegt jetzt dort in der Belegablage.");
        const QString schluessel = QStringLiteral(
            "Lexware Office hat den API-Schlüssel abgelehnt. Bitte in den Einstellungen prüfen — "
            "der Schlüssel kommt aus deinem Lexware-Konto (Public API).");
        const auto datei = [](int s) {
            return QStringLiteral(
                       "Lexware Office hat die Datei nicht angenommen (Antwort %1). Der "
                       "Beleg bleibt unverändert bei dir — bitte über „Weitergeben\" "
                       "oder E-Mail übergeben.")
                .arg(s);
        };
        const auto sonst = [](int s) {
            return QStringLiteral(
                       "Übertragung fehlgeschlagen (Antwort %1). Der Beleg bleibt unverändert bei "
                       "dir.")
                .arg(s);
        };
        for (int s : {200, 201, 202}) QTest::addRow("%d", s) << s << true << angenommen;
        for (int s : {401, 403}) QTest::addRow("%d", s) << s << false << schluessel;
        for (int s : {406, 415, 422}) QTest::addRow("%d", s) << s << false << datei(s);
        QTest::newRow("429") << 429 << false
                             << QStringLiteral(
                                    "Lexware Office bremst gerade (zu viele Anfragen). "
                                    "In ein paar Minuten noch einmal versuchen.");
        for (int s : {204, 400, 404, 500, 503}) QTest::addRow("%d", s) << s << false << sonst(s);
    }

    void statusTabelle() {
        QFETCH(int, status);
        QFETCH(bool, ok);
        QFETCH(QString, text);
        HttpPeer peer;
        peer.status = status;
        const auto ergebnis = LexofficeAnbindung(QStringLiteral("k"), peer.url())
                                  .sendeBeleg(QStringLiteral("a.xml"), "x");
        QCOMPARE(peer.anfragen.size(), 1);
        QCOMPARE(ergebnis.ok, ok);
        QCOMPARE(ergebnis.text, text);
    }

    void ohneAntwortKommtDerVerbindungstext_data() {
        QTest::addColumn<bool>("stumm");
        QTest::newRow("Verbindung ohne Antwort geschlossen") << true;
        QTest::newRow("niemand lauscht") << false;
    }

    void ohneAntwortKommtDerVerbindungstext() {
        QFETCH(bool, stumm);
        QUrl ziel;
        std::unique_ptr<HttpPeer> peer;
        if (stumm) {
            peer = std::make_unique<HttpPeer>();
            peer->stumm = true;
            ziel = peer->url();
        } else {
            QTcpServer belegt;  // take a free port, then free it again
            QVERIFY(belegt.listen(QHostAddress::LocalHost, 0));
            ziel = QUrl(QStringLiteral("http://127.0.0.1:%1/v1/files").arg(belegt.serverPort()));
        }
        const auto ergebnis =
            LexofficeAnbindung(QStringLiteral("k"), ziel).sendeBeleg("a.xml", "x");
        QVERIFY(!ergebnis.ok);
        QCOMPARE(ergebnis.text, buchhaltung_api::ohneVerbindung().text);
        QVERIFY(ergebnis.text.startsWith(QStringLiteral("Keine Verbindung zu Lexware Office.")));
    }

    void weiterleitungZuAnderemHostBekommtDenSchluesselNicht() {
        HttpPeer fremd(QHostAddress(QStringLiteral("127.0.0.2")));
        HttpPeer peer;
        peer.status = 307;
        peer.weiterleitung = fremd.url().toEncoded();
        const auto ergebnis = LexofficeAnbindung(QStringLiteral("geheim"), peer.url())
                                  .sendeBeleg(QStringLiteral("a.xml"), "x");
        QVERIFY(!ergebnis.ok);
        QCOMPARE(peer.anfragen.size(), 1);
        QCOMPARE(fremd.anfragen.size(), 0);
        QCOMPARE(ergebnis.text, buchhaltung_api::ergebnisFuerStatus(307).text);
    }

    void weiterleitungAufDemselbenHostWirdGefolgt() {
        HttpPeer peer;
        peer.status = 307;
        peer.weiterleitung = peer.url(QStringLiteral("/v1/files/neu")).toEncoded();
        peer.statusJePfad["/v1/files/neu"] = 201;
        const auto ergebnis = LexofficeAnbindung(QStringLiteral("geheim"), peer.url())
                                  .sendeBeleg(QStringLiteral("a.xml"), schwierigeBytes);
        QVERIFY(ergebnis.ok);
        QCOMPARE(peer.anfragen.size(), 2);
        QCOMPARE(peer.anfragen[1].kopfzeile, QByteArray("POST /v1/files/neu HTTP/1.1"));
        QCOMPARE(peer.anfragen[1].kopf.value("authorization"), QByteArray("Bearer geheim"));
        QCOMPARE(teile(peer.anfragen[1]).value(1).rumpf, schwierigeBytes);
    }

    void schluesselMitSteuerzeichenWirdNichtGesendet() {
        HttpPeer peer;
        const auto ergebnis = LexofficeAnbindung(QStringLiteral("abc\r\nX-Boese: 1"), peer.url())
                                  .sendeBeleg(QStringLiteral("a.xml"), "x");
        QVERIFY(!ergebnis.ok);
        QCOMPARE(ergebnis.text, buchhaltung_api::ergebnisFuerStatus(401).text);
        QCOMPARE(peer.anfragen.size(), 0);
    }

    // ---- Hostile servers (tests/werkzeuge/feind_peer.py) --------------------------------

    // Each of these ends with the "no connection" text within the injected limits,
    // never as a success: the upload could not be confirmed. Only the dripping
    // server gets a short overall deadline; the others must be ended by their own
    // bound (silence, answer size, header time). An endless header is ended by its
    // size long before the default header time (30 s) is up, in which it would
    // have grown to a gigabyte.
    void feindlicheServerEndenOhneErfolg_data() {
        QTest::addColumn<QString>("szenario");
        QTest::addColumn<int>("gesamtMs");
        QTest::addColumn<int>("kopfMs");
        const int standardKopfMs = buchhaltung_api::Uebertragungsgrenzen{}.antwortkopfMs;
        QTest::newRow("liest und schweigt") << QStringLiteral("http-stumm") << 60000 << 1000;
        QTest::newRow("tröpfelt die Antwort") << QStringLiteral("http-tropfen") << 2000 << 1000;
        QTest::newRow("2 GiB Antwort") << QStringLiteral("http-riesig") << 60000 << 1000;
        QTest::newRow("Kopfzeile ohne Ende")
            << QStringLiteral("http-endloser-kopf") << 60000 << 1000;
        QTest::newRow("Kopfzeile ohne Ende, übliche Kopffrist")
            << QStringLiteral("http-endloser-kopf") << 60000 << standardKopfMs;
        QTest::newRow("Kopfzeilen ohne Ende, übliche Kopffrist")
            << QStringLiteral("http-kopfzeilen-ohne-ende") << 60000 << standardKopfMs;
    }

    void feindlicheServerEndenOhneErfolg() {
        QFETCH(QString, szenario);
        QFETCH(int, gesamtMs);
        QFETCH(int, kopfMs);
        testhilfe::FeindPeer peer(szenario);
        QVERIFY(peer.port() > 0);
        buchhaltung_api::Uebertragungsgrenzen grenzen;
        grenzen.stillstandMs = 1000;
        grenzen.antwortkopfMs = kopfMs;
        grenzen.gesamtMs = gesamtMs;
        const LexofficeAnbindung api(
            QStringLiteral("k"),
            QUrl(QStringLiteral("http://127.0.0.1:%1/v1/files").arg(peer.port())), grenzen);
        buchhaltung_api::UebertragungsErgebnis ergebnis;
        QElapsedTimer uhr;
        uhr.start();
        const qint64 anstieg = testhilfe::speicherAnstiegMiB(
            [&] { ergebnis = api.sendeBeleg(QStringLiteral("a.xml"), "x"); });
        QVERIFY2(uhr.elapsed() < 20000, qPrintable(QString::number(uhr.elapsed())));
        QCOMPARE(ergebnis, buchhaltung_api::ohneVerbindung());
        QVERIFY(peer.gehoert().value(0).startsWith("POST /v1/files"));
        // The large answers are neither held nor read to their end.
        if (!testhilfe::mitSanitizer())
            QVERIFY2(anstieg < 64, qPrintable(QString::number(anstieg)));
    }

    // Uploads at the same time each read the caller's bytes piece by piece as they
    // go out: none makes its own copy of the file.
    void gleichzeitigeUploadsKopierenDieDateiNicht() {
        constexpr int anzahl = 8;
        const QByteArray datei(16 * 1024 * 1024, 'x');
        testhilfe::FeindPeer peer(QStringLiteral("http-schlucker"), {QString::number(anzahl)});
        QVERIFY(peer.port() > 0);
        const QUrl ziel(QStringLiteral("http://127.0.0.1:%1/v1/files").arg(peer.port()));
        QList<QFuture<buchhaltung_api::UebertragungsErgebnis>> laeufe;
        const qint64 anstieg = testhilfe::speicherAnstiegMiB([&] {
            for (int i = 0; i < anzahl; ++i) {
                laeufe.append(QtConcurrent::run([ziel, datei] {
                    return LexofficeAnbindung(QStringLiteral("k"), ziel)
                        .sendeBeleg(QStringLiteral("a.xml"), datei);
                }));
            }
            for (auto& lauf : laeufe) lauf.waitForFinished();
        });
        for (auto& lauf : laeufe) QCOMPARE(lauf.result(), buchhaltung_api::ergebnisFuerStatus(201));
        if (!testhilfe::mitSanitizer())
            QVERIFY2(anstieg < 16, qPrintable(QString::number(anstieg)));
    }

    // A peer whose certificate no authority vouches for (a proxy that reads along,
    // a captive portal): the upload is refused, and the user learns that the
    // certificate was the reason, not the Internet connection.
    void abgelehntesZertifikatWirdBenannt() {
        QTemporaryDir pki;
        const QString schluessel = pki.filePath(QStringLiteral("schluessel.pem"));
        const QString zertifikat = pki.filePath(QStringLiteral("zertifikat.pem"));
        const testhilfe::Ausgabe erzeugt = testhilfe::lauf(
            QStringLiteral("openssl"),
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
             QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
             QStringLiteral("ec_paramgen_curve:P-256"), QStringLiteral("-nodes"),
             QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
             QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
             QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1"), QStringLiteral("-keyout"),
             schluessel, QStringLiteral("-out"), zertifikat});
        QVERIFY2(erzeugt.code == 0, qPrintable(erzeugt.text));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(testhilfe::lies(zertifikat)));
        tls.setPrivateKey(QSslKey(testhilfe::lies(schluessel), QSsl::Ec));
        QSslServer dienst;
        dienst.setSslConfiguration(tls);
        QVERIFY(dienst.listen(QHostAddress::LocalHost, 0));
        const auto ergebnis =
            LexofficeAnbindung(
                QStringLiteral("k"),
                QUrl(QStringLiteral("https://127.0.0.1:%1/v1/files").arg(dienst.serverPort())))
                .sendeBeleg(QStringLiteral("a.xml"), "x");
        QCOMPARE(ergebnis, buchhaltung_api::zertifikatUngueltig());
        QVERIFY(!ergebnis.ok);
        QVERIFY(ergebnis.text.contains(QStringLiteral("Zertifikat")));
        QVERIFY(!ergebnis.text.contains(QStringLiteral("Internet")));
    }

    void standardEndpunktIstHttpsDateienPfad() {
        const QUrl u = LexofficeAnbindung::standardEndpunkt();
        QCOMPARE(u.scheme(), QStringLiteral("https"));
        QCOMPARE(u.path(), QStringLiteral("/v1/files"));
        QCOMPARE(LexofficeAnbindung(QStringLiteral("k")).endpunkt(), u);
    }
};

KONTIVO_TEST_MAIN(TestBuchhaltungApi)
#include "test_buchhaltung_api.moc"
