#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/uebergabe/uebergabe_leiste.h"
#include "app/uebergabe/uebergabe_zustand.h"
#include "domain/export/buchhaltung_api.h"
#include "domain/export/uebergabe.h"
#include "hilfe/dialogfahrer.h"
#include "hilfe/http_peer.h"
#include "hilfe/meldungsleser.h"
#include "hilfe/umgebung.h"
#include "testhilfe.h"

using eingang::Eingangsergebnis;
using uebergabe_ui::UebergabeLeiste;

namespace {

QByteArray ubl() {
    return testhilfe::lies(testhilfe::testdatei("xrechnung/01.01_comprehensive_test_ubl.xml"));
}
QByteArray zugferd() { return testhilfe::lies(testhilfe::testdatei("pdf/EN16931_Einfach.pdf")); }

// A red one: a UBL invoice with nothing but its number.
QByteArray rot() {
    return "<Invoice "
           "xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\" "
           "xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:"
           "CommonBasicComponents-2\">"
           "<cbc:ID>ROT-1</cbc:ID></Invoice>";
}

// The bar inside a shown window, as on a page.
struct Fenster {
    QWidget fenster;
    UebergabeLeiste* leiste;
    explicit Fenster(const Eingangsergebnis& e) {
        auto* spalte = new QVBoxLayout(&fenster);
        leiste = new UebergabeLeiste(e, &fenster);
        spalte->addWidget(leiste);
        fenster.resize(480, 200);
        fenster.show();
    }
};

using testhilfe::HttpPeer;

}  // namespace

class TestUebergabeLeiste : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void dreiKnoepfeGleichBreit();
    void rotFragtZuerst_data();
    void rotFragtZuerst();
    void gruenFragtNicht();
    void teilenMitMimeTyp_data();
    void teilenMitMimeTyp();
    void mailOhneAdresseGibtHinweis();
    void mailAnDieBuchhaltung();
    void mailOhneMailprogramm();
    void uploadOhneKeyGibtHinweis();
    void uploadSendetDieDateiMitKey();
    void uploadStatustexte_data();
    void uploadStatustexte();
    void zweiterDruckWaehrendDesUploads();
    void einstellungenSpeichern();
    void einstellungenSchluesselbundFehler();
    void einstellungenSchliessenSpeichertNichts_data();
    void einstellungenSchliessenSpeichertNichts();

private:
    std::unique_ptr<testhilfe::Testumgebung> welt_;
};

void TestUebergabeLeiste::init() { welt_ = std::make_unique<testhilfe::Testumgebung>(); }

void TestUebergabeLeiste::cleanup() {
    uebergabe_ui::setzeLexofficeEndpunkt(QUrl());
    welt_.reset();
}

void TestUebergabeLeiste::dreiKnoepfeGleichBreit() {
    Fenster f(eingang::liesEingang(ubl(), QStringLiteral("r.xml")));
    QCOMPARE(f.leiste->teilenKnopf()->text(), QStringLiteral("Weitergeben"));
    QCOMPARE(f.leiste->mailKnopf()->text(), QStringLiteral("Per E-Mail"));
    QCOMPARE(f.leiste->lexwareKnopf()->text(), QStringLiteral("Lexware"));
    QCOMPARE(f.leiste->teilenKnopf()->width(), f.leiste->lexwareKnopf()->width());
    QVERIFY(f.leiste->teilenKnopf()->x() < f.leiste->mailKnopf()->x());
}

