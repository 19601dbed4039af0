// The sending dialog, the sending setup and the shared mail action, through the
// real SMTP driver against the aiosmtpd peer (the executable runs inside
// tests/werkzeuge/mit-smtp-peer.sh).
#include <QComboBox>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <atomic>

#include "app/erstellen/daten/speicherregister.h"
#include "app/gemeinsam/farben.h"
#include "app/gemeinsam/hinweiskasten.h"
#include "app/versand/versand_speicher.h"
#include "app/versand/versand_ui.h"
#include "domain/grundlagen/speicher.h"
#include "hilfe/barrierefreiheit.h"
#include "hilfe/dialogfahrer.h"
#include "hilfe/meldungsleser.h"
#include "hilfe/umgebung.h"
#include "testhilfe.h"

using versand::Sendezugang;
using versand::Verbindungsart;
using versand_ui::RechnungSendenDialog;
using versand_ui::VersandEinrichtung;

namespace {

// Has to match the password the peer accepts for "bob": verbindungPruefen expects a successful
// login with it and a 535 reply for "falsch".
const QString kPasswort = QStringLiteral("geheim-123");
// The bytes 0x01, 0x02 and 0xff make this real binary data rather than text. The space after \xff
// ends the hex escape; without it the "b" of the next word would be read as a further hex digit.
const QByteArray kPdf = QByteArrayLiteral("%PDF-1.7\n\x01\x02\xff binär\n%%EOF\n");

QString peerOrdner() {
    const QByteArray ordner = qgetenv("KONTIVO_SMTP_PEER");
    // qFatal aborts the whole run, so a start without the peer script stops here instead of
    // failing test by test with misleading network errors.
    if (ordner.isEmpty()) qFatal("KONTIVO_SMTP_PEER fehlt: Test über mit-smtp-peer.sh starten");
    return QString::fromLocal8Bit(ordner);
}

// The port is read from the peer's file on each call, so no number is fixed in the tests. A
// listener name that is not in the file yields 0, since a missing JSON value converts to 0.
int peerPort(const QString& listener) {
    return QJsonDocument::fromJson(testhilfe::lies(peerOrdner() + QStringLiteral("/ports.json")))
        .object()
        .value(listener)
        .toInt();
}

// Nothing here empties the folder, so mails pile up over a run. Tests therefore take the count
// before acting and compare against it afterwards, instead of expecting an absolute number.
QStringList post() {
    return QDir(peerOrdner() + QStringLiteral("/post"))
        .entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
}

// The envelope of the newest received mail.
QJsonObject letzterUmschlag() {
    // The listing is sorted by name, so "newest" holds only as long as the peer names its files in
    // order of arrival. With no mail the result is an empty object.
    const QStringList alle = post();
    if (alle.isEmpty()) return {};
    return QJsonDocument::fromJson(
               testhilfe::lies(peerOrdner() + QStringLiteral("/post/") + alle.last()))
        .object();
}

Sendezugang peerZugang() {
    Sendezugang z;
    z.server = QStringLiteral("127.0.0.1");
    // The port belongs to the peer's STARTTLS listener and has to fit the `art` set below;
    // changing one means changing the other.
    z.port = peerPort(QStringLiteral("starttls"));
    z.benutzer = QStringLiteral("bob");
    z.absender = QStringLiteral("bob@beispiel.de");
    z.absenderName = QStringLiteral("Bäckerei Müller");
    z.art = Verbindungsart::starttls;
    return z;
}

// Searches all descendants by object name and type and gives nullptr if either differs. Callers
// use the result unchecked, so renaming a widget in the dialogs crashes these tests rather than
// failing a comparison. Without a template argument it looks for a line edit.
template <class T = QLineEdit>
T* feld(QWidget* d, const char* name) {
    return d->findChild<T*>(QString::fromLatin1(name));
}

// An empty result stands for a hidden label, whatever text it still holds, so a stale message that
// is no longer shown does not count as an error.
QString fehlerText(QWidget* d) {
    auto* l = feld<QLabel>(d, "fehler");
    return l->isVisibleTo(d) ? l->text() : QString();
}

// isVisibleTo asks whether a widget would show if `w` did. startzustand depends on that: it
// inspects dialogs it does not show, where isVisible would be false for every child. Labels come
// first, then buttons, so the order is not the one on screen.
QStringList sichtbareTexte(const QWidget& w) {
    QStringList aus;
    for (QLabel* l : w.findChildren<QLabel*>())
        if (l->isVisibleTo(&w)) aus << l->text();
    for (QAbstractButton* k : w.findChildren<QAbstractButton*>())
        if (k->isVisibleTo(&w)) aus << k->text();
    return aus;
}

}  // namespace

