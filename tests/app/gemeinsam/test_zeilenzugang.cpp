#include <QAccessible>
#include <QListView>
#include <QStringListModel>

#include "app/gemeinsam/zeilenzugang.h"
#include "hilfe/barrierefreiheit.h"
#include "testhilfe.h"

namespace {

// A painted list with one action per row, as the invoices and open-items pages
// have them.
class Liste : public QListView, public gemeinsam::Zeilenquelle {
public:
    QList<gemeinsam::Zeilenaktion> zeilenaktionen(int zeile) const override {
        return {{QStringLiteral("oeffnen"), QStringLiteral("Öffnen"), true,
                 visualRect(model()->index(zeile, 0))}};
    }
    void zeilenaktionAusloesen(int zeile, const QString&) override {
        gedrueckt << model()->index(zeile, 0).data().toString();
    }
    QStringList gedrueckt;
};

}  // namespace

class TestZeilenzugang : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void folgtDemModellDerListe_data();
    void folgtDemModellDerListe();
};

// Whatever the order in which the list got its name and its model, and however
// the rows changed after a reader had met them, the reader meets the rows the
// list shows, and a row's action acts on that row.
void TestZeilenzugang::folgtDemModellDerListe_data() {
    QTest::addColumn<bool>("nameZuerst");
    QTest::addColumn<QString>("aenderung");
    for (const bool nameZuerst : {true, false}) {
        const char* reihenfolge = nameZuerst ? "Name vor Modell" : "Modell vor Name";
        for (const char* aenderung :
             {"zurückgesetzt", "vorn eingefügt", "entfernt", "neues Modell", "unverändert"})
            QTest::addRow("%s, %s", reihenfolge, aenderung)
                << nameZuerst << QString::fromUtf8(aenderung);
    }
}

void TestZeilenzugang::folgtDemModellDerListe() {
    QFETCH(bool, nameZuerst);
    QFETCH(QString, aenderung);
    gemeinsam::zeilenzugangEinrichten();
    QStringListModel erstes(QStringList{QStringLiteral("RE-1"), QStringLiteral("RE-2")});
    QStringListModel zweites(
        QStringList{QStringLiteral("AN-1"), QStringLiteral("AN-2"), QStringLiteral("AN-3")});
    Liste liste;
    if (nameZuerst) liste.setAccessibleName(QStringLiteral("Rechnungen"));
    liste.setModel(&erstes);
    if (!nameZuerst) liste.setAccessibleName(QStringLiteral("Rechnungen"));
    liste.resize(300, 200);
    liste.show();
    QVERIFY(QTest::qWaitForWindowExposed(&liste));
    QCOMPARE(testhilfe::zeilenImBaum(&liste), (QStringList{"RE-1", "RE-2"}));

    if (aenderung == QLatin1String("zurückgesetzt")) {
        erstes.setStringList(
            {QStringLiteral("RE-3"), QStringLiteral("RE-1"), QStringLiteral("RE-2")});
    } else if (aenderung == QLatin1String("vorn eingefügt")) {
        erstes.insertRows(0, 1);
        erstes.setData(erstes.index(0), QStringLiteral("RE-3"));
    } else if (aenderung == QLatin1String("entfernt")) {
        erstes.removeRows(0, 1);
    } else if (aenderung == QLatin1String("neues Modell")) {
        liste.setModel(&zweites);
    }
    QCoreApplication::processEvents();
    const QStringList erwartet = testhilfe::zeilenImModell(&liste);
    QCOMPARE(testhilfe::zeilenImBaum(&liste), erwartet);

    // The last row's action, pressed through the reader, acts on that row.
    QAccessibleInterface* zeile =
        QAccessible::queryAccessibleInterface(&liste)->child(int(erwartet.size()) - 1);
    QVERIFY(zeile);
    QVERIFY(testhilfe::drueckeImBaum(zeile, QStringLiteral("Öffnen")));
    QTRY_COMPARE(liste.gedrueckt, QStringList{erwartet.last()});
}

KONTIVO_TEST_MAIN(TestZeilenzugang)
#include "test_zeilenzugang.moc"
