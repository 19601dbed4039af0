// The archive of issued invoices on a real temporary data folder, and the invoice
// blueprint it stores with every record.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "beispiele.h"
#include "dateigrenze.h"
#include "domain/ablage/ablage.h"
#include "domain/erechnung/generator_ubl.h"
#include "plattform/uhr.h"
#include "testhilfe.h"

using ablage::AbgelegteRechnung;
using ablage::Ablage;
using modell::Rechnung;
using speicher::Json;

namespace {

// Two hours of consulting at 100.00 € plus 19 % VAT: 200.00 + 38.00.
Rechnung entwurf(QDate datum = QDate(2025, 3, 14), const QString& typ = QStringLiteral("380"),
                 const QString& kennung = QStringLiteral("KD-0001")) {
    Rechnung r =
        beispiel::entwurf({modell::Position{QStringLiteral("Beratung"), 2000, QStringLiteral("HUR"),
                                            10000, 1900, QStringLiteral("S")}},
                          datum, beispiel::kaeufer(kennung));
    r.typ = typ;
    return r;
}

QString sha(const QByteArray& daten) {
    return QString::fromLatin1(QCryptographicHash::hash(daten, QCryptographicHash::Sha256).toHex());
}

void schreibe(const QString& pfad, const QByteArray& daten) {
    QFile f(pfad);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(pfad));
    f.write(daten);
}

std::shared_ptr<Ablage> oeffne(const QString& ordner) {
    Ablage::Oeffnung o = Ablage::oeffnen(ordner);
    if (!o.ok()) qWarning("%s", qPrintable(o.fehler));
    return o.geoeffnet;
}

template <typename F>
QString festschreibungsfehler(F&& tat) {
    try {
        tat();
    } catch (const modell::FestschreibungsFehler& e) {
        return e.meldung();
    }
    return QStringLiteral("(kein Fehler)");
}

// Sets (or with "entfernen" removes) the value at a JSON pointer such as "/positionen/0/menge".
Json geaendert(Json objekt, const QString& zeiger, const QByteArray& wert) {
    const Json::json_pointer p(zeiger.toStdString());
    if (wert == "entfernen") {
        objekt.at(p.parent_pointer()).erase(p.back());
    } else {
        objekt[p] = Json::parse(wert.toStdString());
    }
    return objekt;
}

// moc reads a raw string literal as plain ones, so each one here holds an even
// number of double quotes; an odd number hides the test functions from it.
const char* const kBauplan1 =
    R"({"verkaeufer":{"name":"Muster GmbH","strasse":"Hauptstraße 1","plz":"10115","ort":"Berlin","land":"DE","ustId":"DE123456789",)"
    R"("email":"rechnung@muster.de","telefon":"+49 30 1234567"},)"
    R"("kaeufer":{"name":"Kunde AG","strasse":"Marktplatz 5","plz":"80331","ort":"München","land":"DE","email":"einkauf@kunde.de","kennung":"KD-0001"},)"
    R"("positionen":[{"bez":"Beratung","menge":2000,"einheit":"HUR","preis":10000,"satz":1900,"kat":"S"}],)"
    R"("datum":"2025-03-14","kleinunternehmer":false,"waehrung":"EUR","leistungsdatum":"2025-03-14",)"
    R"("zahlungszielTage":14,"iban":"DE02120300000000202051"})";

// A line of the archive's file of blueprints: the invoice's number, then its blueprint.
QByteArray planzeile(const QByteArray& nummer, const QByteArray& bauplan) {
    return R"({"nummer":")" + nummer + "\"," + bauplan.mid(1);
}

// Copies the archive folder (index, journal, blueprints and invoices) into an
// empty folder.
void kopiereArchiv(const QString& von, const QString& nach) {
    QVERIFY(QDir(nach).mkpath(QStringLiteral("rechnungen")));
    for (const QString& name : QDir(von).entryList(QDir::Files)) {
        QVERIFY(QFile::copy(QDir(von).filePath(name), QDir(nach).filePath(name)));
    }
    const QDir belege(QDir(von).filePath(QStringLiteral("rechnungen")));
    for (const QString& name : belege.entryList(QDir::Files)) {
        QVERIFY(QFile::copy(belege.filePath(name),
                            QDir(nach).filePath(QStringLiteral("rechnungen/") + name)));
    }
}

// What the archive holds on disk besides the XML files: index, journal and
// blueprints, each file's bytes by name.
QMap<QString, QByteArray> gespeichert(const QString& ordner) {
    QMap<QString, QByteArray> dateien;
    for (const QString& name : QDir(ordner).entryList(QDir::Files | QDir::Hidden))
        dateien.insert(name, testhilfe::lies(QDir(ordner).filePath(name)));
    return dateien;
}

// Index and journal as one text, for looking for what a write left.
QByteArray indexUndJournal(const Ablage& ablage) {
    QByteArray text = testhilfe::lies(ablage.index());
    if (QFile::exists(ablage.journal())) text += testhilfe::lies(ablage.journal());
    return text;
}

// The lines of the journal, each parsed.
QList<Json> journalZeilen(const Ablage& ablage) {
    QList<Json> zeilen;
    if (!QFile::exists(ablage.journal())) return zeilen;
    for (const QByteArray& z : testhilfe::lies(ablage.journal()).split('\n'))
        if (!z.isEmpty()) zeilen.append(Json::parse(z.toStdString()));
    return zeilen;
}

// The archive of today's format written by the program before the storage
// changed, copied into `nach`.
void kopiereErsteForm(const QString& nach) {
    kopiereArchiv(testhilfe::testdatei(QStringLiteral("ablage_erstes_format/ausgang")), nach);
}

}  // namespace

class TestAblage : public QObject {
    Q_OBJECT

    std::shared_ptr<plattform::FesteUhr> uhr_;

    void stelleUhr(QDate tag) { uhr_->stelle(QDateTime(tag, QTime(10, 0))); }

private Q_SLOTS:
    void init();

    void cleanup() { plattform::setzeUhr(nullptr); }

    // ---- The files on disk ------------------------------------------------------

    void dateienExaktNachAusstellenMarkierenUndStornieren();

    void abgerissenesJournalendeZaehltNicht();

    void verdichtenUndWiederholtesJournal();

    // A file of blueprints that lost its end never lends a line to another invoice.
    void fehlenderBauplanWirdNieVertauscht_data();

    void fehlenderBauplanWirdNieVertauscht();

    void bauplanGiltNurFuerSeineRechnung();

    // Removed or cut under the open archive, the journal is never refilled with
    // zero bytes; the records in memory become the index.
    void verschwundenesJournalVerliertNichts_data();

    void verschwundenesJournalVerliertNichts();

    // ---- The first format ----------------------------------------------------------

    void ersteFormWirdVerlustfreiUmgestellt();

    void abgebrocheneUmstellungLaesstAltOderNeu_data();

    void abgebrocheneUmstellungLaesstAltOderNeu();

    // ---- What issuing requires -------------------------------------------------

    void ohnePflichtangabenKeineNummer_data();

    void ohnePflichtangabenKeineNummer();

    void stornoEinerAlterRechnungOhnePflichtangaben();

    void zaehlerstaendeBehaltenDieReihenfolgeIhresErstenGebrauchs();

    // ---- Counters from the file names ------------------------------------------

    void zaehlerAusDateinamen_data();

    void zaehlerAusDateinamen();

    void verlorenerIndexKostetKeineNummer();

    // A kill while issuing leaves no number used without a record.
    void abbruchBeimAusstellenGibtDieNummerZurueck_data();

    void abbruchBeimAusstellenGibtDieNummerZurueck();

    void aeltereVerwaisteNummerWirdAlsLueckeVermerkt();

    void uebriggebliebenesTmpWirdIgnoriertUndErsetzt();

    // ---- Down payments, cancellation and marks ---------------------------------

    void anzahlungenWerdenVerrechnetUndBeimStornoWiederFrei();

    void stornoEinerVerrechnetenAnzahlungLaesstDieVerrechnungStehen();

    void stornoBehaeltLeitwegIdUndKaeuferreferenz();

    void auchEinStornoLaesstSichStornieren();

    void stornoOhneBauplanAendertNichts();

    void markierenOhneSatzSchreibtNichts();

    // ---- Refusals that protect what is archived --------------------------------

    void datumOhneSpeicherformErreichtDenIndexNie();

    void vorhandeneDateiWirdNieUeberschrieben();

    void verknuepfungUnterDerNummerWirdNichtVerfolgt();

    void ungueltigesFormatImIndexVerhindertDasAusstellen_data();

    void ungueltigesFormatImIndexVerhindertDasAusstellen();

    void gespeichertesLangesFormatStelltWeiterAus_data();

    void gespeichertesLangesFormatStelltWeiterAus();

    void schreibfehlerLaesstNichtsZurueck_data();

    void schreibfehlerLaesstNichtsZurueck();

    void vollePlatteLaesstNichtsZurueck_data();

    void vollePlatteLaesstNichtsZurueck();

    void stornoGanzOderGarNicht();

    void markierenOhneSchreibenBleibtUngesetzt();

    // ---- Reading the index strictly --------------------------------------------

    void satzLesen_data();

    void satzLesen();

    // A large index is read in pieces side by side; whatever the form or fault,
    // the result is the one of reading it in one go.
    void grosserIndex_data();
    void grosserIndex();
    void kaputterIndexScheitert_data();

    void kaputterIndexScheitert();

    void kopieAendertNurWasGegebenIst();

    // ---- Adopting a number range -----------------------------------------------

    void nummernkreisUebernehmen();

    void nummernkreisAufLeeremArchivSetztDenStand();

    // ---- The blueprint ---------------------------------------------------------

    void bauplanLaesstUngesetztesWeg();

    void bauplanHinUndZurueck();

    void bauplanLesen_data();

    void bauplanLesen();

    void leererBauplanIstNichtLesbar();

    void wiederaufbauAusDemArchiv_data();

    void wiederaufbauAusDemArchiv();
};

void TestAblage::init() {
    uhr_ = std::make_shared<plattform::FesteUhr>(QDateTime(QDate(2025, 3, 20), QTime(10, 0)));
    plattform::setzeUhr(uhr_);
}

void TestAblage::dateienExaktNachAusstellenMarkierenUndStornieren() {
    QTemporaryDir dir;
    auto ablage = oeffne(dir.path());
    QVERIFY(ablage);
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("rechnungen"))).isDir());
    QVERIFY(!QFile::exists(ablage->index()));

    Rechnung r = entwurf();
    const Ablage::Ausstellung a = ablage->ausstellenUndAblegen(r);
    QVERIFY(a.ok());
    QCOMPARE(r.nummer, QStringLiteral("RE-2025-0001"));
    const QString xmlPfad = dir.filePath(QStringLiteral("rechnungen/RE-2025-0001.xml"));
    QCOMPARE(testhilfe::lies(xmlPfad), a.xml);
    const QString sha1 = sha(a.xml);
    QCOMPARE(r.sha256, sha1);

    // The first write of a new archive is its index, with the light record; the
    // blueprint is the first line of its own file.
    const QByteArray satz1 =
        QByteArray(R"({"nummer":"RE-2025-0001","datum":"2025-03-14","kunde":"Kunde AG",)"
                   R"("netto":20000,"ust":3800,"brutto":23800,"typ":"380",)");
    const QByteArray rest1 = "\"sha256\":\"" + sha1.toLatin1() +
                             R"(","datei":"RE-2025-0001.xml","waehrung":"EUR",)"
                             R"("zahlungszielTage":14,"bauplanStelle":0})";
    const QByteArray kopf =
        R"({"format":2,"nummernformat":{"muster":"RE-%jahr%-%nr%","stellen":4,"ersatzKuerzel":"AR"},)";
    QCOMPARE(testhilfe::lies(ablage->index()),
             kopf + R"("nummernstand":{"2025":1},"rechnungen":[)" + satz1 +
                 R"("kundennummer":"KD-0001",)" + rest1 + "]}");
    const QByteArray zeile1 = planzeile("RE-2025-0001", kBauplan1);
    QCOMPARE(testhilfe::lies(ablage->bauplanDatei()), zeile1 + '\n');
    QVERIFY(!QFile::exists(ablage->journal()));
    QCOMPARE(speicher::kompakt(ablage::bauplanDes(ablage->rechnungen().first())),
             QByteArray(kBauplan1));

    // Every later change is one appended line; the index stays as it was.
    const QByteArray indexVorher = testhilfe::lies(ablage->index());
    QVERIFY(!ablage->markiereBezahlt(QStringLiteral("RE-2025-0001"), QDate(2025, 4, 1)));
    QVERIFY(!ablage->markiereGesendet(QStringLiteral("RE-2025-0001"),
                                      QDateTime(QDate(2025, 3, 15), QTime(9, 30, 5, 250))));
    QCOMPARE(testhilfe::lies(ablage->index()), indexVorher);
    const QByteArray bezahlt =
        satz1 + R"("kundennummer":"KD-0001","bezahltAm":"2025-04-01",)" + rest1;
    const QByteArray gesendet = satz1 +
                                R"("kundennummer":"KD-0001","bezahltAm":"2025-04-01",)"
                                R"("gesendetAm":"2025-03-15T09:30:05.250",)" +
                                rest1;
    QCOMPARE(testhilfe::lies(ablage->journal()),
             R"({"rechnungen":[)" + bezahlt + R"(],"nummernstand":{"2025":1}})" + "\n" +
                 R"({"rechnungen":[)" + gesendet + R"(],"nummernstand":{"2025":1}})" + "\n");

    // A cancellation in the next year: its record and the cancelled one in one line.
    stelleUhr(QDate(2026, 1, 5));
    const Ablage::Ausstellung s = ablage->storniereUndAblege(ablage->rechnungen().first());
    QVERIFY(s.ok());
    const QString sha2 = sha(s.xml);
    QCOMPARE(testhilfe::lies(dir.filePath(QStringLiteral("rechnungen/RE-2026-0001.xml"))), s.xml);
    QByteArray bauplan2 = kBauplan1;
    bauplan2.replace(R"("menge":2000)", R"("menge":-2000)");
    bauplan2.replace(R"("datum":"2025-03-14")", R"("datum":"2026-01-05")");
    QCOMPARE(testhilfe::lies(ablage->bauplanDatei()),
             zeile1 + '\n' + planzeile("RE-2026-0001", bauplan2) + '\n');
    const QByteArray satz2 =
        QByteArray(
            R"({"nummer":"RE-2026-0001","datum":"2026-01-05","kunde":"Kunde AG",)"
            R"("netto":-20000,"ust":-3800,"brutto":-23800,"typ":"384","referenzAuf":"RE-2025-0001",)"
            R"("kundennummer":"KD-0001",)") +
        "\"sha256\":\"" + sha2.toLatin1() +
        R"(","datei":"RE-2026-0001.xml","waehrung":"EUR","zahlungszielTage":14,"bauplanStelle":)" +
        QByteArray::number(zeile1.size() + 1) + "}";
    const QByteArray storniert =
        satz1 +
        R"("storniertDurch":"RE-2026-0001","kundennummer":"KD-0001",)"
        R"("bezahltAm":"2025-04-01","gesendetAm":"2025-03-15T09:30:05.250",)" +
        rest1;
    const QList<Json> zeilen = journalZeilen(*ablage);
    QCOMPARE(zeilen.size(), 3);
    QCOMPARE(speicher::kompakt(zeilen[2]), R"({"rechnungen":[)" + satz2 + "," + storniert +
                                               R"(],"nummernstand":{"2025":1,"2026":1}})");
    QCOMPARE(testhilfe::lies(ablage->index()), indexVorher);
    QVERIFY(!QFile::exists(ablage->index() + QStringLiteral(".tmp")));

    // Reopened, the archive holds the same records and range, and the
    // cancellation rebuilds from its own blueprint line.
    auto wieder = oeffne(dir.path());
    QVERIFY(wieder);
    QCOMPARE(wieder->rechnungen(), ablage->rechnungen());
    QCOMPARE(wieder->nummernkreis(), ablage->nummernkreis());
    QCOMPARE(wieder->rechnungen().first().gesendetAm,
             QDateTime(QDate(2025, 3, 15), QTime(9, 30, 5, 250)));
    QCOMPARE(speicher::kompakt(ablage::bauplanDes(wieder->rechnungen().last())), bauplan2);
    QCOMPARE(ablage::rechnungAusBauplan(wieder->rechnungen().last()).bruttoCent(), -23800);
}