// Two ways of driving a dialog are used. The blocking calls zeigeRechnungSenden and
// zeigeVersandEinrichtung need a Dialogfahrer set up beforehand, because the test only regains
// control after the dialog has closed. Dialogs constructed directly are shown without blocking and
// operated from the test body. In both cases settings and keychain come from `welt_`, while the
// mails go to the peer, which all tests share.
class TestVersandUi : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    // sending dialog
    void oeffnetNurMitZugangUndPasswort_data();
    void oeffnetNurMitZugangUndPasswort();
    void zeigtDieVorbereiteteMail();
    void empfaengerPruefung_data();
    void empfaengerPruefung();
    void fehlerImDialogDannZweiterVersuch();
    void nichtSchliessbarWaehrendDesSendens();
    void abbrechenSendetNichts();
    void sendenNurMitAbsicht_data();
    void sendenNurMitAbsicht();

    // setup
    void startzustand();
    void vorlageFuelltNurLeerenServer();
    void verschluesselungLaesstPortStehen();
    void verbindungPruefen_data();
    void verbindungPruefen();
    void speichernRegeln_data();
    void speichernRegeln();
    void leererAnmeldenameWirdAdresse();
    void schluesselbundFehlerWirdGezeigt();
    void versandAbschalten();

    // the mail action
    void ohneZugangErstEinrichtung();
    void versandVermerktZeitImArchiv();
    void pdfFehlerWirdGemeldet();

private:
    // Stores the access the way the app does; a result that tests true means an error. A QVERIFY
    // failing in here leaves only this helper, so the calling test runs on with the failure
    // already recorded.
    void mitZugang(const Sendezugang& z = peerZugang(), const QString& passwort = kPasswort) {
        QVERIFY(!versand_speicher::speichereSendezugang(z, passwort));
    }
    // Gets access and password handed in directly, so tests using it need no mitZugang. The dialog
    // deletes itself on close, hence callers hold it in a QPointer; those that read results
    // afterwards switch the attribute off and delete it themselves.
    RechnungSendenDialog* dialog(const QString& an = QStringLiteral("carol@example.org")) {
        auto* d = new RechnungSendenDialog(peerZugang(), kPasswort, 119000, QDate(2026, 3, 15), an,
                                           QDate(2026, 3, 29), QStringLiteral("RE-2026-0007"), kPdf,
                                           QStringLiteral("EUR"), fenster_.get());
        d->setAttribute(Qt::WA_DeleteOnClose);
        d->show();
        return d;
    }

    // Declared before the window, so if cleanup did not run, the window would still be destroyed
    // first.
    std::unique_ptr<testhilfe::Testumgebung> welt_;
    std::unique_ptr<QWidget> fenster_;
};

// Qt Test runs this before each test function and each data row, so stored access and passwords do
// not carry over from one row to the next.
void TestVersandUi::init() {
    welt_ = std::make_unique<testhilfe::Testumgebung>();
    fenster_ = std::make_unique<QWidget>();
    fenster_->resize(600, 500);
    fenster_->show();
}

// The reverse of init: the window and the child widgets it owns go first, while the settings and
// keychain they may still use exist.
void TestVersandUi::cleanup() {
    fenster_.reset();
    welt_.reset();
}

// ---- sending dialog ---------------------------------------------------------------------

void TestVersandUi::oeffnetNurMitZugangUndPasswort_data() {
    QTest::addColumn<bool>("mitZugang");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("passwort");  // "-": none stored
    QTest::newRow("kein Zugang") << false << QString() << kPasswort;
    QTest::newRow("unvollständig") << true << QStringLiteral("  ") << kPasswort;
    QTest::newRow("kein Passwort") << true << QStringLiteral("127.0.0.1") << QStringLiteral("-");
    QTest::newRow("leeres Passwort") << true << QStringLiteral("127.0.0.1") << QString();
}

void TestVersandUi::oeffnetNurMitZugangUndPasswort() {
    QFETCH(bool, mitZugang);
    QFETCH(QString, server);
    QFETCH(QString, passwort);
    if (mitZugang) {
        Sendezugang z = peerZugang();
        z.server = server;
        // The JSON goes straight into the settings, past speichereSendezugang, so the row tests
        // how a stored access is read back, whatever the saving side would make of a blank server.
        welt_->einstellungen->setzeText(QStringLiteral("versand_zugang"),
                                        QString::fromUtf8(speicher::kompakt(z.toJson())));
    }
    // The row "leeres Passwort" does create an entry, with an empty value; only "-" leaves the
    // keychain without one.
    if (passwort != QStringLiteral("-"))
        welt_->schluesselbund->eintraege[QStringLiteral("versand_passwort")] = passwort;
    testhilfe::Dialogfahrer fahrer;
    fahrer.drueckeImDialog(QStringLiteral("Abbrechen"), 300);
    const auto ergebnis = versand_ui::zeigeRechnungSenden(
        fenster_.get(), 1000, QDate(2026, 3, 15), QStringLiteral("a@b.de"), QDate(2026, 3, 29),
        QStringLiteral("RE-1"), kPdf, QStringLiteral("EUR"));
    QVERIFY(!ergebnis);
    // The driver is meant to fail here: its error is the proof that there was no dialog to press
    // "Abbrechen" in. The call above returns without one, so the macro has to keep events running
    // until the driver gives up.
    QTRY_VERIFY(!fahrer.fehler().isEmpty());  // no dialog ever came
    QVERIFY(!fahrer.erledigt());
}

