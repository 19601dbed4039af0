#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

#include "app/erstellen/daten/belegdesign_speicher.h"
#include "app/erstellen/daten/ruecksicherung_ablauf.h"
#include "app/erstellen/daten/speicherregister.h"
#include "app/erstellen/export/export_ablauf.h"
#include "app/erstellen/rechnungen/kartenliste.h"
#include "app/erstellen/rechnungen/rechnungen_seite.h"
#include "app/erstellen/rechnungen/rechnungen_zustand.h"
#include "app/gemeinsam/farben.h"
#include "app/gemeinsam/segmente.h"
#include "app/geruest/reitermelder.h"
#include "app/geruest/seitenfabrik.h"
#include "app/versand/versand_speicher.h"
#include "beispiele.h"
#include "domain/erechnung/eingang.h"
#include "domain/sicherung/sicherung.h"
#include "hilfe/attrappen.h"
#include "hilfe/barrierefreiheit.h"
#include "hilfe/dialogfahrer.h"
#include "hilfe/meldungsleser.h"
#include "hilfe/umgebung.h"
#include "testhilfe.h"

using angebote::Angebotsstatus;
using erstellen_ui::Kartenliste;
using erstellen_ui::RechnungenSeite;

namespace {

// A draft has no number; ausstellenUndAblegen() writes one into it. The dates used with it lie
// before 15 March 2026, the day the tests expect on conversions and sendings, so a date copied
// from the draft can be told from a newly set one.
modell::Rechnung entwurf(QDate datum = QDate(2026, 3, 2)) {
    return beispiel::entwurf(
        {modell::Position{QStringLiteral("Beratung"), 1000, QStringLiteral("HUR"), 10000, 1900}},
        datum);
}

// Asks the registry on each call instead of keeping a reference, because verwirfZwischenspeicher()
// makes it open its stores anew. The result is dereferenced unchecked, so this and its two
// siblings may only be called where the store can be opened.
ablage::Ablage& archiv() { return *erstellen_ui::appAblage().geoeffnet; }
eingangsablage::Eingangsablage& eingangsbuch() {
    return *erstellen_ui::appEingangsablage().geoeffnet;
}

// Files one of the public test invoices as received, a different one each call.
void legeEingangAb() {
    // Lives for the whole run, not for one test: calls 0, 1 and 2 take the first three names, and
    // the modulo starts over after the last one. Which file a test gets therefore depends on the
    // tests run before it, and no check may count on a certain one. The folder must hold at least
    // one matching file, or the modulo has no divisor.
    static int n = 0;
    // Sorted by name, so that the sequence of files does not depend on the file system.
    const QStringList dateien =
        QDir(testhilfe::testdatei(QStringLiteral("xrechnung")))
            .entryList({QStringLiteral("*_ubl.xml")}, QDir::Files, QDir::Name);
    const QString datei = dateien.at(n++ % dateien.size());
    const QByteArray xml =
        testhilfe::lies(testhilfe::testdatei(QStringLiteral("xrechnung/") + datei));
    const auto ergebnis = eingangsbuch().ablegen(eingang::liesEingang(xml, datei));
    // A duplicate is as fatal as an error, since callers expect the store to hold one more
    // document after each call. QVERIFY would not do in a free function: it would only return from
    // here and let the test run on.
    if (!ergebnis.ok() || ergebnis.doppelt) qFatal("filing %s failed", qPrintable(datei));
}

// Lets the page's opening of its stores in the background finish.
void warte(RechnungenSeite& s) {
    // The limit is 30000 ms. When it runs out the function returns without complaint, and it is
    // the caller's next check that fails. The waiting has to run the event loop through qWait(),
    // as the stores are opened on a worker thread and the page learns of the end through events.
    QElapsedTimer uhr;
    uhr.start();
    while (s.laedt() && uhr.elapsed() < 30000) QTest::qWait(2);
    // Delivers what was still queued when laedt() turned false, so that callers look at a settled
    // page.
    QCoreApplication::processEvents();
}
angebote::Angebotsbuch& buch() { return *erstellen_ui::appAngebote().geoeffnet; }

// Returns the number through last(), which works because the archive appends: rechnungen() runs
// from the oldest to the newest. The page's list runs the other way, so the invoice issued last
// stands in row 0.
QString stelleAus(QDate datum = QDate(2026, 3, 2)) {
    auto e = entwurf(datum);
    archiv().ausstellenUndAblegen(e);
    return archiv().rechnungen().last().nummer;
}

// Without a blueprint an empty object is stored in its place. The offer can still be listed, but
// it has no position data, which sharing and converting need; angebotOhneBauplan() relies on that.
QString legeAngebotAn(bool mitBauplan = true) {
    const auto e = entwurf(QDate(2026, 3, 10));
    return buch()
        .anlegen(e, mitBauplan ? ablage::bauplanVon(e) : speicher::Json::object())
        .angebot.nummer;
}

// Collects accessible names, as the buttons are told apart by them and not by a text. The order of
// the buttons is kept, so comparing with a QStringList checks their sequence as well.
QStringList knopfNamen(Kartenliste* liste, int zeile) {
    QStringList namen;
    for (QToolButton* k : liste->knoepfe(zeile)) namen << k->accessibleName();
    return namen;
}

// A row without buttons gives false: none_of() is true for an empty range, and a row that lost its
// buttons would otherwise pass as one whose buttons are all disabled.
bool alleAus(Kartenliste* liste, int zeile) {
    const auto knoepfe = liste->knoepfe(zeile);
    return !knoepfe.isEmpty() && std::none_of(knoepfe.begin(), knoepfe.end(),
                                              [](QToolButton* k) { return k->isEnabled(); });
}

// The row's text begins with the document's number, which is why the tests identify rows with
// startsWith().
QString zeilenText(Kartenliste* liste, int zeile) {
    return liste->model()->data(liste->model()->index(zeile, 0)).toString();
}

// A missing button ends the run at once with its name and row. A disabled one does not: click()
// then has no effect, and the caller's wait for the dialog runs into its timeout.
void drueckeKnopf(Kartenliste* liste, int zeile, const QString& name) {
    QToolButton* k = liste->knopf(zeile, name);
    if (!k) qFatal("kein Knopf %s in Zeile %d", qPrintable(name), zeile);
    k->click();
}

// One received entry written straight into the index, as the validation page files it.
speicher::Json eingangsEintrag(int nummer, const QString& ampel, QDate datum) {
    // Number 1 becomes the id EB-0001 and the file name EB-0001.xml. The entry only names that
    // file; the caller has to write it into the folder "belege" itself.
    eingangsablage::Eingangsbeleg b;
    b.id = QStringLiteral("EB-%1").arg(nummer, 4, 10, QLatin1Char('0'));
    b.absender = QStringLiteral("Lieferant KG");
    b.rechnungsdatum = datum;
    b.empfangenAm = QDateTime(datum, QTime(0, 0));
    b.brutto = 11900;
    b.ampel = ampel;
    b.quelle = QStringLiteral("xmlUbl");
    b.datei = b.id + QStringLiteral(".xml");
    // Not computed from a file: number 2 gives 64 times the digit 2. This keeps the entries
    // distinct, but only for numbers from 0 to 9, since beyond that '0' + nummer is no longer a
    // digit.
    b.sha256 = QString(64, QLatin1Char('0' + nummer));
    return b.toJson();
}

// The design a business sets up once: bank, managing director, register court.
belegdesign::Belegdesign designMitFusszeilen() {
    // kopienImDesignDerAusstellung() looks for the register court's line in the text of the PDFs,
    // so a change of wording here has to be made there too.
    belegdesign::Belegdesign d;
    d.layout = belegdesign::Beleglayout::technisch;
    d.fusstext = QStringLiteral(
        "Musterbank Köln · BIC COLSDE33\nGeschäftsführer: Erika Mustermann\n"
        "Amtsgericht Köln HRB 12345");
    return d;
}

// Shares no line with designMitFusszeilen(), so a PDF's text shows which of the two designs it was
// made with.
belegdesign::Belegdesign spaeteresDesign() {
    belegdesign::Belegdesign d;
    d.fusstext = QStringLiteral("Neue Bank Bonn");
    return d;
}

// Creates missing parent folders and replaces an existing file. A short write is fatal too,
// because a half-written index would test something else. Index files have to be written before
// the page opens the store that reads them.
void schreibe(const QString& pfad, const QByteArray& inhalt) {
    QDir().mkpath(QFileInfo(pfad).absolutePath());
    QFile f(pfad);
    if (!f.open(QIODevice::WriteOnly) || f.write(inhalt) != inhalt.size()) qFatal("schreiben");
}

}  // namespace

// QtTest runs each private slot as a test, apart from init(), cleanup() and the _data functions,
// which is why the helpers below stand outside the slots. A slot with a _data partner runs once
// per row, each time between its own init() and cleanup().
class TestRechnungenSeite : public QObject {
    Q_OBJECT

private:
    // QtTest uses one object of this class for the whole run, so these members outlive a single
    // test unless cleanup() empties them.
    std::unique_ptr<testhilfe::Testumgebung> welt_;
    std::unique_ptr<geruest::Reitermelder> melder_;
    std::unique_ptr<RechnungenSeite> seite_;

