// A copy of an archived invoice says what the PDF made at issuing said: for every
// kind of invoice a business issues, the text a reader sees and the embedded XML of
// the copy made later from the archive equal those of the first PDF.
#include <QDomDocument>
#include <map>
#include <stdexcept>

#include "domain/ablage/ablage.h"
#include "domain/beleg/zugferd.h"
#include "domain/grundlagen/textformen.h"
#include "generator_faelle.h"
#include "plattform/uhr.h"
#include "testhilfe.h"

using modell::Rechnung;

namespace {

using testhilfe::lauf;

// ---- Issuing each kind, as the program's flows do --------------------------------------

// Issues a draft into the archive; the draft is then the invoice as issuing left it
// in memory, from which the first PDF is made.
Rechnung stelleAus(ablage::Ablage& archiv, Rechnung r) {
    r.nummer.reset();
    r.sha256.reset();
    r.status = modell::Status::entwurf;
    if (!archiv.ausstellenUndAblegen(r).ok()) throw std::runtime_error("nicht ausgestellt");
    return r;
}

Rechnung ohneNummer(Rechnung r) {
    r.nummer.reset();
    return r;
}

// The cancellation as the archive makes it, from the record's rebuilt invoice on
// the archive's own day, with the number the archive will give it.
Rechnung storniere(ablage::Ablage& archiv, const Rechnung& originalEntwurf) {
    stelleAus(archiv, originalEntwurf);
    const ablage::AbgelegteRechnung satz = archiv.rechnungen().last();
    modell::Nummernkreis kreis = archiv.nummernkreis();
    Rechnung storno = ablage::rechnungAusBauplan(satz).stornieren(kreis, plattform::uhr().heute());
    storno.ausstellen(kreis);
    if (!archiv.storniereUndAblege(satz).ok() || archiv.rechnungen().last().nummer != storno.nummer)
        throw std::runtime_error("nicht storniert");
    return storno;
}

Rechnung mitZeitraum(Rechnung r) {
    r.leistungsdatum.reset();
    r.leistungVon = QDate(2026, 12, 17);
    r.leistungBis = QDate(2027, 1, 16);
    return r;
}

using Art = std::function<Rechnung(ablage::Ablage&)>;

const std::map<QString, Art>& arten() {
    static const std::map<QString, Art> tabelle{
        {QStringLiteral("Rechnung"),
         [](ablage::Ablage& a) { return stelleAus(a, faelle::inland()); }},
        {QStringLiteral("Rechnung ohne Leistungsdatum"),
         [](ablage::Ablage& a) {
             Rechnung r = faelle::inland();
             r.leistungsdatum.reset();
             return stelleAus(a, r);
         }},
        {QStringLiteral("Anzahlung"),
         [](ablage::Ablage& a) { return stelleAus(a, faelle::anzahlungsrechnung()); }},
        {QStringLiteral("Schlussrechnung mit Anzahlung"),
         [](ablage::Ablage& a) {
             const Rechnung anzahlung = stelleAus(a, faelle::anzahlungsrechnung());
             Rechnung schluss = faelle::schlussrechnung();
             schluss.anzahlungen = {{*anzahlung.nummer, anzahlung.nettoCent(), anzahlung.ustCent(),
                                     anzahlung.bruttoCent()}};
             return stelleAus(a, schluss);
         }},
        {QStringLiteral("Reverse Charge"),
         [](ablage::Ablage& a) { return stelleAus(a, faelle::reverseCharge()); }},
        // A period of a recurring invoice: its template's blueprint read with the
        // day of issue and the period.
        {QStringLiteral("Dauerrechnung"),
         [](ablage::Ablage& a) {
             const ablage::Bauplan vorlage = ablage::bauplanVon(ohneNummer(faelle::inland()));
             return stelleAus(
                 a, ablage::rechnungAusBauplanDaten(vorlage, {.datum = QDate(2026, 12, 17),
                                                              .leistungVon = QDate(2026, 12, 17),
                                                              .leistungBis = QDate(2027, 1, 16)}));
         }},
        {QStringLiteral("Angebot umgewandelt"),
         [](ablage::Ablage& a) {
             const ablage::Bauplan angebot = ablage::bauplanVon(ohneNummer(faelle::skonto()));
             return stelleAus(
                 a, ablage::rechnungAusBauplanDaten(angebot, {.datum = QDate(2025, 4, 2)}));
         }},
        {QStringLiteral("Storno"),
         [](ablage::Ablage& a) { return storniere(a, faelle::schlussrechnung()); }},
        {QStringLiteral("Gutschrift zu einer Rechnung"),
         [](ablage::Ablage& a) {
             Rechnung r = faelle::inland();
             QList<modell::Position> zeilen = r.positionen();
             for (modell::Position& p : zeilen) p.menge = -p.menge;
             r.setzePositionen(zeilen);
             r.typ = QStringLiteral("384");
             r.referenzAuf = QStringLiteral("RE-2025-0001");
             return stelleAus(a, r);
         }},
        {QStringLiteral("einmalig mit Leistungszeitraum"),
         [](ablage::Ablage& a) { return stelleAus(a, mitZeitraum(faelle::inland())); }},
        {QStringLiteral("Leistungszeitraum zweisprachig"),
         [](ablage::Ablage& a) {
             Rechnung r = mitZeitraum(faelle::leistungszeitraum());
             r.sprache = QStringLiteral("en");
             r.zweisprachig = true;
             return stelleAus(a, r);
         }},
        {QStringLiteral("Storno mit Leistungszeitraum"),
         [](ablage::Ablage& a) { return storniere(a, mitZeitraum(faelle::inland())); }},
    };
    return tabelle;
}

// ---- Reading the PDFs back ---------------------------------------------------------------

struct Gelesen {
    QString text;    // what pdftotext reads
    QByteArray xml;  // the embedded factur-x.xml, empty for the letter alone
};

Gelesen lies(const QTemporaryDir& ordner, const QString& name, const QByteArray& pdf) {
    const QString pfad = testhilfe::speichere(ordner, name + QStringLiteral(".pdf"), pdf);
    Gelesen g;
    g.text =
        lauf(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                           QStringLiteral("-layout"), pfad, QStringLiteral("-")})
            .text;
    const QString xml = ordner.filePath(name + QStringLiteral(".xml"));
    if (lauf(QStringLiteral("pdfdetach"),
             {QStringLiteral("-save"), QStringLiteral("1"), QStringLiteral("-o"), xml, pfad})
            .code == 0)
        g.xml = testhilfe::lies(xml);
    return g;
}

