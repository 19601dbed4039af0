#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/erstellen/rechnungen/rechnungen_zustand.h"
#include "beispiele.h"
#include "domain/ablage/ablage.h"
#include "domain/bestaende/angebote.h"
#include "plattform/uhr.h"
#include "testhilfe.h"

using ablage::AbgelegteRechnung;
using angebote::Angebot;
using angebote::Angebotsstatus;
using eingangsablage::Eingangsbeleg;
using erstellen_ui::Zeilenfarbe;

namespace {

modell::Rechnung entwurf(QDate datum, qint64 preis = 10000) {
    return beispiel::entwurf(
        {modell::Position{QStringLiteral("Beratung"), 1000, QStringLiteral("HUR"), preis, 1900}},
        datum);
}

AbgelegteRechnung satz(const QString& typ) {
    AbgelegteRechnung e;
    e.nummer = QStringLiteral("RE-2026-0007");
    e.datum = QDate(2026, 3, 5);
    e.kunde = QStringLiteral("Kunde AG");
    e.brutto = 119000;
    e.typ = typ;
    e.bauplan = ablage::bauplanVon(entwurf(QDate(2026, 3, 5)));
    return e;
}

Angebot angebot(Angebotsstatus status) {
    Angebot a;
    a.nummer = QStringLiteral("AN-2026-0001");
    a.datum = QDate(2026, 12, 3);
    a.gueltigBis = QDate(2027, 1, 2);
    a.kunde = QStringLiteral("Kunde AG");
    a.brutto = 119000;
    a.status = status;
    return a;
}

Eingangsbeleg beleg(const QString& ampel, std::optional<qint64> brutto, const QString& quelle,
                    QDate rechnungsdatum) {
    Eingangsbeleg b;
    b.id = QStringLiteral("EB-0001");
    b.absender = QStringLiteral("Lieferant KG");
    b.ampel = ampel;
    b.brutto = brutto;
    b.quelle = quelle;
    b.rechnungsdatum = rechnungsdatum;
    b.empfangenAm = QDateTime(rechnungsdatum, QTime(0, 0));
    return b;
}

QDateTime um(int j, int m, int t, int h = 0) { return QDateTime(QDate(j, m, t), QTime(h, 0)); }

}  // namespace

class TestRechnungenZustand : public QObject {
    Q_OBJECT

private:
    QTemporaryDir ordner_;

    std::shared_ptr<ablage::Ablage> neuesArchiv(const QString& name) {
        auto o = ablage::Ablage::oeffnen(ordner_.filePath(name));
        if (!o.ok()) qFatal("Archiv: %s", qPrintable(o.fehler));
        return o.geoeffnet;
    }
    std::shared_ptr<angebote::Angebotsbuch> neuesBuch(const QString& name) {
        auto o = angebote::Angebotsbuch::oeffnen(ordner_.filePath(name));
        if (!o.ok()) qFatal("Angebote: %s", qPrintable(o.fehler));
        return o.geoeffnet;
    }

private Q_SLOTS:
    void init() { plattform::setzeUhr(std::make_shared<plattform::FesteUhr>(um(2026, 3, 5, 10))); }
    void cleanup() { plattform::setzeUhr(nullptr); }

    void datumsformen() {
        QCOMPARE(erstellen_ui::kurzDatum(QDate(2026, 3, 5)), QStringLiteral("05.03.2026"));
        QCOMPARE(erstellen_ui::kurzDatum(QDate(2026, 12, 31)), QStringLiteral("31.12.2026"));
    }

