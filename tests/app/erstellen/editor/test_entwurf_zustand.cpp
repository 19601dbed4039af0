#include "app/erstellen/daten/speicherregister.h"
#include "app/erstellen/editor/entwurf_zustand.h"
#include "hilfe/umgebung.h"
#include "testhilfe.h"

using erstellen_ui::EditorZustand;
using erstellen_ui::Leistungsangabe;
using erstellen_ui::PositionsEingabe;
using erstellen_ui::Rechnungsart;
using speicher::Json;

Q_DECLARE_METATYPE(Rechnungsart)

namespace {

kunden::Kunde beispielKunde() {
    kunden::Kunde k;
    k.kundennummer = QStringLiteral("KD-0003");
    k.name = QStringLiteral("Stammkunde GmbH");
    k.plz = QStringLiteral("50667");
    k.ort = QStringLiteral("Köln");
    return k;
}

// A form in which every field of the map differs from its loading default.
EditorZustand allesAusgefuellt() {
    EditorZustand z;
    z.art = Rechnungsart::gutschrift;
    z.steuerfall = modell::Steuerfall::drittland;
    z.sprache = QStringLiteral("fr");
    z.waehrung = QStringLiteral("CHF");
    z.zahlungszielTage = 30;
    z.leistungsart = Leistungsangabe::zeitraum;
    z.leistungAm = QDate(2026, 2, 3);
    z.leistungVon = QDate(2026, 1, 1);
    z.leistungBis = QDate(2026, 1, 31);
    z.skontoTage = 7;
    z.skontoProzentBp = 200;
    z.kunde = beispielKunde();
    // Stored exactly as typed, blanks included.
    z.kName = QStringLiteral(" Beispiel AG ");
    z.kStrasse = QStringLiteral("Marktplatz 1");
    z.kPlz = QStringLiteral("80331");
    z.kOrt = QStringLiteral("München");
    z.kEmail = QStringLiteral("einkauf@beispiel.de");
    z.kUstId = QStringLiteral("CHE-123.456.789");
    z.kLand = QStringLiteral("CH");
    z.kReferenz = QStringLiteral("PO-77");
    z.gsReferenz = QStringLiteral("RE-2026-0017");
    z.wiederkehrend = true;
    z.intervall = dauerrechnung::Intervall::jaehrlich;
    z.anzahlungen = {QStringLiteral("RE-2026-0009"), QStringLiteral("RE-2026-0002")};
    PositionsEingabe& eins = *z.positionen().first();
    eins.bezeichnung = QStringLiteral("Wände streichen\nzweimal");
    eins.menge = QStringLiteral("42,5");
    eins.einheit = QStringLiteral("MTK");
    eins.preis = QStringLiteral("18,50");
    eins.satzBp = 700;
    PositionsEingabe& zwei = *z.positionHinzufuegen();
    zwei.bezeichnung = QStringLiteral("Anfahrt");
    zwei.menge = QStringLiteral("abc");  // kept as typed, even unreadable
    zwei.einheit = QStringLiteral("XYZ");
    zwei.preis = QStringLiteral("");
    zwei.satzBp = 0;
    return z;
}

// What a form holds that the map does not: seller, bilingual flag, draft id.
void setzeNichtGespeichertes(EditorZustand& z) {
    z.vName = QStringLiteral("Malerei Özdemir");
    z.kleinunternehmer = true;
    z.zweisprachig = true;
    z.entwurfId = QStringLiteral("E-0042");
}

QStringList schluessel(const Json& objekt) {
    QStringList liste;
    for (auto it = objekt.begin(); it != objekt.end(); ++it)
        liste << QString::fromStdString(it.key());
    return liste;
}

// The map of a freshly loaded empty draft: every default of the table.
Json vorgaben() {
    return Json::parse(R"({"art":"standard","steuerfall":"inland","sprache":"de",
        "waehrung":"EUR","zahlungszielTage":14,"leistungsart":"rechnungsdatum","skontoTage":10,
        "skontoProzentBp":null,"kdNummer":null,"kName":"","kStrasse":"","kPlz":"","kOrt":"",
        "kEmail":"","kUstId":"","kLand":"DE","kReferenz":"","gsReferenz":"",
        "wiederkehrend":false,"intervall":"monatlich","anzahlungen":[],
        "positionen":[{"bezeichnung":"","menge":"1","einheit":"C62","preis":"","satzBp":1900}]})");
}

}  // namespace

