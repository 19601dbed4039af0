// Failures of outside libraries (the system keychain, the file system as Qt
// reports it, libzip) reach the user as Kontivo's own German sentence; the
// library's text, mostly English and written for developers, follows only as a
// detail at the end. Every place that shows such a failure goes through here.
//
//   fremdfehler::schluesselbund(fremdfehler::Schluesselbundfehler::keinDienst,
//       "Cannot autolaunch D-Bus without X11 $DISPLAY")
//   → "Auf diesem Rechner ist kein Schlüsselbund erreichbar, der Passwörter sicher
//      verwahrt. (Einzelheit: Cannot autolaunch D-Bus without X11 $DISPLAY)"
#pragma once

#include <QFileDevice>
#include <QString>

namespace fremdfehler {

// The sentence, then the library's text as a detail; the sentence alone when
// the detail is empty.
QString mitEinzelheit(const QString& satz, const QString& einzelheit);

enum class Schluesselbundfehler {
    keinDienst,  // no keychain service on this system (e.g. no Secret Service, no D-Bus)
    verweigert,  // the user or the system refused access
    sonstiges,
};
QString schluesselbund(Schluesselbundfehler art, const QString& einzelheit);

// What went wrong with a file, by Qt's error code; the sentence says what failed,
// the detail (the system's text) says why.
QString datei(QFileDevice::FileError art);
QString datei(const QFileDevice& datei);

// A libzip failure while reading or writing an archive.
QString zip(const QString& einzelheit);

}  // namespace fremdfehler
