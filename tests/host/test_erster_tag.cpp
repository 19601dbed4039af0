// A new user's first day in the real program: the host's main window with the
// production services (keychain, preferences, data folder, clock), only the file
// dialogs, the share sheet and the mail composer answer from the test. Each step
// goes through the widgets and then looks at the files on disk. The steps share
// one data folder and run in order.
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QToolButton>

#include "app/erstellen/daten/speicherregister.h"
#include "app/erstellen/editor/editor_seite.h"
#include "app/erstellen/editor/erfolg_ansicht.h"
#include "app/erstellen/editor/karten/art_karte.h"
#include "app/erstellen/editor/karten/dauer_karte.h"
#include "app/erstellen/editor/karten/entwuerfe_karte.h"
#include "app/erstellen/editor/karten/kunde_karte.h"
#include "app/erstellen/editor/karten/nummernkreis_karte.h"
#include "app/erstellen/rechnungen/rechnungen_seite.h"
#include "app/gemeinsam/segmente.h"
#include "app/geruest/geruest.h"
#include "app/geruest/reiterleiste.h"
#include "app/pruefen/postfach_karte.h"
#include "app/pruefen/pruef_seite.h"
#include "app/start.h"
#include "app/uebergabe/uebergabe_leiste.h"
#include "app/uebergabe/uebergabe_zustand.h"
#include "app/versand/versand_speicher.h"
#include "ausstellbeispiele.h"
#include "domain/bestaende/entwuerfe.h"
#include "erster_tag.h"
#include "hilfe/attrappen.h"
#include "hilfe/dialogfahrer.h"
#include "hilfe/http_peer.h"
#include "hilfe/meldungsleser.h"
#include "plattform/dienste.h"
#include "plattform/systemdienste.h"
#include "testhilfe.h"

using erster_tag::knopfMitText;
using erster_tag::Reise;
using erster_tag::ruhe;
using erster_tag::tippe;
using erster_tag::zeigtText;
using pruef_ui::PruefSeite;