class TestEntwurfZustand : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    // The form map.
    void formularUeberlebtDieRundreise();
    void schluesselInFesterFolge();
    void ladenNimmtVorgaben_data();
    void ladenNimmtVorgaben();

    // Drafts.
    void titelUndNichtsZuSpeichern_data();
    void titelUndNichtsZuSpeichern();
    void speichernLadenLoeschen();
    void entwurfMitVerschwundenemKunden();
    void schreibfehlerWerdenGemeldet();

    // Recurring invoices.
    void faelligeUndPeriode();

private:
    std::unique_ptr<testhilfe::Testumgebung> welt_;
};

void TestEntwurfZustand::init() {
    welt_ = std::make_unique<testhilfe::Testumgebung>(QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
    erstellen_ui::verwirfZwischenspeicher();
}

void TestEntwurfZustand::cleanup() {
    erstellen_ui::verwirfZwischenspeicher();
    welt_.reset();
}

// ---- The form map -------------------------------------------------------------------------

void TestEntwurfZustand::formularUeberlebtDieRundreise() {
    const EditorZustand vorher = allesAusgefuellt();
    // Through the text of a stored file, as a draft really travels.
    const Json daten = Json::parse(speicher::kompakt(erstellen_ui::formularDaten(vorher)));

    EditorZustand nachher;
    setzeNichtGespeichertes(nachher);
    erstellen_ui::ladeFormularDaten(nachher, daten, beispielKunde());

    QCOMPARE(nachher.art, vorher.art);
    QCOMPARE(nachher.steuerfall, vorher.steuerfall);
    QCOMPARE(nachher.sprache, vorher.sprache);
    QCOMPARE(nachher.waehrung, vorher.waehrung);
    QCOMPARE(nachher.zahlungszielTage, vorher.zahlungszielTage);
    QCOMPARE(nachher.leistungsart, vorher.leistungsart);
    QCOMPARE(nachher.leistungAm, vorher.leistungAm);
    QCOMPARE(nachher.leistungVon, vorher.leistungVon);
    QCOMPARE(nachher.leistungBis, vorher.leistungBis);
    QCOMPARE(nachher.skontoTage, vorher.skontoTage);
    QCOMPARE(nachher.skontoProzentBp, vorher.skontoProzentBp);
    QCOMPARE(nachher.kunde, vorher.kunde);
    QCOMPARE(nachher.kName, vorher.kName);
    QCOMPARE(nachher.kStrasse, vorher.kStrasse);
    QCOMPARE(nachher.kPlz, vorher.kPlz);
    QCOMPARE(nachher.kOrt, vorher.kOrt);
    QCOMPARE(nachher.kEmail, vorher.kEmail);
    QCOMPARE(nachher.kUstId, vorher.kUstId);
    QCOMPARE(nachher.kLand, vorher.kLand);
    QCOMPARE(nachher.kReferenz, vorher.kReferenz);
    QCOMPARE(nachher.gsReferenz, vorher.gsReferenz);
    QCOMPARE(nachher.wiederkehrend, vorher.wiederkehrend);
    QCOMPARE(nachher.intervall, vorher.intervall);
    QCOMPARE(nachher.anzahlungen, vorher.anzahlungen);
    QCOMPARE(nachher.positionen().size(), vorher.positionen().size());
    for (qsizetype i = 0; i < vorher.positionen().size(); ++i) {
        const PositionsEingabe& a = *vorher.positionen()[i];
        const PositionsEingabe& b = *nachher.positionen()[i];
        QCOMPARE(b.bezeichnung, a.bezeichnung);
        QCOMPARE(b.menge, a.menge);
        QCOMPARE(b.einheit, a.einheit);
        QCOMPARE(b.preis, a.preis);
        QCOMPARE(b.satzBp, a.satzBp);
    }
    // The loaded form writes the same map again.
    QCOMPARE(erstellen_ui::formularDaten(nachher), daten);

    // What the map does not hold stays as the form had it.
    QCOMPARE(nachher.vName, QStringLiteral("Malerei Özdemir"));
    QVERIFY(nachher.kleinunternehmer);
    QVERIFY(nachher.zweisprachig);
    QCOMPARE(nachher.entwurfId, QStringLiteral("E-0042"));
}

void TestEntwurfZustand::schluesselInFesterFolge() {
    // Dates only when set, null kept for the discount and the customer.
    EditorZustand z;
    z.leistungVon = QDate(2026, 1, 1);
    const Json d = erstellen_ui::formularDaten(z);
    const QStringList erwartet = {"art",
                                  "steuerfall",
                                  "sprache",
                                  "waehrung",
                                  "zahlungszielTage",
                                  "leistungsart",
                                  "leistungVon",
                                  "skontoTage",
                                  "skontoProzentBp",
                                  "kdNummer",
                                  "kName",
                                  "kStrasse",
                                  "kPlz",
                                  "kOrt",
                                  "kEmail",
                                  "kUstId",
                                  "kLand",
                                  "kReferenz",
                                  "gsReferenz",
                                  "wiederkehrend",
                                  "intervall",
                                  "anzahlungen",
                                  "positionen"};
    QCOMPARE(schluessel(d), erwartet);
    QVERIFY(d["skontoProzentBp"].is_null());
    QVERIFY(d["kdNummer"].is_null());
    QCOMPARE(QString::fromStdString(d["leistungVon"].get<std::string>()),
             QStringLiteral("2026-01-01"));
    QCOMPARE(schluessel(d["positionen"][0]),
             QStringList({"bezeichnung", "menge", "einheit", "preis", "satzBp"}));
}

void TestEntwurfZustand::ladenNimmtVorgaben_data() {
    QTest::addColumn<QByteArray>("daten");
    // What the loaded form writes back beyond the defaults.
    QTest::addColumn<QByteArray>("abweichend");

    QTest::newRow("leerer Entwurf") << QByteArray("{}") << QByteArray("{}");
    QTest::newRow("kein Objekt") << QByteArray(R"(["standard"])") << QByteArray("{}");
    QTest::newRow("unbekannte Namen")
        << QByteArray(R"({"art":"rechnungX","steuerfall":"mars","leistungsart":"gestern",
                          "intervall":"woechentlich"})")
        << QByteArray("{}");
    QTest::newRow("unlesbare Daten")
        << QByteArray(R"({"leistungsart":"zeitraum","leistungAm":"2026-13-40",
                          "leistungVon":20260301,"leistungBis":"morgen"})")
        << QByteArray(R"({"leistungsart":"zeitraum"})");
    QTest::newRow("Zeitraum ohne Anfang")
        << QByteArray(R"({"leistungsart":"zeitraum","leistungBis":"2026-02-28"})")
        << QByteArray(R"({"leistungsart":"zeitraum","leistungBis":"2026-02-28"})");
    QTest::newRow("Datum mit Uhrzeit")
        << QByteArray(R"({"leistungsart":"tag","leistungAm":"2026-03-01T10:15:00"})")
        << QByteArray(R"({"leistungsart":"tag","leistungAm":"2026-03-01"})");
    QTest::newRow("falsche Arten")
        << QByteArray(R"({"art":7,"sprache":null,"zahlungszielTage":"30","skontoTage":7.5,
                          "skontoProzentBp":"200","kdNummer":12,"kName":42,"kLand":false,
                          "wiederkehrend":"ja","anzahlungen":"RE-2026-0001",
                          "positionen":{"bezeichnung":"x"}})")
        << QByteArray("{}");
    QTest::newRow("Zahl über int hinaus")
        << QByteArray(R"({"zahlungszielTage":99999999999,"skontoTage":-99999999999})")
        << QByteArray("{}");
    QTest::newRow("Skonto gesetzt") << QByteArray(R"({"skontoProzentBp":300,"skontoTage":14})")
                                    << QByteArray(R"({"skontoProzentBp":300,"skontoTage":14})");
    QTest::newRow("Anzahlungen nur Texte, je einmal")
        << QByteArray(R"({"anzahlungen":["RE-2026-0004",7,"RE-2026-0001","RE-2026-0004"]})")
        << QByteArray(R"({"anzahlungen":["RE-2026-0004","RE-2026-0001"]})");
    QTest::newRow("leere Positionsliste") << QByteArray(R"({"positionen":[]})") << QByteArray("{}");
    QTest::newRow("Zeilen mit Lücken") << QByteArray(R"({"positionen":[{"bezeichnung":"Beratung"},5,
                          {"menge":2,"einheit":"HUR","satzBp":"7","preis":"9,50"}]})")
                                       << QByteArray(R"({"positionen":[
              {"bezeichnung":"Beratung","menge":"1","einheit":"C62","preis":"","satzBp":1900},
              {"bezeichnung":"","menge":"1","einheit":"HUR","preis":"9,50","satzBp":1900}]})");
}

