// The sending account in the preferences and its password in the keychain: with the
// in-memory doubles for every rule, and once through the real stores (QSettings
// below a throw-away home, gnome-keyring on a private D-Bus; the executable runs
// inside tests/werkzeuge/mit-schluesselbund.sh).
#include "app/versand/versand_speicher.h"
#include "domain/grundlagen/speicher.h"
#include "plattform/dienste.h"
#include "plattform/systemdienste.h"
#include "testhilfe.h"

using plattform::EinstellungenImSpeicher;
using plattform::SchluesselbundImSpeicher;
using versand::Sendezugang;
using versand::Verbindungsart;

Q_DECLARE_METATYPE(Verbindungsart)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

const QString kZugang = QStringLiteral("versand_zugang");
const QString kPasswort = QStringLiteral("versand_passwort");

Sendezugang beispiel() {
    Sendezugang z;
    z.server = QStringLiteral("mail.gmx.net");
    z.port = 587;
    z.benutzer = QStringLiteral("anna@gmx.de");
    z.absender = QStringLiteral("anna@gmx.de");
    z.absenderName = QStringLiteral("Anna Schäfer");
    z.art = Verbindungsart::starttls;
    return z;
}

// Counts reads, to show when the keychain is not asked at all.
class ZaehlenderSchluesselbund : public SchluesselbundImSpeicher {
public:
    plattform::SchluesselbundErgebnis lies(const QString& schluessel) override {
        ++lesungen;
        return SchluesselbundImSpeicher::lies(schluessel);
    }
    int lesungen = 0;
};

// A backend that reports deleting a missing item as a failure.
class StrengerSchluesselbund : public SchluesselbundImSpeicher {
public:
    plattform::SchluesselbundErgebnis loesche(const QString& schluessel) override {
        if (!stoerung && !eintraege.count(schluessel))
            return {false, std::nullopt, QStringLiteral("Entry not found")};
        return SchluesselbundImSpeicher::loesche(schluessel);
    }
};

}  // namespace

class TestVersandSpeicher : public QObject {
    Q_OBJECT

    std::shared_ptr<EinstellungenImSpeicher> einstellungen_;
    std::shared_ptr<ZaehlenderSchluesselbund> schluesselbund_;

private Q_SLOTS:
    void init() {
        einstellungen_ = std::make_shared<EinstellungenImSpeicher>();
        schluesselbund_ = std::make_shared<ZaehlenderSchluesselbund>();
        plattform::dienste().einstellungen = einstellungen_;
        plattform::dienste().schluesselbund = schluesselbund_;
    }

    void gespeichertesLesen_data() {
        QTest::addColumn<QVariant>("gespeichert");  // invalid: key absent
        QTest::addColumn<bool>("vorhanden");
        QTest::addColumn<qint64>("port");
        QTest::addColumn<Verbindungsart>("art");
        const auto st = Verbindungsart::starttls;
        QTest::newRow("nichts") << QVariant() << false << qint64(0) << st;
        QTest::newRow("leerer Text") << QVariant(QString()) << false << qint64(0) << st;
        QTest::newRow("kaputtes JSON")
            << QVariant(QStringLiteral("{\"server\":")) << false << qint64(0) << st;
        QTest::newRow("kein Objekt") << QVariant(QStringLiteral("[1]")) << false << qint64(0) << st;
        QTest::newRow("Port als Text")
            << QVariant(QStringLiteral(R"({"port":"587"})")) << false << qint64(0) << st;
        QTest::newRow("als Wahrheitswert gespeichert")
            << QVariant(true) << false << qint64(0) << st;
        QTest::newRow("ohne Port: 587")
            << QVariant(QStringLiteral(R"({"server":"s"})")) << true << qint64(587) << st;
        QTest::newRow("TLS in anderer Schreibung")
            << QVariant(QStringLiteral(R"({"port":465,"art":"Tls"})")) << true << qint64(465) << st;
        QTest::newRow("tls") << QVariant(QStringLiteral(R"({"port":465,"art":"tls"})")) << true
                             << qint64(465) << Verbindungsart::tls;
    }

    void gespeichertesLesen() {
        QFETCH(QVariant, gespeichert);
        QFETCH(bool, vorhanden);
        QFETCH(qint64, port);
        QFETCH(Verbindungsart, art);
        if (gespeichert.typeId() == QMetaType::QString)
            einstellungen_->setzeText(kZugang, gespeichert.toString());
        if (gespeichert.typeId() == QMetaType::Bool)
            einstellungen_->setzeWahrheit(kZugang, gespeichert.toBool());
        const auto zugang = versand_speicher::gespeicherterSendezugang();
        QCOMPARE(zugang.has_value(), vorhanden);
        if (!vorhanden) return;
        QCOMPARE(zugang->port, port);
        QCOMPARE(zugang->art, art);
    }

