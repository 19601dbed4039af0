#include "domain/export/buchhaltung_api.h"

#include <QEventLoop>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <memory>

namespace buchhaltung_api {

namespace {

const QString textAngenommen =
    QStringLiteral("Beleg an Lexware Office übertragen. Er liegt jetzt dort in der Belegablage.");
const QString textSchluesselAbgelehnt = QStringLiteral(
    "Lexware Office hat den API-Schlüssel abgelehnt. Bitte in den Einstellungen prüfen — der "
    "Schlüssel kommt aus deinem Lexware-Konto (Public API).");
const QString textDateiAbgelehnt = QStringLiteral(
    "Lexware Office hat die Datei nicht angenommen (Antwort %1). Der Beleg bleibt unverändert bei "
    "dir — bitte über „Weitergeben\" oder E-Mail übergeben.");
const QString textGebremst = QStringLiteral(
    "Lexware Office bremst gerade (zu viele Anfragen). In ein paar Minuten noch einmal versuchen.");
const QString textFehlgeschlagen = QStringLiteral(
    "Übertragung fehlgeschlagen (Antwort %1). Der Beleg bleibt unverändert bei dir.");
const QString textKeineVerbindung = QStringLiteral(
    "Keine Verbindung zu Lexware Office. Internet prüfen und noch einmal versuchen — der Beleg "
    "bleibt unverändert bei dir.");

// A key with a control character would split the request header; the service
// could only refuse it, so it is refused here without sending anything.
bool schluesselZulaessig(const QString& key) {
    for (const QChar c : key) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
    }
    return true;
}

// The file name inside the part header, escaped the way browsers encode
// multipart/form-data (HTML standard): '"' as %22, CR as %0D, LF as %0A, the rest
// as UTF-8. So no name can end the quoted value or start a header line of its own.
QByteArray dateinameImKopf(const QString& name) {
    QByteArray aus;
    for (const char c : name.toUtf8()) {
        switch (c) {
            case '"':
                aus += "%22";
                break;
            case '\r':
                aus += "%0D";
                break;
            case '\n':
                aus += "%0A";
                break;
            default:
                aus += c;
        }
    }
    return aus;
}

QHttpMultiPart* formular(const QString& dateiname, const QByteArray& bytes) {
    auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart typ;
    typ.setRawHeader("Content-Disposition", "form-data; name=\"type\"");
    typ.setBody("voucher");
    form->append(typ);
    QHttpPart datei;
    datei.setRawHeader("Content-Disposition",
                       "form-data; name=\"file\"; filename=\"" + dateinameImKopf(dateiname) + '"');
    datei.setRawHeader("Content-Type", "application/octet-stream");
    datei.setBody(bytes);
    form->append(datei);
    return form;
}

}  // namespace

QUrl LexofficeAnbindung::standardEndpunkt() {
    return QUrl(QStringLiteral("https://api.lexware.io/v1/files"));
}

LexofficeAnbindung::LexofficeAnbindung(QString apiKey, QNetworkAccessManager* client, QUrl endpunkt,
                                       Uebertragungsgrenzen grenzen)
    : apiKey_(std::move(apiKey)),
      client_(client),
      endpunkt_(std::move(endpunkt)),
      grenzen_(grenzen) {}

UebertragungsErgebnis ergebnisFuerStatus(int status) {
    switch (status) {
        case 200:
        case 201:
        case 202:
            return {true, textAngenommen};
        case 401:
        case 403:
            return {false, textSchluesselAbgelehnt};
        case 406:
        case 415:
        case 422:
            return {false, textDateiAbgelehnt.arg(status)};
        case 429:
            return {false, textGebremst};
        default:
            return {false, textFehlgeschlagen.arg(status)};
    }
}

UebertragungsErgebnis ohneVerbindung() { return {false, textKeineVerbindung}; }

UebertragungsErgebnis LexofficeAnbindung::sendeBeleg(const QString& dateiname,
                                                     const QByteArray& bytes) const {
    if (!schluesselZulaessig(apiKey_)) return ergebnisFuerStatus(401);
    if (!endpunkt_.isValid()) return ohneVerbindung();

    std::unique_ptr<QNetworkAccessManager> eigener;
    QNetworkAccessManager* nam = client_;
    if (!nam) {
        eigener = std::make_unique<QNetworkAccessManager>();
        nam = eigener.get();
    }

    QNetworkRequest anfrage(endpunkt_);
    anfrage.setRawHeader("Authorization", "Bearer " + apiKey_.toUtf8());
    anfrage.setRawHeader("Accept", "application/json");
    // The bearer key travels with every hop of a redirect; it must never reach a
    // host other than the one it was meant for.
    anfrage.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);
    // A server that takes the request and then says nothing must not hold the
    // handover bar for ever.
    anfrage.setTransferTimeout(grenzen_.stillstandMs);

    QHttpMultiPart* form = formular(dateiname, bytes);
    std::unique_ptr<QNetworkReply> antwort(nam->post(anfrage, form));
    form->setParent(antwort.get());
    // Qt holds no more of the body than this; what arrives is read and dropped.
    antwort->setReadBufferSize(grenzen_.maxAntwortBytes);

    bool abgebrochen = false;
    QNetworkReply* r = antwort.get();
    const auto brichAb = [&abgebrochen, r] {
        abgebrochen = true;
        r->abort();
    };
    qint64 gelesen = 0;
    bool kopfDa = false;
    QObject::connect(r, &QNetworkReply::readyRead, r, [&, r] {
        gelesen += r->readAll().size();
        if (gelesen > grenzen_.maxAntwortBytes) brichAb();
    });
    // Qt's client shows nothing of an answer's header before it is complete, and
    // keeps what it has read of it: a header that never ends is bounded by time.
    QTimer kopffrist;
    kopffrist.setSingleShot(true);
    QObject::connect(&kopffrist, &QTimer::timeout, r, brichAb);
    QObject::connect(r, &QNetworkReply::uploadProgress, r, [&](qint64 gesendet, qint64 gesamt) {
        if (gesendet == gesamt && gesamt > 0 && !kopfDa) kopffrist.start(grenzen_.antwortkopfMs);
    });
    QObject::connect(r, &QNetworkReply::metaDataChanged, r, [&, r] {
        kopfDa = true;
        kopffrist.stop();
        const QVariant laenge = r->header(QNetworkRequest::ContentLengthHeader);
        if (laenge.isValid() && laenge.toLongLong() > grenzen_.maxAntwortBytes) brichAb();
    });
    QTimer frist;
    frist.setSingleShot(true);
    QObject::connect(&frist, &QTimer::timeout, r, brichAb);
    frist.start(grenzen_.gesamtMs);

    QEventLoop schleife;
    QObject::connect(r, &QNetworkReply::finished, &schleife, &QEventLoop::quit);
    if (!r->isFinished()) schleife.exec();
    frist.stop();
    if (r->isOpen()) r->readAll();

    const QVariant status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (abgebrochen || r->error() == QNetworkReply::OperationCanceledError ||
        r->error() == QNetworkReply::TimeoutError || !status.isValid()) {
        return ohneVerbindung();
    }
    return ergebnisFuerStatus(status.toInt());
}

}  // namespace buchhaltung_api
