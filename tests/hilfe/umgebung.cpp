#include "hilfe/umgebung.h"

#include <QApplication>
#include <QDir>
#include <QThreadPool>

#include "app/erstellen/daten/speicherregister.h"
#include "plattform/kanal.h"

namespace testhilfe {

Testumgebung::Testumgebung(const QDateTime& jetzt)
    : dialoge(std::make_shared<Dateidialoge>()),
      mail(std::make_shared<Mailprogramm>()),
      schluesselbund(std::make_shared<plattform::SchluesselbundImSpeicher>()),
      teilen(std::make_shared<Teilen>()),
      einstellungen(std::make_shared<plattform::EinstellungenImSpeicher>()),
      adressen(std::make_shared<Adressoeffner>()),
      uhr(std::make_shared<plattform::FesteUhr>(jetzt)) {
    if (!wurzel_.isValid()) qFatal("Kein temporärer Ordner für den Test");
    QDir(wurzel_.path()).mkpath(QStringLiteral("daten"));
    QDir(wurzel_.path()).mkpath(QStringLiteral("temp"));
    plattform::Dienste& d = plattform::dienste();
    d.ordner = std::make_shared<plattform::FesteOrdner>(datenordner(), tempordner());
    d.dateidialoge = dialoge;
    d.mailprogramm = mail;
    d.schluesselbund = schluesselbund;
    d.teilen = teilen;
    d.einstellungen = einstellungen;
    d.adressoeffner = adressen;
    plattform::setzeUhr(uhr);
    kanal::entferneAlleHandler();
    // Stores opened by an earlier test belong to its folder.
    erstellen_ui::verwirfZwischenspeicher();
}

Testumgebung::~Testumgebung() {
    // No worker or deferred delete of this test may outlive its folder.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    kanal::entferneAlleHandler();
    plattform::setzeUhr(nullptr);
    plattform::dienste() = plattform::Dienste{};
    erstellen_ui::verwirfZwischenspeicher();
}

QString Testumgebung::datenordner() const { return wurzel_.filePath(QStringLiteral("daten")); }

QString Testumgebung::tempordner() const { return wurzel_.filePath(QStringLiteral("temp")); }

}  // namespace testhilfe
