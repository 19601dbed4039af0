/*
 * Drives the customer page as a user would: a test makes the page in a window, waits for the store
 * to be read in the background, then compares what is visible, what the model holds and what the
 * store contains. Customers a test needs are written before the page is made, either through the
 * registry's store or straight into the store's folder. Dialogs are modal, so the answer is
 * registered with a driver before the click that opens one, and files to import are queued before
 * the import button is pressed. Window, tab notifier and environment are made anew for each test
 * and each data row.
 */
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/erstellen/daten/speicherregister.h"
#include "app/erstellen/kunden/kunden_liste.h"
#include "app/erstellen/kunden/kunden_seite.h"
#include "app/gemeinsam/hinweiskasten.h"
#include "app/geruest/reitermelder.h"
#include "hilfe/arbeiterbremse.h"
#include "hilfe/barrierefreiheit.h"
#include "hilfe/dialogfahrer.h"
#include "hilfe/meldungsleser.h"
#include "hilfe/umgebung.h"
#include "testhilfe.h"

using erstellen_ui::KundenModell;
using erstellen_ui::KundenSeite;

namespace {

// Asks the registry on each call instead of keeping a reference, so after
// verwirfZwischenspeicher() a test does not go on with the earlier store. A store that cannot be
// opened ends the whole run, as a helper with a return value cannot use QVERIFY.
kunden::Kundenstamm& stamm() {
    const kunden::Kundenstamm::Oeffnung o = erstellen_ui::appKundenstamm();
    if (!o.ok()) qFatal("customer store: %s", qPrintable(o.fehler));
    return *o.geoeffnet;
}

// Adds through the registry's store, so the registry has it open afterwards. The numbers follow
// the order of calls: the first customer of a test is KD-0001, the second KD-0002.
void lege(const QString& name, const QString& plz = {}, const QString& ort = {}) {
    kunden::Kundenangaben a;
    a.name = name;
    a.plz = plz;
    a.ort = ort;
    if (!stamm().anlegen(a).ok()) qFatal("anlegen");
}

// A CSV file of `anzahl` customers and `ohneNamen` lines without a name.
QByteArray csv(int anzahl, int ohneNamen = 0) {
    // "Firma" is taken as the name column, while "Notiz" matches no field and so gives the preview
    // a column to report as not taken over.
    QByteArray b = "Firma;PLZ;Ort;Notiz\n";
    // arg() replaces both %1 with the same number: i = 7 gives "Kunde 7;10007;Berlin;x".
    for (int i = 1; i <= anzahl; ++i)
        b += QStringLiteral("Kunde %1;1000%1;Berlin;x\n").arg(i).toUtf8();
    for (int i = 0; i < ohneNamen; ++i) b += ";12345;Köln;\n";
    return b;
}

QStringList kastentexte(QWidget* d) {
    QStringList t;
    for (auto* k : d->findChildren<gemeinsam::Hinweiskasten*>()) t << k->text();
    return t;
}

// A missing label gives "<fehlt>" and not an empty string, so a test can tell a label that was
// left out from one without text.
QString labeltext(QWidget* d, const QString& name) {
    auto* l = d->findChild<QLabel*>(name);
    return l ? l->text() : QStringLiteral("<fehlt>");
}

}  // namespace

// QtTest calls init() and cleanup() around each test slot and, where a slot has a matching _data
// slot, around each of its rows. No row therefore sees the customers or queued files of another.
class TestKundenSeite : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    // What the page shows.
    void leerZeigtTextUndKnopf();
    void kartenInStammfolge();
    void stammNichtLesbarBleibtBeimWarten();
    void reiterwechselLiestStammNeu();
    // The store is read in the background.
    void stammWirdNebenherGelesen();
    void ruecksicherungWaehrendDesLesens();

    // Short codes.
    void kuerzelSetzen_data();
    void kuerzelSetzen();
    void kuerzelPerTastatur();

    // Import.
    void importVorschauUndUebernehmen();
    void importHinweiseImKasten();
    void importAbbrechenAendertNichts();
    void importTastenNehmenNichtsUngefragt_data();
    void importTastenNehmenNichtsUngefragt();
    void importAbgelehnteDatei_data();
    void importAbgelehnteDatei();
    void importZuGrosseDateiWirdNichtGelesen();
    void importGrosseDateiImHintergrund();
    void importNochmalUeberspringtAlle();

    void jedesBedienelementHatEinenNamen();

