// The auditor package, unpacked from the real ZIP: every manifest line checked
// against the unpacked bytes, the index pinned byte for byte, the long texts
// against their golden form, and the checksum accounting on invoices issued
// into a real archive whose files were then changed.
#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include "beispiele.h"
#include "domain/ablage/ablage.h"
#include "domain/export/pruefer_export.h"
#include "plattform/uhr.h"
#include "testhilfe.h"
#include "zipbau.h"

using pruefer_export::Belegeintrag;

namespace {

// The build time handed to the exporter through the fixed clock. Day, month, hour and minute each
// have one digit, so the expected "03.02.2027 09:05" also shows the zero padding. The seconds, 7,
// appear in none of the golden texts. The moment lies after the exported year 2026.
const QDateTime kGebaut(QDate(2027, 2, 3), QTime(9, 5, 7));

// Builds a document that a test then varies. Neither sichtbeleg nor sha256 is set, so a test that
// wants a PDF entry or a checksum comparison has to fill them in itself. Documents built with the
// default xml share one SHA-256.
Belegeintrag beleg(const QString& nummer, QDate datum,
                   const QByteArray& xml = QByteArray("<Invoice/>")) {
    Belegeintrag b;
    b.nummer = nummer;
    b.datum = datum;
    b.partner = QStringLiteral("Kunde AG");
    // Amounts are whole hundredths: 10000 + 1900 = 11900 comes out in the index as 100.00, 19.00
    // and 119.00.
    b.netto = 10000;
    b.ust = 1900;
    b.brutto = 11900;
    b.waehrung = QStringLiteral("EUR");
    b.richtung = QStringLiteral("Ausgang");
    b.typ = QStringLiteral("380");
    b.original = xml;
    return b;
}

// Gives 64 lowercase hex digits. The manifest and the index are compared with this as text, so the
// letter case matters.
QString sha(const QByteArray& b) {
    return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex());
}

// Keeps the entries in the order they have in the ZIP, which the tests on entry order rely on. An
// unreadable ZIP ends the whole test program through qFatal, because QVERIFY leaves with a plain
// return and cannot be used in a function that returns a value.
QList<std::pair<QString, QByteArray>> entpacke(const QByteArray& zip) {
    const auto e = zipbau::lies(zip);
    if (!e) qFatal("ZIP cannot be read");
    return *e;
}

// For access by name. The map sorts by name, so the ZIP order is lost, and if a name occurred
// twice the later entry would replace the earlier one. Tests on order or on colliding names
// therefore go through entpacke.
QMap<QString, QByteArray> alsMap(const QByteArray& zip) {
    QMap<QString, QByteArray> m;
    for (const auto& [n, b] : entpacke(zip)) m.insert(n, b);
    return m;
}

// Every line below the hyphens names a file of the ZIP with its SHA-256.
void pruefeManifest(const QByteArray& zip, int erwarteteZeilen) {
    // A failed check returns from this helper but not from the test that called it. The tests call
    // it as their last step, so nothing runs on after a failure here.
    const auto dateien = alsMap(zip);
    const QStringList zeilen =
        QString::fromUtf8(dateien.value(QStringLiteral("MANIFEST.txt"))).split(QLatin1Char('\n'));
    // The text ends with a line feed, so split leaves an empty last element. A missing
    // MANIFEST.txt would also pass this line, as value() then gives empty bytes, but it fails at
    // the separator check, where indexOf returns -1.
    QCOMPARE(zeilen.last(), QString());
    // Matches a whole line of exactly 72 hyphens. Three header lines hold the indexes 0 to 2, so
    // the separator has to be at 3.
    const qsizetype trenner = zeilen.indexOf(QString(72, QLatin1Char('-')));
    QCOMPARE(trenner, 3);
    QStringList genannt;
    // Stops one short of the end to leave out the empty element behind the final line feed.
    for (qsizetype i = trenner + 1; i < zeilen.size() - 1; ++i) {
        // A line is 64 hex digits, two spaces, then the name. The first double space must
        // therefore be at 64 and the name starts at 66. This is the layout that shasum -c reads.
        const qsizetype stelle = zeilen[i].indexOf(QStringLiteral("  "));
        QCOMPARE(stelle, 64);
        const QString name = zeilen[i].mid(66);
        // Checked before the hash, since value() gives empty bytes for an unknown name and the
        // failure would then look like a wrong checksum.
        QVERIFY2(dateien.contains(name), qPrintable(name));
        QCOMPARE(zeilen[i].left(64), sha(dateien.value(name)));
        genannt << name;
    }
    // The loop proves that the named files exist and match; the count guards the other direction,
    // a file that is in the ZIP but not listed. Callers pass the number of ZIP entries less one.
    QCOMPARE(genannt.size(), erwarteteZeilen);
    // The manifest cannot list itself, because writing its own hash into it would change that
    // hash.
    QVERIFY(!genannt.contains(QStringLiteral("MANIFEST.txt")));
    // The read-me is vouched for like every other file, as the last line.
    QCOMPARE(genannt.last(), QStringLiteral("LIESMICH.txt"));
}

}  // namespace

