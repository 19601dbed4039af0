#include "domain/rechnung/pflichtangaben.h"

#include <array>

#include "domain/grundlagen/codetabelle.h"

namespace pflichtangaben {

namespace {

// What the XRechnung rules demand of the parties beyond a name: the seller's
// postcode, city, phone and e-mail (the e-mail is also the seller's electronic
// address), the buyer's postcode, city and e-mail (the buyer's electronic
// address). Receivers' validators reject an invoice missing one of them. In
// the order the editor shows the fields: the postcode stands left of the city.
struct Parteipflicht {
    Wer wer;
    Feld feld;
    QString (*wert)(const modell::Partei&);
    const char16_t* text;
    const char16_t* bezeichnung;
};

QString ort(const modell::Partei& p) { return p.ort; }
QString plz(const modell::Partei& p) { return p.plz; }
QString telefon(const modell::Partei& p) { return p.telefon.value_or(QString()); }
QString email(const modell::Partei& p) { return p.email.value_or(QString()); }

const std::array<Parteipflicht, 7> parteipflichten{{
    {Wer::verkaeufer, Feld::plz, plz,
     u"Firmendaten: bitte die Postleitzahl eintragen – sie ist Pflicht in der E-Rechnung "
     u"(XRechnung).",
     u"Postleitzahl der Firma"},
    {Wer::verkaeufer, Feld::ort, ort,
     u"Firmendaten: bitte den Ort eintragen – er ist Pflicht in der E-Rechnung (XRechnung).",
     u"Ort der Firma"},
    {Wer::verkaeufer, Feld::telefon, telefon,
     u"Firmendaten: bitte eine Telefonnummer eintragen – sie ist Pflicht in der E-Rechnung "
     u"(XRechnung).",
     u"Telefonnummer der Firma"},
    {Wer::verkaeufer, Feld::email, email,
     u"Firmendaten: bitte eine E-Mail-Adresse eintragen – sie ist Pflicht in der E-Rechnung "
     u"(XRechnung).",
     u"E-Mail-Adresse der Firma"},
    {Wer::kaeufer, Feld::plz, plz,
     u"Kunde: bitte die Postleitzahl eintragen – sie ist Pflicht in der E-Rechnung (XRechnung).",
     u"Postleitzahl des Kunden"},
    {Wer::kaeufer, Feld::ort, ort,
     u"Kunde: bitte den Ort eintragen – er ist Pflicht in der E-Rechnung (XRechnung).",
     u"Ort des Kunden"},
    {Wer::kaeufer, Feld::email, email,
     u"Kunde: bitte die E-Mail-Adresse des Kunden eintragen – sie ist Pflicht in der E-Rechnung "
     u"(XRechnung).",
     u"E-Mail-Adresse des Kunden"},
}};

bool leer(const QString& text) { return text.trimmed().isEmpty(); }
bool leer(const std::optional<QString>& text) { return !text || leer(*text); }

Fehlend fund(Wer wer, Feld feld, const char16_t* text, const char16_t* bezeichnung) {
    return Fehlend{wer, feld, QString::fromUtf16(text), QString::fromUtf16(bezeichnung)};
}

// The country and the VAT id as the e-invoice rules read them: a country is
// one of the ISO codes ("Deutschland" or "uk" is rejected), a VAT id starts
// with the prefix of its country. Neither is completed on a guess: the user
// knows which country and which number are meant.
QList<Fehlend> codeangaben(const modell::Partei& partei, Wer wer, bool ustIdImBeleg) {
    QList<Fehlend> fehlt;
    const bool firma = wer == Wer::verkaeufer;
    if (!codetabelle::istLandescode(partei.land.trimmed())) {
        fehlt << Fehlend{
            wer, Feld::land,
            (firma ? QStringLiteral("Firmendaten: ") : QStringLiteral("Kunde: ")) +
                QStringLiteral("bitte das Land aus der Liste wählen – die "
                               "E-Rechnung verlangt den Ländercode (z. B. DE)."),
            firma ? QStringLiteral("Land der Firma") : QStringLiteral("Land des Kunden")};
    }
    if (ustIdImBeleg && !leer(partei.ustId) && !codetabelle::hatLaenderpraefix(*partei.ustId)) {
        fehlt << Fehlend{
            wer, firma ? Feld::steuerkennung : Feld::ustId,
            (firma ? QStringLiteral("Firmendaten: die USt-IdNr. „%1\" ")
                   : QStringLiteral("Kunde: die USt-IdNr. „%1\" "))
                    .arg(partei.ustId->trimmed()) +
                QStringLiteral("beginnt nicht mit dem Länderkürzel – bitte vollständig eintragen "
                               "(z. B. DE123456789), sonst lehnt die E-Rechnung sie ab."),
            firma ? QStringLiteral("USt-IdNr. der Firma mit Länderkürzel")
                  : QStringLiteral("USt-IdNr. des Kunden mit Länderkürzel")};
    }
    return fehlt;
}

bool hatNichtSteuerbarePosition(const modell::Rechnung& r) {
    for (const modell::Position& p : r.positionen())
        if (p.kat == u"O") return true;
    return false;
}

}  // namespace

QList<Fehlend> pruefePartei(const modell::Partei& partei, Wer wer, bool ustIdImBeleg) {
    QList<Fehlend> fehlt;
    for (const Parteipflicht& p : parteipflichten)
        if (p.wer == wer && leer(p.wert(partei)))
            fehlt << fund(p.wer, p.feld, p.text, p.bezeichnung);
    fehlt << codeangaben(partei, wer, ustIdImBeleg);
    return fehlt;
}

QList<Fehlend> pruefe(const modell::Rechnung& r) {
    QList<Fehlend> fehlt;
    if (leer(r.verkaeufer.name))
        fehlt << fund(Wer::verkaeufer, Feld::name, u"Firmendaten: bitte Firma / Name eintragen.",
                      u"Name der Firma");
    if (leer(r.verkaeufer.ustId) && leer(r.verkaeufer.steuernummer))
        fehlt << fund(Wer::verkaeufer, Feld::steuerkennung,
                      u"Firmendaten: bitte die USt-IdNr. oder die Steuernummer eintragen – eine "
                      u"davon ist Pflicht auf der Rechnung.",
                      u"USt-IdNr. oder Steuernummer der Firma");
    if (leer(r.kaeufer.name))
        fehlt << fund(Wer::kaeufer, Feld::name, u"Kunde: bitte den Namen eintragen.",
                      u"Name des Kunden");
    if (r.positionen().isEmpty())
        fehlt << fund(Wer::beleg, Feld::positionen,
                      u"Bitte mindestens eine vollständige Position erfassen.", u"eine Position");
    if (r.steuerfall == modell::Steuerfall::euRc && leer(r.kaeufer.ustId))
        fehlt << fund(Wer::kaeufer, Feld::ustId,
                      u"Reverse Charge (EU): bitte die USt-IdNr. des Kunden eintragen – sie ist "
                      u"Pflicht auf der Rechnung (§ 14a UStG).",
                      u"USt-IdNr. des Kunden");
    if (r.typ == QLatin1String("384") && leer(r.referenzAuf))
        fehlt << fund(Wer::beleg, Feld::rechnungsbezug,
                      u"Gutschrift: bitte die Nummer der Rechnung angeben, die korrigiert wird — "
                      u"die Zuordnung ist Pflicht.",
                      u"Nummer der korrigierten Rechnung");
    // An invoice not subject to German VAT carries no buyer VAT id, and the
    // seller's only where it stands in for a missing tax number.
    const bool nichtSteuerbar = hatNichtSteuerbarePosition(r);
    fehlt << pruefePartei(r.verkaeufer, Wer::verkaeufer,
                          !nichtSteuerbar || leer(r.verkaeufer.steuernummer));
    fehlt << pruefePartei(r.kaeufer, Wer::kaeufer, !nichtSteuerbar);
    if (r.leistungVon && r.leistungBis && *r.leistungBis < *r.leistungVon)
        fehlt << fund(Wer::beleg, Feld::leistungszeitraum,
                      u"Leistungszeitraum: das Ende liegt vor dem Beginn – bitte die beiden Daten "
                      u"prüfen.",
                      u"ein Leistungszeitraum, der nicht vor seinem Beginn endet");
    return fehlt;
}

bool istPflicht(Wer wer, Feld feld) {
    if (feld == Feld::name) return wer != Wer::beleg;
    if (wer == Wer::verkaeufer && feld == Feld::steuerkennung) return true;
    for (const Parteipflicht& p : parteipflichten)
        if (p.wer == wer && p.feld == feld) return true;
    return false;
}

QString aufzaehlung(const QList<Fehlend>& fehlt) {
    QStringList namen;
    for (const Fehlend& f : fehlt) namen << f.bezeichnung;
    return namen.join(QStringLiteral(", "));
}

QString meldung(const QList<Fehlend>& fehlt) {
    return QStringLiteral("Es fehlen Angaben, die die E-Rechnung verlangt: %1.")
        .arg(aufzaehlung(fehlt));
}

}  // namespace pflichtangaben