    void ausgangsZeile_data() {
        QTest::addColumn<AbgelegteRechnung>("eintrag");
        QTest::addColumn<QString>("fakten");
        QTest::addColumn<bool>("rot");
        QTest::addColumn<QString>("betrag");
        QTest::addColumn<QString>("aktionen");
        QTest::addColumn<QString>("mailTipp");

        const QString neu = QStringLiteral("Per E-Mail an den Kunden");
        QTest::newRow("gewöhnlich")
            << satz(QStringLiteral("380")) << "05.03.2026" << false << "1.190,00 €"
            << "sichern mailen teilen stornieren" << neu;
        QTest::newRow("anzahlung")
            << satz(QStringLiteral("386")) << "05.03.2026 · Anzahlung" << false << "1.190,00 €"
            << "sichern mailen teilen stornieren" << neu;
        auto verrechnet = satz(QStringLiteral("386"));
        verrechnet.verrechnetIn = QStringLiteral("RE-2026-0009");
        QTest::newRow("verrechnet")
            << verrechnet << "05.03.2026 · Anzahlung · verrechnet in RE-2026-0009" << false
            << "1.190,00 €"
            << "sichern mailen teilen stornieren" << neu;
        auto storno = satz(QStringLiteral("384"));
        storno.referenzAuf = QStringLiteral("RE-2026-0003");
        storno.brutto = -119000;
        QTest::newRow("storno") << storno << "05.03.2026 · Korrektur/Storno zu RE-2026-0003" << true
                                << "-1.190,00 €"
                                << "sichern mailen teilen" << neu;
        auto storniert = satz(QStringLiteral("380"));
        storniert.storniertDurch = QStringLiteral("RE-2026-0008");
        QTest::newRow("storniert")
            << storniert << "05.03.2026 · storniert durch RE-2026-0008" << true << "1.190,00 €"
            << "sichern mailen teilen" << neu;
        auto gesendet = satz(QStringLiteral("380"));
        gesendet.gesendetAm = um(2026, 3, 5, 14);
        QTest::newRow("gesendet") << gesendet << "05.03.2026" << false << "1.190,00 €"
                                  << "sichern mailen teilen stornieren"
                                  << "Erneut senden (zuletzt 05.03.2026)";
        auto ohneBauplan = satz(QStringLiteral("380"));
        ohneBauplan.bauplan = ablage::Bauplan::object();
        QTest::newRow("ohne bauplan") << ohneBauplan << "05.03.2026" << false << "1.190,00 €"
                                      << "stornieren" << neu;
        auto dollar = satz(QStringLiteral("380"));
        dollar.bauplan["waehrung"] = "USD";
        QTest::newRow("fremdwährung") << dollar << "05.03.2026" << false << "1.190,00 USD"
                                      << "sichern mailen teilen stornieren" << neu;
    }
    void ausgangsZeile() {
        QFETCH(AbgelegteRechnung, eintrag);
        const auto z = erstellen_ui::ausgangsZeile(eintrag);
        QTEST(z.fakten, "fakten");
        QTEST(z.faktenRot, "rot");
        QTEST(z.betrag, "betrag");
        QStringList aktionen;
        if (z.sichern) aktionen << QStringLiteral("sichern");
        if (z.mailen) aktionen << QStringLiteral("mailen");
        if (z.teilen) aktionen << QStringLiteral("teilen");
        if (z.stornieren) aktionen << QStringLiteral("stornieren");
        QTEST(aktionen.join(QLatin1Char(' ')), "aktionen");
        QTEST(z.mailTipp, "mailTipp");
    }

