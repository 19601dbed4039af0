// What an invoice must carry before it is numbered: each finding with its place
// and texts, their order, and the marks the editor derives from the table.
#include <functional>
#include <map>

#include "beispiele.h"
#include "domain/rechnung/pflichtangaben.h"
#include "testhilfe.h"

using pflichtangaben::Feld;
using pflichtangaben::Wer;

// Checks the rules for mandatory invoice details by breaking a complete invoice in one named way
// at a time. vollstaendig() builds the complete invoice and faelle() maps a case name to the edit
// that spoils or varies it. The data rows refer to those edits by name only, so the spelling of a
// name ties a row to its edit. eineLuecke() then compares the finding of pruefe() with the row,
// while the remaining tests cover several findings at once, the static question istPflicht() and a
// single party without an invoice.
Q_DECLARE_METATYPE(Wer)
Q_DECLARE_METATYPE(Feld)

namespace {

// A complete invoice: the sample seller with phone and e-mail, the sample buyer
// with e-mail, one line.
modell::Rechnung vollstaendig() {
    // This invoice has to pass pruefe() without a finding, because the rows of eineLuecke() expect
    // exactly one finding or none after their edit. A gap in this base would show up as an extra
    // finding in those rows; the row "vollständig", whose edit does nothing, checks the base
    // itself.
    return beispiel::entwurf(
        {modell::Position{QStringLiteral("Beratung"), 1000, QStringLiteral("HUR"), 10000, 1900,
                          QStringLiteral("S")}},
        QDate(2026, 3, 15));
}

using Aenderung = std::function<void(modell::Rechnung&)>;

// The table is built on the first call and then shared, so the edits must keep no state of their
// own; they change only the invoice passed in. Names must be unique: std::map keeps the first of
// two equal keys and silently drops the other. A new entry is not tested until a data row or a
// test asks for it by name.
const std::map<QString, Aenderung>& faelle() {
    static const std::map<QString, Aenderung> tabelle{
        {QStringLiteral("vollständig"), [](modell::Rechnung&) {}},
        {QStringLiteral("Firma ohne Namen"),
         [](modell::Rechnung& r) { r.verkaeufer.name = QStringLiteral(" "); }},
        {QStringLiteral("Firma ohne Steuerkennung"),
         [](modell::Rechnung& r) {
             // Both identifiers have to go, because one of them is enough: the next case keeps
             // just the tax number and expects no finding.
             r.verkaeufer.ustId.reset();
             r.verkaeufer.steuernummer = QStringLiteral("");
         }},
        {QStringLiteral("nur Steuernummer"),
         [](modell::Rechnung& r) {
             r.verkaeufer.ustId.reset();
             r.verkaeufer.steuernummer = QStringLiteral("30/123/45678");
         }},
        {QStringLiteral("Kunde ohne Namen"), [](modell::Rechnung& r) { r.kaeufer.name.clear(); }},
        {QStringLiteral("keine Position"), [](modell::Rechnung& r) { r.setzePositionen({}); }},
        {QStringLiteral("Reverse Charge ohne USt-IdNr."),
         [](modell::Rechnung& r) { r.steuerfall = modell::Steuerfall::euRc; }},
        {QStringLiteral("Reverse Charge mit USt-IdNr."),
         [](modell::Rechnung& r) {
             // Setting the tax case alone, as the previous entry does, already yields a finding
             // for the buyer's USt-IdNr. Here the id is supplied with its country prefix, which
             // closes the gap.
             r.steuerfall = modell::Steuerfall::euRc;
             r.kaeufer.ustId = QStringLiteral("ATU12345678");
         }},
        {QStringLiteral("Gutschrift ohne Bezug"),
         [](modell::Rechnung& r) { r.typ = QStringLiteral("384"); }},
        {QStringLiteral("Gutschrift mit Bezug"),
         [](modell::Rechnung& r) {
             // Type 384 is what makes the reference mandatory. The entry before sets the type
             // alone and expects the finding rechnungsbezug; with referenzAuf filled in there is
             // none.
             r.typ = QStringLiteral("384");
             r.referenzAuf = QStringLiteral("RE-2026-0001");
         }},
        {QStringLiteral("Firma ohne Ort"), [](modell::Rechnung& r) { r.verkaeufer.ort.clear(); }},
        {QStringLiteral("Firma ohne PLZ"),
         [](modell::Rechnung& r) { r.verkaeufer.plz = QStringLiteral("\t"); }},
        {QStringLiteral("Firma ohne Telefon"),
         [](modell::Rechnung& r) { r.verkaeufer.telefon.reset(); }},
        {QStringLiteral("Firma mit leerer E-Mail"),
         [](modell::Rechnung& r) { r.verkaeufer.email = QStringLiteral("  "); }},
        {QStringLiteral("Kunde ohne Ort"), [](modell::Rechnung& r) { r.kaeufer.ort.clear(); }},
        {QStringLiteral("Kunde ohne PLZ"), [](modell::Rechnung& r) { r.kaeufer.plz.clear(); }},
        {QStringLiteral("Kunde ohne E-Mail"), [](modell::Rechnung& r) { r.kaeufer.email.reset(); }},
        {QStringLiteral("Zeitraum verkehrt"),
         [](modell::Rechnung& r) {
             // The end lies one day before the start, 9 March against 10 March, the smallest step
             // that has to be reported.
             r.leistungVon = QDate(2026, 3, 10);
             r.leistungBis = QDate(2026, 3, 9);
         }},
        {QStringLiteral("Zeitraum ein Tag"),
         [](modell::Rechnung& r) {
             // Start and end on the same day are a valid period, so the check may only object when
             // the end is strictly earlier.
             r.leistungVon = QDate(2026, 3, 9);
             r.leistungBis = QDate(2026, 3, 9);
         }},
        {QStringLiteral("USt-IdNr. der Firma ohne Länderkürzel, keine Steuernummer"),
         [](modell::Rechnung& r) {
             r.verkaeufer.ustId = QStringLiteral("123456789");
             // With the tax number gone, the id without a prefix is the only identifier the seller
             // has left.
             r.verkaeufer.steuernummer.reset();
         }},
        {QStringLiteral("USt-IdNr. des Kunden ohne Länderkürzel"),
         [](modell::Rechnung& r) { r.kaeufer.ustId = QStringLiteral("811907980"); }},
        {QStringLiteral("Reverse Charge, USt-IdNr. ohne Länderkürzel"),
         [](modell::Rechnung& r) {
             r.steuerfall = modell::Steuerfall::euRc;
             r.kaeufer.land = QStringLiteral("AT");
             // The blanks around the value are deliberate: the expected text quotes „U12345678"
             // without them. The leading U is part of the Austrian number and not a country
             // prefix, so a single letter in front must not pass as one.
             r.kaeufer.ustId = QStringLiteral(" U12345678 ");
         }},
        {QStringLiteral("griechische USt-IdNr. mit EL"),
         [](modell::Rechnung& r) {
             // Greece has the country code GR but uses EL as the prefix of its VAT numbers. A
             // check that simply compared the prefix with land would reject this valid id.
             r.kaeufer.land = QStringLiteral("GR");
             r.kaeufer.ustId = QStringLiteral("EL123456789");
         }},
        {QStringLiteral("Drittland, Kunde mit Steuernummer seines Landes"),
         [](modell::Rechnung& r) {
             // The buyer's number starts with digits, yet no finding is expected: the demand for a
             // country prefix must not reach a buyer in this tax case. The line is replaced too,
             // so that rate and category change together with the tax case.
             r.steuerfall = modell::Steuerfall::drittland;
             r.setzePositionen(
                 {modell::Position{QStringLiteral("Beratung"), 1000, QStringLiteral("HUR"), 10000,
                                   0, QStringLiteral("O")}});
             r.kaeufer.land = QStringLiteral("US");
             r.kaeufer.ustId = QStringLiteral("12-3456789");
         }},
        {QStringLiteral("Kunde mit Land als Name"),
         [](modell::Rechnung& r) { r.kaeufer.land = QStringLiteral("Deutschland"); }},
        {QStringLiteral("Kunde mit Land in Kleinbuchstaben"),
         [](modell::Rechnung& r) { r.kaeufer.land = QStringLiteral("uk"); }},
        {QStringLiteral("Firma nur mit Namen und Steuerkennung, Kunde nur mit Namen"),
         [](modell::Rechnung& r) {
             modell::Partei v = beispiel::nurName(QStringLiteral("Muster GmbH"));
             // The id keeps steuerkennung out of the findings, leaving the contact and address
             // fields. This entry gives seven findings in all, so it has no row in
             // eineLuecke_data() and is used by reihenfolgeUndMeldung() instead.
             v.ustId = QStringLiteral("DE123456789");
             r.verkaeufer = v;
             r.kaeufer = beispiel::nurName(QStringLiteral("Kunde AG"));
         }},
    };
    return tabelle;
}

}  // namespace