private:
    KundenSeite* seite();
    // The page in its window, not yet shown, so no event has run.
    KundenSeite* baue();
    // Returns without failing when the time is up; the checks after it have to notice a page that
    // is still loading.
    static void warte(const KundenSeite* s);
    QString dateiMit(const QByteArray& inhalt, const QString& name = QStringLiteral("kunden.csv"));

    // Declared in the order of use: the page needs both the environment and the notifier, so the
    // window that owns it comes last and is destroyed first.
    std::unique_ptr<testhilfe::Testumgebung> welt_;
    std::unique_ptr<geruest::Reitermelder> melder_;
    std::unique_ptr<QWidget> fenster_;
};

void TestKundenSeite::init() {
    welt_ = std::make_unique<testhilfe::Testumgebung>();
    melder_ = std::make_unique<geruest::Reitermelder>();
}

// The window goes first, because the page inside it was given a reference to the notifier. The
// environment goes last, once nothing made by the test is left to use it.
void TestKundenSeite::cleanup() {
    fenster_.reset();
    melder_.reset();
    welt_.reset();
}

// Customers meant to be on the page from the start must be stored before this call. The returned
// page belongs to fenster_ and is valid until that is reset.
KundenSeite* TestKundenSeite::seite() {
    KundenSeite* s = baue();
    fenster_->show();
    // Only a warning, since the isVisible() checks depend on show() and not on the window being
    // exposed.
    if (!QTest::qWaitForWindowExposed(fenster_.get())) qWarning("window not exposed");
    warte(s);
    return s;
}

// qWait() runs the event loop, which lets the worker's result reach the page; a plain sleep would
// block the very thread that has to receive it. The 30 seconds keep a reading that never ends from
// hanging the run.
void TestKundenSeite::warte(const KundenSeite* s) {
    QElapsedTimer uhr;
    uhr.start();
    while (s->laedt() && uhr.elapsed() < 30000) QTest::qWait(2);
}

