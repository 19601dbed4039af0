#include <QMainWindow>
#include <QPointer>
#include <QVBoxLayout>

#include "app/gemeinsam/kurzmeldung.h"
#include "hilfe/meldungsleser.h"
#include "testhilfe.h"

using gemeinsam::Kurzmeldung;

class TestKurzmeldung : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void zeigtTextUndDauer_data();
    void zeigtTextUndDauer();
    void neueMeldungErsetztDieAlte();
    void verschwindetNachIhrerDauer();
    void ohneSeiteNichts();
    void verschwindetMitDerSeite();
    void eineMeldungJeFensterUntenMittig();
    void stehtUeberDerLeisteUnten();
};

namespace {

struct Fenster {
    QMainWindow fenster;
    QWidget* seite = new QWidget;
    Fenster() {
        fenster.setCentralWidget(seite);
        fenster.resize(800, 600);
        fenster.show();
    }
};

}  // namespace

void TestKurzmeldung::zeigtTextUndDauer_data() {
    QTest::addColumn<int>("dauer");
    QTest::addColumn<int>("erwartet");
    QTest::newRow("Standard") << -1 << 4000;
    QTest::newRow("sechs Sekunden") << 6000 << 6000;
    QTest::newRow("acht Sekunden") << 8000 << 8000;
}

void TestKurzmeldung::zeigtTextUndDauer() {
    QFETCH(int, dauer);
    QFETCH(int, erwartet);
    Fenster f;
    if (dauer < 0)
        Kurzmeldung::zeige(f.seite, QStringLiteral("Gespeichert."));
    else
        Kurzmeldung::zeige(f.seite, QStringLiteral("Gespeichert."), dauer);
    const auto m = testhilfe::meldung(f.seite);
    QVERIFY(m);
    QCOMPARE(m->text, QStringLiteral("Gespeichert."));
    QCOMPARE(m->dauerMs, erwartet);
    QVERIFY(m->sichtbar);
}

void TestKurzmeldung::neueMeldungErsetztDieAlte() {
    Fenster f;
    Kurzmeldung::zeige(f.seite, QStringLiteral("Erste"), 8000);
    Kurzmeldung::zeige(f.seite, QStringLiteral("Zweite"));
    QCOMPARE(testhilfe::sichtbareMeldung(f.seite), QStringLiteral("Zweite"));
    QCOMPARE(testhilfe::meldung(f.seite)->dauerMs, 4000);
    QCOMPARE(f.fenster.findChildren<Kurzmeldung*>().size(), 1);
}

void TestKurzmeldung::verschwindetNachIhrerDauer() {
    Fenster f;
    Kurzmeldung::zeige(f.seite, QStringLiteral("Kurz"), 50);
    QVERIFY(testhilfe::meldung(f.seite)->sichtbar);
    QTRY_VERIFY(!testhilfe::meldung(f.seite)->sichtbar);
    QCOMPARE(testhilfe::sichtbareMeldung(f.seite), QString());
}

void TestKurzmeldung::ohneSeiteNichts() {
    Fenster f;
    QPointer<QWidget> weg = new QWidget(f.seite);
    delete weg.data();
    Kurzmeldung::zeige(weg, QStringLiteral("Zu spät"));
    QVERIFY(!testhilfe::meldung(f.seite));
}

void TestKurzmeldung::verschwindetMitDerSeite() {
    Fenster f;
    auto* unterseite = new QWidget(f.seite);
    Kurzmeldung::zeige(unterseite, QStringLiteral("Von der Unterseite"));
    QVERIFY(testhilfe::meldung(f.seite)->sichtbar);
    delete unterseite;
    QVERIFY(!testhilfe::meldung(f.seite)->sichtbar);
    // a notice of another page is not taken down by the first page going
    auto* a = new QWidget(f.seite);
    auto* b = new QWidget(f.seite);
    Kurzmeldung::zeige(a, QStringLiteral("A"));
    Kurzmeldung::zeige(b, QStringLiteral("B"));
    delete a;
    QCOMPARE(testhilfe::sichtbareMeldung(f.seite), QStringLiteral("B"));
}

void TestKurzmeldung::eineMeldungJeFensterUntenMittig() {
    Fenster f;
    Kurzmeldung::zeige(f.seite, QStringLiteral("Unten"));
    Kurzmeldung* k = Kurzmeldung::von(&f.fenster);
    QVERIFY(k);
    QCOMPARE(k->accessibleName(), QStringLiteral("Hinweis"));
    const QRect r = k->geometry();
    QVERIFY(r.bottom() < f.fenster.height());
    QVERIFY(r.bottom() > f.fenster.height() - 40);
    QVERIFY(qAbs(r.center().x() - f.fenster.width() / 2) <= 1);
    f.fenster.resize(500, 400);
    QTRY_VERIFY(k->geometry().bottom() < 400 && k->geometry().bottom() > 360);
    QVERIFY(k->width() <= 500 - 32);
}

// A bar along the bottom (the tab bar) stays visible: the notice stands above it,
// also after the window changed its size.
void TestKurzmeldung::stehtUeberDerLeisteUnten() {
    Fenster f;
    auto* leiste = new QWidget;
    leiste->setFixedHeight(60);
    leiste->setProperty(Kurzmeldung::leisteUnten, true);
    auto* spalte = new QWidget;
    auto* layout = new QVBoxLayout(spalte);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(f.seite = new QWidget, 1);
    layout->addWidget(leiste);
    f.fenster.setCentralWidget(spalte);
    QCoreApplication::processEvents();
    Kurzmeldung::zeige(f.seite, QStringLiteral("Über der Leiste"));
    Kurzmeldung* k = Kurzmeldung::von(&f.fenster);
    QVERIFY(k);
    for (const QSize groesse : {QSize(800, 600), QSize(360, 500)}) {
        f.fenster.resize(groesse);
        QTRY_COMPARE(leiste->mapTo(&f.fenster, QPoint(0, 0)).y(), groesse.height() - 60);
        QTRY_VERIFY(k->geometry().bottom() < groesse.height() - 60);
        QVERIFY(k->geometry().bottom() > groesse.height() - 60 - 40);
    }
}

KONTIVO_TEST_MAIN(TestKurzmeldung)
#include "test_kurzmeldung.moc"