    // Builds the page on the first call only, so a test can first fill or damage the stores the
    // page will read. Later calls return the same page without waiting again; after a change of
    // segment or a reread the test has to call warte() itself.
    RechnungenSeite& seite() {
        if (!seite_) {
            seite_ = std::make_unique<RechnungenSeite>(*melder_);
            // Wide enough for the broad card layout; schmaleKarte() shrinks the page to 330 to
            // reach the narrow one.
            seite_->resize(720, 700);
            seite_->show();
            warte(*seite_);
        }
        return *seite_;
    }
    // The user comes back to the tab.
    void reiterWechsel() {
        // The value set here differs from the current one whatever that is: from the 2 of init()
        // the first call goes to 1, the next one back to 2. Each call is thus a real change for
        // the page to react to.
        melder_->setzeWert(melder_->wert() == 2 ? 1 : 2);
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    void init() {
        welt_ = std::make_unique<testhilfe::Testumgebung>();
        melder_ = std::make_unique<geruest::Reitermelder>();
        // Set before there is a page, so that the page finds this value when seite() constructs
        // it.
        melder_->setzeWert(2);
    }
    void cleanup() {
        // The page goes first because it was built on *melder_ and works on the environment's
        // stores; the environment goes last. Another order would leave the page with a dangling
        // reference while it is destroyed.
        seite_.reset();
        melder_.reset();
        welt_.reset();
    }

    void leeresArchivUndErsteRechnung() {
        RechnungenSeite& s = seite();
        QCOMPARE(s.titel()->text(), QStringLiteral("Meine Rechnungen"));
        // The faces of a segment's stack: 0 is the waiting face, 1 the empty one, 2 the list. The
        // tests below use the same numbers.
        QCOMPARE(s.inhalt(RechnungenSeite::ausgang)->currentIndex(), 1);
        QVERIFY(s.leerSicherungKnopf()->isVisible());
        QVERIFY(!s.exportKnopf()->isEnabled());
        QCOMPARE(testhilfe::unbenannteBedienelemente(&s), QStringList());

        // Issued past the page, directly into the archive. The list only learns of it through the
        // change of tab that follows.
        const QString nummer = stelleAus();
        reiterWechsel();
        QVERIFY(s.exportKnopf()->isEnabled());
        QCOMPARE(s.inhalt(RechnungenSeite::ausgang)->currentIndex(), 2);
        QCOMPARE(s.rechnungsListe()->model()->rowCount(), 1);
        QVERIFY(zeilenText(s.rechnungsListe(), 0).startsWith(nummer));
        QCOMPARE(knopfNamen(s.rechnungsListe(), 0),
                 (QStringList{"Als ZUGFeRD-PDF sichern", "Per E-Mail an den Kunden",
                              "Als ZUGFeRD-PDF teilen", "Stornieren"}));
        // Checked a second time because the row and its buttons did not exist in the empty state
        // above.
        QCOMPARE(testhilfe::unbenannteBedienelemente(&s), QStringList());
    }

    void exportMenueRuftDieHaken() {
        stelleAus();
        RechnungenSeite& s = seite();
        // The page made by seite() only emits these signals and opens no dialog; the flows behind
        // them are attached by neueRechnungenSeite(), see exportMenueStartetDieAblaeufe().
        QSignalSpy datev(&s, &RechnungenSeite::datevExportGewuenscht);
        QSignalSpy pruefer(&s, &RechnungenSeite::prueferExportGewuenscht);
        const auto aktionen = s.exportMenue()->actions();
        QCOMPARE(aktionen.size(), 2);
        QCOMPARE(aktionen.at(0)->text(), QStringLiteral("An die Kanzlei geben"));
        QCOMPARE(aktionen.at(1)->text(), QStringLiteral("Für die Betriebsprüfung"));
        aktionen.at(0)->trigger();
        aktionen.at(1)->trigger();
        QCOMPARE(datev.size(), 1);
        QCOMPARE(pruefer.size(), 1);
        // While an export runs, the menu gives way to a spinner.
        s.setzeBeschaeftigt(true);
        QVERIFY(!s.exportKnopf()->isVisible());
        QVERIFY(s.exportWarten()->isVisible());
        // Hiding the button is not enough: the action can still be triggered directly, and it must
        // not start a second export. The count stays at the 1 from before.
        aktionen.at(0)->trigger();
        QCOMPARE(datev.size(), 1);
        s.setzeBeschaeftigt(false);
        QVERIFY(s.exportKnopf()->isVisible());
    }

    // A screen reader meets every row with its actions, named and pressable, and
    // reaches the export menu's entries; nothing needs a row to be current first.
    void zeilenaktionenImZugangsbaum() {
        // The invoice a is the older one and stands in row 1, b in row 0. As row 0 is made current
        // below, a is the row that is reached without any widgets behind it.
        const QString a = stelleAus(QDate(2026, 3, 1));
        const QString b = stelleAus(QDate(2026, 3, 2));
        RechnungenSeite& s = seite();
        // A row that is neither current nor under the mouse has no widgets.
        s.rechnungsListe()->setCurrentIndex(s.rechnungsListe()->model()->index(0, 0));
        // Looks the row up anew at each use. The list is rebuilt after the cancellation, so an
        // interface fetched earlier must not be used for later checks.
        const auto zeile = [&](const QString& nummer) {
            return testhilfe::imBaum(&s, QAccessible::ListItem, nummer);
        };
        QAccessibleInterface* z = zeile(a);
        QVERIFY(z);
        QCOMPARE(z->parent()->object(), s.rechnungsListe());
        QCOMPARE(z->parent()->text(QAccessible::Name), QStringLiteral("Ausgangsrechnungen"));
        QCOMPARE(testhilfe::kindernamen(z, QAccessible::PushButton),
                 (QStringList{"Als ZUGFeRD-PDF sichern", "Per E-Mail an den Kunden",
                              "Als ZUGFeRD-PDF teilen", "Stornieren"}));
        QVERIFY(zeile(b));
        // With no widgets behind this row, the rectangles have to come from the painted buttons.
        // Child 3 is the last of the four, so its rectangle lying inside the row shows that the
        // buttons do not run past the row's edge.
        QVERIFY(!z->child(0)->rect().isEmpty());
        QVERIFY(z->rect().contains(z->child(3)->rect()));

        // Pressing returns before the file has been handed over, hence the waiting comparison that
        // follows.
        QVERIFY(testhilfe::drueckeImBaum(zeile(a), QStringLiteral("Als ZUGFeRD-PDF teilen")));
        QTRY_COMPARE(welt_->teilen->dateien.size(), 1);
        QCOMPARE(QFileInfo(welt_->teilen->dateien.first().pfad).fileName(),
                 a + QStringLiteral("_zugferd.pdf"));
        {
            // Prepared before the press, because a dialog can run its own event loop inside it; a
            // driver created afterwards would come too late to answer.
            testhilfe::Dialogfahrer fahrer;
            fahrer.drueckeImDialog(QStringLiteral("Abbrechen"));
            QVERIFY(testhilfe::drueckeImBaum(zeile(a), QStringLiteral("Stornieren")));
            QTRY_VERIFY(fahrer.erledigt());
            QCOMPARE(fahrer.titel(), a + QStringLiteral(" stornieren?"));
        }
        {
            testhilfe::Dialogfahrer fahrer;
            fahrer.drueckeImDialog(QStringLiteral("Stornieren"));
            // This time through the row's real button, on the same invoice a in row 1, after the
            // tree has shown that it opens the same question.
            drueckeKnopf(s.rechnungsListe(), 1, QStringLiteral("Stornieren"));
            QTRY_VERIFY(fahrer.erledigt());
        }
        // The cancelled invoice offers no cancelling any more, also to the reader.
        QTRY_COMPARE(s.rechnungsListe()->model()->rowCount(), 3);
        // The rows are now the cancellation, b and a. The row of a is found by its number, as it
        // has moved from 1 to 2.
        QVERIFY(!testhilfe::kindernamen(zeile(a), QAccessible::PushButton)
                     .contains(QStringLiteral("Stornieren")));
        // The amounts stand in one column although the rows have different buttons.
        Kartenliste* liste = s.rechnungsListe();
        // Builds the style option as the view would for painting and asks the painter for the
        // amount's field, so the right edge is compared without reading pixels.
        const auto betragRechts = [liste](int i) {
            QStyleOptionViewItem o;
            o.font = liste->font();
            o.rect = liste->visualRect(liste->model()->index(i, 0));
            return liste->maler()->betragsFeld(o, *liste->maler()->inhalt(i)).right();
        };
        // Secures what the comparison below depends on: b can still be cancelled and a cannot, so
        // their rows differ in buttons. With equal rows the amounts would line up by themselves
        // and prove nothing.
        QVERIFY(liste->maler()->inhalt(1)->knoepfe.size() >
                liste->maler()->inhalt(2)->knoepfe.size());
        for (const QSize groesse : {QSize(720, 700), QSize(360, 700)}) {
            s.resize(groesse);
            QCoreApplication::processEvents();
            QCOMPARE(betragRechts(0), betragRechts(1));
            QCOMPARE(betragRechts(2), betragRechts(1));
        }
        s.resize(720, 700);

        // The export menu: a button that opens it, entries that start the exports.
        QSignalSpy datev(&s, &RechnungenSeite::datevExportGewuenscht);
        // Looked up by its name in the tree, since that is all a screen reader has to find the
        // menu by.
        QAccessibleInterface* menueKnopf =
            testhilfe::imBaum(&s, QAccessible::Button, QStringLiteral("Weitergeben"));
        QVERIFY(menueKnopf);
        QVERIFY(menueKnopf->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::pressAction()));
        menueKnopf->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(s.exportMenue()->isVisible());
        // The entries stand in the tree under the button, where a reader walking
        // the window meets them.
        QAccessibleInterface* eintrag =
            testhilfe::imBaum(&s, QAccessible::MenuItem, QStringLiteral("An die Kanzlei geben"));
        QVERIFY(eintrag);
        QAccessibleInterface* menue = eintrag->parent();
        QVERIFY(menue);
        QCOMPARE(menue->object(), s.exportMenue());
        // Parent, child and index have to agree, because a reader walks the tree in both
        // directions. If only the way up worked, the entries could not be reached from the button.
        QCOMPARE(menueKnopf->child(0), menue);
        QCOMPARE(menueKnopf->indexOfChild(menue), 0);
        QCOMPARE(testhilfe::kindernamen(menue, QAccessible::MenuItem),
                 (QStringList{"An die Kanzlei geben", "Für die Betriebsprüfung"}));
        QVERIFY(testhilfe::drueckeImBaum(menue, QStringLiteral("An die Kanzlei geben")));
        QCOMPARE(datev.size(), 1);
        QTRY_VERIFY(!s.exportMenue()->isVisible());
    }

