// Upload of a received or issued e-invoice to the bookkeeping web service
// (Lexware Office public API), unchanged, as a voucher file.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;

namespace buchhaltung_api {

// The outcome of one upload; `text` is shown to the user in every case.
struct UebertragungsErgebnis {
    bool ok = false;
    QString text;

    bool operator==(const UebertragungsErgebnis&) const = default;
};

// Bounds of one upload. The defaults suit the service; tests make them small.
struct Uebertragungsgrenzen {
    // No byte moving either way for this long ends the upload.
    int stillstandMs = 60000;
    // The whole upload, however steadily the bytes trickle.
    int gesamtMs = 300000;
    // Once the request is out, the answer's header must be complete within this
    // time: a header line that never ends would otherwise grow until the deadline.
    int antwortkopfMs = 30000;
    // The service answers with a few hundred bytes of JSON; a larger answer is not
    // held, and ends the upload as a failure.
    qint64 maxAntwortBytes = 64 * 1024;
};

// The client for one upload. The handover bar builds a new one per upload from
// the stored key; tests hand in an endpoint on the loopback address instead of
// the vendor's host.
class LexofficeAnbindung {
public:
    // "https://api.lexware.io/v1/files", the files endpoint of the public API.
    static QUrl standardEndpunkt();

    // `client` may be null: the upload then makes its own client in the calling
    // thread (a QNetworkAccessManager serves only the thread it lives in).
    explicit LexofficeAnbindung(QString apiKey, QNetworkAccessManager* client = nullptr,
                                QUrl endpunkt = standardEndpunkt(),
                                Uebertragungsgrenzen grenzen = {});

    const QString& apiKey() const { return apiKey_; }
    QNetworkAccessManager* client() const { return client_; }
    const QUrl& endpunkt() const { return endpunkt_; }

    // Sends the file as multipart/form-data with the type "voucher" and waits for
    // the answer (one attempt, no retry). An upload that stalls, runs past its
    // deadline or gets an oversized answer counts as no answer at all. Never
    // throws; the file is not changed.
    UebertragungsErgebnis sendeBeleg(const QString& dateiname, const QByteArray& bytes) const;

private:
    QString apiKey_;
    QNetworkAccessManager* client_;
    QUrl endpunkt_;
    Uebertragungsgrenzen grenzen_;
};

// The user's message for an HTTP status of the service.
UebertragungsErgebnis ergebnisFuerStatus(int status);

// The message when no answer came (connection, TLS or transport failure).
UebertragungsErgebnis ohneVerbindung();

}  // namespace buchhaltung_api
