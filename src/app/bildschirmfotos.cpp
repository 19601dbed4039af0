#include "app/bildschirmfotos.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include "app/erstellen/daten/speicherregister.h"
#include "app/erstellen/editor/ausstellen_bilder.h"
#include "app/erstellen/editor/editor_bilder.h"
#include "app/erstellen/editor/entwurf_bilder.h"
#include "app/erstellen/export/export_ablauf.h"
#include "app/erstellen/export/export_arbeit.h"
#include "app/erstellen/kunden/kunden_bilder.h"
#include "app/erstellen/offen/offen_bilder.h"
#include "app/erstellen/rechnungen/rechnungen_seite.h"
#include "app/geruest/geruest.h"
#include "app/pruefen/postfach_karte.h"
#include "app/pruefen/pruef_seite.h"
#include "app/uebergabe/uebergabe_leiste.h"
#include "domain/beleg/schriften.h"
#include "plattform/teilen_dialog.h"

namespace kontivo {

namespace {

// Every picture starts from this window size; an entry may change it for itself.
constexpr QSize fenstergroesse(1100, 780);
// The narrowest window, where the pages switch to their one-column layouts.
constexpr QSize schmalesFenster(360, 720);

std::function<QWidget*(geruest::Geruest&)> reiter(int index) {
    return [index](geruest::Geruest& wurzel) -> QWidget* {
        wurzel.waehle(index);
        return nullptr;
    };
}

std::function<QWidget*(geruest::Geruest&)> reiterSchmal(int index) {
    return [index](geruest::Geruest& wurzel) -> QWidget* {
        QWidget* fenster = wurzel.window();
        fenster->resize(schmalesFenster.expandedTo(fenster->minimumSize()));
        wurzel.waehle(index);
        return nullptr;
    };
}

// The share sheet of the Linux desktop, for a file and for a text.
QWidget* teilenDatei(geruest::Geruest& wurzel) {
    static QTemporaryDir ordner;
    const QString pfad = ordner.filePath(QStringLiteral("Rechnung RE-2026-0001.pdf"));
    QFile datei(pfad);
    if (datei.open(QIODevice::WriteOnly)) datei.write("%PDF-1.7\n");
    auto* d = plattform::TeilenDialog::fuerDatei(pfad, QStringLiteral("application/pdf"),
                                                 QStringLiteral("Rechnung RE-2026-0001 (ZUGFeRD)"),
                                                 wurzel.window());
    d->show();
    return d;
}

QWidget* teilenText(geruest::Geruest& wurzel) {
    auto* d = plattform::TeilenDialog::fuerText(
        QStringLiteral("Sehr geehrte Damen und Herren,\n\nsicher ist Ihnen entgangen, dass die "
                       "Rechnung RE-2026-0001 vom 02.01.2026 noch offen ist."),
        QStringLiteral("Zahlungserinnerung zur Rechnung RE-2026-0001"), wurzel.window());
    d->show();
    return d;
}

// Lets layouts, deferred deletes and short timers settle before a picture.
void beruhige() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

// The invoices tab: one segment, at desktop or narrow width; `leer` shows the
// empty state the issued invoices have before the first invoice.
std::function<QWidget*(geruest::Geruest&)> rechnungen(int ansicht, bool schmal = false,
                                                      bool leer = false) {
    return [=](geruest::Geruest& wurzel) -> QWidget* {
        QWidget* fenster = wurzel.window();
        if (schmal) fenster->resize(schmalesFenster.expandedTo(fenster->minimumSize()));
        wurzel.waehle(2);
        if (auto* s = qobject_cast<erstellen_ui::RechnungenSeite*>(wurzel.seite(2))) {
            s->setzeAnsicht(ansicht);
            // A large archive takes longer to read than the settling before the picture.
            QElapsedTimer uhr;
            uhr.start();
            while (s->laedt() && uhr.elapsed() < 10000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (leer) s->inhalt(ansicht)->setCurrentIndex(1);
        }
        return nullptr;
    };
}

// The validation tab's states and dialogs.
namespace pruefen {

pruef_ui::PruefSeite* seite(geruest::Geruest& wurzel) {
    wurzel.waehle(0);
    return qobject_cast<pruef_ui::PruefSeite*>(wurzel.seite(0));
}

void warteAuf(const pruef_ui::PruefSeite* s) {
    QElapsedTimer uhr;
    uhr.start();
    while (s->zustand().beschaeftigt() && uhr.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

std::function<QWidget*(geruest::Geruest&)> mitBeispiel(int index) {
    return [index](geruest::Geruest& wurzel) -> QWidget* {
        if (auto* s = seite(wurzel)) {
            s->ladeBeispiel(index);
            warteAuf(s);
        }
        return nullptr;
    };
}

// The three samples picked together.
QWidget* mitStapel(geruest::Geruest& wurzel) {
    if (auto* s = seite(wurzel)) {
        QStringList pfade;
        for (const pruef_ui::Beispiel& b : pruef_ui::beispiele())
            pfade << schriften::assetOrdner() + QLatin1Char('/') + b.asset;
        s->pruefeAuswahl(pfade);
        warteAuf(s);
    }
    return nullptr;
}

// The whole result card, also the part below the window's edge.
QWidget* ergebniskarte(geruest::Geruest& wurzel) {
    pruef_ui::PruefSeite* s = seite(wurzel);
    return s ? s->findChild<QWidget*>(QStringLiteral("ergebnisKarte")) : nullptr;
}

QWidget* postfachEinrichtung(geruest::Geruest& wurzel) {
    QDialog* d = postfach_ui::bauePostfachEinrichtung(seite(wurzel));
    d->show();
    return d;
}

QWidget* uebergabeEinstellungen(geruest::Geruest& wurzel) {
    QDialog* d = uebergabe_ui::baueUebergabeEinstellungen(seite(wurzel));
    d->show();
    return d;
}

}  // namespace pruefen

// The two export dialogs of the invoices page, over the archive of the picture run.
namespace exporte {

QWidget* datevDialog(geruest::Geruest& wurzel) {
    wurzel.waehle(2);
    auto* d =
        new erstellen_ui::DatevDialog(erstellen_ui::ladeDatevEinstellungen(), wurzel.window());
    d->show();
    return d;
}

QWidget* prueferDialog(geruest::Geruest& wurzel) {
    wurzel.waehle(2);
    const auto archiv = erstellen_ui::appAblage();
    auto* d = new erstellen_ui::PrueferDialog(
        archiv.ok() ? erstellen_ui::prueferJahre(archiv.geoeffnet->rechnungen()) : QList<int>{},
        wurzel.window());
    d->show();
    return d;
}

// The invoices page while a package builds: its progress in place of the menu. A
// page in a window of its own, so the main window's page stays free.
QWidget* fortschrittIn(geruest::Geruest& wurzel, QSize groesse) {
    auto* fenster = new QWidget;
    fenster->setAttribute(Qt::WA_DeleteOnClose);
    auto* seite = new erstellen_ui::RechnungenSeite(wurzel.reiterMelder(), fenster);
    auto* layout = new QVBoxLayout(fenster);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(seite);
    fenster->resize(groesse);
    fenster->show();
    auto* balken = new erstellen_ui::Exportfortschritt(seite);
    balken->zeige(120, 400);
    seite->setzeBeschaeftigt(true);
    seite->zeigeFortschritt(balken);
    return fenster;
}

QWidget* fortschritt(geruest::Geruest& wurzel) { return fortschrittIn(wurzel, fenstergroesse); }
QWidget* fortschrittSchmal(geruest::Geruest& wurzel) {
    return fortschrittIn(wurzel, schmalesFenster);
}

}  // namespace exporte

}  // namespace

const QList<Aufnahme>& aufnahmen() {
    static const QList<Aufnahme> liste = {
        // The pages as the data folder has them come first: later pictures issue
        // invoices of their own (the success view) into the archive.
        {QStringLiteral("1_pruefen"), reiter(0)},
        {QStringLiteral("2_erstellen"), reiter(1)},
        {QStringLiteral("3_rechnungen"), reiter(2)},
        {QStringLiteral("3a_rechnungen_angebote"), rechnungen(1)},
        {QStringLiteral("3b_rechnungen_eingang"), rechnungen(2)},
        {QStringLiteral("3d_rechnungen_ausgang"), rechnungen(0)},
        {QStringLiteral("3a_rechnungen_angebote_schmal"), rechnungen(1, true)},
        {QStringLiteral("3b_rechnungen_eingang_schmal"), rechnungen(2, true)},
        {QStringLiteral("4_offen"), reiter(3)},
        {QStringLiteral("5_kunden"), reiter(4)},
        {QStringLiteral("1_pruefen_schmal"), reiterSchmal(0)},
        {QStringLiteral("2_erstellen_schmal"), reiterSchmal(1)},
        {QStringLiteral("3_rechnungen_schmal"), reiterSchmal(2)},
        {QStringLiteral("4_offen_schmal"), reiterSchmal(3)},
        {QStringLiteral("5_kunden_schmal"), reiterSchmal(4)},
        // States and dialogs; screens add theirs here, one line each.
        {QStringLiteral("1a_pruefen_ergebnis"), pruefen::mitBeispiel(2)},
        {QStringLiteral("1b_pruefen_ergebniskarte"), pruefen::ergebniskarte},
        {QStringLiteral("1c_pruefen_stapel"), pruefen::mitStapel},
        {QStringLiteral("1d_postfach_einrichten"), pruefen::postfachEinrichtung},
        {QStringLiteral("1e_uebergabe_einstellen"), pruefen::uebergabeEinstellungen},
        {QStringLiteral("2_erstellen_ausgefuellt"), erstellen_ui::bildAusgefuellt},
        {QStringLiteral("2_erstellen_artikelauswahl"), erstellen_ui::bildArtikelauswahl},
        {QStringLiteral("2_erstellen_ausgefuellt_schmal"), erstellen_ui::bildSchmal},
        {QStringLiteral("2_erstellen_unten_schmal"), erstellen_ui::bildUntenSchmal},
        {QStringLiteral("2_erstellen_entwuerfe"), erstellen_ui::bildEntwuerfe},
        {QStringLiteral("2_erstellen_dauer"), erstellen_ui::bildDauer},
        {QStringLiteral("2_erstellen_oben_schmal"), erstellen_ui::bildObenSchmal},
        {QStringLiteral("2_erstellen_nummernkreis"), erstellen_ui::bildNummernkreis},
        {QStringLiteral("2_erstellen_nummernkreis_fehler"), erstellen_ui::bildNummernkreisFehler},
        {QStringLiteral("2_erstellen_nummernkreis_gesperrt"),
         erstellen_ui::bildNummernkreisGesperrt},
        {QStringLiteral("2a_erstellen_aussehen"), erstellen_ui::bildDesignDialog},
        {QStringLiteral("2a_erstellen_aussehen_schmal"), erstellen_ui::bildDesignDialogSchmal},
        {QStringLiteral("2b_erstellen_sicherung_nie"), erstellen_ui::bildSicherungNie},
        {QStringLiteral("2b_erstellen_sicherung_aktuell"), erstellen_ui::bildSicherungAktuell},
        {QStringLiteral("2e_ausstellen_bestaetigen"), erstellen_ui::bildBestaetigung},
        {QStringLiteral("2f_erfolg_gruen"), erstellen_ui::bildErfolgGruen},
        {QStringLiteral("2g_erfolg_amber"), erstellen_ui::bildErfolgAmber},
        {QStringLiteral("2h_erfolg_schmal"), erstellen_ui::bildErfolgSchmal},
        {QStringLiteral("2i_rechnung_senden"), erstellen_ui::bildRechnungSenden},
        {QStringLiteral("2j_rechnung_senden_fehler"), erstellen_ui::bildRechnungSendenFehler},
        {QStringLiteral("2k_versand_einrichten"), erstellen_ui::bildVersandEinrichtung},
        {QStringLiteral("3x_datev_dialog"), exporte::datevDialog},
        {QStringLiteral("3y_pruefer_jahr"), exporte::prueferDialog},
        {QStringLiteral("3z_export_fortschritt"), exporte::fortschritt},
        {QStringLiteral("3z_export_fortschritt_schmal"), exporte::fortschrittSchmal},
        {QStringLiteral("3c_rechnungen_leer"), rechnungen(0, false, true)},
        {QStringLiteral("3c_rechnungen_leer_schmal"), rechnungen(0, true, true)},
        {QStringLiteral("4a_offen_mahnung"), erstellen_ui::bildMahnung},
        {QStringLiteral("5a_kunden_import"), erstellen_ui::bildImport},
        {QStringLiteral("5b_kunden_kuerzel"), erstellen_ui::bildKuerzel},
        {QStringLiteral("9a_teilen_datei"), teilenDatei},
        {QStringLiteral("9b_teilen_text"), teilenText},
    };
    return liste;
}

bool nimmBildschirmfotosAuf(geruest::Geruest& wurzel, const QString& ordner) {
    if (!QDir().mkpath(ordner)) return false;
    QWidget* fenster = wurzel.window();
    bool alleGeschrieben = true;
    for (const Aufnahme& a : aufnahmen()) {
        fenster->resize(fenstergroesse);
        beruhige();
        QWidget* gezeigt = a.zeige(wurzel);
        beruhige();
        QWidget* motiv = gezeigt ? gezeigt : fenster;
        const QString datei = QDir(ordner).filePath(a.datei + QStringLiteral(".png"));
        if (!motiv->grab().save(datei)) alleGeschrieben = false;
        if (gezeigt && gezeigt->isWindow() && gezeigt != fenster) {
            gezeigt->close();
            gezeigt->deleteLater();
        }
    }
    beruhige();
    return alleGeschrieben;
}

}  // namespace kontivo
