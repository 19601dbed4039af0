#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/erstellen/daten/speicherregister.h"
#include "app/geruest/geruest.h"
#include "app/geruest/reiterauffrischung.h"
#include "app/geruest/reiterleiste.h"
#include "hilfe/umgebung.h"
#include "testhilfe.h"

using geruest::Geruest;

namespace {

// A light page: a field to type into, a count of refreshes and of re-reads.
class Probeseite : public QWidget, public geruest::Bestandsleser {
public:
    Probeseite(int index, geruest::Reitermelder* melder) : index(index), feld(new QLineEdit(this)) {
        feld->setAccessibleName(QStringLiteral("Feld"));
        (new QVBoxLayout(this))->addWidget(feld);
        if (melder) geruest::reiterauffrischung(this, *melder, [this] { ++auffrischungen; });
    }
    void bestandNeuLesen() override { ++neuGelesen; }

    int index;
    QLineEdit* feld;
    int auffrischungen = 0;
    int neuGelesen = 0;
};

// Builds shells of Probeseiten and counts how many pages each tab made.
struct Probefabrik {
    std::array<int, geruest::reiterAnzahl> gemacht{};

    geruest::Seitenfabrik fabrik() {
        geruest::Seitenfabrik f;
        for (int i = 0; i < geruest::reiterAnzahl; ++i) {
            f.macher.at(std::size_t(i)) = [this, i](geruest::Reitermelder& m) -> QWidget* {
                ++gemacht.at(std::size_t(i));
                return new Probeseite(i, i == 0 ? nullptr : &m);
            };
        }
        return f;
    }
};

Probeseite* probe(const Geruest& g, int i) { return dynamic_cast<Probeseite*>(g.seite(i)); }

void drehe() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

}  // namespace

class TestGeruest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void amStartNurDiePruefseite();
    void seiteEntstehtBeimErstenBesuchUndBleibt();
    void leisteWaehltUeberToggled();
    void erneutesWaehlenFrischtNichtsAuf();
    void neueSeiteHoertIhreEigeneWahlNicht();
    void bestehendeSeitenHoerenJedenWechsel();
    void datenstandBehaeltSichtbareSeite_data();
    void datenstandBehaeltSichtbareSeite();
    void verworfeneSeiteHoertNichtsMehr();
    void nieGeoeffneteSeiteTutNichts();
    void leisteZeigtGewaehltenReiterFett();

private:
    std::unique_ptr<testhilfe::Testumgebung> welt_;
    Probefabrik zaehler_;
};

void TestGeruest::init() {
    welt_ = std::make_unique<testhilfe::Testumgebung>();
    zaehler_ = Probefabrik();
}

void TestGeruest::cleanup() { welt_.reset(); }

void TestGeruest::amStartNurDiePruefseite() {
    Geruest g(zaehler_.fabrik());
    QCOMPARE(g.index(), 0);
    QVERIFY(probe(g, 0));
    for (int i = 1; i < geruest::reiterAnzahl; ++i) QVERIFY(!g.seite(i));
    QCOMPARE(zaehler_.gemacht, (std::array<int, 5>{1, 0, 0, 0, 0}));
}

void TestGeruest::seiteEntstehtBeimErstenBesuchUndBleibt() {
    Geruest g(zaehler_.fabrik());
    g.show();
    g.waehle(2);
    QPointer<QWidget> erste = g.seite(2);
    QVERIFY(erste);
    QVERIFY(erste->isVisible());
    probe(g, 2)->feld->setText(QStringLiteral("getippt"));
    g.waehle(0);
    QVERIFY(!erste->isVisible());
    g.waehle(2);
    QCOMPARE(g.seite(2), erste.data());
    QCOMPARE(probe(g, 2)->feld->text(), QStringLiteral("getippt"));
    QCOMPARE(zaehler_.gemacht[2], 1);
}

void TestGeruest::leisteWaehltUeberToggled() {
    Geruest g(zaehler_.fabrik());
    QToolButton* rechnungen = g.leiste()->knopf(2);
    QCOMPARE(rechnungen->text(), QStringLiteral("Rechnungen"));
    QCOMPARE(rechnungen->accessibleName(), QStringLiteral("Rechnungen"));
    // Assistive technology toggles without a click.
    rechnungen->toggle();
    QCOMPARE(g.index(), 2);
    QVERIFY(g.seite(2));
    QVERIFY(g.leiste()->knopf(2)->isChecked());
    QVERIFY(!g.leiste()->knopf(0)->isChecked());
    // and choosing by program moves the mark in the bar
    g.waehle(4);
    QVERIFY(g.leiste()->knopf(4)->isChecked());
    QCOMPARE(g.leiste()->gewaehlterIndex(), 4);
}

void TestGeruest::erneutesWaehlenFrischtNichtsAuf() {
    Geruest g(zaehler_.fabrik());
    g.waehle(2);
    g.waehle(3);
    const int vorher = probe(g, 2)->auffrischungen;
    QSignalSpy spion(&g.reiterMelder(), &geruest::Reitermelder::geaendert);
    g.waehle(3);
    g.leiste()->knopf(3)->click();  // clicking the chosen tab
    QCOMPARE(spion.size(), 0);
    QCOMPARE(probe(g, 2)->auffrischungen, vorher);
    QCOMPARE(probe(g, 3)->auffrischungen, 0);
}

