#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "domain/bestaende/kunden.h"
#include "testhilfe.h"

using kunden::Kunde;
using kunden::Kundenstamm;

namespace {

void schreibe(const QString& pfad, const QByteArray& inhalt) {
    QFile f(pfad);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(inhalt), inhalt.size());
}

std::shared_ptr<Kundenstamm> oeffne(const QString& ordner) {
    const auto o = Kundenstamm::oeffnen(ordner);
    if (!o.ok()) qWarning() << o.fehler;
    return o.geoeffnet;
}

Kunde importiert(const QString& name) {
    Kunde k;
    k.kundennummer = QStringLiteral("KD-9999");  // the file's own number, never taken over
    k.name = name;
    k.ort = QStringLiteral("Berlin");
    return k;
}

// A file with customers "Müller GmbH" (KD-0001) and "Café Nord" (KD-0002).
const QByteArray kZweiKunden =
    R"({"stand":2,"kunden":[{"kundennummer":"KD-0001","name":"Müller GmbH","strasse":"","plz":"","ort":"","land":"DE"},)"
    R"({"kundennummer":"KD-0002","name":"Café Nord","strasse":"","plz":"","ort":"","land":"DE"}]})";

}  // namespace

class TestKunden : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ohneDateiLeerUndErsterKundeSchreibtExaktesJson() {
        QTemporaryDir dir;
        const QString ordner = dir.filePath(QStringLiteral("daten/stamm"));
        const auto stamm = oeffne(ordner);
        QVERIFY(stamm);
        QVERIFY(QDir(ordner).exists());
        QCOMPARE(stamm->stand(), 0);
        QVERIFY(stamm->kunden().isEmpty());
        QVERIFY(!QFile::exists(ordner + QStringLiteral("/kunden.json")));

        const auto erster = stamm->anlegen({.name = QStringLiteral("Müller & Söhne GmbH"),
                                            .strasse = QStringLiteral("Hauptstr. 1"),
                                            .plz = QStringLiteral("10115"),
                                            .ort = QStringLiteral("Berlin"),
                                            .land = QStringLiteral("DE"),
                                            .ustId = QStringLiteral("DE123456789"),
                                            .email = std::nullopt});
        QVERIFY(erster.ok());
        QCOMPARE(erster.kunde.kundennummer, QStringLiteral("KD-0001"));
        QVERIFY(!erster.kunde.kuerzel);
        const auto zweiter = stamm->anlegen({.name = QStringLiteral(" roh "),
                                             .land = QStringLiteral("at"),
                                             .email = QStringLiteral("a@b.de")});
        QCOMPARE(zweiter.kunde.kundennummer, QStringLiteral("KD-0002"));
        QCOMPARE(zweiter.kunde.name, QStringLiteral(" roh "));

        QCOMPARE(
            testhilfe::lies(ordner + QStringLiteral("/kunden.json")),
            QByteArray(
                R"({"stand":2,"kunden":[)"
                R"({"kundennummer":"KD-0001","name":"Müller & Söhne GmbH","strasse":"Hauptstr. 1","plz":"10115","ort":"Berlin","land":"DE","ustId":"DE123456789"},)"
                R"({"kundennummer":"KD-0002","name":" roh ","strasse":"","plz":"","ort":"","land":"at","email":"a@b.de"}]})"));
        QVERIFY(!QFile::exists(ordner + QStringLiteral("/kunden.json.tmp")));

