#include <QPointer>

#include "app/erstellen/daten/speicherregister.h"
#include "app/erstellen/export/export_ablauf.h"
#include "app/erstellen/rechnungen/rechnungen_seite.h"
#include "app/gemeinsam/kurzmeldung.h"
#include "app/geruest/seitenfabrik.h"

namespace geruest {

namespace {

using erstellen_ui::RechnungenSeite;

using Exportstart = void (*)(const erstellen_ui::Exportanbindung&, const ablage::Ablage&);

// Starts an export flow with the archive as it is now; the page's busy flag
// shows the flow's work.
void starteExport(RechnungenSeite* seite, Exportstart start) {
    const ablage::Ablage::Oeffnung archiv = erstellen_ui::appAblage();
    if (!archiv.ok()) {
        gemeinsam::Kurzmeldung::zeige(
            seite, QStringLiteral("Weitergeben hat nicht geklappt: ") + archiv.fehler);
        return;
    }
    // "<i> von <n> Rechnungen" in place of the export menu while the package builds.
    auto* balken = seite->findChild<erstellen_ui::Exportfortschritt*>();
    if (!balken) {
        balken = new erstellen_ui::Exportfortschritt(seite);
        balken->hide();
    }
    start(erstellen_ui::Exportanbindung{
              seite, [seite](bool beschaeftigt) { seite->setzeBeschaeftigt(beschaeftigt); },
              [seite, balken = QPointer<erstellen_ui::Exportfortschritt>(balken)](int erledigt,
                                                                                  int gesamt) {
                  if (!balken) return;
                  balken->zeige(erledigt, gesamt);
                  seite->zeigeFortschritt(balken);
              }},
          *archiv.geoeffnet);
}

}  // namespace

QWidget* neueRechnungenSeite(Reitermelder& melder) {
    auto* seite = new RechnungenSeite(melder);
    // Queued, so the menu has closed before the flow's dialog opens.
    const auto verbinde = [seite](void (RechnungenSeite::*wunsch)(), Exportstart start) {
        QObject::connect(
            seite, wunsch, seite, [seite, start] { starteExport(seite, start); },
            Qt::QueuedConnection);
    };
    verbinde(&RechnungenSeite::datevExportGewuenscht, &erstellen_ui::starteDatevExport);
    verbinde(&RechnungenSeite::prueferExportGewuenscht, &erstellen_ui::startePrueferExport);
    return seite;
}

}  // namespace geruest
