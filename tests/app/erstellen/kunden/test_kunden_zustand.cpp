/*
 * Checks the parts of the customer page that work without a window: the text of a card, the
 * wording of the import preview, the step from an imported row to a customer, the reading of a
 * file and the list model. Two helpers build customers and parse results in memory, so the wording
 * can be tested apart from the parser, and tables of rows cover the limits where a list is cut
 * off. The tests that need a file each make their own temporary folder.
 */
#include <sys/stat.h>

#include <QSignalSpy>

#include "app/erstellen/kunden/kunden_zustand.h"
#include "hilfe/pipewache.h"
#include "testhilfe.h"

using erstellen_ui::KundenModell;
using kundenimport::Importbefund;
using kundenimport::Importkunde;

namespace {

// The defaults describe a customer in Germany without a USt-IdNr., for whom the detail line adds
// neither a country nor a number.
kunden::Kunde kunde(const QString& nummer, const QString& name, const QString& plz = {},
                    const QString& ort = {}, const QString& land = QStringLiteral("DE"),
                    std::optional<QString> ustId = std::nullopt) {
    kunden::Kunde k;
    k.kundennummer = nummer;
    k.name = name;
    k.plz = plz;
    k.ort = ort;
    k.land = land;
    k.ustId = std::move(ustId);
    return k;
}

// Makes a parse result by hand, without the parser. Customer 5 is "Kunde 5" with the postcode
// "10005"; columns and unknown headings stay empty unless a test sets them.
Importbefund befundMit(int kunden, int hinweise) {
    Importbefund b;
    for (int i = 1; i <= kunden; ++i) {
        Importkunde k;
        k.name = QStringLiteral("Kunde %1").arg(i);
        k.plz = QStringLiteral("1000%1").arg(i);
        k.ort = QStringLiteral("Berlin");
        b.kunden << k;
    }
    for (int i = 1; i <= hinweise; ++i) b.hinweise << QStringLiteral("Zeile %1: ohne Namen").arg(i);
    return b;
}

}  // namespace

// Has no members and no init(): each test builds the objects it needs, so the order of the tests
// does not matter.
class TestKundenZustand : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void detailzeile_data();
    void detailzeile();
    void kuerzelOderStrich();

    void vorschauTitelUndFelder();
    void vorschauZeigtFuenfKundenUndRest_data();
    void vorschauZeigtFuenfKundenUndRest();
    void vorschauHinweiseUndUnbekannte_data();
    void vorschauHinweiseUndUnbekannte();
    void alsKundenOhneNummerUndKuerzel();

    void dateiLesen_data();
    void dateiLesen();
    void zuGrossNenntDieGroesse_data();
    void zuGrossNenntDieGroesse();
    void pipeWirdNichtGelesen();

    void modellBehaeltZeilenBeiAenderung();
};

// ---- Cards -----------------------------------------------------------------------

void TestKundenZustand::detailzeile_data() {
    // The line has up to three parts joined by " · ": postcode and town, the country unless it is
    // DE, and the USt-IdNr. For example "1010", "Wien", "AT" and the number give "1010 Wien · AT ·
    // ATU12345678".
    QTest::addColumn<QString>("plz");
    QTest::addColumn<QString>("ort");
    QTest::addColumn<QString>("land");
    QTest::addColumn<QString>("ustId");  // empty: none
    QTest::addColumn<QString>("zeile");
    QTest::newRow("Österreich mit USt-IdNr.") << "1010"
                                              << "Wien"
                                              << "AT"
                                              << "ATU12345678"
                                              << "1010 Wien · AT · ATU12345678";
    // With only a postcode or only a town, no space is left over at the end or the start.
    QTest::newRow("nur PLZ") << "80331"
                             << ""
                             << "DE"
                             << ""
                             << "80331";
    QTest::newRow("nur Ort") << ""
                             << "München"
                             << "DE"
                             << ""
                             << "München";
    QTest::newRow("nichts") << ""
                            << ""
                            << "DE"
                            << ""
                            << "";
    // A country standing alone has no separator before it.
    QTest::newRow("nur Land") << ""
                              << ""
                              << "CH"
                              << ""
                              << "CH";
    QTest::newRow("Deutschland mit USt-IdNr.") << "10115"
                                               << "Berlin"
                                               << "DE"
                                               << "DE123456789"
                                               << "10115 Berlin · DE123456789";
}

