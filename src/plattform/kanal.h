// Named method channels between the application and its host, inside one process.
//
// A channel has two ends, the application's and the host's. Each end may install
// one handler; a call made at one end goes to the handler of the other end and
// comes back as one reply: a value, an error (code, message, details), "not
// implemented", or "no handler" when the other end installed none.
//
//   kanal::Kanal host(QStringLiteral("kontivo/oeffnen"), kanal::Ende::host);
//   host.setzeHandler([](const kanal::Aufruf& a, const kanal::Antworter& antworte) {
//       antworte(kanal::Antwort::mitWert(true));
//   });
//   kanal::Kanal app(QStringLiteral("kontivo/oeffnen"), kanal::Ende::app);
//   app.rufe(QStringLiteral("oeffneDatei"), pfad, seite, [](const kanal::Antwort& a) { ... });
//
// Everything runs on the UI thread. A handler may reply at once (the reply then
// arrives before rufe() returns) or later; it must reply exactly once.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>

namespace kanal {

enum class Ende { app, host };

struct Aufruf {
    QString methode;
    QVariant argument;  // invalid when the call carries none
};

enum class Antwortart { wert, fehler, nichtImplementiert, keinHandler };

struct Antwort {
    Antwortart art = Antwortart::keinHandler;
    QVariant wert;  // for Antwortart::wert; invalid stands for "none"
    QString code;   // for Antwortart::fehler
    QString nachricht;
    QVariant details;

    static Antwort mitWert(QVariant wert);
    static Antwort ohneWert() { return mitWert(QVariant()); }
    static Antwort alsFehler(QString code, QString nachricht, QVariant details = {});
    static Antwort nichtImplementiert();
    static Antwort keinHandler();
};

using Antworter = std::function<void(const Antwort&)>;
using Handler = std::function<void(const Aufruf&, const Antworter&)>;

class Kanal {
public:
    Kanal(QString name, Ende eigenesEnde);

    const QString& name() const { return name_; }

    // Installs the handler of this end, replacing the one before; an empty handler
    // removes it.
    void setzeHandler(Handler handler) const;
    bool hatHandler() const;

    // Calls the other end. The reply reaches `fertig` unless `kontext` was given
    // and has gone by the time the reply comes.
    void rufe(const QString& methode, const QVariant& argument,
              std::function<void(const Antwort&)> fertig) const;
    void rufe(const QString& methode, const QVariant& argument, QObject* kontext,
              std::function<void(const Antwort&)> fertig) const;

private:
    QString name_;
    Ende ende_;
};

// Removes every handler of every channel (test set-up).
void entferneAlleHandler();

}  // namespace kanal