void TestVersandUi::zeigtDieVorbereiteteMail() {
    mitZugang();
    testhilfe::Dialogfahrer fahrer;
    QStringList texte, unbenannt;
    QString an, betreff, text;
    // Everything is copied out inside the callback, because the dialog is closed by the time
    // zeigeRechnungSenden returns. The press at the end is what lets that call return.
    fahrer.wennDialog([&](QWidget* d) {
        texte = sichtbareTexte(*d);
        unbenannt = testhilfe::unbenannteBedienelemente(d);
        an = feld(d, "an")->text();
        betreff = feld(d, "betreff")->text();
        text = feld<QPlainTextEdit>(d, "text")->toPlainText();
        QVERIFY(testhilfe::druecke(d, QStringLiteral("Abbrechen")));
    });
    QVERIFY(!versand_ui::zeigeRechnungSenden(
        fenster_.get(), 119000, QDate(2026, 3, 15), QStringLiteral("carol@example.org"),
        QDate(2026, 3, 29), QStringLiteral("RE-2026-0007"), kPdf, QStringLiteral("EUR")));
    QVERIFY(fahrer.erledigt());
    QCOMPARE(fahrer.titel(), QStringLiteral("Rechnung RE-2026-0007 senden"));
    QVERIFY(texte.contains(QStringLiteral("Von bob@beispiel.de über 127.0.0.1")));
    QVERIFY(texte.contains(QStringLiteral("Anhang: RE-2026-0007.pdf (ZUGFeRD)")));
    QVERIFY(texte.contains(QStringLiteral("An *")));
    QCOMPARE(an, QStringLiteral("carol@example.org"));
    // Subject and body are compared with what the domain functions produce for the same values.
    // That checks that the dialog passes on sender name, amount, dates, number and currency; the
    // wording itself is not tested here.
    QCOMPARE(betreff, versand::rechnungsmailBetreff(QStringLiteral("Bäckerei Müller"),
                                                    QStringLiteral("RE-2026-0007")));
    QCOMPARE(text, versand::rechnungsmailText(
                       QStringLiteral("Bäckerei Müller"), 119000, QDate(2026, 3, 15),
                       QDate(2026, 3, 29), QStringLiteral("RE-2026-0007"), QStringLiteral("EUR")));
    QCOMPARE(unbenannt, QStringList());
}

// Blank, empty and "@"-less addresses all end in the same message. The last row has blanks and a
// tab around a good address and expects them trimmed before the mail goes out.
void TestVersandUi::empfaengerPruefung_data() {
    QTest::addColumn<QString>("an");
    QTest::addColumn<QString>("gesendetAn");  // empty: nothing is sent
    QTest::newRow("leer") << QString() << QString();
    QTest::newRow("nur Leerzeichen") << QStringLiteral("   ") << QString();
    QTest::newRow("ohne @") << QStringLiteral("carol.example.org") << QString();
    QTest::newRow("mit Leerzeichen")
        << QStringLiteral("  carol@example.org \t") << QStringLiteral("carol@example.org");
}

void TestVersandUi::empfaengerPruefung() {
    QFETCH(QString, an);
    QFETCH(QString, gesendetAn);
    const qsizetype vorher = post().size();
    QPointer<RechnungSendenDialog> d = dialog(an);
    d->senden();
    if (gesendetAn.isEmpty()) {
        // Checked right after senden() with no waiting: a bad address has to be refused within the
        // call, before any sending starts.
        QVERIFY(!d->sendetGerade());
        QCOMPARE(fehlerText(d), QStringLiteral("Die Empfängeradresse fehlt."));
        QCOMPARE(post().size(), vorher);
        d->close();
        return;
    }
    // Success can show in two ways. Either the dialog has already deleted itself and the pointer
    // is null, or it is accepted and its deletion is still pending. Testing `d` first keeps
    // result() from being called on a deleted dialog.
    QTRY_VERIFY_WITH_TIMEOUT(!d || d->result() == QDialog::Accepted, 15000);
    QCOMPARE(post().size(), vorher + 1);
    // The whole recipient list is compared, so an additional recipient would fail the test as well
    // as a wrong one.
    QCOMPARE(letzterUmschlag().value(QStringLiteral("an")).toVariant().toStringList(),
             QStringList{gesendetAn});
}

