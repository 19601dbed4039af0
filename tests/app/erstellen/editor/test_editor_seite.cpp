/*
 * Drives the invoice editor page with key strokes and clicks and checks two sides of it: which
 * widgets show what, and what the form state behind zustand() holds. Tests fill the stores they
 * need first, then build the page with seite() or ungezeigteSeite(), and reach its controls
 * through the cards or by object name. Input typed into widgets reaches the state by itself, while
 * tests that write into zustand() call aktualisieren() so that the widgets catch up. The page
 * reads its customers on a worker thread, so the tests about that reading control when events run.
 * Window, notifier, data folder and the cached stores are set up afresh around each test and are
 * torn down in a fixed order.
 */
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QThreadPool>
#include <QToolButton>

#include "app/erstellen/daten/speicherregister.h"
#include "app/erstellen/editor/editor_seite.h"
#include "app/erstellen/editor/karten/anzahlungen_karte.h"
#include "app/erstellen/editor/karten/art_karte.h"
#include "app/erstellen/editor/karten/artikel_auswahl.h"
#include "app/erstellen/editor/karten/datum_zeile.h"
#include "app/erstellen/editor/karten/firma_karte.h"
#include "app/erstellen/editor/karten/kunde_karte.h"
#include "app/erstellen/editor/karten/leistung_karte.h"
#include "app/erstellen/editor/karten/positionen_karte.h"
#include "app/erstellen/editor/karten/positions_zeile.h"
#include "app/erstellen/editor/karten/summen_kasten.h"
#include "app/erstellen/editor/karten/zahlung_karte.h"
#include "app/gemeinsam/segmente.h"
#include "app/geruest/reitermelder.h"
#include "hilfe/arbeiterbremse.h"
#include "hilfe/barrierefreiheit.h"
#include "hilfe/dialogfahrer.h"
#include "hilfe/meldungsleser.h"
#include "hilfe/umgebung.h"
#include "testhilfe.h"

using erstellen_ui::ErstellenSeite;
using erstellen_ui::Rechnungsart;

// QTest keeps the values of data columns by meta type, so the enum has to be known there before
// addColumn and QFETCH can carry it. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Rechnungsart)

namespace {

// Stores a seller profile that the page finds when it loads, so it has to run before seite(). A
// failing QCOMPARE leaves only this helper: the failure is recorded, but the calling test goes on.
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

// A customer store in the data folder, written past the registry.
void legeStammAn(const QString& datenordner, const QStringList& namen) {
    // Opening the folder directly leaves the registry's cache without a customer store. The tests
    // about background reading need that, since a page that found the store cached would have
    // nothing left to load.
    const auto o = kunden::Kundenstamm::oeffnen(datenordner + QStringLiteral("/stamm"));
    // Fatal on purpose: without the prepared customers the checks that follow would mean nothing,
    // and a plain helper has no other way to stop its caller.
    if (!o.ok()) qFatal("customer store: %s", qPrintable(o.fehler));
    for (const QString& name : namen) {
        kunden::Kundenangaben a;
        a.name = name;
        if (!o.geoeffnet->anlegen(a).ok()) qFatal("anlegen");
    }
}

// Searches the whole tree below the given widget by object name and type, hidden widgets included,
// which lets tests hold on to fields before they appear. A missing field aborts the program, so
// callers chain on the result without a null check. The type defaults to QLineEdit; combo boxes
// and labels have to be asked for explicitly, because a name with the wrong type counts as not
// found.
template <class T = QLineEdit>
T* feld(QWidget* wurzel, const QString& name) {
    T* w = wurzel->findChild<T*>(name);
    if (!w) qFatal("no field %s", qPrintable(name));
    return w;
}

}  // namespace

// QTest calls the private slots as tests, except init(), cleanup() and the slots ending in _data.
// The latter supply rows for the test of the same name, and init() and cleanup() run around every
// single row, so no row sees the page or the stores of the one before.
class TestEditorSeite : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    // Loads at the first visit.
    void firmaEingeklapptBeiVollemProfil();
    void firmaAufgeklapptOhneProfil();

    // Visibility follows the form.
    void steuerfallSchaltetSchalterUndWaehrung();
    void spracheZeigtZweisprachig();
    void artZeigtFelderUndKarten_data();
    void artZeigtFelderUndKarten();
    void hauptknopfJeArt_data();
    void hauptknopfJeArt();

    // Typing.
    void summenFolgenJedemTastendruck();
    void ganzesWortBehaeltFokusUndFeld();
    void langeBezeichnungZeigtNotiz();

    // Buttons.
    void beschaeftigtSperrtGenauDieAktionen();

    // Cards that read stores.
    void anzahlungenEinesKunden();

    // Line rows.
    void zeileEinOderZweireihig_data();
    void zeileEinOderZweireihig();
    void zeilenHinzufuegenUndEntfernen();
    void fremdeEinheitBleibtErhalten();

    // Date rows.
    void datumsauswahlImBereich();
    void zeitraumVerkehrtIstRot();

    // Article picker.
    void artikelFuelltSeineZeile();
    void artikelFuerEntfernteZeileAendertNichts();
    void alsVorlageMeldungen();

    // What issuing requires.
    void pflichtfelderTragenStern_data();
    void pflichtfelderTragenStern();
    void gewaehlterKundeZeigtGenauSeineLuecken();
    void landAusDerListe();
    void gewaehlterKundeBerichtigtLandUndUstId();
    void kundenKommenVomArbeiterVollstaendig();
    void ruecksicherungWaehrendDesKundenlesens();
    void seiteWegWaehrendDesKundenlesens();

    // Assistive technology.
    void jedesBedienelementHatEinenNamen();
    void tabFolgtDerLeserichtung_data();
    void tabFolgtDerLeserichtung();

private:
    // Holds the data folder and the fixed clock. It is created first and dropped last, because the
    // stores and the page work inside it.
    std::unique_ptr<testhilfe::Testumgebung> welt_;
    // The page takes this by reference and does not own it, so it has to outlive fenster_.
    std::unique_ptr<geruest::Reitermelder> melder_;
    // Parent of the page and therefore its owner. Resetting it deletes the page together with its
    // cards, and page pointers handed out earlier dangle from then on.
    std::unique_ptr<QWidget> fenster_;

    ErstellenSeite* seite(int breite = 720);
    // The page in its window, not yet shown, so no event has run.
    ErstellenSeite* ungezeigteSeite();
    void fuelleBisEntwurf(ErstellenSeite* s);
};

