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
    void langeZeileWirdGekuerzt();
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
    k.resize(600, k.height());  // room for the whole row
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

// A long name never widens the card: the row ends in "…" and keeps the whole
// text for the reader and the tooltip.
void TestKarte::langeZeileWirdGekuerzt() {
    const QString name(64, QLatin1Char('M'));
    Karte k(QStringLiteral("Meine Firmendaten"));
    k.setzeEingeklappt(true, name);
    QVERIFY(k.minimumSizeHint().width() < 300);
    k.resize(300, k.sizeHint().height());
    k.show();
    QVERIFY(QTest::qWaitForWindowExposed(&k));
    const QString voll = QStringLiteral("Meine Firmendaten · ") + name;
    QVERIFY2(k.zeile()->text().endsWith(QChar(0x2026)), qPrintable(k.zeile()->text()));
    QVERIFY(k.zeile()->width() <= 300);
    QCOMPARE(k.zeile()->accessibleName(), voll);
    QVERIFY(k.zeile()->toolTip().startsWith(voll));
    // Wide again: the whole text.
    k.resize(2000, k.height());
    QTRY_COMPARE(k.zeile()->text(), voll);
}

KONTIVO_TEST_MAIN(TestKarte)
#include "test_karte.moc"
