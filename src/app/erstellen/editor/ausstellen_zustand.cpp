#include "app/erstellen/editor/ausstellen_zustand.h"

#include <array>

#include "app/erstellen/daten/speicherregister.h"
#include "domain/erechnung/pruefkern.h"
#include "plattform/uhr.h"

namespace erstellen_ui {

namespace ausstellhinweis {
const QString unvollstaendig = QStringLiteral(
    "Bitte Firmendaten (mit USt-IdNr. oder Steuernummer), Kundenname und mindestens eine "
    "vollständige Position ausfüllen.");
const QString schluss = QStringLiteral(
    "Schlussrechnung: bitte mindestens eine Anzahlung zum Verrechnen auswählen (oder "
    "Rechnungsart „Rechnung\" nutzen).");
}  // namespace ausstellhinweis

namespace {

using pflichtangaben::Feld;
using pflichtangaben::Wer;

QString nichtAusgestellt(const QString& grund) {
    return QStringLiteral("Die Rechnung konnte nicht ausgestellt werden: %1").arg(grund);
}

// What the invoice carries once issued, for a chosen customer that lacked it.
kunden::Ergaenzung ergaenzungFuer(const EditorZustand& z, const modell::Partei& kaeufer) {
    kunden::Ergaenzung e;
    for (Feld f : z.kundeFehlt()) {
        if (f == Feld::plz) e.plz = kaeufer.plz;
        if (f == Feld::ort) e.ort = kaeufer.ort;
        if (f == Feld::email) e.email = kaeufer.email;
        if (f == Feld::land) e.land = kaeufer.land;
        if (f == Feld::ustId) e.ustId = kaeufer.ustId.value_or(QString());
    }
    return e;
}

}  // namespace

// In the order of the form's fields.
Ausstellhinweis ersteLuecke(const EditorZustand& z) {
    struct Luecke {
        const QString EditorZustand::*wert;
        Feld feld;
        const char16_t* text;
    };
    static constexpr std::array<Luecke, 4> firma{{
        {&EditorZustand::vName, Feld::name, u"Firmendaten: bitte Firma / Name eintragen."},
        {&EditorZustand::vStrasse, Feld::strasse,
         u"Firmendaten: bitte Straße und Hausnummer eintragen."},
        {&EditorZustand::vPlz, Feld::plz, u"Firmendaten: bitte die Postleitzahl eintragen."},
        {&EditorZustand::vOrt, Feld::ort, u"Firmendaten: bitte den Ort eintragen."},
    }};
    const auto leer = [](const QString& t) { return t.trimmed().isEmpty(); };
    for (const Luecke& l : firma)
        if (leer(z.*l.wert)) return {QString::fromUtf16(l.text), Wer::verkaeufer, l.feld};
    if (leer(z.vUstId) && leer(z.vSteuernummer))
        return {QStringLiteral("Firmendaten: bitte die USt-IdNr. oder die Steuernummer eintragen "
                               "– eine davon ist Pflicht auf der Rechnung."),
                Wer::verkaeufer, Feld::steuerkennung};
    if (!z.kunde && leer(z.kName))
        return {QStringLiteral("Kunde: bitte den Namen eintragen."), Wer::kaeufer, Feld::name};
    return {QStringLiteral("Bitte mindestens eine vollständige Position erfassen: Bezeichnung, "
                           "Menge und Preis."),
            Wer::beleg, Feld::positionen};
}

std::optional<Ausstellhinweis> pruefeEntwurf(const modell::Rechnung& entwurf) {
    const QList<pflichtangaben::Fehlend> fehlt = pflichtangaben::pruefe(entwurf);
    if (fehlt.isEmpty()) return std::nullopt;
    return Ausstellhinweis{fehlt.first().text, fehlt.first().wer, fehlt.first().feld};
}

std::optional<Ausstellhinweis> pruefeVorAusstellen(const EditorZustand& z) {
    // The buyer as the invoice would carry it: a chosen customer with its own
    // VAT id (or none) and the completions typed for it, else the typed fields.
    const std::optional<modell::Rechnung> entwurf = z.entwurf();
    if (!entwurf) return ersteLuecke(z);
    if (z.art == Rechnungsart::schluss && z.anzahlungen.isEmpty())
        return Ausstellhinweis{ausstellhinweis::schluss, Wer::beleg, std::nullopt};
    return pruefeEntwurf(*entwurf);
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
    // Asked here as well, so a recurring template is never made from a draft
    // whose first period the archive would refuse.
    if (const auto fehlt = pflichtangaben::pruefe(entwurf); !fehlt.isEmpty()) {
        e.fehler = nichtAusgestellt(pflichtangaben::meldung(fehlt));
        return e;
    }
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
    if (z.kunde && !z.kundeFehlt().isEmpty()) {
        const kunden::Kundenstamm::Oeffnung o = appKundenstamm();
        const std::optional<QString> f =
            o.ok()
                ? o.geoeffnet->ergaenze(z.kunde->kundennummer, ergaenzungFuer(z, entwurf.kaeufer))
                : std::optional<QString>(o.fehler);
        if (f)
            e.nachsorge
                << QStringLiteral("Kunde %1 nicht ergänzt: %2").arg(z.kunde->kundennummer, *f);
    }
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