void TestUebergabeLeiste::rotFragtZuerst_data() {
    QTest::addColumn<QString>("antwort");  // the button pressed; none: the keys typed
    QTest::addColumn<QList<QKeyCombination>>("tasten");
    QTest::addColumn<int>("geteilt");
    const QList<QKeyCombination> keine;
    QTest::newRow("Abbrechen") << QStringLiteral("Abbrechen") << keine << 0;
    QTest::newRow("Trotzdem übergeben") << QStringLiteral("Trotzdem übergeben") << keine << 1;
    QTest::newRow("Return") << QString() << QList{QKeyCombination(Qt::Key_Return)} << 0;
    QTest::newRow("Escape") << QString() << QList{QKeyCombination(Qt::Key_Escape)} << 0;
    QTest::newRow("Tab, Return") << QString()
                                 << QList{QKeyCombination(Qt::Key_Tab),
                                          QKeyCombination(Qt::Key_Return)}
                                 << 0;
    QTest::newRow("Tab, Leertaste")
        << QString() << QList{QKeyCombination(Qt::Key_Tab), QKeyCombination(Qt::Key_Space)} << 1;
}

void TestUebergabeLeiste::rotFragtZuerst() {
    QFETCH(QString, antwort);
    QFETCH(QList<QKeyCombination>, tasten);
    QFETCH(int, geteilt);
    const Eingangsergebnis e = eingang::liesEingang(rot(), QStringLiteral("rot.xml"));
    QCOMPARE(e.ampel, pruefkern::Ampel::rot);
    Fenster f(e);
    testhilfe::Dialogfahrer fahrer;
    QString befund;
    if (antwort.isEmpty()) {
        fahrer.wennDialog([&](QWidget* d) {
            befund = testhilfe::pruefeSichereAntwort(d, QStringLiteral("Abbrechen"));
            testhilfe::tippe(d, tasten);
        });
    } else {
        fahrer.drueckeImDialog(antwort);
    }
    f.leiste->teilenKnopf()->click();
    QVERIFY(fahrer.erledigt());
    QCOMPARE(befund, QString());
    QCOMPARE(fahrer.titel(), QStringLiteral("Prüfung ist ROT"));
    QCOMPARE(welt_->teilen->dateien.size(), geteilt);
    // Cancelled: not even the temporary copy was written.
    if (geteilt == 0) {
        QCOMPARE(QDir(welt_->tempordner()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList());
    }
    QVERIFY(testhilfe::sichtbareMeldung(&f.fenster).isEmpty());
}

void TestUebergabeLeiste::gruenFragtNicht() {
    Fenster f(eingang::liesEingang(zugferd(), QStringLiteral("a.pdf")));
    QVERIFY(f.leiste->ergebnis().ampel != pruefkern::Ampel::rot);
    f.leiste->teilenKnopf()->click();  // a question would block here
    QCOMPARE(welt_->teilen->dateien.size(), 1);
}

void TestUebergabeLeiste::teilenMitMimeTyp_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("dateiname");
    QTest::addColumn<QString>("mime");
    QTest::newRow("hybrides PDF") << zugferd() << QStringLiteral("Rechnung März.pdf")
                                  << QStringLiteral("Rechnung März.pdf")
                                  << QStringLiteral("application/pdf");
    QTest::newRow("XML ohne Punkt")
        << ubl() << QStringLiteral("XRechnung") << QStringLiteral("1234567.xml")
        << QStringLiteral("application/xml");
}

void TestUebergabeLeiste::teilenMitMimeTyp() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(QString, dateiname);
    QFETCH(QString, mime);
    Fenster f(eingang::liesEingang(bytes, name));
    f.leiste->teilenKnopf()->click();
    QCOMPARE(welt_->teilen->dateien.size(), 1);
    const auto& d = welt_->teilen->dateien.first();
    QCOMPARE(QFileInfo(d.pfad).fileName(), dateiname);
    QVERIFY(QFileInfo(d.pfad).absolutePath().startsWith(
        QFileInfo(welt_->tempordner()).absoluteFilePath() + QStringLiteral("/kontivo_")));
    QCOMPARE(d.mimeTyp, mime);
    QCOMPARE(d.inhalt, bytes);
    QCOMPARE(d.betreff, uebergabe::uebergabeBetreff(f.leiste->ergebnis()));
    QVERIFY(testhilfe::sichtbareMeldung(&f.fenster).isEmpty());
}

