#include <QSignalSpy>
#include <QToolButton>

#include "app/gemeinsam/segmente.h"
#include "testhilfe.h"

using gemeinsam::Segmente;

class TestSegmente : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ersterIstGewaehlt();
    void wahlPerMausTastaturUndToggle();
    void erneuteWahlMeldetNichts();
};

namespace {

void fuelle(Segmente& s) {
    s.fuegeHinzu(QStringLiteral("Inland"));
    s.fuegeHinzu(QStringLiteral("EU (RC)"));
    s.fuegeHinzu(QStringLiteral("Drittland"));
}

}  // namespace

void TestSegmente::ersterIstGewaehlt() {
    Segmente s(QStringLiteral("Steuerfall"));
    QSignalSpy spion(&s, &Segmente::gewaehltGeaendert);
    fuelle(s);
    QCOMPARE(s.anzahl(), 3);
    QCOMPARE(s.gewaehlt(), 0);
    QCOMPARE(spion.size(), 0);
    QCOMPARE(s.accessibleName(), QStringLiteral("Steuerfall"));
    QCOMPARE(s.knopf(1)->accessibleName(), QStringLiteral("EU (RC)"));
}

void TestSegmente::wahlPerMausTastaturUndToggle() {
    Segmente s(QStringLiteral("Steuerfall"));
    fuelle(s);
    s.show();
    QSignalSpy spion(&s, &Segmente::gewaehltGeaendert);
    QTest::mouseClick(s.knopf(2), Qt::LeftButton);
    s.knopf(1)->setFocus();
    QTest::keyClick(s.knopf(1), Qt::Key_Space);
    s.knopf(0)->toggle();  // as assistive technology does
    s.waehle(2);
    QCOMPARE(spion.size(), 4);
    QCOMPARE(spion.at(0).at(0).toInt(), 2);
    QCOMPARE(spion.at(1).at(0).toInt(), 1);
    QCOMPARE(spion.at(2).at(0).toInt(), 0);
    QCOMPARE(spion.at(3).at(0).toInt(), 2);
    QCOMPARE(s.gewaehlt(), 2);
    QVERIFY(!s.knopf(0)->isChecked());
}

void TestSegmente::erneuteWahlMeldetNichts() {
    Segmente s(QStringLiteral("x"));
    fuelle(s);
    s.show();
    QSignalSpy spion(&s, &Segmente::gewaehltGeaendert);
    QTest::mouseClick(s.knopf(0), Qt::LeftButton);
    s.waehle(0);
    QCOMPARE(spion.size(), 0);
    QCOMPARE(s.gewaehlt(), 0);
}

KONTIVO_TEST_MAIN(TestSegmente)
#include "test_segmente.moc"