void TestVersandUi::fehlerImDialogDannZweiterVersuch() {
    const qsizetype vorher = post().size();
    // The peer turns this recipient away, and the dialog is expected to word the refusal as a
    // message that was too large.
    QPointer<RechnungSendenDialog> d = dialog(QStringLiteral("voll@example.org"));
    // ergebnis() is read after the dialog has been accepted, so it must outlive its closing; the
    // delete at the end takes over.
    d->setAttribute(Qt::WA_DeleteOnClose, false);
    QSignalSpy angenommen(d.data(), &QDialog::accepted);
    d->senden();
    QTRY_VERIFY_WITH_TIMEOUT(!d->sendetGerade(), 15000);
    QCOMPARE(fehlerText(d), QStringLiteral("Die Nachricht war dem Server zu groß."));
    QVERIFY(d->isVisible());
    QVERIFY(!d->ergebnis());
    QVERIFY(feld<QPushButton>(d, "senden")->isEnabled());
    QCOMPARE(post().size(), vorher);

    // The second attempt runs in the same dialog. It shows that a failure leaves the dialog usable
    // and that the later success replaces the missing result.
    feld(d, "an")->setText(QStringLiteral("carol@example.org"));
    feld<QPushButton>(d, "senden")->click();
    QTRY_COMPARE_WITH_TIMEOUT(angenommen.size(), 1, 15000);
    QVERIFY(d->ergebnis() && d->ergebnis()->ok);
    QVERIFY(d->ergebnis()->gesendetAm.has_value());
    QCOMPARE(post().size(), vorher + 1);
    delete d.data();
}

void TestVersandUi::nichtSchliessbarWaehrendDesSendens() {
    QPointer<RechnungSendenDialog> d = dialog();
    d->setAttribute(Qt::WA_DeleteOnClose, false);
    feld<QPushButton>(d, "senden")->click();
    // Sending continues after click() returns, so the busy state can be checked at once, before
    // the transfer has had time to finish.
    QVERIFY(d->sendetGerade());
    QCOMPARE(feld<QPushButton>(d, "senden")->text(), QStringLiteral("Sende …"));
    QVERIFY(!feld<QPushButton>(d, "senden")->isEnabled());
    QVERIFY(!testhilfe::findeKnopf(d, QStringLiteral("Abbrechen"))->isEnabled());
    // Neither Esc, the window's close button nor a direct reject closes it.
    QTest::keyClick(d, Qt::Key_Escape);
    d->close();
    d->reject();
    QVERIFY(d->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!d->isVisible(), 15000);
    // The attempts to close it while sending must leave no trace: the dialog closes by itself
    // after the handover, and its result is Accepted, not the Rejected that reject() would set.
    QCOMPARE(d->result(), int(QDialog::Accepted));
    delete d.data();
}

void TestVersandUi::abbrechenSendetNichts() {
    mitZugang();
    const qsizetype vorher = post().size();
    testhilfe::Dialogfahrer fahrer;
    fahrer.drueckeImDialog(QStringLiteral("Abbrechen"));
    QVERIFY(!versand_ui::zeigeRechnungSenden(
        fenster_.get(), 1, QDate(2026, 3, 15), QStringLiteral("carol@example.org"),
        QDate(2026, 3, 29), QStringLiteral("RE-1"), kPdf, QStringLiteral("EUR")));
    QVERIFY(fahrer.erledigt());
    QCOMPARE(post().size(), vorher);
}

void TestVersandUi::sendenNurMitAbsicht_data() {
    // A mail that has left cannot be called back: Return and Escape, also in a
    // field, never send; Tab from the focused "Abbrechen" then Space does.
    QTest::addColumn<bool>("imFeld");  // the keys start in the field "An"
    QTest::addColumn<QList<QKeyCombination>>("tasten");
    QTest::addColumn<bool>("gesendet");
    QTest::newRow("Return") << false << QList{QKeyCombination(Qt::Key_Return)} << false;
    QTest::newRow("Escape") << false << QList{QKeyCombination(Qt::Key_Escape)} << false;
    QTest::newRow("Return im Feld") << true << QList{QKeyCombination(Qt::Key_Return)} << false;
    // Same path as the next row up to the last key: Tab leaves "Abbrechen" for the send button.
    // Return must not trigger it even there, Space must.
    QTest::newRow("Tab, Return") << false
                                 << QList{QKeyCombination(Qt::Key_Tab),
                                          QKeyCombination(Qt::Key_Return)}
                                 << false;
    QTest::newRow("Tab, Leertaste")
        << false << QList{QKeyCombination(Qt::Key_Tab), QKeyCombination(Qt::Key_Space)} << true;
}

void TestVersandUi::sendenNurMitAbsicht() {
    QFETCH(bool, imFeld);
    QFETCH(QList<QKeyCombination>, tasten);
    QFETCH(bool, gesendet);
    mitZugang();
    const qsizetype vorher = post().size();
    testhilfe::Dialogfahrer fahrer;
    QString befund;
    fahrer.wennDialog([&](QWidget* d) {
        // Taken while the dialog is as it opened, before focus moves to the field. The finding is
        // a text, empty when there is nothing to report, and is compared after the dialog has
        // closed.
        befund = testhilfe::pruefeSichereAntwort(d, QStringLiteral("Abbrechen"));
        if (imFeld) feld(d, "an")->setFocus();
        testhilfe::tippe(d, tasten);
    });
    const auto ergebnis = versand_ui::zeigeRechnungSenden(
        fenster_.get(), 1, QDate(2026, 3, 15), QStringLiteral("carol@example.org"),
        QDate(2026, 3, 29), QStringLiteral("RE-1"), kPdf, QStringLiteral("EUR"));
    QVERIFY(fahrer.erledigt());
    QCOMPARE(befund, QString());
    // The return value and the peer's mail count have to agree: a result without a mail, or a mail
    // without a result, fails the row.
    QCOMPARE(ergebnis.has_value(), gesendet);
    QCOMPARE(post().size(), vorher + (gesendet ? 1 : 0));
}

