// The window-free work of the export flows on a real archive in a temporary data
// folder: the DATEV settings in the preferences store, both packages built from the
// archive's records, the notices, and writing the ZIPs into a new temporary folder.
#include <QDir>
#include <QFile>
#include <QMutex>
#include <atomic>

#include "app/erstellen/export/export_arbeit.h"
#include "beispiele.h"
#include "domain/beleg/zugferd.h"
#include "domain/export/pruefer_export.h"
#include "hilfe/umgebung.h"
#include "testhilfe.h"
#include "zipbau.h"

using datev_export::DatevEinstellungen;
using datev_export::Kontenrahmen;

namespace {

// Turns a ZIP into a map from entry name to content. QMap sorts by key, so keys() gives a fixed
// order whatever the order in the package, and the tests can compare whole lists. Two entries of
// one name would leave just the later one. An unreadable ZIP aborts the run through qFatal, since
// a helper that returns a value cannot use the QVERIFY macros.
QMap<QString, QByteArray> entpacke(const QByteArray& zip) {
    const auto eintraege = zipbau::lies(zip);
    if (!eintraege) qFatal("ZIP cannot be read");
    QMap<QString, QByteArray> m;
    for (const auto& [name, inhalt] : *eintraege) m.insert(name, inhalt);
    return m;
}

// An archive in the data folder with invoices of the given dates (one line each).
std::shared_ptr<ablage::Ablage> archivMit(
    const testhilfe::Testumgebung& welt, const QList<QDate>& daten,
    const QString& waehrungDerLetzten = QStringLiteral("EUR")) {
    auto o = ablage::Ablage::oeffnen(welt.datenordner() + QStringLiteral("/ausgang"));
    if (!o.ok()) qFatal("archive does not open");
    // Invoices are issued in list order, and the numbers count per year of the date: 2024-05-01,
    // 2026-01-02, 2024-12-31 become RE-2024-0001, RE-2026-0001 and RE-2024-0002. An empty list
    // gives an archive without invoices.
    for (qsizetype i = 0; i < daten.size(); ++i) {
        // The fourth value grows with the index, 10000, 10100, 10200, so that the invoices of one
        // archive differ in more than number and date.
        modell::Rechnung r = beispiel::entwurf(
            {modell::Position{QStringLiteral("Beratung"), 1000, QStringLiteral("HUR"),
                              10000 + 100 * i, 1900, QStringLiteral("S")}},
            daten[i]);
        // The currency goes to the last entry of the list, which need not be the latest date. It
        // has to be set before issuing, because the archive stores the invoice as it is then.
        if (i == daten.size() - 1) r.waehrung = waehrungDerLetzten;
        if (!o.geoeffnet->ausstellenUndAblegen(r).ok()) qFatal("issuing failed");
    }
    // The shared pointer keeps the archive open after the result object is gone. Its files lie in
    // the data folder of welt, so the caller keeps welt alive as long as the archive.
    return o.geoeffnet;
}

}  // namespace

// Qt Test runs the private slots in the order declared and calls a slot ending in _data first to
// fill the rows for its namesake. Each test sets up its own Testumgebung, so no archive, setting
// or temporary file carries over to the next one.
class TestExportArbeit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void einstellungenLaden_data();
    void einstellungenLaden();
    void einstellungenSpeichern();
    void jahreNeuesteZuerst();
    void schlichteDateinamen_data();
    void schlichteDateinamen();
    void datevAusDemArchiv();
    void datevOhneNummernNenntDenOffenenPunkt();
    void datevMitUnwiederherstellbarerRechnung();
    void prueferNurDasGewaehlteJahr();
    void prueferMeldetAbweichungen();
    void prueferUnschlichterNameFehlt();
    void paketeImDesignDerAusstellung();
    void schreibenInNeuenOrdner();
    void schreibenScheitertOhneReste();
};