void TestAblage::fehlenderBauplanWirdNieVertauscht_data() {
    QTest::addColumn<QString>("schaden");
    QTest::addColumn<int>("erhalten");  // leading invoices whose blueprint survives
    QTest::newRow("Datei entfernt") << QStringLiteral("entfernt") << 0;
    QTest::newRow("Datei halbiert") << QStringLiteral("halbiert") << 1;
    QTest::newRow("mitten in der letzten Zeile abgeschnitten") << QStringLiteral("angerissen") << 2;
    QTest::newRow("beim Ausstellen kopiert") << QStringLiteral("kopiert") << 2;
}

void TestAblage::fehlenderBauplanWirdNieVertauscht() {
    QFETCH(QString, schaden);
    QFETCH(int, erhalten);
    const QStringList kaeufer{QStringLiteral("Erste Kundin AG"), QStringLiteral("Zweite KG"),
                              QStringLiteral("Dritte OHG")};
    QTemporaryDir dir;
    QByteArray vorDemDritten;
    {
        auto ablage = oeffne(dir.path());
        for (const QString& name : kaeufer) {
            if (ablage->rechnungen().size() == 2)
                vorDemDritten = testhilfe::lies(ablage->bauplanDatei());
            Rechnung r = entwurf();
            r.kaeufer.name = name;
            QVERIFY(ablage->ausstellenUndAblegen(r).ok());
        }
    }
    const QString plaene = dir.filePath(QStringLiteral("bauplaene.jsonl"));
    const QByteArray ganz = testhilfe::lies(plaene);
    if (schaden == QLatin1String("entfernt"))
        QVERIFY(QFile::remove(plaene));
    else if (schaden == QLatin1String("halbiert"))
        schreibe(plaene, ganz.left(ganz.size() / 2));
    else if (schaden == QLatin1String("angerissen"))
        schreibe(plaene, ganz.left(ganz.size() - 40));
    else
        schreibe(plaene, vorDemDritten);

    const QStringList nummern{"RE-2025-0001", "RE-2025-0002", "RE-2025-0003"};
    for (int runde = 0; runde < 2; ++runde) {
        auto ablage = oeffne(dir.path());
        QVERIFY(ablage);
        // Opening says which invoices lost their blueprint, in words of its own.
        const QString befund = ablage->befunde().join(QLatin1Char('\n'));
        for (int i = 0; i < nummern.size(); ++i)
            QCOMPARE(befund.contains(nummern[i]), i >= erhalten);
        QVERIFY(befund.contains(QStringLiteral("fehlt der Bauplan")));

        if (runde == 0) {
            Rechnung neu = entwurf();
            neu.kaeufer.name = QStringLiteral("Ganz Andere GmbH");
            QVERIFY(ablage->ausstellenUndAblegen(neu).ok());
        }
        // No invoice is ever rebuilt from another's blueprint: either its own
        // buyer, or a refusal that names it.
        for (int i = 0; i < nummern.size(); ++i) {
            const AbgelegteRechnung& satz = *ablage->rechnung(nummern[i]);
            if (i < erhalten) {
                QCOMPARE(ablage::rechnungAusBauplan(satz).kaeufer.name, kaeufer[i]);
                continue;
            }
            try {
                ablage::rechnungAusBauplan(satz);
                QFAIL(qPrintable(nummern[i] + QStringLiteral(" wurde neu erzeugt")));
            } catch (const speicher::Lesefehler& e) {
                QVERIFY2(e.text().contains(nummern[i]), qPrintable(e.text()));
            }
        }
        QCOMPARE(ablage::rechnungAusBauplan(*ablage->rechnung(QStringLiteral("RE-2025-0004")))
                     .kaeufer.name,
                 QStringLiteral("Ganz Andere GmbH"));

        // Cancelling the first invoice: with its own buyer, or refused with nothing changed.
        const auto vorher = gespeichert(dir.path());
        if (runde == 1) continue;
        const Ablage::Ausstellung storno = ablage->storniereUndAblege(ablage->rechnungen().first());
        if (erhalten == 0) {
            QVERIFY(!storno.ok());
            QVERIFY(storno.fehler->contains(QStringLiteral("RE-2025-0001")));
            QCOMPARE(gespeichert(dir.path()), vorher);
        } else {
            QVERIFY(storno.ok());
            QCOMPARE(ablage::rechnungAusBauplan(ablage->rechnungen().last()).kaeufer.name,
                     kaeufer[0]);
        }
    }
}

void TestAblage::bauplanGiltNurFuerSeineRechnung() {
    QTemporaryDir dir;
    auto ablage = oeffne(dir.path());
    for (int i = 0; i < 2; ++i) {
        Rechnung r = entwurf();
        QVERIFY(ablage->ausstellenUndAblegen(r).ok());
    }
    // A record whose position names another invoice's line, the middle of a
    // line, or a place past the end: each is refused, never read.
    const AbgelegteRechnung zweite = ablage->rechnungen().last();
    for (const qint64 stelle : {qint64(0), qint64(5), *zweite.bauplanStelle + 100000}) {
        AbgelegteRechnung falsch = zweite;
        falsch.bauplanStelle = stelle;
        QVERIFY_THROWS_EXCEPTION(speicher::Lesefehler, ablage::bauplanDes(falsch));
    }
    // A line written before lines carried their number is read where a line
    // begins. Blanks in place of the number keep every line where it was.
    const QString plaene = ablage->bauplanDatei();
    QByteArray ohneNummern = testhilfe::lies(plaene);
    for (const QByteArray nummer : {"RE-2025-0001", "RE-2025-0002"}) {
        const QByteArray feld = R"("nummer":")" + nummer + "\",";
        ohneNummern.replace(feld, QByteArray(feld.size(), ' '));
    }
    QVERIFY(!ohneNummern.contains("nummer"));
    schreibe(plaene, ohneNummern);
    auto wieder = oeffne(dir.path());
    QVERIFY(wieder->befunde().isEmpty());
    const AbgelegteRechnung alt = wieder->rechnungen().last();
    QCOMPARE(ablage::rechnungAusBauplan(alt).nummer, QStringLiteral("RE-2025-0002"));
    AbgelegteRechnung mitten = alt;
    mitten.bauplanStelle = *alt.bauplanStelle + 1;
    QVERIFY_THROWS_EXCEPTION(speicher::Lesefehler, ablage::bauplanDes(mitten));
    const Ablage::Ausstellung s = wieder->storniereUndAblege(wieder->rechnungen().first());
    QVERIFY2(s.ok(), qPrintable(s.fehler.value_or(QString())));
}

void TestAblage::verschwundenesJournalVerliertNichts_data() {
    QTest::addColumn<bool>("entfernt");  // else cut to its first line
    QTest::newRow("entfernt") << true;
    QTest::newRow("gekürzt") << false;
}

void TestAblage::verschwundenesJournalVerliertNichts() {
    QFETCH(bool, entfernt);
    QTemporaryDir dir;
    auto ablage = oeffne(dir.path());
    for (int i = 0; i < 3; ++i) {
        Rechnung r = entwurf();
        QVERIFY(ablage->ausstellenUndAblegen(r).ok());
    }
    QVERIFY(QFile::exists(ablage->journal()));
    if (entfernt) {
        QVERIFY(QFile::remove(ablage->journal()));
    } else {
        const QByteArray j = testhilfe::lies(ablage->journal());
        schreibe(ablage->journal(), j.left(j.indexOf('\n') + 1));
    }
    QVERIFY(!ablage->markiereBezahlt(QStringLiteral("RE-2025-0003"), QDate(2025, 3, 21)));
    Rechnung r = entwurf();
    QVERIFY(ablage->ausstellenUndAblegen(r).ok());
    if (QFile::exists(ablage->journal()))
        QVERIFY(!testhilfe::lies(ablage->journal()).contains('\0'));
    auto wieder = oeffne(dir.path());
    QVERIFY(wieder);
    QCOMPARE(wieder->rechnungen(), ablage->rechnungen());
    QCOMPARE(wieder->rechnungen().size(), 4);
    QCOMPARE(wieder->rechnung(QStringLiteral("RE-2025-0003"))->bezahltAm, QDate(2025, 3, 21));
}

void TestAblage::abbruchBeimAusstellenGibtDieNummerZurueck_data() {
    QTest::addColumn<int>("vorher");       // invoices issued before the cut-off one
    QTest::addColumn<QString>("schritt");  // the last write that reached the disk
    QTest::newRow("erste Rechnung, nur die XML-Datei") << 0 << QStringLiteral("xml");
    QTest::newRow("erste Rechnung, mit Bauplan") << 0 << QStringLiteral("bauplan");
    QTest::newRow("nur die XML-Datei") << 2 << QStringLiteral("xml");
    QTest::newRow("XML-Datei und Bauplan") << 2 << QStringLiteral("bauplan");
    QTest::newRow("Journalzeile halb geschrieben") << 2 << QStringLiteral("journal");
}

void TestAblage::abbruchBeimAusstellenGibtDieNummerZurueck() {
    // The files a kill leaves when it strikes after one write of issuing and
    // before the record: built by issuing in a twin and copying what had been
    // written by then.
    QFETCH(int, vorher);
    QFETCH(QString, schritt);
    QTemporaryDir dir;
    {
        auto ablage = oeffne(dir.path());
        for (int i = 0; i < vorher; ++i) {
            Rechnung r = entwurf();
            QVERIFY(ablage->ausstellenUndAblegen(r).ok());
        }
    }
    QTemporaryDir zwilling;
    kopiereArchiv(dir.path(), zwilling.path());
    const QString nummer = QStringLiteral("RE-2025-%1").arg(vorher + 1, 4, 10, QLatin1Char('0'));
    const QString datei = nummer + QStringLiteral(".xml");
    {
        auto z = oeffne(zwilling.path());
        Rechnung r = entwurf();
        r.kaeufer.name = QStringLiteral("Abgebrochen GmbH");
        QVERIFY(z->ausstellenUndAblegen(r).ok());
        QCOMPARE(r.nummer, nummer);
    }
    const QByteArray xml =
        testhilfe::lies(zwilling.filePath(QStringLiteral("rechnungen/") + datei));
    schreibe(dir.filePath(QStringLiteral("rechnungen/") + datei), xml);
    if (schritt != QLatin1String("xml")) {
        schreibe(dir.filePath(QStringLiteral("bauplaene.jsonl")),
                 testhilfe::lies(zwilling.filePath(QStringLiteral("bauplaene.jsonl"))));
    }
    if (schritt == QLatin1String("journal")) {
        const QByteArray ganz = testhilfe::lies(zwilling.filePath(QStringLiteral("index.journal")));
        const QByteArray alt = testhilfe::lies(dir.filePath(QStringLiteral("index.journal")));
        schreibe(dir.filePath(QStringLiteral("index.journal")),
                 ganz.left(alt.size() + (ganz.size() - alt.size()) / 2));
    }

    for (int runde = 0; runde < 2; ++runde) {
        auto ablage = oeffne(dir.path());
        QVERIFY(ablage);
        // The file was never reported issued: it is set aside, kept, and its
        // number is drawn again; no gap stays.
        const QString beleg = dir.filePath(QStringLiteral("rechnungen/") + datei);
        if (runde == 0)
            QVERIFY(!QFile::exists(beleg));
        else
            QVERIFY(testhilfe::lies(beleg) != xml);
        QCOMPARE(testhilfe::lies(dir.filePath(QStringLiteral("verworfen/") + datei)), xml);
        QCOMPARE(QDir(dir.filePath(QStringLiteral("verworfen"))).entryList(QDir::Files).size(), 1);
        QVERIFY(ablage->luecken().isEmpty());
        QCOMPARE(ablage->befunde().join(QLatin1Char('\n')).contains(nummer), runde == 0);
        if (runde == 1) {
            QCOMPARE(ablage->rechnungen().size(), vorher + 1);
            QCOMPARE(ablage::rechnungAusBauplan(ablage->rechnungen().last()).kaeufer.name,
                     QStringLiteral("Neu KG"));
            continue;
        }
        QCOMPARE(ablage->rechnungen().size(), vorher);
        QCOMPARE(ablage->nummernkreis().vorschau(2025), nummer);
        Rechnung neu = entwurf();
        neu.kaeufer.name = QStringLiteral("Neu KG");
        QVERIFY(ablage->ausstellenUndAblegen(neu).ok());
        QCOMPARE(neu.nummer, nummer);
    }
}

