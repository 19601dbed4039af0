#include "app/versand/versand_speicher.h"

#include "domain/grundlagen/speicher.h"
#include "plattform/dienste.h"

namespace versand_speicher {

namespace {

const QString kZugangSchluessel = QStringLiteral("versand_zugang");
const QString kPasswortSchluessel = QStringLiteral("versand_passwort");

const QString kKeinSpeicher = QStringLiteral("Der Einstellungsspeicher ist nicht verfügbar.");
const QString kKeinSchluesselbund = QStringLiteral("Der Schlüsselbund ist nicht verfügbar.");

}  // namespace

std::optional<versand::Sendezugang> gespeicherterSendezugang() {
    try {
        const auto& einstellungen = plattform::dienste().einstellungen;
        if (!einstellungen || einstellungen->fehler()) return std::nullopt;
        const std::optional<QString> text = einstellungen->text(kZugangSchluessel);
        if (!text || text->isEmpty()) return std::nullopt;
        return versand::Sendezugang::vonJson(speicher::leseObjekt(text->toUtf8()));
    } catch (...) {
        // Whatever broke on the way, the answer is "no account"; the setup offers
        // to enter one again.
        return std::nullopt;
    }
}

std::optional<QString> gespeichertesSendepasswort() {
    try {
        const auto& schluesselbund = plattform::dienste().schluesselbund;
        if (!schluesselbund) return std::nullopt;
        const plattform::SchluesselbundErgebnis r = schluesselbund->lies(kPasswortSchluessel);
        if (!r.ok) return std::nullopt;
        return r.wert;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<QString> speichereSendezugang(const versand::Sendezugang& zugang,
                                            const std::optional<QString>& passwort) {
    const auto& einstellungen = plattform::dienste().einstellungen;
    if (!einstellungen) return kKeinSpeicher;
    einstellungen->setzeText(kZugangSchluessel,
                             QString::fromUtf8(speicher::kompakt(zugang.toJson())));
    if (std::optional<QString> fehler = einstellungen->sichere()) return fehler;
    if (!passwort || passwort->isEmpty()) return std::nullopt;
    const auto& schluesselbund = plattform::dienste().schluesselbund;
    if (!schluesselbund) return kKeinSchluesselbund;
    const plattform::SchluesselbundErgebnis r =
        schluesselbund->schreibe(kPasswortSchluessel, *passwort);
    if (!r.ok) return r.fehler;
    return std::nullopt;
}

std::optional<QString> loescheSendezugang() {
    const auto& einstellungen = plattform::dienste().einstellungen;
    if (!einstellungen) return kKeinSpeicher;
    einstellungen->entferne(kZugangSchluessel);
    if (std::optional<QString> fehler = einstellungen->sichere()) return fehler;
    const auto& schluesselbund = plattform::dienste().schluesselbund;
    if (!schluesselbund) return kKeinSchluesselbund;
    const plattform::SchluesselbundErgebnis r = schluesselbund->loesche(kPasswortSchluessel);
    if (r.ok) return std::nullopt;
    // Some backends report a missing item as a failure; when the password is gone
    // anyway, switching sending off has done what it should.
    const plattform::SchluesselbundErgebnis nachsehen = schluesselbund->lies(kPasswortSchluessel);
    if (nachsehen.ok && !nachsehen.wert) return std::nullopt;
    return r.fehler;
}

bool versandBereit() {
    const std::optional<versand::Sendezugang> zugang = gespeicherterSendezugang();
    if (!zugang || !zugang->vollstaendig()) return false;
    const std::optional<QString> passwort = gespeichertesSendepasswort();
    return passwort && !passwort->isEmpty();
}

}  // namespace versand_speicher
