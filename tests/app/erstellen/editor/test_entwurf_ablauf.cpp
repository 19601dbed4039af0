/*
 * Drives the invoice editor page through its real widgets and checks what the user sees against
 * what the stores hold. Before each test init() builds a fresh environment with the clock at 15
 * March 2026, 10:00, and drops the cached stores. A test that needs existing data saves it first,
 * then calls seite() to build and show the page, clicks or types, and compares messages, cards and
 * stored records. The stores are reached through app-wide accessors, so the page and the test work
 * on the same data, and that data must be in place before the page is built.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include "app/erstellen/daten/speicherregister.h"
#include "app/erstellen/editor/editor_seite.h"
#include "app/erstellen/editor/entwurf_zustand.h"
#include "app/erstellen/editor/erfolg_ansicht.h"
#include "app/erstellen/editor/karten/dauer_karte.h"
#include "app/erstellen/editor/karten/entwuerfe_karte.h"
#include "app/erstellen/editor/karten/positionen_karte.h"
#include "app/erstellen/editor/karten/positions_zeile.h"
#include "app/geruest/reitermelder.h"
#include "hilfe/barrierefreiheit.h"
#include "hilfe/dialogfahrer.h"
#include "hilfe/meldungsleser.h"
#include "hilfe/umgebung.h"
#include "testhilfe.h"

using erstellen_ui::ErstellenSeite;

namespace {

// Fills the seller data that offers and complete invoices depend on. The QCOMPARE returns from
// this helper alone: after a failed save the calling test is marked as failed but still runs on.
void speichereVollesProfil() {
    firmenprofil::Verkaeuferprofil p;
    p.name = QStringLiteral("Malerei Özdemir");
    p.strasse = QStringLiteral("Hauptstraße 5");
    p.plz = QStringLiteral("10115");
    p.ort = QStringLiteral("Berlin");
    p.ustId = QStringLiteral("DE123456789");
    p.email = QStringLiteral("info@malerei.example");
    p.telefon = QStringLiteral("030 123456");
    QCOMPARE(p.speichern(), std::nullopt);
}

// Searches the whole widget tree below wurzel by object name. A missing field ends the run through
// qFatal, so callers may use the result without a null check.
QLineEdit* feld(QWidget* wurzel, const QString& name) {
    auto* w = wurzel->findChild<QLineEdit*>(name);
    if (!w) qFatal("no field %s", qPrintable(name));
    return w;
}

// Asks the app-wide register on each call instead of keeping a reference, because the cached
// stores are dropped between tests. The store must have opened, as the result is dereferenced
// unchecked.
entwuerfe::Entwurfsspeicher& entwurfsspeicher() { return *erstellen_ui::appEntwuerfe().geoeffnet; }

// A complete invoice of the form, as recurring templates are made from.
modell::Rechnung vollstaendigerEntwurf() {
    // Builds the invoice through the editor's own state, so it has the shape the form would
    // produce. Callers save the seller profile first; one of them later removes the phone number
    // from the seller this invoice carries.
    erstellen_ui::EditorZustand z;
    z.ladeErstbesuch();
    z.kName = QStringLiteral("Abo Kunde GmbH");
    z.kStrasse = QStringLiteral("Ring 1");
    z.kPlz = QStringLiteral("50667");
    z.kOrt = QStringLiteral("Köln");
    z.kEmail = QStringLiteral("abo@kunde.example");
    // A new state already holds one line, so first() is valid here without adding one.
    z.positionen().first()->bezeichnung = QStringLiteral("Wartung");
    z.positionen().first()->preis = QStringLiteral("100,00");
    // entwurf() is dereferenced without a check, so the values above must stay complete enough for
    // it to yield an invoice.
    return *z.entwurf();
}

}  // namespace

// Qt Test finds the private slots by itself and runs init() and cleanup() around each one, and
// around each data row. No test may therefore rely on what another one left behind.
class TestEntwurfAblauf : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    // Drafts.
    void leeresFormularSpeichertNichts();
    void zweimalSpeichernBleibtEinEntwurf();
    void geladenerEntwurfWirdAktualisiert();
    void geloeschterEntwurfGibtNeueNummer();
    // The _data suffix ties this slot to entwurfLoeschenMitTasten(), which then runs once for each
    // row.
    void entwurfLoeschenMitTasten_data();
    void entwurfLoeschenMitTasten();
    void kundeNichtMehrImStamm();
    void kartenTasteGesperrtWaehrendBeschaeftigt();

    // Offers.
    void angebotGueltigDreissigTage();
    void unvollstaendigesAngebot();

    // Due recurring invoices.
    void dauerrechnungProPeriodeEinKlick();
    void unlesbareDauerrechnungStelltNichtsAus();
    void dauerrechnungOhnePflichtangabenNenntWasFehlt();

    // Assistive technology.
    void allesBenannt();

private:
    // Declared in the order of dependency: members are destroyed in reverse, so the window with
    // the page goes first, then the notifier the page was given, then the environment. cleanup()
    // follows the same order.
    std::unique_ptr<testhilfe::Testumgebung> welt_;
    std::unique_ptr<geruest::Reitermelder> melder_;
    std::unique_ptr<QWidget> fenster_;

    // Builds and shows a new page. fenster_ owns it, so the returned pointer is valid until
    // cleanup() or until another call replaces the window.
    ErstellenSeite* seite(int breite = 720);
};

void TestEntwurfAblauf::init() {
    // The fixed clock makes the expected dates constants: a monthly template started on 15
    // February has two periods due, one started on 1 March has one.
    welt_ = std::make_unique<testhilfe::Testumgebung>(QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
    // Comes after the new environment is in place, so that stores opened from here on belong to it
    // and not to the previous test.
    erstellen_ui::verwirfZwischenspeicher();
    melder_ = std::make_unique<geruest::Reitermelder>();
}

void TestEntwurfAblauf::cleanup() {
    // The page holds on to melder_ and works on the stores, so it has to go before either of them
    // is taken away.
    fenster_.reset();
    melder_.reset();
    erstellen_ui::verwirfZwischenspeicher();
    welt_.reset();
}

ErstellenSeite* TestEntwurfAblauf::seite(int breite) {
    fenster_ = std::make_unique<QWidget>();
    // The page is a child of the window and is deleted with it; no test deletes it.
    auto* s = new ErstellenSeite(*melder_, fenster_.get());
    auto* layout = new QVBoxLayout(fenster_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(s);
    fenster_->resize(breite, 900);
    // Many checks use isVisible(), which is true only when the widget and its ancestors are shown.
    // Without this call they would fail for cards that are meant to be seen.
    fenster_->show();
    // A window that is not exposed in time gives a warning and not a failure; the test then goes
    // on with what it has.
    if (!QTest::qWaitForWindowExposed(fenster_.get())) qWarning("window not exposed");
    return s;
}

// ---- Drafts --------------------------------------------------------------------------------

void TestEntwurfAblauf::leeresFormularSpeichertNichts() {
    ErstellenSeite* s = seite();
    QVERIFY(!s->entwuerfeKarte()->isVisible());
    s->entwurfKnopf()->click();
    QCOMPARE(testhilfe::sichtbareMeldung(s),
             QStringLiteral("Nichts zu speichern — bitte erst Kunde oder eine Position erfassen."));
    QVERIFY(entwurfsspeicher().entwuerfe().isEmpty());
    QVERIFY(!s->entwuerfeKarte()->isVisible());
}

void TestEntwurfAblauf::zweimalSpeichernBleibtEinEntwurf() {
    ErstellenSeite* s = seite();
    // A line description without any customer is enough for a draft, in contrast to the untouched
    // form of the test before.
    QTest::keyClicks(s->positionenKarte()->zeilen().first()->bezeichnung()->bereich(),
                     QStringLiteral("Beratung"));
    QCOMPARE(s->entwurfKnopf()->text(), QStringLiteral("Entwurf speichern"));
    s->entwurfKnopf()->click();
    QCOMPARE(testhilfe::sichtbareMeldung(s),
             QStringLiteral("Entwurf E-0001 gespeichert — ohne Nummer, jederzeit änderbar. "
                            "Scharf wird erst „Rechnung ausstellen\"."));
    // The label tells whether the form is tied to a stored draft, so it changes with the first
    // save.
    QCOMPARE(s->entwurfKnopf()->text(), QStringLiteral("Entwurf aktualisieren"));
    QVERIFY(s->entwuerfeKarte()->isVisible());
    QCOMPARE(s->entwuerfeKarte()->reihen().size(), 1);

    // Two days later, so the date proves that the second save rewrote the record: 17.03.2026
    // instead of 15.03.2026.
    welt_->uhr->stelle(QDateTime(QDate(2026, 3, 17), QTime(8, 0)));
    QTest::keyClicks(feld(s, QStringLiteral("kName")), QStringLiteral("Beispiel AG"));
    s->entwurfKnopf()->click();
    QCOMPARE(entwurfsspeicher().entwuerfe().size(), 1);
    const entwuerfe::Entwurf e = entwurfsspeicher().entwuerfe().first();
    QCOMPARE(e.id, QStringLiteral("E-0001"));
    // The title is made anew on each save from the kind of invoice and the customer, who was still
    // missing the first time.
    QCOMPARE(e.titel, QStringLiteral("Rechnung · Beispiel AG"));
    QCOMPARE(e.gespeichert, QStringLiteral("17.03.2026"));
    // The card follows the store: one row, with the new day.
    QCOMPARE(s->entwuerfeKarte()->reihen().size(), 1);
    // Read once the new row has its width (its title is shortened to fit it).
    const auto texte = [s] {
        // Fetches the row and its labels afresh on each call, since a save can rebuild the rows
        // and a kept label pointer could then be stale.
        QStringList gelesen;
        for (QLabel* l : s->entwuerfeKarte()->reihen().first().zeile->findChildren<QLabel*>())
            gelesen << l->text();
        return gelesen;
    };
    // Evaluates texte() again and again until it matches or the time is up, which gives the layout
    // the event loop turns it needs to settle the width.
    QTRY_COMPARE(texte(), QStringList({QStringLiteral("Rechnung · Beispiel AG"),
                                       QStringLiteral("E-0001 · gespeichert 17.03.2026")}));
}

void TestEntwurfAblauf::geladenerEntwurfWirdAktualisiert() {
    erstellen_ui::EditorZustand a;
    a.kName = QStringLiteral("Erster Kunde");
    // The first draft exists to show later that saving the second leaves it alone. The drafts get
    // E-0001 and E-0002 in the order of these calls.
    erstellen_ui::speichereEntwurf(a);
    erstellen_ui::EditorZustand b;
    b.kName = QStringLiteral("Zweiter Kunde");
    b.kOrt = QStringLiteral("Bonn");
    b.art = erstellen_ui::Rechnungsart::anzahlung;
    b.positionen().first()->bezeichnung = QStringLiteral("Anzahlung Dach");
    b.positionen().first()->preis = QStringLiteral("500,00");
    // A second line with a description but no price: a draft keeps incomplete lines, and loading
    // has to bring back both.
    b.positionHinzufuegen()->bezeichnung = QStringLiteral("Gerüst");
    erstellen_ui::speichereEntwurf(b);

    ErstellenSeite* s = seite();
    // Puts text into the form that loading must replace. If the draft were merged in, kName would
    // not read exactly "Zweiter Kunde" below.
    QTest::keyClicks(feld(s, QStringLiteral("kName")), QStringLiteral("Getippt"));
    QCOMPARE(s->entwuerfeKarte()->reihen().size(), 2);
    // Rows stand in the order of saving, so index 1 is E-0002, the draft made from b.
    s->entwuerfeKarte()->reihen()[1].laden->click();

    // The form shows the draft, field by field, and replaced its lines.
    QCOMPARE(feld(s, QStringLiteral("kName"))->text(), QStringLiteral("Zweiter Kunde"));
    QCOMPARE(feld(s, QStringLiteral("kOrt"))->text(), QStringLiteral("Bonn"));
    QCOMPARE(s->zustand().art, erstellen_ui::Rechnungsart::anzahlung);
    QCOMPARE(s->positionenKarte()->zeilen().size(), 2);
    QCOMPARE(s->positionenKarte()->zeilen()[0]->bezeichnung()->bereich()->toPlainText(),
             QStringLiteral("Anzahlung Dach"));
    QCOMPARE(s->positionenKarte()->zeilen()[1]->bezeichnung()->bereich()->toPlainText(),
             QStringLiteral("Gerüst"));
    QCOMPARE(s->entwurfKnopf()->text(), QStringLiteral("Entwurf aktualisieren"));

    // Changes one field after loading, so the stored value tells an update of E-0002 from an
    // untouched record.
    feld(s, QStringLiteral("kOrt"))->setText(QStringLiteral("Köln"));
    s->entwurfKnopf()->click();
    QCOMPARE(entwurfsspeicher().entwuerfe().size(), 2);
    const entwuerfe::Entwurf e = entwurfsspeicher().entwuerfe()[1];
    QCOMPARE(e.id, QStringLiteral("E-0002"));
    QCOMPARE(e.titel, QStringLiteral("Anzahlung · Zweiter Kunde"));
    QCOMPARE(QString::fromStdString(e.daten["kOrt"].get<std::string>()), QStringLiteral("Köln"));
    QCOMPARE(entwurfsspeicher().entwuerfe()[0].titel, QStringLiteral("Rechnung · Erster Kunde"));
}

// Deleting the draft that is open in the form cuts the tie between them, and its number is not
// given out again.
void TestEntwurfAblauf::geloeschterEntwurfGibtNeueNummer() {
    ErstellenSeite* s = seite();
    QTest::keyClicks(feld(s, QStringLiteral("kName")), QStringLiteral("Beispiel AG"));
    s->entwurfKnopf()->click();
    QCOMPARE(s->zustand().entwurfId, QStringLiteral("E-0001"));

    QToolButton* loeschen = s->entwuerfeKarte()->reihen().first().loeschen;
    QCOMPARE(loeschen->toolTip(), QStringLiteral("Entwurf löschen"));
    {  // Asked first; "Abbrechen" keeps it.
        // The driver must be armed before the click, because the dialog opens and is answered
        // while click() is still running. erledigt() then tells whether a dialog was really
        // handled.
        testhilfe::Dialogfahrer fahrer;
        fahrer.drueckeImDialog(QStringLiteral("Abbrechen"));
        loeschen->click();
        QVERIFY(fahrer.erledigt());
        QCOMPARE(fahrer.titel(), QStringLiteral("Entwurf löschen?"));
        QCOMPARE(entwurfsspeicher().entwuerfe().size(), 1);
        QCOMPARE(s->zustand().entwurfId, QStringLiteral("E-0001"));
    }
    testhilfe::Dialogfahrer fahrer;
    fahrer.drueckeImDialog(QStringLiteral("Löschen"));
    // The same button is pressed again: a cancelled question leaves the row in place, so the
    // pointer still holds. After this press the row is gone and the pointer must not be used.
    loeschen->click();
    QVERIFY(fahrer.erledigt());
    QVERIFY(entwurfsspeicher().entwuerfe().isEmpty());
    QVERIFY(!s->entwuerfeKarte()->isVisible());
    // The form keeps its content, but is no longer tied to a draft.
    QCOMPARE(feld(s, QStringLiteral("kName"))->text(), QStringLiteral("Beispiel AG"));
    QCOMPARE(s->entwurfKnopf()->text(), QStringLiteral("Entwurf speichern"));

    s->entwurfKnopf()->click();
    // The store was empty before this save, so a number derived from the drafts still present
    // would be E-0001 again. E-0002 shows that used numbers are remembered.
    QCOMPARE(s->zustand().entwurfId, QStringLiteral("E-0002"));
    QCOMPARE(entwurfsspeicher().entwuerfe().size(), 1);
    QCOMPARE(entwurfsspeicher().entwuerfe().first().id, QStringLiteral("E-0002"));
}

void TestEntwurfAblauf::entwurfLoeschenMitTasten_data() {
    QTest::addColumn<QList<QKeyCombination>>("tasten");
    QTest::addColumn<bool>("geloescht");
    // Return and Escape both answer with "Abbrechen". Return does so even after Tab has moved the
    // focus, while the space bar presses the focused button and Alt+L is the shortcut of
    // "Löschen". Deleting thus takes a deliberate key.
    QTest::newRow("Return") << QList{QKeyCombination(Qt::Key_Return)} << false;
    QTest::newRow("Escape") << QList{QKeyCombination(Qt::Key_Escape)} << false;
    QTest::newRow("Tab, Return") << QList{QKeyCombination(Qt::Key_Tab),
                                          QKeyCombination(Qt::Key_Return)}
                                 << false;
    QTest::newRow("Tab, Leertaste")
        << QList{QKeyCombination(Qt::Key_Tab), QKeyCombination(Qt::Key_Space)} << true;
    QTest::newRow("Alt+L") << QList{QKeyCombination(Qt::AltModifier, Qt::Key_L)} << true;
}

void TestEntwurfAblauf::entwurfLoeschenMitTasten() {
    QFETCH(QList<QKeyCombination>, tasten);
    QFETCH(bool, geloescht);
    erstellen_ui::EditorZustand a;
    a.kName = QStringLiteral("Erster Kunde");
    erstellen_ui::speichereEntwurf(a);
    ErstellenSeite* s = seite();
    // Results are carried out of the callback and compared after the click. A failing QCOMPARE
    // inside it would leave only the callback, with the dialog still open and click() waiting.
    QString befund;
    QString frage;
    testhilfe::Dialogfahrer fahrer;
    // The callback captures these locals by reference, so they are declared before the driver and
    // outlive it. It reads the dialog before typing, since the keys close it.
    fahrer.wennDialog([&](QWidget* dialog) {
        befund = testhilfe::pruefeSichereAntwort(dialog, QStringLiteral("Abbrechen"));
        // If the label is missing, frage stays empty and the comparison with the full sentence
        // below fails, so nothing is skipped silently.
        if (auto* l = dialog->findChild<QLabel*>(QStringLiteral("frage"))) frage = l->text();
        testhilfe::tippe(dialog, tasten);
    });
    s->entwuerfeKarte()->reihen().first().loeschen->click();
    QVERIFY(fahrer.erledigt());
    // An empty finding means the check of "Abbrechen" as the safe answer had nothing to report;
    // otherwise the text appears in the failure.
    QCOMPARE(befund, QString());
    QCOMPARE(frage, QStringLiteral(
                        "Der Entwurf „Rechnung · Erster Kunde\" (E-0001) verschwindet endgültig."));
    QCOMPARE(entwurfsspeicher().entwuerfe().isEmpty(), geloescht);
}

void TestEntwurfAblauf::kundeNichtMehrImStamm() {
    entwuerfe::Entwurfsangaben angaben;
    angaben.titel = QStringLiteral("Rechnung · Weg GmbH");
    // Written straight to the store because the draft must name a customer number that the fresh
    // environment does not have. The name and town stand beside it as plain text, and these are
    // what the form can still show.
    angaben.daten = speicher::Json::parse(
        R"({"kdNummer":"KD-0007","kName":"Weg GmbH","kOrt":"Bonn","positionen":[]})");
    QVERIFY(entwurfsspeicher().speichern(angaben).ok());

    ErstellenSeite* s = seite();
    s->entwuerfeKarte()->reihen().first().laden->click();
    QCOMPARE(testhilfe::sichtbareMeldung(s),
             QStringLiteral("Kunde KD-0007 ist nicht mehr im Stamm — bitte neu wählen."));
    // The number is not resolved to a customer, yet the typed fields are visible and filled, so
    // the user can go on without entering them again.
    QVERIFY(!s->zustand().kunde);
    QVERIFY(feld(s, QStringLiteral("kName"))->isVisible());
    QCOMPARE(feld(s, QStringLiteral("kName"))->text(), QStringLiteral("Weg GmbH"));
    QCOMPARE(feld(s, QStringLiteral("kOrt"))->text(), QStringLiteral("Bonn"));
    // No lines in the draft: one fresh line.
    QCOMPARE(s->positionenKarte()->zeilen().size(), 1);
    QCOMPARE(s->zustand().positionen().first()->menge, QStringLiteral("1"));
}

void TestEntwurfAblauf::kartenTasteGesperrtWaehrendBeschaeftigt() {
    erstellen_ui::EditorZustand a;
    a.kName = QStringLiteral("Erster Kunde");
    erstellen_ui::speichereEntwurf(a);
    speichereVollesProfil();
    // Monthly from 1 March, so on 15 March one period is due and the card has a row with an issue
    // button to lock.
    QVERIFY(erstellen_ui::appDauerrechnungen()
                .geoeffnet
                ->anlegen(dauerrechnung::Intervall::monatlich, QDate(2026, 3, 1),
                          QStringLiteral("Abo"), vollstaendigerEntwurf())
                .ok());

    ErstellenSeite* s = seite();
    const auto& zeile = s->entwuerfeKarte()->reihen().first();
    QPushButton* ausstellen = s->dauerKarte()->reihen().first().ausstellen;
    // Checked before locking as well; otherwise buttons that were disabled from the start would
    // make the next loop pass for nothing.
    for (QWidget* w : QList<QWidget*>{zeile.laden, zeile.loeschen, ausstellen})
        QVERIFY(w->isEnabled());
    // Sets the busy state by hand, as issuing finishes within one click and leaves no moment to
    // look at the locked cards.
    s->setzeBeschaeftigt(true);
    for (QWidget* w : QList<QWidget*>{zeile.laden, zeile.loeschen, ausstellen})
        QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
    s->setzeBeschaeftigt(false);
    QVERIFY(zeile.laden->isEnabled());
}

// ---- Offers -------------------------------------------------------------------------------

void TestEntwurfAblauf::angebotGueltigDreissigTage() {
    // Late in the year so that the 30 days cross into the next: 28 days lead from 3 December to 31
    // December, two more to 2 January 2027. The offer number still carries 2026, the year in which
    // it was made.
    welt_->uhr->stelle(QDateTime(QDate(2026, 12, 3), QTime(9, 30)));
    speichereVollesProfil();
    ErstellenSeite* s = seite();
    s->findChild<QPushButton*>(QStringLiteral("art_angebot"))->click();
    QCOMPARE(s->hauptknopf()->text(), QStringLiteral("Angebot speichern"));
    QTest::keyClicks(feld(s, QStringLiteral("kName")), QStringLiteral("Beispiel AG"));
    erstellen_ui::PositionsZeile* z = s->positionenKarte()->zeilen().first();
    QTest::keyClicks(z->bezeichnung()->bereich(), QStringLiteral("Fassade"));
    QTest::keyClicks(z->preis()->zeile(), QStringLiteral("1000"));

    s->hauptknopf()->click();
    QCOMPARE(testhilfe::sichtbareMeldung(s),
             QStringLiteral("Angebot AN-2026-0001 gespeichert — gültig bis 2.1.2027. Noch keine "
                            "Rechnung."));
    // A reference to the open book, not a copy, so the second offer further down shows up in it
    // without fetching it again.
    const angebote::Angebotsbuch& buch = *erstellen_ui::appAngebote().geoeffnet;
    QCOMPARE(buch.angebote().size(), 1);
    QCOMPARE(buch.angebote().first().kunde, QStringLiteral("Beispiel AG"));
    QCOMPARE(buch.angebote().first().gueltigBis, QDate(2027, 1, 2));
    // The form stays, and no invoice number was drawn.
    QCOMPARE(feld(s, QStringLiteral("kName"))->text(), QStringLiteral("Beispiel AG"));
    QVERIFY(!s->zustand().beschaeftigt);
    QVERIFY(s->hauptknopf()->isEnabled());
    QVERIFY(!s->zustand().ergebnis);
    const ablage::Ablage& archiv = *erstellen_ui::appAblage().geoeffnet;
    QVERIFY(archiv.rechnungen().isEmpty());
    QVERIFY(archiv.nummernkreis().stand().isEmpty());

    // A second press makes the next offer.
    s->hauptknopf()->click();
    // The form is not tied to the saved offer, unlike a draft: the same content pressed twice
    // gives two records with consecutive numbers.
    QCOMPARE(buch.angebote().size(), 2);
    QCOMPARE(buch.angebote().last().nummer, QStringLiteral("AN-2026-0002"));
}

void TestEntwurfAblauf::unvollstaendigesAngebot() {
    ErstellenSeite* s = seite();  // no seller profile
    s->findChild<QPushButton*>(QStringLiteral("art_angebot"))->click();
    QTest::keyClicks(feld(s, QStringLiteral("kName")), QStringLiteral("Beispiel AG"));
    s->hauptknopf()->click();
    // One message covers all three conditions. Here the company data and a complete line are
    // missing, and the customer name alone does not get the offer stored.
    QCOMPARE(testhilfe::sichtbareMeldung(s),
             QStringLiteral("Bitte Firmendaten, Kundenname und mindestens eine vollständige "
                            "Position ausfüllen."));
    QVERIFY(erstellen_ui::appAngebote().geoeffnet->angebote().isEmpty());
}

// ---- Due recurring invoices ------------------------------------------------------------------

void TestEntwurfAblauf::dauerrechnungProPeriodeEinKlick() {
    speichereVollesProfil();
    // Started on 15 February, so on 15 March two periods are due.
    QVERIFY(erstellen_ui::appDauerrechnungen()
                .geoeffnet
                ->anlegen(dauerrechnung::Intervall::monatlich, QDate(2026, 2, 15),
                          QStringLiteral("Abo Kunde GmbH · monatlich"), vollstaendigerEntwurf())
                .ok());
    ErstellenSeite* s = seite();
    erstellen_ui::DauerKarte* karte = s->dauerKarte();
    QVERIFY(karte->isVisible());
    // Two periods are due, but a template takes one row, which shows the oldest open period. The
    // later one moves up once this one is issued.
    QCOMPARE(karte->reihen().size(), 1);
    QCOMPARE(karte->reihen().first().periode->text(), QStringLiteral("Periode ab 15.2.2026"));

    karte->reihen().first().ausstellen->click();
    const ablage::Ablage& archiv = *erstellen_ui::appAblage().geoeffnet;
    // Read directly after the click: issuing, filing and checking are finished when click()
    // returns.
    QCOMPARE(archiv.rechnungen().size(), 1);
    const ablage::AbgelegteRechnung& r = archiv.rechnungen().first();
    QCOMPARE(r.nummer, QStringLiteral("RE-2026-0001"));
    // The invoice is dated on the day of issue, 15 March, not on the start of its period, 15
    // February.
    QCOMPARE(r.datum, QDate(2026, 3, 15));
    QCOMPARE(r.kunde, QStringLiteral("Abo Kunde GmbH"));
    QVERIFY(!s->zustand().beschaeftigt);
    // The success view of the issued period, with the result of its own check.
    QVERIFY(s->erfolgAnsicht()->isVisible());
    QVERIFY(!s->rollbereich()->isVisible());
    QCOMPARE(s->zustand().ergebnis->name, QStringLiteral("dauer.xml"));
    QCOMPARE(s->zustand().ergebnis->rechnung->nummer, QStringLiteral("RE-2026-0001"));
    QCOMPARE(s->zustand().ausgestellt->nummer, QStringLiteral("RE-2026-0001"));
    QCOMPARE(s->zustand().ausgestellt->kaeufer.name, QStringLiteral("Abo Kunde GmbH"));
    QCOMPARE(s->erfolgAnsicht()->findChild<QLabel*>(QStringLiteral("bannerNummer"))->text(),
             QStringLiteral("RE-2026-0001"));
    QCOMPARE(s->erfolgAnsicht()->banner()->property("ampel").toString(), QStringLiteral("gruen"));
    QVERIFY(s->erfolgAnsicht()->sichernKnopf());

    // Back in the form the next period is listed, and a press issues exactly that one.
    s->erfolgAnsicht()->naechsteKnopf()->click();
    QVERIFY(s->rollbereich()->isVisible());
    QCOMPARE(karte->reihen().size(), 1);
    QCOMPARE(karte->reihen().first().periode->text(), QStringLiteral("Periode ab 15.3.2026"));
    karte->reihen().first().ausstellen->click();
    QCOMPARE(archiv.rechnungen().size(), 2);
    QCOMPARE(s->zustand().ausgestellt->nummer, QStringLiteral("RE-2026-0002"));
    // The next period would start on 15 April, after the clock's 15 March, so nothing is due any
    // more.
    QVERIFY(karte->reihen().isEmpty());
    // The success view is open again and hides the form, so isVisible() would be false in any
    // case. isVisibleTo() asks whether the card itself is hidden below the page.
    QVERIFY(!karte->isVisibleTo(s));
}

void TestEntwurfAblauf::unlesbareDauerrechnungStelltNichtsAus() {
    // A template whose blueprint lacks what an invoice needs, as a damaged file holds it.
    dauerrechnung::Dauerrechnung d;
    // Title, customer and start are set so that the template can be listed and is due; the invoice
    // inside is left at its default.
    d.id = QStringLiteral("DA-0001");
    d.titel = QStringLiteral("Kaputt · monatlich");
    d.kundeName = QStringLiteral("Kaputt");
    d.start = QDate(2026, 3, 1);
    speicher::Json wurzel = speicher::Json::object();
    wurzel["stand"] = 1;
    wurzel["vorlagen"] = speicher::Json::array({d.toJson()});
    // The file is laid down before this test first touches the recurring invoices, so opening the
    // store reads it. Writing it later could miss a store already cached.
    QVERIFY(QDir().mkpath(welt_->datenordner() + QStringLiteral("/dauer")));
    QFile datei(welt_->datenordner() + QStringLiteral("/dauer/dauer.json"));
    QVERIFY(datei.open(QIODevice::WriteOnly));
    datei.write(speicher::kompakt(wurzel));
    // Closing flushes the data; the page reads the file right after this.
    datei.close();

    ErstellenSeite* s = seite();
    QTest::keyClicks(feld(s, QStringLiteral("kName")), QStringLiteral("Getippt"));
    QCOMPARE(s->dauerKarte()->reihen().size(), 1);
    s->dauerKarte()->reihen().first().ausstellen->click();
    // Compares the beginning alone, as the rest comes from the error met while reading the
    // template.
    QVERIFY2(testhilfe::sichtbareMeldung(s).startsWith(
                 QStringLiteral("Die Rechnung konnte nicht ausgestellt werden: ")),
             qPrintable(testhilfe::sichtbareMeldung(s)));
    QVERIFY(erstellen_ui::appAblage().geoeffnet->rechnungen().isEmpty());
    QVERIFY(!s->zustand().beschaeftigt);
    QVERIFY(!s->zustand().ergebnis);
    // The period stays due, and the form keeps what was typed.
    QCOMPARE(s->dauerKarte()->reihen().size(), 1);
    QCOMPARE(feld(s, QStringLiteral("kName"))->text(), QStringLiteral("Getippt"));
}

void TestEntwurfAblauf::dauerrechnungOhnePflichtangabenNenntWasFehlt() {
    // A template made before issuing asked for the seller's phone.
    speichereVollesProfil();
    modell::Rechnung alt = vollstaendigerEntwurf();
    // Removes the phone from the template's own seller data while the saved profile still has one.
    // The refusal below shows that the template is judged by what it holds and not completed from
    // the profile.
    alt.verkaeufer.telefon.reset();
    QVERIFY(erstellen_ui::appDauerrechnungen()
                .geoeffnet
                ->anlegen(dauerrechnung::Intervall::monatlich, QDate(2026, 3, 1),
                          QStringLiteral("Abo Kunde GmbH · monatlich"), alt)
                .ok());
    ErstellenSeite* s = seite();
    QCOMPARE(s->dauerKarte()->reihen().size(), 1);
    s->dauerKarte()->reihen().first().ausstellen->click();
    // The message names the missing detail and the way out, and says that no number was given. The
    // checks of the archive and the number range after it hold that statement to account.
    QCOMPARE(testhilfe::sichtbareMeldung(s),
             QStringLiteral("Die Rechnung konnte nicht ausgestellt werden: Der Dauerrechnung „Abo "
                            "Kunde GmbH · monatlich\" fehlen Angaben, die die E-Rechnung "
                            "verlangt: Telefonnummer der Firma. Es wurde keine Nummer vergeben. "
                            "Bitte die Rechnung unter „Erstellen\" mit diesen Angaben "
                            "ausstellen."));
    const ablage::Ablage& archiv = *erstellen_ui::appAblage().geoeffnet;
    QVERIFY(archiv.rechnungen().isEmpty());
    QVERIFY(archiv.nummernkreis().stand().isEmpty());
    QVERIFY(!s->zustand().ergebnis);
    // A refused period is not marked as done, so it stays on the card and can be tried again.
    QCOMPARE(s->dauerKarte()->reihen().size(), 1);
}

// ---- Assistive technology --------------------------------------------------------------------

void TestEntwurfAblauf::allesBenannt() {
    erstellen_ui::EditorZustand a;
    a.kName = QStringLiteral("Erster Kunde");
    erstellen_ui::speichereEntwurf(a);
    a.kName = QStringLiteral("Zweiter Kunde");
    // Saving wrote the draft's id into the state. Without this reset the next call would update
    // the first draft, and the card would show one row instead of two.
    a.entwurfId.reset();
    erstellen_ui::speichereEntwurf(a);
    speichereVollesProfil();
    QVERIFY(erstellen_ui::appDauerrechnungen()
                .geoeffnet
                ->anlegen(dauerrechnung::Intervall::monatlich, QDate(2026, 3, 1),
                          QStringLiteral("Abo"), vollstaendigerEntwurf())
                .ok());
    ErstellenSeite* s = seite();
    // Both cards must be on screen before the names are checked, so that the buttons in their rows
    // are part of what is examined.
    QVERIFY(s->dauerKarte()->isVisible());
    QVERIFY(s->entwuerfeKarte()->isVisible());
    // The list holds the controls found without a name, so a failure shows which ones they are.
    QCOMPARE(testhilfe::unbenannteBedienelemente(s), QStringList());
}

// The class with Q_OBJECT is defined in this source file, so its moc file has to be included after
// it; without that the program does not link.
KONTIVO_TEST_MAIN(TestEntwurfAblauf)
#include "test_entwurf_ablauf.moc"