void TestKundenZustand::detailzeile() {
    QFETCH(QString, plz);
    QFETCH(QString, ort);
    QFETCH(QString, land);
    QFETCH(QString, ustId);
    QFETCH(QString, zeile);
    // An empty column becomes std::nullopt, because a QString column cannot say "none" by itself.
    // Number and name are fixed, as neither belongs to the detail line.
    const auto k = kunde(QStringLiteral("KD-0001"), QStringLiteral("X"), plz, ort, land,
                         ustId.isEmpty() ? std::nullopt : std::optional(ustId));
    QCOMPARE(erstellen_ui::detailzeile(k), zeile);
}

void TestKundenZustand::kuerzelOderStrich() {
    auto k = kunde(QStringLiteral("KD-0001"), QStringLiteral("Trude Reuter"));
    QCOMPARE(erstellen_ui::kuerzelText(k), QStringLiteral("–"));
    k.kuerzel = QStringLiteral("TR");
    QCOMPARE(erstellen_ui::kuerzelText(k), QStringLiteral("TR"));
}

// ---- Import preview --------------------------------------------------------------

void TestKundenZustand::vorschauTitelUndFelder() {
    // Goes through the real parser, so the test also covers which headings are recognised. Six of
    // the seven are; "Notiz" is not.
    const Importbefund b = kundenimport::liesKunden(
        "Firma;Straße;PLZ;Ort;Kdnr;USt-IdNr.;Notiz\nMuster GmbH;Hauptstr. 1;12345;Berlin;7;;\n");
    QVERIFY(b.gueltig());
    const auto v = erstellen_ui::importVorschau(b);
    // "Kunden" also for one.
    QCOMPARE(v.titel, QStringLiteral("1 Kunden gefunden"));
    // The field's name stands on the left and the file's own heading on the right. "USt-IdNr." is
    // listed although its cell is empty: the heading counts here, not the values.
    QCOMPARE(v.felder, QStringLiteral("Name ← „Firma“\nStraße ← „Straße“\nPLZ ← „PLZ“\n"
                                      "Ort ← „Ort“\nalte Kundennummer ← „Kdnr“\n"
                                      "USt-IdNr. ← „USt-IdNr.“"));
    QCOMPARE(v.ersteZeilen, QStringLiteral("• Muster GmbH, 12345 Berlin"));
    QCOMPARE(v.unbekannt, QStringLiteral("Nicht zugeordnet und daher nicht übernommen: Notiz."));
    QCOMPARE(erstellen_ui::feldname(QStringLiteral("email")), QStringLiteral("E-Mail"));
    QCOMPARE(erstellen_ui::feldname(QStringLiteral("land")), QStringLiteral("Land"));
    // A key without a display name comes back unchanged.
    QCOMPARE(erstellen_ui::feldname(QStringLiteral("sonstwas")), QStringLiteral("sonstwas"));
}

// Five customers are the limit: with five there is no rest text, and with six it starts at 6 - 5 =
// 1.
void TestKundenZustand::vorschauZeigtFuenfKundenUndRest_data() {
    QTest::addColumn<int>("anzahl");
    QTest::addColumn<int>("zeilen");
    QTest::addColumn<QString>("weitere");
    QTest::newRow("einer") << 1 << 1 << "";
    QTest::newRow("fünf") << 5 << 5 << "";
    QTest::newRow("sechs") << 6 << 5 << "… und 1 weitere";
    QTest::newRow("sieben") << 7 << 5 << "… und 2 weitere";
}

