// One running Kontivo per data folder. Two programs writing one data folder draw
// invoice numbers behind each other's back and lose records, so the folder is
// locked before any store is opened, whatever the timing of the starts:
//
//   Einzelinstanz einzig(datenordner);
//   switch (einzig.beanspruche(datei)) {
//       case Einzelinstanz::Start::inhaber: ...      // open the stores, show the window
//       case Einzelinstanz::Start::uebergeben: ...   // the holder took the file; end
//       case Einzelinstanz::Start::keineAntwort: ... // the holder is stuck; end
//   }
//
// The lock is a file beside the data folder (not in it: a restore swaps the
// folder by renaming), held for the life of the process; the kernel lets go of
// it when the process dies, and a lock file left by a dead process is taken
// over. The folder is named by its real path, so two links to one folder (a
// shared folder reached from two accounts) share one lock. A lock file that no
// living Kontivo can hold (empty, damaged, a folder of that name) is cleared; one
// written on another machine or owned by another user is only ever reported
// (`Start::fremdeSperre`), and taken over when the user says so. The holder listens on a local
// socket in the user's runtime folder; a later start hands its file (or nothing) over and ends, and
// the running window comes to the front.
//
// Only the same user can reach the socket: it lives in the user's private runtime
// folder, is created for the user alone, and the server also checks the peer's
// user id before it reads a byte. Connections that stay silent are closed after a
// short time and only a few are served at once, so idle connections cannot use up
// the program's file handles; should the server close all the same (or its socket
// file go), it listens again.
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

namespace host {

class Einzelinstanz : public QObject {
    Q_OBJECT
public:
    // How a start went.
    enum class Start {
        inhaber,       // this process holds the data folder and serves later starts
        uebergeben,    // the running program took the file; this one ends
        keineAntwort,  // another program holds the folder but took nothing in time
        fremdeSperre,  // the lock file is another machine's or another user's; see befund()
    };

    // What stands in the way when the folder cannot be taken.
    struct Sperrbefund {
        enum class Art {
            keiner,          // nothing known (the folder was free, or is ours)
            lebend,          // a program of this machine and user holds the lock
            fremderRechner,  // written by Kontivo on another machine
            fremderNutzer,   // owned by another user; it may still be running
            fremdLebend,     // another user's program on this machine holds it now
        };
        Art art = Art::keiner;
        QString sperrdatei;
        QString wer;  // the machine's or the user's name, when known

        // Only a lock whose holder cannot be seen from here may be taken over,
        // and only by the user's decision.
        bool uebernehmbar() const {
            return art == Art::fremderRechner || art == Art::fremderNutzer;
        }
    };

    // Connections served at once, and how long one may take from connecting to
    // its answer.
    static constexpr int hoechstzahlVerbindungen = 8;
    static constexpr int verbindungsfristMs = 3000;

    explicit Einzelinstanz(const QString& datenordner, QObject* eltern = nullptr);
    ~Einzelinstanz() override;

    // The lock file of a data folder: hidden, beside it.
    static QString sperrdatei(const QString& datenordner);
    // The socket's full path for this user and data folder.
    static QString adresse(const QString& datenordner);

    // Takes the data folder, or hands `pfad` (may be empty) to the program holding
    // it. A holder that is still starting or busy is asked again until `fristMs`
    // has passed; the stores are never opened unless this answers `inhaber`.
    Start beanspruche(const QString& pfad, int fristMs = 60000);

    // One attempt without waiting: true when this process now holds the folder
    // (and serves later starts). Otherwise befund() says what holds it.
    bool versucheSperre();
    const Sperrbefund& befund() const { return befund_; }
    // The user decided to take over a lock of another machine or user: removes
    // that lock file and takes the folder. Answers the system's reason when the
    // file cannot be removed, none on success.
    std::optional<QString> uebernimmFremdeSperre();
    // The socket this start hands its file to.
    const QString& sockel() const { return adresse_; }

    // Client side: hands `pfad` to the program serving `adresse`; true when it
    // took it, false when none is serving or it did not answer in time.
    static bool uebergebe(const QString& adresse, const QString& pfad, int wartezeitMs = 5000);
    // The data folder's real path: links resolved, also for the part not made yet.
    static QString echterPfad(const QString& datenordner);

    bool haeltDatenordner() const { return sperre_.isLocked(); }
    bool lauscht() const { return server_.isListening(); }

Q_SIGNALS:
    // A later start arrived; `pfad` is empty when it brought no file.
    void angekommen(const QString& pfad);

private:
    bool nimmSperre();
    bool fremdeSperre();
    bool raeumeVerwaisteSperre();
    void werdeInhaber();
    bool lausche();
    void wacheUeberServer();
    void neueVerbindung();

    QString datenordner_;
    QString adresse_;
    QLockFile sperre_;
    QLocalServer server_;
    QTimer waechter_;
    int offen_ = 0;  // connections being served
    Sperrbefund befund_;
};

}  // namespace host