void TestAblage::aeltereVerwaisteNummerWirdAlsLueckeVermerkt() {
    // An orphan whose number lies below numbers issued since (left by an older
    // version) cannot be drawn again: the gap is recorded with its reason.
    QTemporaryDir dir;
    {
        auto ablage = oeffne(dir.path());
        QVERIFY(!ablage->uebernimmNummernkreis(modell::Nummernformat{}, 2025, 6));
        Rechnung r = entwurf();
        QVERIFY(ablage->ausstellenUndAblegen(r).ok());
        QCOMPARE(r.nummer, QStringLiteral("RE-2025-0007"));
    }
    schreibe(dir.filePath(QStringLiteral("rechnungen/RE-2025-0005.xml")), "<Invoice/>");
    for (int runde = 0; runde < 2; ++runde) {
        auto ablage = oeffne(dir.path());
        QVERIFY(ablage);
        QCOMPARE(ablage->luecken().size(), 1);
        QCOMPARE(ablage->luecken().first().nummer, QStringLiteral("RE-2025-0005"));
        QVERIFY(ablage->luecken().first().grund.contains(QStringLiteral("ausgang/verworfen")));
        QCOMPARE(ablage->luecken().first().festgestellt, QDate(2025, 3, 20));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("rechnungen/RE-2025-0005.xml"))));
        QCOMPARE(testhilfe::lies(dir.filePath(QStringLiteral("verworfen/RE-2025-0005.xml"))),
                 QByteArray("<Invoice/>"));
        QCOMPARE(ablage->nummernkreis().vorschau(2025), QStringLiteral("RE-2025-0008"));
    }
}

void TestAblage::abgerissenesJournalendeZaehltNicht() {
    QTemporaryDir dir;
    auto ablage = oeffne(dir.path());
    for (int i = 0; i < 2; ++i) {
        Rechnung r = entwurf();
        QVERIFY(ablage->ausstellenUndAblegen(r).ok());
    }
    // A crash cut the last append short: the line has no line feed yet.
    const QByteArray ganz = testhilfe::lies(ablage->journal());
    {
        QFile f(ablage->journal());
        QVERIFY(f.open(QIODevice::Append));
        f.write(R"({"rechnungen":[{"nummer":"RE-2025-0003")");
    }
    auto wieder = oeffne(dir.path());
    QVERIFY(wieder);
    QCOMPARE(wieder->rechnungen(), ablage->rechnungen());
    // The next change overwrites the torn end.
    QVERIFY(!wieder->markiereBezahlt(QStringLiteral("RE-2025-0002"), QDate(2025, 4, 1)));
    QVERIFY(testhilfe::lies(wieder->journal()).startsWith(ganz + R"({"rechnungen":[{)"));
    QVERIFY(testhilfe::lies(wieder->journal()).endsWith("}\n"));
    auto dritte = oeffne(dir.path());
    QVERIFY(dritte);
    QCOMPARE(dritte->rechnungen(), wieder->rechnungen());

    // A whole line that is no record is damage, not a crash: opening fails.
    {
        QFile f(ablage->journal());
        QVERIFY(f.open(QIODevice::Append));
        f.write("{\"rechnungen\":[{\"nummer\":1}]}\n");
    }
    const Ablage::Oeffnung kaputt = Ablage::oeffnen(dir.path());
    QVERIFY(!kaputt.ok());
    QVERIFY2(kaputt.fehler.startsWith(
                 QStringLiteral("Das Rechnungsarchiv konnte nicht geöffnet werden: ")),
             qPrintable(kaputt.fehler));
}

void TestAblage::verdichtenUndWiederholtesJournal() {
    QTemporaryDir dir;
    auto ablage = oeffne(dir.path());
    Rechnung anz = entwurf(QDate(2025, 3, 1), QStringLiteral("386"));
    QVERIFY(ablage->ausstellenUndAblegen(anz).ok());
    Rechnung schluss = entwurf(QDate(2025, 4, 1));
    schluss.anzahlungen = {{*anz.nummer, 20000, 3800, 23800}};
    QVERIFY(ablage->ausstellenUndAblegen(schluss).ok());
    QVERIFY(!ablage->markiereBezahlt(*anz.nummer, QDate(2025, 3, 10)));
    const QByteArray journal = testhilfe::lies(ablage->journal());
    QVERIFY(!journal.isEmpty());

    QVERIFY(!ablage->verdichte());
    QVERIFY(!QFile::exists(ablage->journal()));
    auto wieder = oeffne(dir.path());
    QCOMPARE(wieder->rechnungen(), ablage->rechnungen());
    QCOMPARE(wieder->nummernkreis(), ablage->nummernkreis());

    // A crash after the index was written but before the journal went: the
    // journal is read again over the index, which changes nothing.
    schreibe(ablage->journal(), journal);
    auto nochmal = oeffne(dir.path());
    QVERIFY(nochmal);
    QCOMPARE(nochmal->rechnungen(), ablage->rechnungen());
    QCOMPARE(nochmal->rechnungen().first().verrechnetIn, schluss.nummer);
    Rechnung dritte = entwurf();
    QVERIFY(nochmal->ausstellenUndAblegen(dritte).ok());
    QCOMPARE(dritte.nummer, QStringLiteral("RE-2025-0003"));
}

void TestAblage::ersteFormWirdVerlustfreiUmgestellt() {
    QTemporaryDir dir;
    kopiereErsteForm(dir.path());
    const Json alt =
        speicher::leseObjekt(testhilfe::lies(dir.filePath(QStringLiteral("index.json"))));
    QVERIFY(!alt.contains("format"));
    const Json& alteSaetze = alt.at("rechnungen");
    QCOMPARE(alteSaetze.size(), size_t(4));

    auto ablage = oeffne(dir.path());
    QVERIFY(ablage);
    // Rewritten: the light index and the file of blueprints.
    const Json neu = speicher::leseObjekt(testhilfe::lies(ablage->index()));
    QCOMPARE(neu.at("format").get<int>(), 2);
    QCOMPARE(neu.at("nummernstand"), alt.at("nummernstand"));
    QCOMPARE(neu.at("nummernformat"), alt.at("nummernformat"));
    QVERIFY(QFile::exists(ablage->bauplanDatei()));
    QCOMPARE(ablage->rechnungen().size(), 4);
    for (int i = 0; i < 4; ++i) {
        const AbgelegteRechnung& r = ablage->rechnungen()[i];
        Json ohneBauplan = alteSaetze[size_t(i)];
        const Json bauplan = ohneBauplan.at("bauplan");
        ohneBauplan.erase("bauplan");
        // Every field of the old record is kept as it was.
        Json jetzt = r.toJson();
        for (const char* dazu : {"waehrung", "zahlungszielTage", "bauplanStelle"})
            jetzt.erase(dazu);
        QCOMPARE(speicher::kompakt(jetzt), speicher::kompakt(ohneBauplan));
        QVERIFY(r.bauplan.empty());
        QCOMPARE(speicher::kompakt(ablage::bauplanDes(r)), speicher::kompakt(bauplan));
        QCOMPARE(r.zahlungszielTage,
                 std::optional<qint64>(bauplan.at("zahlungszielTage").get<qint64>()));
        // The invoice rebuilt from it is the archived one.
        const Rechnung wieder = ablage::rechnungAusBauplan(r);
        QCOMPARE(generator_ubl::erzeugeUbl(wieder),
                 testhilfe::lies(ablage->belegOrdner() + QLatin1Char('/') + r.datei));
    }

    // Opened again, nothing is rewritten; issuing goes on with the next number.
    const auto vorher = gespeichert(dir.path());
    auto wieder = oeffne(dir.path());
    QCOMPARE(wieder->rechnungen(), ablage->rechnungen());
    QCOMPARE(gespeichert(dir.path()), vorher);
    stelleUhr(QDate(2026, 3, 1));
    Rechnung r = entwurf(QDate(2026, 3, 1));
    QVERIFY(wieder->ausstellenUndAblegen(r).ok());
    QCOMPARE(r.nummer, QStringLiteral("RE-2026-0005"));
    QVERIFY(wieder->storniereUndAblege(wieder->rechnungen().first()).ok());
    auto dritte = oeffne(dir.path());
    QCOMPARE(dritte->rechnungen(), wieder->rechnungen());
    QCOMPARE(dritte->rechnungen().size(), 6);
}

void TestAblage::abgebrocheneUmstellungLaesstAltOderNeu_data() {
    QTest::addColumn<QString>("wie");
    // Where the upgrade stopped: before the new file of blueprints was complete,
    // after it but before the new index, or when writing failed on a full disk.
    QTest::newRow("Bauplandatei halb") << QStringLiteral("halb");
    QTest::newRow("Bauplandatei fertig, Index alt") << QStringLiteral("fertig");
    QTest::newRow("Platte voll vor dem Index") << QStringLiteral("voll");
}

void TestAblage::abgebrocheneUmstellungLaesstAltOderNeu() {
    QFETCH(QString, wie);
    QTemporaryDir zwilling;
    kopiereErsteForm(zwilling.path());
    QVERIFY(oeffne(zwilling.path()));
    const QByteArray bauplaene =
        testhilfe::lies(zwilling.filePath(QStringLiteral("bauplaene.jsonl")));
    const QByteArray neuerIndex = testhilfe::lies(zwilling.filePath(QStringLiteral("index.json")));

    QTemporaryDir dir;
    kopiereErsteForm(dir.path());
    const auto alt = gespeichert(dir.path());
    if (wie == QLatin1String("halb")) {
        schreibe(dir.filePath(QStringLiteral("bauplaene.jsonl.tmp")), bauplaene.left(100));
    } else if (wie == QLatin1String("fertig")) {
        schreibe(dir.filePath(QStringLiteral("bauplaene.jsonl")), bauplaene);
    } else {
        // On a full (or read-only) disk the archive opens for reading and says
        // why it is not upgraded; a change is refused and leaves everything.
        Dateigrenze grenze(100);
        const Ablage::Oeffnung o = Ablage::oeffnen(dir.path());
        QVERIFY2(o.ok(), qPrintable(o.fehler));
        const Ablage& lesend = *o.geoeffnet;
        QVERIFY(lesend.befunde()
                    .join(QLatin1Char(' '))
                    .contains(QStringLiteral("nicht auf das neue Format umstellen")));
        QCOMPARE(lesend.rechnungen().size(), 4);
        for (const AbgelegteRechnung& r : lesend.rechnungen())
            QCOMPARE(ablage::rechnungAusBauplan(r).nummer, r.nummer);
        const AbgelegteRechnung erste = lesend.rechnungen().first();
        QVERIFY(o.geoeffnet->markiereBezahlt(erste.nummer, QDate(2025, 4, 9)).has_value());
        QCOMPARE(lesend.rechnungen().first(), erste);
        Rechnung r = entwurf();
        const Ablage::Ausstellung a = o.geoeffnet->ausstellenUndAblegen(r);
        QVERIFY(!a.ok());
        QCOMPARE(lesend.rechnungen().size(), 4);
        QVERIFY(!r.nummer);
    }
    // The old index is untouched, whatever stopped the upgrade.
    QCOMPARE(testhilfe::lies(dir.filePath(QStringLiteral("index.json"))), alt.value("index.json"));

    auto ablage = oeffne(dir.path());
    QVERIFY(ablage);
    QCOMPARE(testhilfe::lies(ablage->index()), neuerIndex);
    QCOMPARE(testhilfe::lies(ablage->bauplanDatei()), bauplaene);
    QCOMPARE(ablage->rechnungen().size(), 4);
    for (const AbgelegteRechnung& r : ablage->rechnungen())
        QCOMPARE(ablage::rechnungAusBauplan(r).nummer, r.nummer);
}

void TestAblage::ohnePflichtangabenKeineNummer_data() {
    QTest::addColumn<QString>("fall");
    QTest::addColumn<QString>("meldung");
    QTest::newRow("Rechnung ohne E-Mail des Kunden")
        << "rechnung"
        << QStringLiteral(
               "Es fehlen Angaben, die die E-Rechnung verlangt: E-Mail-Adresse des "
               "Kunden.");
    QTest::newRow("Schlussrechnung ohne Telefon der Firma")
        << "schluss"
        << QStringLiteral(
               "Es fehlen Angaben, die die E-Rechnung verlangt: Telefonnummer der "
               "Firma.");
}

void TestAblage::ohnePflichtangabenKeineNummer() {
    // Whatever way leads to the archive, an invoice the e-invoice rules reject
    // draws no number and changes nothing: not the index, not the files, not the
    // down payments a final invoice would deduct.
    QFETCH(QString, fall);
    QFETCH(QString, meldung);
    QTemporaryDir dir;
    auto ablage = oeffne(dir.path());
    Rechnung anz = entwurf(QDate(2025, 3, 1), QStringLiteral("386"));
    QVERIFY(ablage->ausstellenUndAblegen(anz).ok());
    const QByteArray indexVorher = testhilfe::lies(ablage->index());
    const QStringList dateienVorher = QDir(ablage->belegOrdner()).entryList(QDir::Files);
    const modell::Nummernkreis kreisVorher = ablage->nummernkreis();

    Rechnung r = entwurf(QDate(2025, 4, 1));
    if (fall == QStringLiteral("rechnung")) r.kaeufer.email.reset();
    if (fall == QStringLiteral("schluss")) {
        r.anzahlungen = {{*anz.nummer, 20000, 3800, 23800}};
        r.verkaeufer.telefon = QStringLiteral(" ");
    }
    const Ablage::Ausstellung a = ablage->ausstellenUndAblegen(r);
    QCOMPARE(a.fehler.value_or(QString()), meldung);
    QVERIFY(a.xml.isEmpty());
    QVERIFY(!r.nummer);
    QCOMPARE(r.status, modell::Status::entwurf);
    QCOMPARE(ablage->rechnungen().size(), 1);
    QVERIFY(!ablage->rechnungen().first().verrechnetIn);
    QVERIFY(ablage->nummernkreis() == kreisVorher);
    QCOMPARE(testhilfe::lies(ablage->index()), indexVorher);
    QCOMPARE(QDir(ablage->belegOrdner()).entryList(QDir::Files), dateienVorher);
    // The next complete invoice gets the number the refused one did not take.
    Rechnung naechste = entwurf(QDate(2025, 4, 1));
    QVERIFY(ablage->ausstellenUndAblegen(naechste).ok());
    QCOMPARE(naechste.nummer, QStringLiteral("RE-2025-0002"));
}