void TestKundenZustand::vorschauZeigtFuenfKundenUndRest() {
    QFETCH(int, anzahl);
    QFETCH(int, zeilen);
    QFETCH(QString, weitere);
    const auto v = erstellen_ui::importVorschau(befundMit(anzahl, 0));
    QCOMPARE(v.titel, QStringLiteral("%1 Kunden gefunden").arg(anzahl));
    const QStringList z = v.ersteZeilen.split(QLatin1Char('\n'));
    QCOMPARE(z.size(), zeilen);
    QCOMPARE(z.first(), QStringLiteral("• Kunde 1, 10001 Berlin"));
    // The last line shown is the last one within the limit: for seven customers that is "• Kunde
    // 5, 10005 Berlin".
    QCOMPARE(z.last(), QStringLiteral("• Kunde %1, 1000%1 Berlin").arg(zeilen));
    QCOMPARE(v.weitere, weitere);
    QCOMPARE(v.hinweise, QString());
    QCOMPARE(v.unbekannt, QString());
}

// Hints are cut after four, not five, and the count of the rest is part of the same text: six
// hints give four lines and "… und 2 weitere".
void TestKundenZustand::vorschauHinweiseUndUnbekannte_data() {
    QTest::addColumn<int>("hinweise");
    QTest::addColumn<QString>("text");
    QTest::newRow("keiner") << 0 << "";
    QTest::newRow("vier") << 4
                          << "Zeile 1: ohne Namen\nZeile 2: ohne Namen\nZeile 3: ohne Namen\n"
                             "Zeile 4: ohne Namen";
    QTest::newRow("sechs") << 6
                           << "Zeile 1: ohne Namen\nZeile 2: ohne Namen\nZeile 3: ohne Namen\n"
                              "Zeile 4: ohne Namen\n… und 2 weitere";
}

void TestKundenZustand::vorschauHinweiseUndUnbekannte() {
    QFETCH(int, hinweise);
    QFETCH(QString, text);
    Importbefund b = befundMit(1, hinweise);
    // Two headings, to check that they are joined by a comma in one sentence.
    b.unbekannt = {QStringLiteral("Notiz"), QStringLiteral("Telefon")};
    const auto v = erstellen_ui::importVorschau(b);
    QCOMPARE(v.hinweise, text);
    QCOMPARE(v.unbekannt,
             QStringLiteral("Nicht zugeordnet und daher nicht übernommen: Notiz, Telefon."));
}

void TestKundenZustand::alsKundenOhneNummerUndKuerzel() {
    Importkunde i;
    i.name = QStringLiteral("Muster AG");
    i.strasse = QStringLiteral("Ring 2");
    i.plz = QStringLiteral("1010");
    i.ort = QStringLiteral("Wien");
    i.land = QStringLiteral("AT");
    i.ustId = QStringLiteral("ATU12345678");
    i.email = QStringLiteral("post@muster.at");
    const QList<kunden::Kunde> k = erstellen_ui::alsKunden({i, befundMit(1, 0).kunden.first()});
    QCOMPARE(k.size(), 2);
    // The expected customer leaves number and short code at their defaults. Comparing whole
    // customers thus also catches a field that was filled but should not have been.
    kunden::Kunde erwartet;
    erwartet.name = i.name;
    erwartet.strasse = i.strasse;
    erwartet.plz = i.plz;
    erwartet.ort = i.ort;
    erwartet.land = i.land;
    erwartet.ustId = i.ustId;
    erwartet.email = i.email;
    QCOMPARE(k.first(), erwartet);
    QCOMPARE(k.last().name, QStringLiteral("Kunde 1"));
    // The import leaves the number empty and sets no short code; numbers such as KD-0001 are given
    // out when a customer enters the store.
    QVERIFY(k.last().kundennummer.isEmpty());
    QVERIFY(!k.last().kuerzel);
}

