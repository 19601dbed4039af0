/*
 * Tests the invoice form's state object without a screen: typed texts go into an EditorZustand,
 * and the checks read what entwurf(), kaeuferPartei() or the display texts make of them. Many
 * tests start from one shared, complete form and change a single field, so a different result
 * points to that field. Tests that store something use a folder and settings renewed before each
 * run, and a frozen clock fixes the date. Amounts compare as integers: cents for prices,
 * thousandths for quantities, hundredths of a percent for rates.
 */
#include <QTemporaryDir>

#include "app/erstellen/daten/belegdesign_speicher.h"
#include "app/erstellen/daten/sicherungsstand.h"
#include "app/erstellen/editor/editor_zustand.h"
#include "plattform/dienste.h"
#include "plattform/uhr.h"
#include "testhilfe.h"

using erstellen_ui::EditorZustand;
using erstellen_ui::Leistungsangabe;
using erstellen_ui::PositionsEingabe;
using erstellen_ui::Rechnungsart;
using modell::Steuerfall;

// QTest::addColumn and QFETCH carry both enums through Qt's meta type system. The macro
// specialises a Qt template, so it has to stand at global scope, outside the namespaces and before
// the first column that uses the type.
Q_DECLARE_METATYPE(Rechnungsart)
Q_DECLARE_METATYPE(Steuerfall)

namespace {

// A form with a complete seller, a typed buyer and one complete line.
EditorZustand vollesFormular() {
    // The single line is worth 2 x 50,00 = 100,00 net at 7 %. Later tests rely on these figures,
    // for instance 2000 thousandths and 5000 cents in the credit note, so a change here moves
    // their expected values too.
    EditorZustand z;
    z.vName = QStringLiteral("Malerei Özdemir");
    z.vStrasse = QStringLiteral("Hauptstraße 5");
    z.vPlz = QStringLiteral("10115");
    z.vOrt = QStringLiteral("Berlin");
    z.vUstId = QStringLiteral("DE123456789");
    z.kName = QStringLiteral("Beispiel AG");
    z.kStrasse = QStringLiteral("Marktplatz 1");
    z.kPlz = QStringLiteral("80331");
    z.kOrt = QStringLiteral("München");
    // A new form already holds one line, so this fills that line instead of adding a second. The
    // list holds handles to lines, which is why writing through the reference changes the form.
    PositionsEingabe& p = *z.positionen().first();
    p.bezeichnung = QStringLiteral("Wand streichen");
    p.menge = QStringLiteral("2");
    p.preis = QStringLiteral("50,00");
    p.satzBp = 700;
    return z;
}

// Has no e-mail on purpose of the tests below: the archive test has to supply one through
// kErgEmail before it can issue. The customer number is the key under which that test looks up
// open down payments.
kunden::Kunde beispielKunde() {
    kunden::Kunde k;
    k.kundennummer = QStringLiteral("KD-0001");
    k.name = QStringLiteral("Stammkunde GmbH");
    k.strasse = QStringLiteral("Ring 2");
    k.plz = QStringLiteral("50667");
    k.ort = QStringLiteral("Köln");
    k.land = QStringLiteral("DE");
    k.ustId = QStringLiteral("DE811907980");
    k.kuerzel = QStringLiteral("STK");
    return k;
}

}  // namespace

// Qt Test finds the private slots by name. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row; init() and cleanup() surround each of those runs,
// so rows share no form, settings or files.
class TestEditorZustand : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    // Conversion of one line.
    void zeileAlsPosition_data();
    void zeileAlsPosition();

    // The draft invoice.
    void steuerlicheEinordnung_data();
    void steuerlicheEinordnung();
    void artBestimmtTypUndBezug_data();
    void artBestimmtTypUndBezug();
    void vollstaendigkeit_data();
    void vollstaendigkeit();
    void gutschriftVerneintMengen();
    void uebrigeFelderDesEntwurfs();
    void leistungszeitNachAngabe();
    void uebergebenerKaeuferUndAnzahlungen();

    // Parties.
    void kaeuferAusGetipptenFeldern_data();
    void kaeuferAusGetipptenFeldern();
    void gewaehlterKundeIstKaeufer();
    void kundenZeileNurMitVorhandenem_data();
    void kundenZeileNurMitVorhandenem();
    void profilOhneLeerzeichenImIban();

    // Rules of the form.
    void regelnHaltenDasFormularStimmig();
    void anzahlungenInReihenfolgeOhneDoppel();
    void anzahlungenAusDemArchiv();
    void zeilenBleibenMindestensEine();
    void naechsteRechnungLeertGenauDenKaeufer();
    void reiterwechselBeendetErfolgsansicht();

    // First visit.
    void erstbesuchLaedtGespeichertes();
    void erstbesuchOhneProfilBleibtAufgeklappt();

    // Texts shown by the screen.
    void sichtbarkeit();
    void texteDesFormulars();
    void artikelUebernehmenUndVorlage();

private:
    // One directory serves the whole test object and is deleted with it. It is not renewed between
    // tests, which is why init() empties the folder below it.
    QTemporaryDir wurzel_;
    // Also handed to dienste(), so the code under test and the test object share the same
    // in-memory settings.
    std::shared_ptr<plattform::EinstellungenImSpeicher> einstellungen_;
};

// Replaces the process-wide services before each test function and each data row. Without this, a
// profile, design or backup note stored by one test would show up in the first-visit tests, which
// expect either exactly their own data or none.
void TestEditorZustand::init() {
    einstellungen_ = std::make_shared<plattform::EinstellungenImSpeicher>();
    plattform::dienste().einstellungen = einstellungen_;
    plattform::dienste().ordner = std::make_shared<plattform::FesteOrdner>(
        wurzel_.filePath(QStringLiteral("Kontivo")), wurzel_.path());
    // Removes archives, article lists and other files left by the previous run in the shared
    // directory. On the first run the folder does not exist yet, which removeRecursively()
    // accepts.
    QDir(wurzel_.filePath(QStringLiteral("Kontivo"))).removeRecursively();
    // The clock stands still half a minute before midnight. Drafts therefore carry 20 May 2026
    // however long a test takes, and a date shifted to another time zone on the way could slip
    // into the next or previous day and fail the comparison.
    plattform::setzeUhr(
        std::make_shared<plattform::FesteUhr>(QDateTime(QDate(2026, 5, 20), QTime(23, 59, 30))));
}

// The clock is global, so the fixed one is taken out again and does not outlast the test that
// installed it.
void TestEditorZustand::cleanup() { plattform::setzeUhr(nullptr); }

// ---- One line ----------------------------------------------------------------------