void TestAblage::stornoEinerAlterRechnungOhnePflichtangaben() {
    // An invoice issued before issuing asked for the buyer's e-mail and the
    // seller's phone: its cancellation copies it and is never refused for that.
    QTemporaryDir dir;
    {
        auto ablage = oeffne(dir.path());
        Rechnung r = entwurf();
        QVERIFY(ablage->ausstellenUndAblegen(r).ok());
    }
    // The only blueprint is the first line of the archive's file of blueprints;
    // it is written again without the two fields.
    const QString plaene = dir.filePath(QStringLiteral("bauplaene.jsonl"));
    const QByteArray zeilen = testhilfe::lies(plaene);
    QCOMPARE(zeilen.count('\n'), 1);
    Json plan = Json::parse(zeilen.trimmed().toStdString());
    plan["kaeufer"].erase("email");
    plan["verkaeufer"].erase("telefon");
    schreibe(plaene, QByteArray::fromStdString(plan.dump()) + '\n');

    auto ablage = oeffne(dir.path());
    QVERIFY(ablage);
    const Ablage::Ausstellung s = ablage->storniereUndAblege(ablage->rechnungen().first());
    QVERIFY2(s.ok(), qPrintable(s.fehler.value_or(QString())));
    QCOMPARE(ablage->rechnungen().size(), 2);
    QCOMPARE(ablage->rechnungen().first().storniertDurch, QStringLiteral("RE-2025-0002"));
    QVERIFY(!ablage::rechnungAusBauplan(ablage->rechnungen().last()).kaeufer.email);
}

void TestAblage::zaehlerstaendeBehaltenDieReihenfolgeIhresErstenGebrauchs() {
    QTemporaryDir dir;
    auto ablage = oeffne(dir.path());
    Rechnung a = entwurf(QDate(2026, 1, 2));
    Rechnung b = entwurf(QDate(2025, 12, 30));
    QVERIFY(ablage->ausstellenUndAblegen(a).ok());
    QVERIFY(ablage->ausstellenUndAblegen(b).ok());
    QVERIFY(indexUndJournal(*ablage).contains(R"("nummernstand":{"2026":1,"2025":1})"));

    auto wieder = oeffne(dir.path());
    Rechnung c = entwurf(QDate(2025, 12, 31));
    QVERIFY(wieder->ausstellenUndAblegen(c).ok());
    QCOMPARE(c.nummer, QStringLiteral("RE-2025-0002"));
    QVERIFY(indexUndJournal(*wieder).contains(R"("nummernstand":{"2026":1,"2025":2})"));
    QVERIFY(!wieder->verdichte());
    QVERIFY(testhilfe::lies(wieder->index()).contains(R"("nummernstand":{"2026":1,"2025":2})"));
}

void TestAblage::zaehlerAusDateinamen_data() {
    QTest::addColumn<QByteArray>("index");  // empty: no index file
    QTest::addColumn<QStringList>("dateien");
    QTest::addColumn<QString>("naechste2025");
    QTest::addColumn<QString>("naechste2024");
    QTest::newRow("ohne Index") << QByteArray() << QStringList{"RE-2025-0041.xml"} << "RE-2025-0042"
                                << "RE-2024-0001";
    // The very next number's file without a record: an issue cut off before its
    // record, never reported; the number is drawn again.
    QTest::newRow("Datei über dem Index") << QByteArray(R"({"nummernstand":{"2025":40}})")
                                          << QStringList{"RE-2025-0041.xml"} << "RE-2025-0041"
                                          << "RE-2024-0001";
    QTest::newRow("Index über der Datei") << QByteArray(R"({"nummernstand":{"2025":45}})")
                                          << QStringList{"RE-2025-0041.xml"} << "RE-2025-0046"
                                          << "RE-2024-0001";
    QTest::newRow("andere Endungen und Muster zählen nicht")
        << QByteArray()
        << QStringList{"RE-2025-0090.XML", "RE-2025-0091.xml.tmp", "AB-2025-0092.xml",
                       "RE-2025-93.xml",   "RE-2025-00094.xml",    "RE-2025-0003.xml"}
        << "RE-2025-0004"
        << "RE-2024-0001";
    QTest::newRow("anderes Jahr zählt für sein Jahr")
        << QByteArray() << QStringList{"RE-2024-0017.xml", "RE-2025-0002.xml"} << "RE-2025-0003"
        << "RE-2024-0018";
    QTest::newRow("Muster des Index gilt")
        << QByteArray(R"({"nummernformat":{"muster":"%jahr%-%nr%"},"nummernstand":{}})")
        << QStringList{"RE-2025-0041.xml", "2025-0007.xml"} << "2025-0008"
        << "2024-0001";
    QTest::newRow("Muster mit Kürzel")
        << QByteArray(R"({"nummernformat":{"muster":"R-%kunde%-%jahr%-%nr%","stellen":3}})")
        << QStringList{"R-MUE-2025-007.xml", "R-AR-2025-005.xml", "R-2025-009.xml"}
        << "R-AR-2025-008"
        << "R-AR-2024-001";
}

void TestAblage::zaehlerAusDateinamen() {
    QFETCH(QByteArray, index);
    QFETCH(QStringList, dateien);
    QFETCH(QString, naechste2025);
    QFETCH(QString, naechste2024);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("rechnungen")));
    if (!index.isEmpty()) schreibe(dir.filePath(QStringLiteral("index.json")), index);
    for (const QString& name : dateien)
        schreibe(dir.filePath(QStringLiteral("rechnungen/") + name), "x");

    auto ablage = oeffne(dir.path());
    QVERIFY(ablage);
    QVERIFY(ablage->rechnungen().isEmpty());
    QCOMPARE(ablage->nummernkreis().vorschau(2025), naechste2025);
    QCOMPARE(ablage->nummernkreis().vorschau(2024), naechste2024);
}

void TestAblage::verlorenerIndexKostetKeineNummer() {
    QTemporaryDir dir;
    {
        auto ablage = oeffne(dir.path());
        for (int i = 0; i < 3; ++i) {
            Rechnung r = entwurf();
            QVERIFY(ablage->ausstellenUndAblegen(r).ok());
        }
    }
    // Index and journal both gone: only the XML files are left.
    QVERIFY(QFile::remove(dir.filePath(QStringLiteral("index.json"))));
    QFile::remove(dir.filePath(QStringLiteral("index.journal")));
    auto ablage = oeffne(dir.path());
    QVERIFY(ablage->rechnungen().isEmpty());
    Rechnung r = entwurf();
    QVERIFY(ablage->ausstellenUndAblegen(r).ok());
    QCOMPARE(r.nummer, QStringLiteral("RE-2025-0004"));
}

void TestAblage::uebriggebliebenesTmpWirdIgnoriertUndErsetzt() {
    QTemporaryDir dir;
    {
        auto ablage = oeffne(dir.path());
        Rechnung r = entwurf();
        QVERIFY(ablage->ausstellenUndAblegen(r).ok());
    }
    const QByteArray vorher = testhilfe::lies(dir.filePath(QStringLiteral("index.json")));
    schreibe(dir.filePath(QStringLiteral("index.json.tmp")),
             R"({"nummernstand":{"2025":9},"rechnungen":[{)");
    auto ablage = oeffne(dir.path());
    QVERIFY(ablage);
    QCOMPARE(ablage->rechnungen().size(), 1);
    QCOMPARE(ablage->nummernkreis().stand().value(2025), 1);
    QCOMPARE(testhilfe::lies(ablage->index()), vorher);
    QVERIFY(!ablage->markiereBezahlt(QStringLiteral("RE-2025-0001"), QDate(2025, 4, 2)));
    QVERIFY(indexUndJournal(*ablage).contains(R"("bezahltAm":"2025-04-02")"));
    // Read again, the leftover still counts for nothing.
    auto wieder = oeffne(dir.path());
    QCOMPARE(wieder->rechnungen().size(), 1);
    QCOMPARE(wieder->rechnungen().first().bezahltAm, std::optional<QDate>(QDate(2025, 4, 2)));
    QCOMPARE(wieder->nummernkreis().stand().value(2025), 1);
}

void TestAblage::anzahlungenWerdenVerrechnetUndBeimStornoWiederFrei() {
    QTemporaryDir dir;
    auto ablage = oeffne(dir.path());
    Rechnung a1 = entwurf(QDate(2025, 3, 1), QStringLiteral("386"));
    Rechnung a2 = entwurf(QDate(2025, 3, 2), QStringLiteral("386"));
    Rechnung fremd = entwurf(QDate(2025, 3, 3), QStringLiteral("386"), QStringLiteral("KD-0002"));
    Rechnung a3 = entwurf(QDate(2025, 3, 4), QStringLiteral("386"));
    for (Rechnung* r : {&a1, &a2, &fremd, &a3}) QVERIFY(ablage->ausstellenUndAblegen(*r).ok());
    QVERIFY(ablage->storniereUndAblege(ablage->rechnungen()[3]).ok());  // a3 cancelled

    const auto nummern = [](const QList<AbgelegteRechnung>& liste) {
        QStringList n;
        for (const auto& r : liste) n << r.nummer;
        return n;
    };
    QCOMPARE(nummern(ablage->offeneAnzahlungen(QStringLiteral("KD-0001"))),
             (QStringList{"RE-2025-0001", "RE-2025-0002"}));
    QCOMPARE(nummern(ablage->offeneAnzahlungen(QStringLiteral("KD-0002"))),
             QStringList{"RE-2025-0003"});

    // A final invoice deducting both, and one number the archive does not know.
    Rechnung schluss = entwurf(QDate(2025, 4, 1));
    schluss.anzahlungen = {{QStringLiteral("RE-2025-0001"), 20000, 3800, 23800},
                           {QStringLiteral("RE-2025-0002"), 20000, 3800, 23800},
                           {QStringLiteral("RE-2019-0001"), 100, 19, 119}};
    schluss.setzePositionen(
        {modell::Position{QStringLiteral("Projekt"), 1000, QStringLiteral("C62"), 100000, 1900,
                          QStringLiteral("S")}});
    QVERIFY(ablage->ausstellenUndAblegen(schluss).ok());
    QCOMPARE(schluss.nummer, QStringLiteral("RE-2025-0006"));
    const AbgelegteRechnung& satz = ablage->rechnungen().last();
    QCOMPARE(satz.brutto, 119000);  // net + VAT, not the payable amount
    QCOMPARE(satz.netto + satz.ust, satz.brutto);
    QCOMPARE(ablage->rechnungen()[0].verrechnetIn, QStringLiteral("RE-2025-0006"));
    QCOMPARE(ablage->rechnungen()[1].verrechnetIn, QStringLiteral("RE-2025-0006"));
    QVERIFY(!ablage->rechnungen()[2].verrechnetIn);
    QVERIFY(ablage->offeneAnzahlungen(QStringLiteral("KD-0001")).isEmpty());

    const Ablage::Ausstellung s = ablage->storniereUndAblege(satz);
    QVERIFY(s.ok());
    auto wieder = oeffne(dir.path());
    const QList<AbgelegteRechnung>& liste = wieder->rechnungen();
    QCOMPARE(liste.size(), 7);
    QVERIFY(!liste[0].verrechnetIn);
    QVERIFY(!liste[1].verrechnetIn);
    QCOMPARE(liste[5].storniertDurch, QStringLiteral("RE-2025-0007"));
    QCOMPARE(liste[6].typ, QStringLiteral("384"));
    QCOMPARE(liste[6].referenzAuf, QStringLiteral("RE-2025-0006"));
    QCOMPARE(liste[6].brutto, -119000);
    // The cancellation's negated down payments deduct nothing.
    QCOMPARE(nummern(wieder->offeneAnzahlungen(QStringLiteral("KD-0001"))),
             (QStringList{"RE-2025-0001", "RE-2025-0002"}));
    const Rechnung stornoNeu = ablage::rechnungAusBauplan(liste[6]);
    QCOMPARE(stornoNeu.anzahlungen.size(), 3);
    QCOMPARE(stornoNeu.anzahlungen[0].brutto, -23800);
}

void TestAblage::stornoEinerVerrechnetenAnzahlungLaesstDieVerrechnungStehen() {
    // Only cancelling the final invoice frees its down payments.
    QTemporaryDir dir;
    auto ablage = oeffne(dir.path());
    Rechnung anz = entwurf(QDate(2025, 3, 1), QStringLiteral("386"));
    QVERIFY(ablage->ausstellenUndAblegen(anz).ok());
    Rechnung schluss = entwurf(QDate(2025, 4, 1));
    schluss.anzahlungen = {{*anz.nummer, 20000, 3800, 23800}};
    QVERIFY(ablage->ausstellenUndAblegen(schluss).ok());
    QVERIFY(ablage->storniereUndAblege(ablage->rechnungen()[0]).ok());
    QCOMPARE(ablage->rechnungen()[0].storniertDurch, QStringLiteral("RE-2025-0003"));
    QCOMPARE(ablage->rechnungen()[0].verrechnetIn, QStringLiteral("RE-2025-0002"));
}

