// The XRechnung 3.0 document (UBL 2.1 Invoice) of an invoice: the document of
// record, written once when an invoice is issued and archived byte for byte with
// its SHA-256. A pure function of the invoice; it never fails on a well-formed one.
//
// Also the rules both e-invoice writers share (the CII twin takes the same values
// from the same invoice): which values count as given, the exemption reasons, and
// how the parties are identified for tax.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

#include "domain/erechnung/xml_schreiber.h"
#include "domain/rechnung/modell.h"

namespace generator_ubl {

// The UTF-8 bytes of the XRechnung UBL document.
QByteArray erzeugeUbl(const modell::Rechnung& rechnung);

// ---- Shared with the CII writer --------------------------------------------------

// A value counts as given only when something visible is left of it in XML: an
// empty or blank value leaves its element out, since XRechnung rejects empty
// elements.
bool gegeben(const QString& wert);
std::optional<QString> gegeben(const std::optional<QString>& wert);
// Appends a child with text only when the value is given.
void wennGegeben(xml_schreiber::Xe& eltern, const QString& name,
                 const std::optional<QString>& wert);

// The fixed exemption reason of a VAT category ("E", "AE", "O"); none for "S" and
// any other code.
std::optional<QString> befreiungsgrund(const QString& kat);

// True when at least one line is not subject to German VAT (category "O"); such an
// invoice must not carry any VAT id, so the parties are written differently.
bool hatNichtSteuerbarePosition(const modell::Rechnung& rechnung);

// The one tax registration written for a party: a VAT id or the seller's tax number.
struct Steuerregistrierung {
    QString id;
    bool istUstId = false;
};
std::optional<Steuerregistrierung> steuerregistrierung(const modell::Partei& partei,
                                                       bool istVerkaeufer, bool nichtSteuerbar);

// The party identifiers (seller BT-29, buyer BT-46), in writing order: the
// customer number when set; for a seller without a written VAT id also the tax
// number (or, on an invoice not subject to VAT, the VAT id when there is no tax
// number), so that a buyer can always identify the seller.
QStringList kennungen(const modell::Partei& partei, bool istVerkaeufer, bool nichtSteuerbar);

// UNTDID 4461 payment means: "58" SEPA credit transfer to the seller's IBAN, or
// "1" (instrument not defined) without an IBAN, since a credit transfer must
// name the account it is paid into.
QString zahlungsartCode(const modell::Rechnung& rechnung);

}  // namespace generator_ubl