void TestGeruest::neueSeiteHoertIhreEigeneWahlNicht() {
    Geruest g(zaehler_.fabrik());
    g.waehle(3);
    QCOMPARE(probe(g, 3)->auffrischungen, 0);
    QCOMPARE(g.reiterMelder().wert(), 3);
}

void TestGeruest::bestehendeSeitenHoerenJedenWechsel() {
    Geruest g(zaehler_.fabrik());
    g.waehle(1);
    g.waehle(2);
    g.waehle(0);
    g.waehle(2);
    // page 1 heard 2, 0, 2; page 2 heard 0 and 2 (not the choice that made it)
    QCOMPARE(probe(g, 1)->auffrischungen, 3);
    QCOMPARE(probe(g, 2)->auffrischungen, 2);
}

void TestGeruest::datenstandBehaeltSichtbareSeite_data() {
    QTest::addColumn<int>("sichtbar");
    QTest::newRow("Rechnungen") << 2;
    QTest::newRow("Erstellen") << 1;
    QTest::newRow("Prüfen") << 0;
}

void TestGeruest::datenstandBehaeltSichtbareSeite() {
    QFETCH(int, sichtbar);
    Geruest g(zaehler_.fabrik());
    g.show();
    for (int i = 1; i < geruest::reiterAnzahl; ++i) g.waehle(i);
    g.waehle(sichtbar);
    std::array<QPointer<QWidget>, 5> alt;
    for (int i = 0; i < geruest::reiterAnzahl; ++i) alt.at(std::size_t(i)) = g.seite(i);
    probe(g, sichtbar)->feld->setText(QStringLiteral("bleibt"));

    erstellen_ui::verwirfZwischenspeicher();  // what a restore does at its end

    // The page on screen is the same object, keeps its text and re-read its stores.
    QCOMPARE(g.seite(sichtbar), alt.at(std::size_t(sichtbar)).data());
    QCOMPARE(probe(g, sichtbar)->feld->text(), QStringLiteral("bleibt"));
    QVERIFY(g.seite(sichtbar)->isVisible());
    if (sichtbar != 0) QCOMPARE(probe(g, sichtbar)->neuGelesen, 1);
    // The validation page is never touched.
    QCOMPARE(g.seite(0), alt[0].data());
    QCOMPARE(probe(g, 0)->neuGelesen, 0);
    // Hidden pages 1-4: slots empty at once, objects gone after the event loop turned.
    for (int i = 1; i < geruest::reiterAnzahl; ++i) {
        if (i == sichtbar) continue;
        QVERIFY(!g.seite(i));
        QVERIFY(alt.at(std::size_t(i)));
    }
    drehe();
    for (int i = 1; i < geruest::reiterAnzahl; ++i) {
        if (i != sichtbar) QVERIFY2(!alt.at(std::size_t(i)), qPrintable(QString::number(i)));
    }
    QCOMPARE(g.index(), sichtbar);
    // The next visit makes a fresh, empty page.
    const int anderer = sichtbar == 4 ? 3 : 4;
    g.waehle(anderer);
    QVERIFY(g.seite(anderer));
    QVERIFY(g.seite(anderer) != nullptr);
    QCOMPARE(probe(g, anderer)->feld->text(), QString());
    QCOMPARE(zaehler_.gemacht.at(std::size_t(anderer)), 2);
    QVERIFY(g.seite(anderer)->isVisible());
}

void TestGeruest::verworfeneSeiteHoertNichtsMehr() {
    Geruest g(zaehler_.fabrik());
    g.waehle(2);
    g.waehle(3);
    QPointer<Probeseite> verworfen = probe(g, 2);
    const int vorher = verworfen->auffrischungen;
    erstellen_ui::verwirfZwischenspeicher();
    // Still waiting for its deletion: a tab change must not reach it.
    QVERIFY(verworfen);
    g.waehle(0);
    QCOMPARE(verworfen->auffrischungen, vorher);
    drehe();
    QVERIFY(!verworfen);
    g.waehle(3);  // emitting after the page was destroyed does nothing
    QCOMPARE(g.index(), 3);
}

void TestGeruest::nieGeoeffneteSeiteTutNichts() {
    Geruest g(zaehler_.fabrik());
    g.waehle(1);
    g.waehle(0);
    erstellen_ui::verwirfZwischenspeicher();
    g.waehle(1);
    QCOMPARE(zaehler_.gemacht[3], 0);
    QCOMPARE(zaehler_.gemacht[4], 0);
    QCOMPARE(zaehler_.gemacht[1], 2);
}

void TestGeruest::leisteZeigtGewaehltenReiterFett() {
    Geruest g(zaehler_.fabrik());
    QVERIFY(g.leiste()->knopf(0)->font().bold());
    QVERIFY(!g.leiste()->knopf(2)->font().bold());
    g.waehle(2);
    QVERIFY(g.leiste()->knopf(2)->font().bold());
    QVERIFY(!g.leiste()->knopf(0)->font().bold());
}

KONTIVO_TEST_MAIN(TestGeruest)
#include "test_geruest.moc"