void TestAblage::stornoBehaeltLeitwegIdUndKaeuferreferenz() {
    QTemporaryDir dir;
    auto ablage = oeffne(dir.path());
    Rechnung mitLeitweg = entwurf();
    mitLeitweg.leitwegId = QStringLiteral("991-12345-67");
    mitLeitweg.kaeuferReferenz = QStringLiteral("Bestellung 4711");
    // The editor keeps a public buyer's routing id in the buyer reference.
    Rechnung mitReferenz = entwurf();
    mitReferenz.kaeuferReferenz = QStringLiteral("04011000-12345-34");
    QVERIFY(ablage->ausstellenUndAblegen(mitLeitweg).ok());
    QVERIFY(ablage->ausstellenUndAblegen(mitReferenz).ok());

    const Ablage::Ausstellung s1 = ablage->storniereUndAblege(ablage->rechnungen()[0]);
    const Ablage::Ausstellung s2 = ablage->storniereUndAblege(ablage->rechnungen()[1]);
    QVERIFY(s1.ok() && s2.ok());
    const Rechnung storno1 = ablage::rechnungAusBauplan(ablage->rechnungen()[2]);
    QCOMPARE(storno1.leitwegId, QStringLiteral("991-12345-67"));
    QCOMPARE(storno1.kaeuferReferenz, QStringLiteral("Bestellung 4711"));
    QVERIFY(s1.xml.contains("<cbc:BuyerReference>991-12345-67</cbc:BuyerReference>"));
    QVERIFY(s2.xml.contains("<cbc:BuyerReference>04011000-12345-34</cbc:BuyerReference>"));
}

void TestAblage::auchEinStornoLaesstSichStornieren() {
    // The archive refuses neither a second cancellation nor cancelling a
    // cancellation; the invoices page offers neither.
    QTemporaryDir dir;
    auto ablage = oeffne(dir.path());
    Rechnung r = entwurf();
    QVERIFY(ablage->ausstellenUndAblegen(r).ok());
    QVERIFY(ablage->storniereUndAblege(ablage->rechnungen()[0]).ok());
    QVERIFY(ablage->storniereUndAblege(ablage->rechnungen()[0]).ok());
    QVERIFY(ablage->storniereUndAblege(ablage->rechnungen()[1]).ok());
    const QList<AbgelegteRechnung>& liste = ablage->rechnungen();
    QCOMPARE(liste.size(), 4);
    QCOMPARE(liste[0].storniertDurch, QStringLiteral("RE-2025-0003"));
    QCOMPARE(liste[1].storniertDurch, QStringLiteral("RE-2025-0004"));
    QCOMPARE(liste[3].referenzAuf, QStringLiteral("RE-2025-0002"));
    QCOMPARE(liste[3].brutto, 23800);
}

void TestAblage::stornoOhneBauplanAendertNichts() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("rechnungen")));
    schreibe(
        dir.filePath(QStringLiteral("index.json")),
        R"({"nummernstand":{"2025":1},"rechnungen":[{"nummer":"RE-2025-0001","datum":"2025-03-14",)"
        R"("kunde":"Kunde AG","netto":100,"ust":19,"brutto":119,"typ":"380","sha256":"ab",)"
        R"("datei":"RE-2025-0001.xml"}]})");
    auto ablage = oeffne(dir.path());
    QVERIFY(ablage);
    const QByteArray vorher = testhilfe::lies(ablage->index());
    const Ablage::Ausstellung s = ablage->storniereUndAblege(ablage->rechnungen().first());
    QVERIFY(!s.ok());
    QCOMPARE(*s.fehler, QStringLiteral("Die Rechnung RE-2025-0001 lässt sich nicht stornieren, ihr "
                                       "Bauplan ist nicht lesbar: Feld \"verkaeufer\" fehlt"));
    QCOMPARE(ablage->nummernkreis().stand(), (QMap<int, qint64>{{2025, 1}}));
    QCOMPARE(ablage->rechnungen().size(), 1);
    QVERIFY(!ablage->rechnungen().first().storniertDurch);
    QCOMPARE(testhilfe::lies(ablage->index()), vorher);
    QVERIFY(QDir(ablage->belegOrdner()).isEmpty());
}

void TestAblage::markierenOhneSatzSchreibtNichts() {
    QTemporaryDir dir;
    auto ablage = oeffne(dir.path());
    QVERIFY(!ablage->markiereBezahlt(QStringLiteral("RE-2025-0001"), QDate(2025, 4, 1)));
    QVERIFY(
        !ablage->markiereGesendet(QStringLiteral("RE-2025-0001"), QDateTime::currentDateTime()));
    QVERIFY(!QFile::exists(ablage->index()));

    Rechnung r = entwurf();
    QVERIFY(ablage->ausstellenUndAblegen(r).ok());
    const QByteArray vorher = testhilfe::lies(ablage->index());
    QVERIFY(!ablage->markiereBezahlt(QStringLiteral("RE-2025-0099"), QDate(2025, 4, 1)));
    QCOMPARE(testhilfe::lies(ablage->index()), vorher);

    // Marking again overwrites the earlier day.
    QVERIFY(!ablage->markiereBezahlt(QStringLiteral("RE-2025-0001"), QDate(2025, 4, 1)));
    QVERIFY(!ablage->markiereBezahlt(QStringLiteral("RE-2025-0001"), QDate(2025, 4, 3)));
    QCOMPARE(ablage->rechnungen().first().bezahltAm, std::optional<QDate>(QDate(2025, 4, 3)));
}

void TestAblage::datumOhneSpeicherformErreichtDenIndexNie() {
    // An index holding a date it cannot read back would never open again.
    QTemporaryDir dir;
    auto ablage = oeffne(dir.path());
    Rechnung r = entwurf();
    QVERIFY(ablage->ausstellenUndAblegen(r).ok());
    const QByteArray vorher = testhilfe::lies(ablage->index());

    Rechnung ohneDatum = entwurf(QDate());
    QCOMPARE(festschreibungsfehler([&] { ablage->ausstellenUndAblegen(ohneDatum); }),
             QStringLiteral("Das Rechnungsdatum fehlt oder ist ungültig."));
    QCOMPARE(ablage->markiereBezahlt(QStringLiteral("RE-2025-0001"), QDate(10000, 1, 1)),
             QStringLiteral("Das Zahlungsdatum ist ungültig."));
    QCOMPARE(ablage->markiereBezahlt(QStringLiteral("RE-2025-0001"), QDate()),
             QStringLiteral("Das Zahlungsdatum ist ungültig."));
    QVERIFY(!ablage->rechnungen().first().bezahltAm);
    QCOMPARE(ablage->rechnungen().size(), 1);
    QCOMPARE(testhilfe::lies(ablage->index()), vorher);

    // The next write keeps the archive readable.
    QVERIFY(!ablage->markiereGesendet(QStringLiteral("RE-2025-0001"),
                                      QDateTime(QDate(2025, 3, 15), QTime(9, 0))));
    QVERIFY(oeffne(dir.path()));
}

void TestAblage::vorhandeneDateiWirdNieUeberschrieben() {
    QTemporaryDir dir;
    auto ablage = oeffne(dir.path());
    // Placed after opening, so the counter does not know the number yet.
    const QString pfad = dir.filePath(QStringLiteral("rechnungen/RE-2025-0001.xml"));
    schreibe(pfad, "ursprünglich ausgestellt");

    Rechnung r = entwurf();
    QCOMPARE(festschreibungsfehler([&] { ablage->ausstellenUndAblegen(r); }),
             QStringLiteral("Die Rechnungsnummer RE-2025-0001 ist bereits vergeben."));
    QCOMPARE(testhilfe::lies(pfad), QByteArray("ursprünglich ausgestellt"));
    QVERIFY(ablage->rechnungen().isEmpty());
    QVERIFY(!QFile::exists(ablage->index()));
    QCOMPARE(ablage->nummernkreis().stand().value(2025), 1);  // stays raised

    Rechnung weiter = entwurf();
    QVERIFY(ablage->ausstellenUndAblegen(weiter).ok());
    QCOMPARE(weiter.nummer, QStringLiteral("RE-2025-0002"));
    QVERIFY(testhilfe::lies(ablage->index()).contains(R"("nummernstand":{"2025":2})"));
    QCOMPARE(testhilfe::lies(pfad), QByteArray("ursprünglich ausgestellt"));
}

void TestAblage::verknuepfungUnterDerNummerWirdNichtVerfolgt() {
    QTemporaryDir dir;
    QTemporaryDir draussen;
    auto ablage = oeffne(dir.path());
    const QString ziel = draussen.filePath(QStringLiteral("fremd.txt"));
    schreibe(ziel, "fremd");
    QVERIFY(QFile::link(ziel, dir.filePath(QStringLiteral("rechnungen/RE-2025-0001.xml"))));
    const QString ins = draussen.filePath(QStringLiteral("fehlt.txt"));
    QVERIFY(QFile::link(ins, dir.filePath(QStringLiteral("rechnungen/RE-2025-0002.xml"))));

    Rechnung r = entwurf();
    QCOMPARE(festschreibungsfehler([&] { ablage->ausstellenUndAblegen(r); }),
             QStringLiteral("Die Rechnungsnummer RE-2025-0001 ist bereits vergeben."));
    Rechnung r2 = entwurf();
    QCOMPARE(festschreibungsfehler([&] { ablage->ausstellenUndAblegen(r2); }),
             QStringLiteral("Die Rechnungsnummer RE-2025-0002 ist bereits vergeben."));
    QCOMPARE(testhilfe::lies(ziel), QByteArray("fremd"));
    QVERIFY(!QFile::exists(ins));
}

void TestAblage::ungueltigesFormatImIndexVerhindertDasAusstellen_data() {
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QString>("meldung");
    QTest::newRow("Pfad") << QByteArray(R"({"muster":"../../x-%jahr%-%nr%"})")
                          << "Das Nummernformat ist ungültig: Erlaubt sind Buchstaben, Ziffern, "
                             "Bindestrich, Punkt und Unterstrich.";
    QTest::newRow("ohne Jahr") << QByteArray(R"({"muster":"RE-%nr%"})")
                               << "Das Nummernformat ist ungültig: Das Muster braucht %jahr%.";
    QTest::newRow("zu viele Stellen") << QByteArray(R"({"stellen":40})")
                                      << "Das Nummernformat ist ungültig: Stellen müssen "
                                         "zwischen 1 und 9 liegen.";
}

void TestAblage::ungueltigesFormatImIndexVerhindertDasAusstellen() {
    QFETCH(QByteArray, format);
    QFETCH(QString, meldung);
    QTemporaryDir dir;
    schreibe(dir.filePath(QStringLiteral("index.json")),
             R"({"nummernformat":)" + format + R"(,"nummernstand":{"2025":3}})");
    auto ablage = oeffne(dir.path());
    QVERIFY(ablage);
    Rechnung r = entwurf();
    QCOMPARE(festschreibungsfehler([&] { ablage->ausstellenUndAblegen(r); }), meldung);
    QCOMPARE(ablage->nummernkreis().stand().value(2025), 3);
    QVERIFY(QDir(ablage->belegOrdner()).isEmpty());
    QVERIFY(QDir(dir.path()).entryList(QDir::Files) == QStringList{"index.json"});
}

void TestAblage::gespeichertesLangesFormatStelltWeiterAus_data() {
    QTest::addColumn<QString>("muster");
    QTest::addColumn<int>("laenge");  // of the numbers it forms
    QTest::newRow("36 Zeichen") << QStringLiteral("Kanzlei-Mustermann-Rechnun-%jahr%-%nr%") << 36;
    QTest::newRow("37 Zeichen") << QStringLiteral("Kanzlei-Mustermann-Rechnung-%jahr%-%nr%") << 37;
    QTest::newRow("200 Zeichen") << QString(190, QLatin1Char('K')) + QStringLiteral("-%jahr%-%nr%")
                                 << 200;
}

void TestAblage::gespeichertesLangesFormatStelltWeiterAus() {
    // A format stored before numbers were limited in length keeps issuing and
    // cancelling; only choosing a format is held to the limit.
    QFETCH(QString, muster);
    QFETCH(int, laenge);
    QTemporaryDir dir;
    modell::Nummernformat format;
    format.muster = muster;
    Json index = Json::object();
    index["nummernformat"] = format.toJson();
    index["nummernstand"] = Json::parse(R"({"2025":4})");
    schreibe(dir.filePath(QStringLiteral("index.json")), speicher::kompakt(index));

    for (int runde = 0; runde < 2; ++runde) {
        auto ablage = oeffne(dir.path());
        QVERIFY(ablage);
        Rechnung r = entwurf();
        const Ablage::Ausstellung a = ablage->ausstellenUndAblegen(r);
        QVERIFY2(a.ok(), qPrintable(a.fehler.value_or(QString())));
        QCOMPARE(r.nummer->size(), laenge);
        QVERIFY(r.nummer->endsWith(runde == 0 ? QStringLiteral("2025-0005")
                                              : QStringLiteral("2025-0007")));
        const Ablage::Ausstellung s = ablage->storniereUndAblege(*ablage->rechnung(*r.nummer));
        QVERIFY2(s.ok(), qPrintable(s.fehler.value_or(QString())));
        QCOMPARE(ablage->rechnungen().last().referenzAuf, r.nummer);
    }
    // Choosing such a format anew is refused when its numbers grow too long.
    QTemporaryDir leer;
    auto neu = oeffne(leer.path());
    const auto fehler = neu->uebernimmNummernkreis(format, 2025, 0);
    QCOMPARE(fehler.has_value(), laenge > 36);
}

void TestAblage::schreibfehlerLaesstNichtsZurueck_data() {
    QTest::addColumn<QString>("hindernis");  // what stands in the way of which write
    QTest::newRow("XML") << QStringLiteral("rechnungen");
    QTest::newRow("Bauplan") << QStringLiteral("bauplaene.jsonl");
    QTest::newRow("Journal") << QStringLiteral("index.journal");
    QTest::newRow("erster Index") << QStringLiteral("index.json.tmp");
}

