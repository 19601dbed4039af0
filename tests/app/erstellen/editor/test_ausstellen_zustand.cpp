// Issuing from the editor's form without widgets: the checks before the
// confirmation, its text, and issued XML of every kind of form checked against
// the UBL schema, the self-check and the XRechnung rules the checks defend.
#include <QDomDocument>

#include "app/erstellen/daten/speicherregister.h"
#include "app/erstellen/editor/ausstellen_zustand.h"
#include "app/erstellen/rechnungen/rechnungen_zustand.h"
#include "ausstellbeispiele.h"
#include "domain/erechnung/generator_cii.h"
#include "generator_faelle.h"
#include "hilfe/umgebung.h"
#include "testhilfe.h"

using erstellen_ui::EditorZustand;
using erstellen_ui::Rechnungsart;
namespace hinweis = erstellen_ui::ausstellhinweis;
using pflichtangaben::Feld;
using pflichtangaben::Wer;

// Runs the issuing functions of erstellen_ui on a plain EditorZustand and inspects both what they
// return and what they leave in the stores. The issuing tests fill the form with vollesFormular,
// change it, let entwurf() build the draft and hand form and draft to stelleAus; the archive,
// number range, templates, customers and drafts are then read through the app... accessors. Two
// tables, pruefFaelle and alltagseingaben, map a case name to a change, and the data functions
// pass just that name, so both sides must spell it alike. The stores are shared by all code within
// a test row, while init and cleanup replace the environment around it.
Q_DECLARE_METATYPE(pruefkern::Ampel)
Q_DECLARE_METATYPE(pflichtangaben::Wer)

namespace {

// One schema serves all kinds of form: a Gutschrift too is expected as a UBL Invoice with type
// code 384, not as a document of UBL's separate CreditNote type.
const QString ublSchema = QStringLiteral("schemas/ubl-2.1/xsd/maindoc/UBL-Invoice-2.1.xsd");
// Relative to the root element of the invoice and ending in a slash, so a child path can be
// appended directly.
const QString verkaeuferPfad = QStringLiteral("cac:AccountingSupplierParty/cac:Party/");
const QString kaeuferPfad = QStringLiteral("cac:AccountingCustomerParty/cac:Party/");

// Changes to the complete form and the notice each must give.
const std::map<QString, ausstellbeispiele::Aenderung>& pruefFaelle() {
    // Built once on the first call. A second entry with the same name would be dropped silently by
    // the map, and its change would never run, so names have to stay unique.
    static const std::map<QString, ausstellbeispiele::Aenderung> tabelle{
        {QStringLiteral("vollständig"), [](EditorZustand&) {}},
        {QStringLiteral("keine Position"),
         [](EditorZustand& z) { z.positionen().first()->preis.clear(); }},
        {QStringLiteral("RC ohne USt-IdNr."),
         [](EditorZustand& z) {
             // The helper runs first and the blank is written after it, so the blank stands
             // whatever the helper puts into the field. Two spaces instead of an empty string show
             // that a blank id counts as missing.
             ausstellbeispiele::reverseCharge(z);
             z.kUstId = QStringLiteral("  ");
         }},
        {QStringLiteral("RC Kunde ohne USt-IdNr., getippte steht noch"),
         [](EditorZustand& z) {
             ausstellbeispiele::reverseCharge(z);
             // Choosing a customer comes after the typed reverse charge data. The expected notice
             // is the one for a missing id, so an id left over in the typed field must not stand
             // in for the one the chosen customer lacks.
             z.waehleKunde(ausstellbeispiele::kunde());
         }},
        {QStringLiteral("RC Kunde mit USt-IdNr."),
         [](EditorZustand& z) {
             ausstellbeispiele::reverseCharge(z);
             kunden::Kunde k = ausstellbeispiele::kunde();
             k.ustId = QStringLiteral("ATU99999999");
             // Emptied so that the id of the chosen customer alone can satisfy the check; with a
             // typed id still in the form, the case could pass for the wrong reason.
             z.kUstId.clear();
             z.waehleKunde(k);
         }},
        {QStringLiteral("Gutschrift ohne Bezug"),
         [](EditorZustand& z) {
             z.art = Rechnungsart::gutschrift;
             // A single space must count as no reference, just like an empty field.
             z.gsReferenz = QStringLiteral(" ");
         }},
        {QStringLiteral("Schlussrechnung ohne Anzahlung"),
         [](EditorZustand& z) { z.art = Rechnungsart::schluss; }},
        {QStringLiteral("Firma ohne Telefon"),
         [](EditorZustand& z) { z.vTelefon = QStringLiteral(" "); }},
        {QStringLiteral("Firma ohne E-Mail"), [](EditorZustand& z) { z.vEmail.clear(); }},
        {QStringLiteral("Kunde ohne Ort"), [](EditorZustand& z) { z.kOrt.clear(); }},
        {QStringLiteral("Kunde ohne PLZ"), [](EditorZustand& z) { z.kPlz = QStringLiteral("  "); }},
        {QStringLiteral("Kunde ohne E-Mail"), [](EditorZustand& z) { z.kEmail.clear(); }},
        {QStringLiteral("gewählter Kunde ohne E-Mail"),
         [](EditorZustand& z) {
             kunden::Kunde k = ausstellbeispiele::kunde();
             // Here the address is absent altogether; the case with the completed card uses a
             // blank one instead, so both ways of lacking it are covered.
             k.email.reset();
             z.waehleKunde(k);
         }},
        {QStringLiteral("gewählter Kunde ohne PLZ und Ort"),
         [](EditorZustand& z) {
             kunden::Kunde k = ausstellbeispiele::kunde();
             k.plz.clear();
             k.ort.clear();
             z.waehleKunde(k);
         }},
        {QStringLiteral("gewählter Kunde ohne E-Mail, in der Karte ergänzt"),
         [](EditorZustand& z) {
             kunden::Kunde k = ausstellbeispiele::kunde();
             // A stored address of nothing but spaces counts as missing, so the card has to supply
             // one.
             k.email = QStringLiteral("  ");
             z.waehleKunde(k);
             // Set after waehleKunde, because choosing a customer also fills card fields from the
             // record, as kErgPlz shows in kundeWirdBeimAusstellenErgaenzt. An entry made earlier
             // could be lost.
             z.kErgEmail = QStringLiteral("neu@stamm.de");
         }},
        {QStringLiteral("Firma ohne Ort"), [](EditorZustand& z) { z.vOrt.clear(); }},
        {QStringLiteral("Firma ohne Steuerkennung"),
         [](EditorZustand& z) {
             // Both have to go: one of the two identifiers is enough for the check, so removing a
             // single one would give no notice.
             z.vUstId.clear();
             z.vSteuernummer = QStringLiteral(" ");
         }},
        {QStringLiteral("Kunde ohne Namen"), [](EditorZustand& z) { z.kName.clear(); }},
        {QStringLiteral("Zeitraum verkehrt"),
         [](EditorZustand& z) {
             z.leistungsart = erstellen_ui::Leistungsangabe::zeitraum;
             // The end lies one day before the start, the smallest reversal there is. Together
             // with the one-day case below it pins the limit: 10 to 9 March is refused, 9 to 9
             // March is accepted.
             z.leistungVon = QDate(2026, 3, 10);
             z.leistungBis = QDate(2026, 3, 9);
         }},
        {QStringLiteral("Zeitraum ein Tag"),
         [](EditorZustand& z) {
             z.leistungsart = erstellen_ui::Leistungsangabe::zeitraum;
             z.leistungVon = QDate(2026, 3, 9);
             z.leistungBis = QDate(2026, 3, 9);
         }},
    };
    return tabelle;
}

// Everyday input as any path carries it into the draft: typed in the editor,
// stored in an offer or a recurring template, taken from a customer.
using Eingabe = std::function<void(modell::Rechnung&)>;
// These changes act on the finished draft, not on the form, so they get past the form's own check
// and meet the rules inside each issuing path. The data function iterates over this map, which
// means that a new entry is tried on all paths without further work.
const std::map<QString, Eingabe>& alltagseingaben() {
    static const std::map<QString, Eingabe> tabelle{
        {QStringLiteral("Position zu 0 %"),
         [](modell::Rechnung& r) {
             QList<modell::Position> zeilen = r.positionen();
             // A copy of the first line in which the description and the rate change, nothing
             // else. The tax category stays as it was, so issuing must itself turn a rate of 0
             // into XML that keeps the rules.
             modell::Position null = zeilen.first();
             null.bez = QStringLiteral("Fachbuch (0 %)");
             null.satz = 0;
             zeilen.append(null);
             // The lines were edited in a local list, so they have to be put back for the draft to
             // change.
             r.setzePositionen(zeilen);
         }},
        {QStringLiteral("USt-IdNr. der Firma ohne Länderkürzel, keine Steuernummer"),
         [](modell::Rechnung& r) {
             r.verkaeufer.ustId = QStringLiteral("123456789");
             // Without the tax number the id lacking its prefix is the seller's sole tax
             // identifier, so nothing else can make the invoice acceptable.
             r.verkaeufer.steuernummer.reset();
         }},
        {QStringLiteral("USt-IdNr. des Kunden im Inland ohne Länderkürzel"),
         [](modell::Rechnung& r) { r.kaeufer.ustId = QStringLiteral("811907980"); }},
        {QStringLiteral("Reverse Charge, USt-IdNr. des Kunden ohne Länderkürzel"),
         [](modell::Rechnung& r) {
             // Tax case, line category AE, rate 0 and a foreign country are switched together,
             // giving a consistent reverse charge. What remains wrong is the buyer's id, U12345678
             // without the leading AT, so the refusal can be put down to it.
             r.steuerfall = modell::Steuerfall::euRc;
             QList<modell::Position> zeilen = r.positionen();
             for (modell::Position& p : zeilen) {
                 p.kat = QStringLiteral("AE");
                 p.satz = 0;
             }
             r.setzePositionen(zeilen);
             r.kaeufer.land = QStringLiteral("AT");
             r.kaeufer.ustId = QStringLiteral("U12345678");
         }},
        {QStringLiteral("Land Deutschland ausgeschrieben"),
         [](modell::Rechnung& r) { r.kaeufer.land = QStringLiteral("Deutschland"); }},
        {QStringLiteral("Land uk klein"),
         [](modell::Rechnung& r) { r.kaeufer.land = QStringLiteral("uk"); }},
    };
    return tabelle;
}

// Returns the trimmed text when the path matches exactly once, and an empty string for no match,
// for several matches or for blank text. A check that the result is not empty therefore also
// demands that the element is unique: two EndpointID elements would fail just like none.
QString xmlText(const QDomDocument& doc, const QString& pfad) {
    const QStringList t = faelle::texte(doc, pfad);
    return t.size() == 1 ? t.first().trimmed() : QString();
}

}  // namespace

