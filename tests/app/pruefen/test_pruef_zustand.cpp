/*
 * Tests the logic behind the checking page without any widgets. PruefZustand is driven directly
 * through its transitions: beginne() or ablageBeginnt() marks it busy, and a result, a cancel or a
 * failure ends that. The free functions of pruef_ui, which build display lines and read files, are
 * called with real files in a temporary folder. Sample results come from the same
 * eingang::liesEingang() that reads the files, so their colours and findings are computed and not
 * set by hand. The clock is fixed once before the first test.
 */
#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/pruefen/pruef_zustand.h"
#include "domain/beleg/schriften.h"
#include "domain/erechnung/generator_ubl.h"
#include "generator_faelle.h"
#include "hilfe/pipewache.h"
#include "plattform/uhr.h"
#include "pruefbeispiele.h"
#include "testhilfe.h"

using eingang::Eingangsergebnis;
using eingang::Quelle;
using pruef_ui::PruefZustand;
using pruefkern::Ampel;

// QTest::addColumn() and QFETCH need a metatype for each column type, so the types used in the
// data tables below are registered here.
Q_DECLARE_METATYPE(eingang::Eingangsergebnis)
Q_DECLARE_METATYPE(eingang::Quelle)
Q_DECLARE_METATYPE(pruefkern::Ampel)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

using pruefbeispiele::amberXml;
using pruefbeispiele::gruenXml;
using pruefbeispiele::rotXml;

// The second argument becomes the result's name, and the tests use it to tell which result is
// being shown.
Eingangsergebnis gruen() { return eingang::liesEingang(gruenXml(), QStringLiteral("gruen.xml")); }
Eingangsergebnis amber() { return eingang::liesEingang(amberXml(), QStringLiteral("amber.xml")); }
Eingangsergebnis rot() { return eingang::liesEingang(rotXml(), QStringLiteral("rot.xml")); }

}  // namespace

class TestPruefZustand : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // Showing results
    void einDateiZeigtKarteOhneListe();
    void dreiDateienZeigenListeOhneKarte();
    void zeileZeigtKarteUndZurueck();
    void filterRegeln_data();
    void filterRegeln();
    void abbruchAendertNichts();
    void fehlerBehaeltErgebnisUndListe();
    // Filing
    void ablegenMeldungen();
    void ablageMeldungVerschwindetBeimZeigen_data();
    void ablageMeldungVerschwindetBeimZeigen();
    // Display
    void faktzeilen_data();
    void faktzeilen();
    void quellzeile();
    void bezugszeile_data();
    void bezugszeile();
    // Reading files
    void dateienInReihenfolgeMitFortschritt();
    void zuGrosseDateiWirdNichtGelesen();
    void unlesbareDateiIstEinFehler();
    void pipeIstEinFehler();
    void uebergebenerPfad_data();
    void uebergebenerPfad();
    // The samples written at build time
    void beispiele_data();
    void beispiele();

private:
    // Shared by all tests of the class and not emptied between them. File names must therefore not
    // collide, and "fehlt.xml" and "nichts.xml" must never be written, because tests rely on their
    // absence.
    QTemporaryDir ordner_;
};

void TestPruefZustand::initTestCase() {
    // A failure in initTestCase() keeps QTest from running the other tests, which would be
    // pointless without the folder.
    QVERIFY(ordner_.isValid());
    // Replaces the clock for the whole run, so nothing that asks for today's date changes from one
    // day to the next.
    plattform::setzeUhr(
        std::make_shared<plattform::FesteUhr>(QDateTime(QDate(2026, 5, 4), QTime(10, 0))));
}

void TestPruefZustand::einDateiZeigtKarteOhneListe() {
    PruefZustand z;
    z.beginne();
    QVERIFY(z.beschaeftigt());
    // A list with a single result is shown directly and does not become a list of one row.
    z.dateienGeprueft({amber()});
    QVERIFY(!z.beschaeftigt());
    QVERIFY(z.ergebnis());
    QCOMPARE(z.ergebnis()->name, QStringLiteral("amber.xml"));
    QVERIFY(z.stapel().isEmpty());
}

