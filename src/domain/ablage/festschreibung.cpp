// Issuing and cancelling: the two moments at which an invoice draws a number
// from the archive's range and becomes a fixed document. Kept apart from the
// rest of the model because issuing writes the XRechnung XML.
#include <QCryptographicHash>
#include <algorithm>
#include <limits>

#include "domain/erechnung/generator_ubl.h"
#include "domain/grundlagen/speicher.h"
#include "domain/grundlagen/xmlzeichen.h"
#include "domain/rechnung/modell.h"

namespace modell {

namespace {

// The archive stores every invoice as "<nummer>.xml", so a number must be a
// plain file name: exactly the characters a valid number format can form, and
// never a path step. A tampered index or a number set by hand must not lead
// the archive to write elsewhere.
bool istSichereNummer(const QString& nummer) {
    if (nummer.isEmpty() || nummer.size() > 250) return false;
    if (nummer.contains(QStringLiteral(".."))) return false;
    return std::all_of(nummer.begin(), nummer.end(), [](QChar c) {
        return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
               (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
               (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') ||
               c == QLatin1Char('.') || c == QLatin1Char('_');
    });
}

// An index read from disk is not checked on opening; a broken format must stop
// issuing before a number is drawn from it.
void pruefeFormat(const Nummernkreis& kreis) {
    if (const auto regel = kreis.nummernformat().fehlerImGebrauch()) {
        throw FestschreibungsFehler(QStringLiteral("Das Nummernformat ist ungültig: ") + *regel);
    }
}

void pruefeNummer(const QString& nummer) {
    if (!istSichereNummer(nummer)) {
        throw FestschreibungsFehler(
            QStringLiteral("Die Rechnungsnummer %1 taugt nicht als Dateiname.").arg(nummer));
    }
}

// The issue date, delivery date and period go into the archive's record and
// blueprint as YYYY-MM-DD; a date that cannot be written that way would leave an
// index that no longer opens, so such a draft is refused before a number is drawn.
void pruefeDaten(const Rechnung& r) {
    if (!speicher::datumSpeicherbar(r.datum)) {
        throw FestschreibungsFehler(QStringLiteral("Das Rechnungsdatum fehlt oder ist ungültig."));
    }
    if (r.leistungsdatum && !speicher::datumSpeicherbar(*r.leistungsdatum)) {
        throw FestschreibungsFehler(QStringLiteral("Das Leistungsdatum ist ungültig."));
    }
    if ((r.leistungVon && !speicher::datumSpeicherbar(*r.leistungVon)) ||
        (r.leistungBis && !speicher::datumSpeicherbar(*r.leistungBis))) {
        throw FestschreibungsFehler(QStringLiteral("Der Leistungszeitraum ist ungültig."));
    }
}

// Texts typed or pasted into a draft may hold characters XML cannot carry (a NUL
// in a pasted name). The XML writer drops them, while the archive's record, its
// blueprint and every list and export would keep them: one invoice saying two
// things. They go here, where a draft becomes a document, so every copy agrees.
void bereinige(QString& text) { text = xmlzeichen::tauglich(text); }
void bereinige(std::optional<QString>& text) {
    if (text) bereinige(*text);
}
void bereinige(Partei& p) {
    for (QString* t : {&p.name, &p.strasse, &p.plz, &p.ort, &p.land}) bereinige(*t);
    for (std::optional<QString>* t :
         {&p.ustId, &p.steuernummer, &p.email, &p.telefon, &p.kennung, &p.kuerzel}) {
        bereinige(*t);
    }
}

// A counter or amount at the very end of the range stays at the other end rather
// than overflowing; no real invoice comes near it.
qint64 negiert(qint64 wert) {
    return wert == std::numeric_limits<qint64>::min() ? std::numeric_limits<qint64>::max() : -wert;
}

}  // namespace

QByteArray Rechnung::ausstellen(Nummernkreis& kreis) {
    if (status != Status::entwurf) {
        throw FestschreibungsFehler(
            QStringLiteral("Nur Entwürfe können ausgestellt werden (ist: %1).")
                .arg(bezeichnung(status)));
    }
    bereinige(verkaeufer);
    bereinige(kaeufer);
    for (Position& p : positionen_) {
        bereinige(p.bez);
        bereinige(p.einheit);
        bereinige(p.kat);
        // Offers, recurring templates and invoices archived before the zero
        // rate had its own category hold "S" at 0 %; whatever is issued now,
        // their cancellations too, is written as the rules accept it.
        p.kat = kategorieZumSatz(p.kat, p.satz);
    }
    for (std::optional<QString>* t : {&leitwegId, &kaeuferReferenz, &iban, &referenzAuf}) {
        bereinige(*t);
    }
    for (QString* t : {&waehrung, &typ, &sprache}) bereinige(*t);
    pruefeDaten(*this);
    pruefeFormat(kreis);
    if (nummer) pruefeNummer(*nummer);

    // From here on the counter stays raised whatever fails later, so a number
    // once drawn is never handed out twice.
    const QString neueNummer = nummer ? *nummer : kreis.naechste(datum.year(), kaeufer.kuerzel);
    pruefeNummer(neueNummer);
    nummer = neueNummer;

    const QByteArray xml = generator_ubl::erzeugeUbl(*this);
    sha256 = QString::fromLatin1(QCryptographicHash::hash(xml, QCryptographicHash::Sha256).toHex());
    status = typ == QLatin1String("380") ? Status::ausgestellt : Status::storno;
    festgeschrieben = true;
    return xml;
}

Rechnung Rechnung::stornieren(Nummernkreis& kreis, const QDate& stornodatum) {
    if (status != Status::ausgestellt) {
        throw FestschreibungsFehler(
            QStringLiteral("Nur ausgestellte Rechnungen können storniert werden."));
    }
    pruefeFormat(kreis);
    QList<Position> gegenzeilen;
    gegenzeilen.reserve(positionen_.size());
    for (Position p : positionen_) {
        p.menge = negiert(p.menge);
        gegenzeilen.append(std::move(p));
    }

    Rechnung storno(verkaeufer, kaeufer, std::move(gegenzeilen), stornodatum);
    storno.typ = QStringLiteral("384");
    storno.referenzAuf = nummer;
    for (const Anzahlung& a : anzahlungen) {
        storno.anzahlungen.append(
            Anzahlung{a.nummer, negiert(a.netto), negiert(a.ust), negiert(a.brutto)});
    }
    storno.leitwegId = leitwegId;
    // The buyer reference goes with the cancellation: a public buyer's routing id
    // may be kept here, and without it the cancellation could not reach that buyer.
    storno.kaeuferReferenz = kaeuferReferenz;
    storno.kleinunternehmer = kleinunternehmer;
    storno.waehrung = waehrung;
    storno.zahlungszielTage = zahlungszielTage;
    storno.iban = iban;
    storno.steuerfall = steuerfall;
    storno.sprache = sprache;
    storno.zweisprachig = zweisprachig;
    storno.leistungVon = leistungVon;
    storno.leistungBis = leistungBis;
    storno.leistungsdatum = leistungsdatum ? leistungsdatum : std::optional<QDate>(datum);
    // The cancellation is numbered from the year in which it is made.
    storno.nummer = kreis.naechste(stornodatum.year(), kaeufer.kuerzel);

    status = Status::storniert;
    return storno;
}

}  // namespace modell
