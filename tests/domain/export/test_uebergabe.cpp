#include "domain/export/uebergabe.h"
#include "testhilfe.h"

using eingang::Eingangsergebnis;
using eingang::Quelle;
using pruefkern::Ampel;
using pruefkern::Befund;
using pruefkern::GeleseneRechnung;
using pruefkern::Sev;

Q_DECLARE_METATYPE(Quelle)
Q_DECLARE_METATYPE(Ampel)

namespace {

std::optional<QString> opt(const char* s) {
    return s ? std::optional<QString>(QString::fromUtf8(s)) : std::nullopt;
}

Eingangsergebnis ergebnis(const QString& name, Quelle quelle,
                          std::optional<GeleseneRechnung> rechnung = std::nullopt,
                          Ampel ampel = Ampel::gruen, QList<Befund> befunde = {}) {
    Eingangsergebnis e;
    e.name = name;
    e.quelle = quelle;
    e.rechnung = std::move(rechnung);
    e.ampel = ampel;
    e.befunde = std::move(befunde);
    return e;
}

GeleseneRechnung rechnung(const char* nummer, std::optional<qint64> brutto = std::nullopt,
                          const char* waehrung = nullptr) {
    GeleseneRechnung r;
    r.nummer = opt(nummer);
    r.brutto = brutto;
    r.waehrung = opt(waehrung);
    return r;
}

}  // namespace