void TestPruefZustand::dreiDateienZeigenListeOhneKarte() {
    PruefZustand z;
    // Puts up a card first, so the check below proves that a batch of three clears it and does not
    // merely start without one.
    z.dateienGeprueft({amber()});
    z.beginne();
    z.dateienGeprueft({gruen(), rot(), amber()});
    QVERIFY(!z.ergebnis());
    QVERIFY(!z.nurAuffaellige());
    QCOMPARE(z.stapelKopf(), QStringLiteral("3 geprüft"));
    QCOMPARE(z.stapel().size(), 3);
    // The dialog's order is kept.
    QCOMPARE(z.stapel()[1].name, QStringLiteral("rot.xml"));
    const pruef_ui::Ampelzaehlung zaehlung = z.zaehlung();
    QCOMPARE(zaehlung.gruen, 1);
    QCOMPARE(zaehlung.amber, 1);
    QCOMPARE(zaehlung.rot, 1);
    // A later single pick empties the list again.
    z.dateienGeprueft({gruen()});
    QVERIFY(z.stapel().isEmpty());
}

void TestPruefZustand::zeileZeigtKarteUndZurueck() {
    PruefZustand z;
    z.dateienGeprueft({gruen(), rot(), amber()});
    // Rows count from zero, so 1 is the red result. It has findings that need attention, hence the
    // filter starts on.
    z.zeigeStapelzeile(1);
    QCOMPARE(z.ergebnis()->name, QStringLiteral("rot.xml"));
    QVERIFY(z.nurAuffaellige());
    z.zurueckZurListe();
    QVERIFY(!z.ergebnis());
    QCOMPARE(z.stapel().size(), 3);
    // Done after going back, so that a result left over from row 1 cannot hide a wrong access.
    z.zeigeStapelzeile(7);  // no such row: nothing shown
    QVERIFY(!z.ergebnis());
}

void TestPruefZustand::filterRegeln_data() {
    QTest::addColumn<Eingangsergebnis>("ergebnis");
    QTest::addColumn<bool>("startFilter");
    QTest::addColumn<int>("auffaellig");
    QTest::addColumn<int>("sichtbarGefiltert");
    const Eingangsergebnis g = gruen();
    const Eingangsergebnis a = amber();
    QTest::newRow("alles ok: Filter aus, Auffälliges zeigt alles")
        << g << false << 0 << static_cast<int>(g.befunde.size());
    QTest::newRow("ein Hinweis: nur der Hinweis") << a << true << 1 << 1;
}

void TestPruefZustand::filterRegeln() {
    QFETCH(Eingangsergebnis, ergebnis);
    QFETCH(bool, startFilter);
    QFETCH(int, auffaellig);
    QFETCH(int, sichtbarGefiltert);
    PruefZustand z;
    z.einzelnGeprueft(ergebnis);
    QCOMPARE(z.nurAuffaellige(), startFilter);
    QCOMPARE(z.auffaellige(), auffaellig);
    QCOMPARE(z.alle(), ergebnis.befunde.size());
    // Sets the filter even where it starts off, so the green row also covers a user choosing it by
    // hand.
    z.setzeNurAuffaellige(true);
    QCOMPARE(z.sichtbareBefunde().size(), sichtbarGefiltert);
    for (const auto& b : z.sichtbareBefunde()) {
        // In the green row the filter lets the inconspicuous findings through, so the condition
        // can be checked only when there is something to filter for.
        if (auffaellig > 0) QVERIFY(pruefkern::istAuffaellig(b));
    }
    z.setzeNurAuffaellige(false);
    // Compares the whole list, so switching the filter off must also restore the original order.
    QCOMPARE(z.sichtbareBefunde(), ergebnis.befunde);
}

void TestPruefZustand::abbruchAendertNichts() {
    PruefZustand z;
    z.dateienGeprueft({gruen(), rot()});
    z.zeigeStapelzeile(0);
    z.beginne();
    // A cancel ends the busy state and changes nothing else: the open card and both rows stay.
    z.abgebrochen();
    QVERIFY(!z.beschaeftigt());
    QCOMPARE(z.ergebnis()->name, QStringLiteral("gruen.xml"));
    QCOMPARE(z.stapel().size(), 2);
    QVERIFY(!z.fehler());
}

