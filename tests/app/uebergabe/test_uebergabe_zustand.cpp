#include <QFileInfo>
#include <QTemporaryDir>

#include "app/uebergabe/uebergabe_zustand.h"
#include "plattform/dienste.h"
#include "testhilfe.h"

namespace {

QByteArray ubl() {
    return testhilfe::lies(testhilfe::testdatei("xrechnung/01.01_comprehensive_test_ubl.xml"));
}

}  // namespace

class TestUebergabeZustand : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void einstellungenHinUndZurueck();
    void leererKeyLoeschtIhn();
    void schluesselbundFehlerWirdGemeldet_data();
    void schluesselbundFehlerWirdGemeldet();
    void lesefehlerDesSchluesselbunds();
    void tempDatei_data();
    void tempDatei();
    void tempOrdnerNichtSchreibbar();

private:
    std::shared_ptr<plattform::EinstellungenImSpeicher> einstellungen_;
    std::shared_ptr<plattform::SchluesselbundImSpeicher> schluesselbund_;
    std::unique_ptr<QTemporaryDir> temp_;
};

void TestUebergabeZustand::init() {
    einstellungen_ = std::make_shared<plattform::EinstellungenImSpeicher>();
    schluesselbund_ = std::make_shared<plattform::SchluesselbundImSpeicher>();
    temp_ = std::make_unique<QTemporaryDir>();
    plattform::dienste().einstellungen = einstellungen_;
    plattform::dienste().schluesselbund = schluesselbund_;
    plattform::dienste().ordner = std::make_shared<plattform::FesteOrdner>(
        temp_->filePath(QStringLiteral("daten")), temp_->path());
}

void TestUebergabeZustand::einstellungenHinUndZurueck() {
    QVERIFY(!uebergabe_ui::gespeicherteBuchhaltungsMail());
    QVERIFY(!uebergabe_ui::gespeicherterLexofficeKey().key);
    QCOMPARE(uebergabe_ui::speichereEinstellungen(QStringLiteral("  belege@kanzlei.de "),
                                                  QStringLiteral(" abc-123 ")),
             std::nullopt);
    QCOMPARE(uebergabe_ui::gespeicherteBuchhaltungsMail(),
             std::optional<QString>(QStringLiteral("belege@kanzlei.de")));
    QCOMPARE(uebergabe_ui::gespeicherterLexofficeKey().key,
             std::optional<QString>(QStringLiteral("abc-123")));
    // An empty address is stored as empty and reads as none.
    QCOMPARE(uebergabe_ui::speichereEinstellungen(QStringLiteral("   "), QStringLiteral("abc-123")),
             std::nullopt);
    QCOMPARE(einstellungen_->text(QStringLiteral("buchhaltung_email")),
             std::optional<QString>(QString()));
    QVERIFY(!uebergabe_ui::gespeicherteBuchhaltungsMail());
}

void TestUebergabeZustand::leererKeyLoeschtIhn() {
    QVERIFY(!uebergabe_ui::speichereEinstellungen(QString(), QStringLiteral("k")));
    QVERIFY(!uebergabe_ui::speichereEinstellungen(QString(), QStringLiteral("  ")));
    QVERIFY(!schluesselbund_->eintraege.count(QStringLiteral("lexoffice_api_key")));
    QVERIFY(!uebergabe_ui::gespeicherterLexofficeKey().key);
}

void TestUebergabeZustand::schluesselbundFehlerWirdGemeldet_data() {
    QTest::addColumn<QString>("key");
    QTest::newRow("schreiben") << QStringLiteral("neu");
    QTest::newRow("löschen") << QString();
}

void TestUebergabeZustand::schluesselbundFehlerWirdGemeldet() {
    QFETCH(QString, key);
    schluesselbund_->stoerung = QStringLiteral("Kein Secret Service");
    const std::optional<QString> fehler =
        uebergabe_ui::speichereEinstellungen(QStringLiteral("belege@kanzlei.de"), key);
    QVERIFY(fehler);
    QVERIFY2(fehler->contains(QStringLiteral("Kein Secret Service")), qPrintable(*fehler));
    // The address is stored all the same.
    QCOMPARE(uebergabe_ui::gespeicherteBuchhaltungsMail(),
             std::optional<QString>(QStringLiteral("belege@kanzlei.de")));
}

void TestUebergabeZustand::lesefehlerDesSchluesselbunds() {
    schluesselbund_->stoerung = QStringLiteral("gesperrt");
    const uebergabe_ui::Schluesselantwort a = uebergabe_ui::gespeicherterLexofficeKey();
    QVERIFY(!a.key);
    QCOMPARE(a.fehler, std::optional<QString>(QStringLiteral("gesperrt")));
}

void TestUebergabeZustand::tempDatei_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("sollName");
    QTest::addColumn<QString>("mime");
    const QByteArray pdf =
        testhilfe::lies(testhilfe::testdatei(QStringLiteral("pdf/EN16931_Einfach.pdf")));
    QTest::newRow("PDF unter seinem Namen")
        << pdf << QStringLiteral("Rechnung 7.pdf") << QStringLiteral("Rechnung 7.pdf")
        << QStringLiteral("application/pdf");
    QTest::newRow("XML ohne Punkt im Namen")
        << ubl() << QStringLiteral("XRechnung") << QStringLiteral("1234567.xml")
        << QStringLiteral("application/xml");
    QTest::newRow("Pfad im Namen bleibt im Ordner")
        << ubl() << QStringLiteral("../../boese.xml") << QStringLiteral("boese.xml")
        << QStringLiteral("application/xml");
}

void TestUebergabeZustand::tempDatei() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(QString, sollName);
    QFETCH(QString, mime);
    const eingang::Eingangsergebnis e = eingang::liesEingang(bytes, name);
    const uebergabe_ui::Tempdatei t = uebergabe_ui::alsTempDatei(e);
    QVERIFY2(t.ok(), qPrintable(t.fehler));
    const QFileInfo datei(t.pfad);
    QCOMPARE(datei.fileName(), sollName);
    const QFileInfo ordner(datei.absolutePath());
    QVERIFY(ordner.fileName().startsWith(QStringLiteral("kontivo_")));
    QCOMPARE(ordner.absolutePath(), QFileInfo(temp_->path()).absoluteFilePath());
    QCOMPARE(ordner.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                     QFileDevice::ExeGroup | QFileDevice::ExeOther),
             QFileDevice::Permissions());
    QCOMPARE(testhilfe::lies(t.pfad), bytes);
    QCOMPARE(uebergabe_ui::mimeTyp(e), mime);
    // Each copy gets its own folder.
    QVERIFY(uebergabe_ui::alsTempDatei(e).pfad != t.pfad);
}

void TestUebergabeZustand::tempOrdnerNichtSchreibbar() {
    plattform::dienste().ordner = std::make_shared<plattform::FesteOrdner>(
        QString(), temp_->filePath(QStringLiteral("gibt/es/nicht")));
    const uebergabe_ui::Tempdatei t =
        uebergabe_ui::alsTempDatei(eingang::liesEingang(ubl(), QStringLiteral("a.xml")));
    QVERIFY(!t.ok());
    QVERIFY(t.pfad.isEmpty());
}

KONTIVO_TEST_MAIN(TestUebergabeZustand)
#include "test_uebergabe_zustand.moc"
