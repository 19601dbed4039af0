// A copy of an archived invoice says what the PDF made at issuing said: for every
// kind of invoice a business issues, in the default design and in a design of its
// own, the text a reader sees and the embedded XML of the copy made later from the
// archive equal those of the first PDF, whatever design is in effect by then.
#include <QDomDocument>
#include <iterator>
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

using belegdesign::Belegdesign;
using testhilfe::lauf;

// A design of the user's own: the footer names what the default has not.
Belegdesign eigenesDesign() {
    Belegdesign d;
    d.farbe = 0xFF1D4ED8;
    d.schrift = belegdesign::Belegschrift::serife;
    d.layout = belegdesign::Beleglayout::technisch;
    d.fusstext = QStringLiteral(
        "Musterbank Köln · BIC COLSDE33\nGeschäftsführer: Erika Mustermann\n"
        "Amtsgericht Köln HRB 12345");
    return d;
}

// Another design the user may have chosen since.
Belegdesign spaeteresDesign() {
    Belegdesign d;
    d.layout = belegdesign::Beleglayout::signal;
    d.fusstext = QStringLiteral("Neue Bank Bonn");
    return d;
}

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

    // A time of supply on the first PDF and on the copy only where one was given.
    void leistungszeitNurWoGegeben_data();
    void leistungszeitNurWoGegeben();

    // The design is kept in the blueprint, after everything else, only when given.
    void designImBauplan();
    // An invoice issued before the design was kept: its copies take the design in
    // effect now; in the default design they are the same bytes as before.
    void ohneBehaltenesDesignDasHeutige();
    // A kept design that cannot be read gives way to today's, the copy is still made.
    void unlesbaresDesignNimmtDasHeutige();

    // Error paths.
    void ohneBauplanKeinPdf();
    void unlesbaresLogoBehaeltDieRechnung();
};

void TestZugferdNachdruck::kopieSagtWasDasOriginalSagt_data() {
    QTest::addColumn<QString>("art");
    QTest::addColumn<Belegdesign>("design");  // in effect at issuing
    QTest::addColumn<Belegdesign>("heute");   // in effect when the copy is made
    for (const auto& [name, _] : arten()) {
        QTest::addRow("%s", qPrintable(name))
            << name << belegdesign::standardDesign << belegdesign::standardDesign;
        QTest::addRow("%s, eigenes Design", qPrintable(name))
            << name << eigenesDesign() << spaeteresDesign();
        QTest::addRow("%s, Standard, später ein eigenes", qPrintable(name))
            << name << belegdesign::standardDesign << eigenesDesign();
    }
}

void TestZugferdNachdruck::kopieSagtWasDasOriginalSagt() {
    QFETCH(QString, art);
    QFETCH(Belegdesign, design);
    QFETCH(Belegdesign, heute);
    QTemporaryDir ordner;
    const auto archiv = ablage::Ablage::oeffnen(ordner.filePath(QStringLiteral("ausgang")));
    QVERIFY2(archiv.ok(), qPrintable(archiv.fehler));
    archiv.geoeffnet->setzeBelegdesign(design.toJson());
    const Rechnung ausgestellt = arten().at(art)(*archiv.geoeffnet);
    const ablage::AbgelegteRechnung satz = archiv.geoeffnet->rechnungen().last();
    QCOMPARE(satz.nummer, *ausgestellt.nummer);

    const zugferd::PdfErgebnis erstes = zugferd::baueHybridPdf(ausgestellt, std::nullopt, design);
    QVERIFY2(erstes.ok(), qPrintable(erstes.fehler));
    const zugferd::Nachdruck hybrid =
        zugferd::nachdruck(satz, std::nullopt, zugferd::Nachdruckform::hybrid, heute);
    QVERIFY2(hybrid.ok(), qPrintable(hybrid.pdf.fehler));
    const zugferd::Nachdruck sicht =
        zugferd::nachdruck(satz, std::nullopt, zugferd::Nachdruckform::sicht, heute);
    QVERIFY2(sicht.ok(), qPrintable(sicht.pdf.fehler));

    const Gelesen original = lies(ordner, QStringLiteral("original"), erstes.pdf);
    const Gelesen kopie = lies(ordner, QStringLiteral("kopie"), hybrid.pdf.pdf);
    const Gelesen brief = lies(ordner, QStringLiteral("brief"), sicht.pdf.pdf);
    QVERIFY(original.text.contains(satz.nummer));
    // The footer lines of the design at issuing are on the first PDF, so the copies
    // are held to them.
    for (const QString& zeile : design.fusszeilen())
        QVERIFY2(original.text.contains(zeile), qPrintable(zeile));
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

    const zugferd::Nachdruck kopie = zugferd::nachdruck(
        satz, std::nullopt, zugferd::Nachdruckform::hybrid, belegdesign::standardDesign);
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
    const zugferd::Nachdruck n = zugferd::nachdruck(
        ohne, std::nullopt, zugferd::Nachdruckform::hybrid, belegdesign::standardDesign);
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
                           zugferd::Nachdruckform::sicht, belegdesign::standardDesign);
    QVERIFY(!n.ok());
    QVERIFY(n.rechnung.has_value());
    QCOMPARE(n.pdf.fehler, QStringLiteral("Das Logo ist kein lesbares Bild."));
}