void TestEntwurfZustand::ladenNimmtVorgaben() {
    QFETCH(QByteArray, daten);
    QFETCH(QByteArray, abweichend);
    // The form starts far from every default, so each default must be set.
    EditorZustand z = allesAusgefuellt();
    setzeNichtGespeichertes(z);
    z.kunde.reset();

    erstellen_ui::ladeFormularDaten(z, Json::parse(daten.toStdString()), std::nullopt);

    Json erwartet = vorgaben();
    erwartet.update(Json::parse(abweichend.toStdString()));
    // Compared by content; the order of the keys has its own test.
    const nlohmann::json geladen(erstellen_ui::formularDaten(z));
    QCOMPARE(QString::fromStdString(geladen.dump()),
             QString::fromStdString(nlohmann::json(erwartet).dump()));
    QVERIFY(!z.kunde);
    QCOMPARE(z.vName, QStringLiteral("Malerei Özdemir"));
    QVERIFY(z.kleinunternehmer);
    QVERIFY(z.zweisprachig);
    QCOMPARE(z.entwurfId, QStringLiteral("E-0042"));
}

// ---- Drafts -----------------------------------------------------------------------------

void TestEntwurfZustand::titelUndNichtsZuSpeichern_data() {
    QTest::addColumn<QString>("kName");
    QTest::addColumn<bool>("mitKunde");
    QTest::addColumn<QString>("bezeichnung");
    QTest::addColumn<Rechnungsart>("art");
    QTest::addColumn<QString>("titel");  // empty: nothing to save

    QTest::newRow("leer") << "" << false << "" << Rechnungsart::standard << "";
    QTest::newRow("nur Leerzeichen") << "  " << false << " \n" << Rechnungsart::standard << "";
    QTest::newRow("nur eine Position")
        << "" << false << "Beratung" << Rechnungsart::standard << "Rechnung · ohne Kunde";
    QTest::newRow("getippter Kunde") << "  Beispiel AG " << false << "" << Rechnungsart::schluss
                                     << "Schlussrechnung · Beispiel AG";
    QTest::newRow("gewählter Kunde vor getipptem")
        << "Beispiel AG" << true << "" << Rechnungsart::angebot << "Angebot · Stammkunde GmbH";
}

