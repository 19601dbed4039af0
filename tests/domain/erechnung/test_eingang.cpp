/*
 * Checks how a received file is classified, searched for an embedded invoice and judged. Helpers
 * assemble small PDFs from text objects and streams compressed with zlib, which lets a table row
 * vary one property of the file at a time. The bytes go to liesEingang together with a name; the
 * tests then compare source kind, attachment name, amounts or error codes, and many hand the
 * result to pruefeStimmig, which holds the rules that must be true for every input. Sample
 * invoices from disk are read as they are and also in damaged form, with a fixed random seed so
 * that a failure can be repeated.
 */
#include <zlib.h>

#include <QDir>
#include <random>

#include "domain/erechnung/eingang.h"
#include "domain/erechnung/generator_ubl.h"
#include "generator_faelle.h"
#include "testhilfe.h"

using eingang::Eingangsergebnis;
using eingang::Quelle;
using pruefkern::Ampel;
using pruefkern::Sev;

// QtTest stores table cells as QVariant, which needs these types registered before a column uses
// them. The macro has to stand outside any namespace. Text and Cent below are mere aliases of the
// two optionals and are covered by them.
Q_DECLARE_METATYPE(eingang::Quelle)
Q_DECLARE_METATYPE(pruefkern::Ampel)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

using Text = std::optional<QString>;
using Cent = std::optional<qint64>;

// Holds number, currency and gross amount but no date, parties or tax groups, so the check rates
// it red although it is read without trouble. Other tests cut it at the first line break, cut it
// at </Invoice> or replace the number, so these three places must stay as they are.
const QByteArray ublRechnung =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\" "
    "xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\" "
    "xmlns:cac=\"urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2\">"
    "<cbc:ID>RE-2025-0042</cbc:ID><cbc:DocumentCurrencyCode>EUR</cbc:DocumentCurrencyCode>"
    "<cac:LegalMonetaryTotal><cbc:TaxInclusiveAmount>1190.00</cbc:TaxInclusiveAmount>"
    "</cac:LegalMonetaryTotal></Invoice>\n";

// A credit note with type code 381. It is accepted as a file of its own, while the search inside a
// PDF passes over it.
const QByteArray ublGutschrift =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<CreditNote xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2\" "
    "xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\">"
    "<cbc:ID>GS-1</cbc:ID><cbc:CreditNoteTypeCode>381</cbc:CreditNoteTypeCode></CreditNote>\n";

// Carries nothing but the number, which is enough to see that the CII reader was used: the tests
// look for CII-7.
const QByteArray ciiRechnung =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<rsm:CrossIndustryInvoice "
    "xmlns:rsm=\"urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100\" "
    "xmlns:ram=\"urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:"
    "100\">"
    "<rsm:ExchangedDocument><ram:ID>CII-7</ram:ID></rsm:ExchangedDocument>"
    "</rsm:CrossIndustryInvoice>\n";

// A decoy for the PDF search: it contains an XML declaration and is well supplied with tags, but
// it holds no invoice.
const QByteArray xmpPaket =
    "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
    "<?xml version=\"1.0\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
    "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"/></x:xmpmeta>\n<?xpacket "
    "end=\"w\"?>";

// The text in UTF-16 with its byte-order mark, little or big endian.
QByteArray utf16(const QByteArray& utf8, bool le) {
    // The declaration inside the text still says UTF-8 after the conversion, so rows built with
    // this helper also demand that the byte-order mark outranks the declared encoding.
    QByteArray b = le ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (const QChar c : QString::fromUtf8(utf8)) {
        const char hoch = static_cast<char>(c.unicode() >> 8);
        const char tief = static_cast<char>(c.unicode() & 0xFF);
        b.append(le ? tief : hoch).append(le ? hoch : tief);
    }
    return b;
}

// compressBound gives the largest possible size, so one call is enough. laenge goes in as the
// capacity and comes back as the real length; without the final resize the stream would end in
// zero bytes.
QByteArray zlib(const QByteArray& daten) {
    uLongf laenge = compressBound(static_cast<uLong>(daten.size()));
    QByteArray aus(static_cast<qsizetype>(laenge), '\0');
    compress2(reinterpret_cast<Bytef*>(aus.data()), &laenge,
              reinterpret_cast<const Bytef*>(daten.constData()), static_cast<uLong>(daten.size()),
              9);
    aus.resize(static_cast<qsizetype>(laenge));
    return aus;
}

// Raw deflate (no zlib wrapper) of `vorne`, then `nullen` spaces, then `hinten`;
// built piecewise so that a bomb of many megabytes costs little memory.
QByteArray deflate(const QByteArray& vorne, qint64 nullen = 0, const QByteArray& hinten = {},
                   int fenster = -15) {
    // Zero initialisation leaves the allocator fields null, which tells zlib to use its own
    // defaults; deflateInit2 reads them.
    z_stream z{};
    // A negative window size writes bare deflate data, while 15 adds the zlib header and checksum.
    // Callers pass 15 when the stream should look like ordinary FlateDecode data.
    deflateInit2(&z, 9, Z_DEFLATED, fenster, 9, Z_DEFAULT_STRATEGY);
    QByteArray aus;
    char puffer[65536];
    // Feeds one piece into the running stream and collects the output. next_in is not const in the
    // zlib interface, hence the cast; deflate does not write to its input.
    auto fuettere = [&](const QByteArray& stueck, int flush) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stueck.constData()));
        z.avail_in = static_cast<uInt>(stueck.size());
        // A full output buffer means that more may be waiting, so the call is repeated until it
        // leaves room. The leading :: is needed because this helper has the same name as the zlib
        // function.
        do {
            z.next_out = reinterpret_cast<Bytef*>(puffer);
            z.avail_out = sizeof puffer;
            ::deflate(&z, flush);
            aus.append(puffer, static_cast<qsizetype>(sizeof puffer - z.avail_out));
        } while (z.avail_out == 0);
    };
    fuettere(vorne, Z_NO_FLUSH);
    const QByteArray block(1 << 20, ' ');
    // One block of 1 MiB is fed again and again, and the last round takes just what is left. For
    // 40 << 20 this makes 40 rounds without holding 40 MiB in memory.
    for (qint64 rest = nullen; rest > 0; rest -= block.size()) {
        fuettere(rest >= block.size() ? block : block.left(rest), Z_NO_FLUSH);
    }
    // Z_FINISH writes out what zlib still holds back and closes the stream, so this call is needed
    // even if hinten is empty. Only then may deflateEnd release the state.
    fuettere(hinten, Z_FINISH);
    deflateEnd(&z);
    return aus;
}

// One PDF object with a stream.
QByteArray strom(int nr, const QByteArray& dict, const QByteArray& daten) {
    // /Length counts the data alone: the line break after "stream" and the one before "endstream"
    // are not part of it.
    return QByteArray::number(nr) + " 0 obj\n<<" + dict + " /Length " +
           QByteArray::number(daten.size()) + ">>\nstream\r\n" + daten + "\r\nendstream\nendobj\n";
}

// An object without a stream. The tests use it for names that are not linked to any embedded file.
QByteArray objekt(int nr, const QByteArray& dict) {
    return QByteArray::number(nr) + " 0 obj\n<<" + dict + ">>\nendobj\n";
}

// There is no cross-reference table, and /Root points to an object that the rows do not supply.
// Streams and names must therefore be found by searching the bytes, not by walking the document
// tree.
QByteArray pdf(const QList<QByteArray>& teile) {
    QByteArray p = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    for (const QByteArray& t : teile) p += t;
    return p + "trailer\n<</Root 1 0 R>>\n%%EOF\n";
}