    // The current row's real buttons cover its painted ones, also after the page
    // was resized while hidden (the scroll bar comes and goes on the way).
    void knoepfeBleibenNachGroessenwechselAufIhremFeld() {
        // Issued from 1 to 12 March. Twelve rows are there to make the list scroll at the heights
        // 250 and 300 used below and to fit again at 1400.
        for (int i = 0; i < 12; ++i) stelleAus(QDate(2026, 3, 1 + i));
        RechnungenSeite& s = seite();
        Kartenliste* liste = s.rechnungsListe();
        liste->setCurrentIndex(liste->model()->index(0, 0));
        QCoreApplication::processEvents();
        // How far the buttons stand from the row's right edge: the painted icons'
        // place, which does not depend on the width.
        const auto abstand = [liste] {
            // Takes the rightmost button edge in viewport coordinates and subtracts it from the
            // row's right edge: a row ending at 699 with its last button ending at 690 gives 9.
            // Without buttons it would stay 0 and the result be meaningless, which is why
            // knoepfe(0) is checked before each measurement.
            int rechts = 0;
            for (QToolButton* k : liste->knoepfe(0))
                rechts = std::max(rechts, k->mapTo(liste->viewport(), QPoint(k->width(), 0)).x());
            return liste->visualRect(liste->model()->index(0, 0)).right() - rechts;
        };
        QVERIFY(!liste->knoepfe(0).isEmpty());
        // Measured before the first resize, with the page at 720 by 700, and used as the reference
        // for the sizes that follow.
        const int soll = abstand();
        for (const QSize groesse : {QSize(360, 300), QSize(1100, 1400), QSize(500, 250),
                                    QSize(900, 1400), QSize(720, 700)}) {
            // The size changes while the page is hidden, so the buttons have to find their place
            // when it is shown again and not only on a resize of a visible list.
            s.hide();
            s.resize(groesse);
            QCoreApplication::processEvents();
            s.show();
            QCoreApplication::processEvents();
            QVERIFY(!liste->knoepfe(0).isEmpty());
            QCOMPARE(abstand(), soll);
        }
    }

    // The page as the shell builds it: each menu entry opens its flow's dialog,
    // and cancelling it leaves the page free.
    void exportMenueStartetDieAblaeufe() {
        stelleAus();
        // The factory returns a plain QWidget without an owner, so the pointer here deletes it at
        // the end of the test. An invoice is issued first because the export is not offered for an
        // empty archive.
        const std::unique_ptr<QWidget> w(geruest::neueRechnungenSeite(*melder_));
        auto* s = qobject_cast<RechnungenSeite*>(w.get());
        QVERIFY(s);
        w->show();
        const QStringList titel{QStringLiteral("An die Kanzlei geben"),
                                QStringLiteral("Paket für die Betriebsprüfung")};
        for (int i = 0; i < 2; ++i) {
            // A new driver for each round, as each one reports on a single dialog. The titles
            // stand in the order of the menu's actions.
            testhilfe::Dialogfahrer fahrer;
            fahrer.drueckeImDialog(QStringLiteral("Abbrechen"));
            s->exportMenue()->actions().at(i)->trigger();
            QTRY_VERIFY(fahrer.erledigt());
            QCOMPARE(fahrer.titel(), titel[i]);
            QVERIFY(fahrer.fehler().isEmpty());
            // Also needed for the next round: a page that stayed busy would ignore the second
            // entry.
            QVERIFY(!s->beschaeftigt());
        }
    }

    // An export's progress stands in place of the menu while the page is busy, and
    // goes with the busy flag; other busy work shows the plain busy bar.
    void exportfortschrittStattMenue() {
        stelleAus();
        RechnungenSeite& s = seite();
        // Owned by the page through its parent, so the test does not delete it. It is hidden at
        // once, and from then on its visibility only changes through the page.
        auto* balken = new erstellen_ui::Exportfortschritt(&s);
        balken->hide();
        s.zeigeFortschritt(balken);  // not busy: ignored
        QVERIFY(!balken->isVisible());
        s.setzeBeschaeftigt(true);
        QVERIFY(s.exportWarten()->isVisible());
        balken->zeige(3, 7);
        // The progress takes the place of the waiting bar that setzeBeschaeftigt(true) had shown;
        // the two are never visible together in these checks.
        s.zeigeFortschritt(balken);
        QVERIFY(balken->isVisible());
        QCOMPARE(balken->text(), QStringLiteral("3 von 7 Rechnungen"));
        QVERIFY(!s.exportWarten()->isVisible());
        QVERIFY(!s.exportKnopf()->isVisible());
        // At the narrowest window the header still fits: title, progress, nothing cut.
        s.resize(360, 600);
        QCoreApplication::processEvents();
        QVERIFY(balken->geometry().right() < s.width());
        QVERIFY(s.minimumSizeHint().width() <= 360);
        s.setzeBeschaeftigt(false);
        QVERIFY(!balken->isVisible());
        QVERIFY(s.exportKnopf()->isVisible());
        // A second busy phase without a progress of its own. The page must have forgotten the bar
        // of the first one, or old figures such as 3 of 7 would appear during unrelated work.
        s.setzeBeschaeftigt(true);
        QVERIFY(s.exportWarten()->isVisible());
        QVERIFY(!balken->isVisible());
        s.setzeBeschaeftigt(false);
    }

    void fehlendeBauplaeneWerdenGemeldet() {
        // The archive's file of blueprints was removed (or copied back short):
        // the page says which invoices lost theirs, once per opening.
        const QString a = stelleAus(QDate(2026, 3, 1));
        const QString b = stelleAus(QDate(2026, 3, 2));
        QVERIFY(QFile::remove(archiv().bauplanDatei()));
        // The archive was opened by stelleAus() and is still held by the registry. Without
        // dropping it, the page would get that archive and not notice the file removed from the
        // folder.
        erstellen_ui::verwirfZwischenspeicher();
        RechnungenSeite& s = seite();
        QTRY_VERIFY(testhilfe::sichtbareMeldung(&s).contains(QStringLiteral("fehlt der Bauplan")));
        const QString text = testhilfe::sichtbareMeldung(&s);
        // The notice names the numbers from the oldest to the newest, the reverse of the list.
        QVERIFY2(
            text.startsWith(QStringLiteral("Zu 2 Rechnungen (%1, %2) fehlt der Bauplan").arg(a, b)),
            qPrintable(text));
        // A missing blueprint costs an invoice its position data, not its row.
        QCOMPARE(s.rechnungsListe()->model()->rowCount(), 2);
    }

    void neuesteZuerstUndStornieren() {
        const QString a = stelleAus(QDate(2026, 3, 1));
        const QString b = stelleAus(QDate(2026, 3, 2));
        RechnungenSeite& s = seite();
        Kartenliste* liste = s.rechnungsListe();
        QVERIFY(zeilenText(liste, 0).startsWith(b));
        QVERIFY(zeilenText(liste, 1).startsWith(a));

        {  // No: nothing changes; the button is disabled while the question is open.
            testhilfe::Dialogfahrer fahrer;
            bool ausWaehrendFrage = false;
            // Only records what it sees, and the check follows after the dialog. A failing QVERIFY
            // in here would leave just the lambda, skip the press on "Abbrechen" and keep the
            // dialog open.
            fahrer.wennDialog([&](QWidget* dialog) {
                ausWaehrendFrage =
                    !s.rechnungsListe()->knopf(1, QStringLiteral("Stornieren"))->isEnabled();
                testhilfe::druecke(dialog, QStringLiteral("Abbrechen"));
            });
            drueckeKnopf(liste, 1, QStringLiteral("Stornieren"));
            QTRY_VERIFY(fahrer.erledigt());
            QCOMPARE(fahrer.titel(), a + QStringLiteral(" stornieren?"));
            QVERIFY(ausWaehrendFrage);
            QCOMPARE(archiv().rechnungen().size(), 2);
            // The button that was locked during the question has to be released when the answer is
            // no.
            QVERIFY(liste->knopf(1, QStringLiteral("Stornieren"))->isEnabled());
        }
        {  // Yes: the cancellation comes first, and neither row offers it again.
            testhilfe::Dialogfahrer fahrer;
            fahrer.drueckeImDialog(QStringLiteral("Stornieren"));
            drueckeKnopf(liste, 1, QStringLiteral("Stornieren"));
            QTRY_VERIFY(fahrer.erledigt());
        }
        QTRY_COMPARE(liste->model()->rowCount(), 3);
        // The cancellation is an invoice record of its own with its own number, appended last. The
        // rows are now c, b and a, so the untouched invoice b is row 1 and the cancelled one row
        // 2.
        const QString c = archiv().rechnungen().last().nummer;
        QVERIFY(zeilenText(liste, 0).startsWith(c));
        const auto storno = liste->maler()->inhalt(0);
        QVERIFY(storno->dritte.contains(QStringLiteral("Korrektur/Storno zu ") + a));
        QCOMPARE(storno->dritteFarbe, farben::fehler);
        const auto original = liste->maler()->inhalt(2);
        QVERIFY(original->dritte.contains(QStringLiteral("storniert durch ") + c));
        QCOMPARE(original->dritteFarbe, farben::fehler);
        // The counterpart to the two checks above: the invoice that has nothing to do with the
        // cancellation keeps the ordinary colour.
        QCOMPARE(liste->maler()->inhalt(1)->dritteFarbe, farben::nebentext);
        QVERIFY(!knopfNamen(liste, 0).contains(QStringLiteral("Stornieren")));
        QVERIFY(!knopfNamen(liste, 2).contains(QStringLiteral("Stornieren")));

        // A stale attempt (an old list, a second press) is refused.
        testhilfe::Dialogfahrer fahrer;
        fahrer.drueckeImDialog(QStringLiteral("Stornieren"));
        // Called directly, because the row no longer has a button for it. The question is still
        // asked and confirmed here; the refusal comes from the step after it, and the archive
        // stays at three records.
        s.stornieren(a);
        QVERIFY(fahrer.erledigt());
        QCOMPARE(archiv().rechnungen().size(), 3);
        QVERIFY(testhilfe::sichtbareMeldung(&s).startsWith(
            QStringLiteral("Stornieren hat nicht geklappt: ")));
    }