// Rows for reading the stored settings. Those from "nichts" to "wahrheitswert" expect the full
// defaults, that is an empty number, skr03 and 10000; the later ones keep what can be read.
void TestExportArbeit::einstellungenLaden_data() {
    QTest::addColumn<QVariant>("gespeichert");  // invalid: no value
    QTest::addColumn<QString>("berater");
    QTest::addColumn<int>("rahmen");
    QTest::addColumn<qint64>("basis");

    QTest::newRow("nichts") << QVariant() << QString() << int(Kontenrahmen::skr03) << qint64(10000);
    // Differs from the row above: a QVariant holding an empty QString is still valid, so the test
    // stores an empty text instead of leaving the key unset.
    QTest::newRow("leer") << QVariant(QString()) << QString() << int(Kontenrahmen::skr03)
                          << qint64(10000);
    QTest::newRow("kein json") << QVariant(QStringLiteral("berater=1")) << QString()
                               << int(Kontenrahmen::skr03) << qint64(10000);
    QTest::newRow("kein objekt") << QVariant(QStringLiteral("[1,2]")) << QString()
                                 << int(Kontenrahmen::skr03) << qint64(10000);
    // One value of the wrong type discards the whole object: debitorBasis is a string here, and
    // the well-formed beraternummer "1" is expected to be gone as well.
    QTest::newRow("falscher typ") << QVariant(QStringLiteral(
                                         "{\"beraternummer\":\"1\",\"debitorBasis\":\"20000\"}"))
                                  << QString() << int(Kontenrahmen::skr03) << qint64(10000);
    QTest::newRow("wahrheitswert")
        << QVariant(true) << QString() << int(Kontenrahmen::skr03) << qint64(10000);
    // A missing key is not an error, unlike a wrong type: the number 29098 is kept and the absent
    // fields take their defaults.
    QTest::newRow("fehlende schluessel")
        << QVariant(QStringLiteral("{\"beraternummer\":\"29098\"}")) << QStringLiteral("29098")
        << int(Kontenrahmen::skr03) << qint64(10000);
    // An unknown frame name falls back to skr03 by itself; the number 7 beside it survives.
    QTest::newRow("unbekannter rahmen")
        << QVariant(QStringLiteral("{\"beraternummer\":\"7\",\"rahmen\":\"skr99\"}"))
        << QStringLiteral("7") << int(Kontenrahmen::skr03) << qint64(10000);
    QTest::newRow("vollstaendig")
        << QVariant(QStringLiteral("{\"beraternummer\":\"29098\",\"mandantennummer\":\"55003\","
                                   "\"wirtschaftsjahrBeginn\":\"20250701\",\"rahmen\":\"skr04\","
                                   "\"debitorBasis\":20000}"))
        << QStringLiteral("29098") << int(Kontenrahmen::skr04) << qint64(20000);
}

void TestExportArbeit::einstellungenLaden() {
    QFETCH(QVariant, gespeichert);
    QFETCH(QString, berater);
    QFETCH(int, rahmen);
    QFETCH(qint64, basis);
    testhilfe::Testumgebung welt;
    // The type is asked first because a boolean variant is valid too and would otherwise be stored
    // as the text "true". An invalid variant matches neither branch, so the key stays unset.
    if (gespeichert.typeId() == QMetaType::Bool)
        welt.einstellungen->setzeWahrheit(QStringLiteral("datev_einstellungen"), true);
    else if (gespeichert.isValid())
        welt.einstellungen->setzeText(QStringLiteral("datev_einstellungen"),
                                      gespeichert.toString());
    // The loader takes no argument and finds the store that welt has set up, so welt must exist
    // before this call and outlive it.
    const DatevEinstellungen e = erstellen_ui::ladeDatevEinstellungen();
    QCOMPARE(e.beraternummer, berater);
    QCOMPARE(int(e.rahmen), rahmen);
    QCOMPARE(e.debitorBasis, basis);
}

void TestExportArbeit::einstellungenSpeichern() {
    testhilfe::Testumgebung welt;
    DatevEinstellungen e;
    e.beraternummer = QStringLiteral("29098");
    e.mandantennummer = QStringLiteral("55003");
    e.rahmen = Kontenrahmen::skr04;
    erstellen_ui::speichereDatevEinstellungen(e);
    // Compares the exact stored text, which fixes the key order as well. The unset start of the
    // year is written as an empty string, not left out, and debitorBasis as a bare number, since
    // the loader refuses it as a string.
    QCOMPARE(welt.einstellungen->text(QStringLiteral("datev_einstellungen")),
             QStringLiteral("{\"beraternummer\":\"29098\",\"mandantennummer\":\"55003\","
                            "\"wirtschaftsjahrBeginn\":\"\",\"rahmen\":\"skr04\","
                            "\"debitorBasis\":10000}"));
    // Reading back must give an equal struct, which also covers the fields that the table test
    // above does not compare.
    QCOMPARE(erstellen_ui::ladeDatevEinstellungen(), e);

    // A store that cannot write through says so; the caller must not believe it stored.
    welt.einstellungen->stoerung = QStringLiteral("Datenträger voll");
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, erstellen_ui::speichereDatevEinstellungen(e));
}