// The object number is fixed at 5 because dateiSpez refers to it. Uncompressed data needs an empty
// filter, since the default announces FlateDecode.
QByteArray eingebettet(const QByteArray& daten,
                       const QByteArray& filter = " /Filter /FlateDecode") {
    return strom(5, "/Type /EmbeddedFile /Subtype /text#2Fxml" + filter, daten);
}

// schluessel is /F or /UF, and /EF ties the name to object 5. The name goes between the
// parentheses unchanged, so a caller has to bring its own PDF escapes, such as \137.
QByteArray dateiSpez(const QByteArray& schluessel, const QByteArray& name) {
    return objekt(4, "/Type /Filespec " + schluessel + " (" + name + ") /EF <</F 5 0 R>>");
}

// Holds what every result must satisfy, whatever the input.
void pruefeStimmig(const Eingangsergebnis& e, const QByteArray& bytes, const QString& name) {
    // A failed QCOMPARE leaves just this function, not the test that called it. A caller that
    // loops has to ask QtTest itself whether something failed.
    QCOMPARE(e.name, name);
    QCOMPARE(e.bytes, bytes);
    QVERIFY(!e.befunde.isEmpty());
    // The light must follow from the findings alone, so the result cannot show a colour that its
    // own list does not support.
    QCOMPARE(e.ampel, pruefkern::ampelAus(e.befunde));
    const bool mitRechnung =
        e.quelle == Quelle::xmlUbl || e.quelle == Quelle::xmlCii || e.quelle == Quelle::pdfZugferd;
    // An invoice is present exactly for the three kinds that carry one, and an attachment name
    // only for the PDF kind among them. Code that reads the result may rely on both directions.
    QCOMPARE(e.rechnung.has_value(), mitRechnung);
    QCOMPARE(e.anhangName.has_value(), e.quelle == Quelle::pdfZugferd);
    if (e.quelle == Quelle::pdfZugferd || e.quelle == Quelle::pdfOhne)
        QVERIFY(bytes.startsWith("%PDF-"));
    // Without an invoice there is nothing to check item by item, so the single finding is the
    // reason why.
    if (!mitRechnung) QCOMPARE(e.befunde.size(), 1);
    QVERIFY(!e.klartext().isEmpty());
}

QStringList fehlerCodes(const Eingangsergebnis& e) {
    // Keeps the order of the findings and drops everything below an error, so expectations can
    // list codes in the order of the checks.
    QStringList codes;
    for (const auto& b : e.befunde) {
        if (b.sev == Sev::fehler) codes << b.code;
    }
    return codes;
}

}  // namespace

