/*
 * Exercises the archive of received invoices against real files in temporary folders. Bytes go
 * through the reader into an Eingangsergebnis, and ablegen turns that into a stored document, an
 * entry in index.json and a result whose fields tell success, duplicate, refusal and write error
 * apart. The tests then look at the result, at the files on disk and at a second archive opened on
 * the same folder, because memory and index can differ. A fixed clock makes filing dates, and the
 * retention periods derived from them, predictable.
 */
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "domain/ablage/eingangsablage.h"
#include "domain/erechnung/eingang.h"
#include "plattform/uhr.h"
#include "testhilfe.h"

using eingang::Quelle;
using eingangsablage::Eingangsablage;
using eingangsablage::Eingangsbeleg;

namespace {

// Paths relative to the test data folder. Several tests pin values read from these documents, for
// example invoice number 1234567 and the issue date 2018-04-13 of the UBL file, so exchanging a
// fixture means adjusting those expectations.
const QByteArray kUbl = "xrechnung/01.01_comprehensive_test_ubl.xml";
const QByteArray kCii = "xrechnung/01.01_comprehensive_test_uncefact.xml";
const QByteArray kHybrid = "pdf/EN16931_Einfach.pdf";

QByteArray datei(const QByteArray& relativ) {
    return testhilfe::lies(testhilfe::testdatei(QString::fromUtf8(relativ)));
}

// The default name has no extension, so where a test leaves it at "x" the expected kind and file
// ending can only come from the bytes.
eingang::Eingangsergebnis lies(const QByteArray& bytes, const QString& name = QStringLiteral("x")) {
    return eingang::liesEingang(bytes, name);
}

// A failing QVERIFY or QCOMPARE in here returns from this helper only. The calling test is marked
// as failed but runs on. The file is closed when f goes out of scope, so the content can be read
// as soon as the call returns.
void schreibe(const QString& pfad, const QByteArray& inhalt) {
    QFile f(pfad);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(inhalt), inhalt.size());
}

// JSON fixtures written with ' for ", which keeps them readable.
QByteArray js(const char* text) { return QByteArray(text).replace('\'', '"'); }

// toHex gives lower-case digits, the spelling that the index and Eingangsbeleg::sha256 are
// compared with.
QString hex(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Puts the error text into the test log, because a caller that checks just the pointer would not
// show why opening failed. Tests that need the kind of failure call Eingangsablage::oeffnen
// directly.
std::shared_ptr<Eingangsablage> oeffne(const QString& ordner) {
    const auto o = Eingangsablage::oeffnen(ordner);
    if (!o.ok()) qWarning() << o.fehler;
    return o.geoeffnet;
}

// Builds local time, the same basis on which the retention limits at midnight are expected below.
QDateTime zeit(int j, int m, int t, int h = 0, int min = 0, int s = 0) {
    return QDateTime(QDate(j, m, t), QTime(h, min, s));
}

// The UBL test invoice with another issue date text.
QByteArray ublMitDatum(const QByteArray& datum) {
    // Swaps the one date element in the raw bytes and leaves the rest of the invoice as it is, so
    // a different outcome can be put down to the date text. The fixture has to contain the element
    // in exactly this spelling, which the assertion checks in builds that have assertions enabled.
    QByteArray b = datei(kUbl);
    const QByteArray alt = "<cbc:IssueDate>2018-04-13</cbc:IssueDate>";
    const qsizetype stelle = b.indexOf(alt);
    Q_ASSERT(stelle >= 0);
    return b.replace(stelle, alt.size(), "<cbc:IssueDate>" + datum + "</cbc:IssueDate>");
}

}  // namespace

