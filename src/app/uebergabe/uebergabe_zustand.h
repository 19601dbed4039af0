// The handover bar's settings and files without widgets: the bookkeeping's
// import address (preferences), the Lexware Office API key (keychain), and the
// temporary copy that sharing and mailing hand on.
#pragma once

#include <QString>
#include <optional>

#include "domain/erechnung/eingang.h"

namespace uebergabe_ui {

// The stored import address; none when missing or empty.
std::optional<QString> gespeicherteBuchhaltungsMail();

// The stored API key, or none; a keychain failure comes as its text.
struct Schluesselantwort {
    std::optional<QString> key;
    std::optional<QString> fehler;
};
Schluesselantwort gespeicherterLexofficeKey();

// Stores the trimmed address (also when empty), then writes the trimmed key or,
// when it is empty, deletes it. The address is stored even when the keychain
// fails; the answer is then the keychain's reason, otherwise none.
[[nodiscard]] std::optional<QString> speichereEinstellungen(const QString& email,
                                                            const QString& key);

// The temporary copy: the unchanged bytes under the handover file name in a new
// folder "kontivo_…" (only the user may enter it) below the temporary folder.
// The folder stays, since the share target or mail program reads the file later.
struct Tempdatei {
    QString pfad;
    QString fehler;
    bool ok() const { return fehler.isEmpty(); }
};
Tempdatei alsTempDatei(const eingang::Eingangsergebnis& ergebnis);

// The MIME type a shared copy is offered under.
QString mimeTyp(const eingang::Eingangsergebnis& ergebnis);

// The notices of the bar.
QString ohneMailHinweis();
QString ohneKeyHinweis();
QString ohneMailprogrammHinweis();

}  // namespace uebergabe_ui
