// Lets a page rebuild on every announced change of the selected tab, so what it
// shows is read again from the stores (an invoice issued in the editor appears on
// the invoices page when the user returns to it).
//
//   RechnungenSeite::RechnungenSeite(geruest::Reitermelder& melder, QWidget* eltern) : .. {
//       geruest::reiterauffrischung(this, melder, [this] { aktualisieren(); });
//   }
//
// The connection ends with the page; the shell also cuts it when it discards a
// page, so a page waiting for its deletion hears nothing any more.
#pragma once

#include <functional>

class QObject;

namespace geruest {

class Reitermelder;

void reiterauffrischung(QObject* seite, Reitermelder& melder, std::function<void()> auffrischen);

}  // namespace geruest
