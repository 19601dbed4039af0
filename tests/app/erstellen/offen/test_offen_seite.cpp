/*
 * Drives the page of unpaid invoices end to end: invoices go into an archive in a test environment
 * with a fixed clock, the page is built in a window, and the checks read its model, its visible
 * widgets, the archive and the texts offered for sharing. The page computes its items off the main
 * thread, so a test runs the event loop through `warte` or a QTRY macro before it reads new rows;
 * tests of the pending state check before any event has run. Archive changes made behind the
 * page's back reach it through a new value on `melder_`. The row order follows the due date while
 * the archive keeps the order of issue, so a row number is no index into `rechnungen()`.
 */
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/erstellen/daten/speicherregister.h"
#include "app/erstellen/offen/mahn_dialog.h"
#include "app/erstellen/offen/offen_seite.h"
#include "app/erstellen/offen/posten_liste.h"
#include "app/gemeinsam/farben.h"
#include "app/geruest/reitermelder.h"
#include "app/profil.h"
#include "beispiele.h"
#include "hilfe/barrierefreiheit.h"
#include "hilfe/dialogfahrer.h"
#include "hilfe/meldungsleser.h"
#include "hilfe/umgebung.h"
#include "testhilfe.h"

using erstellen_ui::OffenePostenModell;
using erstellen_ui::OffenePostenSeite;

namespace {

// "Today" of these tests: Friday, 20 March 2026, mid-morning.
const QDateTime jetzt(QDate(2026, 3, 20), QTime(10, 0));

// Ends the run when the archive does not open: QVERIFY returns without a value and so cannot stand
// in a function that returns a reference. Fetch the archive anew for each use instead of holding
// the reference, since a test may drop the cached archive midway.
ablage::Ablage& archiv() {
    const ablage::Ablage::Oeffnung o = erstellen_ui::appAblage();
    if (!o.ok()) qFatal("archive: %s", qPrintable(o.fehler));
    return *o.geoeffnet;
}

// Issues an invoice of 1.190,00 € gross (14 days term) to `kunde`, dated `datum`;
// answers its number.
// A `typ` "386" makes it a down payment; `anzahlungen` turns it into the final
// invoice that deducts them.
QString stelleAus(const QDate& datum, const QString& kunde = QStringLiteral("Kunde AG"),
                  qint64 nettoCent = 100000, const QString& typ = QStringLiteral("380"),
                  const QList<modell::Anzahlung>& anzahlungen = {}) {
    // Only the name differs from the sample buyer, so the invoice stays complete enough to be
    // issued.
    modell::Partei an = beispiel::kaeufer();
    an.name = kunde;
    // Quantity 1000 stands for one unit and 1900 for 19 %: a net price of 100000 cents gives
    // 119000 cents gross, the 1.190,00 € that the rows show.
    modell::Rechnung r =
        beispiel::entwurf({modell::Position{QStringLiteral("Beratung"), 1000, QStringLiteral("HUR"),
                                            nettoCent, 1900, QStringLiteral("S")}},
                          datum, an);
    r.typ = typ;
    r.anzahlungen = anzahlungen;
    // Issuing writes the number into `r`, so it can be read only after this call. A failure here
    // ends the run, because every later check would compare against an invoice that is not there.
    const auto a = archiv().ausstellenUndAblegen(r);
    if (!a.ok()) qFatal("issuing: %s", qPrintable(*a.fehler));
    return r.nummer.value_or(QString());
}

// An invalid index or a role without data yields an empty string instead of a crash, so a missing
// row shows up as a failed comparison.
QString text(const QAbstractItemModel& m, int zeile, int rolle) {
    return m.index(zeile, 0).data(rolle).toString();
}

}  // namespace

// Qt Test runs `init` and `cleanup` around each data row as well, so no invoice, clock change or
// shared text carries over from one row to the next.
class TestOffenSeite : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    // What a row shows.
    void zeileJeFaelligkeit_data();
    void zeileJeFaelligkeit();
    void nurBezahlteUndStornierteSindNichtOffen();
    void schlussrechnungNurMitRestbetrag();
    void archivNichtLesbarBleibtBeimWarten();

    // Rebuilds.
    void reiterwechselLiestArchivUndUhrNeu();
    // The items are worked out on a worker thread.
    void postenKommenVomArbeiterVollstaendig();
    void ergebnisVorRuecksicherungZeigtNichts_data();
    void ergebnisVorRuecksicherungZeigtNichts();
    void aelteresErgebnisHoltBezahltesNichtZurueck();
    void unveraendertesArchivWirdNichtNeuDurchgerechnet();

    // Marking paid.
    void bezahltNimmtZeileUndSummeZurueck();
    void bezahltPerKlickAufGemalteZeile();
    void knoepfeBleibenNachGroessenwechselAufDemSymbol();
    void bezahltSchreibfehlerWirdGemeldet();

    // Dunning letters.
    void mahnungJeWahl_data();
    void mahnungJeWahl();
    void mahnungAbgebrochenTeiltNichts_data();
    void mahnungAbgebrochenTeiltNichts();
    void teilenNichtMoeglichWirdGemeldet();

    // Keyboard and assistive technology.
    void tastaturErreichtDieKnoepfe();
    void zeilenaktionenImZugangsbaum();
    void zugangsbaumNachNeuaufbau_data();
    void zugangsbaumNachNeuaufbau();
    void jedesBedienelementHatEinenNamen();

private:
    // The page shown in its window with its first items in; the usual start for a test that has
    // already issued its invoices.
    OffenePostenSeite* seite();
    // The page in its window, not yet shown, so no event has run.
    OffenePostenSeite* baue();
    // Runs the event loop until the page's items are in.
    static void warte(const OffenePostenSeite* s);

    std::unique_ptr<testhilfe::Testumgebung> welt_;
    // Stands in for the tab bar: `setzeWert` plays a tab change, which makes the page look at
    // archive and clock again.
    std::unique_ptr<geruest::Reitermelder> melder_;
    // Owns the page through Qt's parent relation, so the page pointers held by the tests are valid
    // until `cleanup`.
    std::unique_ptr<QWidget> fenster_;
};