// ---- setup ------------------------------------------------------------------------------

void TestVersandUi::startzustand() {
    {
        VersandEinrichtung leer(fenster_.get());
        QCOMPARE(leer.windowTitle(), QStringLiteral("Rechnungen selbst versenden"));
        QCOMPARE(feld(&leer, "port")->text(), QStringLiteral("587"));
        QCOMPARE(feld<QComboBox>(&leer, "verschluesselung")->currentText(),
                 QStringLiteral("STARTTLS (587)"));
        const QStringList texte = sichtbareTexte(leer);
        QVERIFY(texte.contains(QStringLiteral("Passwort *")));
        QVERIFY(!texte.contains(QStringLiteral("Versand abschalten")));
        QVERIFY(leer.findChild<gemeinsam::Hinweiskasten*>()->isHidden());
        QCOMPARE(testhilfe::unbenannteBedienelemente(&leer), QStringList());
    }
    Sendezugang z = peerZugang();
    // These values differ from the defaults 587 and STARTTLS seen above, so the fields can only
    // match if the stored access was loaded. The Gmail address is one for which a provider hint
    // exists.
    z.absender = QStringLiteral("anna@gmail.com");
    z.art = Verbindungsart::tls;
    z.port = 465;
    mitZugang(z);
    VersandEinrichtung mit(fenster_.get());
    const QStringList texte = sichtbareTexte(mit);
    QVERIFY(texte.contains(QStringLiteral("Passwort (leer = unverändert)")));
    QVERIFY(texte.contains(QStringLiteral("Versand abschalten")));
    // The stored password is not put into the field. Empty means unchanged here, as the label
    // says, and speichernRegeln checks that saving keeps it.
    QCOMPARE(feld(&mit, "passwort")->text(), QString());
    QCOMPARE(feld(&mit, "email")->text(), QStringLiteral("anna@gmail.com"));
    QCOMPARE(feld(&mit, "port")->text(), QStringLiteral("465"));
    QCOMPARE(feld<QComboBox>(&mit, "verschluesselung")->currentText(), QStringLiteral("TLS (465)"));
    QCOMPARE(mit.findChild<gemeinsam::Hinweiskasten*>()->text(),
             *versand::hinweisZumAnbieter(QStringLiteral("anna@gmail.com")));
    QVERIFY(!mit.findChild<gemeinsam::Hinweiskasten*>()->isHidden());
    QCOMPARE(mit.status(), QString());
}

void TestVersandUi::vorlageFuelltNurLeerenServer() {
    VersandEinrichtung d(fenster_.get());
    d.show();
    QLineEdit* email = feld(&d, "email");
    auto* hinweis = d.findChild<gemeinsam::Hinweiskasten*>();
    // Typed key by key, so the dialog sees each incomplete address on the way. Once the domain is
    // complete, the empty server is filled, and port and encryption change from 587 and STARTTLS
    // to 465 and TLS.
    QTest::keyClicks(email, QStringLiteral("anna@t-online.de"));
    QCOMPARE(feld(&d, "server")->text(), QStringLiteral("securesmtp.t-online.de"));
    QCOMPARE(feld(&d, "port")->text(), QStringLiteral("465"));
    QCOMPARE(d.bauen().art, Verbindungsart::tls);
    // Typing on out of the table keeps what the preset filled.
    QTest::keyClicks(email, QStringLiteral("x"));
    QCOMPARE(feld(&d, "server")->text(), QStringLiteral("securesmtp.t-online.de"));

    // A provider with a hint shows it; a server typed by the user stays.
    feld(&d, "server")->setText(QStringLiteral("mail.eigen.de"));
    email->setText(QStringLiteral("anna@gmail.com"));
    QCOMPARE(feld(&d, "server")->text(), QStringLiteral("mail.eigen.de"));
    QVERIFY(!hinweis->isHidden());
    // The optional is dereferenced unchecked, so the provider table must keep a hint for this
    // address.
    QCOMPARE(hinweis->text(), *versand::hinweisZumAnbieter(QStringLiteral("anna@gmail.com")));
    email->setText(QStringLiteral("anna@beispiel.de"));
    QVERIFY(hinweis->isHidden());
}