void TestUebergabeLeiste::mailOhneAdresseGibtHinweis() {
    Fenster f(eingang::liesEingang(ubl(), QStringLiteral("r.xml")));
    welt_->einstellungen->setzeText(QStringLiteral("buchhaltung_email"), QString());
    f.leiste->mailKnopf()->click();
    QVERIFY(welt_->mail->mails.isEmpty());
    QCOMPARE(testhilfe::sichtbareMeldung(&f.fenster), uebergabe_ui::ohneMailHinweis());
    QCOMPARE(QDir(welt_->tempordner()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList());
}

void TestUebergabeLeiste::mailAnDieBuchhaltung() {
    welt_->einstellungen->setzeText(QStringLiteral("buchhaltung_email"),
                                    QStringLiteral("belege@kanzlei.de"));
    Fenster f(eingang::liesEingang(ubl(), QStringLiteral("r.xml")));
    f.leiste->mailKnopf()->click();
    QCOMPARE(welt_->mail->mails.size(), 1);
    const plattform::Mail& m = welt_->mail->mails.first();
    QCOMPARE(m.empfaenger, QStringList{QStringLiteral("belege@kanzlei.de")});
    QVERIFY(m.kopie.isEmpty());
    QCOMPARE(m.betreff, uebergabe::uebergabeBetreff(f.leiste->ergebnis()));
    QCOMPARE(m.text, uebergabe::uebergabeBericht(f.leiste->ergebnis()));
    QCOMPARE(m.anhaenge.size(), 1);
    QCOMPARE(testhilfe::lies(m.anhaenge.first()), ubl());
    QVERIFY(testhilfe::sichtbareMeldung(&f.fenster).isEmpty());
}

void TestUebergabeLeiste::mailOhneMailprogramm() {
    welt_->einstellungen->setzeText(QStringLiteral("buchhaltung_email"),
                                    QStringLiteral("belege@kanzlei.de"));
    welt_->mail->scheitert = true;
    Fenster f(eingang::liesEingang(ubl(), QStringLiteral("r.xml")));
    f.leiste->mailKnopf()->click();
    QCOMPARE(testhilfe::sichtbareMeldung(&f.fenster), uebergabe_ui::ohneMailprogrammHinweis());
}

void TestUebergabeLeiste::uploadOhneKeyGibtHinweis() {
    HttpPeer peer;
    uebergabe_ui::setzeLexofficeEndpunkt(peer.adresse(QStringLiteral("/v1/files")));
    Fenster f(eingang::liesEingang(ubl(), QStringLiteral("r.xml")));
    f.leiste->lexwareKnopf()->click();
    QCOMPARE(testhilfe::sichtbareMeldung(&f.fenster), uebergabe_ui::ohneKeyHinweis());
    QVERIFY(!f.leiste->laedtHoch());
    QCOMPARE(peer.anfragen(), 0);
}

void TestUebergabeLeiste::uploadSendetDieDateiMitKey() {
    HttpPeer peer;
    uebergabe_ui::setzeLexofficeEndpunkt(peer.adresse(QStringLiteral("/v1/files")));
    welt_->schluesselbund->eintraege[QStringLiteral("lexoffice_api_key")] =
        QStringLiteral("key-123");
    Fenster f(eingang::liesEingang(zugferd(), QStringLiteral("Beleg.pdf")));
    f.leiste->lexwareKnopf()->click();
    QVERIFY(f.leiste->laedtHoch());
    QVERIFY(!f.leiste->lexwareKnopf()->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!f.leiste->laedtHoch(), 20000);
    QVERIFY(f.leiste->lexwareKnopf()->isEnabled());
    QCOMPARE(testhilfe::sichtbareMeldung(&f.fenster),
             buchhaltung_api::ergebnisFuerStatus(202).text);
    QCOMPARE(peer.anfragen(), 1);
    QVERIFY(peer.kopf(1).contains("Bearer key-123"));
    QVERIFY(peer.koerper(1).contains(zugferd()));
    QVERIFY(peer.koerper(1).contains("filename=\"Beleg.pdf\""));
}

void TestUebergabeLeiste::uploadStatustexte_data() {
    QTest::addColumn<int>("status");
    QTest::newRow("angenommen") << 201;
    QTest::newRow("Schlüssel abgelehnt") << 401;
    QTest::newRow("zu viele") << 429;
    QTest::newRow("Serverfehler") << 500;
}

void TestUebergabeLeiste::uploadStatustexte() {
    QFETCH(int, status);
    HttpPeer peer;
    uebergabe_ui::setzeLexofficeEndpunkt(peer.adresse(QStringLiteral("/v1/files/%1").arg(status)));
    welt_->schluesselbund->eintraege[QStringLiteral("lexoffice_api_key")] = QStringLiteral("k");
    Fenster f(eingang::liesEingang(ubl(), QStringLiteral("r.xml")));
    f.leiste->lexwareKnopf()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!f.leiste->laedtHoch(), 20000);
    QCOMPARE(testhilfe::sichtbareMeldung(&f.fenster),
             buchhaltung_api::ergebnisFuerStatus(status).text);
}