namespace {

// MIME allows at most 76 characters in an encoded line. 100 bytes become 136 characters, so one
// line of 76 and one of 60. Each line ends with a newline, the last one too, so a boundary can
// follow directly.
QByteArray base64Zeilen(const QByteArray& inhalt) {
    QByteArray aus;
    const QByteArray b = inhalt.toBase64();
    for (qsizetype i = 0; i < b.size(); i += 76) aus += b.mid(i, 76) + '\n';
    return aus;
}

// Puts a mail together by hand: headers, a text part and one attachment, divided by the boundary
// "g". The empty lines end each header block and must stay. Subject and file name go in unencoded,
// so they have to be plain ASCII without quotes.
QByteArray mailMitAnhang(const QByteArray& betreff, const QByteArray& dateiname,
                         const QByteArray& inhalt) {
    return "From: lieferant@example.org\nTo: eingang@example.org\nSubject: " + betreff +
           "\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"g\"\n\n--g\n"
           "Content-Type: text/plain\n\nAnbei die Rechnung.\n--g\nContent-Type: "
           "application/octet-stream\nContent-Disposition: attachment; filename=\"" +
           dateiname + "\"\nContent-Transfer-Encoding: base64\n\n" + base64Zeilen(inhalt) +
           "--g--\n";
}

// Hands a mailbox folder to dovecot's user (the peer runs its mail processes as nobody).
bool gibDovecot(const QString& heim) {
    // Both lookups return null when the system lacks the account, and the step then fails instead
    // of using a wrong owner. Giving files to another user needs root rights.
    const passwd* pw = getpwnam("nobody");
    const group* gr = getgrnam("nogroup");
    if (!pw || !gr) return false;
    // The folder itself comes first, because the iterator below delivers only what lies inside it.
    if (::chown(heim.toLocal8Bit().constData(), pw->pw_uid, gr->gr_gid) != 0) return false;
    // Directories have to change owner as well as files, or the mail process could not move
    // messages between them. Leaving out "." and ".." keeps the parent folder untouched.
    QDirIterator it(heim, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        if (::chown(it.next().toLocal8Bit().constData(), pw->pw_uid, gr->gr_gid) != 0) return false;
    }
    return true;
}

using testhilfe::HttpPeer;

// What every list of the program shows, one line per row, page by page: the
// invoice page's three views, open items, customers, and on the editor page the
// drafts, due recurring invoices, the customer choice and the numbering card.
QStringList listenBild(Reise& r) {
    // The result is compared line by line across a restart, so it must depend only on stored data.
    // Collecting it walks through the pages and changes the visible tab; it ends on the validation
    // page.
    QStringList bild;
    const auto listen = [&bild](const QString& wo, const QWidget& seite) {
        for (QAbstractItemView* v : seite.findChildren<QAbstractItemView*>()) {
            // Hidden views are skipped, so a page has to be on screen before it is read. Views
            // directly inside a combo box are skipped too; the customer choice is read from its
            // combo box further down.
            if (!v->isVisible() || !v->model() || qobject_cast<QComboBox*>(v->parent())) continue;
            for (int i = 0; i < v->model()->rowCount(); ++i) {
                const QModelIndex x = v->model()->index(i, 0);
                QString text = x.data().toString();
                // A row without display text is described by its accessible text. If that is empty
                // as well, the row still adds a line, so a missing row is noticed.
                if (text.isEmpty()) text = x.data(Qt::AccessibleTextRole).toString();
                bild << wo + QLatin1Char('/') + v->objectName() + QStringLiteral(": ") + text;
            }
        }
    };
    auto& pruefen = *qobject_cast<PruefSeite*>(&r.seite(0));
    const auto& zugang = pruefen.postfachKarte()->zustand().zugang();
    bild << QStringLiteral("Postfach: ") +
                (zugang ? zugang->benutzer + QLatin1Char('@') + zugang->server : QString());

    erstellen_ui::ErstellenSeite& e = r.editor();
    ruhe();
    // Draft rows are plain widgets and not part of an item view, so they are recognised by the
    // start of their object name.
    for (const QWidget* w : e.findChildren<QWidget*>()) {
        if (w->objectName().startsWith(QStringLiteral("entwurf_")))
            bild << QStringLiteral("Entwurf: ") + w->objectName();
    }
    for (const QLabel* l : e.dauerKarte()->findChildren<QLabel*>()) {
        // Asks whether the label is shown within the editor page, whatever the state of the window
        // around it. Labels the card has hidden are left out.
        if (l->isVisibleTo(&e)) bild << QStringLiteral("Dauer: ") + l->text();
    }
    for (const QLabel* l : e.nummernkreisKarte()->findChildren<QLabel*>()) {
        if (l->isVisibleTo(&e)) bild << QStringLiteral("Nummernkreis: ") + l->text();
    }
    const QComboBox* kunden = e.kundeKarte()->bestandskunde();
    for (int i = 0; i < kunden->count(); ++i)
        bild << QStringLiteral("Kundenwahl: ") + kunden->itemText(i);

    auto* rechnungen = qobject_cast<erstellen_ui::RechnungenSeite*>(&r.seite(2));
    // The view's number becomes part of each line, and the restart step searches for "Rechnungen
    // 0/" to "Rechnungen 2/". Changing these values or this prefix means changing that search too.
    for (int ansicht :
         {erstellen_ui::RechnungenSeite::ausgang, erstellen_ui::RechnungenSeite::angebote,
          erstellen_ui::RechnungenSeite::eingang}) {
        rechnungen->setzeAnsicht(ansicht);
        ruhe();
        listen(QStringLiteral("Rechnungen %1").arg(ansicht), *rechnungen);
    }
    // Leaves the page on the issued invoices and not on the last view read.
    rechnungen->setzeAnsicht(erstellen_ui::RechnungenSeite::ausgang);
    QWidget& offen = r.seite(3);
    ruhe();
    listen(QStringLiteral("Offen"), offen);
    QWidget& kundenSeite = r.seite(4);
    ruhe();
    listen(QStringLiteral("Kunden"), kundenSeite);
    r.seite(0);
    return bild;
}

// The running number at the end of an invoice number ("RE-2026-0007" → 7).
int laufnummer(const QString& nummer) {
    // Walks back from the end while it sees digits and converts what follows. Leading zeros
    // vanish, and a text that does not end in a digit gives 0.
    qsizetype i = nummer.size();
    while (i > 0 && nummer[i - 1].isDigit()) --i;
    return nummer.mid(i).toInt();
}

// The ids of the drafts stored in the data folder.
std::vector<QString> entwuerfeAufPlatte() {
    // Opens the folder itself instead of asking the editor, so a draft that exists only in memory
    // is not counted.
    const auto o = entwuerfe::Entwurfsspeicher::oeffnen(plattform::dienste().ordner->datenordner() +
                                                        QStringLiteral("/entwuerfe"));
    std::vector<QString> ids;
    // An unreadable store yields one entry with the reason, so it cannot pass for an empty one in
    // the check after issuing.
    if (!o.ok()) return {QStringLiteral("nicht lesbar: ") + o.fehler};
    for (const auto& e : o.geoeffnet->entwuerfe()) ids.push_back(e.id);
    return ids;
}

// The folder in which the mail server for the tests keeps its port file and the mails it received.
// initTestCase skips the run when the variable is empty.
QString smtpPeer() { return qEnvironmentVariable("KONTIVO_SMTP_PEER"); }

// Runs a program of the system's PDF and XML tools; its exit code and output.
testhilfe::Ausgabe werkzeug(const QString& programm, const QStringList& argumente) {
    return testhilfe::lauf(programm, argumente);
}

}  // namespace

// Qt Test runs the slots in the order they are declared, so the declarations below are the
// sequence of the day and must not be rearranged. The steps share r_ and the data folder: the
// invoices of step 3 and 4 are what later steps list, and step 9 needs the mailbox and the filed
// documents from step 2. A single step started alone lacks what the earlier ones left behind.
class TestErsterTag : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void schritt1Start();
    void schritt2BeispieleUndOrdner();
    void schritt2ZweiAblegen();
    void schritt2Postfach();
    void schritt2Hochladen();
    void schritt3Editor();
    // This step and the next four are free functions working on the same Reise. A check that fails
    // in them ends only that function, but the running slot is marked as failed.
    void schritt4Rechnungsarten() { erster_tag::schritt4Rechnungsarten(r_); }
    void schritt5Offen() { erster_tag::schritt5Offen(r_); }
    void schritt6Kunden() { erster_tag::schritt6Kunden(r_); }
    void schritt7Exporte() { erster_tag::schritt7Exporte(r_); }
    void schritt8Sicherung() { erster_tag::schritt8Sicherung(r_); }
    void schritt9Neustart();