KundenSeite* TestKundenSeite::baue() {
    // Replaces and so destroys the window of an earlier call, together with its page.
    fenster_ = std::make_unique<QWidget>();
    auto* s = new KundenSeite(*melder_, fenster_.get());
    auto* layout = new QVBoxLayout(fenster_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(s);
    fenster_->resize(720, 700);
    return s;
}

// The file is closed when f goes out of scope, so its content is on disk before the path is handed
// to the page. A second call with the same name overwrites the first file.
QString TestKundenSeite::dateiMit(const QByteArray& inhalt, const QString& name) {
    const QString pfad = welt_->tempordner() + QLatin1Char('/') + name;
    QFile f(pfad);
    if (!f.open(QIODevice::WriteOnly) || f.write(inhalt) != inhalt.size()) qFatal("write");
    return pfad;
}

// ---- What the page shows ---------------------------------------------------------

void TestKundenSeite::leerZeigtTextUndKnopf() {
    KundenSeite* s = seite();
    QVERIFY(s->leerText()->isVisible());
    QCOMPARE(s->leerText()->text(),
             QStringLiteral("Noch keine Kunden.\nSie entstehen automatisch beim Ausstellen der "
                            "ersten Rechnung — mit fortlaufender Kundennummer und "
                            "Duplikat-Warnung."));
    QVERIFY(s->leerImportKnopf()->isVisible());
    QCOMPARE(s->leerImportKnopf()->text(), QStringLiteral("Kundenliste übernehmen"));
    QVERIFY(!s->liste()->isVisible());
}

// One customer with an address and one with only a name, so both the full card and the card with
// missing parts are covered.
void TestKundenSeite::kartenInStammfolge() {
    lege(QStringLiteral("Erste GmbH"), QStringLiteral("10115"), QStringLiteral("Berlin"));
    lege(QStringLiteral("Zweite KG"));
    KundenSeite* s = seite();
    QVERIFY(s->liste()->isVisible());
    QVERIFY(s->listenImportKnopf()->isVisible());
    const QAbstractItemModel& m = s->modell();
    QCOMPARE(m.rowCount(), 2);
    // data() without a role asks for Qt::DisplayRole, which is the whole card as one line. A
    // missing code reads "ohne Kürzel" there, but is a dash in kuerzelRolle.
    QCOMPARE(m.index(0, 0).data().toString(),
             QStringLiteral("KD-0001 · Erste GmbH · 10115 Berlin · ohne Kürzel"));
    QCOMPARE(m.index(1, 0).data(KundenModell::nummerRolle).toString(), QStringLiteral("KD-0002"));
    QCOMPARE(m.index(1, 0).data(KundenModell::detailRolle).toString(), QString());
    QCOMPARE(m.index(1, 0).data(KundenModell::kuerzelRolle).toString(), QStringLiteral("–"));
}

void TestKundenSeite::stammNichtLesbarBleibtBeimWarten() {
    // QFile::open() creates the file but not its folder, so the folder has to be there first.
    QVERIFY(QDir(welt_->datenordner()).mkpath(QStringLiteral("stamm")));
    QFile datei(welt_->datenordner() + QStringLiteral("/stamm/kunden.json"));
    QVERIFY(datei.open(QIODevice::WriteOnly));
    // An array that is never closed is not valid JSON, so the store cannot be read from this file.
    datei.write("[kaputt");
    datei.close();
    KundenSeite* s = seite();
    // The page must keep its waiting text here. The text for an empty store would tell the user
    // that there are no customers, although their file is there and merely unreadable.
    QVERIFY(s->warten()->isVisible());
    QVERIFY(!s->leerText()->isVisible());
    QVERIFY(!s->liste()->isVisible());
}

void TestKundenSeite::reiterwechselLiestStammNeu() {
    KundenSeite* s = seite();
    lege(QStringLiteral("Neu AG"));
    // The page has already read the store and does not notice a customer added behind its back; it
    // still shows the empty state until the tab changes.
    QVERIFY(s->leerText()->isVisible());
    // The checks follow without waiting, so the page has to take over the new customer within this
    // call. That is possible because the registry already has the store open.
    melder_->setzeWert(1);
    QCOMPARE(s->modell().rowCount(), 1);
    QVERIFY(s->liste()->isVisible());
}

// ---- The store read in the background ------------------------------------------------

namespace {

// Customers written beside the registry, which has not opened the store.
void legeStammAn(const QString& datenordner, const QStringList& namen) {
    // Opened by its folder and not through stamm(), which would leave the registry with an open
    // store and the page with nothing to read in the background.
    const auto o = kunden::Kundenstamm::oeffnen(datenordner + QStringLiteral("/stamm"));
    if (!o.ok()) qFatal("customer store: %s", qPrintable(o.fehler));
    for (const QString& name : namen) {
        kunden::Kundenangaben a;
        a.name = name;
        if (!o.geoeffnet->anlegen(a).ok()) qFatal("anlegen");
    }
}

}  // namespace

void TestKundenSeite::stammWirdNebenherGelesen() {
    legeStammAn(welt_->datenordner(), {QStringLiteral("Erste GmbH"), QStringLiteral("Zweite KG"),
                                       QStringLiteral("Dritte AG")});
    // Made before the page, so the reading cannot finish until loese() is called. Without it a
    // fast worker could be done before the checks of the loading state.
    testhilfe::Arbeiterbremse bremse;
    KundenSeite* s = baue();
    // Making the page did not read the store on this thread.
    QVERIFY(s->laedt());
    QVERIFY(!erstellen_ui::bestaendeDa(erstellen_ui::kundenBestand));
    // The window is not shown yet, so isVisible() would be false in any case; isVisibleTo() tells
    // whether the text would appear together with the page.
    QVERIFY(s->warten()->isVisibleTo(s));
    QCOMPARE(s->modell().rowCount(), 0);
    // A tab change meanwhile starts no second reading.
    melder_->setzeWert(2);
    QVERIFY(s->laedt());
    // Has to come before warte(), which would otherwise run its full 30 seconds against a reading
    // that is held back.
    bremse.loese();
    fenster_->show();
    warte(s);
    QVERIFY(erstellen_ui::bestaendeDa(erstellen_ui::kundenBestand));
    QVERIFY(s->liste()->isVisible());
    QCOMPARE(s->modell().rowCount(), 3);
    QCOMPARE(s->modell().index(0, 0).data(KundenModell::nameRolle).toString(),
             QStringLiteral("Erste GmbH"));
    QCOMPARE(s->modell().index(2, 0).data(KundenModell::nummerRolle).toString(),
             QStringLiteral("KD-0003"));
    // The page shows the registry's store: a customer added there follows.
    lege(QStringLiteral("Vierte OHG"));
    melder_->setzeWert(4);
    // Now the registry has the store, so a tab change takes the fourth customer from it at once
    // and starts no background reading.
    QVERIFY(!s->laedt());
    QCOMPARE(s->modell().rowCount(), 4);
}

// The order is the point: the page starts reading, then the folder is replaced and the registry's
// cache dropped, and only after that does the event loop run. Whatever the worker got from the old
// folder must not end up on the page.
void TestKundenSeite::ruecksicherungWaehrendDesLesens() {
    legeStammAn(welt_->datenordner(), {QStringLiteral("Alt AG"), QStringLiteral("Älter KG")});
    KundenSeite* s = baue();
    QVERIFY(s->laedt());
    // A restore replaces the store while the old one is still being read.
    QVERIFY(QDir(welt_->datenordner() + QStringLiteral("/stamm")).removeRecursively());
    legeStammAn(welt_->datenordner(), {QStringLiteral("Neu KG")});
    // Called when the new files are in place, so a reading that starts from here on finds "Neu KG"
    // and not a half-replaced folder.
    erstellen_ui::verwirfZwischenspeicher();
    fenster_->show();
    warte(s);
    // The old store had two customers and the new one has one, so the count alone already shows
    // which of them was taken.
    QCOMPARE(s->modell().rowCount(), 1);
    QCOMPARE(s->modell().index(0, 0).data(KundenModell::nameRolle).toString(),
             QStringLiteral("Neu KG"));
    QCOMPARE(stamm().kunden().size(), 1);
}

// ---- Short codes -------------------------------------------------------------------

void TestKundenSeite::kuerzelSetzen_data() {
    // The column knopf names the button that ends the dialog, and gezeigt is what the card must
    // show afterwards, with a dash for no code.
    QTest::addColumn<QString>("vorher");  // empty: none
    QTest::addColumn<QString>("eingabe");
    QTest::addColumn<QString>("knopf");
    QTest::addColumn<QString>("gezeigt");
    // The input is trimmed and put in capitals: "tr " becomes "TR".
    QTest::newRow("klein mit Leerzeichen") << ""
                                           << "tr "
                                           << "Speichern"
                                           << "TR";
    QTest::newRow("leer entfernt") << "AB"
                                   << ""
                                   << "Speichern"
                                   << "–";
    // Input without a letter counts as empty, so saving " -/ " removes the code "AB" instead of
    // storing the signs.
    QTest::newRow("nur Zeichen ohne Buchstaben") << "AB"
                                                 << " -/ "
                                                 << "Speichern"
                                                 << "–";
    QTest::newRow("Abbrechen") << "AB"
                               << "XY"
                               << "Abbrechen"
                               << "AB";
}

void TestKundenSeite::kuerzelSetzen() {
    QFETCH(QString, vorher);
    QFETCH(QString, eingabe);
    QFETCH(QString, knopf);
    QFETCH(QString, gezeigt);
    lege(QStringLiteral("Andere GmbH"));
    // The second customer is the one edited; the first is there to show that a code does not land
    // on the wrong card.
    lege(QStringLiteral("Trude Reuter"));
    if (!vorher.isEmpty())
        QCOMPARE(stamm().setzeKuerzel(QStringLiteral("KD-0002"), vorher), std::nullopt);
    KundenSeite* s = seite();
    testhilfe::Dialogfahrer fahrer;
    QString vorbelegt;
    bool feldHatFokus = false;
    // The driver always ends with a button, so a wrong dialog cannot hang the test.
    fahrer.wennDialog([&](QWidget* d) {
        if (auto* feld = d->findChild<QLineEdit*>(QStringLiteral("kuerzel"))) {
            // Read before anything is typed. keyClicks() sends its keys straight to the field
            // whether or not it has the focus, so typing alone would not show where the user's
            // keys would go.
            feldHatFokus = d->focusWidget() == feld;
            vorbelegt = feld->text();
            // Clears the prefilled code first. With an empty eingabe the field is then really
            // empty, and with "XY" it does not read "ABXY".
            feld->selectAll();
            QTest::keyClick(feld, Qt::Key_Backspace);
            QTest::keyClicks(feld, eingabe);
        }
        testhilfe::druecke(d, knopf);
    });
    // A click on the second card.
    const QRect karte = s->liste()->visualRect(s->modell().index(1, 0));
    // The click goes to the viewport, because an item view takes its mouse events there and
    // visualRect() is given in the viewport's coordinates.
    QTest::mouseClick(s->liste()->viewport(), Qt::LeftButton, {}, karte.center());
    QTRY_VERIFY(fahrer.erledigt());
    QCOMPARE(fahrer.titel(), QStringLiteral("Kürzel für Trude Reuter"));
    QVERIFY(feldHatFokus);
    QCOMPARE(vorbelegt, vorher);
    QCOMPARE(s->modell().index(1, 0).data(KundenModell::kuerzelRolle).toString(), gezeigt);
    // value_or() turns a missing code into the dash the card uses, so one expected value serves
    // both the card and the store.
    QCOMPARE(stamm().kunden().at(1).kuerzel.value_or(QStringLiteral("–")), gezeigt);
    QVERIFY(!stamm().kunden().at(0).kuerzel);
}

void TestKundenSeite::kuerzelPerTastatur() {
    lege(QStringLiteral("Erste GmbH"));
    lege(QStringLiteral("Zweite KG"));
    KundenSeite* s = seite();
    s->liste()->setFocus();
    // Starts on the first card, so that Key_Down leads to the second and the code has to arrive at
    // index 1.
    s->liste()->setCurrentIndex(s->modell().index(0, 0));
    QTest::keyClick(s->liste(), Qt::Key_Down);
    testhilfe::Dialogfahrer fahrer;
    bool zu = false;
    fahrer.wennDialog([&zu](QWidget* d) {
        // Typed where the dialog puts the keyboard focus; Return is its default button.
        QTest::keyClicks(d->focusWidget(), QStringLiteral("zk"));
        QTest::keyClick(d->focusWidget(), Qt::Key_Return);
        // If Return did not close the dialog, it is cancelled here so that the test can end, and
        // QVERIFY(zu) below reports the failure.
        zu = !d->isVisible();
        if (!zu) testhilfe::druecke(d, QStringLiteral("Abbrechen"));
    });
    QTest::keyClick(s->liste(), Qt::Key_Return);
    QTRY_VERIFY(fahrer.erledigt());
    QVERIFY(zu);
    QTRY_COMPARE(stamm().kunden().at(1).kuerzel, std::optional(QStringLiteral("ZK")));
}

// ---- Import ----------------------------------------------------------------------

void TestKundenSeite::importVorschauUndUebernehmen() {
    KundenSeite* s = seite();
    // The entry is the answer to the next file dialog: a selection holding one path.
    welt_->dialoge->dateien.push_back({dateiMit(csv(7))});
    testhilfe::Dialogfahrer fahrer;
    QString titel, felder, zeilen, weitere;
    QStringList kaesten;
    int breite = 0;
    // The texts are only copied here and compared after the dialog has closed. A failing QCOMPARE
    // inside the lambda would leave just the lambda, before the button is pressed, and the dialog
    // would stay open.
    fahrer.wennDialog([&](QWidget* d) {
        titel = labeltext(d, QStringLiteral("importTitel"));
        felder = labeltext(d, QStringLiteral("importFelder"));
        zeilen = labeltext(d, QStringLiteral("importZeilen"));
        weitere = labeltext(d, QStringLiteral("importWeitere"));
        kaesten = kastentexte(d);
        breite = d->width();
        testhilfe::druecke(d, QStringLiteral("Übernehmen"));
    });
    s->leerImportKnopf()->click();
    // No waiting is needed: a file this small is read on the spot, so click() returns only after
    // the preview has been answered.
    QVERIFY(fahrer.erledigt());
    QCOMPARE(welt_->dialoge->oeffnenAnfragen.size(), 1);
    QCOMPARE(welt_->dialoge->oeffnenAnfragen.first().endungen,
             (QStringList{QStringLiteral("csv"), QStringLiteral("txt"), QStringLiteral("vcf")}));
    QVERIFY(!welt_->dialoge->oeffnenAnfragen.first().mehrere);
    QCOMPARE(fahrer.titel(), QStringLiteral("7 Kunden gefunden"));
    QCOMPARE(titel, QStringLiteral("7 Kunden gefunden"));
    QCOMPARE(breite, 420);
    QCOMPARE(felder, QStringLiteral("Name ← „Firma“\nPLZ ← „PLZ“\nOrt ← „Ort“"));
    // Five of the seven customers are listed; the other two are in the "… und 2 weitere" label.
    QCOMPARE(zeilen.split(QLatin1Char('\n')).size(), 5);
    QVERIFY(zeilen.startsWith(QStringLiteral("• Kunde 1, 10001 Berlin\n")));
    QCOMPARE(weitere, QStringLiteral("… und 2 weitere"));
    // The list has exactly one box, as each line of csv(7) has a name and so there are no hints to
    // show.
    QCOMPARE(kaesten,
             QStringList{QStringLiteral("Nicht zugeordnet und daher nicht übernommen: Notiz.")});

    QCOMPARE(stamm().kunden().size(), 7);
    QCOMPARE(stamm().kunden().at(6).name, QStringLiteral("Kunde 7"));
    QCOMPARE(s->modell().rowCount(), 7);
    QVERIFY(s->liste()->isVisible());
    const auto m = testhilfe::meldung(s);
    QVERIFY(m.has_value());
    QCOMPARE(m->text, QStringLiteral("7 Kunden übernommen (KD-0001 bis KD-0007)."));
    QCOMPARE(m->dauerMs, 6000);
    // The store's file has them too.
    const auto wieder =
        kunden::Kundenstamm::oeffnen(welt_->datenordner() + QStringLiteral("/stamm"));
    QVERIFY(wieder.ok());
    QCOMPARE(wieder.geoeffnet->kunden().size(), 7);
}

// One customer and six nameless lines: four lines are quoted, 3 to 6, and the remaining two are
// counted.
void TestKundenSeite::importHinweiseImKasten() {
    KundenSeite* s = seite();
    welt_->dialoge->dateien.push_back({dateiMit(csv(1, 6))});
    testhilfe::Dialogfahrer fahrer;
    QStringList kaesten;
    QString weitere;
    fahrer.wennDialog([&](QWidget* d) {
        kaesten = kastentexte(d);
        weitere = labeltext(d, QStringLiteral("importWeitere"));
        testhilfe::druecke(d, QStringLiteral("Abbrechen"));
    });
    s->leerImportKnopf()->click();
    QVERIFY(fahrer.erledigt());
    // With one customer there is no rest to count, and the label is left out altogether rather
    // than shown empty.
    QCOMPARE(weitere, QStringLiteral("<fehlt>"));
    // The first box is the one for the unassigned column "Notiz", the second holds the hints.
    QCOMPARE(kaesten.size(), 2);
    QCOMPARE(kaesten.at(1), QStringLiteral("Zeile 3: ohne Namen\nZeile 4: ohne Namen\n"
                                           "Zeile 5: ohne Namen\nZeile 6: ohne Namen\n"
                                           "… und 2 weitere"));
}

void TestKundenSeite::importAbbrechenAendertNichts() {
    lege(QStringLiteral("Schon da GmbH"));
    KundenSeite* s = seite();
    welt_->dialoge->dateien.push_back({dateiMit(csv(3))});
    testhilfe::Dialogfahrer fahrer;
    fahrer.wennDialog([](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); });
    s->listenImportKnopf()->click();
    QVERIFY(fahrer.erledigt());
    QCOMPARE(stamm().kunden().size(), 1);
    QCOMPARE(s->modell().rowCount(), 1);
    QVERIFY(!testhilfe::meldung(s).has_value());
    // No file chosen: nothing at all.
    s->listenImportKnopf()->click();
    // The first import used up the only queued file, so this request is answered without one. The
    // count of 2 shows that the page did ask.
    QCOMPARE(welt_->dialoge->oeffnenAnfragen.size(), 2);
    QVERIFY(!testhilfe::meldung(s).has_value());
}