void TestPruefZustand::fehlerBehaeltErgebnisUndListe() {
    PruefZustand z;
    z.dateienGeprueft({gruen(), rot()});
    z.zeigeStapelzeile(1);
    z.beginne();
    // The caller passes the bare cause; the state adds the prefix that the page displays.
    z.pickenFehlgeschlagen(QStringLiteral("kaputt"));
    QCOMPARE(z.fehler(), std::optional<QString>(QStringLiteral("Unerwarteter Fehler: kaputt")));
    QCOMPARE(z.ergebnis()->name, QStringLiteral("rot.xml"));
    QCOMPARE(z.stapel().size(), 2);
    QVERIFY(!z.beschaeftigt());
    // The next start clears the text; a handed-over path that fails sets its own.
    z.beginne();
    QVERIFY(!z.fehler());
    // Takes no argument: the text for a handed-over path is fixed and reveals neither the path nor
    // the cause.
    z.pfadFehlgeschlagen();
    QCOMPARE(z.fehler(), std::optional<QString>(
                             QStringLiteral("Die übergebene Datei konnte nicht gelesen werden.")));
}

void TestPruefZustand::ablegenMeldungen() {
    // Uses a folder of its own and not ordner_, because the expected number EB-0001 requires an
    // empty store.
    QTemporaryDir daten;
    auto oeffnung =
        eingangsablage::Eingangsablage::oeffnen(daten.filePath(QStringLiteral("eingang")));
    QVERIFY(oeffnung.ok());
    // This is a reference into oeffnung, which therefore has to live until the last use of ablage.
    auto& ablage = *oeffnung.geoeffnet;
    PruefZustand z;
    QCOMPARE(z.ablageHinweis(),
             QStringLiteral(
                 "Die Datei wird unverändert gespeichert und die Aufbewahrungsfrist berechnet."));
    z.einzelnGeprueft(amber());
    z.ablageBeginnt();
    QVERIFY(z.beschaeftigt());
    z.abgelegt(ablage.ablegen(*z.ergebnis()));
    QVERIFY(!z.beschaeftigt());
    // Invoice of 14.03.2025: kept until the end of 2033.
    QCOMPARE(z.ablageHinweis(), QStringLiteral("Als EB-0001 aufbewahrt — bis 31.12.2033."));
    // The store recognises the same result again and returns a duplicate, which has its own text
    // and names the first number.
    z.abgelegt(ablage.ablegen(*z.ergebnis()));
    QCOMPARE(z.ablageHinweis(),
             QStringLiteral("Diese Rechnung liegt bereits als EB-0001 in der Ablage — sie wurde "
                            "nicht doppelt gespeichert."));
    z.einzelnGeprueft(eingang::liesEingang("kein Beleg", QStringLiteral("notiz.txt")));
    QCOMPARE(z.ergebnis()->quelle, Quelle::unbekannt);
    // An unknown file is turned down by the store as a regular outcome passed to abgelegt(). A
    // real failure, such as the full disk below, takes the other path and shows its cause.
    z.abgelegt(ablage.ablegen(*z.ergebnis()));
    QCOMPARE(z.ablageHinweis(), QStringLiteral("Die Datei enthält keine erkennbare Rechnung."));
    z.ablageFehlgeschlagen(QStringLiteral("Platte voll"));
    QCOMPARE(z.ablageHinweis(), QStringLiteral("Ablegen hat nicht geklappt: Platte voll"));
}

void TestPruefZustand::ablageMeldungVerschwindetBeimZeigen_data() {
    // The number picks the branch of the switch in the test; each stands for one way in which a
    // new result can replace the shown one.
    QTest::addColumn<int>("weg");
    QTest::newRow("Listenzeile") << 0;
    QTest::newRow("Beispiel oder übergebener Pfad") << 1;
    QTest::newRow("Postfach") << 2;
    QTest::newRow("neue Auswahl") << 3;
}

void TestPruefZustand::ablageMeldungVerschwindetBeimZeigen() {
    QFETCH(int, weg);
    PruefZustand z;
    z.dateienGeprueft({gruen(), rot()});
    z.zeigeStapelzeile(0);
    // Any message will do here, and a failure text needs no store to produce it.
    z.ablageFehlgeschlagen(QStringLiteral("x"));
    z.zurueckZurListe();  // going back alone keeps it
    QVERIFY(z.ablageMeldungText());
    switch (weg) {
        case 0:
            z.zeigeStapelzeile(1);
            break;
        case 1:
            z.einzelnGeprueft(amber());
            break;
        case 2:
            z.zeigePostfachbeleg(amber());
            break;
        // Covers row 3, a fresh pick. A new way to show a result needs its own row and case, or it
        // would land here.
        default:
            z.dateienGeprueft({amber()});
    }
    QVERIFY(!z.ablageMeldungText());
    QVERIFY(z.ablageHinweis().startsWith(QStringLiteral("Die Datei wird unverändert")));
}

