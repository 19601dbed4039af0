#include "domain/export/buchhaltung_api.h"

#include <curl/curl.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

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
const QString textZertifikat = QStringLiteral(
    "Lexware Office hat sich nicht mit einem gültigen Zertifikat ausgewiesen, die Verbindung wurde "
    "deshalb abgebrochen. Das liegt meist an einem Netz, das Verbindungen umleitet (Firmen-Proxy, "
    "WLAN mit Anmeldeseite), oder an einer falschen Uhrzeit des Rechners — der Beleg bleibt "
    "unverändert bei dir.");

// libcurl's answers for a peer whose certificate was refused.
bool zertifikatAbgelehnt(CURLcode code) {
    return code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_ISSUER_ERROR ||
           code == CURLE_SSL_PINNEDPUBKEYNOTMATCH || code == CURLE_SSL_INVALIDCERTSTATUS;
}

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

// Redirects followed at most: the service itself never sends more than one.
constexpr int kMaxWeiterleitungen = 5;

void starteCurl() {
    static std::once_flag einmal;
    std::call_once(einmal, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlLoeser {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
    void operator()(curl_mime* m) const { curl_mime_free(m); }
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
template <typename T>
using CurlZeiger = std::unique_ptr<T, CurlLoeser>;

// The file as libcurl reads it, piece by piece, from the caller's bytes.
struct Lesestelle {
    const QByteArray* bytes = nullptr;
    qint64 pos = 0;
};

size_t liesDatei(char* ziel, size_t groesse, size_t anzahl, void* arg) {
    auto* stelle = static_cast<Lesestelle*>(arg);
    const qint64 n =
        std::min<qint64>(qint64(groesse * anzahl), stelle->bytes->size() - stelle->pos);
    std::memcpy(ziel, stelle->bytes->constData() + stelle->pos, size_t(n));
    stelle->pos += n;
    return size_t(n);
}

int sucheInDatei(void* arg, curl_off_t pos, int woher) {
    auto* stelle = static_cast<Lesestelle*>(arg);
    if (woher != SEEK_SET || pos < 0 || pos > stelle->bytes->size()) return CURL_SEEKFUNC_FAIL;
    stelle->pos = pos;
    return CURL_SEEKFUNC_OK;
}

// What one attempt sees while libcurl runs it; a callback that answers "stop"
// ends the transfer as failed.
struct Beobachtung {
    const Uebertragungsgrenzen* grenzen = nullptr;
    qint64 kopfBytes = 0;
    qint64 antwortBytes = 0;
    bool zwischenkopf = false;  // the header being read is an interim "1xx" one
    bool kopfDa = false;        // a final header is complete
    curl_off_t bewegt = -1;     // bytes moved either way at the last look
    QElapsedTimer stillstand;   // since bytes last moved
    QElapsedTimer seitAbgeschickt;
};

size_t nimmKopfzeile(char* zeile, size_t groesse, size_t anzahl, void* arg) {
    auto* b = static_cast<Beobachtung*>(arg);
    const size_t n = groesse * anzahl;
    b->kopfBytes += qint64(n);
    if (b->kopfBytes > b->grenzen->maxKopfBytes) return 0;
    if (n >= 12 && std::strncmp(zeile, "HTTP/", 5) == 0) {
        const char* code = static_cast<const char*>(std::memchr(zeile, ' ', n));
        b->zwischenkopf = code && code + 1 < zeile + n && code[1] == '1';
    } else if ((n == 2 && zeile[0] == '\r') || (n == 1 && zeile[0] == '\n')) {
        if (!b->zwischenkopf) b->kopfDa = true;
    }
    return n;
}

size_t nimmAntwort(char*, size_t groesse, size_t anzahl, void* arg) {
    auto* b = static_cast<Beobachtung*>(arg);
    b->antwortBytes += qint64(groesse * anzahl);
    return b->antwortBytes > b->grenzen->maxAntwortBytes ? 0 : groesse * anzahl;
}

int schaueZu(void* arg, curl_off_t, curl_off_t empfangen, curl_off_t zuSenden,
             curl_off_t gesendet) {
    auto* b = static_cast<Beobachtung*>(arg);
    if (empfangen + gesendet + b->kopfBytes != b->bewegt) {
        b->bewegt = empfangen + gesendet + b->kopfBytes;
        b->stillstand.start();
    } else if (b->stillstand.hasExpired(b->grenzen->stillstandMs)) {
        return 1;
    }
    if (!b->seitAbgeschickt.isValid() && zuSenden > 0 && gesendet >= zuSenden) {
        b->seitAbgeschickt.start();
    }
    if (b->seitAbgeschickt.isValid() && !b->kopfDa &&
        b->seitAbgeschickt.hasExpired(b->grenzen->antwortkopfMs)) {
        return 1;
    }
    return 0;
}

struct MultiLoeser {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};

// Runs the transfer and, meanwhile, the calling thread's events, as Qt's client
// did: whatever else lives in that thread (a peer in a test, a timer) goes on.
CURLcode fuehreAus(CURL* c) {
    std::unique_ptr<CURLM, MultiLoeser> multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), c) != CURLM_OK) return CURLE_FAILED_INIT;
    int laufend = 1;
    while (laufend > 0) {
        if (curl_multi_perform(multi.get(), &laufend) != CURLM_OK) break;
        if (laufend == 0) break;
        curl_multi_poll(multi.get(), nullptr, 0, 20, nullptr);
        if (QCoreApplication::instance()) QCoreApplication::processEvents();
    }
    CURLcode ergebnis = CURLE_FAILED_INIT;
    int rest = 0;
    while (CURLMsg* nachricht = curl_multi_info_read(multi.get(), &rest)) {
        if (nachricht->msg == CURLMSG_DONE) ergebnis = nachricht->data.result;
    }
    curl_multi_remove_handle(multi.get(), c);
    return ergebnis;
}