// Each test builds its own package from its own documents, so the tests can run alone or in
// another order. What they share is the process-wide clock, set and reset around each of them.
class TestPrueferExport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs init and cleanup around each test function and each data row, cleanup also
    // after a failure. Without the fixed clock the word-for-word texts would differ from run to
    // run.
    void init() { plattform::setzeUhr(std::make_shared<plattform::FesteUhr>(kGebaut)); }
    void cleanup() { plattform::setzeUhr(nullptr); }

    void csvFelder_data();
    void csvFelder();
    void zeitraumUndReihenfolge();
    void indexByteFuerByte();
    void formelnImIndexBleibenText();
    void pruefsummenEinesEchtenArchivs();
    void leeresPaket();
    void lueckenDesArchivsStehenImLiesmich();
    void verfahrensdokumentationWortgetreu();
    void liesmichWortgetreu();
    void manifestWortgetreu();
    void nummernVerlassenIhrenOrdnerNie();
};

// Columns are the raw value and the field expected for it. A semicolon, a quotation mark, a line
// feed or a carriage return puts the field in quotation marks, and inner quotation marks are
// doubled.
void TestPrueferExport::csvFelder_data() {
    QTest::addColumn<QString>("wert");
    QTest::addColumn<QString>("feld");
    QTest::newRow("schlicht") << "Kunde AG"
                              << "Kunde AG";
    QTest::newRow("Semikolon") << "A;B"
                               << "\"A;B\"";
    QTest::newRow("Anführungszeichen") << "Der \"beste\""
                                       << "\"Der \"\"beste\"\"\"";
    QTest::newRow("Zeilenumbruch") << "A\nB"
                                   << "\"A\nB\"";
    // A carriage return on its own also needs quoting, since the rows end in CR LF and a reader
    // could take it for a row end.
    QTest::newRow("Wagenrücklauf") << "A\rB"
                                   << "\"A\rB\"";
    // An empty value stays empty, without a pair of quotation marks. The index relies on this for
    // documents that cancel nothing, where StornoZu shows as ";;".
    QTest::newRow("leer") << ""
                          << "";
}

void TestPrueferExport::csvFelder() {
    QFETCH(QString, wert);
    QFETCH(QString, feld);
    QCOMPARE(pruefer_export::csvFeld(wert), feld);
    // The same field must come out unchanged inside a row, with ";" between fields and CR LF at
    // the end. For "A;B" the row is "A;B";x in which the quoted semicolon does not separate.
    QCOMPARE(pruefer_export::csvZeile({wert, QStringLiteral("x")}),
             feld + QStringLiteral(";x\r\n"));
}

void TestPrueferExport::zeitraumUndReihenfolge() {
    // The list is deliberately out of order and has one document on each side of both period
    // limits. Both limits belong to the period, so six documents go in and four come out.
    const QList<Belegeintrag> belege{
        beleg(QStringLiteral("RE-2026-9"), QDate(2026, 5, 4)),
        beleg(QStringLiteral("RE-2025-1"), QDate(2025, 12, 31)),  // the day before the first
        beleg(QStringLiteral("RE-2026-10"), QDate(2026, 5, 4)),
        beleg(QStringLiteral("RE-2026-1"), QDate(2026, 1, 1)),     // the first day
        beleg(QStringLiteral("RE-2026-99"), QDate(2026, 12, 31)),  // the last day
        beleg(QStringLiteral("RE-2027-1"), QDate(2027, 1, 1)),     // the day after the last
    };
    const auto e = pruefer_export::erzeugePrueferExport(belege, QStringLiteral("Firma"),
                                                        QDate(2026, 1, 1), QDate(2026, 12, 31));
    // Counts the documents inside the period, not the six handed in.
    QCOMPARE(e.belege, 4);
    QStringList namen;
    for (const auto& [n, b] : entpacke(e.zip)) namen << n;
    // Same day: by number as text, so RE-2026-10 comes before RE-2026-9.
    QCOMPARE(
        namen,
        (QStringList{
            QStringLiteral("originale/RE-2026-1.xml"), QStringLiteral("originale/RE-2026-10.xml"),
            QStringLiteral("originale/RE-2026-9.xml"), QStringLiteral("originale/RE-2026-99.xml"),
            QStringLiteral("index.csv"), QStringLiteral("Verfahrensdokumentation.md"),
            QStringLiteral("MANIFEST.txt"), QStringLiteral("LIESMICH.txt")}));
    // Four originals, the index, the process documentation and the read-me make 7. The read-me
    // comes after the manifest in the ZIP yet is hashed in it, so its text has to be final before
    // the manifest is written.
    pruefeManifest(e.zip, 7);
}