void TestEditorZustand::zeileAlsPosition_data() {
    // Rows with ergibt false expect no position at all. Their last four values only fill the
    // columns, since the test returns before comparing them.
    QTest::addColumn<QString>("bez");
    QTest::addColumn<QString>("menge");
    QTest::addColumn<QString>("preis");
    QTest::addColumn<bool>("nullsatz");
    QTest::addColumn<bool>("ergibt");
    QTest::addColumn<QString>("erwBez");
    QTest::addColumn<qint64>("erwMenge");
    QTest::addColumn<qint64>("erwPreis");
    QTest::addColumn<int>("erwSatz");

    // This is what an untouched line looks like: quantity 1 is preset, while name and price are
    // empty. It must not turn into a position, otherwise a freshly added line would end up on the
    // invoice.
    QTest::newRow("neue Zeile") << ""
                                << "1"
                                << "" << false << false << "" << 0LL << 0LL << 0;
    QTest::newRow("nur Leerzeichen") << "   "
                                     << "1"
                                     << "5" << false << false << "" << 0LL << 0LL << 0;
    QTest::newRow("Menge 0") << "A"
                             << "0"
                             << "5" << false << false << "" << 0LL << 0LL << 0;
    QTest::newRow("Menge 0,000") << "A"
                                 << "0,000"
                                 << "5" << false << false << "" << 0LL << 0LL << 0;
    QTest::newRow("Menge leer") << "A"
                                << ""
                                << "5" << false << false << "" << 0LL << 0LL << 0;
    QTest::newRow("Preis unlesbar") << "A"
                                    << "1"
                                    << "zwölf" << false << false << "" << 0LL << 0LL << 0;
    QTest::newRow("Preis leer") << "A"
                                << "1"
                                << "" << false << false << "" << 0LL << 0LL << 0;
    // A price of zero is a valid entry, unlike an empty or unreadable one. The conversion has to
    // tell "0" from "" and may not treat both as a missing price.
    QTest::newRow("Preis 0 gilt") << "A"
                                  << "1"
                                  << "0" << false << true << "A" << 1000LL << 0LL << 1900;
    // The comma is the decimal sign and the point groups thousands: "1,5" becomes 1500
    // thousandths, and "1.234,5" becomes 1234.50, that is 123450 cents. The name loses its outer
    // blanks.
    QTest::newRow("deutsche Schreibweise")
        << "  Beratung  "
        << "1,5"
        << "1.234,5" << false << true << "Beratung" << 1500LL << 123450LL << 1900;
    // Only a quantity of zero is refused, not one below zero. Here -2 at -12,50 stays negative in
    // both factors, giving -2000 and -1250.
    QTest::newRow("negativ erlaubt")
        << "Rabatt"
        << "-2"
        << "-12,50" << false << true << "Rabatt" << -2000LL << -1250LL << 1900;
    // The flag overrides the rate of the line: the same untouched rate that gives 1900 in the rows
    // above comes out as 0.
    QTest::newRow("Nullsatz erzwungen") << "A"
                                        << "3"
                                        << "10" << true << true << "A" << 3000LL << 1000LL << 0;
}

void TestEditorZustand::zeileAlsPosition() {
    QFETCH(QString, bez);
    QFETCH(QString, menge);
    QFETCH(QString, preis);
    QFETCH(bool, nullsatz);
    QFETCH(bool, ergibt);

    // The rate is left alone, so the 1900 expected in the table is the preset of a new line. Unit
    // and category are set to known values to show that the conversion passes both through
    // unchanged.
    PositionsEingabe z;
    z.bezeichnung = bez;
    z.menge = menge;
    z.preis = preis;
    z.einheit = QStringLiteral("HUR");
    const std::optional<modell::Position> p = z.alsPosition(QStringLiteral("S"), nullsatz);
    QCOMPARE(p.has_value(), ergibt);
    // An empty result is the expected outcome here, and the comparisons below would read a
    // position that does not exist.
    if (!ergibt) return;
    QTEST(p->bez, "erwBez");
    QTEST(p->menge, "erwMenge");
    QTEST(p->preis, "erwPreis");
    QTEST(p->satz, "erwSatz");
    QCOMPARE(p->einheit, QStringLiteral("HUR"));
    QCOMPARE(p->kat, QStringLiteral("S"));
}

// ---- The draft invoice -----------------------------------------------------------------

void TestEditorZustand::steuerlicheEinordnung_data() {
    // formularSatz is the rate typed in the line, satz the rate the draft ends up with. Each row
    // starts from a form in USD, so the currency column shows when the form's choice is ignored.
    QTest::addColumn<bool>("klein");
    QTest::addColumn<Steuerfall>("fall");
    QTest::addColumn<QString>("kat");
    QTest::addColumn<int>("satz");
    QTest::addColumn<QString>("waehrung");
    QTest::addColumn<int>("formularSatz");

    // An ordinary domestic invoice is forced to EUR although the form says USD. The other rows
    // keep USD, because they are either abroad or from a small business.
    QTest::newRow("Inland") << false << Steuerfall::inland << "S" << 700 << "EUR" << 700;
    // The standard rate exists only above 0 %; a domestic line at 0 % is zero rated.
    QTest::newRow("Inland 0 %") << false << Steuerfall::inland << "Z" << 0 << "EUR" << 0;
    // Small business status decides before the tax case: this row and the two small business rows
    // abroad all give category E at 0 %, even though 7 % is typed in the line.
    QTest::newRow("Inland Kleinunternehmer")
        << true << Steuerfall::inland << "E" << 0 << "USD" << 700;
    QTest::newRow("EU Reverse Charge") << false << Steuerfall::euRc << "AE" << 0 << "USD" << 700;
    // Abroad the typed rate does not count. This row and the next differ only in the form's rate,
    // 700 against 0, and both expect category O at 0.
    QTest::newRow("Drittland") << false << Steuerfall::drittland << "O" << 0 << "USD" << 700;
    QTest::newRow("Drittland 0 %") << false << Steuerfall::drittland << "O" << 0 << "USD" << 0;
    QTest::newRow("EU Kleinunternehmer") << true << Steuerfall::euRc << "E" << 0 << "USD" << 700;
    QTest::newRow("Drittland Kleinunternehmer")
        << true << Steuerfall::drittland << "E" << 0 << "USD" << 700;
}

void TestEditorZustand::steuerlicheEinordnung() {
    QFETCH(bool, klein);
    QFETCH(Steuerfall, fall);

    EditorZustand z = vollesFormular();
    // Set directly: a small business abroad comes from a stored profile or a draft.
    z.steuerfall = fall;
    z.kleinunternehmer = klein;
    z.waehrung = QStringLiteral("USD");
    QFETCH(int, formularSatz);
    z.positionen().first()->satzBp = formularSatz;
    // A line without a price is left out and does not block the draft. The count of 1 below checks
    // that, and keeps first() pointing at the complete line.
    z.positionHinzufuegen()->bezeichnung = QStringLiteral("ohne Preis");
    const std::optional<modell::Rechnung> r = z.entwurf();
    QVERIFY(r);
    QCOMPARE(r->positionen().size(), 1);
    QTEST(r->positionen().first().kat, "kat");
    QTEST(r->positionen().first().satz, "satz");
    QTEST(r->waehrung, "waehrung");
    QCOMPARE(r->kleinunternehmer, klein);
    QCOMPARE(r->steuerfall, fall);
    // The screen asks belegWaehrung() while the invoice takes its currency from the draft. Both
    // have to apply the same EUR rule, or the form would show a currency the document does not
    // use.
    QCOMPARE(z.belegWaehrung(), r->waehrung);
}

void TestEditorZustand::artBestimmtTypUndBezug_data() {
    // Five kinds map to three type codes. An offer and a final invoice share 380 with the plain
    // invoice, so typ alone cannot tell which kind was chosen.
    QTest::addColumn<Rechnungsart>("art");
    QTest::addColumn<QString>("typ");
    QTest::addColumn<bool>("bezug");

    QTest::newRow("Rechnung") << Rechnungsart::standard << "380" << false;
    QTest::newRow("Angebot") << Rechnungsart::angebot << "380" << false;
    QTest::newRow("Anzahlung") << Rechnungsart::anzahlung << "386" << false;
    QTest::newRow("Schlussrechnung") << Rechnungsart::schluss << "380" << false;
    QTest::newRow("Gutschrift") << Rechnungsart::gutschrift << "384" << true;
}