private:
    void starte();
    geruest::Geruest& geruest() const { return r_.geruest(); }
    // Looked up on every call, because the restart step replaces the window and with it the page.
    // A reference must not be kept across starte(). Without this page no step could go on, so
    // qFatal ends the program at once.
    PruefSeite& pruefSeite() const {
        auto* s = qobject_cast<PruefSeite*>(geruest().seite(0));
        if (!s) qFatal("Die Prüfseite fehlt");
        return *s;
    }
    void pruefeEinzeln(const QString& pfad);

    Reise r_;
    QString imapPeer_;
    // What the program showed before it was quit, for the second start.
    int abgelegtVorDemEnde_ = -1;
};

void TestErsterTag::initTestCase() {
    imapPeer_ = qEnvironmentVariable("KONTIVO_IMAP_PEER");
    if (imapPeer_.isEmpty() || qEnvironmentVariableIsEmpty("KONTIVO_SMTP_PEER"))
        QSKIP("läuft nur unter den Peer-Hüllen (siehe test_erster_tag.cmake)");
    plattform::registriereSystemdienste();
    plattform::Dienste& d = plattform::dienste();
    // The pointers stay in r_ as well as in the services, so a step can queue the answer that the
    // program fetches later.
    r_.dialoge = std::make_shared<testhilfe::Dateidialoge>();
    r_.teilen = std::make_shared<testhilfe::Teilen>();
    r_.mail = std::make_shared<testhilfe::Mailprogramm>();
    d.dateidialoge = r_.dialoge;
    d.teilen = r_.teilen;
    d.mailprogramm = r_.mail;
    r_.datenordner = d.ordner->datenordner();
    QVERIFY(!r_.datenordner.isEmpty());
    // The steps count absolute numbers, such as one draft or two filed documents, so they need an
    // empty start. The check also stops the run before it writes into a folder that is already in
    // use.
    QVERIFY(!QDir(r_.datenordner).exists() || QDir(r_.datenordner).isEmpty());
    kontivo::richteAussehenEin(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    starte();
}

// The window goes first, so no page is still showing a store when the cached stores are dropped.
// The restart step keeps to the same order.
void TestErsterTag::cleanupTestCase() {
    r_.fenster.reset();
    erstellen_ui::verwirfZwischenspeicher();
    // scripts/screenshots --erster-tag renders the program with what the day left:
    // the data folder and the preferences file, at the places a program started
    // with XDG_DATA_HOME=<ablage>/daten and XDG_CONFIG_HOME=<ablage>/konfig uses.
    const QString ablage = qEnvironmentVariable("KONTIVO_REISE_ABLAGE");
    if (ablage.isEmpty()) return;
    // QSettings is created only to learn the path of the preferences file.
    const QString einstellungen = QSettings(QSettings::NativeFormat, QSettings::UserScope,
                                            QStringLiteral("Kontivo"), QStringLiteral("Kontivo"))
                                      .fileName();
    // Each entry holds the source, the standard location it is measured from and the subfolder of
    // the target.
    const QList<std::tuple<QString, QStandardPaths::StandardLocation, QString>> kopien = {
        {r_.datenordner, QStandardPaths::GenericDataLocation, QStringLiteral("/daten/")},
        {einstellungen, QStandardPaths::GenericConfigLocation, QStringLiteral("/konfig/")}};
    for (const auto& [quelle, ort, unter] : kopien) {
        // Keeps the path below the standard location. A data folder <location>/X/Y ends up as
        // <ablage>/daten/X/Y, where a program started with the changed variable looks for it.
        const QString relativ =
            QDir(QStandardPaths::writableLocation(ort)).relativeFilePath(quelle);
        // A path starting with ".." means the source lies outside that location, and the copy
        // would land outside the intended subfolder.
        QVERIFY2(!relativ.startsWith(QStringLiteral("..")), qPrintable(quelle));
        const QString ziel = ablage + unter + relativ;
        // Only the parent is created. If the target folder itself existed, cp would put the source
        // inside it, one level too deep.
        QVERIFY(QDir().mkpath(QFileInfo(ziel).absolutePath()));
        const testhilfe::Ausgabe kopie =
            testhilfe::lauf(QStringLiteral("cp"), {QStringLiteral("-a"), quelle, ziel});
        QVERIFY2(kopie.code == 0, qPrintable(kopie.text));
    }
}

// Used for the first start and for the restart. Assigning a new window destroys an old one only
// after the new one is built, so the restart step resets the pointer beforehand.
void TestErsterTag::starte() {
    r_.fenster = std::make_unique<host::Hauptfenster>();
    r_.fenster->resize(1100, 820);
    r_.fenster->show();
    // Many checks ask isVisible(), which needs the window to be on screen. A failure here returns
    // only from this function.
    QVERIFY(QTest::qWaitForWindowExposed(r_.fenster.get()));
}

void TestErsterTag::schritt1Start() {
    QStringList reiter;
    // Collects the texts of all buttons in the bar and asks only whether the five names are among
    // them; more buttons or another order do not matter.
    for (QAbstractButton* k : geruest().leiste()->findChildren<QAbstractButton*>())
        reiter << k->text();
    for (const char* name : {"Prüfen", "Erstellen", "Rechnungen", "Offen", "Kunden"})
        QVERIFY2(reiter.contains(QString::fromUtf8(name)), name);
    QCOMPARE(geruest().index(), 0);
    PruefSeite& s = pruefSeite();
    auto* waehlen = s.findChild<QPushButton*>(QStringLiteral("rechnungAuswaehlen"));
    QVERIFY(waehlen && waehlen->isVisible());
    // A fresh start shows neither a result nor a batch, so what the next step finds there comes
    // from its own clicks.
    QVERIFY(!s.zustand().ergebnis());
    QVERIFY(s.zustand().stapel().isEmpty());
}

void TestErsterTag::schritt2BeispieleUndOrdner() {
    PruefSeite& s = pruefSeite();
    // One example button with its expected outcome. For the PDF the source is what counts, so its
    // traffic light is not compared.
    struct Fall {
        const char* knopf;
        pruefkern::Ampel ampel;
        bool pdf;
    };
    for (const Fall& f : {Fall{"XRechnung", pruefkern::Ampel::gruen, false},
                          Fall{"Mit Fehlern", pruefkern::Ampel::rot, false},
                          Fall{"ZUGFeRD-PDF", pruefkern::Ampel::gruen, true}}) {
        QPushButton* k = knopfMitText(s, QString::fromUtf8(f.knopf));
        QVERIFY2(k, f.knopf);
        k->click();
        // The check may still be running when click() returns, so the result is read only once the
        // page is idle.
        QTRY_VERIFY(!s.zustand().beschaeftigt());
        QVERIFY2(s.zustand().ergebnis().has_value(), f.knopf);
        if (!f.pdf) QCOMPARE(s.zustand().ergebnis()->ampel, f.ampel);
        // Compares two truth values, so it also fails when an XML example is reported as a hybrid
        // PDF.
        QCOMPARE(s.zustand().ergebnis()->quelle == eingang::Quelle::pdfZugferd, f.pdf);
    }

    // A folder's worth of e-invoices: every file of the test data, one row each,
    // in the order the dialog gave them.
    QStringList pfade;
    for (const char* unterordner : {"xrechnung", "pdf"}) {
        const QDir ordner(testhilfe::testdatei(QString::fromLatin1(unterordner)));
        for (const QString& n : ordner.entryList({QStringLiteral("*.xml"), QStringLiteral("*.pdf")},
                                                 QDir::Files, QDir::Name))
            pfade << ordner.filePath(n);
    }
    // Guards the comparison below: with an empty test folder it would run over nothing and pass.
    QVERIFY(pfade.size() > 10);
    r_.dialoge->dateien.push_back(pfade);
    s.findChild<QPushButton*>(QStringLiteral("rechnungAuswaehlen"))->click();
    // A whole batch takes longer than the five seconds QTRY_VERIFY waits by default.
    QTRY_VERIFY_WITH_TIMEOUT(!s.zustand().beschaeftigt(), 60000);
    QCOMPARE(s.zustand().stapel().size(), pfade.size());
    for (int i = 0; i < pfade.size(); ++i)
        QCOMPARE(s.zustand().stapel()[i].name, QFileInfo(pfade[i]).fileName());
    // Checking files writes nothing into the data folder.
    QVERIFY(r_.eingangAufPlatte().ok());
    QVERIFY(r_.eingangAufPlatte().geoeffnet->belege().isEmpty());
}

// Sends one file through the file dialog and returns when the page is idle. Each call queues one
// answer for one click. The outcome is not judged here, since a failed wait leaves only this
// function; callers check the result themselves.
void TestErsterTag::pruefeEinzeln(const QString& pfad) {
    PruefSeite& s = pruefSeite();
    r_.dialoge->dateien.push_back({pfad});
    s.findChild<QPushButton*>(QStringLiteral("rechnungAuswaehlen"))->click();
    QTRY_VERIFY(!s.zustand().beschaeftigt());
    ruhe();
}

void TestErsterTag::schritt2ZweiAblegen() {
    PruefSeite& s = pruefSeite();
    // The order counts: the archive lists documents as they were filed, and entry i is compared
    // with file i below.
    const QStringList dateien = {
        testhilfe::testdatei(QStringLiteral("xrechnung/01.01_comprehensive_test_ubl.xml")),
        testhilfe::testdatei(QStringLiteral("pdf/EN16931_Einfach.pdf"))};
    for (const QString& pfad : dateien) {
        pruefeEinzeln(pfad);
        auto* aufbewahren = s.findChild<QPushButton*>(QStringLiteral("aufbewahren"));
        QVERIFY(aufbewahren && aufbewahren->isVisible() && aufbewahren->isEnabled());
        aufbewahren->click();
        // Filing reports its outcome as a message on the page, so the message marks the moment
        // when the archive can be read.
        QTRY_VERIFY(s.zustand().ablageMeldungText().has_value());
    }
    // Both documents lie in the archive of received invoices, byte for byte.
    const auto ablage = r_.eingangAufPlatte();
    QVERIFY2(ablage.ok(), qPrintable(ablage.fehler));
    QCOMPARE(ablage.geoeffnet->belege().size(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(testhilfe::lies(ablage.geoeffnet->pfadVon(ablage.geoeffnet->belege()[i])),
                 testhilfe::lies(dateien[i]));
    }
    // Filing the same document again is refused and stores nothing.
    pruefeEinzeln(dateien[0]);
    auto* aufbewahren = s.findChild<QPushButton*>(QStringLiteral("aufbewahren"));
    // Two ways of refusing are accepted: the button is not offered for a known document, or it is
    // clicked and answers with a message. The count decides in both cases.
    if (aufbewahren && aufbewahren->isVisible() && aufbewahren->isEnabled()) {
        aufbewahren->click();
        QTRY_VERIFY(s.zustand().ablageMeldungText().has_value());
    }
    QCOMPARE(r_.eingangAufPlatte().geoeffnet->belege().size(), 2);
}

void TestErsterTag::schritt2Postfach() {
    {
        // The block closes the file, which writes out the new line before the server reads it.
        // Appending keeps the accounts already listed.
        QFile users(imapPeer_ + QStringLiteral("/users"));
        QVERIFY(users.open(QIODevice::Append));
        users.write("buero:{PLAIN}Sommer-2026\n");
    }
    const QString heim = imapPeer_ + QStringLiteral("/mail/buero");
    const QString maildir = heim + QStringLiteral("/Maildir");
    // A Maildir consists of these three folders. The mails go into "new", where freshly delivered
    // messages lie.
    for (const char* teil : {"cur", "new", "tmp"}) QVERIFY(QDir().mkpath(maildir + '/' + teil));
    const QList<QByteArray> mails = {
        mailMitAnhang("Rechnung 4711", "RE-4711.xml",
                      testhilfe::lies(testhilfe::testdatei(
                          QStringLiteral("xrechnung/01.02_comprehensive_test_ubl.xml")))),
        mailMitAnhang(
            "Ihre Rechnung", "Rechnung.pdf",
            testhilfe::lies(testhilfe::testdatei(QStringLiteral("pdf/EN16931_Gutschrift.pdf")))),
    };
    for (int i = 0; i < mails.size(); ++i) {
        // Every file name in a Maildir must be unique. The first mail is 1700000000.M0P1.kontivo,
        // the second 1700000001.M1P1.kontivo. Each file is closed at the end of its round, before
        // the owner changes.
        QFile f(maildir + QStringLiteral("/new/%1.M%2P1.kontivo").arg(1700000000 + i).arg(i));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(mails[i]);
    }
    // Comes after the last file is written, because files created later would still belong to the
    // user running the test.
    QVERIFY(gibDovecot(heim));
    QTest::qWait(1100);  // dovecot rereads its user list at most once a second

    PruefSeite& s = pruefSeite();
    postfach_ui::PostfachKarte* karte = s.postfachKarte();
    QVERIFY(karte && karte->verbindenKnopf()->isVisible());
    // The server leaves its port in a file; trimming removes the line end, which would otherwise
    // be typed into the port field.
    const QString port = testhilfe::lies(imapPeer_ + QStringLiteral("/port")).trimmed();
    testhilfe::Dialogfahrer fahrer;
    // Registered before the click that opens the dialog. The lambda holds port by reference, which
    // is fine because both live until the end of this step.
    fahrer.wennDialog([&port](QWidget* d) {
        d->findChild<QLineEdit*>(QStringLiteral("email"))->setText(QStringLiteral("buero"));
        d->findChild<QLineEdit*>(QStringLiteral("passwort"))
            ->setText(QStringLiteral("Sommer-2026"));
        d->findChild<QLineEdit*>(QStringLiteral("server"))->setText(QStringLiteral("127.0.0.1"));
        d->findChild<QLineEdit*>(QStringLiteral("port"))->setText(port);
        testhilfe::druecke(d, QStringLiteral("Speichern"));
    });
    karte->verbindenKnopf()->click();
    QTRY_VERIFY(fahrer.erledigt());
    QVERIFY2(fahrer.fehler().isEmpty(), qPrintable(fahrer.fehler()));
    QTRY_VERIFY(karte->zustand().zugang().has_value());
    // The password went into the keychain, not into the preferences.
    for (const QString& schluessel : plattform::dienste().einstellungen->alleSchluessel()) {
        QVERIFY(!plattform::dienste()
                     .einstellungen->wert(schluessel)
                     .toString()
                     .contains(QStringLiteral("Sommer-2026")));
    }

    QVERIFY(karte->nachsehenKnopf()->isVisible());
    karte->nachsehenKnopf()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!karte->zustand().beschaeftigt(), 60000);
    // A message is tolerated as long as both attachments were found. Otherwise the test fails here
    // with the message's text, which says more than the bare count in the next check.
    QVERIFY2(!karte->zustand().meldung() || karte->zustand().funde().size() == 2,
             qPrintable(karte->zustand().meldung().value_or(QString())));
    QCOMPARE(karte->zustand().funde().size(), 2);
    QStringList namen;
    for (const auto& f : karte->zustand().funde()) namen << f.dateiname;
    // The order in which the mails arrive is not part of the check. Sorting is case-sensitive, so
    // "RE-" comes before "Re".
    namen.sort();
    QCOMPARE(namen, (QStringList{QStringLiteral("RE-4711.xml"), QStringLiteral("Rechnung.pdf")}));
}

void TestErsterTag::schritt2Hochladen() {
    HttpPeer peer;
    // Points the upload at the local server of this step before anything is clicked, so no request
    // goes to the public service.
    uebergabe_ui::setzeLexofficeEndpunkt(peer.adresse(QStringLiteral("/v1/files")));
    // The key is stored through the handover settings into the real keychain.
    QVERIFY(!uebergabe_ui::speichereEinstellungen(QStringLiteral("buchhaltung@example.org"),
                                                  QStringLiteral(" key-erster-tag "))
                 .has_value());
    const QString datei =
        testhilfe::testdatei(QStringLiteral("xrechnung/01.03_comprehensive_test_ubl.xml"));
    pruefeEinzeln(datei);
    auto* leiste = pruefSeite().findChild<uebergabe_ui::UebergabeLeiste*>();
    QVERIFY(leiste && leiste->isVisible());
    leiste->lexwareKnopf()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!leiste->laedtHoch(), 30000);
    // Reset before the comparisons, because a failing QCOMPARE leaves the function at once and
    // would keep the address of a server that is gone.
    uebergabe_ui::setzeLexofficeEndpunkt(QUrl());
    QCOMPARE(peer.anfragen(), 1);
    // Requests are counted from 1. The body may hold more than the file, so it is searched for the
    // file's unchanged bytes.
    QVERIFY(peer.koerper(1).contains(testhilfe::lies(datei)));
}