void TestUebergabeLeiste::zweiterDruckWaehrendDesUploads() {
    HttpPeer peer;
    uebergabe_ui::setzeLexofficeEndpunkt(peer.adresse(QStringLiteral("/v1/files?warte=1")));
    welt_->schluesselbund->eintraege[QStringLiteral("lexoffice_api_key")] = QStringLiteral("k");
    Fenster f(eingang::liesEingang(ubl(), QStringLiteral("r.xml")));
    f.leiste->lexwareKnopf()->click();
    QVERIFY(f.leiste->laedtHoch());
    // Disabled, and even a programmatic press does nothing.
    f.leiste->lexwareKnopf()->click();
    QMetaObject::invokeMethod(f.leiste->lexwareKnopf(), "clicked", Q_ARG(bool, false));
    QTRY_VERIFY_WITH_TIMEOUT(!f.leiste->laedtHoch(), 20000);
    QCOMPARE(peer.anfragen(), 1);
}

void TestUebergabeLeiste::einstellungenSpeichern() {
    QWidget fenster;
    fenster.show();
    welt_->schluesselbund->eintraege[QStringLiteral("lexoffice_api_key")] = QStringLiteral("alt");
    testhilfe::Dialogfahrer fahrer;
    fahrer.wennDialog([](QWidget* d) {
        auto* mail = d->findChild<QLineEdit*>(QStringLiteral("buchhaltungEmail"));
        auto* key = d->findChild<QLineEdit*>(QStringLiteral("lexofficeKey"));
        QVERIFY(mail && key);
        QCOMPARE(key->text(), QStringLiteral("alt"));
        QCOMPARE(key->echoMode(), QLineEdit::Password);
        mail->setText(QStringLiteral(" belege@kanzlei.de "));
        key->setText(QStringLiteral(" neu "));
        QVERIFY(testhilfe::druecke(d, QStringLiteral("Speichern")));
    });
    uebergabe_ui::zeigeUebergabeEinstellungen(&fenster);
    QVERIFY(fahrer.erledigt());
    QCOMPARE(fahrer.titel(), QStringLiteral("Übergabe an deine Buchhaltung"));
    QCOMPARE(welt_->einstellungen->text(QStringLiteral("buchhaltung_email")),
             std::optional<QString>(QStringLiteral("belege@kanzlei.de")));
    QCOMPARE(welt_->schluesselbund->eintraege[QStringLiteral("lexoffice_api_key")],
             QStringLiteral("neu"));
}

