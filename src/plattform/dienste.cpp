/*
 * Holds the process-wide service registry, the typed reads on top of the raw settings value, and
 * in-memory doubles for tests. The doubles keep what callers write or ask for and answer from
 * fields a test sets beforehand, so no settings file, keyring or dialog is touched.
 */
#include "plattform/dienste.h"

namespace plattform {

// Tests the stored type instead of converting, since a boolean would otherwise come back as the
// text "true".
std::optional<QString> Einstellungen::text(const QString& schluessel) const {
    const QVariant w = wert(schluessel);
    if (w.typeId() != QMetaType::QString) return std::nullopt;
    return w.toString();
}

std::optional<bool> Einstellungen::wahrheit(const QString& schluessel) const {
    const QVariant w = wert(schluessel);
    if (w.typeId() != QMetaType::Bool) return std::nullopt;
    return w.toBool();
}

Dienste& dienste() {
    // Created on the first call and shared from then on; its pointers are null until someone sets
    // them.
    static Dienste registry;
    return registry;
}

QVariant EinstellungenImSpeicher::wert(const QString& schluessel) const {
    const auto it = werte_.find(schluessel);
    // Looks up with find(), so asking for an absent key adds none.
    return it == werte_.end() ? QVariant() : it->second;
}

void EinstellungenImSpeicher::setzeText(const QString& schluessel, const QString& wert) {
    werte_[schluessel] = QVariant(wert);
}

void EinstellungenImSpeicher::setzeWahrheit(const QString& schluessel, bool wert) {
    werte_[schluessel] = QVariant(wert);
}

void EinstellungenImSpeicher::entferne(const QString& schluessel) { werte_.erase(schluessel); }

QStringList EinstellungenImSpeicher::alleSchluessel() const {
    QStringList liste;
    // The map yields its keys in ascending order, whatever the order of writing.
    for (const auto& [k, v] : werte_) liste << k;
    return liste;
}

SchluesselbundErgebnis SchluesselbundImSpeicher::lies(const QString& schluessel) {
    if (stoerung) return {false, std::nullopt, *stoerung};
    const auto it = eintraege.find(schluessel);
    // An absent key is a successful read without a value, unlike a failure.
    if (it == eintraege.end()) return {true, std::nullopt, {}};
    return {true, it->second, {}};
}

SchluesselbundErgebnis SchluesselbundImSpeicher::schreibe(const QString& schluessel,
                                                          const QString& wert) {
    if (stoerung) return {false, std::nullopt, *stoerung};
    eintraege[schluessel] = wert;
    return {true, std::nullopt, {}};
}

SchluesselbundErgebnis SchluesselbundImSpeicher::loesche(const QString& schluessel) {
    if (stoerung) return {false, std::nullopt, *stoerung};
    // Deleting an absent key succeeds too.
    eintraege.erase(schluessel);
    return {true, std::nullopt, {}};
}

QStringList DateidialogeAttrappe::oeffneDateien(const QStringList& endungen, bool mehrere) {
    angefragteEndungen = endungen;
    QStringList antwort = naechsteDateien;
    // A test may prepare several files; a single choice gets just the first. The prepared list
    // stays for the next call.
    if (!mehrere && antwort.size() > 1) antwort = antwort.mid(0, 1);
    return antwort;
}

std::optional<QString> DateidialogeAttrappe::waehleOrdner() { return naechsterOrdner; }

std::optional<QString> DateidialogeAttrappe::speichereUnter(const QString& titel,
                                                            const QString& vorschlag) {
    letzterTitel = titel;
    letzterVorschlag = vorschlag;
    return naechstesZiel;
}

}  // namespace plattform
