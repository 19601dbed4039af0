// Sample parties and invoices the tests and benchmarks share, so a test spells
// out only what it varies and not once more the address of its seller.
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

#include "domain/rechnung/modell.h"

namespace beispiel {

// The seller most tests issue as: a GmbH in Berlin with a VAT id, and the
// phone and e-mail issuing requires.
inline modell::Partei verkaeufer() {
    modell::Partei p;
    p.name = QStringLiteral("Muster GmbH");
    p.strasse = QStringLiteral("Hauptstraße 1");
    p.plz = QStringLiteral("10115");
    p.ort = QStringLiteral("Berlin");
    p.ustId = QStringLiteral("DE123456789");
    p.email = QStringLiteral("rechnung@muster.de");
    p.telefon = QStringLiteral("+49 30 1234567");
    return p;
}

// The buyer most tests bill: Kunde AG in München with an e-mail, under customer
// number `kennung`.
inline modell::Partei kaeufer(std::optional<QString> kennung = QStringLiteral("KD-0001")) {
    modell::Partei p;
    p.name = QStringLiteral("Kunde AG");
    p.strasse = QStringLiteral("Marktplatz 5");
    p.plz = QStringLiteral("80331");
    p.ort = QStringLiteral("München");
    p.email = QStringLiteral("einkauf@kunde.de");
    p.kennung = std::move(kennung);
    return p;
}

// A party known by its name alone, for sums and lists that read nothing else.
inline modell::Partei nurName(const QString& name) {
    modell::Partei p;
    p.name = name;
    return p;
}

// The IBAN the sample invoices are paid to (a valid test IBAN).
inline QString iban() { return QStringLiteral("DE02120300000000202051"); }

// A draft from the sample seller to `kaeufer`, dated `datum`, paid to the sample IBAN.
inline modell::Rechnung entwurf(QList<modell::Position> zeilen, QDate datum,
                                modell::Partei an = kaeufer()) {
    modell::Rechnung r(verkaeufer(), std::move(an), std::move(zeilen), datum);
    r.iban = iban();
    return r;
}

}  // namespace beispiel