void TestErsterTag::schritt3Editor() {
    erstellen_ui::ErstellenSeite& e = r_.editor();
    ruhe();
    // The company data of a new user, a new buyer typed in, two lines.
    const QList<QPair<const char*, const char*>> felder = {
        {"vName", "Malerei Özdemir"},
        {"vStrasse", "Hauptstraße 5"},
        {"vPlz", "10115"},
        {"vOrt", "Berlin"},
        {"vUstId", "DE136695976"},
        {"vSteuernummer", "30/123/45678"},
        {"vIban", "DE02 1203 0000 0000 2020 51"},
        {"vEmail", "rechnung@oezdemir.de"},
        {"vTelefon", "+49 30 1234567"},
        {"kName", "Beispiel AG"},
        {"kStrasse", "Marktplatz 1"},
        {"kPlz", "80331"},
        {"kOrt", "München"},
        {"kEmail", "einkauf@beispiel.de"},
    };
    // The values contain umlauts and ß, so they are read as UTF-8. The field's name is the failure
    // message and shows which field could not be filled.
    for (const auto& [name, wert] : felder)
        QVERIFY2(tippe(e, QString::fromLatin1(name), QString::fromUtf8(wert)), name);
    QList<QWidget*> zeilen = e.findChildren<QWidget*>(QStringLiteral("positionsZeile"));
    QCOMPARE(zeilen.size(), 1);
    QVERIFY(tippe(*zeilen[0], QStringLiteral("bezeichnung"), QStringLiteral("Wände streichen")));
    QVERIFY(tippe(*zeilen[0], QStringLiteral("menge"), QStringLiteral("10")));
    QVERIFY(tippe(*zeilen[0], QStringLiteral("preis"), QStringLiteral("100,00")));
    auto* neuePosition = knopfMitText(e, QStringLiteral("Position hinzufügen"));
    QVERIFY(neuePosition);
    neuePosition->click();
    ruhe();
    // Searched again, because the list from before the click does not know the added row.
    zeilen = e.findChildren<QWidget*>(QStringLiteral("positionsZeile"));
    QCOMPARE(zeilen.size(), 2);
    QVERIFY(tippe(*zeilen[1], QStringLiteral("bezeichnung"), QStringLiteral("Material")));
    QVERIFY(tippe(*zeilen[1], QStringLiteral("menge"), QStringLiteral("1")));
    QVERIFY(tippe(*zeilen[1], QStringLiteral("preis"), QStringLiteral("200,00")));
    ruhe();
    // 1 200,00 net, 19 % VAT: 1 428,00 in all.
    QTRY_VERIFY(zeigtText(e, QStringLiteral("1.428,00")));

    // A draft is stored on disk and the form stays.
    e.entwurfKnopf()->click();
    ruhe();
    QCOMPARE(entwuerfeAufPlatte().size(), 1u);

    // The user changes their mind about the buyer and the first line, then loads the
    // draft back: the form is as it was saved.
    QVERIFY(tippe(e, QStringLiteral("kName"), QStringLiteral("Falsche GmbH")));
    // With 3 instead of 10 the form comes to 300.00 + 200.00 = 500.00 net and 595.00 gross, so the
    // old total has to disappear before the draft is loaded.
    QVERIFY(tippe(*zeilen[0], QStringLiteral("menge"), QStringLiteral("3")));
    ruhe();
    QCOMPARE(e.zustand().kName, QStringLiteral("Falsche GmbH"));
    QTRY_VERIFY(!zeigtText(e, QStringLiteral("1.428,00")));
    QPushButton* laden = nullptr;
    for (QPushButton* k :
         e.entwuerfeKarte()->findChildren<QPushButton*>(QStringLiteral("entwurfLaden")))
        if (k->isVisible()) laden = k;
    QVERIFY(laden);
    // Exactly one such button exists, so the one found above belongs to the only draft.
    QCOMPARE(e.entwuerfeKarte()->findChildren<QPushButton*>(QStringLiteral("entwurfLaden")).size(),
             1);
    laden->click();
    ruhe();
    QCOMPARE(e.zustand().kName, QStringLiteral("Beispiel AG"));
    QCOMPARE(e.zustand().kOrt, QStringLiteral("München"));
    // The form remembers which draft it came from; issuing uses that link to remove the draft from
    // the store.
    QVERIFY(e.zustand().entwurfId.has_value());
    // Loading fills the rows anew, so the earlier widget pointers are not used any further.
    zeilen = e.findChildren<QWidget*>(QStringLiteral("positionsZeile"));
    QCOMPARE(zeilen.size(), 2);
    QTRY_VERIFY(zeigtText(e, QStringLiteral("1.428,00")));

    // Issuing keeps the new buyer as a customer and shows the banner.
    {
        // The questions are answered in this order: first the new buyer, then the issuing itself.
        // Both answers must be in place before the click, and the block ends the sequence before
        // later dialogs open.
        ausstellbeispiele::Dialogfolge folge(
            {{QStringLiteral("Kunden dauerhaft speichern?"), QStringLiteral("Speichern")},
             {QStringLiteral("Rechnung ausstellen?"), QStringLiteral("Ausstellen")}});
        e.hauptknopf()->click();
        QTRY_VERIFY2(folge.fertig(), qPrintable(folge.fehler()));
    }
    QTRY_VERIFY(e.erfolgAnsicht() && e.erfolgAnsicht()->isVisible());
    QVERIFY(zeigtText(e, QStringLiteral("RE-")));
    QVERIFY(e.zustand().ergebnis.has_value());
    QCOMPARE(e.zustand().ergebnis->ampel, pruefkern::Ampel::gruen);
    // The draft it was issued from is done with.
    QVERIFY(entwuerfeAufPlatte().empty());
    const auto archiv = r_.ablageAufPlatte();
    QVERIFY2(archiv.ok(), qPrintable(archiv.fehler));
    QCOMPARE(archiv.geoeffnet->rechnungen().size(), 1);
    // A copy, since its file name and number are still needed below for the schema check and for
    // the search in the embedded XML.
    const ablage::AbgelegteRechnung rechnung = archiv.geoeffnet->rechnungen().first();
    const QString xml = r_.datenordner + QStringLiteral("/ausgang/rechnungen/") + rechnung.datei;
    QVERIFY2(QFileInfo::exists(xml), qPrintable(xml));

    // The archived XRechnung passes the UBL schema.
    const testhilfe::Ausgabe xsd = werkzeug(
        QStringLiteral("xmllint"),
        {QStringLiteral("--noout"), QStringLiteral("--schema"),
         testhilfe::testdatei(QStringLiteral("schemas/ubl-2.1/xsd/maindoc/UBL-Invoice-2.1.xsd")),
         xml});
    QVERIFY2(xsd.code == 0, qPrintable(xsd.text));

    // The hybrid PDF, saved where the user says: a sound PDF with the CII inside.
    QTemporaryDir ziel;
    // Given without an ending on purpose: the program has to add ".pdf" itself, and all later
    // lines use the name with it.
    const QString pdf = ziel.filePath(QStringLiteral("Rechnung"));
    r_.dialoge->ziele.push_back(pdf);
    e.erfolgAnsicht()->sichernKnopf()->click();
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(pdf + QStringLiteral(".pdf")), 30000);
    const testhilfe::Ausgabe qpdf =
        werkzeug(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf + QStringLiteral(".pdf")});
    QVERIFY2(qpdf.code == 0, qPrintable(qpdf.text));
    // Extracts the attachments under their own names into the folder, so reading factur-x.xml also
    // proves that the embedded file has this name.
    const testhilfe::Ausgabe detach =
        werkzeug(QStringLiteral("pdfdetach"), {QStringLiteral("-saveall"), QStringLiteral("-o"),
                                               ziel.path(), pdf + QStringLiteral(".pdf")});
    QVERIFY2(detach.code == 0, qPrintable(detach.text));
    const QByteArray cii = testhilfe::lies(ziel.filePath(QStringLiteral("factur-x.xml")));
    QVERIFY(cii.contains("CrossIndustryInvoice"));
    QVERIFY(cii.contains(rechnung.nummer.toUtf8()));

    // Sending set up with the user's own SMTP account (password in the keychain),
    // then mailed: the peer receives the PDF the user saved.
    versand::Sendezugang zugang;
    zugang.server = QStringLiteral("127.0.0.1");
    // The server's ports are read from its JSON file. If the file or the entry is missing, the
    // chain ends in 0 and sending fails.
    zugang.port =
        QJsonDocument::fromJson(testhilfe::lies(smtpPeer() + QStringLiteral("/ports.json")))
            .object()
            .value(QStringLiteral("starttls"))
            .toInt();
    zugang.benutzer = QStringLiteral("bob");
    zugang.absender = QStringLiteral("rechnung@oezdemir.de");
    // The function returns something only when saving failed, so the negation means success.
    QVERIFY(!versand_speicher::speichereSendezugang(zugang, QStringLiteral("geheim-123")));
    const QDir post(smtpPeer() + QStringLiteral("/post"));
    // The server's folder may already hold mails, so the count must grow by one and is not
    // compared with a fixed number.
    const qsizetype vorher = post.entryList({QStringLiteral("*.eml")}).size();
    testhilfe::Dialogfahrer fahrer;
    fahrer.wennDialog([](QWidget* d) { testhilfe::druecke(d, QStringLiteral("senden")); });
    e.erfolgAnsicht()->mailKnopf()->click();
    QTRY_VERIFY_WITH_TIMEOUT(fahrer.erledigt(), 20000);
    // The closed dialog does not mean that the mail has arrived, so the folder is polled
    // separately.
    QTRY_COMPARE_WITH_TIMEOUT(post.entryList({QStringLiteral("*.eml")}).size(), vorher + 1, 30000);
    // QDir::Time sorts the newest first, so the first entry is the mail just received.
    const QByteArray eml = testhilfe::lies(
        post.filePath(post.entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Time).first()));
    // The attachment is broken into lines of 76 characters in the mail, so only its first line can
    // be found as one piece; it stands for the first 57 bytes of the PDF.
    QVERIFY(eml.contains(testhilfe::lies(pdf + QStringLiteral(".pdf")).toBase64().left(76)));
    // The archive gets the sending time only after the mail has gone out, hence the polling on a
    // freshly read archive.
    QTRY_VERIFY(r_.ablageAufPlatte().geoeffnet->rechnungen().first().gesendetAm.has_value());

    // The user checks their own PDF on the validation page: every rule met; the one
    // hint is the missing routing id (BT-10), which the embedded CII leaves out when
    // the buyer gave no reference, as a business-to-business invoice may.
    geruest().waehle(0);
    pruefeEinzeln(pdf + QStringLiteral(".pdf"));
    {
        const auto& ergebnis = pruefSeite().zustand().ergebnis();
        QVERIFY(ergebnis.has_value());
        QCOMPARE(ergebnis->quelle, eingang::Quelle::pdfZugferd);
        QVERIFY(ergebnis->ampel != pruefkern::Ampel::rot);
        QStringList auffaellig;
        for (const auto& b : ergebnis->befunde)
            if (pruefkern::istAuffaellig(b)) auffaellig << b.code;
        // Compares the complete list, so an additional finding fails just as a missing hint does.
        QCOMPARE(auffaellig, QStringList{QStringLiteral("BT-10")});
    }
}

