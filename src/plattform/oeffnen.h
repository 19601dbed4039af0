// Opening a file in its default application and revealing it in the file manager,
// both done by the host over the channel "kontivo/oeffnen". The answer is a plain
// truth value: every failure of the channel (no host handler, an error reply, an
// empty or unexpected reply) is false, and the caller then offers the file through
// the share sheet instead.
//
//   oeffnen::oeffneDatei(pfad, [seite = QPointer(this), pfad](bool geoeffnet) {
//       if (seite && !geoeffnet) teileDatei(pfad);
//   });
#pragma once

#include <QString>
#include <functional>

namespace oeffnen {

inline const QString kanalname = QStringLiteral("kontivo/oeffnen");

using Fertig = std::function<void(bool)>;
using Funktion = std::function<void(const QString& pfad, Fertig fertig)>;

// The two process-wide entry points; every caller goes through them. They start as
// oeffneDateiEcht and zeigeImFinderEcht.
extern Funktion oeffneDatei;
extern Funktion zeigeImFinder;

// An empty path gives false without calling the host.
void oeffneDateiEcht(const QString& pfad, Fertig fertig);
void zeigeImFinderEcht(const QString& pfad, Fertig fertig);

// Calls `methode` with the path on the channel; true only for a reply of true.
void rufe(const QString& methode, const QString& pfad, Fertig fertig);

}  // namespace oeffnen