void TestEntwurfZustand::titelUndNichtsZuSpeichern() {
    QFETCH(QString, kName);
    QFETCH(bool, mitKunde);
    QFETCH(QString, bezeichnung);
    QFETCH(Rechnungsart, art);
    QFETCH(QString, titel);
    EditorZustand z;
    z.kName = kName;
    if (mitKunde) z.kunde = beispielKunde();
    z.positionen().first()->bezeichnung = bezeichnung;
    z.art = art;
    QCOMPARE(erstellen_ui::entwurfTitel(z).value_or(QString()), titel);
    if (titel.isEmpty()) {
        QCOMPARE(erstellen_ui::speichereEntwurf(z),
                 erstellen_ui::entwurfhinweis::nichtsZuSpeichern);
        QVERIFY(!z.entwurfId);
        QVERIFY(erstellen_ui::appEntwuerfe().geoeffnet->entwuerfe().isEmpty());
    }
}

void TestEntwurfZustand::speichernLadenLoeschen() {
    EditorZustand z;
    z.kName = QStringLiteral("Beispiel AG");
    QCOMPARE(erstellen_ui::speichereEntwurf(z),
             QStringLiteral("Entwurf E-0001 gespeichert — ohne Nummer, jederzeit änderbar. "
                            "Scharf wird erst „Rechnung ausstellen\"."));
    QCOMPARE(z.entwurfId, QStringLiteral("E-0001"));

    // Saving again replaces it, with the new day and content.
    welt_->uhr->stelle(QDateTime(QDate(2026, 3, 16), QTime(9, 0)));
    z.kName = QStringLiteral("Beispiel GmbH");
    erstellen_ui::speichereEntwurf(z);
    entwuerfe::Entwurfsspeicher& speicher = *erstellen_ui::appEntwuerfe().geoeffnet;
    QCOMPARE(speicher.entwuerfe().size(), 1);
    const entwuerfe::Entwurf e = speicher.entwuerfe().first();
    QCOMPARE(e.id, QStringLiteral("E-0001"));
    QCOMPARE(e.titel, QStringLiteral("Rechnung · Beispiel GmbH"));
    QCOMPARE(e.gespeichert, QStringLiteral("16.03.2026"));
    QCOMPARE(e.daten, erstellen_ui::formularDaten(z));

    // Loading fills a fresh form and notes the id.
    EditorZustand neu;
    QCOMPARE(erstellen_ui::ladeEntwurf(neu, e), std::nullopt);
    QCOMPARE(neu.kName, QStringLiteral("Beispiel GmbH"));
    QCOMPARE(neu.entwurfId, QStringLiteral("E-0001"));

    // Deleting another draft keeps the id; deleting the loaded one forgets it.
    QCOMPARE(erstellen_ui::loescheEntwurf(neu, QStringLiteral("E-0009")), std::nullopt);
    QCOMPARE(neu.entwurfId, QStringLiteral("E-0001"));
    QCOMPARE(erstellen_ui::loescheEntwurf(neu, QStringLiteral("E-0001")), std::nullopt);
    QVERIFY(!neu.entwurfId);
    QCOMPARE(neu.kName, QStringLiteral("Beispiel GmbH"));
    QVERIFY(speicher.entwuerfe().isEmpty());
    erstellen_ui::speichereEntwurf(neu);
    QCOMPARE(neu.entwurfId, QStringLiteral("E-0002"));
}