// Plays quitting and starting again within one process: record what is shown, destroy the window,
// drop the cached stores, build a new window and compare. Everything to be compared must be
// recorded before the reset.
void TestErsterTag::schritt9Neustart() {
    const auto vorher = r_.eingangAufPlatte();
    QVERIFY(vorher.ok());
    abgelegtVorDemEnde_ = static_cast<int>(vorher.geoeffnet->belege().size());
    const QStringList bildVorher = listenBild(r_);
    // The lists are not empty after the day's work; a blank page would compare equal.
    for (const char* wo : {"Rechnungen 0/", "Rechnungen 1/", "Rechnungen 2/", "Offen/", "Kunden/",
                           "Kundenwahl: ", "Postfach: buero@127.0.0.1"})
        QVERIFY2(!bildVorher.filter(QString::fromUtf8(wo)).isEmpty(), wo);
    const auto archivVorher = r_.ablageAufPlatte();
    QVERIFY(archivVorher.ok());
    // The highest number is searched across all records, so their order in the archive does not
    // matter. It has to be read before the new invoice is issued at the end.
    int hoechste = 0;
    for (const auto& a : archivVorher.geoeffnet->rechnungen())
        hoechste = std::max(hoechste, laufnummer(a.nummer));

    r_.fenster.reset();
    // A new process would start with no store opened.
    erstellen_ui::verwirfZwischenspeicher();
    starte();
    // References to pages of the old window are invalid by now, so the page is fetched again.
    PruefSeite& s = pruefSeite();
    // Nobody typed the mailbox in again, so the access can only come from what was stored before
    // quitting.
    QVERIFY(s.postfachKarte()->zustand().zugang().has_value());
    QVERIFY(s.postfachKarte()->nachsehenKnopf()->isVisible());
    // Asks the store the program itself uses, which had to be opened anew after the cache was
    // dropped.
    const auto nachher = erstellen_ui::appEingangsablage();
    QVERIFY(nachher.ok());
    QCOMPARE(static_cast<int>(nachher.geoeffnet->belege().size()), abgelegtVorDemEnde_);

    // Every list shows what it showed before quitting.
    const QStringList bildNachher = listenBild(r_);
    // QCOMPARE names only the first difference between two lists, so the lines found on one side
    // only are printed beforehand. Lines that merely changed places are not printed here but still
    // fail the comparison.
    if (bildNachher != bildVorher) {
        for (const QString& z : bildVorher)
            if (!bildNachher.contains(z)) qWarning("vorher, nicht nachher: %s", qPrintable(z));
        for (const QString& z : bildNachher)
            if (!bildVorher.contains(z)) qWarning("nachher, nicht vorher: %s", qPrintable(z));
    }
    QCOMPARE(bildNachher, bildVorher);

    // The number range continues where it stood.
    erstellen_ui::ErstellenSeite& e = r_.editor();
    QVERIFY(erster_tag::waehleArt(e, erstellen_ui::Rechnungsart::standard));
    e.artKarte()->steuerfall()->knopf(0)->click();
    QVERIFY(erster_tag::waehleKunde(e, QStringLiteral("Beispiel AG")));
    QVERIFY(erster_tag::schreibeZeilen(e, {{"Nacharbeiten Fensterrahmen", "2", "45,00"}}));
    // The customer is already stored, so no question about saving them is expected.
    const QString neu = erster_tag::stelleAus(r_, {});
    QVERIFY2(neu.startsWith(QStringLiteral("RE-")), qPrintable(neu));
    // Exactly one more than the highest number before: if that was 7, the new one must be 8. A
    // range that started over or left a gap after the restart would show here.
    QCOMPARE(laufnummer(neu), hoechste + 1);
}

// The class is declared in a source file and uses Q_OBJECT, so the code moc generates for it is
// included below, after the class is complete.
KONTIVO_TEST_MAIN(TestErsterTag)
#include "test_erster_tag.moc"
