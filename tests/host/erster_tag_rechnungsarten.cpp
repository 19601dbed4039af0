// Step 4: the other kinds of invoice a small business writes in its first weeks,
// all through the editor and the invoices page.
#include <QCheckBox>
#include <QComboBox>
#include <QToolButton>

#include "app/erstellen/daten/speicherregister.h"
#include "app/erstellen/editor/editor_seite.h"
#include "app/erstellen/editor/erfolg_ansicht.h"
#include "app/erstellen/editor/karten/anzahlungen_karte.h"
#include "app/erstellen/editor/karten/art_karte.h"
#include "app/erstellen/editor/karten/kunde_karte.h"
#include "app/erstellen/editor/karten/zahlung_karte.h"
#include "app/erstellen/rechnungen/kartenliste.h"
#include "app/erstellen/rechnungen/rechnungen_seite.h"
#include "app/gemeinsam/segmente.h"
#include "ausstellbeispiele.h"
#include "domain/bestaende/angebote.h"
#include "domain/bestaende/dauerrechnung.h"
#include "erster_tag.h"
#include "hilfe/dialogfahrer.h"
#include "hilfe/meldungsleser.h"

namespace erster_tag {

namespace {

using erstellen_ui::ErstellenSeite;
using erstellen_ui::Kartenliste;
using erstellen_ui::RechnungenSeite;
using erstellen_ui::Rechnungsart;

// Finds the invoice's file name through the archive's own records and reads that file. An unknown
// number gives an empty array, so a later contains() simply fails.
QByteArray xmlVon(const Reise& r, const QString& nummer) {
    const auto archiv = r.ablageAufPlatte();
    for (const auto& a : archiv.geoeffnet->rechnungen()) {
        if (a.nummer == nummer)
            return testhilfe::lies(r.datenordner + QStringLiteral("/ausgang/rechnungen/") +
                                   a.datei);
    }
    return {};
}

// Returns a copy, because the archive it is read from lives only inside this function. Each call
// asks for the archive again, so a change made by a later click shows up in the next call. Callers
// use -> on the result directly, so the number must exist.
std::optional<ablage::AbgelegteRechnung> satzVon(const Reise& r, const QString& nummer) {
    const auto archiv = r.ablageAufPlatte();
    for (const auto& a : archiv.geoeffnet->rechnungen()) {
        if (a.nummer == nummer) return a;
    }
    return std::nullopt;
}

QString zeilenText(Kartenliste* liste, int zeile) {
    return liste->model()->data(liste->model()->index(zeile, 0)).toString();
}

// The row of the list whose text starts with the number, or -1.
int zeileVon(Kartenliste* liste, const QString& nummer) {
    // The first match from the top wins. The index holds only until the list changes, so callers
    // look it up again right before they use it.
    for (int i = 0; i < liste->model()->rowCount(); ++i) {
        if (zeilenText(liste, i).startsWith(nummer)) return i;
    }
    return -1;
}

}  // namespace

// The sections build on each other: the final invoice needs the down payment's number, the offer
// reuses the checkbox pointer of the maintenance contract, and the cancellation needs the invoice
// made from the offer. "Beispiel AG" must already be a stored customer, which the editor step
// takes care of. A failing QVERIFY returns from here and skips the remaining sections.
void schritt4Rechnungsarten(Reise& r) {
    ErstellenSeite& e = r.editor();
    const QString kunde = QStringLiteral("Beispiel AG");

    // A down payment of 1 000,00 net for the façade.
    QVERIFY(naechsteRechnung(e));
    // A new form drops the buyer but keeps the seller, so the company data typed in during the
    // editor step is not entered again in this one.
    QVERIFY(e.zustand().kName.isEmpty());
    QCOMPARE(e.zustand().vName, QStringLiteral("Malerei Özdemir"));
    QVERIFY(waehleArt(e, Rechnungsart::anzahlung));
    QVERIFY(waehleKunde(e, kunde));
    QVERIFY(schreibeZeilen(e, {{"Anzahlung Fassade", "1", "1000,00"}}));
    const QString anzahlung = stelleAus(r, {});
    QVERIFY2(anzahlung.startsWith(QStringLiteral("RE-")), qPrintable(anzahlung));
    // The record's type code tells a down payment from the other kinds; the cancellation further
    // down carries 384 instead.
    QCOMPARE(satzVon(r, anzahlung)->typ, QStringLiteral("386"));
    // Amounts in the records are whole cents: 1000.00 net plus 19 % VAT is 1190.00, stored as
    // 119000.
    QCOMPARE(satzVon(r, anzahlung)->brutto, 119000);

    // The final invoice deducts it: the card lists the open down payment to tick.
    QVERIFY(naechsteRechnung(e));
    QVERIFY(waehleArt(e, Rechnungsart::schluss));
    QVERIFY(waehleKunde(e, kunde));
    ruhe();
    QList<QCheckBox*> kaestchen = e.anzahlungenKarte()->kaestchen();
    // Exactly one box: the ordinary invoice this customer got earlier must not be offered for
    // deduction.
    QCOMPARE(kaestchen.size(), 1);
    QVERIFY(kaestchen[0]->text().contains(anzahlung));
    kaestchen[0]->click();
    QVERIFY(e.zustand().anzahlungen.contains(anzahlung));
    QVERIFY(schreibeZeilen(e, {{"Fassade streichen", "1", "3000,00"}}));
    const QString schluss = stelleAus(r, {});
    QVERIFY2(schluss.startsWith(QStringLiteral("RE-")), qPrintable(schluss));
    const QByteArray schlussXml = xmlVon(r, schluss);
    // The deduction is gross. 3000.00 net is 3570.00 with 19 % VAT; less the 1190.00 already
    // invoiced, 2380.00 remain payable.
    QVERIFY(
        schlussXml.contains("<cbc:PrepaidAmount currencyID=\"EUR\">1190.00</cbc:PrepaidAmount>"));
    QVERIFY(
        schlussXml.contains("<cbc:PayableAmount currencyID=\"EUR\">2380.00</cbc:PayableAmount>"));
    // Issuing the final invoice also updates the older record, which now names the invoice it was
    // deducted in. That link is what the next check relies on.
    QCOMPARE(satzVon(r, anzahlung)->verrechnetIn, schluss);
    // Deducted once, it is not offered again.
    QVERIFY(naechsteRechnung(e));
    // Same kind and same customer as before, so an empty card can only come from the deduction.
    QVERIFY(waehleArt(e, Rechnungsart::schluss));
    QVERIFY(waehleKunde(e, kunde));
    ruhe();
    QVERIFY(e.anzahlungenKarte()->kaestchen().isEmpty());

    // Reverse charge to a new business customer in Austria.
    QVERIFY(waehleArt(e, Rechnungsart::standard));
    e.artKarte()->steuerfall()->knopf(1)->click();  // EU (RC)
    QCOMPARE(e.zustand().steuerfall, modell::Steuerfall::euRc);
    // This entry of the customer choice leaves the form without a stored customer, so the buyer's
    // fields have to be typed in below.
    QVERIFY(waehleKunde(e, QStringLiteral("Neuer Kunde")));
    QVERIFY(!e.zustand().kunde.has_value());
    for (const auto& [name, wert] :
         QList<QPair<const char*, const char*>>{{"kName", "Holzbau Gruber GmbH"},
                                                {"kStrasse", "Bahnhofstraße 12"},
                                                {"kPlz", "6020"},
                                                {"kOrt", "Innsbruck"},
                                                {"kLand", "Österreich"},
                                                {"kUstId", "ATU13585627"},
                                                {"kEmail", "buchhaltung@gruber.at"}})
        QVERIFY2(tippe(e, QString::fromLatin1(name), QString::fromUtf8(wert)), name);
    QVERIFY(schreibeZeilen(e, {{"Planung Innenausbau", "8", "95,00"}}));
    // The typed buyer is unknown so far, so issuing asks one extra question, which is announced
    // here. For a stored customer the list of extra questions is empty.
    const QString rc = stelleAus(
        r, {{QStringLiteral("Kunden dauerhaft speichern?"), QStringLiteral("Speichern")}});
    QVERIFY2(rc.startsWith(QStringLiteral("RE-")), qPrintable(rc));
    const QByteArray rcXml = xmlVon(r, rc);
    // AE is the VAT category code for reverse charge in EN 16931. Such an invoice needs the VAT
    // ids of both buyer and seller, hence the two checks that follow.
    QVERIFY(rcXml.contains("<cbc:ID>AE</cbc:ID>"));
    QVERIFY(rcXml.contains("ATU13585627"));
    QVERIFY(rcXml.contains("DE136695976"));
    QCOMPARE(satzVon(r, rc)->ust, 0);
    // 8 hours at 95.00 are 760.00; without VAT the gross amount equals the net amount, 76000
    // cents.
    QCOMPARE(satzVon(r, rc)->brutto, 76000);
    QVERIFY(erstellen_ui::appKundenstamm().geoeffnet->kunden().size() >= 2);

    // A monthly maintenance contract: the first month is issued now, the template kept.
    QVERIFY(naechsteRechnung(e));
    // The last invoice was a reverse charge one, so the tax case is set explicitly instead of
    // relying on what a new form starts with.
    e.artKarte()->steuerfall()->knopf(0)->click();  // Inland
    QVERIFY(waehleArt(e, Rechnungsart::standard));
    QVERIFY(waehleKunde(e, kunde));
    QVERIFY(schreibeZeilen(e, {{"Wartung Lüftungsanlage", "1", "150,00"}}));
    QCheckBox* wiederkehrend = e.zahlungKarte()->wiederkehrend();
    QVERIFY(wiederkehrend->isVisible());
    wiederkehrend->click();
    ruhe();
    QComboBox* intervall = e.zahlungKarte()->intervall();
    QVERIFY(intervall->isVisible());
    // Looked up by the enum value stored with the entry, so neither the order nor the wording of
    // the choices matters.
    intervall->setCurrentIndex(intervall->findData(int(dauerrechnung::Intervall::monatlich)));
    const QString abo = stelleAus(r, {});
    QVERIFY2(abo.startsWith(QStringLiteral("RE-")), qPrintable(abo));
    // Opened from the folder, so the checks below see what was written and not what the editor
    // holds in memory.
    const auto dauer =
        dauerrechnung::Dauerrechnungen::oeffnen(r.datenordner + QStringLiteral("/dauer"));
    QVERIFY2(dauer.ok(), qPrintable(dauer.fehler));
    QCOMPARE(dauer.geoeffnet->vorlagen().size(), 1);
    const dauerrechnung::Dauerrechnung& vorlage = dauer.geoeffnet->vorlagen().first();
    QCOMPARE(vorlage.intervall, dauerrechnung::Intervall::monatlich);
    QCOMPARE(vorlage.kundeName, kunde);
    // The invoice just issued counts as the first run, so the template already stands at 1.
    QCOMPARE(vorlage.laufIndex, 1);
    QVERIFY(vorlage.aktiv);

    // An offer: saved from the editor, then turned into an invoice on the invoices page.
    QVERIFY(naechsteRechnung(e));
    // A click toggles the box, so it is clicked only when still ticked; otherwise this would
    // switch the recurrence on for the offer.
    if (e.zustand().wiederkehrend) wiederkehrend->click();
    QVERIFY(waehleArt(e, Rechnungsart::angebot));
    QVERIFY(waehleKunde(e, kunde));
    QVERIFY(schreibeZeilen(e, {{"Treppenhaus streichen", "1", "2400,00"}}));
    // For an offer the main button stores it; nothing is numbered as an invoice.
    QVERIFY2(e.hauptknopf()->text().contains(QStringLiteral("Angebot")),
             qPrintable(e.hauptknopf()->text()));
    // Taken before the click, to show afterwards that storing an offer adds no record to the
    // invoice archive.
    const qsizetype rechnungenVorher = r.ablageAufPlatte().geoeffnet->rechnungen().size();
    e.hauptknopf()->click();
    ruhe();
    QVERIFY2(testhilfe::sichtbareMeldung(&e).startsWith(QStringLiteral("Angebot AN-")),
             qPrintable(testhilfe::sichtbareMeldung(&e)));
    QCOMPARE(r.ablageAufPlatte().geoeffnet->rechnungen().size(), rechnungenVorher);
    const auto buchAufPlatte =
        angebote::Angebotsbuch::oeffnen(r.datenordner + QStringLiteral("/angebote"));
    QVERIFY2(buchAufPlatte.ok(), qPrintable(buchAufPlatte.fehler));
    QCOMPARE(buchAufPlatte.geoeffnet->angebote().size(), 1);
    const QString angebot = buchAufPlatte.geoeffnet->angebote().first().nummer;
    // 2400.00 net plus 19 % VAT is 2856.00. The invoice made from the offer must come to the same
    // amount.
    QCOMPARE(buchAufPlatte.geoeffnet->angebote().first().brutto, 285600);

    auto* seite = qobject_cast<RechnungenSeite*>(&r.seite(2));
    QVERIFY(seite);
    ruhe();
    seite->segmente()->knopf(1)->click();  // Angebote
    ruhe();
    // This variable has the same name as the namespace angebote. The qualified names further down
    // still compile, because a name in front of :: is looked up only among namespaces and types.
    Kartenliste* angebote = seite->angebotsListe();
    QTRY_VERIFY(zeileVon(angebote, angebot) >= 0);
    {
        // The answer is set up before the click that opens the dialog. The block limits this
        // driver to one dialog; the cancellation below gets its own.
        testhilfe::Dialogfahrer fahrer;
        fahrer.drueckeImDialog(QStringLiteral("Umwandeln"));
        QToolButton* k =
            angebote->knopf(zeileVon(angebote, angebot), QStringLiteral("In Rechnung umwandeln"));
        QVERIFY(k);
        k->click();
        QTRY_VERIFY(fahrer.erledigt());
        QCOMPARE(fahrer.titel(), angebot + QStringLiteral(" in Rechnung umwandeln?"));
    }
    // The conversion may go on after the dialog has closed, so the offer book is opened again only
    // once the page is idle.
    QTRY_VERIFY(!seite->beschaeftigt());
    const auto nachUmwandeln =
        angebote::Angebotsbuch::oeffnen(r.datenordner + QStringLiteral("/angebote"));
    QCOMPARE(nachUmwandeln.geoeffnet->angebote().first().status,
             angebote::Angebotsstatus::angenommen);
    const std::optional<QString> ausAngebot =
        nachUmwandeln.geoeffnet->angebote().first().wurdeRechnung;
    QVERIFY(ausAngebot.has_value());
    QCOMPARE(satzVon(r, *ausAngebot)->brutto, 285600);
    // The converted invoice is the newest record, and new records stand at the end of the archive.
    QCOMPARE(r.ablageAufPlatte().geoeffnet->rechnungen().last().nummer, *ausAngebot);

    // Cancel the invoice made from the offer (the customer changed their mind).
    Kartenliste* liste = seite->rechnungsListe();
    QTRY_VERIFY(zeileVon(liste, *ausAngebot) >= 0);
    {
        testhilfe::Dialogfahrer fahrer;
        fahrer.drueckeImDialog(QStringLiteral("Stornieren"));
        QToolButton* k = liste->knopf(zeileVon(liste, *ausAngebot), QStringLiteral("Stornieren"));
        QVERIFY(k);
        k->click();
        QTRY_VERIFY(fahrer.erledigt());
        QCOMPARE(fahrer.titel(), *ausAngebot + QStringLiteral(" stornieren?"));
    }
    // Polled, and read from the archive again on each try, because the cancellation is written
    // some time after the dialog is answered.
    QTRY_VERIFY(satzVon(r, *ausAngebot)->storniertDurch.has_value());
    const QString storno = *satzVon(r, *ausAngebot)->storniertDurch;
    QCOMPARE(satzVon(r, storno)->typ, QStringLiteral("384"));
    // The link runs both ways: the cancelled invoice names its cancellation, and the cancellation
    // names the invoice.
    QCOMPARE(satzVon(r, storno)->referenzAuf, *ausAngebot);
    // The list shows the newest first, the reverse of the archive's order, so the cancellation is
    // in the top row.
    QTRY_VERIFY(zeileVon(liste, storno) == 0);

    // Every issued invoice of the day passes the UBL schema.
    const auto archiv = r.ablageAufPlatte();
    // Covers all records in the shared data folder, including the cancellation and the invoice
    // from the editor step. xmllint ends with a code other than 0 when a file breaks the schema,
    // and its output goes into the failure message.
    for (const auto& a : archiv.geoeffnet->rechnungen()) {
        const testhilfe::Ausgabe xsd =
            testhilfe::lauf(QStringLiteral("xmllint"),
                            {QStringLiteral("--noout"), QStringLiteral("--schema"),
                             testhilfe::testdatei(
                                 QStringLiteral("schemas/ubl-2.1/xsd/maindoc/UBL-Invoice-2.1.xsd")),
                             r.datenordner + QStringLiteral("/ausgang/rechnungen/") + a.datei});
        QVERIFY2(xsd.code == 0, qPrintable(a.nummer + QLatin1Char(' ') + xsd.text));
    }
}

}  // namespace erster_tag
