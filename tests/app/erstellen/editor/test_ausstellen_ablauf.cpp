// The issuing flow behind the editor's main button, on the real page with the
// real stores in a temporary data folder: the notices of the checks, the
// dialogs that settle the buyer, the confirmation, a failing archive.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>

#include "app/erstellen/daten/speicherregister.h"
#include "app/erstellen/editor/ausstellen_zustand.h"
#include "app/erstellen/editor/editor_seite.h"
#include "app/erstellen/editor/erfolg_ansicht.h"
#include "app/gemeinsam/kurzmeldung.h"
#include "app/geruest/reitermelder.h"
#include "ausstellbeispiele.h"
#include "hilfe/dialogfahrer.h"
#include "hilfe/meldungsleser.h"
#include "hilfe/umgebung.h"
#include "testhilfe.h"

using erstellen_ui::ErstellenSeite;
using erstellen_ui::Rechnungsart;

using ausstellbeispiele::Dialogfolge;

// Lets the steps travel as a column of test data in tastenAnDenFragen_data(). The macro has to
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Dialogfolge::Schritt)

namespace {

// Window titles by which a step names the dialog it answers. In the flow they come in this order,
// each only if needed: same name found, take into the customer list, confirm. A title reworded in
// the application has to be changed here too.
const QString kDoppelt = QStringLiteral("Möglicherweise schon vorhanden");
const QString kAufnehmen = QStringLiteral("Kunden dauerhaft speichern?");
const QString kBestaetigen = QStringLiteral("Rechnung ausstellen?");

// Fetched through the register at each call, so a test sees the store the application uses at that
// moment. Both helpers dereference without a check and need the environment of init() with stores
// that open.
kunden::Kundenstamm& stamm() { return *erstellen_ui::appKundenstamm().geoeffnet; }
ablage::Ablage& archiv() { return *erstellen_ui::appAblage().geoeffnet; }

}  // namespace

// Each test starts from a form that seite() has filled completely, changes the one thing it is
// about, and presses the main button. The dialogs open and are answered inside that click, so a
// Dialogfolge with the expected titles and buttons has to exist beforehand. Afterwards the tests
// look at the notice, the page's state and the stores: archive, customer list, drafts, company
// profile.
class TestAusstellenAblauf : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void pruefhinweisAlsKurzmeldung_data();
    void pruefhinweisAlsKurzmeldung();
    void kurzmeldungLaesstHauptknopfFrei();
    void naechsteRechnungBeginntOben();
    void vorhandenerKundeWirdImFormularErgaenzt();
    void angebotWirdGespeichertStattAusgestellt();
    void namensgleicherKunde_data();
    void namensgleicherKunde();
    void nurDieseRechnung();
    void zurueckLaesstAllesAusserNeuemKunden();
    void schlussrechnungNenntAbzugUndStelltAus();
    void gewaehlterKundeOhneUstIdBeiReverseCharge();
    void fehlschlagZeigtGrundUndBehaeltFormular();
    void geladenerEntwurfWirdEntfernt();
    void tastenAnDenFragen_data();
    void tastenAnDenFragen();

private:
    ErstellenSeite* seite();
    // Needs seite() to have run. When the click returns, the flow is over and both checks can
    // follow without waiting. The first reports a dialog that did not fit its step, the second
    // makes sure no expected dialog was left out.
    void ausstellenMit(Dialogfolge& folge) {
        seite_->hauptknopf()->click();
        QVERIFY2(folge.fehler().isEmpty(), qPrintable(folge.fehler()));
        QVERIFY(folge.fertig());
    }

    std::unique_ptr<testhilfe::Testumgebung> welt_;
    std::unique_ptr<geruest::Reitermelder> melder_;
    std::unique_ptr<QWidget> fenster_;
    // Owned by fenster_ and valid only as long as that window; set anew by each call of seite().
    ErstellenSeite* seite_ = nullptr;
};