void TestOffenSeite::init() {
    // The environment comes first, so that whatever is built afterwards finds the fixed clock and
    // the test's own data folder.
    welt_ = std::make_unique<testhilfe::Testumgebung>(jetzt);
    melder_ = std::make_unique<geruest::Reitermelder>();
}

void TestOffenSeite::cleanup() {
    // The page was built on `*melder_` and works with the environment's archive and clock, so it
    // has to be gone before either of them.
    fenster_.reset();
    melder_.reset();
    welt_.reset();
}

OffenePostenSeite* TestOffenSeite::seite() {
    OffenePostenSeite* s = baue();
    fenster_->show();
    // Just a warning: a window that is never exposed is left to the visibility checks of the test
    // itself.
    if (!QTest::qWaitForWindowExposed(fenster_.get())) qWarning("window not exposed");
    warte(s);
    return s;
}

void TestOffenSeite::warte(const OffenePostenSeite* s) {
    // `qWait` runs the event loop, without which the worker's result could not be delivered to
    // this thread. After 30 seconds the wait gives up silently, and the checks that follow report
    // the missing rows.
    QElapsedTimer uhr;
    uhr.start();
    while (s->laedt() && uhr.elapsed() < 30000) QTest::qWait(2);
}

OffenePostenSeite* TestOffenSeite::baue() {
    fenster_ = std::make_unique<QWidget>();
    // The constructor already starts working the items out, so the invoices a test wants in the
    // first result must be issued before this.
    auto* s = new OffenePostenSeite(*melder_, fenster_.get());
    auto* layout = new QVBoxLayout(fenster_.get());
    // Without margins the page gets the full 720 x 700 of the window.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(s);
    fenster_->resize(720, 700);
    return s;
}

// ---- What a row shows ------------------------------------------------------------

void TestOffenSeite::zeileJeFaelligkeit_data() {
    // `datum` is the invoice date; with the 14 days term the due date in `zeile` lies two weeks
    // later.
    QTest::addColumn<QDate>("datum");
    QTest::addColumn<QString>("zeile");
    QTest::addColumn<QString>("stufe");
    QTest::addColumn<QRgb>("farbe");
    QTest::addColumn<bool>("mahnbar");
    // 6 March plus 14 days is today, 20 March: the due day itself counts as zero days over, so the
    // line has no overdue part.
    QTest::newRow("heute fällig") << QDate(2026, 3, 6) << "1.190,00 € · fällig 20.3.2026"
                                  << "nicht fällig" << farben::nebentext << false;
    QTest::newRow("noch nicht fällig") << QDate(2026, 3, 12) << "1.190,00 € · fällig 26.3.2026"
                                       << "nicht fällig" << farben::nebentext << false;
    // Three days over are shown in the line but do not yet earn a stage. The reminder begins with
    // the fourth day, as the test of the tab change shows by moving the clock one day on.
    QTest::newRow("3 Tage über") << QDate(2026, 3, 3)
                                 << "1.190,00 € · fällig 17.3.2026 · 3 Tage über"
                                 << "nicht fällig" << farben::nebentext << false;
    QTest::newRow("1 Tag über") << QDate(2026, 3, 5)
                                << "1.190,00 € · fällig 19.3.2026 · 1 Tage über"
                                << "nicht fällig" << farben::nebentext << false;
    QTest::newRow("5 Tage über") << QDate(2026, 3, 1)
                                 << "1.190,00 € · fällig 15.3.2026 · 5 Tage über"
                                 << "Zahlungserinnerung" << farben::akzent << true;
    // February 2026 has 28 days, so 19 February plus 14 is 5 March, and 15 days have passed by the
    // 20th.
    QTest::newRow("fällig am 5.3.")
        << QDate(2026, 2, 19) << "1.190,00 € · fällig 5.3.2026 · 15 Tage über"
        << "1. Mahnung" << farben::warnung << true;
    QTest::newRow("20 Tage über") << QDate(2026, 2, 14)
                                  << "1.190,00 € · fällig 28.2.2026 · 20 Tage über"
                                  << "1. Mahnung" << farben::warnung << true;
    // 24 January to 20 March is 7 + 28 + 20 = 55 days.
    QTest::newRow("55 Tage über") << QDate(2026, 1, 10)
                                  << "1.190,00 € · fällig 24.1.2026 · 55 Tage über"
                                  << "2. Mahnung" << farben::fehler << true;
}

void TestOffenSeite::zeileJeFaelligkeit() {
    QFETCH(QDate, datum);
    QFETCH(QString, zeile);
    QFETCH(QString, stufe);
    QFETCH(QRgb, farbe);
    QFETCH(bool, mahnbar);
    const QString nummer = stelleAus(datum, QStringLiteral("Bäckerei Korn"));
    OffenePostenSeite* s = seite();
    const QAbstractItemModel& m = s->modell();
    QCOMPARE(m.rowCount(), 1);
    QCOMPARE(text(m, 0, OffenePostenModell::kopfRolle),
             nummer + QStringLiteral(" · Bäckerei Korn"));
    QCOMPARE(text(m, 0, OffenePostenModell::zeileRolle), zeile);
    QCOMPARE(text(m, 0, OffenePostenModell::stufeRolle), stufe);
    // The model hands the colour over as a plain number, so it is compared as QRgb and not as a
    // QColor.
    QCOMPARE(QRgb(m.index(0, 0).data(OffenePostenModell::farbeRolle).toUInt()), farbe);
    // The row's readable name holds all three lines.
    QCOMPARE(text(m, 0, Qt::DisplayRole), nummer + QStringLiteral(" · Bäckerei Korn · ") + zeile +
                                              QStringLiteral(" · ") + stufe);
    QVERIFY(s->summe()->isVisible());
    // With a single open item the total equals that item's gross amount.
    QCOMPARE(s->summe()->text(), QStringLiteral("1 offen · 1.190,00 €"));
    // The letter only for a stage that has a letter; the tick always.
    QCOMPARE(s->liste()->mahnKnopf(0) != nullptr, mahnbar);
    QVERIFY(s->liste()->bezahltKnopf(0));
    // The guard is needed because `mahnKnopf` answers null for a row without a letter.
    if (mahnbar) {
        QCOMPARE(s->liste()->mahnKnopf(0)->toolTip(), QStringLiteral("Mahnung vorbereiten"));
    }
    QCOMPARE(s->liste()->bezahltKnopf(0)->toolTip(), QStringLiteral("Als bezahlt markieren"));
}

