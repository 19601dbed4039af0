#include "einzelinstanz.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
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
#include <QSysInfo>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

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

// A lock file younger than this may belong to a start that has made it but not
// yet locked it (a matter of microseconds); it is never cleared.
constexpr time_t jungeSperreSekunden = 2;

QString systemgrund() { return QString::fromLocal8Bit(std::strerror(errno)); }

QString nutzername(uid_t uid) {
    passwd eintrag{};
    passwd* gefunden = nullptr;
    char puffer[4096];
    if (getpwuid_r(uid, &eintrag, puffer, sizeof puffer, &gefunden) == 0 && gefunden)
        return QString::fromLocal8Bit(gefunden->pw_name);
    return QString::number(uid);
}

// The machine named in a lock file of QLockFile ("pid\nprogram\nhost\nmachine
// id\n..."); none when the file names none or this one.
std::optional<QString> fremderRechner(const QByteArray& inhalt) {
    const QList<QByteArray> zeilen = inhalt.split('\n');
    bool zahl = false;
    if (zeilen.size() < 3 || zeilen.at(0).toLongLong(&zahl) <= 0 || !zahl) return std::nullopt;
    const QByteArray rechner = zeilen.at(2);
    const QByteArray kennung = zeilen.value(3);
    const bool anderer = !kennung.isEmpty() ? kennung != QSysInfo::machineUniqueId()
                                            : !rechner.isEmpty() && QString::fromUtf8(rechner) !=
                                                                        QSysInfo::machineHostName();
    if (!anderer) return std::nullopt;
    return QString::fromUtf8(rechner.isEmpty() ? kennung : rechner);
}

// A folder where the lock file belongs: no Kontivo makes one. An empty one goes;
// one with contents is moved aside under a name of its own, so nothing in it is lost.
void raeumeOrdnerWeg(const QByteArray& name) {
    if (::rmdir(name.constData()) == 0) return;
    const QByteArray beiseite =
        name + ".ordner-" +
        QByteArray::number(QRandomGenerator::system()->generate(), 16).rightJustified(8, '0');
    ::rename(name.constData(), beiseite.constData());
}

void schliesse(QLocalSocket* verbindung) {
    verbindung->abort();
    verbindung->deleteLater();
}

}  // namespace

Einzelinstanz::Einzelinstanz(const QString& datenordner, QObject* eltern)
    : QObject(eltern),
      datenordner_(echterPfad(datenordner)),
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

QString Einzelinstanz::echterPfad(const QString& datenordner) {
    // The folder may not exist yet (the first start): resolve the part that does.
    QString vorhanden = absolut(datenordner);
    QStringList fehlend;
    while (!QFileInfo::exists(vorhanden) && vorhanden != QDir::rootPath()) {
        fehlend.prepend(QFileInfo(vorhanden).fileName());
        vorhanden = QFileInfo(vorhanden).absolutePath();
    }
    const QString echt = QFileInfo(vorhanden).canonicalFilePath();
    if (echt.isEmpty()) return absolut(datenordner);
    return QDir::cleanPath(
        fehlend.isEmpty() ? echt : echt + QLatin1Char('/') + fehlend.join(QLatin1Char('/')));
}

QString Einzelinstanz::sperrdatei(const QString& datenordner) {
    const QFileInfo ordner(echterPfad(datenordner));
    return ordner.absolutePath() + QStringLiteral("/.") + ordner.fileName() +
           QStringLiteral(".sperre");
}

