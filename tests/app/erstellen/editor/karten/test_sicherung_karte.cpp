/*
 * Drives the backup card on a real editor page in a shown window, with folder and file dialogs
 * answered from queues and a clock the tests set. Before each test, init() builds a fresh
 * environment and empties the shared target folder; seite() then puts up the page and karte()
 * finds the card on it. Settings a test wants the page to start with are written before seite(),
 * and dialog answers are queued before the button is clicked. Results are read back from four
 * sides: the labels and buttons, the page's state, the stored settings, and the files on disk.
 */
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTimer>
#include <QVBoxLayout>
#include <map>

#include "app/erstellen/daten/speicherregister.h"
#include "app/erstellen/editor/editor_seite.h"
#include "app/erstellen/editor/karten/sicherung_karte.h"
#include "app/geruest/reitermelder.h"
#include "dateigrenze.h"
#include "hilfe/barrierefreiheit.h"
#include "hilfe/dialogfahrer.h"
#include "hilfe/meldungsleser.h"
#include "hilfe/umgebung.h"
#include "testhilfe.h"

using erstellen_ui::ErstellenSeite;
using erstellen_ui::SicherungKarte;

namespace {

// The starting time of the clock in each test. The date in paketname and the expected ages are
// worked out from it, so changing it means changing those too.
const QDateTime jetzt(QDate(2026, 3, 15), QTime(10, 0));
const QString paketname = QStringLiteral("Kontivo-Sicherung_2026-03-15.zip");

// Creates missing parent folders first, so a test can name a deep path in a fresh data folder. An
// existing file is replaced. A file that cannot be opened ends the whole run, since the checks
// after it would mean nothing.
void schreibe(const QString& pfad, const QByteArray& inhalt) {
    QDir().mkpath(QFileInfo(pfad).absolutePath());
    QFile f(pfad);
    if (!f.open(QIODevice::WriteOnly)) qFatal("nicht schreibbar: %s", qPrintable(pfad));
    f.write(inhalt);
}

// A snapshot of a folder tree as relative path to content. The relative keys and the sorted map
// let two snapshots be compared with ==, whatever order the iterator delivers. Hidden files count;
// empty folders leave no trace.
std::map<QString, QByteArray> bestand(const QString& ordner) {
    std::map<QString, QByteArray> dateien;
    QDirIterator it(ordner, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString pfad = it.next();
        dateien[QDir(ordner).relativeFilePath(pfad)] = testhilfe::lies(pfad);
    }
    return dateien;
}

// Lists folders and hidden entries too, so a temporary file left beside the package would show up
// in the comparisons.
QStringList eintraege(const QString& ordner) {
    return QDir(ordner).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// Bytes that do not shrink when packed.
QByteArray zufall(int groesse) {
    // The uninitialised buffer is fine because the loop overwrites each byte; bounded(256) yields
    // 0 to 255.
    QByteArray bytes(groesse, Qt::Uninitialized);
    for (char& c : bytes) c = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

}  // namespace

class TestSicherungKarte : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void alterZeigtZustand_data();
    void alterZeigtZustand();
    void ordnerAbgebrochenAendertNichts();
    void ordnerHinweisUngekuerzt_data();
    void ordnerHinweisUngekuerzt();
    void sichernUndZurueckholen();
    void zweimalAmTagEineDatei();
    void unbeschreibbarerOrdnerMeldet();
    void volleFestplatteLaesstAlteSicherung();
    void einlesenAbgebrochenGibtFrei();
    void jedesBedienelementHatEinenNamen();

private:
    // Rebuilt for each test. The page takes a reference to melder_, so the window must go before
    // it; cleanup() keeps that order.
    std::unique_ptr<testhilfe::Testumgebung> welt_;
    std::unique_ptr<geruest::Reitermelder> melder_;
    std::unique_ptr<QWidget> fenster_;
    // Lives as long as the test object, not one test, hence the emptying in init().
    QTemporaryDir ziel_;

    ErstellenSeite* seite();
    SicherungKarte* karte(ErstellenSeite* s) const;
    // Runs "Sichern" into `ordner` and waits for its end.
    void sichere(ErstellenSeite* s, const QString& ordner);
};

void TestSicherungKarte::init() {
    welt_ = std::make_unique<testhilfe::Testumgebung>(jetzt);
    melder_ = std::make_unique<geruest::Reitermelder>();
    // An entry may be a folder or a plain file and each call handles one kind: removeRecursively()
    // finds no folder at a file's path and does nothing, and QFile::remove() then deletes the
    // file. Without this the package of one test would be counted in the next.
    for (const QString& n : eintraege(ziel_.path())) {
        QDir(ziel_.filePath(n)).removeRecursively();
        QFile::remove(ziel_.filePath(n));
    }
}

void TestSicherungKarte::cleanup() {
    fenster_.reset();
    melder_.reset();
    welt_.reset();
}

// The window owns the page, so the returned pointer is valid until cleanup() or the next call of
// seite(), which replaces the window.
ErstellenSeite* TestSicherungKarte::seite() {
    fenster_ = std::make_unique<QWidget>();
    auto* s = new ErstellenSeite(*melder_, fenster_.get());
    auto* layout = new QVBoxLayout(fenster_.get());
    layout->addWidget(s);
    fenster_->resize(720, 900);
    fenster_->show();
    return s;
}

SicherungKarte* TestSicherungKarte::karte(ErstellenSeite* s) const {
    auto* k = s->findChild<SicherungKarte*>();
    // QVERIFY returns without a value and so cannot be used in a function that returns a pointer;
    // a page without the card stops the run here.
    if (!k) qFatal("keine Sicherungskarte");
    return k;
}

void TestSicherungKarte::sichere(ErstellenSeite* s, const QString& ordner) {
    // The answer has to be queued before the click, because the click itself opens the folder
    // dialog.
    welt_->dialoge->ordner.push_back(ordner);
    karte(s)->sichernKnopf()->click();
    QTRY_VERIFY(!s->zustand().beschaeftigt);
}

// The rows sit on the borders of the age rule, measured from 2026-03-15 10:00. Full 24-hour spans
// count, not calendar days: 21:30 the evening before is 12.5 hours ago and still reads as today,
// while 10:00 the day before is exactly one day. February 2026 has 28 days, so 14 February is 14 +
// 15 = 29 days back and 13 February is 30, the first age that warns.
void TestSicherungKarte::alterZeigtZustand_data() {
    QTest::addColumn<QString>("gespeichert");  // "sicherung_zuletzt"; empty: none
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("warnt");
    QTest::addColumn<QString>("knopf");
    QTest::newRow("nie") << QString() << QStringLiteral("Noch nie gesichert") << true
                         << QStringLiteral("Sichern");
    QTest::newRow("gestern Abend")
        << QStringLiteral("2026-03-14T21:30:00.000") << QStringLiteral("Heute gesichert") << false
        << QStringLiteral("Erneut sichern");
    QTest::newRow("ein Tag") << QStringLiteral("2026-03-14T10:00:00.000")
                             << QStringLiteral("Zuletzt vor 1 Tag") << false
                             << QStringLiteral("Erneut sichern");
    QTest::newRow("29 Tage") << QStringLiteral("2026-02-14T10:00:00.000")
                             << QStringLiteral("Zuletzt vor 29 Tagen") << false
                             << QStringLiteral("Erneut sichern");
    QTest::newRow("30 Tage") << QStringLiteral("2026-02-13T10:00:00.000")
                             << QStringLiteral("Zuletzt vor 30 Tagen") << true
                             << QStringLiteral("Erneut sichern");
}

void TestSicherungKarte::alterZeigtZustand() {
    QFETCH(QString, gespeichert);
    QFETCH(QString, text);
    QFETCH(bool, warnt);
    QFETCH(QString, knopf);
    // The empty row leaves both settings unwritten, which is the state before the first backup.
    // The values go in before seite(), as the page shows them without a further update.
    if (!gespeichert.isEmpty()) {
        welt_->einstellungen->setzeText(QStringLiteral("sicherung_zuletzt"), gespeichert);
        welt_->einstellungen->setzeText(QStringLiteral("sicherung_ordner"),
                                        QStringLiteral("/home/anna/Dropbox/Kontivo"));
    }
    ErstellenSeite* s = seite();
    SicherungKarte* k = karte(s);
    QCOMPARE(k->titel(), QStringLiteral("Sicherung"));
    QCOMPARE(k->alter()->text(), text);
    QCOMPARE(k->warnt(), warnt);
    QCOMPARE(k->warnhinweis()->isVisibleTo(s), warnt);
    QCOMPARE(k->sichernKnopf()->text(), knopf);
    // The tooltip is compared rather than the label text, because the label may shorten or wrap
    // what it shows.
    QCOMPARE(k->ordner()->toolTip(),
             gespeichert.isEmpty()
                 ? QStringLiteral(
                       "Wähle einen Ordner — iCloud, Dropbox, Google Drive oder eine Festplatte.")
                 : QStringLiteral("/home/anna/Dropbox/Kontivo"));
    QVERIFY(k->sichernKnopf()->isEnabled());
    QVERIFY(k->einlesenKnopf()->isEnabled());
    // The age follows the clock at every update.
    welt_->uhr->stelle(jetzt.addDays(40));
    // 40 days on, even the youngest row is past the 30-day border, and the row without a backup
    // keeps its warning. The clock alone changes nothing on screen; this call makes the card read
    // it again.
    s->aktualisieren();
    QVERIFY(k->warnt());
    QVERIFY(k->warnhinweis()->isVisibleTo(s));
}

// The hint where no folder is chosen yet fits into its two lines from the
// narrowest window on; it is shortened only where a long folder path needs it.
void TestSicherungKarte::ordnerHinweisUngekuerzt_data() {
    QTest::addColumn<int>("breite");
    QTest::newRow("360") << 360;
    QTest::newRow("400") << 400;
    QTest::newRow("720") << 720;
}

void TestSicherungKarte::ordnerHinweisUngekuerzt() {
    QFETCH(int, breite);
    ErstellenSeite* s = seite();
    // Without margins the page is as wide as the window, so the width wait below also proves that
    // the page can shrink to 360 pixels and no minimum width holds it open.
    fenster_->layout()->setContentsMargins(0, 0, 0, 0);
    fenster_->resize(breite, 900);
    QVERIFY(QTest::qWaitForWindowExposed(fenster_.get()));
    QTRY_COMPARE(s->width(), breite);
    QLabel* ordner = karte(s)->ordner();
    const QString hinweis =
        QStringLiteral("Wähle einen Ordner — iCloud, Dropbox, Google Drive oder eine Festplatte.");
    // simplified() turns line breaks and repeated spaces into single spaces, so wrapping is
    // allowed but an ellipsis or a missing word fails.
    QTRY_COMPARE(ordner->text().simplified(), hinweis);
    // The label is tall enough for the lines it shows.
    const QRect noetig = ordner->fontMetrics().boundingRect(
        QRect(0, 0, ordner->contentsRect().width(), 1 << 20), Qt::TextWordWrap, ordner->text());
    QVERIFY2(
        ordner->contentsRect().height() >= noetig.height(),
        qPrintable(
            QStringLiteral("%1 < %2").arg(ordner->contentsRect().height()).arg(noetig.height())));
}

// No folder is queued, which stands for a cancelled dialog. The count of 1 shows the dialog was
// really asked for, so the unchanged state is not just the result of a dead button.
void TestSicherungKarte::ordnerAbgebrochenAendertNichts() {
    ErstellenSeite* s = seite();
    karte(s)->sichernKnopf()->click();
    QCOMPARE(welt_->dialoge->ordnerAnfragen, 1);
    QVERIFY(!s->zustand().beschaeftigt);
    QVERIFY(karte(s)->sichernKnopf()->isEnabled());
    QCOMPARE(karte(s)->alter()->text(), QStringLiteral("Noch nie gesichert"));
    QVERIFY(!testhilfe::meldung(s));
    QVERIFY(eintraege(ziel_.path()).isEmpty());
}

void TestSicherungKarte::sichernUndZurueckholen() {
    const QString daten = welt_->datenordner();
    const kunden::Kundenstamm::Oeffnung stamm = erstellen_ui::appKundenstamm();
    // The handle is kept for the whole test: it changes the data after the backup and is compared
    // at the end with the store opened after reading back.
    QVERIFY(stamm.ok());
    kunden::Kundenangaben angaben;
    angaben.name = QStringLiteral("Beispiel AG");
    QVERIFY(!stamm.geoeffnet->anlegen(angaben).fehler);
    schreibe(daten + QStringLiteral("/ausgang/rechnungen/RE-2026-0001.xml"), "<Invoice/>");
    schreibe(daten + QStringLiteral("/logo.bild"), zufall(3000));
    // Taken after the customer, the invoice file and the logo are written. It gives both the
    // expected file count in the notice and the state that reading back must restore.
    const std::map<QString, QByteArray> vorher = bestand(daten);

    ErstellenSeite* s = seite();
    QTest::keyClicks(s->findChild<QLineEdit*>(QStringLiteral("kName")),
                     QStringLiteral("Neukunde GmbH"));
    SicherungKarte* k = karte(s);
    welt_->dialoge->ordner.push_back(ziel_.path());
    // While the backup is written, every action of the editor waits; the look is
    // taken from inside the wait, before the written package is reported.
    QList<bool> waehrenddessen;
    // Queued before the click and run by the event loop that turns while the click waits for the
    // backup. If no loop ran, the list would stay empty and the comparison below would fail.
    QTimer::singleShot(0, s, [&] {
        waehrenddessen = {s->zustand().beschaeftigt, k->sichernKnopf()->isEnabled(),
                          k->einlesenKnopf()->isEnabled(), s->vorschauKnopf()->isEnabled(),
                          s->hauptknopf()->isEnabled()};
    });
    k->sichernKnopf()->click();
    QCOMPARE(waehrenddessen, (QList<bool>{true, false, false, false, false}));
    QTRY_VERIFY(!s->zustand().beschaeftigt);

    QCOMPARE(eintraege(ziel_.path()), QStringList{paketname});
    QCOMPARE(
        testhilfe::sichtbareMeldung(s),
        QStringLiteral("%1 Dateien gesichert (0.0 MB) — %2").arg(vorher.size()).arg(paketname));
    QCOMPARE(welt_->einstellungen->text(QStringLiteral("sicherung_ordner")), ziel_.path());
    QCOMPARE(welt_->einstellungen->text(QStringLiteral("sicherung_zuletzt")),
             QStringLiteral("2026-03-15T10:00:00.000"));
    QCOMPARE(k->alter()->text(), QStringLiteral("Heute gesichert"));
    QCOMPARE(k->sichernKnopf()->text(), QStringLiteral("Erneut sichern"));
    QCOMPARE(k->ordner()->toolTip(), ziel_.path());
    QVERIFY(!k->warnt());

    // The data changes after the backup; reading it back brings the backed-up state.
    angaben.name = QStringLiteral("Später AG");
    // Three kinds of change at once: a changed file, a deleted one and an added one. Reading back
    // has to undo each, so RE-2026-0002.xml must vanish as well, not merely the old files return.
    QVERIFY(!stamm.geoeffnet->anlegen(angaben).fehler);
    QVERIFY(QFile::remove(daten + QStringLiteral("/logo.bild")));
    schreibe(daten + QStringLiteral("/ausgang/rechnungen/RE-2026-0002.xml"), "<Invoice/>");
    // Becomes null if the page is destroyed, so the later check can tell a kept page from a
    // rebuilt one before s is used again.
    const QPointer<ErstellenSeite> vorherSeite(s);
    welt_->dialoge->dateien.push_back({ziel_.filePath(paketname)});
    testhilfe::Dialogfahrer fahrer;
    // Set up before the click, because the question is asked and answered while click() is still
    // running.
    fahrer.drueckeImDialog(QStringLiteral("bestaetigen"));
    // Cleared by hand so that a true value at the end can come only from reading back, not from
    // the start of the page.
    s->zustand().logoDa = false;
    k->einlesenKnopf()->click();
    QVERIFY2(fahrer.erledigt(), qPrintable(fahrer.fehler()));
    QCOMPARE(fahrer.titel(), QStringLiteral("Sicherung einlesen?"));

    // The restored archive is opened at once; its invoice file that no record
    // names (this sample has no index) is set aside, unchanged, as opening does.
    std::map<QString, QByteArray> erwartet = vorher;
    // The content is copied to its new key before the old key is erased.
    erwartet[QStringLiteral("ausgang/verworfen/RE-2026-0001.xml")] =
        erwartet.at(QStringLiteral("ausgang/rechnungen/RE-2026-0001.xml"));
    erwartet.erase(QStringLiteral("ausgang/rechnungen/RE-2026-0001.xml"));
    QCOMPARE(bestand(daten), erwartet);
    // The same editor, with what was typed, free again.
    QVERIFY(vorherSeite);
    QCOMPARE(s->findChild<QLineEdit*>(QStringLiteral("kName"))->text(),
             QStringLiteral("Neukunde GmbH"));
    QCOMPARE(s->zustand().kName, QStringLiteral("Neukunde GmbH"));
    QVERIFY(!s->zustand().beschaeftigt);
    QVERIFY(k->einlesenKnopf()->isEnabled());
    QVERIFY(s->zustand().logoDa);  // the logo came back with the data
    // Every page opens the restored stores.
    const kunden::Kundenstamm::Oeffnung neu = erstellen_ui::appKundenstamm();
    QVERIFY(neu.ok());
    // Reading back leads to a new store object. A handle taken before it belongs to the old data,
    // so stores have to be fetched again afterwards.
    QVERIFY(neu.geoeffnet != stamm.geoeffnet);
    QCOMPARE(neu.geoeffnet->kunden().size(), 1);
    QCOMPARE(neu.geoeffnet->kunden().first().name, QStringLiteral("Beispiel AG"));
}

// The package name holds the date but no time, so 10:00 and 11:00 on the same day give the same
// name and the second backup replaces the first. The invoice file added in between makes the two
// packages differ in content, which proves the replacement.
void TestSicherungKarte::zweimalAmTagEineDatei() {
    schreibe(welt_->datenordner() + QStringLiteral("/stamm/kunden.json"),
             R"({"stand":0,"kunden":[]})");
    ErstellenSeite* s = seite();
    sichere(s, ziel_.path());
    const QByteArray erste = testhilfe::lies(ziel_.filePath(paketname));
    schreibe(welt_->datenordner() + QStringLiteral("/ausgang/rechnungen/RE-1.xml"), "<Invoice/>");
    welt_->uhr->stelle(jetzt.addSecs(3600));
    sichere(s, ziel_.path());
    QCOMPARE(eintraege(ziel_.path()), QStringList{paketname});
    QVERIFY(testhilfe::lies(ziel_.filePath(paketname)) != erste);
    QCOMPARE(welt_->einstellungen->text(QStringLiteral("sicherung_zuletzt")),
             QStringLiteral("2026-03-15T11:00:00.000"));
}

void TestSicherungKarte::unbeschreibbarerOrdnerMeldet() {
    // Below a file, not even root can create anything.
    const QString datei = testhilfe::speichere(ziel_, QStringLiteral("keinOrdner"), "x");
    ErstellenSeite* s = seite();
    sichere(s, datei + QStringLiteral("/Sicherungen"));
    QVERIFY(
        testhilfe::sichtbareMeldung(s).startsWith(QStringLiteral("Sicherung fehlgeschlagen: ")));
    // The prefix "Sicherung fehlgeschlagen: " is 26 characters long with its final space, so a
    // longer text means a reason follows it.
    QVERIFY(testhilfe::sichtbareMeldung(s).size() > 26);
    // A failed backup must record neither time nor folder, or the card would report a backup that
    // does not exist.
    QVERIFY(!welt_->einstellungen->wert(QStringLiteral("sicherung_zuletzt")).isValid());
    QVERIFY(!welt_->einstellungen->wert(QStringLiteral("sicherung_ordner")).isValid());
    QCOMPARE(s->zustand().sicherungZuletzt, std::nullopt);
    QCOMPARE(karte(s)->alter()->text(), QStringLiteral("Noch nie gesichert"));
    QVERIFY(karte(s)->sichernKnopf()->isEnabled());
}

void TestSicherungKarte::volleFestplatteLaesstAlteSicherung() {
    ErstellenSeite* s = seite();
    sichere(s, ziel_.path());
    const QByteArray erste = testhilfe::lies(ziel_.filePath(paketname));
    QVERIFY(!erste.isEmpty());

    // 256 KiB of random bytes cannot be packed below the 64 KiB limit, so the second backup is
    // bound to fail. The file is written before the limit applies, as it would exceed the limit
    // itself.
    schreibe(welt_->datenordner() + QStringLiteral("/eingang/gross.pdf"), zufall(256 * 1024));
    welt_->uhr->stelle(jetzt.addSecs(3600));
    {
        // The block ends the limit before the checks.
        const Dateigrenze grenze(64 * 1024);
        sichere(s, ziel_.path());
    }
    QVERIFY(
        testhilfe::sichtbareMeldung(s).startsWith(QStringLiteral("Sicherung fehlgeschlagen: ")));
    // One name and the old bytes: the failed attempt neither touches the earlier package nor
    // leaves a partial one beside it. Time and state stay at 10:00 although the clock shows 11:00.
    QCOMPARE(eintraege(ziel_.path()), QStringList{paketname});
    QCOMPARE(testhilfe::lies(ziel_.filePath(paketname)), erste);
    QCOMPARE(welt_->einstellungen->text(QStringLiteral("sicherung_zuletzt")),
             QStringLiteral("2026-03-15T10:00:00.000"));
    QCOMPARE(s->zustand().sicherungZuletzt, jetzt);
}

void TestSicherungKarte::einlesenAbgebrochenGibtFrei() {
    ErstellenSeite* s = seite();
    karte(s)->einlesenKnopf()->click();  // the file dialog is cancelled
    QCOMPARE(welt_->dialoge->oeffnenAnfragen.size(), 1);
    // The ending is passed without a dot.
    QCOMPARE(welt_->dialoge->oeffnenAnfragen.first().endungen, QStringList{QStringLiteral("zip")});
    QVERIFY(!s->zustand().beschaeftigt);
    QVERIFY(karte(s)->einlesenKnopf()->isEnabled());
    QVERIFY(karte(s)->sichernKnopf()->isEnabled());
}

void TestSicherungKarte::jedesBedienelementHatEinenNamen() {
    ErstellenSeite* s = seite();
    QCOMPARE(testhilfe::unbenannteBedienelemente(karte(s)), QStringList());
}

// The class is declared in a .cpp file, so the moc output has to be included after it for its
// slots to be found.
KONTIVO_TEST_MAIN(TestSicherungKarte)
#include "test_sicherung_karte.moc"
