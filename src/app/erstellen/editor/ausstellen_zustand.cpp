#include "app/erstellen/editor/ausstellen_zustand.h"

#include <array>
#include <functional>

#include "app/erstellen/daten/speicherregister.h"
#include "domain/erechnung/pruefkern.h"
#include "plattform/uhr.h"

namespace erstellen_ui {

namespace ausstellhinweis {
const QString unvollstaendig = QStringLiteral(
    "Bitte Firmendaten (mit USt-IdNr. oder Steuernummer), Kundenname und mindestens eine "
    "vollständige Position ausfüllen.");
const QString reverseCharge = QStringLiteral(
    "Reverse Charge (EU): bitte die USt-IdNr. des Kunden eintragen – sie ist Pflicht auf der "
    "Rechnung (§ 14a UStG).");
const QString gutschrift = QStringLiteral(
    "Gutschrift: bitte die Nummer der Rechnung angeben, die korrigiert wird — die Zuordnung ist "
    "Pflicht.");
const QString schluss = QStringLiteral(
    "Schlussrechnung: bitte mindestens eine Anzahlung zum Verrechnen auswählen (oder "
    "Rechnungsart „Rechnung\" nutzen).");
const QString zeitraum = QStringLiteral(
    "Leistungszeitraum: das Ende liegt vor dem Beginn – bitte die beiden Daten prüfen.");
}  // namespace ausstellhinweis

namespace {

// What the XRechnung rules demand of the parties beyond what a draft needs: the
// seller's city, postcode, phone and e-mail (the e-mail is also the seller's
// electronic address), the buyer's city, postcode and e-mail (the buyer's
// electronic address). An invoice missing one of them is rejected by the
// receivers' validators, so it must not be archived.
struct Pflichtfeld {
    std::function<QString(const modell::Partei&)> wert;
    const char16_t* hinweis;
};

const std::array<Pflichtfeld, 4> verkaeuferPflicht{{
    {[](const modell::Partei& p) { return p.ort; },
     u"Firmendaten: bitte den Ort eintragen – er ist Pflicht in der E-Rechnung (XRechnung)."},
    {[](const modell::Partei& p) { return p.plz; },
     u"Firmendaten: bitte die Postleitzahl eintragen – sie ist Pflicht in der E-Rechnung "
     u"(XRechnung)."},
    {[](const modell::Partei& p) { return p.telefon.value_or(QString()); },
     u"Firmendaten: bitte eine Telefonnummer eintragen – sie ist Pflicht in der E-Rechnung "
     u"(XRechnung)."},
    {[](const modell::Partei& p) { return p.email.value_or(QString()); },
     u"Firmendaten: bitte eine E-Mail-Adresse eintragen – sie ist Pflicht in der E-Rechnung "
     u"(XRechnung)."},
}};

const std::array<Pflichtfeld, 3> kaeuferPflicht{{
    {[](const modell::Partei& p) { return p.ort; },
     u"Kunde: bitte den Ort eintragen – er ist Pflicht in der E-Rechnung (XRechnung)."},
    {[](const modell::Partei& p) { return p.plz; },
     u"Kunde: bitte die Postleitzahl eintragen – sie ist Pflicht in der E-Rechnung (XRechnung)."},
    {[](const modell::Partei& p) { return p.email.value_or(QString()); },
     u"Kunde: bitte die E-Mail-Adresse des Kunden eintragen – sie ist Pflicht in der E-Rechnung "
     u"(XRechnung)."},
}};

template <std::size_t N>
std::optional<QString> erstesFehlendes(const std::array<Pflichtfeld, N>& tabelle,
                                       const modell::Partei& partei) {
    for (const Pflichtfeld& f : tabelle)
        if (f.wert(partei).trimmed().isEmpty()) return QString::fromUtf16(f.hinweis);
    return std::nullopt;
}

QString nichtAusgestellt(const QString& grund) {
    return QStringLiteral("Die Rechnung konnte nicht ausgestellt werden: %1").arg(grund);
}

}  // namespace

std::optional<QString> pruefeKaeufer(const modell::Partei& kaeufer, modell::Steuerfall fall) {
    if (fall == modell::Steuerfall::euRc && kaeufer.ustId.value_or(QString()).trimmed().isEmpty())
        return ausstellhinweis::reverseCharge;
    return erstesFehlendes(kaeuferPflicht, kaeufer);
}

std::optional<QString> pruefeVorAusstellen(const EditorZustand& z) {
    const std::optional<modell::Rechnung> entwurf = z.entwurf();
    if (!entwurf) return ausstellhinweis::unvollstaendig;
    // The buyer as the invoice would carry it: a chosen customer with its own
    // VAT id (or none), else the typed fields. A VAT id left in the typed field
    // does not help a chosen customer without one.
    const modell::Partei kaeufer = z.kaeuferPartei();
    if (z.steuerfall == modell::Steuerfall::euRc &&
        kaeufer.ustId.value_or(QString()).trimmed().isEmpty())
        return ausstellhinweis::reverseCharge;
    if (z.art == Rechnungsart::gutschrift && z.gsReferenz.trimmed().isEmpty())
        return ausstellhinweis::gutschrift;
    if (z.art == Rechnungsart::schluss && z.anzahlungen.isEmpty()) return ausstellhinweis::schluss;
    if (std::optional<QString> h = erstesFehlendes(verkaeuferPflicht, entwurf->verkaeufer))
        return h;
    if (std::optional<QString> h = pruefeKaeufer(kaeufer, z.steuerfall)) return h;
    if (z.zeitraumVerkehrt()) return ausstellhinweis::zeitraum;
    return std::nullopt;
}

QString dauerTitel(const QString& kaeuferName, dauerrechnung::Intervall intervall) {
    return QStringLiteral("%1 · %2").arg(kaeuferName, dauerrechnung::bezeichnung(intervall));
}

QString bestaetigungsText(const modell::Rechnung& entwurf) {
    QString abzug;
    if (!entwurf.anzahlungen.isEmpty()) {
        abzug = QStringLiteral(" — abzüglich %1 € Anzahlungen, Zahlbetrag %2 €")
                    .arg(pruefkern::eur(entwurf.anzahlungenBruttoCent()),
                         pruefkern::eur(entwurf.zahlbetragCent()));
    }
    return QStringLiteral(
               "An %1 über %2 € brutto%3.\n\nDie Rechnung erhält die nächste fortlaufende Nummer "
               "und wird festgeschrieben — Änderungen sind danach nur noch per Storno möglich "
               "(GoBD).")
        .arg(entwurf.kaeufer.name, pruefkern::eur(entwurf.bruttoCent()), abzug);
}

Ausstellergebnis stelleAus(const EditorZustand& z, modell::Rechnung entwurf) {
    Ausstellergebnis e;
    // The seller data typed here are loaded again the next time the editor opens.
    if (std::optional<QString> f = z.profilAusFeldern().speichern())
        e.nachsorge << QStringLiteral("Firmendaten nicht gespeichert: %1").arg(*f);

    const ablage::Ablage::Oeffnung archiv = appAblage();
    if (!archiv.ok()) {
        e.fehler = nichtAusgestellt(archiv.fehler);
        return e;
    }
    ablage::Ablage& ablage = *archiv.geoeffnet;
    const bool dauer = z.wiederkehrend && z.art == Rechnungsart::standard;
    QByteArray xml;
    try {
        if (dauer) {
            const dauerrechnung::Dauerrechnungen::Oeffnung o = appDauerrechnungen();
            if (!o.ok()) {
                e.fehler = nichtAusgestellt(o.fehler);
                return e;
            }
            const dauerrechnung::Dauerrechnungen::Anlage anlage =
                o.geoeffnet->anlegen(z.intervall, plattform::uhr().heute(),
                                     dauerTitel(entwurf.kaeufer.name, z.intervall), entwurf);
            if (!anlage.ok()) {
                e.fehler = nichtAusgestellt(*anlage.fehler);
                return e;
            }
            const dauerrechnung::Dauerrechnungen::Ausstellung a =
                o.geoeffnet->stelleFaelligeAus(anlage.vorlage, ablage);
            if (!a.ok()) {
                e.fehler = nichtAusgestellt(*a.fehler);
                return e;
            }
            xml = a.xml;
            // The period's invoice as every later document rebuilds it.
            e.ausgestellt = ablage::rechnungAusBauplan(ablage.rechnungen().last());
        } else {
            const ablage::Ablage::Ausstellung a = ablage.ausstellenUndAblegen(entwurf);
            if (!a.ok()) {
                e.fehler = nichtAusgestellt(*a.fehler);
                return e;
            }
            xml = a.xml;
            e.ausgestellt = entwurf;
        }
    } catch (const modell::FestschreibungsFehler& f) {
        e.fehler = nichtAusgestellt(f.meldung());
        return e;
    } catch (const speicher::Lesefehler& f) {
        e.fehler = nichtAusgestellt(f.text());
        return e;
    }

    // The invoice is issued from here on; what follows can no longer undo that,
    // so a draft that cannot be removed is reported, not taken for a failed issue.
    if (z.entwurfId) {
        const entwuerfe::Entwurfsspeicher::Oeffnung o = appEntwuerfe();
        const std::optional<QString> f =
            o.ok() ? o.geoeffnet->loeschen(*z.entwurfId) : std::optional<QString>(o.fehler);
        if (f) e.nachsorge << QStringLiteral("Der Entwurf wurde nicht gelöscht: %1").arg(*f);
    }
    e.ergebnis = eingang::liesEingang(
        xml, dauer ? QStringLiteral("dauer.xml") : QStringLiteral("ausgang.xml"));
    return e;
}

zugferd::PdfErgebnis hybridPdf(const modell::Rechnung& rechnung,
                               const std::optional<QByteArray>& logo,
                               const belegdesign::Belegdesign& design) {
    return zugferd::baueHybridPdf(rechnung, logo, design);
}

}  // namespace erstellen_ui
