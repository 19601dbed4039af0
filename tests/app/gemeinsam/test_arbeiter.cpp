#include <QPointer>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include "app/gemeinsam/arbeiter.h"
#include "testhilfe.h"

class TestArbeiter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ergebnisKommtAufDemUiThread();
    void ohneKontextFaelltDasErgebnisWeg();
};

void TestArbeiter::ergebnisKommtAufDemUiThread() {
    QObject seite;
    QThread* arbeitsfaden = nullptr;
    QThread* antwortfaden = nullptr;
    std::optional<int> ergebnis;
    gemeinsam::imHintergrund(
        &seite,
        [&arbeitsfaden] {
            arbeitsfaden = QThread::currentThread();
            return 42;
        },
        [&](int wert) {
            antwortfaden = QThread::currentThread();
            ergebnis = wert;
        });
    QTRY_VERIFY(ergebnis);
    QCOMPARE(*ergebnis, 42);
    QVERIFY(arbeitsfaden != QThread::currentThread());
    QCOMPARE(antwortfaden, QThread::currentThread());
}

void TestArbeiter::ohneKontextFaelltDasErgebnisWeg() {
    auto* seite = new QObject;
    QSemaphore los;
    bool angekommen = false;
    gemeinsam::imHintergrund(
        seite,
        [&los] {
            los.acquire();
            return 1;
        },
        [&](int) { angekommen = true; });
    delete seite;
    los.release();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QTest::qWait(20);
    QVERIFY(!angekommen);
}

KONTIVO_TEST_MAIN(TestArbeiter)
#include "test_arbeiter.moc"
