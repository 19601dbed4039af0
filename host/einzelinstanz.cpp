#include "einzelinstanz.h"

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QPointer>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>

namespace host {

namespace {

constexpr qsizetype hoechstePfadlaenge = 64 * 1024;
const QByteArray bestaetigung = "ok\n";
// How often the holder makes sure its server still listens.
constexpr int wachintervallMs = 1000;

// The peer of a local socket runs as our user (Linux: SO_PEERCRED).
bool gleicherNutzer(qintptr deskriptor) {
    ucred wer{};
    socklen_t laenge = sizeof(wer);
    if (getsockopt(int(deskriptor), SOL_SOCKET, SO_PEERCRED, &wer, &laenge) != 0) return false;
    return wer.uid == getuid();
}

QString absolut(const QString& datenordner) {
    return QDir::cleanPath(QFileInfo(datenordner).absoluteFilePath());
}

void schliesse(QLocalSocket* verbindung) {
    verbindung->abort();
    verbindung->deleteLater();
}

}  // namespace

Einzelinstanz::Einzelinstanz(const QString& datenordner, QObject* eltern)
    : QObject(eltern),
      datenordner_(absolut(datenordner)),
      adresse_(adresse(datenordner)),
      sperre_(sperrdatei(datenordner)) {
    // Only a dead process's lock is ever taken over, never one of a living
    // program that has merely held it long (the lock's age says nothing).
    sperre_.setStaleLockTime(0);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &Einzelinstanz::neueVerbindung);
    waechter_.setInterval(wachintervallMs);
    connect(&waechter_, &QTimer::timeout, this, &Einzelinstanz::wacheUeberServer);
}

Einzelinstanz::~Einzelinstanz() {
    waechter_.stop();
    // The connections first, while the count they keep still exists; then the
    // server, whose socket file goes before the lock is given up, so it cannot
    // remove the socket of a program that takes over.
    qDeleteAll(server_.findChildren<QLocalSocket*>(Qt::FindDirectChildrenOnly));
    server_.close();
    if (sperre_.isLocked()) sperre_.unlock();
}

QString Einzelinstanz::sperrdatei(const QString& datenordner) {
    const QFileInfo ordner(absolut(datenordner));
    return ordner.absolutePath() + QStringLiteral("/.") + ordner.fileName() +
           QStringLiteral(".sperre");
}

QString Einzelinstanz::adresse(const QString& datenordner) {
    QString ordner = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (ordner.isEmpty()) ordner = QDir::tempPath();
    // The user id keeps users apart also where the folder is shared (the temp
    // folder); the data folder's digest keeps programs on other folders apart.
    const QByteArray kennung =
        QCryptographicHash::hash(absolut(datenordner).toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    return ordner + QStringLiteral("/kontivo-%1-%2.sock").arg(getuid()).arg(QLatin1String(kennung));
}

bool Einzelinstanz::nimmSperre() {
    if (sperre_.isLocked()) return true;
    QDir().mkpath(QFileInfo(sperre_.fileName()).absolutePath());
    if (sperre_.tryLock(0)) return true;
    if (sperre_.error() != QLockFile::LockFailedError) return false;
    // A lock file naming this very process was left by an earlier one that had the
    // same process id (a container restarted numbers it alike); it is stale. The
    // removal itself still fails while any living process holds the lock.
    qint64 pid = 0;
    QString rechner;
    QString programm;
    if (sperre_.getLockInfo(&pid, &rechner, &programm) &&
        pid == QCoreApplication::applicationPid() && sperre_.removeStaleLockFile()) {
        return sperre_.tryLock(0);
    }
    return false;
}

Einzelinstanz::Start Einzelinstanz::beanspruche(const QString& pfad, int fristMs) {
    QElapsedTimer uhr;
    uhr.start();
    for (;;) {
        if (nimmSperre()) {
            lausche();
            waechter_.start();
            return Start::inhaber;
        }
        if (sperre_.error() != QLockFile::LockFailedError) {
            // No lock can be made beside the data folder at all (a folder without
            // write access): no program can then hold it, and the socket alone
            // keeps starts together as far as it can.
            if (uebergebe(adresse_, pfad, 2000)) return Start::uebergeben;
            lausche();
            waechter_.start();
            return Start::inhaber;
        }
        // Another program holds the folder. It may still be starting (no server
        // yet), be busy, or be ending (the lock is about to be free): ask again.
        const qint64 rest = fristMs - uhr.elapsed();
        const int warten = int(std::clamp<qint64>(rest, 500, 5000));
        if (uebergebe(adresse_, pfad, warten)) return Start::uebergeben;
        if (uhr.elapsed() >= fristMs) return Start::keineAntwort;
        // A little apart, so starts at the same instant do not keep meeting.
        QThread::msleep(50 + QRandomGenerator::global()->bounded(100));
    }
}

bool Einzelinstanz::uebergebe(const QString& adresse, const QString& pfad, int wartezeitMs) {
    QLocalSocket verbindung;
    verbindung.connectToServer(adresse);
    if (!verbindung.waitForConnected(wartezeitMs)) return false;
    verbindung.write(pfad.toUtf8() + '\n');
    if (!verbindung.waitForBytesWritten(wartezeitMs)) return false;
    QByteArray antwort;
    while (!antwort.endsWith('\n')) {
        if (!verbindung.waitForReadyRead(wartezeitMs)) return false;
        antwort += verbindung.readAll();
        if (antwort.size() > bestaetigung.size()) return false;
    }
    return antwort == bestaetigung;
}

bool Einzelinstanz::lausche() {
    server_.close();
    // Holding the lock, this process alone serves the address: a socket file found
    // there was left by a program that ended without removing it.
    QLocalServer::removeServer(adresse_);
    return server_.listen(adresse_);
}

void Einzelinstanz::wacheUeberServer() {
    // Qt closes the server and removes its socket file when accepting fails (no
    // file handle left); the file may also be removed from outside. Either way
    // later starts would no longer find this program.
    if (server_.isListening() && QFileInfo::exists(adresse_)) return;
    lausche();
}

void Einzelinstanz::neueVerbindung() {
    while (QLocalSocket* verbindung = server_.nextPendingConnection()) {
        if (offen_ >= hoechstzahlVerbindungen || !gleicherNutzer(verbindung->socketDescriptor())) {
            schliesse(verbindung);
            continue;
        }
        ++offen_;
        connect(verbindung, &QObject::destroyed, this, [this] { --offen_; });
        connect(verbindung, &QLocalSocket::disconnected, verbindung, &QObject::deleteLater);
        // A start writes its line at once; a peer that stays silent or trickles is
        // dropped, so waiting peers cannot pile up.
        QTimer::singleShot(verbindungsfristMs, verbindung, [verbindung] { schliesse(verbindung); });
        QPointer<QLocalSocket> wache(verbindung);
        connect(verbindung, &QLocalSocket::readyRead, this, [this, wache] {
            if (!wache) return;
            if (!wache->canReadLine()) {
                // A line without end that keeps growing is no path.
                if (wache->bytesAvailable() > hoechstePfadlaenge) schliesse(wache);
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
