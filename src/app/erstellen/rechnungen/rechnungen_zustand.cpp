#include "app/erstellen/rechnungen/rechnungen_zustand.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/erstellen/editor/entwurf_zustand.h"
#include "domain/erechnung/pruefkern.h"
#include "domain/grundlagen/fremdfehler.h"
#include "domain/grundlagen/speicher.h"
#include "domain/grundlagen/textformen.h"
#include "domain/rechnung/pflichtangaben.h"

namespace erstellen_ui {

namespace {

const QString punkt = QStringLiteral(" · ");

// The currency a blueprint at hand names; euros when it names none.
QString waehrungVon(const ablage::Bauplan& bauplan) {
    if (!bauplan.is_object()) return QStringLiteral("EUR");
    const auto stelle = bauplan.find("waehrung");
    if (stelle == bauplan.end() || !stelle->is_string()) return QStringLiteral("EUR");
    return QString::fromStdString(stelle->get<std::string>());
}

bool hatBauplan(const speicher::Json& bauplan) { return bauplan.is_object() && !bauplan.empty(); }

}  // namespace

// ---- Texts -----------------------------------------------------------------------

QString kurzDatum(const QDate& datum) { return textform::datumDeutsch(datum); }

QString betragMitWaehrung(qint64 cents, const QString& waehrung) {
    const QString zeichen =
        waehrung.isEmpty() || waehrung == QLatin1String("EUR") ? QStringLiteral("€") : waehrung;
    return pruefkern::eur(cents) + QLatin1Char(' ') + zeichen;
}

// ---- Rows ----------------------------------------------------------------------------

AusgangsZeile ausgangsZeile(const ablage::AbgelegteRechnung& e) {
    AusgangsZeile z;
    z.nummer = e.nummer;
    z.kunde = e.kunde;
    QStringList fakten{kurzDatum(e.datum)};
    if (e.typ == QLatin1String("386")) fakten << QStringLiteral("Anzahlung");
    if (e.typ == QLatin1String("384"))
        fakten << QStringLiteral("Korrektur/Storno zu ") + e.referenzAuf.value_or(QString());
    if (e.storniertDurch) fakten << QStringLiteral("storniert durch ") + *e.storniertDurch;
    if (e.verrechnetIn) fakten << QStringLiteral("verrechnet in ") + *e.verrechnetIn;
    z.fakten = fakten.join(punkt);
    z.faktenRot = e.typ == QLatin1String("384") || e.storniertDurch.has_value();
    z.betrag = betragMitWaehrung(e.brutto, e.waehrung.value_or(waehrungVon(e.bauplan)));
    const bool pdf = e.hatBauplan();
    z.sichern = z.mailen = z.teilen = pdf;
    z.stornieren = e.typ != QLatin1String("384") && !e.storniertDurch;
    z.gesendet = e.gesendetAm.has_value();
    z.mailTipp =
        z.gesendet
            ? QStringLiteral("Erneut senden (zuletzt %1)").arg(kurzDatum(e.gesendetAm->date()))
            : QStringLiteral("Per E-Mail an den Kunden");
    return z;
}

AngebotsZeile angebotsZeile(const angebote::Angebot& a, const QDateTime& jetzt) {
    using angebote::Angebotsstatus;
    AngebotsZeile z;
    z.nummer = a.nummer;
    z.titel = a.nummer + punkt + a.kunde;
    z.unter = pruefkern::eur(a.brutto) + QStringLiteral(" €") + punkt + datumOhneNullen(a.datum);
    switch (a.status) {
        case Angebotsstatus::abgelehnt:
            z.status = QStringLiteral("abgelehnt");
            z.statusFarbe = Zeilenfarbe::grau;
            break;
        case Angebotsstatus::angenommen:
            z.status = QStringLiteral("angenommen → ") + a.wurdeRechnung.value_or(QString());
            z.statusFarbe = Zeilenfarbe::dunkelgrau;
            break;
        case Angebotsstatus::offen:
            // The offer book's rule, so the list and every other path agree.
            if (a.abgelaufen(jetzt)) {
                z.status = QStringLiteral("abgelaufen am ") + datumOhneNullen(a.gueltigBis);
                z.statusFarbe = Zeilenfarbe::rot;
            } else {
                z.status = QStringLiteral("gültig bis ") + datumOhneNullen(a.gueltigBis);
                z.statusFarbe = Zeilenfarbe::gruen;
            }
            break;
    }
    const bool offen = a.status == Angebotsstatus::offen;
    z.umwandeln = offen;
    z.ablehnen = offen;
    z.loeschen = a.status != Angebotsstatus::angenommen;
    return z;
}

EingangsZeile eingangsZeile(const eingangsablage::Eingangsbeleg& b, const QDateTime& jetzt) {
    EingangsZeile z;
    z.id = b.id;
    z.ampel = b.ampel == QLatin1String("gruen") ? Zeilenfarbe::gruen
              : b.ampel == QLatin1String("rot") ? Zeilenfarbe::rot
                                                : Zeilenfarbe::bernstein;
    z.titel = b.rechnungsnummer.value_or(b.id) + punkt + b.absender;
    z.unter = (b.brutto ? pruefkern::eur(b.brutto) + QStringLiteral(" €")
                        : QStringLiteral("ohne Betrag")) +
              punkt +
              (b.quelle == QLatin1String("pdfOhne") ? QStringLiteral("PDF ohne Rechnungsdaten")
                                                    : QStringLiteral("E-Rechnung"));
    const int jahr = b.aufbewahrenBis().year();
    z.fristAbgelaufen = b.fristAbgelaufen(jetzt);
    if (z.fristAbgelaufen) {
        z.frist = QStringLiteral("Frist abgelaufen (%1) — darf gelöscht werden").arg(jahr);
    } else {
        const int rest = b.restjahre(jetzt);
        z.frist = QStringLiteral("aufbewahren bis 31.12.%1 · noch %2 %3")
                      .arg(jahr)
                      .arg(rest)
                      .arg(rest == 1 ? QStringLiteral("Jahr") : QStringLiteral("Jahre"));
    }
    return z;
}

QString eingangsKopf(qsizetype anzahl, qsizetype abgelaufen) {
    QString kopf = QString::number(anzahl) + QLatin1Char(' ') +
                   (anzahl == 1 ? QStringLiteral("Beleg") : QStringLiteral("Belege")) +
                   QStringLiteral(" aufbewahrt");
    if (abgelaufen != 0)
        kopf += punkt + QString::number(abgelaufen) + QStringLiteral(" dürfen weg");
    return kopf;
}

// ---- Models ------------------------------------------------------------------------------

const ablage::AbgelegteRechnung* AusgangsModell::rechnung(int z) const {
    return speicher() ? eintrag(speicher()->rechnungen(), z) : nullptr;
}

std::optional<AusgangsZeile> AusgangsModell::zeile(int z) const {
    const auto* e = rechnung(z);
    if (!e) return std::nullopt;
    return ausgangsZeile(*e);
}

QVariant AusgangsModell::data(const QModelIndex& index, int rolle) const {
    if (rolle != Qt::DisplayRole && rolle != Qt::AccessibleTextRole) return {};
    const auto z = zeile(index.row());
    if (!z) return {};
    return z->nummer + punkt + z->kunde + punkt + z->betrag + punkt + z->fakten;
}

qsizetype AusgangsModell::listenlaenge() const { return speicher()->rechnungen().size(); }

const angebote::Angebot* AngebotsModell::angebot(int z) const {
    return speicher() ? eintrag(speicher()->angebote(), z) : nullptr;
}

std::optional<AngebotsZeile> AngebotsModell::zeile(int z) const {
    const auto* a = angebot(z);
    if (!a) return std::nullopt;
    AngebotsZeile ergebnis = angebotsZeile(*a, jetzt);
    if (schonUmgewandelt.contains(a->nummer)) ergebnis.umwandeln = false;
    return ergebnis;
}

QVariant AngebotsModell::data(const QModelIndex& index, int rolle) const {
    if (rolle != Qt::DisplayRole && rolle != Qt::AccessibleTextRole) return {};
    const auto z = zeile(index.row());
    if (!z) return {};
    return z->titel + punkt + z->unter + punkt + z->status;
}

qsizetype AngebotsModell::listenlaenge() const { return speicher()->angebote().size(); }

const eingangsablage::Eingangsbeleg* EingangsModell::beleg(int z) const {
    return speicher() ? eintrag(speicher()->belege(), z) : nullptr;
}

std::optional<EingangsZeile> EingangsModell::zeile(int z) const {
    const auto* b = beleg(z);
    if (!b) return std::nullopt;
    return eingangsZeile(*b, jetzt);
}

QVariant EingangsModell::data(const QModelIndex& index, int rolle) const {
    if (rolle != Qt::DisplayRole && rolle != Qt::AccessibleTextRole) return {};
    const auto z = zeile(index.row());
    if (!z) return {};
    return z->titel + punkt + z->unter + punkt + z->frist;
}

qsizetype EingangsModell::listenlaenge() const { return speicher()->belege().size(); }

// ---- Store operations ------------------------------------------------------------------

Stornoergebnis storniere(ablage::Ablage& archiv, const QString& nummer) {
    const auto& liste = archiv.rechnungen();
    const auto stelle = std::find_if(liste.cbegin(), liste.cend(),
                                     [&](const auto& e) { return e.nummer == nummer; });
    if (stelle == liste.cend())
        return {std::nullopt, QStringLiteral("Die Rechnung %1 ist nicht im Archiv.").arg(nummer)};
    if (stelle->typ == QLatin1String("384"))
        return {std::nullopt, QStringLiteral("%1 ist selbst eine Stornorechnung.").arg(nummer)};
    if (stelle->storniertDurch)
        return {std::nullopt, QStringLiteral("%1 wurde bereits durch %2 storniert.")
                                  .arg(nummer, *stelle->storniertDurch)};
    const ablage::AbgelegteRechnung eintrag = *stelle;
    try {
        // Cancelling is all or nothing: on failure no cancellation exists.
        const auto ausstellung = archiv.storniereUndAblege(eintrag);
        if (!ausstellung.ok()) return {std::nullopt, ausstellung.fehler};
        return {archiv.rechnungen().last().nummer, std::nullopt};
    } catch (const modell::FestschreibungsFehler& f) {
        return {std::nullopt, f.meldung()};
    }
}

std::optional<QString> umwandlungsHindernis(const QString& nummer,
                                            const modell::Rechnung& entwurf) {
    const QList<pflichtangaben::Fehlend> fehlt = pflichtangaben::pruefe(entwurf);
    if (fehlt.isEmpty()) return std::nullopt;
    // The offer keeps the data as they were when it was made; completing the
    // seller data or the customer later does not reach it.
    return QStringLiteral(
               "Dem Angebot %1 fehlen Angaben, die die E-Rechnung verlangt: %2. Es "
               "wurde keine Nummer vergeben. Bitte die Rechnung unter „Erstellen\" "
               "mit diesen Angaben ausstellen.")
        .arg(nummer, pflichtangaben::aufzaehlung(fehlt));
}

Umwandlung wandleUm(ablage::Ablage& archiv, angebote::Angebotsbuch& buch, const QString& nummer,
                    const QDate& datum) {
    Umwandlung u;
    const auto& liste = buch.angebote();
    const auto stelle = std::find_if(liste.cbegin(), liste.cend(),
                                     [&](const auto& a) { return a.nummer == nummer; });
    if (stelle == liste.cend()) {
        u.fehler = QStringLiteral("Das Angebot %1 gibt es nicht mehr.").arg(nummer);
        return u;
    }
    if (stelle->status != angebote::Angebotsstatus::offen) {
        u.fehler = QStringLiteral("Das Angebot %1 ist nicht mehr offen.").arg(nummer);
        return u;
    }
    if (!hatBauplan(stelle->bauplan)) {
        u.fehler = QStringLiteral("Zu diesem Angebot fehlen die Positionsdaten.");
        return u;
    }
    std::optional<modell::Rechnung> entwurf;
    try {
        entwurf = ablage::rechnungAusBauplanDaten(stelle->bauplan, {.datum = datum});
    } catch (const speicher::Lesefehler& f) {
        u.fehler = f.text();
        return u;
    }
    if (const std::optional<QString> hindernis = umwandlungsHindernis(nummer, *entwurf)) {
        u.fehler = hindernis;
        return u;
    }
    try {
        // Issuing is all or nothing: on failure no invoice exists.
        const auto ausstellung = archiv.ausstellenUndAblegen(*entwurf);
        if (!ausstellung.ok()) {
            u.fehler = ausstellung.fehler;
            return u;
        }
    } catch (const modell::FestschreibungsFehler& f) {
        u.fehler = f.meldung();
        return u;
    }
    u.rechnung = archiv.rechnungen().last().nummer;
    if (const auto vermerk = buch.vermerkeRechnung(nummer, *u.rechnung)) {
        u.vermerkFehlt = true;
        u.fehler = vermerk;
    }
    return u;
}

// ---- PDFs and files ------------------------------------------------------------------------

zugferd::PdfErgebnis hybridPdfVon(const ablage::AbgelegteRechnung& eintrag,
                                  const std::optional<QByteArray>& logo,
                                  const belegdesign::Belegdesign& heutigesDesign) {
    return zugferd::nachdruck(eintrag, logo, zugferd::Nachdruckform::hybrid, heutigesDesign).pdf;
}

zugferd::PdfErgebnis angebotsPdfVon(const angebote::Angebot& angebot,
                                    const std::optional<QByteArray>& logo) {
    try {
        const modell::Rechnung rechnung =
            ablage::rechnungAusBauplanDaten(angebot.bauplan, {.datum = angebot.datum});
        return zugferd::baueSichtPdf(rechnung, logo,
                                     angebote::Angebotssicht{angebot.nummer, angebot.gueltigBis});
    } catch (const speicher::Lesefehler& f) {
        return {{}, f.text()};
    } catch (const std::exception& f) {
        return {{}, QString::fromUtf8(f.what())};
    }
}

Ablagedatei schreibeInNeuenOrdner(const QString& tempordner, const QString& praefix,
                                  const QString& dateiname, const QByteArray& inhalt) {
    // QTemporaryDir makes the folder with a name nobody can guess and mode 0700,
    // so no other user can read the invoice or put a file in its place.
    QTemporaryDir ordner(QDir(tempordner).filePath(praefix + QStringLiteral("XXXXXX")));
    if (!ordner.isValid())
        return {{}, QStringLiteral("Der Ordner für die Datei ließ sich nicht anlegen.")};
    ordner.setAutoRemove(false);
    const QString pfad = ordner.filePath(dateiname);
    QFile datei(pfad);
    if (!datei.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        datei.write(inhalt) != inhalt.size() || !datei.flush()) {
        return {{}, fremdfehler::datei(datei)};
    }
    datei.close();
    return {pfad, {}};
}

}  // namespace erstellen_ui
