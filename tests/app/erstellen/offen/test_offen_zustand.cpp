#include <QSignalSpy>
#include <optional>

#include "app/erstellen/offen/offen_zustand.h"
#include "testhilfe.h"

using erstellen_ui::OffenePostenModell;
using mahnung::Mahnstufe;
using mahnung::OffenerPosten;

namespace {

// An item whose open amount is its gross unless `offen` says otherwise, as for a
// final invoice that deducts down payments.
OffenerPosten posten(const QString& nummer, qint64 tage, qint64 brutto = 119000,
                     std::optional<qint64> offen = std::nullopt) {
    OffenerPosten p;
    p.rechnung.nummer = nummer;
    p.rechnung.kunde = QStringLiteral("Kunde AG");
    p.rechnung.brutto = brutto;
    p.offen = offen.value_or(brutto);
    p.faellig = QDate(2026, 3, 5);
    p.tageUeber = tage;
    p.stufe = mahnung::stufeFuer(tage);
    return p;
}

}  // namespace

class TestOffenZustand : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void summeUndDialogzeilen();
    void dialogStartetBeiEigenerStufe_data();
    void dialogStartetBeiEigenerStufe();
    void modellNimmtEinzelneZeileWeg();
};

void TestOffenZustand::summeUndDialogzeilen() {
    const QList<OffenerPosten> liste{posten(QStringLiteral("RE-1"), 20),
                                     posten(QStringLiteral("RE-2"), 2, 123456789)};
    QCOMPARE(erstellen_ui::summenzeile(liste), QStringLiteral("2 offen · 1.235.757,89 €"));
    QCOMPARE(erstellen_ui::summenzeile({}), QStringLiteral("0 offen · 0,00 €"));
    // A final invoice shows and sums what is left after its down payments.
    const OffenerPosten schluss = posten(QStringLiteral("RE-3"), 20, 357000, 238000);
    QCOMPARE(erstellen_ui::postenZeile(schluss),
             QStringLiteral("2.380,00 € · fällig 5.3.2026 · 20 Tage über"));
    QCOMPARE(erstellen_ui::summenzeile({liste.first(), schluss}),
             QStringLiteral("2 offen · 3.570,00 €"));
    QCOMPARE(erstellen_ui::mahnUnterzeile(schluss),
             QStringLiteral("Kunde AG · 2.380,00 € · 20 Tage über der Fälligkeit"));
    QCOMPARE(erstellen_ui::mahnTitel(liste.first()), QStringLiteral("Mahnung zu RE-1"));
    QCOMPARE(erstellen_ui::mahnUnterzeile(liste.first()),
             QStringLiteral("Kunde AG · 1.190,00 € · 20 Tage über der Fälligkeit"));
    QCOMPARE(erstellen_ui::absenderName(QString()), QStringLiteral("Ihr Lieferant"));
    QCOMPARE(erstellen_ui::absenderName(QStringLiteral("Malerei")), QStringLiteral("Malerei"));
}

void TestOffenZustand::dialogStartetBeiEigenerStufe_data() {
    QTest::addColumn<qint64>("tage");
    QTest::addColumn<int>("start");
    QTest::newRow("Erinnerung") << qint64(4) << int(Mahnstufe::erinnerung);
    QTest::newRow("erste") << qint64(15) << int(Mahnstufe::ersteMahnung);
    QTest::newRow("zweite") << qint64(31) << int(Mahnstufe::zweiteMahnung);
    // Never offered by the page; the dialog would still start with a letter.
    QTest::newRow("keine") << qint64(0) << int(Mahnstufe::erinnerung);
}

void TestOffenZustand::dialogStartetBeiEigenerStufe() {
    QFETCH(qint64, tage);
    QFETCH(int, start);
    QCOMPARE(int(erstellen_ui::startStufe(posten(QStringLiteral("RE-1"), tage))), start);
    QVERIFY(erstellen_ui::mahnWahl().contains(Mahnstufe(start)));
}

void TestOffenZustand::modellNimmtEinzelneZeileWeg() {
    OffenePostenModell m;
    QSignalSpy zurueck(&m, &QAbstractItemModel::modelReset);
    QSignalSpy weg(&m, &QAbstractItemModel::rowsRemoved);
    const QList<OffenerPosten> drei{posten(QStringLiteral("RE-1"), 40),
                                    posten(QStringLiteral("RE-2"), 20),
                                    posten(QStringLiteral("RE-3"), 5)};
    m.setzePosten(drei);
    QCOMPARE(zurueck.size(), 1);
    // The same items again: nothing moves.
    m.setzePosten(drei);
    QCOMPARE(zurueck.size(), 1);
    // One item paid: one row goes, the view keeps its place.
    m.setzePosten({drei.at(0), drei.at(2)});
    QCOMPARE(zurueck.size(), 1);
    QCOMPARE(weg.size(), 1);
    QCOMPARE(weg.first().at(1).toInt(), 1);
    QCOMPARE(m.index(1, 0).data(OffenePostenModell::nummerRolle).toString(),
             QStringLiteral("RE-3"));
    // The next day every item moves on: a new list.
    m.setzePosten({posten(QStringLiteral("RE-1"), 41), posten(QStringLiteral("RE-3"), 6)});
    QCOMPARE(zurueck.size(), 2);
    QCOMPARE(m.rowCount(), 2);
    QVERIFY(m.index(0, 0).data(OffenePostenModell::mahnbarRolle).toBool());
    QCOMPARE(m.index(5, 0).data(), QVariant());
    // Only the open amount changed (a down payment now counts against the
    // invoice): the row shows another amount, so the list is rebuilt.
    m.setzePosten(
        {posten(QStringLiteral("RE-1"), 41, 119000, 59500), posten(QStringLiteral("RE-3"), 6)});
    QCOMPARE(zurueck.size(), 3);
    QCOMPARE(m.index(0, 0).data(OffenePostenModell::zeileRolle).toString(),
             QStringLiteral("595,00 € · fällig 5.3.2026 · 41 Tage über"));
}

KONTIVO_TEST_MAIN(TestOffenZustand)
#include "test_offen_zustand.moc"