void TestAblage::schreibfehlerLaesstNichtsZurueck() {
    QFETCH(QString, hindernis);
    QTemporaryDir dir;
    auto ablage = oeffne(dir.path());
    Rechnung anz = entwurf(QDate(2025, 3, 1), QStringLiteral("386"));
    if (hindernis != QLatin1String("index.json.tmp")) {
        QVERIFY(ablage->ausstellenUndAblegen(anz).ok());
        QVERIFY(!ablage->markiereBezahlt(*anz.nummer, QDate(2025, 3, 2)));
    }
    const auto vorher = gespeichert(dir.path());
    const QList<AbgelegteRechnung> saetze = ablage->rechnungen();
    const modell::Nummernkreis kreis = ablage->nummernkreis();

    // A file where the folder of invoices belongs, or a folder where a file
    // belongs: that write fails.
    const QString pfad = dir.filePath(hindernis);
    if (hindernis == QLatin1String("rechnungen")) {
        QVERIFY(QDir(pfad).removeRecursively());
        schreibe(pfad, "kein Ordner");
    } else {
        if (QFile::exists(pfad)) QVERIFY(QFile::rename(pfad, pfad + QStringLiteral(".weg")));
        QVERIFY(QDir().mkpath(pfad));
    }
    Rechnung r = entwurf(QDate(2025, 4, 1));
    if (anz.nummer) r.anzahlungen = {{*anz.nummer, 20000, 3800, 23800}};
    const Rechnung unveraendert = r;
    const Ablage::Ausstellung a = ablage->ausstellenUndAblegen(r);
    QVERIFY(!a.ok());
    QVERIFY2(a.fehler->startsWith(
                 QStringLiteral("Das Rechnungsarchiv konnte nicht gespeichert werden: ")),
             qPrintable(*a.fehler));
    QVERIFY2(
        a.fehler->endsWith(QStringLiteral("Es wurde nichts abgelegt, die Nummer bleibt frei.")),
        qPrintable(*a.fehler));
    QVERIFY(a.xml.isEmpty());
    // Nothing of the invoice stays: not in memory, not in the draft, not on disk.
    QCOMPARE(ablage->rechnungen(), saetze);
    QCOMPARE(ablage->nummernkreis(), kreis);
    QVERIFY(!r.nummer && !r.sha256);
    QCOMPARE(r.status, unveraendert.status);
    const QString nummer =
        anz.nummer ? QStringLiteral("RE-2025-0002") : QStringLiteral("RE-2025-0001");
    QVERIFY(!QFile::exists(
        dir.filePath(QStringLiteral("rechnungen/") + nummer + QStringLiteral(".xml"))));

    // Cleared away, the next issue takes the same number, and a restart shows
    // what was reported.
    if (hindernis == QLatin1String("rechnungen")) {
        QVERIFY(QFile::remove(pfad));
        QVERIFY(QDir().mkpath(pfad));
    } else {
        QVERIFY(QDir(pfad).removeRecursively());
        if (QFile::exists(pfad + QStringLiteral(".weg")))
            QVERIFY(QFile::rename(pfad + QStringLiteral(".weg"), pfad));
    }
    QCOMPARE(gespeichert(dir.path()), vorher);
    {
        auto neustart = oeffne(dir.path());
        QCOMPARE(neustart->rechnungen(), saetze);
        QCOMPARE(neustart->nummernkreis().vorschau(2025), kreis.vorschau(2025));
    }
    QVERIFY(ablage->ausstellenUndAblegen(r).ok());
    QCOMPARE(r.nummer, nummer);
    auto neustart = oeffne(dir.path());
    QCOMPARE(neustart->rechnungen(), ablage->rechnungen());
    if (anz.nummer) QCOMPARE(neustart->rechnungen().first().verrechnetIn, nummer);
}

void TestAblage::vollePlatteLaesstNichtsZurueck_data() {
    QTest::addColumn<bool>("xmlPasst");  // false: the XML itself does not fit
    QTest::newRow("XML passt nicht") << false;
    QTest::newRow("Bauplan passt nicht") << true;
}

void TestAblage::vollePlatteLaesstNichtsZurueck() {
    QFETCH(bool, xmlPasst);
    QTemporaryDir dir;
    auto ablage = oeffne(dir.path());
    // Enough invoices that the file of blueprints outgrows one invoice's XML.
    qint64 xmlGroesse = 0;
    while (QFileInfo(ablage->bauplanDatei()).size() <= 2 * xmlGroesse + 4096) {
        Rechnung r = entwurf();
        const Ablage::Ausstellung a = ablage->ausstellenUndAblegen(r);
        QVERIFY(a.ok());
        xmlGroesse = a.xml.size();
    }
    const auto vorher = gespeichert(dir.path());
    const QList<AbgelegteRechnung> saetze = ablage->rechnungen();
    const QString naechste = ablage->nummernkreis().vorschau(2025);
    const qint64 grenze = xmlPasst ? QFileInfo(ablage->bauplanDatei()).size() + 10 : xmlGroesse / 2;
    Ablage::Ausstellung a;
    Rechnung r = entwurf();
    {
        Dateigrenze voll(static_cast<rlim_t>(grenze));
        a = ablage->ausstellenUndAblegen(r);
    }
    QVERIFY(!a.ok());
    QVERIFY2(a.fehler->endsWith(QStringLiteral("die Nummer bleibt frei.")), qPrintable(*a.fehler));
    QCOMPARE(ablage->rechnungen(), saetze);
    QCOMPARE(gespeichert(dir.path()), vorher);
    QVERIFY(!QFile::exists(ablage->belegOrdner() + QLatin1Char('/') + naechste +
                           QStringLiteral(".xml")));
    QCOMPARE(ablage->nummernkreis().vorschau(2025), naechste);
    QCOMPARE(oeffne(dir.path())->rechnungen(), saetze);

    // Space again: the same number.
    QVERIFY(ablage->ausstellenUndAblegen(r).ok());
    QCOMPARE(r.nummer, naechste);
}

void TestAblage::stornoGanzOderGarNicht() {
    // A cancellation changes three records; when its line cannot be written none
    // of them changes, and its XML and number are gone again.
    QTemporaryDir dir;
    auto ablage = oeffne(dir.path());
    Rechnung anz = entwurf(QDate(2025, 3, 1), QStringLiteral("386"));
    QVERIFY(ablage->ausstellenUndAblegen(anz).ok());
    Rechnung schluss = entwurf(QDate(2025, 4, 1));
    schluss.anzahlungen = {{*anz.nummer, 20000, 3800, 23800}};
    QVERIFY(ablage->ausstellenUndAblegen(schluss).ok());
    const auto vorher = gespeichert(dir.path());
    const QList<AbgelegteRechnung> saetze = ablage->rechnungen();

    QVERIFY(QFile::rename(ablage->journal(), ablage->journal() + QStringLiteral(".weg")));
    QVERIFY(QDir().mkpath(ablage->journal()));
    const Ablage::Ausstellung s = ablage->storniereUndAblege(ablage->rechnungen()[1]);
    QVERIFY(!s.ok());
    QVERIFY(s.xml.isEmpty());
    QCOMPARE(ablage->rechnungen(), saetze);
    QVERIFY(!ablage->rechnungen()[1].storniertDurch);
    QCOMPARE(ablage->rechnungen()[0].verrechnetIn, schluss.nummer);
    QVERIFY(!QFile::exists(ablage->belegOrdner() + QStringLiteral("/RE-2025-0003.xml")));

    QVERIFY(QDir(ablage->journal()).removeRecursively());
    QVERIFY(QFile::rename(ablage->journal() + QStringLiteral(".weg"), ablage->journal()));
    QCOMPARE(gespeichert(dir.path()), vorher);
    QVERIFY(ablage->storniereUndAblege(ablage->rechnungen()[1]).ok());
    auto wieder = oeffne(dir.path());
    QCOMPARE(wieder->rechnungen().size(), 3);
    QCOMPARE(wieder->rechnungen()[1].storniertDurch, QStringLiteral("RE-2025-0003"));
    QVERIFY(!wieder->rechnungen()[0].verrechnetIn);
}

void TestAblage::markierenOhneSchreibenBleibtUngesetzt() {
    QTemporaryDir dir;
    auto ablage = oeffne(dir.path());
    Rechnung r = entwurf();
    QVERIFY(ablage->ausstellenUndAblegen(r).ok());
    QVERIFY(QDir().mkpath(ablage->journal()));
    const auto fehler = ablage->markiereBezahlt(*r.nummer, QDate(2025, 4, 1));
    QVERIFY(fehler);
    QVERIFY(fehler->startsWith(
        QStringLiteral("Das Rechnungsarchiv konnte nicht gespeichert werden: ")));
    QVERIFY(!ablage->rechnungen().first().bezahltAm);
    QVERIFY(ablage->markiereGesendet(*r.nummer, QDateTime::currentDateTime()));
    QVERIFY(!ablage->rechnungen().first().gesendetAm);
}

void TestAblage::satzLesen_data() {
    QTest::addColumn<QString>("zeiger");
    QTest::addColumn<QByteArray>("wert");
    QTest::addColumn<bool>("gelingt");
    QTest::newRow("unverändert") << "/typ" << QByteArray(R"("380")") << true;
    QTest::newRow("netto 1.0") << "/netto" << QByteArray("1.0") << false;
    QTest::newRow("brutto als Text") << "/brutto" << QByteArray(R"("119")") << false;
    QTest::newRow("ust fehlt") << "/ust" << QByteArray("entfernen") << false;
    QTest::newRow("datum ungültig") << "/datum" << QByteArray(R"("2025-02-30")") << false;
    QTest::newRow("datum ohne Null") << "/datum" << QByteArray(R"("2025-3-14")") << false;
    QTest::newRow("datum mit Uhrzeit") << "/datum" << QByteArray(R"("2025-03-14T10:00")") << false;
    QTest::newRow("datum Jahr 0") << "/datum" << QByteArray(R"("0000-03-14")") << false;
    QTest::newRow("bezahltAm ungültig") << "/bezahltAm" << QByteArray(R"("gestern")") << false;
    QTest::newRow("bezahltAm gültig") << "/bezahltAm" << QByteArray(R"("2025-04-01")") << true;
    QTest::newRow("gesendetAm unlesbar") << "/gesendetAm" << QByteArray(R"("irgendwann")") << true;
    QTest::newRow("gesendetAm keine Zeichenkette") << "/gesendetAm" << QByteArray("5") << false;
    QTest::newRow("referenzAuf als Zahl") << "/referenzAuf" << QByteArray("384") << false;
    QTest::newRow("kundennummer null") << "/kundennummer" << QByteArray("null") << true;
    QTest::newRow("sha256 fehlt") << "/sha256" << QByteArray("entfernen") << false;
    QTest::newRow("bauplan als Liste") << "/bauplan" << QByteArray("[]") << false;
    QTest::newRow("bauplan fehlt") << "/bauplan" << QByteArray("entfernen") << true;
    QTest::newRow("unbekannter Schlüssel") << "/extra" << QByteArray("1") << true;
    QTest::newRow("datei mit Elternordner")
        << "/datei" << QByteArray(R"("../index.json")") << false;
    QTest::newRow("datei absolut") << "/datei" << QByteArray(R"("/etc/passwd")") << false;
    QTest::newRow("datei in Unterordner")
        << "/datei" << QByteArray(R"("alt/RE-2025-0001.xml")") << false;
    QTest::newRow("datei mit Rückstrich") << "/datei" << QByteArray(R"("..\\x.xml")") << false;
    QTest::newRow("datei leer") << "/datei" << QByteArray(R"("")") << false;
    QTest::newRow("datei ..") << "/datei" << QByteArray(R"("..")") << false;
    QTest::newRow("datei anderer einfacher Name") << "/datei" << QByteArray(R"("alt.xml")") << true;
}

void TestAblage::satzLesen() {
    QFETCH(QString, zeiger);
    QFETCH(QByteArray, wert);
    QFETCH(bool, gelingt);
    Json satz =
        Json::parse(R"({"nummer":"RE-2025-0001","datum":"2025-03-14","kunde":"Kunde AG",)"
                    R"("netto":100,"ust":19,"brutto":119,"typ":"380","referenzAuf":"RE-2024-0009",)"
                    R"("kundennummer":"KD-0001","sha256":"ab","datei":"RE-2025-0001.xml",)"
                    R"("bauplan":{"x":1}})");
    // The record in an index of the first format (its blueprint inside, read as
    // a tree) and of today's (the blueprint's place, read as a stream): the same
    // rules, the same message.
    QStringList fehler;
    for (const bool heute : {false, true}) {
        Json form = satz;
        if (heute) {
            form.erase("bauplan");
            form["bauplanStelle"] = 0;
        }
        form = geaendert(form, zeiger, wert);

        QTemporaryDir dir;
        Json wurzel = Json::object();
        if (heute) wurzel["format"] = 2;
        wurzel["rechnungen"] = Json::array({form});
        schreibe(dir.filePath(QStringLiteral("index.json")), speicher::kompakt(wurzel));
        const Ablage::Oeffnung o = Ablage::oeffnen(dir.path());
        QCOMPARE(o.ok(), gelingt);
        if (!gelingt) {
            QCOMPARE(o.art, speicher::Oeffnungsfehler::inhaltFehlerhaft);
            fehler.append(o.fehler);
            continue;
        }
        const AbgelegteRechnung& r = o.geoeffnet->rechnungen().first();
        QCOMPARE(r.nummer, QStringLiteral("RE-2025-0001"));
        QCOMPARE(r.datum, QDate(2025, 3, 14));
        QCOMPARE(r.kunde, QStringLiteral("Kunde AG"));
        QCOMPARE(r.netto, 100);
        QCOMPARE(r.brutto, 119);
        QCOMPARE(r.referenzAuf, QStringLiteral("RE-2024-0009"));
        QCOMPARE(r.hatBauplan(), !(zeiger == QLatin1String("/bauplan") && !heute));
        if (zeiger == QLatin1String("/gesendetAm")) QVERIFY(!r.gesendetAm);
        if (zeiger == QLatin1String("/bauplan")) QVERIFY(r.bauplan.empty());
        if (zeiger == QLatin1String("/kundennummer")) QVERIFY(!r.kundennummer);
        if (zeiger == QLatin1String("/bezahltAm")) QCOMPARE(r.bezahltAm, QDate(2025, 4, 1));
    }
    if (!gelingt) QCOMPARE(fehler.first(), fehler.last());
}