void TestVersandUi::verschluesselungLaesstPortStehen() {
    VersandEinrichtung d(fenster_.get());
    d.show();
    auto* art = feld<QComboBox>(&d, "verschluesselung");
    art->setCurrentIndex(art->findText(QStringLiteral("TLS (465)")));
    // Picking "TLS (465)" changes the encryption only. The port stays at 587 although the entry
    // names another, and bauen() returns exactly this pair.
    QCOMPARE(feld(&d, "port")->text(), QStringLiteral("587"));
    QCOMPARE(d.bauen().art, Verbindungsart::tls);
    QCOMPARE(d.bauen().port, qint64(587));
}

void TestVersandUi::verbindungPruefen_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("passwort");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("gruen");
    QTest::newRow("angenommen") << QStringLiteral("127.0.0.1") << kPasswort
                                << QStringLiteral(
                                       "Verbindung steht — der Server hat die "
                                       "Anmeldung angenommen.")
                                << true;
    // The expected text comes from running the server's raw reply through klartext, so the row
    // follows its wording. It relies on the peer's reply to a wrong password giving the same text.
    QTest::newRow("falsches Passwort")
        << QStringLiteral("127.0.0.1") << QStringLiteral("falsch")
        << versand::klartext(QStringLiteral("535 5.7.8 Authentication credentials invalid"))
        << false;
    QTest::newRow("unvollständig") << QString() << kPasswort << versand::kUnvollstaendig << false;
}

void TestVersandUi::verbindungPruefen() {
    QFETCH(QString, server);
    QFETCH(QString, passwort);
    QFETCH(QString, status);
    QFETCH(bool, gruen);
    VersandEinrichtung d(fenster_.get());
    d.show();
    feld(&d, "email")->setText(QStringLiteral("bob@beispiel.de"));
    feld(&d, "server")->setText(server);
    // Only the port needs setting: a new setup starts with STARTTLS, which is what this listener
    // speaks.
    feld(&d, "port")->setText(QString::number(peerPort(QStringLiteral("starttls"))));
    feld(&d, "benutzer")->setText(QStringLiteral("bob"));
    feld(&d, "passwort")->setText(passwort);
    auto* knopf = feld<QPushButton>(&d, "verbindungPruefen");
    knopf->click();
    // Holds for all three rows, including the one without a server. Even that check must still be
    // running when click() returns and deliver its result later, through the event loop.
    QVERIFY(d.prueftGerade());
    QVERIFY(!knopf->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!d.prueftGerade(), 15000);
    QVERIFY(knopf->isEnabled());
    QCOMPARE(d.status(), status);
    QLabel* text = feld<QLabel>(&d, "status");
    QVERIFY(text->isVisibleTo(&d));
    QVERIFY(text->styleSheet().contains(farben::css(gruen ? farben::akzent : farben::fehler)));
    // A test stores nothing.
    QVERIFY(!welt_->einstellungen->text(QStringLiteral("versand_zugang")));
    QVERIFY(welt_->schluesselbund->eintraege.empty());
}

// An empty password field is refused when none is stored and keeps the old one otherwise. The last
// row types a new password but has a blank server: the refused save must leave "alt" in place, so
// nothing may be written before all fields are checked.
void TestVersandUi::speichernRegeln_data() {
    QTest::addColumn<bool>("passwortGespeichert");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("passwortFeld");
    QTest::addColumn<bool>("gespeichert");
    QTest::addColumn<QString>("passwortDanach");
    QTest::newRow("neu mit Passwort") << false << "mail.beispiel.de"
                                      << "neu" << true << "neu";
    QTest::newRow("neu ohne Passwort") << false << "mail.beispiel.de"
                                       << "" << false << "";
    QTest::newRow("gespeichertes bleibt") << true << "mail.beispiel.de"
                                          << "" << true << "alt";
    QTest::newRow("gespeichertes ersetzt") << true << "mail.beispiel.de"
                                           << "neu" << true << "neu";
    QTest::newRow("ohne Server") << true << "  "
                                 << "neu" << false << "alt";
}

