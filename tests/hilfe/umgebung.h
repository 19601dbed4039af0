// The world of one screen test: a data folder and a temporary folder in a
// QTemporaryDir, the platform doubles, a fixed clock, an empty store registry and
// no channel handlers. Make one per test (a member re-created in init(), or a local).
//
//   testhilfe::Testumgebung welt;              // 15.03.2026 10:00
//   welt.dialoge->dateien.push_back({pfad});   // the next file dialog answers this
//   welt.uhr->stelle(QDateTime(...));
#pragma once

#include <QDateTime>
#include <QTemporaryDir>
#include <memory>

#include "hilfe/attrappen.h"
#include "plattform/uhr.h"

namespace testhilfe {

class Testumgebung {
public:
    explicit Testumgebung(const QDateTime& jetzt = QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
    ~Testumgebung();
    Testumgebung(const Testumgebung&) = delete;
    Testumgebung& operator=(const Testumgebung&) = delete;

    QString datenordner() const;  // exists, empty at start
    QString tempordner() const;   // exists, empty at start

    std::shared_ptr<Dateidialoge> dialoge;
    std::shared_ptr<Mailprogramm> mail;
    std::shared_ptr<plattform::SchluesselbundImSpeicher> schluesselbund;
    std::shared_ptr<Teilen> teilen;
    std::shared_ptr<plattform::EinstellungenImSpeicher> einstellungen;
    std::shared_ptr<Adressoeffner> adressen;
    std::shared_ptr<plattform::FesteUhr> uhr;

private:
    QTemporaryDir wurzel_;
};

}  // namespace testhilfe