// ---- Reading a file --------------------------------------------------------------

void TestKundenZustand::dateiLesen_data() {
    QTest::addColumn<QByteArray>("inhalt");  // "-" for a file that is not there
    QTest::addColumn<QString>("fehler");
    QTest::addColumn<int>("kunden");  // -1: no parse result
    // The content is wrapped in QByteArray because QtTest stores a bare string literal as a
    // QString, which would not match the column's type.
    QTest::newRow("CSV") << QByteArray("Name;Ort\nA GmbH;Berlin\nB KG;Köln\n") << "" << 2;
    QTest::newRow("vCard") << QByteArray("BEGIN:VCARD\r\nFN:Anna Berg\r\nEND:VCARD\r\n") << "" << 1;
    // A heading without data lines is refused by the parser, but the file itself was read: there
    // is no error, and there is a parse result with 0 customers.
    QTest::newRow("abgelehnt") << QByteArray("Name\n") << "" << 0;
    // An empty file gives neither an error nor a parse result, which is a third outcome beside
    // success and failure.
    QTest::newRow("leer") << QByteArray() << "" << -1;
    QTest::newRow("fehlt") << QByteArray("-")
                           << "Die Datei „kunden.csv\" konnte nicht gelesen werden." << -1;
}

void TestKundenZustand::dateiLesen() {
    QFETCH(QByteArray, inhalt);
    QFETCH(QString, fehler);
    QFETCH(int, kunden);
    QTemporaryDir ordner;
    // For "-" only the path is formed and nothing is written, so the reader meets a name that does
    // not exist.
    const QString pfad = inhalt == "-"
                             ? ordner.filePath(QStringLiteral("kunden.csv"))
                             : testhilfe::speichere(ordner, QStringLiteral("kunden.csv"), inhalt);
    const erstellen_ui::Dateilesung l = erstellen_ui::liesKundendatei(pfad);
    QCOMPARE(l.fehler.value_or(QString()), fehler);
    // The value -1 stands for no parse result at all, while 0 stands for one without customers;
    // the count is compared only where there is a result.
    QCOMPARE(l.befund.has_value(), kunden >= 0);
    if (l.befund) QCOMPARE(l.befund->kunden.size(), kunden);
}

void TestKundenZustand::zuGrossNenntDieGroesse_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    // A qint64, so that the products have the type of the column "bytes".
    const qint64 mib = 1024 * 1024;
    // One byte over the limit is 16777217 bytes. Ordinary rounding would call that 16,0 MB, which
    // would look allowed; the text has to round up to 16,1.
    QTest::newRow("knapp drüber")
        << 16 * mib + 1 << "Die Datei ist 16,1 MB groß. Kundenlisten werden bis 16 MB übernommen.";
    QTest::newRow("20 MB")
        << 20 * mib << "Die Datei ist 20,0 MB groß. Kundenlisten werden bis 16 MB übernommen.";
}

void TestKundenZustand::zuGrossNenntDieGroesse() {
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(erstellen_ui::zuGrossText(bytes), text);
    // A file of that size is refused by the reader too, without being parsed.
    QTemporaryDir ordner;
    QFile datei(ordner.filePath(QStringLiteral("gross.csv")));
    QVERIFY(datei.open(QIODevice::WriteOnly));
    // Sets the length without writing any content, as the size is what matters here. The file has
    // to be open for writing, which also creates it.
    QVERIFY(datei.resize(bytes));
    datei.close();
    const erstellen_ui::Dateilesung l = erstellen_ui::liesKundendatei(datei.fileName());
    // The reader must give the same text as zuGrossText() for the same number of bytes.
    QCOMPARE(l.fehler.value_or(QString()), text);
    QVERIFY(!l.befund);
}

// ---- The list model --------------------------------------------------------------

