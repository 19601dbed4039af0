#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMainWindow>
#include <QStyle>
#include <QToolButton>

#include "app/erstellen/daten/speicherregister.h"
#include "app/gemeinsam/farben.h"
#include "app/geruest/geruest.h"
#include "app/geruest/reiterleiste.h"
#include "app/profil.h"
#include "app/start.h"
#include "beispiele.h"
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
    void jedeSeitePasstInsSchmaleFenster();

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

// No data makes a page wider than the narrowest window: long names end in "…"
// or wrap, nothing is cut at the right edge and nothing scrolls sideways.
void TestStart::jedeSeitePasstInsSchmaleFenster() {
    const QString name =
        QStringLiteral("Bäckerei und Konditorei Müller & Söhne Großhandel GmbH & Co. KG");
    QCOMPARE(name.size(), 64);
    const QString strasse =
        QStringLiteral("Obere Hauptstraße zwischen Marktplatz und Kirchgasse 123a, Hinterhaus");
    const QString artikel = QStringLiteral(
        "Beratung und Begleitung bei der Einführung elektronischer Rechnungen im ganzen "
        "Unternehmen einschließlich Schulung aller Beschäftigten");
    firmenprofil::Verkaeuferprofil profil;
    profil.name = name;
    profil.strasse = strasse;
    profil.plz = QStringLiteral("10115");
    profil.ort = QStringLiteral("Berlin-Friedrichshain-Kreuzberg");
    profil.ustId = QStringLiteral("DE123456789");
    profil.iban = QStringLiteral("DE02120300000000202051");
    profil.email = QStringLiteral("buchhaltung.und.rechnungswesen@baeckerei-mueller-soehne.de");
    QCOMPARE(profil.speichern(), std::nullopt);
    QVERIFY(
        erstellen_ui::appKundenstamm()
            .geoeffnet->anlegen({name, strasse, QStringLiteral("10115"), QStringLiteral("Berlin")})
            .ok());
    QVERIFY(erstellen_ui::appArtikel()
                .geoeffnet->anlegen(artikel, QStringLiteral("HUR"), 10000, 1900)
                .ok());
    modell::Partei an = beispiel::kaeufer();
    an.name = name;
    an.strasse = strasse;
    for (int tag = 1; tag <= 2; ++tag) {
        modell::Rechnung r = beispiel::entwurf(
            {modell::Position{artikel, 1000, QStringLiteral("HUR"), 123456789, 1900}},
            QDate(2026, 1, tag), an);
        QVERIFY(erstellen_ui::appAblage().geoeffnet->ausstellenUndAblegen(r).ok());
    }

    QMainWindow fenster;
    geruest::Geruest* wurzel = kontivo::baueWurzel();
    fenster.setCentralWidget(wurzel);
    fenster.resize(360, 720);
    fenster.show();
    for (int i = 0; i < geruest::reiterAnzahl; ++i) {
        wurzel->waehle(i);
        QCoreApplication::processEvents();
        fenster.resize(360, 720);
        QCoreApplication::processEvents();
        QVERIFY2(fenster.width() == 360,
                 qPrintable(QStringLiteral("Reiter %1 braucht %2 px").arg(i).arg(fenster.width())));
        const QStringList funde = testhilfe::ueberBreite(&fenster);
        QVERIFY2(funde.isEmpty(),
                 qPrintable(QStringLiteral("Reiter %1:\n").arg(i) + funde.join(QLatin1Char('\n'))));
    }
}

KONTIVO_TEST_MAIN(TestStart)
#include "test_start.moc"