void TestEditorZustand::artBestimmtTypUndBezug() {
    QFETCH(Rechnungsart, art);
    QFETCH(bool, bezug);

    EditorZustand z = vollesFormular();
    z.art = art;
    // Filled for each kind, so the rows also show that a reference left over in the form stays out
    // of documents other than the credit note. Where it is used, the outer blanks are cut.
    z.gsReferenz = QStringLiteral("  RE-2026-0017 ");
    const std::optional<modell::Rechnung> r = z.entwurf();
    QVERIFY(r);
    QTEST(r->typ, "typ");
    QCOMPARE(r->referenzAuf,
             bezug ? std::optional<QString>(QStringLiteral("RE-2026-0017")) : std::nullopt);
    // The typed quantity is 2 in each row. Only the credit note turns it into -2000; the other
    // kinds give 2000.
    QCOMPARE(r->positionen().first().menge, bezug ? -2000 : 2000);
}

void TestEditorZustand::vollstaendigkeit_data() {
    // Holds a key that the test translates into one change of the complete form. A key unknown
    // there would change nothing and the row would quietly test the full form, so new rows need a
    // matching branch below.
    QTest::addColumn<QString>("aenderung");
    QTest::addColumn<int>("positionen");  // -1: no draft

    QTest::newRow("vollständig") << "" << 1;
    QTest::newRow("ohne Firmenname") << "vName" << -1;
    QTest::newRow("ohne Straße") << "vStrasse" << -1;
    QTest::newRow("ohne PLZ") << "vPlz" << -1;
    QTest::newRow("ohne Ort") << "vOrt" << -1;
    QTest::newRow("ohne USt-IdNr. und Steuernummer") << "vUstId" << -1;
    // One of the two tax identifiers is enough. The row above clears the VAT ID with no
    // replacement and gets no draft; here the tax number takes its place.
    QTest::newRow("Steuernummer statt USt-IdNr.") << "nurSteuernummer" << 1;
    QTest::newRow("Firmenname nur Leerzeichen") << "vNameLeer" << -1;
    QTest::newRow("ohne Käufer") << "kName" << -1;
    QTest::newRow("Käufer nur Leerzeichen") << "kNameLeer" << -1;
    QTest::newRow("nur unvollständige Zeile") << "zeileLeer" << -1;
    QTest::newRow("eine vollständige unter unvollständigen") << "gemischt" << 1;
    QTest::newRow("gewählter Kunde ersetzt Namen") << "kunde" << 1;
}

void TestEditorZustand::vollstaendigkeit() {
    QFETCH(QString, aenderung);
    QFETCH(int, positionen);

    EditorZustand z = vollesFormular();
    if (aenderung == "vName") z.vName.clear();
    if (aenderung == "vStrasse") z.vStrasse.clear();
    if (aenderung == "vPlz") z.vPlz.clear();
    if (aenderung == "vOrt") z.vOrt.clear();
    if (aenderung == "vUstId") z.vUstId.clear();
    if (aenderung == "nurSteuernummer") {
        z.vUstId.clear();
        z.vSteuernummer = QStringLiteral("12/345/67890");
    }
    if (aenderung == "vNameLeer") z.vName = QStringLiteral("   ");
    if (aenderung == "kName") z.kName.clear();
    if (aenderung == "kNameLeer") z.kName = QStringLiteral(" \t ");
    if (aenderung == "zeileLeer") z.positionen().first()->preis.clear();
    // Builds four lines: one with quantity 0, one untouched, one complete and one without a price.
    // Only the third may survive, and it needs just a name and a price because a new line already
    // has quantity 1.
    if (aenderung == "gemischt") {
        z.positionen().first()->menge = QStringLiteral("0");
        z.positionHinzufuegen();
        const erstellen_ui::Zeile gut = z.positionHinzufuegen();
        gut->bezeichnung = QStringLiteral("Material");
        gut->preis = QStringLiteral("19,99");
        z.positionHinzufuegen()->bezeichnung = QStringLiteral("ohne Preis");
    }
    // The typed name is cleared first, so the draft can only come about through the chosen
    // customer.
    if (aenderung == "kunde") {
        z.kName.clear();
        z.waehleKunde(beispielKunde());
    }

    const std::optional<modell::Rechnung> r = z.entwurf();
    // Folds "no draft" and "wrong number of positions" into one number. If it differs, QCOMPARE
    // ends the test, so the two lines below read r only in rows that expect a draft.
    QCOMPARE(r ? int(r->positionen().size()) : -1, positionen);
    if (aenderung == "gemischt") QCOMPARE(r->positionen().first().bez, QStringLiteral("Material"));
    if (aenderung == "kunde") QCOMPARE(r->kaeufer.name, QStringLiteral("Stammkunde GmbH"));
}

void TestEditorZustand::gutschriftVerneintMengen() {
    EditorZustand z = vollesFormular();
    z.art = Rechnungsart::gutschrift;
    z.gsReferenz = QStringLiteral(" RE-2026-0003 ");
    // The second line is typed with a negative quantity to show that the sign is flipped, not
    // forced to minus: -1 becomes +1000.
    const erstellen_ui::Zeile zweite = z.positionHinzufuegen();
    zweite->bezeichnung = QStringLiteral("Rückgabe");
    zweite->menge = QStringLiteral("-1");
    zweite->preis = QStringLiteral("10");
    zweite->einheit = QStringLiteral("KGM");

    const std::optional<modell::Rechnung> r = z.entwurf();
    QVERIFY(r);
    QCOMPARE(r->typ, QStringLiteral("384"));
    QCOMPARE(r->referenzAuf, QStringLiteral("RE-2026-0003"));
    QCOMPARE(r->positionen().size(), 2);
    const modell::Position& a = r->positionen()[0];
    QCOMPARE(a.menge, -2000);
    QCOMPARE(a.bez, QStringLiteral("Wand streichen"));
    QCOMPARE(a.preis, 5000);
    QCOMPARE(a.satz, 700);
    QCOMPARE(a.kat, QStringLiteral("S"));
    QCOMPARE(r->positionen()[1].menge, 1000);
    QCOMPARE(r->positionen()[1].einheit, QStringLiteral("KGM"));
    // First line: -2 x 50,00 = -10000 cents. Second line: +1 x 10,00 = +1000 cents. The credit
    // note therefore totals -9000, and only quantities carry the sign while prices stay positive.
    QCOMPARE(r->nettoCent(), -10000 + 1000);
    // The typed text stays as it was.
    QCOMPARE(z.positionen().first()->menge, QStringLiteral("2"));

    // A credit note without the corrected number carries no empty reference.
    z.gsReferenz = QStringLiteral("   ");
    QCOMPARE(z.entwurf()->referenzAuf, std::nullopt);
}

