#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>

#include "hilfe/dialogfahrer.h"
#include "hilfe/umgebung.h"
#include "plattform/systemdienste.h"
#include "plattform/teilen_dialog.h"
#include "testhilfe.h"

// The share sheet of the Linux desktop, driven as a user would.
class TestTeilenDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void kopieSpeichern();
    void kopieAbgebrochenSchreibtNichts();
    void perMail_data();
    void perMail();
    void textKopierenUndMailen();
    void textSpeichern_data();
    void textSpeichern();
    void fehlendeDateiWirdNichtAngeboten();

private:
    // Shares the file, runs `schritte` inside the open dialog, then closes it.
    bool teileMit(const std::function<void(QWidget*)>& schritte);

    std::unique_ptr<testhilfe::Testumgebung> welt_;
    QString datei_;
    QString meldung_;
};

void TestTeilenDialog::init() {
    welt_ = std::make_unique<testhilfe::Testumgebung>();
    datei_ = welt_->tempordner() + QStringLiteral("/Rechnung RE-1.pdf");
    QFile f(datei_);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.7 Inhalt");
}

void TestTeilenDialog::cleanup() { welt_.reset(); }

bool TestTeilenDialog::teileMit(const std::function<void(QWidget*)>& schritte) {
    testhilfe::Dialogfahrer fahrer;
    fahrer.wennDialog([this, schritte](QWidget* dialog) {
        schritte(dialog);
        meldung_ = qobject_cast<plattform::TeilenDialog*>(dialog)->meldung();
        testhilfe::druecke(dialog, QStringLiteral("Schließen"));
    });
    const bool ok = plattform::SystemTeilen().teileDatei(datei_, QStringLiteral("application/pdf"),
                                                         QStringLiteral("Rechnung RE-1 (ZUGFeRD)"));
    return ok && fahrer.erledigt() && fahrer.titel() == QStringLiteral("Teilen");
}

void TestTeilenDialog::kopieSpeichern() {
    const QString ziel = welt_->tempordner() + QStringLiteral("/kopie.pdf");
    welt_->dialoge->ziele.push_back(ziel);
    QVERIFY(teileMit(
        [](QWidget* d) { QVERIFY(testhilfe::druecke(d, QStringLiteral("Kopie speichern …"))); }));
    QCOMPARE(welt_->dialoge->speichernVorschlaege,
             QStringList{QStringLiteral("Rechnung RE-1.pdf")});
    QCOMPARE(welt_->dialoge->speichernTitel,
             QStringList{QStringLiteral("Kopie von Rechnung RE-1.pdf speichern")});
    QCOMPARE(testhilfe::lies(ziel), QByteArray("%PDF-1.7 Inhalt"));
    QCOMPARE(meldung_, QStringLiteral("Kopie gespeichert: ") + ziel);
}

void TestTeilenDialog::kopieAbgebrochenSchreibtNichts() {
    QVERIFY(teileMit(
        [](QWidget* d) { QVERIFY(testhilfe::druecke(d, QStringLiteral("Kopie speichern …"))); }));
    QCOMPARE(meldung_, QString());
    QCOMPARE(QDir(welt_->tempordner()).entryList(QDir::Files).size(), 1);
}

void TestTeilenDialog::perMail_data() {
    QTest::addColumn<bool>("scheitert");
    QTest::addColumn<QString>("meldung");
    QTest::newRow("Mailprogramm da") << false << QStringLiteral("Das Mailprogramm ist geöffnet.");
    QTest::newRow("keins") << true << QStringLiteral("Kein Mailprogramm gefunden.");
}

void TestTeilenDialog::perMail() {
    QFETCH(bool, scheitert);
    QFETCH(QString, meldung);
    welt_->mail->scheitert = scheitert;
    QVERIFY(teileMit(
        [](QWidget* d) { QVERIFY(testhilfe::druecke(d, QStringLiteral("Per E-Mail senden"))); }));
    QCOMPARE(welt_->mail->mails.size(), 1);
    const plattform::Mail& m = welt_->mail->mails.first();
    QCOMPARE(m.betreff, QStringLiteral("Rechnung RE-1 (ZUGFeRD)"));
    QCOMPARE(m.anhaenge, QStringList{datei_});
    QVERIFY(m.empfaenger.isEmpty());
    QCOMPARE(meldung_, meldung);
}

