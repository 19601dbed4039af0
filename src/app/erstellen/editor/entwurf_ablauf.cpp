#include "app/erstellen/editor/entwurf_ablauf.h"

#include <QPointer>

#include "app/erstellen/daten/speicherregister.h"
#include "app/erstellen/editor/editor_seite.h"
#include "app/erstellen/editor/entwurf_zustand.h"
#include "app/erstellen/editor/karten/dauer_karte.h"
#include "app/erstellen/editor/karten/entwuerfe_karte.h"
#include "app/gemeinsam/kurzmeldung.h"
#include "app/gemeinsam/rueckfrage.h"

namespace erstellen_ui {

void verbindeEntwurfsablauf(ErstellenSeite& seite) {
    ErstellenSeite* s = &seite;
    QObject::connect(s, &ErstellenSeite::entwurfSpeichernGewuenscht, s,
                     [s] { speichereEntwurf(*s); });
    QObject::connect(s, &ErstellenSeite::ausstellenGewuenscht, s, [s] {
        if (s->zustand().art == Rechnungsart::angebot) speichereAngebot(*s);
    });
    QObject::connect(s->entwuerfeKarte(), &EntwuerfeKarte::ladenGewuenscht, s,
                     [s](const entwuerfe::Entwurf& e) { ladeEntwurf(*s, e); });
    QObject::connect(s->entwuerfeKarte(), &EntwuerfeKarte::loeschenGewuenscht, s,
                     [s](const QString& id) { loescheEntwurf(*s, id); });
    QObject::connect(s->dauerKarte(), &DauerKarte::ausstellenGewuenscht, s,
                     [s](const dauerrechnung::Dauerrechnung& d) { stelleDauerAus(*s, d); });
}

void speichereEntwurf(ErstellenSeite& seite) {
    const QString meldung = erstellen_ui::speichereEntwurf(seite.zustand());
    seite.aktualisieren();
    gemeinsam::Kurzmeldung::zeige(&seite, meldung);
}

void ladeEntwurf(ErstellenSeite& seite, const entwuerfe::Entwurf& entwurf) {
    // A store that can no longer be read leaves the form as it is.
    const entwuerfe::Entwurfsspeicher::Oeffnung o = appEntwuerfe();
    if (!o.ok()) {
        gemeinsam::Kurzmeldung::zeige(&seite, o.fehler);
        return;
    }
    const std::optional<QString> meldung = erstellen_ui::ladeEntwurf(seite.zustand(), entwurf);
    seite.aktualisieren();
    if (meldung) gemeinsam::Kurzmeldung::zeige(&seite, *meldung);
}

void loescheEntwurf(ErstellenSeite& seite, const QString& id) {
    if (const entwuerfe::Entwurfsspeicher::Oeffnung o = appEntwuerfe(); o.ok()) {
        QString titel = id;
        for (const entwuerfe::Entwurf& e : o.geoeffnet->entwuerfe())
            if (e.id == id) titel = QStringLiteral("„%1\" (%2)").arg(e.titel, id);
        const QPointer<ErstellenSeite> bleibt(&seite);
        const bool ja = gemeinsam::bestaetigt(
            &seite, {.titel = QStringLiteral("Entwurf löschen?"),
                     .text = QStringLiteral("Der Entwurf %1 verschwindet endgültig.").arg(titel),
                     .antworten = {QStringLiteral("Abbrechen"), QStringLiteral("Löschen")},
                     .rot = true});
        if (!ja || !bleibt) return;
    }
    const std::optional<QString> meldung = erstellen_ui::loescheEntwurf(seite.zustand(), id);
    seite.aktualisieren();
    if (meldung) gemeinsam::Kurzmeldung::zeige(&seite, *meldung);
}

void speichereAngebot(ErstellenSeite& seite) {
    const std::optional<modell::Rechnung> entwurf = angebotsEntwurf(seite.zustand());
    if (!entwurf) {
        gemeinsam::Kurzmeldung::zeige(&seite, entwurfhinweis::angebotUnvollstaendig);
        return;
    }
    seite.setzeBeschaeftigt(true);
    const QString meldung = legeAngebotAn(*entwurf);
    seite.setzeBeschaeftigt(false);
    gemeinsam::Kurzmeldung::zeige(&seite, meldung);
}

void stelleDauerAus(ErstellenSeite& seite, const dauerrechnung::Dauerrechnung& vorlage) {
    seite.setzeBeschaeftigt(true);
    const Dauerergebnis e = erstellen_ui::stelleDauerAus(vorlage);
    if (e.fehler) {
        // Nothing was issued; the form stays as it was.
        seite.setzeBeschaeftigt(false);
        gemeinsam::Kurzmeldung::zeige(&seite, *e.fehler, gemeinsam::Kurzmeldung::lang);
        return;
    }
    // The success view of the period's invoice, as after issuing the form; the
    // form itself is not touched.
    EditorZustand& z = seite.zustand();
    z.ausgestellt = e.ausgestellt;
    z.ergebnis = e.ergebnis;
    seite.setzeBeschaeftigt(false);
    if (e.nachsorge)
        gemeinsam::Kurzmeldung::zeige(&seite, *e.nachsorge, gemeinsam::Kurzmeldung::lang);
}

}  // namespace erstellen_ui
