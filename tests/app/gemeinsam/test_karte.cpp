#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>

#include "app/gemeinsam/karte.h"
#include "testhilfe.h"

using gemeinsam::Karte;

class TestKarte : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aufgeklapptZeigtTitelUndInhalt();
    void eingeklapptNurDieZeile_data();
    void eingeklapptNurDieZeile();
    void zeileBittetUmsAufklappenAuchPerTastatur();
};

void TestKarte::aufgeklapptZeigtTitelUndInhalt() {
    Karte k(QStringLiteral("Meine Firmendaten"));
    auto* feld = new QLineEdit;
    k.inhalt()->addWidget(feld);
    k.show();
    QCOMPARE(k.accessibleName(), QStringLiteral("Meine Firmendaten"));
    QLabel* kopf = nullptr;
    for (QLabel* l : k.findChildren<QLabel*>())
        if (l->isVisible()) kopf = l;
    QVERIFY(kopf);
    QCOMPARE(kopf->text(), QStringLiteral("MEINE FIRMENDATEN"));
    QVERIFY(feld->isVisible());
    QVERIFY(!k.zeile()->isVisible());
}

void TestKarte::eingeklapptNurDieZeile_data() {
    QTest::addColumn<QString>("zusammenfassung");
    QTest::addColumn<QString>("zeile");
    QTest::newRow("mit Zusammenfassung")
        << QStringLiteral("Beispiel GmbH") << QStringLiteral("Meine Firmendaten · Beispiel GmbH");
    QTest::newRow("ohne") << QString() << QStringLiteral("Meine Firmendaten");
}

void TestKarte::eingeklapptNurDieZeile() {
    QFETCH(QString, zusammenfassung);
    QFETCH(QString, zeile);
    Karte k(QStringLiteral("Meine Firmendaten"));
    auto* feld = new QLineEdit;
    k.inhalt()->addWidget(feld);
    k.show();
    k.setzeEingeklappt(true, zusammenfassung);
    QVERIFY(k.eingeklappt());
    QVERIFY(!feld->isVisible());
    QVERIFY(k.zeile()->isVisible());
    QCOMPARE(k.zeile()->text(), zeile);
    QCOMPARE(k.zeile()->accessibleName(), zeile);
    // Expanding again shows the same field object.
    k.setzeEingeklappt(false);
    QVERIFY(feld->isVisible());
    QVERIFY(!k.zeile()->isVisible());
}

void TestKarte::zeileBittetUmsAufklappenAuchPerTastatur() {
    Karte k(QStringLiteral("Firma"));
    k.setzeEingeklappt(true, QStringLiteral("x"));
    k.show();
    QSignalSpy spion(&k, &Karte::aufklappenGewuenscht);
    QTest::mouseClick(k.zeile(), Qt::LeftButton);
    QCOMPARE(spion.size(), 1);
    k.zeile()->setFocus();
    QTest::keyClick(k.zeile(), Qt::Key_Space);
    QCOMPARE(spion.size(), 2);
    // The card only asks; it stays collapsed until the page decides.
    QVERIFY(k.eingeklappt());
}

KONTIVO_TEST_MAIN(TestKarte)
#include "test_karte.moc"