    void kaputterSpeicherGibtNichts() {
        QVERIFY(!versand_speicher::speichereSendezugang(beispiel(), QStringLiteral("pw")));
        QVERIFY(versand_speicher::gespeicherterSendezugang());
        einstellungen_->stoerung = QStringLiteral("Die Einstellungsdatei ist beschädigt.");
        QVERIFY(!versand_speicher::gespeicherterSendezugang());
        QVERIFY(!versand_speicher::versandBereit());
        schluesselbund_->stoerung = QStringLiteral("gesperrt");
        QVERIFY(!versand_speicher::gespeichertesSendepasswort());
    }

    void speichernSchreibtJsonUndPasswortGetrennt() {
        QVERIFY(!versand_speicher::speichereSendezugang(beispiel(), QStringLiteral(" geheim ")));
        QCOMPARE(
            einstellungen_->text(kZugang),
            QString::fromUtf8(
                R"({"server":"mail.gmx.net","port":587,"benutzer":"anna@gmx.de",)"
                R"("absender":"anna@gmx.de","absenderName":"Anna Schäfer","art":"starttls"})"));
        QCOMPARE(schluesselbund_->eintraege.at(kPasswort), QStringLiteral(" geheim "));
        QCOMPARE(versand_speicher::gespeicherterSendezugang(), beispiel());
        QCOMPARE(versand_speicher::gespeichertesSendepasswort(), QStringLiteral(" geheim "));
        for (const QString& schluessel : einstellungen_->alleSchluessel()) {
            QVERIFY(!einstellungen_->text(schluessel)
                         .value_or(QString())
                         .contains(QLatin1String("geheim")));
        }
    }

    void leeresPasswortBehaeltDasAlte_data() {
        QTest::addColumn<std::optional<QString>>("passwort");
        QTest::newRow("keins") << std::optional<QString>();
        QTest::newRow("leer") << std::optional<QString>(QString());
    }

    void leeresPasswortBehaeltDasAlte() {
        QFETCH(std::optional<QString>, passwort);
        QVERIFY(!versand_speicher::speichereSendezugang(beispiel(), QStringLiteral("alt")));
        Sendezugang neu = beispiel();
        neu.port = 465;
        neu.art = Verbindungsart::tls;
        QVERIFY(!versand_speicher::speichereSendezugang(neu, passwort));
        QCOMPARE(versand_speicher::gespeicherterSendezugang(), neu);
        QCOMPARE(versand_speicher::gespeichertesSendepasswort(), QStringLiteral("alt"));
    }

    void gespeichertesLeeresPasswortBleibtLeer() {
        schluesselbund_->eintraege[kPasswort] = QString();
        QCOMPARE(versand_speicher::gespeichertesSendepasswort(), QString());
    }

    void speicherfehlerErreichenDenAufrufer() {
        schluesselbund_->stoerung = QStringLiteral("Schlüsselbund gesperrt");
        QCOMPARE(versand_speicher::speichereSendezugang(beispiel(), QStringLiteral("pw")),
                 QStringLiteral("Schlüsselbund gesperrt"));
        QCOMPARE(versand_speicher::loescheSendezugang(), QStringLiteral("Schlüsselbund gesperrt"));
        schluesselbund_->stoerung.reset();
        einstellungen_->stoerung = QStringLiteral("Die Einstellungsdatei ist nicht schreibbar.");
        QCOMPARE(versand_speicher::speichereSendezugang(beispiel(), QStringLiteral("pw")),
                 QStringLiteral("Die Einstellungsdatei ist nicht schreibbar."));
    }

    void loeschenEntferntBeides() {
        QVERIFY(!versand_speicher::speichereSendezugang(beispiel(), QStringLiteral("pw")));
        einstellungen_->setzeText(QStringLiteral("anderes"), QStringLiteral("bleibt"));
        QVERIFY(!versand_speicher::loescheSendezugang());
        QVERIFY(!einstellungen_->wert(kZugang).isValid());
        QVERIFY(!schluesselbund_->eintraege.count(kPasswort));
        QCOMPARE(einstellungen_->text(QStringLiteral("anderes")), QStringLiteral("bleibt"));
        QVERIFY(!versand_speicher::versandBereit());
    }

    // "Versand abschalten" must work when the password is already gone, also with a
    // backend that calls deleting a missing item a failure.
    void loeschenOhnePasswortGelingt() {
        auto streng = std::make_shared<StrengerSchluesselbund>();
        plattform::dienste().schluesselbund = streng;
        einstellungen_->setzeText(kZugang,
                                  QString::fromUtf8(speicher::kompakt(beispiel().toJson())));
        QCOMPARE(versand_speicher::loescheSendezugang(), std::nullopt);
        QVERIFY(!einstellungen_->wert(kZugang).isValid());
        streng->stoerung = QStringLiteral("gesperrt");
        QCOMPARE(versand_speicher::loescheSendezugang(), QStringLiteral("gesperrt"));
    }