// Qt Test finds the tests through the private slots and pairs a slot with the one of the same name
// plus _data, which fills its table first. Renaming one of such a pair without the other leaves
// the test without its rows.
class TestPflichtangaben : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void eineLuecke_data();
    void eineLuecke();
    void reihenfolgeUndMeldung();
    void pflichtfelder_data();
    void pflichtfelder();
    void parteiAllein();
};

// Each row names an edit from faelle() and the one finding it must cause. The texts are compared
// in full, so a change of wording in the checked code has to be repeated here, down to dashes and
// quotation marks.
void TestPflichtangaben::eineLuecke_data() {
    QTest::addColumn<QString>("fall");
    QTest::addColumn<bool>("fehlt");
    QTest::addColumn<Wer>("wer");
    QTest::addColumn<Feld>("feld");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("bezeichnung");
    // Row for an edit that must cause no finding. The last four columns are fillers: QFETCH still
    // reads them, so they need a value of the right type, but eineLuecke() returns before
    // comparing them.
    const auto ok = [](const char* fall) {
        QTest::newRow(fall) << QString::fromUtf8(fall) << false << Wer::beleg << Feld::name
                            << QString() << QString();
    };
    // Row for an edit that must cause exactly one finding. The case name serves both as row label
    // and as lookup key; fromUtf8 keeps its umlauts equal to the QStringLiteral key in faelle().
    const auto luecke = [](const char* fall, Wer wer, Feld feld, const QString& text,
                           const QString& bezeichnung) {
        QTest::newRow(fall) << QString::fromUtf8(fall) << true << wer << feld << text
                            << bezeichnung;
    };
    ok("vollständig");
    ok("nur Steuernummer");
    ok("Reverse Charge mit USt-IdNr.");
    ok("Gutschrift mit Bezug");
    ok("Zeitraum ein Tag");
    luecke("Firma ohne Namen", Wer::verkaeufer, Feld::name,
           QStringLiteral("Firmendaten: bitte Firma / Name eintragen."),
           QStringLiteral("Name der Firma"));
    // Two missing identifiers give one finding, not two, under the joint field steuerkennung.
    luecke("Firma ohne Steuerkennung", Wer::verkaeufer, Feld::steuerkennung,
           QStringLiteral("Firmendaten: bitte die USt-IdNr. oder die Steuernummer eintragen – "
                          "eine davon ist Pflicht auf der Rechnung."),
           QStringLiteral("USt-IdNr. oder Steuernummer der Firma"));
    luecke("Kunde ohne Namen", Wer::kaeufer, Feld::name,
           QStringLiteral("Kunde: bitte den Namen eintragen."), QStringLiteral("Name des Kunden"));
    luecke("keine Position", Wer::beleg, Feld::positionen,
           QStringLiteral("Bitte mindestens eine vollständige Position erfassen."),
           QStringLiteral("eine Position"));
    luecke("Reverse Charge ohne USt-IdNr.", Wer::kaeufer, Feld::ustId,
           QStringLiteral("Reverse Charge (EU): bitte die USt-IdNr. des Kunden eintragen – sie "
                          "ist Pflicht auf der Rechnung (§ 14a UStG)."),
           QStringLiteral("USt-IdNr. des Kunden"));
    luecke("Gutschrift ohne Bezug", Wer::beleg, Feld::rechnungsbezug,
           QStringLiteral("Gutschrift: bitte die Nummer der Rechnung angeben, die korrigiert "
                          "wird — die Zuordnung ist Pflicht."),
           QStringLiteral("Nummer der korrigierten Rechnung"));
    luecke("Firma ohne Ort", Wer::verkaeufer, Feld::ort,
           QStringLiteral("Firmendaten: bitte den Ort eintragen – er ist Pflicht in der "
                          "E-Rechnung (XRechnung)."),
           QStringLiteral("Ort der Firma"));
    luecke("Firma ohne PLZ", Wer::verkaeufer, Feld::plz,
           QStringLiteral("Firmendaten: bitte die Postleitzahl eintragen – sie ist Pflicht in "
                          "der E-Rechnung (XRechnung)."),
           QStringLiteral("Postleitzahl der Firma"));
    luecke("Firma ohne Telefon", Wer::verkaeufer, Feld::telefon,
           QStringLiteral("Firmendaten: bitte eine Telefonnummer eintragen – sie ist Pflicht in "
                          "der E-Rechnung (XRechnung)."),
           QStringLiteral("Telefonnummer der Firma"));
    luecke("Firma mit leerer E-Mail", Wer::verkaeufer, Feld::email,
           QStringLiteral("Firmendaten: bitte eine E-Mail-Adresse eintragen – sie ist Pflicht in "
                          "der E-Rechnung (XRechnung)."),
           QStringLiteral("E-Mail-Adresse der Firma"));
    luecke("Kunde ohne Ort", Wer::kaeufer, Feld::ort,
           QStringLiteral("Kunde: bitte den Ort eintragen – er ist Pflicht in der E-Rechnung "
                          "(XRechnung)."),
           QStringLiteral("Ort des Kunden"));
    luecke("Kunde ohne PLZ", Wer::kaeufer, Feld::plz,
           QStringLiteral("Kunde: bitte die Postleitzahl eintragen – sie ist Pflicht in der "
                          "E-Rechnung (XRechnung)."),
           QStringLiteral("Postleitzahl des Kunden"));
    luecke("Kunde ohne E-Mail", Wer::kaeufer, Feld::email,
           QStringLiteral("Kunde: bitte die E-Mail-Adresse des Kunden eintragen – sie ist "
                          "Pflicht in der E-Rechnung (XRechnung)."),
           QStringLiteral("E-Mail-Adresse des Kunden"));
    ok("griechische USt-IdNr. mit EL");
    ok("Drittland, Kunde mit Steuernummer seines Landes");
    // The edit touches ustId, but for the seller the finding is filed under steuerkennung, the
    // same field as when both identifiers are missing. Only text and bezeichnung tell the two
    // situations apart.
    luecke("USt-IdNr. der Firma ohne Länderkürzel, keine Steuernummer", Wer::verkaeufer,
           Feld::steuerkennung,
           QStringLiteral("Firmendaten: die USt-IdNr. „123456789\" beginnt nicht mit dem "
                          "Länderkürzel – bitte vollständig eintragen (z. B. DE123456789), "
                          "sonst lehnt die E-Rechnung sie ab."),
           QStringLiteral("USt-IdNr. der Firma mit Länderkürzel"));
    // For the buyer, a malformed id is filed under ustId and is reported even without reverse
    // charge, where the id itself is optional. The message quotes the value as entered.
    luecke("USt-IdNr. des Kunden ohne Länderkürzel", Wer::kaeufer, Feld::ustId,
           QStringLiteral("Kunde: die USt-IdNr. „811907980\" beginnt nicht mit dem "
                          "Länderkürzel – bitte vollständig eintragen (z. B. DE123456789), "
                          "sonst lehnt die E-Rechnung sie ab."),
           QStringLiteral("USt-IdNr. des Kunden mit Länderkürzel"));
    // Reverse charge demands an id and this one is present but malformed, so the finding about the
    // prefix is expected alone, without the one about a missing id.
    luecke("Reverse Charge, USt-IdNr. ohne Länderkürzel", Wer::kaeufer, Feld::ustId,
           QStringLiteral("Kunde: die USt-IdNr. „U12345678\" beginnt nicht mit dem "
                          "Länderkürzel – bitte vollständig eintragen (z. B. DE123456789), "
                          "sonst lehnt die E-Rechnung sie ab."),
           QStringLiteral("USt-IdNr. des Kunden mit Länderkürzel"));
    // A written-out country name and a code in small letters get the same message, so both rows
    // share the text.
    const QString landText = QStringLiteral(
        "Kunde: bitte das Land aus der Liste wählen – die E-Rechnung verlangt den Ländercode "
        "(z. B. DE).");
    luecke("Kunde mit Land als Name", Wer::kaeufer, Feld::land, landText,
           QStringLiteral("Land des Kunden"));
    luecke("Kunde mit Land in Kleinbuchstaben", Wer::kaeufer, Feld::land, landText,
           QStringLiteral("Land des Kunden"));
    // The bezeichnung is worded as a noun phrase because meldung() strings such phrases together
    // in one sentence.
    luecke("Zeitraum verkehrt", Wer::beleg, Feld::leistungszeitraum,
           QStringLiteral("Leistungszeitraum: das Ende liegt vor dem Beginn – bitte die beiden "
                          "Daten prüfen."),
           QStringLiteral("ein Leistungszeitraum, der nicht vor seinem Beginn endet"));
}