void TestPruefZustand::faktzeilen_data() {
    QTest::addColumn<std::optional<QString>>("waehrung");
    QTest::addColumn<std::optional<qint64>>("ust");
    QTest::addColumn<QString>("netto");
    QTest::addColumn<QString>("ustText");
    // Amounts are whole cents: 10000 becomes "100,00" and 1900 becomes "19,00", with a decimal
    // comma and the currency behind a space.
    QTest::newRow("mit Währung") << std::optional<QString>(QStringLiteral("EUR"))
                                 << std::optional<qint64>(1900) << QStringLiteral("100,00 EUR")
                                 << QStringLiteral("19,00 EUR");
    // Without a currency the space after the amount stays, so the expected texts end in a blank.
    QTest::newRow("ohne Währung") << std::optional<QString>() << std::optional<qint64>(1900)
                                  << QStringLiteral("100,00 ") << QStringLiteral("19,00 ");
    // A missing amount turns into a dash but keeps its currency. It must not appear as 0,00, which
    // would be a statement about the invoice.
    QTest::newRow("Betrag fehlt") << std::optional<QString>(QStringLiteral("EUR"))
                                  << std::optional<qint64>() << QStringLiteral("100,00 EUR")
                                  << QStringLiteral("– EUR");
}

void TestPruefZustand::faktzeilen() {
    QFETCH(std::optional<QString>, waehrung);
    QFETCH(std::optional<qint64>, ust);
    QFETCH(QString, netto);
    QFETCH(QString, ustText);
    pruefkern::GeleseneRechnung r;
    r.nummer = QStringLiteral("RE-1");
    r.waehrung = waehrung;
    r.netto = 10000;
    r.ust = ust;
    r.brutto = 11900;
    const QList<pruef_ui::Faktzeile> z = pruef_ui::faktzeilen(r);
    // The rows have fixed places: number, date, sender, net, tax and total. A missing value is
    // shown as a dash and does not shift the rows after it.
    QCOMPARE(z.size(), 6);
    QCOMPARE(z[0].wert, QStringLiteral("RE-1"));
    QCOMPARE(z[1].wert, QStringLiteral("–"));  // no date
    QCOMPARE(z[2].label, QStringLiteral("Absender"));
    QCOMPARE(z[3].wert, netto);
    QCOMPARE(z[4].wert, ustText);
    QCOMPARE(z[5].label, QStringLiteral("Gesamtbetrag"));
    QVERIFY(z[5].fett && !z[4].fett);
}

void TestPruefZustand::quellzeile() {
    const Eingangsergebnis pdf = eingang::liesEingang(
        testhilfe::lies(testhilfe::testdatei(QStringLiteral("pdf/EN16931_Einfach.pdf"))),
        QStringLiteral("a.pdf"));
    QCOMPARE(pdf.quelle, Quelle::pdfZugferd);
    // An invoice embedded in a PDF also names its attachment after the source label. The XML below
    // has none, so its label stands alone.
    QCOMPARE(pruef_ui::quellzeile(pdf),
             eingang::label(pdf.quelle) + QStringLiteral(" · ") + *pdf.anhangName);
    QCOMPARE(pruef_ui::quellzeile(amber()), eingang::label(Quelle::xmlUbl));
    QVERIFY(pruef_ui::istERechnung(Quelle::pdfZugferd));
    QVERIFY(!pruef_ui::istERechnung(Quelle::pdfOhne));
    QVERIFY(!pruef_ui::istERechnung(Quelle::unbekannt));
}

// The grey line under a finding names its rule once: a reference that already
// carries the code stands alone.
void TestPruefZustand::bezugszeile_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("norm");
    QTest::addColumn<QString>("zeile");
    QTest::newRow("Norm nennt die Regel") << "BR-CO-15"
                                          << "EN 16931 BR-CO-15"
                                          << "EN 16931 BR-CO-15";
    QTest::newRow("Norm ohne Regel") << "BR-CO-15"
                                     << "EN 16931"
                                     << "BR-CO-15 · EN 16931";
    QTest::newRow("Gesetz") << "BT-1"
                            << "§ 14 Abs. 4 UStG"
                            << "BT-1 · § 14 Abs. 4 UStG";
    // "BR-CO-1" is the beginning of "BR-CO-15", so a plain substring search would take the rule as
    // already named and drop the code. The code has to match as a whole.
    QTest::newRow("ähnliche Regel ist eine andere") << "BR-CO-1"
                                                    << "EN 16931 BR-CO-15"
                                                    << "BR-CO-1 · EN 16931 BR-CO-15";
    // An empty norm suppresses the line even though a code is present.
    QTest::newRow("ohne Norm keine Zeile") << "FORMAT"
                                           << ""
                                           << "";
}

