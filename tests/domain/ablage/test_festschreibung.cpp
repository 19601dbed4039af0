// Issuing and cancelling an invoice in memory: numbers, states, checksums and the
// refusals that keep an issued invoice fixed.
#include <QCryptographicHash>

#include "beispiele.h"
#include "domain/rechnung/modell.h"
#include "testhilfe.h"

using modell::FestschreibungsFehler;
using modell::Nummernformat;
using modell::Nummernkreis;
using modell::Rechnung;
using modell::Status;

// Allows Status as the type of a column in a test data table. The macro has to stand outside any
// namespace and before the first use of the type there.
Q_DECLARE_METATYPE(modell::Status)

namespace {

// The short code fills %kunde% in the number pattern. It is optional because an invoice can lose
// it, and a cancellation then has to manage without.
modell::Partei kaeufer(std::optional<QString> kuerzel = QStringLiteral("MUE")) {
    modell::Partei p;
    p.name = QStringLiteral("Müller KG");
    p.strasse = QStringLiteral("Marktplatz 5");
    p.plz = QStringLiteral("80331");
    p.ort = QStringLiteral("München");
    p.kennung = QStringLiteral("KD-0003");
    p.kuerzel = std::move(kuerzel);
    return p;
}

// A complete draft that can be issued as it stands. Its two lines have different VAT rates, 1900
// and 700, so the totals cover more than one VAT group.
Rechnung entwurf(QDate datum = QDate(2025, 3, 14), const QString& typ = QStringLiteral("380")) {
    Rechnung r(beispiel::verkaeufer(), kaeufer(),
               {modell::Position{QStringLiteral("Beratung"), 2500, QStringLiteral("HUR"), 12000,
                                 1900, QStringLiteral("S")},
                modell::Position{QStringLiteral("Fachbuch"), 1000, QStringLiteral("C62"), 3999, 700,
                                 QStringLiteral("S")}},
               datum);
    r.typ = typ;
    r.iban = QStringLiteral("DE02120300000000202051");
    return r;
}

// The argument is the last number used in 2025, not the next one: with 6 the following invoice
// gets 0007. Zero starts the year at 0001.
Nummernkreis kreisMitKunde(qint64 stand2025) {
    Nummernformat f;
    f.muster = QStringLiteral("RE-%kunde%-%jahr%-%nr%");
    return Nummernkreis(f, {{2025, stand2025}});
}

// Runs `tat` and returns the message of the FestschreibungsFehler it raises.
template <typename F>
QString fehlerVon(F&& tat) {
    // Exceptions of other types pass through and fail the test, so an unexpected error cannot be
    // mistaken for a refusal.
    try {
        tat();
    } catch (const FestschreibungsFehler& e) {
        return e.meldung();
    }
    // Stands for success. Rows that expect no refusal compare with exactly this text, so it must
    // stay the same in both places.
    return QStringLiteral("(kein Fehler)");
}

}  // namespace

// Invoice and number range are plain values in memory here. A refusal can therefore be checked by
// copying both beforehand and comparing them afterwards.
class TestFestschreibung : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ausstellenVergibtNummerPruefsummeUndStatus() {
        Nummernkreis kreis = kreisMitKunde(6);
        Rechnung r = entwurf();
        const QByteArray xml = r.ausstellen(kreis);

