#include <QPushButton>

#include "app/gemeinsam/flusslayout.h"
#include "testhilfe.h"

class TestFlusslayout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void umbrechenNachBreite_data();
    void umbrechenNachBreite();
    void versteckteNehmenKeinenPlatz();
};

namespace {

// Five chips of 100 px with 8 px gaps inside a widget of the given width.
struct Reihe {
    QWidget wurzel;
    gemeinsam::FlussLayout* fluss = new gemeinsam::FlussLayout(&wurzel);
    QList<QPushButton*> chips;
    explicit Reihe(int breite) {
        for (int i = 0; i < 5; ++i) {
            auto* k = new QPushButton(QStringLiteral("Chip %1").arg(i));
            k->setFixedSize(100, 30);
            fluss->addWidget(k);
            chips << k;
        }
        wurzel.resize(breite, fluss->heightForWidth(breite));
        wurzel.show();
        fluss->setGeometry(QRect(0, 0, breite, fluss->heightForWidth(breite)));
    }
};

}  // namespace

void TestFlusslayout::umbrechenNachBreite_data() {
    QTest::addColumn<int>("breite");
    QTest::addColumn<int>("zeilen");
    QTest::addColumn<int>("ersterDerZweitenZeile");
    QTest::newRow("alles in einer Zeile") << 600 << 1 << -1;
    QTest::newRow("genau fünf") << 532 << 1 << -1;
    QTest::newRow("ein Pixel zu wenig") << 531 << 2 << 4;
    QTest::newRow("drei je Zeile") << 330 << 2 << 3;
    QTest::newRow("schmaler als ein Chip") << 60 << 5 << 1;
}

void TestFlusslayout::umbrechenNachBreite() {
    QFETCH(int, breite);
    QFETCH(int, zeilen);
    QFETCH(int, ersterDerZweitenZeile);
    Reihe r(breite);
    QCOMPARE(r.fluss->heightForWidth(breite), zeilen * 30 + (zeilen - 1) * 8);
    QCOMPARE(r.chips[0]->geometry().topLeft(), QPoint(0, 0));
    if (ersterDerZweitenZeile > 0) {
        QCOMPARE(r.chips[ersterDerZweitenZeile]->geometry().topLeft(), QPoint(0, 38));
        QCOMPARE(r.chips[ersterDerZweitenZeile - 1]->y(), 0);
    }
    for (QPushButton* k : r.chips) QVERIFY(k->geometry().right() < breite || k->x() == 0);
}

void TestFlusslayout::versteckteNehmenKeinenPlatz() {
    Reihe r(600);
    r.chips[1]->hide();
    r.fluss->setGeometry(QRect(0, 0, 600, 30));
    QCOMPARE(r.chips[2]->x(), 108);
}

KONTIVO_TEST_MAIN(TestFlusslayout)
#include "test_flusslayout.moc"