void TestExportArbeit::jahreNeuesteZuerst() {
    testhilfe::Testumgebung welt;
    // Four records in mixed order with both years twice: the result names each year once, newest
    // first. No records give an empty list.
    const auto archiv = archivMit(
        welt, {QDate(2024, 5, 1), QDate(2026, 1, 2), QDate(2024, 12, 31), QDate(2026, 3, 1)});
    QCOMPARE(erstellen_ui::prueferJahre(archiv->rechnungen()), (QList<int>{2026, 2024}));
    QCOMPARE(erstellen_ui::prueferJahre({}), QList<int>());
    QCOMPARE(erstellen_ui::prueferFirma(QString()), QStringLiteral("Mein Betrieb"));
    // A name of blanks counts as no name, so the fallback appears here as it does for an empty
    // string.
    QCOMPARE(erstellen_ui::prueferFirma(QStringLiteral("  ")), QStringLiteral("Mein Betrieb"));
    QCOMPARE(erstellen_ui::prueferFirma(QStringLiteral("Muster GmbH")),
             QStringLiteral("Muster GmbH"));
}

void TestExportArbeit::schlichteDateinamen_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("schlicht");
    QTest::newRow("nummer") << QStringLiteral("RE-2026-0001.xml") << true;
    QTest::newRow("eltern") << QStringLiteral("../x.xml") << false;
    QTest::newRow("ordner") << QStringLiteral("a/x.xml") << false;
    // The C++ literal is a, one backslash, x.xml. The backslash is refused even where the system
    // does not treat it as a separator, so the answer does not depend on the platform.
    QTest::newRow("rueckstrich") << QStringLiteral("a\\x.xml") << false;
    QTest::newRow("absolut") << QStringLiteral("/etc/passwd") << false;
    // The two dot names contain no separator, so a search for slashes alone would let them
    // through.
    QTest::newRow("zwei punkte") << QStringLiteral("..") << false;
    QTest::newRow("punkt") << QStringLiteral(".") << false;
    QTest::newRow("leer") << QString() << false;
}

void TestExportArbeit::schlichteDateinamen() {
    QFETCH(QString, name);
    QFETCH(bool, schlicht);
    QCOMPARE(erstellen_ui::schlichterDateiname(name), schlicht);
}