    void versandBereit_data() {
        QTest::addColumn<QString>("aenderung");
        QTest::addColumn<std::optional<QString>>("passwort");
        QTest::addColumn<bool>("bereit");
        QTest::addColumn<bool>("schluesselbundGefragt");
        const auto pw = std::optional<QString>(QStringLiteral("pw"));
        QTest::newRow("vollständig mit Passwort") << QString() << pw << true << true;
        QTest::newRow("Passwort nur Leerzeichen")
            << QString() << std::optional<QString>(QStringLiteral("  ")) << true << true;
        QTest::newRow("Passwort leer")
            << QString() << std::optional<QString>(QString()) << false << true;
        QTest::newRow("kein Passwort") << QString() << std::optional<QString>() << false << true;
        QTest::newRow("Port 0") << QStringLiteral("port0") << pw << false << false;
        QTest::newRow("Port negativ") << QStringLiteral("port-1") << pw << false << false;
        QTest::newRow("Server leer") << QStringLiteral("server") << pw << false << false;
        QTest::newRow("Benutzer blank") << QStringLiteral("benutzer") << pw << false << false;
        QTest::newRow("Absender ohne @") << QStringLiteral("absender") << pw << false << false;
        QTest::newRow("Port als Text") << QStringLiteral("porttext") << pw << false << false;
        QTest::newRow("kein Zugang") << QStringLiteral("nichts") << pw << false << false;
    }

    void versandBereit() {
        QFETCH(QString, aenderung);
        QFETCH(std::optional<QString>, passwort);
        QFETCH(bool, bereit);
        QFETCH(bool, schluesselbundGefragt);
        Sendezugang z = beispiel();
        if (aenderung == QLatin1String("port0")) z.port = 0;
        if (aenderung == QLatin1String("port-1")) z.port = -1;
        if (aenderung == QLatin1String("server")) z.server = QString();
        if (aenderung == QLatin1String("benutzer")) z.benutzer = QStringLiteral("   ");
        if (aenderung == QLatin1String("absender")) z.absender = QStringLiteral("anna.gmx.de");
        if (aenderung != QLatin1String("nichts")) {
            einstellungen_->setzeText(kZugang, QString::fromUtf8(speicher::kompakt(z.toJson())));
        }
        if (aenderung == QLatin1String("porttext")) {
            einstellungen_->setzeText(
                kZugang,
                QStringLiteral(R"({"server":"s","port":"587","benutzer":"b","absender":"a@b"})"));
        }
        if (passwort) schluesselbund_->eintraege[kPasswort] = *passwort;
        QCOMPARE(versand_speicher::versandBereit(), bereit);
        QCOMPARE(schluesselbund_->lesungen > 0, schluesselbundGefragt);
    }

    // One round trip through the production stores: QSettings in the throw-away home
    // and the password in gnome-keyring.
    void rundreiseDurchDenEchtenSchluesselbund() {
        const QString heim = qEnvironmentVariable("HOME");
        QVERIFY2(heim.contains(QStringLiteral("kontivo_schluesselbund")),
                 "nur unter tests/werkzeuge/mit-schluesselbund.sh starten");
        plattform::dienste().einstellungen = std::make_shared<plattform::SystemEinstellungen>();
        plattform::dienste().schluesselbund = std::make_shared<plattform::SystemSchluesselbund>();

        QCOMPARE(versand_speicher::loescheSendezugang(), std::nullopt);  // nothing there yet
        QVERIFY(!versand_speicher::versandBereit());
        const QString passwort = QStringLiteral(" Pässwort mit Leerzeichen ");
        QCOMPARE(versand_speicher::speichereSendezugang(beispiel(), passwort), std::nullopt);

        // A fresh settings object reads what reached the file.
        plattform::dienste().einstellungen = std::make_shared<plattform::SystemEinstellungen>();
        QCOMPARE(versand_speicher::gespeicherterSendezugang(), beispiel());
        QCOMPARE(versand_speicher::gespeichertesSendepasswort(), passwort);
        QVERIFY(versand_speicher::versandBereit());

        QCOMPARE(versand_speicher::speichereSendezugang(beispiel(), QString()), std::nullopt);
        QCOMPARE(versand_speicher::gespeichertesSendepasswort(), passwort);

        QCOMPARE(versand_speicher::loescheSendezugang(), std::nullopt);
        QCOMPARE(versand_speicher::gespeicherterSendezugang(), std::nullopt);
        QCOMPARE(versand_speicher::gespeichertesSendepasswort(), std::nullopt);
        QCOMPARE(versand_speicher::loescheSendezugang(), std::nullopt);  // already gone
    }
};

KONTIVO_TEST_MAIN(TestVersandSpeicher)
#include "test_versand_speicher.moc"