void TestPruefZustand::bezugszeile() {
    QFETCH(QString, code);
    QFETCH(QString, norm);
    const pruefkern::Befund b{pruefkern::Sev::fehler, code, QStringLiteral("Text"), norm};
    // QTEST compares with the column of that name, so the expected line needs no QFETCH.
    QTEST(pruef_ui::bezugszeile(b), "zeile");
}

void TestPruefZustand::dateienInReihenfolgeMitFortschritt() {
    // The names are deliberately out of alphabetical order: sorting the paths would put the green
    // file first and fail the checks below.
    const QStringList pfade = {
        testhilfe::speichere(ordner_, QStringLiteral("b.xml"), rotXml()),
        testhilfe::speichere(ordner_, QStringLiteral("a.xml"), gruenXml()),
        testhilfe::speichere(ordner_, QStringLiteral("c.txt"), "Hallo"),
    };
    QList<std::pair<int, int>> meldungen;
    const pruef_ui::Dateipruefung p = pruef_ui::pruefeDateien(pfade, [&](int i, int n) {
        meldungen.append({i, n});
    });
    QVERIFY(!p.fehler);
    QCOMPARE(p.ergebnisse.size(), 3);
    QCOMPARE(p.ergebnisse[0].name, QStringLiteral("b.xml"));
    QCOMPARE(p.ergebnisse[0].ampel, Ampel::rot);
    QCOMPARE(p.ergebnisse[1].ampel, Ampel::gruen);
    QCOMPARE(p.ergebnisse[2].quelle, Quelle::unbekannt);
    // The count starts at 1 and ends at the total, so for three files the last report is 3 of 3.
    // The unknown text file counts like the others.
    QCOMPARE(meldungen, (QList<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    QCOMPARE(pruef_ui::fortschrittText(2, 3), QStringLiteral("2 von 3 geprüft"));
}

void TestPruefZustand::zuGrosseDateiWirdNichtGelesen() {
    const QString pfad = ordner_.filePath(QStringLiteral("riesig.pdf"));
    QFile f(pfad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QVERIFY(f.resize(pruef_ui::maxDateiBytes + 1));  // sparse: costs no disk space
    f.close();
    const pruef_ui::Dateiergebnis d = pruef_ui::pruefeDatei(pfad);
    // A file one byte over the limit is not an error but a result of unknown kind with a single
    // finding. Its empty bytes show that the content was not loaded.
    QVERIFY(d.ergebnis);
    QCOMPARE(d.ergebnis->quelle, Quelle::unbekannt);
    QCOMPARE(d.ergebnis->name, QStringLiteral("riesig.pdf"));
    QVERIFY(d.ergebnis->bytes.isEmpty());
    QCOMPARE(d.ergebnis->befunde.size(), 1);
    QVERIFY2(d.ergebnis->befunde[0].text.contains(QStringLiteral("64,0 MB")),
             qPrintable(d.ergebnis->befunde[0].text));
    // Exactly at the limit is still read.
    QVERIFY(f.open(QIODevice::WriteOnly));
    QVERIFY(f.resize(pruef_ui::maxDateiBytes));
    f.close();
    QCOMPARE(pruef_ui::pruefeDatei(pfad).ergebnis->bytes.size(), pruef_ui::maxDateiBytes);
}

void TestPruefZustand::unlesbareDateiIstEinFehler() {
    const QStringList pfade = {testhilfe::speichere(ordner_, QStringLiteral("ok.xml"), gruenXml()),
                               ordner_.filePath(QStringLiteral("fehlt.xml"))};
    const pruef_ui::Dateipruefung p = pruef_ui::pruefeDateien(pfade);
    QVERIFY(p.fehler);
    QVERIFY(p.fehler->contains(QStringLiteral("fehlt.xml")));
    // A batch is all or nothing: the readable first file yields no result either once a later one
    // fails.
    QVERIFY(p.ergebnisse.isEmpty());
}

void TestPruefZustand::pipeIstEinFehler() {
    // A named pipe picked among the files: refused at once, not waited on.
    const QString pfad = ordner_.filePath(QStringLiteral("rechnung.xml"));
    // Opening a pipe for reading normally blocks until someone opens it for writing, and nobody
    // does so here. The reader has to notice the file type beforehand.
    QCOMPARE(::mkfifo(QFile::encodeName(pfad).constData(), 0600), 0);
    const auto p = testhilfe::liesOhneWarten(pfad, [pfad] { return pruef_ui::pruefeDatei(pfad); });
    // Removed before the checks, since a failing one leaves the function at once and the pipe
    // would stay in the shared folder.
    QFile::remove(pfad);
    QVERIFY2(p.has_value(), "das Lesen wartete auf einen Schreiber");
    QVERIFY(!p->ergebnis);
    QCOMPARE(p->fehler, QStringLiteral("„rechnung.xml\" konnte nicht gelesen werden (keine "
                                       "gewöhnliche Datei)."));
}

void TestPruefZustand::uebergebenerPfad_data() {
    QTest::addColumn<QString>("pfad");
    QTest::addColumn<bool>("gelesen");
    QTest::newRow("Rechnung") << testhilfe::speichere(ordner_, QStringLiteral("r.xml"), gruenXml())
                              << true;
    QTest::newRow("fehlt") << ordner_.filePath(QStringLiteral("nichts.xml")) << false;
    QTest::newRow("Ordner") << ordner_.path() << false;
    QTest::newRow("Gerät") << QStringLiteral("/dev/zero") << false;
    // An empty path must give no result and must not be taken for the current folder.
    QTest::newRow("leer") << QString() << false;
    const QString gross = ordner_.filePath(QStringLiteral("gross.xml"));
    QFile f(gross);
    // Aborts the run if the file cannot be prepared. A missing file would give the expected false
    // as well, so the row would pass without testing the size.
    if (!f.open(QIODevice::WriteOnly) || !f.resize(pruef_ui::maxDateiBytes + 1)) qFatal("resize");
    // Differs from pruefeDatei(), which reports an oversized file as a result with a finding; for
    // a handed-over path there is simply no result.
    QTest::newRow("zu groß") << gross << false;
}

void TestPruefZustand::uebergebenerPfad() {
    QFETCH(QString, pfad);
    QFETCH(bool, gelesen);
    const auto e = pruef_ui::pruefeUebergebenePfad(pfad);
    // The reasons for refusal all end in the same empty optional, so the caller cannot tell a
    // folder from a missing file.
    QCOMPARE(e.has_value(), gelesen);
    if (gelesen) QCOMPARE(e->name, QStringLiteral("r.xml"));
}

void TestPruefZustand::beispiele_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<Quelle>("quelle");
    QTest::addColumn<Ampel>("ampel");
    QTest::addColumn<QStringList>("auffaellig");
    // The index refers to the order of pruef_ui::beispiele(); rearranging the samples there means
    // changing these rows too.
    QTest::newRow("ZUGFeRD-PDF") << 0 << Quelle::pdfZugferd << Ampel::gruen << QStringList();
    QTest::newRow("XRechnung") << 1 << Quelle::xmlUbl << Ampel::gruen << QStringList();
    QTest::newRow("Mit Fehlern") << 2 << Quelle::xmlUbl << Ampel::rot
                                 << QStringList{QStringLiteral("BT-44"), QStringLiteral("BR-CO-15"),
                                                QStringLiteral("BR-CO-16")};
}

void TestPruefZustand::beispiele() {
    QFETCH(int, index);
    QFETCH(Quelle, quelle);
    QFETCH(Ampel, ampel);
    QFETCH(QStringList, auffaellig);
    const pruef_ui::Beispiel& b = pruef_ui::beispiele()[index];
    const std::optional<QByteArray> bytes = schriften::ausApp(b.asset);
    // Fails with the asset's name if the sample was not built into the program.
    QVERIFY2(bytes, qPrintable(b.asset));
    const Eingangsergebnis e = eingang::liesEingang(*bytes, b.label);
    QCOMPARE(e.quelle, quelle);
    QCOMPARE(e.ampel, ampel);
    QStringList codes;
    for (const auto& befund : e.befunde)
        if (pruefkern::istAuffaellig(befund)) codes << befund.code;
    // Codes are compared as a list, so an additional finding or a different order fails too. This
    // is stricter than the page test, which looks for two of the codes.
    QCOMPARE(codes, auffaellig);
}

KONTIVO_TEST_MAIN(TestPruefZustand)
#include "test_pruef_zustand.moc"