// Qt Test runs init and cleanup around each test function, and around each row of a data-driven
// one, so every case starts with the same clock. Each test opens its archive in a temporary folder
// of its own, which makes EB-0001 the first number again.
class TestEingangsablage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        // The time of day is deliberately visible: 09:30 is kept in the result of ablegen but lost
        // in the index, which stores the date alone.
        plattform::setzeUhr(std::make_shared<plattform::FesteUhr>(zeit(2026, 5, 4, 9, 30)));
    }
    void cleanup() { plattform::setzeUhr(nullptr); }

    void ublWirdUnveraendertAbgelegtMitExaktemIndex() {
        QTemporaryDir dir;
        // Neither "daten" nor "eingang" exists yet, so opening has to create the whole path down
        // to "belege".
        const QString ordner = dir.filePath(QStringLiteral("daten/eingang"));
        const auto ablage = oeffne(ordner);
        QVERIFY(ablage);
        QVERIFY(QDir(ordner + QStringLiteral("/belege")).exists());
        QCOMPARE(ablage->stand(), 0);

        const QByteArray bytes = datei(kUbl);
        const auto e = ablage->ablegen(lies(bytes, QStringLiteral("rechnung.xml")));
        QVERIFY(e.ok());
        QVERIFY(!e.doppelt);
        QVERIFY(!e.meldung);
        QVERIFY(e.beleg);
        QCOMPARE(e.beleg->id, QStringLiteral("EB-0001"));
        QCOMPARE(e.beleg->datei, QStringLiteral("EB-0001.xml"));
        QCOMPARE(e.beleg->empfangenAm, zeit(2026, 5, 4, 9, 30));
        QCOMPARE(testhilfe::lies(ordner + QStringLiteral("/belege/EB-0001.xml")), bytes);
        QCOMPARE(ablage->stand(), 1);

        const QByteArray index = testhilfe::lies(ordner + QStringLiteral("/index.json"));
        // The comparison is byte for byte. It fixes the order of the keys, the compact form
        // without spaces and the amounts as whole numbers, where 1078125 + 204844 = 1282969.
        const QByteArray erwartet =
            "{\"stand\":1,\"belege\":[{\"id\":\"EB-0001\",\"rechnungsnummer\":\"1234567\","
            "\"absender\":\"[Seller name]\",\"rechnungsdatum\":\"2018-04-13\","
            "\"empfangenAm\":\"2026-05-04\",\"netto\":1078125,\"ust\":204844,\"brutto\":1282969,"
            "\"ampel\":\"gruen\",\"quelle\":\"xmlUbl\",\"datei\":\"EB-0001.xml\",\"sha256\":\"" +
            hex(bytes).toLatin1() + "\"}]}";
        QCOMPARE(index, erwartet);
        // The index is written by way of this temporary file, which must be gone after a
        // successful write.
        QVERIFY(!QFile::exists(ordner + QStringLiteral("/index.json.tmp")));

        // Read back, the filing time is its date at local midnight.
        const auto wieder = oeffne(ordner);
        QVERIFY(wieder);
        QCOMPARE(wieder->stand(), 1);
        QCOMPARE(wieder->belege().size(), 1);
        // The filed entry and the one read back may differ in the time of day and in nothing else,
        // so the copy gets midnight in place of 09:30 before the whole entries are compared.
        Eingangsbeleg gelesen = *e.beleg;
        gelesen.empfangenAm = zeit(2026, 5, 4);
        QCOMPARE(wieder->belege().first(), gelesen);
    }

    void dieselbenBytesSindDoppeltAndereNicht() {
        QTemporaryDir dir;
        const auto ablage = oeffne(dir.path());
        const QByteArray bytes = datei(kUbl);
        QVERIFY(ablage->ablegen(lies(bytes)).ok());
        // Snapshot for the check further down that a duplicate leaves the index as it is.
        const QByteArray indexVorher = testhilfe::lies(dir.filePath(QStringLiteral("index.json")));

        // Same bytes under another file name.
        const auto d = ablage->ablegen(lies(bytes, QStringLiteral("andere.xml")));
        // A duplicate counts as success. The result carries the entry that already exists, here
        // EB-0001, together with a message for the user.
        QVERIFY(d.ok());
        QVERIFY(d.doppelt);
        QCOMPARE(d.beleg->id, QStringLiteral("EB-0001"));
        QCOMPARE(*d.meldung,
                 QStringLiteral("Diese Rechnung liegt bereits als EB-0001 in der Ablage — sie "
                                "wurde nicht doppelt gespeichert."));
        QCOMPARE(ablage->stand(), 1);
        QCOMPARE(testhilfe::lies(dir.filePath(QStringLiteral("index.json"))), indexVorher);
        // Counts the stored files, since an unchanged index alone would not reveal a second copy
        // lying in the folder.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("belege"))).entryList(QDir::Files).size(), 1);
        QCOMPARE(ablage->bekannt(bytes)->id, QStringLiteral("EB-0001"));

        // The same invoice with different bytes is a new document.
        const auto n = ablage->ablegen(lies(bytes + "\n"));
        // One added line feed changes the checksum although the invoice number inside is the same,
        // so identity hangs on the bytes and not on the invoice.
        QVERIFY(!n.doppelt);
        QCOMPARE(n.beleg->id, QStringLiteral("EB-0002"));
        // This variant with two line feeds was not filed, so the lookup finds nothing, however
        // similar its content is.
        QVERIFY(!ablage->bekannt(bytes + "\n\n"));
    }

    void unbekannteDateiWirdAbgewiesenOhneStandZuErhoehen() {
        QTemporaryDir dir;
        const auto ablage = oeffne(dir.path());
        const auto e = ablage->ablegen(lies("Hallo, keine Rechnung", QStringLiteral("a.txt")));
        // A refusal is not an error: ok() holds, there is no entry, and the message gives the
        // reason. Callers have to look at beleg before using it.
        QVERIFY(e.ok());
        QVERIFY(!e.beleg);
        QVERIFY(!e.doppelt);
        QCOMPARE(*e.meldung, QStringLiteral("Die Datei enthält keine erkennbare Rechnung."));
        QCOMPARE(ablage->stand(), 0);
        // Neither opening an empty folder nor refusing a file creates an index.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("index.json"))));
        QVERIFY(QDir(dir.filePath(QStringLiteral("belege"))).isEmpty());
        // The refused file used up no number, so the first real invoice still becomes EB-0001.
        QCOMPARE(ablage->ablegen(lies(datei(kUbl))).beleg->id, QStringLiteral("EB-0001"));
    }

    // An empty sender or traffic light in a row means that no fixed value is expected. The test
    // then asks for some non-empty sender and for the light that the reader itself reported.
    void artenUndEndungen_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("quelle");
        QTest::addColumn<QString>("endung");
        QTest::addColumn<QString>("absender");
        QTest::addColumn<bool>("betraege");
        QTest::addColumn<QString>("ampel");
        QTest::newRow("CII als xml") << datei(kCii) << "xmlCii"
                                     << "xml"
                                     << "[Seller name]" << true << QString();
        // The PDF is stored whole with its embedded invoice. The test compares the stored bytes
        // with the complete input.
        QTest::newRow("Hybrid-PDF ganz als pdf") << datei(kHybrid) << "pdfZugferd"
                                                 << "pdf" << QString() << true << QString();
        // A PDF without invoice data is still filed, unlike the text file in the test above. It
        // gets a placeholder sender, the amber light and no amounts.
        QTest::newRow("PDF ohne E-Rechnung")
            << QByteArray("%PDF-1.4\n1 0 obj\n<<>>\nendobj\ntrailer\n<<>>\n%%EOF\n") << "pdfOhne"
            << "pdf"
            << "(unbekannt)" << false << "amber";
    }
    void artenUndEndungen() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, quelle);
        QFETCH(QString, endung);
        QFETCH(QString, absender);
        QFETCH(bool, betraege);
        QFETCH(QString, ampel);
        QTemporaryDir dir;
        const auto ablage = oeffne(dir.path());
        const auto gelesen = lies(bytes);
        const auto e = ablage->ablegen(gelesen);
        QVERIFY(e.ok());
        const Eingangsbeleg& b = *e.beleg;
        QCOMPARE(b.quelle, quelle);
        QCOMPARE(b.datei, QStringLiteral("EB-0001.") + endung);
        QCOMPARE(testhilfe::lies(ablage->pfadVon(b)), bytes);
        QCOMPARE(b.sha256, hex(bytes));
        if (!absender.isEmpty()) QCOMPARE(b.absender, absender);
        QVERIFY(!b.absender.isEmpty());
        QCOMPARE(b.netto.has_value(), betraege);
        QCOMPARE(b.brutto.has_value(), betraege);
        // The number follows the same column as the amounts: a document either yields all three
        // values or none of them.
        QCOMPARE(b.rechnungsnummer.has_value(), betraege);
        QCOMPARE(b.ampel, ampel.isEmpty() ? pruefkern::name(gelesen.ampel) : ampel);
        if (!betraege) {
            QVERIFY(!b.rechnungsdatum);
            // Without an invoice date the retention runs from the year of filing.
            QCOMPARE(b.aufbewahrenBis(), QDate(2034, 12, 31));
        }
    }

    void rechnungsdatum_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QDate>("datum");
        // Three spellings are understood. An invalid QDate in the other rows means that no date is
        // recorded, while the document itself is filed all the same.
        QTest::newRow("ISO") << QByteArray("2025-01-31") << QDate(2025, 1, 31);
        QTest::newRow("ohne Striche") << QByteArray("20250131") << QDate(2025, 1, 31);
        QTest::newRow("mit Uhrzeit") << QByteArray("2025-01-31T10:00:00") << QDate(2025, 1, 31);
        QTest::newRow("deutsch") << QByteArray("31.01.2025") << QDate();
        // Nine characters, one more than the form without dashes needs, but with a dash among
        // them, so this must not be cut down to eight characters and taken for a date.
        QTest::newRow("neun Zeichen mit Strich") << QByteArray("2025-1-31") << QDate();
        QTest::newRow("zu kurz") << QByteArray("2025131") << QDate();
        // The shape of eight digits is right, but there is no 30 February.
        QTest::newRow("kein Tag") << QByteArray("20250230") << QDate();
    }
    void rechnungsdatum() {
        QFETCH(QByteArray, text);
        QFETCH(QDate, datum);
        QTemporaryDir dir;
        const auto ablage = oeffne(dir.path());
        const auto e = ablage->ablegen(lies(ublMitDatum(text)));
        QVERIFY(e.ok());
        // value_or turns a missing date into an invalid QDate, so that one comparison serves both
        // kinds of row.
        QCOMPARE(e.beleg->rechnungsdatum.value_or(QDate()), datum);
        const QByteArray index = testhilfe::lies(dir.filePath(QStringLiteral("index.json")));
        // Without a date the key is left out of the index altogether, not written with an empty
        // value.
        QCOMPARE(index.contains("\"rechnungsdatum\""), datum.isValid());
    }

    void standAusDenIdsBeimOeffnen() {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("belege"))));
        // Builds an entry from the required fields alone, which also brings out the defaults for
        // the optional ones. The identifier is inserted after the quotes have been replaced.
        const auto eintrag = [](const char* id, const char* d) {
            return (js("{'id':'")) + id + js("','empfangenAm':'2026-01-02','datei':'") + d +
                   js("','sha256':'00'}");
        };
        // The counter becomes the larger of "stand" and the highest identifier that counts: 5
        // against 3 and 7 gives 7. EB-10000, the lower-case eb-0009 and the identifier ending in a
        // line feed (an escape inside the JSON) are kept out of it. None of the named documents
        // exists on disk, and the archive opens nevertheless.
        schreibe(dir.filePath(QStringLiteral("index.json")),
                 js("{'stand':5,'belege':[") + eintrag("EB-0003", "EB-0003.pdf") + "," +
                     eintrag("EB-0007", "EB-0007.xml") + "," + eintrag("EB-10000", "EB-10000.bin") +
                     "," + eintrag("eb-0009", "EB-9.pdf") + "," +
                     eintrag("EB-0009\\n", "EB-9.xml") + "]}");
        const auto ablage = oeffne(dir.path());
        QVERIFY(ablage);
        QCOMPARE(ablage->stand(), 7);
        const Eingangsbeleg& b = ablage->belege().first();
        // Fields missing from the entry get defaults when read, with amber as the cautious traffic
        // light.
        QCOMPARE(b.absender, QString());
        QCOMPARE(b.ampel, QStringLiteral("amber"));
        QCOMPARE(b.quelle, QStringLiteral("unbekannt"));
        QCOMPARE(b.empfangenAm, zeit(2026, 1, 2));
        // Follows from the counter 7. Going by "stand" alone would give EB-0006 and later run into
        // the existing EB-0007.
        QCOMPARE(ablage->ablegen(lies(datei(kUbl))).beleg->id, QStringLiteral("EB-0008"));
    }

    void kaputterIndexScheitert_data() {
        QTest::addColumn<QByteArray>("json");
        // Completes an entry with valid remaining fields and closes list and object, so that the
        // rows using it contain the one fault they are named after.
        const QByteArray rest = js(",'empfangenAm':'2026-01-02','sha256':'00'}]}");
        QTest::newRow("kein JSON") << QByteArray("{\"stand\":");
        QTest::newRow("Liste statt Objekt") << QByteArray("[]");
        QTest::newRow("ohne id") << (js("{'belege':[{'datei':'EB-0001.pdf'")) + rest;
        QTest::newRow("Betrag als Text")
            << QByteArray(js("{'belege':[{'id':'EB-0001','datei':'EB-0001.pdf','netto':'100'")) +
                   rest;
        // Well formed but not a calendar day. Unlike an unreadable date inside an invoice, a bad
        // date in the index makes opening fail.
        QTest::newRow("Datum kaputt")
            << QByteArray(js("{'belege':[{'id':'EB-0001','datei':'EB-0001.pdf','empfangenAm':'2026-"
                             "02-30','sha256':'00'}]}"));
        QTest::newRow("ohne sha256") << QByteArray(
            js("{'belege':[{'id':'EB-0001','datei':'EB-0001.pdf','empfangenAm':'2026-01-02'}]}"));
        QTest::newRow("stand als Text") << (js("{'stand':'3'}"));
        // File names from the index end up in paths, so a name must have exactly the form the
        // archive itself gives: no folder parts, at least one digit, a known lower-case ending and
        // nothing after it. The Arabic-Indic digit three would pass a check that accepts any
        // Unicode digit, and the last name ends in a line feed.
        for (const char* fremd :
             {"../index.json", "EB-0001.pdf/../../x.pdf", "/etc/passwd", "EB-0001.exe",
              "belege/EB-0001.pdf", "EB-.pdf", "EB-٣.pdf", "EB-0001.PDF", "EB-0001.pdf\\n"}) {
            // The file name doubles as the name of the row, so a failure shows at once which name
            // got through.
            QTest::newRow(fremd) << (js("{'belege':[{'id':'EB-0001','datei':'")) + fremd + '"' +
                                        rest;
        }
    }
    void kaputterIndexScheitert() {
        QFETCH(QByteArray, json);
        QTemporaryDir dir;
        schreibe(dir.filePath(QStringLiteral("index.json")), json);
        const auto o = Eingangsablage::oeffnen(dir.path());
        QVERIFY(!o.ok());
        // The kind matters as well as the failure: the content is reported as faulty, which a
        // caller can tell from other reasons for not opening.
        QCOMPARE(o.art, speicher::Oeffnungsfehler::inhaltFehlerhaft);
    }

    // The index is read entry by entry, but what it means and which fault is
    // named is what reading the whole tree gives: "stand" before the entries, and
    // of a list given twice the last.
    void wieDerGanzeBaum() {
        QTemporaryDir dir;
        const QString index = dir.filePath(QStringLiteral("index.json"));
        const QByteArray ohneId = js("{'datei':'EB-0001.pdf','empfangenAm':'2026-01-02'}");
        // Two faults at once: "stand" is text, and the entry has neither id nor sha256. The
        // message has to name "stand".
        schreibe(index, js("{'stand':'3','belege':[") + ohneId + "]}");
        const auto beide = Eingangsablage::oeffnen(dir.path());
        QVERIFY(!beide.ok());
        QVERIFY2(beide.fehler.contains(QStringLiteral("stand")), qPrintable(beide.fehler));

        const auto eintrag = [](const char* id) {
            return js("{'id':'") + id + js("','empfangenAm':'2026-01-02','datei':'") + id +
                   js(".xml','sha256':'00'}");
        };
        // The first list must vanish completely. Adding both up would give three entries, and
        // keeping the first would put EB-0001 in front. The counter is 3, the larger of "stand" 2
        // and the highest identifier EB-0003.
        schreibe(index, js("{'belege':[") + eintrag("EB-0001") + js("],'stand':2,'belege':[") +
                            eintrag("EB-0002") + "," + eintrag("EB-0003") + "]}");
        const auto zweimal = oeffne(dir.path());
        QVERIFY(zweimal);
        QCOMPARE(zweimal->belege().size(), 2);
        QCOMPARE(zweimal->belege().first().id, QStringLiteral("EB-0002"));
        QCOMPARE(zweimal->stand(), 3);
    }

    // File-system failures: a folder in the way of the document, then of the
    // index's temporary file. The number is used up in the first case; in the
    // second the document is written and its entry stays in memory until the
    // next successful write of the index.
    void schreibfehlerBeimAblegen() {
        QTemporaryDir dir;
        const auto ablage = oeffne(dir.path());
        const QString index = dir.filePath(QStringLiteral("index.json"));
        const QByteArray ubl = datei(kUbl);

        // A folder with the name of the document makes writing it fail without any need for file
        // permissions.
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("belege/EB-0001.xml"))));
        const auto a = ablage->ablegen(lies(ubl));
        QVERIFY(!a.ok());
        QVERIFY(!a.fehler->isEmpty());
        QVERIFY(!a.beleg);
        QVERIFY(!a.doppelt);
        QVERIFY(!a.meldung);
        // The number was taken before the write and is not given back, although no entry exists.
        // With no index written, this counter is held in memory alone.
        QCOMPARE(ablage->stand(), 1);
        QVERIFY(ablage->belege().isEmpty());
        QVERIFY(!QFile::exists(index));

        // Blocks the index while the document itself can still be written.
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("index.json.tmp"))));
        const auto b = ablage->ablegen(lies(ubl));
        QVERIFY(!b.ok());
        QVERIFY(b.fehler->startsWith(
            QStringLiteral("Die Eingangsablage konnte nicht gespeichert werden: ")));
        // Error and entry come together here, so a caller must not conclude from a failure that
        // nothing was stored.
        QCOMPARE(b.beleg->id, QStringLiteral("EB-0002"));
        QVERIFY(!b.doppelt);
        QCOMPARE(testhilfe::lies(dir.filePath(QStringLiteral("belege/EB-0002.xml"))), ubl);
        QCOMPARE(ablage->belege().size(), 1);
        QVERIFY(!QFile::exists(index));
        // Trying the same bytes again finds the entry in memory and reports a duplicate instead of
        // storing a second copy.
        const auto nochmal = ablage->ablegen(lies(ubl));
        QVERIFY(nochmal.doppelt);
        QCOMPARE(nochmal.beleg->id, QStringLiteral("EB-0002"));

        QVERIFY(QDir(dir.filePath(QStringLiteral("index.json.tmp"))).removeRecursively());
        // Filing another invoice writes the complete index, which brings the pending EB-0002 to
        // disk along with EB-0003.
        const auto c = ablage->ablegen(lies(datei(kCii)));
        QVERIFY(c.ok());
        QCOMPARE(c.beleg->id, QStringLiteral("EB-0003"));
        const auto wieder = oeffne(dir.path());
        QVERIFY(wieder);
        // Number 1 went to the failed attempt, so two entries stand against a counter of 3.
        QCOMPARE(wieder->stand(), 3);
        QCOMPARE(wieder->belege().size(), 2);
        QCOMPARE(wieder->belege().at(0).id, QStringLiteral("EB-0002"));
        QCOMPARE(wieder->belege().at(1).id, QStringLiteral("EB-0003"));
    }

    void aufbewahrung_data() {
        QTest::addColumn<QDate>("rechnungsdatum");
        QTest::addColumn<QDateTime>("zeitpunkt");
        QTest::addColumn<bool>("abgelaufen");
        QTest::addColumn<int>("restjahre");
        const QDate d(2025, 3, 15);
        QTest::newRow("am Tag der Rechnung") << d << zeit(2025, 3, 15, 12) << false << 9;
        // The expected years fit the whole days left until 1 January 2034, 00:00, divided by 365
        // and rounded up: 400 and 366 days give 2, 365 days give 1.
        QTest::newRow("400 Tage vor Ende") << d << zeit(2032, 11, 27) << false << 2;
        QTest::newRow("366 Tage vor Ende") << d << zeit(2032, 12, 31) << false << 2;
        QTest::newRow("365 Tage vor Ende") << d << zeit(2033, 1, 1) << false << 1;
        // One day and one minute remain, which is one whole day and still rounds up to 1.
        QTest::newRow("30.12. 23:59") << d << zeit(2033, 12, 30, 23, 59) << false << 1;
        // One second less than a day remains, so no whole day is left: 0 years, yet the period has
        // not expired.
        QTest::newRow("31.12. kurz nach Mitternacht")
            << d << zeit(2033, 12, 31, 0, 0, 1) << false << 0;
        QTest::newRow("31.12. 23:59:59") << d << zeit(2033, 12, 31, 23, 59, 59) << false << 0;
        // The period ends exactly at this midnight. The last day itself belongs to it in full.
        QTest::newRow("1.1. 00:00") << d << zeit(2034, 1, 1) << true << 0;
        QTest::newRow("Jahre später") << d << zeit(2040, 6, 1) << true << 0;
        // The year of the invoice counts, not the day, so the last day of 2025 has the same end as
        // 15 March.
        QTest::newRow("Silvesterrechnung")
            << QDate(2025, 12, 31) << zeit(2033, 12, 31, 12) << false << 0;
    }
    void aufbewahrung() {
        QFETCH(QDate, rechnungsdatum);
        QFETCH(QDateTime, zeitpunkt);
        QFETCH(bool, abgelaufen);
        QFETCH(int, restjahre);
        Eingangsbeleg b;
        b.rechnungsdatum = rechnungsdatum;
        // Counting from this filing date would give the end of 2037. The expected 2033 shows that
        // the invoice date takes precedence when there is one.
        b.empfangenAm = zeit(2029, 7, 1);
        QCOMPARE(b.aufbewahrenBis(), QDate(2033, 12, 31));
        QCOMPARE(b.fristAbgelaufen(zeitpunkt), abgelaufen);
        QCOMPARE(b.restjahre(zeitpunkt), restjahre);
    }

    void loeschenUndAbgelaufene() {
        QTemporaryDir dir;
        const auto ablage = oeffne(dir.path());
        // Filed in 2026: the CII invoice dated 2018 (kept until 31.12.2026), the UBL one
        // dated 2025 and a plain PDF without a date (kept until 31.12.2034).
        QVERIFY(ablage->ablegen(lies(datei(kCii))).ok());
        QVERIFY(ablage->ablegen(lies(ublMitDatum("2025-06-01"))).ok());
        QVERIFY(ablage->ablegen(lies("%PDF-1.7\n%%EOF\n")).ok());
        QCOMPARE(ablage->belege().size(), 3);

        const auto ids = [](const QList<Eingangsbeleg>& liste) {
            QStringList r;
            for (const auto& b : liste) r << b.id;
            return r;
        };
        // The last minute of 2026 still protects the invoice from 2018, and the next midnight
        // releases it.
        QCOMPARE(ids(ablage->fristAbgelaufen(zeit(2026, 12, 31, 23, 59))), QStringList());
        QCOMPARE(ids(ablage->fristAbgelaufen(zeit(2027, 1, 1))), QStringList{"EB-0001"});
        QCOMPARE(ids(ablage->fristAbgelaufen(zeit(2035, 1, 1))),
                 (QStringList{"EB-0001", "EB-0002", "EB-0003"}));

        // An unknown identifier writes nothing: not even a removed index comes back.
        const QString index = dir.filePath(QStringLiteral("index.json"));
        // Kept so that the index can be put back after the step that removes it.
        const QByteArray vorher = testhilfe::lies(index);
        QVERIFY(QFile::remove(index));
        // loeschen returns an error or nothing, so the negation means success. An unknown
        // identifier is no error.
        QVERIFY(!ablage->loeschen(QStringLiteral("EB-0099")));
        QVERIFY(!QFile::exists(index));
        schreibe(index, vorher);

        QVERIFY(!ablage->loeschen(QStringLiteral("EB-0001")));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("belege/EB-0001.xml"))));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("belege/EB-0002.xml"))));

        // A document already gone still loses its entry.
        QVERIFY(QFile::remove(dir.filePath(QStringLiteral("belege/EB-0003.pdf"))));
        QVERIFY(!ablage->loeschen(QStringLiteral("EB-0003")));
        QCOMPARE(ids(ablage->belege()), QStringList{"EB-0002"});

        const auto wieder = oeffne(dir.path());
        // With EB-0002 as the sole entry, the identifiers alone would give a counter of 2. The
        // stored "stand" keeps the numbers of deleted documents from being handed out again.
        QCOMPARE(ids(wieder->belege()), QStringList{"EB-0002"});
        // The counter does not go back: the next document is EB-0004.
        QCOMPARE(wieder->stand(), 3);
        QCOMPARE(wieder->ablegen(lies(datei(kHybrid))).beleg->id, QStringLiteral("EB-0004"));
    }
};

// The class with Q_OBJECT is defined in this source file, so the generated moc code has to be
// included after it. Without that include its meta-object is missing at link time.
KONTIVO_TEST_MAIN(TestEingangsablage)
#include "test_eingangsablage.moc"