void TestEditorZustand::uebrigeFelderDesEntwurfs() {
    // Fills the optional fields with blanks around and inside them. The first draft checks how
    // each is cleaned, the second how the same fields behave once they hold only blanks.
    EditorZustand z = vollesFormular();
    z.vIban = QStringLiteral(" DE02 1203 0000 0000 2020 51 ");
    z.kReferenz = QStringLiteral("  04011000-1234512345-06 ");
    z.zahlungszielTage = 30;
    z.skontoTage = 7;
    z.sprache = QStringLiteral("en");
    z.zweisprachig = true;

    std::optional<modell::Rechnung> r = z.entwurf();
    QVERIFY(r);
    QCOMPARE(r->status, modell::Status::entwurf);
    // A draft has no number and is not fixed yet. The number comes with issuing, as the archive
    // test shows by reading it only afterwards.
    QCOMPARE(r->nummer, std::nullopt);
    QVERIFY(!r->festgeschrieben);
    // The date comes from the clock set in init(), not from a form field.
    QCOMPARE(r->datum, QDate(2026, 5, 20));
    // The IBAN loses its inner blanks as well, while other texts are only trimmed at the ends.
    QCOMPARE(r->iban, QStringLiteral("DE02120300000000202051"));
    QCOMPARE(r->kaeuferReferenz, QStringLiteral("04011000-1234512345-06"));
    // The buyer reference goes into its own field and is not copied into leitwegId, even when the
    // text has such a form.
    QCOMPARE(r->leitwegId, std::nullopt);
    QCOMPARE(r->zahlungszielTage, 30);
    QCOMPARE(r->skontoProzentBp, std::nullopt);
    QCOMPARE(r->skontoTage, std::nullopt);  // only with a discount
    QCOMPARE(r->sprache, QStringLiteral("en"));
    QVERIFY(r->zweisprachig);
    QCOMPARE(r->verkaeufer.land, QStringLiteral("DE"));
    QCOMPARE(r->verkaeufer.name, QStringLiteral("Malerei Özdemir"));
    QVERIFY(r->anzahlungen.isEmpty());

    // Adding the percentage, 200 for 2 %, brings the 7 days typed earlier into the draft. The form
    // kept them all along; only the draft had left them out.
    z.skontoProzentBp = 200;
    z.vIban = QStringLiteral("   ");
    z.kReferenz = QStringLiteral("  ");
    r = z.entwurf();
    QCOMPARE(r->skontoProzentBp, 200);
    QCOMPARE(r->skontoTage, 7);
    // A field of blanks counts as not given and yields no value, not an empty string.
    QCOMPARE(r->iban, std::nullopt);
    QCOMPARE(r->kaeuferReferenz, std::nullopt);
}

void TestEditorZustand::leistungszeitNachAngabe() {
    EditorZustand z = vollesFormular();
    // All three dates are filled before any kind is chosen. The checks can then show that
    // leistungsart alone decides which of them reach the draft, and that dates of the kind not
    // chosen stay in the form without leaking out.
    z.leistungAm = QDate(2026, 5, 2);
    z.leistungVon = QDate(2026, 4, 1);
    z.leistungBis = QDate(2026, 4, 30);

    std::optional<modell::Rechnung> r = z.entwurf();
    QCOMPARE(r->leistungsdatum, std::nullopt);
    QCOMPARE(r->leistungVon, std::nullopt);
    QCOMPARE(r->leistungBis, std::nullopt);

    z.leistungsart = Leistungsangabe::tag;
    r = z.entwurf();
    QCOMPARE(r->leistungsdatum, QDate(2026, 5, 2));
    QCOMPARE(r->leistungVon, std::nullopt);

    z.leistungsart = Leistungsangabe::zeitraum;
    r = z.entwurf();
    QCOMPARE(r->leistungsdatum, std::nullopt);
    QCOMPARE(r->leistungVon, QDate(2026, 4, 1));
    QCOMPARE(r->leistungBis, QDate(2026, 4, 30));
    QVERIFY(!z.zeitraumVerkehrt());

    // An end before the start is only pointed out; the draft keeps both dates.
    z.leistungBis = QDate(2026, 3, 31);
    QVERIFY(z.zeitraumVerkehrt());
    QCOMPARE(z.entwurf()->leistungBis, QDate(2026, 3, 31));
    // A period with no end cannot be reversed, so the warning disappears. The draft simply carries
    // no end date.
    z.leistungBis.reset();
    QVERIFY(!z.zeitraumVerkehrt());
    QCOMPARE(z.entwurf()->leistungBis, std::nullopt);
}

void TestEditorZustand::uebergebenerKaeuferUndAnzahlungen() {
    // Both arguments replace what the form would supply, although the form has a complete buyer of
    // its own. The deduction reads number, net, VAT, gross: 100 + 19 = 119 cents.
    EditorZustand z = vollesFormular();
    modell::Partei anderer;
    anderer.name = QStringLiteral("Anderer Käufer");
    const QList<modell::Anzahlung> abzug{{QStringLiteral("RE-1"), 100, 19, 119}};
    const std::optional<modell::Rechnung> r = z.entwurf(anderer, abzug);
    QCOMPARE(r->kaeufer, anderer);
    QCOMPARE(r->anzahlungen, abzug);
    // Without arguments the form's own buyer and no down payments.
    QCOMPARE(z.entwurf()->kaeufer.name, QStringLiteral("Beispiel AG"));
    QVERIFY(z.entwurf()->anzahlungen.isEmpty());
}

// ---- Parties ---------------------------------------------------------------------------

void TestEditorZustand::kaeuferAusGetipptenFeldern_data() {
    // The typed country is trimmed, put in upper case and matched against known names. Empty input
    // falls back to DE, so a buyer built from typed fields has a country in each of these rows.
    QTest::addColumn<QString>("land");
    QTest::addColumn<QString>("erwLand");

    QTest::newRow("leer wird DE") << ""
                                  << "DE";
    QTest::newRow("Leerzeichen wird DE") << "   "
                                         << "DE";
    QTest::newRow("klein wird groß") << " at "
                                     << "AT";
    QTest::newRow("groß bleibt") << "FR"
                                 << "FR";
    // A draft saved when the country was typed: a name that means one country
    // becomes its code; any other text stays, and issuing asks for the country.
    QTest::newRow("Name wird Code") << "Österreich"
                                    << "AT";
    QTest::newRow("UK wird GB") << "uk"
                                << "GB";
    // Unknown text is neither dropped nor replaced by DE; it comes out in upper case only. Falling
    // back here would turn a foreign buyer into a domestic one without notice.
    QTest::newRow("unbekannt bleibt") << "Atlantis"
                                      << "ATLANTIS";
}

void TestEditorZustand::kaeuferAusGetipptenFeldern() {
    QFETCH(QString, land);
    EditorZustand z;
    z.kName = QStringLiteral("  Beispiel AG ");
    z.kStrasse = QStringLiteral(" Ring 1 ");
    z.kLand = land;
    // The e-mail contains a blank and the phone is never touched; both must come out as no value.
    // The postcode differs, because it is a plain text field and stays an empty string.
    z.kEmail = QStringLiteral(" ");
    z.kUstId = QStringLiteral(" ATU12345678 ");
    const modell::Partei p = z.kaeuferPartei();
    QCOMPARE(p.name, QStringLiteral("Beispiel AG"));
    QCOMPARE(p.strasse, QStringLiteral("Ring 1"));
    QCOMPARE(p.plz, QString());
    QTEST(p.land, "erwLand");
    QCOMPARE(p.ustId, QStringLiteral("ATU12345678"));
    QCOMPARE(p.email, std::nullopt);
    QCOMPARE(p.telefon, std::nullopt);
    QCOMPARE(p.steuernummer, std::nullopt);
    QCOMPARE(p.kennung, std::nullopt);
    QCOMPARE(p.kuerzel, std::nullopt);
}

