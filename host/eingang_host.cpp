/*
 * Turns command line arguments into one absolute path and passes files to the application over a
 * channel. The constructor installs the handler that answers the question for the initial file;
 * later files wait in a queue, which sends the next one only after the previous answer.
 */
#include "eingang_host.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "plattform/kanal.h"

namespace host {

namespace {

const QString kanalname = QStringLiteral("kontivo/eingang");

kanal::Kanal hostEnde() { return kanal::Kanal(kanalname, kanal::Ende::host); }

}  // namespace

std::optional<QString> ersteDatei(const QStringList& argumente) {
    bool nurNochDateien = false;
    for (qsizetype i = 1; i < argumente.size(); ++i) {
        const QString& a = argumente.at(i);
        if (a.isEmpty()) continue;
        // After "--" a leading dash no longer marks an option, so "-- -a.pdf" yields "-a.pdf" in
        // the current folder.
        if (!nurNochDateien && a == QStringLiteral("--")) {
            nurNochDateien = true;
            continue;
        }
        if (!nurNochDateien && a.startsWith(QLatin1Char('-'))) continue;
        // A desktop entry with %f hands a local path; a file URL is taken as its path.
        const QUrl url(a);
        const QString pfad = url.isLocalFile() ? url.toLocalFile() : a;
        return QDir::cleanPath(QFileInfo(pfad).absoluteFilePath());
    }
    return std::nullopt;
}

EingangKanal::EingangKanal(std::optional<QString> initialeDatei)
    : initialeDatei_(std::move(initialeDatei)) {
    hostEnde().setzeHandler([this](const kanal::Aufruf& a, const kanal::Antworter& antworte) {
        if (a.methode != QStringLiteral("initialeDatei"))
            return antworte(kanal::Antwort::nichtImplementiert());
        antworte(initialeDatei_ ? kanal::Antwort::mitWert(*initialeDatei_)
                                : kanal::Antwort::ohneWert());
    });
}

// The handler captured this object, so it is replaced before the object goes.
EingangKanal::~EingangKanal() { hostEnde().setzeHandler({}); }

void EingangKanal::reicheWeiter(const QString& pfad) {
    // Only waiting files are compared: one already sent has left the queue and can be queued
    // again.
    if (reihe_->wartend.contains(pfad)) return;
    reihe_->wartend.enqueue(pfad);
    if (!reihe_->unterwegs) naechste(reihe_);
}

void EingangKanal::naechste(const std::shared_ptr<Reihe>& reihe) {
    // Answers may come at once (no handler yet, no file): the queue is then walked
    // here rather than by recursion through the answers.
    enum class Stand { imAufruf, sofortBeantwortet, wartet };
    while (!reihe->wartend.isEmpty()) {
        // Set before the call, so a file handed over during it is only queued and this loop picks
        // it up.
        reihe->unterwegs = true;
        const auto stand = std::make_shared<Stand>(Stand::imAufruf);
        // An answer may arrive after the channel object is gone; the lock then fails and nothing
        // more is sent.
        const std::weak_ptr<Reihe> schwach = reihe;
        hostEnde().rufe(QStringLiteral("dateiGeteilt"), reihe->wartend.dequeue(),
                        [schwach, stand](const kanal::Antwort&) {
                            if (*stand == Stand::imAufruf) {
                                *stand = Stand::sofortBeantwortet;
                                return;
                            }
                            if (const auto r = schwach.lock()) {
                                r->unterwegs = false;
                                naechste(r);
                            }
                        });
        // No answer yet: from here on the answer itself clears the flag and resumes the queue.
        if (*stand != Stand::sofortBeantwortet) {
            *stand = Stand::wartet;
            return;
        }
    }
    reihe->unterwegs = false;
}

}  // namespace host