// The clock stands at 15 March 2026, 10:00. Expected values depend on it, such as the invoice
// numbers beginning with RE-2026 and the day the calendar starts on. The cache is dropped once the
// new environment exists, so the next access opens stores from the new folder and not those of the
// previous test.
void TestEditorSeite::init() {
    welt_ = std::make_unique<testhilfe::Testumgebung>(QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
    erstellen_ui::verwirfZwischenspeicher();
    melder_ = std::make_unique<geruest::Reitermelder>();
}

// Takes things down against the order in which they depend on each other: first the page, which
// still refers to the notifier, then the notifier, then the cached stores, and the data folder
// last.
void TestEditorSeite::cleanup() {
    fenster_.reset();
    melder_.reset();
    erstellen_ui::verwirfZwischenspeicher();
    welt_.reset();
}

// Builds the page and waits until its window is on screen. The wait matters for the many
// isVisible() checks, which are true only while every ancestor is shown as well. It also lets
// events run, so work queued during construction may already have finished on return. A second
// call replaces the window and deletes the earlier page.
ErstellenSeite* TestEditorSeite::seite(int breite) {
    fenster_ = std::make_unique<QWidget>();
    auto* s = new ErstellenSeite(*melder_, fenster_.get());
    auto* layout = new QVBoxLayout(fenster_.get());
    // Without margins the page can take the full width asked for, which the tests with a given
    // width count on.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(s);
    fenster_->resize(breite, 900);
    fenster_->show();
    if (!QTest::qWaitForWindowExposed(fenster_.get())) qWarning("window not exposed");
    return s;
}

// Same construction as seite(), but without show() and without waiting. A result the worker has
// already produced stays undelivered until the caller lets events run, so the loading state can be
// checked with no race.
ErstellenSeite* TestEditorSeite::ungezeigteSeite() {
    fenster_ = std::make_unique<QWidget>();
    auto* s = new ErstellenSeite(*melder_, fenster_.get());
    auto* layout = new QVBoxLayout(fenster_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(s);
    fenster_->resize(720, 900);
    return s;
}

// Types a buyer name and a description for the first line and leaves the price empty. That is one
// step short of totals: a caller that wants them has to type a price too. A new form already has
// one line, so first() is valid here.
void TestEditorSeite::fuelleBisEntwurf(ErstellenSeite* s) {
    QTest::keyClicks(feld(s, QStringLiteral("kName")), QStringLiteral("Beispiel AG"));
    erstellen_ui::PositionsZeile* z = s->positionenKarte()->zeilen().first();
    QTest::keyClicks(z->bezeichnung()->bereich(), QStringLiteral("Beratung"));
}

// ---- First visit -----------------------------------------------------------------------

void TestEditorSeite::firmaEingeklapptBeiVollemProfil() {
    // The profile has to be in the store before the page exists, because the company card decides
    // at the first load whether it starts collapsed.
    speichereVollesProfil();
    ErstellenSeite* s = seite();
    QVERIFY(s->firmaKarte()->eingeklappt());
    QCOMPARE(s->firmaKarte()->zusammenfassung(), QStringLiteral("Malerei Özdemir"));
    QVERIFY(!feld(s, QStringLiteral("vName"))->isVisible());
    // Expanding keeps it open, also after further typing.
    s->firmaKarte()->zeile()->click();
    QVERIFY(!s->firmaKarte()->eingeklappt());
    // Typing in another card refreshes the whole page. If the refresh decided anew from the stored
    // profile, the card the user has just opened would fold up again.
    QTest::keyClicks(feld(s, QStringLiteral("kName")), QStringLiteral("X"));
    QVERIFY(!s->firmaKarte()->eingeklappt());
    QCOMPARE(feld(s, QStringLiteral("vName"))->text(), QStringLiteral("Malerei Özdemir"));
}

void TestEditorSeite::firmaAufgeklapptOhneProfil() {
    ErstellenSeite* s = seite();
    QVERIFY(!s->firmaKarte()->eingeklappt());
    QVERIFY(feld(s, QStringLiteral("vName"))->isVisible());
    QVERIFY(!s->summen()->isVisible());  // a new form shows no totals
}

// ---- Visibility ------------------------------------------------------------------------

void TestEditorSeite::steuerfallSchaltetSchalterUndWaehrung() {
    speichereVollesProfil();
    ErstellenSeite* s = seite();
    fuelleBisEntwurf(s);
    // A price completes the form, so the totals have lines whose currency can be read further
    // down.
    QTest::keyClicks(s->positionenKarte()->zeilen().first()->preis()->zeile(),
                     QStringLiteral("100"));
    s->firmaKarte()->zeile()->click();  // the stored profile shows the card collapsed
    erstellen_ui::ArtKarte* art = s->artKarte();
    QCheckBox* klein = s->firmaKarte()->kleinunternehmer();
    // isVisibleTo(s) asks only whether something between the widget and the page hides it. The
    // result does not depend on the state of the window itself.
    QVERIFY(klein->isVisibleTo(s));
    QVERIFY(!art->waehrung()->isVisibleTo(s));
    klein->click();
    QVERIFY(s->zustand().kleinunternehmer);
    QVERIFY(art->waehrung()->isVisibleTo(s));
    // The item is looked up by its stored code and not by its text. An unknown code would give
    // index -1 and clear the selection, which the check of the totals would then reveal.
    art->waehrung()->setCurrentIndex(art->waehrung()->findData(QStringLiteral("USD")));
    QVERIFY(s->summen()->zeilen().last().endsWith(QStringLiteral(" USD")));
    // Small business: no VAT drop-down on the lines.
    QVERIFY(!s->positionenKarte()->zeilen().first()->satz()->isVisibleTo(s));

    // Leaving the domestic case hides the small business switch and has to clear its flag as well,
    // or a setting nobody can see would keep suppressing VAT. The currency box stays, now because
    // of the tax case, and the VAT drop-down on the lines returns.
    art->steuerfall()->knopf(1)->click();  // EU (RC)
    QCOMPARE(s->zustand().steuerfall, modell::Steuerfall::euRc);
    QVERIFY(!klein->isVisibleTo(s));
    QVERIFY(!s->zustand().kleinunternehmer);
    QVERIFY(art->waehrung()->isVisibleTo(s));
    QVERIFY(s->positionenKarte()->zeilen().first()->satz()->isVisibleTo(s));

    art->steuerfall()->knopf(2)->click();  // Drittland without a tax number
    QVERIFY(s->zustand().zeigtDrittlandSteuernummerHinweis());

    art->steuerfall()->knopf(0)->click();  // back to Inland
    QVERIFY(klein->isVisibleTo(s));
    QVERIFY(!klein->isChecked());
    QVERIFY(!art->waehrung()->isVisibleTo(s));
    // USD was chosen earlier and its box is hidden now, so the totals have to be back in EUR and
    // not keep a choice the user can no longer see or change.
    QVERIFY(s->summen()->zeilen().last().endsWith(QStringLiteral(" EUR")));
}

// The bilingual option belongs to a foreign language. Going back to German has to hide the switch,
// clear the flag in the state and untick the box; checking all three catches a box that would come
// back ticked while the state says otherwise.
void TestEditorSeite::spracheZeigtZweisprachig() {
    ErstellenSeite* s = seite();
    erstellen_ui::ArtKarte* art = s->artKarte();
    QVERIFY(!art->zweisprachig()->isVisibleTo(s));
    art->sprache()->setCurrentIndex(art->sprache()->findText(QStringLiteral("English")));
    QCOMPARE(s->zustand().sprache, QStringLiteral("en"));
    QVERIFY(art->zweisprachig()->isVisibleTo(s));
    art->zweisprachig()->click();
    QVERIFY(s->zustand().zweisprachig);
    art->sprache()->setCurrentIndex(art->sprache()->findText(QStringLiteral("Deutsch")));
    QVERIFY(!art->zweisprachig()->isVisibleTo(s));
    QVERIFY(!s->zustand().zweisprachig);
    QVERIFY(!art->zweisprachig()->isChecked());
}

// Each row names a kind of document and says which of three optional parts it shows: the reference
// to the corrected invoice, the recurring option and the card with down payments. Quotes and down
// payment invoices show none of them.
void TestEditorSeite::artZeigtFelderUndKarten_data() {
    QTest::addColumn<Rechnungsart>("art");
    QTest::addColumn<bool>("gsReferenz");
    QTest::addColumn<bool>("wiederkehrend");
    QTest::addColumn<bool>("anzahlungen");

    QTest::newRow("Rechnung") << Rechnungsart::standard << false << true << false;
    QTest::newRow("Angebot") << Rechnungsart::angebot << false << false << false;
    QTest::newRow("Anzahlung") << Rechnungsart::anzahlung << false << false << false;
    QTest::newRow("Schlussrechnung") << Rechnungsart::schluss << false << false << true;
    QTest::newRow("Gutschrift") << Rechnungsart::gutschrift << true << false << false;
}

// Every row passes through the credit note first, since only there is the reference field on
// screen to be typed into. In the credit note row the same chip is then clicked twice, which has
// to leave it selected and not toggle it off.
void TestEditorSeite::artZeigtFelderUndKarten() {
    QFETCH(Rechnungsart, art);
    ErstellenSeite* s = seite();
    QLineEdit* gs = feld(s, QStringLiteral("gsReferenz"));
    // Typed while shown, the corrected number stays when another kind hides it.
    s->artKarte()->chip(Rechnungsart::gutschrift)->click();
    QTest::keyClicks(gs, QStringLiteral("RE-1"));
    s->artKarte()->chip(art)->click();
    QCOMPARE(s->zustand().art, art);
    QVERIFY(s->artKarte()->chip(art)->isChecked());
    QTEST(gs->isVisibleTo(s), "gsReferenz");
    QTEST(s->zahlungKarte()->wiederkehrend()->isVisibleTo(s), "wiederkehrend");
    QTEST(s->anzahlungenKarte()->isVisibleTo(s), "anzahlungen");
    QCOMPARE(s->zustand().gsReferenz, QStringLiteral("RE-1"));
    QCOMPARE(gs->text(), QStringLiteral("RE-1"));
}

void TestEditorSeite::hauptknopfJeArt_data() {
    QTest::addColumn<Rechnungsart>("art");
    QTest::addColumn<QString>("text");
    // The rows come from the application's own list of kinds, so a newly added kind is tested at
    // once. It is expected to read like an invoice unless the condition below is extended for it.
    for (Rechnungsart a : erstellen_ui::alleRechnungsarten)
        QTest::newRow(qPrintable(erstellen_ui::name(a)))
            << a
            << (a == Rechnungsart::angebot ? QStringLiteral("Angebot speichern")
                                           : QStringLiteral("Rechnung ausstellen"));
}

void TestEditorSeite::hauptknopfJeArt() {
    QFETCH(Rechnungsart, art);
    ErstellenSeite* s = seite();
    s->artKarte()->chip(art)->click();
    QTEST(s->hauptknopf()->text(), "text");
    QCOMPARE(s->entwurfKnopf()->text(), QStringLiteral("Entwurf speichern"));
    // A draft id in the state means the form already belongs to a stored draft, so the button
    // offers to update it. Setting the id by hand spares the test a real save, and aktualisieren()
    // then has to bring the caption in line.
    s->zustand().entwurfId = QStringLiteral("E-0001");
    s->aktualisieren();
    QCOMPARE(s->entwurfKnopf()->text(), QStringLiteral("Entwurf aktualisieren"));
}

// ---- Typing ----------------------------------------------------------------------------

void TestEditorSeite::summenFolgenJedemTastendruck() {
    speichereVollesProfil();
    ErstellenSeite* s = seite();
    fuelleBisEntwurf(s);
    QVERIFY(!s->summen()->isVisible());  // no price yet
    QLineEdit* preis = s->positionenKarte()->zeilen().first()->preis()->zeile();
    QTest::keyClicks(preis, QStringLiteral("1"));
    QVERIFY(s->summen()->isVisible());
    QCOMPARE(s->summen()->zeilen(),
             (QStringList{"Netto|1,00 EUR", "USt 19,00 %|0,19 EUR", "Gesamtbetrag|1,19 EUR"}));
    // The keys are appended, so the field now reads 100,5. VAT on 100,50 is 19,095, rounded to
    // 19,10, which makes the total 119,60.
    QTest::keyClicks(preis, QStringLiteral("00,5"));
    QCOMPARE(s->summen()->zeilen().last(), QStringLiteral("Gesamtbetrag|119,60 EUR"));

    // A second line at 7 % adds its group.
    s->positionenKarte()->hinzufuegen()->click();
    erstellen_ui::PositionsZeile* zwei = s->positionenKarte()->zeilen().last();
    QTest::keyClicks(zwei->bezeichnung()->bereich(), QStringLiteral("Buch"));
    QTest::keyClicks(zwei->preis()->zeile(), QStringLiteral("10"));
    // Rates are kept in hundredths of a percent, so 700 is 7 %. The new line adds 10,00 net and
    // 0,70 VAT: 100,50 + 10,00 = 110,50 net, and 110,50 + 19,10 + 0,70 = 130,30 in total. VAT is
    // listed per rate.
    zwei->satz()->setCurrentIndex(zwei->satz()->findData(700));
    QCOMPARE(s->summen()->zeilen(),
             (QStringList{"Netto|110,50 EUR", "USt 19,00 %|19,10 EUR", "USt 7,00 %|0,70 EUR",
                          "Gesamtbetrag|130,30 EUR"}));

    // Deleting the buyer name takes the totals away again.
    QLineEdit* name = feld(s, QStringLiteral("kName"));
    name->selectAll();
    // Line and price are still there, yet the totals go: they show only while the form as a whole
    // is complete enough, and the buyer name is part of that.
    QTest::keyClick(name, Qt::Key_Delete);
    QVERIFY(!s->summen()->isVisible());
}

// Each key stroke refreshes the page, and this test holds that the refresh leaves the field being
// typed in alone: same widget, same focus, same cursor. A refresh that re-created the field or set
// its text again would lose keys or move the cursor.
void TestEditorSeite::ganzesWortBehaeltFokusUndFeld() {
    ErstellenSeite* s = seite();
    QLineEdit* name = feld(s, QStringLiteral("kName"));
    name->setFocus();
    // Focus is granted by the window system through events, so it may arrive a little later and is
    // polled for.
    QTRY_VERIFY(name->hasFocus());
    QTest::keyClicks(name, QStringLiteral("Maier Bau"));
    QCOMPARE(name->text(), QStringLiteral("Maier Bau"));
    QCOMPARE(s->zustand().kName, QStringLiteral("Maier Bau"));
    QVERIFY(name->hasFocus());
    QCOMPARE(name->cursorPosition(), 9);
    QCOMPARE(feld(s, QStringLiteral("kName")), name);  // the same widget, never re-made

    // Typing in the middle keeps the cursor where it is.
    name->setCursorPosition(5);
    // Three keys after position 5 have to end at position 8. Setting the text again after the
    // first key would send the cursor to the end, and the word would come out as "Maier& BauCo".
    QTest::keyClicks(name, QStringLiteral("&Co"));
    QCOMPARE(name->text(), QStringLiteral("Maier&Co Bau"));
    QCOMPARE(name->cursorPosition(), 8);
}

// Tests both sides of the limit: 120 characters pass without a note, and the 121st brings it up
// with the current count in its text. The note is a remark only; the typed text is not cut.
void TestEditorSeite::langeBezeichnungZeigtNotiz() {
    ErstellenSeite* s = seite();
    erstellen_ui::PositionsZeile* z = s->positionenKarte()->zeilen().first();
    QTest::keyClicks(z->bezeichnung()->bereich(), QString(120, QLatin1Char('a')));
    QVERIFY(!z->bezeichnung()->notiz()->isVisible());
    QTest::keyClicks(z->bezeichnung()->bereich(), QStringLiteral("b"));
    QVERIFY(z->bezeichnung()->notiz()->isVisible());
    QCOMPARE(z->bezeichnung()->notiz()->text(),
             QStringLiteral("121 Zeichen — sehr lang für eine Artikelbezeichnung"));
}

// ---- Buttons ---------------------------------------------------------------------------

void TestEditorSeite::beschaeftigtSperrtGenauDieAktionen() {
    ErstellenSeite* s = seite();
    QList<QWidget*> gesperrt{s->vorschauKnopf(), s->entwurfKnopf(), s->hauptknopf(),
                             s->firmaKarte()->designAendern(),
                             s->positionenKarte()->zeilen().first()->artikelKnopf()};
    for (QWidget* w : gesperrt) QVERIFY(w->isEnabled());
    s->setzeBeschaeftigt(true);
    for (QWidget* w : gesperrt) QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
    // Everything else stays usable: logo, fields, adding and removing lines.
    QVERIFY(s->firmaKarte()->logoWaehlen()->isEnabled());
    QVERIFY(feld(s, QStringLiteral("kName"))->isEnabled());
    QVERIFY(s->positionenKarte()->hinzufuegen()->isEnabled());
    // A line added while busy did not exist when the lock was set. Its article button still has to
    // start out locked, so the busy state has to be applied to new rows as well as to present
    // ones.
    s->positionenKarte()->hinzufuegen()->click();
    QVERIFY(!s->positionenKarte()->zeilen().last()->artikelKnopf()->isEnabled());
    QVERIFY(s->positionenKarte()->zeilen().last()->entfernenKnopf()->isEnabled());
    s->setzeBeschaeftigt(false);
    for (QWidget* w : gesperrt) QVERIFY(w->isEnabled());
}

// ---- Stores ----------------------------------------------------------------------------

void TestEditorSeite::anzahlungenEinesKunden() {
    speichereVollesProfil();
    // This goes through the registry and not through legeStammAn(), so the page later works with
    // the same open store that the test fills.
    const kunden::Kundenstamm::Oeffnung stamm = erstellen_ui::appKundenstamm();
    QVERIFY(stamm.ok());
    // Customers with what issuing requires of a buyer.
    QVERIFY(stamm.geoeffnet
                ->anlegen({.name = QStringLiteral("Erster Kunde"),
                           .plz = QStringLiteral("10115"),
                           .ort = QStringLiteral("Berlin"),
                           .email = QStringLiteral("a@erster.example")})
                .ok());
    const kunden::Kunde kunde = stamm.geoeffnet
                                    ->anlegen({.name = QStringLiteral("Bau GmbH"),
                                               .plz = QStringLiteral("50667"),
                                               .ort = QStringLiteral("Köln"),
                                               .email = QStringLiteral("b@bau.example")})
                                    .kunde;

    // Two down payments issued to that customer, one to the other.
    {
        // A form state without any page is enough to produce invoices. ladeErstbesuch() brings in
        // the stored seller, which is why the profile was saved at the start.
        erstellen_ui::EditorZustand z;
        z.ladeErstbesuch();
        z.art = Rechnungsart::anzahlung;
        z.positionen().first()->bezeichnung = QStringLiteral("Abschlag");
        const ablage::Ablage::Oeffnung o = erstellen_ui::appAblage();
        QVERIFY(o.ok());
        // The order is deliberate: Bau GmbH gets the first and the third invoice, the other
        // customer the second. In the list below the numbers 0001 and 0003 therefore appear with a
        // gap, which shows that it is filtered by customer.
        for (const auto& [k, preis] :
             {std::pair{kunde, QStringLiteral("1000")},
              std::pair{stamm.geoeffnet->kunden().first(), QStringLiteral("5")},
              std::pair{kunde, QStringLiteral("500")}}) {
            z.waehleKunde(k);
            z.positionen().first()->preis = preis;
            // One state serves all three invoices, with only buyer and price changing. entwurf()
            // returns no value for an incomplete form, so the result is checked before it is used.
            std::optional<modell::Rechnung> r = z.entwurf();
            QVERIFY(r);
            QVERIFY(o.geoeffnet->ausstellenUndAblegen(*r).ok());
        }
    }

    ErstellenSeite* s = seite();
    s->artKarte()->chip(Rechnungsart::schluss)->click();
    erstellen_ui::AnzahlungenKarte* karte = s->anzahlungenKarte();
    QVERIFY(karte->isVisible());
    QVERIFY(karte->leerText()->isVisible());
    QCOMPARE(karte->leerText()->text(),
             QStringLiteral("Bestandskunden wählen, um offene Anzahlungen zu sehen."));

    QComboBox* auswahl = s->kundeKarte()->bestandskunde();
    QVERIFY(auswahl->isVisible());
    QCOMPARE(auswahl->itemText(0), QStringLiteral("— Neuer Kunde —"));
    QCOMPARE(auswahl->itemText(2), QStringLiteral("KD-0002 · Bau GmbH"));
    // Entry 0 stands for a new customer, so stored customers are shifted by one and entry 2 is the
    // second one. Choosing it replaces the typed buyer, and the name field disappears.
    auswahl->setCurrentIndex(2);
    QCOMPARE(s->zustand().kunde->name, QStringLiteral("Bau GmbH"));
    QVERIFY(!feld(s, QStringLiteral("kName"))->isVisible());

    const QList<QCheckBox*> boxen = karte->kaestchen();
    QCOMPARE(boxen.size(), 2);
    // The amounts follow from the net prices above at 19 %: 1000 gives 190 VAT and 1190 gross, 500
    // gives 95 and 595.
    QCOMPARE(boxen[0]->text(), QStringLiteral("RE-2026-0001 · 1.190,00 € brutto (USt 190,00 €)"));
    QCOMPARE(boxen[1]->text(), QStringLiteral("RE-2026-0003 · 595,00 € brutto (USt 95,00 €)"));
    QVERIFY(!boxen[0]->isChecked() && !boxen[1]->isChecked());
    // Ticked from bottom to top on purpose: the state keeps the order of ticking, not the order of
    // the rows.
    boxen[1]->click();
    boxen[0]->click();
    QCOMPARE(s->zustand().anzahlungen, (QStringList{"RE-2026-0003", "RE-2026-0001"}));
    QCOMPARE(karte->kaestchen(), boxen);  // ticking re-made no row

    // Back to a typed buyer: the ticks are gone.
    auswahl->setCurrentIndex(0);
    // The ticked down payments belong to the customer chosen before. They have to go with that
    // choice, or the final invoice would deduct payments of somebody else.
    QVERIFY(s->zustand().anzahlungen.isEmpty());
    QVERIFY(karte->leerText()->isVisible());
    auswahl->setCurrentIndex(1);
    QCOMPARE(karte->leerText()->text(),
             QStringLiteral("Keine offenen Anzahlungen für diesen Kunden."));
}

// ---- Line rows -------------------------------------------------------------------------

void TestEditorSeite::zeileEinOderZweireihig_data() {
    // 359 and 360 sit on either side of the width at which a row changes its layout, and 360
    // itself still counts as a single row.
    QTest::addColumn<int>("breite");
    QTest::addColumn<bool>("einreihig");
    QTest::newRow("359") << 359 << false;
    QTest::newRow("360") << 360 << true;
    QTest::newRow("600") << 600 << true;
}

// Tests a row on its own, without page or card, so that its width can be set exactly. It starts
// wide, receives text and focus, and is then resized, which shows that changing the layout moves
// the existing fields and does not build new ones.
void TestEditorSeite::zeileEinOderZweireihig() {
    QFETCH(int, breite);
    QFETCH(bool, einreihig);
    erstellen_ui::PositionsZeile z(std::make_shared<erstellen_ui::PositionsEingabe>());
    z.resize(600, 200);
    z.show();
    QVERIFY(QTest::qWaitForWindowExposed(&z));
    QLineEdit* menge = z.menge()->zeile();
    menge->setFocus();
    // The quantity field comes filled with 1 and the keys go in behind it, hence the 12,5 expected
    // further down.
    QTest::keyClicks(menge, QStringLiteral("2,5"));
    z.resize(breite, 200);
    // The change of layout happens in answer to the resize and may need events to run first, so
    // the test polls for it and does not compare at once.
    QTRY_COMPARE(z.einreihig(), einreihig);
    QTRY_COMPARE(z.width(), breite);
    // Applies a pending layout now. Without it the positions read next could still be those of the
    // old arrangement.
    z.layout()->activate();
    // Both positions are mapped into the coordinates of the row. The fields need not share a
    // direct parent, so their own y values could not be compared.
    const int yMenge = z.menge()->mapTo(&z, QPoint()).y();
    const int yPreis = z.preis()->mapTo(&z, QPoint()).y();
    QCOMPARE(yPreis == yMenge, einreihig);
    QVERIFY(z.preis()->geometry().right() <= breite);
    QCOMPARE(z.menge()->width(), 86);
    // Moving the fields re-made none of them; the typed text and focus stay.
    QCOMPARE(z.menge()->zeile(), menge);
    QCOMPARE(menge->text(), QStringLiteral("12,5"));
    QVERIFY(menge->hasFocus());
}

// Removing a line has to take away exactly that row and keep the others as the same widgets with
// their text. The remove button shows only while there is more than one line, so the user cannot
// empty the list.
void TestEditorSeite::zeilenHinzufuegenUndEntfernen() {
    ErstellenSeite* s = seite();
    erstellen_ui::PositionenKarte* karte = s->positionenKarte();
    QVERIFY(!karte->zeilen().first()->entfernenKnopf()->isVisibleTo(s));
    karte->hinzufuegen()->click();
    karte->hinzufuegen()->click();
    QCOMPARE(karte->zeilen().size(), 3);
    for (erstellen_ui::PositionsZeile* z : karte->zeilen())
        QVERIFY(z->entfernenKnopf()->isVisibleTo(s));
    QTest::keyClicks(karte->zeilen()[0]->bezeichnung()->bereich(), QStringLiteral("eins"));
    QTest::keyClicks(karte->zeilen()[2]->bezeichnung()->bereich(), QStringLiteral("drei"));
    QPlainTextEdit* dritte = karte->zeilen()[2]->bezeichnung()->bereich();

    // Takes out the middle row, so the third one moves from index 1 + 1 to index 1. Rows are
    // fetched anew after each change, because a list read earlier would still contain the deleted
    // one.
    karte->zeilen()[1]->entfernenKnopf()->click();
    QCOMPARE(karte->zeilen().size(), 2);
    QCOMPARE(s->zustand().positionen().size(), 2);
    QCOMPARE(karte->zeilen()[0]->bezeichnung()->text(), QStringLiteral("eins"));
    QCOMPARE(karte->zeilen()[1]->bezeichnung()->bereich(), dritte);
    QCOMPARE(dritte->toPlainText(), QStringLiteral("drei"));

    karte->zeilen()[0]->entfernenKnopf()->click();
    QCOMPARE(karte->zeilen().size(), 1);
    QVERIFY(!karte->zeilen().first()->entfernenKnopf()->isVisibleTo(s));
    QCOMPARE(s->zustand().positionen().first()->bezeichnung, QStringLiteral("drei"));
}

// An imported or older line may carry a unit or a rate that the drop-downs do not list. The boxes
// have to show it as it is, here XPP and 5,5 % for 550, and must not write a listed value back
// into the line merely because the page was refreshed.
void TestEditorSeite::fremdeEinheitBleibtErhalten() {
    ErstellenSeite* s = seite();
    // This handle refers to the line in the form state itself, so what is written through it shows
    // after aktualisieren(), and what the widgets write can be read from it.
    erstellen_ui::Zeile l = s->zustand().positionen().first();
    l->einheit = QStringLiteral("XPP");
    l->satzBp = 550;
    s->aktualisieren();
    erstellen_ui::PositionsZeile* z = s->positionenKarte()->zeilen().first();
    QCOMPARE(z->einheit()->currentText(), QStringLiteral("XPP"));
    QCOMPARE(z->satz()->currentText(), QStringLiteral("5,5 %"));
    QCOMPARE(l->einheit, QStringLiteral("XPP"));
    QCOMPARE(l->satzBp, 550);
    // Choosing a listed value then works as usual.
    z->einheit()->setCurrentIndex(z->einheit()->findData(QStringLiteral("HUR")));
    QCOMPARE(l->einheit, QStringLiteral("HUR"));
}

// ---- Date rows -------------------------------------------------------------------------

void TestEditorSeite::datumsauswahlImBereich() {
    ErstellenSeite* s = seite();
    s->leistungKarte()->art()->knopf(1)->click();  // An einem Tag
    erstellen_ui::DatumZeile* am = s->leistungKarte()->am();
    QVERIFY(am->isVisible());
    QCOMPARE(am->knopf()->text(), QStringLiteral("wählen"));

    testhilfe::Dialogfahrer fahrer;
    QDate min, max, start;
    // Has to be registered before the button is clicked, because the click does not return until
    // the dialog has closed. The values are copied out and compared afterwards: the calendar is
    // gone by then, and a failing check inside the lambda would leave only the lambda.
    fahrer.wennDialog([&](QWidget* dialog) {
        auto* k = dialog->findChild<QCalendarWidget*>();
        min = k->minimumDate();
        max = k->maximumDate();
        start = k->selectedDate();
        k->setSelectedDate(QDate(2026, 3, 2));
        QVERIFY(testhilfe::druecke(dialog, QStringLiteral("OK")));
    });
    am->knopf()->click();
    // Makes sure that the dialog did open and was handled. Without this the dates compared below
    // could be empty ones from a handler that never ran.
    QVERIFY(fahrer.erledigt());
    QCOMPARE(min, QDate(2023, 1, 1));
    QCOMPARE(max, QDate(2027, 12, 31));
    QCOMPARE(start, QDate(2026, 3, 15));  // today without a date
    QCOMPARE(s->zustand().leistungAm, QDate(2026, 3, 2));
    QCOMPARE(am->knopf()->text(), QStringLiteral("02.03.2026"));

    // Cancelling changes nothing.
    testhilfe::Dialogfahrer abbruch;
    // The calendar now opens for a row that already has a date, so a cancel that cleared the row
    // or wrote another day would be noticed.
    abbruch.drueckeImDialog(QStringLiteral("Cancel"));
    am->knopf()->click();
    QVERIFY(abbruch.erledigt());
    QCOMPARE(s->zustand().leistungAm, QDate(2026, 3, 2));
}

// The start, 10 March, lies one day after the end, 9 March. The red text has to appear without
// locking the main button, and it goes away with the date range when another kind of service date
// is chosen.
void TestEditorSeite::zeitraumVerkehrtIstRot() {
    ErstellenSeite* s = seite();
    erstellen_ui::LeistungKarte* k = s->leistungKarte();
    k->art()->knopf(2)->click();
    QVERIFY(k->von()->isVisible() && k->bis()->isVisible());
    s->zustand().leistungVon = QDate(2026, 3, 10);
    s->zustand().leistungBis = QDate(2026, 3, 9);
    s->aktualisieren();
    QVERIFY(k->verkehrt()->isVisible());
    QCOMPARE(k->verkehrt()->text(), QStringLiteral("Das Ende liegt vor dem Anfang."));
    QVERIFY(s->hauptknopf()->isEnabled());  // a hint only
    k->art()->knopf(0)->click();
    QVERIFY(!k->verkehrt()->isVisible());
}

// ---- Article picker --------------------------------------------------------------------

void TestEditorSeite::artikelFuelltSeineZeile() {
    // Articles are stored with the price in cents and the rate in hundredths of a percent: 1250
    // and 700 come out in the row as 12,50 and 7 %.
    const artikel::Artikelstamm::Oeffnung o = erstellen_ui::appArtikel();
    QVERIFY(o.ok());
    QVERIFY(
        o.geoeffnet->anlegen(QStringLiteral("Farbe weiß"), QStringLiteral("LTR"), 1250, 700).ok());
    QVERIFY(o.geoeffnet
                ->anlegen(QStringLiteral("Stunde Malerarbeit"), QStringLiteral("HUR"), 5500, 1900)
                .ok());

    ErstellenSeite* s = seite();
    s->positionenKarte()->hinzufuegen()->click();
    erstellen_ui::PositionsZeile* zwei = s->positionenKarte()->zeilen()[1];
    // Makes the quantity 10 before the picker opens. An article has no quantity of its own, so
    // choosing one has to leave this value as it is.
    QTest::keyClicks(zwei->menge()->zeile(), QStringLiteral("0"));  // "10"

    testhilfe::Dialogfahrer fahrer;
    QStringList eintraege;
    fahrer.wennDialog([&](QWidget* dialog) {
        auto* liste = dialog->findChild<QListWidget*>(QStringLiteral("artikelListe"));
        // The entries are copied while the dialog is open, since its list no longer has to exist
        // once the click has returned.
        for (int i = 0; i < liste->count(); ++i) eintraege.append(liste->item(i)->text());
        liste->setCurrentRow(0);
        QTest::keyClick(liste, Qt::Key_Return);
    });
    zwei->artikelKnopf()->click();
    QVERIFY(fahrer.erledigt());
    QCOMPARE(fahrer.titel(), QStringLiteral("Artikel oder Leistung"));
    QCOMPARE(eintraege, (QStringList{"Farbe weiß", "Stunde Malerarbeit"}));
    QCOMPARE(zwei->bezeichnung()->text(), QStringLiteral("Farbe weiß"));
    QCOMPARE(zwei->preis()->text(), QStringLiteral("12,50"));
    QCOMPARE(zwei->einheit()->currentData().toString(), QStringLiteral("LTR"));
    QCOMPARE(zwei->satz()->currentData().toInt(), 700);
    QCOMPARE(zwei->menge()->text(), QStringLiteral("10"));
    // The first line is untouched.
    QCOMPARE(s->zustand().positionen()[0]->bezeichnung, QString());
    QCOMPARE(s->zustand().positionen()[1]->preis, QStringLiteral("12,50"));
}

// The line that asked for an article can vanish while the picker is open. The choice then has no
// target and has to be dropped; writing it by position or into whatever line is left would change
// the wrong one.
void TestEditorSeite::artikelFuerEntfernteZeileAendertNichts() {
    const artikel::Artikelstamm::Oeffnung o = erstellen_ui::appArtikel();
    QVERIFY(o.geoeffnet->anlegen(QStringLiteral("Farbe"), QStringLiteral("LTR"), 1250, 700).ok());
    ErstellenSeite* s = seite();
    s->positionenKarte()->hinzufuegen()->click();
    const erstellen_ui::Zeile erste = s->zustand().positionen()[0];
    // Holding the handle keeps the line object alive after its removal, so its address cannot be
    // reused and mistaken for a current line.
    const erstellen_ui::Zeile zweite = s->zustand().positionen()[1];

    testhilfe::Dialogfahrer fahrer;
    fahrer.wennDialog([&](QWidget* dialog) {
        // While the picker is open, its line goes away.
        s->zustand().positionEntfernen(zweite.get());
        s->aktualisieren();
        auto* liste = dialog->findChild<QListWidget*>(QStringLiteral("artikelListe"));
        liste->setCurrentRow(0);
        QTest::keyClick(liste, Qt::Key_Return);
    });
    // The line is removed while the click on its own button is still running, so nothing after the
    // dialog may rely on that row still being there.
    s->positionenKarte()->zeilen()[1]->artikelKnopf()->click();
    QVERIFY(fahrer.erledigt());
    QCOMPARE(s->zustand().positionen().size(), 1);
    QCOMPARE(s->zustand().positionen()[0], erste);
    QCOMPARE(erste->bezeichnung, QString());
    QCOMPARE(erste->preis, QString());
}

void TestEditorSeite::alsVorlageMeldungen() {
    ErstellenSeite* s = seite();
    erstellen_ui::PositionsZeile* z = s->positionenKarte()->zeilen().first();
    // Opens the picker of the first line, presses its save-as-template button and returns whether
    // the dialog showed the hint for an empty store. The driver is created anew for each call, as
    // each one serves a single dialog.
    auto speichereVorlage = [&] {
        testhilfe::Dialogfahrer fahrer;
        bool leerHinweis = false;
        fahrer.wennDialog([&](QWidget* dialog) {
            leerHinweis = dialog->findChild<QLabel*>(QStringLiteral("artikelLeer")) != nullptr;
            QVERIFY(testhilfe::druecke(dialog, QStringLiteral("alsVorlage")));
        });
        z->artikelKnopf()->click();
        if (!fahrer.erledigt()) qWarning("no picker");
        return leerHinweis;
    };

    // Neither description nor price is filled in, so nothing is saved and the message says what is
    // missing.
    QVERIFY(speichereVorlage());  // empty store: the hint shows
    QCOMPARE(testhilfe::sichtbareMeldung(s),
             QStringLiteral("Erst Bezeichnung und Preis eintragen, dann als Vorlage speichern."));
    QCOMPARE(testhilfe::meldung(s)->dauerMs, 4000);

    QTest::keyClicks(z->bezeichnung()->bereich(), QStringLiteral("Fenster putzen"));
    QTest::keyClicks(z->preis()->zeile(), QStringLiteral("30,5"));
    z->einheit()->setCurrentIndex(z->einheit()->findData(QStringLiteral("HUR")));
    speichereVorlage();
    QCOMPARE(testhilfe::sichtbareMeldung(s), QStringLiteral("Als Vorlage gespeichert."));
    const artikel::Artikelstamm::Oeffnung o = erstellen_ui::appArtikel();
    QCOMPARE(o.geoeffnet->artikel().size(), 1);
    // The text 30,5 is stored as 3050 cents.
    QCOMPARE(o.geoeffnet->artikel().first().preis, 3050);
    QCOMPARE(o.geoeffnet->artikel().first().einheit, QStringLiteral("HUR"));

    // Differs from the stored "Fenster putzen" only in capital letter and hyphen. It still has to
    // count as the same article, so the store stays at one entry.
    z->bezeichnung()->bereich()->setPlainText(QStringLiteral("fenster-putzen"));
    QVERIFY(!speichereVorlage());  // the store has an article now
    QCOMPARE(testhilfe::sichtbareMeldung(s), QStringLiteral("Gibt es schon im Stamm."));
    QCOMPARE(o.geoeffnet->artikel().size(), 1);
}

// ---- Assistive technology -------------------------------------------------------------

void TestEditorSeite::pflichtfelderTragenStern_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("beschriftung");
    QTest::newRow("Firma Name") << "vName"
                                << "Firma / Name *";
    QTest::newRow("Firma PLZ") << "vPlz"
                               << "PLZ *";
    QTest::newRow("Firma Ort") << "vOrt"
                               << "Ort *";
    QTest::newRow("Firma Telefon") << "vTelefon"
                                   << "Telefon *";
    QTest::newRow("Firma E-Mail") << "vEmail"
                                  << "E-Mail *";
    QTest::newRow("Firma IBAN") << "vIban"
                                << "IBAN (für den Zahlhinweis)";
    QTest::newRow("Kunde Name") << "kName"
                                << "Name / Firma *";
    QTest::newRow("Kunde Straße") << "kStrasse"
                                  << "Straße und Hausnummer";
    QTest::newRow("Kunde PLZ") << "kPlz"
                               << "PLZ *";
    QTest::newRow("Kunde Ort") << "kOrt"
                               << "Ort *";
    QTest::newRow("Kunde E-Mail") << "kEmail"
                                  << "E-Mail *";
}

void TestEditorSeite::pflichtfelderTragenStern() {
    // Every field issuing requires is marked before the user presses the button.
    QFETCH(QString, name);
    QFETCH(QString, beschriftung);
    ErstellenSeite* s = seite();
    QLineEdit* f = feld<>(s, name);
    QCOMPARE(f->accessibleName(), beschriftung);
    // Each input sits in a wrapper whose object name is the field's name with "Feld" added. The
    // text is compared both there and in the accessible name, so sighted users and screen reader
    // users are told the same.
    const auto* label = s->findChild<erstellen_ui::Textfeld*>(name + QStringLiteral("Feld"));
    QVERIFY(label);
    QCOMPARE(label->beschriftung()->text(), beschriftung);
}

void TestEditorSeite::gewaehlterKundeZeigtGenauSeineLuecken() {
    // Imported customers often lack an e-mail or an address: choosing one shows
    // exactly the missing fields, with a note what happens to them.
    auto stamm = erstellen_ui::appKundenstamm();
    QVERIFY(stamm.ok());
    stamm.geoeffnet->anlegen({.name = QStringLiteral("Vollständig GmbH"),
                              .plz = QStringLiteral("10115"),
                              .ort = QStringLiteral("Berlin"),
                              .email = QStringLiteral("a@voll.de")});
    // Has a postcode but neither town nor e-mail, so two of the three fields to complete have to
    // appear and the third has to stay hidden.
    stamm.geoeffnet->anlegen({.name = QStringLiteral("Import AG"), .plz = QStringLiteral("20095")});
    ErstellenSeite* s = seite();
    auto* auswahl = s->kundeKarte()->bestandskunde();
    QLineEdit* plz = feld<>(s, QStringLiteral("kErgPlz"));
    QLineEdit* ort = feld<>(s, QStringLiteral("kErgOrt"));
    QLineEdit* email = feld<>(s, QStringLiteral("kErgEmail"));
    const auto* notiz = feld<QLabel>(s, QStringLiteral("kundeErgaenzenNotiz"));

    auswahl->setCurrentIndex(1);  // complete: nothing to add
    QVERIFY(!plz->isVisible() && !ort->isVisible() && !email->isVisible());
    QVERIFY(!notiz->isVisible());

    auswahl->setCurrentIndex(2);  // postcode only
    QVERIFY(!plz->isVisible());
    QVERIFY(ort->isVisible() && email->isVisible());
    QCOMPARE(ort->text(), QString());
    QCOMPARE(email->accessibleName(), QStringLiteral("E-Mail des Kunden ergänzen"));
    QVERIFY(notiz->isVisible());
    QCOMPARE(notiz->text(),
             QStringLiteral("Für die E-Rechnung fehlt das bei KD-0002 im Kundenstamm. Beim "
                            "Ausstellen wird es dort gespeichert; sonst ändert sich am Kunden "
                            "nichts."));
    // The buyer used for the invoice combines both sources: the e-mail comes from the field just
    // typed, the postcode from the stored customer.
    QTest::keyClicks(email, QStringLiteral("x@import.de"));
    QCOMPARE(s->zustand().kaeuferPartei().email, QStringLiteral("x@import.de"));
    QCOMPARE(s->zustand().kaeuferPartei().plz, QStringLiteral("20095"));

    auswahl->setCurrentIndex(0);  // back to a typed buyer
    QVERIFY(!ort->isVisible() && !email->isVisible() && !notiz->isVisible());
}

void TestEditorSeite::landAusDerListe() {
    // The buyer's country is chosen by its German name and kept as its code;
    // typing the first letters of a name selects it.
    ErstellenSeite* s = seite();
    auto* land = feld<QComboBox>(s, QStringLiteral("kLand"));
    QCOMPARE(land->currentText(), QStringLiteral("Deutschland"));
    QCOMPARE(land->currentData().toString(), QStringLiteral("DE"));
    QCOMPARE(land->accessibleName(), QStringLiteral("Land"));
    land->setFocus();
    // A combo box collects letters typed in quick succession into one search prefix. Four letters
    // are needed because other country names also begin with "Nor".
    QTest::keyClicks(land, QStringLiteral("Norw"));
    QCOMPARE(land->currentText(), QStringLiteral("Norwegen"));
    QCOMPARE(s->zustand().kLand, QStringLiteral("NO"));
    QCOMPARE(s->zustand().kaeuferPartei().land, QStringLiteral("NO"));

    // A draft saved when the country was typed shows what it means, or asks.
    s->zustand().kLand = QStringLiteral("Österreich");
    // The state was written past the box, so it needs a refresh. A country given by its full name
    // is recognised and shown as the matching entry.
    s->aktualisieren();
    QCOMPARE(land->currentText(), QStringLiteral("Österreich"));
    // A name that matches no country gets an entry asking for a choice. The state keeps the text
    // as it is, so the refresh does not silently turn the buyer's country into another one.
    s->zustand().kLand = QStringLiteral("Atlantis");
    s->aktualisieren();
    QCOMPARE(land->currentText(), QStringLiteral("„Atlantis\" – bitte Land wählen"));
    QCOMPARE(s->zustand().kLand, QStringLiteral("Atlantis"));  // shown, not replaced
}

void TestEditorSeite::gewaehlterKundeBerichtigtLandUndUstId() {
    // A stored customer whose country names none and whose VAT id lacks its
    // prefix: its card asks for exactly these two, nothing is filled in.
    auto stamm = erstellen_ui::appKundenstamm();
    QVERIFY(stamm.ok());
    stamm.geoeffnet->anlegen({.name = QStringLiteral("Import AG"),
                              .plz = QStringLiteral("1010"),
                              .ort = QStringLiteral("Wien"),
                              .land = QStringLiteral("Atlantis"),
                              .ustId = QStringLiteral("U12345678"),
                              .email = QStringLiteral("a@import.at")});
    ErstellenSeite* s = seite();
    s->kundeKarte()->bestandskunde()->setCurrentIndex(1);
    auto* land = feld<QComboBox>(s, QStringLiteral("kErgLand"));
    QLineEdit* ustId = feld<>(s, QStringLiteral("kErgUstId"));
    QVERIFY(land->isVisible() && ustId->isVisible());
    // Postcode and town are stored, so the card must not ask for them although it is asking for
    // other things.
    QVERIFY(!feld<>(s, QStringLiteral("kErgOrt"))->isVisible());
    QCOMPARE(land->currentText(), QStringLiteral("„Atlantis\" – bitte Land wählen"));
    QCOMPARE(ustId->text(), QStringLiteral("U12345678"));
    land->setCurrentIndex(land->findData(QStringLiteral("AT")));
    // keyClicks adds to the text already there, and the field shows the stored id. Without
    // clearing it the result would be both ids in a row.
    ustId->clear();
    QTest::keyClicks(ustId, QStringLiteral("ATU12345678"));
    // Both corrections reach the buyer on the invoice, while the name still comes from the stored
    // customer.
    const modell::Partei kaeufer = s->zustand().kaeuferPartei();
    QCOMPARE(kaeufer.land, QStringLiteral("AT"));
    QCOMPARE(kaeufer.ustId, QStringLiteral("ATU12345678"));
    QCOMPARE(kaeufer.name, QStringLiteral("Import AG"));
}

// Covers the background reading from start to end: no list while it runs, typing possible
// meanwhile, the complete list afterwards, and later additions showing up without another reading.
void TestEditorSeite::kundenKommenVomArbeiterVollstaendig() {
    QStringList namen;
    for (int i = 1; i <= 250; ++i) namen << QStringLiteral("Kunde %1 GmbH").arg(i);
    legeStammAn(welt_->datenordner(), namen);
    // Holds the worker back and has to exist before the page, because building the page starts the
    // reading. Otherwise the customers could be in before the loading state is checked.
    testhilfe::Arbeiterbremse bremse;
    ErstellenSeite* s = ungezeigteSeite();
    erstellen_ui::KundeKarte* k = s->kundeKarte();
    QComboBox* auswahl = k->bestandskunde();
    // Making the editor did not read the store on this thread; until it is in,
    // the card offers no list but takes a typed buyer.
    QVERIFY(k->laedt());
    QVERIFY(!erstellen_ui::bestaendeDa(erstellen_ui::kundenBestand));
    QVERIFY(!auswahl->isVisibleTo(s));
    QTest::keyClicks(feld(s, QStringLiteral("kName")), QStringLiteral("Getippt AG"));
    QCOMPARE(s->zustand().kName, QStringLiteral("Getippt AG"));
    // The keystrokes' rebuilds started no second reading.
    QVERIFY(k->laedt());

    // Once released, the worker can finish, but its result arrives only through events. The
    // polling below lets them run, with a generous limit for slow machines.
    bremse.loese();
    fenster_->show();
    QTRY_VERIFY_WITH_TIMEOUT(!k->laedt(), 30000);
    QVERIFY(erstellen_ui::bestaendeDa(erstellen_ui::kundenBestand));
    QVERIFY(auswahl->isVisible());
    // 250 customers and the entry for a new one. The entry's position therefore equals the
    // customer's number, so index 250 is KD-0250.
    QCOMPARE(auswahl->count(), 251);
    QCOMPARE(auswahl->itemText(0), QStringLiteral("— Neuer Kunde —"));
    QCOMPARE(auswahl->itemText(1), QStringLiteral("KD-0001 · Kunde 1 GmbH"));
    QCOMPARE(auswahl->itemText(250), QStringLiteral("KD-0250 · Kunde 250 GmbH"));
    // The list's arrival leaves the typed buyer alone.
    QCOMPARE(auswahl->currentIndex(), 0);
    QVERIFY(!s->zustand().kunde);
    QCOMPARE(feld(s, QStringLiteral("kName"))->text(), QStringLiteral("Getippt AG"));
    auswahl->setCurrentIndex(250);
    QCOMPARE(s->zustand().kunde->name, QStringLiteral("Kunde 250 GmbH"));

    // The card holds the registry's store: a customer added there shows.
    const auto stamm = erstellen_ui::appKundenstamm();
    QVERIFY(stamm.ok());
    QVERIFY(stamm.geoeffnet->anlegen({.name = QStringLiteral("Neu OHG")}).ok());
    // The refresh takes the added customer from the open store: 252 entries, with the new one at
    // the end. The list is filled again for that, and the customer chosen before has to survive
    // it.
    s->aktualisieren();
    QVERIFY(!k->laedt());
    QCOMPARE(auswahl->count(), 252);
    QCOMPARE(auswahl->itemText(251), QStringLiteral("KD-0251 · Neu OHG"));
    QCOMPARE(s->zustand().kunde->name, QStringLiteral("Kunde 250 GmbH"));
}

// Replaces the store between the start of a reading and the arrival of its result. No event has
// run up to then, so even if the worker is already done with the old customers, the card has not
// received them yet.
void TestEditorSeite::ruecksicherungWaehrendDesKundenlesens() {
    legeStammAn(welt_->datenordner(), {QStringLiteral("Alt AG"), QStringLiteral("Älter KG")});
    ErstellenSeite* s = ungezeigteSeite();
    erstellen_ui::KundeKarte* k = s->kundeKarte();
    QVERIFY(k->laedt());
    // A restore replaces the store while the old one is still being read: the
    // list must offer the restored customers only.
    QVERIFY(QDir(welt_->datenordner() + QStringLiteral("/stamm")).removeRecursively());
    legeStammAn(welt_->datenordner(), {QStringLiteral("Neu KG")});
    // Called once the new files are in place. It declares stale what was cached or is still being
    // read, so the old result must not be taken over and the customers have to be read again.
    erstellen_ui::verwirfZwischenspeicher();
    fenster_->show();
    QTRY_VERIFY_WITH_TIMEOUT(!k->laedt(), 30000);
    QComboBox* auswahl = k->bestandskunde();
    // One entry for a new customer and one for Neu KG. The restored store numbers from the
    // beginning, so KD-0001 now means a different customer than before.
    QCOMPARE(auswahl->count(), 2);
    QCOMPARE(auswahl->itemText(1), QStringLiteral("KD-0001 · Neu KG"));
    QCOMPARE(erstellen_ui::appKundenstamm().geoeffnet->kunden().size(), 1);
}

void TestEditorSeite::seiteWegWaehrendDesKundenlesens() {
    legeStammAn(welt_->datenordner(), {QStringLiteral("Erste GmbH"), QStringLiteral("Zweite KG")});
    // The reading has started and the page is then deleted under it. Whatever the worker delivers
    // afterwards must not touch the deleted card.
    QVERIFY(ungezeigteSeite()->kundeKarte()->laedt());
    fenster_.reset();
    // The reading ends with no card to fill.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The next editor offers the customers.
    ErstellenSeite* s = seite();
    QComboBox* auswahl = s->kundeKarte()->bestandskunde();
    QTRY_VERIFY_WITH_TIMEOUT(!s->kundeKarte()->laedt(), 30000);
    QCOMPARE(auswahl->count(), 3);
    QCOMPARE(auswahl->itemText(2), QStringLiteral("KD-0002 · Zweite KG"));
    auswahl->setCurrentIndex(2);
    QCOMPARE(s->zustand().kunde->name, QStringLiteral("Zweite KG"));
}

// Puts the form into a state that shows many of the optional controls at once, such as the open
// company card, a date range, the bilingual switch and a second line. The names of offending
// controls are compared with an empty list, so a failure prints them.
void TestEditorSeite::jedesBedienelementHatEinenNamen() {
    speichereVollesProfil();
    ErstellenSeite* s = seite();
    s->firmaKarte()->zeile()->click();
    s->artKarte()->chip(Rechnungsart::schluss)->click();
    s->artKarte()->steuerfall()->knopf(1)->click();
    s->leistungKarte()->art()->knopf(2)->click();
    s->zustand().sprache = QStringLiteral("en");
    s->zustand().skontoProzentBp = 200;
    s->positionenKarte()->hinzufuegen()->click();
    s->aktualisieren();
    QCOMPARE(testhilfe::unbenannteBedienelemente(s), QStringList());
}

// Tab walks the form as it reads: card by card, and within a card top to
// bottom and left to right; also across rows added after the page was built.
void TestEditorSeite::tabFolgtDerLeserichtung_data() {
    QTest::addColumn<int>("breite");
    QTest::newRow("breit") << 720;
    QTest::newRow("schmal") << 360;
}

// Walks the form with the Tab key and checks the path three times: by selected pairs of names, by
// the rows of the line items, and step by step by position on screen. It needs the company card
// open, which is the case here because no profile is stored.
void TestEditorSeite::tabFolgtDerLeserichtung() {
    QFETCH(int, breite);
    ErstellenSeite* s = seite(breite);
    QVERIFY(!s->firmaKarte()->eingeklappt());
    s->positionenKarte()->hinzufuegen()->click();
    QCOMPARE(s->positionenKarte()->zeilen().size(), 2);
    // Lets the layout place the added row before positions are read.
    QCoreApplication::processEvents();

    // The walk a keyboard user makes, from the first control of the form.
    auto* flaeche = s->findChild<QScrollArea*>()->widget();
    QWidget* start = s->findChild<QWidget*>(QStringLiteral("art_standard"));
    QVERIFY(start);
    start->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), start);
    QList<QWidget*> weg{start};
    // The walk normally ends when it comes back to its start or leaves the form. The limit of 400
    // only keeps the test from running forever if the focus circles without meeting either
    // condition.
    for (int i = 0; i < 400; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* w = QApplication::focusWidget();
        if (!w || w == start || !flaeche->isAncestorOf(w)) break;
        weg << w;
    }
    // Prefers the object name, which the pairs below look up, and falls back to texts that at
    // least identify the control in a failure message.
    const auto name = [](QWidget* w) {
        if (!w->objectName().isEmpty()) return w->objectName();
        if (!w->accessibleName().isEmpty()) return w->accessibleName();
        auto* k = qobject_cast<QAbstractButton*>(w);
        return k ? k->text() : QString::fromLatin1(w->metaObject()->className());
    };
    QStringList namen;
    for (QWidget* w : weg) namen << name(w);

    // The places the keyboard used to jump over.
    const auto vor = [&namen](const QString& a, const QString& b) {
        const qsizetype ia = namen.indexOf(a), ib = namen.indexOf(b);
        return ia >= 0 && ib >= 0 && ia < ib;
    };
    const QString hinzufuegen = s->positionenKarte()->hinzufuegen()->objectName();
    const QList<std::pair<QString, QString>> paare{
        {QStringLiteral("art_standard"), QStringLiteral("sprache")},
        {QStringLiteral("sprache"), QStringLiteral("vName")},
        {QStringLiteral("vName"), QStringLiteral("vStrasse")},
        {QStringLiteral("vPlz"), QStringLiteral("vOrt")},
        {QStringLiteral("vTelefon"), QStringLiteral("logoWaehlen")},
        {QStringLiteral("logoWaehlen"), QStringLiteral("designAendern")},
        {QStringLiteral("designAendern"), QStringLiteral("kleinunternehmer")},
        {QStringLiteral("kName"), QStringLiteral("kStrasse")},
        {QStringLiteral("kPlz"), QStringLiteral("kOrt")},
        {QStringLiteral("kOrt"), QStringLiteral("kLand")},
        {QStringLiteral("kLand"), QStringLiteral("kEmail")},
        {QStringLiteral("bezeichnung"), hinzufuegen},
        {hinzufuegen, QStringLiteral("vorschau")},
        {QStringLiteral("vorschau"), QStringLiteral("ausstellen")},
    };
    for (const auto& [a, b] : paare)
        QVERIFY2(vor(a, b), qPrintable(a + QStringLiteral(" vor ") + b + QStringLiteral(": ") +
                                       namen.join(QStringLiteral(", "))));
    // Both lines' descriptions, in their order, before the button that adds one.
    const QList<erstellen_ui::PositionsZeile*> zeilen = s->positionenKarte()->zeilen();
    // Both descriptions share one object name, so a search by name would find the first one twice.
    // Looking for the widgets themselves tells them apart.
    const qsizetype erste = weg.indexOf(zeilen.at(0)->bezeichnung()->bereich());
    const qsizetype zweite = weg.indexOf(zeilen.at(1)->bezeichnung()->bereich());
    QVERIFY2(erste >= 0 && erste < zweite && zweite < namen.indexOf(hinzufuegen),
             qPrintable(namen.join(QStringLiteral(", "))));

    // Every step goes on in reading order: to a later card, or within a card
    // down, or right on the same line.
    const auto karteVon = [s](QWidget* w) -> int {
        const QList<erstellen_ui::EditorKarte*> karten{s->artKarte(),        s->firmaKarte(),
                                                       s->kundeKarte(),      s->leistungKarte(),
                                                       s->positionenKarte(), s->zahlungKarte()};
        for (int i = 0; i < karten.size(); ++i)
            if (karten[i]->isAncestorOf(w)) return i;
        return -1;
    };
    for (qsizetype i = 1; i < weg.size(); ++i) {
        QWidget* a = weg.at(i - 1);
        QWidget* b = weg.at(i);
        const QString schritt = name(a) + QStringLiteral(" → ") + name(b);
        const int ka = karteVon(a), kb = karteVon(b);
        if (ka >= 0 && kb >= 0) QVERIFY2(ka <= kb, qPrintable(schritt));
        // Going to another card has been judged by the card order already. Only steps within one
        // card, or between two controls outside the listed ones, are compared by position.
        if (ka != kb) continue;
        const QRect ra(a->mapTo(flaeche, QPoint()), a->size());
        const QRect rb(b->mapTo(flaeche, QPoint()), b->size());
        // Two controls are on one line if their vertical extents overlap. With a from 100 to 129
        // and b from 104 to 133 they do, so b has to start further right. If b starts at 140 they
        // do not, and b has to start lower. Comparing the tops alone would misjudge controls of
        // different height in the same line.
        const bool gleicheZeile = rb.top() < ra.bottom() && ra.top() < rb.bottom();
        QVERIFY2(gleicheZeile ? rb.left() > ra.left() : rb.top() > ra.top(), qPrintable(schritt));
    }
}

// The include after this line is needed because the class with Q_OBJECT is defined in a source
// file and not in a header.
KONTIVO_TEST_MAIN(TestEditorSeite)
#include "test_editor_seite.moc"