    void sichernMitEndungUndMeldung() {
        const QString nummer = stelleAus();
        RechnungenSeite& s = seite();
        // Given without an ending on purpose: the page has to add ".pdf" itself, and the notice
        // must name the path actually written.
        const QString ziel = welt_->tempordner() + QStringLiteral("/kopie");
        welt_->dialoge->ziele.push_back(ziel);
        drueckeKnopf(s.rechnungsListe(), 0, QStringLiteral("Als ZUGFeRD-PDF sichern"));
        QTRY_COMPARE(testhilfe::sichtbareMeldung(&s),
                     nummer + QStringLiteral(" gesichert: ") + ziel + QStringLiteral(".pdf"));
        // The proposed name does carry the ending, so it can only be missing when the user removes
        // it.
        QCOMPARE(welt_->dialoge->speichernVorschlaege,
                 QStringList{nummer + QStringLiteral(".pdf")});
        QCOMPARE(welt_->dialoge->speichernTitel,
                 QStringList{QStringLiteral("Rechnung %1 sichern").arg(nummer)});
        const QByteArray pdf = testhilfe::lies(ziel + QStringLiteral(".pdf"));
        QVERIFY(pdf.startsWith("%PDF"));
        // The name of the embedded invoice file stands readable in the PDF's bytes. This tells a
        // hybrid PDF from one with pages only.
        QVERIFY(pdf.contains("factur-x.xml"));
    }

    // Mailed through the SMTP peer (the executable runs inside
    // tests/werkzeuge/mit-smtp-peer.sh): the dialog proposes the buyer's address,
    // the time is recorded, the row offers a green resend with the date, and the
    // notice names number and time.
    void mailenUndErneutSenden() {
        versand::Sendezugang zugang;
        zugang.server = QStringLiteral("127.0.0.1");
        // The port is read at run time from ports.json in the folder named by the environment
        // variable. If the entry were absent, toInt() would give 0 and the sending would fail.
        zugang.port =
            QJsonDocument::fromJson(testhilfe::lies(qEnvironmentVariable("KONTIVO_SMTP_PEER") +
                                                    QStringLiteral("/ports.json")))
                .object()
                .value(QStringLiteral("starttls"))
                .toInt();
        zugang.benutzer = QStringLiteral("bob");
        zugang.absender = QStringLiteral("bob@beispiel.de");
        // The call returns a value on failure, so the negation means that saving worked.
        // setzeStatus() and vermerkeRechnung() are checked in the same way further down.
        QVERIFY(!versand_speicher::speichereSendezugang(zugang, QStringLiteral("geheim-123")));
        auto e = entwurf();
        // Set on the draft before issuing, so the address proposed in the dialog can only have
        // come from the stored invoice.
        e.kaeufer.email = QStringLiteral("einkauf@beispiel.de");
        archiv().ausstellenUndAblegen(e);
        const QString nummer = archiv().rechnungen().last().nummer;
        RechnungenSeite& s = seite();
        const QString neu = QStringLiteral("Per E-Mail an den Kunden");
        QCOMPARE(s.rechnungsListe()->knopf(0, neu)->toolTip(), neu);

        testhilfe::Dialogfahrer fahrer;
        QString an;
        // The address has to be read before the press, because the field goes away with the
        // dialog.
        fahrer.wennDialog([&an](QWidget* d) {
            an = d->findChild<QLineEdit*>(QStringLiteral("an"))->text();
            QVERIFY(testhilfe::druecke(d, QStringLiteral("senden")));
        });
        drueckeKnopf(s.rechnungsListe(), 0, neu);
        // Up to 20 seconds, since a real SMTP conversation takes place before the dialog is done.
        QTRY_VERIFY_WITH_TIMEOUT(fahrer.erledigt(), 20000);
        QCOMPARE(fahrer.titel(), QStringLiteral("Rechnung %1 senden").arg(nummer));
        QCOMPARE(an, QStringLiteral("einkauf@beispiel.de"));
        QTRY_VERIFY_WITH_TIMEOUT(!testhilfe::sichtbareMeldung(&s).isEmpty(), 20000);

        const std::optional<QDateTime> am = archiv().rechnungen().last().gesendetAm;
        QVERIFY(am);
        // The day is the one fixed for the tests, not that of the machine. The time is not fixed,
        // so the expected notice below is built from the recorded time, which also shows that both
        // name the same moment.
        QCOMPARE(am->date(), QDate(2026, 3, 15));
        QCOMPARE(testhilfe::sichtbareMeldung(&s),
                 nummer + QStringLiteral(" um %1 an den Server übergeben.")
                              .arg(am->time().toString(QStringLiteral("HH:mm"))));
        // Without a change of tab: the page rebuilt after the send.
        const QString erneut = QStringLiteral("Erneut senden (zuletzt 15.03.2026)");
        QCOMPARE(knopfNamen(s.rechnungsListe(), 0),
                 (QStringList{"Als ZUGFeRD-PDF sichern", erneut, "Als ZUGFeRD-PDF teilen",
                              "Stornieren"}));
        QToolButton* knopf = s.rechnungsListe()->knopf(0, erneut);
        QCOMPARE(knopf->toolTip(), erneut);
        // Compared as rendered images at 16 pixels, because QIcon offers no comparison of its own.
        QCOMPARE(knopf->icon().pixmap(16).toImage(),
                 erstellen_ui::symbolBild(erstellen_ui::Symbol::mail, farben::akzent)
                     .pixmap(16)
                     .toImage());
    }

    // Not set up: the setup opens first; cancelled, no sending dialog follows and
    // nothing is recorded.
    void mailenOhneZugangFragtErstDieEinrichtung() {
        stelleAus();
        RechnungenSeite& s = seite();
        testhilfe::Dialogfahrer fahrer;
        fahrer.drueckeImDialog(QStringLiteral("Abbrechen"));
        drueckeKnopf(s.rechnungsListe(), 0, QStringLiteral("Per E-Mail an den Kunden"));
        QTRY_VERIFY(fahrer.erledigt());
        QCOMPARE(fahrer.titel(), QStringLiteral("Rechnungen selbst versenden"));
        // That a second dialog does not appear cannot be waited for with a QTRY macro, so the test
        // gives it 100 ms to come before it looks.
        QTest::qWait(100);
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(!archiv().rechnungen().last().gesendetAm);
        QVERIFY(testhilfe::sichtbareMeldung(&s).isEmpty());
    }

    // Saved and shared later, after the user chose another design, an invoice still
    // reads as the PDF made when it was issued; a cancellation and an invoice made
    // from an offer keep the design in effect when they were issued.
    void kopienImDesignDerAusstellung() {
        // Must be saved before the invoice is issued, as the design in effect at that moment is
        // the one its later copies have to show.
        erstellen_ui::speichereBelegdesign(designMitFusszeilen());
        auto e = entwurf();
        QVERIFY(archiv().ausstellenUndAblegen(e).ok());
        // Issuing has filled in the number in e itself, so the reference PDF below is built from
        // the same data as the archived invoice.
        const QString nummer = *e.nummer;
        const zugferd::PdfErgebnis erstes =
            zugferd::baueHybridPdf(e, std::nullopt, designMitFusszeilen());
        QVERIFY2(erstes.ok(), qPrintable(erstes.fehler));
        const QString original = testhilfe::seitentext(erstes.pdf);
        // Makes sure the reference really shows the footer. If it were missing there, the equal
        // texts further down would say nothing about the design.
        QVERIFY2(original.contains(QStringLiteral("Amtsgericht Köln HRB 12345")),
                 qPrintable(original));

        // From here the later design is in effect, for the conversion and the cancellation. Before
        // the copies are made, a third one, the standard design, replaces it, so neither the
        // invoice nor the two later records match the design that is then current.
        erstellen_ui::speichereBelegdesign(spaeteresDesign());
        const QString angebot = legeAngebotAn();
        const auto umgewandelt =
            erstellen_ui::wandleUm(archiv(), buch(), angebot, QDate(2026, 3, 12));
        QVERIFY2(!umgewandelt.fehler, qPrintable(umgewandelt.fehler.value_or(QString())));
        const auto storno = erstellen_ui::storniere(archiv(), nummer);
        QVERIFY2(storno.storno, qPrintable(storno.fehler.value_or(QString())));
        erstellen_ui::speichereBelegdesign(belegdesign::standardDesign);

        RechnungenSeite& s = seite();
        // Newest first: the cancellation, the converted offer, the invoice.
        const QString ziel = welt_->tempordner() + QStringLiteral("/kopie");
        welt_->dialoge->ziele.push_back(ziel);
        drueckeKnopf(s.rechnungsListe(), 2, QStringLiteral("Als ZUGFeRD-PDF sichern"));
        QTRY_VERIFY(testhilfe::sichtbareMeldung(&s).contains(QStringLiteral(" gesichert: ")));
        QCOMPARE(testhilfe::seitentext(testhilfe::lies(ziel + QStringLiteral(".pdf"))), original);
        drueckeKnopf(s.rechnungsListe(), 2, QStringLiteral("Als ZUGFeRD-PDF teilen"));
        QTRY_COMPARE(welt_->teilen->dateien.size(), 1);
        QCOMPARE(testhilfe::seitentext(welt_->teilen->dateien.first().inhalt), original);

        // Both records were issued under the later design. The standard design is handed to
        // hybridPdfVon(), yet the text must show the bank from the record's own design: the stored
        // one takes precedence over the argument.
        for (const QString& spaeter : {*storno.storno, *umgewandelt.rechnung}) {
            const auto* satz = archiv().rechnung(spaeter);
            QVERIFY(satz);
            const zugferd::PdfErgebnis kopie =
                erstellen_ui::hybridPdfVon(*satz, std::nullopt, belegdesign::standardDesign);
            QVERIFY2(kopie.ok(), qPrintable(kopie.fehler));
            const QString text = testhilfe::seitentext(kopie.pdf);
            QVERIFY2(text.contains(QStringLiteral("Neue Bank Bonn")), qPrintable(text));
            QVERIFY2(!text.contains(QStringLiteral("Amtsgericht")), qPrintable(text));
        }
    }

