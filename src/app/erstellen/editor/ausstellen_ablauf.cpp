#include "app/erstellen/editor/ausstellen_ablauf.h"

#include <QPointer>

#include "app/erstellen/daten/speicherregister.h"
#include "app/erstellen/editor/ausstellen_zustand.h"
#include "app/erstellen/editor/editor_seite.h"
#include "app/gemeinsam/kurzmeldung.h"
#include "app/gemeinsam/rueckfrage.h"

namespace erstellen_ui {

namespace {

void melde(ErstellenSeite& seite, const QString& text) {
    gemeinsam::Kurzmeldung::zeige(&seite, text);
}

QString nichtAusgestellt(const QString& grund) {
    return QStringLiteral("Die Rechnung konnte nicht ausgestellt werden: %1").arg(grund);
}

// A refused check: the field it names gets the focus and comes into view, and the
// notice says what to do there.
void weiseHin(ErstellenSeite& seite, const Ausstellhinweis& hinweis) {
    seite.zeigeFehlstelle(hinweis.wer, hinweis.feld);
    melde(seite, hinweis.text);
}

}  // namespace

gemeinsam::Rueckfrage ausstellFrage(const modell::Rechnung& entwurf) {
    return {.titel = QStringLiteral("Rechnung ausstellen?"),
            .text = bestaetigungsText(entwurf),
            .antworten = {QStringLiteral("Zurück"), QStringLiteral("Ausstellen")}};
}

void ausstellen(ErstellenSeite& seite) {
    EditorZustand& z = seite.zustand();
    if (z.beschaeftigt) return;
    // An offer is saved by the draft actions on the same button, never issued.
    if (z.art == Rechnungsart::angebot) return;
    if (const std::optional<Ausstellhinweis> hinweis = pruefeVorAusstellen(z))
        return weiseHin(seite, *hinweis);

    QPointer<ErstellenSeite> bleibt(&seite);
    const kunden::Kundenstamm::Oeffnung stamm = appKundenstamm();
    if (!stamm.ok()) return melde(seite, nichtAusgestellt(stamm.fehler));

    std::optional<kunden::Kunde> kunde = z.kunde;
    bool nurDiese = false;
    if (!kunde) {
        const QString name = z.kName.trimmed();
        if (const std::optional<kunden::Kunde> da = stamm.geoeffnet->duplikatVerdacht(name)) {
            const int wahl = gemeinsam::frage(
                &seite,
                {.titel = QStringLiteral("Möglicherweise schon vorhanden"),
                 .text = QStringLiteral("Es gibt bereits %1 „%2\" (%3 %4). Denselben Kunden "
                                        "verwenden oder wirklich neu anlegen?")
                             .arg(da->kundennummer, da->name, da->plz, da->ort),
                 .antworten = {QStringLiteral("Abbrechen"), QStringLiteral("Neu anlegen"),
                               QStringLiteral("%1 verwenden").arg(da->kundennummer)}});
            if (!bleibt || (wahl != 1 && wahl != 2)) return;
            if (wahl == 2) {
                kunde = da;
                // A customer lacking what the e-invoice requires becomes the form's
                // chosen one, so its card asks for exactly that (checked below).
                if (!pflichtangaben::pruefePartei(da->alsPartei(), pflichtangaben::Wer::kaeufer)
                         .isEmpty()) {
                    z.waehleKunde(*da);
                    seite.aktualisieren();
                }
            }
        }
        if (!kunde) {
            // Keeping the buyer gives a customer number for good; the safe answer
            // goes on with this invoice alone.
            const int wahl = gemeinsam::frage(
                &seite,
                {.titel = QStringLiteral("Kunden dauerhaft speichern?"),
                 .text = QStringLiteral("„%1\" in den Kundenstamm aufnehmen? Dann bekommt er eine "
                                        "fortlaufende Kundennummer und steht künftig zur Auswahl — "
                                        "auch für Dauer- und Schlussrechnungen.")
                             .arg(name),
                 .antworten = {QStringLiteral("Nur diese Rechnung"), QStringLiteral("Speichern")}});
            if (!bleibt || wahl < 0) return;
            if (wahl == 0) {
                nurDiese = true;
            } else {
                const QString land = z.kLand.trimmed().toUpper();
                const auto wennGefuellt = [](const QString& t) {
                    return t.trimmed().isEmpty() ? std::nullopt
                                                 : std::optional<QString>(t.trimmed());
                };
                const kunden::Kundenstamm::Anlage anlage =
                    stamm.geoeffnet->anlegen({.name = name,
                                              .strasse = z.kStrasse.trimmed(),
                                              .plz = z.kPlz.trimmed(),
                                              .ort = z.kOrt.trimmed(),
                                              .land = land.isEmpty() ? QStringLiteral("DE") : land,
                                              .ustId = wennGefuellt(z.kUstId),
                                              .email = wennGefuellt(z.kEmail)});
                // The customer stays in memory and reaches the file with the next
                // good write; the invoice goes on with it.
                if (!anlage.ok())
                    melde(seite, QStringLiteral("Kunde nicht dauerhaft gespeichert: %1")
                                     .arg(*anlage.fehler));
                kunde = anlage.kunde;
            }
        }
    }

    const ablage::Ablage::Oeffnung archiv = appAblage();
    if (!archiv.ok()) return melde(seite, nichtAusgestellt(archiv.fehler));
    std::optional<modell::Rechnung> entwurf;
    if (nurDiese) {
        entwurf = z.entwurf(z.kaeuferPartei(), {});
    } else {
        // The form's chosen customer carries the completions typed in its card.
        const bool gewaehlt = z.kunde && z.kunde->kundennummer == kunde->kundennummer;
        entwurf = z.entwurf(gewaehlt ? z.kaeuferPartei() : kunde->alsPartei(),
                            z.art == Rechnungsart::schluss ? z.anzahlungenAus(*archiv.geoeffnet)
                                                           : QList<modell::Anzahlung>{});
    }
    if (!entwurf) return melde(seite, ausstellhinweis::unvollstaendig);
    // A stored customer may lack what the typed buyer had (a VAT id, an e-mail):
    // the rule is asked again on the invoice as it would be numbered.
    if (const std::optional<Ausstellhinweis> hinweis = pruefeEntwurf(*entwurf))
        return weiseHin(seite, *hinweis);
    bestaetigeUndStelleAus(seite, *entwurf);
}

void bestaetigeUndStelleAus(ErstellenSeite& seite, const modell::Rechnung& entwurf) {
    QPointer<ErstellenSeite> bleibt(&seite);
    if (!gemeinsam::bestaetigt(&seite, ausstellFrage(entwurf)) || !bleibt) return;

    seite.setzeBeschaeftigt(true);
    EditorZustand& z = seite.zustand();
    const Ausstellergebnis e = stelleAus(z, entwurf);
    if (e.fehler) {
        // The form keeps everything the user typed, for another attempt.
        seite.setzeBeschaeftigt(false);
        return melde(seite, *e.fehler);
    }
    if (z.entwurfId) z.entwurfId.reset();
    z.ausgestellt = e.ausgestellt;
    z.ergebnis = e.ergebnis;
    seite.setzeBeschaeftigt(false);
    if (!e.nachsorge.isEmpty())
        gemeinsam::Kurzmeldung::zeige(&seite, e.nachsorge.join(QLatin1Char(' ')),
                                      gemeinsam::Kurzmeldung::lang);
}

}  // namespace erstellen_ui