    void angebotsZeile_data() {
        QTest::addColumn<Angebot>("a");
        QTest::addColumn<QDateTime>("jetzt");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("farbe");
        QTest::addColumn<QString>("aktionen");

        const QString alle = QStringLiteral("umwandeln ablehnen loeschen");
        // Valid until 2.1.2027: as the offer book has it, it runs out once that
        // day has begun.
        QTest::newRow("offen, gültig am Vortag bis zur letzten Sekunde")
            << angebot(Angebotsstatus::offen) << QDateTime(QDate(2027, 1, 1), QTime(23, 59, 59))
            << "gültig bis 2.1.2027" << int(Zeilenfarbe::gruen) << alle;
        QTest::newRow("offen, abgelaufen am Gültigkeitstag")
            << angebot(Angebotsstatus::offen) << QDateTime(QDate(2027, 1, 2), QTime(0, 0, 1))
            << "abgelaufen am 2.1.2027" << int(Zeilenfarbe::rot) << alle;
        QTest::newRow("offen, abgelaufen am Abend des Gültigkeitstags")
            << angebot(Angebotsstatus::offen) << QDateTime(QDate(2027, 1, 2), QTime(23, 59, 59))
            << "abgelaufen am 2.1.2027" << int(Zeilenfarbe::rot) << alle;
        QTest::newRow("offen, abgelaufen am Tag danach")
            << angebot(Angebotsstatus::offen) << um(2027, 1, 3) << "abgelaufen am 2.1.2027"
            << int(Zeilenfarbe::rot) << alle;
        auto angenommen = angebot(Angebotsstatus::angenommen);
        angenommen.wurdeRechnung = QStringLiteral("RE-2026-0042");
        QTest::newRow("angenommen") << angenommen << um(2026, 12, 4) << "angenommen → RE-2026-0042"
                                    << int(Zeilenfarbe::dunkelgrau) << "";
        QTest::newRow("abgelehnt") << angebot(Angebotsstatus::abgelehnt) << um(2026, 12, 4)
                                   << "abgelehnt" << int(Zeilenfarbe::grau) << "loeschen";
    }
    void angebotsZeile() {
        QFETCH(Angebot, a);
        QFETCH(QDateTime, jetzt);
        const auto z = erstellen_ui::angebotsZeile(a, jetzt);
        // The row says what the offer book says.
        QCOMPARE(z.status.startsWith(QStringLiteral("abgelaufen")), a.abgelaufen(jetzt));
        QCOMPARE(z.titel, QStringLiteral("AN-2026-0001 · Kunde AG"));
        QCOMPARE(z.unter, QStringLiteral("1.190,00 € · 3.12.2026"));
        QTEST(z.status, "status");
        QTEST(int(z.statusFarbe), "farbe");
        QVERIFY(z.teilen);
        QStringList aktionen;
        if (z.umwandeln) aktionen << QStringLiteral("umwandeln");
        if (z.ablehnen) aktionen << QStringLiteral("ablehnen");
        if (z.loeschen) aktionen << QStringLiteral("loeschen");
        QTEST(aktionen.join(QLatin1Char(' ')), "aktionen");
    }

    void eingangsZeile_data() {
        QTest::addColumn<Eingangsbeleg>("b");
        QTest::addColumn<int>("ampel");
        QTest::addColumn<QString>("titel");
        QTest::addColumn<QString>("unter");
        QTest::addColumn<QString>("frist");
        QTest::addColumn<bool>("loeschbar");

        const QDate datum(2026, 2, 1);  // kept until 31.12.2034
        auto mitNummer = beleg(QStringLiteral("gruen"), 11900, QStringLiteral("xmlUbl"), datum);
        mitNummer.rechnungsnummer = QStringLiteral("L-77");
        QTest::newRow("grün mit Nummer")
            << mitNummer << int(Zeilenfarbe::gruen) << "L-77 · Lieferant KG"
            << "119,00 € · E-Rechnung"
            << "aufbewahren bis 31.12.2034 · noch 9 Jahre" << false;
        QTest::newRow("rot ohne Nummer")
            << beleg(QStringLiteral("rot"), 11900, QStringLiteral("xmlCii"), datum)
            << int(Zeilenfarbe::rot) << "EB-0001 · Lieferant KG"
            << "119,00 € · E-Rechnung"
            << "aufbewahren bis 31.12.2034 · noch 9 Jahre" << false;
        QTest::newRow("unbekanntes Wort, PDF ohne Daten")
            << beleg(QStringLiteral("gelb"), std::nullopt, QStringLiteral("pdfOhne"), datum)
            << int(Zeilenfarbe::bernstein) << "EB-0001 · Lieferant KG"
            << "ohne Betrag · PDF ohne Rechnungsdaten"
            << "aufbewahren bis 31.12.2034 · noch 9 Jahre" << false;
        QTest::newRow("ein Jahr übrig")
            << beleg(QStringLiteral("amber"), 100, QStringLiteral("xmlUbl"), QDate(2018, 6, 1))
            << int(Zeilenfarbe::bernstein) << "EB-0001 · Lieferant KG"
            << "1,00 € · E-Rechnung"
            << "aufbewahren bis 31.12.2026 · noch 1 Jahr" << false;
        QTest::newRow("abgelaufen")
            << beleg(QStringLiteral("gruen"), 100, QStringLiteral("xmlUbl"), QDate(2017, 6, 1))
            << int(Zeilenfarbe::gruen) << "EB-0001 · Lieferant KG"
            << "1,00 € · E-Rechnung"
            << "Frist abgelaufen (2025) — darf gelöscht werden" << true;
    }
    void eingangsZeile() {
        QFETCH(Eingangsbeleg, b);
        const auto z = erstellen_ui::eingangsZeile(b, um(2026, 3, 5, 10));
        QTEST(int(z.ampel), "ampel");
        QTEST(z.titel, "titel");
        QTEST(z.unter, "unter");
        QTEST(z.frist, "frist");
        QTEST(z.fristAbgelaufen, "loeschbar");
    }