    void teilenInEigenemOrdner() {
        const QString nummer = stelleAus();
        RechnungenSeite& s = seite();
        drueckeKnopf(s.rechnungsListe(), 0, QStringLiteral("Als ZUGFeRD-PDF teilen"));
        QTRY_COMPARE(welt_->teilen->dateien.size(), 1);
        const auto& geteilt = welt_->teilen->dateien.first();
        QCOMPARE(geteilt.mimeTyp, QStringLiteral("application/pdf"));
        QCOMPARE(geteilt.betreff, QStringLiteral("Rechnung %1 (ZUGFeRD)").arg(nummer));
        const QFileInfo datei(geteilt.pfad);
        QCOMPARE(datei.fileName(), nummer + QStringLiteral("_zugferd.pdf"));
        QVERIFY(datei.absolutePath().startsWith(welt_->tempordner() + QStringLiteral("/kontivo_")));
        QVERIFY(geteilt.inhalt.startsWith("%PDF"));
    }

    void sicherungSetztBeschaeftigt() {
        // A real backup of another folder holding one invoice.
        QTemporaryDir quelle;
        // The source folder is separate from the test's data folder and holds only a small file in
        // the archive's layout, enough for a package that the page can offer to read.
        schreibe(quelle.filePath(QStringLiteral("ausgang/rechnungen/RE-1.xml")), "<Invoice/>");
        const QString paket =
            sicherung::schreibeSicherung(welt_->tempordner(), quelle.path(), {}).datei;
        QVERIFY(!paket.isEmpty());

        // One invoice and one offer, so that both lists have a row whose buttons can be looked at
        // while the dialog is open.
        stelleAus();
        legeAngebotAn();
        RechnungenSeite& s = seite();
        s.setzeAnsicht(RechnungenSeite::angebote);
        warte(s);
        welt_->dialoge->dateien.push_back({paket});
        testhilfe::Dialogfahrer fahrer;
        bool sicherungAus = false, menueWeg = false, angebotAus = false, ausgangAn = false;
        // Takes a picture of the page while the restore dialog is open: the backup button, the
        // export menu and the offers' buttons are locked, while cancelling an invoice and changing
        // the segment stay possible. The values are checked after the dialog has closed.
        fahrer.wennDialog([&](QWidget* dialog) {
            sicherungAus = !s.sicherungKnopf()->isEnabled();
            menueWeg = !s.exportKnopf()->isVisible() && s.exportWarten()->isVisible();
            angebotAus = alleAus(s.angebotsListe(), 0);
            ausgangAn = s.rechnungsListe()->knopf(0, QStringLiteral("Stornieren"))->isEnabled() &&
                        s.segmente()->isEnabled();
            qobject_cast<erstellen_ui::SicherungEinlesenDialog*>(dialog)->abbrechen()->click();
        });
        s.sicherungKnopf()->click();
        // Checked without waiting: the click only returns once the dialog has been answered.
        QVERIFY(fahrer.erledigt());
        QVERIFY(sicherungAus);
        QVERIFY(menueWeg);
        QVERIFY(angebotAus);
        QVERIFY(ausgangAn);
        QVERIFY(!s.beschaeftigt());
        QVERIFY(s.sicherungKnopf()->isEnabled());
        QVERIFY(s.exportKnopf()->isVisible());
        QVERIFY(s.angebotsListe()->knopf(0, QStringLiteral("Als PDF teilen"))->isEnabled());
    }

    void angebotsknoepfeNachStatus() {
        const QString offen = legeAngebotAn();
        const QString abgelehnt = legeAngebotAn();
        const QString angenommen = legeAngebotAn();
        // The status is set in the book before the page exists, so the page meets finished states.
        // The number noted for the accepted offer belongs to no invoice in the archive; the row
        // shows merely what the book has recorded.
        QVERIFY(!buch().setzeStatus(abgelehnt));
        QVERIFY(!buch().vermerkeRechnung(angenommen, QStringLiteral("RE-2026-0099")));
        RechnungenSeite& s = seite();
        s.segmente()->knopf(1)->click();
        QCOMPARE(s.ansicht(), int(RechnungenSeite::angebote));
        QCOMPARE(s.titel()->text(), QStringLiteral("Meine Angebote"));
        Kartenliste* liste = s.angebotsListe();
        // The newest offer comes first, so row 0 is the accepted one, row 1 the declined one and
        // row 2 the open one. What a row offers shrinks with its status: four actions while open,
        // two when declined, and only sharing once it has become an invoice.
        QVERIFY(zeilenText(liste, 0).startsWith(angenommen));
        QCOMPARE(knopfNamen(liste, 0), QStringList{"Als PDF teilen"});
        QCOMPARE(liste->maler()->inhalt(0)->dritte, QStringLiteral("angenommen → RE-2026-0099"));
        QCOMPARE(knopfNamen(liste, 1), (QStringList{"Als PDF teilen", "Angebot löschen"}));
        QCOMPARE(knopfNamen(liste, 2), (QStringList{"Als PDF teilen", "In Rechnung umwandeln",
                                                    "Als abgelehnt markieren", "Angebot löschen"}));
        // The offer is dated 10 March 2026 and is shown as valid for 30 days: 21 days to the end
        // of March and 9 in April.
        QCOMPARE(liste->maler()->inhalt(2)->dritte, QStringLiteral("gültig bis 9.4.2026"));
        QCOMPARE(testhilfe::unbenannteBedienelemente(&s), QStringList());

        drueckeKnopf(liste, 2, QStringLiteral("Als abgelehnt markieren"));
        // The book keeps the order of creation, so first() is the offer in the list's last row.
        QTRY_COMPARE(buch().angebote().first().status, Angebotsstatus::abgelehnt);
        QTRY_COMPARE(knopfNamen(liste, 2), (QStringList{"Als PDF teilen", "Angebot löschen"}));

        {
            testhilfe::Dialogfahrer fahrer;
            fahrer.drueckeImDialog(QStringLiteral("Abbrechen"));
            drueckeKnopf(liste, 2, QStringLiteral("Angebot löschen"));
            QTRY_VERIFY(fahrer.erledigt());
            QCOMPARE(fahrer.titel(), offen + QStringLiteral(" löschen?"));
            QCOMPARE(buch().angebote().size(), 3);
        }
        testhilfe::Dialogfahrer fahrer;
        fahrer.drueckeImDialog(QStringLiteral("Löschen"));
        drueckeKnopf(liste, 2, QStringLiteral("Angebot löschen"));
        QTRY_VERIFY(fahrer.erledigt());
        QTRY_COMPARE(liste->model()->rowCount(), 2);
        // The deleted offer was the oldest, so the declined one has moved up to the front of the
        // book.
        QCOMPARE(buch().angebote().first().nummer, abgelehnt);
    }

    void umwandelnAbbrechenUndUmwandeln() {
        stelleAus();
        const QString angebot = legeAngebotAn();
        RechnungenSeite& s = seite();
        s.setzeAnsicht(RechnungenSeite::angebote);
        warte(s);
        {
            testhilfe::Dialogfahrer fahrer;
            fahrer.drueckeImDialog(QStringLiteral("Abbrechen"));
            drueckeKnopf(s.angebotsListe(), 0, QStringLiteral("In Rechnung umwandeln"));
            QTRY_VERIFY(fahrer.erledigt());
            QCOMPARE(fahrer.titel(), angebot + QStringLiteral(" in Rechnung umwandeln?"));
        }
        // Cancelling the question must leave both stores as they were: the one invoice issued at
        // the start, and the offer still open.
        QCOMPARE(archiv().rechnungen().size(), 1);
        QCOMPARE(buch().angebote().first().status, Angebotsstatus::offen);

        testhilfe::Dialogfahrer fahrer;
        fahrer.drueckeImDialog(QStringLiteral("Umwandeln"));
        drueckeKnopf(s.angebotsListe(), 0, QStringLiteral("In Rechnung umwandeln"));
        QTRY_VERIFY(fahrer.erledigt());
        QTRY_COMPARE(archiv().rechnungen().size(), 2);
        const auto& neu = archiv().rechnungen().last();
        // The invoice carries the day of the conversion, not the 10 March of the offer.
        QCOMPARE(neu.datum, QDate(2026, 3, 15));
        QCOMPARE(buch().angebote().first().status, Angebotsstatus::angenommen);
        QCOMPARE(buch().angebote().first().wurdeRechnung, neu.nummer);
        // After a conversion the page changes to the issued invoices by itself, where the new one
        // stands on top.
        QCOMPARE(s.ansicht(), int(RechnungenSeite::ausgang));
        QVERIFY(zeilenText(s.rechnungsListe(), 0).startsWith(neu.nummer));
        QCOMPARE(testhilfe::sichtbareMeldung(&s),
                 neu.nummer + QStringLiteral(" aus ") + angebot +
                     QStringLiteral(" erstellt und festgeschrieben."));
        QVERIFY(!s.beschaeftigt());
    }

