#include "oeffnen_host.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMetaType>
#include <QUrl>

#include "plattform/oeffnen.h"

namespace host {

namespace {

kanal::Kanal hostEnde() { return kanal::Kanal(oeffnen::kanalname, kanal::Ende::host); }

// Only an absolute path of something that exists is handed to the desktop: a
// relative path or a URL in disguise must not open whatever it happens to name.
bool brauchbar(const QString& pfad, bool nurDatei) {
    const QFileInfo info(pfad);
    if (!info.isAbsolute() || !info.exists()) return false;
    return nurDatei ? info.isFile() : true;
}

bool frageDateimanager(const QString& pfad) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage anfrage = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    anfrage << QStringList{QUrl::fromLocalFile(pfad).toString(QUrl::FullyEncoded)} << QString();
    const QDBusMessage antwort = bus.call(anfrage, QDBus::Block, 5000);
    return antwort.type() == QDBusMessage::ReplyMessage;
}

}  // namespace

bool SystemArbeitsflaeche::oeffneDatei(const QString& pfad) {
    if (!brauchbar(pfad, true)) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(pfad));
}

bool SystemArbeitsflaeche::zeigeImDateimanager(const QString& pfad) {
    if (!brauchbar(pfad, false)) return false;
    if (frageDateimanager(pfad)) return true;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(pfad).absolutePath()));
}

kanal::Antwort beantworteOeffnen(const kanal::Aufruf& aufruf, Arbeitsflaeche& flaeche) {
    // The argument is checked first: without a usable path every method gets the error.
    if (aufruf.argument.typeId() != QMetaType::QString || aufruf.argument.toString().isEmpty()) {
        return kanal::Antwort::alsFehler(QStringLiteral("pfad_fehlt"),
                                         QStringLiteral("Es wurde kein Dateipfad übergeben."),
                                         aufruf.methode);
    }
    const QString pfad = aufruf.argument.toString();
    if (aufruf.methode == QStringLiteral("oeffneDatei"))
        return kanal::Antwort::mitWert(flaeche.oeffneDatei(pfad));
    if (aufruf.methode == QStringLiteral("zeigeImFinder"))
        return kanal::Antwort::mitWert(flaeche.zeigeImDateimanager(pfad));
    return kanal::Antwort::nichtImplementiert();
}

OeffnenKanal::OeffnenKanal(std::shared_ptr<Arbeitsflaeche> flaeche) : flaeche_(std::move(flaeche)) {
    hostEnde().setzeHandler(
        [f = flaeche_](const kanal::Aufruf& aufruf, const kanal::Antworter& antworte) {
            antworte(beantworteOeffnen(aufruf, *f));
        });
}

OeffnenKanal::~OeffnenKanal() { hostEnde().setzeHandler({}); }

}  // namespace host