void TestEditorZustand::gewaehlterKundeIstKaeufer() {
    EditorZustand z = vollesFormular();
    z.waehleKunde(beispielKunde());
    // A chosen customer takes the place of the typed buyer completely. The form still holds
    // "Beispiel AG", yet none of its fields mix into the result.
    QCOMPARE(z.kaeuferPartei(), beispielKunde().alsPartei());
    QCOMPARE(z.kundenZeile(), QStringLiteral("Stammkunde GmbH · 50667 Köln (DE) · DE811907980"));
    kunden::Kunde ohneId = beispielKunde();
    ohneId.ustId.reset();
    z.waehleKunde(ohneId);
    QCOMPARE(z.kundenZeile(), QStringLiteral("Stammkunde GmbH · 50667 Köln (DE)"));
    // Removing the choice brings the typed buyer back, so choosing a customer must not overwrite
    // the typed fields.
    z.waehleKunde(std::nullopt);
    QCOMPARE(z.kaeuferPartei().name, QStringLiteral("Beispiel AG"));
}

// A stored customer lacking a part of its address shows no blanks where the
// part would stand.
void TestEditorZustand::kundenZeileNurMitVorhandenem_data() {
    QTest::addColumn<QString>("plz");
    QTest::addColumn<QString>("ort");
    QTest::addColumn<QString>("land");
    QTest::addColumn<QString>("zeile");
    QTest::newRow("vollständig") << "50667"
                                 << "Köln"
                                 << "DE"
                                 << "Stammkunde GmbH · 50667 Köln (DE)";
    // With neither postcode nor town the separator goes too, and the country follows the name
    // directly. With just one of them the separator stays, but no blank marks the gap.
    QTest::newRow("ohne PLZ und Ort") << ""
                                      << ""
                                      << "DE"
                                      << "Stammkunde GmbH (DE)";
    QTest::newRow("ohne Ort") << "50667"
                              << ""
                              << "DE"
                              << "Stammkunde GmbH · 50667 (DE)";
    QTest::newRow("ohne PLZ") << ""
                              << "Köln"
                              << "DE"
                              << "Stammkunde GmbH · Köln (DE)";
    QTest::newRow("ohne Land") << "50667"
                               << "Köln"
                               << ""
                               << "Stammkunde GmbH · 50667 Köln";
}

void TestEditorZustand::kundenZeileNurMitVorhandenem() {
    QFETCH(QString, plz);
    QFETCH(QString, ort);
    QFETCH(QString, land);
    kunden::Kunde k = beispielKunde();
    // Without the VAT ID the line ends after the address, so the expected texts differ only in the
    // parts the table varies.
    k.ustId.reset();
    k.plz = plz;
    k.ort = ort;
    k.land = land;
    EditorZustand z = vollesFormular();
    z.waehleKunde(k);
    QTEST(z.kundenZeile(), "zeile");
}

void TestEditorZustand::profilOhneLeerzeichenImIban() {
    EditorZustand z = vollesFormular();
    z.vName = QStringLiteral("  Malerei  ");
    // Has a tab among the blanks: each kind of white space leaves the IBAN. The phone number below
    // is trimmed only at its ends and keeps the blank inside.
    z.vIban = QStringLiteral("DE02 1203 0000\t0000 2020 51");
    z.vTelefon = QStringLiteral(" 030 1 ");
    z.kleinunternehmer = true;
    const firmenprofil::Verkaeuferprofil p = z.profilAusFeldern();
    QCOMPARE(p.name, QStringLiteral("Malerei"));
    QCOMPARE(p.iban, QStringLiteral("DE02120300000000202051"));
    QCOMPARE(p.telefon, QStringLiteral("030 1"));
    QVERIFY(p.kleinunternehmer);
}

// ---- Rules -----------------------------------------------------------------------------

void TestEditorZustand::regelnHaltenDasFormularStimmig() {
    EditorZustand z;
    z.kleinunternehmer = true;
    // Choosing the domestic case again leaves small business status alone; only a move abroad
    // switches it off.
    z.waehleSteuerfall(Steuerfall::inland);
    QVERIFY(z.kleinunternehmer);
    z.waehleSteuerfall(Steuerfall::euRc);
    QVERIFY(!z.kleinunternehmer);
    z.waehleSteuerfall(Steuerfall::inland);
    QVERIFY(!z.kleinunternehmer);  // switching back does not switch it on again

    z.waehleSprache(QStringLiteral("en"));
    z.zweisprachig = true;
    // A change between two foreign languages keeps the bilingual setting. German clears it, in
    // line with the screen, which offers that option for Polish but not for the language a new
    // form starts with.
    z.waehleSprache(QStringLiteral("fr"));
    QVERIFY(z.zweisprachig);
    z.waehleSprache(QStringLiteral("de"));
    QVERIFY(!z.zweisprachig);

    // Ticked down payments are dropped on each change of customer, both when one is chosen and
    // when the choice is removed. Otherwise a final invoice could deduct payments that belong to
    // someone else.
    z.setzeAnzahlung(QStringLiteral("AZ-1"), true);
    z.waehleKunde(beispielKunde());
    QVERIFY(z.anzahlungen.isEmpty());
    z.setzeAnzahlung(QStringLiteral("AZ-1"), true);
    z.waehleKunde(std::nullopt);
    QVERIFY(z.anzahlungen.isEmpty());

    // Another kind changes no other field.
    z.wiederkehrend = true;
    z.gsReferenz = QStringLiteral("RE-9");
    z.art = Rechnungsart::angebot;
    QVERIFY(z.wiederkehrend);
    QCOMPARE(z.gsReferenz, QStringLiteral("RE-9"));
}

void TestEditorZustand::anzahlungenInReihenfolgeOhneDoppel() {
    EditorZustand z;
    z.setzeAnzahlung(QStringLiteral("AZ-3"), true);
    z.setzeAnzahlung(QStringLiteral("AZ-1"), true);
    z.setzeAnzahlung(QStringLiteral("AZ-3"), true);
    z.setzeAnzahlung(QStringLiteral("AZ-2"), true);
    // The order is that of ticking, and the repeated AZ-3 keeps its first place. The extra
    // parentheses keep the commas of the list from being read as separate macro arguments.
    QCOMPARE(z.anzahlungen, (QStringList{"AZ-3", "AZ-1", "AZ-2"}));
    z.setzeAnzahlung(QStringLiteral("AZ-1"), false);
    // Unticking a number that was never ticked changes nothing.
    z.setzeAnzahlung(QStringLiteral("AZ-9"), false);
    QCOMPARE(z.anzahlungen, (QStringList{"AZ-3", "AZ-2"}));
}