void TestExportArbeit::datevAusDemArchiv() {
    testhilfe::Testumgebung welt;
    const auto archiv = archivMit(welt, {QDate(2025, 11, 3), QDate(2026, 2, 1), QDate(2026, 3, 2)});
    DatevEinstellungen e;
    e.beraternummer = QStringLiteral("29098");
    e.mandantennummer = QStringLiteral("55003");
    // The progress callback may be called from worker threads. The lock keeps two appends to the
    // list from colliding.
    QMutex sperre;
    QList<std::pair<int, int>> gemeldet;
    // The build time is passed in, not read from the clock: 15 March 2026 gives both the package
    // name DATEV_2026-03.zip and the label in the CSV, although the first invoice dates from 2025.
    const auto ergebnis = erstellen_ui::baueDatevExport(
        archiv->rechnungen(), std::nullopt, belegdesign::standardDesign, e,
        QDateTime(QDate(2026, 3, 15), QTime(10, 0)), [&](int i, int n) {
            QMutexLocker halt(&sperre);
            gemeldet << std::pair{i, n};
        });
    QVERIFY2(!ergebnis.fehler, qPrintable(ergebnis.fehler.value_or(QString())));
    QCOMPARE(ergebnis.dateien.size(), 1);
    QCOMPARE(ergebnis.dateien.first().name, QStringLiteral("DATEV_2026-03.zip"));
    QCOMPARE(ergebnis.rechnungen, 3);
    QCOMPARE(ergebnis.buchungszeilen, 3);
    // Both numbers are set, so the notice ends after the counts; the test without numbers below
    // shows the longer form.
    QCOMPARE(erstellen_ui::datevMeldung(ergebnis),
             QStringLiteral("3 Rechnungen, 3 Buchungszeilen"));
    // Every invoice was counted once, ending at all of them.
    QCOMPARE(gemeldet.size(), 4);
    // Three invoices give four reports, from 0 of 3 to 3 of 3. The test looks for the first and
    // last by value, not by position, so it does not depend on the order of arrival.
    QVERIFY(gemeldet.contains(std::pair{0, 3}));
    QVERIFY(gemeldet.contains(std::pair{3, 3}));

    // Two years give two batches; the label names the month of building.
    const auto dateien = entpacke(ergebnis.dateien.first().zip);
    QVERIFY(dateien.contains(QStringLiteral("EXTF_Buchungsstapel_2025.csv")));
    QVERIFY(dateien.contains(QStringLiteral("EXTF_Buchungsstapel_2026.csv")));
    // The label is looked for in the first line of the CSV alone. It writes the month without a
    // leading zero, 3/2026, while the package name has 2026-03.
    QVERIFY(dateien.value(QStringLiteral("EXTF_Buchungsstapel_2026.csv"))
                .split('\n')
                .first()
                .contains("\"Kontivo 3/2026\""));
    // The package holds what document.xml lists, and no archived XML.
    const auto innen = entpacke(dateien.value(QStringLiteral("Belegtransfer.zip")));
    // Comparing the full key list also proves that nothing else is inside. The order is that of
    // the map, by character code, so the capital R comes before the lowercase d of document.xml.
    QCOMPARE(innen.keys(),
             (QStringList{QStringLiteral("RE-2025-0001.pdf"), QStringLiteral("RE-2026-0001.pdf"),
                          QStringLiteral("RE-2026-0002.pdf"), QStringLiteral("document.xml")}));
    QVERIFY(innen.value(QStringLiteral("RE-2026-0001.pdf")).startsWith("%PDF-"));
}

void TestExportArbeit::datevOhneNummernNenntDenOffenenPunkt() {
    testhilfe::Testumgebung welt;
    const auto archiv = archivMit(welt, {QDate(2026, 3, 2)});
    // Missing numbers do not stop the export: it is built all the same, and the gap shows up as a
    // hint behind the counts.
    const auto ergebnis = erstellen_ui::baueDatevExport(archiv->rechnungen(), std::nullopt,
                                                        belegdesign::standardDesign,
                                                        DatevEinstellungen{}, welt.uhr->jetzt());
    QCOMPARE(erstellen_ui::datevMeldung(ergebnis),
             QStringLiteral("1 Rechnungen, 1 Buchungszeilen — Berater- und Mandantennummer "
                            "fehlen — die Kanzlei muss sie beim Import ergänzen."));

    // Split packages are counted in the notice.
    erstellen_ui::DatevExport zwei = ergebnis;
    // Appends the same package a second time, as only the number of files matters to the notice.
    // With the hints cleared, the ending "in 2 Paketen" stands alone; a single package gets no
    // such ending.
    zwei.dateien << zwei.dateien.first();
    zwei.hinweise.clear();
    QCOMPARE(erstellen_ui::datevMeldung(zwei),
             QStringLiteral("1 Rechnungen, 1 Buchungszeilen in 2 Paketen"));
}

void TestExportArbeit::datevMitUnwiederherstellbarerRechnung() {
    testhilfe::Testumgebung welt;
    const auto archiv = archivMit(welt, {QDate(2026, 3, 2), QDate(2026, 3, 3)});
    // Works on a copy of the records, so the archive itself stays intact while the second one
    // loses both its bauplan and its bauplanStelle. Index 1 is RE-2026-0002, the number the error
    // has to name.
    QList<ablage::AbgelegteRechnung> eintraege = archiv->rechnungen();
    eintraege[1].bauplan = ablage::Bauplan::object();
    eintraege[1].bauplanStelle.reset();
    const auto ergebnis =
        erstellen_ui::baueDatevExport(eintraege, std::nullopt, belegdesign::standardDesign,
                                      DatevEinstellungen{}, welt.uhr->jetzt());
    QVERIFY(ergebnis.fehler);
    QVERIFY2(ergebnis.fehler->startsWith(
                 QStringLiteral("Rechnung RE-2026-0002 lässt sich nicht wiederherstellen")),
             qPrintable(*ergebnis.fehler));
    // One invoice that cannot be restored fails the export as a whole. The intact first one must
    // not go out in a partial package.
    QVERIFY(ergebnis.dateien.isEmpty());
}

