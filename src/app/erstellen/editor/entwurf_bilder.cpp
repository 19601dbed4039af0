#include "app/erstellen/editor/entwurf_bilder.h"

#include <QApplication>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "app/erstellen/daten/speicherregister.h"
#include "app/erstellen/editor/editor_seite.h"
#include "app/erstellen/editor/entwurf_zustand.h"
#include "app/erstellen/editor/karten/dauer_karte.h"
#include "app/erstellen/editor/karten/entwuerfe_karte.h"
#include "app/erstellen/editor/karten/nummernkreis_karte.h"
#include "app/geruest/geruest.h"
#include "plattform/uhr.h"

namespace erstellen_ui {

namespace {

ErstellenSeite* editor(geruest::Geruest& wurzel) {
    wurzel.waehle(1);
    return qobject_cast<ErstellenSeite*>(wurzel.seite(1));
}

EditorZustand formular(const QString& kunde, const QString& position, const QString& preis) {
    EditorZustand z;
    z.vName = QStringLiteral("Malerei Özdemir");
    z.vStrasse = QStringLiteral("Hauptstraße 5");
    z.vPlz = QStringLiteral("10115");
    z.vOrt = QStringLiteral("Berlin");
    z.vUstId = QStringLiteral("DE136695976");
    z.vEmail = QStringLiteral("info@malerei-oezdemir.de");
    z.vTelefon = QStringLiteral("030 1234567");
    z.kName = kunde;
    z.kPlz = QStringLiteral("80331");
    z.kOrt = QStringLiteral("München");
    z.kEmail = QStringLiteral("buchhaltung@beispiel.de");
    z.positionen().first()->bezeichnung = position;
    z.positionen().first()->preis = preis;
    return z;
}

// Two drafts and one recurring invoice a period behind, saved once per run.
void legeBeispieleAn() {
    const entwuerfe::Entwurfsspeicher::Oeffnung e = appEntwuerfe();
    if (e.ok() && e.geoeffnet->entwuerfe().isEmpty()) {
        EditorZustand eins = formular(QStringLiteral("Beispiel AG"),
                                      QStringLiteral("Treppenhaus streichen"), QStringLiteral(""));
        speichereEntwurf(eins);
        EditorZustand zwei =
            formular(QString(), QStringLiteral("Tapezieren Büro"), QStringLiteral("420,00"));
        zwei.art = Rechnungsart::angebot;
        speichereEntwurf(zwei);
    }
    const dauerrechnung::Dauerrechnungen::Oeffnung d = appDauerrechnungen();
    if (d.ok() && d.geoeffnet->vorlagen().isEmpty()) {
        const std::optional<modell::Rechnung> r =
            formular(QStringLiteral("Hausverwaltung Sonnenhof"),
                     QStringLiteral("Pflege der Außenanlagen"), QStringLiteral("180,00"))
                .entwurf();
        if (r)
            d.geoeffnet->anlegen(dauerrechnung::Intervall::monatlich,
                                 plattform::uhr().heute().addMonths(-2),
                                 QStringLiteral("Hausverwaltung Sonnenhof · monatlich"), *r);
    }
}

QWidget* eigenesFenster(QWidget* inhalt, int breite) {
    auto* fenster = new QWidget;
    fenster->setAttribute(Qt::WA_DeleteOnClose);
    fenster->setObjectName(QStringLiteral("erstellenFlaeche"));
    auto* layout = new QVBoxLayout(fenster);
    layout->setContentsMargins(12, 12, 12, 12);
    inhalt->setParent(fenster);
    layout->addWidget(inhalt);
    layout->addStretch(1);
    fenster->resize(breite, 200);
    fenster->show();
    QCoreApplication::processEvents();
    const int hoehe = fenster->heightForWidth(breite);
    fenster->resize(breite, std::max(200, hoehe > 0 ? hoehe : fenster->sizeHint().height()));
    return fenster;
}

// A numbering card on an empty archive of its own, so its editable form shows
// although the pictures' archive holds invoices.
QWidget* nummernkreisFenster(EditorZustand& zustand, int breite) {
    static QTemporaryDir ordner;
    static const ablage::Ablage::Oeffnung leer = ablage::Ablage::oeffnen(ordner.path());
    auto* karte = new NummernkreisKarte(zustand);
    karte->setzeQuelle([] { return leer; });
    QObject::connect(karte, &NummernkreisKarte::geaendert, karte,
                     [karte] { karte->aktualisieren(); });
    return eigenesFenster(karte, breite);
}

}  // namespace

QWidget* bildEntwuerfe(geruest::Geruest& wurzel) {
    legeBeispieleAn();
    ErstellenSeite* s = editor(wurzel);
    if (!s) return nullptr;
    s->aktualisieren();
    return s->entwuerfeKarte();
}

QWidget* bildDauer(geruest::Geruest& wurzel) {
    legeBeispieleAn();
    ErstellenSeite* s = editor(wurzel);
    if (!s) return nullptr;
    s->aktualisieren();
    return s->dauerKarte();
}

QWidget* bildObenSchmal(geruest::Geruest& wurzel) {
    legeBeispieleAn();
    if (!editor(wurzel)) return nullptr;
    auto* fenster = new QWidget;
    fenster->setAttribute(Qt::WA_DeleteOnClose);
    auto* seite = new ErstellenSeite(wurzel.reiterMelder(), fenster);
    auto* layout = new QVBoxLayout(fenster);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(seite);
    fenster->resize(360, 720);
    fenster->show();
    return fenster;
}

QWidget* bildNummernkreis(geruest::Geruest&) {
    static EditorZustand zustand;
    zustand.nkKuerzel = QStringLiteral("ABC");
    zustand.nkAufbau = 2;
    zustand.nkStellen = 5;
    zustand.nkLetzteNummer = QStringLiteral("17");
    return nummernkreisFenster(zustand, 640);
}

QWidget* bildNummernkreisFehler(geruest::Geruest&) {
    static EditorZustand zustand;
    zustand.nkEigenesMuster = true;
    zustand.nkMuster = QStringLiteral("RE/%jahr%/%nr%");
    return nummernkreisFenster(zustand, 360);
}

QWidget* bildNummernkreisGesperrt(geruest::Geruest& wurzel) {
    ErstellenSeite* s = editor(wurzel);
    if (!s) return nullptr;
    s->aktualisieren();
    return s->nummernkreisKarte();
}

}  // namespace erstellen_ui