    void umwandelnOhnePflichtangabenFragtNicht() {
        // An offer saved without the buyer's e-mail: the page says what is missing
        // before any question, and nothing is numbered.
        auto e = entwurf(QDate(2026, 3, 10));
        e.kaeufer.email.reset();
        // The blueprint is made from the draft after the address was removed, so neither the offer
        // nor its blueprint can supply it.
        const QString angebot = buch().anlegen(e, ablage::bauplanVon(e)).angebot.nummer;
        RechnungenSeite& s = seite();
        s.setzeAnsicht(RechnungenSeite::angebote);
        testhilfe::Dialogfahrer fahrer;
        // Would press "Umwandeln" if a question came. That the driver is still not done after the
        // wait below is the proof that none was asked.
        fahrer.drueckeImDialog(QStringLiteral("Umwandeln"));
        drueckeKnopf(s.angebotsListe(), 0, QStringLiteral("In Rechnung umwandeln"));
        QTRY_COMPARE(testhilfe::sichtbareMeldung(&s),
                     QStringLiteral("Dem Angebot %1 fehlen Angaben, die die E-Rechnung verlangt: "
                                    "E-Mail-Adresse des Kunden. Es wurde keine Nummer vergeben. "
                                    "Bitte die Rechnung unter „Erstellen\" mit diesen Angaben "
                                    "ausstellen.")
                         .arg(angebot));
        QTest::qWait(50);
        QVERIFY(!fahrer.erledigt());
        QVERIFY(archiv().rechnungen().isEmpty());
        QCOMPARE(buch().angebote().first().status, Angebotsstatus::offen);
        QVERIFY(!s.beschaeftigt());
    }

    void umwandelnVermerkScheitert() {
        const QString angebot = legeAngebotAn();
        RechnungenSeite& s = seite();
        s.setzeAnsicht(RechnungenSeite::angebote);
        warte(s);
        // A folder where the book's temporary file would go: writing it fails.
        QVERIFY(
            QDir().mkpath(welt_->datenordner() + QStringLiteral("/angebote/angebote.json.tmp")));
        testhilfe::Dialogfahrer fahrer;
        fahrer.drueckeImDialog(QStringLiteral("Umwandeln"));
        drueckeKnopf(s.angebotsListe(), 0, QStringLiteral("In Rechnung umwandeln"));
        QTRY_VERIFY(fahrer.erledigt());
        QTRY_COMPARE(archiv().rechnungen().size(), 1);
        const QString nummer = archiv().rechnungen().first().nummer;
        QVERIFY(testhilfe::sichtbareMeldung(&s).startsWith(
            QStringLiteral("Rechnung %1 wurde ausgestellt, das Angebot konnte aber nicht als "
                           "angenommen vermerkt werden: ")
                .arg(nummer)));
        // Not a second time in this session, whatever the book says.
        s.setzeAnsicht(RechnungenSeite::angebote);
        warte(s);
        QVERIFY(
            !knopfNamen(s.angebotsListe(), 0).contains(QStringLiteral("In Rechnung umwandeln")));
        // Also by a direct call past the missing button: the offer is still convertible by its
        // record in the book, and a second invoice for it must not arise.
        s.inRechnungWandeln(angebot);
        QCOMPARE(archiv().rechnungen().size(), 1);
    }

    void angebotTeilen_data() {
        QTest::addColumn<bool>("hostOeffnet");
        QTest::newRow("geöffnet") << true;
        QTest::newRow("Teilen als Ersatz") << false;
    }
    void angebotTeilen() {
        QFETCH(bool, hostOeffnet);
        // Stands in for the system's opening of files and answers with success or failure. It has
        // to exist before the sharing starts and stay until its calls have been counted.
        testhilfe::OeffnenHost host(hostOeffnet ? testhilfe::OeffnenHost::Verhalten::wahr
                                                : testhilfe::OeffnenHost::Verhalten::falsch);
        const QString angebot = legeAngebotAn();
        RechnungenSeite& s = seite();
        s.setzeAnsicht(RechnungenSeite::angebote);
        warte(s);
        s.angebotTeilen(angebot);
        // The page is busy as soon as the call returns, while the PDF is still being made; the
        // offer's buttons are locked for that time.
        QVERIFY(s.beschaeftigt());
        QVERIFY(alleAus(s.angebotsListe(), 0));
        QTRY_VERIFY(!s.beschaeftigt());
        QCOMPARE(host.rufe.size(), 1);
        const QString pfad = host.rufe.first().argument.toString();
        QCOMPARE(QFileInfo(pfad).fileName(), angebot + QStringLiteral(".pdf"));
        QVERIFY(QFileInfo(pfad).absolutePath().startsWith(welt_->tempordner() +
                                                          QStringLiteral("/kontivo_angebot_")));
        QVERIFY(testhilfe::lies(pfad).startsWith("%PDF"));
        if (hostOeffnet) {
            QVERIFY(welt_->teilen->dateien.isEmpty());
        } else {
            QCOMPARE(welt_->teilen->dateien.size(), 1);
            QCOMPARE(welt_->teilen->dateien.first().betreff, QStringLiteral("Unser Angebot"));
            // The fallback passes on the very file that could not be opened; no second PDF is made
            // for it.
            QCOMPARE(welt_->teilen->dateien.first().pfad, pfad);
        }
    }

    void angebotOhneBauplan() {
        legeAngebotAn(false);
        RechnungenSeite& s = seite();
        s.setzeAnsicht(RechnungenSeite::angebote);
        warte(s);
        // Both refusals come at once, without a question and without the page turning busy, hence
        // the comparisons without waiting. The two notices differ because only the conversion has
        // a way out to suggest.
        s.angebotTeilen(buch().angebote().first().nummer);
        QCOMPARE(testhilfe::sichtbareMeldung(&s),
                 QStringLiteral("Zu diesem Angebot fehlen die Positionsdaten."));
        QVERIFY(!s.beschaeftigt());
        s.inRechnungWandeln(buch().angebote().first().nummer);
        QCOMPARE(testhilfe::sichtbareMeldung(&s),
                 QStringLiteral("Zu diesem Angebot fehlen die Positionsdaten — bitte die Rechnung "
                                "neu erfassen."));
        QVERIFY(archiv().rechnungen().isEmpty());
    }

    void eingang() {
        speicher::Json liste = speicher::Json::array();
        // Two dates on either side of the retention period: the document from 2017 may be deleted,
        // the one from February 2026 may not. That gives the "1 dürfen weg" of the header line.
        liste.push_back(eingangsEintrag(1, QStringLiteral("gruen"), QDate(2017, 5, 1)));
        liste.push_back(eingangsEintrag(2, QStringLiteral("gelb"), QDate(2026, 2, 1)));
        const QString ordner = welt_->datenordner() + QStringLiteral("/eingang");
        schreibe(ordner + QStringLiteral("/index.json"),
                 speicher::kompakt(speicher::Json{{"stand", 2}, {"belege", liste}}));
        schreibe(ordner + QStringLiteral("/belege/EB-0001.xml"), "<Invoice/>");
        schreibe(ordner + QStringLiteral("/belege/EB-0002.xml"), "<Invoice/>");

        RechnungenSeite& s = seite();
        s.setzeAnsicht(RechnungenSeite::eingang);
        warte(s);
        QCOMPARE(s.titel()->text(), QStringLiteral("Eingegangene Rechnungen"));
        QCOMPARE(s.eingangsKopfZeile()->text(),
                 QStringLiteral("2 Belege aufbewahrt · 1 dürfen weg"));
        Kartenliste* l = s.eingangsListe();
        // The newer document comes first, so row 0 is EB-0002 with the yellow light and row 1 is
        // EB-0001 with the green one.
        QVERIFY(zeilenText(l, 0).startsWith(QStringLiteral("EB-0002")));
        QCOMPARE(*l->maler()->inhalt(0)->punkt, farben::warnung);
        QCOMPARE(*l->maler()->inhalt(1)->punkt, farben::akzent);
        // A document still within its period gets no button at all instead of a disabled one.
        QVERIFY(l->knoepfe(0).isEmpty());
        QCOMPARE(knopfNamen(l, 1), QStringList{"Beleg löschen (Frist abgelaufen)"});
        s.setzeBeschaeftigt(true);
        QVERIFY(alleAus(l, 1));
        s.setzeBeschaeftigt(false);
        {  // Asked first; "Abbrechen" keeps it.
            testhilfe::Dialogfahrer fahrer;
            fahrer.drueckeImDialog(QStringLiteral("Abbrechen"));
            drueckeKnopf(l, 1, QStringLiteral("Beleg löschen (Frist abgelaufen)"));
            QTRY_VERIFY(fahrer.erledigt());
            QCOMPARE(fahrer.titel(), QStringLiteral("EB-0001 löschen?"));
            QCOMPARE(l->model()->rowCount(), 2);
        }
        testhilfe::Dialogfahrer fahrer;
        fahrer.drueckeImDialog(QStringLiteral("Löschen"));
        drueckeKnopf(l, 1, QStringLiteral("Beleg löschen (Frist abgelaufen)"));
        QTRY_VERIFY(fahrer.erledigt());
        QTRY_COMPARE(l->model()->rowCount(), 1);
        QCOMPARE(s.eingangsKopfZeile()->text(), QStringLiteral("1 Beleg aufbewahrt"));
        // Deleting removes the stored file as well as the entry in the index.
        QVERIFY(!QFile::exists(ordner + QStringLiteral("/belege/EB-0001.xml")));
        // A document still to be kept cannot be deleted, not even by a stale call;
        // nothing is asked for it.
        testhilfe::Dialogfahrer keiner;
        keiner.drueckeImDialog(QStringLiteral("Löschen"), 200);
        s.eingangLoeschen(QStringLiteral("EB-0002"));
        // Waits longer than the 200 given to the driver, so a late question would still have been
        // noticed.
        QTest::qWait(250);
        QVERIFY(!keiner.erledigt());
        QCOMPARE(l->model()->rowCount(), 1);
    }