// The three documents are handed over in reverse, so the expected rows also show that the exporter
// sorts them itself.
void TestPrueferExport::indexByteFuerByte() {
    Belegeintrag a = beleg(QStringLiteral("RE-2026-0001"), QDate(2026, 3, 4));
    // Quotation mark, semicolon and line feed in one field. The line feed stays bare inside the
    // quoted field while the rows end in CR LF, so splitting the index at plain line feeds would
    // tear this row apart.
    a.partner = QStringLiteral("Der \"beste\"; Kunde\nZweigstelle");
    // The PDF gets its own ZIP entry and manifest line, but the index row names the XML original
    // and its hash alone.
    a.sichtbeleg = QByteArray("%PDF-1.7 klein");
    Belegeintrag s = beleg(QStringLiteral("RE-2026-0002"), QDate(2026, 3, 5));
    s.typ = QStringLiteral("384");
    s.stornoZu = QStringLiteral("RE-2026-0001");
    // A cancellation carries negative amounts: -2000, -380 and -2380 become -20.00, -3.80 and
    // -23.80. The second one has a single digit before the point, the sign standing directly in
    // front of it.
    s.netto = -2000;
    s.ust = -380;
    s.brutto = -2380;
    s.original = QByteArray("<Storno/>");
    Belegeintrag k = beleg(QStringLiteral("RE-2026-0003"), QDate(2026, 3, 6));
    // An amount below one unit: 5 must become 0.05, with the leading zero and the padded second
    // digit, and 0 must become 0.00.
    k.netto = 5;
    k.ust = 0;
    k.brutto = 5;
    const auto e = pruefer_export::erzeugePrueferExport({k, s, a}, QStringLiteral("Firma"),
                                                        QDate(2026, 1, 1), QDate(2026, 12, 31));
    const auto dateien = alsMap(e.zip);
    // The byte order mark is joined as raw bytes after the text has been turned into UTF-8.
    // AufbewahrenBis is the last day of the eighth year after the document's year: 2026 + 8 gives
    // 2034-12-31 whatever the day of issue. The first and third hash are equal because both
    // documents use the default XML.
    const QByteArray erwartet =
        QByteArray("\xEF\xBB\xBF") +
        QStringLiteral(
            "Rechnungsnummer;Datum;Richtung;Typ;Partner;Netto;USt;Brutto;Waehrung;StornoZu;"
            "AufbewahrenBis;Originaldatei;SHA256\r\n"
            "RE-2026-0001;2026-03-04;Ausgang;380;\"Der \"\"beste\"\"; "
            "Kunde\nZweigstelle\";100.00;19.00;119.00;EUR;;2034-12-31;originale/"
            "RE-2026-0001.xml;%1\r\n"
            "RE-2026-0002;2026-03-05;Ausgang;384;Kunde "
            "AG;-20.00;-3.80;-23.80;EUR;RE-2026-0001;2034-12-31;originale/RE-2026-0002.xml;%2\r\n"
            "RE-2026-0003;2026-03-06;Ausgang;380;Kunde "
            "AG;0.05;0.00;0.05;EUR;;2034-12-31;originale/RE-2026-0003.xml;%3\r\n")
            .arg(sha("<Invoice/>"), sha("<Storno/>"), sha("<Invoice/>"))
            .toUtf8();
    QCOMPARE(dateien.value(QStringLiteral("index.csv")), erwartet);
    QCOMPARE(dateien.value(QStringLiteral("sichtbelege/RE-2026-0001.pdf")),
             QByteArray("%PDF-1.7 klein"));
    // Three originals, one PDF and the three fixed files index, process documentation and read-me
    // make 7.
    pruefeManifest(e.zip, 7);
}

