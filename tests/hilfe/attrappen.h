// Doubles of the platform services for screen tests: each records its calls and
// can be told to fail. Testumgebung installs a fresh set before each test.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <deque>
#include <optional>

#include "plattform/dienste.h"
#include "plattform/kanal.h"

namespace testhilfe {

// File dialogs answering from queues; an empty queue answers "cancelled".
class Dateidialoge : public plattform::Dateidialoge {
public:
    QStringList oeffneDateien(const QStringList& endungen, bool mehrere) override;
    std::optional<QString> waehleOrdner() override;
    std::optional<QString> speichereUnter(const QString& titel, const QString& vorschlag) override;

    // Queued answers, taken front first. An empty QStringList / none is a cancel.
    std::deque<QStringList> dateien;
    std::deque<std::optional<QString>> ordner;
    std::deque<std::optional<QString>> ziele;

    // What the program asked.
    struct Oeffnen {
        QStringList endungen;
        bool mehrere = false;
    };
    QList<Oeffnen> oeffnenAnfragen;
    int ordnerAnfragen = 0;
    QStringList speichernVorschlaege;
    QStringList speichernTitel;  // the save dialogs' titles, one per call
};

class Mailprogramm : public plattform::Mailprogramm {
public:
    bool verfasse(const plattform::Mail& mail) override;
    QList<plattform::Mail> mails;  // every call, also the failed ones
    bool scheitert = false;
};

class Teilen : public plattform::Teilen {
public:
    struct Datei {
        QString pfad;
        QString mimeTyp;
        QString betreff;
        QByteArray inhalt;  // read at the moment of sharing
    };
    struct Text {
        QString text;
        QString betreff;
    };
    bool teileDatei(const QString& pfad, const QString& mimeTyp, const QString& betreff) override;
    bool teileText(const QString& text, const QString& betreff) override;
    QList<Datei> dateien;
    QList<Text> texte;
    bool scheitert = false;
};

class Adressoeffner : public plattform::Adressoeffner {
public:
    bool oeffne(const QUrl& adresse) override;
    QList<QUrl> adressen;
    bool scheitert = false;
};

// The host's end of "kontivo/oeffnen": answers every call as told and records it.
class OeffnenHost {
public:
    enum class Verhalten { wahr, falsch, fehler, nichtImplementiert, ohneWert };
    struct Ruf {
        QString methode;
        QVariant argument;
    };

    explicit OeffnenHost(Verhalten verhalten = Verhalten::wahr);
    ~OeffnenHost();  // removes the handler
    OeffnenHost(const OeffnenHost&) = delete;
    OeffnenHost& operator=(const OeffnenHost&) = delete;

    Verhalten verhalten;
    QList<Ruf> rufe;
};

// The host's end of "kontivo/eingang": answers "initialeDatei" and hands files over.
class EingangHost {
public:
    explicit EingangHost(std::optional<QString> initialeDatei = std::nullopt);
    ~EingangHost();
    EingangHost(const EingangHost&) = delete;
    EingangHost& operator=(const EingangHost&) = delete;

    // Hands a file to the application as the host does for a second start. The
    // application's reply lands in antwortAufTeilen, at once or later (QTRY_VERIFY).
    void teile(const QVariant& pfad);
    std::optional<kanal::Antwort> antwortAufTeilen;

    std::optional<QString> initialeDatei;
    int anfragen = 0;
};

}  // namespace testhilfe
