#include "app/erstellen/editor/nummernkreis_zustand.h"
#include "hilfe/umgebung.h"
#include "testhilfe.h"

using erstellen_ui::EditorZustand;

class TestNummernkreisZustand : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void vorschau_data();
    void vorschau();
    void letzteNummerNurZiffern_data();
    void letzteNummerNurZiffern();
    void aufbautenUndHinweis();
    void gesperrtNurMitGueltigemFormat();
    void uebernehmenInsArchiv();
};

// ---- The preview ----------------------------------------------------------------------

void TestNummernkreisZustand::vorschau_data() {
    QTest::addColumn<QString>("kuerzel");
    QTest::addColumn<int>("aufbau");
    QTest::addColumn<bool>("eigenes");
    QTest::addColumn<QString>("muster");
    QTest::addColumn<int>("stellen");
    QTest::addColumn<QString>("letzte");
    QTest::addColumn<QString>("nummer");  // the preview, or the finding
    QTest::addColumn<bool>("fehler");

    const QString std = QStringLiteral("RE-%jahr%-%nr%");
    QTest::newRow("Vorgaben") << "RE" << 0 << false << std << 4 << ""
                              << "RE-2026-0001" << false;
    QTest::newRow("Kürzel mit Leerzeichen außen") << "  RE " << 0 << false << std << 4 << ""
                                                  << "RE-2026-0001" << false;
    QTest::newRow("leeres Kürzel, jeder Aufbau gleich") << "" << 2 << false << std << 4 << ""
                                                        << "2026-0001" << false;
    QTest::newRow("Aufbau ohne Kürzel") << "RE" << 1 << false << std << 4 << ""
                                        << "2026-0001" << false;
    QTest::newRow("Kürzel in der Mitte, 5 Stellen, nach 17")
        << "ABC" << 2 << false << std << 5 << "17"
        << "2026-ABC-00018" << false;
    QTest::newRow("siebenstellig bei 6 Stellen nicht gekürzt")
        << "RE" << 0 << false << std << 6 << "1234567"
        << "RE-2026-1234568" << false;
    QTest::newRow("Kürzel mit Leerzeichen innen")
        << "R E" << 0 << false << std << 4 << ""
        << "Erlaubt sind Buchstaben, Ziffern, Bindestrich, Punkt und Unterstrich." << true;
    QTest::newRow("Kürzel mit Schrägstrich")
        << "RE/" << 2 << false << std << 4 << ""
        << "Erlaubt sind Buchstaben, Ziffern, Bindestrich, Punkt und Unterstrich." << true;
    // The own pattern counts exactly as typed; prefix and layout are ignored.
    QTest::newRow("eigenes Muster mit Kunde")
        << "RE" << 2 << true << "%kunde%-%jahr%-%nr%" << 3 << ""
        << "AR-2026-001" << false;
    QTest::newRow("eigenes Muster nur %nr%") << "RE" << 0 << true << "%nr%" << 4 << ""
                                             << "Das Muster braucht %jahr%." << true;
    QTest::newRow("eigenes Muster ohne %nr%") << "RE" << 0 << true << "RE-%jahr%" << 4 << ""
                                              << "Das Muster braucht %nr%." << true;
    QTest::newRow("eigenes Muster mit Schrägstrich")
        << "RE" << 0 << true << "%jahr%/%nr%" << 4 << ""
        << "Erlaubt sind Buchstaben, Ziffern, Bindestrich, Punkt und Unterstrich." << true;
    QTest::newRow("Leerzeichen im eigenen Muster bleibt")
        << "RE" << 0 << true << " %jahr%-%nr%" << 4 << ""
        << "Erlaubt sind Buchstaben, Ziffern, Bindestrich, Punkt und Unterstrich." << true;
    QTest::newRow("Kunde direkt an der Nummer")
        << "RE" << 0 << true << "%jahr%-%kunde%%nr%" << 4 << ""
        << "Zwischen %kunde% und %nr% gehört ein Trennzeichen." << true;
    // A digit count no choice offers is held to the format's limit before any
    // number is formed from it.
    QTest::newRow("Stellen außerhalb der Grenze")
        << "RE" << 0 << false << std << 2000000000 << ""
        << "Stellen müssen zwischen 1 und 9 liegen." << true;
}

void TestNummernkreisZustand::vorschau() {
    QFETCH(QString, kuerzel);
    QFETCH(int, aufbau);
    QFETCH(bool, eigenes);
    QFETCH(QString, muster);
    QFETCH(int, stellen);
    QFETCH(QString, letzte);
    QFETCH(QString, nummer);
    QFETCH(bool, fehler);
    EditorZustand z;
    z.nkKuerzel = kuerzel;
    z.nkAufbau = aufbau;
    z.nkEigenesMuster = eigenes;
    z.nkMuster = muster;
    z.nkStellen = stellen;
    z.nkLetzteNummer = letzte;
    const erstellen_ui::Nummernvorschau v = erstellen_ui::nummernvorschau(z, 2026);
    QCOMPARE(v.fehler.has_value(), fehler);
    QCOMPARE(fehler ? *v.fehler : v.nummer, nummer);
}