    void eingangsKopf() {
        QCOMPARE(erstellen_ui::eingangsKopf(1, 0), QStringLiteral("1 Beleg aufbewahrt"));
        QCOMPARE(erstellen_ui::eingangsKopf(2, 1),
                 QStringLiteral("2 Belege aufbewahrt · 1 dürfen weg"));
        QCOMPARE(erstellen_ui::eingangsKopf(0, 0), QStringLiteral("0 Belege aufbewahrt"));
    }

    // The model counts back from the length at its last rebuild: an invoice
    // issued elsewhere meanwhile does not shift the rows under the user.
    void modellNeuesteZuerstUndStabil() {
        auto archiv = neuesArchiv(QStringLiteral("modell"));
        for (int i = 0; i < 3; ++i) {
            auto e = entwurf(QDate(2026, 3, 1 + i));
            archiv->ausstellenUndAblegen(e);
        }
        erstellen_ui::AusgangsModell modell;
        modell.setzeSpeicher(archiv);
        QCOMPARE(modell.rowCount(), 3);
        QCOMPARE(modell.rechnung(0)->nummer, archiv->rechnungen().at(2).nummer);
        QCOMPARE(modell.rechnung(2)->nummer, archiv->rechnungen().at(0).nummer);
        QVERIFY(modell.data(modell.index(0))
                    .toString()
                    .startsWith(archiv->rechnungen().at(2).nummer +
                                QStringLiteral(" · Kunde AG · 119,00 €")));
        auto e = entwurf(QDate(2026, 3, 9));
        archiv->ausstellenUndAblegen(e);
        QCOMPARE(modell.rowCount(), 3);
        QCOMPARE(modell.rechnung(0)->nummer, archiv->rechnungen().at(2).nummer);
        QCOMPARE(modell.rechnung(3), nullptr);
        modell.setzeSpeicher(archiv);
        QCOMPARE(modell.rechnung(0)->nummer, archiv->rechnungen().at(3).nummer);
        modell.setzeSpeicher(nullptr);
        QCOMPARE(modell.rowCount(), 0);
    }