void TestEditorZustand::anzahlungenAusDemArchiv() {
    // The archive lies below the folder emptied by init(), so it starts with no documents and the
    // counts below are exact.
    const ablage::Ablage::Oeffnung o =
        ablage::Ablage::oeffnen(wurzel_.filePath(QStringLiteral("Kontivo/ausgang")));
    QVERIFY(o.ok());

    // Two down payments to a stored customer, issued from the form itself.
    EditorZustand z = vollesFormular();
    z.art = Rechnungsart::anzahlung;
    z.waehleKunde(beispielKunde());
    // What issuing requires beyond the form's sample: the seller's phone and
    // e-mail, and the e-mail the stored customer lacks, typed in its card.
    z.vEmail = QStringLiteral("info@firma.example");
    z.vTelefon = QStringLiteral("030 123456");
    z.kErgEmail = QStringLiteral("einkauf@stamm.example");
    QStringList nummern;
    for (const QString& preis : {QStringLiteral("100"), QStringLiteral("300")}) {
        // Only the price changes; the quantity stays 2 and the rate 7 %. The two documents are
        // therefore worth 200,00 and 600,00 net.
        z.positionen().first()->preis = preis;
        // Not const, because issuing writes the assigned number into the draft. The number can be
        // read only after ausstellenUndAblegen() has succeeded.
        std::optional<modell::Rechnung> r = z.entwurf();
        QVERIFY(r);
        QVERIFY(o.geoeffnet->ausstellenUndAblegen(*r).ok());
        nummern.append(*r->nummer);
    }
    QCOMPARE(o.geoeffnet->offeneAnzahlungen(QStringLiteral("KD-0001")).size(), 2);

    z.art = Rechnungsart::schluss;
    // Ticked in reverse order with an unknown number between. This separates the order of ticking
    // from archive order and shows that a number without a document is skipped and raises no
    // error.
    z.setzeAnzahlung(nummern[1], true);
    z.setzeAnzahlung(QStringLiteral("RE-1999-0001"), true);  // not in the archive
    z.setzeAnzahlung(nummern[0], true);
    const QList<modell::Anzahlung> liste = z.anzahlungenAus(*o.geoeffnet);
    QCOMPARE(liste.size(), 2);
    // In archive order, with the amounts as issued (two at 7 %).
    QCOMPARE(liste[0].nummer, nummern[0]);
    // 2 x 100,00 = 20000 cents net, 7 % of that is 1400, together 21400. The second document gives
    // 2 x 300,00 = 60000 plus 4200, which makes the 64200 below.
    QCOMPARE(liste[0].netto, 20000);
    QCOMPARE(liste[0].ust, 1400);
    QCOMPARE(liste[0].brutto, 21400);
    QCOMPARE(liste[1].nummer, nummern[1]);
    QCOMPARE(liste[1].brutto, 64200);
}

void TestEditorZustand::zeilenBleibenMindestensEine() {
    EditorZustand z;
    QCOMPARE(z.positionen().size(), 1);
    const PositionsEingabe* einzige = z.positionen().first().get();
    // The last line cannot be removed; the call reports false and leaves it in place. Code that
    // takes the first line, as these tests do, relies on the list never being empty.
    QVERIFY(!z.positionEntfernen(einzige));
    QCOMPARE(z.positionen().size(), 1);

    const erstellen_ui::Zeile zweite = z.positionHinzufuegen();
    zweite->bezeichnung = QStringLiteral("zwei");
    const erstellen_ui::Zeile dritte = z.positionHinzufuegen();
    dritte->bezeichnung = QStringLiteral("drei");
    // Lines are found by their address, not by position or content. The local handle still
    // provides that address after the removal, so the second attempt below can show that a line
    // already gone gives false.
    QVERIFY(z.positionEntfernen(zweite.get()));
    QCOMPARE(z.positionen().size(), 2);
    QCOMPARE(z.positionen()[1]->bezeichnung, QStringLiteral("drei"));
    QVERIFY(!z.positionEntfernen(zweite.get()));  // already gone

    // An empty list is replaced by one new line with the preset quantity 1, so this way of setting
    // lines keeps the minimum as well.
    z.setzePositionen({});
    QCOMPARE(z.positionen().size(), 1);
    QCOMPARE(z.positionen().first()->menge, QStringLiteral("1"));
}

void TestEditorZustand::naechsteRechnungLeertGenauDenKaeufer() {
    // Fills many fields first, then checks which of them the reset empties. Beyond the buyer it
    // also clears the lines, the ticked down payments, the draft's ID and the result. A new form
    // field belongs in one of the two lists below.
    EditorZustand z = vollesFormular();
    z.art = Rechnungsart::gutschrift;
    z.gsReferenz = QStringLiteral("RE-2026-0017");
    z.steuerfall = Steuerfall::euRc;
    z.sprache = QStringLiteral("en");
    z.zweisprachig = true;
    z.waehrung = QStringLiteral("CHF");
    z.leistungsart = Leistungsangabe::tag;
    z.leistungAm = QDate(2026, 5, 1);
    z.zahlungszielTage = 7;
    z.skontoProzentBp = 300;
    z.skontoTage = 14;
    z.wiederkehrend = true;
    z.intervall = dauerrechnung::Intervall::jaehrlich;
    z.kEmail = QStringLiteral("a@b.de");
    z.kUstId = QStringLiteral("ATU1");
    z.kLand = QStringLiteral("AT");
    z.kReferenz = QStringLiteral("REF");
    z.waehleKunde(beispielKunde());
    // Has to follow waehleKunde(), which empties the ticked down payments. In the other order the
    // list would already be empty before the reset and the check below would prove nothing.
    z.setzeAnzahlung(QStringLiteral("AZ-1"), true);
    z.entwurfId = QStringLiteral("E-0001");
    // Empty values are enough here and in the next line, since only their presence is checked: the
    // result must disappear while the issued invoice stays.
    z.ergebnis = eingang::Eingangsergebnis{};
    z.ausgestellt = modell::Rechnung{};
    z.positionHinzufuegen()->bezeichnung = QStringLiteral("zweite");
    z.design.layout = belegdesign::Beleglayout::signal;
    z.logoDa = true;

    // Taken before the reset, as the reference for the fields that must survive it.
    EditorZustand erwartet = z;
    z.neueRechnungBeginnen();

    // Cleared.
    QCOMPARE(z.ergebnis.has_value(), false);
    QCOMPARE(z.positionen().size(), 1);
    QCOMPARE(z.positionen().first()->bezeichnung, QString());
    QCOMPARE(z.positionen().first()->menge, QStringLiteral("1"));
    // Compares the handles, not the texts: the reset must put a new line in place and may not just
    // empty the old one.
    QVERIFY(z.positionen().first() != erwartet.positionen().first());
    for (const QString* f :
         {&z.kName, &z.kStrasse, &z.kPlz, &z.kOrt, &z.kEmail, &z.kUstId, &z.kReferenz})
        QCOMPARE(*f, QString());
    // The country returns to its preset and not to an empty text, unlike the other buyer fields.
    QCOMPARE(z.kLand, QStringLiteral("DE"));
    QCOMPARE(z.kunde, std::nullopt);
    QVERIFY(z.anzahlungen.isEmpty());
    QCOMPARE(z.entwurfId, std::nullopt);

    // Kept.
    QCOMPARE(z.vName, erwartet.vName);
    QCOMPARE(z.vUstId, erwartet.vUstId);
    QCOMPARE(z.art, Rechnungsart::gutschrift);
    QCOMPARE(z.gsReferenz, QStringLiteral("RE-2026-0017"));
    QCOMPARE(z.steuerfall, Steuerfall::euRc);
    QCOMPARE(z.sprache, QStringLiteral("en"));
    QVERIFY(z.zweisprachig);
    QCOMPARE(z.waehrung, QStringLiteral("CHF"));
    QCOMPARE(z.leistungsart, Leistungsangabe::tag);
    QCOMPARE(z.leistungAm, QDate(2026, 5, 1));
    QCOMPARE(z.zahlungszielTage, 7);
    QCOMPARE(z.skontoProzentBp, 300);
    QCOMPARE(z.skontoTage, 14);
    QVERIFY(z.wiederkehrend);
    QCOMPARE(z.intervall, dauerrechnung::Intervall::jaehrlich);
    QVERIFY(z.ausgestellt.has_value());
    QCOMPARE(z.design, erwartet.design);
    QVERIFY(z.logoDa);
}