// Every row starts from a fresh invoice, so no edit leaks into the next one.
void TestPflichtangaben::eineLuecke() {
    QFETCH(QString, fall);
    QFETCH(bool, fehlt);
    QFETCH(Wer, wer);
    QFETCH(Feld, feld);
    QFETCH(QString, text);
    QFETCH(QString, bezeichnung);
    modell::Rechnung r = vollstaendig();
    // at() throws for a name that is not in the table, so a mistyped row cannot pass unnoticed as
    // an unchanged invoice.
    faelle().at(fall)(r);
    const QList<pflichtangaben::Fehlend> funde = pflichtangaben::pruefe(r);
    if (!fehlt) {
        QCOMPARE(funde.size(), 0);
        return;
    }
    // The count comes first for two reasons: it catches side findings caused by the same edit, and
    // a failed QCOMPARE leaves the function before first() is called on an empty list.
    QCOMPARE(funde.size(), 1);
    QCOMPARE(funde.first().wer, wer);
    QCOMPARE(funde.first().feld, feld);
    QCOMPARE(funde.first().text, text);
    QCOMPARE(funde.first().bezeichnung, bezeichnung);
}

void TestPflichtangaben::reihenfolgeUndMeldung() {
    // Parties with a name and a tax id only, as imported data and old offers have
    // them: every field the e-invoice needs is named, in the editor's order.
    modell::Rechnung r = vollstaendig();
    // Both parties are replaced as a whole while the rest of the invoice stays complete, so the
    // findings can only come from the parties.
    faelle().at(QStringLiteral("Firma nur mit Namen und Steuerkennung, Kunde nur mit Namen"))(r);
    const QList<pflichtangaben::Fehlend> funde = pflichtangaben::pruefe(r);
    QList<std::pair<Wer, Feld>> orte;
    for (const pflichtangaben::Fehlend& f : funde) orte.append({f.wer, f.feld});
    // Seller before buyer, and within a party postcode, town, phone, e-mail. The buyer has three
    // entries to the seller's four, because a phone number is asked of the seller only.
    const QList<std::pair<Wer, Feld>> erwartet{
        {Wer::verkaeufer, Feld::plz},     {Wer::verkaeufer, Feld::ort},
        {Wer::verkaeufer, Feld::telefon}, {Wer::verkaeufer, Feld::email},
        {Wer::kaeufer, Feld::plz},        {Wer::kaeufer, Feld::ort},
        {Wer::kaeufer, Feld::email}};
    // The lists are compared element by element, so a swapped pair fails just like a missing or
    // surplus entry.
    QVERIFY(orte == erwartet);
    // With several findings the message does not repeat their full texts; it joins the bezeichnung
    // of each with commas, in the order of the list.
    QCOMPARE(pflichtangaben::meldung(funde),
             QStringLiteral("Es fehlen Angaben, die die E-Rechnung verlangt: Postleitzahl der "
                            "Firma, Ort der Firma, Telefonnummer der Firma, E-Mail-Adresse der "
                            "Firma, Postleitzahl des Kunden, Ort des Kunden, E-Mail-Adresse des "
                            "Kunden."));
}

