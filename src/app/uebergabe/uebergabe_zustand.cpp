#include "app/uebergabe/uebergabe_zustand.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "domain/export/uebergabe.h"
#include "domain/grundlagen/fremdfehler.h"
#include "plattform/dienste.h"

namespace uebergabe_ui {

namespace {

const QString kMail = QStringLiteral("buchhaltung_email");
const QString kKey = QStringLiteral("lexoffice_api_key");

QString tempordner() {
    const auto& ordner = plattform::dienste().ordner;
    return ordner ? ordner->tempordner() : QDir::tempPath();
}

}  // namespace

std::optional<QString> gespeicherteBuchhaltungsMail() {
    const auto& einstellungen = plattform::dienste().einstellungen;
    if (!einstellungen) return std::nullopt;
    std::optional<QString> mail = einstellungen->text(kMail);
    if (!mail || mail->trimmed().isEmpty()) return std::nullopt;
    return mail;
}

Schluesselantwort gespeicherterLexofficeKey() {
    const auto& schluesselbund = plattform::dienste().schluesselbund;
    if (!schluesselbund)
        return {std::nullopt, QStringLiteral("Der Schlüsselbund ist nicht verfügbar.")};
    const plattform::SchluesselbundErgebnis r = schluesselbund->lies(kKey);
    if (!r.ok) return {std::nullopt, r.fehler};
    if (r.wert && r.wert->isEmpty()) return {};
    return {r.wert, std::nullopt};
}

std::optional<QString> speichereEinstellungen(const QString& email, const QString& key) {
    std::optional<QString> fehler;
    const auto& einstellungen = plattform::dienste().einstellungen;
    if (einstellungen) {
        einstellungen->setzeText(kMail, email.trimmed());
        fehler = einstellungen->sichere();
    } else {
        fehler = QStringLiteral("Der Einstellungsspeicher ist nicht verfügbar.");
    }
    const QString k = key.trimmed();
    const auto& schluesselbund = plattform::dienste().schluesselbund;
    const QString vorne = k.isEmpty() ? QStringLiteral(
                                            "Der API-Schlüssel konnte nicht aus dem "
                                            "Schlüsselbund entfernt werden: ")
                                      : QStringLiteral(
                                            "Der API-Schlüssel konnte nicht im Schlüsselbund "
                                            "gespeichert werden: ");
    if (!schluesselbund) return vorne + QStringLiteral("Der Schlüsselbund ist nicht verfügbar.");
    plattform::SchluesselbundErgebnis r =
        k.isEmpty() ? schluesselbund->loesche(kKey) : schluesselbund->schreibe(kKey, k);
    if (!r.ok && k.isEmpty()) {
        // A key that was never there cannot be deleted; gone is what was asked.
        const plattform::SchluesselbundErgebnis nachsehen = schluesselbund->lies(kKey);
        if (nachsehen.ok && !nachsehen.wert) r.ok = true;
    }
    if (!r.ok) return vorne + r.fehler;
    return fehler;
}

Tempdatei alsTempDatei(const eingang::Eingangsergebnis& ergebnis) {
    QTemporaryDir ordner(tempordner() + QStringLiteral("/kontivo_XXXXXX"));
    if (!ordner.isValid()) {
        return {QString(), fremdfehler::mitEinzelheit(
                               QStringLiteral("Der temporäre Ordner konnte nicht angelegt werden."),
                               ordner.errorString())};
    }
    ordner.setAutoRemove(false);
    // The name comes from the handover rules alone, which keep it a plain file
    // name: a sender's "../x" cannot write outside the new folder.
    const QString pfad = ordner.filePath(uebergabe::uebergabeDateiname(ergebnis));
    QFile datei(pfad);
    if (!datei.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        datei.write(ergebnis.bytes) != ergebnis.bytes.size() || !datei.flush() ||
        ::fsync(datei.handle()) != 0) {
        return {QString(), fremdfehler::mitEinzelheit(
                               QStringLiteral("Die Datei konnte nicht zwischengespeichert werden."),
                               datei.errorString())};
    }
    datei.close();
    return {pfad, QString()};
}

QString mimeTyp(const eingang::Eingangsergebnis& ergebnis) {
    return ergebnis.quelle == eingang::Quelle::pdfZugferd ? QStringLiteral("application/pdf")
                                                          : QStringLiteral("application/xml");
}

QString ohneMailHinweis() {
    return QStringLiteral(
        "Zuerst in den Einstellungen (Zahnrad oben) die E-Mail-Adresse deiner Buchhaltung "
        "hinterlegen.");
}

QString ohneKeyHinweis() {
    return QStringLiteral(
        "Zuerst in den Einstellungen (Zahnrad oben) den Lexware-Office-API-Schlüssel hinterlegen "
        "(Lexware-Konto → Public API).");
}

QString ohneMailprogrammHinweis() {
    return QStringLiteral(
        "Kein Mail-Konto auf diesem Gerät eingerichtet. Alternative: „Weitergeben\" und dort "
        "deine Mail-App wählen.");
}

}  // namespace uebergabe_ui
