// Upload of a received or issued e-invoice to the bookkeeping web service
// (Lexware Office public API), unchanged, as a voucher file.
//
// The upload speaks HTTP through libcurl rather than Qt's network access: Qt's
// client (6.4) keeps the answer's header until it is complete, however long it
// grows, and shows none of it before; libcurl hands over each header line and caps
// a single line, so an answer that never ends its header is refused after a few
// kilobytes. The file goes out straight from the caller's bytes, without a copy.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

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
    // The same for the answer's header, all its lines together.
    qint64 maxKopfBytes = 64 * 1024;
};

// The client for one upload. The handover bar builds a new one per upload from
// the stored key; tests hand in an endpoint on the loopback address instead of
// the vendor's host.
class LexofficeAnbindung {
public:
    // "https://api.lexware.io/v1/files", the files endpoint of the public API.
    static QUrl standardEndpunkt();

    explicit LexofficeAnbindung(QString apiKey, QUrl endpunkt = standardEndpunkt(),
                                Uebertragungsgrenzen grenzen = {});

    const QString& apiKey() const { return apiKey_; }
    const QUrl& endpunkt() const { return endpunkt_; }

    // Sends the file as multipart/form-data with the type "voucher" and waits for
    // the answer (one attempt, no retry; a redirect to the same scheme, host and
    // port is followed, any other ends there). An upload that stalls, runs past its
    // deadline or gets an oversized answer or header counts as no answer at all.
    // Blocks the calling thread; any thread may call it. Never throws; the file is
    // not changed.
    UebertragungsErgebnis sendeBeleg(const QString& dateiname, const QByteArray& bytes) const;

private:
    QString apiKey_;
    QUrl endpunkt_;
    Uebertragungsgrenzen grenzen_;
};

// The user's message for an HTTP status of the service.
UebertragungsErgebnis ergebnisFuerStatus(int status);

// The message when no answer came (connection, TLS or transport failure).
UebertragungsErgebnis ohneVerbindung();

// The message when the service's TLS certificate was refused: the network is
// there, but something between pretends to be the service.
UebertragungsErgebnis zertifikatUngueltig();

}  // namespace buchhaltung_api