void TestPrueferExport::formelnImIndexBleibenText() {
    // Texts a spreadsheet would evaluate get an apostrophe; amounts stay numbers,
    // a minus sign included.
    Belegeintrag a = beleg(QStringLiteral("+49-1"), QDate(2026, 3, 4));
    // The apostrophe goes in before the quoting. The value holds semicolons and quotation marks,
    // so the field is quoted as well and the apostrophe ends up inside, as "'=HYPERLINK(...)".
    a.partner = QStringLiteral("=HYPERLINK(\"http://x\";\"y\")");
    // This value gets the apostrophe but no quotation marks, as it holds none of the characters
    // that call for quoting.
    a.stornoZu = QStringLiteral("@SUMME(A1)");
    a.netto = -100;
    a.ust = -19;
    a.brutto = -119;
    const auto e = pruefer_export::erzeugePrueferExport({a}, QStringLiteral("Firma"),
                                                        QDate(2026, 1, 1), QDate(2026, 12, 31));
    // Element 0 is the header, so at(1) is the row of the single document. Splitting at CR LF
    // works here because none of its fields contains one.
    const QString index = QString::fromUtf8(alsMap(e.zip).value(QStringLiteral("index.csv")))
                              .split(QStringLiteral("\r\n"))
                              .at(1);
    // Compares the start of the row up to StornoZu; the retention date, file name and hash are
    // pinned by indexByteFuerByte.
    QVERIFY2(index.startsWith(QStringLiteral(
                 "'+49-1;2026-03-04;Ausgang;380;\"'=HYPERLINK(\"\"http://x\"\";\"\"y\"\")\";"
                 "-1.00;-0.19;-1.19;EUR;'@SUMME(A1);")),
             qPrintable(index));
}

void TestPrueferExport::pruefsummenEinesEchtenArchivs() {
    // Four invoices issued into a real archive; the flow's way of turning records
    // into documents, then one file changed and two stored checksums taken away.
    QTemporaryDir dir;
    auto oeffnung = ablage::Ablage::oeffnen(dir.filePath(QStringLiteral("ausgang")));
    QVERIFY2(oeffnung.ok(), qPrintable(oeffnung.fehler));
    auto archiv = oeffnung.geoeffnet;
    const modell::Partei kaeufer = beispiel::kaeufer();
    for (int tag = 1; tag <= 4; ++tag) {
        modell::Rechnung r = beispiel::entwurf(
            {modell::Position{QStringLiteral("Beratung"), 1000, QStringLiteral("HUR"), 10000, 1900,
                              QStringLiteral("S")}},
            QDate(2026, 3, tag), kaeufer);
        QVERIFY(archiv->ausstellenUndAblegen(r).ok());
    }
    QList<Belegeintrag> belege;
    for (const ablage::AbgelegteRechnung& a : archiv->rechnungen()) {
        // The original is read back from disk, so the exporter gets the very bytes the archive
        // stored.
        QFile f(archiv->belegOrdner() + QLatin1Char('/') + a.datei);
        QVERIFY(f.open(QIODevice::ReadOnly));
        Belegeintrag b;
        b.nummer = a.nummer;
        b.datum = a.datum;
        b.partner = a.kunde;
        b.netto = a.netto;
        b.ust = a.ust;
        b.brutto = a.brutto;
        b.waehrung = QStringLiteral("EUR");
        b.richtung = QStringLiteral("Ausgang");
        b.typ = a.typ;
        b.stornoZu = a.referenzAuf;
        b.original = f.readAll();
        // Taken from the archive's record and not computed from the bytes just read. A freshly
        // computed hash would match those bytes by definition, and the comparison would prove
        // nothing.
        b.sha256 = a.sha256;
        belege << b;
    }
    // Guards the accesses to belege[0] to belege[3] below, which would be out of range with fewer
    // records.
    QCOMPARE(belege.size(), 4);
    // Appends to the copy in memory; the file in the archive stays as issued. One added space is
    // enough to change the SHA-256.
    belege[1].original.append(' ');  // changed after issue
    belege[2].sha256.reset();        // no stored checksum
    belege[3].sha256 = QString();    // an empty one counts as none
    const auto e = pruefer_export::erzeugePrueferExport(belege, QStringLiteral("Muster GmbH"),
                                                        QDate(2026, 1, 1), QDate(2026, 12, 31));
    // A differing checksum does not keep a document out of the package: all four are exported.
    QCOMPARE(e.belege, 4);
    // Documents 0 and 1 have a stored checksum and count as checked, whether it matches or not.
    // Documents 2 and 3 have none, so they count neither as checked nor as deviating.
    QCOMPARE(e.geprueft, 2);
    QCOMPARE(e.abweichungen, QStringList{belege[1].nummer});
    const auto dateien = alsMap(e.zip);
    // The archived bytes go in unchanged.
    QCOMPARE(
        dateien.value(QStringLiteral("originale/") + belege[0].nummer + QStringLiteral(".xml")),
        belege[0].original);
    const QString liesmich = QString::fromUtf8(dateien.value(QStringLiteral("LIESMICH.txt")));
    // The list of deviations closes the read-me. Matching the end of the text with a single bullet
    // also proves that the two documents without a checksum are not listed.
    QVERIFY(liesmich.endsWith(QStringLiteral("nicht mit der exportierten Datei ueberein:\n* ") +
                              belege[1].nummer + QLatin1Char('\n')));
    // The changed document passes here too: the manifest hashes the exported bytes, while the
    // deviation comes from the comparison with the checksum stored at issue.
    pruefeManifest(e.zip, 7);
}