QString Einzelinstanz::adresse(const QString& datenordner) {
    QString ordner = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (ordner.isEmpty()) ordner = QDir::tempPath();
    // The user id keeps users apart also where the folder is shared (the temp
    // folder); the data folder's digest keeps programs on other folders apart.
    const QByteArray kennung =
        QCryptographicHash::hash(echterPfad(datenordner).toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    return ordner + QStringLiteral("/kontivo-%1-%2.sock").arg(getuid()).arg(QLatin1String(kennung));
}

bool Einzelinstanz::nimmSperre() {
    if (sperre_.isLocked()) return true;
    QDir().mkpath(QFileInfo(sperre_.fileName()).absolutePath());
    befund_ = {};
    // Another user's or machine's lock is never QLockFile's to judge: it would
    // take one over whose process id means nothing here.
    if (fremdeSperre()) return false;
    if (sperre_.tryLock(0)) return true;
    if (sperre_.error() != QLockFile::LockFailedError) return false;
    if (raeumeVerwaisteSperre()) {
        if (sperre_.tryLock(0)) return true;
        if (sperre_.error() != QLockFile::LockFailedError) return false;
    }
    if (befund_.art != Sperrbefund::Art::lebend) return false;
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

// Judges a lock file that QLockFile would not take. A living Kontivo keeps its
// lock file open and locked (flock) from the moment it made it, so a file of
// ours that no process of this machine has locked, is not brand-new and names no
// other machine is left over: empty, damaged, or of a program that has gone (its
// number perhaps another program's by now). Such a file goes, and so does a
// folder of that name. Answers true when something was cleared; befund_ says
// what holds the lock otherwise.
bool Einzelinstanz::raeumeVerwaisteSperre() {
    befund_ = {Sperrbefund::Art::lebend, sperre_.fileName(), {}};
    const QByteArray name = QFile::encodeName(sperre_.fileName());
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0) return errno == ENOENT;
    if (S_ISDIR(st.st_mode)) {
        raeumeOrdnerWeg(name);
        return true;
    }
    if (st.st_uid != getuid()) {
        befund_ = {Sperrbefund::Art::fremderNutzer, sperre_.fileName(), nutzername(st.st_uid)};
        const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            if (::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK)
                befund_.art = Sperrbefund::Art::fremdLebend;
            ::close(fd);
        }
        return false;
    }
    // A link or a device of that name is none of Kontivo's; removing it removes
    // only the name.
    if (!S_ISREG(st.st_mode)) return ::unlink(name.constData()) == 0;
    // Ours, but made unreadable: read access back, then judged like any other.
    if ((st.st_mode & S_IRUSR) == 0) ::chmod(name.constData(), (st.st_mode & 07777) | S_IRUSR);
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    bool geraeumt = false;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        char puffer[4096];
        const ssize_t gelesen = ::read(fd, puffer, sizeof puffer);
        const QByteArray inhalt(puffer, gelesen > 0 ? qsizetype(gelesen) : 0);
        struct stat offen {};
        struct stat jetzt {};
        if (const auto rechner = fremderRechner(inhalt)) {
            befund_ = {Sperrbefund::Art::fremderRechner, sperre_.fileName(), *rechner};
        } else if (::fstat(fd, &offen) == 0 && ::lstat(name.constData(), &jetzt) == 0 &&
                   offen.st_ino == jetzt.st_ino && offen.st_dev == jetzt.st_dev &&
                   std::abs(::time(nullptr) - offen.st_mtime) >= jungeSperreSekunden) {
            // Still the file judged (not one a start made meanwhile), and held
            // locked while it goes, so no other start can judge it at the same time.
            geraeumt = ::unlink(name.constData()) == 0;
        }
    }
    ::close(fd);
    return geraeumt;
}

bool Einzelinstanz::fremdeSperre() {
    const QByteArray name = QFile::encodeName(sperre_.fileName());
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (st.st_uid != getuid()) {
        raeumeVerwaisteSperre();
        return true;
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    char puffer[4096];
    const ssize_t gelesen = ::read(fd, puffer, sizeof puffer);
    ::close(fd);
    const auto rechner = fremderRechner(QByteArray(puffer, gelesen > 0 ? qsizetype(gelesen) : 0));
    if (rechner) befund_ = {Sperrbefund::Art::fremderRechner, sperre_.fileName(), *rechner};
    return rechner.has_value();
}

bool Einzelinstanz::versucheSperre() {
    if (!nimmSperre()) return false;
    werdeInhaber();
    return true;
}

void Einzelinstanz::werdeInhaber() {
    lausche();
    waechter_.start();
}

std::optional<QString> Einzelinstanz::uebernimmFremdeSperre() {
    if (::unlink(QFile::encodeName(sperre_.fileName()).constData()) != 0 && errno != ENOENT)
        return systemgrund();
    if (versucheSperre()) return std::nullopt;
    return QStringLiteral("Eine neue Sperrdatei ließ sich nicht anlegen.");
}

Einzelinstanz::Start Einzelinstanz::beanspruche(const QString& pfad, int fristMs) {
    QElapsedTimer uhr;
    uhr.start();
    for (;;) {
        if (nimmSperre()) {
            werdeInhaber();
            return Start::inhaber;
        }
        // A lock this start cannot hand over to (its holder's socket is another
        // user's, or on another machine): asking again would not help.
        if (befund_.art != Sperrbefund::Art::keiner && befund_.art != Sperrbefund::Art::lebend)
            return Start::fremdeSperre;
        if (sperre_.error() != QLockFile::LockFailedError) {
            // No lock can be made beside the data folder at all (a folder without
            // write access): no program can then hold it, and the socket alone
            // keeps starts together as far as it can.
            if (uebergebe(adresse_, pfad, 2000)) return Start::uebergeben;
            werdeInhaber();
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
