#include "app/erstellen/daten/belegdesign_speicher.h"
#include "plattform/dienste.h"
#include "testhilfe.h"

namespace {

// A preferences store that fails on every access, like a broken backend.
class KaputteEinstellungen : public plattform::EinstellungenImSpeicher {
public:
    QVariant wert(const QString&) const override {
        throw std::runtime_error("Einstellungen nicht lesbar");
    }
    void setzeText(const QString&, const QString&) override {
        throw std::runtime_error("Einstellungen nicht schreibbar");
    }
};

}  // namespace

class TestBelegdesignSpeicher : public QObject {
    Q_OBJECT

    std::shared_ptr<plattform::EinstellungenImSpeicher> einstellungen;

private Q_SLOTS:
    void init() {
        einstellungen = std::make_shared<plattform::EinstellungenImSpeicher>();
        plattform::dienste().einstellungen = einstellungen;
    }

    void ohneGespeichertesDesignDerStandard() {
        QCOMPARE(erstellen_ui::ladeBelegdesign(), belegdesign::standardDesign);
    }

    void speichernUndLaden() {
        const belegdesign::Belegdesign d{0xFF2563EB, belegdesign::Belegschrift::serife,
                                         belegdesign::Beleglayout::signal,
                                         QStringLiteral("Danke!")};
        erstellen_ui::speichereBelegdesign(d);
        QCOMPARE(
            einstellungen->text(QStringLiteral("belegdesign")),
            QStringLiteral(
                R"({"farbe":4280640491,"schrift":"serife","layout":"signal","fusstext":"Danke!"})"));
        QCOMPARE(erstellen_ui::ladeBelegdesign(), d);
    }

    void falscherTypOderKaputterWertGibtStandard_data() {
        QTest::addColumn<QVariant>("wert");
        QTest::newRow("Wahrheitswert") << QVariant(true);
        QTest::newRow("kein JSON") << QVariant(QStringLiteral("{"));
        QTest::newRow("Farbe als Text")
            << QVariant(QStringLiteral(R"({"farbe":"grün","layout":"signal"})"));
    }

    void falscherTypOderKaputterWertGibtStandard() {
        QFETCH(QVariant, wert);
        if (wert.typeId() == QMetaType::Bool) {
            einstellungen->setzeWahrheit(QStringLiteral("belegdesign"), wert.toBool());
        } else {
            einstellungen->setzeText(QStringLiteral("belegdesign"), wert.toString());
        }
        QCOMPARE(erstellen_ui::ladeBelegdesign(), belegdesign::standardDesign);
    }

    void kaputterSpeicher() {
        plattform::dienste().einstellungen = std::make_shared<KaputteEinstellungen>();
        QCOMPARE(erstellen_ui::ladeBelegdesign(), belegdesign::standardDesign);
        // Saving reports the failure to the caller.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 erstellen_ui::speichereBelegdesign(belegdesign::standardDesign));
    }

    void schreibfehlerErreichtDenAufrufer() {
        // The backend takes the value but cannot write it through (a read-only
        // settings file): saving must not look like success.
        einstellungen->stoerung = QStringLiteral("Einstellungsdatei ist schreibgeschützt.");
        try {
            erstellen_ui::speichereBelegdesign(belegdesign::standardDesign);
            QFAIL("Speichern meldete keinen Fehler");
        } catch (const std::runtime_error& e) {
            QCOMPARE(QString::fromStdString(e.what()),
                     QStringLiteral("Einstellungsdatei ist schreibgeschützt."));
        }
        plattform::dienste().einstellungen = nullptr;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 erstellen_ui::speichereBelegdesign(belegdesign::standardDesign));
        QCOMPARE(erstellen_ui::ladeBelegdesign(), belegdesign::standardDesign);
    }
};

KONTIVO_TEST_MAIN(TestBelegdesignSpeicher)
#include "test_belegdesign_speicher.moc"
