/*
 * Feeds CSV and vCard bytes to the customer import and compares the complete result, refusals
 * included. The bytes come from sample files or are built in place; they go to liesKunden, which
 * picks the reader by content, or straight to liesKundenCsv or liesKundenVcf. The returned finding
 * is flattened to text by zeile, zeilen and alsListe, so that one list comparison covers fields,
 * number and order. Table tests come in pairs: the slot ending in _data fills columns, and the
 * slot it is named after fetches them by the same name and type. The tests share no state, so they
 * can run alone or in any order.
 */
#include "domain/bestaende/kundenimport.h"
#include "testhilfe.h"

using kundenimport::Importbefund;
using kundenimport::Importkunde;
using kundenimport::Zuordnung;

namespace {

// Callers give the bare file name, the folder is added here. The name is widened as Latin-1, so it
// has to stay plain ASCII to name the same file.
QByteArray datei(const char* name) {
    return testhilfe::lies(
        testhilfe::testdatei(QStringLiteral("kundenimport/") + QLatin1String(name)));
}

// One customer as "name|strasse|plz|ort|land|ustId|email", "-" for none, so a
// failed comparison shows every field.
QString zeile(const Importkunde& k) {
    // The "-" keeps an unset optional apart from one that is set but empty, which would leave
    // nothing between the bars. Expectations ending in "|-|-" therefore prove that VAT id and
    // e-mail are really unset.
    return QStringList{k.name,
                       k.strasse,
                       k.plz,
                       k.ort,
                       k.land,
                       k.ustId.value_or(QStringLiteral("-")),
                       k.email.value_or(QStringLiteral("-"))}
        .join(QLatin1Char('|'));
}

// Keeps the order of the finding, so a comparison also fails when customers are swapped, missing
// or doubled.
QStringList zeilen(const Importbefund& b) {
    QStringList ergebnis;
    for (const Importkunde& k : b.kunden) ergebnis.append(zeile(k));
    return ergebnis;
}

// Renders each pair as key=header in stored order, with the header spelled as in the file. The
// order is that of the header row: "Firma,Name,Kundennummer" gives name=Firma and then
// fremdnummer=Kundennummer.
QStringList alsListe(const Zuordnung& z) {
    QStringList ergebnis;
    for (const auto& [schluessel, quelle] : z)
        ergebnis.append(schluessel + QLatin1Char('=') + quelle);
    return ergebnis;
}

}  // namespace