void TestEntwurfZustand::entwurfMitVerschwundenemKunden() {
    kunden::Kundenstamm& stamm = *erstellen_ui::appKundenstamm().geoeffnet;
    const kunden::Kunde k = stamm.anlegen({.name = QStringLiteral("Stammkunde GmbH")}).kunde;

    entwuerfe::Entwurf e;
    e.id = QStringLiteral("E-0005");
    e.daten = Json::parse(R"({"kdNummer":"KD-0099","kName":"Alt AG","kOrt":"Bonn"})");
    EditorZustand z;
    QCOMPARE(erstellen_ui::ladeEntwurf(z, e),
             QStringLiteral("Kunde KD-0099 ist nicht mehr im Stamm — bitte neu wählen."));
    QVERIFY(!z.kunde);
    QCOMPARE(z.kName, QStringLiteral("Alt AG"));
    QCOMPARE(z.kOrt, QStringLiteral("Bonn"));
    QCOMPARE(z.entwurfId, QStringLiteral("E-0005"));

    // A customer still in the store is chosen again.
    e.daten["kdNummer"] = speicher::j(k.kundennummer);
    QCOMPARE(erstellen_ui::ladeEntwurf(z, e), std::nullopt);
    QCOMPARE(z.kunde, k);
}

void TestEntwurfZustand::schreibfehlerWerdenGemeldet() {
    // A folder where the store writes its file first makes every write fail.
    const auto sperre = [this](const QString& ordner, const QString& datei) {
        QVERIFY(QDir().mkpath(welt_->datenordner() + QLatin1Char('/') + ordner + QLatin1Char('/') +
                              datei + QStringLiteral(".tmp")));
    };
    sperre(QStringLiteral("entwuerfe"), QStringLiteral("entwuerfe.json"));
    EditorZustand z;
    z.kName = QStringLiteral("Beispiel AG");
    const QString meldung = erstellen_ui::speichereEntwurf(z);
    QVERIFY2(meldung.startsWith(QStringLiteral("Entwurf E-0001 nicht dauerhaft gespeichert: ")),
             qPrintable(meldung));
    // Kept in memory under its id, so saving again still replaces it.
    QCOMPARE(z.entwurfId, QStringLiteral("E-0001"));
    erstellen_ui::speichereEntwurf(z);
    QCOMPARE(erstellen_ui::appEntwuerfe().geoeffnet->entwuerfe().size(), 1);
    const std::optional<QString> geloescht = erstellen_ui::loescheEntwurf(z, *z.entwurfId);
    QVERIFY(geloescht &&
            geloescht->startsWith(QStringLiteral("Entwurf E-0001 nicht dauerhaft gelöscht: ")));

    sperre(QStringLiteral("angebote"), QStringLiteral("angebote.json"));
    z.vName = QStringLiteral("Malerei Özdemir");
    z.vStrasse = QStringLiteral("Hauptstraße 5");
    z.vPlz = QStringLiteral("10115");
    z.vOrt = QStringLiteral("Berlin");
    z.vUstId = QStringLiteral("DE123456789");
    z.positionen().first()->bezeichnung = QStringLiteral("Beratung");
    z.positionen().first()->preis = QStringLiteral("100");
    const std::optional<modell::Rechnung> angebot = erstellen_ui::angebotsEntwurf(z);
    QVERIFY(angebot);
    const QString angebotsmeldung = erstellen_ui::legeAngebotAn(*angebot);
    QVERIFY2(angebotsmeldung.startsWith(
                 QStringLiteral("Angebot AN-2026-0001 nicht dauerhaft gespeichert: ")),
             qPrintable(angebotsmeldung));
}

// ---- Recurring invoices -------------------------------------------------------------------

void TestEntwurfZustand::faelligeUndPeriode() {
    QVERIFY(erstellen_ui::faelligeDauerrechnungen().isEmpty());
    dauerrechnung::Dauerrechnung d;
    d.start = QDate(2026, 1, 31);
    d.intervall = dauerrechnung::Intervall::monatlich;
    d.laufIndex = 1;
    QCOMPARE(erstellen_ui::periodeText(d), QStringLiteral("Periode ab 28.2.2026"));
    d.laufIndex = 2;
    QCOMPARE(erstellen_ui::periodeText(d), QStringLiteral("Periode ab 31.3.2026"));
    QCOMPARE(erstellen_ui::datumOhneNullen(QDate(2027, 1, 2)), QStringLiteral("2.1.2027"));
    QCOMPARE(erstellen_ui::datumOhneNullen(QDate(2026, 12, 31)), QStringLiteral("31.12.2026"));
}

KONTIVO_TEST_MAIN(TestEntwurfZustand)
#include "test_entwurf_zustand.moc"