// Expected answers of istPflicht(), which sees only party and field and no invoice. It can
// therefore report just what is required in every case, not what depends on the content.
void TestPflichtangaben::pflichtfelder_data() {
    QTest::addColumn<Wer>("wer");
    QTest::addColumn<Feld>("feld");
    QTest::addColumn<bool>("pflicht");
    QTest::newRow("Firma Name") << Wer::verkaeufer << Feld::name << true;
    QTest::newRow("Firma Steuerkennung") << Wer::verkaeufer << Feld::steuerkennung << true;
    // The street is optional for both parties, in line with the bare parties above, for which no
    // finding on the street is expected.
    QTest::newRow("Firma Straße") << Wer::verkaeufer << Feld::strasse << false;
    QTest::newRow("Firma PLZ") << Wer::verkaeufer << Feld::plz << true;
    QTest::newRow("Firma Ort") << Wer::verkaeufer << Feld::ort << true;
    QTest::newRow("Firma Telefon") << Wer::verkaeufer << Feld::telefon << true;
    QTest::newRow("Firma E-Mail") << Wer::verkaeufer << Feld::email << true;
    QTest::newRow("Kunde Name") << Wer::kaeufer << Feld::name << true;
    QTest::newRow("Kunde Straße") << Wer::kaeufer << Feld::strasse << false;
    QTest::newRow("Kunde PLZ") << Wer::kaeufer << Feld::plz << true;
    QTest::newRow("Kunde Ort") << Wer::kaeufer << Feld::ort << true;
    QTest::newRow("Kunde E-Mail") << Wer::kaeufer << Feld::email << true;
    QTest::newRow("Kunde Telefon") << Wer::kaeufer << Feld::telefon << false;
    // False although eineLuecke() expects a finding for this field under reverse charge: the duty
    // depends on the tax case, which istPflicht() is not given.
    QTest::newRow("Kunde USt-IdNr. (nur bei Reverse Charge)")
        << Wer::kaeufer << Feld::ustId << false;
}