void TestEditorZustand::reiterwechselBeendetErfolgsansicht() {
    EditorZustand z = vollesFormular();
    // The return value tells whether the switch began a new invoice. Without a result there is
    // nothing to end, so typed input survives a change of tab.
    QVERIFY(!z.reiterGewechselt(2));  // no success view: the form stays filled
    QCOMPARE(z.kName, QStringLiteral("Beispiel AG"));

    z.ergebnis = eingang::Eingangsergebnis{};
    // Even with a result present, tab 1 leaves it alone. Only the change to tab 0 clears it and
    // the buyer with it, so the user can look elsewhere and still come back to the success view.
    QVERIFY(!z.reiterGewechselt(1));
    QVERIFY(z.ergebnis.has_value());
    QVERIFY(z.reiterGewechselt(0));
    QVERIFY(!z.ergebnis.has_value());
    QCOMPARE(z.kName, QString());
}

// ---- First visit -----------------------------------------------------------------------

void TestEditorZustand::erstbesuchLaedtGespeichertes() {
    // Stores profile, logo, design and backup note through their own functions before the form
    // exists. Those that return a value report an error text, so nullopt means the step worked.
    firmenprofil::Verkaeuferprofil p;
    p.name = QStringLiteral("Malerei");
    p.strasse = QStringLiteral("Weg 1");
    p.plz = QStringLiteral("10115");
    p.ort = QStringLiteral("Berlin");
    // A tax number without a VAT ID already makes the profile complete, which the collapsed
    // section below confirms.
    p.steuernummer = QStringLiteral("12/345/67890");
    p.iban = QStringLiteral("DE02 1203");
    p.kleinunternehmer = true;
    QCOMPARE(p.speichern(), std::nullopt);
    // The escape ends after 89 because P is not a hexadecimal digit. The bytes are no real
    // picture; the form only has to notice that a logo is stored.
    QCOMPARE(firmenprofil::speichereLogo(QByteArray("\x89PNG-bytes")), std::nullopt);
    belegdesign::Belegdesign d;
    d.schrift = belegdesign::Belegschrift::schreibmaschine;
    d.layout = belegdesign::Beleglayout::technisch;
    erstellen_ui::speichereBelegdesign(d);
    const QDateTime zeit(QDate(2026, 5, 1), QTime(10, 0));
    QCOMPARE(erstellen_ui::merkeSicherung(QStringLiteral("/sicher"), zeit), std::nullopt);

    EditorZustand z;
    z.ladeErstbesuch();
    QCOMPARE(z.vName, QStringLiteral("Malerei"));
    QCOMPARE(z.vSteuernummer, QStringLiteral("12/345/67890"));
    QCOMPARE(z.vIban, QStringLiteral("DE02 1203"));  // as stored, cleaned only when converted
    QVERIFY(z.kleinunternehmer);
    QVERIFY(!z.firmaAufgeklappt);  // a complete profile shows collapsed
    QVERIFY(z.logoDa);
    QCOMPARE(z.design, d);
    QCOMPARE(z.designZeile(), QStringLiteral("Aussehen: Technisch · Schreibmaschine"));
    QCOMPARE(z.sicherungOrdner, QStringLiteral("/sicher"));
    QCOMPARE(z.sicherungZuletzt, zeit);
}

void TestEditorZustand::erstbesuchOhneProfilBleibtAufgeklappt() {
    // Depends on init() having replaced the settings and emptied the folder; otherwise data from
    // the test before would be loaded here.
    EditorZustand z;
    z.ladeErstbesuch();
    QVERIFY(z.firmaAufgeklappt);
    QVERIFY(!z.logoDa);
    QVERIFY(!z.kleinunternehmer);
    QCOMPARE(z.design, belegdesign::standardDesign);
    QCOMPARE(z.designZeile(), QStringLiteral("Aussehen: Konservativ · Serifenlos"));
    QCOMPARE(z.sicherungOrdner, std::nullopt);
    QCOMPARE(z.sicherungZuletzt, std::nullopt);
    QCOMPARE(z.firmaZusammenfassung(), QStringLiteral("noch nicht ausgefüllt"));
    // The summary is worked out from the current fields, so a typed name replaces the placeholder
    // at once, without saving or loading.
    z.vName = QStringLiteral("Malerei");
    QCOMPARE(z.firmaZusammenfassung(), QStringLiteral("Malerei"));
}

// ---- Screen texts ----------------------------------------------------------------------

void TestEditorZustand::sichtbarkeit() {
    // One form passes through all steps, and each check builds on the state left by the lines
    // before it, so the order matters.
    EditorZustand z;
    QVERIFY(z.zeigtKleinunternehmer());
    QVERIFY(!z.zeigtWaehrung());
    z.kleinunternehmer = true;
    QVERIFY(z.zeigtWaehrung());
    QVERIFY(!z.zeigtSatzwahl());
    // Going abroad switches small business status off, which is why the choice of rate comes back.
    // The currency stays visible, now because of the tax case and no longer because of the status.
    z.waehleSteuerfall(Steuerfall::drittland);
    QVERIFY(!z.zeigtKleinunternehmer());
    QVERIFY(z.zeigtWaehrung());
    QVERIFY(z.zeigtSatzwahl());
    QVERIFY(z.zeigtDrittlandSteuernummerHinweis());
    // A tax number with blanks around it counts as given, so the hint goes away.
    z.vSteuernummer = QStringLiteral(" 12/345/67890 ");
    QVERIFY(!z.zeigtDrittlandSteuernummerHinweis());

    QVERIFY(!z.zeigtZweisprachig());
    z.waehleSprache(QStringLiteral("pl"));
    QVERIFY(z.zeigtZweisprachig());

    struct Fall {
        Rechnungsart art;
        bool gs, wiederkehrend, anzahlungen;
    };
    // Each of the three extra fields belongs to exactly one kind, and offers and down payment
    // invoices show none of them.
    for (const Fall& f : {Fall{Rechnungsart::standard, false, true, false},
                          Fall{Rechnungsart::angebot, false, false, false},
                          Fall{Rechnungsart::anzahlung, false, false, false},
                          Fall{Rechnungsart::schluss, false, false, true},
                          Fall{Rechnungsart::gutschrift, true, false, false}}) {
        z.art = f.art;
        QCOMPARE(z.zeigtGsReferenz(), f.gs);
        QCOMPARE(z.zeigtWiederkehrend(), f.wiederkehrend);
        QCOMPARE(z.zeigtAnzahlungen(), f.anzahlungen);
    }

    // The hint needs both conditions: the kind alone is not enough, it appears once a service date
    // is chosen as well.
    z.art = Rechnungsart::anzahlung;
    QVERIFY(!z.zeigtAnzahlungsLeistungshinweis());
    z.leistungsart = Leistungsangabe::tag;
    QVERIFY(z.zeigtAnzahlungsLeistungshinweis());
}