namespace {

// Enough records for two pieces.
constexpr int kGrosseZahl = 4500;
// A record in the second of two pieces, and one further on.
constexpr int kImZweiten = 3500;
constexpr int kWeiterHinten = 4400;

// Record i of a large index as today's version writes it, with `netto` as its
// "netto" member (empty: none).
QByteArray grosserSatz(int i, const QByteArray& netto = "\"netto\":100,") {
    const QByteArray nummer = "RE-2025-" + QByteArray::number(i).rightJustified(5, '0');
    return "{\"nummer\":\"" + nummer + R"(","datum":"2025-03-14","kunde":"Kunde )" +
           QByteArray::number(i) + "\"," + netto +
           R"("ust":19,"brutto":119,"typ":"380","sha256":"ab","datei":")" + nummer + R"(.xml"})";
}

// The records of a large index, one changed by `aendern` (index, record text).
QByteArray grosseListe(const std::function<QByteArray(int, QByteArray)>& aendern = {}) {
    QByteArray liste;
    for (int i = 1; i <= kGrosseZahl; ++i) {
        if (i > 1) liste += ',';
        QByteArray satz = grosserSatz(i);
        liste += aendern ? aendern(i, satz) : satz;
    }
    return liste;
}

// The message of opening a small index holding only `satz` (read in one go).
QString fehlerEinesSatzes(const QByteArray& satz) {
    QTemporaryDir dir;
    schreibe(dir.filePath(QStringLiteral("index.json")),
             R"({"format":2,"rechnungen":[)" + satz + "]}");
    return Ablage::oeffnen(dir.path()).fehler;
}

}  // namespace

void TestAblage::grosserIndex_data() {
    QTest::addColumn<QByteArray>("index");
    QTest::addColumn<int>("saetze");      // -1: the opening fails
    QTest::addColumn<QString>("fehler");  // the expected message when it fails
    QTest::addColumn<qint64>("stand");    // the number range's stand for 2025
    const QByteArray kopf = R"({"format":2,"nummernstand":{"2025":4500},"rechnungen":[)";
    QTest::newRow("heutige Form") << kopf + grosseListe() + "]}" << kGrosseZahl << QString()
                                  << qint64(kGrosseZahl);
    QTest::newRow("Leerraum am Ende") << kopf + grosseListe() + "]}\n\n"
                                      << kGrosseZahl << QString() << qint64(kGrosseZahl);
    // Written by hand or by another program: the stand after the list counts.
    QTest::newRow("Stand nach der Liste")
        << R"({"format":2,"rechnungen":[)" + grosseListe() + R"(],"nummernstand":{"2025":9500}})"
        << kGrosseZahl << QString() << qint64(9500);
    // The tree keeps the last of two lists under the same key.
    QTest::newRow("Liste zweimal")
        << R"({"format":2,"rechnungen":[],"rechnungen":[)" + grosseListe() + "]}" << kGrosseZahl
        << QString() << qint64(0);
    QTest::newRow("Liste unter anderem Namen")
        << R"({"format":2,"alt":[)" + grosseListe() + "]}" << 0 << QString() << qint64(0);
    const QByteArray ohneNetto = grosserSatz(1, "");
    const QByteArray nettoText = grosserSatz(1, R"("netto":"100",)");
    QTest::newRow("Fehler im letzten Stück")
        << kopf + grosseListe([&](int i, QByteArray satz) {
               return i == kWeiterHinten ? grosserSatz(i, R"("netto":"100",)") : satz;
           }) + "]}"
        << -1 << fehlerEinesSatzes(nettoText) << qint64(0);
    // The first fault in the order of the file is named, not the first piece's to finish.
    QTest::newRow("Fehler in zwei Stücken")
        << kopf + grosseListe([&](int i, QByteArray satz) {
               return i == kImZweiten ? grosserSatz(i, R"("netto":"100",)")
                      : i == 3        ? grosserSatz(i, "")
                                      : satz;
           }) + "]}"
        << -1 << fehlerEinesSatzes(ohneNetto) << qint64(0);
    QTest::newRow("Nummer doppelt über Stücke")
        << kopf + grosseListe([](int i, QByteArray satz) {
               return i == kGrosseZahl ? grosserSatz(1) : satz;
           }) + "]}"
        << -1
        << QStringLiteral(
               "Das Rechnungsarchiv konnte nicht geöffnet werden: Die "
               "Rechnungsnummer RE-2025-00001 steht zweimal im Index.")
        << qint64(0);
    QTest::newRow("kein JSON am Ende")
        << kopf + grosseListe() + "]" << -1 << QString() << qint64(0);
    // A record with its blueprint inside (the first format's) among today's.
    QTest::newRow("Satz mit Bauplan")
        << kopf + grosseListe([](int i, QByteArray satz) {
               return i == kImZweiten ? satz.chopped(1) + R"(,"bauplan":{"x":[1]}})" : satz;
           }) + "]}"
        << kGrosseZahl << QString() << qint64(kGrosseZahl);
}

void TestAblage::grosserIndex() {
    QFETCH(QByteArray, index);
    QFETCH(int, saetze);
    QFETCH(QString, fehler);
    QFETCH(qint64, stand);
    QTemporaryDir dir;
    schreibe(dir.filePath(QStringLiteral("index.json")), index);
    const Ablage::Oeffnung o = Ablage::oeffnen(dir.path());
    if (saetze < 0) {
        QVERIFY(!o.ok());
        if (!fehler.isEmpty()) QCOMPARE(o.fehler, fehler);
        QVERIFY(!o.fehler.isEmpty());
        return;
    }
    QVERIFY2(o.ok(), qPrintable(o.fehler));
    const QList<AbgelegteRechnung>& r = o.geoeffnet->rechnungen();
    QCOMPARE(r.size(), saetze);
    // Every record in the order of the file, none twice, none lost at a piece's edge.
    for (int i = 0; i < r.size(); ++i) {
        const QString nummer = QStringLiteral("RE-2025-%1").arg(i + 1, 5, 10, QLatin1Char('0'));
        if (r[i].nummer != nummer || r[i].kunde != QStringLiteral("Kunde %1").arg(i + 1))
            QFAIL(qPrintable(QStringLiteral("Satz %1: %2").arg(i + 1).arg(r[i].nummer)));
        QCOMPARE(r[i].hatBauplan(),
                 i + 1 == kImZweiten && QByteArray(QTest::currentDataTag()) == "Satz mit Bauplan");
    }
    if (!r.isEmpty()) QCOMPARE(r.last().brutto, 119);
    QCOMPARE(o.geoeffnet->nummernkreis().stand().value(2025), stand);
}

void TestAblage::kaputterIndexScheitert_data() {
    QTest::addColumn<QByteArray>("index");
    QTest::newRow("kein JSON") << QByteArray(R"({"rechnungen":[)");
    QTest::newRow("kein Objekt") << QByteArray("[]");
    QTest::newRow("rechnungen kein Liste") << QByteArray(R"({"rechnungen":{}})");
    QTest::newRow("Stand kein Objekt") << QByteArray(R"({"nummernstand":[1]})");
    QTest::newRow("Stand als Text") << QByteArray(R"({"nummernstand":{"2025":"4"}})");
    QTest::newRow("Jahr keine Zahl") << QByteArray(R"({"nummernstand":{"neu":4}})");
    QTest::newRow("Format kein Objekt") << QByteArray(R"({"nummernformat":"RE"})");
    QTest::newRow("Stellen als Text") << QByteArray(R"({"nummernformat":{"stellen":"4"}})");
    // Listed, exported and booked twice otherwise.
    QTest::newRow("Nummer doppelt") << QByteArray(
        R"({"format":2,"rechnungen":[)"
        R"({"nummer":"RE-2025-0001","datum":"2025-03-20","kunde":"K","netto":1,)"
        R"("ust":0,"brutto":1,"typ":"380","sha256":"x","datei":"RE-2025-0001.xml"},)"
        R"({"nummer":"RE-2025-0001","datum":"2025-03-21","kunde":"K","netto":1,)"
        R"("ust":0,"brutto":1,"typ":"380","sha256":"y","datei":"RE-2025-0001.xml"}]})");
    QTest::newRow("unbekanntes Format") << QByteArray(R"({"format":3,"rechnungen":[]})");
    // A blueprint nested 100 000 levels deep (200 KB) in an otherwise sound record:
    // copying it would overflow the stack on every opening.
    QTest::newRow("Bauplan 100000 Ebenen tief")
        << QByteArray(R"({"rechnungen":[{"nummer":"RE-2025-0001","datum":"2025-03-20",)"
                      R"("kunde":"K","netto":1,"ust":0,"brutto":1,"typ":"380","sha256":"x",)"
                      R"("datei":"RE-2025-0001.xml","bauplan":{"a":)") +
               QByteArray(100000, '[') + QByteArray(100000, ']') + QByteArray("}}]}");
}

void TestAblage::kaputterIndexScheitert() {
    QFETCH(QByteArray, index);
    QTemporaryDir dir;
    schreibe(dir.filePath(QStringLiteral("index.json")), index);
    const Ablage::Oeffnung o = Ablage::oeffnen(dir.path());
    QVERIFY(!o.ok());
    QVERIFY(!o.fehler.isEmpty());
    if (QByteArray(QTest::currentDataTag()) == "Nummer doppelt") {
        QCOMPARE(o.fehler, QStringLiteral("Das Rechnungsarchiv konnte nicht geöffnet werden: Die "
                                          "Rechnungsnummer RE-2025-0001 steht zweimal im Index."));
    }
    QCOMPARE(testhilfe::lies(dir.filePath(QStringLiteral("index.json"))), index);
}

void TestAblage::kopieAendertNurWasGegebenIst() {
    AbgelegteRechnung r;
    r.nummer = QStringLiteral("RE-2025-0001");
    r.verrechnetIn = QStringLiteral("RE-2025-0009");
    r.bezahltAm = QDate(2025, 1, 1);
    const AbgelegteRechnung gleich = r.kopie({});
    QCOMPARE(gleich, r);
    const AbgelegteRechnung k = r.kopie({.gesendetAm = QDateTime(QDate(2025, 2, 1), QTime(8, 0)),
                                         .verrechnetIn = QStringLiteral("RE-2025-0010"),
                                         .verrechnungLoeschen = true});
    QVERIFY(!k.verrechnetIn);
    QCOMPARE(k.bezahltAm, r.bezahltAm);
    QCOMPARE(k.gesendetAm, QDateTime(QDate(2025, 2, 1), QTime(8, 0)));
    QCOMPARE(r.kopie({.verrechnetIn = QStringLiteral("RE-2025-0010")}).verrechnetIn,
             QStringLiteral("RE-2025-0010"));
}

void TestAblage::nummernkreisUebernehmen() {
    QTemporaryDir dir;
    schreibe(dir.filePath(QStringLiteral("index.json")),
             R"({"nummernstand":{"2024":12,"2025":800}})");
    auto ablage = oeffne(dir.path());
    QVERIFY(ablage->formatAenderbar());

    modell::Nummernformat kaputt;
    kaputt.muster = QStringLiteral("RE-%jahr%");
    QCOMPARE(ablage->uebernimmNummernkreis(kaputt, 2025, 500),
             QStringLiteral("Das Muster braucht %nr%."));
    QCOMPARE(ablage->nummernkreis().nummernformat(), modell::Nummernformat{});

    modell::Nummernformat neu;
    neu.muster = QStringLiteral("AR%jahr%_%nr%");
    neu.stellen = 5;
    QVERIFY(!ablage->uebernimmNummernkreis(neu, 2025, 500));  // lower: 800 stays
    QCOMPARE(ablage->nummernkreis().vorschau(2025), QStringLiteral("AR2025_00801"));
    QVERIFY(!ablage->uebernimmNummernkreis(neu, 2026, 500));
    QCOMPARE(ablage->nummernkreis().vorschau(2026), QStringLiteral("AR2026_00501"));
    QCOMPARE(ablage->nummernkreis().vorschau(2024), QStringLiteral("AR2024_00013"));
    QCOMPARE(
        testhilfe::lies(ablage->index()),
        QByteArray(
            R"({"format":2,"nummernformat":{"muster":"AR%jahr%_%nr%","stellen":5,"ersatzKuerzel":"AR"},)"
            R"("nummernstand":{"2024":12,"2025":800,"2026":500},"rechnungen":[]})"));

    stelleUhr(QDate(2026, 2, 1));
    Rechnung r = entwurf(QDate(2026, 2, 1));
    QVERIFY(ablage->ausstellenUndAblegen(r).ok());
    QCOMPARE(r.nummer, QStringLiteral("AR2026_00501"));
    QVERIFY(!ablage->formatAenderbar());
    const QByteArray vorher = testhilfe::lies(ablage->index());
    QCOMPARE(ablage->uebernimmNummernkreis(modell::Nummernformat{}, 2026, 900),
             QStringLiteral("Der Nummernkreis läuft bereits — Format steht fest."));
    QCOMPARE(ablage->nummernkreis().nummernformat(), neu);
    QCOMPARE(testhilfe::lies(ablage->index()), vorher);

    auto wieder = oeffne(dir.path());
    QCOMPARE(wieder->nummernkreis(), ablage->nummernkreis());
}

void TestAblage::nummernkreisAufLeeremArchivSetztDenStand() {
    QTemporaryDir dir;
    auto ablage = oeffne(dir.path());
    QVERIFY(!ablage->uebernimmNummernkreis(modell::Nummernformat{}, 2025, 500));
    Rechnung r = entwurf();
    QVERIFY(ablage->ausstellenUndAblegen(r).ok());
    QCOMPARE(r.nummer, QStringLiteral("RE-2025-0501"));
}

void TestAblage::bauplanLaesstUngesetztesWeg() {
    const Rechnung r = entwurf();
    QCOMPARE(speicher::kompakt(ablage::bauplanVon(r)), QByteArray(kBauplan1));
    const Rechnung zurueck = ablage::rechnungAusBauplanDaten(ablage::bauplanVon(r));
    QCOMPARE(zurueck.steuerfall, modell::Steuerfall::inland);
    QCOMPARE(zurueck.sprache, QStringLiteral("de"));
    QVERIFY(zurueck.anzahlungen.isEmpty());
    QCOMPARE(zurueck.leistungsdatum, std::optional<QDate>(QDate(2025, 3, 14)));
    QCOMPARE(zurueck.typ, QStringLiteral("380"));
    QCOMPARE(zurueck.status, modell::Status::entwurf);
    QVERIFY(!zurueck.nummer);
    QVERIFY(!zurueck.sha256);
}