void TestOffenSeite::nurBezahlteUndStornierteSindNichtOffen() {
    const QString bezahlt = stelleAus(QDate(2026, 2, 2));
    // `markiereBezahlt` answers an error text or nothing, so nullopt means that the mark was
    // written.
    QCOMPARE(archiv().markiereBezahlt(bezahlt, QDate(2026, 2, 20)), std::nullopt);
    stelleAus(QDate(2026, 2, 3));
    // `last()` is the invoice issued just above, since the archive appends in order of issue.
    const auto storno = archiv().storniereUndAblege(archiv().rechnungen().last());
    QVERIFY(storno.ok());
    // Cancelling files a document of its own: two invoices plus one cancellation make three
    // entries. The cancellation must not count as open either.
    QCOMPARE(archiv().rechnungen().size(), 3);
    OffenePostenSeite* s = seite();
    QCOMPARE(s->modell().rowCount(), 0);
    QVERIFY(s->leerText()->isVisible());
    QCOMPARE(s->leerText()->text(), QStringLiteral("Nichts offen — alles bezahlt."));
    // List and total give way to the text; an empty list or a total of zero must not stand beside
    // it.
    QVERIFY(!s->liste()->isVisible());
    QVERIFY(!s->summe()->isVisible());
}

void TestOffenSeite::schlussrechnungNurMitRestbetrag() {
    // 1.190,00 € gross, due on 16 February and left unpaid on purpose.
    const QString az =
        stelleAus(QDate(2026, 2, 2), QStringLiteral("Kunde AG"), 100000, QStringLiteral("386"));
    // 300000 cents net are 357000 gross; less the 119000 already billed as a down payment, 238000
    // remain to be asked for.
    const QString schluss =
        stelleAus(QDate(2026, 2, 14), QStringLiteral("Kunde AG"), 300000, QStringLiteral("380"),
                  {modell::Anzahlung{az, 100000, 19000, 119000}});
    // Issuing the final invoice also marks the down payment with its number, while `brutto` of the
    // final invoice keeps the full amount. The page therefore has to subtract the deduction itself
    // and may not take `brutto` as the sum owed.
    QCOMPARE(archiv().rechnungen().first().verrechnetIn, schluss);
    QCOMPARE(archiv().rechnungen().last().brutto, 357000);
    OffenePostenSeite* s = seite();
    // The unpaid down payment is owed besides what the final invoice asks for.
    QCOMPARE(s->modell().rowCount(), 2);
    QCOMPARE(text(s->modell(), 0, OffenePostenModell::nummerRolle), az);
    QVERIFY(text(s->modell(), 0, OffenePostenModell::zeileRolle)
                .startsWith(QStringLiteral("1.190,00 € · ")));
    QCOMPARE(text(s->modell(), 1, OffenePostenModell::nummerRolle), schluss);
    QVERIFY(text(s->modell(), 1, OffenePostenModell::zeileRolle)
                .startsWith(QStringLiteral("2.380,00 € · ")));
    // 1.190,00 + 2.380,00 = 3.570,00: together the two rows give the full price, with nothing
    // counted twice.
    QCOMPARE(s->summe()->text(), QStringLiteral("2 offen · 3.570,00 €"));

    // Once the down payment is paid, only the final invoice's rest is open.
    s->liste()->setCurrentIndex(s->modell().index(0, 0));
    // Only the current row has real buttons, so the row had to be made current before its tick can
    // be fetched.
    QToolButton* haken = s->liste()->bezahltKnopf(0);
    QVERIFY(haken);
    haken->click();
    QTRY_COMPARE(s->modell().rowCount(), 1);
    QCOMPARE(text(s->modell(), 0, OffenePostenModell::nummerRolle), schluss);
    // The rest stays at 2.380,00 €: paying the down payment does not change what the final invoice
    // deducts.
    QCOMPARE(s->summe()->text(), QStringLiteral("1 offen · 2.380,00 €"));
}

void TestOffenSeite::archivNichtLesbarBleibtBeimWarten() {
    // The broken index has to be in place before anything opens the archive, so this test calls
    // neither `stelleAus` nor `archiv`.
    QDir(welt_->datenordner()).mkpath(QStringLiteral("ausgang"));
    QFile index(welt_->datenordner() + QStringLiteral("/ausgang/index.json"));
    QVERIFY(index.open(QIODevice::WriteOnly));
    index.write("{ kaputt");
    // Closing flushes the buffered text to disk, where the page will read it.
    index.close();
    OffenePostenSeite* s = seite();
    QVERIFY(s->warten()->isVisible());
    // An archive that cannot be read must not claim that everything is paid, so the empty text
    // stays hidden as well.
    QVERIFY(!s->leerText()->isVisible());
    QVERIFY(!s->liste()->isVisible());
}

// ---- Rebuilds ----------------------------------------------------------------------

void TestOffenSeite::reiterwechselLiestArchivUndUhrNeu() {
    OffenePostenSeite* s = seite();
    QVERIFY(s->leerText()->isVisible());
    // An invoice issued elsewhere appears at the next tab change.
    stelleAus(QDate(2026, 3, 3));
    // Issuing alone does not touch the page; it keeps its old state until it is told of a tab
    // change.
    QCOMPARE(s->modell().rowCount(), 0);
    melder_->setzeWert(1);
    warte(s);
    QCOMPARE(s->modell().rowCount(), 1);
    QCOMPARE(text(s->modell(), 0, OffenePostenModell::stufeRolle), QStringLiteral("nicht fällig"));
    // A day later the item crosses into the reminder, again at the next rebuild.
    welt_->uhr->stelle(jetzt.addDays(1));
    // The archive is unchanged since the last result, so only the new day can cause this rebuild:
    // due on 17 March, the item is now four days over instead of three.
    melder_->setzeWert(3);
    warte(s);
    QCOMPARE(text(s->modell(), 0, OffenePostenModell::stufeRolle),
             QStringLiteral("Zahlungserinnerung"));
    QVERIFY(s->liste()->mahnKnopf(0));
}

// ---- Worked out on a worker thread -------------------------------------------------