void TestEditorZustand::texteDesFormulars() {
    EditorZustand z;
    QCOMPARE(z.hauptknopfText(), QStringLiteral("Rechnung ausstellen"));
    QCOMPARE(z.entwurfKnopfText(), QStringLiteral("Entwurf speichern"));
    QCOMPARE(z.fusszeile(),
             QStringLiteral("Nummer wird beim Ausstellen vergeben · danach nur Storno"));
    z.art = Rechnungsart::angebot;
    z.entwurfId = QStringLiteral("E-0002");
    QCOMPARE(z.hauptknopfText(), QStringLiteral("Angebot speichern"));
    QCOMPARE(z.entwurfKnopfText(), QStringLiteral("Entwurf aktualisieren"));
    QCOMPARE(z.fusszeile(),
             QStringLiteral("Angebote sind änderbar — verbindlich wird erst die Rechnung"));

    QCOMPARE(erstellen_ui::ustGruppenText(1900), QStringLiteral("USt 19,00 %"));
    QCOMPARE(erstellen_ui::ustGruppenText(700), QStringLiteral("USt 7,00 %"));
    QCOMPARE(erstellen_ui::ustGruppenText(0), QStringLiteral("USt 0,00 %"));

    // The limit is tested on both sides: 120 characters pass without a hint, 121 give one that
    // names the actual length.
    QCOMPARE(erstellen_ui::langerTextHinweis(QString(120, QLatin1Char('x'))), std::nullopt);
    QCOMPARE(erstellen_ui::langerTextHinweis(QString(121, QLatin1Char('x'))),
             QStringLiteral("121 Zeichen — sehr lang für eine Artikelbezeichnung"));

    // The range covers whole years around the given date: 2026 - 3 gives 1 January 2023, and 2026
    // + 1 gives 31 December 2027. Day and month of the date play no part.
    const erstellen_ui::Datumsbereich b = erstellen_ui::datumsbereich(QDate(2026, 2, 28));
    QCOMPARE(b.von, QDate(2023, 1, 1));
    QCOMPARE(b.bis, QDate(2027, 12, 31));
    QCOMPARE(erstellen_ui::datumKnopfText(std::nullopt), QStringLiteral("wählen"));
    QCOMPARE(erstellen_ui::datumKnopfText(QDate(2026, 3, 4)), QStringLiteral("04.03.2026"));

    // Each kind must survive the way to its name and back. A newly added value is covered as soon
    // as it is in the list the loop runs over.
    for (Rechnungsart a : erstellen_ui::alleRechnungsarten)
        QCOMPARE(erstellen_ui::vonName<Rechnungsart>(erstellen_ui::name(a)), a);
    for (Leistungsangabe a : erstellen_ui::alleLeistungsangaben)
        QCOMPARE(erstellen_ui::vonName<Leistungsangabe>(erstellen_ui::name(a)), a);
    // An unknown name gives no value and does not fall back to some kind, so the caller has to
    // deal with it.
    QCOMPARE(erstellen_ui::vonName<Rechnungsart>(QStringLiteral("Rechnung")), std::nullopt);
    QCOMPARE(erstellen_ui::bezeichnung(Rechnungsart::schluss), QStringLiteral("Schlussrechnung"));
    QCOMPARE(erstellen_ui::bezeichnung(Leistungsangabe::zeitraum),
             QStringLiteral("Über einen Zeitraum"));
}

void TestEditorZustand::artikelUebernehmenUndVorlage() {
    artikel::Artikel a;
    a.bezeichnung = QStringLiteral("Fliesen verlegen");
    a.einheit = QStringLiteral("MTK");
    a.preis = 1250;
    a.satz = 700;
    QCOMPARE(erstellen_ui::artikelUnterzeile(a), QStringLiteral("12,50 € · 7 %"));
    a.satz = 550;
    QCOMPARE(erstellen_ui::artikelUnterzeile(a), QStringLiteral("12,50 € · 5.50 %"));
    a.satz = 700;

    PositionsEingabe zeile;
    // The quantity is typed before the article is taken over and must survive it. Name, price,
    // unit and rate are replaced, with 1250 cents turned back into the typed form "12,50".
    zeile.menge = QStringLiteral("3,5");
    erstellen_ui::uebernimmArtikel(zeile, a);
    QCOMPARE(zeile.bezeichnung, QStringLiteral("Fliesen verlegen"));
    QCOMPARE(zeile.preis, QStringLiteral("12,50"));
    QCOMPARE(zeile.einheit, QStringLiteral("MTK"));
    QCOMPARE(zeile.satzBp, 700);
    QCOMPARE(zeile.menge, QStringLiteral("3,5"));

    const artikel::Artikelstamm::Oeffnung o =
        artikel::Artikelstamm::oeffnen(wurzel_.filePath(QStringLiteral("Kontivo/artikel")));
    QVERIFY(o.ok());
    // The first attempt has a name but no price, the last one a price but only blanks as a name.
    // Both get the same message and store nothing.
    PositionsEingabe neu;
    neu.bezeichnung = QStringLiteral("  Beratung ");
    QCOMPARE(erstellen_ui::alsVorlageSpeichern(neu, *o.geoeffnet),
             QStringLiteral("Erst Bezeichnung und Preis eintragen, dann als Vorlage speichern."));
    neu.preis = QStringLiteral("95,5");
    neu.einheit = QStringLiteral("HUR");
    // A rate of 0 differs from the preset of a new line, so the stored 0 shows that it was taken
    // over as typed. The price "95,5" becomes 9550 cents.
    neu.satzBp = 0;
    neu.menge = QStringLiteral("7");
    QCOMPARE(erstellen_ui::alsVorlageSpeichern(neu, *o.geoeffnet),
             QStringLiteral("Als Vorlage gespeichert."));
    QCOMPARE(o.geoeffnet->artikel().size(), 1);
    const artikel::Artikel& gespeichert = o.geoeffnet->artikel().first();
    QCOMPARE(gespeichert.bezeichnung, QStringLiteral("Beratung"));
    QCOMPARE(gespeichert.preis, 9550);
    QCOMPARE(gespeichert.einheit, QStringLiteral("HUR"));
    QCOMPARE(gespeichert.satz, 0);

    // Capitals and the exclamation mark do not make a new article: the name still matches the
    // stored "Beratung", and the list keeps its single entry.
    neu.bezeichnung = QStringLiteral("BERATUNG!");
    QCOMPARE(erstellen_ui::alsVorlageSpeichern(neu, *o.geoeffnet),
             QStringLiteral("Gibt es schon im Stamm."));
    QCOMPARE(o.geoeffnet->artikel().size(), 1);
    neu.bezeichnung = QStringLiteral("   ");
    QCOMPARE(erstellen_ui::alsVorlageSpeichern(neu, *o.geoeffnet),
             QStringLiteral("Erst Bezeichnung und Preis eintragen, dann als Vorlage speichern."));
}

// The class with Q_OBJECT is defined in a .cpp file, so the code moc generates for it is included
// below, where the class is already known. Without it, the meta object through which Qt Test finds
// the slots would be undefined.
KONTIVO_TEST_MAIN(TestEditorZustand)
#include "test_editor_zustand.moc"
