#include "domain/post/postfach.h"

#include <QCryptographicHash>
#include <array>
#include <limits>

#include "domain/grundlagen/speicher.h"
#include "domain/post/netz.h"

namespace postfach {

namespace {

using speicher::Json;

struct Vorlagenzeile {
    const char* domain;
    const char* server;
};

// The nine mail domains of the sending presets, whose rows share servers the same
// way, and four domains of Microsoft's mail services on one server.
constexpr std::array<Vorlagenzeile, 13> vorlagen{{
    {"gmail.com", "imap.gmail.com"},
    {"googlemail.com", "imap.gmail.com"},
    {"gmx.de", "imap.gmx.net"},
    {"gmx.net", "imap.gmx.net"},
    {"icloud.com", "imap.mail.me.com"},
    {"me.com", "imap.mail.me.com"},
    {"web.de", "imap.web.de"},
    {"posteo.de", "posteo.de"},
    {"t-online.de", "secureimap.t-online.de"},
    {"outlook.com", "outlook.office365.com"},
    {"outlook.de", "outlook.office365.com"},
    {"hotmail.com", "outlook.office365.com"},
    {"live.com", "outlook.office365.com"},
}};

const QString textAnmeldung = QStringLiteral(
    "Benutzername oder Passwort wurden nicht akzeptiert. Bei Gmail, Outlook und GMX brauchst du "
    "ein App-Passwort statt deines normalen Kennworts.");
const QString textErreichbar = QStringLiteral(
    "Der Server war nicht erreichbar. Prüfe Servername, Port (meist 993) und deine "
    "Internetverbindung.");
const QString textOrdner =
    QStringLiteral("Der Ordner wurde nicht gefunden. Bei den meisten Anbietern heißt er INBOX.");
// A server that answers with line after line without end is reachable; it said
// more than any fetch takes, and the user should hear that, not a network hint.
const QString textZuViel = QStringLiteral(
    "Der Abruf wurde abgebrochen: Der Server hat weit mehr geschickt als erwartet und keine "
    "brauchbare Antwort gegeben. Versuche es später noch einmal; bleibt es dabei, liegt es am "
    "Mail-Anbieter.");

struct Klartextregel {
    const char* enthaelt;
    const char* undAuch;  // a second word that must occur too, or null
    const QString* meldung;
};

// Tested in this order; the first match gives the message.
const std::array<Klartextregel, 11> klartextregeln{{
    {"authenticationfailed", nullptr, &textAnmeldung},
    {"login", "fail", &textAnmeldung},
    {"invalid credentials", nullptr, &textAnmeldung},
    {"too many lines", nullptr, &textZuViel},
    {"too much data", nullptr, &textZuViel},
    {"socket", nullptr, &textErreichbar},
    {"failed host lookup", nullptr, &textErreichbar},
    {"timed out", nullptr, &textErreichbar},
    {"timeout", nullptr, &textErreichbar},
    {"mailbox", nullptr, &textOrdner},
    {"select", nullptr, &textOrdner},
}};

}  // namespace

// ---- Account ------------------------------------------------------------------

Postfachzugang Postfachzugang::vonJson(const Json& json) {
    if (!json.is_object()) throw speicher::Lesefehler(QStringLiteral("Kein JSON-Objekt"));
    Postfachzugang z;
    z.server = speicher::optText(json, "server").value_or(z.server);
    const qint64 port = speicher::optGanz(json, "port").value_or(z.port);
    if (port < std::numeric_limits<int>::min() || port > std::numeric_limits<int>::max()) {
        throw speicher::Lesefehler(QStringLiteral("Feld \"port\": Zahl außerhalb des Bereichs"));
    }
    z.port = static_cast<int>(port);
    z.benutzer = speicher::optText(json, "benutzer").value_or(z.benutzer);
    z.ordner = speicher::optText(json, "ordner").value_or(z.ordner);
    z.sicher = speicher::optWahr(json, "sicher").value_or(z.sicher);
    return z;
}

Json Postfachzugang::toJson() const {
    Json o = Json::object();
    o["server"] = speicher::j(server);
    o["port"] = port;
    o["benutzer"] = speicher::j(benutzer);
    o["ordner"] = speicher::j(ordner);
    o["sicher"] = sicher;
    return o;
}

bool Postfachzugang::vollstaendig() const {
    return !server.trimmed().isEmpty() && !benutzer.trimmed().isEmpty() && port > 0;
}

QString Fundstueck::fingerabdruck() const {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// ---- Fingerprints -------------------------------------------------------------

QString fingerabdrueckeAlsJson(const QStringList& fingerabdruecke) {
    Json liste = Json::array();
    for (const QString& f : fingerabdruecke) liste.push_back(speicher::j(f));
    return QString::fromUtf8(speicher::kompakt(liste));
}

QStringList fingerabdrueckeAusJson(const std::optional<QString>& json) {
    if (!json || json->isEmpty()) return {};
    const QByteArray text = json->toUtf8();
    // Stored like every other file: a list nested without end is refused unread.
    if (!speicher::tiefeHoechstens(text, speicher::maxJsonTiefe)) return {};
    const Json wert = Json::parse(text.constBegin(), text.constEnd(), nullptr,
                                  /*allow_exceptions=*/false);
    if (!wert.is_array()) return {};
    QStringList aus;
    for (const Json& element : wert) {
        if (!element.is_string()) return {};
        const QString f = QString::fromStdString(element.get<std::string>());
        if (!aus.contains(f)) aus.append(f);
    }
    return aus;
}

// ---- Presets and texts --------------------------------------------------------

std::optional<Vorlage> vorlageFuer(const QString& email) {
    const qsizetype at = email.lastIndexOf(QLatin1Char('@'));
    if (at < 0) return std::nullopt;
    const QString domain = email.mid(at + 1).toLower().trimmed();
    for (const Vorlagenzeile& z : vorlagen) {
        if (domain == QLatin1String(z.domain)) return Vorlage{993, QString::fromLatin1(z.server)};
    }
    return std::nullopt;
}

QString klartext(const QString& fehlertext) {
    const QString klein = fehlertext.toLower();
    for (const Klartextregel& r : klartextregeln) {
        if (klein.contains(QLatin1String(r.enthaelt)) &&
            (!r.undAuch || klein.contains(QLatin1String(r.undAuch)))) {
            return *r.meldung;
        }
    }
    return QStringLiteral("Der Abruf hat nicht geklappt: ") + netz::gekuerzt(fehlertext);
}

QByteArray ordnerAlsUtf7(const QString& ordner) {
    QByteArray aus;
    QString lauf;  // a run of characters outside printable ASCII
    const auto schliesseLauf = [&] {
        if (lauf.isEmpty()) return;
        QByteArray utf16;
        for (const QChar c : lauf) {
            utf16 += char(c.unicode() >> 8);
            utf16 += char(c.unicode() & 0xFF);
        }
        aus += '&' + utf16.toBase64(QByteArray::OmitTrailingEquals).replace('/', ',') + '-';
        lauf.clear();
    };
    for (const QChar c : ordner) {
        if (c.unicode() >= 0x20 && c.unicode() <= 0x7E) {
            schliesseLauf();
            aus += c == QLatin1Char('&') ? QByteArray("&-") : QByteArray(1, char(c.unicode()));
        } else {
            lauf += c;
        }
    }
    schliesseLauf();
    return aus;
}

}  // namespace postfach