void TestVersandUi::speichernRegeln() {
    QFETCH(bool, passwortGespeichert);
    QFETCH(QString, server);
    QFETCH(QString, passwortFeld);
    QFETCH(bool, gespeichert);
    QFETCH(QString, passwortDanach);
    if (passwortGespeichert) mitZugang(peerZugang(), QStringLiteral("alt"));
    // Taken after the optional mitZugang, so refused rows can show that the settings are
    // unchanged. For a new setup both sides are empty optionals and compare equal.
    const std::optional<QString> zugangVorher =
        welt_->einstellungen->text(QStringLiteral("versand_zugang"));
    testhilfe::Dialogfahrer fahrer;
    QString status;
    fahrer.wennDialog([&](QWidget* d) {
        // The blanks around the address must be gone from the stored sender, which is compared
        // below without them.
        feld(d, "email")->setText(QStringLiteral(" anna@beispiel.de "));
        feld(d, "server")->setText(server);
        feld(d, "benutzer")->setText(QStringLiteral("anna"));
        feld(d, "passwort")->setText(passwortFeld);
        QVERIFY(testhilfe::druecke(d, QStringLiteral("Speichern")));
        // A successful save has closed the dialog. A refused one leaves it open, so the status is
        // read now and "Abbrechen" pressed; otherwise zeigeVersandEinrichtung would not return.
        if (d->isVisible()) {
            status = feld<QLabel>(d, "status")->text();
            QVERIFY(testhilfe::druecke(d, QStringLiteral("Abbrechen")));
        }
    });
    QCOMPARE(versand_ui::zeigeVersandEinrichtung(fenster_.get()), gespeichert);
    QVERIFY(fahrer.erledigt());
    // count() comes first because operator[] would create the missing entry. The value_or below
    // then lets an absent password compare equal to the empty text in the row "neu ohne Passwort".
    const std::optional<QString> pw =
        welt_->schluesselbund->eintraege.count(QStringLiteral("versand_passwort"))
            ? std::optional(welt_->schluesselbund->eintraege[QStringLiteral("versand_passwort")])
            : std::nullopt;
    QCOMPARE(pw.value_or(QString()), passwortDanach);
    if (gespeichert) {
        const auto z = versand_speicher::gespeicherterSendezugang();
        QVERIFY(z);
        QCOMPARE(z->absender, QStringLiteral("anna@beispiel.de"));
        QCOMPARE(z->server, QStringLiteral("mail.beispiel.de"));
        QCOMPARE(z->benutzer, QStringLiteral("anna"));
    } else {
        QCOMPARE(status, QStringLiteral("Adresse, Server und Passwort werden gebraucht."));
        QCOMPARE(welt_->einstellungen->text(QStringLiteral("versand_zugang")), zugangVorher);
    }
}

void TestVersandUi::leererAnmeldenameWirdAdresse() {
    testhilfe::Dialogfahrer fahrer;
    // Neither server nor login name is entered. The server comes from the preset for the address,
    // and the empty login name is replaced by the address on saving; a second setup dialog then
    // shows both.
    fahrer.wennDialog([](QWidget* d) {
        feld(d, "email")->setText(QStringLiteral("anna@gmx.de"));
        feld(d, "passwort")->setText(QStringLiteral("pw"));
        QVERIFY(testhilfe::druecke(d, QStringLiteral("Speichern")));
    });
    QVERIFY(versand_ui::zeigeVersandEinrichtung(fenster_.get()));
    QCOMPARE(versand_speicher::gespeicherterSendezugang()->benutzer, QStringLiteral("anna@gmx.de"));
    VersandEinrichtung wieder(fenster_.get());
    QCOMPARE(feld(&wieder, "benutzer")->text(), QStringLiteral("anna@gmx.de"));
    QCOMPARE(feld(&wieder, "server")->text(),
             versand::sendevorlageFuer(QStringLiteral("anna@gmx.de"))->server);
}

void TestVersandUi::schluesselbundFehlerWirdGezeigt() {
    // From here on the keychain reports this fault. Saving must then fail as a whole: the dialog
    // stays open, shows the reason without repeating the password, and versandBereit() stays
    // false.
    welt_->schluesselbund->stoerung = QStringLiteral("Schlüsselbund gesperrt");
    testhilfe::Dialogfahrer fahrer;
    QString status;
    bool offen = false;
    fahrer.wennDialog([&](QWidget* d) {
        feld(d, "email")->setText(QStringLiteral("anna@gmx.de"));
        feld(d, "passwort")->setText(QStringLiteral("streng-geheim"));
        QVERIFY(testhilfe::druecke(d, QStringLiteral("Speichern")));
        offen = d->isVisible();
        status = feld<QLabel>(d, "status")->text();
        QVERIFY(testhilfe::druecke(d, QStringLiteral("Abbrechen")));
    });
    QVERIFY(!versand_ui::zeigeVersandEinrichtung(fenster_.get()));
    QVERIFY(offen);
    QVERIFY2(status.contains(QStringLiteral("Schlüsselbund gesperrt")), qPrintable(status));
    QVERIFY(!status.contains(QStringLiteral("streng-geheim")));
    QVERIFY(!versand_speicher::versandBereit());
}

void TestVersandUi::versandAbschalten() {
    mitZugang();
    testhilfe::Dialogfahrer fahrer;
    fahrer.drueckeImDialog(QStringLiteral("Versand abschalten"));
    // Switching off returns true just as saving does, so callers read the value as "something
    // changed", not as "sending is set up". Both the access and the password have to be gone
    // afterwards.
    QVERIFY(versand_ui::zeigeVersandEinrichtung(fenster_.get()));
    QVERIFY(fahrer.erledigt());
    QVERIFY(!welt_->einstellungen->text(QStringLiteral("versand_zugang")));
    QVERIFY(!welt_->schluesselbund->eintraege.count(QStringLiteral("versand_passwort")));
}

// ---- the mail action ------------------------------------------------------------------------

