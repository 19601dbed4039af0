#include <QMainWindow>
#include <QPointer>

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

KONTIVO_TEST_MAIN(TestKurzmeldung)
#include "test_kurzmeldung.moc"