// The preview as the keyboard meets it, as every question before something that
// cannot be taken back: "Abbrechen" left of "Übernehmen", with the focus and the
// only default; Return and Escape keep the stock, only Tab then Space takes over.
void TestKundenSeite::importTastenNehmenNichtsUngefragt_data() {
    QTest::addColumn<QList<QKeyCombination>>("tasten");
    QTest::addColumn<bool>("uebernommen");
    QTest::newRow("Return") << QList<QKeyCombination>{Qt::Key_Return} << false;
    QTest::newRow("Enter") << QList<QKeyCombination>{Qt::Key_Enter} << false;
    QTest::newRow("Leertaste") << QList<QKeyCombination>{Qt::Key_Space} << false;
    QTest::newRow("Escape") << QList<QKeyCombination>{Qt::Key_Escape} << false;
    // Tab moves the focus to "Übernehmen", yet Return must not take over from there. Space presses
    // the button that has the focus, which is why the next row expects true.
    QTest::newRow("Tab, Return") << QList<QKeyCombination>{Qt::Key_Tab, Qt::Key_Return} << false;
    QTest::newRow("Tab, Leertaste") << QList<QKeyCombination>{Qt::Key_Tab, Qt::Key_Space} << true;
}

void TestKundenSeite::importTastenNehmenNichtsUngefragt() {
    QFETCH(QList<QKeyCombination>, tasten);
    QFETCH(bool, uebernommen);
    KundenSeite* s = seite();
    welt_->dialoge->dateien.push_back({dateiMit(csv(3))});
    QString befund;
    bool abbrechenLinks = false;
    bool nochOffen = false;
    testhilfe::Dialogfahrer fahrer;
    fahrer.wennDialog([&](QWidget* d) {
        befund = testhilfe::pruefeSichereAntwort(d, QStringLiteral("Abbrechen"));
        QAbstractButton* abbrechen = testhilfe::findeKnopf(d, QStringLiteral("Abbrechen"));
        QAbstractButton* uebernehmen = testhilfe::findeKnopf(d, QStringLiteral("Übernehmen"));
        // Both positions are mapped into the dialog, because x() alone is relative to each
        // button's own parent.
        abbrechenLinks = abbrechen && uebernehmen &&
                         abbrechen->mapTo(d, QPoint()).x() < uebernehmen->mapTo(d, QPoint()).x();
        testhilfe::tippe(d, tasten);
        // Keys that answer nothing would leave the test waiting.
        QTimer::singleShot(500, d, [&nochOffen, d] {
            // Since d is the timer's context object, this does not run once the dialog is
            // destroyed. A dialog still there after 500 ms is rejected, so the waiting test goes
            // on.
            nochOffen = true;
            if (auto* dialog = qobject_cast<QDialog*>(d)) dialog->reject();
        });
    });
    s->leerImportKnopf()->click();
    QTRY_VERIFY(fahrer.erledigt());
    QCOMPARE(fahrer.titel(), QStringLiteral("3 Kunden gefunden"));
    if (uebernommen) {
        // Makes sure that the keys themselves ended the dialog, and not the timer.
        QVERIFY(!nochOffen);
        QTRY_COMPARE(stamm().kunden().size(), 3);
    } else {
        // Gives an import that was started by mistake time to reach the store before the count is
        // taken.
        QTest::qWait(50);
        QCOMPARE(stamm().kunden().size(), 0);
        QVERIFY(!testhilfe::meldung(s).has_value());
    }
    QCOMPARE(befund, QString());
    QVERIFY(abbrechenLinks);
}

