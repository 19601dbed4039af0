#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMainWindow>
#include <QStyle>
#include <QToolButton>

#include "app/gemeinsam/farben.h"
#include "app/geruest/geruest.h"
#include "app/geruest/reiterleiste.h"
#include "app/start.h"
#include "hilfe/barrierefreiheit.h"
#include "hilfe/umgebung.h"
#include "testhilfe.h"

class TestStart : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void aussehen();
    void fuenfReiterMitDenEchtenSeiten();
    void jedesBedienelementHatEinenNamen();
    void namenloseKnoepfeWerdenGefunden();

private:
    std::unique_ptr<testhilfe::Testumgebung> welt_;
};

void TestStart::initTestCase() { kontivo::richteAussehenEin(*qApp); }

void TestStart::init() { welt_ = std::make_unique<testhilfe::Testumgebung>(); }

void TestStart::cleanup() { welt_.reset(); }

void TestStart::aussehen() {
    // The style sheet wraps the style, so the base style is known only by its class.
    QVERIFY(!qApp->styleSheet().isEmpty());
    QCOMPARE(QApplication::palette().color(QPalette::Window), farben::farbe(farben::hintergrund));
    QCOMPARE(QApplication::palette().color(QPalette::Highlight), farben::farbe(farben::akzent));
    QCOMPARE(QLocale().name(), QStringLiteral("en_US"));
}

void TestStart::fuenfReiterMitDenEchtenSeiten() {
    QMainWindow fenster;
    geruest::Geruest* wurzel = kontivo::baueWurzel();
    fenster.setCentralWidget(wurzel);
    fenster.show();
    QStringList beschriftungen;
    for (int i = 0; i < geruest::reiterAnzahl; ++i)
        beschriftungen << wurzel->leiste()->knopf(i)->text();
    QCOMPARE(beschriftungen, (QStringList{QStringLiteral("Prüfen"), QStringLiteral("Erstellen"),
                                          QStringLiteral("Rechnungen"), QStringLiteral("Offen"),
                                          QStringLiteral("Kunden")}));
    QVERIFY(wurzel->seite(0));
    for (int i = 1; i < geruest::reiterAnzahl; ++i) QVERIFY(!wurzel->seite(i));
    for (int i = 1; i < geruest::reiterAnzahl; ++i) {
        wurzel->leiste()->knopf(i)->click();
        QVERIFY(wurzel->seite(i));
        QVERIFY(wurzel->seite(i)->isVisible());
    }
}

// Every page of the real program, walked after it was made.
void TestStart::jedesBedienelementHatEinenNamen() {
    QMainWindow fenster;
    geruest::Geruest* wurzel = kontivo::baueWurzel();
    fenster.setCentralWidget(wurzel);
    fenster.show();
    for (int i = 0; i < geruest::reiterAnzahl; ++i) {
        wurzel->waehle(i);
        QCoreApplication::processEvents();
        const QStringList funde = testhilfe::unbenannteBedienelemente(&fenster);
        QVERIFY2(funde.isEmpty(), qPrintable(funde.join(QLatin1Char('\n'))));
    }
}

// The walk itself must see what it is there for: an icon-only button and a field
// without a label.
void TestStart::namenloseKnoepfeWerdenGefunden() {
    QWidget wurzel;
    auto* nurSymbol = new QToolButton(&wurzel);
    nurSymbol->setIcon(wurzel.style()->standardIcon(QStyle::SP_TrashIcon));
    nurSymbol->setToolTip(QStringLiteral("Löschen"));  // a tooltip alone does not name it
    auto* feld = new QLineEdit(&wurzel);
    feld->setPlaceholderText(QStringLiteral("Name"));  // nor does a placeholder
    auto* gesperrt = new QToolButton(&wurzel);
    gesperrt->setEnabled(false);
    QCOMPARE(testhilfe::unbenannteBedienelemente(&wurzel).size(), 2);
    nurSymbol->setAccessibleName(QStringLiteral("Löschen"));
    auto* beschriftung = new QLabel(QStringLiteral("Name"), &wurzel);
    beschriftung->setBuddy(feld);
    QCOMPARE(testhilfe::unbenannteBedienelemente(&wurzel), QStringList());
}

KONTIVO_TEST_MAIN(TestStart)
#include "test_start.moc"