namespace {

// Notes whether the model ever shows a row whose first line contains `text`.
struct Zeilenwaechter {
    // Once set it stays set, so a row that appeared for a moment and was gone before the next
    // check is still noticed.
    bool gesehen = false;
    Zeilenwaechter(const QAbstractItemModel& m, const QString& text) {
        // The text is copied, but `this` and the model are held by address: the watcher has to
        // stay where it is while the model changes. Rows present at construction are not looked at
        // until the first signal.
        const auto pruefe = [this, &m, text] {
            for (int i = 0; i < m.rowCount(); ++i)
                if (m.index(i, 0).data(OffenePostenModell::kopfRolle).toString().contains(text))
                    gesehen = true;
        };
        // Reset, insertion, removal and change of data are covered, so the check does not depend
        // on how the model brings its rows in.
        QObject::connect(&m, &QAbstractItemModel::modelReset, &m, pruefe);
        QObject::connect(&m, &QAbstractItemModel::rowsInserted, &m, pruefe);
        QObject::connect(&m, &QAbstractItemModel::rowsRemoved, &m, pruefe);
        QObject::connect(&m, &QAbstractItemModel::dataChanged, &m, pruefe);
    }
};

}  // namespace

void TestOffenSeite::postenKommenVomArbeiterVollstaendig() {
    // Paid, cancelled, down payments and plain invoices, due on many days.
    for (int i = 0; i < 60; ++i) {
        // Sixty days in a row from 1 January to 1 March, with rising amounts, so that two mixed-up
        // items would not compare equal.
        const QString nummer =
            stelleAus(QDate(2026, 1, 1).addDays(i), QStringLiteral("Kunde %1").arg(i % 7),
                      100000 + 500 * i, i % 9 == 0 ? QStringLiteral("386") : QStringLiteral("380"));
        // Twenty of the sixty are paid, among them all down payments, as a multiple of nine is
        // also one of three.
        if (i % 3 == 0) QCOMPARE(archiv().markiereBezahlt(nummer, QDate(2026, 3, 1)), std::nullopt);
        // Hits 5, 16, 27, 38 and 49. Number 27 is already paid, which covers an invoice both paid
        // and cancelled; 60 - 20 - 4 = 36 stay open.
        if (i % 11 == 5) QVERIFY(archiv().storniereUndAblege(*archiv().rechnung(nummer)).ok());
    }
    // `baue` instead of `seite`: the latter waits for the result, and the pending state could no
    // longer be seen.
    OffenePostenSeite* s = baue();
    // The items are not worked out on this thread: the page waits for them.
    QVERIFY(s->laedt());
    QCOMPARE(s->modell().rowCount(), 0);
    // The window is not shown yet, so `isVisible` would be false for every widget; `isVisibleTo`
    // asks what would show if the page did.
    QVERIFY(s->warten()->isVisibleTo(s));
    QVERIFY(!s->leerText()->isVisibleTo(s));
    fenster_->show();
    warte(s);
    // The same calculation made directly on this thread serves as the yardstick for the worker's
    // result.
    const QList<mahnung::OffenerPosten> soll = mahnung::offenePosten(archiv().rechnungen(), jetzt);
    // Guards the comparison below against passing on a nearly empty list.
    QVERIFY(soll.size() > 20);
    // Compares content and order alike, so a result that arrived in parts or out of order would
    // fail.
    QCOMPARE(s->modell().posten(), soll);
    QCOMPARE(s->summe()->text(), erstellen_ui::summenzeile(soll));
    QVERIFY(s->liste()->isVisible());

    // A tab change works them out anew; the list on screen stays meanwhile.
    stelleAus(QDate(2025, 12, 1), QStringLiteral("Neu AG"));
    melder_->setzeWert(2);
    // No event has run since the tab change, so the new result cannot be in yet; the old rows must
    // still stand instead of the waiting state.
    QCOMPARE(s->modell().rowCount(), soll.size());
    QVERIFY(s->liste()->isVisible());
    warte(s);
    QCOMPARE(s->modell().rowCount(), soll.size() + 1);
    // Issued last but due on 15 December, before all others, so it stands in row 0 while being the
    // archive's last entry.
    QCOMPARE(text(s->modell(), 0, OffenePostenModell::kopfRolle),
             archiv().rechnungen().last().nummer + QStringLiteral(" · Neu AG"));
}

void TestOffenSeite::ergebnisVorRuecksicherungZeigtNichts_data() {
    QTest::addColumn<bool>("seiteLiestNeu");
    // The page on screen is told to read its stores anew; a hidden one is not.
    QTest::newRow("Seite liest neu") << true;
    // Here nobody tells the page, so it has to notice by itself that the pending result belongs to
    // an archive no longer in use.
    QTest::newRow("Seite erfährt nichts") << false;
}

void TestOffenSeite::ergebnisVorRuecksicherungZeigtNichts() {
    QFETCH(bool, seiteLiestNeu);
    for (int i = 0; i < 3; ++i) stelleAus(QDate(2026, 2, 1 + i), QStringLiteral("Alt AG"));
    OffenePostenSeite* s = baue();
    // The result can be delivered only once events run, and none do until the window is shown; the
    // swap below therefore always comes before the delivery.
    QVERIFY(s->laedt());
    const Zeilenwaechter alte(s->modell(), QStringLiteral("Alt AG"));
    // The folder is replaced while the old archive's items are worked out.
    QVERIFY(QDir(welt_->datenordner() + QStringLiteral("/ausgang")).removeRecursively());
    {
        // Opened directly, because the application's cached archive still stands for the old
        // folder. The block ends the life of this second archive object before the page opens the
        // folder itself.
        const auto neu = ablage::Ablage::oeffnen(welt_->datenordner() + QStringLiteral("/ausgang"));
        QVERIFY(neu.ok());
        modell::Partei an = beispiel::kaeufer();
        an.name = QStringLiteral("Neu KG");
        modell::Rechnung r = beispiel::entwurf(
            {modell::Position{QStringLiteral("Beratung"), 1000, QStringLiteral("HUR"), 100000, 1900,
                              QStringLiteral("S")}},
            QDate(2026, 2, 10), an);
        QVERIFY(neu.geoeffnet->ausstellenUndAblegen(r).ok());
    }
    // From here on `appAblage` opens the new folder; without this call both the page and
    // `archiv()` would go on with the old invoices.
    erstellen_ui::verwirfZwischenspeicher();
    if (seiteLiestNeu) s->bestandNeuLesen();
    fenster_->show();
    warte(s);
    // The final rows alone would not prove this: the old ones might have been shown first and then
    // replaced.
    QVERIFY(!alte.gesehen);
    QCOMPARE(s->modell().rowCount(), 1);
    QCOMPARE(text(s->modell(), 0, OffenePostenModell::kopfRolle),
             archiv().rechnungen().first().nummer + QStringLiteral(" · Neu KG"));
    QCOMPARE(s->summe()->text(), QStringLiteral("1 offen · 1.190,00 €"));
}

