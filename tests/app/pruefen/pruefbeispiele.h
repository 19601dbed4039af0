// E-invoices in the three lights, written by Kontivo's own UBL writer, for the
// validation tab's model and page tests.
#pragma once

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include "domain/erechnung/generator_ubl.h"
#include "generator_faelle.h"

namespace pruefbeispiele {

// A buyer reference makes the domestic case complete: green, every finding ok.
inline QByteArray gruenXml() {
    modell::Rechnung r = faelle::inland();
    r.kaeuferReferenz = QStringLiteral("04011000-12345-03");
    return generator_ubl::erzeugeUbl(r);
}

// The writer always names a buyer reference; without it the check gives one hint.
inline QByteArray amberXml() {
    QString xml = QString::fromUtf8(generator_ubl::erzeugeUbl(faelle::inland()));
    xml.remove(
        QRegularExpression(QStringLiteral("<cbc:BuyerReference>[^<]*</cbc:BuyerReference>")));
    return xml.toUtf8();
}

// Without the buyer's name a mandatory detail is missing: red.
inline QByteArray rotXml() {
    modell::Rechnung r = faelle::inland();
    r.kaeufer.name.clear();
    return generator_ubl::erzeugeUbl(r);
}

}  // namespace pruefbeispiele
