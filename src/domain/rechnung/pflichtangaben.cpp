#include "domain/rechnung/pflichtangaben.h"

#include <array>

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

}  // namespace

QList<Fehlend> pruefePartei(const modell::Partei& partei, Wer wer) {
    QList<Fehlend> fehlt;
    for (const Parteipflicht& p : parteipflichten)
        if (p.wer == wer && leer(p.wert(partei)))
            fehlt << fund(p.wer, p.feld, p.text, p.bezeichnung);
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
    fehlt << pruefePartei(r.verkaeufer, Wer::verkaeufer);
    fehlt << pruefePartei(r.kaeufer, Wer::kaeufer);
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