// Each row is a file that can be read but yields no customer, each for a different reason: no data
// lines, no name column, no contact with a name.
void TestKundenSeite::importAbgelehnteDatei_data() {
    QTest::addColumn<QByteArray>("inhalt");
    QTest::addColumn<QString>("meldung");
    QTest::newRow("nur Kopfzeile")
        << QByteArray("Name;Ort\n")
        << "Die Datei enthält keine Datenzeilen — erwartet werden eine Kopfzeile und mindestens "
           "ein Kunde.";
    QTest::newRow("keine Namensspalte")
        << QByteArray("Nummer;Ort\n1;Berlin\n")
        << "In der Kopfzeile ist keine Spalte für den Namen erkennbar. Gefunden: Nummer, Ort";
    QTest::newRow("vCard ohne Namen") << QByteArray("BEGIN:VCARD\nEMAIL:a@b.de\nEND:VCARD\n")
                                      << "Kein Kontakt mit Namen gefunden.";
}

void TestKundenSeite::importAbgelehnteDatei() {
    QFETCH(QByteArray, inhalt);
    QFETCH(QString, meldung);
    // With a customer in stock the import starts from the list's button, and the count of 1 at the
    // end shows that the refusal left the stock alone.
    lege(QStringLiteral("Schon da GmbH"));
    KundenSeite* s = seite();
    welt_->dialoge->dateien.push_back({dateiMit(inhalt)});
    s->listenImportKnopf()->click();
    // No driver is set in this test, because a refused file leads to a message on the page and not
    // to a preview.
    QVERIFY(!QApplication::activeModalWidget());
    const auto m = testhilfe::meldung(s);
    QVERIFY(m.has_value());
    QCOMPARE(m->text, meldung);
    QCOMPARE(m->dauerMs, 8000);
    QCOMPARE(stamm().kunden().size(), 1);
}