void TestPrueferExport::lueckenDesArchivsStehenImLiesmich() {
    // A number drawn by an issue that was cut off, below numbers issued since:
    // the archive records the gap, and the auditor reads it with its reason.
    QTemporaryDir dir;
    const QString ausgang = dir.filePath(QStringLiteral("ausgang"));
    {
        // The inner block lets go of this archive before the stray file is written, so the second
        // opening below starts from what is on disk.
        auto archiv = ablage::Ablage::oeffnen(ausgang).geoeffnet;
        QVERIFY(archiv);
        // The number range is moved on first, so that the planted RE-2026-0005 lies below the
        // invoice issued next.
        QVERIFY(!archiv->uebernimmNummernkreis(modell::Nummernformat{}, 2026, 6));
        modell::Rechnung r = beispiel::entwurf(
            {modell::Position{QStringLiteral("Beratung"), 1000, QStringLiteral("HUR"), 10000, 1900,
                              QStringLiteral("S")}},
            QDate(2026, 3, 2), beispiel::kaeufer());
        QVERIFY(archiv->ausstellenUndAblegen(r).ok());
    }
    // Stands in for the interrupted issue: an XML file lies in the folder of invoices, but no
    // invoice record belongs to it.
    QFile waise(ausgang + QStringLiteral("/rechnungen/RE-2026-0005.xml"));
    QVERIFY(waise.open(QIODevice::WriteOnly));
    waise.write("<Invoice/>");
    waise.close();
    // Opening again is what makes the archive notice the file without a record and report its
    // number as a gap.
    auto archiv = ablage::Ablage::oeffnen(ausgang).geoeffnet;
    QVERIFY(archiv);
    QCOMPARE(archiv->luecken().size(), 1);

    QList<pruefer_export::Nummernluecke> luecken;
    // The archive and the exporter each have their own Nummernluecke type, so the number and the
    // reason are carried over one by one.
    for (const ablage::Nummernluecke& l : archiv->luecken()) luecken.append({l.nummer, l.grund});
    // No documents are passed, which shows that gaps are reported even when the period is empty.
    const auto e = pruefer_export::erzeugePrueferExport(
        {}, QStringLiteral("Firma"), QDate(2026, 1, 1), QDate(2026, 12, 31), luecken);
    const QString liesmich = QString::fromUtf8(alsMap(e.zip).value(QStringLiteral("LIESMICH.txt")));
    // The reason is taken from the archive, so its wording may change without breaking this test;
    // heading, underline and bullet form are fixed here.
    QVERIFY2(liesmich.endsWith(QStringLiteral("Luecken im Nummernkreis\n"
                                              "-----------------------\n"
                                              "Diese Nummern wurden vergeben, gehoeren aber zu "
                                              "keiner Rechnung:\n* RE-2026-0005: ") +
                               archiv->luecken().first().grund + QLatin1Char('\n')),
             qPrintable(liesmich));
    pruefeManifest(e.zip, 3);
}

void TestPrueferExport::leeresPaket() {
    const auto e = pruefer_export::erzeugePrueferExport({}, QStringLiteral("Firma"),
                                                        QDate(2026, 1, 1), QDate(2026, 12, 31));
    QCOMPARE(e.belege, 0);
    QCOMPARE(e.geprueft, 0);
    const auto dateien = alsMap(e.zip);
    // keys() is sorted by character code, capitals before small letters, which puts index.csv
    // last. This is not the order inside the ZIP. The folders for originals and PDFs have no
    // entries of their own.
    QCOMPARE(
        dateien.keys(),
        (QStringList{QStringLiteral("LIESMICH.txt"), QStringLiteral("MANIFEST.txt"),
                     QStringLiteral("Verfahrensdokumentation.md"), QStringLiteral("index.csv")}));
    // One row end means the header row is written even without documents.
    QCOMPARE(dateien.value(QStringLiteral("index.csv")).count("\r\n"), 1);
    QVERIFY(QString::fromUtf8(dateien.value(QStringLiteral("LIESMICH.txt")))
                .contains(QStringLiteral("\nBelege      : 0\n")));
    pruefeManifest(e.zip, 3);
}