void TestExportArbeit::prueferNurDasGewaehlteJahr() {
    testhilfe::Testumgebung welt;
    // The 2026 invoice stands between the two of 2024, so the year filter has to skip a record in
    // the middle. The dollars belong to the last of the list, RE-2024-0002.
    const auto archiv = archivMit(welt, {QDate(2024, 5, 1), QDate(2026, 1, 2), QDate(2024, 12, 31)},
                                  QStringLiteral("USD"));
    const auto ergebnis = erstellen_ui::bauePrueferExport(
        archiv->rechnungen(), archiv->belegOrdner(), 2024, erstellen_ui::prueferFirma(QString()),
        std::nullopt, belegdesign::standardDesign);
    QVERIFY2(!ergebnis.fehler, qPrintable(ergebnis.fehler.value_or(QString())));
    QCOMPARE(ergebnis.datei.name, QStringLiteral("Pruefer-Export_2024.zip"));
    // Both counts cover the chosen year alone: three invoices are archived, two are reported.
    QCOMPARE(erstellen_ui::prueferMeldung(ergebnis),
             QStringLiteral("2 Belege, 2 Prüfsummen bestätigt"));
    const auto dateien = entpacke(ergebnis.datei.zip);
    QStringList originale;
    for (const QString& n : dateien.keys())
        if (n.startsWith(QStringLiteral("originale/"))) originale << n;
    QCOMPARE(originale, (QStringList{QStringLiteral("originale/RE-2024-0001.xml"),
                                     QStringLiteral("originale/RE-2024-0002.xml")}));
    // The archived XML byte for byte, a rendered PDF beside it.
    QCOMPARE(dateien.value(QStringLiteral("originale/RE-2024-0002.xml")),
             testhilfe::lies(archiv->belegOrdner() + QStringLiteral("/RE-2024-0002.xml")));
    QVERIFY(dateien.value(QStringLiteral("sichtbelege/RE-2024-0001.pdf")).startsWith("%PDF-"));
    QVERIFY(QString::fromUtf8(dateien.value(QStringLiteral("LIESMICH.txt")))
                .contains(QStringLiteral("Unternehmen : Mein Betrieb\n")));
    // Each document in its own currency: the last one was billed in dollars.
    const QStringList index = QString::fromUtf8(dateien.value(QStringLiteral("index.csv")).mid(3))
                                  .split(QStringLiteral("\r\n"));
    QCOMPARE(index.value(1).split(QLatin1Char(';')).value(8), QStringLiteral("EUR"));
    QCOMPARE(index.value(2).split(QLatin1Char(';')).value(8), QStringLiteral("USD"));
}

void TestExportArbeit::prueferMeldetAbweichungen() {
    testhilfe::Testumgebung welt;
    QList<QDate> daten;
    for (int i = 0; i < 10; ++i) daten << QDate(2026, 2, 1 + i);
    const auto archiv = archivMit(welt, daten);
    QFile xml(archiv->belegOrdner() + QStringLiteral("/RE-2026-0004.xml"));
    // Appending leaves the file present and readable but changes its checksum, which makes it a
    // deviation and not a missing original. It is closed before the export so that the added bytes
    // are on disk when the file is read.
    QVERIFY(xml.open(QIODevice::Append));
    xml.write("<!-- geändert -->");
    xml.close();
    const auto ergebnis = erstellen_ui::bauePrueferExport(
        archiv->rechnungen(), archiv->belegOrdner(), 2026, QStringLiteral("Muster GmbH"),
        std::nullopt, belegdesign::standardDesign);
    // Ten documents, one altered: 9 confirmed and 1 deviating. The deviation is reported in the
    // notice.
    QCOMPARE(erstellen_ui::prueferMeldung(ergebnis),
             QStringLiteral("10 Belege, 9 Prüfsummen bestätigt — 1 Abweichung(en)!"));

    // A record without a stored checksum is a document, neither confirmed nor deviating.
    QList<ablage::AbgelegteRechnung> eintraege = archiv->rechnungen();
    // Empties the checksum of an intact record in a copy of the list. RE-2026-0004 still deviates,
    // so the ten split into 8 confirmed, 1 deviating and 1 that appears in neither count.
    eintraege[0].sha256.clear();
    QCOMPARE(erstellen_ui::prueferMeldung(erstellen_ui::bauePrueferExport(
                 eintraege, archiv->belegOrdner(), 2026, QStringLiteral("M"), std::nullopt,
                 belegdesign::standardDesign)),
             QStringLiteral("10 Belege, 8 Prüfsummen bestätigt — 1 Abweichung(en)!"));
}