void TestZugferdNachdruck::leistungszeitNurWoGegeben_data() {
    QTest::addColumn<Rechnung>("entwurf");
    QTest::addColumn<QString>("zeile");  // as pdftotext reads it; empty: no time of supply
    Rechnung anzahlung = faelle::anzahlungsrechnung();
    anzahlung.leistungsdatum.reset();
    Rechnung anzahlungAmRechnungstag = faelle::anzahlungsrechnung();
    anzahlungAmRechnungstag.leistungsdatum = anzahlungAmRechnungstag.datum;
    Rechnung ohneDatum = faelle::inland();
    ohneDatum.leistungsdatum.reset();
    QTest::newRow("Anzahlung ohne Leistungsdatum") << anzahlung << QString();
    QTest::newRow("Anzahlung am Rechnungstag") << anzahlungAmRechnungstag << QString();
    QTest::newRow("Anzahlung mit Leistungsdatum")
        << faelle::anzahlungsrechnung() << QStringLiteral("Leistungsdatum 10.03.2025");
    QTest::newRow("Anzahlung mit Leistungszeitraum")
        << mitZeitraum(faelle::anzahlungsrechnung())
        << QStringLiteral("Leistungszeitraum 17.12.2026 –");
    // An ordinary invoice supplied on its day of issue says so.
    QTest::newRow("Rechnung ohne Leistungsdatum")
        << ohneDatum << QStringLiteral("Leistungsdatum 14.03.2025");
    QTest::newRow("Rechnung mit Leistungsdatum")
        << faelle::inland() << QStringLiteral("Leistungsdatum 10.03.2025");
}

void TestZugferdNachdruck::leistungszeitNurWoGegeben() {
    QFETCH(Rechnung, entwurf);
    QFETCH(QString, zeile);
    QTemporaryDir ordner;
    const auto archiv = ablage::Ablage::oeffnen(ordner.filePath(QStringLiteral("ausgang")));
    QVERIFY2(archiv.ok(), qPrintable(archiv.fehler));
    const Rechnung ausgestellt = stelleAus(*archiv.geoeffnet, entwurf);
    const zugferd::PdfErgebnis erstes = zugferd::baueHybridPdf(ausgestellt, std::nullopt);
    QVERIFY2(erstes.ok(), qPrintable(erstes.fehler));
    const zugferd::Nachdruck kopie =
        zugferd::nachdruck(archiv.geoeffnet->rechnungen().last(), std::nullopt,
                           zugferd::Nachdruckform::hybrid, belegdesign::standardDesign);
    QVERIFY2(kopie.ok(), qPrintable(kopie.pdf.fehler));
    for (const auto& [name, pdf] : {std::pair(QStringLiteral("original"), erstes.pdf),
                                    std::pair(QStringLiteral("kopie"), kopie.pdf.pdf)}) {
        const QString text = lies(ordner, name, pdf).text.simplified();
        QVERIFY2(text.contains(*ausgestellt.nummer), qPrintable(text));
        if (zeile.isEmpty()) {
            QVERIFY2(!text.contains(QStringLiteral("Leistungsdatum")), qPrintable(text));
            QVERIFY2(!text.contains(QStringLiteral("Leistungszeitraum")), qPrintable(text));
        } else {
            QVERIFY2(text.contains(zeile), qPrintable(name + QStringLiteral(": ") + text));
        }
    }
}