class TestUebergabe : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dateiname_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Quelle>("quelle");
        QTest::addColumn<QString>("nummer");  // empty: no parsed invoice
        QTest::addColumn<QString>("erwartet");
        const QString ohne;
        QTest::newRow("empfangener Name bleibt") << "rechnung.xml" << Quelle::xmlUbl << "RE-1"
                                                 << "rechnung.xml";
        QTest::newRow("Selbstprüfung ausgang.xml") << "ausgang.xml" << Quelle::xmlUbl << "R9"
                                                   << "ausgang.xml";
        QTest::newRow("Selbstprüfung dauer.xml") << "dauer.xml" << Quelle::xmlCii << "R9"
                                                 << "dauer.xml";
        QTest::newRow("Umlaute und Leerzeichen bleiben")
            << "Rechnung Müller 03.pdf" << Quelle::pdfZugferd << "R1"
            << "Rechnung Müller 03.pdf";
        QTest::newRow("ohne Punkt: Nummer, XML") << "Rechnung" << Quelle::xmlUbl << "RE 2024/07"
                                                 << "RE_2024_07.xml";
        QTest::newRow("ohne Punkt: Nummer, hybrides PDF")
            << "Rechnung" << Quelle::pdfZugferd << "RE 2024/07"
            << "RE_2024_07.pdf";
        QTest::newRow("ein Zeichen, ein Unterstrich") << "" << Quelle::xmlCii << "Ä1/2:3.x_y-z"
                                                      << "_1_2_3.x_y-z.xml";
        QTest::newRow("nichts zu gebrauchen") << "" << Quelle::xmlUbl << ohne << "e-rechnung.xml";
        QTest::newRow("Pfad wird zum Grundnamen")
            << "../../etc/rechnung.xml" << Quelle::xmlUbl << "R1"
            << "rechnung.xml";
        QTest::newRow("Windows-Pfad wird zum Grundnamen")
            << "C:\\Users\\a\\Beleg.pdf" << Quelle::pdfZugferd << "R1"
            << "Beleg.pdf";
        QTest::newRow("Steuerzeichen fallen weg") << "rech\r\nnung\t.xml" << Quelle::xmlUbl << "R1"
                                                  << "rechnung.xml";
        QTest::newRow("versteckter Name") << ".xml" << Quelle::xmlUbl << "R1"
                                          << "R1.xml";
        QTest::newRow("nur ein Ordner") << "belege.d/" << Quelle::xmlUbl << "R1"
                                        << "R1.xml";
        QTest::newRow("Punkt nur im Ordner")
            << "belege.d/Rechnung" << Quelle::pdfZugferd << ohne << "e-rechnung.pdf";
    }

    void dateiname() {
        QFETCH(QString, name);
        QFETCH(Quelle, quelle);
        QFETCH(QString, nummer);
        QFETCH(QString, erwartet);
        std::optional<GeleseneRechnung> r;
        if (!nummer.isEmpty()) r = rechnung(nummer.toUtf8().constData());
        QCOMPARE(uebergabe::uebergabeDateiname(ergebnis(name, quelle, r)), erwartet);
    }

    void langerNameWirdAnZeichengrenzeGekuerzt() {
        const QString name = QStringLiteral("Rechnung.") + QString(200, QChar(0xFC));  // ü: 2 bytes
        const QString aus = uebergabe::uebergabeDateiname(ergebnis(name, Quelle::xmlUbl));
        QCOMPARE(aus.toUtf8().size(), 255);
        QCOMPARE(aus, QStringLiteral("Rechnung.") + QString(123, QChar(0xFC)));
    }

    // A name of megabytes, as a mail attachment may carry, is cut in one go;
    // the cut never splits a surrogate pair.
    void riesigerNameWirdGekuerzt() {
        QString name = QStringLiteral("Rechnung.");
        while (name.size() < 4 * 1024 * 1024) name += QStringLiteral("\U0001F4B6x");
        const QString aus = uebergabe::uebergabeDateiname(ergebnis(name, Quelle::xmlUbl));
        QVERIFY(aus.toUtf8().size() <= 255);
        QVERIFY(aus.toUtf8().size() > 250);
        QVERIFY(name.startsWith(aus));
        QVERIFY(!aus.back().isHighSurrogate());
    }

    void betreff_data() {
        QTest::addColumn<QString>("erwartet");
        QTest::addColumn<QString>("betreff");
        const auto fall = [](const char* zeile, const Eingangsergebnis& e, const char* erwartet) {
            QTest::newRow(zeile) << QString::fromUtf8(erwartet) << uebergabe::uebergabeBetreff(e);
        };
        fall("grün, alles da",
             ergebnis("a.xml", Quelle::xmlUbl, rechnung("RE-7", 123456, "EUR"), Ampel::gruen),
             "E-Rechnung · RE-7 · 1.234,56 EUR · geprüft: GRÜN");
        fall("amber heißt AMBER",
             ergebnis("a.xml", Quelle::xmlCii, rechnung("RE-7", 5, "CHF"), Ampel::amber),
             "E-Rechnung · RE-7 · 0,05 CHF · geprüft: AMBER");
        fall("ohne Währung EUR",
             ergebnis("a.xml", Quelle::xmlUbl, rechnung("RE-7", -100), Ampel::rot),
             "E-Rechnung · RE-7 · -1,00 EUR · geprüft: ROT");
        fall("ohne Brutto", ergebnis("a.xml", Quelle::xmlUbl, rechnung("RE-7"), Ampel::rot),
             "E-Rechnung · RE-7 · geprüft: ROT");
        fall("ohne Nummer", ergebnis("a.xml", Quelle::xmlUbl, rechnung(nullptr, 100), Ampel::rot),
             "E-Rechnung · 1,00 EUR · geprüft: ROT");
        fall("ohne Rechnung", ergebnis("scan.pdf", Quelle::pdfOhne, std::nullopt, Ampel::amber),
             "E-Rechnung · geprüft: AMBER");
    }

    void betreff() {
        QFETCH(QString, erwartet);
        QFETCH(QString, betreff);
        QCOMPARE(betreff, erwartet);
    }

    void berichtRotMitAuffaelligenPunkten() {
        GeleseneRechnung r = rechnung("RE-2025-0042", 119000, "EUR");
        r.verkaeuferName = QStringLiteral("Muster GmbH");
        r.datum = QStringLiteral("2025-03-01");
        r.netto = 100000;
        const QList<Befund> befunde{
            {Sev::ok, "BT-1", "Rechnungsnummer vorhanden.", ""},
            {Sev::hinweis, "BT-10", "Käuferreferenz fehlt.", ""},
            {Sev::fehler, "BR-CO-15", "Netto passt nicht.", "EN 16931"},
            {Sev::ok, "BT-2", "Datum vorhanden.", ""},
            {Sev::hinweis, "RC-13B", "Reverse Charge prüfen.", ""},
        };
        const QString bericht =
            uebergabe::uebergabeBericht(ergebnis("a.xml", Quelle::xmlUbl, r, Ampel::rot, befunde));
        QCOMPARE(bericht,
                 QStringLiteral(
                     "Anbei die E-Rechnung im empfangenen Original (unverändert).\n"
                     "\n"
                     "Prüfergebnis Kontivo: ROT – vor der Verbuchung klären (Details unten).\n"
                     "Rechnungsnummer: RE-2025-0042\n"
                     "Absender: Muster GmbH\n"
                     "Datum: 2025-03-01\n"
                     "Betrag: 1.190,00 EUR (netto 1.000,00, USt –)\n"
                     "\n"
                     "Auffällige Punkte (3):\n"
                     "- [HINWEIS] Käuferreferenz fehlt.\n"
                     "- [FEHLER] Netto passt nicht.\n"
                     "- [HINWEIS] Reverse Charge prüfen.\n"
                     "\n"
                     "Diese Nachricht wurde mit Kontivo erstellt. Der angehängte\n"
                     "Beleg ist die empfangene Originaldatei; die Prüfung verändert\n"
                     "das Original nicht.\n"));
    }

    void berichtGruenOhneRechnungswerte_data() {
        QTest::addColumn<Ampel>("ampel");
        QTest::addColumn<QString>("zeile");
        QTest::newRow("grün") << Ampel::gruen
                              << "GRÜN – Pflichtangaben vollständig, Beträge stimmen.";
        QTest::newRow("gelb") << Ampel::amber << "GELB – formal auffällig, bitte kurz prüfen.";
    }

    void berichtGruenOhneRechnungswerte() {
        QFETCH(Ampel, ampel);
        QFETCH(QString, zeile);
        const QList<Befund> befunde{{Sev::ok, "BT-1", "Rechnungsnummer vorhanden.", ""}};
        const QString bericht = uebergabe::uebergabeBericht(
            ergebnis("a.xml", Quelle::xmlUbl, GeleseneRechnung{}, ampel, befunde));
        QCOMPARE(bericht,
                 QStringLiteral("Anbei die E-Rechnung im empfangenen Original (unverändert).\n"
                                "\n"
                                "Prüfergebnis Kontivo: %1\n"
                                "Rechnungsnummer: –\n"
                                "Absender: –\n"
                                "Datum: –\n"
                                "Betrag: – EUR (netto –, USt –)\n"
                                "\n"
                                "Diese Nachricht wurde mit Kontivo erstellt. Der angehängte\n"
                                "Beleg ist die empfangene Originaldatei; die Prüfung verändert\n"
                                "das Original nicht.\n")
                     .arg(zeile));
    }

    void berichtOhneGeleseneRechnungHatKeineWertzeilen() {
        const eingang::Eingangsergebnis e =
            eingang::liesEingang("%PDF-1.4\n%%EOF\n", QStringLiteral("scan.pdf"));
        const QString bericht = uebergabe::uebergabeBericht(e);
        QVERIFY(!bericht.contains(QStringLiteral("Rechnungsnummer:")));
        QVERIFY(bericht.contains(
            QStringLiteral("\nAuffällige Punkte (1):\n- [HINWEIS] Ein normales PDF")));
        QCOMPARE(uebergabe::uebergabeDateiname(e), QStringLiteral("scan.pdf"));
    }

    void echteRechnungDurchDenLeser() {
        const QByteArray xml =
            testhilfe::lies(testhilfe::testdatei("xrechnung/01.01_comprehensive_test_ubl.xml"));
        const eingang::Eingangsergebnis e = eingang::liesEingang(xml, QStringLiteral("Rechnung"));
        QVERIFY(e.rechnung && e.rechnung->nummer);
        QCOMPARE(uebergabe::uebergabeDateiname(e).endsWith(QStringLiteral(".xml")), true);
        QVERIFY(uebergabe::uebergabeBetreff(e).startsWith(QStringLiteral("E-Rechnung · ") +
                                                          *e.rechnung->nummer + " · "));
        QVERIFY(uebergabe::uebergabeBericht(e).contains(QStringLiteral("Rechnungsnummer: ") +
                                                        *e.rechnung->nummer + "\n"));
    }
};

KONTIVO_TEST_MAIN(TestUebergabe)
#include "test_uebergabe.moc"