    void stornierenNurEinmal() {
        auto archiv = neuesArchiv(QStringLiteral("storno"));
        auto e = entwurf(QDate(2026, 3, 2));
        archiv->ausstellenUndAblegen(e);
        const QString original = archiv->rechnungen().first().nummer;

        const auto erst = erstellen_ui::storniere(*archiv, original);
        QVERIFY2(!erst.fehler, qPrintable(erst.fehler.value_or(QString())));
        QVERIFY(erst.storno);
        QCOMPARE(archiv->rechnungen().size(), 2);
        QCOMPARE(archiv->rechnungen().last().referenzAuf, original);

        // A second press, a stale list, or the cancellation itself: nothing new.
        for (const QString& nummer : {original, *erst.storno, QStringLiteral("RE-1999-0001")}) {
            const auto nochmal = erstellen_ui::storniere(*archiv, nummer);
            QVERIFY(!nochmal.storno);
            QVERIFY(nochmal.fehler);
            QCOMPARE(archiv->rechnungen().size(), 2);
        }
    }

    void umwandeln() {
        auto archiv = neuesArchiv(QStringLiteral("wandel/ausgang"));
        auto buch = neuesBuch(QStringLiteral("wandel/angebote"));
        const auto vorlage = entwurf(QDate(2026, 3, 1));
        const auto anlage = buch->anlegen(vorlage, ablage::bauplanVon(vorlage));
        QVERIFY(anlage.ok());
        const QString nummer = anlage.angebot.nummer;

        const auto u = erstellen_ui::wandleUm(*archiv, *buch, nummer, QDate(2026, 3, 5));
        QVERIFY2(!u.fehler, qPrintable(u.fehler.value_or(QString())));
        QCOMPARE(archiv->rechnungen().size(), 1);
        QCOMPARE(u.rechnung, archiv->rechnungen().first().nummer);
        QCOMPARE(archiv->rechnungen().first().datum, QDate(2026, 3, 5));
        QCOMPARE(buch->angebote().first().status, Angebotsstatus::angenommen);
        QCOMPARE(buch->angebote().first().wurdeRechnung, u.rechnung);

        // The book says it is no longer open: no second invoice.
        const auto zweit = erstellen_ui::wandleUm(*archiv, *buch, nummer, QDate(2026, 3, 5));
        QVERIFY(!zweit.rechnung);
        QVERIFY(zweit.fehler);
        QCOMPARE(archiv->rechnungen().size(), 1);
    }

    void umwandelnOhneBauplanOderAbgelehnt() {
        auto archiv = neuesArchiv(QStringLiteral("wandel2/ausgang"));
        auto buch = neuesBuch(QStringLiteral("wandel2/angebote"));
        const auto vorlage = entwurf(QDate(2026, 3, 1));
        const QString leer = buch->anlegen(vorlage, speicher::Json::object()).angebot.nummer;
        const QString abgelehnt =
            buch->anlegen(vorlage, ablage::bauplanVon(vorlage)).angebot.nummer;
        QVERIFY(!buch->setzeStatus(abgelehnt));
        for (const QString& nummer : {leer, abgelehnt}) {
            const auto u = erstellen_ui::wandleUm(*archiv, *buch, nummer, QDate(2026, 3, 5));
            QVERIFY(!u.rechnung);
            QVERIFY(u.fehler);
        }
        QVERIFY(archiv->rechnungen().isEmpty());
    }