void TestAblage::bauplanHinUndZurueck() {
    Rechnung r = entwurf(QDate(2025, 6, 30), QStringLiteral("384"));
    r.kaeufer.kuerzel = QStringLiteral("MUE");
    r.kaeufer.ustId = QStringLiteral("ATU12345678");
    r.kaeufer.land = QStringLiteral("AT");
    r.verkaeufer.steuernummer = QStringLiteral("30/123/45678");
    r.verkaeufer.email = QStringLiteral("info@muster.de");
    r.verkaeufer.telefon = QStringLiteral("+49 30 1");
    r.fuegePositionHinzu(modell::Position{QStringLiteral("Lizenz"), 1500, QStringLiteral("C62"),
                                          999, 0, QStringLiteral("AE")});
    r.leitwegId = QStringLiteral("991-1-2");
    r.kaeuferReferenz = QStringLiteral("PO-7");
    r.kleinunternehmer = true;
    r.waehrung = QStringLiteral("USD");
    r.zahlungszielTage = 30;
    r.steuerfall = modell::Steuerfall::euRc;
    r.sprache = QStringLiteral("en");
    r.zweisprachig = true;
    r.skontoTage = 7;
    r.skontoProzentBp = 250;
    r.leistungVon = QDate(2025, 6, 1);
    r.leistungBis = QDate(2025, 6, 30);
    r.anzahlungen = {{QStringLiteral("RE-2025-0001"), 10000, 1900, 11900},
                     {QStringLiteral("RE-2025-0002"), 500, 95, 595}};
    r.nummer = QStringLiteral("RE-2025-0010");
    r.referenzAuf = QStringLiteral("RE-2025-0009");

    const ablage::Bauplan plan = ablage::bauplanVon(r);
    QCOMPARE(QByteArray::fromStdString(plan.at("steuerfall").get<std::string>()),
             QByteArray("euRc"));
    QVERIFY(!plan.contains("typ") && !plan.contains("nummer") && !plan.contains("referenzAuf"));
    QVERIFY(!plan.at("kaeufer").contains("kuerzel"));
    // What the documents print is kept: the period after the date older readers
    // take, the bilingual flag after the language.
    const QByteArray kompakt = speicher::kompakt(plan);
    QVERIFY2(kompakt.contains(R"("leistungsdatum":"2025-06-30","leistungVon":"2025-06-01",)"
                              R"("leistungBis":"2025-06-30","zahlungszielTage":30)"),
             kompakt.constData());
    QVERIFY2(kompakt.contains(R"("sprache":"en","zweisprachig":true,"skontoTage":7)"),
             kompakt.constData());

    const Rechnung z = ablage::rechnungAusBauplanDaten(plan);
    modell::Partei kaeuferOhneKuerzel = r.kaeufer;
    kaeuferOhneKuerzel.kuerzel.reset();
    QCOMPARE(z.verkaeufer, r.verkaeufer);
    QCOMPARE(z.kaeufer, kaeuferOhneKuerzel);
    QCOMPARE(z.positionen(), r.positionen());
    QCOMPARE(z.datum, r.datum);
    QCOMPARE(z.leitwegId, r.leitwegId);
    QCOMPARE(z.kaeuferReferenz, r.kaeuferReferenz);
    QCOMPARE(z.kleinunternehmer, true);
    QCOMPARE(z.waehrung, r.waehrung);
    QCOMPARE(z.zahlungszielTage, 30);
    QCOMPARE(z.iban, r.iban);
    QCOMPARE(z.steuerfall, r.steuerfall);
    QCOMPARE(z.sprache, r.sprache);
    QCOMPARE(z.skontoTage, r.skontoTage);
    QCOMPARE(z.skontoProzentBp, r.skontoProzentBp);
    QCOMPARE(z.anzahlungen, r.anzahlungen);
    QCOMPARE(z.ustGruppen(), r.ustGruppen());
    QCOMPARE(z.zahlbetragCent(), r.zahlbetragCent());
    QVERIFY(!z.leistungsdatum);
    QCOMPARE(z.leistungVon, r.leistungVon);
    QCOMPARE(z.leistungBis, r.leistungBis);
    QVERIFY(z.zweisprachig);
    QCOMPARE(z.typ, QStringLiteral("380"));
    QVERIFY(!z.nummer && !z.referenzAuf);

    // A blueprint stored before periods and the bilingual flag were kept reads
    // as it always did: the issue date as delivery date, not bilingual.
    Json alt = plan;
    alt.erase("leistungVon");
    alt.erase("leistungBis");
    alt.erase("zweisprachig");
    const Rechnung vonFrueher = ablage::rechnungAusBauplanDaten(alt);
    QCOMPARE(vonFrueher.leistungsdatum, std::optional<QDate>(QDate(2025, 6, 30)));
    QVERIFY(!vonFrueher.leistungVon && !vonFrueher.leistungBis);
    QVERIFY(!vonFrueher.zweisprachig);

    // A period with only one end stays so.
    Json nurAnfang = plan;
    nurAnfang.erase("leistungBis");
    const Rechnung offen = ablage::rechnungAusBauplanDaten(nurAnfang);
    QCOMPARE(offen.leistungVon, r.leistungVon);
    QVERIFY(!offen.leistungBis && !offen.leistungsdatum);

    const Rechnung mitZeitraum =
        ablage::rechnungAusBauplanDaten(plan, {.datum = QDate(2025, 8, 1),
                                               .leistungVon = QDate(2025, 7, 1),
                                               .leistungBis = QDate(2025, 7, 31)});
    QCOMPARE(mitZeitraum.datum, QDate(2025, 8, 1));
    QVERIFY(!mitZeitraum.leistungsdatum);
    QCOMPARE(mitZeitraum.leistungVon, std::optional<QDate>(QDate(2025, 7, 1)));
    QCOMPARE(mitZeitraum.leistungBis, std::optional<QDate>(QDate(2025, 7, 31)));
}

void TestAblage::bauplanLesen_data() {
    QTest::addColumn<QString>("zeiger");
    QTest::addColumn<QByteArray>("wert");
    QTest::addColumn<bool>("gelingt");
    QTest::newRow("menge 1.0") << "/positionen/0/menge" << QByteArray("1.0") << false;
    QTest::newRow("preis als Text") << "/positionen/0/preis" << QByteArray(R"("100")") << false;
    QTest::newRow("satz zu groß") << "/positionen/0/satz" << QByteArray("4294967296") << false;
    QTest::newRow("bez fehlt") << "/positionen/0/bez" << QByteArray("entfernen") << false;
    QTest::newRow("kat fehlt") << "/positionen/0/kat" << QByteArray("entfernen") << true;
    QTest::newRow("Zeile kein Objekt") << "/positionen/0" << QByteArray("3") << false;
    QTest::newRow("positionen fehlt") << "/positionen" << QByteArray("entfernen") << false;
    QTest::newRow("positionen kein Liste") << "/positionen" << QByteArray("{}") << false;
    QTest::newRow("verkaeufer fehlt") << "/verkaeufer" << QByteArray("entfernen") << false;
    QTest::newRow("name fehlt") << "/kaeufer/name" << QByteArray("entfernen") << false;
    QTest::newRow("land fehlt") << "/kaeufer/land" << QByteArray("entfernen") << true;
    QTest::newRow("strasse fehlt") << "/kaeufer/strasse" << QByteArray("entfernen") << true;
    QTest::newRow("ustId als Zahl") << "/kaeufer/ustId" << QByteArray("7") << false;
    QTest::newRow("datum ungültig") << "/datum" << QByteArray(R"("14.03.2025")") << false;
    QTest::newRow("datum fehlt") << "/datum" << QByteArray("entfernen") << false;
    QTest::newRow("leistungsdatum fehlt") << "/leistungsdatum" << QByteArray("entfernen") << false;
    QTest::newRow("kleinunternehmer als Zahl") << "/kleinunternehmer" << QByteArray("0") << false;
    QTest::newRow("kleinunternehmer fehlt")
        << "/kleinunternehmer" << QByteArray("entfernen") << true;
    QTest::newRow("zahlungszielTage 14.0") << "/zahlungszielTage" << QByteArray("14.0") << false;
    QTest::newRow("zahlungszielTage fehlt")
        << "/zahlungszielTage" << QByteArray("entfernen") << true;
    QTest::newRow("steuerfall unbekannt") << "/steuerfall" << QByteArray(R"("mond")") << true;
    QTest::newRow("steuerfall als Zahl") << "/steuerfall" << QByteArray("1") << false;
    QTest::newRow("anzahlungen kein Liste") << "/anzahlungen" << QByteArray("{}") << false;
    QTest::newRow("anzahlung ohne brutto")
        << "/anzahlungen" << QByteArray(R"([{"nummer":"A","netto":1,"ust":0}])") << false;
    QTest::newRow("unbekannter Schlüssel") << "/farbe" << QByteArray(R"("grün")") << true;
    QTest::newRow("leistungVon ungültig") << "/leistungVon" << QByteArray(R"("1.2.2025")") << false;
    QTest::newRow("leistungBis als Zahl") << "/leistungBis" << QByteArray("20250228") << false;
    QTest::newRow("leistungBis allein") << "/leistungBis" << QByteArray(R"("2025-02-28")") << true;
    QTest::newRow("zweisprachig als Text") << "/zweisprachig" << QByteArray(R"("ja")") << false;
    QTest::newRow("zweisprachig") << "/zweisprachig" << QByteArray("true") << true;
}

void TestAblage::bauplanLesen() {
    QFETCH(QString, zeiger);
    QFETCH(QByteArray, wert);
    QFETCH(bool, gelingt);
    const Json plan = geaendert(Json::parse(kBauplan1), zeiger, wert);
    bool gelungen = false;
    modell::Rechnung r;
    try {
        r = ablage::rechnungAusBauplanDaten(plan);
        gelungen = true;
    } catch (const speicher::Lesefehler&) {
    }
    QCOMPARE(gelungen, gelingt);
    if (!gelungen) return;
    // Defaults of absent keys.
    if (zeiger == QLatin1String("/positionen/0/kat"))
        QCOMPARE(r.positionen()[0].kat, QStringLiteral("S"));
    if (zeiger == QLatin1String("/kaeufer/land")) QCOMPARE(r.kaeufer.land, QStringLiteral("DE"));
    if (zeiger == QLatin1String("/kaeufer/strasse")) QCOMPARE(r.kaeufer.strasse, QString());
    if (zeiger == QLatin1String("/zahlungszielTage")) QCOMPARE(r.zahlungszielTage, 14);
    if (zeiger == QLatin1String("/steuerfall")) QCOMPARE(r.steuerfall, modell::Steuerfall::inland);
    if (zeiger == QLatin1String("/leistungBis")) {
        QCOMPARE(r.leistungBis, std::optional<QDate>(QDate(2025, 2, 28)));
        QVERIFY(!r.leistungVon && !r.leistungsdatum);
    }
    if (zeiger == QLatin1String("/zweisprachig")) QVERIFY(r.zweisprachig);
    if (zeiger == QLatin1String("/farbe")) QVERIFY(!r.zweisprachig && !r.leistungVon);
}

void TestAblage::leererBauplanIstNichtLesbar() {
    QVERIFY_THROWS_EXCEPTION(speicher::Lesefehler, ablage::rechnungAusBauplanDaten(Json::object()));
    AbgelegteRechnung ohne;
    ohne.nummer = QStringLiteral("RE-2025-0001");
    QVERIFY_THROWS_EXCEPTION(speicher::Lesefehler, ablage::rechnungAusBauplan(ohne));
}

void TestAblage::wiederaufbauAusDemArchiv_data() {
    QTest::addColumn<QString>("typ");
    QTest::addColumn<bool>("zeitraum");
    QTest::newRow("Rechnung") << "380" << false;
    QTest::newRow("Anzahlung") << "386" << false;
    QTest::newRow("Storno") << "384" << false;
    QTest::newRow("Rechnung mit Zeitraum") << "380" << true;
    QTest::newRow("Storno mit Zeitraum") << "384" << true;
}

void TestAblage::wiederaufbauAusDemArchiv() {
    QFETCH(QString, typ);
    QFETCH(bool, zeitraum);
    QTemporaryDir dir;
    auto ablage = oeffne(dir.path());
    Rechnung r =
        entwurf(QDate(2025, 3, 14), typ == QLatin1String("384") ? QStringLiteral("380") : typ);
    if (zeitraum) {
        r.leistungVon = QDate(2025, 2, 14);
        r.leistungBis = QDate(2025, 3, 13);
        r.sprache = QStringLiteral("en");
        r.zweisprachig = true;
    }
    QVERIFY(ablage->ausstellenUndAblegen(r).ok());
    if (typ == QLatin1String("384")) {
        QVERIFY(ablage->storniereUndAblege(ablage->rechnungen().first()).ok());
    }
    const AbgelegteRechnung& satz = ablage->rechnungen().last();
    const QByteArray archiviert =
        testhilfe::lies(ablage->belegOrdner() + QLatin1Char('/') + satz.datei);

    const Rechnung neu = ablage::rechnungAusBauplan(satz);
    QCOMPARE(neu.typ, typ);
    QCOMPARE(neu.nummer, satz.nummer);
    QCOMPARE(neu.sha256, sha(archiviert));
    QCOMPARE(neu.referenzAuf, satz.referenzAuf);
    QCOMPARE(neu.status, modell::Status::ausgestellt);
    if (typ == QLatin1String("384")) QCOMPARE(neu.referenzAuf, QStringLiteral("RE-2025-0001"));
    QCOMPARE(neu.leistungVon, r.leistungVon);
    QCOMPARE(neu.leistungBis, r.leistungBis);
    QCOMPARE(neu.zweisprachig, r.zweisprachig);
    // The rebuilt invoice writes the archived document byte for byte, its time of
    // supply included.
    QCOMPARE(generator_ubl::erzeugeUbl(neu), archiviert);
}

KONTIVO_TEST_MAIN(TestAblage)
#include "test_ablage.moc"
