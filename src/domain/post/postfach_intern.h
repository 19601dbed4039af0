// Shared between the files of the mailbox library only.
#pragma once

#include <optional>
#include <utility>

#include "domain/post/postfach.h"

namespace postfach {

// Whether the message is within the caps of parts and nesting that GMime is given
// at all; one beyond them is read past like a message too large (no finds).
bool ueberschaubar(const QByteArray& nachricht);

// The finds of one message; none when the bytes do not make a message at all
// (the fetch then fails, as for any unreadable reply). Blank bytes give no finds.
std::optional<QList<Fundstueck>> zerlegeNachricht(const QByteArray& nachricht);

// Sender address and decoded subject from the header at the start of `anfang` (the
// first bytes of a message; the rest may be missing). Empty when unreadable.
std::pair<QString, QString> absenderUndBetreff(const QByteArray& anfang);

}  // namespace postfach