const QString ubl =
    QStringLiteral("urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2");
const QString cii = QStringLiteral(
    "urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100");

// The texts of the elements of this namespace and local name, in document order.
QStringList texteVon(const QByteArray& xml, const QString& raum, const QString& name) {
    QDomDocument doc;
    doc.setContent(xml, true);
    QStringList texte;
    const QDomNodeList liste = doc.elementsByTagNameNS(raum, name);
    for (int i = 0; i < liste.size(); ++i) texte.append(liste.at(i).toElement().text());
    return texte;
}

// The CII's period dates ("20261217") as the UBL writes them ("2026-12-17").
QStringList alsIso(const QStringList& kompakt) {
    QStringList iso;
    for (const QString& t : kompakt)
        iso.append(QDate::fromString(t, QStringLiteral("yyyyMMdd")).toString(Qt::ISODate));
    return iso;
}

}  // namespace

class TestZugferdNachdruck : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // For every kind: the copy from the archive reads and embeds as the first PDF.
    void kopieSagtWasDasOriginalSagt_data();
    void kopieSagtWasDasOriginalSagt();

    // The period of the archived XML on the copy's page and in its embedded XML.
    void zeitraumWieImArchiv();

    // Error paths.
    void ohneBauplanKeinPdf();
    void unlesbaresLogoBehaeltDieRechnung();
};

void TestZugferdNachdruck::kopieSagtWasDasOriginalSagt_data() {
    QTest::addColumn<QString>("art");
    for (const auto& [name, _] : arten()) QTest::newRow(qPrintable(name)) << name;
}

void TestZugferdNachdruck::kopieSagtWasDasOriginalSagt() {
    QFETCH(QString, art);
    QTemporaryDir ordner;
    const auto archiv = ablage::Ablage::oeffnen(ordner.filePath(QStringLiteral("ausgang")));
    QVERIFY2(archiv.ok(), qPrintable(archiv.fehler));
    const Rechnung ausgestellt = arten().at(art)(*archiv.geoeffnet);
    const ablage::AbgelegteRechnung satz = archiv.geoeffnet->rechnungen().last();
    QCOMPARE(satz.nummer, *ausgestellt.nummer);

    const zugferd::PdfErgebnis erstes = zugferd::baueHybridPdf(ausgestellt, std::nullopt);
    QVERIFY2(erstes.ok(), qPrintable(erstes.fehler));
    const zugferd::Nachdruck hybrid =
        zugferd::nachdruck(satz, std::nullopt, zugferd::Nachdruckform::hybrid);
    QVERIFY2(hybrid.ok(), qPrintable(hybrid.pdf.fehler));
    const zugferd::Nachdruck sicht =
        zugferd::nachdruck(satz, std::nullopt, zugferd::Nachdruckform::sicht);
    QVERIFY2(sicht.ok(), qPrintable(sicht.pdf.fehler));

    const Gelesen original = lies(ordner, QStringLiteral("original"), erstes.pdf);
    const Gelesen kopie = lies(ordner, QStringLiteral("kopie"), hybrid.pdf.pdf);
    const Gelesen brief = lies(ordner, QStringLiteral("brief"), sicht.pdf.pdf);
    QVERIFY(original.text.contains(satz.nummer));
    QCOMPARE(kopie.text, original.text);
    QCOMPARE(brief.text, original.text);
    QVERIFY(!original.xml.isEmpty());
    QCOMPARE(kopie.xml, original.xml);
    QVERIFY(brief.xml.isEmpty());
}