void TestOffenSeite::aelteresErgebnisHoltBezahltesNichtZurueck() {
    const QString alt = stelleAus(QDate(2026, 1, 10), QStringLiteral("Alt GmbH"));
    stelleAus(QDate(2026, 2, 14), QStringLiteral("Mitte KG"));
    OffenePostenSeite* s = seite();
    QCOMPARE(s->modell().rowCount(), 2);
    // A tab change on the next day starts working the items out; before its
    // result is in, the first one is marked paid, which goes at once and asks again.
    welt_->uhr->stelle(jetzt.addDays(1));
    // The clock had to move on first: with the same archive on the same day a tab change would
    // start no work, and there would be no older result to race against.
    melder_->setzeWert(1);
    QVERIFY(s->laedt());
    // Called directly and not through a click, so that no event runs in between and the first
    // result is surely still pending.
    s->bezahlt(alt);
    // The row leaves the model within the call itself, without waiting for the worker.
    QCOMPARE(s->modell().rowCount(), 1);
    QCOMPARE(s->summe()->text(), QStringLiteral("1 offen · 1.190,00 €"));
    QVERIFY(s->laedt());
    // Attached after the row has gone, so that only a return of the row can set it off.
    const Zeilenwaechter bezahlt(s->modell(), QStringLiteral("Alt GmbH"));
    warte(s);
    // The result worked out before the mark never showed the paid item again.
    QVERIFY(!bezahlt.gesehen);
    QCOMPARE(s->modell().rowCount(), 1);
    QCOMPARE(
        text(s->modell(), 0, OffenePostenModell::kopfRolle).endsWith(QStringLiteral("Mitte KG")),
        true);
}

void TestOffenSeite::unveraendertesArchivWirdNichtNeuDurchgerechnet() {
    const QString erste = stelleAus(QDate(2026, 1, 10), QStringLiteral("Alt GmbH"));
    stelleAus(QDate(2026, 2, 14), QStringLiteral("Mitte KG"));
    OffenePostenSeite* s = seite();
    QCOMPARE(s->modell().rowCount(), 2);
    // The same archive on the same day: the items on screen stand as they are.
    melder_->setzeWert(2);
    // Asked right after the tab change, before any event: no work was even started, as opposed to
    // started and already finished.
    QVERIFY(!s->laedt());
    QCOMPARE(s->modell().rowCount(), 2);
    // Marked paid elsewhere (the archive changed in place): worked out anew.
    QCOMPARE(archiv().markiereBezahlt(erste, QDate(2026, 3, 19)), std::nullopt);
    melder_->setzeWert(3);
    // The number of invoices is the same as before, so the page has to notice a change inside an
    // existing entry, not just a new length.
    QVERIFY(s->laedt());
    warte(s);
    QCOMPARE(s->modell().rowCount(), 1);
    QCOMPARE(s->summe()->text(), QStringLiteral("1 offen · 1.190,00 €"));
    // Cancelled elsewhere: gone as well.
    QVERIFY(archiv().storniereUndAblege(archiv().rechnungen().at(1)).ok());
    // Index 1 is the second invoice issued, the only one still open; its cancellation is filed
    // behind it and leaves the index valid.
    melder_->setzeWert(2);
    warte(s);
    QVERIFY(s->leerText()->isVisible());
}

// ---- Marking paid --------------------------------------------------------------

void TestOffenSeite::bezahltNimmtZeileUndSummeZurueck() {
    const QString alt = stelleAus(QDate(2026, 1, 10), QStringLiteral("Alt GmbH"));
    const QString mitte = stelleAus(QDate(2026, 2, 14), QStringLiteral("Mitte KG"), 200000);
    stelleAus(QDate(2026, 3, 6), QStringLiteral("Neu AG"));
    OffenePostenSeite* s = seite();
    // 1.190,00 + 2.380,00 + 1.190,00 €; the doubled middle amount makes it visible in the total
    // which row was taken away.
    QCOMPARE(s->summe()->text(), QStringLiteral("3 offen · 4.760,00 €"));
    QCOMPARE(text(s->modell(), 1, OffenePostenModell::nummerRolle), mitte);

    // The tick of the second row, reached by making it current as a click would.
    s->liste()->setCurrentIndex(s->modell().index(1, 0));
    QToolButton* haken = s->liste()->bezahltKnopf(1);
    QVERIFY(haken);
    haken->click();
    QTRY_COMPARE(s->modell().rowCount(), 2);
    QCOMPARE(s->summe()->text(), QStringLiteral("2 offen · 2.380,00 €"));
    QCOMPARE(text(s->modell(), 0, OffenePostenModell::nummerRolle), alt);
    // Paid today, and so in the archive's file, not only in memory.
    const auto wieder = ablage::Ablage::oeffnen(welt_->datenordner() + QStringLiteral("/ausgang"));
    // A second archive object read from the folder shows what is on disk; `archiv()` might answer
    // from memory.
    QVERIFY(wieder.ok());
    for (const ablage::AbgelegteRechnung& r : wieder.geoeffnet->rechnungen()) {
        // Checks every entry, so a mark on the wrong invoice fails too. The date expected is the
        // day of the test clock, not that of the computer.
        QCOMPARE(r.bezahltAm, r.nummer == mitte ? std::optional(QDate(2026, 3, 20)) : std::nullopt);
    }
    // Success stays silent; a message belongs to the failure case.
    QCOMPARE(testhilfe::sichtbareMeldung(s), QString());
}