void TestKundenZustand::pipeWirdNichtGelesen() {
    // A named pipe picked in the dialog: refused at once, not waited on.
    QTemporaryDir ordner;
    const QString pfad = ordner.filePath(QStringLiteral("kunden.csv"));
    // The pipe has an ordinary file name, so only its kind tells it apart from a customer list.
    QCOMPARE(::mkfifo(QFile::encodeName(pfad).constData(), 0600), 0);
    // Opening a pipe to read normally blocks until someone opens it to write, and nobody does
    // here. An empty result means that the reader waited. The lambda holds its own copy of the
    // path, so it does not depend on this function's variable.
    const auto l =
        testhilfe::liesOhneWarten(pfad, [pfad] { return erstellen_ui::liesKundendatei(pfad); });
    QVERIFY2(l.has_value(), "das Lesen wartete auf einen Schreiber");
    // The same message as for a file that is missing.
    QCOMPARE(l->fehler.value_or(QString()),
             QStringLiteral("Die Datei „kunden.csv\" konnte nicht gelesen werden."));
    QVERIFY(!l->befund);
}

// Selection and scroll position in a view survive changed or inserted rows but not a reset, so the
// test counts which signal each new list causes.
void TestKundenZustand::modellBehaeltZeilenBeiAenderung() {
    KundenModell m;
    QSignalSpy zurueck(&m, &QAbstractItemModel::modelReset);
    QSignalSpy geaendert(&m, &QAbstractItemModel::dataChanged);
    QSignalSpy eingefuegt(&m, &QAbstractItemModel::rowsInserted);
    QList<kunden::Kunde> liste{kunde(QStringLiteral("KD-0001"), QStringLiteral("A GmbH")),
                               kunde(QStringLiteral("KD-0002"), QStringLiteral("B KG"))};
    m.setzeKunden(liste);
    QCOMPARE(m.rowCount(), 2);
    QCOMPARE(m.index(1, 0).data().toString(), QStringLiteral("KD-0002 · B KG · ohne Kürzel"));
    // A new short code changes one row in place.
    liste[1].kuerzel = QStringLiteral("BK");
    m.setzeKunden(liste);
    // The spy has been counting since before the first list, so a single signal means that neither
    // the first filling nor the unchanged row 0 reported a change.
    QCOMPARE(geaendert.size(), 1);
    QCOMPARE(geaendert.first().first().toModelIndex().row(), 1);
    QCOMPARE(m.index(1, 0).data(KundenModell::kuerzelRolle).toString(), QStringLiteral("BK"));
    // An import appends rows.
    const int vorher = int(eingefuegt.size());
    liste << kunde(QStringLiteral("KD-0003"), QStringLiteral("C AG"), QStringLiteral("1010"),
                   QStringLiteral("Wien"), QStringLiteral("AT"));
    m.setzeKunden(liste);
    // Counted from the value before the import, because the first filling may have reported
    // inserted rows too.
    QCOMPARE(eingefuegt.size(), vorher + 1);
    // The second argument of rowsInserted is the first new row, here index 2 after the two that
    // stay.
    QCOMPARE(eingefuegt.last().at(1).toInt(), 2);
    QCOMPARE(m.index(2, 0).data(KundenModell::detailRolle).toString(),
             QStringLiteral("1010 Wien · AT"));
    // The same list again changes nothing; another store's list starts afresh.
    const int resets = int(zurueck.size());
    m.setzeKunden(liste);
    QCOMPARE(zurueck.size(), resets);
    // The new list starts with KD-0009 where the model had KD-0001, so its rows do not continue
    // the old ones and exactly one reset is expected.
    m.setzeKunden({kunde(QStringLiteral("KD-0009"), QStringLiteral("Z"))});
    QCOMPARE(zurueck.size(), resets + 1);
    QCOMPARE(m.rowCount(), 1);
}

// As the class is declared in this .cpp, its moc code has to be included after it.
KONTIVO_TEST_MAIN(TestKundenZustand)
#include "test_kunden_zustand.moc"