void TestExportArbeit::prueferUnschlichterNameFehlt() {
    testhilfe::Testumgebung welt;
    const auto archiv = archivMit(welt, {QDate(2026, 2, 1), QDate(2026, 2, 2)});
    // The file the name points at exists, next to the folder of invoices.
    QFile draussen(archiv->belegOrdner() + QStringLiteral("/../x.xml"));
    QVERIFY(draussen.open(QIODevice::WriteOnly));
    draussen.write("<fremd/>");
    draussen.close();
    QList<ablage::AbgelegteRechnung> eintraege = archiv->rechnungen();
    eintraege[1].datei = QStringLiteral("../x.xml");
    const auto ergebnis =
        erstellen_ui::bauePrueferExport(eintraege, archiv->belegOrdner(), 2026, QStringLiteral("M"),
                                        std::nullopt, belegdesign::standardDesign);
    QCOMPARE(ergebnis.fehler, QStringLiteral("Die Originaldatei der Rechnung RE-2026-0002 fehlt."));
    QVERIFY(ergebnis.datei.zip.isEmpty());

    // A plain name whose file is gone is missing the same way.
    QVERIFY(QFile::remove(archiv->belegOrdner() + QStringLiteral("/RE-2026-0001.xml")));
    // Asks the archive for its records again, so the altered name from the copy plays no part, and
    // the error now names the first invoice.
    QCOMPARE(erstellen_ui::bauePrueferExport(archiv->rechnungen(), archiv->belegOrdner(), 2026,
                                             QStringLiteral("M"), std::nullopt,
                                             belegdesign::standardDesign)
                 .fehler,
             QStringLiteral("Die Originaldatei der Rechnung RE-2026-0001 fehlt."));
}

// The PDFs of both packages read as the PDF made at issuing, in the design then in
// effect, not in the one chosen since.
void TestExportArbeit::paketeImDesignDerAusstellung() {
    testhilfe::Testumgebung welt;
    belegdesign::Belegdesign damals;
    damals.schrift = belegdesign::Belegschrift::serife;
    damals.fusstext = QStringLiteral("Musterbank Köln\nAmtsgericht Köln HRB 12345");
    belegdesign::Belegdesign heute;
    heute.fusstext = QStringLiteral("Neue Bank Bonn");

    auto o = ablage::Ablage::oeffnen(welt.datenordner() + QStringLiteral("/ausgang"));
    QVERIFY2(o.ok(), qPrintable(o.fehler));
    // The design has to be set before issuing, since the exports are expected to find the one in
    // effect at that moment. The design heute is later handed to them only as an argument.
    o.geoeffnet->setzeBelegdesign(damals.toJson());
    modell::Rechnung r =
        beispiel::entwurf({modell::Position{QStringLiteral("Beratung"), 1000, QStringLiteral("HUR"),
                                            10000, 1900, QStringLiteral("S")}},
                          QDate(2026, 2, 2));
    QVERIFY(o.geoeffnet->ausstellenUndAblegen(r).ok());
    // The reference PDF is built after issuing, from the invoice with its final number, and with
    // the old design given directly. The packages are measured against its text.
    const zugferd::PdfErgebnis erstes =
        zugferd::baueSichtPdf(r, std::nullopt, std::nullopt, damals);
    QVERIFY2(erstes.ok(), qPrintable(erstes.fehler));
    const QString original = testhilfe::seitentext(erstes.pdf);
    // Makes sure the old footer can be read from the reference at all. Without this, equal texts
    // would prove nothing about the design.
    QVERIFY2(original.contains(QStringLiteral("Amtsgericht Köln HRB 12345")), qPrintable(original));
    const QString pdfName = *r.nummer + QStringLiteral(".pdf");

    const auto datev = erstellen_ui::baueDatevExport(o.geoeffnet->rechnungen(), std::nullopt, heute,
                                                     DatevEinstellungen{}, welt.uhr->jetzt());
    QVERIFY2(!datev.fehler, qPrintable(datev.fehler.value_or(QString())));
    const auto belege =
        entpacke(entpacke(datev.dateien.first().zip).value(QStringLiteral("Belegtransfer.zip")));
    // Compares the page text, not the PDF bytes. If the design heute were used, the footer would
    // read "Neue Bank Bonn" and the texts would differ.
    QCOMPARE(testhilfe::seitentext(belege.value(pdfName)), original);

    const auto pruefer =
        erstellen_ui::bauePrueferExport(o.geoeffnet->rechnungen(), o.geoeffnet->belegOrdner(), 2026,
                                        QStringLiteral("M"), std::nullopt, heute);
    QVERIFY2(!pruefer.fehler, qPrintable(pruefer.fehler.value_or(QString())));
    QCOMPARE(testhilfe::seitentext(
                 entpacke(pruefer.datei.zip).value(QStringLiteral("sichtbelege/") + pdfName)),
             original);
}

