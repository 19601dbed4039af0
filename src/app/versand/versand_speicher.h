// Where the sending account lives: the record as JSON text in the preferences
// (key "versand_zugang"), the password apart from it in the keychain (key
// "versand_passwort"). Nothing is cached; every call reads the stores afresh, so
// a change saved in the sending setup is seen by the next caller.
#pragma once

#include <QString>
#include <optional>

#include "domain/post/versand.h"

namespace versand_speicher {

// The stored account, or none when there is none or it cannot be read (missing,
// empty, invalid JSON, not an object, a value of the wrong type, a broken store).
std::optional<versand::Sendezugang> gespeicherterSendezugang();

// The stored password exactly as typed, or none when there is none or the keychain
// fails. A stored empty text comes back as it is.
std::optional<QString> gespeichertesSendepasswort();

// Stores the account; then the password, but only when one was typed: none or an
// empty text keeps the password stored before. Gives the store's failure text, or
// none when everything was stored.
[[nodiscard]] std::optional<QString> speichereSendezugang(const versand::Sendezugang& zugang,
                                                          const std::optional<QString>& passwort);

// Removes the account and its password ("Versand abschalten"). A password that is
// already gone counts as removed. Gives the store's failure text, or none.
[[nodiscard]] std::optional<QString> loescheSendezugang();

// Whether the sending dialog can open at once: a complete stored account and a
// stored non-empty password. The keychain is asked only for a complete account.
bool versandBereit();

}  // namespace versand_speicher
