// One running Kontivo per user. The first start listens on a local socket in the
// user's runtime folder; a later start hands its file (or nothing) to it and ends,
// and the running window comes to the front.
//
// Only the same user can reach the socket: it lives in the user's private runtime
// folder, is created for the user alone, and the server also checks the peer's
// user id before it reads a byte.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace host {

class Einzelinstanz : public QObject {
    Q_OBJECT
public:
    explicit Einzelinstanz(QObject* eltern = nullptr);

    // The socket's full path for this user.
    static QString adresse();

    // Client side: hands `pfad` (may be empty) to a running instance; true when it
    // took it, false when none is running or it did not answer in time.
    static bool uebergebe(const QString& pfad, int wartezeitMs = 5000);

    // Server side: starts listening; false when the socket cannot be made.
    bool lausche();

Q_SIGNALS:
    // A later start arrived; `pfad` is empty when it brought no file.
    void angekommen(const QString& pfad);

private:
    void neueVerbindung();
    QLocalServer server_;
};

}  // namespace host
