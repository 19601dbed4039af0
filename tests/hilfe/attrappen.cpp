/*
 * Records what the program asks of its platform services and plays back answers a test has
 * prepared. Calls to the service doubles are noted in public lists, and the result comes from a
 * queue or from the scheitert flag, so a test sets the answers first, lets the screen act and
 * reads the lists afterwards. The two hosts instead register a handler on a named channel when
 * constructed. That handler captures the host's address, so the destructor replaces it with an
 * empty one before the object goes.
 */
#include "hilfe/attrappen.h"

#include <QFile>
#include <utility>

namespace testhilfe {

namespace {

// The front answer, taken off the queue; an empty queue answers T() ("cancelled").
// One result object, set up before anything is taken: move-constructing an
// optional from a queue entry that may be empty, beside a second way out with
// T(), left GCC's optimizer unable to see the value always set.
template <typename T>
T nimmVorne(std::deque<T>& schlange) {
    T vorne{};
    if (!schlange.empty()) {
        // The swap leaves the default T in the entry that pop_front then removes. For the optional
        // queues, a queued nullopt and an empty queue therefore both read as a cancel.
        std::swap(vorne, schlange.front());
        schlange.pop_front();
    }
    return vorne;
}

}  // namespace

QStringList Dateidialoge::oeffneDateien(const QStringList& endungen, bool mehrere) {
    oeffnenAnfragen.append({endungen, mehrere});
    QStringList antwort = nimmVorne(dateien);
    // A single-file dialog cannot return several paths: a queued answer of three is cut to its
    // first, and the other two are dropped, not kept for the next call.
    if (!mehrere && antwort.size() > 1) antwort = antwort.mid(0, 1);
    return antwort;
}

std::optional<QString> Dateidialoge::waehleOrdner() {
    ++ordnerAnfragen;
    return nimmVorne(ordner);
}

std::optional<QString> Dateidialoge::speichereUnter(const QString& titel,
                                                    const QString& vorschlag) {
    speichernTitel << titel;
    speichernVorschlaege << vorschlag;
    return nimmVorne(ziele);
}

bool Mailprogramm::verfasse(const plattform::Mail& mail) {
    mails.append(mail);
    return !scheitert;
}

bool Teilen::teileDatei(const QString& pfad, const QString& mimeTyp, const QString& betreff) {
    QFile f(pfad);
    QByteArray inhalt;
    // Read during the call, so a test can still check the content if the program deletes the file
    // later. A file that cannot be opened is recorded with empty content, and the return value
    // still follows scheitert alone.
    if (f.open(QIODevice::ReadOnly)) inhalt = f.readAll();
    dateien.append({pfad, mimeTyp, betreff, inhalt});
    return !scheitert;
}

bool Teilen::teileText(const QString& text, const QString& betreff) {
    texte.append({text, betreff});
    return !scheitert;
}

bool Adressoeffner::oeffne(const QUrl& adresse) {
    adressen.append(adresse);
    return !scheitert;
}

namespace {

kanal::Kanal oeffnenKanal() {
    return kanal::Kanal(QStringLiteral("kontivo/oeffnen"), kanal::Ende::host);
}

kanal::Kanal eingangKanal() {
    return kanal::Kanal(QStringLiteral("kontivo/eingang"), kanal::Ende::host);
}

}  // namespace

OeffnenHost::OeffnenHost(Verhalten v) : verhalten(v) {
    // The handler reads verhalten at the time of the call, so a test may change it on a living
    // host and the next call gets the new answer. The call is recorded before it is answered.
    oeffnenKanal().setzeHandler([this](const kanal::Aufruf& a, const kanal::Antworter& antworte) {
        rufe.append({a.methode, a.argument});
        switch (verhalten) {
            case Verhalten::wahr:
                return antworte(kanal::Antwort::mitWert(true));
            case Verhalten::falsch:
                return antworte(kanal::Antwort::mitWert(false));
            case Verhalten::fehler:
                return antworte(kanal::Antwort::alsFehler(
                    QStringLiteral("pfad_fehlt"),
                    QStringLiteral("Es wurde kein Dateipfad übergeben."), a.methode));
            case Verhalten::nichtImplementiert:
                return antworte(kanal::Antwort::nichtImplementiert());
            case Verhalten::ohneWert:
                return antworte(kanal::Antwort::ohneWert());
        }
    });
}

OeffnenHost::~OeffnenHost() { oeffnenKanal().setzeHandler({}); }

EingangHost::EingangHost(std::optional<QString> datei) : initialeDatei(std::move(datei)) {
    eingangKanal().setzeHandler([this](const kanal::Aufruf& a, const kanal::Antworter& antworte) {
        // Other methods are refused before the counter, so anfragen counts just the requests for
        // the initial file.
        if (a.methode != QStringLiteral("initialeDatei"))
            return antworte(kanal::Antwort::nichtImplementiert());
        ++anfragen;
        antworte(initialeDatei ? kanal::Antwort::mitWert(*initialeDatei)
                               : kanal::Antwort::ohneWert());
    });
}

EingangHost::~EingangHost() { eingangKanal().setzeHandler({}); }

void EingangHost::teile(const QVariant& pfad) {
    // Cleared before the call because the reply may arrive at once; otherwise the reply to an
    // earlier teile could pass for this one.
    antwortAufTeilen.reset();
    eingangKanal().rufe(QStringLiteral("dateiGeteilt"), pfad,
                        [this](const kanal::Antwort& a) { antwortAufTeilen = a; });
}

}  // namespace testhilfe