void TestExportArbeit::schreibenInNeuenOrdner() {
    testhilfe::Testumgebung welt;
    const auto g =
        erstellen_ui::schreibeExport(QStringLiteral("kontivo_datev_"),
                                     {{QStringLiteral("DATEV_2026-03_1.zip"), QByteArray("eins")},
                                      {QStringLiteral("DATEV_2026-03_2.zip"), QByteArray("zwei")}});
    QVERIFY(!g.fehler);
    QCOMPARE(g.pfade.size(), 2);
    const QFileInfo ordner(QFileInfo(g.pfade.first()).absolutePath());
    // The new folder lies directly in the temporary folder of the test environment, with the given
    // prefix at the start of its name.
    QCOMPARE(ordner.absolutePath(), QFileInfo(welt.tempordner()).absoluteFilePath());
    QVERIFY(ordner.fileName().startsWith(QStringLiteral("kontivo_datev_")));
    // The mask keeps just the listed rights, and the comparison with an empty set demands that
    // none of them is granted. The packages hold invoices, which other users of the machine should
    // not be able to read.
    QCOMPARE(ordner.permissions() &
                 (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
             QFileDevice::Permissions());
    QCOMPARE(testhilfe::lies(g.pfade[1]), QByteArray("zwei"));
    QCOMPARE(QFileInfo(g.pfade[0]).fileName(), QStringLiteral("DATEV_2026-03_1.zip"));

    // A second export gets a folder of its own.
    const auto nochmal = erstellen_ui::schreibeExport(
        QStringLiteral("kontivo_datev_"), {{QStringLiteral("DATEV_2026-03_1.zip"), "drei"}});
    QVERIFY(!nochmal.fehler);
    // Prefix and file name are the same as in the first export, so only a separate folder keeps
    // "eins" from being overwritten by "drei".
    QVERIFY(QFileInfo(nochmal.pfade.first()).absolutePath() != ordner.absoluteFilePath());
    QCOMPARE(testhilfe::lies(g.pfade[0]), QByteArray("eins"));
}

void TestExportArbeit::schreibenScheitertOhneReste() {
    testhilfe::Testumgebung welt;
    // The second name names a folder that does not exist: nothing of the export stays.
    const auto g = erstellen_ui::schreibeExport(
        QStringLiteral("kontivo_pruefer_"),
        {{QStringLiteral("a.zip"), "a"}, {QStringLiteral("fehlt/b.zip"), "b"}});
    QVERIFY(g.fehler);
    QVERIFY(g.pfade.isEmpty());
    // AllEntries lists files and folders alike, so an empty folder left behind would also fail the
    // test. The entries "." and ".." exist in any folder and are left out.
    QCOMPARE(QDir(welt.tempordner()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
}

// The class uses Q_OBJECT inside a .cpp file, so its generated meta-object code must be included
// here, after the class. Without that include the test program would not link.
KONTIVO_TEST_MAIN(TestExportArbeit)
#include "test_export_arbeit.moc"
