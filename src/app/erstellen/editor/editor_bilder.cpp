#include "app/erstellen/editor/editor_bilder.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/erstellen/daten/speicherregister.h"
#include "app/erstellen/editor/editor_seite.h"
#include "app/erstellen/editor/karten/artikel_auswahl.h"
#include "app/erstellen/editor/karten/design_dialog.h"
#include "app/erstellen/editor/karten/positionen_karte.h"
#include "app/erstellen/editor/karten/positions_zeile.h"
#include "app/erstellen/editor/karten/sicherung_karte.h"
#include "app/geruest/geruest.h"
#include "plattform/uhr.h"

namespace erstellen_ui {

namespace {

ErstellenSeite* editor(geruest::Geruest& wurzel) {
    wurzel.waehle(1);
    return qobject_cast<ErstellenSeite*>(wurzel.seite(1));
}

void tippe(ErstellenSeite* s, const char* feld, const QString& text) {
    if (auto* f = s->findChild<QLineEdit*>(QString::fromLatin1(feld))) f->setText(text);
}

// The whole form, not only the part the window shows.
QWidget* formular(ErstellenSeite* s) {
    QWidget* inhalt = s->rollbereich()->widget();
    inhalt->adjustSize();
    return inhalt;
}

}  // namespace

QWidget* bildAusgefuellt(geruest::Geruest& wurzel) {
    ErstellenSeite* s = editor(wurzel);
    if (!s) return nullptr;
    // Typed through the fields, as a user would.
    tippe(s, "vName", QStringLiteral("Malerei Özdemir"));
    tippe(s, "vStrasse", QStringLiteral("Hauptstraße 5"));
    tippe(s, "vPlz", QStringLiteral("10115"));
    tippe(s, "vOrt", QStringLiteral("Berlin"));
    tippe(s, "vUstId", QStringLiteral("DE136695976"));
    tippe(s, "vIban", QStringLiteral("DE02 1203 0000 0000 2020 51"));
    tippe(s, "kName", QStringLiteral("Beispiel AG"));
    tippe(s, "kStrasse", QStringLiteral("Marktplatz 1"));
    tippe(s, "kPlz", QStringLiteral("80331"));
    tippe(s, "kOrt", QStringLiteral("München"));
    PositionenKarte* karte = s->positionenKarte();
    if (karte->zeilen().size() < 2) karte->hinzufuegen()->click();
    PositionsZeile* eins = karte->zeilen()[0];
    eins->bezeichnung()->bereich()->setPlainText(QStringLiteral("Wände streichen, zweimal"));
    eins->menge()->zeile()->setText(QStringLiteral("42,5"));
    eins->preis()->zeile()->setText(QStringLiteral("18,50"));
    PositionsZeile* zwei = karte->zeilen()[1];
    zwei->bezeichnung()->bereich()->setPlainText(QStringLiteral("Fachbuch Farbgestaltung"));
    zwei->preis()->zeile()->setText(QStringLiteral("39,90"));
    zwei->satz()->setCurrentIndex(zwei->satz()->findData(700));
    return formular(s);
}

namespace {

// A window of its own at the smallest width, holding a copy of the filled form, so
// the main window keeps its size for the pictures after this one.
QWidget* schmaleKopie(geruest::Geruest& wurzel, ErstellenSeite** seite) {
    ErstellenSeite* s = editor(wurzel);
    if (!s) return nullptr;
    auto* fenster = new QWidget;
    fenster->setAttribute(Qt::WA_DeleteOnClose);
    auto* kopie = new ErstellenSeite(wurzel.reiterMelder(), fenster);
    EditorZustand zustand = s->zustand();
    QList<Zeile> zeilen;
    for (const Zeile& z : s->zustand().positionen())
        zeilen.append(std::make_shared<PositionsEingabe>(*z));
    zustand.setzePositionen(zeilen);
    kopie->zustand() = zustand;
    kopie->aktualisieren();
    auto* layout = new QVBoxLayout(fenster);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(kopie);
    fenster->resize(360, 720);
    fenster->show();
    QCoreApplication::processEvents();
    *seite = kopie;
    return fenster;
}

}  // namespace

// The whole form at once: the window grows until nothing is left to scroll (the
// form's height depends on how its texts wrap, so it is measured, not computed).
QWidget* bildSchmal(geruest::Geruest& wurzel) {
    ErstellenSeite* kopie = nullptr;
    QWidget* fenster = schmaleKopie(wurzel, &kopie);
    if (!fenster) return nullptr;
    QScrollBar* leiste = kopie->rollbereich()->verticalScrollBar();
    for (int i = 0; i < 8 && leiste->maximum() > 0; ++i) {
        fenster->resize(360, fenster->height() + leiste->maximum());
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    return fenster;
}

// The end of the form at the smallest window, as a user scrolls down to issue.
QWidget* bildUntenSchmal(geruest::Geruest& wurzel) {
    ErstellenSeite* kopie = nullptr;
    QWidget* fenster = schmaleKopie(wurzel, &kopie);
    if (!fenster) return nullptr;
    QCoreApplication::processEvents();
    kopie->rollbereich()->verticalScrollBar()->setValue(
        kopie->rollbereich()->verticalScrollBar()->maximum());
    return fenster;
}

QWidget* bildArtikelauswahl(geruest::Geruest& wurzel) {
    ErstellenSeite* s = editor(wurzel);
    const artikel::Artikelstamm::Oeffnung o = appArtikel();
    auto* dialog = new ArtikelAuswahl(o.ok() ? o.geoeffnet->artikel() : QList<artikel::Artikel>{},
                                      s ? static_cast<QWidget*>(s) : wurzel.window());
    dialog->show();
    return dialog;
}

namespace {

QWidget* designDialog(geruest::Geruest& wurzel, const QSize& groesse) {
    ErstellenSeite* s = editor(wurzel);
    belegdesign::Belegdesign design = s ? s->zustand().design : belegdesign::standardDesign;
    design.layout = belegdesign::Beleglayout::signal;
    design.fusstext = QStringLiteral(
        "Bankverbindung: GLS Bank · DE02 4306 0967 0000 0000 00\n"
        "Amtsgericht Berlin-Charlottenburg");
    auto* dialog = new DesignDialog(design, s ? static_cast<QWidget*>(s) : wurzel.window());
    dialog->resize(groesse);
    dialog->show();
    return dialog;
}

QWidget* sicherungskarte(geruest::Geruest& wurzel, std::optional<QDateTime> zuletzt,
                         std::optional<QString> ordner) {
    ErstellenSeite* s = editor(wurzel);
    if (!s) return nullptr;
    s->zustand().sicherungZuletzt = zuletzt;
    s->zustand().sicherungOrdner = ordner;
    s->aktualisieren();
    return s->findChild<SicherungKarte*>();
}

}  // namespace

QWidget* bildDesignDialog(geruest::Geruest& wurzel) { return designDialog(wurzel, {520, 680}); }

QWidget* bildDesignDialogSchmal(geruest::Geruest& wurzel) {
    return designDialog(wurzel, {360, 560});
}

QWidget* bildSicherungNie(geruest::Geruest& wurzel) {
    return sicherungskarte(wurzel, std::nullopt, std::nullopt);
}

QWidget* bildSicherungAktuell(geruest::Geruest& wurzel) {
    return sicherungskarte(wurzel, plattform::uhr().jetzt().addDays(-2),
                           QStringLiteral("/home/anna/Dropbox/Kontivo-Sicherungen"));
}

}  // namespace erstellen_ui