void TestPrueferExport::verfahrensdokumentationWortgetreu() {
    // The company name, the period and the build time come from the call and the clock. The build
    // date appears twice, with the time at the top and without it in the history table. Unlike the
    // read-me, this text keeps its umlauts. The 8 years stated in section 5 must agree with the
    // AufbewahrenBis column of the index.
    const QString erwartet = QStringLiteral(
        "# Verfahrensdokumentation (Auszug: Rechnungsausgang/-eingang)\n"
        "\n"
        "**Unternehmen:** Mein Betrieb\n"
        "**Eingesetzte Anwendung:** Kontivo (https://www.kontivo.de), ein Werkzeug von Varneholt\n"
        "**Zeitraum dieses Exports:** 01.01.2026 – 31.12.2026\n"
        "**Erstellt am:** 03.02.2027 09:05\n"
        "\n"
        "## 1. Zweck\n"
        "Diese Dokumentation beschreibt das Verfahren, mit dem Rechnungen erstellt,\n"
        "empfangen, geprüft und aufbewahrt werden. Sie ist Bestandteil der nach GoBD\n"
        "geforderten Verfahrensdokumentation.\n"
        "\n"
        "## 2. Belegentstehung (Ausgangsrechnungen)\n"
        "Rechnungen werden in Kontivo erfasst und als E-Rechnung nach EN 16931\n"
        "erzeugt (XRechnung/UBL oder ZUGFeRD/CII). Mit dem Ausstellen wird\n"
        "- eine Rechnungsnummer aus einem lückenlos fortlaufenden, jahresbezogenen\n"
        "  Nummernkreis vergeben,\n"
        "- der Datensatz festgeschrieben (keine Änderung mehr möglich),\n"
        "- ein SHA-256-Prüfwert über die erzeugte XML gebildet und gespeichert.\n"
        "\n"
        "## 3. Belegeingang (Eingangsrechnungen)\n"
        "Eingehende E-Rechnungen werden im empfangenen Originalformat übernommen.\n"
        "Es erfolgt keine Veränderung des Originaldatensatzes. Eine automatisierte\n"
        "Prüfung (Pflichtangaben § 14 UStG, rechnerische Richtigkeit, Formatprüfung\n"
        "nach EN 16931) wird protokolliert; das Prüfergebnis ist eine Zusatzangabe\n"
        "und verändert das Original nicht.\n"
        "\n"
        "## 4. Unveränderbarkeit (§ 146 Abs. 4 AO, GoBD Rz. 107 ff.)\n"
        "- Festgeschriebene Belege sind in der Anwendung nicht editierbar.\n"
        "- Korrekturen erfolgen ausschließlich durch eine Stornorechnung\n"
        "  (Dokumententyp 384) mit eigener fortlaufender Nummer und Referenz auf den\n"
        "  ursprünglichen Beleg. Der ursprüngliche Beleg bleibt erhalten.\n"
        "- Jede Datei ist über ihren SHA-256-Prüfwert verifizierbar (siehe MANIFEST.txt).\n"
        "\n"
        "## 5. Aufbewahrung und Speicherort\n"
        "Die Belege werden im vom Unternehmen gewählten Speicherort abgelegt\n"
        "(Gerätespeicher und/oder ein vom Unternehmen bestimmter Cloud-Speicher).\n"
        "Aufbewahrungsfrist für Buchungsbelege: 8 Jahre, beginnend mit Schluss\n"
        "des Kalenderjahres der Ausstellung (§ 147 AO, § 14b UStG). Bei\n"
        "E-Rechnungen wird der strukturierte Originaldatensatz (XML) unverändert\n"
        "aufbewahrt; PDF-Darstellungen sind nachrangige Sichtkopien.\n"
        "\n"
        "**Verantwortung des Unternehmens:** Sicherstellung von Verfügbarkeit,\n"
        "Lesbarkeit und Datensicherung des gewählten Speicherorts über die gesamte\n"
        "Aufbewahrungsfrist sowie regelmäßige Sicherung.\n"
        "\n"
        "## 6. Datenzugriff in der Außenprüfung\n"
        "Für die Datenträgerüberlassung wird dieses Exportpaket bereitgestellt:\n"
        "Originaldatensätze, maschinell auswertbarer Index (index.csv), Prüfwerte\n"
        "(MANIFEST.txt) und diese Dokumentation.\n"
        "\n"
        "## 7. Änderungshistorie dieser Dokumentation\n"
        "| Datum | Fassung | Anlass |\n"
        "|---|---|---|\n"
        "| 03.02.2027 | automatisch erzeugt | Export für den o. g. Zeitraum |\n"
        "\n"
        "---\n"
        "*Hinweis: Diese Dokumentation wird von Kontivo aus dem tatsächlichen\n"
        "Systemverhalten erzeugt. Sie ist an betriebsindividuelle Gegebenheiten\n"
        "(Ablauforganisation, Speicherort, interne Kontrollen, Datensicherung)\n"
        "anzupassen. Eine „GoBD-Zertifizierung\" von Software existiert nicht; die\n"
        "Ordnungsmäßigkeit der Buchführung verantwortet das Unternehmen.*\n");
    const auto e = pruefer_export::erzeugePrueferExport({}, QStringLiteral("Mein Betrieb"),
                                                        QDate(2026, 1, 1), QDate(2026, 12, 31));
    QCOMPARE(QString::fromUtf8(alsMap(e.zip).value(QStringLiteral("Verfahrensdokumentation.md"))),
             erwartet);
    // Checks the expected text itself: 62 lines, each closed by a line feed. Whoever adds or
    // removes a line above has to adjust this number.
    QCOMPARE(erwartet.count(QLatin1Char('\n')), 62);
}