void TestOffenSeite::bezahltPerKlickAufGemalteZeile() {
    stelleAus(QDate(2026, 1, 10));
    const QString zweite = stelleAus(QDate(2026, 2, 14));
    OffenePostenSeite* s = seite();
    erstellen_ui::PostenListe* liste = s->liste();
    // The page makes the first row current by itself, which is why the second has just painted
    // icons.
    QCOMPARE(liste->currentIndex().row(), 0);
    // The second row has no buttons of its own; its painted tick acts as well.
    QVERIFY(!liste->bezahltKnopf(1));
    // `visualRect` answers in viewport coordinates, so the click goes to the viewport and not to
    // the list, whose frame would shift it. `hakenFeld` derives the place of the tick from the
    // row's rectangle.
    const QRect zeile = liste->visualRect(s->modell().index(1, 0));
    const QPoint haken = erstellen_ui::Postenmasse::hakenFeld(zeile).center();
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, haken);
    QTRY_COMPARE(s->modell().rowCount(), 1);
    QVERIFY(archiv().rechnungen().at(1).bezahltAm.has_value());
    // Here both invoices were issued in order of their due dates, so row and archive index happen
    // to agree.
    QCOMPARE(archiv().rechnungen().at(1).nummer, zweite);
    QVERIFY(!archiv().rechnungen().at(0).bezahltAm.has_value());
}

// The current row's real buttons stand exactly where the painted icons of the
// other rows are, also after the window grew or shrank (the list's scroll bar
// comes and goes on the way).
void TestOffenSeite::knoepfeBleibenNachGroessenwechselAufDemSymbol() {
    // Twelve rows are too many for the low windows and fit into the high ones, so the width
    // available to a row changes along the way.
    for (int i = 0; i < 12; ++i) stelleAus(QDate(2026, 1, 1 + i));
    OffenePostenSeite* s = seite();
    erstellen_ui::PostenListe* liste = s->liste();
    for (const QSize groesse :
         {QSize(360, 300), QSize(1100, 1400), QSize(500, 250), QSize(900, 1400), QSize(720, 700)}) {
        // A layout passes over hidden widgets, so the page takes on its new size when it is shown
        // again. The two event runs let the pending layout and resize work finish before anything
        // is measured.
        s->hide();
        fenster_->resize(groesse);
        QCoreApplication::processEvents();
        s->show();
        QCoreApplication::processEvents();
        QToolButton* k = liste->bezahltKnopf(liste->currentIndex().row());
        QVERIFY(k);
        // The yardstick is computed from the current row's rectangle after the resize, so a button
        // still standing at its old place differs.
        const QRect feld =
            erstellen_ui::Postenmasse::hakenFeld(liste->visualRect(liste->currentIndex()));
        // Mapped to the viewport because `feld` is in its coordinates; position and size must
        // match to the pixel.
        QCOMPARE(QRect(k->mapTo(liste->viewport(), QPoint(0, 0)), k->size()), feld);
    }
}

void TestOffenSeite::bezahltSchreibfehlerWirdGemeldet() {
    // Issued and loaded first: the obstacle below is meant for the write of the paid mark, not for
    // the issuing.
    const QString nummer = stelleAus(QDate(2026, 2, 14));
    OffenePostenSeite* s = seite();
    // A folder where the archive's journal goes makes the write fail.
    QVERIFY(QDir(welt_->datenordner()).mkpath(QStringLiteral("ausgang/index.journal")));
    s->bezahlt(nummer);
    // Read without waiting, so the message has to be there as soon as `bezahlt` returns.
    const auto m = testhilfe::meldung(s);
    QVERIFY(m.has_value());
    // Just the beginning is fixed; what follows is the reason given by the failed write.
    QVERIFY2(m->text.startsWith(QStringLiteral("Nicht gespeichert: ")), qPrintable(m->text));
    QCOMPARE(m->dauerMs, 8000);
}

// ---- Dunning letters -------------------------------------------------------------

void TestOffenSeite::mahnungJeWahl_data() {
    QTest::addColumn<QString>("wahl");  // the row to choose; empty keeps the start
    QTest::addColumn<bool>("pauschale");
    QTest::addColumn<QString>("profilname");
    QTest::addColumn<QString>("betreff");
    QTest::addColumn<QString>("anfang");
    // What is expected in the letter, as opposed to `pauschale`, which says whether the box is
    // clicked.
    QTest::addColumn<bool>("mitPauschale");
    QTest::addColumn<QString>("unterschrift");
    // 20 days over start at the first dunning letter. Without a name in the profile the letter is
    // signed with a general phrase instead of ending in an empty line.
    QTest::newRow("eigene Stufe, ohne Namen")
        << QString() << false << QString() << "1. Mahnung – Rechnung %1"
        << "Guten Tag,\n\ndie Rechnung %1 vom 14.02.2026 über 1.190,00 EUR ist seit dem 28.02.2026"
        << false << "Ihr Lieferant";
    // The flat fee is asked for and yet not expected: a friendly reminder does not charge it,
    // whatever the box says.
    QTest::newRow("Erinnerung statt Mahnung")
        << "Zahlungserinnerung" << true << "Malerei Özdemir"
        << "Zahlungserinnerung – Rechnung %1"
        << "Guten Tag,\n\nsicher ist es nur untergegangen: Die Rechnung %1 vom 14.02.2026" << false
        << "Malerei Özdemir";
    // A stage higher than the days alone suggest; the text still names the true 20 days.
    QTest::newRow("zweite Mahnung mit Pauschale")
        << "2. Mahnung" << true << "Malerei Özdemir"
        << "2. Mahnung – Rechnung %1"
        << "Guten Tag,\n\ndie Rechnung %1 vom 14.02.2026 über 1.190,00 EUR ist seit 20 Tagen"
        << true << "Malerei Özdemir";
}