void TestAusstellenAblauf::init() {
    welt_ = std::make_unique<testhilfe::Testumgebung>(QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
    melder_ = std::make_unique<geruest::Reitermelder>();
}

void TestAusstellenAblauf::cleanup() {
    // The window with the page goes first, because the page holds a reference to melder_, and both
    // go before the environment they work in.
    fenster_.reset();
    melder_.reset();
    welt_.reset();
}

// Fills the form through its state instead of by typing; aktualisieren() then brings the fields in
// line with it. The result has passed no check yet but is complete enough to be issued, which is
// why a test can blame any notice on its own change.
ErstellenSeite* TestAusstellenAblauf::seite() {
    fenster_ = std::make_unique<QWidget>();
    seite_ = new ErstellenSeite(*melder_, fenster_.get());
    auto* layout = new QVBoxLayout(fenster_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(seite_);
    fenster_->resize(720, 900);
    fenster_->show();
    ausstellbeispiele::vollesFormular(seite_->zustand());
    seite_->aktualisieren();
    return seite_;
}

// The first column is a key, not a text for the user: the test turns it into a change of the form.
// A new row therefore needs a branch there too, or the form stays complete and the click goes on
// to the dialogs. The last column is the object name of a field.
void TestAusstellenAblauf::pruefhinweisAlsKurzmeldung_data() {
    QTest::addColumn<QString>("fall");
    QTest::addColumn<QString>("meldung");
    QTest::addColumn<QString>("fokus");  // the field that gets the focus; empty: none
    QTest::newRow("Schlussrechnung ohne Anzahlung")
        << "schluss" << erstellen_ui::ausstellhinweis::schluss << QString();
    QTest::newRow("Firma ohne Telefon")
        << "telefon"
        << QStringLiteral(
               "Firmendaten: bitte eine Telefonnummer eintragen – sie ist Pflicht in "
               "der E-Rechnung (XRechnung).")
        << "vTelefon";
    // Two things at once: the address is missing and its card is folded. The test asks for a
    // visible field, so the flow has to unfold the card before it sets the focus.
    QTest::newRow("Firma ohne E-Mail, Karte eingeklappt")
        << "firmaEingeklappt"
        << QStringLiteral(
               "Firmendaten: bitte eine E-Mail-Adresse eintragen – sie ist Pflicht in "
               "der E-Rechnung (XRechnung).")
        << "vEmail";
    QTest::newRow("Kunde ohne PLZ")
        << "plz"
        << QStringLiteral(
               "Kunde: bitte die Postleitzahl eintragen – sie ist Pflicht in der E-Rechnung "
               "(XRechnung).")
        << "kPlz";
    QTest::newRow("USt-IdNr. der Firma ohne Länderkürzel")
        << "firmaUstId"
        << QStringLiteral(
               "Firmendaten: die USt-IdNr. „123456789\" beginnt nicht mit dem Länderkürzel – "
               "bitte vollständig eintragen (z. B. DE123456789), sonst lehnt die E-Rechnung sie "
               "ab.")
        << "vUstId";
    QTest::newRow("USt-IdNr. des Kunden ohne Länderkürzel")
        << "kundeUstId"
        << QStringLiteral(
               "Kunde: die USt-IdNr. „811907980\" beginnt nicht mit dem Länderkürzel – bitte "
               "vollständig eintragen (z. B. DE123456789), sonst lehnt die E-Rechnung sie ab.")
        << "kUstId";
    QTest::newRow("Land, das keines ist")
        << "land"
        << QStringLiteral(
               "Kunde: bitte das Land aus der Liste wählen – die E-Rechnung verlangt den "
               "Ländercode (z. B. DE).")
        << "kLand";
    // Only the price is emptied, but the notice names all three parts of a line and the focus goes
    // to the description field, where the line starts.
    QTest::newRow("keine Position")
        << "position"
        << QStringLiteral(
               "Bitte mindestens eine vollständige Position erfassen: Bezeichnung, "
               "Menge und Preis.")
        << "bezeichnung";
}

void TestAusstellenAblauf::pruefhinweisAlsKurzmeldung() {
    QFETCH(QString, fall);
    QFETCH(QString, meldung);
    QFETCH(QString, fokus);
    ErstellenSeite* s = seite();
    erstellen_ui::EditorZustand& z = s->zustand();
    // At most one of these branches applies to a row. They change the state alone; the update
    // after them carries it to the fields.
    if (fall == QStringLiteral("schluss")) z.art = Rechnungsart::schluss;
    if (fall == QStringLiteral("telefon")) z.vTelefon.clear();
    if (fall == QStringLiteral("firmaEingeklappt")) {
        z.vEmail.clear();
        z.firmaAufgeklappt = false;
    }
    if (fall == QStringLiteral("plz")) z.kPlz.clear();
    // The tax number is emptied as well, so the faulty VAT id is the only tax identification the
    // company has left.
    if (fall == QStringLiteral("firmaUstId")) {
        z.vUstId = QStringLiteral("123456789");
        z.vSteuernummer.clear();
    }
    if (fall == QStringLiteral("kundeUstId")) z.kUstId = QStringLiteral("811907980");
    if (fall == QStringLiteral("land")) z.kLand = QStringLiteral("Atlantis");
    if (fall == QStringLiteral("position")) z.positionen().first()->preis.clear();
    s->aktualisieren();
    // The user pressed the main button at the bottom of the form.
    s->rollbereich()->verticalScrollBar()->setValue(
        s->rollbereich()->verticalScrollBar()->maximum());
    // An empty list of steps: a dialog that opens anyway is recorded as an error and read out
    // below.
    Dialogfolge keine({});
    s->hauptknopf()->click();
    QCOMPARE(testhilfe::sichtbareMeldung(s), meldung);
    // Gives a dialog that opens late, through the event loop, time to appear before the absence of
    // errors is taken as proof.
    QTest::qWait(50);
    QVERIFY2(keine.fehler().isEmpty(), qPrintable(keine.fehler()));
    QVERIFY(archiv().rechnungen().isEmpty());
    QVERIFY(!s->zustand().ergebnis);
    // The final invoice without a down payment lacks no single field, so that row has no focus to
    // check.
    if (fokus.isEmpty()) return;
    // The first missing field has the focus and stands in the visible part of the form.
    QWidget* ziel = s->findChild<QWidget*>(fokus);
    QVERIFY(ziel);
    QCOMPARE(QApplication::focusWidget(), ziel);
    QVERIFY(ziel->isVisible());
    const QWidget* sicht = s->rollbereich()->viewport();
    // The field's corner is mapped into the viewport, so the scroll position is part of the
    // result. The whole rectangle has to lie inside; a field cut off at the edge fails.
    const QRect feld(ziel->mapTo(sicht, QPoint(0, 0)), ziel->size());
    QVERIFY2(sicht->rect().contains(feld), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                          .arg(feld.x())
                                                          .arg(feld.y())
                                                          .arg(feld.width())
                                                          .arg(feld.height())));
}

void TestAusstellenAblauf::kurzmeldungLaesstHauptknopfFrei() {
    ErstellenSeite* s = seite();
    QScrollBar* rolle = s->rollbereich()->verticalScrollBar();
    // Looks the notice up again at each call and compares it with the button in window
    // coordinates. A missing or hidden notice counts as false, so the test cannot pass just
    // because nothing is shown.
    const auto frei = [s] {
        const QWidget* fenster = s->window();
        const auto* meldung = gemeinsam::Kurzmeldung::von(fenster);
        const QRect knopf(s->hauptknopf()->mapTo(fenster, QPoint(0, 0)), s->hauptknopf()->size());
        return meldung && meldung->isVisible() && !meldung->geometry().intersects(knopf);
    };
    // At the bottom of the form the main button stands where notices appear.
    rolle->setValue(rolle->maximum());
    gemeinsam::Kurzmeldung::zeige(
        s, QStringLiteral("Ein Hinweis, lang genug für zwei Zeilen am unteren Rand des Fensters, "
                          "gerade dort, wo der Hauptknopf steht."));
    QVERIFY(frei());
    // Scrolled while the notice shows, the button stays clear too.
    rolle->setValue(rolle->maximum() - 40);
    QVERIFY(frei());
}

void TestAusstellenAblauf::naechsteRechnungBeginntOben() {
    ErstellenSeite* s = seite();
    QScrollBar* rolle = s->rollbereich()->verticalScrollBar();
    rolle->setValue(rolle->maximum());
    // Guards the test itself: if the form fitted the window without scrolling, the 0 at the end
    // would prove nothing.
    QVERIFY(rolle->value() > 0);
    // The customer list is empty, so the flow skips the question about a namesake and starts with
    // taking the buyer into the list.
    Dialogfolge folge({{kAufnehmen, QStringLiteral("Nur diese Rechnung")},
                       {kBestaetigen, QStringLiteral("Ausstellen")}});
    ausstellenMit(folge);
    QVERIFY(s->erfolgAnsicht()->isVisible());
    s->erfolgAnsicht()->naechsteKnopf()->click();
    QVERIFY(s->rollbereich()->isVisible());
    // Lets pending layout and scroll events run first, as these could still move the form after it
    // is shown again.
    QTest::qWait(20);
    QCOMPARE(rolle->value(), 0);
}

void TestAusstellenAblauf::vorhandenerKundeWirdImFormularErgaenzt() {
    // An imported customer without city and e-mail, met again through the
    // duplicate dialog.
    const kunden::Kunde alt = stamm()
                                  .anlegen({.name = QStringLiteral("Beispiel AG"),
                                            .strasse = QStringLiteral("Altweg 3"),
                                            .plz = QStringLiteral("20095")})
                                  .kunde;
    ErstellenSeite* s = seite();
    {
        // The block ends this sequence before the next one is built, so that two of them do not
        // answer the same dialog.
        Dialogfolge folge({{kDoppelt, QStringLiteral("KD-0001 verwenden")}});
        ausstellenMit(folge);
    }
    QCOMPARE(testhilfe::sichtbareMeldung(s),
             QStringLiteral("Kunde: bitte den Ort eintragen – er ist Pflicht in der E-Rechnung "
                            "(XRechnung)."));
    QVERIFY(archiv().rechnungen().isEmpty());
    // No number range has been started: an attempt stopped by a check must not use up an invoice
    // number, or the numbering would have a gap.
    QVERIFY(archiv().nummernkreis().stand().isEmpty());
    // The customer is the form's choice now; its card asks for exactly what it lacks.
    QCOMPARE(s->zustand().kunde->kundennummer, QStringLiteral("KD-0001"));
    auto* ort = s->findChild<QLineEdit*>(QStringLiteral("kErgOrt"));
    auto* email = s->findChild<QLineEdit*>(QStringLiteral("kErgEmail"));
    QVERIFY(ort && email);
    QVERIFY(ort->isVisible() && email->isVisible());
    // The postcode 20095 is on record, so its field stays hidden, and so does the e-mail field of
    // the form for a new buyer. Just the two missing entries are asked for.
    QVERIFY(!s->findChild<QLineEdit*>(QStringLiteral("kErgPlz"))->isVisible());
    QVERIFY(!s->findChild<QLineEdit*>(QStringLiteral("kEmail"))->isVisible());
    // The window's focus child: after the dialogs the window need not be active again.
    QCOMPARE(s->window()->focusWidget(), ort);
    const auto* notiz = s->findChild<QLabel*>(QStringLiteral("kundeErgaenzenNotiz"));
    QVERIFY(notiz && notiz->isVisible());
    QVERIFY2(notiz->text().contains(QStringLiteral("KD-0001")), qPrintable(notiz->text()));
    // Every line of the note has room (it was once cut to its first line).
    QVERIFY2(notiz->height() >= notiz->heightForWidth(notiz->width()),
             qPrintable(QStringLiteral("%1 px statt %2 px")
                            .arg(notiz->height())
                            .arg(notiz->heightForWidth(notiz->width()))));

    QTest::keyClicks(ort, QStringLiteral("Hamburg"));
    QTest::keyClicks(email, QStringLiteral("neu@beispiel.de"));
    // The customer is chosen and complete by now, so neither the namesake question nor the
    // question about saving comes again; only the confirmation is left.
    Dialogfolge folge({{kBestaetigen, QStringLiteral("Ausstellen")}});
    ausstellenMit(folge);
    QCOMPARE(archiv().rechnungen().size(), 1);
    QCOMPARE(archiv().rechnungen().first().kundennummer, std::optional<QString>(alt.kundennummer));
    // The expected record is the old one plus the two typed values. Comparing whole records proves
    // that the additions reached the customer list and that street, postcode and number stayed as
    // they were.
    kunden::Kunde erwartet = alt;
    erwartet.ort = QStringLiteral("Hamburg");
    erwartet.email = QStringLiteral("neu@beispiel.de");
    QCOMPARE(stamm().kunden().size(), 1);
    QVERIFY(stamm().kunden().first() == erwartet);
}

// For an offer the same button saves at once. No question is asked, so the offer is in its store
// as soon as the click returns, and the invoice archive stays empty.
void TestAusstellenAblauf::angebotWirdGespeichertStattAusgestellt() {
    ErstellenSeite* s = seite();
    s->zustand().art = Rechnungsart::angebot;
    s->aktualisieren();
    Dialogfolge keine({});
    s->hauptknopf()->click();
    QCOMPARE(erstellen_ui::appAngebote().geoeffnet->angebote().size(), 1);
    QTest::qWait(50);
    QVERIFY(keine.fehler().isEmpty());
    QVERIFY(archiv().rechnungen().isEmpty());
}

// The number of answers decides which dialogs are expected: one ends at the namesake question, two
// go straight to the confirmation, three pass the question about saving in between.
void TestAusstellenAblauf::namensgleicherKunde_data() {
    QTest::addColumn<QStringList>("knoepfe");  // the answers after the duplicate dialog
    QTest::addColumn<int>("rechnungen");
    QTest::addColumn<int>("kunden");
    QTest::addColumn<QString>("kundennummer");  // of the archived invoice
    QTest::newRow("Abbrechen") << QStringList{QStringLiteral("Abbrechen")} << 0 << 1 << QString();
    QTest::newRow("vorhandenen verwenden")
        << QStringList{QStringLiteral("KD-0001 verwenden"), QStringLiteral("Ausstellen")} << 1 << 1
        << QStringLiteral("KD-0001");
    QTest::newRow("neu anlegen und speichern")
        << QStringList{QStringLiteral("Neu anlegen"), QStringLiteral("Speichern"),
                       QStringLiteral("Ausstellen")}
        << 1 << 2 << QStringLiteral("KD-0002");
}

void TestAusstellenAblauf::namensgleicherKunde() {
    QFETCH(QStringList, knoepfe);
    QFETCH(int, rechnungen);
    QFETCH(int, kunden);
    QFETCH(QString, kundennummer);
    // This customer has postcode, town and e-mail, so using the record raises no notice about
    // missing entries, unlike the imported one above.
    kunden::Kundenangaben vorhanden{.name = QStringLiteral("Beispiel AG"),
                                    .strasse = QStringLiteral("Altweg 3"),
                                    .plz = QStringLiteral("20095"),
                                    .ort = QStringLiteral("Hamburg"),
                                    .email = QStringLiteral("alt@beispiel.de")};
    QVERIFY(stamm().anlegen(vorhanden).ok());
    ErstellenSeite* s = seite();
    // Differs from "Beispiel AG" in case, outer spaces and a hyphen for the space, and must still
    // be found as the same name.
    s->zustand().kName = QStringLiteral("  beispiel-ag ");
    // Pairs each answer with its title by position. With three answers the titles are namesake,
    // save, confirm; with two they are namesake, confirm. The third title is then unused, since
    // the loop runs over the answers.
    const QStringList titel{kDoppelt, knoepfe.size() == 3 ? kAufnehmen : kBestaetigen,
                            kBestaetigen};
    QList<Dialogfolge::Schritt> schritte;
    for (qsizetype i = 0; i < knoepfe.size(); ++i) schritte.append({titel[i], knoepfe[i]});
    Dialogfolge folge(schritte);
    ausstellenMit(folge);
    QCOMPARE(folge.fragen().first(),
             QStringLiteral("Es gibt bereits KD-0001 „Beispiel AG\" (20095 Hamburg). Denselben "
                            "Kunden verwenden oder wirklich neu anlegen?"));
    QCOMPARE(archiv().rechnungen().size(), rechnungen);
    QCOMPARE(stamm().kunden().size(), kunden);
    if (rechnungen == 0) {
        QVERIFY(!s->zustand().ergebnis);
        // The company data typed into the form are stored only with an issued invoice, so after
        // cancelling the profile is still incomplete.
        QVERIFY(!firmenprofil::Verkaeuferprofil::laden().vollstaendig());
        return;
    }
    QCOMPARE(archiv().rechnungen().first().kundennummer.value_or(QString()), kundennummer);
    QVERIFY(s->zustand().ergebnis);
    // The form's customer choice stays as it was.
    QVERIFY(!s->zustand().kunde);
    // Outer spaces are cut off, while case and hyphen are stored as typed.
    if (kunden == 2) QCOMPARE(stamm().kunden().last().name, QStringLiteral("beispiel-ag"));
}

// The buyer's name goes onto the invoice as text, without a customer number, and the customer list
// stays empty. After success the form gives way to the success view and the page is no longer
// busy.
void TestAusstellenAblauf::nurDieseRechnung() {
    ErstellenSeite* s = seite();
    Dialogfolge folge({{kAufnehmen, QStringLiteral("Nur diese Rechnung")},
                       {kBestaetigen, QStringLiteral("Ausstellen")}});
    ausstellenMit(folge);
    QCOMPARE(folge.fragen().first(),
             QStringLiteral("„Beispiel AG\" in den Kundenstamm aufnehmen? Dann bekommt er eine "
                            "fortlaufende Kundennummer und steht künftig zur Auswahl — auch für "
                            "Dauer- und Schlussrechnungen."));
    QVERIFY(stamm().kunden().isEmpty());
    QCOMPARE(archiv().rechnungen().size(), 1);
    QCOMPARE(archiv().rechnungen().first().kunde, QStringLiteral("Beispiel AG"));
    QVERIFY(!archiv().rechnungen().first().kundennummer);
    QVERIFY(s->erfolgAnsicht()->isVisible());
    QVERIFY(!s->rollbereich()->isVisible());
    QVERIFY(!s->zustand().beschaeftigt);
}

// The customer is saved as soon as "Speichern" is pressed, before the confirmation. Going back
// there does not undo this, but nothing else may have happened: no invoice, no stored company
// profile, and the draft is still there.
void TestAusstellenAblauf::zurueckLaesstAllesAusserNeuemKunden() {
    const auto entwuerfe = erstellen_ui::appEntwuerfe();
    QVERIFY(
        entwuerfe.geoeffnet->speichern({.titel = QStringLiteral("Rechnung · Beispiel AG")}).ok());
    ErstellenSeite* s = seite();
    s->zustand().entwurfId = entwuerfe.geoeffnet->entwuerfe().first().id;
    Dialogfolge folge(
        {{kAufnehmen, QStringLiteral("Speichern")}, {kBestaetigen, QStringLiteral("Zurück")}});
    ausstellenMit(folge);
    // Expects the text that the same function gives for the form after the return, so this also
    // shows that the form still yields a complete invoice.
    QCOMPARE(folge.fragen().last(), erstellen_ui::bestaetigungsText(*s->zustand().entwurf()));
    QVERIFY(archiv().rechnungen().isEmpty());
    QVERIFY(!firmenprofil::Verkaeuferprofil::laden().vollstaendig());
    QCOMPARE(entwuerfe.geoeffnet->entwuerfe().size(), 1);
    QCOMPARE(stamm().kunden().size(), 1);
    const kunden::Kunde& neu = stamm().kunden().first();
    QCOMPARE(neu.name, QStringLiteral("Beispiel AG"));
    QCOMPARE(neu.ort, QStringLiteral("München"));
    QCOMPARE(neu.land, QStringLiteral("DE"));
    QCOMPARE(neu.email, std::optional<QString>(QStringLiteral("einkauf@beispiel.de")));
    // An entry left empty in the form is stored as absent, not as an empty text.
    QVERIFY(!neu.ustId);
    QVERIFY(!s->zustand().ergebnis);
    QVERIFY(s->hauptknopf()->isEnabled());
}

// Amounts: one unit comes to 119,00 € gross and ten to 1.190,00 €. Less the 119,00 € already
// invoiced, 1.071,00 € remain, which is 107100 cents at the end.
void TestAusstellenAblauf::schlussrechnungNenntAbzugUndStelltAus() {
    const kunden::Kunde kunde = stamm()
                                    .anlegen({.name = QStringLiteral("Stamm GmbH"),
                                              .plz = QStringLiteral("50667"),
                                              .ort = QStringLiteral("Köln"),
                                              .email = QStringLiteral("b@stamm.de")})
                                    .kunde;
    ErstellenSeite* s = seite();
    // A down payment of 119,00 € gross issued to the customer before.
    erstellen_ui::EditorZustand vorher;
    // A separate state that is never shown. It is issued through the function directly, so the
    // down payment reaches the archive without a click or a dialog.
    ausstellbeispiele::vollesFormular(vorher);
    vorher.art = Rechnungsart::anzahlung;
    vorher.positionen().first()->menge = QStringLiteral("1");
    vorher.waehleKunde(kunde);
    const auto a = erstellen_ui::stelleAus(vorher, *vorher.entwurf());
    QVERIFY(!a.fehler);

    erstellen_ui::EditorZustand& z = s->zustand();
    z.art = Rechnungsart::schluss;
    z.waehleKunde(kunde);
    // The down payment is picked by its invoice number, which exists only after issuing; true
    // marks it as chosen. The customer is set first, the same one as on the down payment.
    z.setzeAnzahlung(*a.ausgestellt->nummer, true);
    z.positionen().first()->menge = QStringLiteral("10");  // 1.190,00 € gross
    s->aktualisieren();
    // A chosen customer needs no question about the buyer, so the confirmation is the only dialog.
    Dialogfolge folge({{kBestaetigen, QStringLiteral("Ausstellen")}});
    ausstellenMit(folge);
    QVERIFY(folge.fragen().first().startsWith(
        QStringLiteral("An Stamm GmbH über 1.190,00 € brutto — abzüglich 119,00 € Anzahlungen, "
                       "Zahlbetrag 1.071,00 €.\n\n")));
    QCOMPARE(archiv().rechnungen().size(), 2);
    // Issuing the final invoice also changes the older one: it now names the invoice that settles
    // it. The archive lists the down payment first and the final invoice last.
    QCOMPARE(archiv().rechnungen().first().verrechnetIn, archiv().rechnungen().last().nummer);
    QCOMPARE(s->zustand().ausgestellt->zahlbetragCent(), qint64(107100));
}

// Choosing a customer from the list does not replace the checks on the buyer: the missing VAT id
// stops the flow before its first dialog.
void TestAusstellenAblauf::gewaehlterKundeOhneUstIdBeiReverseCharge() {
    ErstellenSeite* s = seite();
    ausstellbeispiele::reverseCharge(s->zustand());
    s->zustand().waehleKunde(ausstellbeispiele::kunde());  // without a VAT id
    Dialogfolge keine({});
    s->hauptknopf()->click();
    QCOMPARE(testhilfe::sichtbareMeldung(s),
             QStringLiteral("Reverse Charge (EU): bitte die USt-IdNr. des Kunden eintragen – sie "
                            "ist Pflicht auf der Rechnung (§ 14a UStG)."));
    QVERIFY(keine.fehler().isEmpty());
    QVERIFY(archiv().rechnungen().isEmpty());
}

void TestAusstellenAblauf::fehlschlagZeigtGrundUndBehaeltFormular() {
    // The folder of the issued files turns into a plain file: the archive cannot
    // write the invoice, whoever runs the test.
    const QString ordner = archiv().belegOrdner();
    // The folder has to go first, as a file cannot be created where a folder of that name stands.
    // The empty file then blocks the path.
    QVERIFY(QDir(ordner).removeRecursively());
    QFile sperre(ordner);
    QVERIFY(sperre.open(QIODevice::WriteOnly));
    sperre.close();
    ErstellenSeite* s = seite();
    // Both questions are still asked, since the failure shows only when the archive writes after
    // the confirmation.
    Dialogfolge folge({{kAufnehmen, QStringLiteral("Nur diese Rechnung")},
                       {kBestaetigen, QStringLiteral("Ausstellen")}});
    ausstellenMit(folge);
    const QString meldung = testhilfe::sichtbareMeldung(s);
    QVERIFY2(meldung.startsWith(QStringLiteral("Die Rechnung konnte nicht ausgestellt werden: ")),
             qPrintable(meldung));
    // After the failure the page must be usable again: not busy, button enabled, form instead of
    // success view, and the typed entries kept so that the user can try once more.
    QVERIFY(!s->zustand().beschaeftigt);
    QVERIFY(s->hauptknopf()->isEnabled());
    QVERIFY(!s->zustand().ergebnis);
    QVERIFY(s->rollbereich()->isVisible());
    QCOMPARE(s->zustand().kName, QStringLiteral("Beispiel AG"));
    QCOMPARE(s->zustand().positionen().first()->bezeichnung, QStringLiteral("Wände streichen"));
}

// The counterpart to going back at the confirmation, where the draft stays. Once the invoice is
// issued the draft is deleted and the form drops its id, which would otherwise point to a draft
// that is gone.
void TestAusstellenAblauf::geladenerEntwurfWirdEntfernt() {
    const auto entwuerfe = erstellen_ui::appEntwuerfe();
    QVERIFY(
        entwuerfe.geoeffnet->speichern({.titel = QStringLiteral("Rechnung · Beispiel AG")}).ok());
    ErstellenSeite* s = seite();
    s->zustand().entwurfId = entwuerfe.geoeffnet->entwuerfe().first().id;
    Dialogfolge folge({{kAufnehmen, QStringLiteral("Nur diese Rechnung")},
                       {kBestaetigen, QStringLiteral("Ausstellen")}});
    ausstellenMit(folge);
    QVERIFY(entwuerfe.geoeffnet->entwuerfe().isEmpty());
    QVERIFY(!s->zustand().entwurfId);
    QVERIFY(s->zustand().ergebnis);
}

// Rows with false start with no customers, rows with true with one, so a customer count of 1 means
// a newly saved buyer in the first case and an unchanged list in the second.
void TestAusstellenAblauf::tastenAnDenFragen_data() {
    // Every question of the flow meets Return, Escape and Tab then Space; the
    // other questions on the way are answered by their buttons.
    QTest::addColumn<bool>("namensgleich");  // a customer of the typed name exists
    QTest::addColumn<QList<Dialogfolge::Schritt>>("schritte");
    QTest::addColumn<int>("rechnungen");
    QTest::addColumn<int>("kunden");
    const QKeyCombination eingabe(Qt::Key_Return);
    const QKeyCombination escape(Qt::Key_Escape);
    // Tab moves on from the button that has the focus, and Space presses the one reached.
    const QList<QKeyCombination> tabLeer{QKeyCombination(Qt::Key_Tab),
                                         QKeyCombination(Qt::Key_Space)};
    const QString zurueck = QStringLiteral("Zurück");
    const QString nurDiese = QStringLiteral("Nur diese Rechnung");
    const QString abbrechen = QStringLiteral("Abbrechen");
    // A step without keys is answered by pressing the named button. In a step with keys the name
    // is not the button that ends up pressed: "ausstellen? Tab, Leertaste" names "Zurück" and
    // still issues an invoice, because Tab leaves that button first.
    const Dialogfolge::Schritt nurDieseKnopf{kAufnehmen, nurDiese};
    const Dialogfolge::Schritt ausstellenKnopf{kBestaetigen, QStringLiteral("Ausstellen")};
    // Return does the harmless thing at the confirmation: it goes back, so pressing it once too
    // often issues nothing.
    QTest::newRow("ausstellen? Return")
        << false << QList<Dialogfolge::Schritt>{nurDieseKnopf, {kBestaetigen, zurueck, {eingabe}}}
        << 0 << 0;
    QTest::newRow("ausstellen? Escape")
        << false << QList<Dialogfolge::Schritt>{nurDieseKnopf, {kBestaetigen, zurueck, {escape}}}
        << 0 << 0;
    QTest::newRow("ausstellen? Tab, Leertaste")
        << false << QList<Dialogfolge::Schritt>{nurDieseKnopf, {kBestaetigen, zurueck, tabLeer}}
        << 1 << 0;
    // Return keeps the buyer out of the customer list and goes on to the confirmation.
    QTest::newRow("speichern? Return")
        << false << QList<Dialogfolge::Schritt>{{kAufnehmen, nurDiese, {eingabe}}, ausstellenKnopf}
        << 1 << 0;
    // Escape differs from Return here. It ends the whole flow, so no confirmation follows and no
    // invoice is issued, whereas Return just leaves the buyer out of the list.
    QTest::newRow("speichern? Escape")
        << false << QList<Dialogfolge::Schritt>{{kAufnehmen, nurDiese, {escape}}} << 0 << 0;
    // The next button is "Speichern", hence the one new customer besides the invoice.
    QTest::newRow("speichern? Tab, Leertaste")
        << false << QList<Dialogfolge::Schritt>{{kAufnehmen, nurDiese, tabLeer}, ausstellenKnopf}
        << 1 << 1;
    QTest::newRow("vorhanden? Return")
        << true << QList<Dialogfolge::Schritt>{{kDoppelt, abbrechen, {eingabe}}} << 0 << 1;
    QTest::newRow("vorhanden? Escape")
        << true << QList<Dialogfolge::Schritt>{{kDoppelt, abbrechen, {escape}}} << 0 << 1;
    // Tab leads to creating a new customer, but the next question is answered with this invoice
    // only, so the list keeps its single entry while an invoice is issued.
    QTest::newRow("vorhanden? Tab, Leertaste: neu anlegen")
        << true
        << QList<Dialogfolge::Schritt>{{kDoppelt, abbrechen, tabLeer},
                                       nurDieseKnopf,
                                       ausstellenKnopf}
        << 1 << 1;
    // No confirmation step follows and no invoice results, so Return after two Tabs ends the flow
    // just as it does without them.
    QTest::newRow("vorhanden? Tab, Tab, Return")
        << true
        << QList<Dialogfolge::Schritt>{{kDoppelt,
                                        abbrechen,
                                        {QKeyCombination(Qt::Key_Tab), QKeyCombination(Qt::Key_Tab),
                                         eingabe}}}
        << 0 << 1;
}

void TestAusstellenAblauf::tastenAnDenFragen() {
    QFETCH(bool, namensgleich);
    QFETCH(QList<Dialogfolge::Schritt>, schritte);
    QFETCH(int, rechnungen);
    QFETCH(int, kunden);
    // Postcode, town and e-mail are filled in, so the record itself gives no reason for a notice,
    // and the form's buyer carries the same name.
    if (namensgleich)
        QVERIFY(stamm()
                    .anlegen({.name = QStringLiteral("Beispiel AG"),
                              .plz = QStringLiteral("20095"),
                              .ort = QStringLiteral("Hamburg"),
                              .email = QStringLiteral("alt@beispiel.de")})
                    .ok());
    seite();
    Dialogfolge folge(schritte);
    ausstellenMit(folge);
    // Each row has exactly one step with keys, hence one finding, and an empty text means nothing
    // to object to. The counts below then show which way the keys led.
    QCOMPARE(folge.befunde(), QStringList{QString()});
    QCOMPARE(archiv().rechnungen().size(), rechnungen);
    QCOMPARE(stamm().kunden().size(), kunden);
}

KONTIVO_TEST_MAIN(TestAusstellenAblauf)
#include "test_ausstellen_ablauf.moc"