void TestPrueferExport::liesmichWortgetreu() {
    // The form for a package with nothing to report: with no deviations and no gaps, the text ends
    // after the note on cancellations and has no empty sections. The sichtbelege line is fixed
    // text and appears although this document has no PDF.
    const QString erwartet = QStringLiteral(
        "Kontivo – Exportpaket zur Vorlage in der Aussenpruefung\n"
        "==============================================================\n"
        "Unternehmen : Mein Betrieb\n"
        "Zeitraum    : 01.01.2026 bis 31.12.2026\n"
        "Belege      : 1\n"
        "Erstellt    : 03.02.2027 09:05\n"
        "\n"
        "Inhalt\n"
        "------\n"
        "originale/                  Aufbewahrungspflichtige Originaldatensaetze (XML).\n"
        "                            Bei E-Rechnungen ist das strukturierte XML das\n"
        "                            Original; es ist bytegleich zum Zeitpunkt der\n"
        "                            Ausstellung bzw. des Empfangs.\n"
        "sichtbelege/                Lesbare PDF-Darstellungen (nachrangige Sichtkopien).\n"
        "index.csv                   Maschinell auswertbarer Index (Semikolon, UTF-8).\n"
        "MANIFEST.txt                SHA-256-Pruefwerte aller Dateien.\n"
        "Verfahrensdokumentation.md  Beschreibung des eingesetzten Verfahrens.\n"
        "\n"
        "Hinweis zur Unveraenderbarkeit\n"
        "------------------------------\n"
        "Ausgangsrechnungen werden bei Ausstellung festgeschrieben; der SHA-256-Wert\n"
        "wird zu diesem Zeitpunkt gespeichert und beim Export gegen die exportierte\n"
        "Datei geprueft. Korrekturen erfolgen ausschliesslich per Stornobeleg\n"
        "(Typ 384) mit Referenz auf den Ursprungsbeleg.\n");
    Belegeintrag b = beleg(QStringLiteral("RE-2026-0001"), QDate(2026, 6, 1));
    // The matching checksum makes the comparison take place and succeed. Without it geprueft would
    // be 0, and the missing deviation section would say nothing about the comparison.
    b.sha256 = sha(b.original);
    const auto e = pruefer_export::erzeugePrueferExport({b}, QStringLiteral("Mein Betrieb"),
                                                        QDate(2026, 1, 1), QDate(2026, 12, 31));
    QCOMPARE(e.geprueft, 1);
    QVERIFY(e.abweichungen.isEmpty());
    QCOMPARE(QString::fromUtf8(alsMap(e.zip).value(QStringLiteral("LIESMICH.txt"))), erwartet);
}

