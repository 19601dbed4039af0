#include "app/erstellen/daten/sicherungsstand.h"
#include "plattform/dienste.h"
#include "testhilfe.h"

class TestSicherungsstand : public QObject {
    Q_OBJECT

private:
    std::shared_ptr<plattform::EinstellungenImSpeicher> einstellungen_;

private Q_SLOTS:
    void init() {
        einstellungen_ = std::make_shared<plattform::EinstellungenImSpeicher>();
        plattform::dienste().einstellungen = einstellungen_;
    }

    void geheimnisseBleibenDraussen() {
        einstellungen_->setzeText(QStringLiteral("profil_name"), QStringLiteral("Korn"));
        einstellungen_->setzeWahrheit(QStringLiteral("profil_klein"), true);
        einstellungen_->setzeText(QStringLiteral("versand_passwort"), QStringLiteral("geheim"));
        einstellungen_->setzeText(QStringLiteral("lexoffice_api_key"), QStringLiteral("geheim"));
        einstellungen_->setzeText(QStringLiteral("monkey"), QStringLiteral("enthält key"));
        // Compared as they stand: upper case is not a match.
        einstellungen_->setzeText(QStringLiteral("API_KEY"), QStringLiteral("bleibt"));
        const QVariantMap karte = erstellen_ui::einstellungenFuerSicherung();
        QCOMPARE(karte, (QVariantMap{{QStringLiteral("profil_name"), QStringLiteral("Korn")},
                                     {QStringLiteral("profil_klein"), true},
                                     {QStringLiteral("API_KEY"), QStringLiteral("bleibt")}}));
        QCOMPARE(karte.value(QStringLiteral("profil_klein")).typeId(), int(QMetaType::Bool));

        einstellungen_->stoerung = QStringLiteral("Die Einstellungsdatei ist beschädigt.");
        QVERIFY(erstellen_ui::einstellungenFuerSicherung().isEmpty());
    }

    void merkenUndLesen() {
        QCOMPARE(erstellen_ui::sicherungsstand().ordner, std::nullopt);
        QCOMPARE(erstellen_ui::sicherungsstand().zuletzt, std::nullopt);

        const QDateTime zeit(QDate(2025, 3, 7), QTime(9, 5, 30, 250));
        QCOMPARE(erstellen_ui::merkeSicherung(QStringLiteral("/home/a/Sicherungen"), zeit),
                 std::nullopt);
        QCOMPARE(einstellungen_->text(QStringLiteral("sicherung_zuletzt")),
                 QStringLiteral("2025-03-07T09:05:30.250"));
        const auto stand = erstellen_ui::sicherungsstand();
        QCOMPARE(stand.ordner, QStringLiteral("/home/a/Sicherungen"));
        QCOMPARE(stand.zuletzt, zeit);

        einstellungen_->stoerung =
            QStringLiteral("Die Einstellungsdatei ist nicht les- oder schreibbar.");
        QCOMPARE(erstellen_ui::merkeSicherung(QStringLiteral("/x"), zeit),
                 QStringLiteral("Die Einstellungsdatei ist nicht les- oder schreibbar."));
        QCOMPARE(erstellen_ui::sicherungsstand().ordner, std::nullopt);
        QCOMPARE(erstellen_ui::sicherungsstand().zuletzt, std::nullopt);
    }

    void zeitWirdNachsichtigGelesen_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("zeit");
        QTest::newRow("Millisekunden") << QStringLiteral("2025-03-07T09:05:30.250")
                                       << QDateTime(QDate(2025, 3, 7), QTime(9, 5, 30, 250));
        QTest::newRow("Mikrosekunden") << QStringLiteral("2025-03-07T09:05:30.250123")
                                       << QDateTime(QDate(2025, 3, 7), QTime(9, 5, 30, 250));
        QTest::newRow("ohne Bruchteil") << QStringLiteral("2025-03-07T09:05:30")
                                        << QDateTime(QDate(2025, 3, 7), QTime(9, 5, 30));
        QTest::newRow("ohne Sekunden, Leerzeichen")
            << QStringLiteral("2025-03-07 09:05") << QDateTime(QDate(2025, 3, 7), QTime(9, 5));
        QTest::newRow("mit Zone") << QStringLiteral("2025-03-07T09:05:30Z")
                                  << QDateTime(QDate(2025, 3, 7), QTime(9, 5, 30));
        QTest::newRow("Unsinn") << QStringLiteral("gestern") << QDateTime();
        QTest::newRow("unmöglich") << QStringLiteral("2025-02-30T09:05:30") << QDateTime();
    }
    void zeitWirdNachsichtigGelesen() {
        QFETCH(QString, text);
        QFETCH(QDateTime, zeit);
        einstellungen_->setzeText(QStringLiteral("sicherung_zuletzt"), text);
        QCOMPARE(erstellen_ui::sicherungsstand().zuletzt.value_or(QDateTime()), zeit);
    }

    void alterUndWarnung_data() {
        QTest::addColumn<QDateTime>("zuletzt");  // invalid: never backed up
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("warnt");
        const QDateTime jetzt(QDate(2026, 3, 15), QTime(8, 0));
        QTest::newRow("nie") << QDateTime() << QStringLiteral("Noch nie gesichert") << true;
        QTest::newRow("eben") << jetzt << QStringLiteral("Heute gesichert") << false;
        // Yesterday evening, looked at this morning: less than 24 hours.
        QTest::newRow("gestern Abend")
            << jetzt.addSecs(-11 * 3600) << QStringLiteral("Heute gesichert") << false;
        QTest::newRow("genau ein Tag")
            << jetzt.addDays(-1) << QStringLiteral("Zuletzt vor 1 Tag") << false;
        QTest::newRow("fast zwei Tage")
            << jetzt.addSecs(-(48 * 3600 - 1)) << QStringLiteral("Zuletzt vor 1 Tag") << false;
        QTest::newRow("29 Tage") << jetzt.addDays(-29) << QStringLiteral("Zuletzt vor 29 Tagen")
                                 << false;
        QTest::newRow("30 Tage") << jetzt.addDays(-30) << QStringLiteral("Zuletzt vor 30 Tagen")
                                 << true;
        QTest::newRow("in der Zukunft")
            << jetzt.addDays(3) << QStringLiteral("Heute gesichert") << false;
    }
    void alterUndWarnung() {
        QFETCH(QDateTime, zuletzt);
        QFETCH(QString, text);
        QFETCH(bool, warnt);
        const QDateTime jetzt(QDate(2026, 3, 15), QTime(8, 0));
        const auto alter = erstellen_ui::sicherungsalter(
            zuletzt.isValid() ? std::optional(zuletzt) : std::nullopt, jetzt);
        QCOMPARE(erstellen_ui::sicherungsalterText(alter), text);
        QCOMPARE(erstellen_ui::sicherungWarnt(alter), warnt);
    }
};

KONTIVO_TEST_MAIN(TestSicherungsstand)
#include "test_sicherungsstand.moc"
