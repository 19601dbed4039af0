// The account record, the default texts, the provider tables and the failure
// texts. The SMTP exchange is in versand_smtp.cpp, the mail in versand_mail.cpp.
#include "domain/post/versand.h"

#include <array>

#include "domain/erechnung/pruefkern.h"
#include "domain/grundlagen/speicher.h"
#include "domain/grundlagen/textformen.h"

namespace versand {

namespace {

constexpr std::array<std::pair<Verbindungsart, const char*>, 2> kArtNamen{{
    {Verbindungsart::tls, "tls"},
    {Verbindungsart::starttls, "starttls"},
}};

// The mail domain the lookups key on: after the last "@", lower case, trimmed.
std::optional<QString> domainSchluessel(const QString& adresse) {
    const qsizetype at = adresse.lastIndexOf(QLatin1Char('@'));
    if (at < 0) return std::nullopt;
    return adresse.mid(at + 1).toLower().trimmed();
}

struct VorlagenZeile {
    const char* domain;
    Verbindungsart art;
    int port;
    const char* server;
};
// The providers' published submission settings. T-Online documents implicit TLS
// on 465 as its primary setting; the others STARTTLS on 587.
constexpr VorlagenZeile kVorlagen[] = {
    {"gmail.com", Verbindungsart::starttls, 587, "smtp.gmail.com"},
    {"googlemail.com", Verbindungsart::starttls, 587, "smtp.gmail.com"},
    {"gmx.de", Verbindungsart::starttls, 587, "mail.gmx.net"},
    {"gmx.net", Verbindungsart::starttls, 587, "mail.gmx.net"},
    {"icloud.com", Verbindungsart::starttls, 587, "smtp.mail.me.com"},
    {"me.com", Verbindungsart::starttls, 587, "smtp.mail.me.com"},
    {"web.de", Verbindungsart::starttls, 587, "smtp.web.de"},
    {"posteo.de", Verbindungsart::starttls, 587, "posteo.de"},
    {"t-online.de", Verbindungsart::tls, 465, "securesmtp.t-online.de"},
};

constexpr const char* kMicrosoftDomains[] = {
    "outlook.com", "outlook.de", "hotmail.com", "hotmail.de", "live.com", "live.de", "msn.com",
};
constexpr const char* kGoogleDomains[] = {"gmail.com", "googlemail.com"};
// The provider named beside GMX in the login hints, and GMX's domain name.
constexpr const char* kPartnerName = "WEB.DE";
constexpr const char* kPartnerDomain = "web.de";
constexpr const char* kGmxName = "gmx";

const QString kNichtErreichbar = QStringLiteral(
    "Der Server war nicht erreichbar. Prüfe Servername, Port (meist 587, manchmal 465) und "
    "deine Internetverbindung.");
const QString kAnnahmeVerweigert = QStringLiteral(
    "Der Server hat die Annahme verweigert. Das passiert meist, wenn die Absenderadresse nicht "
    "zum angemeldeten Konto gehört.");
const QString kZuGross = QStringLiteral("Die Nachricht war dem Server zu groß.");
const QString kKeinEmpfaenger = QStringLiteral("Es fehlt eine Empfängeradresse.");

QString textA() {
    return QStringLiteral(
               "Benutzername oder Passwort wurden nicht akzeptiert. Bei Gmail brauchst du ein "
               "App-Passwort, bei ") +
           QLatin1String(kPartnerName) +
           QStringLiteral(
               " und GMX muss der Zugriff über fremde Programme erst freigeschaltet werden. "
               "Outlook und Microsoft 365 nehmen gar kein Passwort mehr an.");
}

// Words in the lower-cased failure text, tried in this order; all words of a row
// must occur.
struct KlartextRegel {
    std::array<const char*, 2> woerter;
    const QString* meldung;  // nullptr: text A
};
const KlartextRegel kKlartextRegeln[] = {
    {{"535", nullptr}, nullptr},
    {{"authentication", nullptr}, nullptr},
    {{"auth", "fail"}, nullptr},
    {{"invalid credentials", nullptr}, nullptr},
    {{"socket", nullptr}, &kNichtErreichbar},
    {{"failed host lookup", nullptr}, &kNichtErreichbar},
    {{"timed out", nullptr}, &kNichtErreichbar},
    {{"timeout", nullptr}, &kNichtErreichbar},
    {{"550", nullptr}, &kAnnahmeVerweigert},
    {{"relay", nullptr}, &kAnnahmeVerweigert},
    {{"not allowed", nullptr}, &kAnnahmeVerweigert},
    {{"552", nullptr}, &kZuGross},
    {{"size", nullptr}, &kZuGross},
    {{"no recipients", nullptr}, &kKeinEmpfaenger},
};

}  // namespace

const QString kUnvollstaendig = QStringLiteral("Die Zugangsdaten sind unvollständig.");
const QString kKeineVerschluesselung = QStringLiteral(
    "Der Server wollte die Verbindung nicht verschlüsseln. Unverschlüsselt wird nicht "
    "gesendet.");
const QString kNichtGeklappt = QStringLiteral("Der Versand hat nicht geklappt: ");

// ---- Account ---------------------------------------------------------------------

QString name(Verbindungsart art) {
    for (const auto& [wert, text] : kArtNamen) {
        if (wert == art) return QString::fromLatin1(text);
    }
    return QStringLiteral("starttls");
}

Verbindungsart verbindungsartVonName(const QString& text) {
    for (const auto& [wert, name] : kArtNamen) {
        if (text == QLatin1String(name)) return wert;
    }
    return Verbindungsart::starttls;
}

Sendezugang Sendezugang::vonJson(const nlohmann::ordered_json& objekt) {
    if (!objekt.is_object()) throw speicher::Lesefehler(QStringLiteral("Kein Objekt"));
    Sendezugang z;
    z.server = speicher::optText(objekt, "server").value_or(QString());
    z.port = speicher::optGanz(objekt, "port").value_or(587);
    z.benutzer = speicher::optText(objekt, "benutzer").value_or(QString());
    z.absender = speicher::optText(objekt, "absender").value_or(QString());
    z.absenderName = speicher::optText(objekt, "absenderName").value_or(QString());
    z.art = verbindungsartVonName(speicher::optText(objekt, "art").value_or(QString()));
    return z;
}

nlohmann::ordered_json Sendezugang::toJson() const {
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    o["server"] = speicher::j(server);
    o["port"] = port;
    o["benutzer"] = speicher::j(benutzer);
    o["absender"] = speicher::j(absender);
    o["absenderName"] = speicher::j(absenderName);
    o["art"] = speicher::j(name(art));
    return o;
}

bool Sendezugang::vollstaendig() const {
    return !server.trimmed().isEmpty() && !benutzer.trimmed().isEmpty() &&
           absender.contains(QLatin1Char('@')) && port > 0;
}

// ---- Default texts -----------------------------------------------------------------

QString rechnungsmailBetreff(const QString& anzeigename, const QString& nummer) {
    const QString name = anzeigename.trimmed();
    if (name.isEmpty()) return QStringLiteral("Rechnung ") + nummer;
    return QStringLiteral("Rechnung ") + nummer + QStringLiteral(" von ") + name;
}

QString rechnungsmailText(const QString& anzeigename, qint64 bruttoCent, const QDate& datum,
                          const QDate& faelligAm, const QString& nummer, const QString& waehrung) {
    QStringList zeilen{
        QStringLiteral("Guten Tag,"),
        QString(),
        QStringLiteral("anbei die Rechnung %1 vom %2 über %3 %4.")
            .arg(nummer, textform::datumDeutsch(datum), pruefkern::eur(bruttoCent), waehrung),
        QString(),
        QStringLiteral("Zahlbar bis %1.").arg(textform::datumDeutsch(faelligAm)),
        QString(),
        QStringLiteral("Der Anhang ist zugleich eine maschinenlesbare E-Rechnung "
                       "(ZUGFeRD/Factur-X, EN 16931) und lässt sich direkt einlesen."),
        QString(),
        QStringLiteral("Viele Grüße"),
    };
    const QString name = anzeigename.trimmed();
    if (!name.isEmpty()) zeilen << name;
    return zeilen.join(QLatin1Char('\n'));
}

// ---- Presets and hints ---------------------------------------------------------------

std::optional<Sendevorlage> sendevorlageFuer(const QString& adresse) {
    const auto schluessel = domainSchluessel(adresse);
    if (!schluessel) return std::nullopt;
    for (const VorlagenZeile& z : kVorlagen) {
        if (*schluessel == QLatin1String(z.domain)) {
            return Sendevorlage{z.art, z.port, QString::fromLatin1(z.server)};
        }
    }
    return std::nullopt;
}

std::optional<QString> hinweisZumAnbieter(const QString& adresse) {
    const auto schluessel = domainSchluessel(adresse);
    if (!schluessel) return std::nullopt;
    for (const char* d : kMicrosoftDomains) {
        if (*schluessel == QLatin1String(d)) {
            return QStringLiteral(
                "Microsoft hat den Versand mit Passwort abgeschaltet. Für Outlook- und "
                "Microsoft-365-Postfächer geht der Versand aus der App noch nicht — nimm so lange "
                "„Weitergeben\" und dein Mail-Programm.");
        }
    }
    for (const char* d : kGoogleDomains) {
        if (*schluessel == QLatin1String(d)) {
            return QStringLiteral(
                "Bei Gmail brauchst du ein App-Passwort (Google-Konto → Sicherheit → "
                "App-Passwörter). Dein normales Kennwort lehnt Google ab. Voraussetzung ist die "
                "Zwei-Faktor-Anmeldung.");
        }
    }
    if (*schluessel == QLatin1String(kPartnerDomain) ||
        schluessel->startsWith(QLatin1String(kGmxName) + QLatin1Char('.'))) {
        return QStringLiteral("Bei ") + QLatin1String(kPartnerName) +
               QStringLiteral(
                   " und GMX musst du den Zugriff über fremde Programme einmalig im Postfach "
                   "freischalten (Einstellungen → POP3/IMAP).");
    }
    return std::nullopt;
}

// ---- Failure texts -----------------------------------------------------------------

QString klartext(const QString& textform) {
    const QString klein = textform.toLower();
    for (const KlartextRegel& regel : kKlartextRegeln) {
        bool trifft = true;
        for (const char* wort : regel.woerter) {
            if (wort && !klein.contains(QLatin1String(wort))) trifft = false;
        }
        if (trifft) return regel.meldung ? *regel.meldung : textA();
    }
    return kNichtGeklappt + netz::gekuerzt(textform);
}

}  // namespace versand
