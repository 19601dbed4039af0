#include "app/erstellen/editor/ausstellen_bilder.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/erstellen/editor/ausstellen_ablauf.h"
#include "app/erstellen/editor/ausstellen_zustand.h"
#include "app/erstellen/editor/editor_seite.h"
#include "app/erstellen/editor/erfolg_ansicht.h"
#include "app/geruest/geruest.h"
#include "app/versand/versand_ui.h"

namespace erstellen_ui {

namespace {

void beispielFormular(EditorZustand& z) {
    z.vName = QStringLiteral("Malerei Özdemir");
    z.vStrasse = QStringLiteral("Hauptstraße 5");
    z.vPlz = QStringLiteral("10115");
    z.vOrt = QStringLiteral("Berlin");
    z.vUstId = QStringLiteral("DE136695976");
    z.vIban = QStringLiteral("DE02 1203 0000 0000 2020 51");
    z.vEmail = QStringLiteral("rechnung@malerei-oezdemir.de");
    z.vTelefon = QStringLiteral("+49 30 1234567");
    z.kName = QStringLiteral("Beispiel AG");
    z.kStrasse = QStringLiteral("Marktplatz 1");
    z.kPlz = QStringLiteral("80331");
    z.kOrt = QStringLiteral("München");
    z.kEmail = QStringLiteral("einkauf@beispiel-ag.de");
    PositionsEingabe& p = *z.positionen().first();
    p.bezeichnung = QStringLiteral("Wände streichen, zweimal");
    p.menge = QStringLiteral("42,5");
    p.preis = QStringLiteral("18,50");
}

// A page of its own in a window of its own, so the main window's editor keeps
// its state for the pictures after these.
ErstellenSeite* eigeneSeite(geruest::Geruest& wurzel, int breite, QWidget** fenster) {
    auto* f = new QWidget;
    f->setAttribute(Qt::WA_DeleteOnClose);
    auto* s = new ErstellenSeite(wurzel.reiterMelder(), f);
    auto* layout = new QVBoxLayout(f);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(s);
    f->resize(breite, 900);
    *fenster = f;
    return s;
}

QWidget* erfolg(geruest::Geruest& wurzel, bool amber, int breite) {
    QWidget* fenster = nullptr;
    ErstellenSeite* s = eigeneSeite(wurzel, breite, &fenster);
    EditorZustand& z = s->zustand();
    beispielFormular(z);
    if (amber) {
        z.waehleSteuerfall(modell::Steuerfall::euRc);
        z.kName = QStringLiteral("Wiener Werkstätten GmbH");
        z.kLand = QStringLiteral("AT");
        z.kPlz = QStringLiteral("1010");
        z.kOrt = QStringLiteral("Wien");
        z.kUstId = QStringLiteral("ATU12345678");
    }
    if (const std::optional<modell::Rechnung> entwurf = z.entwurf()) {
        const Ausstellergebnis e = stelleAus(z, *entwurf);
        z.ausgestellt = e.ausgestellt;
        z.ergebnis = e.ergebnis;
    }
    s->aktualisieren();
    fenster->show();
    return fenster;
}

}  // namespace

QWidget* bildBestaetigung(geruest::Geruest& wurzel) {
    EditorZustand z;
    beispielFormular(z);
    const std::optional<modell::Rechnung> entwurf = z.entwurf();
    QDialog* d = gemeinsam::baueRueckfrage(
        wurzel.window(),
        entwurf ? ausstellFrage(*entwurf)
                : gemeinsam::Rueckfrage{.titel = QStringLiteral("Rechnung ausstellen?")});
    d->show();
    return d;
}

QWidget* bildErfolgGruen(geruest::Geruest& wurzel) { return erfolg(wurzel, false, 1100); }
QWidget* bildErfolgAmber(geruest::Geruest& wurzel) { return erfolg(wurzel, true, 1100); }
QWidget* bildErfolgSchmal(geruest::Geruest& wurzel) { return erfolg(wurzel, true, 360); }

namespace {

versand_ui::RechnungSendenDialog* sendeDialog(geruest::Geruest& wurzel) {
    versand::Sendezugang zugang;
    zugang.server = QStringLiteral("smtp.gmail.com");
    zugang.benutzer = QStringLiteral("rechnung@malerei-oezdemir.de");
    zugang.absender = QStringLiteral("rechnung@malerei-oezdemir.de");
    zugang.absenderName = QStringLiteral("Malerei Özdemir");
    auto* d = new versand_ui::RechnungSendenDialog(
        zugang, QStringLiteral("-"), 93567, QDate(2026, 3, 15),
        QStringLiteral("einkauf@beispiel-ag.de"), QDate(2026, 3, 29),
        QStringLiteral("RE-2026-0042"), QByteArray(), QStringLiteral("EUR"), wurzel.window());
    d->show();
    return d;
}

}  // namespace

QWidget* bildRechnungSenden(geruest::Geruest& wurzel) { return sendeDialog(wurzel); }

QWidget* bildRechnungSendenFehler(geruest::Geruest& wurzel) {
    versand_ui::RechnungSendenDialog* d = sendeDialog(wurzel);
    // A recipient without "@" is refused before any connection.
    if (auto* an = d->findChild<QLineEdit*>(QStringLiteral("an")))
        an->setText(QStringLiteral("  "));
    d->senden();
    d->adjustSize();
    return d;
}

QWidget* bildVersandEinrichtung(geruest::Geruest& wurzel) {
    auto* d = new versand_ui::VersandEinrichtung(wurzel.window());
    // Typed as a user would: the provider's preset and hint follow the address.
    if (auto* email = d->findChild<QLineEdit*>(QStringLiteral("email")))
        email->setText(QStringLiteral("rechnung@gmail.com"));
    d->show();
    d->adjustSize();
    return d;
}

}  // namespace erstellen_ui
