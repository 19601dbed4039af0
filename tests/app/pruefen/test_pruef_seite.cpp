/*
 * Clicks through a PruefSeite widget as a user would and checks what it then shows. Files reach
 * the page through scripted dialog answers, a test host, the page's own sample buttons or an
 * injected mail fetch, and the checks read label texts, visibility and the page's zustand().
 * Reading runs asynchronously, so a test waits for beschaeftigt() to turn false or for a reply
 * before it looks at the outcome. The helpers find widgets by object name, text or accessible
 * name, which makes those strings a contract with the page. init() and cleanup() run around each
 * data row, so state does not carry over through the environment or the folder.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "app/erstellen/daten/speicherregister.h"
#include "app/pruefen/ampelzeile.h"
#include "app/pruefen/postfach_karte.h"
#include "app/pruefen/pruef_seite.h"
#include "app/uebergabe/uebergabe_leiste.h"
#include "domain/erechnung/generator_ubl.h"
#include "generator_faelle.h"
#include "hilfe/attrappen.h"
#include "hilfe/barrierefreiheit.h"
#include "hilfe/dialogfahrer.h"
#include "hilfe/umgebung.h"
#include "pruefbeispiele.h"
#include "testhilfe.h"

using eingang::Quelle;
using pruef_ui::PruefSeite;

namespace {

using pruefbeispiele::amberXml;
using pruefbeispiele::gruenXml;
using pruefbeispiele::rotXml;

// Has a header, one catalog object and an end marker but no attachment, which is enough for the
// reader to report Quelle::pdfOhne instead of Quelle::unbekannt.
QByteArray schlichtesPdf() { return "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\n%%EOF\n"; }

// Widgets a page adds while shown appear when the event loop turns; replaced ones
// go at the same time.
void ruhe() {
    QCoreApplication::processEvents();
    // processEvents() does not deliver deleteLater() requests posted at the same loop level, so
    // they are sent explicitly. Without this a replaced card would still be a child of the page
    // and findChild() could return the old one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Returns null both when there is no card and when it is hidden, so callers can use it as the test
// for "a card is shown". It lets the event loop turn first, so it can be called right after a
// click.
QWidget* karte(const PruefSeite& s) {
    ruhe();
    QWidget* k = s.findChild<QWidget*>(QStringLiteral("ergebnisKarte"));
    // isHidden() asks about the widget itself and not its ancestors, so the answer does not depend
    // on the window really being on screen.
    return k && !k->isHidden() ? k : nullptr;
}

// Gives an empty string when no card is shown, so a comparison with a title fails normally. A
// shown card must contain the label, because the lookup is dereferenced directly.
QString ampelTitel(const PruefSeite& s) {
    QWidget* k = karte(s);
    return k ? k->findChild<QLabel*>(QStringLiteral("ampelTitel"))->text() : QString();
}

QPushButton* knopf(const QWidget& w, const QString& name) {
    return w.findChild<QPushButton*>(name);
}

// For buttons known by their caption and not by an object name. Skips hidden ones and returns null
// if none matches, which the caller has to check.
QPushButton* knopfMitText(const QWidget& w, const QString& text) {
    for (QPushButton* k : w.findChildren<QPushButton*>()) {
        if (k->text() == text && !k->isHidden()) return k;
    }
    return nullptr;
}

QStringList sichtbareBefunde(const PruefSeite& s) {
    QStringList aus;
    if (QWidget* k = karte(s)) {
        for (QLabel* l : k->findChildren<QLabel*>()) {
            // The page marks finding labels with the dynamic property "befund". Labels without it
            // yield an invalid QVariant, whose toBool() is false, so titles and hints drop out.
            if (l->property("befund").toBool() && !l->isHidden()) aus << l->text();
        }
    }
    return aus;
}

// The mailbox card is built from Ampelzeile rows too, so rows are told apart by the accessible
// name of their direct parent. The tests index the result and rely on it following the order in
// which the files were picked.
QList<pruef_ui::Ampelzeile*> stapelzeilen(const PruefSeite& s) {
    ruhe();
    QList<pruef_ui::Ampelzeile*> aus;
    for (auto* z : s.findChildren<pruef_ui::Ampelzeile*>()) {
        if (!z->isHidden() &&
            z->parentWidget()->accessibleName() == QStringLiteral("Geprüfte Dateien"))
            aus << z;
    }
    return aus;
}

}  // namespace

class TestPruefSeite : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    // Picking
    void eineDateiZeigtKarte();
    void dreiDateienZeigenListe();
    void abbruchAendertNichts();
    void unlesbareDateiGibtRotenText();
    // The card
    void filterRegeln();
    void schlichtesPdfOhneLeiste();
    void leisteNurFuerERechnungen_data();
    void leisteNurFuerERechnungen();
    // Filing
    void aufbewahren();
    void ablageMeldungVerschwindet();
    // Samples and the host's files
    void beispiele_data();
    void beispiele();
    void initialeDatei();
    void initialeDateiAbgelehnt_data();
    void initialeDateiAbgelehnt();
    void dateiGeteilt();
    void dateiGeteiltFalscheArgumente_data();
    void dateiGeteiltFalscheArgumente();
    // The mailbox card on the page
    void postfachzeileZeigtKarte();
    void allesBenannt();

private:
    QString datei(const QString& name, const QByteArray& bytes) {
        return testhilfe::speichere(*ordner_, name, bytes);
    }
    // Picks files through the file dialog and waits for the results.
    void waehle(PruefSeite& s, const QStringList& pfade) {
        // The answer has to be queued before the click, since the click is what opens the dialog.
        // An empty list plays the part of a cancelled dialog.
        welt_->dialoge->dateien.push_back(pfade);
        knopf(s, QStringLiteral("rechnungAuswaehlen"))->click();
        // Turns the event loop until the page is idle or the timeout runs out. On failure the
        // macro returns from this helper only, so the calling test goes on and may report
        // follow-up failures.
        QTRY_VERIFY(!s.zustand().beschaeftigt());
    }
    std::unique_ptr<testhilfe::Testumgebung> welt_;
    std::unique_ptr<QTemporaryDir> ordner_;
};

void TestPruefSeite::init() {
    welt_ = std::make_unique<testhilfe::Testumgebung>();
    ordner_ = std::make_unique<QTemporaryDir>();
    // Called here and again in cleanup(), so a test is shielded from what ran before it and leaves
    // nothing behind for the next.
    erstellen_ui::verwirfZwischenspeicher();
}

void TestPruefSeite::cleanup() {
    // Runs while welt_ still exists; the environment goes last. ordner_ is not reset here: the
    // next init() replaces it, or the test object's destructor removes it.
    erstellen_ui::verwirfZwischenspeicher();
    welt_.reset();
}

void TestPruefSeite::eineDateiZeigtKarte() {
    PruefSeite s;
    s.show();
    waehle(s, {datei(QStringLiteral("a.xml"), amberXml())});
    QCOMPARE(welt_->dialoge->oeffnenAnfragen.size(), 1);
    // The endings are given without a dot, and their order counts because the lists are compared
    // as a whole.
    QCOMPARE(welt_->dialoge->oeffnenAnfragen[0].endungen,
             (QStringList{QStringLiteral("xml"), QStringLiteral("pdf")}));
    QVERIFY(welt_->dialoge->oeffnenAnfragen[0].mehrere);
    QCOMPARE(ampelTitel(s), QStringLiteral("Bitte kurz anschauen"));
    QVERIFY(stapelzeilen(s).isEmpty());
    const auto* zurueck = [&] {
        for (auto* t : s.findChildren<QToolButton*>())
            if (t->text() == QStringLiteral("Zurück zur Liste")) return t;
        // The cast keeps the lambda's return type consistent: a bare nullptr would be deduced as
        // std::nullptr_t and clash with the QToolButton* returned above.
        return static_cast<QToolButton*>(nullptr);
    }();
    // The back button must exist but stay hidden, since a single file leaves no list to go back
    // to.
    QVERIFY(zurueck && zurueck->isHidden());
}

void TestPruefSeite::dreiDateienZeigenListe() {
    PruefSeite s;
    s.show();
    // Green, red, amber: the red file sits at index 1, which the row checks and the click below
    // depend on.
    waehle(s, {datei(QStringLiteral("g.xml"), gruenXml()), datei(QStringLiteral("r.xml"), rotXml()),
               datei(QStringLiteral("a.xml"), amberXml())});
    QVERIFY(!karte(s));
    const QList<pruef_ui::Ampelzeile*> zeilen = stapelzeilen(s);
    QCOMPARE(zeilen.size(), 3);
    QCOMPARE(zeilen[1]->name(), QStringLiteral("r.xml"));
    QCOMPARE(zeilen[1]->rechts(), QStringLiteral("Da fehlt etwas"));
    QStringList kopf;
    for (QLabel* l : s.findChildren<QLabel*>()) {
        // Matching the direct parent leaves out labels nested deeper inside the rows. What remains
        // is the header: the total of 3 and a count of 1 for each of the three colours.
        if (!l->isHidden() &&
            l->parentWidget()->accessibleName() == QStringLiteral("Geprüfte Dateien"))
            kopf << l->text();
    }
    QCOMPARE(kopf, (QStringList{QStringLiteral("3 geprüft"), QStringLiteral("1"),
                                QStringLiteral("1"), QStringLiteral("1")}));

    zeilen[1]->click();
    QCOMPARE(ampelTitel(s), QStringLiteral("Da fehlt etwas"));
    QToolButton* zurueck = nullptr;
    for (auto* t : s.findChildren<QToolButton*>())
        if (t->text() == QStringLiteral("Zurück zur Liste")) zurueck = t;
    QVERIFY(zurueck && !zurueck->isHidden());
    // Going back hides the card but must keep the list, so the three rows are expected again
    // without another check of the files.
    zurueck->click();
    QVERIFY(!karte(s));
    QCOMPARE(stapelzeilen(s).size(), 3);
}

void TestPruefSeite::abbruchAendertNichts() {
    PruefSeite s;
    s.show();
    waehle(s, {datei(QStringLiteral("a.xml"), amberXml())});
    waehle(s, {});  // cancelled
    QCOMPARE(ampelTitel(s), QStringLiteral("Bitte kurz anschauen"));
    // Cancelling is not an error: the text stays hidden, the amber card from the first pick stays
    // up and the button is usable again.
    QVERIFY(s.findChild<QLabel*>(QStringLiteral("fehler"))->isHidden());
    QVERIFY(knopf(s, QStringLiteral("rechnungAuswaehlen"))->isEnabled());
}

void TestPruefSeite::unlesbareDateiGibtRotenText() {
    PruefSeite s;
    s.show();
    waehle(s, {datei(QStringLiteral("a.xml"), amberXml())});
    // This path is never written, so opening it fails after the dialog has already accepted it.
    waehle(s, {ordner_->filePath(QStringLiteral("weg.xml"))});
    auto* fehler = s.findChild<QLabel*>(QStringLiteral("fehler"));
    QVERIFY(!fehler->isHidden());
    // Just the prefix is compared, because the rest comes from the reader and names the cause. The
    // card from the earlier pick must survive the failure.
    QVERIFY(fehler->text().startsWith(QStringLiteral("Unerwarteter Fehler: ")));
    QCOMPARE(ampelTitel(s), QStringLiteral("Bitte kurz anschauen"));
}

void TestPruefSeite::filterRegeln() {
    PruefSeite s;
    s.show();
    waehle(s, {datei(QStringLiteral("a.xml"), amberXml())});
    // The total is taken from the result instead of being written down, so the test keeps working
    // when the number of checks changes. The one finding that needs attention is fixed by the
    // sample.
    const int alle = static_cast<int>(s.zustand().ergebnis()->befunde.size());
    QCOMPARE(knopf(s, QStringLiteral("nurAuffaellige"))->text(), QStringLiteral("Auffälliges (1)"));
    QCOMPARE(knopf(s, QStringLiteral("alleBefunde"))->text(),
             QStringLiteral("Alle (%1)").arg(alle));
    // With at least one such finding the filter starts on, so one label is visible before anything
    // is clicked.
    QCOMPARE(sichtbareBefunde(s).size(), 1);
    knopf(s, QStringLiteral("alleBefunde"))->click();
    QCOMPARE(sichtbareBefunde(s).size(), alle);
    knopf(s, QStringLiteral("nurAuffaellige"))->click();
    QCOMPARE(sichtbareBefunde(s).size(), 1);

    // All ok: the filter starts off, and "Auffälliges (0)" still shows all.
    waehle(s, {datei(QStringLiteral("g.xml"), gruenXml())});
    QVERIFY(!s.zustand().nurAuffaellige());
    QCOMPARE(knopf(s, QStringLiteral("nurAuffaellige"))->text(), QStringLiteral("Auffälliges (0)"));
    const int n = static_cast<int>(s.zustand().ergebnis()->befunde.size());
    QCOMPARE(sichtbareBefunde(s).size(), n);
    knopf(s, QStringLiteral("nurAuffaellige"))->click();
    QCOMPARE(sichtbareBefunde(s).size(), n);
}

void TestPruefSeite::schlichtesPdfOhneLeiste() {
    PruefSeite s;
    s.show();
    waehle(s, {datei(QStringLiteral("brief.pdf"), schlichtesPdf())});
    QCOMPARE(s.zustand().ergebnis()->quelle, Quelle::pdfOhne);
    QCOMPARE(ampelTitel(s), QStringLiteral("Bitte kurz anschauen"));
    QCOMPARE(karte(s)->findChild<QLabel*>(QStringLiteral("quellzeile"))->text(),
             QStringLiteral("PDF OHNE E-RECHNUNG"));
    // Without invoice data there are no fact rows and no hand-over bar, yet the button for filing
    // is still offered.
    QVERIFY(!karte(s)->findChild<QLabel*>(QStringLiteral("fakt0")));
    QVERIFY(!karte(s)->findChild<uebergabe_ui::UebergabeLeiste*>());
    QVERIFY(knopf(*karte(s), QStringLiteral("aufbewahren")));
}

void TestPruefSeite::leisteNurFuerERechnungen_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("mitLeiste");
    QTest::newRow("UBL") << amberXml() << true;
    QTest::newRow("ZUGFeRD") << testhilfe::lies(
                                    testhilfe::testdatei(QStringLiteral("pdf/EN16931_Einfach.pdf")))
                             << true;
    // Content that is neither XML nor PDF still produces a card; it just comes without the bar.
    QTest::newRow("unbekannt") << QByteArray("Hallo") << false;
}

void TestPruefSeite::leisteNurFuerERechnungen() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, mitLeiste);
    PruefSeite s;
    s.show();
    // The three rows share the name "x" with no ending, so the kind of file has to be recognised
    // from its bytes.
    waehle(s, {datei(QStringLiteral("x"), bytes)});
    QCOMPARE(karte(s)->findChild<uebergabe_ui::UebergabeLeiste*>() != nullptr, mitLeiste);
}

void TestPruefSeite::aufbewahren() {
    PruefSeite s;
    s.show();
    waehle(s, {datei(QStringLiteral("a.xml"), amberXml())});
    // Looks the card up anew on each call, because filing may rebuild it and a kept label pointer
    // could dangle. The lookup also lets the event loop turn after the click.
    auto hinweis = [&] {
        return karte(s)->findChild<QLabel*>(QStringLiteral("ablageHinweis"))->text();
    };
    QCOMPARE(hinweis(),
             QStringLiteral("Die Datei wird unverändert gespeichert und die Aufbewahrungsfrist "
                            "berechnet."));
    knopf(*karte(s), QStringLiteral("aufbewahren"))->click();
    // The data folder is new, so numbering starts at EB-0001. The invoice is from 2025, and the
    // end of that year plus eight years gives 31.12.2033.
    QCOMPARE(hinweis(), QStringLiteral("Als EB-0001 aufbewahrt — bis 31.12.2033."));
    QVERIFY(QFile::exists(welt_->datenordner() + QStringLiteral("/eingang/belege/EB-0001.xml")));
    // Filing the same bytes again must report the existing number and not hand out EB-0002.
    knopf(*karte(s), QStringLiteral("aufbewahren"))->click();
    QCOMPARE(hinweis(), QStringLiteral("Diese Rechnung liegt bereits als EB-0001 in der Ablage — "
                                       "sie wurde nicht doppelt gespeichert."));
    waehle(s, {datei(QStringLiteral("notiz.txt"), "Hallo")});
    knopf(*karte(s), QStringLiteral("aufbewahren"))->click();
    QCOMPARE(hinweis(), QStringLiteral("Die Datei enthält keine erkennbare Rechnung."));
}

void TestPruefSeite::ablageMeldungVerschwindet() {
    PruefSeite s;
    s.show();
    waehle(s, {datei(QStringLiteral("g.xml"), gruenXml()),
               datei(QStringLiteral("a.xml"), amberXml())});
    // The rows are fetched again for each click, since showing a card may have replaced the
    // earlier widgets.
    stapelzeilen(s)[0]->click();
    knopf(*karte(s), QStringLiteral("aufbewahren"))->click();
    QVERIFY(s.zustand().ablageMeldungText());
    stapelzeilen(s)[1]->click();
    // The message belongs to the green file. Left in place, it would claim that the amber one had
    // been filed.
    QVERIFY(!s.zustand().ablageMeldungText());
    QVERIFY(karte(s)
                ->findChild<QLabel*>(QStringLiteral("ablageHinweis"))
                ->text()
                .startsWith(QStringLiteral("Die Datei wird unverändert")));
}

void TestPruefSeite::beispiele_data() {
    // The label is used twice: to find the button by its caption and as the expected name of the
    // result.
    QTest::addColumn<QString>("label");
    QTest::addColumn<Quelle>("quelle");
    QTest::addColumn<QString>("titel");
    QTest::newRow("ZUGFeRD-PDF") << QStringLiteral("ZUGFeRD-PDF") << Quelle::pdfZugferd
                                 << QStringLiteral("Alles in Ordnung");
    QTest::newRow("XRechnung") << QStringLiteral("XRechnung") << Quelle::xmlUbl
                               << QStringLiteral("Alles in Ordnung");
    QTest::newRow("Mit Fehlern") << QStringLiteral("Mit Fehlern") << Quelle::xmlUbl
                                 << QStringLiteral("Da fehlt etwas");
}

void TestPruefSeite::beispiele() {
    QFETCH(QString, label);
    QFETCH(Quelle, quelle);
    QFETCH(QString, titel);
    PruefSeite s;
    s.show();
    QPushButton* k = knopfMitText(s, label);
    QVERIFY(k);
    k->click();
    // No event has been processed since the click, so the page must set its busy state at once and
    // not when loading starts.
    QVERIFY(!k->isEnabled());  // busy while it loads
    QTRY_VERIFY(!s.zustand().beschaeftigt());
    QVERIFY(k->isEnabled());
    QCOMPARE(s.zustand().ergebnis()->name, label);
    QCOMPARE(s.zustand().ergebnis()->quelle, quelle);
    QCOMPARE(ampelTitel(s), titel);
    if (label == QStringLiteral("Mit Fehlern")) {
        QStringList codes;
        for (const auto& b : s.zustand().ergebnis()->befunde)
            if (pruefkern::istAuffaellig(b)) codes << b.code;
        QVERIFY2(codes.contains(QStringLiteral("BT-44")), qPrintable(codes.join(' ')));
        QVERIFY2(codes.contains(QStringLiteral("BR-CO-15")), qPrintable(codes.join(' ')));
        // Each finding's grey line names its rule once.
        QStringList zeilen;
        // isVisible() also requires visible ancestors, unlike isHidden() in the helpers. Exactly
        // one label may contain the code, so neither the finding's text nor a doubled reference
        // may repeat it.
        for (const QLabel* l : s.findChildren<QLabel*>())
            if (l->isVisible() && l->text().contains(QStringLiteral("BR-CO-15")))
                zeilen << l->text();
        QCOMPARE(zeilen, QStringList{QStringLiteral("EN 16931 BR-CO-15")});
    }
}

void TestPruefSeite::initialeDatei() {
    // The host has to exist before the page, which asks it for a start file once; the counter is
    // checked right after show() without waiting.
    testhilfe::EingangHost host(datei(QStringLiteral("start.xml"), amberXml()));
    PruefSeite s;
    s.show();
    QCOMPARE(host.anfragen, 1);
    QTRY_VERIFY(s.zustand().ergebnis());
    QCOMPARE(s.zustand().ergebnis()->name, QStringLiteral("start.xml"));
    QVERIFY(!s.zustand().fehler());
}

void TestPruefSeite::initialeDateiAbgelehnt_data() {
    QTest::addColumn<QString>("pfad");
    QTest::newRow("fehlt") << QStringLiteral("/gibt/es/nicht.xml");
    QTest::newRow("Ordner") << QStringLiteral("/tmp");
    // This device delivers zeros without end, so a reader that simply read to the end would never
    // finish. It must be turned down, like the missing file and the folder, with one common text.
    QTest::newRow("Gerät") << QStringLiteral("/dev/zero");
}

void TestPruefSeite::initialeDateiAbgelehnt() {
    QFETCH(QString, pfad);
    testhilfe::EingangHost host(pfad);
    PruefSeite s;
    s.show();
    QTRY_VERIFY(!s.zustand().beschaeftigt());
    QVERIFY(!s.zustand().ergebnis());
    QCOMPARE(s.zustand().fehler(), std::optional<QString>(QStringLiteral(
                                       "Die übergebene Datei konnte nicht gelesen werden.")));
}

void TestPruefSeite::dateiGeteilt() {
    testhilfe::EingangHost host;
    PruefSeite s;
    s.show();
    QVERIFY(!s.zustand().ergebnis());
    // A handed-over file replaces a filing message and an error text.
    host.teile(datei(QStringLiteral("geteilt.xml"), rotXml()));
    QTRY_VERIFY(host.antwortAufTeilen.has_value());
    QCOMPARE(host.antwortAufTeilen->art, kanal::Antwortart::wert);
    // A reply of kind wert with an invalid QVariant means "handled, nothing to return".
    QVERIFY(!host.antwortAufTeilen->wert.isValid());
    QCOMPARE(s.zustand().ergebnis()->name, QStringLiteral("geteilt.xml"));
    QCOMPARE(ampelTitel(s), QStringLiteral("Da fehlt etwas"));
    host.teile(QStringLiteral("/gibt/es/nicht.xml"));
    QTRY_VERIFY(host.antwortAufTeilen.has_value());
    QVERIFY(s.zustand().fehler());
    // The failed second file sets the error text but leaves the first result on the page.
    QCOMPARE(s.zustand().ergebnis()->name, QStringLiteral("geteilt.xml"));
}

void TestPruefSeite::dateiGeteiltFalscheArgumente_data() {
    QTest::addColumn<QVariant>("argument");
    QTest::newRow("Zahl") << QVariant(7);
    QTest::newRow("keins") << QVariant();
    // QVariant can convert both the number 7 and a one-entry list to a string, so the page has to
    // look at the type. A converted value would be tried as a path and end in an error text, which
    // the test rules out.
    QTest::newRow("Liste") << QVariant(QStringList{QStringLiteral("/tmp/a.xml")});
}

void TestPruefSeite::dateiGeteiltFalscheArgumente() {
    QFETCH(QVariant, argument);
    testhilfe::EingangHost host;
    PruefSeite s;
    s.show();
    host.teile(argument);
    QTRY_VERIFY(host.antwortAufTeilen.has_value());
    // A wrong argument still gets an answer, the same empty one as a good path, while the page
    // itself stays untouched.
    QCOMPARE(host.antwortAufTeilen->art, kanal::Antwortart::wert);
    QVERIFY(!host.antwortAufTeilen->wert.isValid());
    QVERIFY(!s.zustand().beschaeftigt());
    QVERIFY(!s.zustand().ergebnis());
    QVERIFY(!s.zustand().fehler());
}

void TestPruefSeite::postfachzeileZeigtKarte() {
    welt_->einstellungen->setzeText(QStringLiteral("postfach_zugang"),
                                    QStringLiteral("{\"server\":\"imap.example.org\",\"port\":993,"
                                                   "\"benutzer\":\"ich@example.org\","
                                                   "\"ordner\":\"INBOX\",\"sicher\":true}"));
    // Account data lives in the settings and the password in the key ring. Both are filled in
    // before the page is built and the fetch is started.
    welt_->schluesselbund->eintraege[QStringLiteral("postfach_passwort")] = QStringLiteral("pw");
    const QByteArray xml = rotXml();
    // The passed function replaces the network fetch. It captures the XML by value, so it does not
    // depend on when the page runs it.
    PruefSeite s([xml](const postfach_ui::Abrufauftrag&) {
        postfach::Abrufergebnis e;
        e.angesehen = 2;
        // The mail goes through the normal message parser. Of its two parts the plain text holds
        // no invoice, so one find is expected although angesehen says two mails were looked at.
        e.funde = postfach::belegeAusNachricht(
            "From: a@example.org\nSubject: Rechnung\nMIME-Version: 1.0\n"
            "Content-Type: multipart/mixed; boundary=\"g\"\n\n--g\nContent-Type: "
            "text/plain\n\nx\n"
            "--g\nContent-Type: application/xml\nContent-Disposition: attachment; "
            "filename=\"post.xml\"\n\n" +
            xml + "\n--g--\n");
        return e;
    });
    s.show();
    s.postfachKarte()->nachsehenKnopf()->click();
    QTRY_VERIFY(!s.postfachKarte()->zustand().beschaeftigt());
    const auto zeilen = s.postfachKarte()->findChildren<pruef_ui::Ampelzeile*>();
    QCOMPARE(zeilen.size(), 1);
    QCOMPARE(zeilen[0]->name(), QStringLiteral("post.xml"));
    QCOMPARE(zeilen[0]->zeile(), QStringLiteral("a@example.org · Rechnung"));
    // Clicking a row in the mailbox card has to hand its result to the page, which then shows it
    // like a picked file.
    zeilen[0]->click();
    QCOMPARE(s.zustand().ergebnis()->name, QStringLiteral("post.xml"));
    QCOMPARE(ampelTitel(s), QStringLiteral("Da fehlt etwas"));
}

void TestPruefSeite::allesBenannt() {
    PruefSeite s;
    s.resize(700, 900);
    s.show();
    waehle(s, {datei(QStringLiteral("g.xml"), gruenXml()),
               datei(QStringLiteral("a.xml"), amberXml())});
    // Opens a card from a list, so the search for controls without a name also covers the card and
    // its findings.
    stapelzeilen(s)[1]->click();
    QCOMPARE(testhilfe::unbenannteBedienelemente(&s), QStringList());
}

KONTIVO_TEST_MAIN(TestPruefSeite)
#include "test_pruef_seite.moc"