        // Built from the pattern with the buyer's short code, the year of the invoice date and the
        // counter 6 + 1, padded to four digits.
        QCOMPARE(r.nummer, QStringLiteral("RE-MUE-2025-0007"));
        QCOMPARE(kreis.stand().value(2025), 7);
        QCOMPARE(r.status, Status::ausgestellt);
        QVERIFY(r.festgeschrieben);
        // The checksum covers exactly the bytes that ausstellen returned. Storing a reformatted
        // XML would no longer match it.
        const QByteArray summe = QCryptographicHash::hash(xml, QCryptographicHash::Sha256).toHex();
        QCOMPARE(r.sha256, QString::fromLatin1(summe));
        QVERIFY(xml.startsWith("<?xml"));
        QVERIFY(xml.contains("<cbc:ID>RE-MUE-2025-0007</cbc:ID>"));
        // The refusal has to come before the change: afterwards the invoice still has its two
        // lines.
        QCOMPARE(fehlerVon([&] { r.setzePositionen({}); }),
                 QStringLiteral("Eine festgeschriebene Rechnung kann nicht geändert werden."));
        QCOMPARE(r.positionen().size(), 2);
    }

    // A NUL pasted into a name cannot go into XML. It is dropped where the draft
    // becomes a document, so the XML, the record and every list say the same name.
    void steuerzeichenGehenBeimAusstellen_data() {
        QTest::addColumn<QString>("feld");
        QTest::addColumn<QString>("eingabe");
        QTest::addColumn<QString>("bleibt");
        // The NUL is added as a QChar between two literals, which keeps it visible in the source.
        const QString nul = QStringLiteral("Müller") + QChar(0) + QStringLiteral(" KG");
        QTest::newRow("NUL im Käufernamen") << "kaeufer" << nul << QStringLiteral("Müller KG");
        // A hexadecimal escape runs on as long as hexadecimal digits follow. It ends correctly
        // here because "s" is none; a letter from a to f in that place would become part of the
        // escape.
        QTest::newRow("Steuerzeichen in der Straße des Verkäufers")
            << "verkaeufer" << QStringLiteral("Haupt\x01str. 1\x1F")
            << QStringLiteral("Hauptstr. 1");
        // Half of a surrogate pair stands for no character and cannot be encoded in UTF-8, so it
        // is dropped just like a control character.
        QTest::newRow("einzelnes Surrogat in der Leistung")
            << "position" << QStringLiteral("Bera") + QChar(0xD800) + QStringLiteral("tung")
            << QStringLiteral("Beratung");
        // Line feed and tab are control characters that XML 1.0 permits, so removing everything
        // below the space would lose text here.
        QTest::newRow("Umbruch und Tab bleiben")
            << "position" << QStringLiteral("Zeile 1\nZeile\t2")
            << QStringLiteral("Zeile 1\nZeile\t2");
    }
    void steuerzeichenGehenBeimAusstellen() {
        QFETCH(QString, feld);
        QFETCH(QString, eingabe);
        QFETCH(QString, bleibt);
        Rechnung r = entwurf();
        if (feld == QLatin1String("kaeufer")) {
            r.kaeufer.name = eingabe;
        } else if (feld == QLatin1String("verkaeufer")) {
            r.verkaeufer.strasse = eingabe;
        } else {
            // The lines can be changed only as a whole, through a copy and setzePositionen, which
            // is also where an issued invoice refuses changes.
            QList<modell::Position> zeilen = r.positionen();
            zeilen[0].bez = eingabe;
            r.setzePositionen(zeilen);
        }
        Nummernkreis kreis = kreisMitKunde(0);
        const QByteArray xml = r.ausstellen(kreis);
        // Reads the field from the invoice after issuing, because cleaning the XML alone would
        // leave the record with a different text.
        const QString bei = feld == QLatin1String("kaeufer")      ? r.kaeufer.name
                            : feld == QLatin1String("verkaeufer") ? r.verkaeufer.strasse
                                                                  : r.positionen().first().bez;
        QCOMPARE(bei, bleibt);
        // An XML writer may put line feed and tab into the text as they are or as numeric
        // references. Both mean the same, so either form is accepted.
        QString imXml = bleibt;
        imXml.replace(QLatin1Char('\n'), QStringLiteral("&#10;"));
        imXml.replace(QLatin1Char('\t'), QStringLiteral("&#9;"));
        QVERIFY2(QString::fromUtf8(xml).contains(bleibt) || QString::fromUtf8(xml).contains(imXml),
                 xml.constData());
    }

    void statusNachDemAusstellenHaengtAmTyp_data() {
        QTest::addColumn<QString>("typ");
        QTest::addColumn<Status>("status");
        QTest::addColumn<QString>("bezeichnung");
        QTest::newRow("Rechnung") << "380" << Status::ausgestellt << "AUSGESTELLT";
        // Corrections and prepayment invoices go straight to the state storno when issued. Since
        // stornieren accepts just the state ausgestellt, they cannot be cancelled afterwards.
        QTest::newRow("Korrektur") << "384" << Status::storno << "STORNO";
        QTest::newRow("Anzahlung") << "386" << Status::storno << "STORNO";
    }

    void statusNachDemAusstellenHaengtAmTyp() {
        QFETCH(QString, typ);
        QFETCH(Status, status);
        QFETCH(QString, bezeichnung);
        // A range built without arguments uses the pattern RE-%jahr%-%nr% and starts without any
        // counter.
        Nummernkreis kreis;
        Rechnung r = entwurf(QDate(2025, 3, 14), typ);
        r.ausstellen(kreis);
        QCOMPARE(r.status, status);

        // A second issue is refused and changes neither the invoice nor the range.
        const Rechnung vorher = r;
        // Taken after the successful issue, so the comparison at the end concerns the refused
        // second attempt alone.
        const Nummernkreis kreisVorher = kreis;
        QCOMPARE(
            fehlerVon([&] { r.ausstellen(kreis); }),
            QStringLiteral("Nur Entwürfe können ausgestellt werden (ist: %1).").arg(bezeichnung));
        QCOMPARE(r.nummer, vorher.nummer);
        QCOMPARE(r.sha256, vorher.sha256);
        QCOMPARE(r.status, vorher.status);
        QCOMPARE(kreis, kreisVorher);
    }

    void eineStornierteRechnungWirdNichtAusgestellt() {
        Nummernkreis kreis;
        Rechnung r = entwurf();
        r.ausstellen(kreis);
        // The returned cancellation is not needed here. What counts is that the call also moves r
        // itself to the state STORNIERT, which is different from the STORNO of an issued
        // cancellation.
        r.stornieren(kreis, QDate(2025, 4, 1));
        QCOMPARE(fehlerVon([&] { r.ausstellen(kreis); }),
                 QStringLiteral("Nur Entwürfe können ausgestellt werden (ist: STORNIERT)."));
    }

    void ungueltigesFormatOderUnsichereNummerAendertNichts_data() {
        // An empty number in a row means that none is given in advance and the pattern decides.
        // The rows with a given number use a valid pattern, so their refusal can come from the
        // number alone.
        QTest::addColumn<QString>("muster");
        QTest::addColumn<int>("stellen");
        QTest::addColumn<QString>("vorgegeben");
        QTest::addColumn<QString>("meldung");
        // Without the counter in the pattern, all invoices of a year would get the same number.
        QTest::newRow("ohne %nr%") << "RE-%jahr%" << 4 << QString()
                                   << "Das Nummernformat ist ungültig: Das Muster braucht %nr%.";
        // The finished number also serves as a file name, so the slash is refused. The dots would
        // be allowed on their own.
        QTest::newRow("Pfad im Muster") << "../../RE-%jahr%-%nr%" << 4 << QString()
                                        << "Das Nummernformat ist ungültig: Erlaubt sind "
                                           "Buchstaben, Ziffern, Bindestrich, Punkt "
                                           "und Unterstrich.";
        QTest::newRow("null Stellen")
            << "RE-%jahr%-%nr%" << 0 << QString()
            << "Das Nummernformat ist ungültig: Stellen müssen zwischen 1 "
               "und 9 liegen.";
        QTest::newRow("vorgegebene Nummer mit Pfad")
            << "RE-%jahr%-%nr%" << 4 << "../index"
            << "Die Rechnungsnummer ../index taugt nicht als Dateiname.";
        QTest::newRow("vorgegebene Nummer mit Schrägstrich")
            << "RE-%jahr%-%nr%" << 4 << "RE/2025"
            << "Die Rechnungsnummer RE/2025 taugt nicht als Dateiname.";
    }

    void ungueltigesFormatOderUnsichereNummerAendertNichts() {
        QFETCH(QString, muster);
        QFETCH(int, stellen);
        QFETCH(QString, vorgegeben);
        QFETCH(QString, meldung);
        Nummernformat f;
        f.muster = muster;
        f.stellen = stellen;
        Nummernkreis kreis(f, {{2025, 6}});
        Rechnung r = entwurf();
        // Set only when the row names a number, because an empty text would not be the same as no
        // number at all.
        if (!vorgegeben.isEmpty()) r.nummer = vorgegeben;
        const std::optional<QString> nummerVorher = r.nummer;

        QCOMPARE(fehlerVon([&] { r.ausstellen(kreis); }), meldung);
        // The counter still stands at 6. Had it moved on before the check, the refused attempt
        // would leave a gap in the numbers.
        QCOMPARE(kreis.stand(), (QMap<int, qint64>{{2025, 6}}));
        QCOMPARE(r.status, Status::entwurf);
        QCOMPARE(r.nummer, nummerVorher);
        // Nothing is half done after a refusal: no checksum, no lock, still a draft, so the user
        // can correct the cause and issue again.
        QVERIFY(!r.sha256);
        QVERIFY(!r.festgeschrieben);
    }

    void datumOhneSpeicherformAendertNichts_data() {
        QTest::addColumn<QDate>("datum");
        QTest::addColumn<QDate>("leistungsdatum");  // invalid: none
        QTest::addColumn<QDate>("leistungBis");     // invalid: none
        QTest::addColumn<QString>("meldung");
        const QString rechnungsdatum =
            QStringLiteral("Das Rechnungsdatum fehlt oder ist ungültig.");
        QTest::newRow("ohne Datum") << QDate() << QDate() << QDate() << rechnungsdatum;
        // A valid QDate, but its year has five digits and does not fit YYYY-MM-DD.
        QTest::newRow("Jahr 10000") << QDate(10000, 1, 2) << QDate() << QDate() << rechnungsdatum;
        // QDate accepts years before 1 as valid, so checking isValid() alone would let this one
        // pass.
        QTest::newRow("Jahr vor 1") << QDate(-5, 1, 2) << QDate() << QDate() << rechnungsdatum;
        QTest::newRow("Leistung im Jahr 12025")
            << QDate(2025, 3, 14) << QDate(12025, 3, 14) << QDate()
            << QStringLiteral("Das Leistungsdatum ist ungültig.");
        // Both ends of the permitted range in one row, the years 1 and 9999. It is the row in
        // which issuing succeeds.
        QTest::newRow("Jahr 9999")
            << QDate(9999, 12, 31) << QDate(1, 1, 1) << QDate() << QStringLiteral("(kein Fehler)");
        QTest::newRow("Zeitraum bis ins Jahr 10000")
            << QDate(2025, 3, 14) << QDate() << QDate(10000, 1, 1)
            << QStringLiteral("Der Leistungszeitraum ist ungültig.");
    }

    void datumOhneSpeicherformAendertNichts() {
        // The archive stores the dates as YYYY-MM-DD and reads them back strictly;
        // a date without that form would leave an index that no longer opens.
        QFETCH(QDate, datum);
        QFETCH(QDate, leistungsdatum);
        QFETCH(QDate, leistungBis);
        QFETCH(QString, meldung);
        Nummernkreis kreis;
        Rechnung r = entwurf(datum);
        // An invalid date is the table's sign for "not given". Assigning it would produce a date
        // that is set but invalid, which is a different case.
        if (leistungsdatum.isValid()) r.leistungsdatum = leistungsdatum;
        if (leistungBis.isValid()) {
            // The period begins on the valid invoice date, so only its end can be the cause of the
            // refusal.
            r.leistungVon = datum;
            r.leistungBis = leistungBis;
        }
        QCOMPARE(fehlerVon([&] { r.ausstellen(kreis); }), meldung);
        // The successful row ends here, because the checks below describe an invoice that was
        // refused.
        if (meldung == QStringLiteral("(kein Fehler)")) {
            QCOMPARE(r.nummer, QStringLiteral("RE-9999-0001"));
            return;
        }
        // Not even an entry for the year has been created, so the range equals a fresh one.
        QVERIFY(kreis.stand().isEmpty());
        QVERIFY(!r.nummer);
        QCOMPARE(r.status, Status::entwurf);
        QVERIFY(!r.festgeschrieben);
    }

    void stornoNegiertZeilenUndAnzahlungenUndUebernimmtDieAngaben() {
        Nummernkreis kreis(Nummernformat{}, {{2025, 6}});
        Rechnung r = entwurf();
        // The amounts are net, VAT and gross: 50000 + 9500 = 59500. The cancellation has to
        // reverse all three.
        r.anzahlungen.append({QStringLiteral("RE-2025-0002"), 50000, 9500, 59500});
        r.leitwegId = QStringLiteral("991-12345-67");
        r.kaeuferReferenz = QStringLiteral("Bestellung 4711");
        // The fields set from here on are compared with the cancellation further down. A new field
        // that a cancellation should carry over belongs in both places.
        r.kleinunternehmer = true;
        r.waehrung = QStringLiteral("CHF");
        r.zahlungszielTage = 30;
        r.steuerfall = modell::Steuerfall::euRc;
        r.sprache = QStringLiteral("en");
        r.zweisprachig = true;
        // The cash discount is the exception among these fields: the cancellation must not take it
        // over.
        r.skontoTage = 10;
        r.skontoProzentBp = 200;
        r.leistungVon = QDate(2025, 2, 1);
        r.leistungBis = QDate(2025, 2, 28);
        r.ausstellen(kreis);
        QCOMPARE(r.nummer, QStringLiteral("RE-2025-0007"));

        // One call does two things: it moves r to storniert and returns a new draft of type 384
        // that refers to r. The draft has to be issued separately to become a document.
        const Rechnung s = r.stornieren(kreis, QDate(2025, 5, 2));
        QCOMPARE(r.status, Status::storniert);
        QCOMPARE(s.status, Status::entwurf);
        QVERIFY(!s.festgeschrieben);
        QCOMPARE(s.typ, QStringLiteral("384"));
        QCOMPARE(s.referenzAuf, QStringLiteral("RE-2025-0007"));
        // The number is drawn at the moment of cancelling, while the cancellation is still a
        // draft, so the range stands at 8 already.
        QCOMPARE(s.nummer, QStringLiteral("RE-2025-0008"));
        QCOMPARE(kreis.stand().value(2025), 8);
        QCOMPARE(s.datum, QDate(2025, 5, 2));
        QCOMPARE(s.verkaeufer, r.verkaeufer);
        QCOMPARE(s.kaeufer, r.kaeufer);

        QCOMPARE(s.positionen().size(), 2);
        // Only the quantity changes its sign. Unit price, rate and category stay as they were,
        // since turning the price as well would make the line positive again.
        for (qsizetype i = 0; i < 2; ++i) {
            modell::Position erwartet = r.positionen()[i];
            erwartet.menge = -erwartet.menge;
            QCOMPARE(s.positionen()[i], erwartet);
        }
        QCOMPARE(
            s.anzahlungen,
            (QList<modell::Anzahlung>{{QStringLiteral("RE-2025-0002"), -50000, -9500, -59500}}));
        // All totals are exact opposites, down to the amount payable after the deposits, so
        // invoice and cancellation add up to zero.
        QCOMPARE(s.nettoCent(), -r.nettoCent());
        QCOMPARE(s.ustCent(), -r.ustCent());
        QCOMPARE(s.bruttoCent(), -r.bruttoCent());
        QCOMPARE(s.zahlbetragCent(), -r.zahlbetragCent());

        QCOMPARE(s.leitwegId, r.leitwegId);
        QCOMPARE(s.kaeuferReferenz, QStringLiteral("Bestellung 4711"));
        QCOMPARE(s.kleinunternehmer, true);
        QCOMPARE(s.waehrung, QStringLiteral("CHF"));
        QCOMPARE(s.zahlungszielTage, 30);
        QCOMPARE(s.iban, r.iban);
        QCOMPARE(s.steuerfall, modell::Steuerfall::euRc);
        QCOMPARE(s.sprache, QStringLiteral("en"));
        QCOMPARE(s.leistungVon, r.leistungVon);
        QCOMPARE(s.leistungBis, r.leistungBis);
        // Without a delivery date of its own the cancellation names the issue date.
        QCOMPARE(s.leistungsdatum, std::optional<QDate>(QDate(2025, 3, 14)));
        QVERIFY(!s.skontoTage);
        QVERIFY(!s.skontoProzentBp);
        // A cancellation reads in the languages of what it cancels.
        QCOMPARE(s.zweisprachig, r.zweisprachig);

        // The first call left r in the state storniert, and the refused second one draws no
        // number.
        QCOMPARE(fehlerVon([&] { r.stornieren(kreis, QDate(2025, 5, 3)); }),
                 QStringLiteral("Nur ausgestellte Rechnungen können storniert werden."));
        QCOMPARE(kreis.stand().value(2025), 8);
    }

    // A taxable line at 0 % is issued zero rated, line and breakdown alike; an
    // invoice archived with "S" at 0 % keeps its lines until it is cancelled,
    // and its cancellation, a document of its own, is issued as the rules
    // accept it, at the same 0 %.
    void nullsatzWirdAlsNullsatzkategorieAusgestellt() {
        Rechnung r = entwurf();
        // A copy of the lines. Issuing r later changes the category in the invoice, while this
        // list keeps its "S" and can be used again below.
        QList<modell::Position> zeilen = r.positionen();
        zeilen[1].satz = 0;
        r.setzePositionen(zeilen);
        Nummernkreis kreis = kreisMitKunde(6);
        const QByteArray xml = r.ausstellen(kreis);
        // The line with a rate above zero keeps its category. The change concerns the second line
        // alone.
        QCOMPARE(r.positionen()[0].kat, QStringLiteral("S"));
        QCOMPARE(r.positionen()[1].kat, QStringLiteral("Z"));
        QCOMPARE(r.ustGruppen().last().kat, QStringLiteral("Z"));
        QVERIFY(xml.contains("<cbc:ID>Z</cbc:ID>"));

        // Number and state are set by hand, because ausstellen would already have turned the "S"
        // into "Z" and the archived case could not be produced.
        Rechnung alt = entwurf();
        alt.setzePositionen(zeilen);  // as archived: "S" at 0 %
        alt.nummer = QStringLiteral("RE-MUE-2025-0001");
        alt.status = Status::ausgestellt;
        Rechnung storno = alt.stornieren(kreis, QDate(2025, 4, 1));
        // Cancelling copies the category unchanged. The change to "Z" happens when the
        // cancellation is issued, two lines further down.
        QCOMPARE(storno.positionen()[1].kat, QStringLiteral("S"));
        const QByteArray stornoXml = storno.ausstellen(kreis);
        QCOMPARE(storno.positionen()[1].kat, QStringLiteral("Z"));
        QCOMPARE(storno.positionen()[1].satz, 0);
        // The rate is 0 under either category, so the new category does not affect the amounts.
        QCOMPARE(storno.nettoCent(), -alt.nettoCent());
        QCOMPARE(storno.ustCent(), -alt.ustCent());
        QVERIFY(!stornoXml.contains("<cbc:ID>S</cbc:ID><cbc:Percent>0.00</cbc:Percent>"));
    }

    void stornoBehaeltSeineNummerBeimAusstellen() {
        Nummernkreis kreis(Nummernformat{}, {{2025, 6}});
        Rechnung r = entwurf();
        // With a delivery date of its own, the invoice passes that date on to the cancellation,
        // not the issue date 14 March.
        r.leistungsdatum = QDate(2025, 3, 1);
        r.ausstellen(kreis);
        Rechnung s = r.stornieren(kreis, QDate(2025, 6, 1));
        QCOMPARE(s.leistungsdatum, std::optional<QDate>(QDate(2025, 3, 1)));
        // The cancellation already has the number 8, so issuing it draws no other and the counter
        // stays where it is.
        const QByteArray xml = s.ausstellen(kreis);
        QCOMPARE(s.nummer, QStringLiteral("RE-2025-0008"));
        QCOMPARE(kreis.stand().value(2025), 8);
        QCOMPARE(s.status, Status::storno);
        QVERIFY(xml.contains("<cbc:InvoiceTypeCode>384</cbc:InvoiceTypeCode>"));
        // The XML of the cancellation also has to name the invoice it cancels.
        QVERIFY(xml.contains("RE-2025-0007"));
    }

    void stornoImNeuenJahrZaehltImNeuenJahr() {
        // The date of the cancellation decides on the year. The invoice takes 2025 from 41 to 42,
        // the cancellation takes 2026 from 2 to 3, and neither touches the other counter.
        Nummernkreis kreis(Nummernformat{}, {{2025, 41}, {2026, 2}});
        Rechnung r = entwurf(QDate(2025, 12, 30));
        r.ausstellen(kreis);
        const Rechnung s = r.stornieren(kreis, QDate(2026, 1, 5));
        QCOMPARE(s.nummer, QStringLiteral("RE-2026-0003"));
        QCOMPARE(kreis.stand(), (QMap<int, qint64>{{2025, 42}, {2026, 3}}));
    }

    void stornoOhneKuerzelNimmtDasErsatzkuerzel() {
        Nummernkreis kreis = kreisMitKunde(0);
        Rechnung r = entwurf();
        r.ausstellen(kreis);
        QCOMPARE(r.nummer, QStringLiteral("RE-MUE-2025-0001"));
        r.kaeufer.kuerzel.reset();  // as after a rebuild from the blueprint
        const Rechnung s = r.stornieren(kreis, QDate(2025, 4, 1));
        // AR takes the place of the missing short code. The counter goes on from 1 to 2 although
        // the text before it differs, because it runs per year and not per customer.
        QCOMPARE(s.nummer, QStringLiteral("RE-AR-2025-0002"));
    }

    void nurAusgestellteRechnungenWerdenStorniert_data() {
        QTest::addColumn<QString>("typ");
        QTest::addColumn<bool>("ausstellen");
        QTest::newRow("Entwurf") << "380" << false;
        // Issued prepayment invoices and corrections have the state storno, so they are refused
        // for the same reason as a draft: the state is not ausgestellt.
        QTest::newRow("ausgestellte Anzahlung") << "386" << true;
        QTest::newRow("ausgestellte Korrektur") << "384" << true;
    }

    void nurAusgestellteRechnungenWerdenStorniert() {
        QFETCH(QString, typ);
        QFETCH(bool, ausstellen);
        Nummernkreis kreis;
        Rechnung r = entwurf(QDate(2025, 3, 14), typ);
        if (ausstellen) r.ausstellen(kreis);
        // Copied after the optional issue, which may itself have drawn a number, so that just the
        // refused cancellation is compared.
        const Nummernkreis vorher = kreis;
        const Status statusVorher = r.status;
        QCOMPARE(fehlerVon([&] { r.stornieren(kreis, QDate(2025, 4, 1)); }),
                 QStringLiteral("Nur ausgestellte Rechnungen können storniert werden."));
        QCOMPARE(kreis, vorher);
        QCOMPARE(r.status, statusVorher);
    }

    void stornoMitUngueltigemFormatZiehtKeineNummer() {
        Nummernkreis kreis;
        Rechnung r = entwurf();
        r.ausstellen(kreis);
        Nummernformat kaputt;
        kaputt.muster = QStringLiteral("RE/%jahr%/%nr%");
        // The same counters with an unusable pattern, as after a change of the number format
        // between issuing and cancelling.
        Nummernkreis anderer(kaputt, kreis.stand());
        QCOMPARE(fehlerVon([&] { r.stornieren(anderer, QDate(2025, 4, 1)); }),
                 QStringLiteral("Das Nummernformat ist ungültig: Erlaubt sind Buchstaben, Ziffern, "
                                "Bindestrich, Punkt und Unterstrich."));
        // The format is checked before anything changes. Otherwise the invoice would count as
        // cancelled without a cancellation that has a valid number.
        QCOMPARE(anderer.stand(), kreis.stand());
        QCOMPARE(r.status, Status::ausgestellt);
    }
};

KONTIVO_TEST_MAIN(TestFestschreibung)
#include "test_festschreibung.moc"
