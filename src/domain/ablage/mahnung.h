// Open items and dunning texts: which issued invoices are still unpaid, how many
// days they are past due, which dunning stage that means, and the German
// reminder and dunning letters for them. Nothing here is stored; everything is
// worked out afresh from the archive's records.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include "domain/ablage/ablage.h"

namespace mahnung {

enum class Mahnstufe {
    keine,          // at most 3 days past due, or not yet due
    erinnerung,     // 4 to 14 days
    ersteMahnung,   // 15 to 30 days
    zweiteMahnung,  // more than 30 days
};

// The stage that a number of days past due gives.
Mahnstufe stufeFuer(qint64 tageUeber);
// The letter title of a stage ("Zahlungserinnerung", "1. Mahnung", "2. Mahnung");
// empty for `keine`.
QString titel(Mahnstufe stufe);

// One unpaid invoice. An immutable value.
struct OffenerPosten {
    ablage::AbgelegteRechnung rechnung;
    // Cents the customer still owes on it: the gross less the down payments a
    // final invoice deducts (its payable amount); the gross for any other invoice.
    qint64 offen = 0;
    QDate faellig;         // invoice date plus payment term
    qint64 tageUeber = 0;  // whole days past due: 0 on the due day, negative before
    Mahnstufe stufe = Mahnstufe::keine;

    bool operator==(const OffenerPosten&) const = default;
};

// Subject and body of a letter.
struct Mahntext {
    QString betreff;
    QString text;
    bool operator==(const Mahntext&) const = default;
};

// The open items among the records at `zeitpunkt`, most overdue first (records of
// equal days keep archive order). Paid, cancelled and correcting ("384") records
// are left out, and so is any record with nothing left to pay. A down payment
// stays open until it is paid, also once a final invoice has deducted it.
QList<OffenerPosten> offenePosten(const QList<ablage::AbgelegteRechnung>& rechnungen,
                                  const QDateTime& zeitpunkt);

// The sum of the items' open amounts in cents.
qint64 summeOffen(const QList<OffenerPosten>& posten);

// The letter of a stage (`erinnerung`, `ersteMahnung` or `zweiteMahnung`) for an
// item, signed by `absender`; it names the item's open amount. Its deadline
// counts calendar days from the clock's today (7 for the second dunning, 10
// otherwise). The chosen stage decides title, body and deadline; the flat fee of
// § 288 (5) BGB is added to the two dunning stages when `pauschale` is set.
// `keine` has no letter of its own and gives the reminder.
Mahntext mahntext(const OffenerPosten& posten, const QString& absender, bool pauschale,
                  Mahnstufe stufe);

// German amount without currency: "1.234.567,89", "-0,05".
QString eur(qint64 cent);

}  // namespace mahnung