void TestZugferdNachdruck::zeitraumWieImArchiv() {
    QTemporaryDir ordner;
    const auto archiv = ablage::Ablage::oeffnen(ordner.filePath(QStringLiteral("ausgang")));
    QVERIFY2(archiv.ok(), qPrintable(archiv.fehler));
    stelleAus(*archiv.geoeffnet, mitZeitraum(faelle::inland()));
    const ablage::AbgelegteRechnung satz = archiv.geoeffnet->rechnungen().last();
    const QByteArray xml =
        testhilfe::lies(archiv.geoeffnet->belegOrdner() + QLatin1Char('/') + satz.datei);
    const QStringList archiviert = texteVon(xml, ubl, QStringLiteral("StartDate")) +
                                   texteVon(xml, ubl, QStringLiteral("EndDate"));
    QCOMPARE(archiviert, (QStringList{"2026-12-17", "2027-01-16"}));
    QVERIFY(texteVon(xml, ubl, QStringLiteral("ActualDeliveryDate")).isEmpty());

    const zugferd::Nachdruck kopie =
        zugferd::nachdruck(satz, std::nullopt, zugferd::Nachdruckform::hybrid);
    QVERIFY2(kopie.ok(), qPrintable(kopie.pdf.fehler));
    const Gelesen gelesen = lies(ordner, QStringLiteral("kopie"), kopie.pdf.pdf);
    const QStringList eingebettet =
        alsIso(texteVon(gelesen.xml, cii, QStringLiteral("StartDateTime")) +
               texteVon(gelesen.xml, cii, QStringLiteral("EndDateTime")));
    QCOMPARE(eingebettet, archiviert);
    // Like the archived UBL, the CII states no delivery date beside the period.
    QVERIFY(texteVon(gelesen.xml, cii, QStringLiteral("OccurrenceDateTime")).isEmpty());

    // On the page: the period as a reader sees it, and no delivery date.
    const QString text = gelesen.text.simplified();
    QVERIFY2(text.contains(QStringLiteral("Leistungszeitraum")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("17.12.2026 –")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("16.01.2027")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("Leistungsdatum")), qPrintable(text));
}

void TestZugferdNachdruck::ohneBauplanKeinPdf() {
    ablage::AbgelegteRechnung ohne;
    ohne.nummer = QStringLiteral("RE-2025-0001");
    const zugferd::Nachdruck n =
        zugferd::nachdruck(ohne, std::nullopt, zugferd::Nachdruckform::hybrid);
    QVERIFY(!n.ok());
    QVERIFY(!n.rechnung);
    QVERIFY(n.pdf.pdf.isEmpty());
    QVERIFY2(n.pdf.fehler.contains(QStringLiteral("verkaeufer")), qPrintable(n.pdf.fehler));
}

void TestZugferdNachdruck::unlesbaresLogoBehaeltDieRechnung() {
    QTemporaryDir ordner;
    const auto archiv = ablage::Ablage::oeffnen(ordner.filePath(QStringLiteral("ausgang")));
    QVERIFY2(archiv.ok(), qPrintable(archiv.fehler));
    stelleAus(*archiv.geoeffnet, faelle::inland());
    const zugferd::Nachdruck n =
        zugferd::nachdruck(archiv.geoeffnet->rechnungen().last(), QByteArray("kein Bild"),
                           zugferd::Nachdruckform::sicht);
    QVERIFY(!n.ok());
    QVERIFY(n.rechnung.has_value());
    QCOMPARE(n.pdf.fehler, QStringLiteral("Das Logo ist kein lesbares Bild."));
}

KONTIVO_TEST_MAIN(TestZugferdNachdruck)
#include "test_zugferd_nachdruck.moc"