void TestPrueferExport::manifestWortgetreu() {
    Belegeintrag b = beleg(QStringLiteral("RE-2026-0001"), QDate(2026, 6, 1));
    b.sichtbeleg = QByteArray("%PDF");
    const auto e = pruefer_export::erzeugePrueferExport({b}, QStringLiteral("F"), QDate(2026, 1, 1),
                                                        QDate(2026, 12, 31));
    const auto d = alsMap(e.zip);
    // Pins the header, the separator and the line order: an original, then its PDF, then index,
    // process documentation and read-me. The first two hashes come from known contents; the other
    // three are computed from the unpacked files, so a change in those texts does not break this
    // test.
    const QString erwartet =
        QStringLiteral(
            "SHA-256-Pruefwerte aller Dateien dieses Exports\n"
            "Erstellt: 03.02.2027 09:05\n"
            "Pruefung z. B. mit:  shasum -a 256 -c MANIFEST.txt\n") +
        QString(72, QLatin1Char('-')) + QLatin1Char('\n') + sha("<Invoice/>") +
        QStringLiteral("  originale/RE-2026-0001.xml\n") + sha("%PDF") +
        QStringLiteral("  sichtbelege/RE-2026-0001.pdf\n") +
        sha(d.value(QStringLiteral("index.csv"))) + QStringLiteral("  index.csv\n") +
        sha(d.value(QStringLiteral("Verfahrensdokumentation.md"))) +
        QStringLiteral("  Verfahrensdokumentation.md\n") +
        sha(d.value(QStringLiteral("LIESMICH.txt"))) + QStringLiteral("  LIESMICH.txt\n");
    QCOMPARE(QString::fromUtf8(d.value(QStringLiteral("MANIFEST.txt"))), erwartet);
    // Looks at the raw bytes, since decoding to QString could drop the mark.
    QVERIFY(d.value(QStringLiteral("index.csv")).startsWith("\xEF\xBB\xBF"));
}

void TestPrueferExport::nummernVerlassenIhrenOrdnerNie() {
    // Both kinds of slash become "_", giving ".._.._etc_passwd". The dots may stay, because
    // without a separator they no longer point to a parent folder. The PDF gets the same name with
    // its own ending.
    Belegeintrag a = beleg(QStringLiteral("../../etc/passwd"), QDate(2026, 1, 2));
    a.sichtbeleg = QByteArray("%PDF");
    // Becomes RE_2026 and so collides with the next document. On the same day "\" sorts before "_"
    // by character code, so this one takes the plain name and the other gets the suffix "_2".
    Belegeintrag b = beleg(QStringLiteral("RE\\2026"), QDate(2026, 1, 3));
    Belegeintrag c =
        beleg(QStringLiteral("RE_2026"), QDate(2026, 1, 3));  // same name once "\" is replaced
    const auto e = pruefer_export::erzeugePrueferExport({a, b, c}, QStringLiteral("F"),
                                                        QDate(2026, 1, 1), QDate(2026, 12, 31));
    // Read as a list, because a map would hide two entries with the same name, the very thing the
    // suffix has to prevent.
    QStringList namen;
    for (const auto& [n, inhalt] : entpacke(e.zip)) namen << n;
    // The first four entries are the documents' files. A PDF follows directly after its original
    // and is not collected at the end.
    QCOMPARE(namen.mid(0, 4), (QStringList{QStringLiteral("originale/.._.._etc_passwd.xml"),
                                           QStringLiteral("sichtbelege/.._.._etc_passwd.pdf"),
                                           QStringLiteral("originale/RE_2026.xml"),
                                           QStringLiteral("originale/RE_2026_2.xml")}));
    // Covers the whole ZIP: document files have one slash after their folder, and the files at the
    // top have none.
    for (const QString& n : namen)
        QVERIFY2(n.count(QLatin1Char('/')) <= 1 && !n.contains(QLatin1Char('\\')), qPrintable(n));
    // The index names the real number and the file it really went to.
    const QString index = QString::fromUtf8(alsMap(e.zip).value(QStringLiteral("index.csv")));
    // The leading CR LF ties the match to the start of a row, so it is the number column that
    // holds RE_2026 without the suffix.
    QVERIFY(index.contains(QStringLiteral("\r\nRE_2026;2026-01-03;")));
    QVERIFY(index.contains(QStringLiteral(";originale/RE_2026_2.xml;")));
    // Three originals, one PDF and the three fixed files make 7, so the renamed files are listed
    // in the manifest under their new names.
    pruefeManifest(e.zip, 7);
}

KONTIVO_TEST_MAIN(TestPrueferExport)
#include "test_pruefer_export.moc"
