#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThreadPool>

#include "app/erstellen/daten/speicherregister.h"
#include "app/erstellen/editor/editor_seite.h"
#include "app/erstellen/editor/karten/nummernkreis_karte.h"
#include "app/gemeinsam/hinweiskasten.h"
#include "app/geruest/reitermelder.h"
#include "hilfe/arbeiterbremse.h"
#include "hilfe/barrierefreiheit.h"
#include "hilfe/meldungsleser.h"
#include "hilfe/umgebung.h"
#include "testhilfe.h"

using erstellen_ui::ErstellenSeite;
using erstellen_ui::NummernkreisKarte;

namespace {

// An invoice the archive accepts, for 2026.
modell::Rechnung rechnung() {
    modell::Partei verkaeufer;
    verkaeufer.name = QStringLiteral("Malerei Özdemir");
    verkaeufer.strasse = QStringLiteral("Hauptstraße 5");
    verkaeufer.plz = QStringLiteral("10115");
    verkaeufer.ort = QStringLiteral("Berlin");
    verkaeufer.ustId = QStringLiteral("DE123456789");
    verkaeufer.email = QStringLiteral("info@malerei.example");
    verkaeufer.telefon = QStringLiteral("030 123456");
    modell::Partei kaeufer;
    kaeufer.name = QStringLiteral("Beispiel AG");
    kaeufer.plz = QStringLiteral("80331");
    kaeufer.ort = QStringLiteral("München");
    kaeufer.email = QStringLiteral("einkauf@beispiel.example");
    modell::Position p;
    p.bez = QStringLiteral("Beratung");
    p.menge = 1000;
    p.preis = 10000;
    p.satz = 1900;
    p.kat = QStringLiteral("S");
    return modell::Rechnung(verkaeufer, kaeufer, {p}, QDate(2026, 3, 15));
}

QString text(QLineEdit* f) { return f->text(); }

}  // namespace

class TestNummernkreisKarte : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void ersterBesuch();
    void ohneKuerzelKeineAuswahl();
    void aufbauOhneKuerzelZeigtHinweis();
    void eigenesMusterMitBefund();
    void letzteNummerNurZiffern();
    void uebernehmenGibtErsteNummer();
    void eineRechnungSperrt();
    void beschaeftigtSperrtUebernehmen();
    void allesBenannt();

    // The archive is read in the background.
    void archivWirdNebenherGelesen();
    void ruecksicherungWaehrendDesLesens();
    void seiteWegWaehrendDesLesens();

private:
    std::unique_ptr<testhilfe::Testumgebung> welt_;
    std::unique_ptr<geruest::Reitermelder> melder_;
    std::unique_ptr<QWidget> fenster_;
    ErstellenSeite* seite_ = nullptr;

    NummernkreisKarte* karte();
    // The editor page in its window, not yet shown, so no event has run.
    void baueSeite();
    void zeigeFenster();
    QLineEdit* feld(const QString& name);
};

