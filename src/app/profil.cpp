#include "app/profil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "domain/grundlagen/fremdfehler.h"
#include "domain/grundlagen/speicher.h"
#include "plattform/dienste.h"

namespace firmenprofil {

namespace {

struct Textfeld {
    const char* schluessel;
    QString Verkaeuferprofil::*feld;
};

// The nine text entries in the order they are read and written.
const Textfeld textfelder[] = {
    {"profil_name", &Verkaeuferprofil::name},
    {"profil_strasse", &Verkaeuferprofil::strasse},
    {"profil_plz", &Verkaeuferprofil::plz},
    {"profil_ort", &Verkaeuferprofil::ort},
    {"profil_ustid", &Verkaeuferprofil::ustId},
    {"profil_steuernummer", &Verkaeuferprofil::steuernummer},
    {"profil_iban", &Verkaeuferprofil::iban},
    {"profil_email", &Verkaeuferprofil::email},
    {"profil_telefon", &Verkaeuferprofil::telefon},
};
const QString kleinSchluessel = QStringLiteral("profil_klein");

std::optional<QString> wennGefuellt(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    return text;
}

std::optional<QString> logoDatei() {
    const auto& ordner = plattform::dienste().ordner;
    if (!ordner) return std::nullopt;
    const QString daten = ordner->datenordner();
    if (daten.isEmpty()) return std::nullopt;
    return QDir(daten).filePath(QStringLiteral("logo.bild"));
}

}  // namespace

Verkaeuferprofil Verkaeuferprofil::laden() {
    const auto& e = *plattform::dienste().einstellungen;
    Verkaeuferprofil p;
    for (const Textfeld& t : textfelder)
        p.*t.feld = e.text(QString::fromLatin1(t.schluessel)).value_or(QString());
    p.kleinunternehmer = e.wahrheit(kleinSchluessel).value_or(false);
    return p;
}

std::optional<QString> Verkaeuferprofil::speichern() const {
    auto& e = *plattform::dienste().einstellungen;
    for (const Textfeld& t : textfelder)
        e.setzeText(QString::fromLatin1(t.schluessel), this->*t.feld);
    e.setzeWahrheit(kleinSchluessel, kleinunternehmer);
    return e.sichere();
}

bool Verkaeuferprofil::vollstaendig() const {
    return !name.isEmpty() && !strasse.isEmpty() && !plz.isEmpty() && !ort.isEmpty() &&
           (!ustId.isEmpty() || !steuernummer.isEmpty());
}

modell::Partei Verkaeuferprofil::alsPartei() const {
    modell::Partei partei;
    partei.name = name;
    partei.strasse = strasse;
    partei.plz = plz;
    partei.ort = ort;
    partei.land = QStringLiteral("DE");
    partei.ustId = wennGefuellt(ustId);
    partei.steuernummer = wennGefuellt(steuernummer);
    partei.email = wennGefuellt(email);
    partei.telefon = wennGefuellt(telefon);
    return partei;
}

std::optional<QByteArray> ladeLogo() {
    const auto datei = logoDatei();
    if (!datei || !QFileInfo(*datei).isFile()) return std::nullopt;
    QFile f(*datei);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) return std::nullopt;
    return bytes;
}

std::optional<QString> speichereLogo(const QByteArray& bytes) {
    const auto datei = logoDatei();
    if (!datei) return QStringLiteral("Der Datenordner ist nicht verfügbar.");
    if (!QDir().mkpath(QFileInfo(*datei).absolutePath())) {
        return QStringLiteral("Der Datenordner ließ sich nicht anlegen.");
    }
    // Written beside and renamed over, so a failed write keeps the earlier logo.
    return speicher::schreibeAtomar(*datei, bytes);
}

std::optional<QString> loescheLogo() {
    const auto datei = logoDatei();
    if (!datei) return QStringLiteral("Der Datenordner ist nicht verfügbar.");
    QFile f(*datei);
    if (!f.exists()) return std::nullopt;
    if (!f.remove())
        return fremdfehler::mitEinzelheit(QStringLiteral("Das Logo ließ sich nicht löschen."),
                                          f.errorString());
    return std::nullopt;
}

}  // namespace firmenprofil