class TestEingang : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- Kind of file ---------------------------------------------------------------

    void dateiart_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Quelle>("quelle");
        QTest::addColumn<Ampel>("ampel");
        QTest::addColumn<QString>("ersterText");
        const QString unlesbar = QStringLiteral(
            "Die Datei ist weder ein PDF noch eine lesbare XML-Datei. Bitte die Originaldatei des "
            "Absenders verwenden.");
        const QString fremd = QStringLiteral(
            "XML erkannt, aber kein E-Rechnungs-Format nach EN 16931 (weder UBL noch CII).");
        const QString pflicht1 = QStringLiteral("Rechnungsnummer: vorhanden.");
        // Red although the first finding is positive: the number is there, but these short samples
        // lack the other mandatory details.
        QTest::newRow("UBL-Rechnung") << ublRechnung << Quelle::xmlUbl << Ampel::rot << pflicht1;
        QTest::newRow("UBL-Gutschrift")
            << ublGutschrift << Quelle::xmlUbl << Ampel::rot << pflicht1;
        // The root name counts without regard to case and even without a namespace. The ID inside
        // is not in the UBL namespace, though, and therefore is not taken as the invoice number.
        QTest::newRow("INVOICE ohne Namensraum")
            << QByteArray("<INVOICE><ID>1</ID></INVOICE>") << Quelle::xmlUbl << Ampel::rot
            << QStringLiteral("Pflichtangabe fehlt: Rechnungsnummer.");
        // Here the root is called Beleg, and the end of its namespace alone makes the file count
        // as UBL.
        QTest::newRow("fremder Namensraum mit Invoice-2")
            << QByteArray("<Beleg xmlns=\"urn:x:Invoice-2\"/>") << Quelle::xmlUbl << Ampel::rot
            << QStringLiteral("Pflichtangabe fehlt: Rechnungsnummer.");
        QTest::newRow("CII") << ciiRechnung << Quelle::xmlCii << Ampel::rot << pflicht1;
        QTest::newRow("CII mit BOM")
            << QByteArray("\xEF\xBB\xBF") + ciiRechnung << Quelle::xmlCii << Ampel::rot << pflicht1;
        QTest::newRow("CII in UTF-16LE mit BOM")
            << utf16(ciiRechnung, true) << Quelle::xmlCii << Ampel::rot << pflicht1;
        QTest::newRow("UBL in UTF-16BE mit BOM")
            << utf16(ublRechnung, false) << Quelle::xmlUbl << Ampel::rot << pflicht1;
        // An order is UBL as well, but no invoice. The user must learn that the XML was readable,
        // so the text differs from that for unreadable files.
        QTest::newRow("Order") << QByteArray(
                                      "<?xml version=\"1.0\"?><Order xmlns=\"urn:oasis:names:"
                                      "specification:ubl:schema:xsd:Order-2\"/>")
                               << Quelle::unbekannt << Ampel::rot << fremd;
        QTest::newRow("Text") << QByteArray("Sehr geehrte Damen und Herren,") << Quelle::unbekannt
                              << Ampel::rot << unlesbar;
        QTest::newRow("leer") << QByteArray() << Quelle::unbekannt << Ampel::rot << unlesbar;
        // A PDF is recognised by the five characters %PDF- at the very first byte. This row lacks
        // the hyphen at the end, the next has another character in its place, and the third has a
        // blank in front.
        QTest::newRow("%PDF zu kurz")
            << QByteArray("%PDF") << Quelle::unbekannt << Ampel::rot << unlesbar;
        QTest::newRow("%PDF ohne Strich")
            << QByteArray("%PDF1.7 stream") << Quelle::unbekannt << Ampel::rot << unlesbar;
        QTest::newRow("Leerzeichen vor %PDF-")
            << QByteArray(" %PDF-1.7") << Quelle::unbekannt << Ampel::rot << unlesbar;
        // The mark alone is enough to count as a PDF, and the result is amber instead of red,
        // because a plain PDF may still be permitted.
        QTest::newRow("nur %PDF-") << QByteArray("%PDF-") << Quelle::pdfOhne << Ampel::amber
                                   << QStringLiteral(
                                          "Ein normales PDF ohne eingebettete Daten – keine "
                                          "E-Rechnung nach § 14 UStG. Das ist derzeit oft "
                                          "zulässig: bis Ende 2026 mit deiner Zustimmung, 2027 "
                                          "noch bei Ausstellern bis 800.000 € Vorjahresumsatz, "
                                          "bei Kleinbeträgen bis 250 € dauerhaft. Ab 2028 gilt "
                                          "die Pflicht für alle inländischen B2B-Umsätze. Prüfe "
                                          "die Pflichtangaben selbst und bewahre die Datei acht "
                                          "Jahre auf.");
    }

    void dateiart() {
        QFETCH(QByteArray, bytes);
        QFETCH(Quelle, quelle);
        QFETCH(Ampel, ampel);
        QFETCH(QString, ersterText);
        // The same name ending in .xml is used for the PDF rows too, which shows that the content
        // decides and not the extension. The umlaut checks that the name comes back unchanged.
        const QString name = QStringLiteral("Beleg März.xml");
        const Eingangsergebnis e = eingang::liesEingang(bytes, name);
        QCOMPARE(e.quelle, quelle);
        QCOMPARE(e.ampel, ampel);
        QCOMPARE(e.befunde.first().text, ersterText);
        pruefeStimmig(e, bytes, name);
        if (quelle == Quelle::unbekannt) {
            QCOMPARE(e.befunde.first().code, QStringLiteral("FORMAT"));
            QCOMPARE(e.befunde.first().norm, QString());
        }
        if (quelle == Quelle::pdfOhne) {
            QCOMPARE(e.befunde.first().code, QStringLiteral("KEINE-ERECHNUNG"));
            QCOMPARE(e.befunde.first().norm,
                     QStringLiteral("§ 14 Abs. 1, § 27 Abs. 38 UStG, § 33 UStDV"));
        }
    }

    void befundeInPruefreihenfolge() {
        const Eingangsergebnis e = eingang::liesEingang(ublGutschrift, QStringLiteral("g.xml"));
        QStringList codes;
        for (const auto& b : e.befunde) codes << b.code;
        // The findings follow the order of the checks, not their severity: BT-1 comes first
        // although the number is present. The last code comes from the type code 381 in the
        // sample.
        QCOMPARE(codes, (QStringList{"BT-1", "BT-2", "BT-27", "BT-31", "BT-44", "BT-72", "BG-23",
                                     "BT-112", "BT-10", "GUTSCHRIFT-381"}));
    }

    // ---- Searching a PDF --------------------------------------------------------------

    void pdfSuche_data() {
        // anhang and nummer are optionals, so a row can demand that there is none. An empty text
        // would be a different result.
        QTest::addColumn<QByteArray>("datei");
        QTest::addColumn<Quelle>("quelle");
        QTest::addColumn<Text>("anhang");
        QTest::addColumn<Text>("nummer");
        const Text re = QStringLiteral("RE-2025-0042");
        const Text fx = QStringLiteral("factur-x.xml");

        QTest::newRow("zlib in EmbeddedFile")
            << pdf({dateiSpez("/F", "factur-x.xml"), eingebettet(zlib(ublRechnung))})
            << Quelle::pdfZugferd << fx << re;
        // The filter is empty, so the invoice stands in the file as plain text, and its name is
        // given under /UF instead of /F.
        QTest::newRow("unkomprimiert")
            << pdf({dateiSpez("/UF", "xrechnung.xml"), eingebettet(ublRechnung, "")})
            << Quelle::pdfZugferd << Text(QStringLiteral("xrechnung.xml")) << re;
        // The dictionary announces FlateDecode, yet the data has no zlib header. The reader has to
        // accept both forms.
        QTest::newRow("rohes deflate")
            << pdf({dateiSpez("/F", "factur-x.xml"), eingebettet(deflate(ciiRechnung))})
            << Quelle::pdfZugferd << fx << Text(QStringLiteral("CII-7"));
        // Three names end in .xml, but factur-x.xml is both a known invoice name and the one
        // linked to the stream. The names around it have no /EF entry.
        QTest::newRow("bekannter Name schlägt ersten")
            << pdf({objekt(3, "/F (beleg.xml)"), dateiSpez("/UF", "factur-x.xml"),
                    objekt(6, "/F (order-x.xml)"), eingebettet(zlib(ublRechnung))})
            << Quelle::pdfZugferd << fx << re;
        // The name shown is the one of the file read, not the first one in the file.
        QTest::newRow("Name der gelesenen Datei")
            << pdf({objekt(3, "/F (bild.png)"), objekt(6, "/UF\n(Beleg.XML)"),
                    dateiSpez("/F", "zweit.xml"), eingebettet(zlib(ublRechnung))})
            << Quelle::pdfZugferd << Text(QStringLiteral("zweit.xml")) << re;
        // No name has an /EF entry, so none can be tied to the stream. The first one ending in
        // .xml is shown, whatever its case, and in lower case; bild.png is skipped.
        QTest::newRow("nicht zuzuordnen: erster XML-Name")
            << pdf({objekt(3, "/F (bild.png)"), objekt(6, "/UF\n(Beleg.XML)"),
                    objekt(4, "/F (zweit.xml)"), eingebettet(zlib(ublRechnung))})
            << Quelle::pdfZugferd << Text(QStringLiteral("beleg.xml")) << re;
        // Two embedded XML files: the known e-invoice name is read even when the
        // other one comes first in the file.
        const QByteArray andereRechnung = QByteArray(ublRechnung).replace("RE-2025-0042", "ANDERE");
        // The two streams differ just in their invoice number. RE-2025-0042 proves that object 7
        // was read, while ANDERE would mean that the first stream had won.
        QTest::newRow("zwei XML-Dateien, factur-x.xml hinten")
            << pdf({objekt(4, "/Type /Filespec /F (beilage.xml) /EF <</F 5 0 R>>"),
                    objekt(6, "/Type /Filespec /UF (factur-x.xml) /EF <</UF 7 0 R>>"),
                    strom(5, "/Type /EmbeddedFile /Filter /FlateDecode", zlib(andereRechnung)),
                    strom(7, "/Type /EmbeddedFile /Filter /FlateDecode", zlib(ublRechnung))})
            << Quelle::pdfZugferd << fx << re;
        // Both names count as invoice names here, so there is a ranking among them:
        // zugferd-invoice.xml goes before xrechnung.xml even though it stands second in the file.
        QTest::newRow("zwei XML-Dateien, xrechnung.xml vor zugferd-invoice.xml nicht")
            << pdf({objekt(4, "/Type /Filespec /F (xrechnung.xml) /EF <</F 5 0 R>>"),
                    objekt(6, "/Type /Filespec /F (zugferd-invoice.xml) /EF <</F 7 0 R>>"),
                    strom(5, "/Filter /FlateDecode", zlib(andereRechnung)),
                    strom(7, "/Filter /FlateDecode", zlib(ublRechnung))})
            << Quelle::pdfZugferd << Text(QStringLiteral("zugferd-invoice.xml")) << re;
        // Invoices the search used to miss: no XML declaration, UTF-16 behind its
        // byte-order mark, filter chains.
        const QByteArray ohneDeklaration = ublRechnung.mid(ublRechnung.indexOf('\n') + 1);
        // Encodes for the ASCII85 rows: four bytes form a 32-bit number that is written as five
        // digits to base 85, starting at the character '!'.
        const auto ascii85 = [](const QByteArray& daten) {
            QByteArray aus = "<~";
            for (qsizetype i = 0; i < daten.size(); i += 4) {
                const QByteArray gruppe = daten.mid(i, 4);
                quint32 wert = 0;
                // A short last group is filled with zero bytes to make the calculation work; the
                // digits that stem from the filling are dropped further down.
                for (int k = 0; k < 4; ++k)
                    wert = (wert << 8) |
                           (k < gruppe.size() ? static_cast<unsigned char>(gruppe[k]) : 0u);
                char zeichen[5];
                // The lowest digit comes out of the division first, so the array is filled from
                // the back.
                for (int k = 4; k >= 0; --k) {
                    zeichen[k] = static_cast<char>('!' + wert % 85);
                    wert /= 85;
                }
                // A group of n bytes yields n + 1 characters: a full one five, a single remaining
                // byte two. The decoder derives the length of the last group from this.
                aus.append(zeichen, gruppe.size() + 1);
                // Breaks the line after every 15 groups, the first time at i = 56, which is 75
                // characters. The decoder must skip this white space.
                if (i % 60 == 56) aus += '\n';
            }
            return aus + "~>";
        };
        // No object names the file, so the fixed text "eingebettete XML" takes the place of the
        // attachment name.
        QTest::newRow("ohne XML-Deklaration")
            << pdf({eingebettet(zlib(ohneDeklaration))}) << Quelle::pdfZugferd
            << Text(QStringLiteral("eingebettete XML")) << re;
        QTest::newRow("ohne XML-Deklaration, unkomprimiert")
            << pdf({eingebettet(ohneDeklaration, "")}) << Quelle::pdfZugferd
            << Text(QStringLiteral("eingebettete XML")) << re;
        // The compressed bytes hold UTF-16, in which the ASCII text <?xml does not occur as such.
        // The search has to look at the byte-order mark before it looks for marks in the text.
        QTest::newRow("UTF-16LE mit BOM")
            << pdf({dateiSpez("/F", "factur-x.xml"), eingebettet(zlib(utf16(ublRechnung, true)))})
            << Quelle::pdfZugferd << fx << re;
        QTest::newRow("UTF-16BE mit BOM, unkomprimiert")
            << pdf({eingebettet(utf16(ciiRechnung, false), "")}) << Quelle::pdfZugferd
            << Text(QStringLiteral("eingebettete XML")) << Text(QStringLiteral("CII-7"));
        // The filter list names the order of decoding. The data was compressed first and then
        // encoded, so ASCII85Decode has to stand in front.
        QTest::newRow("ASCII85 vor Flate")
            << pdf({dateiSpez("/F", "factur-x.xml"),
                    eingebettet(ascii85(zlib(ublRechnung)),
                                " /Filter [/ASCII85Decode /FlateDecode]")})
            << Quelle::pdfZugferd << fx << re;
        // toHex puts a blank between the byte pairs, and the ">" marks the end of the data. Both
        // belong to the hex filter and must not reach the next one.
        QTest::newRow("ASCIIHex vor Flate")
            << pdf({eingebettet(zlib(ublRechnung).toHex(' ') + ">",
                                " /Filter [/ASCIIHexDecode /FlateDecode]")})
            << Quelle::pdfZugferd << Text(QStringLiteral("eingebettete XML")) << re;
        QTest::newRow("Flate zweimal")
            << pdf({eingebettet(zlib(zlib(ublRechnung)), " /Filter [/FlateDecode /FlateDecode]")})
            << Quelle::pdfZugferd << Text(QStringLiteral("eingebettete XML")) << re;
        // \137 is the octal escape for the underscore. The name is shown with the escape resolved
        // and in lower case, so "Rechnung\137 1.XML" becomes "rechnung_ 1.xml".
        QTest::newRow("oktale Namen")
            << pdf({dateiSpez("/F", "Rechnung\\137 1.XML"), eingebettet(zlib(ublRechnung))})
            << Quelle::pdfZugferd << Text(QStringLiteral("rechnung_ 1.xml")) << re;
        QTest::newRow("kein Name") << pdf({eingebettet(zlib(ublRechnung))}) << Quelle::pdfZugferd
                                   << Text(QStringLiteral("eingebettete XML")) << re;
        // Three streams without an invoice come first: the XMP packet plain and compressed, and
        // page content. The search must go on past them, and the invoice is found although its
        // object is not marked as an embedded file.
        QTest::newRow("XMP-Paket vor der Rechnung")
            << pdf({strom(2, "/Type /Metadata /Subtype /XML", xmpPaket),
                    strom(3, "/Type /Metadata /Subtype /XML /Filter /FlateDecode", zlib(xmpPaket)),
                    strom(7, "/Filter /FlateDecode", zlib("BT /F1 12 Tf (Rechnung) Tj ET")),
                    strom(8, "/Filter /FlateDecode", zlib(ublRechnung))})
            << Quelle::pdfZugferd << Text(QStringLiteral("eingebettete XML")) << re;
        // The same XML counts as xmlUbl when it arrives by itself. Inside a PDF the root
        // CreditNote is not one of the marks searched for, so the file stays a PDF without an
        // e-invoice.
        QTest::newRow("nur eine Gutschrift")
            << pdf({dateiSpez("/F", "factur-x.xml"), eingebettet(zlib(ublGutschrift))})
            << Quelle::pdfOhne << Text() << Text();
        // The name shares its beginning with CrossIndustryInvoice but is a different root, so a
        // comparison of the first part alone would let it through.
        QTest::newRow("CrossIndustryDocument")
            << pdf({eingebettet(
                   zlib("<?xml version=\"1.0\"?><rsm:CrossIndustryDocument xmlns:rsm=\"urn:x\">"
                        "</rsm:CrossIndustryDocument>"))})
            << Quelle::pdfOhne << Text() << Text();
        // The Invoice mark needs white space or '>' right after the name.
        QTest::newRow("InvoiceLine ist keine Marke")
            << pdf({eingebettet(
                   zlib("<?xml version=\"1.0\"?><x><InvoiceLine>1</InvoiceLine></x>"))})
            << Quelle::pdfOhne << Text() << Text();
        // The declaration has 21 characters and the empty Invoice element 19, together 40, which
        // is still too short. One blank more, in the next row, makes a candidate.
        QTest::newRow("entpackt 40 Bytes")
            << pdf({eingebettet(zlib("<?xml version=\"1.0\"?><Invoice></Invoice>"))})
            << Quelle::pdfOhne << Text() << Text();
        QTest::newRow("entpackt 41 Bytes")
            << pdf({eingebettet(zlib("<?xml version=\"1.0\"?><Invoice> </Invoice>"))})
            << Quelle::pdfZugferd << Text(QStringLiteral("eingebettete XML")) << Text();
        // The mark is found, so the stream is taken as the invoice, and the parser then fails on
        // the unclosed ID. This gives unbekannt and not pdfOhne: something was embedded, but it
        // cannot be read.
        QTest::newRow("gefundenes XML kaputt")
            << pdf({dateiSpez("/F", "factur-x.xml"),
                    eingebettet(
                        zlib("<?xml version=\"1.0\"?><Invoice xmlns=\"urn:x\"><ID>1</Invoice>"))})
            << Quelle::unbekannt << Text() << Text();
        // Just the first 40 bytes of the compressed stream are left, so unpacking ends early and
        // yields no invoice.
        QTest::newRow("zlib kaputt, kein Absturz") << pdf({eingebettet(zlib(ublRechnung).left(40))})
                                                   << Quelle::pdfOhne << Text() << Text();
        QTest::newRow("nur Leerraum im Strom")
            << pdf({eingebettet(" \r\n\t ", "")}) << Quelle::pdfOhne << Text() << Text();
        // The invoice text is complete, but the stream has no end, so its extent is unknown and it
        // is not read.
        QTest::newRow("ohne endstream")
            << QByteArray("%PDF-1.4\n1 0 obj <</Type /EmbeddedFile>> stream\n") + ublRechnung
            << Quelle::pdfOhne << Text() << Text();
    }

    void pdfSuche() {
        QFETCH(QByteArray, datei);
        QFETCH(Quelle, quelle);
        QFETCH(Text, anhang);
        QFETCH(Text, nummer);
        const QString name = QStringLiteral("Rechnung.pdf");
        const Eingangsergebnis e = eingang::liesEingang(datei, name);
        QCOMPARE(e.quelle, quelle);
        QCOMPARE(e.anhangName, anhang);
        // Files without an invoice give an empty optional here, which matches the rows that expect
        // no number.
        QCOMPARE(e.rechnung ? e.rechnung->nummer : Text(), nummer);
        pruefeStimmig(e, datei, name);
    }

    // ---- Hostile files ------------------------------------------------------------------

    void feindlicheDateien_data() {
        QTest::addColumn<QByteArray>("datei");
        QTest::addColumn<Quelle>("quelle");

        // An invoice padded with 40 MiB of spaces: a valid stream that would be found
        // without the output cap, and a classic bomb (about 40 KiB on disk).
        const QByteArray kopf = ublRechnung.left(ublRechnung.indexOf("</Invoice>"));
        // 40 << 20 is 41,943,040 spaces between the start of the invoice and its closing tag. The
        // content would be a valid invoice, so pdfOhne can result only from stopping the
        // unpacking.
        QTest::newRow("Deflate-Bombe")
            << pdf({dateiSpez("/F", "factur-x.xml"),
                    eingebettet(deflate(kopf, 40 << 20, "</Invoice>", 15))})
            << Quelle::pdfOhne;
        QByteArray bomben;
        // Each copy unpacks to a little over 33 MiB, which makes about 1320 MiB for all forty. A
        // limit for one stream does not bound the work for the whole file, so this row covers the
        // sum.
        const QByteArray bombe = eingebettet(deflate("<?xml ", 33 << 20, "<Invoice>", 15));
        for (int i = 0; i < 40; ++i) bomben += bombe;
        QTest::newRow("viele Bomben") << pdf({bomben}) << Quelle::pdfOhne;

        // 600,000 stream words and not one end. Searching to the end of the file from each of them
        // would take time that grows with the square of the file size.
        QTest::newRow("stream-Flut ohne endstream")
            << QByteArray("%PDF-1.4\n") + QByteArray("stream\n").repeated(600000)
            << Quelle::pdfOhne;
        // All 120,000 starts share the one endstream at the bottom, so each would stretch to the
        // end of the file and overlap the others.
        QTest::newRow("stream-Flut mit XML-Anfängen")
            << QByteArray("%PDF-1.4\n/EmbeddedFile\n") +
                   QByteArray("stream\n<?xml version=\"1.0\"?>").repeated(120000) + "\nendstream\n"
            << Quelle::pdfOhne;
        QTest::newRow("stream-Flut mit CII-Marken weit hinten")
            << QByteArray("%PDF-1.4\n") + QByteArray("stream\n<?xml ").repeated(300000) +
                   QByteArray(4000, ' ') + "CrossIndustryInvoice" + "\nendstream\n"
            << Quelle::unbekannt;  // the first candidate holds the mark, but is no XML
        // Each name opens a parenthesis that is not closed, so looking for the closing one must
        // not run through the rest of the file 400,000 times.
        QTest::newRow("Namen-Flut ohne Klammer zu")
            << QByteArray("%PDF-1.4\n") + QByteArray("/F (a.xml ").repeated(400000)
            << Quelle::pdfOhne;
        QTest::newRow("Marker-Flut")
            << QByteArray("%PDF-1.4\n") +
                   QByteArray("/XML/EmbeddedFile stream\n").repeated(150000) + "endstream"
            << Quelle::pdfOhne;
        // After ten "<" comes a single run of two million letters. A pattern that allows a prefix
        // before Invoice can end up reading the run over and over without finding a match.
        QTest::newRow("Invoice-Präfix-Flut")
            << QByteArray("%PDF-1.4\nstream\n<?xml ") + QByteArray("<").repeated(10) +
                   QByteArray(2000000, 'a') + "\nendstream"
            << Quelle::pdfOhne;

        QString lacher = QStringLiteral("<!ENTITY l0 \"lol\">");
        // Each level refers ten times to the one below. From "lol" at l0 this makes 10^9 copies at
        // l9, about 3 GB of text, out of a file of less than one kilobyte per level.
        for (int i = 1; i < 10; ++i) {
            lacher += QStringLiteral("<!ENTITY l%1 \"%2\">")
                          .arg(i)
                          .arg(QStringLiteral("&l%1;").arg(i - 1).repeated(10));
        }
        QTest::newRow("Milliarde Lacher")
            << QStringLiteral(
                   "<?xml version=\"1.0\"?><!DOCTYPE Invoice [%1]><Invoice>&l9;</Invoice>")
                   .arg(lacher)
                   .toUtf8()
            << Quelle::unbekannt;
        // The same document inside a PDF: the mark is found, so the reader does try it and must
        // refuse it there as well. That is why unbekannt is expected and not pdfOhne.
        QTest::newRow("Milliarde Lacher im PDF")
            << pdf({eingebettet(zlib(QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE Invoice [%1]>"
                                                    "<Invoice>&l9;</Invoice>")
                                         .arg(lacher)
                                         .toUtf8()))})
            << Quelle::unbekannt;
        // The 300,000 elements are not closed, so the file is malformed as well as deep. The
        // refusal must come without exhausting the stack.
        QTest::newRow("tief verschachtelt")
            << QByteArray("<Invoice>") + QByteArray("<a>").repeated(300000) << Quelle::unbekannt;
        // Beyond a limit of the reader: read as no e-invoice format, however
        // well-formed. Each of these once cost seconds or hundreds of megabytes.
        using G = pruefkern::XmlGrenzen;
        QTest::newRow("tief, aber wohlgeformt")
            << QByteArray("<Invoice>") + QByteArray("<a>").repeated(300000) +
                   QByteArray("</a>").repeated(300000) + "</Invoice>"
            << Quelle::unbekannt;
        // Builds sibling elements that all use the prefix x but bind it to a new namespace each
        // time, so the number of namespaces grows while the depth stays the same.
        const auto namensraeume = [](int anzahl) {
            QByteArray b;
            for (int i = 0; i < anzahl; ++i)
                b += "<x:a xmlns:x=\"urn:n" + QByteArray::number(i) + "\"/>";
            return "<Invoice>" + b + "</Invoice>";
        };
        // A file just inside the limit has to be accepted. Without such a row, a limit that had
        // become too tight would go unnoticed.
        QTest::newRow("Namensräume an der Grenze")
            << namensraeume(G::namensraeume - 1) << Quelle::xmlUbl;
        QTest::newRow("sehr viele Namensräume") << namensraeume(50000) << Quelle::unbekannt;
        // The reverse case: 50,000 prefixes that all stand for the one namespace urn:n. Counting
        // distinct namespaces would not notice this.
        QTest::newRow("sehr viele Präfixe") << "<Invoice xmlns:n=\"urn:n\">" + [] {
            QByteArray b;
            for (int i = 0; i < 50000; ++i)
                b += "<p" + QByteArray::number(i) + ":a xmlns:p" + QByteArray::number(i) +
                     "=\"urn:n\"/>";
            return b;
        }() + "</Invoice>" << Quelle::unbekannt;
        // The attribute names are numbered because a repeated name on one element would make the
        // XML malformed, and the row would then be refused for the wrong reason.
        const auto attribute = [](int anzahl) {
            QByteArray a;
            for (int i = 0; i < anzahl; ++i) a += " a" + QByteArray::number(i) + "=\"1\"";
            return "<Invoice" + a + "/>";
        };
        QTest::newRow("Attribute an der Grenze") << attribute(G::attribute) << Quelle::xmlUbl;
        QTest::newRow("zehntausende Attribute") << attribute(50000) << Quelle::unbekannt;
        // anzahl includes the root element, so one less is repeated inside it. This lets the rows
        // below hit the limit exactly and pass it by one.
        const auto elemente = [](qsizetype anzahl) {
            return "<Invoice>" + QByteArray("<a/>").repeated(anzahl - 1) + "</Invoice>";
        };
        QTest::newRow("Elemente an der Grenze") << elemente(G::elemente) << Quelle::xmlUbl;
        QTest::newRow("Millionen leere Elemente") << elemente(G::elemente + 1) << Quelle::unbekannt;
        // Counting starts at 1 because Invoice is itself one of the names: anzahl = 3 gives
        // Invoice, e1 and e2.
        const auto namen = [](int anzahl) {
            QByteArray b;
            for (int i = 1; i < anzahl; ++i) b += "<e" + QByteArray::number(i) + "/>";
            return "<Invoice>" + b + "</Invoice>";
        };
        // Exactly at the limit is still read, and one name more is refused. The pair pins the
        // comparison, so that a slip from "greater" to "greater or equal" is caught.
        QTest::newRow("Elementnamen an der Grenze") << namen(G::namen) << Quelle::xmlUbl;
        QTest::newRow("zu viele Elementnamen") << namen(G::namen + 1) << Quelle::unbekannt;
        // 8 << 20 elements of four bytes make 32 MiB, and declaration and root add 40 bytes. The
        // expected pdfOhne shows that the stream is dropped while unpacking; if the parser had
        // refused it, the result would be unbekannt.
        QTest::newRow("PDF: 32 MB leere Elemente aus 32 KB")
            << pdf({dateiSpez("/F", "factur-x.xml"),
                    eingebettet(deflate("<?xml version=\"1.0\"?><Invoice>", 0,
                                        QByteArray("<a/>").repeated(8 << 20) + "</Invoice>", 15))})
            << Quelle::pdfOhne;
        // 200,000 line elements nested in pairs, which is allowed and must be read. Searching all
        // descendants again for each line would make this row very slow.
        QTest::newRow("viele Zeilen")
            << "<Invoice "
               "xmlns:cac=\"urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-"
               "2\">" +
                   QByteArray("<cac:InvoiceLine><cac:InvoiceLine/></cac:InvoiceLine>")
                       .repeated(100000) +
                   "</Invoice>"
            << Quelle::xmlUbl;
        QTest::newRow("NUL-Bytes") << QByteArray(100000, '\0') << Quelle::unbekannt;
        // C3 needs a continuation byte that "(" is not, and FF and FE do not occur in UTF-8 at
        // all. The file is still read as an invoice: damaged characters in a text are no reason to
        // refuse it.
        QTest::newRow("ungültiges UTF-8 im Text")
            << QByteArray("<Invoice><ID>\xC3(\xFF\xFE</ID></Invoice>") << Quelle::xmlUbl;
    }

    void feindlicheDateien() {
        QFETCH(QByteArray, datei);
        QFETCH(Quelle, quelle);
        const QString name = QStringLiteral("anhang.bin");
        const Eingangsergebnis e = eingang::liesEingang(datei, name);
        QCOMPARE(e.quelle, quelle);
        pruefeStimmig(e, datei, name);
    }

    void externeEntitaetLiefertKeinenFremdtext() {
        QTemporaryDir dir;
        const QString geheim = dir.filePath(QStringLiteral("geheim.txt"));
        QFile f(geheim);
        // The file must really exist with the secret text in it. If it did not, the entity could
        // not be resolved anyway and the test would pass without proving anything.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("GEHEIMNIS-4711");
        // Closing writes the buffered text to disk, so that a reader following the entity would
        // find it.
        f.close();
        const QByteArray xml =
            "<?xml version=\"1.0\"?><!DOCTYPE Invoice [<!ENTITY x SYSTEM \"file://" +
            QFile::encodeName(geheim) +
            "\">]><Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\" "
            "xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\">"
            "<cbc:ID>&x;</cbc:ID><cbc:BuyerReference>&x;</cbc:BuyerReference></Invoice>";
        // The same document is read once directly and once out of a PDF, since both ways lead to
        // the XML reader.
        for (const QByteArray& datei : {xml, pdf({eingebettet(zlib(xml))})}) {
            const Eingangsergebnis e = eingang::liesEingang(datei, QStringLiteral("x.xml"));
            // The file is refused as a whole; it is not read with the entity left blank.
            QCOMPARE(e.quelle, Quelle::unbekannt);
            QVERIFY(!e.rechnung);
            // The findings and the summary are searched too, because an error message could quote
            // the content even when no invoice is returned.
            for (const auto& b : e.befunde) QVERIFY(!b.text.contains(QStringLiteral("GEHEIMNIS")));
            QVERIFY(!e.klartext().contains(QStringLiteral("GEHEIMNIS")));
        }
    }

    // ---- Real e-invoices ------------------------------------------------------------------

    void xrechnungen_data() {
        QTest::addColumn<QString>("datei");
        QTest::addColumn<Quelle>("quelle");
        QTest::addColumn<Cent>("netto");
        QTest::addColumn<Cent>("ust");
        QTest::addColumn<Cent>("brutto");
        QTest::addColumn<int>("gruppen");
        QTest::addColumn<QStringList>("fehler");
        // Four samples in two syntaxes give eight rows with the same amounts. They are in cents:
        // 10,781.25 net plus 2,048.44 VAT is 12,829.69 gross.
        for (const char* nr : {"01.01", "01.02", "01.03", "01.04"}) {
            for (const char* art : {"ubl", "uncefact"}) {
                const QString datei = QStringLiteral("%1_comprehensive_test_%2.xml")
                                          .arg(QLatin1String(nr), QLatin1String(art));
                QTest::newRow(qPrintable(datei))
                    << datei << (qstrcmp(art, "ubl") == 0 ? Quelle::xmlUbl : Quelle::xmlCii)
                    << Cent(1078125) << Cent(204844) << Cent(1282969) << 2 << QStringList();
            }
        }
        // The minimal samples omit the delivery date (and 01.05 the seller's tax
        // registration): gaps in § 14 UStG terms, which the check must report.
        // 01.06 states 757,41 € VAT on 3.986,34 € at 19 % (757,4046 €): one cent too much.
        QTest::newRow("01.05 UBL") << "01.05_minimal_test_ubl.xml" << Quelle::xmlUbl << Cent(474375)
                                   << Cent(0) << Cent(474375) << 1 << QStringList{"BT-31", "BT-72"};
        // The CII version yields no VAT total, so the amount is unset, whereas the UBL version
        // states zero. The two must not be mixed up, which is why the column is an optional.
        QTest::newRow("01.05 CII")
            << "01.05_minimal_test_uncefact.xml" << Quelle::xmlCii << Cent(474375) << Cent()
            << Cent(474375) << 1 << QStringList{"BT-31", "BT-72"};
        QTest::newRow("01.06 UBL")
            << "01.06_minimal_test_ubl.xml" << Quelle::xmlUbl << Cent(398634) << Cent(75741)
            << Cent(474375) << 1 << QStringList{"BT-72", "BR-CO-17"};
        QTest::newRow("01.06 CII")
            << "01.06_minimal_test_uncefact.xml" << Quelle::xmlCii << Cent(398634) << Cent(75741)
            << Cent(474375) << 1 << QStringList{"BT-72", "BR-CO-17"};
        // The same sums with much larger amounts, over twelve million gross, to check that no
        // digits are lost on the way to cents.
        QTest::newRow("02.01a UBL")
            << "02.01a-cvd_INVOICE_ubl.xml" << Quelle::xmlUbl << Cent(1078125000) << Cent(204843750)
            << Cent(1282968750) << 2 << QStringList();
        QTest::newRow("02.01a CII")
            << "02.01a-cvd_INVOICE_uncefact.xml" << Quelle::xmlCii << Cent(1078125000)
            << Cent(204843750) << Cent(1282968750) << 2 << QStringList();
    }

    void xrechnungen() {
        QFETCH(QString, datei);
        QFETCH(Quelle, quelle);
        QFETCH(Cent, netto);
        QFETCH(Cent, ust);
        QFETCH(Cent, brutto);
        QFETCH(int, gruppen);
        QFETCH(QStringList, fehler);
        const QByteArray bytes =
            testhilfe::lies(testhilfe::testdatei(QStringLiteral("xrechnung/") + datei));
        const Eingangsergebnis e = eingang::liesEingang(bytes, datei);
        QCOMPARE(e.quelle, quelle);
        // Must stand before the reference below, which reads the optional without a check of its
        // own.
        QVERIFY(e.rechnung);
        const auto& r = *e.rechnung;
        QCOMPARE(r.nummer, Text(QStringLiteral("1234567")));
        QCOMPARE(r.typCode, Text(QStringLiteral("380")));
        QCOMPARE(r.datum, Text(QStringLiteral("2018-04-13")));
        QCOMPARE(r.waehrung, Text(QStringLiteral("EUR")));
        QCOMPARE(r.netto, netto);
        QCOMPARE(r.ust, ust);
        QCOMPARE(r.brutto, brutto);
        // In each of these samples the amount due equals the gross amount, so the table has no
        // separate column for it.
        QCOMPARE(r.zahlbetrag, brutto);
        QCOMPARE(r.steuergruppen.size(), gruppen);
        // The number of groups alone would not notice an empty one, so base, category and rate
        // have to be present in each.
        for (const auto& g : r.steuergruppen) {
            QVERIFY(g.basis && g.kat && g.satz);
        }
        QCOMPARE(fehlerCodes(e), fehler);
        // Green requires that no error is expected; a single missing mandatory detail turns the
        // light red.
        QCOMPARE(e.ampel, fehler.isEmpty() ? Ampel::gruen : Ampel::rot);
        pruefeStimmig(e, bytes, datei);
    }

    // Our own documents as the writers write them, read by the check the success
    // view runs: it sees what the official code rules see (a zero rate under
    // S, a VAT id without prefix, a country that is no code), and it reads a
    // seller's VAT id where an invoice not subject to VAT must put it.
    void eigeneRechnungWieGeschrieben_data() {
        QTest::addColumn<QString>("fall");
        QTest::addColumn<QStringList>("fehler");
        // fall is either a key of faelle::alle() or one of the names that the test itself handles.
        // It is compared letter by letter.
        QTest::newRow("Drittland, Firma nur mit USt-IdNr.")
            << QStringLiteral("Drittland nur USt-IdNr.") << QStringList();
        QTest::newRow("Nullsatz als Z") << QStringLiteral("Nullsatz im Inland") << QStringList();
        QTest::newRow("0 % als S, wie früher archiviert")
            << QStringLiteral("0 % als S") << QStringList{"BR-S-05"};
        QTest::newRow("USt-IdNr. ohne Länderkürzel")
            << QStringLiteral("USt-IdNr. ohne Länderkürzel") << QStringList{"BR-CO-09"};
        QTest::newRow("Land als Name")
            << QStringLiteral("Land als Name") << QStringList{"BR-CL-14"};
    }

    void eigeneRechnungWieGeschrieben() {
        QFETCH(QString, fall);
        QFETCH(QStringList, fehler);
        modell::Rechnung r = faelle::inland();
        // Names that are not in the map keep the domestic invoice as their base, and the
        // conditions below then spoil one property of it.
        if (faelle::alle().count(fall)) r = faelle::alle().at(fall)();
        if (fall == QStringLiteral("0 % als S")) {
            // The list is changed as a copy and then set again as a whole. Index 1 requires that
            // the domestic invoice has at least two items.
            QList<modell::Position> zeilen = r.positionen();
            zeilen[1].satz = 0;
            r.setzePositionen(zeilen);
        }
        // Nine digits without a country prefix in front are what BR-CO-09 objects to; the rest of
        // the invoice stays correct, so no other code may appear.
        if (fall == QStringLiteral("USt-IdNr. ohne Länderkürzel"))
            r.verkaeufer.ustId = QStringLiteral("123456789");
        if (fall == QStringLiteral("Land als Name")) r.kaeufer.land = QStringLiteral("Deutschland");
        // The invoice goes through the UBL writer first, so a value that the writer drops or
        // changes shows up in the codes as well.
        const QByteArray xml = generator_ubl::erzeugeUbl(r);
        const Eingangsergebnis e = eingang::liesEingang(xml, QStringLiteral("ausgang.xml"));
        QCOMPARE(fehlerCodes(e), fehler);
        // The official rules agree with the own check on the same bytes.
        QCOMPARE(faelle::regelbrueche(xml).isEmpty(), fehler.isEmpty());
    }

    void hybridPdfs_data() {
        QTest::addColumn<QString>("datei");
        QTest::addColumn<QString>("anhang");
        QTest::addColumn<QString>("nummer");
        QTest::addColumn<Cent>("brutto");
        // Gross amounts are in cents, so 52987 stands for 529.87.
        QTest::newRow("Einfach") << "EN16931_Einfach.pdf"
                                 << "factur-x.xml"
                                 << "471102" << Cent(52987);
        QTest::newRow("Gutschrift") << "EN16931_Gutschrift.pdf"
                                    << "factur-x.xml"
                                    << "471102" << Cent(52987);
        // A correction has a negative gross amount, -8.79, and the sign must survive the reading.
        QTest::newRow("Korrektur") << "EN16931_Rechnungskorrektur.pdf"
                                   << "factur-x.xml"
                                   << "RK21012345" << Cent(-879);
        // An invoice with very little content: number and gross amount have to be readable even
        // so.
        QTest::newRow("MINIMUM") << "Facture_FR_MINIMUM.pdf"
                                 << "factur-x.xml"
                                 << "FA-2017-0010" << Cent(67115);
        // This file carries its invoice under the name zugferd-invoice.xml, unlike the rows above
        // with factur-x.xml.
        QTest::newRow("EXTENDED") << "zugferd_2p0_EXTENDED_Fremdwaehrung.pdf"
                                  << "zugferd-invoice.xml"
                                  << "47110815" << Cent(102191);
    }

    void hybridPdfs() {
        QFETCH(QString, datei);
        QFETCH(QString, anhang);
        QFETCH(QString, nummer);
        QFETCH(Cent, brutto);
        const QByteArray bytes =
            testhilfe::lies(testhilfe::testdatei(QStringLiteral("pdf/") + datei));
        const Eingangsergebnis e = eingang::liesEingang(bytes, datei);
        QCOMPARE(e.quelle, Quelle::pdfZugferd);
        QCOMPARE(e.anhangName, Text(anhang));
        QVERIFY(e.rechnung);
        QCOMPARE(e.rechnung->nummer, Text(nummer));
        QCOMPARE(e.rechnung->brutto, brutto);
        pruefeStimmig(e, bytes, datei);
    }

    // Every real file, cut, flipped, or salted with PDF and XML keywords: whatever
    // comes out must be a coherent result. Run under the sanitizers, this is the
    // guard against reading out of bounds on hostile attachments.
    void verstuemmelteDateien() {
        QStringList dateien;
        for (const QString& d :
             QDir(testhilfe::testdatei(QStringLiteral("pdf"))).entryList({"*.pdf"})) {
            dateien << QStringLiteral("pdf/") + d;
        }
        for (const QString& d :
             QDir(testhilfe::testdatei(QStringLiteral("xrechnung"))).entryList({"*.xml"})) {
            // Of the XML samples just the ones with minimal or cvd in their name are used, so the
            // long comprehensive ones are not altered here.
            if (d.contains(QStringLiteral("minimal")) || d.contains(QStringLiteral("cvd"))) {
                dateien << QStringLiteral("xrechnung/") + d;
            }
        }
        // With a missing or misplaced sample folder the list would be empty and the loops below
        // would pass without having tested anything.
        QVERIFY(dateien.size() >= 10);
        // Words that the PDF search and the XML reader react to. The zero byte needs the
        // constructor with a length, because a literal "\0" would end up as an empty array.
        const QList<QByteArray> salz = {"stream\n",
                                        "endstream",
                                        "stream\r\n<?xml ",
                                        "<Invoice ",
                                        "/F (x.xml)",
                                        "<",
                                        "&",
                                        "]]>",
                                        "<!DOCTYPE",
                                        QByteArray(1, '\0'),
                                        "\xFF\xFE",
                                        "CrossIndustryInvoice",
                                        "/EmbeddedFile"};
        // The seed is fixed and the sequence of this generator is laid down by the C++ standard,
        // so each run damages the files in the same way. One draw more or less shifts all later
        // rounds.
        std::mt19937 zufall(20250131);
        for (const QString& d : dateien) {
            const QByteArray original = testhilfe::lies(testhilfe::testdatei(d));
            for (int runde = 0; runde < 40; ++runde) {
                QByteArray m = original;
                // Gives a position from 0 up to and including the size. The + 1 allows inserting
                // at the very end and avoids a division by zero when the array is empty.
                const auto stelle = [&] {
                    return static_cast<qsizetype>(zufall() % static_cast<quint32>(m.size() + 1));
                };
                // Forty rounds spread over four kinds of damage make ten of each for every file.
                switch (runde % 4) {
                    case 0:
                        m.truncate(stelle());
                        break;
                    case 1:
                        for (int i = 0; i < 8 && !m.isEmpty(); ++i) {
                            // stelle may return the size itself, which is no valid index, so it is
                            // limited to the last byte. The loop condition keeps this from
                            // becoming -1 for an empty array.
                            m[std::min(stelle(), m.size() - 1)] = static_cast<char>(zufall());
                        }
                        break;
                    case 2:
                        m.insert(stelle(), salz[zufall() % salz.size()]);
                        break;
                    case 3: {
                        // The position is drawn in a statement of its own because the order in
                        // which function arguments are evaluated is not fixed; drawing both inside
                        // the call could change the damage between compilers. Up to 4095 bytes are
                        // removed, fewer at the end of the file.
                        const qsizetype von = stelle();
                        m.remove(von, static_cast<qsizetype>(zufall() % 4096));
                        break;
                    }
                }
                const Eingangsergebnis e = eingang::liesEingang(m, d);
                pruefeStimmig(e, m, d);
                // pruefeStimmig can only leave itself when a check fails, so the failure is asked
                // for here. File and round together are enough to repeat the case.
                if (QTest::currentTestFailed()) {
                    qWarning("Datei %s, Runde %d", qPrintable(d), runde);
                    return;
                }
            }
        }
    }

    // ---- Labels and summary ------------------------------------------------------------

    void namenUndLabels_data() {
        QTest::addColumn<Quelle>("quelle");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("label");
        QTest::newRow("xmlUbl") << Quelle::xmlUbl << "xmlUbl"
                                << "XRechnung (UBL-XML)";
        QTest::newRow("xmlCii") << Quelle::xmlCii << "xmlCii"
                                << "E-Rechnung (CII-XML)";
        QTest::newRow("pdfZugferd") << Quelle::pdfZugferd << "pdfZugferd"
                                    << "ZUGFeRD-PDF (XML eingebettet)";
        QTest::newRow("pdfOhne") << Quelle::pdfOhne << "pdfOhne"
                                 << "PDF ohne E-Rechnung";
        QTest::newRow("unbekannt") << Quelle::unbekannt << "unbekannt"
                                   << "unbekanntes Format";
    }

    void namenUndLabels() {
        QFETCH(Quelle, quelle);
        QFETCH(QString, name);
        QFETCH(QString, label);
        QCOMPARE(eingang::name(quelle), name);
        QCOMPARE(eingang::label(quelle), label);
        // name and vonName must be inverse to each other. Even "unbekannt" is a proper name and
        // gives a value, unlike a failed search, which gives an empty optional.
        QCOMPARE(eingang::vonName<Quelle>(name), std::optional<Quelle>(quelle));
        // The search is exact: "XMLUBL" finds nothing.
        QCOMPARE(eingang::vonName<Quelle>(name.toUpper()), std::optional<Quelle>());
    }

    void klartext_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("klartext");
        // The root element is left open, so each row adds its own content and the closing tag.
        const QByteArray kopf =
            "<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\" "
            "xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\" "
            "xmlns:cac=\"urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-"
            "2\">";
        QTest::newRow("Nummer und Brutto")
            << ublRechnung << QStringLiteral("RE-2025-0042 · 1190.00 EUR");
        // The amount due is shown in preference to the gross amount 5. -0.5 is filled up to two
        // decimals, and without a currency nothing follows the number.
        QTest::newRow("Zahlbetrag vor Brutto")
            << kopf +
                   "<cbc:ID>A</cbc:ID><cac:LegalMonetaryTotal><cbc:TaxInclusiveAmount>5</"
                   "cbc:TaxInclusiveAmount>"
                   "<cbc:PayableAmount>-0.5</cbc:PayableAmount></cac:LegalMonetaryTotal></Invoice>"
            << QStringLiteral("A · -0.50");
        QTest::newRow("ohne Nummer und Summen")
            << kopf + "</Invoice>" << QStringLiteral("(ohne Nummer)");
        QTest::newRow("PDF ohne") << QByteArray("%PDF-1.4")
                                  << QStringLiteral("PDF – keine E-Rechnung");
        QTest::newRow("unbekannt") << QByteArray("hallo") << QStringLiteral("Format nicht erkannt");
        // The summary depends on the invoice and not on its wrapping, so it equals that of the
        // plain XML in the first row.
        QTest::newRow("im PDF") << pdf({eingebettet(zlib(ublRechnung))})
                                << QStringLiteral("RE-2025-0042 · 1190.00 EUR");
        // The smallest 64-bit amount, exactly: a double would round it.
        QTest::newRow("kleinster Betrag")
            << kopf +
                   "<cbc:ID>A</cbc:ID><cac:LegalMonetaryTotal><cbc:PayableAmount>"
                   "-92233720368547758.08</cbc:PayableAmount></cac:LegalMonetaryTotal></Invoice>"
            << QStringLiteral("A · -92233720368547758.08");
    }

    void klartext() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, klartext);
        QCOMPARE(eingang::liesEingang(bytes, QStringLiteral("x")).klartext(), klartext);
    }

    void klartextOhneRechnungZeigtLabel() {
        // Built by hand because pruefeStimmig rules out this combination for results of
        // liesEingang. klartext must fall back to the label instead of reading an invoice that is
        // not there.
        Eingangsergebnis e;
        e.quelle = Quelle::pdfZugferd;
        QCOMPARE(e.klartext(), QStringLiteral("ZUGFeRD-PDF (XML eingebettet)"));
    }
};

// The moc output has to follow the class, since Q_OBJECT is used in a .cpp; its file name must
// match the name of this one.
KONTIVO_TEST_MAIN(TestEingang)
#include "test_eingang.moc"