void TestTeilenDialog::textKopierenUndMailen() {
    testhilfe::Dialogfahrer fahrer;
    QString text;
    fahrer.wennDialog([&text](QWidget* d) {
        QVERIFY(testhilfe::druecke(d, QStringLiteral("Kopieren")));
        text = QGuiApplication::clipboard()->text();
        QVERIFY(testhilfe::druecke(d, QStringLiteral("Per E-Mail senden")));
        QVERIFY(testhilfe::druecke(d, QStringLiteral("Schließen")));
    });
    QVERIFY(plattform::SystemTeilen().teileText(QStringLiteral("Sehr geehrte Damen und Herren,"),
                                                QStringLiteral("Zahlungserinnerung")));
    QVERIFY(fahrer.erledigt());
    QCOMPARE(text, QStringLiteral("Sehr geehrte Damen und Herren,"));
    QCOMPARE(welt_->mail->mails.size(), 1);
    QCOMPARE(welt_->mail->mails.first().text, QStringLiteral("Sehr geehrte Damen und Herren,"));
    QCOMPARE(welt_->mail->mails.first().betreff, QStringLiteral("Zahlungserinnerung"));
}

void TestTeilenDialog::textSpeichern_data() {
    QTest::addColumn<QString>("betreff");
    QTest::addColumn<QString>("vorschlag");
    QTest::addColumn<QString>("titel");  // of the save dialog
    QTest::newRow("Mahnung") << "Zahlungserinnerung – Rechnung RE-2026-0007"
                             << "Zahlungserinnerung – Rechnung RE-2026-0007.txt"
                             << "„Zahlungserinnerung – Rechnung RE-2026-0007\" speichern";
    // A subject is no path: separators and reserved characters become dashes.
    QTest::newRow("Schrägstriche") << "1. Mahnung – Rechnung RE/2026/7"
                                   << "1. Mahnung – Rechnung RE-2026-7.txt"
                                   << "„1. Mahnung – Rechnung RE/2026/7\" speichern";
    QTest::newRow("nach oben") << "../../.profile"
                               << "-..-.profile.txt"
                               << "„../../.profile\" speichern";
    QTest::newRow("ohne Betreff") << ""
                                  << "Text.txt"
                                  << "Text speichern";
}

void TestTeilenDialog::textSpeichern() {
    QFETCH(QString, betreff);
    QFETCH(QString, vorschlag);
    QFETCH(QString, titel);
    const QString ziel = welt_->tempordner() + QStringLiteral("/brief.txt");
    welt_->dialoge->ziele.push_back(ziel);
    const QString text = QStringLiteral("Guten Tag,\n\nbitte überweisen Sie 1.190,00 EUR.");
    testhilfe::Dialogfahrer fahrer;
    QString meldung;
    bool gedrueckt = false;
    fahrer.wennDialog([&](QWidget* d) {
        gedrueckt = testhilfe::druecke(d, QStringLiteral("Speichern …"));
        if (auto* t = qobject_cast<plattform::TeilenDialog*>(d)) meldung = t->meldung();
        testhilfe::druecke(d, QStringLiteral("Schließen"));
    });
    QVERIFY(plattform::SystemTeilen().teileText(text, betreff));
    QVERIFY(fahrer.erledigt());
    QVERIFY(gedrueckt);
    QCOMPARE(welt_->dialoge->speichernVorschlaege, QStringList{vorschlag});
    QCOMPARE(welt_->dialoge->speichernTitel, QStringList{titel});
    QCOMPARE(testhilfe::lies(ziel), text.toUtf8());
    QCOMPARE(meldung, QStringLiteral("Gespeichert: ") + ziel);
    QVERIFY(welt_->mail->mails.isEmpty());
}

void TestTeilenDialog::fehlendeDateiWirdNichtAngeboten() {
    QVERIFY(
        !plattform::SystemTeilen().teileDatei(welt_->tempordner() + QStringLiteral("/fehlt.pdf"),
                                              QStringLiteral("application/pdf"), QString()));
    QVERIFY(!QApplication::activeModalWidget());
}

KONTIVO_TEST_MAIN(TestTeilenDialog)
#include "test_teilen_dialog.moc"