    void umwandelnOhnePflichtangabenNimmtKeineNummer() {
        // An offer saved without the seller's phone and the buyer's e-mail, which
        // issuing requires: converting it numbers nothing and says what is missing.
        auto archiv = neuesArchiv(QStringLiteral("wandel4/ausgang"));
        auto buch = neuesBuch(QStringLiteral("wandel4/angebote"));
        auto vorlage = entwurf(QDate(2026, 3, 1));
        vorlage.verkaeufer.telefon.reset();
        vorlage.kaeufer.email = QStringLiteral(" ");
        const QString nummer = buch->anlegen(vorlage, ablage::bauplanVon(vorlage)).angebot.nummer;
        const QByteArray buchVorher =
            testhilfe::lies(ordner_.filePath(QStringLiteral("wandel4/angebote/angebote.json")));
        const QString erwartet =
            QStringLiteral(
                "Dem Angebot %1 fehlen Angaben, die die E-Rechnung verlangt: "
                "Telefonnummer der Firma, E-Mail-Adresse des Kunden. Es wurde keine "
                "Nummer vergeben. Bitte die Rechnung unter „Erstellen\" mit diesen "
                "Angaben ausstellen.")
                .arg(nummer);
        QCOMPARE(erstellen_ui::umwandlungsHindernis(
                     nummer, ablage::rechnungAusBauplanDaten(buch->angebote().first().bauplan)),
                 std::optional<QString>(erwartet));

        const auto u = erstellen_ui::wandleUm(*archiv, *buch, nummer, QDate(2026, 3, 5));
        QVERIFY(!u.rechnung);
        QCOMPARE(u.fehler, std::optional<QString>(erwartet));
        QVERIFY(archiv->rechnungen().isEmpty());
        QVERIFY(archiv->nummernkreis().stand().isEmpty());
        QVERIFY(!QFile::exists(archiv->index()));
        QVERIFY(QDir(archiv->belegOrdner()).entryList(QDir::Files).isEmpty());
        QCOMPARE(buch->angebote().first().status, Angebotsstatus::offen);
        QCOMPARE(
            testhilfe::lies(ordner_.filePath(QStringLiteral("wandel4/angebote/angebote.json"))),
            buchVorher);
    }

    void umwandelnVermerkScheitert() {
        auto archiv = neuesArchiv(QStringLiteral("wandel3/ausgang"));
        auto buch = neuesBuch(QStringLiteral("wandel3/angebote"));
        const auto vorlage = entwurf(QDate(2026, 3, 1));
        const QString nummer = buch->anlegen(vorlage, ablage::bauplanVon(vorlage)).angebot.nummer;
        // A folder where the book's temporary file would go: the write fails,
        // for root too.
        QVERIFY(
            QDir().mkpath(ordner_.filePath(QStringLiteral("wandel3/angebote/angebote.json.tmp"))));
        const auto u = erstellen_ui::wandleUm(*archiv, *buch, nummer, QDate(2026, 3, 5));
        QVERIFY(u.rechnung);
        QVERIFY(u.vermerkFehlt);
        QVERIFY(u.fehler);
        QCOMPARE(archiv->rechnungen().size(), 1);
    }

    void neuerOrdnerNurFuerMich() {
        QTemporaryDir temp;
        const auto datei = erstellen_ui::schreibeInNeuenOrdner(
            temp.path(), QStringLiteral("kontivo_"), QStringLiteral("RE-1_zugferd.pdf"), "pdf");
        QVERIFY2(datei.ok(), qPrintable(datei.fehler));
        const QFileInfo ordner(QFileInfo(datei.pfad).absolutePath());
        QVERIFY(ordner.fileName().startsWith(QStringLiteral("kontivo_")));
        QCOMPARE(ordner.absolutePath(), QFileInfo(temp.path()).absoluteFilePath());
        QCOMPARE(ordner.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup |
                                         QFile::WriteOther | QFile::ExeGroup | QFile::ExeOther),
                 QFile::Permissions());
        QCOMPARE(testhilfe::lies(datei.pfad), QByteArray("pdf"));
    }

    void hybridPdfTraegtXml() {
        const auto pdf = erstellen_ui::hybridPdfVon(satz(QStringLiteral("380")), std::nullopt,
                                                    belegdesign::standardDesign);
        QVERIFY2(pdf.ok(), qPrintable(pdf.fehler));
        QVERIFY(pdf.pdf.startsWith("%PDF"));
        QVERIFY(pdf.pdf.contains("factur-x.xml"));
        auto ohne = satz(QStringLiteral("380"));
        ohne.bauplan = ablage::Bauplan::object();
        QVERIFY(!erstellen_ui::hybridPdfVon(ohne, std::nullopt, belegdesign::standardDesign).ok());
    }
};

KONTIVO_TEST_MAIN(TestRechnungenZustand)
#include "test_rechnungen_zustand.moc"
