#include "einzelinstanz.h"

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <QDir>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>

namespace host {

namespace {

constexpr qsizetype hoechstePfadlaenge = 64 * 1024;
const QByteArray bestaetigung = "ok\n";

// The peer of a local socket runs as our user (Linux: SO_PEERCRED).
bool gleicherNutzer(qintptr deskriptor) {
    ucred wer{};
    socklen_t laenge = sizeof(wer);
    if (getsockopt(int(deskriptor), SOL_SOCKET, SO_PEERCRED, &wer, &laenge) != 0) return false;
    return wer.uid == getuid();
}

}  // namespace

Einzelinstanz::Einzelinstanz(QObject* eltern) : QObject(eltern) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &Einzelinstanz::neueVerbindung);
}

QString Einzelinstanz::adresse() {
    QString ordner = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (ordner.isEmpty()) ordner = QDir::tempPath();
    // The user id keeps users apart also where the folder is shared (the temp folder).
    return ordner + QStringLiteral("/kontivo-%1.sock").arg(getuid());
}

bool Einzelinstanz::uebergebe(const QString& pfad, int wartezeitMs) {
    QLocalSocket verbindung;
    verbindung.connectToServer(adresse());
    if (!verbindung.waitForConnected(wartezeitMs)) return false;
    verbindung.write(pfad.toUtf8() + '\n');
    if (!verbindung.waitForBytesWritten(wartezeitMs)) return false;
    QByteArray antwort;
    while (!antwort.endsWith('\n')) {
        if (!verbindung.waitForReadyRead(wartezeitMs)) return false;
        antwort += verbindung.readAll();
    }
    return antwort == bestaetigung;
}

bool Einzelinstanz::lausche() {
    // Qt replaces an existing socket file when it makes one for the user alone, so
    // whether another program is listening must be asked first.
    QLocalSocket probe;
    probe.connectToServer(adresse());
    if (probe.waitForConnected(500)) return false;
    // What is left is a socket of a program that crashed: nobody answers on it.
    QLocalServer::removeServer(adresse());
    return server_.listen(adresse());
}

void Einzelinstanz::neueVerbindung() {
    while (QLocalSocket* verbindung = server_.nextPendingConnection()) {
        connect(verbindung, &QLocalSocket::disconnected, verbindung, &QObject::deleteLater);
        if (!gleicherNutzer(verbindung->socketDescriptor())) {
            verbindung->abort();
            continue;
        }
        QPointer<QLocalSocket> wache(verbindung);
        connect(verbindung, &QLocalSocket::readyRead, this, [this, wache] {
            if (!wache) return;
            if (!wache->canReadLine()) {
                // A line without end that keeps growing is no path.
                if (wache->bytesAvailable() > hoechstePfadlaenge) wache->abort();
                return;
            }
            const QByteArray zeile = wache->readLine(hoechstePfadlaenge + 1).chopped(1);
            wache->write(bestaetigung);
            wache->flush();
            wache->disconnectFromServer();
            Q_EMIT angekommen(QString::fromUtf8(zeile));
        });
    }
}

}  // namespace host
