#include "plattform/kanal.h"

#include <map>
#include <memory>
#include <utility>

namespace kanal {

namespace {

using Schluessel = std::pair<QString, Ende>;

// Handlers are shared: a handler that removes itself while it runs must not
// destroy the function object it is executing.
std::map<Schluessel, std::shared_ptr<Handler>>& handlerTabelle() {
    static std::map<Schluessel, std::shared_ptr<Handler>> tabelle;
    return tabelle;
}

Ende gegenueber(Ende e) { return e == Ende::app ? Ende::host : Ende::app; }

}  // namespace

Antwort Antwort::mitWert(QVariant wert) {
    Antwort a;
    a.art = Antwortart::wert;
    a.wert = std::move(wert);
    return a;
}

Antwort Antwort::alsFehler(QString code, QString nachricht, QVariant details) {
    Antwort a;
    a.art = Antwortart::fehler;
    a.code = std::move(code);
    a.nachricht = std::move(nachricht);
    a.details = std::move(details);
    return a;
}

Antwort Antwort::nichtImplementiert() {
    Antwort a;
    a.art = Antwortart::nichtImplementiert;
    return a;
}

Antwort Antwort::keinHandler() { return Antwort(); }

Kanal::Kanal(QString name, Ende eigenesEnde) : name_(std::move(name)), ende_(eigenesEnde) {}

void Kanal::setzeHandler(Handler handler) const {
    auto& tabelle = handlerTabelle();
    if (!handler) {
        tabelle.erase({name_, ende_});
        return;
    }
    tabelle[{name_, ende_}] = std::make_shared<Handler>(std::move(handler));
}

bool Kanal::hatHandler() const { return handlerTabelle().count({name_, ende_}) > 0; }

void Kanal::rufe(const QString& methode, const QVariant& argument,
                 std::function<void(const Antwort&)> fertig) const {
    const auto& tabelle = handlerTabelle();
    const auto it = tabelle.find({name_, gegenueber(ende_)});
    if (it == tabelle.end()) {
        if (fertig) fertig(Antwort::keinHandler());
        return;
    }
    const std::shared_ptr<Handler> handler = it->second;
    // A handler that answers twice must not run the caller's continuation twice.
    auto beantwortet = std::make_shared<bool>(false);
    (*handler)(Aufruf{methode, argument},
               [fertig = std::move(fertig), beantwortet](const Antwort& antwort) {
                   if (*beantwortet) return;
                   *beantwortet = true;
                   if (fertig) fertig(antwort);
               });
}

void Kanal::rufe(const QString& methode, const QVariant& argument, QObject* kontext,
                 std::function<void(const Antwort&)> fertig) const {
    QPointer<QObject> wache(kontext);
    rufe(methode, argument, [wache, fertig = std::move(fertig)](const Antwort& antwort) {
        if (wache && fertig) fertig(antwort);
    });
}

void entferneAlleHandler() { handlerTabelle().clear(); }

}  // namespace kanal