// Qt Test calls the private slots by name: a slot ending in _data supplies the rows for the slot
// of the same name without the ending, and init and cleanup run around each row. The tests count
// on starting with empty stores, for instance when they expect exactly one archived invoice after
// issuing.
class TestAusstellenZustand : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void pruefungen_data();
    void pruefungen();
    void bestaetigungsText_data();
    void bestaetigungsText();
    void dauerTitel();

    void ausgestelltesXmlBestehtDieRegeln_data();
    void ausgestelltesXmlBestehtDieRegeln();
    void dauerrechnungLegtVorlageAnUndStelltErstePeriodeAus();
    void geladenerEntwurfWirdEntfernt();
    void archivNichtBeschreibbar();
    void kundeWirdBeimAusstellenErgaenzt();
    void unvollstaendigeDauerrechnungLegtKeineVorlageAn();
    void kundeMitFalschemLandUndUstIdWirdBerichtigt();
    void hybridPdfTraegtDasCii();
    void alltagseingabenAufJedemWeg_data();
    void alltagseingabenAufJedemWeg();

private:
    // Exists from init to cleanup. References to stores obtained during a test must not be kept
    // beyond it.
    std::unique_ptr<testhilfe::Testumgebung> welt_;
};

void TestAusstellenZustand::init() {
    // 15 March 2026 is the day the tests build on: the recurring template is expected to start on
    // it, and the monthly template begun on 1 March is due by then.
    welt_ = std::make_unique<testhilfe::Testumgebung>(QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
}

// Destroys the environment at the end of the row. Left to the assignment in init, the new
// environment would be constructed before the old one is gone, and the two would overlap for a
// moment.
void TestAusstellenZustand::cleanup() { welt_.reset(); }

void TestAusstellenZustand::pruefungen_data() {
    QTest::addColumn<QString>("fall");
    QTest::addColumn<QString>("meldung");  // empty: issuing may go on
    QTest::addColumn<Wer>("wer");          // the field the editor focuses
    QTest::addColumn<int>("feld");         // -1: none
    // The name serves twice, as the label of the row and as the key into pruefFaelle. It goes
    // through fromUtf8 because names contain umlauts. The optional field is flattened to an int so
    // that a plain column can hold it. The defaults fit both a row without a notice and a notice
    // about the document that points to no field.
    const auto zeile = [](const char* fall, const QString& meldung, Wer wer = Wer::beleg,
                          std::optional<Feld> feld = std::nullopt) {
        QTest::newRow(fall) << QString::fromUtf8(fall) << meldung << wer
                            << (feld ? int(*feld) : -1);
    };
    const QString rc = QStringLiteral(
        "Reverse Charge (EU): bitte die USt-IdNr. des Kunden eintragen – sie ist Pflicht auf der "
        "Rechnung (§ 14a UStG).");
    // The unchanged form must pass. Without this row, a defect in the example form itself could be
    // mistaken for the effect of a change in the others.
    zeile("vollständig", QString());
    // A form that cannot make a draft names the first field it lacks.
    zeile("keine Position",
          QStringLiteral("Bitte mindestens eine vollständige Position erfassen: Bezeichnung, "
                         "Menge und Preis."),
          Wer::beleg, Feld::positionen);
    zeile("Firma ohne Ort", QStringLiteral("Firmendaten: bitte den Ort eintragen."),
          Wer::verkaeufer, Feld::ort);
    zeile("Firma ohne Steuerkennung",
          QStringLiteral("Firmendaten: bitte die USt-IdNr. oder die Steuernummer eintragen – "
                         "eine davon ist Pflicht auf der Rechnung."),
          Wer::verkaeufer, Feld::steuerkennung);
    zeile("Kunde ohne Namen", QStringLiteral("Kunde: bitte den Namen eintragen."), Wer::kaeufer,
          Feld::name);
    zeile("RC ohne USt-IdNr.", rc, Wer::kaeufer, Feld::ustId);
    // The same notice and field as for a typed customer: the user is sent to the buyer's id in
    // both situations.
    zeile("RC Kunde ohne USt-IdNr., getippte steht noch", rc, Wer::kaeufer, Feld::ustId);
    zeile("RC Kunde mit USt-IdNr.", QString());
    zeile("Gutschrift ohne Bezug",
          QStringLiteral("Gutschrift: bitte die Nummer der Rechnung angeben, die korrigiert wird — "
                         "die Zuordnung ist Pflicht."),
          Wer::beleg, Feld::rechnungsbezug);
    // No field is given, so the notice must come without one. The text is the shared constant,
    // which means that this row checks which notice appears and not how it is worded.
    zeile("Schlussrechnung ohne Anzahlung", hinweis::schluss);
    zeile("Firma ohne Telefon",
          QStringLiteral("Firmendaten: bitte eine Telefonnummer eintragen – sie ist Pflicht in der "
                         "E-Rechnung (XRechnung)."),
          Wer::verkaeufer, Feld::telefon);
    zeile("Firma ohne E-Mail",
          QStringLiteral("Firmendaten: bitte eine E-Mail-Adresse eintragen – sie ist Pflicht in "
                         "der E-Rechnung (XRechnung)."),
          Wer::verkaeufer, Feld::email);
    zeile("Kunde ohne Ort",
          QStringLiteral("Kunde: bitte den Ort eintragen – er ist Pflicht in der "
                         "E-Rechnung (XRechnung)."),
          Wer::kaeufer, Feld::ort);
    zeile("Kunde ohne PLZ",
          QStringLiteral("Kunde: bitte die Postleitzahl eintragen – sie ist "
                         "Pflicht in der E-Rechnung (XRechnung)."),
          Wer::kaeufer, Feld::plz);
    const QString ohneMail = QStringLiteral(
        "Kunde: bitte die E-Mail-Adresse des Kunden eintragen – sie ist Pflicht in der E-Rechnung "
        "(XRechnung).");
    // Typed and chosen customers share the text and the field, though the address is missing in a
    // different place: in the form for this row, in the customer record for the next.
    zeile("Kunde ohne E-Mail", ohneMail, Wer::kaeufer, Feld::email);
    zeile("gewählter Kunde ohne E-Mail", ohneMail, Wer::kaeufer, Feld::email);
    // PLZ stands left of Ort in the card: it is asked for first.
    zeile("gewählter Kunde ohne PLZ und Ort",
          QStringLiteral("Kunde: bitte die Postleitzahl eintragen – sie ist "
                         "Pflicht in der E-Rechnung (XRechnung)."),
          Wer::kaeufer, Feld::plz);
    zeile("gewählter Kunde ohne E-Mail, in der Karte ergänzt", QString());
    zeile("Zeitraum verkehrt",
          QStringLiteral("Leistungszeitraum: das Ende liegt vor dem Beginn – bitte die beiden "
                         "Daten prüfen."),
          Wer::beleg, Feld::leistungszeitraum);
    // Start and end on the same day are a valid period of one day.
    zeile("Zeitraum ein Tag", QString());
}

// Applies one change to an otherwise complete form, so the first notice the check returns can be
// traced to that change.
void TestAusstellenZustand::pruefungen() {
    QFETCH(QString, fall);
    QFETCH(QString, meldung);
    QFETCH(Wer, wer);
    QFETCH(int, feld);
    EditorZustand z;
    ausstellbeispiele::vollesFormular(z);
    // at() throws on a name missing from the table, so a misspelt row cannot pass as an unchanged
    // form.
    pruefFaelle().at(fall)(z);
    const std::optional<erstellen_ui::Ausstellhinweis> h = erstellen_ui::pruefeVorAusstellen(z);
    // No notice is mapped to an empty text, which lets one comparison cover both outcomes: a
    // notice where none was expected fails here as well as a missing or differently worded one.
    QCOMPARE(h ? h->text : QString(), meldung);
    // From here on the notice is dereferenced; rows without one have no party or field to compare.
    if (!h) return;
    QCOMPARE(h->wer, wer);
    QCOMPARE(h->feld ? int(*h->feld) : -1, feld);
}

void TestAusstellenZustand::bestaetigungsText_data() {
    // Amounts are in cents. The row values are cast to qint64 because Qt Test requires the
    // streamed type to match the column type exactly.
    QTest::addColumn<qint64>("netto");
    QTest::addColumn<qint64>("anzahlungBrutto");  // 0: none
    QTest::addColumn<QString>("text");
    const QString rest = QStringLiteral(
        ".\n\nDie Rechnung erhält die nächste fortlaufende Nummer und wird festgeschrieben — "
        "Änderungen sind danach nur noch per Storno möglich (GoBD).");
    // 100000 cents net plus 19 % tax of 19000 make 119000, shown as 1.190,00 €. Without a down
    // payment the text must not mention a deduction or an amount payable.
    QTest::newRow("ohne Anzahlung")
        << qint64(100000) << qint64(0)
        << QStringLiteral("An Beispiel AG über 1.190,00 € brutto") + rest;
    // The same gross amount less the down payment: 119000 − 11900 = 107100 cents, shown as
    // 1.071,00 €. The full gross amount stays in the text beside the amount payable.
    QTest::newRow("mit Anzahlung")
        << qint64(100000) << qint64(11900)
        << QStringLiteral(
               "An Beispiel AG über 1.190,00 € brutto — abzüglich 119,00 € "
               "Anzahlungen, Zahlbetrag 1.071,00 €") +
               rest;
}

void TestAusstellenZustand::bestaetigungsText() {
    QFETCH(qint64, netto);
    QFETCH(qint64, anzahlungBrutto);
    QFETCH(QString, text);
    // A name is all this buyer has: the text is built from the name and the amounts, and this
    // draft is never issued.
    modell::Partei k;
    k.name = QStringLiteral("Beispiel AG");
    modell::Rechnung r(faelle::verkaeufer(), k, {faelle::zeile(QStringLiteral("Bau"), 1000, netto)},
                       QDate(2026, 3, 15));
    // With 0 the list stays empty, the case without a deduction. Net 10000 and tax 1900 are fixed
    // below, so a row with a down payment has to give 11900 gross for the three amounts to agree.
    if (anzahlungBrutto > 0)
        r.anzahlungen = {{.nummer = QStringLiteral("RE-2026-0001"),
                          .netto = 10000,
                          .ust = 1900,
                          .brutto = anzahlungBrutto}};
    QCOMPARE(erstellen_ui::bestaetigungsText(r), text);
}

void TestAusstellenZustand::dauerTitel() {
    // The stored template must carry this same title, which
    // dauerrechnungLegtVorlageAnUndStelltErstePeriodeAus checks from the issuing side.
    QCOMPARE(erstellen_ui::dauerTitel(QStringLiteral("Beispiel AG"),
                                      dauerrechnung::Intervall::monatlich),
             QStringLiteral("Beispiel AG · monatlich"));
    QCOMPARE(erstellen_ui::dauerTitel(QStringLiteral("Beispiel AG"),
                                      dauerrechnung::Intervall::jaehrlich),
             QStringLiteral("Beispiel AG · jährlich"));
}

void TestAusstellenZustand::ausgestelltesXmlBestehtDieRegeln_data() {
    // The name is a key into ausstellbeispiele::formen(), except for Schlussrechnung, which the
    // test sets up itself. The second column is the expected invoice type code, the third the
    // exact result of the self-check.
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("typ");
    QTest::addColumn<pruefkern::Ampel>("ampel");
    const auto gruen = pruefkern::Ampel::gruen;
    // The receiver hints of an EU reverse charge and a third country make amber.
    const auto amber = pruefkern::Ampel::amber;
    QTest::newRow("Inland") << "Inland"
                            << "380" << gruen;
    QTest::newRow("Kleinunternehmer") << "Kleinunternehmer"
                                      << "380" << gruen;
    QTest::newRow("Reverse Charge") << "Reverse Charge"
                                    << "380" << amber;
    QTest::newRow("Drittland") << "Drittland"
                               << "380" << amber;
    QTest::newRow("Fremdwährung") << "Fremdwährung"
                                  << "380" << amber;
    // 386 is the code for a prepayment invoice. The final invoice that later deducts it goes out
    // as an ordinary 380.
    QTest::newRow("Anzahlung") << "Anzahlung"
                               << "386" << gruen;
    QTest::newRow("Schlussrechnung") << "Schlussrechnung"
                                     << "380" << gruen;
    // 384 is the code for a corrected invoice, matching the form's demand for the number of the
    // invoice being corrected.
    QTest::newRow("Gutschrift") << "Gutschrift"
                                << "384" << gruen;
    QTest::newRow("Leistungszeitraum") << "Leistungszeitraum"
                                       << "380" << gruen;
    QTest::newRow("Dauerrechnung") << "Dauerrechnung"
                                   << "380" << gruen;
}

// Follows the order of the editor: check the form, build the draft, issue it. The resulting bytes
// then go through three independent tests, namely the schema, the self-check and single rules read
// from the XML, since a document can be valid against the schema and still break a business rule.
void TestAusstellenZustand::ausgestelltesXmlBestehtDieRegeln() {
    QFETCH(QString, form);
    QFETCH(QString, typ);
    QFETCH(pruefkern::Ampel, ampel);
    EditorZustand z;
    ausstellbeispiele::vollesFormular(z);
    QList<modell::Anzahlung> anzahlungen;
    // This form cannot come from the table alone: a final invoice deducts a down payment that is
    // already in the archive, so one has to be issued first in the same environment.
    if (form == QStringLiteral("Schlussrechnung")) {
        // The down payment this final invoice deducts is issued first.
        EditorZustand vorher;
        ausstellbeispiele::vollesFormular(vorher);
        vorher.art = Rechnungsart::anzahlung;
        const erstellen_ui::Ausstellergebnis a = erstellen_ui::stelleAus(vorher, *vorher.entwurf());
        QVERIFY2(!a.fehler, qPrintable(a.fehler.value_or(QString())));
        z.art = Rechnungsart::schluss;
        // The down payment is selected by the number it was given on issuing, and anzahlungenAus
        // then looks up the selection in the archive.
        z.setzeAnzahlung(*a.ausgestellt->nummer, true);
        anzahlungen = z.anzahlungenAus(*erstellen_ui::appAblage().geoeffnet);
        // Makes sure that there is something to deduct. With an empty list the invoice could still
        // be issued, and the row would no longer test a final invoice with a deduction.
        QCOMPARE(anzahlungen.size(), 1);
    } else {
        ausstellbeispiele::formen().at(form)(z);
    }
    // The form's check must raise nothing for a form that is going to be issued; this ties the
    // check and the issuing rules together.
    QVERIFY(!erstellen_ui::pruefeVorAusstellen(z));
    // For all forms but the final invoice the list of down payments is empty.
    const std::optional<modell::Rechnung> entwurf = z.entwurf(z.kaeuferPartei(), anzahlungen);
    QVERIFY(entwurf);
    const erstellen_ui::Ausstellergebnis e = erstellen_ui::stelleAus(z, *entwurf);
    QVERIFY2(!e.fehler, qPrintable(e.fehler.value_or(QString())));
    // Both optionals are needed: the issued invoice for the archive side, the result for the bytes
    // and findings read below.
    QVERIFY(e.ausgestellt && e.ergebnis);
    const QByteArray xml = e.ergebnis->bytes;

    // Schema.
    QCOMPARE(faelle::schemaFehler(xml, ublSchema), QString());
    // Our own check, as the receiver's validation page would run it.
    QStringList auffaellig;
    // Collected for the failure message alone; the verdict is the comparison that follows.
    for (const pruefkern::Befund& b : e.ergebnis->befunde)
        if (pruefkern::istAuffaellig(b)) auffaellig << b.code + QStringLiteral(": ") + b.text;
    // Compared for equality and not as a minimum: a form expected to be amber also fails when it
    // turns out green, because then a hint has been lost.
    QVERIFY2(e.ergebnis->ampel == ampel, qPrintable(auffaellig.join(QLatin1Char('\n'))));

    // The XRechnung 3.0 and EN 16931 rules for what the form holds.
    const QDomDocument doc = faelle::lese(xml);
    QCOMPARE(
        xmlText(doc, QStringLiteral("cbc:CustomizationID")),
        QStringLiteral("urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0"));
    QCOMPARE(xmlText(doc, QStringLiteral("cbc:InvoiceTypeCode")), typ);
    QVERIFY(!xmlText(doc, QStringLiteral("cbc:BuyerReference")).isEmpty());  // BR-DE-15
    // Read with texte() and not xmlText(), since payment means may occur more than once and
    // xmlText() would report several as empty.
    QVERIFY(!faelle::texte(doc, QStringLiteral("cac:PaymentMeans/cbc:PaymentMeansCode"))
                 .isEmpty());  // BR-DE-1
    // Each path must lead to exactly one value that is not blank, because xmlText() returns an
    // empty string otherwise. The forms differ in tax case and type, but these entries are
    // demanded of all of them.
    const QStringList pflicht{
        verkaeuferPfad + QStringLiteral("cac:PostalAddress/cbc:CityName"),    // BR-DE-3
        verkaeuferPfad + QStringLiteral("cac:PostalAddress/cbc:PostalZone"),  // BR-DE-4
        verkaeuferPfad + QStringLiteral("cac:Contact/cbc:Name"),              // BR-DE-5
        verkaeuferPfad + QStringLiteral("cac:Contact/cbc:Telephone"),         // BR-DE-6
        verkaeuferPfad + QStringLiteral("cac:Contact/cbc:ElectronicMail"),    // BR-DE-7
        verkaeuferPfad + QStringLiteral("cbc:EndpointID"),                    // BT-34
        verkaeuferPfad + QStringLiteral("cbc:EndpointID/@schemeID"),          // BR-62
        kaeuferPfad + QStringLiteral("cac:PostalAddress/cbc:CityName"),       // BR-DE-8
        kaeuferPfad + QStringLiteral("cac:PostalAddress/cbc:PostalZone"),     // BR-DE-9
        kaeuferPfad + QStringLiteral("cbc:EndpointID"),                       // BT-49, R010
        kaeuferPfad + QStringLiteral("cbc:EndpointID/@schemeID"),             // BR-63
    };
    for (const QString& pfad : pflicht) QVERIFY2(!xmlText(doc, pfad).isEmpty(), qPrintable(pfad));
    // In a reverse charge the buyer owes the tax and has to be identified, so the id must arrive
    // in the XML complete with its country prefix.
    if (form == QStringLiteral("Reverse Charge")) {  // BR-AE-02
        QCOMPARE(xmlText(doc, kaeuferPfad + QStringLiteral("cac:PartyTaxScheme/cbc:CompanyID")),
                 QStringLiteral("ATU12345678"));
    }
    if (form == QStringLiteral("Fremdwährung"))
        QCOMPARE(xmlText(doc, QStringLiteral("cbc:DocumentCurrencyCode")), QStringLiteral("CHF"));
    // BR-29: a period never ends before it starts.
    const QString von = xmlText(doc, QStringLiteral("cac:InvoicePeriod/cbc:StartDate"));
    const QString bis = xmlText(doc, QStringLiteral("cac:InvoicePeriod/cbc:EndDate"));
    // ISO dates sort as text in the order of time, so comparing the strings is enough: 2026-02-01
    // comes before 2026-02-28. A form that gives no start or no end is skipped.
    if (!von.isEmpty() && !bis.isEmpty()) QVERIFY2(von <= bis, qPrintable(von + " " + bis));
    if (form == QStringLiteral("Leistungszeitraum")) {
        QCOMPARE(von, QStringLiteral("2026-02-01"));
        QCOMPARE(bis, QStringLiteral("2026-02-28"));
    }
}

// With wiederkehrend set, a single call to stelleAus has to do two things: store a template and
// issue the invoice for its first period.
void TestAusstellenZustand::dauerrechnungLegtVorlageAnUndStelltErstePeriodeAus() {
    EditorZustand z;
    ausstellbeispiele::vollesFormular(z);
    z.wiederkehrend = true;
    z.intervall = dauerrechnung::Intervall::monatlich;
    const erstellen_ui::Ausstellergebnis e = erstellen_ui::stelleAus(z, *z.entwurf());
    QVERIFY(!e.fehler);
    const auto& vorlagen = erstellen_ui::appDauerrechnungen().geoeffnet->vorlagen();
    QCOMPARE(vorlagen.size(), 1);
    QCOMPARE(vorlagen.first().titel, QStringLiteral("Beispiel AG · monatlich"));
    QCOMPARE(vorlagen.first().start, QDate(2026, 3, 15));
    // One run is already counted, since the first period was issued together with the template. At
    // 0 the same period could be issued again as due.
    QCOMPARE(vorlagen.first().laufIndex, qint64(1));
    const auto& archiv = erstellen_ui::appAblage().geoeffnet->rechnungen();
    QCOMPARE(archiv.size(), 1);
    // The success view works on the invoice as the archive rebuilds it.
    const modell::Rechnung neu = ablage::rechnungAusBauplan(archiv.first());
    QCOMPARE(e.ausgestellt->nummer, neu.nummer);
    QCOMPARE(e.ausgestellt->sha256, neu.sha256);
    // Compares the complete stored form of both invoices, which also catches differences in fields
    // not named one by one here.
    QVERIFY(ablage::bauplanVon(*e.ausgestellt) == ablage::bauplanVon(neu));
    // The period it was issued for stays with every later copy.
    QVERIFY(e.ausgestellt->leistungVon);
    QCOMPARE(e.ausgestellt->leistungVon, neu.leistungVon);
    QCOMPARE(e.ausgestellt->leistungBis, neu.leistungBis);
    QCOMPARE(e.ergebnis->name, QStringLiteral("dauer.xml"));
    QCOMPARE(e.ergebnis->rechnung->nummer, archiv.first().nummer);
}

// Two drafts are stored and the form is tied to the first. Issuing must remove that one and leave
// the other alone, which a store with a single draft could not show.
void TestAusstellenZustand::geladenerEntwurfWirdEntfernt() {
    const auto speicher = erstellen_ui::appEntwuerfe();
    QVERIFY(speicher.ok());
    const auto a =
        speicher.geoeffnet->speichern({.titel = QStringLiteral("Rechnung · Beispiel AG")});
    const auto b = speicher.geoeffnet->speichern({.titel = QStringLiteral("Rechnung · Andere")});
    QVERIFY(a.ok() && b.ok());
    EditorZustand z;
    ausstellbeispiele::vollesFormular(z);
    // This id is the link between the form and the stored draft it was loaded from; without it
    // stelleAus has nothing that points to a draft to remove.
    z.entwurfId = a.entwurf.id;
    const erstellen_ui::Ausstellergebnis e = erstellen_ui::stelleAus(z, *z.entwurf());
    QVERIFY(!e.fehler);
    // The follow-up work after issuing, such as removing the draft, reports separately from
    // fehler, so both have to be looked at.
    QVERIFY(e.nachsorge.isEmpty());
    QCOMPARE(speicher.geoeffnet->entwuerfe().size(), 1);
    QCOMPARE(speicher.geoeffnet->entwuerfe().first().id, b.entwurf.id);
    QCOMPARE(erstellen_ui::appAblage().geoeffnet->rechnungen().size(), 1);
    // The seller profile of the form is stored for the next visit.
    QCOMPARE(firmenprofil::Verkaeuferprofil::laden(), z.profilAusFeldern());
}

void TestAusstellenZustand::archivNichtBeschreibbar() {
    const auto archiv = erstellen_ui::appAblage();
    QVERIFY(archiv.ok());
    // The folder of the issued files becomes a plain file: nothing can be written
    // there, whoever runs the test.
    const QString ordner = archiv.geoeffnet->belegOrdner();
    QVERIFY(QDir(ordner).removeRecursively());
    QFile sperre(ordner);
    // Opening for writing creates the empty file; its content does not matter, just that a file
    // occupies the place of the folder.
    QVERIFY(sperre.open(QIODevice::WriteOnly));
    sperre.close();

    EditorZustand z;
    ausstellbeispiele::vollesFormular(z);
    const erstellen_ui::Ausstellergebnis e = erstellen_ui::stelleAus(z, *z.entwurf());
    QVERIFY(e.fehler);
    QVERIFY2(e.fehler->startsWith(QStringLiteral("Die Rechnung konnte nicht ausgestellt werden: ")),
             qPrintable(*e.fehler));
    // A failed attempt must not return half a result: a caller that sees fehler finds neither an
    // invoice nor a document to show.
    QVERIFY(!e.ausgestellt && !e.ergebnis);
    // The entry must not stay in the archive when its file could not be written, or the archive
    // would list an invoice that does not exist on disk.
    QVERIFY(archiv.geoeffnet->rechnungen().isEmpty());
}

void TestAusstellenZustand::kundeWirdBeimAusstellenErgaenzt() {
    // An imported customer without city and e-mail: the card asks for exactly
    // those, and issuing stores them into that customer and nothing else.
    kunden::Kundenstamm& stamm = *erstellen_ui::appKundenstamm().geoeffnet;
    // City and e-mail are left out on purpose; the remaining fields are filled, so the card has
    // exactly two gaps to ask about.
    const kunden::Kunde k = stamm
                                .anlegen({.name = QStringLiteral("Import GmbH"),
                                          .strasse = QStringLiteral("Weg 1"),
                                          .plz = QStringLiteral("50667"),
                                          .ustId = QStringLiteral("DE811907980")})
                                .kunde;
    EditorZustand z;
    ausstellbeispiele::vollesFormular(z);
    z.waehleKunde(k);
    // The order counts as well: the list compares as a sequence, with the city ahead of the e-mail
    // address.
    QCOMPARE(z.kundeFehlt(), (QList<Feld>{Feld::ort, Feld::email}));
    QCOMPARE(z.kErgPlz, QStringLiteral("50667"));  // prefilled with what the customer has
    // The surrounding blanks must be gone in both the invoice and the customer record, where plain
    // Köln is expected.
    z.kErgOrt = QStringLiteral(" Köln ");
    z.kErgEmail = QStringLiteral("rechnung@import.de");
    z.kErgPlz = QStringLiteral("99999");  // not asked for: must not reach the customer
    QVERIFY(!erstellen_ui::pruefeVorAusstellen(z));

    const erstellen_ui::Ausstellergebnis e = erstellen_ui::stelleAus(z, *z.entwurf());
    QVERIFY2(!e.fehler, qPrintable(e.fehler.value_or(QString())));
    QVERIFY2(e.nachsorge.isEmpty(), qPrintable(e.nachsorge.join(QLatin1Char(' '))));
    QCOMPARE(e.ausgestellt->kaeufer.ort, QStringLiteral("Köln"));
    QCOMPARE(e.ausgestellt->kaeufer.email, QStringLiteral("rechnung@import.de"));
    QCOMPARE(e.ausgestellt->kaeufer.plz, QStringLiteral("50667"));

    // Starts from the customer as created and changes the two completed fields. Comparing whole
    // records then also proves that the postal code typed as 99999 and all other fields left no
    // trace.
    kunden::Kunde erwartet = k;
    erwartet.ort = QStringLiteral("Köln");
    erwartet.email = QStringLiteral("rechnung@import.de");
    // Still one customer: the completion updates the existing record and does not add a second
    // one.
    QCOMPARE(stamm.kunden().size(), 1);
    QVERIFY(stamm.kunden().first() == erwartet);
    // The file holds it too, not only the store in memory.
    erstellen_ui::verwirfZwischenspeicher();
    // The store is opened again through the accessor and not read through stamm, which came from
    // before the cache was discarded. The comparison thus shows what was really written.
    QVERIFY(erstellen_ui::appKundenstamm().geoeffnet->kunden().first() == erwartet);
}

void TestAusstellenZustand::kundeMitFalschemLandUndUstIdWirdBerichtigt() {
    // An imported customer whose country names none and whose VAT id lacks its
    // prefix: the card asks for both, each refusal names its field, and issuing
    // stores the corrections into that customer.
    kunden::Kundenstamm& stamm = *erstellen_ui::appKundenstamm().geoeffnet;
    const kunden::Kunde k = stamm
                                .anlegen({.name = QStringLiteral("Import GmbH"),
                                          .plz = QStringLiteral("1010"),
                                          .ort = QStringLiteral("Wien"),
                                          .land = QStringLiteral("OESTERREICHISCH"),
                                          .ustId = QStringLiteral("U12345678"),
                                          .email = QStringLiteral("a@import.at")})
                                .kunde;
    EditorZustand z;
    ausstellbeispiele::vollesFormular(z);
    // Comes before the customer is chosen, so that the card judges the customer's id under the
    // reverse charge case.
    ausstellbeispiele::reverseCharge(z);
    z.waehleKunde(k);
    // Both fields hold text and are still reported: a value that cannot be used counts as missing,
    // not just an empty one.
    QCOMPARE(z.kundeFehlt(), (QList<Feld>{Feld::land, Feld::ustId}));
    QCOMPARE(z.kErgLand, QString());  // nothing guessed
    std::optional<erstellen_ui::Ausstellhinweis> h = erstellen_ui::pruefeVorAusstellen(z);
    QVERIFY(h);
    QCOMPARE(h->wer, Wer::kaeufer);
    QCOMPARE(h->feld, Feld::land);
    z.kErgLand = QStringLiteral("AT");
    // The check reports one problem at a time. With the country corrected it moves on to the id,
    // so the user is led through the fields in the order of kundeFehlt().
    h = erstellen_ui::pruefeVorAusstellen(z);
    QVERIFY(h);
    QCOMPARE(h->feld, Feld::ustId);
    // The notice has to quote the refused value, so the user can see which id is meant.
    QVERIFY2(h->text.contains(QStringLiteral("U12345678")), qPrintable(h->text));
    // Blanks around the id are allowed on entry; the invoice and the stored customer must hold
    // ATU12345678 without them.
    z.kErgUstId = QStringLiteral(" ATU12345678 ");
    QVERIFY(!erstellen_ui::pruefeVorAusstellen(z));

    const erstellen_ui::Ausstellergebnis e = erstellen_ui::stelleAus(z, *z.entwurf());
    QVERIFY2(!e.fehler, qPrintable(e.fehler.value_or(QString())));
    QCOMPARE(e.ausgestellt->kaeufer.land, QStringLiteral("AT"));
    QCOMPARE(e.ausgestellt->kaeufer.ustId, QStringLiteral("ATU12345678"));
    QCOMPARE(faelle::regelbrueche(e.ergebnis->bytes), QStringList());
    erstellen_ui::verwirfZwischenspeicher();
    const kunden::Kunde gespeichert = erstellen_ui::appKundenstamm().geoeffnet->kunden().first();
    QCOMPARE(gespeichert.land, QStringLiteral("AT"));
    QCOMPARE(gespeichert.ustId, QStringLiteral("ATU12345678"));
    // A field that was already right must survive the correction of the other two.
    QCOMPARE(gespeichert.email, QStringLiteral("a@import.at"));
}

void TestAusstellenZustand::unvollstaendigeDauerrechnungLegtKeineVorlageAn() {
    // The form's check was passed by, as a flow that forgot it would: the rule
    // still holds before the template is made and before a number is drawn.
    EditorZustand z;
    ausstellbeispiele::vollesFormular(z);
    z.wiederkehrend = true;
    // The address is removed after the form was completed, and pruefeVorAusstellen is deliberately
    // not called, so the refusal has to come from stelleAus itself.
    z.kEmail.clear();
    const erstellen_ui::Ausstellergebnis e = erstellen_ui::stelleAus(z, *z.entwurf());
    QCOMPARE(e.fehler.value_or(QString()),
             QStringLiteral("Die Rechnung konnte nicht ausgestellt werden: Es fehlen Angaben, "
                            "die die E-Rechnung verlangt: E-Mail-Adresse des Kunden."));
    QVERIFY(!e.ausgestellt);
    // The template must not outlive the refused invoice, or it would fall due later with the same
    // gap in its data.
    QVERIFY(erstellen_ui::appDauerrechnungen().geoeffnet->vorlagen().isEmpty());
    const ablage::Ablage& archiv = *erstellen_ui::appAblage().geoeffnet;
    QVERIFY(archiv.rechnungen().isEmpty());
    // An empty state means that no number was drawn. A number used up by a refused invoice would
    // leave a gap in the sequence.
    QVERIFY(archiv.nummernkreis().stand().isEmpty());
}

// A round trip: the issued invoice is written as a hybrid PDF and read back by the code for
// incoming invoices, so writer and reader are tested against each other.
void TestAusstellenZustand::hybridPdfTraegtDasCii() {
    EditorZustand z;
    ausstellbeispiele::vollesFormular(z);
    const erstellen_ui::Ausstellergebnis e = erstellen_ui::stelleAus(z, *z.entwurf());
    QVERIFY(!e.fehler);
    const zugferd::PdfErgebnis pdf =
        erstellen_ui::hybridPdf(*e.ausgestellt, std::nullopt, z.design);
    QVERIFY2(pdf.ok(), qPrintable(pdf.fehler));
    const eingang::Eingangsergebnis gelesen =
        eingang::liesEingang(pdf.pdf, QStringLiteral("RE.pdf"));
    // Shows that the reader found the embedded XML and took the data from there; the number and
    // the amount below would prove little if they came from another source.
    QCOMPARE(gelesen.quelle, eingang::Quelle::pdfZugferd);
    QCOMPARE(gelesen.rechnung->nummer, e.ausgestellt->nummer);
    // The CII carries no buyer reference without one in the form, which the
    // self-check notes as a hint only.
    QVERIFY(gelesen.ampel != pruefkern::Ampel::rot);
    // Compares the gross amount read from the XML with the one computed from the invoice, both in
    // cents.
    QCOMPARE(gelesen.rechnung->brutto, e.ausgestellt->bruttoCent());
}

void TestAusstellenZustand::alltagseingabenAufJedemWeg_data() {
    QTest::addColumn<QString>("weg");
    QTest::addColumn<QString>("eingabe");
    QTest::addColumn<bool>("ausgestellt");
    const QStringList wege{
        QStringLiteral("Rechnung"),         QStringLiteral("Anzahlung"),
        QStringLiteral("Schlussrechnung"),  QStringLiteral("Gutschrift"),
        QStringLiteral("Dauerrechnung"),    QStringLiteral("fällige Dauerrechnung"),
        QStringLiteral("Angebot umwandeln")};
    // Each of the 7 paths is combined with each of the 6 inputs, which gives 42 rows.
    for (const QString& weg : wege) {
        for (const auto& [eingabe, aenderung] : alltagseingaben()) {
            // Only the zero rate has a valid form; everything else is the
            // user's to correct, since a prefix or a country is never guessed.
            const bool ausgestellt = eingabe == QStringLiteral("Position zu 0 %");
            QTest::newRow(qPrintable(weg + QStringLiteral(": ") + eingabe))
                << weg << eingabe << ausgestellt;
        }
    }
}

// Damages a draft that was valid and sends it down one of the paths. The outcome must be the same
// on all of them: either a complete refusal without traces, or exactly one new archive entry whose
// UBL and CII both keep the rules.
void TestAusstellenZustand::alltagseingabenAufJedemWeg() {
    QFETCH(QString, weg);
    QFETCH(QString, eingabe);
    QFETCH(bool, ausgestellt);
    ablage::Ablage& archiv = *erstellen_ui::appAblage().geoeffnet;
    EditorZustand z;
    ausstellbeispiele::vollesFormular(z);
    QList<modell::Anzahlung> anzahlungen;
    // Paths without a branch here, such as Rechnung or Angebot umwandeln, go on with the plain
    // form; the last two differ later, in how the draft is issued.
    if (weg == QStringLiteral("Anzahlung")) z.art = Rechnungsart::anzahlung;
    if (weg == QStringLiteral("Gutschrift")) {
        z.art = Rechnungsart::gutschrift;
        // The form requires a reference for this kind; without it a refusal could come from the
        // missing number and not from the input under test.
        z.gsReferenz = QStringLiteral("RE-2025-0042");
    }
    if (weg == QStringLiteral("Dauerrechnung")) z.wiederkehrend = true;
    if (weg == QStringLiteral("Schlussrechnung")) {
        // The down payment is issued from a form of its own and before the input is applied, so it
        // is always valid and the final invoice alone carries the change.
        EditorZustand vorher;
        ausstellbeispiele::vollesFormular(vorher);
        vorher.art = Rechnungsart::anzahlung;
        const erstellen_ui::Ausstellergebnis a = erstellen_ui::stelleAus(vorher, *vorher.entwurf());
        QVERIFY2(!a.fehler, qPrintable(a.fehler.value_or(QString())));
        z.art = Rechnungsart::schluss;
        z.setzeAnzahlung(*a.ausgestellt->nummer, true);
        anzahlungen = z.anzahlungenAus(archiv);
    }
    std::optional<modell::Rechnung> entwurf = z.entwurf(z.kaeuferPartei(), anzahlungen);
    QVERIFY(entwurf);
    // Applied after the draft has been built, so the form z stays correct and cannot be what
    // causes a refusal.
    alltagseingaben().at(eingabe)(*entwurf);

    // Counted after the setup, because a final invoice already has its down payment in the
    // archive: there the count goes from 1 to 2, on the other paths from 0 to 1.
    const qsizetype anzahlVorher = archiv.rechnungen().size();
    // A copy, not a reference, so that a number drawn later shows up as a difference.
    const auto standVorher = archiv.nummernkreis().stand();
    std::optional<QString> fehler;
    // Stays empty on the two paths that bypass stelleAus, since they return no self-check result
    // to this test.
    std::optional<pruefkern::Ampel> ampel;  // the success view's own check
    if (weg == QStringLiteral("fällige Dauerrechnung")) {
        dauerrechnung::Dauerrechnungen& dauer = *erstellen_ui::appDauerrechnungen().geoeffnet;
        // Starts on 1 March with a monthly interval, so one period is due. Storing the template
        // must succeed even with the faulty input; the refusal is expected when it is issued.
        const auto anlage = dauer.anlegen(dauerrechnung::Intervall::monatlich, QDate(2026, 3, 1),
                                          QStringLiteral("Wartung"), *entwurf);
        QVERIFY(anlage.ok());
        fehler = dauer.stelleFaelligeAus(anlage.vorlage, archiv).fehler;
    } else if (weg == QStringLiteral("Angebot umwandeln")) {
        angebote::Angebotsbuch& buch = *erstellen_ui::appAngebote().geoeffnet;
        // As with the template, the offer accepts the draft as it is, and the rules apply when it
        // is converted into an invoice.
        const auto anlage = buch.anlegen(*entwurf, ablage::bauplanVon(*entwurf));
        QVERIFY(anlage.ok());
        fehler =
            erstellen_ui::wandleUm(archiv, buch, anlage.angebot.nummer, QDate(2026, 3, 15)).fehler;
    } else {
        const erstellen_ui::Ausstellergebnis e = erstellen_ui::stelleAus(z, *entwurf);
        fehler = e.fehler;
        if (e.ergebnis) ampel = e.ergebnis->ampel;
    }

    // A refusal has to leave the archive and the number range as they were. Checking fehler alone
    // would miss a number drawn before the rules were applied.
    if (!ausgestellt) {
        QVERIFY(fehler);
        QCOMPARE(archiv.rechnungen().size(), anzahlVorher);
        QCOMPARE(archiv.nummernkreis().stand(), standVorher);
        return;
    }
    QVERIFY2(!fehler, qPrintable(fehler.value_or(QString())));
    // Exactly one more, which also rules out that a due template issues a second period.
    QCOMPARE(archiv.rechnungen().size(), anzahlVorher + 1);
    const ablage::AbgelegteRechnung& eintrag = archiv.rechnungen().last();
    // Read from the file in the archive and not from a returned result, because that works for all
    // paths alike and tests what is really kept.
    const QByteArray ubl = testhilfe::lies(QDir(archiv.belegOrdner()).filePath(eintrag.datei));
    QCOMPARE(faelle::schemaFehler(ubl, ublSchema), QString());
    QCOMPARE(faelle::regelbrueche(ubl), QStringList());
    // The CII of the hybrid PDF, written from the invoice as the archive keeps it.
    const QByteArray cii = generator_cii::erzeugeCii(ablage::rechnungAusBauplan(eintrag));
    QCOMPARE(faelle::schemaFehler(cii, QStringLiteral("schemas/cii-d16b/uncefact/data/standard/"
                                                      "CrossIndustryInvoice_100pD16B.xsd")),
             QString());
    QCOMPARE(faelle::regelbrueche(cii), QStringList());
    // Amber is accepted here; a red result would mean that the program rejects an invoice it has
    // just issued itself.
    if (ampel) QVERIFY(*ampel != pruefkern::Ampel::rot);
}

// The moc output has to be included below because the class with Q_OBJECT is defined in this
// source file and not in a header.
KONTIVO_TEST_MAIN(TestAusstellenZustand)
#include "test_ausstellen_zustand.moc"