    // Every segment shows what its store holds whenever it is shown, whichever
    // way the store changed and the user came to the segment; a screen reader
    // meets the same rows as the eye.
    void segmenteZeigenDenBestand_data() {
        QTest::addColumn<QString>("weg");
        QTest::newRow("Ausstellen, Reiterwechsel") << QStringLiteral("ausstellen");
        QTest::newRow("Angebot, Reiterwechsel") << QStringLiteral("angebot");
        QTest::newRow("Ablegen, Reiterwechsel") << QStringLiteral("ablegen");
        QTest::newRow("Ablegen, nur Segmentwechsel") << QStringLiteral("ablegenOhneReiter");
        QTest::newRow("Umwandeln") << QStringLiteral("umwandeln");
        QTest::newRow("Stornieren") << QStringLiteral("stornieren");
        QTest::newRow("Rücksicherung") << QStringLiteral("ruecksicherung");
    }
    void segmenteZeigenDenBestand() {
        QFETCH(QString, weg);
        // One record in each store, so that each list has a row to begin with and any addition
        // shows as a second one.
        stelleAus(QDate(2026, 3, 1));
        legeAngebotAn();
        legeEingangAb();
        RechnungenSeite& s = seite();
        // Every segment has been read once, as a user looks around.
        const auto waehle = [&s](int ansicht) {
            s.segmente()->knopf(ansicht)->click();
            warte(s);
        };
        // A screen reader has met every row of every list before the rebuild.
        const QList<Kartenliste*> listen{s.rechnungsListe(), s.angebotsListe(), s.eingangsListe()};
        // Ends on the issued invoices. The cases below that choose no segment themselves start
        // from there.
        for (int ansicht :
             {RechnungenSeite::angebote, RechnungenSeite::eingang, RechnungenSeite::ausgang}) {
            waehle(ansicht);
            for (Kartenliste* liste : listen)
                QCOMPARE(testhilfe::zeilenImBaum(liste), testhilfe::zeilenImModell(liste));
        }
        // Begins with the received documents: for the case without a change of tab this switch is
        // the page's only occasion to notice the new one. After each switch all three lists are
        // compared with their stores, so a hidden list must not lag behind either.
        const auto pruefeAlle = [&] {
            for (int ansicht :
                 {RechnungenSeite::eingang, RechnungenSeite::angebote, RechnungenSeite::ausgang}) {
                waehle(ansicht);
                QCOMPARE(s.rechnungsListe()->model()->rowCount(),
                         int(archiv().rechnungen().size()));
                QCOMPARE(s.angebotsListe()->model()->rowCount(), int(buch().angebote().size()));
                QCOMPARE(s.eingangsListe()->model()->rowCount(),
                         int(eingangsbuch().belege().size()));
                // ... and meets every row again, each under its own name.
                for (Kartenliste* liste : listen)
                    QCOMPARE(testhilfe::zeilenImBaum(liste), testhilfe::zeilenImModell(liste));
            }
            waehle(RechnungenSeite::eingang);
            // The space belongs to the check: with 2 rows the line has to start with "2 ", which a
            // wrong "20 Belege" would not.
            QVERIFY2(
                s.eingangsKopfZeile()->text().startsWith(
                    QString::number(s.eingangsListe()->model()->rowCount()) + QLatin1Char(' ')),
                qPrintable(s.eingangsKopfZeile()->text()));
        };

        if (weg == QLatin1String("ausstellen")) {
            waehle(RechnungenSeite::angebote);
            stelleAus(QDate(2026, 3, 2));
            reiterWechsel();
        } else if (weg == QLatin1String("angebot")) {
            legeAngebotAn();
            reiterWechsel();
        } else if (weg == QLatin1String("ablegen")) {
            legeEingangAb();
            reiterWechsel();
        } else if (weg == QLatin1String("ablegenOhneReiter")) {
            legeEingangAb();
        } else if (weg == QLatin1String("umwandeln")) {
            waehle(RechnungenSeite::angebote);
            testhilfe::Dialogfahrer fahrer;
            fahrer.drueckeImDialog(QStringLiteral("Umwandeln"));
            s.inRechnungWandeln(buch().angebote().first().nummer);
            QTRY_VERIFY(fahrer.erledigt());
            QCOMPARE(archiv().rechnungen().size(), 2);
            // Filed after the conversion and without telling the page, so the received documents
            // must be read again on the next switch to them.
            legeEingangAb();
        } else if (weg == QLatin1String("stornieren")) {
            // Shows the received documents once more right before one is added, so that their list
            // is freshly read and just out of date by that one.
            waehle(RechnungenSeite::eingang);
            waehle(RechnungenSeite::ausgang);
            legeEingangAb();
            testhilfe::Dialogfahrer fahrer;
            fahrer.drueckeImDialog(QStringLiteral("Stornieren"));
            s.stornieren(archiv().rechnungen().first().nummer);
            QTRY_VERIFY(fahrer.erledigt());
            QCOMPARE(archiv().rechnungen().size(), 2);
        } else {
            // The data folder replaced behind the registry: one more invoice, offer
            // and received document than the stores the page had read.
            {
                // Opens the folder a second time, past the registry, so that the registry's own
                // archive does not know of the new invoice. The block closes this instance before
                // the page reads the folder again.
                auto platte =
                    ablage::Ablage::oeffnen(welt_->datenordner() + QStringLiteral("/ausgang"));
                auto e = entwurf(QDate(2026, 3, 4));
                QVERIFY(platte.geoeffnet->ausstellenUndAblegen(e).ok());
            }
            // Has to come before bestandNeuLesen(), or the page would read the old stores from the
            // registry once more.
            erstellen_ui::verwirfZwischenspeicher();
            s.bestandNeuLesen();
            warte(s);
            // Added only after the page has finished rereading, so these two records have to be
            // picked up by the switches in pruefeAlle().
            legeAngebotAn();
            legeEingangAb();
            QCOMPARE(archiv().rechnungen().size(), 2);
        }
        pruefeAlle();
    }

    // A store that cannot be opened shows its reason under the waiting bar.
    void grundUnterDemWartebalken_data() {
        QTest::addColumn<int>("ansicht");
        QTest::addColumn<QString>("datei");
        QTest::newRow("Ausgang") << int(RechnungenSeite::ausgang) << QStringLiteral("ausgang");
        QTest::newRow("Angebote") << int(RechnungenSeite::angebote) << QStringLiteral("angebote");
        QTest::newRow("Eingang") << int(RechnungenSeite::eingang) << QStringLiteral("eingang");
    }
    void grundUnterDemWartebalken() {
        QFETCH(int, ansicht);
        QFETCH(QString, datei);
        // The offers are kept in angebote.json, the other two stores in an index.json of their own
        // folder. The content is broken JSON, written before the page exists, so that its very
        // first opening fails.
        schreibe(welt_->datenordner() + QLatin1Char('/') + datei +
                     (datei == QLatin1String("angebote") ? QStringLiteral("/angebote.json")
                                                         : QStringLiteral("/index.json")),
                 "{ kaputt");
        RechnungenSeite& s = seite();
        s.setzeAnsicht(ansicht);
        warte(s);
        // The segment stays on the waiting face. The empty face would wrongly tell the user that
        // there are no documents.
        QCOMPARE(s.inhalt(ansicht)->currentIndex(), 0);
        QVERIFY(s.wartenGrund(ansicht)->isVisible());
        QVERIFY2(s.wartenGrund(ansicht)->text().contains(QStringLiteral("nicht geöffnet werden")),
                 qPrintable(s.wartenGrund(ansicht)->text()));
    }

    // The page waits for its stores without blocking: the archive opens on a
    // worker thread while the waiting face shows.
    void oeffnetImHintergrund() {
        stelleAus();
        // stelleAus() has already opened the archive. Only after dropping it is there something
        // left to load when the page is shown.
        erstellen_ui::verwirfZwischenspeicher();
        // Built by hand, since seite() would wait for the end of the loading that is to be
        // observed here.
        seite_ = std::make_unique<RechnungenSeite>(*melder_);
        seite_->show();
        QVERIFY(seite_->laedt());
        QCOMPARE(seite_->inhalt(RechnungenSeite::ausgang)->currentIndex(), 0);
        // No text while the page is merely waiting; a reason appears there only when opening has
        // failed.
        QVERIFY(seite_->wartenGrund(RechnungenSeite::ausgang)->text().isEmpty());
        QTRY_VERIFY(!seite_->laedt());
        QCOMPARE(seite_->inhalt(RechnungenSeite::ausgang)->currentIndex(), 2);
        QCOMPARE(seite_->rechnungsListe()->model()->rowCount(), 1);
    }