void TestPflichtangaben::pflichtfelder() {
    QFETCH(Wer, wer);
    QFETCH(Feld, feld);
    QFETCH(bool, pflicht);
    QCOMPARE(pflichtangaben::istPflicht(wer, feld), pflicht);
}

// Checks a party on its own, where the role passed in decides which fields are demanded.
void TestPflichtangaben::parteiAllein() {
    modell::Partei k = beispiel::kaeufer();
    QVERIFY(pflichtangaben::pruefePartei(k, Wer::kaeufer).isEmpty());
    // The e-mail is removed before the postcode, yet the postcode is expected first: the order
    // follows the check, not the edits. One value is absent and the other just a blank, and both
    // count as missing.
    k.email.reset();
    k.plz = QStringLiteral(" ");
    const QList<pflichtangaben::Fehlend> funde = pflichtangaben::pruefePartei(k, Wer::kaeufer);
    // Guards the two index accesses below, since a failed comparison ends the test here.
    QCOMPARE(funde.size(), 2);
    QCOMPARE(funde[0].feld, Feld::plz);
    QCOMPARE(funde[1].feld, Feld::email);
    // The same party asked as the seller is asked for a phone as well.
    const QList<pflichtangaben::Fehlend> alsFirma =
        pflichtangaben::pruefePartei(beispiel::kaeufer(), Wer::verkaeufer);
    // The unchanged sample buyer passed as a buyer above; in the seller's role the phone number is
    // the one thing it lacks.
    QCOMPARE(alsFirma.size(), 1);
    QCOMPARE(alsFirma.first().feld, Feld::telefon);
}

// The .moc file has to be included below because the class with Q_OBJECT is defined in this source
// file and not in a header.
KONTIVO_TEST_MAIN(TestPflichtangaben)
#include "test_pflichtangaben.moc"
