/*
 * Checks the invoice model from line amounts up to number ranges, with Qt Test driving it. The
 * helpers in the unnamed namespace build lines, invoices and number formats with sensible
 * defaults, so a test names just the values it is about. Slots ending in _data fill a table, and
 * Qt Test then runs the slot of the same name once for each row, fetching the cells by column
 * name. The money tests go from a single line net through VAT groups to the payable amount, and
 * compare each result with that of the negated invoice. The format tests form numbers, check the
 * pattern rules and read numbers back, and the range tests build on those formats to check the
 * counters per year.
 */
#include <QSet>
#include <limits>

#include "beispiele.h"
#include "domain/grundlagen/speicher.h"
#include "domain/rechnung/modell.h"
#include "testhilfe.h"

using namespace modell;

namespace {

// Both ends of the 64-bit range feed the tests on clamping, parsing and printing, where adding one
// or dropping the sign would overflow.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

// Quantities are thousandths, prices cents and rates basis points: zeile(1500, 999) is 1.5 units
// at 9.99 with 19 % VAT. The rate and category come last so that tests on nets alone can leave
// them out.
Position zeile(qint64 menge, qint64 preis, int satz = 1900,
               const QString& kat = QStringLiteral("S")) {
    return Position{QStringLiteral("Leistung"), menge, QStringLiteral("C62"), preis, satz, kat};
}

// The default date of 31 January makes terms cross the end of a short month. The list is taken by
// value, so it can be moved into the invoice without touching the caller's lines.
Rechnung rechnung(QList<Position> zeilen, QDate datum = QDate(2025, 1, 31)) {
    Partei kaeufer = beispiel::nurName(QStringLiteral("Kunde AG"));
    kaeufer.kuerzel = QStringLiteral("KUN");
    return Rechnung(beispiel::nurName(QStringLiteral("Muster GmbH")), kaeufer, std::move(zeilen),
                    datum);
}

// "kat|satz|netto|ust" per group, joined by blanks: a whole breakdown in one line.
QString gruppenText(const QList<UstGruppe>& gruppen) {
    // The groups are joined in the order the model returns them, so comparing the text checks the
    // sorting as well as the amounts.
    QStringList teile;
    for (const UstGruppe& g : gruppen)
        teile << QStringLiteral("%1|%2|%3|%4").arg(g.kat).arg(g.satz).arg(g.netto).arg(g.ust);
    return teile.join(QLatin1Char(' '));
}

// The lines and down payments negated the way a cancellation negates them.
Rechnung negiert(const Rechnung& r) {
    // Working on a copy keeps the date, the parties and the other fields equal on both sides, so a
    // difference in the results can come only from the signs. The source must not be
    // festgeschrieben, because setzePositionen throws then.
    Rechnung n = r;
    QList<Position> zeilen;
    // Each line is taken by value, which leaves r unchanged. Only the quantity changes sign;
    // negating the price as well would cancel out and give the old net again.
    for (Position p : r.positionen()) {
        p.menge = -p.menge;
        zeilen << p;
    }
    n.setzePositionen(zeilen);
    // The loop writes into the list of n. QList shares its data until it is written to, so this
    // access gives n its own copy and the down payments of r keep their signs.
    for (Anzahlung& a : n.anzahlungen) {
        a.netto = -a.netto;
        a.ust = -a.ust;
        a.brutto = -a.brutto;
    }
    return n;
}

// The defaults equal those of a default Nummernformat, four digits and the fallback AR, so a test
// that passes only a pattern varies only the pattern.
Nummernformat format(const QString& muster, int stellen = 4,
                     const QString& ersatz = QStringLiteral("AR")) {
    return Nummernformat{muster, stellen, ersatz};
}

}  // namespace