void TestOffenSeite::mahnungJeWahl() {
    QFETCH(QString, wahl);
    QFETCH(bool, pauschale);
    QFETCH(QString, profilname);
    QFETCH(QString, betreff);
    QFETCH(QString, anfang);
    QFETCH(bool, mitPauschale);
    QFETCH(QString, unterschrift);
    firmenprofil::Verkaeuferprofil profil;
    profil.name = profilname;
    // Saved to the store, because the page is not handed the profile and has to find the name
    // there.
    QCOMPARE(profil.speichern(), std::nullopt);
    const QString nummer = stelleAus(QDate(2026, 2, 14));
    OffenePostenSeite* s = seite();

    testhilfe::Dialogfahrer fahrer;
    QString startwahl;
    QString unterzeile;
    // Registered before the click that opens the dialog, as the driver acts when the dialog
    // appears. The lambda writes to locals by reference, so they must outlive the dialog, which
    // the wait for `erledigt` ensures.
    fahrer.wennDialog([&](QWidget* d) {
        // The checked button is noted in a pass of its own: clicking in the same loop would
        // overwrite the preselection that is to be tested.
        const QList<QRadioButton*> zeilen = d->findChildren<QRadioButton*>();
        for (auto* r : zeilen) {
            if (r->isChecked()) startwahl = r->text();
        }
        for (auto* r : zeilen) {
            if (r->text() == wahl) r->click();
        }
        // The label is found by its style property, since it carries no text known beforehand;
        // with several such labels the last one would count.
        for (auto* l : d->findChildren<QLabel*>()) {
            if (l->property("nebentext").toBool()) unterzeile = l->text();
        }
        if (auto* k = d->findChild<QCheckBox*>(); k && pauschale) k->click();
        // Pressed last, as it ends the dialog and with it the access to its widgets.
        testhilfe::druecke(d, QStringLiteral("Text erzeugen"));
    });
    s->liste()->mahnKnopf(0)->click();
    QTRY_VERIFY(fahrer.erledigt());
    QCOMPARE(fahrer.titel(), QStringLiteral("Mahnung zu ") + nummer);
    QCOMPARE(startwahl, QStringLiteral("1. Mahnung"));
    QCOMPARE(unterzeile, QStringLiteral("Kunde AG · 1.190,00 € · 20 Tage über der Fälligkeit"));

    // Exactly one text: a second one would mean that the letter was offered twice.
    QCOMPARE(welt_->teilen->texte.size(), 1);
    const auto& geteilt = welt_->teilen->texte.first();
    // The placeholder in the expected texts is filled only here, because the number is not known
    // before the invoice is issued.
    QCOMPARE(geteilt.betreff, betreff.arg(nummer));
    QVERIFY2(geteilt.text.startsWith(anfang.arg(nummer)), qPrintable(geteilt.text));
    QCOMPARE(geteilt.text.contains(QStringLiteral("Pauschale von 40,00 EUR")), mitPauschale);
    QVERIFY(geteilt.text.endsWith(QStringLiteral("\n\nMit freundlichen Grüßen\n") + unterschrift));
    // Nothing about the letter is stored: the stage still follows the days.
    QCOMPARE(text(s->modell(), 0, OffenePostenModell::stufeRolle), QStringLiteral("1. Mahnung"));
}

void TestOffenSeite::mahnungAbgebrochenTeiltNichts_data() {
    QTest::addColumn<bool>("mitEsc");
    QTest::newRow("Abbrechen") << false;
    QTest::newRow("Esc") << true;
}

void TestOffenSeite::mahnungAbgebrochenTeiltNichts() {
    QFETCH(bool, mitEsc);
    stelleAus(QDate(2026, 2, 14));
    OffenePostenSeite* s = seite();
    testhilfe::Dialogfahrer fahrer;
    fahrer.wennDialog([mitEsc](QWidget* d) {
        // The choice is changed before leaving, so that cancelling is tested on a dialog that has
        // been used and not on an untouched one.
        for (auto* r : d->findChildren<QRadioButton*>()) r->click();
        if (mitEsc) {
            QTest::keyClick(d, Qt::Key_Escape);
        } else {
            testhilfe::druecke(d, QStringLiteral("Abbrechen"));
        }
    });
    s->liste()->mahnKnopf(0)->click();
    QTRY_VERIFY(fahrer.erledigt());
    // Gives a text queued for later the chance to arrive; without this the check below could pass
    // too early.
    QCoreApplication::processEvents();
    QVERIFY(welt_->teilen->texte.isEmpty());
    QCOMPARE(s->modell().rowCount(), 1);
}

void TestOffenSeite::teilenNichtMoeglichWirdGemeldet() {
    const QString nummer = stelleAus(QDate(2026, 2, 14));
    // The letter itself is still made; only handing it over fails.
    welt_->teilen->scheitert = true;
    OffenePostenSeite* s = seite();
    testhilfe::Dialogfahrer fahrer;
    fahrer.drueckeImDialog(QStringLiteral("Text erzeugen"));
    // Calls the page directly, and it returns only after the dialog has been answered, so
    // `erledigt` can be checked at once without waiting.
    s->mahnen(nummer);
    QVERIFY(fahrer.erledigt());
    QCOMPARE(testhilfe::sichtbareMeldung(s),
             QStringLiteral("Der Text konnte nicht zum Teilen angeboten werden."));
}

// ---- Keyboard and assistive technology ---------------------------------------------

void TestOffenSeite::tastaturErreichtDieKnoepfe() {
    // Issued against the order of due dates: this one is due on 28 February and gets row 1, the
    // next on 24 January and gets row 0.
    stelleAus(QDate(2026, 2, 14));
    stelleAus(QDate(2026, 1, 10));
    OffenePostenSeite* s = seite();
    erstellen_ui::PostenListe* liste = s->liste();
    liste->setFocus();
    // Focus arrives by way of the window system, so it has to be waited for before keys are sent.
    QTRY_VERIFY(liste->hasFocus());
    // Down to the second row: its buttons become real, Tab reaches them.
    QTest::keyClick(liste, Qt::Key_Down);
    QCOMPARE(liste->currentIndex().row(), 1);
    // The buttons move along with the current row, so the first row has lost its own.
    QVERIFY(!liste->bezahltKnopf(0));
    QTest::keyClick(liste, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), liste->mahnKnopf(1));
    // Sent to the widget that has the focus and not to the list, as the keyboard would do it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), liste->bezahltKnopf(1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTRY_COMPARE(s->modell().rowCount(), 1);
    // Row 1 is archive entry 0 here, so a page that mistook the row number for the archive index
    // would pay the wrong invoice and fail.
    QVERIFY(archiv().rechnungen().at(0).bezahltAm.has_value());
    QVERIFY(!archiv().rechnungen().at(1).bezahltAm.has_value());
}

