#include "app/pruefen/postfach_zustand.h"

#include "domain/grundlagen/speicher.h"
#include "plattform/dienste.h"

namespace postfach_ui {

namespace {

const QString kZugang = QStringLiteral("postfach_zugang");
const QString kGesehen = QStringLiteral("postfach_gesehen");
const QString kPasswort = QStringLiteral("postfach_passwort");

const QString kKeinSpeicher = QStringLiteral("Der Einstellungsspeicher ist nicht verfügbar.");
const QString kKeinSchluesselbund = QStringLiteral("Der Schlüsselbund ist nicht verfügbar.");

QString schluesselbundFehler(const QString& grund) {
    return QStringLiteral("Das Passwort konnte nicht im Schlüsselbund gespeichert werden: ") +
           grund;
}

}  // namespace

std::optional<postfach::Postfachzugang> gespeicherterZugang() {
    try {
        const auto& einstellungen = plattform::dienste().einstellungen;
        if (!einstellungen) return std::nullopt;
        const std::optional<QString> text = einstellungen->text(kZugang);
        if (!text || text->isEmpty()) return std::nullopt;
        return postfach::Postfachzugang::vonJson(speicher::leseObjekt(text->toUtf8()));
    } catch (...) {
        // A broken value is no account: the card offers to connect again.
        return std::nullopt;
    }
}

std::optional<QString> gespeichertesPasswort() {
    const auto& schluesselbund = plattform::dienste().schluesselbund;
    if (!schluesselbund) return std::nullopt;
    const plattform::SchluesselbundErgebnis r = schluesselbund->lies(kPasswort);
    if (!r.ok) return std::nullopt;
    return r.wert;
}

std::optional<QString> speichereZugang(const postfach::Postfachzugang& zugang,
                                       const QString& passwort) {
    const auto& einstellungen = plattform::dienste().einstellungen;
    if (!einstellungen) return kKeinSpeicher;
    einstellungen->setzeText(kZugang, QString::fromUtf8(speicher::kompakt(zugang.toJson())));
    if (std::optional<QString> fehler = einstellungen->sichere()) return fehler;
    if (passwort.isEmpty()) return std::nullopt;
    const auto& schluesselbund = plattform::dienste().schluesselbund;
    if (!schluesselbund) return schluesselbundFehler(kKeinSchluesselbund);
    const plattform::SchluesselbundErgebnis r = schluesselbund->schreibe(kPasswort, passwort);
    if (!r.ok) return schluesselbundFehler(r.fehler);
    return std::nullopt;
}

std::optional<QString> loescheZugang() {
    const auto& einstellungen = plattform::dienste().einstellungen;
    if (!einstellungen) return kKeinSpeicher;
    einstellungen->entferne(kZugang);
    einstellungen->entferne(kGesehen);
    if (std::optional<QString> fehler = einstellungen->sichere()) return fehler;
    const auto& schluesselbund = plattform::dienste().schluesselbund;
    if (!schluesselbund) return kKeinSchluesselbund;
    const plattform::SchluesselbundErgebnis r = schluesselbund->loesche(kPasswort);
    if (r.ok) return std::nullopt;
    // Some backends call a missing item a failure; gone is gone.
    const plattform::SchluesselbundErgebnis nachsehen = schluesselbund->lies(kPasswort);
    if (nachsehen.ok && !nachsehen.wert) return std::nullopt;
    return QStringLiteral("Das Passwort konnte nicht aus dem Schlüsselbund entfernt werden: ") +
           r.fehler;
}

QStringList gesehene() {
    const auto& einstellungen = plattform::dienste().einstellungen;
    if (!einstellungen) return {};
    return postfach::fingerabdrueckeAusJson(einstellungen->text(kGesehen));
}

void merkeGesehen(const QStringList& fingerabdruecke) {
    const auto& einstellungen = plattform::dienste().einstellungen;
    if (!einstellungen) return;
    einstellungen->setzeText(kGesehen, postfach::fingerabdrueckeAlsJson(fingerabdruecke));
    (void)einstellungen->sichere();
}

postfach::Postfachzugang zugangAusFeldern(const QString& email, const QString& server,
                                          const QString& port, const QString& ordner) {
    postfach::Postfachzugang z;
    z.server = server.trimmed();
    bool zahl = false;
    const int p = port.trimmed().toInt(&zahl);
    z.port = zahl ? p : 993;
    z.benutzer = email.trimmed();
    z.ordner = ordner.trimmed().isEmpty() ? QStringLiteral("INBOX") : ordner.trimmed();
    z.sicher = true;
    return z;
}

postfach::Abrufergebnis holeUeberImap(const Abrufauftrag& auftrag) {
    const QSet<QString> bekannt(auftrag.bekannt.cbegin(), auftrag.bekannt.cend());
    return postfach::holeBelege(auftrag.zugang, auftrag.passwort, 30, bekannt);
}

// ---- PostfachZustand -------------------------------------------------------------------

QString PostfachZustand::kontozeile() const {
    if (!zugang_) return {};
    return zugang_->benutzer + QStringLiteral(" · ") + zugang_->ordner;
}

void PostfachZustand::ladeZugang() { zugang_ = gespeicherterZugang(); }

std::optional<Abrufauftrag> PostfachZustand::beginneAbruf() {
    if (!zugang_ || beschaeftigt_) return std::nullopt;
    const std::optional<QString> passwort = gespeichertesPasswort();
    if (!passwort || passwort->isEmpty()) {
        meldung_ = QStringLiteral(
            "Es ist kein Passwort hinterlegt. Bitte die Verbindung noch einmal einrichten.");
        return std::nullopt;
    }
    beschaeftigt_ = true;
    meldung_.reset();
    return Abrufauftrag{*zugang_, *passwort, gesehene()};
}

void PostfachZustand::abrufBeendet(const Abrufauftrag& auftrag,
                                   const postfach::Abrufergebnis& ergebnis) {
    beschaeftigt_ = false;
    if (ergebnis.fehler) {
        meldung_ = ergebnis.fehler;
        return;
    }
    QStringList neu = auftrag.bekannt;
    for (const postfach::Fundstueck& f : ergebnis.funde) {
        const QString abdruck = f.fingerabdruck();
        if (!neu.contains(abdruck)) neu.append(abdruck);
    }
    merkeGesehen(neu);
    funde_ = ergebnis.funde;
    if (funde_.isEmpty()) {
        meldung_ = QStringLiteral("Keine neuen Rechnungen gefunden (%1 Mails angesehen).")
                       .arg(ergebnis.angesehen);
    } else {
        meldung_.reset();
    }
}

void PostfachZustand::nachEinrichtung() {
    funde_.clear();
    meldung_.reset();
    ladeZugang();
}

QString fundzeile(const postfach::Fundstueck& fund) {
    const eingang::Quelle q = fund.ergebnis.quelle;
    if (q == eingang::Quelle::pdfOhne || q == eingang::Quelle::unbekannt) {
        return fund.absender + QStringLiteral(" · nur ein PDF ohne Rechnungsdaten");
    }
    return fund.absender + QStringLiteral(" · ") + fund.betreff;
}

}  // namespace postfach_ui
