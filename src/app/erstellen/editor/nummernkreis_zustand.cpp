#include "app/erstellen/editor/nummernkreis_zustand.h"

#include <limits>

namespace erstellen_ui {

namespace {

const QString kErsatzKuerzel = QStringLiteral("AR");

qint64 naechsterZaehler(qint64 letzte) {
    return letzte < std::numeric_limits<qint64>::max() ? letzte + 1 : letzte;
}

}  // namespace

QString gebautesMuster(const QString& kuerzel, int aufbau) {
    const QString p = kuerzel.trimmed();
    if (p.isEmpty()) return QStringLiteral("%jahr%-%nr%");
    switch (aufbau) {
        case 0:
            return p + QStringLiteral("-%jahr%-%nr%");
        case 2:
            return QStringLiteral("%jahr%-") + p + QStringLiteral("-%nr%");
        default:
            return QStringLiteral("%jahr%-%nr%");
    }
}

modell::Nummernformat nummernformatDerKarte(const EditorZustand& z) {
    modell::Nummernformat f;
    f.muster = z.nkEigenesMuster ? z.nkMuster : gebautesMuster(z.nkKuerzel, z.nkAufbau);
    f.stellen = z.nkStellen;
    f.ersatzKuerzel = kErsatzKuerzel;
    return f;
}

qint64 letzteNummer(const QString& text) {
    const QString t = text.trimmed();
    // Digits only: a sign or a blank inside is no number of the field.
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return 0;
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    return ok ? n : 0;
}

std::optional<QString> nummerWennGueltig(const modell::Nummernformat& format, int jahr,
                                         qint64 zaehler) {
    // The rules include the digit limit, so no padding beyond nine digits is built.
    if (format.fehler()) return std::nullopt;
    return format.bilde(jahr, zaehler);
}

Nummernvorschau nummernvorschau(const EditorZustand& z, int jahr) {
    const modell::Nummernformat f = nummernformatDerKarte(z);
    if (std::optional<QString> fehler = f.fehler()) return {std::move(fehler), QString()};
    return {std::nullopt, f.bilde(jahr, naechsterZaehler(letzteNummer(z.nkLetzteNummer)))};
}

QString aufbauBeispiel(const EditorZustand& z, int aufbau, int jahr) {
    modell::Nummernformat f;
    f.muster = gebautesMuster(z.nkKuerzel, aufbau);
    f.stellen = z.nkStellen;
    f.ersatzKuerzel = kErsatzKuerzel;
    // A prefix the rules refuse still names its layout; only the digits are
    // held to their limit here.
    if (f.stellen < 1 || f.stellen > 9) return f.muster;
    return f.bilde(jahr, 1);
}

std::optional<QString> kuerzelHinweis(const EditorZustand& z) {
    const QString p = z.nkKuerzel.trimmed();
    if (p.isEmpty() || z.nkEigenesMuster || z.nkAufbau != 1) return std::nullopt;
    return QStringLiteral(
               "Der gewählte Aufbau verwendet dein Kürzel nicht. Wähle unten einen "
               "Aufbau mit „%1\", wenn es auf der Nummer stehen soll.")
        .arg(p);
}

QString gesperrtText(const modell::Nummernkreis& kreis, int jahr) {
    // The stored format is held to the rules before a number is formed from it.
    const modell::Nummernformat& f = kreis.nummernformat();
    if (const std::optional<QString> fehler = f.fehlerImGebrauch())
        return QStringLiteral(
                   "Läuft seit der ersten Rechnung — das gespeicherte Format ist "
                   "ungültig: ") +
               *fehler;
    return QStringLiteral("Läuft seit der ersten Rechnung — nächste Nummer: ") +
           kreis.vorschau(jahr);
}

QString gesperrtErklaerung() {
    return QStringLiteral(
        "Das Format steht jetzt fest. Eine Änderung würde Nummern erzeugen, "
        "die neben den bereits vergebenen stehen.");
}

QString uebernimmNummernkreis(const EditorZustand& z, ablage::Ablage& ablage, int jahr) {
    const modell::Nummernformat f = nummernformatDerKarte(z);
    const bool aenderbar = ablage.formatAenderbar() && !f.fehler();
    const std::optional<QString> fehler =
        ablage.uebernimmNummernkreis(f, jahr, letzteNummer(z.nkLetzteNummer));
    if (fehler && !aenderbar) return *fehler;
    // Past the rules and with an empty archive, only the index write can have
    // failed: the range is taken in memory and reaches the file with the next write.
    if (fehler)
        return QStringLiteral("Nummernkreis übernommen, aber nicht dauerhaft gespeichert: ") +
               *fehler;
    return QStringLiteral("Nummernkreis übernommen — die nächste Rechnung wird %1.")
        .arg(ablage.nummernkreis().vorschau(jahr));
}

}  // namespace erstellen_ui
