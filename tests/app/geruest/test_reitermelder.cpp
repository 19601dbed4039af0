#include <QSignalSpy>

#include "app/geruest/reitermelder.h"
#include "testhilfe.h"

class TestReitermelder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void meldetNurAenderungen();
    void hoererInDerReihenfolgeIhrerAnmeldung();
};

void TestReitermelder::meldetNurAenderungen() {
    geruest::Reitermelder melder;
    QSignalSpy spion(&melder, &geruest::Reitermelder::geaendert);
    melder.setzeWert(0);  // start value
    melder.setzeWert(2);
    melder.setzeWert(2);
    melder.setzeWert(4);
    melder.setzeWert(0);
    QCOMPARE(spion.size(), 3);
    QCOMPARE(spion.at(0).at(0).toInt(), 2);
    QCOMPARE(spion.at(1).at(0).toInt(), 4);
    QCOMPARE(spion.at(2).at(0).toInt(), 0);
    QCOMPARE(melder.wert(), 0);
}

void TestReitermelder::hoererInDerReihenfolgeIhrerAnmeldung() {
    geruest::Reitermelder melder;
    QStringList reihe;
    QObject a;
    QObject b;
    QObject::connect(&melder, &geruest::Reitermelder::geaendert, &b, [&] { reihe << "b"; });
    QObject::connect(&melder, &geruest::Reitermelder::geaendert, &a, [&] { reihe << "a"; });
    melder.setzeWert(1);
    QCOMPARE(reihe, (QStringList{"b", "a"}));
}

KONTIVO_TEST_MAIN(TestReitermelder)
#include "test_reitermelder.moc"