void TestZugferdNachdruck::designImBauplan() {
    const Rechnung r = faelle::inland();
    const ablage::Bauplan ohne = ablage::bauplanVon(r);
    QVERIFY(!ohne.contains("belegdesign"));
    QCOMPARE(ablage::belegdesignAus(ohne), std::nullopt);
    QCOMPARE(zugferd::designFuerNachdruck(ohne, eigenesDesign()), eigenesDesign());

    const ablage::Bauplan mit = ablage::bauplanVon(r, eigenesDesign().toJson());
    // Everything before the design is the blueprint as it was without one.
    ablage::Bauplan ohneDesign = mit;
    ohneDesign.erase("belegdesign");
    QCOMPARE(speicher::kompakt(ohneDesign), speicher::kompakt(ohne));
    QCOMPARE(std::prev(mit.end()).key(), std::string("belegdesign"));
    QCOMPARE(ablage::belegdesignAus(mit), std::optional(eigenesDesign().toJson()));
    QCOMPARE(zugferd::designFuerNachdruck(mit, spaeteresDesign()), eigenesDesign());
    // The default design is kept as well: later choices must not reach the invoice.
    const ablage::Bauplan standard = ablage::bauplanVon(r, belegdesign::standardDesign.toJson());
    QCOMPARE(zugferd::designFuerNachdruck(standard, eigenesDesign()), belegdesign::standardDesign);

    // Kept through the archive's file of blueprints and a reopening.
    QTemporaryDir ordner;
    const QString pfad = ordner.filePath(QStringLiteral("ausgang"));
    {
        const auto archiv = ablage::Ablage::oeffnen(pfad);
        QVERIFY2(archiv.ok(), qPrintable(archiv.fehler));
        stelleAus(*archiv.geoeffnet, r);
        archiv.geoeffnet->setzeBelegdesign(eigenesDesign().toJson());
        stelleAus(*archiv.geoeffnet, r);
    }
    const auto wieder = ablage::Ablage::oeffnen(pfad);
    QVERIFY2(wieder.ok(), qPrintable(wieder.fehler));
    const auto& saetze = wieder.geoeffnet->rechnungen();
    QCOMPARE(saetze.size(), 2);
    QCOMPARE(ablage::belegdesignAus(ablage::bauplanDes(saetze[0])), std::nullopt);
    QCOMPARE(ablage::belegdesignAus(ablage::bauplanDes(saetze[1])),
             std::optional(eigenesDesign().toJson()));
}

void TestZugferdNachdruck::ohneBehaltenesDesignDasHeutige() {
    QTemporaryDir ordner;
    const auto archiv = ablage::Ablage::oeffnen(ordner.filePath(QStringLiteral("ausgang")));
    QVERIFY2(archiv.ok(), qPrintable(archiv.fehler));
    stelleAus(*archiv.geoeffnet, faelle::inland());
    const ablage::AbgelegteRechnung satz = archiv.geoeffnet->rechnungen().last();

    const zugferd::Nachdruck eigen =
        zugferd::nachdruck(satz, std::nullopt, zugferd::Nachdruckform::sicht, eigenesDesign());
    QVERIFY2(eigen.ok(), qPrintable(eigen.pdf.fehler));
    const QString text = lies(ordner, QStringLiteral("eigen"), eigen.pdf.pdf).text;
    for (const QString& zeile : eigenesDesign().fusszeilen())
        QVERIFY2(text.contains(zeile), qPrintable(text));

    // In the default design a copy is the bytes it was before designs were kept.
    const Rechnung rechnung = ablage::rechnungAusBauplan(satz);
    for (const zugferd::Nachdruckform form :
         {zugferd::Nachdruckform::sicht, zugferd::Nachdruckform::hybrid}) {
        const zugferd::Nachdruck n =
            zugferd::nachdruck(satz, std::nullopt, form, belegdesign::standardDesign);
        QVERIFY2(n.ok(), qPrintable(n.pdf.fehler));
        const zugferd::PdfErgebnis vorher = form == zugferd::Nachdruckform::hybrid
                                                ? zugferd::baueHybridPdf(rechnung, std::nullopt)
                                                : zugferd::baueSichtPdf(rechnung, std::nullopt);
        QCOMPARE(n.pdf.pdf, vorher.pdf);
    }
}

void TestZugferdNachdruck::unlesbaresDesignNimmtDasHeutige() {
    ablage::AbgelegteRechnung satz;
    satz.nummer = QStringLiteral("RE-2025-0007");
    satz.typ = QStringLiteral("380");
    satz.bauplan = ablage::bauplanVon(faelle::inland());
    satz.bauplan["belegdesign"] = speicher::Json::object({{"farbe", "grün"}});
    QCOMPARE(zugferd::designFuerNachdruck(satz.bauplan, eigenesDesign()), eigenesDesign());
    const zugferd::Nachdruck n =
        zugferd::nachdruck(satz, std::nullopt, zugferd::Nachdruckform::sicht, eigenesDesign());
    QVERIFY2(n.ok(), qPrintable(n.pdf.fehler));
    QTemporaryDir ordner;
    const QString text = lies(ordner, QStringLiteral("kopie"), n.pdf.pdf).text;
    QVERIFY2(text.contains(QStringLiteral("Amtsgericht Köln HRB 12345")), qPrintable(text));
}

KONTIVO_TEST_MAIN(TestZugferdNachdruck)
#include "test_zugferd_nachdruck.moc"