void TestUebergabeLeiste::einstellungenSchluesselbundFehler() {
    QWidget fenster;
    fenster.show();
    testhilfe::Dialogfahrer fahrer;
    QString gezeigt;
    fahrer.wennDialog([this, &gezeigt](QWidget* d) {
        d->findChild<QLineEdit*>(QStringLiteral("buchhaltungEmail"))
            ->setText(QStringLiteral("belege@kanzlei.de"));
        d->findChild<QLineEdit*>(QStringLiteral("lexofficeKey"))->setText(QStringLiteral("k"));
        welt_->schluesselbund->stoerung = QStringLiteral("Secret Service fehlt");
        QVERIFY(testhilfe::druecke(d, QStringLiteral("Speichern")));
        // Still open, with the keychain's reason.
        QVERIFY(d->isVisible());
        gezeigt = d->findChild<QLabel*>(QStringLiteral("fehler"))->text();
        static_cast<QDialog*>(d)->reject();
    });
    uebergabe_ui::zeigeUebergabeEinstellungen(&fenster);
    QVERIFY(fahrer.erledigt());
    QVERIFY2(gezeigt.contains(QStringLiteral("Secret Service fehlt")), qPrintable(gezeigt));
    QCOMPARE(welt_->einstellungen->text(QStringLiteral("buchhaltung_email")),
             std::optional<QString>(QStringLiteral("belege@kanzlei.de")));
}

// Every way out but "Speichern" stores nothing: the window's close button, the
// sheet's own "Abbrechen" (left of "Speichern") and Escape.
void TestUebergabeLeiste::einstellungenSchliessenSpeichertNichts_data() {
    QTest::addColumn<QString>("weg");
    QTest::newRow("Fenster schließen") << QStringLiteral("schliessen");
    QTest::newRow("Abbrechen") << QStringLiteral("Abbrechen");
    QTest::newRow("Escape") << QStringLiteral("Escape");
}

void TestUebergabeLeiste::einstellungenSchliessenSpeichertNichts() {
    QFETCH(QString, weg);
    QWidget fenster;
    fenster.show();
    welt_->schluesselbund->eintraege[QStringLiteral("lexoffice_api_key")] = QStringLiteral("alt");
    testhilfe::Dialogfahrer fahrer;
    bool abbrechenLinks = false;
    fahrer.wennDialog([&](QWidget* d) {
        d->findChild<QLineEdit*>(QStringLiteral("buchhaltungEmail"))
            ->setText(QStringLiteral("x@y.de"));
        d->findChild<QLineEdit*>(QStringLiteral("lexofficeKey"))->clear();
        QAbstractButton* abbrechen = testhilfe::findeKnopf(d, QStringLiteral("Abbrechen"));
        QAbstractButton* speichern = testhilfe::findeKnopf(d, QStringLiteral("Speichern"));
        abbrechenLinks = abbrechen && speichern &&
                         abbrechen->mapTo(d, QPoint()).x() < speichern->mapTo(d, QPoint()).x();
        if (weg == QLatin1String("Escape"))
            testhilfe::tippe(d, {Qt::Key_Escape});
        else if (weg == QLatin1String("Abbrechen"))
            QVERIFY(testhilfe::druecke(d, weg));
        else
            static_cast<QDialog*>(d)->reject();
        if (d->isVisible()) static_cast<QDialog*>(d)->reject();
    });
    uebergabe_ui::zeigeUebergabeEinstellungen(&fenster);
    QVERIFY(fahrer.erledigt());
    QVERIFY(abbrechenLinks);
    QVERIFY(!welt_->einstellungen->text(QStringLiteral("buchhaltung_email")));
    QCOMPARE(welt_->schluesselbund->eintraege[QStringLiteral("lexoffice_api_key")],
             QStringLiteral("alt"));
}

KONTIVO_TEST_MAIN(TestUebergabeLeiste)
#include "test_uebergabe_leiste.moc"