bool gleicherUrsprung(const QUrl& a, const QUrl& b) {
    return b.isValid() && a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(a.scheme() == QLatin1String("https") ? 443 : 80) ==
               b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

// The answer of one attempt: its status (0 when none came, then libcurl's reason)
// and where a redirect points.
struct Antwort {
    int status = 0;
    QUrl weiter;
    CURLcode grund = CURLE_OK;
};

Antwort sende(const QUrl& ziel, const QString& apiKey, const QString& dateiname,
              const QByteArray& bytes, const Uebertragungsgrenzen& grenzen,
              const QDeadlineTimer& frist) {
    const qint64 rest = frist.remainingTime();
    CurlZeiger<CURL> curl(curl_easy_init());
    if (!curl || rest <= 0) return {};
    CURL* c = curl.get();
    const QByteArray url = ziel.toEncoded();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // As Qt's client did: straight to the service, whatever proxy the environment names.
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    // Redirects are followed here, and only to the same origin: the bearer key
    // travels with the request and must never reach another host.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(rest));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS,
                     long(std::min<qint64>(rest, grenzen.stillstandMs)));

    CurlZeiger<curl_slist> kopf;
    for (const QByteArray& zeile :
         {"Authorization: Bearer " + apiKey.toUtf8(), QByteArray("Accept: application/json"),
          // No waiting for a "100 Continue" the service does not send.
          QByteArray("Expect:")}) {
        kopf.reset(curl_slist_append(kopf.release(), zeile.constData()));
    }
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, kopf.get());

    CurlZeiger<curl_mime> form(curl_mime_init(c));
    curl_mimepart* typ = curl_mime_addpart(form.get());
    curl_mime_name(typ, "type");
    curl_mime_data(typ, "voucher", CURL_ZERO_TERMINATED);
    curl_mimepart* datei = curl_mime_addpart(form.get());
    const QByteArray anordnung = "Content-Disposition: form-data; name=\"file\"; filename=\"" +
                                 dateinameImKopf(dateiname) + '"';
    curl_mime_headers(datei, curl_slist_append(nullptr, anordnung.constData()), 1);
    curl_mime_type(datei, "application/octet-stream");
    Lesestelle stelle{&bytes, 0};
    curl_mime_data_cb(datei, curl_off_t(bytes.size()), liesDatei, sucheInDatei, nullptr, &stelle);
    curl_easy_setopt(c, CURLOPT_MIMEPOST, form.get());

    Beobachtung beobachtung;
    beobachtung.grenzen = &grenzen;
    beobachtung.stillstand.start();
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, nimmKopfzeile);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &beobachtung);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, nimmAntwort);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &beobachtung);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, schaueZu);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &beobachtung);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

    if (const CURLcode grund = fuehreAus(c); grund != CURLE_OK) return {0, {}, grund};
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    char* weiter = nullptr;
    curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &weiter);
    return {int(status), weiter ? QUrl(QString::fromUtf8(weiter)) : QUrl()};
}

}  // namespace

QUrl LexofficeAnbindung::standardEndpunkt() {
    return QUrl(QStringLiteral("https://api.lexware.io/v1/files"));
}

LexofficeAnbindung::LexofficeAnbindung(QString apiKey, QUrl endpunkt, Uebertragungsgrenzen grenzen)
    : apiKey_(std::move(apiKey)), endpunkt_(std::move(endpunkt)), grenzen_(grenzen) {}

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

UebertragungsErgebnis zertifikatUngueltig() { return {false, textZertifikat}; }

UebertragungsErgebnis LexofficeAnbindung::sendeBeleg(const QString& dateiname,
                                                     const QByteArray& bytes) const {
    if (!schluesselZulaessig(apiKey_)) return ergebnisFuerStatus(401);
    if (!endpunkt_.isValid()) return ohneVerbindung();
    starteCurl();
    const QDeadlineTimer frist(grenzen_.gesamtMs);
    QUrl ziel = endpunkt_;
    for (int sprung = 0;; ++sprung) {
        const Antwort a = sende(ziel, apiKey_, dateiname, bytes, grenzen_, frist);
        if (a.status == 0) {
            return zertifikatAbgelehnt(a.grund) ? zertifikatUngueltig() : ohneVerbindung();
        }
        const bool weiterleitung = a.status == 307 || a.status == 308;
        if (!weiterleitung || sprung == kMaxWeiterleitungen || !gleicherUrsprung(ziel, a.weiter)) {
            return ergebnisFuerStatus(a.status);
        }
        ziel = a.weiter;
    }
}

}  // namespace buchhaltung_api