    // After a restore the page reads its stores again: "Angebote" and "Eingang"
    // show their list as soon as their own store is in; the archive, needed there
    // only for the export menu, is read after it, and the export menu is enabled
    // once it is in.
    void segmentListeVorDemArchiv_data() {
        QTest::addColumn<int>("ansicht");
        QTest::newRow("Angebote") << int(RechnungenSeite::angebote);
        QTest::newRow("Eingang") << int(RechnungenSeite::eingang);
    }
    void segmentListeVorDemArchiv() {
        QFETCH(int, ansicht);
        // Each of the three stores gets a record, so the segment's list has a row to show and the
        // export menu something to be enabled for.
        stelleAus();
        legeAngebotAn();
        legeEingangAb();
        RechnungenSeite& s = seite();
        s.setzeAnsicht(ansicht);
        warte(s);
        QVERIFY(s.exportKnopf()->isEnabled());
        QAbstractItemModel* modell = ansicht == RechnungenSeite::angebote
                                         ? s.angebotsListe()->model()
                                         : s.eingangsListe()->model();
        // What stood when the segment's rows came in again.
        std::optional<bool> archivSchonDa;
        std::optional<bool> exportAn;
        // Takes its picture at the first reset that brings rows. A reset that only empties the
        // list is skipped, and later ones no longer count, since by then the archive may have been
        // read.
        const auto verbindung = connect(modell, &QAbstractItemModel::modelReset, this, [&] {
            if (archivSchonDa || modell->rowCount() == 0) return;
            archivSchonDa = erstellen_ui::bestaendeDa(erstellen_ui::ablageBestand);
            exportAn = s.exportKnopf()->isEnabled();
        });
        erstellen_ui::verwirfZwischenspeicher();
        s.bestandNeuLesen();
        // Checked right after the call, before any event is handled: the page is loading again,
        // shows the waiting face and has locked the export.
        QVERIFY(s.laedt());
        QCOMPARE(s.inhalt(ansicht)->currentIndex(), 0);
        QVERIFY(!s.exportKnopf()->isEnabled());
        warte(s);
        // The handler holds references to local variables of this test and must not run after this
        // point.
        disconnect(verbindung);
        // Comes before the two checks that dereference the optionals, which are empty if no reset
        // with rows was seen.
        QVERIFY(archivSchonDa.has_value());
        QVERIFY(!*archivSchonDa);
        QVERIFY(!*exportAn);
        QCOMPARE(s.inhalt(ansicht)->currentIndex(), 2);
        QCOMPARE(modell->rowCount(), 1);
        QVERIFY(erstellen_ui::bestaendeDa(erstellen_ui::ablageBestand));
        QVERIFY(s.exportKnopf()->isEnabled());
    }

    // Each question of the page as the keyboard meets it: the safe answer has the
    // focus and is the only default; Return and Escape keep everything, only Tab
    // then Space takes the irreversible answer.
    void tastenAnDenFragen_data() {
        QTest::addColumn<QString>("aktion");
        QTest::addColumn<QString>("sicher");
        QTest::addColumn<QList<QKeyCombination>>("tasten");
        QTest::addColumn<bool>("getan");
        // Four key sequences for each of four actions make 16 rows. In "Tab, Return" the focus
        // already stands on the other answer, yet nothing may happen, since Return still goes to
        // the default button; only the sequence with Space expects a change.
        const QList<QPair<QString, QList<QKeyCombination>>> tasten{
            {QStringLiteral("Return"), {QKeyCombination(Qt::Key_Return)}},
            {QStringLiteral("Escape"), {QKeyCombination(Qt::Key_Escape)}},
            {QStringLiteral("Tab, Return"),
             {QKeyCombination(Qt::Key_Tab), QKeyCombination(Qt::Key_Return)}},
            {QStringLiteral("Tab, Leertaste"),
             {QKeyCombination(Qt::Key_Tab), QKeyCombination(Qt::Key_Space)}}};
        for (const QString& aktion :
             {QStringLiteral("Stornieren"), QStringLiteral("In Rechnung umwandeln"),
              QStringLiteral("Angebot löschen"),
              QStringLiteral("Beleg löschen (Frist abgelaufen)")})
            for (const auto& [name, folge] : tasten)
                QTest::addRow("%s: %s", qPrintable(aktion), qPrintable(name))
                    << aktion << QStringLiteral("Abbrechen") << folge
                    << (name == QStringLiteral("Tab, Leertaste"));
    }
    void tastenAnDenFragen() {
        QFETCH(QString, aktion);
        QFETCH(QString, sicher);
        QFETCH(QList<QKeyCombination>, tasten);
        QFETCH(bool, getan);
        // Counts in the store that the action changes. Cancelling and converting add an invoice,
        // the two deletions remove a record, so the check at the end asks only whether the number
        // differs.
        const auto zaehle = [&aktion]() -> qsizetype {
            if (aktion == QStringLiteral("Stornieren") ||
                aktion == QStringLiteral("In Rechnung umwandeln"))
                return archiv().rechnungen().size();
            if (aktion == QStringLiteral("Angebot löschen")) return buch().angebote().size();
            return erstellen_ui::appEingangsablage().geoeffnet->belege().size();
        };
        Kartenliste* liste = nullptr;
        RechnungenSeite* s = nullptr;
        if (aktion == QStringLiteral("Stornieren")) {
            stelleAus();
            s = &seite();
            liste = s->rechnungsListe();
        } else if (aktion.startsWith(QStringLiteral("Beleg"))) {
            const QString ordner = welt_->datenordner() + QStringLiteral("/eingang");
            speicher::Json belege = speicher::Json::array();
            // Written by hand with a date from 2017, because the delete button is only offered for
            // documents whose period has ended.
            belege.push_back(eingangsEintrag(1, QStringLiteral("gruen"), QDate(2017, 5, 1)));
            schreibe(ordner + QStringLiteral("/index.json"),
                     speicher::kompakt(speicher::Json{{"stand", 1}, {"belege", belege}}));
            schreibe(ordner + QStringLiteral("/belege/EB-0001.xml"), "<Invoice/>");
            s = &seite();
            s->setzeAnsicht(RechnungenSeite::eingang);
            liste = s->eingangsListe();
        } else {
            legeAngebotAn();
            s = &seite();
            s->setzeAnsicht(RechnungenSeite::angebote);
            liste = s->angebotsListe();
        }
        // The row appears once the segment has been read, so the button has to be waited for
        // before it is pressed.
        QTRY_VERIFY(liste->knopf(0, aktion));
        const qsizetype vorher = zaehle();
        QString befund;
        bool nochOffen = false;
        testhilfe::Dialogfahrer fahrer;
        fahrer.wennDialog([&](QWidget* dialog) {
            // The findings are carried out of the dialog as text and compared after it has closed;
            // an empty string means there were none.
            befund = testhilfe::pruefeSichereAntwort(dialog, sicher);
            testhilfe::tippe(dialog, tasten);
            // Keys that answer nothing would leave the test waiting.
            QTimer::singleShot(500, dialog, [&nochOffen, dialog] {
                // Runs only if the dialog still exists 500 ms after the keys, as the timer is
                // bound to it. Rejecting it ends the wait, and the flag then makes the test fail
                // instead of passing as an ordinary "Abbrechen".
                nochOffen = true;
                if (auto* d = qobject_cast<QDialog*>(dialog)) d->reject();
            });
        });
        drueckeKnopf(liste, 0, aktion);
        QTRY_VERIFY(fahrer.erledigt());
        QCOMPARE(befund, QString());
        QVERIFY(!nochOffen);
        if (getan)
            QTRY_VERIFY(zaehle() != vorher);
        else
            QCOMPARE(zaehle(), vorher);
        // The work started by the answer has to end before cleanup() removes the page and the
        // stores under it.
        QTRY_VERIFY(!s->beschaeftigt());
    }

    // The remaining two segments without records; the empty face of the issued invoices is checked
    // in leeresArchivUndErsteRechnung().
    void leereSegmente() {
        RechnungenSeite& s = seite();
        s.setzeAnsicht(RechnungenSeite::angebote);
        warte(s);
        QCOMPARE(s.inhalt(RechnungenSeite::angebote)->currentIndex(), 1);
        s.setzeAnsicht(RechnungenSeite::eingang);
        warte(s);
        QCOMPARE(s.inhalt(RechnungenSeite::eingang)->currentIndex(), 1);
    }

    void schmaleKarte() {
        stelleAus();
        RechnungenSeite& s = seite();
        // Both values are row heights, named after the width at which they were taken. The narrow
        // card has to be the higher one, as it gets less room across for the same content.
        const int breit =
            s.rechnungsListe()->visualRect(s.rechnungsListe()->model()->index(0, 0)).height();
        s.resize(330, 700);
        QTRY_VERIFY(s.rechnungsListe()->maler()->schmal());
        const int schmal =
            s.rechnungsListe()->visualRect(s.rechnungsListe()->model()->index(0, 0)).height();
        QVERIFY(schmal > breit);
        s.resize(720, 700);
        // The way back counts as well: the list must not stay in the narrow layout once there is
        // room again.
        QTRY_VERIFY(!s.rechnungsListe()->maler()->schmal());
    }
};

// Supplies the program's main(). The moc file is included after it because the class with Q_OBJECT
// is defined in this source file and not in a header.
KONTIVO_TEST_MAIN(TestRechnungenSeite)
#include "test_rechnungen_seite.moc"