void TestNummernkreisKarte::init() {
    welt_ = std::make_unique<testhilfe::Testumgebung>(QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
    erstellen_ui::verwirfZwischenspeicher();
    melder_ = std::make_unique<geruest::Reitermelder>();
    seite_ = nullptr;
}

void TestNummernkreisKarte::cleanup() {
    fenster_.reset();
    melder_.reset();
    erstellen_ui::verwirfZwischenspeicher();
    welt_.reset();
}

void TestNummernkreisKarte::baueSeite() {
    fenster_ = std::make_unique<QWidget>();
    seite_ = new ErstellenSeite(*melder_, fenster_.get());
    auto* layout = new QVBoxLayout(fenster_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(seite_);
    fenster_->resize(720, 900);
}

void TestNummernkreisKarte::zeigeFenster() {
    fenster_->show();
    if (!QTest::qWaitForWindowExposed(fenster_.get())) qWarning("window not exposed");
}

NummernkreisKarte* TestNummernkreisKarte::karte() {
    if (!seite_) {
        baueSeite();
        zeigeFenster();
        // The archive opens in the background the first time.
        QElapsedTimer uhr;
        uhr.start();
        while (seite_->nummernkreisKarte()->laedt() && uhr.elapsed() < 30000) QTest::qWait(2);
    }
    return seite_->nummernkreisKarte();
}

QLineEdit* TestNummernkreisKarte::feld(const QString& name) {
    auto* f = karte()->findChild<QLineEdit*>(name);
    if (!f) qFatal("no field %s", qPrintable(name));
    return f;
}

void TestNummernkreisKarte::ersterBesuch() {
    NummernkreisKarte* k = karte();
    QVERIFY(k->isVisibleTo(seite_));
    QVERIFY(!k->gesperrt());
    QCOMPARE(text(feld(QStringLiteral("nkKuerzel"))), QStringLiteral("RE"));
    QVERIFY(k->vorschauKasten()->isVisibleTo(k));
    QVERIFY(!k->befundKasten()->isVisibleTo(k));
    QCOMPARE(k->vorschau()->text(), QStringLiteral("RE-2026-0001"));
    QVERIFY(k->aufbauten()->isVisibleTo(k));
    QCOMPARE(k->aufbau(0)->text(), QStringLiteral("RE-2026-0001"));
    QCOMPARE(k->aufbau(1)->text(), QStringLiteral("2026-0001"));
    QCOMPARE(k->aufbau(2)->text(), QStringLiteral("2026-RE-0001"));
    QVERIFY(k->aufbau(0)->isChecked());
    QVERIFY(!k->kuerzelHinweis()->isVisibleTo(k));
    QCOMPARE(k->stellen()->currentText(), QStringLiteral("4"));
    QCOMPARE(k->letzteNummerFeld()->beschriftung()->text(),
             QStringLiteral("Zuletzt vergebene Nummer im Jahr 2026 (leer = noch keine)"));
    QVERIFY(!k->musterFeld()->isVisibleTo(k));
    QVERIFY(k->eigenesMuster()->isVisibleTo(k));
    QVERIFY(k->uebernehmen()->isEnabled());
}

void TestNummernkreisKarte::ohneKuerzelKeineAuswahl() {
    NummernkreisKarte* k = karte();
    k->aufbau(2)->click();
    feld(QStringLiteral("nkKuerzel"))->clear();
    QCOMPARE(k->vorschau()->text(), QStringLiteral("2026-0001"));
    QVERIFY(!k->aufbauten()->isVisibleTo(k));
    QVERIFY(!k->kuerzelHinweis()->isVisibleTo(k));
    // Blanks around the prefix are not part of it.
    QTest::keyClicks(feld(QStringLiteral("nkKuerzel")), QStringLiteral(" AB "));
    QCOMPARE(k->vorschau()->text(), QStringLiteral("2026-AB-0001"));
}

void TestNummernkreisKarte::aufbauOhneKuerzelZeigtHinweis() {
    NummernkreisKarte* k = karte();
    k->aufbau(1)->click();
    QCOMPARE(seite_->zustand().nkAufbau, 1);
    QVERIFY(k->aufbau(1)->isChecked());
    QVERIFY(!k->aufbau(0)->isChecked());
    QVERIFY(k->kuerzelHinweis()->isVisibleTo(k));
    QCOMPARE(k->kuerzelHinweis()->text(),
             QStringLiteral("Der gewählte Aufbau verwendet dein Kürzel nicht. Wähle unten einen "
                            "Aufbau mit „RE\", wenn es auf der Nummer stehen soll."));
    // Choosing the chosen chip again keeps it chosen.
    k->aufbau(1)->click();
    QVERIFY(k->aufbau(1)->isChecked());
    QCOMPARE(seite_->zustand().nkAufbau, 1);
}

void TestNummernkreisKarte::eigenesMusterMitBefund() {
    NummernkreisKarte* k = karte();
    k->aufbau(2)->click();
    k->eigenesMuster()->click();
    QVERIFY(k->musterFeld()->isVisibleTo(k));
    QVERIFY(k->zurueckZurAuswahl()->isVisibleTo(k));
    // No chip is chosen while the own pattern counts.
    for (int i = 0; i < 3; ++i) QVERIFY(!k->aufbau(i)->isChecked());
    QLineEdit* muster = feld(QStringLiteral("nkMuster"));
    QCOMPARE(muster->text(), QStringLiteral("RE-%jahr%-%nr%"));

    muster->setText(QStringLiteral("%nr%"));
    QVERIFY(!k->vorschauKasten()->isVisibleTo(k));
    QVERIFY(k->befundKasten()->isVisibleTo(k));
    QCOMPARE(k->befund()->text(), QStringLiteral("Das Muster braucht %jahr%."));
    QVERIFY(!k->uebernehmen()->isEnabled());

    muster->setText(QStringLiteral("%jahr%/%nr%"));
    QCOMPARE(
        k->befund()->text(),
        QStringLiteral("Erlaubt sind Buchstaben, Ziffern, Bindestrich, Punkt und Unterstrich."));
    QVERIFY(!k->uebernehmen()->isEnabled());

    muster->setText(QStringLiteral("%kunde%-%jahr%-%nr%"));
    QCOMPARE(k->vorschau()->text(), QStringLiteral("AR-2026-0001"));
    QVERIFY(k->uebernehmen()->isEnabled());

    // Back to the choice: the layout chosen before, the own text kept for later.
    k->zurueckZurAuswahl()->click();
    QVERIFY(k->aufbau(2)->isChecked());
    QCOMPARE(k->vorschau()->text(), QStringLiteral("2026-RE-0001"));
    k->eigenesMuster()->click();
    QCOMPARE(muster->text(), QStringLiteral("%kunde%-%jahr%-%nr%"));
}

void TestNummernkreisKarte::letzteNummerNurZiffern() {
    NummernkreisKarte* k = karte();
    QLineEdit* letzte = feld(QStringLiteral("nkLetzteNummer"));
    QTest::keyClicks(letzte, QStringLiteral("1a-7 "));
    QCOMPARE(letzte->text(), QStringLiteral("17"));
    QCOMPARE(k->vorschau()->text(), QStringLiteral("RE-2026-0018"));
    k->stellen()->setCurrentIndex(k->stellen()->findData(6));
    letzte->setText(QStringLiteral("1234567"));
    QCOMPARE(k->vorschau()->text(), QStringLiteral("RE-2026-1234568"));
}

void TestNummernkreisKarte::uebernehmenGibtErsteNummer() {
    NummernkreisKarte* k = karte();
    QLineEdit* kuerzel = feld(QStringLiteral("nkKuerzel"));
    kuerzel->setText(QStringLiteral("ABC"));
    k->aufbau(2)->click();
    k->stellen()->setCurrentIndex(k->stellen()->findData(5));
    QTest::keyClicks(feld(QStringLiteral("nkLetzteNummer")), QStringLiteral("17"));
    QCOMPARE(k->vorschau()->text(), QStringLiteral("2026-ABC-00018"));

    k->uebernehmen()->click();
    QCOMPARE(testhilfe::sichtbareMeldung(seite_),
             QStringLiteral("Nummernkreis übernommen — die nächste Rechnung wird 2026-ABC-00018."));
    // Adopting does not lock: the card stays editable until the first invoice.
    QVERIFY(!k->gesperrt());

    ablage::Ablage& archiv = *erstellen_ui::appAblage().geoeffnet;
    modell::Rechnung r = rechnung();
    QVERIFY(archiv.ausstellenUndAblegen(r).ok());
    QCOMPARE(r.nummer, QStringLiteral("2026-ABC-00018"));
    seite_->aktualisieren();
    QVERIFY(k->gesperrt());
    QCOMPARE(k->gesperrtZeile()->text(),
             QStringLiteral("Läuft seit der ersten Rechnung — nächste Nummer: 2026-ABC-00019"));
}

void TestNummernkreisKarte::eineRechnungSperrt() {
    {
        ablage::Ablage& archiv = *erstellen_ui::appAblage().geoeffnet;
        modell::Rechnung r = rechnung();
        QVERIFY(archiv.ausstellenUndAblegen(r).ok());
    }
    seite_ = nullptr;
    NummernkreisKarte* k = karte();
    // Whatever the fields hold, only the running range shows.
    seite_->zustand().nkMuster = QStringLiteral("%nr%");
    seite_->zustand().nkEigenesMuster = true;
    seite_->aktualisieren();
    QVERIFY(k->gesperrt());
    QVERIFY(!k->bearbeitbarAnsicht()->isVisibleTo(k));
    QCOMPARE(k->gesperrtZeile()->text(),
             QStringLiteral("Läuft seit der ersten Rechnung — nächste Nummer: RE-2026-0002"));
}

void TestNummernkreisKarte::beschaeftigtSperrtUebernehmen() {
    NummernkreisKarte* k = karte();
    QVERIFY(k->uebernehmen()->isEnabled());
    seite_->setzeBeschaeftigt(true);
    QVERIFY(!k->uebernehmen()->isEnabled());
    seite_->setzeBeschaeftigt(false);
    QVERIFY(k->uebernehmen()->isEnabled());
}

void TestNummernkreisKarte::allesBenannt() {
    NummernkreisKarte* k = karte();
    k->eigenesMuster()->click();
    QCOMPARE(testhilfe::unbenannteBedienelemente(k), QStringList());
}

// ---- The archive read in the background --------------------------------------------

namespace {

// An archive with one invoice, written beside the registry, which has not opened it.
void legeArchivMitEinerRechnungAn(const QString& datenordner) {
    const auto o = ablage::Ablage::oeffnen(datenordner + QStringLiteral("/ausgang"));
    modell::Rechnung r = rechnung();
    if (!o.ok() || !o.geoeffnet->ausstellenUndAblegen(r).ok()) qFatal("archive not written");
}

}  // namespace

void TestNummernkreisKarte::archivWirdNebenherGelesen() {
    legeArchivMitEinerRechnungAn(welt_->datenordner());
    testhilfe::Arbeiterbremse bremse;
    baueSeite();
    NummernkreisKarte* k = seite_->nummernkreisKarte();
    // Making the editor did not read the archive on this thread: the card waits,
    // hidden, and shows nothing of a range it does not know yet.
    QVERIFY(k->laedt());
    QVERIFY(!erstellen_ui::bestaendeDa(erstellen_ui::ablageBestand));
    QVERIFY(!k->isVisibleTo(seite_));
    // A rebuild meanwhile (a keystroke) starts no second reading.
    seite_->aktualisieren();
    QVERIFY(k->laedt());
    QVERIFY(!k->isVisibleTo(seite_));

    bremse.loese();
    zeigeFenster();
    QTRY_VERIFY_WITH_TIMEOUT(!k->laedt(), 30000);
    QVERIFY(k->isVisibleTo(seite_));
    QVERIFY(k->gesperrt());
    QCOMPARE(k->gesperrtZeile()->text(),
             QStringLiteral("Läuft seit der ersten Rechnung — nächste Nummer: RE-2026-0002"));
    // The card holds the registry's archive: an invoice issued through it shows.
    modell::Rechnung r = rechnung();
    QVERIFY(erstellen_ui::appAblage().geoeffnet->ausstellenUndAblegen(r).ok());
    seite_->aktualisieren();
    QCOMPARE(k->gesperrtZeile()->text(),
             QStringLiteral("Läuft seit der ersten Rechnung — nächste Nummer: RE-2026-0003"));
}

void TestNummernkreisKarte::ruecksicherungWaehrendDesLesens() {
    legeArchivMitEinerRechnungAn(welt_->datenordner());
    baueSeite();
    NummernkreisKarte* k = seite_->nummernkreisKarte();
    QVERIFY(k->laedt());
    // A restore replaces the folder with one that holds no invoice while the old
    // archive is still being read: the card must show the restored one.
    QVERIFY(QDir(welt_->datenordner() + QStringLiteral("/ausgang")).removeRecursively());
    erstellen_ui::verwirfZwischenspeicher();
    zeigeFenster();
    QTRY_VERIFY_WITH_TIMEOUT(!k->laedt(), 30000);
    QVERIFY(k->isVisibleTo(seite_));
    QVERIFY(!k->gesperrt());
    QCOMPARE(k->vorschau()->text(), QStringLiteral("RE-2026-0001"));
    QVERIFY(erstellen_ui::appAblage().geoeffnet->rechnungen().isEmpty());
}

void TestNummernkreisKarte::seiteWegWaehrendDesLesens() {
    legeArchivMitEinerRechnungAn(welt_->datenordner());
    baueSeite();
    QVERIFY(seite_->nummernkreisKarte()->laedt());
    fenster_.reset();
    seite_ = nullptr;
    // The reading ends with no card to show it.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The next editor's card shows the archive.
    NummernkreisKarte* k = karte();
    QVERIFY(!k->laedt());
    QVERIFY(k->gesperrt());
    QCOMPARE(k->gesperrtZeile()->text(),
             QStringLiteral("Läuft seit der ersten Rechnung — nächste Nummer: RE-2026-0002"));
}

KONTIVO_TEST_MAIN(TestNummernkreisKarte)
#include "test_nummernkreis_karte.moc"