void TestNummernkreisZustand::letzteNummerNurZiffern_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("zahl");
    QTest::newRow("leer") << "" << qint64(0);
    QTest::newRow("Leerzeichen außen") << " 17 " << qint64(17);
    QTest::newRow("führende Nullen") << "0000017" << qint64(17);
    QTest::newRow("keine Zahl") << "abc" << qint64(0);
    QTest::newRow("Vorzeichen") << "-5" << qint64(0);
    QTest::newRow("Plus") << "+5" << qint64(0);
    QTest::newRow("Leerzeichen innen") << "1 7" << qint64(0);
    QTest::newRow("größte Zahl") << "9223372036854775807" << std::numeric_limits<qint64>::max();
    QTest::newRow("über 64 Bit") << "9223372036854775808" << qint64(0);
    QTest::newRow("sehr lang") << QString(400, QLatin1Char('9')) << qint64(0);
}

void TestNummernkreisZustand::letzteNummerNurZiffern() {
    QFETCH(QString, text);
    QFETCH(qint64, zahl);
    QCOMPARE(erstellen_ui::letzteNummer(text), zahl);
    // The preview never overflows past the largest counter.
    EditorZustand z;
    z.nkLetzteNummer = text;
    const qint64 naechste = zahl < std::numeric_limits<qint64>::max() ? zahl + 1 : zahl;
    QCOMPARE(
        erstellen_ui::nummernvorschau(z, 2026).nummer,
        QStringLiteral("RE-2026-") + QString::number(naechste).rightJustified(4, QLatin1Char('0')));
}

void TestNummernkreisZustand::aufbautenUndHinweis() {
    EditorZustand z;
    QCOMPARE(erstellen_ui::aufbauBeispiel(z, 0, 2026), QStringLiteral("RE-2026-0001"));
    QCOMPARE(erstellen_ui::aufbauBeispiel(z, 1, 2026), QStringLiteral("2026-0001"));
    QCOMPARE(erstellen_ui::aufbauBeispiel(z, 2, 2026), QStringLiteral("2026-RE-0001"));
    z.nkStellen = 6;
    QCOMPARE(erstellen_ui::aufbauBeispiel(z, 2, 2027), QStringLiteral("2027-RE-000001"));
    z.nkStellen = 2000000000;
    QCOMPARE(erstellen_ui::aufbauBeispiel(z, 0, 2026), QStringLiteral("RE-%jahr%-%nr%"));

    QCOMPARE(erstellen_ui::kuerzelHinweis(z), std::nullopt);
    z.nkAufbau = 1;
    QCOMPARE(erstellen_ui::kuerzelHinweis(z),
             QStringLiteral("Der gewählte Aufbau verwendet dein Kürzel nicht. Wähle unten einen "
                            "Aufbau mit „RE\", wenn es auf der Nummer stehen soll."));
    z.nkEigenesMuster = true;
    QCOMPARE(erstellen_ui::kuerzelHinweis(z), std::nullopt);
    z.nkEigenesMuster = false;
    z.nkKuerzel = QStringLiteral("  ");
    QCOMPARE(erstellen_ui::kuerzelHinweis(z), std::nullopt);
}

void TestNummernkreisZustand::gesperrtNurMitGueltigemFormat() {
    modell::Nummernkreis kreis(modell::Nummernformat{}, {{2026, 41}});
    QCOMPARE(erstellen_ui::gesperrtText(kreis, 2026),
             QStringLiteral("Läuft seit der ersten Rechnung — nächste Nummer: RE-2026-0042"));
    QCOMPARE(erstellen_ui::gesperrtText(kreis, 2027),
             QStringLiteral("Läuft seit der ersten Rechnung — nächste Nummer: RE-2027-0001"));
    // A stored format with a digit count beyond the limit is not padded out.
    modell::Nummernformat verfaelscht;
    verfaelscht.stellen = 2000000000;
    QCOMPARE(erstellen_ui::gesperrtText(modell::Nummernkreis(verfaelscht), 2026),
             QStringLiteral("Läuft seit der ersten Rechnung — das gespeicherte Format ist "
                            "ungültig: Stellen müssen zwischen 1 und 9 liegen."));
}

void TestNummernkreisZustand::uebernehmenInsArchiv() {
    testhilfe::Testumgebung welt;
    auto o = ablage::Ablage::oeffnen(welt.datenordner() + QStringLiteral("/ausgang"));
    QVERIFY(o.ok());
    ablage::Ablage& ablage = *o.geoeffnet;
    EditorZustand z;
    z.nkKuerzel = QStringLiteral("ABC");
    z.nkAufbau = 2;
    z.nkStellen = 5;
    z.nkLetzteNummer = QStringLiteral("17");
    QCOMPARE(erstellen_ui::uebernimmNummernkreis(z, ablage, 2026),
             QStringLiteral("Nummernkreis übernommen — die nächste Rechnung wird 2026-ABC-00018."));
    QCOMPARE(ablage.nummernkreis().nummernformat().muster, QStringLiteral("%jahr%-ABC-%nr%"));
    QCOMPARE(ablage.nummernkreis().stand().value(2026), qint64(17));

    // A lower last number leaves the counter where it is; the format changes.
    z.nkAufbau = 0;
    z.nkLetzteNummer.clear();
    QCOMPARE(erstellen_ui::uebernimmNummernkreis(z, ablage, 2026),
             QStringLiteral("Nummernkreis übernommen — die nächste Rechnung wird ABC-2026-00018."));

    // The stored index carries the range into the next opening.
    auto wieder = ablage::Ablage::oeffnen(welt.datenordner() + QStringLiteral("/ausgang"));
    QCOMPARE(wieder.geoeffnet->nummernkreis().vorschau(2026), QStringLiteral("ABC-2026-00018"));
}

KONTIVO_TEST_MAIN(TestNummernkreisZustand)
#include "test_nummernkreis_zustand.moc"