        const auto wieder = oeffne(ordner);
        QVERIFY(wieder);
        QCOMPARE(wieder->kunden(), stamm->kunden());
        QCOMPARE(wieder->stand(), 2);
    }

    void zaehlerBeimOeffnen_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("stand");
        QTest::addColumn<QString>("naechste");
        QByteArray sieben = R"({"stand":3,"kunden":[)";
        for (int i = 1; i <= 7; ++i) {
            if (i > 1) sieben += ',';
            sieben += QStringLiteral(R"({"kundennummer":"KD-000%1","name":"K%1"})").arg(i).toUtf8();
        }
        sieben += "]}";
        QTest::newRow("höchste Nummer hebt den Stand") << sieben << qint64(7) << "KD-0008";
        QTest::newRow("andere Formen zählen nicht")
            << QByteArray(
                   R"({"stand":2,"kunden":[{"kundennummer":"KD-12","name":"a"},)"
                   R"({"kundennummer":"kd-0005","name":"b"},{"kundennummer":"KD-10000","name":"c"},)"
                   R"({"kundennummer":"KD-00005","name":"d"},{"kundennummer":"KD-٠٠٠٩","name":"e"}]})")
            << qint64(2) << "KD-0003";
        QTest::newRow("Stand höher als jede Nummer")
            << QByteArray(R"({"stand":50,"kunden":[{"kundennummer":"KD-0003","name":"a"}]})")
            << qint64(50) << "KD-0051";
        QTest::newRow("ohne stand und kunden") << QByteArray("{}") << qint64(0) << "KD-0001";
        QTest::newRow("null zählt als fehlend")
            << QByteArray(R"({"stand":null,"kunden":null})") << qint64(0) << "KD-0001";
        QTest::newRow("über vier Stellen wird nicht gekürzt")
            << QByteArray(R"({"stand":9999,"kunden":[]})") << qint64(9999) << "KD-10000";
    }

    void zaehlerBeimOeffnen() {
        QFETCH(QByteArray, json);
        QFETCH(qint64, stand);
        QFETCH(QString, naechste);
        QTemporaryDir dir;
        schreibe(dir.filePath(QStringLiteral("kunden.json")), json);
        const auto stamm = oeffne(dir.path());
        QVERIFY(stamm);
        QCOMPARE(stamm->stand(), stand);
        QCOMPARE(stamm->anlegen({.name = QStringLiteral("Neu")}).kunde.kundennummer, naechste);
    }

    void fehlendeAdressfelderWerdenErgaenztZurueckgeschrieben() {
        QTemporaryDir dir;
        const QString datei = dir.filePath(QStringLiteral("kunden.json"));
        schreibe(
            datei,
            R"({"stand":1,"kunden":[{"kundennummer":"KD-0001","name":"Anna","ustId":null,"email":"anna@example.org","plz":null}]})");
        const auto stamm = oeffne(dir.path());
        QVERIFY(stamm);
        const Kunde& k = stamm->kunden().first();
        QCOMPARE(k.strasse, QString());
        QCOMPARE(k.plz, QString());
        QCOMPARE(k.ort, QString());
        QCOMPARE(k.land, QStringLiteral("DE"));
        QVERIFY(!k.ustId);
        QCOMPARE(k.email, QStringLiteral("anna@example.org"));
        QVERIFY(!stamm->setzeKuerzel(QStringLiteral("KD-0001"), QStringLiteral("an")));
        QCOMPARE(
            testhilfe::lies(datei),
            QByteArray(
                R"({"stand":1,"kunden":[{"kundennummer":"KD-0001","name":"Anna","strasse":"","plz":"","ort":"","land":"DE","email":"anna@example.org","kuerzel":"AN"}]})"));
    }

    void fehlerhafteDateiLaesstOeffnenScheitern_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("kein JSON") << QByteArray(R"({"stand":1,"kunden":[)");
        QTest::newRow("leere Datei") << QByteArray();
        QTest::newRow("Liste statt Objekt") << QByteArray("[]");
        QTest::newRow("kunden kein Array") << QByteArray(R"({"kunden":{}})");
        QTest::newRow("Eintrag kein Objekt") << QByteArray(R"({"kunden":["KD-0001"]})");
        QTest::newRow("ohne Name") << QByteArray(R"({"kunden":[{"kundennummer":"KD-0001"}]})");
        QTest::newRow("Name null")
            << QByteArray(R"({"kunden":[{"kundennummer":"KD-0001","name":null}]})");
        QTest::newRow("Nummer als Zahl")
            << QByteArray(R"({"kunden":[{"kundennummer":1,"name":"a"}]})");
        QTest::newRow("plz als Zahl")
            << QByteArray(R"({"kunden":[{"kundennummer":"KD-0001","name":"a","plz":10115}]})");
        QTest::newRow("kuerzel als Wahrheitswert")
            << QByteArray(R"({"kunden":[{"kundennummer":"KD-0001","name":"a","kuerzel":true}]})");
        QTest::newRow("stand als Text") << QByteArray(R"({"stand":"3","kunden":[]})");
        QTest::newRow("stand gebrochen") << QByteArray(R"({"stand":1.5,"kunden":[]})");
        // A negative counter would give "KD-0000" and "KD-00-4"; one at the integer
        // limit would overflow on the next customer.
        QTest::newRow("stand negativ") << QByteArray(R"({"stand":-5,"kunden":[]})");
        QTest::newRow("stand an der Grenze")
            << QByteArray(R"({"stand":9223372036854775807,"kunden":[]})");
    }

    void fehlerhafteDateiLaesstOeffnenScheitern() {
        QFETCH(QByteArray, json);
        QTemporaryDir dir;
        const QString datei = dir.filePath(QStringLiteral("kunden.json"));
        schreibe(datei, json);
        const auto o = Kundenstamm::oeffnen(dir.path());
        QVERIFY(!o.ok());
        QCOMPARE(o.art, speicher::Oeffnungsfehler::inhaltFehlerhaft);
        QCOMPARE(testhilfe::lies(datei), json);
    }

    // A file where the store's folder should be: the folder cannot be made.
    void ordnerNichtAnlegbarLaesstOeffnenScheitern() {
        QTemporaryDir dir;
        schreibe(dir.filePath(QStringLiteral("belegt")), "x");
        const auto o = Kundenstamm::oeffnen(dir.filePath(QStringLiteral("belegt/stamm")));
        QVERIFY(!o.ok());
        QCOMPARE(o.art, speicher::Oeffnungsfehler::ordnerNichtAnlegbar);
    }

    void unlesbareDateiLaesstOeffnenScheitern() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("kunden.json")));
        const auto o = Kundenstamm::oeffnen(dir.path());
        QVERIFY(!o.ok());
        QCOMPARE(o.art, speicher::Oeffnungsfehler::dateiUnlesbar);
    }

    void liegengebliebeneTmpDateiStoertNicht() {
        QTemporaryDir dir;
        schreibe(dir.filePath(QStringLiteral("kunden.json")), kZweiKunden);
        schreibe(dir.filePath(QStringLiteral("kunden.json.tmp")), "{\"halb");
        const auto stamm = oeffne(dir.path());
        QVERIFY(stamm);
        QCOMPARE(stamm->kunden().size(), 2);
        QVERIFY(stamm->anlegen({.name = QStringLiteral("Dritter")}).ok());
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("kunden.json.tmp"))));
        QCOMPARE(oeffne(dir.path())->kunden().size(), 3);
    }

    void duplikatVerdacht_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("treffer");  // empty: none
        QTest::newRow("Bindestrich und Kleinschrift") << "müller-gmbh"
                                                      << "KD-0001";
        QTest::newRow("Großschrift mit Umlaut") << "MÜLLER  GMBH"
                                                << "KD-0001";
        QTest::newRow("ue ist kein ü") << "Mueller GmbH"
                                       << "";
        QTest::newRow("Akzent fällt weg") << "CAF NORD"
                                          << "KD-0002";
        QTest::newRow("e ist nicht é") << "Cafe Nord"
                                       << "";
        QTest::newRow("leer") << ""
                              << "";
        QTest::newRow("nur Leerzeichen") << "   "
                                         << "";
        QTest::newRow("nur Zeichen") << "---"
                                     << "";
    }

    void duplikatVerdacht() {
        QFETCH(QString, name);
        QFETCH(QString, treffer);
        QTemporaryDir dir;
        schreibe(dir.filePath(QStringLiteral("kunden.json")), kZweiKunden);
        const auto stamm = oeffne(dir.path());
        QVERIFY(stamm);
        // Names that normalise to nothing must never be reported as duplicates.
        stamm->anlegen({.name = QStringLiteral("---")});
        stamm->anlegen({.name = QStringLiteral("   ")});
        const auto k = stamm->duplikatVerdacht(name);
        QCOMPARE(k ? k->kundennummer : QString(), treffer);
    }

    void kuerzelSetzen_data() {
        QTest::addColumn<QString>("eingabe");
        QTest::addColumn<QString>("kuerzel");  // empty: cleared
        QTest::newRow("bereinigt und groß") << "t-r 1"
                                            << "TR1";
        QTest::newRow("ohne Länge begrenzt") << "abcdefghij"
                                             << "ABCDEFGHIJ";
        QTest::newRow("Umlaut fällt weg") << "Mü1"
                                          << "M1";
        QTest::newRow("nur Zeichen löscht") << "--"
                                            << "";
        QTest::newRow("leer löscht") << ""
                                     << "";
    }

    void kuerzelSetzen() {
        QFETCH(QString, eingabe);
        QFETCH(QString, kuerzel);
        QTemporaryDir dir;
        const auto stamm = oeffne(dir.path());
        stamm->anlegen({.name = QStringLiteral("Erster")});
        stamm->anlegen({.name = QStringLiteral("Zweiter")});
        QVERIFY(!stamm->setzeKuerzel(QStringLiteral("KD-0002"), QStringLiteral("ALT")));
        QVERIFY(!stamm->setzeKuerzel(QStringLiteral("KD-0002"), eingabe));

        const auto wieder = oeffne(dir.path());
        QCOMPARE(wieder->kunden().at(1).name, QStringLiteral("Zweiter"));
        QCOMPARE(wieder->kunden().at(1).kuerzel.value_or(QString()), kuerzel);
        QVERIFY(!wieder->kunden().at(0).kuerzel);
        const QByteArray datei = testhilfe::lies(dir.filePath(QStringLiteral("kunden.json")));
        QCOMPARE(datei.contains("\"kuerzel\""), !kuerzel.isEmpty());
    }

    void kuerzelFuerUnbekannteNummerSchreibtNichts() {
        QTemporaryDir dir;
        const auto stamm = oeffne(dir.path());
        QVERIFY(!stamm->setzeKuerzel(QStringLiteral("KD-0001"), QStringLiteral("X")));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("kunden.json"))));

        schreibe(dir.filePath(QStringLiteral("kunden.json")), kZweiKunden + "\n");
        const auto mitDatei = oeffne(dir.path());
        QVERIFY(!mitDatei->setzeKuerzel(QStringLiteral("kd-0001"), QStringLiteral("X")));
        QCOMPARE(testhilfe::lies(dir.filePath(QStringLiteral("kunden.json"))), kZweiKunden + "\n");
        QVERIFY(!mitDatei->kunden().first().kuerzel);
    }

    void ergaenzenAendertNurDieGegebenenFelder() {
        // What issuing stores into a customer that lacked it; the rest stays.
        QTemporaryDir dir;
        schreibe(dir.filePath(QStringLiteral("kunden.json")), kZweiKunden);
        const auto stamm = oeffne(dir.path());
        QVERIFY(!stamm->setzeKuerzel(QStringLiteral("KD-0002"), QStringLiteral("NORD")));
        const Kunde vorher = stamm->kunden().at(1);
        const qint64 aenderungen = stamm->aenderungen();
        QVERIFY(!stamm->ergaenze(
            QStringLiteral("KD-0002"),
            {.ort = QStringLiteral("Kiel"), .email = QStringLiteral("post@cafe-nord.de")}));
        QVERIFY(stamm->aenderungen() > aenderungen);
        Kunde erwartet = vorher;
        erwartet.ort = QStringLiteral("Kiel");
        erwartet.email = QStringLiteral("post@cafe-nord.de");
        const auto wieder = oeffne(dir.path());
        QVERIFY(wieder->kunden().at(1) == erwartet);
        QVERIFY(wieder->kunden().at(0) == stamm->kunden().at(0));
        QCOMPARE(wieder->stand(), qint64(2));

        // An unknown number changes and writes nothing.
        const QByteArray datei = testhilfe::lies(dir.filePath(QStringLiteral("kunden.json")));
        QVERIFY(!stamm->ergaenze(QStringLiteral("KD-0009"), {.plz = QStringLiteral("1")}));
        QCOMPARE(testhilfe::lies(dir.filePath(QStringLiteral("kunden.json"))), datei);
    }

    void ergaenzenOhneSpeichernBleibtUngeschehen() {
        // Issuing reports a completion it could not save as not done; the list in
        // memory must then say what the file says, also for the next save.
        QTemporaryDir dir;
        schreibe(dir.filePath(QStringLiteral("kunden.json")), kZweiKunden);
        const auto stamm = oeffne(dir.path());
        const Kunde vorher = stamm->kunden().at(1);
        const qint64 aenderungen = stamm->aenderungen();
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("kunden.json.tmp")));
        QVERIFY(stamm
                    ->ergaenze(QStringLiteral("KD-0002"),
                               {.ort = QStringLiteral("Kiel"), .email = QString()})
                    .has_value());
        QVERIFY(stamm->kunden().at(1) == vorher);
        QCOMPARE(stamm->aenderungen(), aenderungen);

        QVERIFY(QDir(dir.path()).rmdir(QStringLiteral("kunden.json.tmp")));
        QVERIFY(!stamm->setzeKuerzel(QStringLiteral("KD-0001"), QStringLiteral("A")));
        const auto wieder = oeffne(dir.path());
        QCOMPARE(wieder->kunden().at(1).ort, vorher.ort);
        QCOMPARE(wieder->kunden().at(1).email, vorher.email);
    }

    void uebernehmenPrueftAuchGeradeUebernommene() {
        QTemporaryDir dir;
        schreibe(dir.filePath(QStringLiteral("kunden.json")), kZweiKunden);
        const auto stamm = oeffne(dir.path());
        Kunde mitKuerzel = importiert(QStringLiteral("Schmidt"));
        mitKuerzel.kuerzel = QStringLiteral("SCH");
        mitKuerzel.ustId = QStringLiteral("DE999999999");
        const auto u = stamm->uebernehmen({importiert(QStringLiteral("Neu AG")),
                                           importiert(QStringLiteral("müller gmbh")),
                                           importiert(QStringLiteral("Neu-AG")), mitKuerzel});
        QVERIFY(!u.fehler);
        QCOMPARE(u.uebernommen.size(), 2);
        QCOMPARE(u.uebernommen.at(0).kundennummer, QStringLiteral("KD-0003"));
        QCOMPARE(u.uebernommen.at(0).name, QStringLiteral("Neu AG"));
        QCOMPARE(u.uebernommen.at(0).ort, QStringLiteral("Berlin"));
        QCOMPARE(u.uebernommen.at(1).kundennummer, QStringLiteral("KD-0004"));
        QCOMPARE(u.uebernommen.at(1).kuerzel, QStringLiteral("SCH"));
        QCOMPARE(u.uebernommen.at(1).ustId, QStringLiteral("DE999999999"));
        QCOMPARE(u.uebersprungen,
                 QStringList({QStringLiteral("müller gmbh — steht schon als KD-0001 im Stamm"),
                              QStringLiteral("Neu-AG — steht schon als KD-0003 im Stamm")}));
        QCOMPARE(u.meldung(),
                 QStringLiteral("2 Kunden übernommen (KD-0003 bis KD-0004), 2 übersprungen."));

        const auto wieder = oeffne(dir.path());
        QCOMPARE(wieder->kunden().size(), 4);
        QCOMPARE(wieder->kunden().mid(2), u.uebernommen);
        QCOMPARE(wieder->stand(), 4);
    }

    void uebernehmenOhneNeueSchreibtNichts() {
        QTemporaryDir dir;
        schreibe(dir.filePath(QStringLiteral("kunden.json")), kZweiKunden + " ");
        const auto stamm = oeffne(dir.path());
        const auto u = stamm->uebernehmen(
            {importiert(QStringLiteral("MÜLLER GMBH")), importiert(QStringLiteral("Café-Nord"))});
        QVERIFY(u.uebernommen.isEmpty());
        QCOMPARE(u.meldung(), QStringLiteral("0 Kunden übernommen, 2 übersprungen."));
        QCOMPARE(testhilfe::lies(dir.filePath(QStringLiteral("kunden.json"))), kZweiKunden + " ");
        QCOMPARE(stamm->stand(), 2);
    }

    void meldung_data() {
        QTest::addColumn<int>("neu");
        QTest::addColumn<int>("uebersprungen");
        QTest::addColumn<QString>("text");
        QTest::newRow("einer") << 1 << 0 << "1 Kunde übernommen (KD-0007).";
        QTest::newRow("einer und einer übersprungen")
            << 1 << 1 << "1 Kunde übernommen (KD-0007), 1 übersprungen.";
        QTest::newRow("Spanne") << 3 << 2
                                << "3 Kunden übernommen (KD-0007 bis KD-0009), 2 übersprungen.";
        QTest::newRow("keiner") << 0 << 2 << "0 Kunden übernommen, 2 übersprungen.";
        QTest::newRow("gar nichts") << 0 << 0 << "0 Kunden übernommen.";
    }

    void meldung() {
        QFETCH(int, neu);
        QFETCH(int, uebersprungen);
        QFETCH(QString, text);
        kunden::Uebernahme u;
        for (int i = 0; i < neu; ++i) {
            Kunde k;
            k.kundennummer = QStringLiteral("KD-%1").arg(7 + i, 4, 10, QLatin1Char('0'));
            u.uebernommen.append(k);
        }
        for (int i = 0; i < uebersprungen; ++i) u.uebersprungen.append(QStringLiteral("x"));
        QCOMPARE(u.meldung(), text);
    }

    void schreibfehlerBehaeltAenderungImSpeicher() {
        QTemporaryDir dir;
        const auto stamm = oeffne(dir.path());
        // A folder where the temporary file belongs makes every save fail.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("kunden.json.tmp")));
        const auto a = stamm->anlegen({.name = QStringLiteral("Erster")});
        QVERIFY(!a.ok());
        QVERIFY(a.fehler->startsWith(
            QStringLiteral("Der Kundenstamm konnte nicht gespeichert werden: ")));
        QCOMPARE(a.kunde.kundennummer, QStringLiteral("KD-0001"));
        QCOMPARE(stamm->kunden().size(), 1);
        QVERIFY(stamm->setzeKuerzel(QStringLiteral("KD-0001"), QStringLiteral("E")).has_value());
        QVERIFY(stamm->uebernehmen({importiert(QStringLiteral("Zweiter"))}).fehler.has_value());
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("kunden.json"))));

        QVERIFY(QDir(dir.path()).rmdir(QStringLiteral("kunden.json.tmp")));
        QCOMPARE(stamm->anlegen({.name = QStringLiteral("Dritter")}).kunde.kundennummer,
                 QStringLiteral("KD-0003"));
        const auto wieder = oeffne(dir.path());
        QCOMPARE(wieder->kunden().size(), 3);
        QCOMPARE(wieder->kunden().first().kuerzel, QStringLiteral("E"));
        QCOMPARE(wieder->kunden().at(1).kundennummer, QStringLiteral("KD-0002"));
    }

    // A country stored as a name before the editor offered a list reaches the
    // invoice as its code where the name can mean one country only; anything
    // else stays, so that issuing asks for it. The stored text is left alone.
    void landAusAlterSchreibweise_data() {
        QTest::addColumn<QString>("gespeichert");
        QTest::addColumn<QString>("aufDerRechnung");
        QTest::newRow("Code") << "AT"
                              << "AT";
        QTest::newRow("klein") << "de"
                               << "DE";
        QTest::newRow("deutscher Name") << "Österreich"
                                        << "AT";
        QTest::newRow("UK") << "UK"
                            << "GB";
        QTest::newRow("unbekannt") << "Atlantis"
                                   << "Atlantis";
    }

    void landAusAlterSchreibweise() {
        QFETCH(QString, gespeichert);
        QFETCH(QString, aufDerRechnung);
        QTemporaryDir dir;
        schreibe(dir.filePath(QStringLiteral("kunden.json")),
                 QStringLiteral(R"({"stand":1,"kunden":[{"kundennummer":"KD-0001","name":"A",)"
                                R"("strasse":"","plz":"","ort":"","land":"%1"}]})")
                     .arg(gespeichert)
                     .toUtf8());
        const auto stamm = oeffne(dir.path());
        QVERIFY(stamm);
        QCOMPARE(stamm->kunden().first().land, gespeichert);
        QCOMPARE(stamm->kunden().first().alsPartei().land, aufDerRechnung);
    }

    void ergaenzenBerichtigtLandUndUstId() {
        QTemporaryDir dir;
        schreibe(dir.filePath(QStringLiteral("kunden.json")), kZweiKunden);
        const auto stamm = oeffne(dir.path());
        QVERIFY(!stamm->ergaenze(
            QStringLiteral("KD-0001"),
            {.land = QStringLiteral("AT"), .ustId = QStringLiteral("ATU12345678")}));
        QVERIFY(!stamm->ergaenze(QStringLiteral("KD-0002"), {.ustId = QString()}));
        const auto wieder = oeffne(dir.path());
        QCOMPARE(wieder->kunden().at(0).land, QStringLiteral("AT"));
        QCOMPARE(wieder->kunden().at(0).ustId, QStringLiteral("ATU12345678"));
        QCOMPARE(wieder->kunden().at(0).name, QStringLiteral("Müller GmbH"));
        QVERIFY(!wieder->kunden().at(1).ustId);
    }

    void alsPartei() {
        Kunde k;
        k.kundennummer = QStringLiteral("KD-0042");
        k.name = QStringLiteral(" Muster AG ");
        k.strasse = QStringLiteral("Weg 2");
        k.plz = QStringLiteral("1010");
        k.ort = QStringLiteral("Wien");
        k.land = QStringLiteral("AT");
        k.ustId = QStringLiteral("ATU12345678");
        k.email = QStringLiteral("rechnung@muster.at");
        k.kuerzel = QStringLiteral("MUS");
        const modell::Partei p = k.alsPartei();
        QCOMPARE(p.name, QStringLiteral(" Muster AG "));
        QCOMPARE(p.strasse, QStringLiteral("Weg 2"));
        QCOMPARE(p.plz, QStringLiteral("1010"));
        QCOMPARE(p.ort, QStringLiteral("Wien"));
        QCOMPARE(p.land, QStringLiteral("AT"));
        QCOMPARE(p.ustId, QStringLiteral("ATU12345678"));
        QCOMPARE(p.email, QStringLiteral("rechnung@muster.at"));
        QCOMPARE(p.kennung, QStringLiteral("KD-0042"));
        QCOMPARE(p.kuerzel, QStringLiteral("MUS"));
        QVERIFY(!p.steuernummer);
        QVERIFY(!p.telefon);
    }
};

KONTIVO_TEST_MAIN(TestKunden)
#include "test_kunden.moc"