// Every row carries its actions for a screen reader, not only the current one:
// the reader presses them without making the row current first.
void TestOffenSeite::zeilenaktionenImZugangsbaum() {
    const QString faellig = stelleAus(QDate(2026, 1, 10), QStringLiteral("Alt GmbH"));
    // Due on 30 March, so its only action is the tick.
    const QString neu = stelleAus(QDate(2026, 3, 16), QStringLiteral("Neu AG"));
    OffenePostenSeite* s = seite();
    QCOMPARE(s->liste()->currentIndex().row(), 0);
    // Looks the row up anew at each use: an interface kept from before could belong to a row that
    // the model has since moved or removed.
    const auto zeile = [&](const QString& nummer) {
        return testhilfe::imBaum(s, QAccessible::ListItem, nummer);
    };
    QAccessibleInterface* alt = zeile(faellig);
    QVERIFY(alt);
    // The row has to hang directly below the list, where a reader goes through the items.
    QCOMPARE(alt->parent()->object(), s->liste());
    QCOMPARE(testhilfe::kindernamen(alt, QAccessible::PushButton),
             (QStringList{"Mahnung vorbereiten", "Als bezahlt markieren"}));
    // Not yet due: nothing to dun.
    QCOMPARE(testhilfe::kindernamen(zeile(neu), QAccessible::PushButton),
             QStringList{"Als bezahlt markieren"});

    testhilfe::Dialogfahrer fahrer;
    fahrer.drueckeImDialog(QStringLiteral("Abbrechen"));
    QVERIFY(testhilfe::drueckeImBaum(zeile(faellig), QStringLiteral("Mahnung vorbereiten")));
    QTRY_VERIFY(fahrer.erledigt());
    QCOMPARE(fahrer.titel(), QStringLiteral("Mahnung zu ") + faellig);

    // The row that is not current is paid through the reader.
    QVERIFY(s->liste()->currentIndex().data(OffenePostenModell::nummerRolle).toString() != neu);
    QVERIFY(testhilfe::drueckeImBaum(zeile(neu), QStringLiteral("Als bezahlt markieren")));
    QTRY_COMPARE(s->modell().rowCount(), 1);
    // Goes through the whole archive to show that the mark hit the named row and spared the
    // current one.
    for (const ablage::AbgelegteRechnung& r : archiv().rechnungen())
        QCOMPARE(r.bezahltAm.has_value(), r.nummer == neu);
    // The paid row must also be gone from the tree, not just from the model; the lookup then
    // answers null.
    QVERIFY(!zeile(neu));
}

// Whichever way the list was rebuilt, a screen reader meets every row under its
// own name, as the eye does; it had read the rows before.
void TestOffenSeite::zugangsbaumNachNeuaufbau_data() {
    QTest::addColumn<QString>("weg");
    QTest::newRow("Ausstellen, Reiterwechsel") << QStringLiteral("ausstellen");
    QTest::newRow("Stornieren, Reiterwechsel") << QStringLiteral("stornieren");
    QTest::newRow("Bezahlt") << QStringLiteral("bezahlt");
    // The control case: archive and day are unchanged, so the rows already read must stay correct
    // although nothing is rebuilt.
    QTest::newRow("Nur Reiterwechsel") << QStringLiteral("reiter");
}

void TestOffenSeite::zugangsbaumNachNeuaufbau() {
    QFETCH(QString, weg);
    const QString erste = stelleAus(QDate(2026, 1, 10), QStringLiteral("Alt GmbH"));
    stelleAus(QDate(2026, 2, 14), QStringLiteral("Mitte KG"));
    OffenePostenSeite* s = seite();
    erstellen_ui::PostenListe* liste = s->liste();
    // Reading the tree here matters beyond the check itself: it creates the row entries that the
    // later change could leave outdated.
    QCOMPARE(testhilfe::zeilenImBaum(liste).size(), 2);
    QCOMPARE(testhilfe::zeilenImBaum(liste), testhilfe::zeilenImModell(liste));

    // Two rows to begin with; issuing adds one, cancelling or paying takes one away.
    int erwartet = 2;
    if (weg == QLatin1String("ausstellen")) {
        stelleAus(QDate(2026, 3, 16), QStringLiteral("Neu AG"));
        erwartet = 3;
    } else if (weg == QLatin1String("stornieren")) {
        const ablage::AbgelegteRechnung eintrag = archiv().rechnungen().first();
        QVERIFY(archiv().storniereUndAblege(eintrag).ok());
        erwartet = 1;
    } else if (weg == QLatin1String("bezahlt")) {
        // Paid through the tree itself, so the entry that is pressed belongs to the row that
        // disappears.
        QVERIFY(testhilfe::drueckeImBaum(testhilfe::imBaum(s, QAccessible::ListItem, erste),
                                         QStringLiteral("Als bezahlt markieren")));
        QTRY_COMPARE(s->modell().rowCount(), 1);
        erwartet = 1;
    }
    // Picks a value different from the present one, so that it is a real change; after the payment
    // this also has the page checked again.
    melder_->setzeWert(melder_->wert() == 3 ? 1 : 3);
    QTRY_COMPARE(s->modell().rowCount(), erwartet);
    // Compares the names in order, so an entry left over, missing or still bearing its old name
    // fails.
    QCOMPARE(testhilfe::zeilenImBaum(liste), testhilfe::zeilenImModell(liste));
}

void TestOffenSeite::jedesBedienelementHatEinenNamen() {
    // 20 days overdue, so both row buttons exist and are checked for names along with the rest.
    stelleAus(QDate(2026, 2, 14));
    OffenePostenSeite* s = seite();
    QCOMPARE(testhilfe::unbenannteBedienelemente(s), QStringList());
    const auto p = mahnung::offenePosten(archiv().rechnungen(), jetzt).first();
    // Built but never shown: the names must be set on construction. Declared after the page and on
    // the stack, it is destroyed before its parent and so is not deleted twice.
    erstellen_ui::MahnDialog dialog(p, s);
    QCOMPARE(testhilfe::unbenannteBedienelemente(&dialog), QStringList());
}

// The class with Q_OBJECT is defined in a source file, so its moc output has to be included below,
// after the full class definition, for the slots to be found.
KONTIVO_TEST_MAIN(TestOffenSeite)
#include "test_offen_seite.moc"