void TestKundenSeite::importZuGrosseDateiWirdNichtGelesen() {
    KundenSeite* s = seite();
    const QString pfad = dateiMit(csv(2));
    QFile datei(pfad);
    // Lengthens a valid file of two customers to 17 MiB, 17825792 bytes, so its size is the reason
    // for the refusal.
    QVERIFY(datei.resize(17 * 1024 * 1024));
    welt_->dialoge->dateien.push_back({pfad});
    s->leerImportKnopf()->click();
    // Checked right after the click: the size is refused before any reading is started in the
    // background.
    QVERIFY(!s->liest());
    QVERIFY(!QApplication::activeModalWidget());
    const auto m = testhilfe::meldung(s);
    QVERIFY(m.has_value());
    QCOMPARE(m->text, QStringLiteral(
                          "Die Datei ist 17,0 MB groß. Kundenlisten werden bis 16 MB übernommen."));
    QCOMPARE(m->dauerMs, 8000);
    QVERIFY(stamm().kunden().isEmpty());
}

void TestKundenSeite::importGrosseDateiImHintergrund() {
    KundenSeite* s = seite();
    const QByteArray inhalt = csv(12000);
    // Guards the test's own premise. If the limit were raised above the size of this file, the
    // import would run on the spot and the checks below would not concern the background at all.
    QVERIFY(inhalt.size() > erstellen_ui::importImHintergrundAb);
    welt_->dialoge->dateien.push_back({dateiMit(inhalt)});
    testhilfe::Dialogfahrer fahrer;
    // The longer limit covers the reading and parsing that come before the preview opens.
    fahrer.drueckeImDialog(QStringLiteral("Abbrechen"), 30000);
    s->leerImportKnopf()->click();
    // The page goes on while the worker reads; a second import waits for it.
    QVERIFY(s->liest());
    QVERIFY(!s->leerImportKnopf()->isEnabled());
    // Called directly, since click() does nothing on a disabled button. The count of requests
    // stays at 1, so the page refuses before it even asks for a file.
    s->importieren();
    QCOMPARE(welt_->dialoge->oeffnenAnfragen.size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(fahrer.erledigt(), 30000);
    QCOMPARE(fahrer.titel(), QStringLiteral("12000 Kunden gefunden"));
    QVERIFY(!s->liest());
    QVERIFY(s->leerImportKnopf()->isEnabled());
    QVERIFY(stamm().kunden().isEmpty());
}

void TestKundenSeite::importNochmalUeberspringtAlle() {
    KundenSeite* s = seite();
    const QString pfad = dateiMit(csv(3));
    for (int runde = 0; runde < 2; ++runde) {
        // Queued in each round, as one import uses up one entry. The second round finds the three
        // customers of the first and skips them all.
        welt_->dialoge->dateien.push_back({pfad});
        testhilfe::Dialogfahrer fahrer;
        fahrer.drueckeImDialog(QStringLiteral("Übernehmen"));
        (runde == 0 ? s->leerImportKnopf() : s->listenImportKnopf())->click();
        QVERIFY(fahrer.erledigt());
    }
    QCOMPARE(testhilfe::sichtbareMeldung(s),
             QStringLiteral("0 Kunden übernommen, 3 übersprungen."));
    QCOMPARE(stamm().kunden().size(), 3);
    QCOMPARE(s->modell().rowCount(), 3);
}

void TestKundenSeite::jedesBedienelementHatEinenNamen() {
    KundenSeite* s = seite();
    QCOMPARE(testhilfe::unbenannteBedienelemente(s), QStringList());
    lege(QStringLiteral("Erste GmbH"));
    // The empty page and the list show different controls, so the names are checked in both
    // states; this call brings the page from one to the other without a tab change.
    s->aktualisieren();
    QCOMPARE(testhilfe::unbenannteBedienelemente(s), QStringList());
}

// The include after this line brings in the moc code for the Q_OBJECT class above, which is needed
// because the class is declared in a .cpp file.
KONTIVO_TEST_MAIN(TestKundenSeite)
#include "test_kunden_seite.moc"