// QtTest finds the tests through the meta-object: it runs the private slots and treats one ending
// in _data as the table of the slot it is named after. A new test has to be declared in this
// section, or it is not run.
class TestKundenimport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- CSV files ----------------------------------------------------------------

    void csvMusterdatei() {
        const Importbefund b = kundenimport::liesKunden(datei("muster.csv"));
        QVERIFY(b.gueltig());
        QCOMPARE(zeilen(b), QStringList{"Muster GmbH|Hauptstr. 1|12345|Berlin|DE|-|-"});
        // The E-Mail column is mapped although the customer above has no e-mail: the mapping
        // describes the header row, not whether a cell held a value. There is no VAT id column
        // here, so that key is absent altogether.
        QCOMPARE(alsListe(b.zuordnung), QStringList({"name=Firma", "strasse=Straße", "plz=PLZ",
                                                     "ort=Ort", "land=Land", "email=E-Mail"}));
        QVERIFY(b.unbekannt.isEmpty());
        QVERIFY(b.hinweise.isEmpty());
    }

    void csvMitBomWindowsZeilenUndAnfuehrungszeichen() {
        // Kurz shows what a customer with nothing but a name gets: empty text fields, country DE
        // and both optionals unset. Anna's street shows that quotation marks inside a quoted cell
        // survive.
        const Importbefund b = kundenimport::liesKunden(datei("bom_crlf.csv"));
        QVERIFY(b.gueltig());
        QCOMPARE(
            zeilen(b),
            QStringList({"Müller, Anna|Weg \"am\" See 1|1010|Wien|AT|ATU12345678|anna@example.at",
                         "Bauer KG||80331|München|AT|-|-", "Kurz||||DE|-|-"}));
        // Blank lines are not counted, so the nameless row is line 3.
        QCOMPARE(b.hinweise, QStringList{"Zeile 3: ohne Namen"});
        // The empty header cell is not reported, the repeated "Name" column is ignored.
        QCOMPARE(b.unbekannt, QStringList{"Notiz"});
        // zeile does not print fremdnummer, so this entry is the only trace of the customer number
        // column that the test can see.
        QCOMPARE(
            alsListe(b.zuordnung),
            QStringList({"fremdnummer=Kundennummer", "name=Name", "strasse=Anschrift", "plz=PLZ",
                         "ort=Stadt", "land=Country", "ustId=USt-IdNr.", "email=e_mail"}));
    }

    void csvInLatin1() {
        const Importbefund b = kundenimport::liesKunden(datei("latin1.csv"));
        QVERIFY(b.gueltig());
        // The file has no country column, as the mapping below shows, so DE is the default and not
        // a value that was read.
        QCOMPARE(zeilen(b), QStringList{"Schröder OHG|Königsallee 1|40212|Düsseldorf|DE|-|-"});
        QCOMPARE(alsListe(b.zuordnung),
                 QStringList({"name=Kunde", "strasse=Straße", "plz=PLZ", "ort=Ort"}));
    }

    void csvMitTabulator() {
        const Importbefund b = kundenimport::liesKunden(datei("tab.csv"));
        // The country NO and the VAT id DE111 do not belong together and are both kept as they
        // stand: the import does not check one against the other.
        QCOMPARE(zeilen(b), QStringList{"A|||B|NO|DE111|-"});
        QCOMPARE(alsListe(b.zuordnung),
                 QStringList({"name=Name", "ort=Ort", "land=Land", "ustId=Steuernummer"}));
    }

    void csvAbgelehnt_data() {
        // Rows are sample file, exact refusal text, unmapped headers and hints. A refused import
        // still reports the last two, so that the user can see why nothing fitted.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("fehler");
        QTest::addColumn<QStringList>("unbekannt");
        QTest::addColumn<QStringList>("hinweise");
        QTest::newRow("nur Kopfzeile") << "nur_kopf.csv"
                                       << "Die Datei enthält keine Datenzeilen — erwartet werden "
                                          "eine Kopfzeile und mindestens ein Kunde."
                                       << QStringList() << QStringList();
        // The message lists the whole header row, while unbekannt holds just the cell without a
        // meaning. Nummer and Ort are recognised and so are missing from it.
        QTest::newRow("keine Namensspalte") << "ohne_namensspalte.csv"
                                            << "In der Kopfzeile ist keine Spalte für den Namen "
                                               "erkennbar. Gefunden: Nummer, Ort, Bemerkung"
                                            << QStringList{"Bemerkung"} << QStringList();
        QTest::newRow("keine Zeile mit Namen")
            << "ohne_namen.csv"
            << "Keine verwertbare Zeile gefunden." << QStringList()
            << QStringList({"Zeile 2: ohne Namen", "Zeile 3: ohne Namen"});
    }

    void csvAbgelehnt() {
        QFETCH(QString, name);
        QFETCH(QString, fehler);
        QFETCH(QStringList, unbekannt);
        QFETCH(QStringList, hinweise);
        // The temporary from toUtf8 lives until the end of the full expression, so the pointer
        // stays valid for the whole call of datei. Storing the pointer in a variable first would
        // leave it dangling.
        const Importbefund b = kundenimport::liesKunden(datei(name.toUtf8().constData()));
        QVERIFY(!b.gueltig());
        // value_or turns a missing error into an empty text, so the comparison fails with a
        // readable message instead of reading an empty optional.
        QCOMPARE(b.fehler.value_or(QString()), fehler);
        QCOMPARE(b.unbekannt, unbekannt);
        QCOMPARE(b.hinweise, hinweise);
        QVERIFY(b.kunden.isEmpty());
        // In ohne_namen.csv the header was understood and just the rows failed, so its mapping is
        // kept. In the other two files the import stops before a usable mapping exists.
        if (name != QLatin1String("ohne_namen.csv")) QVERIFY(b.zuordnung.isEmpty());
    }

    // A header of many thousand cells without a name column: the refusal names the
    // first few, each cut short, and counts the rest, instead of every cell.
    void breiteKopfzeileOhneNamenWirdKurzAbgelehnt() {
        QStringList kopf;
        for (int i = 0; i < 50000; ++i) kopf << QStringLiteral("Spalte%1").arg(i);
        // Index 3 lies among the cells that the message quotes, so the shortening of a single long
        // cell becomes visible.
        kopf[3] = QString(200, QLatin1Char('L'));
        // The second row matters: a file with nothing but a header is refused with a different
        // message, as nur_kopf.csv shows.
        const QByteArray csv = kopf.join(QLatin1Char(';')).toUtf8() + "\nx;y\n";
        const Importbefund b = kundenimport::liesKunden(csv);
        QVERIFY(!b.gueltig());
        // Ten cells are quoted, Spalte0 to Spalte9, with the 200 letters at index 3 cut to 40 plus
        // an ellipsis. The count is the remainder: 50000 - 10 = 49990.
        QCOMPARE(b.fehler.value_or(QString()),
                 QStringLiteral("In der Kopfzeile ist keine Spalte für den Namen erkennbar. "
                                "Gefunden: Spalte0, Spalte1, Spalte2, ") +
                     QString(40, QLatin1Char('L')) + QChar(0x2026) +
                     QStringLiteral(", Spalte4, Spalte5, Spalte6, Spalte7, Spalte8, Spalte9 und "
                                    "49990 weitere"));
    }

    void aufzaehlung_data() {
        QTest::addColumn<QStringList>("texte");
        QTest::addColumn<QString>("text");
        QTest::newRow("leer") << QStringList() << QString();
        QTest::newRow("drei") << QStringList{"a", "b", "c"} << QStringLiteral("a, b, c");
        QStringList elf;
        // Eleven is the smallest list that is shortened: the entries 0 to 9 are written out and
        // one is left to count. The three-item row shows that a short list gets no "und" at all.
        for (int i = 0; i < 11; ++i) elf << QString::number(i);
        QTest::newRow("elf") << elf << QStringLiteral("0, 1, 2, 3, 4, 5, 6, 7, 8, 9 und 1 weitere");
    }
    void aufzaehlung() {
        QFETCH(QStringList, texte);
        QFETCH(QString, text);
        QCOMPARE(kundenimport::aufzaehlung(texte), text);
    }

    // ---- CSV rules on small inputs --------------------------------------------------

    void trennzeichen_data() {
        // The expected name tells which separator was chosen: with the wrong one the header cells
        // stick together, Name is not recognised and the result is empty.
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QString>("name");
        // Two commas beat one semicolon. Split at the comma, the header is a | b;c | Name and the
        // row 1 | 2;3 | X, so the name is X.
        QTest::newRow("Komma gewinnt") << QByteArray("a,b;c,Name\n1,2;3,X\n") << "X";
        QTest::newRow("Semikolon gewinnt") << QByteArray("Name;b;c,d\nX;2;3,4\n") << "X";
        QTest::newRow("Gleichstand: Semikolon vor Komma")
            << QByteArray("Name;b,c;d,e\nX;2,3;4,5\n") << "X";
        // One comma against one tab. The comma wins, so the first cell is Name; split at the tab
        // it would read "Name,b" and name no column.
        QTest::newRow("Gleichstand: Komma vor Tab") << QByteArray("Name,b\tc\nX,2\t3\n") << "X";
        QTest::newRow("Tabulator") << QByteArray("Name\tOrt\tPLZ\nX\tY\tZ\n") << "X";
        // The two semicolons inside quotes tie with the two commas outside, and the semicolon wins
        // ties. The quotes then keep the whole header in one cell, so no name column is found.
        QTest::newRow("in Anführungszeichen zählt mit")
            << QByteArray("\"Na;me\",\"x;y\",z\n1,2,3\n") << "";
        // With nothing to count in the header, the semicolon is used. The row A,B;C therefore
        // starts with the cell "A,B", and the surplus cell C does no harm.
        QTest::newRow("kein Trenner: Semikolon") << QByteArray("Name\nA,B;C\n") << "A,B";
    }

    void trennzeichen() {
        QFETCH(QByteArray, csv);
        QFETCH(QString, name);
        const Importbefund b = kundenimport::liesKundenCsv(csv);
        // first() must not be called on an empty list, and a refused import has no customers. The
        // empty text stands for that case in the table.
        QCOMPARE(b.kunden.isEmpty() ? QString() : b.kunden.first().name, name);
    }

    void zellen_data() {
        QTest::addColumn<QByteArray>("zeile");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ort");
        QTest::newRow("Komma in Anführungszeichen")
            << QByteArray("\"Müller, Anna\",Berlin") << "Müller, Anna"
            << "Berlin";
        // Inside a quoted cell a doubled quotation mark stands for one mark, and the last of the
        // three at the end closes the cell.
        QTest::newRow("doppelte Anführungszeichen")
            << QByteArray("\"Der \"\"Laden\"\"\",X") << "Der \"Laden\""
            << "X";
        // Quotes may open in the middle of a cell. They protect the comma between them and are
        // then dropped, so the text around them joins up.
        QTest::newRow("Anführung mitten in der Zelle")
            << QByteArray("Alpha \"B,C\" D,X") << "Alpha B,C D"
            << "X";
        // Trimming happens after the quotes are removed, otherwise the blanks inside them would
        // survive.
        QTest::newRow("Leerraum in Anführungszeichen") << QByteArray("\"  A  \",\" X \"") << "A"
                                                       << "X";
        // A quote that is not closed swallows the separator up to the end of the line, so the
        // whole rest becomes the name and the town stays empty.
        QTest::newRow("offene Anführung bis Zeilenende") << QByteArray("\"A,X") << "A,X"
                                                         << "";
        QTest::newRow("zu wenige Zellen") << QByteArray("A") << "A"
                                          << "";
        // The literal is split after \x01 because C is a hex digit and would be read as part of
        // the escape. Tab, 0x01 and 0x7F each become one space.
        QTest::newRow("Steuerzeichen werden Leerzeichen") << QByteArray(
                                                                 "\"A\tB\x01"
                                                                 "C\",X\x7fY")
                                                          << "A B C"
                                                          << "X Y";
    }

    void zellen() {
        QFETCH(QByteArray, zeile);
        QFETCH(QString, name);
        QFETCH(QString, ort);
        const Importbefund b = kundenimport::liesKundenCsv("Name,Ort\n" + zeile + "\n");
        // Checked before first() below, which needs at least one customer. The row is also the
        // only one in the file, so a second customer would be a fault in splitting.
        QCOMPARE(b.kunden.size(), 1);
        QCOMPARE(b.kunden.first().name, name);
        QCOMPARE(b.kunden.first().ort, ort);
    }

    void steuerzeichenAusWindows1252() {
        // 0x81 is no UTF-8, so the file is read as Windows-1252, which leaves it a
        // control character.
        const Importbefund b = kundenimport::liesKundenCsv(
            "Name;Ort\nA\x81"
            "B;K\xf6ln\n");
        // 0xF6 becomes ö and 0x81 the control character U+0081, which is replaced by a space like
        // the ones in plain ASCII.
        QCOMPARE(zeilen(b), QStringList{"A B|||Köln|DE|-|-"});
    }

    // Other encodings spreadsheets and phones write: each must give the same text.
    void zeichensaetze_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("kunde");
        // The low quotation mark, the dash and the euro sign exist in Windows-1252 but not in ISO
        // 8859-1. Decoding the one-byte row as strict Latin-1 would turn them into control
        // characters and fail here.
        const QString text = QStringLiteral("Name;Ort\r\nMüller „Bau“ – 5 €;Köln\r\n");
        const QString kunde = QStringLiteral("Müller „Bau“ – 5 €|||Köln|DE|-|-");
        // Writes the byte-order mark and then each UTF-16 unit in the chosen order. The euro sign
        // U+20AC becomes AC 20 in little endian and 20 AC in big endian.
        const auto utf16 = [](bool le, const QString& inhalt) {
            QByteArray b = le ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
            for (const QChar c : inhalt) {
                const char hoch = static_cast<char>(c.unicode() >> 8);
                const char tief = static_cast<char>(c.unicode() & 0xFF);
                b.append(le ? tief : hoch).append(le ? hoch : tief);
            }
            return b;
        };
        QTest::newRow("UTF-16LE mit BOM") << utf16(true, text) << kunde;
        QTest::newRow("UTF-16BE mit BOM") << utf16(false, text) << kunde;
        // The literal is split after \x84 because the B and a of "Bau" are hex digits and would be
        // taken into the escape.
        QTest::newRow("Windows-1252") << QByteArray(
                                             "Name;Ort\r\nM\xfcller \x84"
                                             "Bau\x93 \x96 5 \x80;K\xf6ln\r\n")
                                      << kunde;
        QTest::newRow("UTF-8") << text.toUtf8() << kunde;
        // In UTF-16 a zero byte follows each ASCII letter, so BEGIN:VCARD can be recognised only
        // once the bytes are decoded. This row fails if the reader is chosen on the raw bytes.
        QTest::newRow("vCard in UTF-16LE")
            << utf16(true, QStringLiteral("BEGIN:VCARD\r\nFN:Jürgen\r\nEND:VCARD\r\n"))
            << QStringLiteral("Jürgen||||DE|-|-");
    }

    void zeichensaetze() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, kunde);
        const Importbefund b = kundenimport::liesKunden(bytes);
        QCOMPARE(zeilen(b), QStringList{kunde});
    }

    void kopfzeilen_data() {
        QTest::addColumn<QString>("kopf");
        QTest::addColumn<QString>("schluessel");  // empty: unrecognised
        // Case, hyphen, underscore, blank and slash do not matter when a header is matched, and ä
        // counts the same as ae. The rows pair such spellings with the key they must all reach.
        QTest::newRow("E-Mail") << "E-Mail"
                                << "email";
        QTest::newRow("e_mail") << "e_mail"
                                << "email";
        QTest::newRow("EMAIL") << "EMAIL"
                               << "email";
        QTest::newRow("Strasse") << "Strasse"
                                 << "strasse";
        QTest::newRow("STRASSE + Nr") << "Straße/Nr."
                                      << "strasse";
        QTest::newRow("Steuernummer ist USt-Id") << "Steuernummer"
                                                 << "ustId";
        QTest::newRow("Umsatzsteuer-ID") << "Umsatzsteuer-ID"
                                         << "ustId";
        QTest::newRow("Ländercode") << "Ländercode"
                                    << "land";
        QTest::newRow("Laendercode") << "Laendercode"
                                     << "land";
        QTest::newRow("Zip Code") << "Zip Code"
                                  << "plz";
        QTest::newRow("Wohnort") << "Wohnort"
                                 << "ort";
        QTest::newRow("Debitor") << "Debitor"
                                 << "fremdnummer";
        QTest::newRow("Kundenname") << "Kunden-Name"
                                    << "name";
        // Vorname ends in "name" but is not a customer name: headers are matched as a whole, not
        // by a part of them.
        QTest::newRow("Vorname unbekannt") << "Vorname"
                                           << "";
        QTest::newRow("Telefon unbekannt") << "Telefon"
                                           << "";
    }

    void kopfzeilen() {
        QFETCH(QString, kopf);
        QFETCH(QString, schluessel);
        // The second column, Firma, supplies a name, so that the import is not refused when the
        // tested header means something else or nothing.
        const QByteArray csv = (kopf + QStringLiteral(";Firma\nx;A\n")).toUtf8();
        const Importbefund b = kundenimport::liesKundenCsv(csv);
        QStringList erwartet;
        if (!schluessel.isEmpty()) erwartet.append(schluessel + QLatin1Char('=') + kopf);
        // If the tested header is itself a name column, it comes first and Firma is dropped:
        // "Kunden-Name" expects just name=Kunden-Name. For "Vorname" the expectation is name=Firma
        // alone, with Vorname among the unknown headers.
        if (schluessel != QLatin1String("name")) erwartet.append(QStringLiteral("name=Firma"));
        QCOMPARE(alsListe(b.zuordnung), erwartet);
        QCOMPARE(b.unbekannt, schluessel.isEmpty() ? QStringList{kopf} : QStringList());
    }

    void ersteNamensspalteGilt() {
        const Importbefund b =
            kundenimport::liesKundenCsv("Firma,Name,Kundennummer\nA GmbH,Anna,17\n");
        // Firma and Name both stand for the name. The one further left wins, so the customer is A
        // GmbH and not Anna, and the losing column is not reported as unknown either.
        QCOMPARE(zeilen(b), QStringList{"A GmbH||||DE|-|-"});
        QCOMPARE(alsListe(b.zuordnung), QStringList({"name=Firma", "fremdnummer=Kundennummer"}));
        QVERIFY(b.unbekannt.isEmpty());
    }

    void laender_data() {
        QTest::addColumn<QString>("land");
        QTest::addColumn<QString>("code");
        // Codes and country names are matched without regard to case, outer blanks and umlaut
        // case, in German as well as in English.
        QTest::newRow("Kleinschrift") << "at"
                                      << "AT";
        QTest::newRow("Österreich") << "Österreich"
                                    << "AT";
        QTest::newRow("mit Leerraum") << "  schweiz "
                                      << "CH";
        QTest::newRow("España") << "España"
                                << "ES";
        QTest::newRow("Dänemark") << "DÄNEMARK"
                                  << "DK";
        QTest::newRow("Tschechien") << "Tschechien"
                                    << "CZ";
        QTest::newRow("jedes Land der Liste") << "Norwegen"
                                              << "NO";
        QTest::newRow("englischer Name") << "United Kingdom"
                                         << "GB";
        // UK is not the ISO code of the country, so it needs a translation although it already
        // looks like a two-letter code.
        QTest::newRow("UK ist das Vereinigte Königreich") << "UK"
                                                          << "GB";
        QTest::newRow("Deutschland") << "Deutschland"
                                     << "DE";
        QTest::newRow("leer") << ""
                              << "DE";
        // What names no country is kept as the file has it: the editor asks
        // for the country before the first invoice, nothing is guessed.
        QTest::newRow("zwei Zeichen, kein Land") << "x1"
                                                 << "X1";
        // Three-letter codes are not translated, so AUT does not become AT. Values that name no
        // country are only put in capitals, as x1 and Atlantis show.
        QTest::newRow("drei Buchstaben") << "AUT"
                                         << "AUT";
        QTest::newRow("unbekannt") << "Atlantis"
                                   << "ATLANTIS";
    }

    void laender() {
        QFETCH(QString, land);
        QFETCH(QString, code);
        const Importbefund b = kundenimport::liesKundenCsv(
            (QStringLiteral("Name;Land\nA;") + land + QLatin1Char('\n')).toUtf8());
        QCOMPARE(b.kunden.size(), 1);
        QCOMPARE(b.kunden.first().land, code);
    }

    // ---- vCard ----------------------------------------------------------------------

    void vcardDatei() {
        const Importbefund b = kundenimport::liesKunden(datei("kontakte.vcf"));
        QVERIFY(b.gueltig());
        // Erika's first e-mail stands in a group ("item1.EMAIL") and is hers as well.
        QCOMPARE(zeilen(b),
                 QStringList({"Muster AG|Hauptstr. 5|50667|Köln|DE|-|max.mustermann@muster.example",
                              "Erika Beispiel||||DE|-|erika@item.example",
                              "Müller; Söhne GmbH, Berlin|Am Markt 1, Hof|1010|Wien|AT|-|-",
                              "Solo||||DE|-|-"}));
        QCOMPARE(b.hinweise, QStringList{"Kontakt vor Zeile 22: ohne Namen"});
        QVERIFY(b.unbekannt.isEmpty());
        // A vCard has no header row, so the mapping names the properties read. leserWahl relies on
        // the first entry, "ORG / FN", to tell which reader ran.
        QCOMPARE(alsListe(b.zuordnung),
                 QStringList({"name=ORG / FN", "strasse=ADR", "email=EMAIL"}));
    }

    void vcardNamen_data() {
        QTest::addColumn<QString>("zeilen");
        QTest::addColumn<QString>("name");  // empty: the card has no name
        // N stores the family name first and the given name second; the result puts them the other
        // way round and skips the empty parts.
        QTest::newRow("N ohne FN") << "N:Mustermann;Max;;;"
                                   << "Max Mustermann";
        // ORG wins wherever it stands in the card, and just its first part counts: the department
        // Vertrieb is left out.
        QTest::newRow("ORG vor N") << "N:Mustermann;Max;;;\nORG:Muster AG;Vertrieb"
                                   << "Muster AG";
        QTest::newRow("FN ersetzt N") << "N:Mustermann;Max\nFN:Dr. Max M."
                                      << "Dr. Max M.";
        // N merely fills a gap: it is used until FN appears and ignored afterwards. Together with
        // the row above this makes the order of the two lines irrelevant.
        QTest::newRow("N nach FN zählt nicht") << "FN:Erika\nN:Muster;Max"
                                               << "Erika";
        QTest::newRow("nur Nachname") << "N:Mustermann"
                                      << "Mustermann";
        // The first part of ORG is empty, so the department behind it must not become the company
        // name; FN steps in.
        QTest::newRow("leere ORG fällt auf FN zurück") << "ORG:;Einkauf\nFN:Erika"
                                                       << "Erika";
        QTest::newRow("spätere ORG ersetzt") << "ORG:Alt AG\nORG:Neu AG"
                                             << "Neu AG";
        QTest::newRow("Parameter werden übergangen") << "FN;CHARSET=UTF-8;LANGUAGE=de:Erika"
                                                     << "Erika";
        QTest::newRow("Gruppenpräfix zählt nicht") << "item1.FN:Erika"
                                                   << "Erika";
        QTest::newRow("Eigenschaft in Kleinschrift") << "fn:Erika"
                                                     << "Erika";
        // The escaped semicolon belongs to the family name, so the value has to be split before
        // the escapes are resolved.
        QTest::newRow("maskiertes Semikolon in N") << "N:Muster\\;mann;Max"
                                                   << "Max Muster;mann";
        // The card holds two backslashes and an n. Read from left to right, the pair gives one
        // backslash and the n stays a letter; replacing \n first would wrongly produce a line
        // break.
        QTest::newRow("Backslash") << "FN:A\\\\nB"
                                   << "A\\nB";
        QTest::newRow("Zeilenumbruch wird Leerzeichen") << "FN:A\\nB\\NC"
                                                        << "A B C";
        QTest::newRow("unbekannte Maskierung bleibt") << "FN:A\\tB"
                                                      << "A\\tB";
        QTest::newRow("Steuerzeichen wird Leerzeichen") << "FN:A\x0b"
                                                           "B"
                                                        << "A B";
        QTest::newRow("nur Steuerzeichen ist kein Name") << "FN:\x01\x02"
                                                         << "";
        QTest::newRow("Zeile ohne Doppelpunkt") << "FN Erika"
                                                << "";
        // vCard 2.1 as phones export it: quoted-printable in the named character set.
        QTest::newRow("quoted-printable UTF-8")
            << "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=BCrgen;;;"
            << "Jürgen Müller";
        // The named character set is ISO 8859-1, yet =80 must give the euro sign, so such text is
        // decoded as Windows-1252, which holds the sign at 0x80.
        QTest::newRow("quoted-printable Latin-1")
            << "FN;ENCODING=QUOTED-PRINTABLE;CHARSET=ISO-8859-1:Gr=FC=DFe =80"
            << "Grüße €";
        QTest::newRow("quoted-printable ohne ENCODING=, ohne CHARSET")
            << "FN;QUOTED-PRINTABLE:Stra=C3=9Fe"
            << "Straße";
        // A "=" at the end of a line continues the value on the next one. The blank before GmbH
        // must survive, although a leading blank would otherwise mark a folded line and be
        // removed.
        QTest::newRow("quoted-printable weicher Umbruch")
            << "ORG;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller =\nund S=C3=B6hne=\n GmbH"
            << "Müller und Söhne GmbH";
        // =ZZ is no pair of hex digits and =4 is cut off, so both stay in the text as they are.
        QTest::newRow("quoted-printable, kein Paar") << "FN;ENCODING=QUOTED-PRINTABLE:A=ZZ=4"
                                                     << "A=ZZ=4";
        QTest::newRow("ohne quoted-printable bleibt =") << "FN:A=3DB"
                                                        << "A=3DB";
    }

    void vcardNamen() {
        QFETCH(QString, zeilen);
        QFETCH(QString, name);
        const QByteArray vcf = "BEGIN:VCARD\n" + zeilen.toUtf8() + "\nEND:VCARD\n";
        const Importbefund b = kundenimport::liesKundenVcf(vcf);
        QCOMPARE(b.kunden.isEmpty() ? QString() : b.kunden.first().name, name);
        // A nameless card leaves exactly one hint, a named one leaves none, so each row also
        // checks that nothing is reported without cause.
        QCOMPARE(b.hinweise.size(), name.isEmpty() ? 1 : 0);
    }

    void vcardAdresseUndEmail() {
        // The parts of ADR run post box, addition, street, town, region, postcode, country. The
        // first address has no street and is passed over as a whole: its AT must not leak into the
        // result, which shows the default DE. The third e-mail comes too late, because a.de was
        // already taken.
        const Importbefund b = kundenimport::liesKundenVcf(
            "BEGIN:VCARD\r\nFN:A\r\nEMAIL:\r\nADR:;;;Ort ohne Straße;;11111;AT\r\n"
            "ADR:;;Weg 1;Bonn;;53111;\r\nEMAIL;TYPE=WORK:  a@b.de  "
            "\r\nEMAIL:c@d.de\r\nEND:VCARD\r\n");
        // An empty street or e-mail counts as not yet collected.
        QCOMPARE(zeilen(b), QStringList{"A|Weg 1|53111|Bonn|DE|-|a@b.de"});
    }

    // Desktop and web address books put an address or an e-mail with its label
    // or country into a group; the grouped property is read like a plain one.
    void vcardGruppen() {
        const Importbefund b = kundenimport::liesKundenVcf(
            "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Groß;Jürgen;;;\r\nFN:Jürgen Groß\r\n"
            "item1.ADR;type=WORK;type=pref:;;Lindwurmstraße 12;München;;80337;Deutschland\r\n"
            "item1.X-ABADR:de\r\nitem2.EMAIL;type=INTERNET:j@gross.example\r\n"
            "item2.X-ABLabel:Buchhaltung\r\nitem3.ORG:Bäckerei Groß\r\nEND:VCARD\r\n");
        // ORG from group item3 beats FN, and Deutschland is turned into DE as in a CSV file. The
        // X- properties are skipped without a hint.
        QCOMPARE(zeilen(b), QStringList{"Bäckerei Groß|Lindwurmstraße 12|80337|München|DE|-|"
                                        "j@gross.example"});
        QVERIFY(b.hinweise.isEmpty());
    }

    void vcardFaltungUndKartenGrenzen() {
        const Importbefund b = kundenimport::liesKundenVcf(
            " verwaist\nBEGIN:VCARD\nFN:Weg\nBEGIN:VCARD\nFN:Ers\n\ttes\nEND:VCARD\nFN:draußen\n"
            "END:VCARD\nBEGIN:VCARD\nTEL:1\n");
        // The second BEGIN drops the open card; the unclosed card at the end is
        // finished with the number of the last line.
        QCOMPARE(zeilen(b), QStringList{"Erstes||||DE|-|-"});
        // The text has eleven physical lines. Without the orphaned continuation at the top and the
        // folded "tes" nine are left, which is the number in the hint.
        QCOMPARE(b.hinweise, QStringList{"Kontakt vor Zeile 9: ohne Namen"});
    }

    void vcardAbgelehnt_data() {
        QTest::addColumn<QByteArray>("vcf");
        QTest::addColumn<QString>("fehler");
        QTest::addColumn<int>("hinweise");
        QTest::newRow("ohne Karte") << QByteArray("FN:Erika\n")
                                    << "In der Datei steht kein Kontakt (BEGIN:VCARD fehlt)." << 0;
        QTest::newRow("leer") << QByteArray()
                              << "In der Datei steht kein Kontakt (BEGIN:VCARD fehlt)." << 0;
        // Each nameless card gives its own hint, even the second one, which holds no property at
        // all.
        QTest::newRow("nur namenlose Karten")
            << QByteArray("BEGIN:VCARD\nTEL:1\nEND:VCARD\nBEGIN:VCARD\nEND:VCARD\n")
            << "Kein Kontakt mit Namen gefunden." << 2;
    }

    void vcardAbgelehnt() {
        QFETCH(QByteArray, vcf);
        QFETCH(QString, fehler);
        QFETCH(int, hinweise);
        const Importbefund b = kundenimport::liesKundenVcf(vcf);
        QVERIFY(!b.gueltig());
        QCOMPARE(b.fehler.value_or(QString()), fehler);
        QCOMPARE(b.hinweise.size(), hinweise);
        // A refused vCard file carries no mapping even if cards were found. This differs from CSV,
        // where a recognised header is kept.
        QVERIFY(b.zuordnung.isEmpty());
    }

    // A file that starts with the UTF-8 mark but holds a Latin-1 byte further on
    // (an export patched by hand) falls back to Latin-1; the mark must still go,
    // or the first card's BEGIN line and the first header cell are not recognised.
    void bomVorLatin1Text() {
        // The single byte FC makes the text invalid as UTF-8. Read as Latin-1, the three mark
        // bytes would turn into visible characters in front of BEGIN, unless they are removed
        // beforehand.
        const Importbefund karte = kundenimport::liesKunden(
            "\xef\xbb\xbf"
            "BEGIN:VCARD\r\nFN:M\xfcller\r\nEND:VCARD\r\n");
        QCOMPARE(zeilen(karte), QStringList{"Müller||||DE|-|-"});
        QVERIFY(karte.hinweise.isEmpty());

        const Importbefund csv = kundenimport::liesKunden(
            "\xef\xbb\xbf"
            "Firma;Notiz\r\nM\xfcller;x\r\n");
        QCOMPARE(zeilen(csv), QStringList{"Müller||||DE|-|-"});
        QCOMPARE(alsListe(csv.zuordnung), QStringList{"name=Firma"});
        QCOMPARE(csv.unbekannt, QStringList{"Notiz"});
    }

    void leserWahl_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("vcard");
        QTest::newRow("vCard") << QByteArray("begin:vcard\nFN:A\nend:vcard\n") << true;
        QTest::newRow("vCard nach BOM") << QByteArray(
                                               "\xef\xbb\xbf"
                                               "BEGIN:VCARD\nFN:A\nEND:VCARD\n")
                                        << true;
        // The marker is looked for only near the start of the file. Behind 210 blanks it is out of
        // reach, so the bytes go to the CSV reader.
        QTest::newRow("BEGIN:VCARD erst nach 200 Bytes")
            << QByteArray(210, ' ') + "BEGIN:VCARD\nFN:A\nEND:VCARD\n"
            << false;
        QTest::newRow("CSV") << QByteArray("Name\nA\n") << false;
    }

    void leserWahl() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, vcard);
        const Importbefund b = kundenimport::liesKunden(bytes);
        // value(0) gives a default pair when the mapping is empty, so a refused CSV file compares
        // as "no vCard" instead of reading past the list.
        QCOMPARE(b.zuordnung.value(0).second == QLatin1String("ORG / FN"), vcard);
    }
};

// The class with Q_OBJECT stands in a .cpp, so its moc output has to be included below the class;
// otherwise the program does not link.
KONTIVO_TEST_MAIN(TestKundenimport)
#include "test_kundenimport.moc"