// Qt Test finds the private slots through the meta-object, so a new test must stay inside this
// section to run at all. A failed check leaves only the current slot call, and the remaining rows
// and slots still run.
class TestModell : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- Money rules ------------------------------------------------------------

    void zeilennetto_data() {
        // Columns must exist before the first row, and each cell must have exactly the column's
        // type. That is why the numbers are wrapped in qint64; a bare literal would be an int and
        // not fit.
        QTest::addColumn<qint64>("menge");
        QTest::addColumn<qint64>("preis");
        QTest::addColumn<qint64>("netto");
        // 1500 × 999 = 1,498,500, divided by 1000 is 1498.5 cents, and the half goes up to 1499.
        QTest::newRow("1,5 zu 9,99") << qint64(1500) << qint64(999) << qint64(1499);
        QTest::newRow("negativ 1,5 zu 9,99") << qint64(-1500) << qint64(999) << qint64(-1499);
        QTest::newRow("halber Cent rundet auf") << qint64(500) << qint64(1) << qint64(1);
        QTest::newRow("knapp unter halb") << qint64(499) << qint64(1) << qint64(0);
        // -0.5 must become -1. Adding a half and rounding down would give 0 here, and a cancelled
        // line would no longer mirror its original.
        QTest::newRow("negativ halb rundet weg von null")
            << qint64(-500) << qint64(1) << qint64(-1);
        // The sign may come from the price instead of the quantity, so rounding has to look at the
        // sign of the product.
        QTest::newRow("negativer Preis halb") << qint64(500) << qint64(-1) << qint64(-1);
        // 1.499 must be rounded in one step. Going through 1.5 first would end at 2.
        QTest::newRow("1,499 Cent") << qint64(1499) << qint64(1) << qint64(1);
        QTest::newRow("ganze Einheit") << qint64(1000) << qint64(12345) << qint64(12345);
        QTest::newRow("ohne Menge") << qint64(0) << qint64(99999) << qint64(0);
        // 10^9 units at 10^7 EUR: the product exceeds 64 bits, the net does not.
        QTest::newRow("großes Produkt genau") << qint64(1'000'000'000'000) << qint64(1'000'000'000)
                                              << qint64(1'000'000'000'000'000'000);
        // Twice the largest value does not fit the result type, so the net stops at the limit
        // instead of wrapping round to a negative amount. The next row asks the same at the lower
        // end.
        QTest::newRow("zu groß bleibt am Rand") << kMax << qint64(2000) << kMax;
        QTest::newRow("zu klein bleibt am Rand") << kMin << qint64(2000) << kMin;
    }

    void zeilennetto() {
        QFETCH(qint64, menge);
        QFETCH(qint64, preis);
        QFETCH(qint64, netto);
        QCOMPARE(zeile(menge, preis).nettoCent(), netto);
    }

    void ustAufschluesselung_data() {
        QTest::addColumn<QList<Position>>("zeilen");
        QTest::addColumn<QString>("gruppen");
        QTest::addColumn<qint64>("ust");

        // An invoice without lines has no groups at all, not one group of zero, so the joined text
        // is empty.
        QTest::newRow("leer") << QList<Position>{} << QString() << qint64(0);
        // Per line each 0.095 would round to 0.10; once per group 0.19.
        QTest::newRow("einmal je Gruppe gerundet")
            << QList<Position>{zeile(1000, 50), zeile(1000, 50)} << QStringLiteral("S|1900|100|19")
            << qint64(19);
        // The lines come in as S 19 %, S 7 %, AE, and must come out with AE first because
        // categories sort upwards as text. Within S the higher rate leads. The VAT is 0 + 190 + 70
        // = 260.
        QTest::newRow("Reihenfolge Kategorie auf, Satz ab")
            << QList<Position>{zeile(1000, 1000, 1900), zeile(1000, 1000, 700),
                               zeile(1000, 1000, 0, QStringLiteral("AE"))}
            << QStringLiteral("AE|0|1000|0 S|1900|1000|190 S|700|1000|70") << qint64(260);
        // The nets 1 to 6 mark which line ended up in which group. Category and rate together form
        // the key, so S at 0 % stays apart from S at 7 % and 19 %. Only 6 × 19 % = 1.14 reaches a
        // whole cent; 4 × 7 % = 0.28 rounds to 0.
        QTest::newRow("alle Kategorien")
            << QList<Position>{zeile(1000, 1, 0),
                               zeile(1000, 2, 0, QStringLiteral("O")),
                               zeile(1000, 3, 0, QStringLiteral("E")),
                               zeile(1000, 4, 700),
                               zeile(1000, 5, 0, QStringLiteral("AE")),
                               zeile(1000, 6, 1900)}
            << QStringLiteral("AE|0|5|0 E|0|3|0 O|0|2|0 S|1900|6|1 S|700|4|0 S|0|1|0") << qint64(1);
        // Each line of half a cent is rounded to 1 before summing, so the 19 % group has a net of
        // 2, not 1. Its VAT of 0.38 becomes 0, while 1499 × 7 % = 104.93 becomes 105.
        QTest::newRow("gerundete Zeilennetti summiert")
            << QList<Position>{zeile(500, 1), zeile(500, 1), zeile(1500, 999, 700)}
            << QStringLiteral("S|1900|2|0 S|700|1499|105") << qint64(105);
        // 1050 × 19 % = 199.5 cents lies exactly on the half and goes up to 200. The negative twin
        // below must give -200.
        QTest::newRow("10,50 zu 19 %") << QList<Position>{zeile(1000, 1050)}
                                       << QStringLiteral("S|1900|1050|200") << qint64(200);
        QTest::newRow("-10,50 zu 19 %") << QList<Position>{zeile(-1000, 1050)}
                                        << QStringLiteral("S|1900|-1050|-200") << qint64(-200);
        // Lines that cancel each other leave their group in place with zero amounts; it is not
        // dropped from the breakdown.
        QTest::newRow("Gutschrift hebt Gruppe auf")
            << QList<Position>{zeile(1000, 1050), zeile(-1000, 1050)}
            << QStringLiteral("S|1900|0|0") << qint64(0);
    }

    void ustAufschluesselung() {
        QFETCH(QList<Position>, zeilen);
        QFETCH(QString, gruppen);
        QFETCH(qint64, ust);
        const Rechnung r = rechnung(zeilen);
        QCOMPARE(gruppenText(r.ustGruppen()), gruppen);
        QCOMPARE(r.ustCent(), ust);
        // The expected net is summed here from the rounded line nets, which pins the order of
        // work: round each line first, then add up.
        qint64 netto = 0;
        for (const Position& p : zeilen) netto += p.nettoCent();
        QCOMPARE(r.nettoCent(), netto);
        QCOMPARE(r.bruttoCent(), netto + ust);
        // Without down payments nothing is deducted, so the payable amount equals the gross
        // amount.
        QCOMPARE(r.zahlbetragCent(), netto + ust);
    }

    void summenUndZahlbetrag_data() {
        QTest::addColumn<QList<Position>>("zeilen");
        QTest::addColumn<QList<Anzahlung>>("anzahlungen");
        QTest::addColumn<qint64>("netto");
        QTest::addColumn<qint64>("ust");
        QTest::addColumn<qint64>("brutto");
        QTest::addColumn<qint64>("anzahlungenBrutto");
        QTest::addColumn<qint64>("zahlbetrag");

        QTest::newRow("ohne Zeilen") << QList<Position>{} << QList<Anzahlung>{} << qint64(0)
                                     << qint64(0) << qint64(0) << qint64(0) << qint64(0);
        // One unit at 1000.00 gives 1000.00 net and 190.00 VAT. The down payment takes off its
        // gross amount of 595.00, which leaves 595.00 of the 1190.00.
        QTest::newRow("Schlussrechnung mit Anzahlung")
            << QList<Position>{zeile(1000, 100000)}
            << QList<Anzahlung>{{QStringLiteral("RE-2025-0001"), 50000, 9500, 59500}}
            << qint64(100000) << qint64(19000) << qint64(119000) << qint64(59500) << qint64(59500);
        // The nets 100000 and 10000 bring 19000 and 700 of VAT, so the gross is 129700. Taking off
        // 11900 + 23800 = 35700 leaves 94000. Net, VAT and gross of the invoice itself are not
        // reduced by down payments.
        QTest::newRow("zwei Anzahlungen")
            << QList<Position>{zeile(2000, 50000), zeile(1000, 10000, 700)}
            << QList<Anzahlung>{{QStringLiteral("A-1"), 10000, 1900, 11900},
                                {QStringLiteral("A-2"), 20000, 3800, 23800}}
            << qint64(110000) << qint64(19700) << qint64(129700) << qint64(35700) << qint64(94000);
        // Down payments count even when there are no lines, and the payable amount may go below
        // zero; it is not held at 0.
        QTest::newRow("Anzahlungen ohne Zeilen")
            << QList<Position>{} << QList<Anzahlung>{{QStringLiteral("A-1"), 100, 19, 119}}
            << qint64(0) << qint64(0) << qint64(0) << qint64(119) << qint64(-119);
    }

    void summenUndZahlbetrag() {
        QFETCH(QList<Position>, zeilen);
        QFETCH(QList<Anzahlung>, anzahlungen);
        Rechnung r = rechnung(zeilen);
        r.anzahlungen = anzahlungen;
        // QTEST compares the value with the cell of the named column in the current row, which
        // saves a QFETCH for each expected amount.
        QTEST(r.nettoCent(), "netto");
        QTEST(r.ustCent(), "ust");
        QTEST(r.bruttoCent(), "brutto");
        QTEST(r.anzahlungenBruttoCent(), "anzahlungenBrutto");
        QTEST(r.zahlbetragCent(), "zahlbetrag");

        // A cancellation negates quantities and down payments; every derived value
        // must come out exactly negated, rounding included.
        const Rechnung n = negiert(r);
        QCOMPARE(n.nettoCent(), -r.nettoCent());
        QCOMPARE(n.ustCent(), -r.ustCent());
        QCOMPARE(n.bruttoCent(), -r.bruttoCent());
        QCOMPARE(n.zahlbetragCent(), -r.zahlbetragCent());
        const QList<UstGruppe> g = r.ustGruppen();
        const QList<UstGruppe> gn = n.ustGruppen();
        // The size is checked first because a failed QCOMPARE leaves the slot, so the loop below
        // can index gn with the positions of g.
        QCOMPARE(gn.size(), g.size());
        for (qsizetype i = 0; i < g.size(); ++i) {
            // Comparing by position also demands that the group order does not depend on the sign
            // of the amounts.
            QCOMPARE(gn[i].kat, g[i].kat);
            QCOMPARE(gn[i].satz, g[i].satz);
            QCOMPARE(gn[i].netto, -g[i].netto);
            QCOMPARE(gn[i].ust, -g[i].ust);
        }
    }

    void stornoMitHalbenCentsIstGenauNegiert() {
        // Line nets on the .5 boundary and group VAT on the .5 boundary: half-to-even
        // or truncating rounding would make the negation differ by a cent.
        Rechnung r =
            rechnung({zeile(1500, 1), zeile(2500, 3), zeile(1000, 1050), zeile(500, 1, 700)});
        const Rechnung n = negiert(r);
        // The 19 % lines give 1.5 → 2, 7.5 → 8 and 1050, together 1060, and 1060 × 19 % = 201.4
        // becomes 201. The 7 % line gives 0.5 → 1 with a VAT of 0.07, which becomes 0.
        QCOMPARE(gruppenText(r.ustGruppen()), QStringLiteral("S|1900|1060|201 S|700|1|0"));
        QCOMPARE(gruppenText(n.ustGruppen()), QStringLiteral("S|1900|-1060|-201 S|700|-1|0"));
        // 1050 plus the VAT of 199.5, rounded to 200, is 1250. The negated invoice must reach
        // -1250 and not -1249.
        QCOMPARE(rechnung({zeile(1000, 1050)}).bruttoCent(), 1250);
        QCOMPARE(negiert(rechnung({zeile(1000, 1050)})).bruttoCent(), -1250);
    }

    void summenFolgenDenZeilen() {
        // The gross amount is asked for again after each change to the same object: 119 at first,
        // 119 + 107 = 226 with the 7 % line, and 0 without lines. A total kept from construction
        // would fail here.
        Rechnung r = rechnung({zeile(1000, 100)});
        QCOMPARE(r.bruttoCent(), 119);
        r.fuegePositionHinzu(zeile(1000, 100, 700));
        QCOMPARE(r.bruttoCent(), 226);
        r.setzePositionen({});
        QCOMPARE(r.bruttoCent(), 0);
        QVERIFY(r.ustGruppen().isEmpty());
    }

    void festgeschriebeneZeilenBleiben() {
        Rechnung r = rechnung({zeile(1000, 100)});
        r.festgeschrieben = true;
        // The exception is caught by hand because its message is checked too, and
        // QVERIFY_THROWS_EXCEPTION does not hand the exception out. QFAIL catches the case where
        // nothing is thrown.
        try {
            r.setzePositionen({});
            QFAIL("setzePositionen auf festgeschriebener Rechnung");
        } catch (const FestschreibungsFehler& f) {
            QVERIFY(!f.meldung().isEmpty());
        }
        QVERIFY_THROWS_EXCEPTION(FestschreibungsFehler, r.fuegePositionHinzu(zeile(1, 1)));
        // Both refused calls must leave the old line in place, so the check for festgeschrieben
        // has to come before any change to the list.
        QCOMPARE(r.positionen(), QList<Position>{zeile(1000, 100)});
    }

    // ---- Texts ------------------------------------------------------------------

    void zweiDezimalen_data() {
        QTest::addColumn<qint64>("cent");
        QTest::addColumn<QString>("text");
        QTest::newRow("1234.56") << qint64(123456) << QStringLiteral("1234.56");
        QTest::newRow("-12.05") << qint64(-1205) << QStringLiteral("-12.05");
        // Amounts under one unit need a leading zero and a padded fraction: 5 must give 0.05, not
        // 0.5.
        QTest::newRow("0.05") << qint64(5) << QStringLiteral("0.05");
        // -5 / 100 is 0 in integer division and loses the sign, so the minus has to be worked out
        // separately from the whole part.
        QTest::newRow("-0.05") << qint64(-5) << QStringLiteral("-0.05");
        QTest::newRow("0.00") << qint64(0) << QStringLiteral("0.00");
        QTest::newRow("ohne Tausenderpunkt") << qint64(123456789) << QStringLiteral("1234567.89");
        // The same function prints rates, since basis points are hundredths of a percent just as
        // cents are hundredths of a unit.
        QTest::newRow("1900 Basispunkte") << qint64(1900) << QStringLiteral("19.00");
        // The smallest value has no positive counterpart in 64 bits, so negating it as a signed
        // number would overflow. It must still print in full.
        QTest::newRow("kleinster Wert") << kMin << QStringLiteral("-92233720368547758.08");
        QTest::newRow("größter Wert") << kMax << QStringLiteral("92233720368547758.07");
    }

    void zweiDezimalen() {
        QFETCH(qint64, cent);
        QTEST(modell::zweiDezimalen(cent), "text");
    }

    void mengeText_data() {
        QTest::addColumn<qint64>("menge");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << qint64(1000) << QStringLiteral("1");
        // Trailing zeros of the three decimals are dropped, along with the point when nothing is
        // left behind it: 1500 gives 1.5 and 1000 gives 1.
        QTest::newRow("1.5") << qint64(1500) << QStringLiteral("1.5");
        QTest::newRow("0.25") << qint64(250) << QStringLiteral("0.25");
        QTest::newRow("-2.125") << qint64(-2125) << QStringLiteral("-2.125");
        QTest::newRow("0") << qint64(0) << QStringLiteral("0");
        // As with the cents, the whole part is 0 here and cannot carry the minus.
        QTest::newRow("-0.5") << qint64(-500) << QStringLiteral("-0.5");
        QTest::newRow("0.001") << qint64(1) << QStringLiteral("0.001");
        // 10010 splits into 10 and 010. Only the last zero may go; the one before the 1 holds its
        // place.
        QTest::newRow("10.01") << qint64(10010) << QStringLiteral("10.01");
        // Only zeros behind the point may be cut. Trimming the finished text without regard to the
        // point would turn 100 into 1.
        QTest::newRow("100") << qint64(100000) << QStringLiteral("100");
        QTest::newRow("kleinster Wert") << kMin << QStringLiteral("-9223372036854775.808");
    }

    void mengeText() {
        QFETCH(qint64, menge);
        QTEST(zeile(menge, 1).mengeText(), "text");
    }

    void deutscheZahleneingabe_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("skala");  // 100 = parseCentDe, 1000 = parseMilliDe
        QTest::addColumn<bool>("lesbar");
        QTest::addColumn<qint64>("wert");
        // An empty optional marks input that must be refused. Its row gets 0 as a value, which the
        // test does not look at.
        const auto zeileCent = [](const char* name, const QString& t, std::optional<qint64> w) {
            QTest::newRow(name) << t << 100 << w.has_value() << w.value_or(0);
        };
        const auto zeileMilli = [](const char* name, const QString& t, std::optional<qint64> w) {
            QTest::newRow(name) << t << 1000 << w.has_value() << w.value_or(0);
        };
        // A point groups thousands and is left out wherever it stands, so 12.50 reads as 1250
        // whole units, which is 125000 cents. The groups need not have three digits.
        zeileCent("Punkt ist Tausender", QStringLiteral("12.50"), 125000);
        zeileCent("Komma ist Dezimal", QStringLiteral("12,50"), 1250);
        zeileCent("Tausender und Dezimal", QStringLiteral("1.234,50"), 123450);
        // The fraction is filled up on the right to the digits of the scale: ,5 counts as 50 cents
        // and, in the next row, as 500 thousandths.
        zeileCent("eine Nachkommastelle", QStringLiteral("1,5"), 150);
        zeileMilli("eine Nachkommastelle milli", QStringLiteral("1,5"), 1500);
        zeileCent("nur Bruch", QStringLiteral(",5"), 50);
        zeileMilli("nur Bruch milli", QStringLiteral(",5"), 500);
        // The whole part is 0, so the minus must be kept apart from it; otherwise this would come
        // out as +125.
        zeileMilli("negativer Bruch", QStringLiteral("-0,125"), -125);
        zeileCent("negativ", QStringLiteral("-12,05"), -1205);
        zeileCent("Leerraum außen", QStringLiteral("  7 "), 700);
        zeileCent("Leerzeichen als Tausender", QStringLiteral("1 234,5"), 123450);
        // The no-break space is taken as a thousands separator just like the ordinary blank, since
        // formatted amounts often contain it.
        zeileCent("geschütztes Leerzeichen", QStringLiteral("1\u00A0234,5"), 123450);
        zeileCent("ganze Zahl", QStringLiteral("12"), 1200);
        zeileCent("null", QStringLiteral("0"), 0);
        zeileCent("führende Nullen", QStringLiteral("007,05"), 705);
        zeileCent("nur Minus", QStringLiteral("-"), 0);
        // The largest value still has to be read. One cent more, further down, must give no result
        // rather than a clamped or wrapped one.
        zeileCent("größter Wert", QStringLiteral("92233720368547758,07"), kMax);
        zeileMilli("drei Stellen milli", QStringLiteral("1.234,567"), 1234567);
        // Three decimals do not fit cents and are refused, not rounded, although the same text is
        // fine for thousandths in the row above.
        zeileCent("drei Stellen cent", QStringLiteral("1.234,567"), std::nullopt);
        zeileMilli("vier Stellen milli", QStringLiteral("1,2345"), std::nullopt);
        // A comma needs at least one digit after it, while the digits before it may be missing.
        zeileCent("Komma am Ende", QStringLiteral("12,"), std::nullopt);
        zeileCent("nur Komma", QStringLiteral(","), std::nullopt);
        zeileCent("zwei Kommas", QStringLiteral("1,2,3"), std::nullopt);
        zeileCent("leer", QString(), std::nullopt);
        zeileCent("nur Leerraum", QStringLiteral("   "), std::nullopt);
        zeileCent("nur Punkte", QStringLiteral(".."), std::nullopt);
        // A minus is valid only at the very front. Converting the two halves on their own with a
        // general integer parser would let -5 or +5 through as a fraction.
        zeileCent("Minus im Bruch", QStringLiteral("1,-5"), std::nullopt);
        zeileCent("Plus im Bruch", QStringLiteral("1,+5"), std::nullopt);
        zeileCent("doppeltes Minus", QStringLiteral("--5"), std::nullopt);
        zeileCent("Plus vorn", QStringLiteral("+5"), std::nullopt);
        zeileCent("Minus hinten", QStringLiteral("5-"), std::nullopt);
        zeileCent("Buchstabe", QStringLiteral("12a"), std::nullopt);
        zeileCent("Exponent", QStringLiteral("1e3"), std::nullopt);
        zeileCent("Hexadezimal", QStringLiteral("0x10"), std::nullopt);
        // These characters are digits to Unicode, and QChar::isDigit accepts them. Only 0 to 9 may
        // count here.
        zeileCent("arabische Ziffern", QStringLiteral("\u0661\u0662"), std::nullopt);
        zeileCent("zu groß", QStringLiteral("92233720368547758,08"), std::nullopt);
        zeileCent("viel zu groß", QStringLiteral("99999999999999999999999"), std::nullopt);
    }

    void deutscheZahleneingabe() {
        QFETCH(QString, text);
        QFETCH(int, skala);
        QFETCH(bool, lesbar);
        QFETCH(qint64, wert);
        // The scale picks the parser: 100 reads cents and anything else reads thousandths, so the
        // tables must use just these two values.
        const std::optional<qint64> ergebnis =
            skala == 100 ? parseCentDe(text) : parseMilliDe(text);
        QCOMPARE(ergebnis.has_value(), lesbar);
        // The value is looked at only for readable input; dereferencing an empty optional would be
        // undefined.
        if (lesbar) QCOMPARE(*ergebnis, wert);
    }

    void faelligkeit_data() {
        QTest::addColumn<QDate>("datum");
        QTest::addColumn<int>("tage");
        QTest::addColumn<QDate>("faellig");
        QTest::newRow("über Monatsende") << QDate(2025, 1, 31) << 14 << QDate(2025, 2, 14);
        // Eleven days lead to 31 December, and the remaining 19 end on 19 January.
        QTest::newRow("über Jahresende") << QDate(2024, 12, 20) << 30 << QDate(2025, 1, 19);
        QTest::newRow("Schalttag") << QDate(2024, 2, 15) << 14 << QDate(2024, 2, 29);
        // 2025 has no 29 February: 13 days reach the 28th and the fourteenth is 1 March. The row
        // above uses the leap year 2024 and ends on the 29th.
        QTest::newRow("kein Schaltjahr") << QDate(2025, 2, 15) << 14 << QDate(2025, 3, 1);
        QTest::newRow("sofort") << QDate(2025, 6, 1) << 0 << QDate(2025, 6, 1);
    }

    void faelligkeit() {
        QFETCH(QDate, datum);
        QFETCH(int, tage);
        Rechnung r = rechnung({}, datum);
        r.zahlungszielTage = tage;
        QTEST(r.faelligAm(), "faellig");
        // The payment term alone gives no discount date. It exists only once skontoTage is set.
        QVERIFY(!r.skontoDatum());
        r.skontoTage = tage;
        // The discount term counts days in the same way as the payment term, so one expected date
        // serves both.
        QTEST(*r.skontoDatum(), "faellig");
    }

    void zahlungstext_data() {
        QTest::addColumn<QString>("sprache");
        QTest::addColumn<int>("skontoTage");  // -1 = none
        QTest::addColumn<int>("skontoBp");    // -1 = none
        QTest::addColumn<QString>("text");
        // The test does not set the payment term, so the 14 days come from a fresh invoice: 31
        // January plus 14 is 14 February.
        QTest::newRow("deutsch")
            << QStringLiteral("de") << -1 << -1
            << QStringLiteral("Zahlbar innerhalb von 14 Tagen ohne Abzug bis zum 14.02.2025.");
        QTest::newRow("englisch") << QStringLiteral("en") << -1 << -1
                                  << QStringLiteral("Payable within 14 days, due 14.02.2025.");
        // A language other than en falls back to German. The discount adds two lines: the one
        // between # signs, and a sentence with the last day, 31 January plus 10 days. The rate of
        // 200 basis points prints as 2.00 in both.
        QTest::newRow("französisch ist deutsch")
            << QStringLiteral("fr") << 10 << 200
            << QStringLiteral(
                   "Zahlbar innerhalb von 14 Tagen ohne Abzug bis zum 14.02.2025.\n"
                   "#SKONTO#TAGE=10#PROZENT=2.00#\n"
                   "2.00 % Skonto bei Zahlung bis zum 10.02.2025.");
        QTest::newRow("deutsch mit Skonto")
            << QStringLiteral("de") << 7 << 250
            << QStringLiteral(
                   "Zahlbar innerhalb von 14 Tagen ohne Abzug bis zum 14.02.2025.\n"
                   "#SKONTO#TAGE=7#PROZENT=2.50#\n"
                   "2.50 % Skonto bei Zahlung bis zum 07.02.2025.");
        // Only the sentences are translated. The line between the # signs stays the same in both
        // languages, with a point in the rate, so its layout must not follow the language.
        QTest::newRow("englisch mit Skonto")
            << QStringLiteral("en") << 10 << 300
            << QStringLiteral(
                   "Payable within 14 days, due 14.02.2025.\n"
                   "#SKONTO#TAGE=10#PROZENT=3.00#\n"
                   "3.00 % early-payment discount if paid by 10.02.2025.");
        // A discount needs both the days and the rate. With one of them missing, this row and the
        // next expect the plain payment sentence alone.
        QTest::newRow("Skontotage ohne Satz")
            << QStringLiteral("de") << 10 << -1
            << QStringLiteral("Zahlbar innerhalb von 14 Tagen ohne Abzug bis zum 14.02.2025.");
        QTest::newRow("Satz ohne Skontotage")
            << QStringLiteral("en") << -1 << 200
            << QStringLiteral("Payable within 14 days, due 14.02.2025.");
    }

    void zahlungstext() {
        QFETCH(QString, sprache);
        QFETCH(int, skontoTage);
        QFETCH(int, skontoBp);
        Rechnung r = rechnung({zeile(1000, 100)}, QDate(2025, 1, 31));
        r.sprache = sprache;
        // -1 leaves the field untouched, so the invoice really has no value there instead of a
        // negative one.
        if (skontoTage >= 0) r.skontoTage = skontoTage;
        if (skontoBp >= 0) r.skontoProzentBp = skontoBp;
        QTEST(r.zahlungstext(), "text");
    }

    void hinweise_data() {
        QTest::addColumn<QString>("sprache");
        QTest::addColumn<bool>("kleinunternehmer");
        QTest::addColumn<Steuerfall>("steuerfall");
        QTest::addColumn<QList<Anzahlung>>("anzahlungen");
        QTest::addColumn<QStringList>("hinweise");
        // The second down payment is negative and has no VAT, so the notes are also checked for
        // the minus sign and for 0.00.
        const QList<Anzahlung> zwei{{QStringLiteral("RE-2025-0003"), 50000, 9500, 59500},
                                    {QStringLiteral("RE-2025-0009"), -1205, 0, -1205}};

        QTest::newRow("keine") << QStringLiteral("de") << false << Steuerfall::inland
                               << QList<Anzahlung>{} << QStringList{};
        QTest::newRow("Kleinunternehmer de")
            << QStringLiteral("de") << true << Steuerfall::inland << QList<Anzahlung>{}
            << QStringList{QStringLiteral("Gemäß § 19 UStG wird keine Umsatzsteuer berechnet.")};
        QTest::newRow("Kleinunternehmer en")
            << QStringLiteral("en") << true << Steuerfall::inland << QList<Anzahlung>{}
            << QStringList{QStringLiteral(
                   "No VAT charged pursuant to Sec. 19 German VAT Act (small business).")};
        QTest::newRow("Reverse Charge de")
            << QStringLiteral("de") << false << Steuerfall::euRc << QList<Anzahlung>{}
            << QStringList{QStringLiteral(
                   "Steuerschuldnerschaft des Leistungsempfängers (Reverse Charge).")};
        QTest::newRow("Reverse Charge en")
            << QStringLiteral("en") << false << Steuerfall::euRc << QList<Anzahlung>{}
            << QStringList{QStringLiteral("VAT reverse charged \u2014 tax liability of the "
                                          "recipient (Art. 196 VAT Directive).")};
        QTest::newRow("Drittland de")
            << QStringLiteral("de") << false << Steuerfall::drittland << QList<Anzahlung>{}
            << QStringList{QStringLiteral(
                   "Nicht im Inland steuerbar; Leistungsort beim Empfänger (§ 3a Abs. 2 UStG). Die "
                   "Steuerbarkeit richtet sich nach dem Recht des Empfängerstaats.")};
        QTest::newRow("Drittland en")
            << QStringLiteral("en") << false << Steuerfall::drittland << QList<Anzahlung>{}
            << QStringList{QStringLiteral(
                   "Not subject to German VAT; place of supply is the recipient's country.")};
        // The order is fixed: small business, then tax case, then one note per down payment in
        // list order. The notes do not exclude each other; each one depends on its own field.
        QTest::newRow("alles de in Reihenfolge")
            << QStringLiteral("de") << true << Steuerfall::drittland << zwei
            << QStringList{
                   QStringLiteral("Gemäß § 19 UStG wird keine Umsatzsteuer berechnet."),
                   QStringLiteral(
                       "Nicht im Inland steuerbar; Leistungsort beim Empfänger (§ 3a Abs. 2 UStG). "
                       "Die Steuerbarkeit richtet sich nach dem Recht des Empfängerstaats."),
                   QStringLiteral(
                       "Abzüglich bereits berechneter Anzahlung RE-2025-0003: 500.00 EUR netto "
                       "zzgl. 95.00 EUR USt = 595.00 EUR."),
                   QStringLiteral(
                       "Abzüglich bereits berechneter Anzahlung RE-2025-0009: -12.05 EUR netto "
                       "zzgl. 0.00 EUR USt = -12.05 EUR.")};
        QTest::newRow("alles en in Reihenfolge")
            << QStringLiteral("en") << true << Steuerfall::euRc << zwei
            << QStringList{
                   QStringLiteral(
                       "No VAT charged pursuant to Sec. 19 German VAT Act (small business)."),
                   QStringLiteral("VAT reverse charged \u2014 tax liability of the recipient (Art. "
                                  "196 VAT Directive)."),
                   QStringLiteral("Less prepayment invoice RE-2025-0003: 500.00 EUR net plus 95.00 "
                                  "EUR VAT = 595.00 EUR."),
                   QStringLiteral("Less prepayment invoice RE-2025-0009: -12.05 EUR net plus 0.00 "
                                  "EUR VAT = -12.05 EUR.")};
        // Notes use the same fallback as the payment text: whatever is not en gets the German
        // wording.
        QTest::newRow("fr ist deutsch")
            << QStringLiteral("fr") << false << Steuerfall::euRc << QList<Anzahlung>{}
            << QStringList{QStringLiteral(
                   "Steuerschuldnerschaft des Leistungsempfängers (Reverse Charge).")};
        // Placeholder-like text in a number must come out as it stands.
        QTest::newRow("Nummer mit Prozentzeichen")
            << QStringLiteral("de") << false << Steuerfall::inland
            << QList<Anzahlung>{{QStringLiteral("A%2%1"), 100, 19, 119}}
            << QStringList{QStringLiteral("Abzüglich bereits berechneter Anzahlung A%2%1: 1.00 EUR "
                                          "netto zzgl. 0.19 EUR USt = 1.19 EUR.")};
    }

    void hinweise() {
        QFETCH(QString, sprache);
        QFETCH(bool, kleinunternehmer);
        QFETCH(Steuerfall, steuerfall);
        QFETCH(QList<Anzahlung>, anzahlungen);
        // The line stays the same for all rows while the notes change, so they have to come from
        // the fields set below and not from the categories of the lines.
        Rechnung r = rechnung({zeile(1000, 100, 0, QStringLiteral("E"))});
        r.sprache = sprache;
        r.kleinunternehmer = kleinunternehmer;
        r.steuerfall = steuerfall;
        r.anzahlungen = anzahlungen;
        r.waehrung = QStringLiteral("USD");  // the notes say EUR regardless
        QTEST(r.hinweise(), "hinweise");
    }

    // ---- Enumerations and errors ------------------------------------------------

    void aufzaehlungenNachNamen() {
        // Each value must survive the way to its name and back, so a new enumerator belongs in
        // these lists too.
        for (Steuerfall f : {Steuerfall::inland, Steuerfall::euRc, Steuerfall::drittland})
            QCOMPARE(vonName<Steuerfall>(name(f)), f);
        for (Status s : {Status::entwurf, Status::ausgestellt, Status::storniert, Status::storno})
            QCOMPARE(vonName<Status>(name(s)), s);
        // The spellings are pinned as well, because the round trip above would still pass if a
        // name changed in both directions at once.
        QCOMPARE(name(Steuerfall::euRc), QStringLiteral("euRc"));
        QCOMPARE(name(Steuerfall::drittland), QStringLiteral("drittland"));
        QCOMPARE(name(Status::storno), QStringLiteral("storno"));
        // Names are matched with their exact case, and unknown or empty text gives no value
        // instead of a default one.
        QVERIFY(!vonName<Steuerfall>(QStringLiteral("EURC")));
        QVERIFY(!vonName<Steuerfall>(QString()));
        // The capitals belong to bezeichnung, the label for display. vonName must not accept a
        // label in place of a name.
        QVERIFY(!vonName<Status>(QStringLiteral("ENTWURF")));
        QCOMPARE(bezeichnung(Status::entwurf), QStringLiteral("ENTWURF"));
        QCOMPARE(bezeichnung(Status::ausgestellt), QStringLiteral("AUSGESTELLT"));
        QCOMPARE(bezeichnung(Status::storniert), QStringLiteral("STORNIERT"));
        QCOMPARE(bezeichnung(Status::storno), QStringLiteral("STORNO"));
    }

    void neueRechnungIstEntwurf() {
        const Rechnung r = rechnung({});
        QCOMPARE(r.status, Status::entwurf);
        QVERIFY(!r.festgeschrieben);
        // Number and hash are optional and empty at first, so a draft can be told from an invoice
        // that already has them.
        QVERIFY(!r.nummer);
        QVERIFY(!r.sha256);
        QCOMPARE(r.waehrung, QStringLiteral("EUR"));
        QCOMPARE(r.sprache, QStringLiteral("de"));
        QCOMPARE(r.typ, QStringLiteral("380"));
    }

    void festschreibungsFehlerText() {
        const FestschreibungsFehler f(
            QStringLiteral("Nur Entwürfe können ausgestellt werden (ist: STORNO)."));
        // meldung gives the bare sentence, while text puts the class name and a colon in front.
        QCOMPARE(f.meldung(),
                 QStringLiteral("Nur Entwürfe können ausgestellt werden (ist: STORNO)."));
        QCOMPARE(
            f.text(),
            QStringLiteral(
                "FestschreibungsFehler: Nur Entwürfe können ausgestellt werden (ist: STORNO)."));
        // The umlaut shows that what() carries UTF-8; another encoding would not come back equal.
        QCOMPARE(QString::fromUtf8(f.what()), f.text());
        // Read through the base class, what() must give the same text, so a handler for
        // std::runtime_error loses nothing.
        const std::runtime_error& basis = f;
        QCOMPARE(QString::fromUtf8(basis.what()), f.text());
    }

    // ---- Number formats ---------------------------------------------------------

    void nummerBilden_data() {
        QTest::addColumn<Nummernformat>("fmt");
        QTest::addColumn<int>("jahr");
        QTest::addColumn<qint64>("zaehler");
        QTest::addColumn<QString>("kuerzel");  // empty = none
        QTest::addColumn<QString>("nummer");
        QTest::newRow("Vorgabe") << Nummernformat{} << 2025 << qint64(7) << QString()
                                 << QStringLiteral("RE-2025-0007");
        // The digit count is a minimum width: 12345 keeps all five digits with a setting of four.
        // Cutting it would repeat numbers already given out.
        QTest::newRow("Zähler länger als Stellen") << Nummernformat{} << 2025 << qint64(12345)
                                                   << QString() << QStringLiteral("RE-2025-12345");
        QTest::newRow("Jahr aufgefüllt")
            << Nummernformat{} << 999 << qint64(1) << QString() << QStringLiteral("RE-0999-0001");
        QTest::newRow("Kunde") << format(QStringLiteral("RE-%kunde%-%jahr%-%nr%")) << 2025
                               << qint64(7) << QStringLiteral("MUE")
                               << QStringLiteral("RE-MUE-2025-0007");
        // The code is cleaned first and cut afterwards: Bäcker & Co becomes BckerCo and then
        // BckerC. Cutting first would leave just Bcker.
        QTest::newRow("Kunde gesäubert und gekürzt")
            << format(QStringLiteral("%kunde%-%jahr%-%nr%")) << 2025 << qint64(1)
            << QStringLiteral("Bäcker & Co") << QStringLiteral("BckerC-2025-0001");
        QTest::newRow("Kunde ohne Kürzel")
            << format(QStringLiteral("%kunde%-%jahr%-%nr%"), 3, QStringLiteral("X1")) << 2026
            << qint64(2) << QString() << QStringLiteral("X1-2026-002");
        // Each occurrence of a placeholder is replaced. The slash passes because bilde does not
        // apply the pattern rules; fehler does that.
        QTest::newRow("mehrfache Platzhalter")
            << format(QStringLiteral("%jahr%/%nr%/%jahr%"), 1) << 2025 << qint64(3) << QString()
            << QStringLiteral("2025/3/2025");
        // Without %nr% the counter has no effect and each call gives the same text, which is why
        // the rules refuse such a pattern.
        QTest::newRow("ohne %nr% immer gleich")
            << format(QStringLiteral("RE-%jahr%")) << 2025 << qint64(9) << QString()
            << QStringLiteral("RE-2025");
    }

    void nummerBilden() {
        QFETCH(Nummernformat, fmt);
        QFETCH(int, jahr);
        QFETCH(qint64, zaehler);
        QFETCH(QString, kuerzel);
        // An empty cell stands for no code at all. The difference between a missing and an empty
        // code is covered by the kuerzelOder rows.
        const std::optional<QString> k = kuerzel.isEmpty() ? std::nullopt : std::optional(kuerzel);
        QTEST(fmt.bilde(jahr, zaehler, k), "nummer");
    }

    void kuerzelOder_data() {
        QTest::addColumn<QString>("kuerzel");
        QTest::addColumn<bool>("vorhanden");
        QTest::addColumn<QString>("ergebnis");
        QTest::newRow("Bäcker & Co")
            << QStringLiteral("Bäcker & Co") << true << QStringLiteral("BckerC");
        QTest::newRow("klein bleibt klein")
            << QStringLiteral("mue") << true << QStringLiteral("mue");
        QTest::newRow("länger als sechs")
            << QStringLiteral("ABCDEFGH") << true << QStringLiteral("ABCDEF");
        // If cleaning leaves nothing, the fallback steps in as if no code had been given.
        // Otherwise the number would have a gap between its separators.
        QTest::newRow("nur Satzzeichen") << QStringLiteral(" -/. ") << true << QStringLiteral("AR");
        QTest::newRow("leer") << QString() << true << QStringLiteral("AR");
        QTest::newRow("keines") << QString() << false << QStringLiteral("AR");
        QTest::newRow("Ziffern") << QStringLiteral("K-12") << true << QStringLiteral("K12");
        // Dots, slashes and backslashes fall out, so a customer code cannot bring path parts into
        // a number.
        QTest::newRow("Pfadzeichen") << QStringLiteral("../a\\b") << true << QStringLiteral("ab");
    }

    void kuerzelOder() {
        QFETCH(QString, kuerzel);
        QFETCH(bool, vorhanden);
        const Nummernformat f;
        QTEST(f.kuerzelOder(vorhanden ? std::optional(kuerzel) : std::nullopt), "ergebnis");
    }

    void musterRegeln_data() {
        QTest::addColumn<Nummernformat>("fmt");
        QTest::addColumn<QString>("fehler");  // empty = valid
        const QString jahr = QStringLiteral("Das Muster braucht %jahr%.");
        const QString nr = QStringLiteral("Das Muster braucht %nr%.");
        const QString stellen = QStringLiteral("Stellen müssen zwischen 1 und 9 liegen.");
        const QString zeichen =
            QStringLiteral("Erlaubt sind Buchstaben, Ziffern, Bindestrich, Punkt und Unterstrich.");
        const QString trenn = QStringLiteral("Zwischen %kunde% und %nr% gehört ein Trennzeichen.");
        const QString ersatz =
            QStringLiteral("Das Ersatzkürzel braucht 1 bis 6 Buchstaben oder Ziffern.");
        const QString punkte = QStringLiteral("Zwei Punkte hintereinander sind nicht erlaubt.");

        QTest::newRow("Vorgabe") << Nummernformat{} << QString();
        QTest::newRow("Unterstrich und Punkt")
            << format(QStringLiteral("RE_%jahr%.%nr%")) << QString();
        // Year and counter may touch, since the year takes exactly four characters and the
        // boundary stays clear.
        QTest::newRow("nur Platzhalter") << format(QStringLiteral("%jahr%%nr%")) << QString();
        QTest::newRow("Jahr neben Kunde")
            << format(QStringLiteral("%kunde%%jahr%-%nr%")) << QString();
        QTest::newRow("Stellen 1") << format(QStringLiteral("%jahr%-%nr%"), 1) << QString();
        QTest::newRow("Stellen 9") << format(QStringLiteral("%jahr%-%nr%"), 9) << QString();
        // Only the first broken rule is reported. The rows with two faults fix the order: year,
        // number, digits, characters, separator and then double dots.
        QTest::newRow("beides fehlt") << format(QStringLiteral("RE")) << jahr;
        QTest::newRow("Jahr fehlt") << format(QStringLiteral("RE-%nr%")) << jahr;
        QTest::newRow("Nummer fehlt") << format(QStringLiteral("RE-%jahr%")) << nr;
        QTest::newRow("Stellen 0") << format(QStringLiteral("RE-%jahr%-%nr%"), 0) << stellen;
        QTest::newRow("Stellen 10") << format(QStringLiteral("RE-%jahr%-%nr%"), 10) << stellen;
        QTest::newRow("Stellen vor Zeichen")
            << format(QStringLiteral("RE %jahr%-%nr%"), 0) << stellen;
        QTest::newRow("Leerzeichen und Schrägstrich")
            << format(QStringLiteral("RE %jahr%/%nr%")) << zeichen;
        QTest::newRow("Schrägstrich") << format(QStringLiteral("RE-%jahr%/%nr%")) << zeichen;
        QTest::newRow("Rückstrich") << format(QStringLiteral("RE\\%jahr%-%nr%")) << zeichen;
        QTest::newRow("NUL") << format(QStringLiteral("RE-%jahr%-%nr%") + QChar(0)) << zeichen;
        QTest::newRow("Umlaut") << format(QStringLiteral("RÄ-%jahr%-%nr%")) << zeichen;
        // A percent sign is fine only as part of a known placeholder; one left over counts as a
        // forbidden character.
        QTest::newRow("loses Prozent") << format(QStringLiteral("RE%-%jahr%-%nr%")) << zeichen;
        // Code and counter both vary in length, so side by side they could give the same number
        // twice: code A with counter 12345 and code A1 with counter 2345 both form A12345.
        QTest::newRow("Kunde vor Nummer")
            << format(QStringLiteral("RE-%kunde%%nr%-%jahr%")) << trenn;
        // The other order has the same trouble: counter 1234 with code 5A and counter 12345 with
        // code A both give 12345A.
        QTest::newRow("Nummer vor Kunde") << format(QStringLiteral("%jahr%-%nr%%kunde%")) << trenn;
        QTest::newRow("Zeichen vor Trennung")
            << format(QStringLiteral("RE/%kunde%%nr%-%jahr%")) << zeichen;
        QTest::newRow("leeres Ersatzkürzel mit Kunde")
            << format(QStringLiteral("RE-%kunde%-%jahr%-%nr%"), 4, QString()) << ersatz;
        // The fallback is checked only when the pattern uses %kunde%, so an empty one does no harm
        // here.
        QTest::newRow("leeres Ersatzkürzel ohne Kunde")
            << format(QStringLiteral("RE-%jahr%-%nr%"), 4, QString()) << QString();
        QTest::newRow("Ersatzkürzel zu lang")
            << format(QStringLiteral("%kunde%-%jahr%-%nr%"), 4, QStringLiteral("ABCDEFG"))
            << ersatz;
        QTest::newRow("Ersatzkürzel mit Punkt")
            << format(QStringLiteral("%kunde%-%jahr%-%nr%"), 4, QStringLiteral("A.")) << ersatz;
        QTest::newRow("Ersatzkürzel sechs")
            << format(QStringLiteral("%kunde%-%jahr%-%nr%"), 4, QStringLiteral("ABC123"))
            << QString();
        // Numbers become file names: no ".." may appear in one.
        QTest::newRow("zwei Punkte") << format(QStringLiteral("RE..%jahr%-%nr%")) << punkte;
        QTest::newRow("zwei Punkte am Ende") << format(QStringLiteral("%jahr%-%nr%..")) << punkte;
        QTest::newRow("nur zwei Punkte und Platzhalter")
            << format(QStringLiteral("..%jahr%%nr%")) << punkte;
        // Each placeholder yields at least one character, so these dots cannot meet in a finished
        // number.
        QTest::newRow("Punkte getrennt durch Platzhalter")
            << format(QStringLiteral(".%jahr%.%kunde%.%nr%.")) << QString();
        QTest::newRow("Trennregel vor Punkten")
            << format(QStringLiteral("RE..%kunde%%nr%-%jahr%")) << trenn;
        // The bookkeeping takes 36 characters: the year's 4, the widest code's 6
        // and the counter's minimum width count.
        const QString lang = QStringLiteral(
            "Eine Rechnungsnummer darf höchstens 36 Zeichen lang werden — das Muster ist zu lang.");
        // 27 letters, 4 for the year, the hyphen and 4 digits make exactly 36. One letter more, in
        // the next row, is too long.
        QTest::newRow("36 Zeichen")
            << format(QString(27, QLatin1Char('R')) + "%jahr%-%nr%") << QString();
        QTest::newRow("37 Zeichen")
            << format(QString(28, QLatin1Char('R')) + "%jahr%-%nr%") << lang;
        QTest::newRow("250 Zeichen Präfix")
            << format(QString(250, QLatin1Char('R')) + "-%jahr%-%nr%") << lang;
        // 21 + 6 + 1 + 4 + 1 + 4 = 37. The code counts with its full six characters, even though a
        // real one may be shorter.
        QTest::newRow("Kürzel zählt sechsfach")
            << format(QString(21, QLatin1Char('R')) + "%kunde%-%jahr%-%nr%") << lang;
        // 20 + 1 + 4 + 1 + 9 = 35 fits. Two more letters below make 37, which only shows if the
        // digit setting is counted and not a fixed four.
        QTest::newRow("Stellen zählen")
            << format(QString(20, QLatin1Char('R')) + "-%jahr%-%nr%", 9) << QString();
        QTest::newRow("Stellen zählen über 36")
            << format(QString(22, QLatin1Char('R')) + "-%jahr%-%nr%", 9) << lang;
    }

    void musterRegeln() {
        QFETCH(Nummernformat, fmt);
        QFETCH(QString, fehler);
        // A missing error is turned into an empty text, so valid and invalid rows share one
        // column.
        QCOMPARE(fmt.fehler().value_or(QString()), fehler);
        QCOMPARE(fmt.istGueltig(), fehler.isEmpty());
        if (fmt.istGueltig()) {
            // A valid format never forms a number that leaves its folder.
            for (const auto& kuerzel :
                 {std::optional<QString>(), std::optional(QStringLiteral("../x"))}) {
                // The counter has more digits than a format can ask for, and the codes are none at
                // all and one with path characters, which must be reduced to x.
                const QString n = fmt.bilde(2025, 123456789012, kuerzel);
                QVERIFY2(!n.contains(QLatin1Char('/')) && !n.contains(QLatin1Char('\\')) &&
                             !n.contains(QChar(0)) && !n.contains(QStringLiteral("..")),
                         qPrintable(n));
            }
        }
    }

    void erkennung_data() {
        QTest::addColumn<Nummernformat>("fmt");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("passt");
        const Nummernformat vorgabe;
        const Nummernformat kunde = format(QStringLiteral("RE-%kunde%-%jahr%-%nr%"));
        const Nummernformat punkt = format(QStringLiteral("RE.%jahr%.%nr%"), 2);
        QTest::newRow("Vorgabe") << vorgabe << QStringLiteral("RE-2025-0001") << true;
        QTest::newRow("Groß und klein") << vorgabe << QStringLiteral("re-2025-0001") << false;
        QTest::newRow("verankert hinten") << vorgabe << QStringLiteral("RE-2025-0001-A") << false;
        QTest::newRow("verankert vorn") << vorgabe << QStringLiteral("XRE-2025-0001") << false;
        // In Perl-style patterns $ also matches just before a final line break, so the end has to
        // be anchored more strictly than that.
        QTest::newRow("Zeilenende") << vorgabe << QStringLiteral("RE-2025-0001\n") << false;
        // Recognition wants exactly the set number of digits, while bilde may write more. A number
        // that has outgrown its width is therefore not recognised.
        QTest::newRow("mehr Stellen") << vorgabe << QStringLiteral("RE-2025-10000") << false;
        QTest::newRow("weniger Stellen") << vorgabe << QStringLiteral("RE-2025-001") << false;
        // Only 0 to 9 count as digits. These Arabic ones look like 0001 to a Unicode-aware check
        // and must not match.
        QTest::newRow("fremde Ziffern")
            << vorgabe << QStringLiteral("RE-2025-\u0660\u0660\u0660\u0661") << false;
        QTest::newRow("Punkt wörtlich") << punkt << QStringLiteral("RE.2025.07") << true;
        // The text between placeholders has to be escaped; an open dot would match the x.
        QTest::newRow("Punkt ist kein Joker") << punkt << QStringLiteral("REx2025x07") << false;
        QTest::newRow("Kunde") << kunde << QStringLiteral("RE-MUE-2025-0007") << true;
        // The customer part takes one to six letters or digits, the same range that kuerzelOder
        // can produce.
        QTest::newRow("Kunde sechs") << kunde << QStringLiteral("RE-ABCDEF-2025-0007") << true;
        QTest::newRow("Kunde sieben") << kunde << QStringLiteral("RE-ABCDEFG-2025-0007") << false;
        QTest::newRow("Kunde leer") << kunde << QStringLiteral("RE--2025-0007") << false;
        QTest::newRow("Kunde mit Zeichen") << kunde << QStringLiteral("RE-M_E-2025-0007") << false;
    }

    void erkennung() {
        QFETCH(Nummernformat, fmt);
        QFETCH(QString, name);
        const QRegularExpression re = fmt.erkennung();
        // An invalid expression matches nothing, so without this check the rows expecting false
        // would pass for the wrong reason.
        QVERIFY(re.isValid());
        QTEST(re.match(name).hasMatch(), "passt");
    }

    void erkennungLiestGebildeteNummernZurueck_data() {
        QTest::addColumn<Nummernformat>("fmt");
        QTest::newRow("Vorgabe") << Nummernformat{};
        QTest::newRow("Kunde vorn") << format(QStringLiteral("RE-%kunde%-%jahr%-%nr%"));
        QTest::newRow("Nummer vorn") << format(QStringLiteral("%nr%.%kunde%_%jahr%"), 6);
        // With one digit the number is 20317. It splits into 2031 and 7 only because the year
        // always takes four characters.
        QTest::newRow("nur Platzhalter") << format(QStringLiteral("%jahr%%nr%"), 1);
        // The year appears twice, and reading it back must work with the group of its first
        // occurrence.
        QTest::newRow("Jahr doppelt") << format(QStringLiteral("%jahr%-%nr%-%jahr%"));
    }

    void erkennungLiestGebildeteNummernZurueck() {
        QFETCH(Nummernformat, fmt);
        QVERIFY(fmt.istGueltig());
        const QString nummer = fmt.bilde(2031, 7, QStringLiteral("Kd9"));
        const QRegularExpressionMatch m = fmt.erkennung().match(nummer);
        QVERIFY2(m.hasMatch(), qPrintable(nummer));
        QCOMPARE(m.captured(fmt.gruppe(QStringLiteral("%jahr%"))), QStringLiteral("2031"));
        // Leading zeros disappear in the conversion, so the same 7 is expected for each digit
        // setting.
        QCOMPARE(m.captured(fmt.gruppe(QStringLiteral("%nr%"))).toInt(), 7);
        // gruppe gives 0 when the placeholder is missing, and captured(0) would return the whole
        // number instead of a code. Callers have to test for 0 first.
        if (fmt.gruppe(QStringLiteral("%kunde%")) > 0)
            QCOMPARE(m.captured(fmt.gruppe(QStringLiteral("%kunde%"))), QStringLiteral("Kd9"));
    }

    void gruppe_data() {
        QTest::addColumn<QString>("muster");
        QTest::addColumn<int>("jahr");
        QTest::addColumn<int>("nr");
        QTest::addColumn<int>("kunde");
        QTest::newRow("Vorgabe") << QStringLiteral("RE-%jahr%-%nr%") << 1 << 2 << 0;
        QTest::newRow("Kunde vorn") << QStringLiteral("RE-%kunde%-%jahr%-%nr%") << 2 << 3 << 1;
        QTest::newRow("Nummer vorn") << QStringLiteral("%nr%-%jahr%") << 2 << 1 << 0;
        // Repeated placeholders take up a group each: %jahr% holds groups 1 and 3, so %kunde% is
        // group 4. Counting distinct names would give 3 and read the wrong part.
        QTest::newRow("erste Fundstelle zählt")
            << QStringLiteral("%jahr%-%nr%-%jahr%-%kunde%") << 1 << 2 << 4;
        QTest::newRow("ohne Platzhalter") << QStringLiteral("RE") << 0 << 0 << 0;
    }

    void gruppe() {
        QFETCH(QString, muster);
        const Nummernformat f = format(muster);
        QTEST(f.gruppe(QStringLiteral("%jahr%")), "jahr");
        QTEST(f.gruppe(QStringLiteral("%nr%")), "nr");
        QTEST(f.gruppe(QStringLiteral("%kunde%")), "kunde");
        // An unknown placeholder gives 0 in the same way as one that is missing from the pattern.
        QCOMPARE(f.gruppe(QStringLiteral("%monat%")), 0);
    }

    void formatAlsJson() {
        // The dump is compared as text, so the order and spelling of the keys are fixed along with
        // the default values.
        QCOMPARE(QByteArray::fromStdString(Nummernformat{}.toJson().dump()),
                 QByteArray(R"({"muster":"RE-%jahr%-%nr%","stellen":4,"ersatzKuerzel":"AR"})"));
        // The umlaut checks the way through UTF-8. The rules would refuse this pattern, but
        // writing and reading do not ask them.
        const Nummernformat f =
            format(QStringLiteral("Ü-%kunde%-%jahr%-%nr%"), 6, QStringLiteral("X"));
        QCOMPARE(Nummernformat::vonJson(f.toJson()), f);
    }

    void formatAusJson_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("lesbar");
        QTest::addColumn<Nummernformat>("fmt");
        QTest::newRow("leer gibt Vorgaben") << QByteArray("{}") << true << Nummernformat{};
        // A null counts as a missing key and takes the default, whereas a value of the wrong type,
        // as in the later rows, is an error.
        QTest::newRow("null gilt als fehlend")
            << QByteArray(R"({"muster":null,"stellen":null})") << true << Nummernformat{};
        QTest::newRow("teilweise") << QByteArray(R"({"stellen":6})") << true
                                   << format(QStringLiteral("RE-%jahr%-%nr%"), 6);
        // A stored format is read as it stands, even when the rules would refuse it.
        QTest::newRow("ungültig bleibt lesbar")
            << QByteArray(R"({"muster":"A/B","stellen":0,"ersatzKuerzel":""})") << true
            << format(QStringLiteral("A/B"), 0, QString());
        QTest::newRow("Stellen als Text")
            << QByteArray(R"({"stellen":"4"})") << false << Nummernformat{};
        // 4.0 is whole, but the JSON library stores it as a floating-point number, and only
        // integers are accepted.
        QTest::newRow("Stellen als Bruch")
            << QByteArray(R"({"stellen":4.0})") << false << Nummernformat{};
        // This is 2 to the power of 32. Cut down to a 32-bit int it would become 0 without notice,
        // so the range has to be checked before narrowing.
        QTest::newRow("Stellen zu groß")
            << QByteArray(R"({"stellen":4294967296})") << false << Nummernformat{};
        QTest::newRow("Muster als Zahl")
            << QByteArray(R"({"muster":5})") << false << Nummernformat{};
        QTest::newRow("Ersatz als Liste")
            << QByteArray(R"({"ersatzKuerzel":["AR"]})") << false << Nummernformat{};
        QTest::newRow("kein Objekt") << QByteArray(R"(["RE"])") << false << Nummernformat{};
    }

    void formatAusJson() {
        QFETCH(QByteArray, json);
        QFETCH(bool, lesbar);
        QFETCH(Nummernformat, fmt);
        // Parsing happens outside the exception check, so broken JSON in a row would show up as a
        // failure of its own and not pass as a Lesefehler.
        const auto wert = nlohmann::ordered_json::parse(json.toStdString());
        if (!lesbar) {
            QVERIFY_THROWS_EXCEPTION(speicher::Lesefehler, Nummernformat::vonJson(wert));
            // Unreadable rows carry a format only to fill the column, so the comparison below must
            // not be reached.
            return;
        }
        QCOMPARE(Nummernformat::vonJson(wert), fmt);
    }

    void formatGleichheitUndHash() {
        const Nummernformat a;
        QCOMPARE(a, Nummernformat{});
        QCOMPARE(qHash(a), qHash(Nummernformat{}));
        QCOMPARE(std::hash<Nummernformat>{}(a), std::hash<Nummernformat>{}(Nummernformat{}));
        // Each of these differs from the default in exactly one field, so an equality test that
        // forgot the pattern, the digits or the fallback would be caught.
        const QList<Nummernformat> andere{
            format(QStringLiteral("RE-%jahr%-%nr%X")), format(QStringLiteral("RE-%jahr%-%nr%"), 5),
            format(QStringLiteral("RE-%jahr%-%nr%"), 4, QStringLiteral("AS"))};
        QSet<Nummernformat> menge{a};
        for (const Nummernformat& b : andere) {
            QVERIFY(!(a == b));
            menge.insert(b);
        }
        // Equal to a, so the set must not grow: one default and three others make 4. This works
        // only if equal formats also hash alike.
        menge.insert(Nummernformat{});
        QCOMPARE(menge.size(), 4);
    }

    // ---- Number range -----------------------------------------------------------

    void kreisZaehltJeJahr() {
        Nummernkreis k;
        // A year without an entry starts at 1, and each year counts on its own: the jump to 2026
        // leaves 2025 at 2.
        QCOMPARE(k.naechste(2025), QStringLiteral("RE-2025-0001"));
        QCOMPARE(k.naechste(2025), QStringLiteral("RE-2025-0002"));
        QCOMPARE(k.naechste(2026), QStringLiteral("RE-2026-0001"));
        // The extra parentheses keep the commas inside the braces from being read as separate
        // macro arguments.
        QCOMPARE(k.stand(), (QMap<int, qint64>{{2025, 2}, {2026, 1}}));
        // The copy handed out does not reach the range.
        QMap<int, qint64> kopie = k.stand();
        kopie[2025] = 99;
        QCOMPARE(k.vorschau(2025), QStringLiteral("RE-2025-0003"));
    }

    void kreisTeiltZaehlerUeberKunden() {
        // The map holds the last number used, so a stand of 6 makes 7 the next one.
        Nummernkreis k(format(QStringLiteral("RE-%kunde%-%jahr%-%nr%")), {{2025, 6}});
        QCOMPARE(k.naechste(2025, QStringLiteral("MUE")), QStringLiteral("RE-MUE-2025-0007"));
        QCOMPARE(k.naechste(2025, QStringLiteral("Bäcker & Co")),
                 QStringLiteral("RE-BckerC-2025-0008"));
        // All customers share the counter of the year. The call without a code takes the fallback
        // AR and still moves on from 8 to 9.
        QCOMPARE(k.naechste(2025), QStringLiteral("RE-AR-2025-0009"));
        QCOMPARE(k.nummernformat(), format(QStringLiteral("RE-%kunde%-%jahr%-%nr%")));
    }

    void vorschauAendertNichts() {
        Nummernkreis k(format(QStringLiteral("RE-%kunde%-%jahr%-%nr%")), {{2025, 41}});
        QCOMPARE(k.vorschau(2025), QStringLiteral("RE-AR-2025-0042"));
        QCOMPARE(k.vorschau(2025), QStringLiteral("RE-AR-2025-0042"));
        // Looking at an unknown year must not create it. The comparison of stand below would show
        // an entry for 2030, which reading a QMap through its [] operator would insert.
        QCOMPARE(k.vorschau(2030), QStringLiteral("RE-AR-2030-0001"));
        QCOMPARE(k.stand(), (QMap<int, qint64>{{2025, 41}}));
        // naechste uses the counter the preview showed, 42, since previews take nothing from the
        // range.
        QCOMPARE(k.naechste(2025, QStringLiteral("MUE")), QStringLiteral("RE-MUE-2025-0042"));
    }

    void setzeStandHebtNurAn() {
        Nummernkreis k;
        k.setzeStand(2025, 10);
        QCOMPARE(k.vorschau(2025), QStringLiteral("RE-2025-0011"));
        // A lower or equal stand is ignored. Going back would give out numbers a second time.
        k.setzeStand(2025, 3);
        k.setzeStand(2025, 10);
        QCOMPARE(k.stand().value(2025), 10);
        // 0 equals the state of an unused year, so no entry is made for 2024.
        k.setzeStand(2024, 0);
        QVERIFY(!k.stand().contains(2024));
        // The next counter needs a fifth digit. The number grows with it instead of being cut or
        // refused.
        k.setzeStand(2025, 9999);
        QCOMPARE(k.naechste(2025), QStringLiteral("RE-2025-10000"));
        // A number longer than its digit count is formed but not recognised.
        QVERIFY(!k.nummernformat().erkennung().match(QStringLiteral("RE-2025-10000")).hasMatch());
    }

    void zaehlerAmEndeLaeuftNichtUm() {
        Nummernkreis k;
        k.setzeStand(2025, kMax);
        const QString nummer = k.naechste(2025);
        // The counter stays at the limit. Adding one would be signed overflow, which is undefined
        // in C++ and in practice often ends at a negative count.
        QCOMPARE(k.stand().value(2025), kMax);
        QCOMPARE(nummer, QStringLiteral("RE-2025-") + QString::number(kMax));
    }
};

// The moc include after this line is needed because the Q_OBJECT class lives in a .cpp file;
// without it the meta-object code is not compiled in and linking fails.
KONTIVO_TEST_MAIN(TestModell)
#include "test_modell.moc"