void TestVersandUi::ohneZugangErstEinrichtung() {
    const qsizetype vorher = post().size();
    // Atomic, so that the count stays correct if the builder is run on another thread.
    std::atomic<int> gebaut = 0;
    testhilfe::Dialogfahrer fahrer;
    fahrer.drueckeImDialog(QStringLiteral("Abbrechen"));
    versand_ui::Rechnungsmail mail;
    mail.nummer = QStringLiteral("RE-1");
    versand_ui::versendeRechnung(fenster_.get(), mail, [&gebaut] {
        ++gebaut;
        return zugferd::PdfErgebnis{kPdf, {}};
    });
    QVERIFY(fahrer.erledigt());
    QCOMPARE(fahrer.titel(), QStringLiteral("Rechnungen selbst versenden"));
    // Leaves time for a build that was started late to show up; without the wait, a zero could
    // merely mean it had not begun yet.
    QTest::qWait(50);
    QCOMPARE(gebaut.load(), 0);
    QCOMPARE(post().size(), vorher);
}

void TestVersandUi::versandVermerktZeitImArchiv() {
    // An archive with one record to mark; issued the way the editor issues.
    const ablage::Ablage::Oeffnung o = erstellen_ui::appAblage();
    QVERIFY(o.ok());
    modell::Partei v;
    v.name = QStringLiteral("Bäckerei Müller");
    v.ustId = QStringLiteral("DE136695976");
    v.plz = QStringLiteral("10115");
    v.ort = QStringLiteral("Berlin");
    v.email = QStringLiteral("info@baeckerei.example");
    v.telefon = QStringLiteral("030 123456");
    modell::Partei k;
    k.name = QStringLiteral("Beispiel AG");
    k.plz = QStringLiteral("80331");
    k.ort = QStringLiteral("München");
    k.email = QStringLiteral("einkauf@beispiel.example");
    modell::Position p;
    p.bez = QStringLiteral("Brot");
    p.menge = 1000;
    p.preis = 1000;
    p.satz = 700;
    p.kat = QStringLiteral("S");
    modell::Rechnung r(v, k, {p}, QDate(2026, 3, 15));
    r.status = modell::Status::entwurf;
    // Issuing writes the number into `r`. The mail must therefore be built from `r` after this
    // line, and the expected message below reads *r.nummer.
    QVERIFY(o.geoeffnet->ausstellenUndAblegen(r).ok());
    // Without a stored access versendeRechnung would open the setup first, as
    // ohneZugangErstEinrichtung shows.
    mitZugang();

    versand_ui::Rechnungsmail mail = versand_ui::Rechnungsmail::aus(r);
    mail.empfaenger = QStringLiteral("carol@example.org");
    const qsizetype vorher = post().size();
    testhilfe::Dialogfahrer fahrer;
    fahrer.drueckeImDialog(QStringLiteral("senden"));
    versand_ui::versendeRechnung(fenster_.get(), mail, [] {
        return zugferd::PdfErgebnis{kPdf, {}};
    });
    // versendeRechnung can return before the dialog has been dealt with, so both steps are polled:
    // first the press, then the message in the window. Mail count and archive are read only after
    // that message.
    QTRY_VERIFY_WITH_TIMEOUT(fahrer.erledigt(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!testhilfe::sichtbareMeldung(fenster_.get()).isEmpty(), 15000);
    QCOMPARE(post().size(), vorher + 1);
    // The time is read back from the archive and used for the expected message, so what the user
    // sees must agree with what was recorded.
    const std::optional<QDateTime> am = o.geoeffnet->rechnungen().first().gesendetAm;
    QVERIFY(am.has_value());
    QCOMPARE(testhilfe::sichtbareMeldung(fenster_.get()),
             versand_ui::uebergabeMeldung(*r.nummer, *am));
    // Pins the wording independently of uebergabeMeldung, which the comparison above uses itself.
    // The number is the first one in a fresh archive for an invoice dated 2026, hence
    // RE-2026-0001.
    QVERIFY(QRegularExpression(QStringLiteral("^RE-2026-0001 um \\d\\d:\\d\\d an den Server "
                                              "übergeben\\.$"))
                .match(testhilfe::sichtbareMeldung(fenster_.get()))
                .hasMatch());
}

void TestVersandUi::pdfFehlerWirdGemeldet() {
    mitZugang();
    versand_ui::Rechnungsmail mail;
    mail.nummer = QStringLiteral("RE-1");
    versand_ui::versendeRechnung(fenster_.get(), mail, [] {
        // The second member carries the error text; the successful builders above leave it empty.
        // It must reach the user behind the fixed introduction.
        return zugferd::PdfErgebnis{{}, QStringLiteral("Das Logo ist kein Bild.")};
    });
    QTRY_COMPARE(testhilfe::sichtbareMeldung(fenster_.get()),
                 QStringLiteral("Das PDF konnte nicht erstellt werden: Das Logo ist kein Bild."));
    // With no PDF there is nothing to send, so the sending dialog must not have opened even though
    // an access is stored.
    QVERIFY(!QApplication::activeModalWidget());
}

KONTIVO_TEST_MAIN(TestVersandUi)
#include "test_versand_ui.moc"
