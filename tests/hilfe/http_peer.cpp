#include "hilfe/http_peer.h"

#include <QDir>

#include "testhilfe.h"

namespace testhilfe {

HttpPeer::HttpPeer() {
    prozess_.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral(KONTIVO_TESTWERKZEUGE "/http_peer.py"), ordner_.path()});
    if (!prozess_.waitForReadyRead(10000)) qFatal("HTTP-Peer startet nicht");
    port_ = prozess_.readLine().trimmed().toInt();
}

HttpPeer::~HttpPeer() {
    prozess_.closeWriteChannel();
    if (!prozess_.waitForFinished(5000)) prozess_.kill();
    prozess_.waitForFinished();
}

QUrl HttpPeer::adresse(const QString& pfad) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(pfad));
}

int HttpPeer::anfragen() const {
    return static_cast<int>(
        QDir(ordner_.path()).entryList({QStringLiteral("*.koerper")}, QDir::Files).size());
}

QByteArray HttpPeer::kopf(int n) const {
    return lies(ordner_.filePath(QStringLiteral("anfrage-%1.kopf").arg(n)));
}

QByteArray HttpPeer::koerper(int n) const {
    return lies(ordner_.filePath(QStringLiteral("anfrage-%1.koerper").arg(n)));
}

}  // namespace testhilfe
