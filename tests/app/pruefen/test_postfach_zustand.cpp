#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <QDirIterator>

#include "app/pruefen/postfach_zustand.h"
#include "domain/grundlagen/speicher.h"
#include "plattform/dienste.h"
#include "testhilfe.h"

using postfach::Abrufergebnis;
using postfach::Fundstueck;
using postfach::Postfachzugang;
using postfach_ui::PostfachZustand;

namespace {

const QString kEingerichtet =
    QStringLiteral("Es ist kein Passwort hinterlegt. Bitte die Verbindung noch einmal einrichten.");

QByteArray zugferd() { return testhilfe::lies(testhilfe::testdatei("pdf/EN16931_Einfach.pdf")); }
QByteArray ubl() {
    return testhilfe::lies(testhilfe::testdatei("xrechnung/01.01_comprehensive_test_ubl.xml"));
}

QByteArray base64(const QByteArray& bytes) {
    const QByteArray b = bytes.toBase64();
    QByteArray aus;
    for (qsizetype i = 0; i < b.size(); i += 76) aus += b.mid(i, 76) + '\n';
    return aus;
}

QByteArray nachricht(const QByteArray& betreff, const QByteArray& dateiname,
                     const QByteArray& inhalt) {
    QByteArray m = "From: lieferant@example.org\nTo: eingang@example.org\nSubject: " + betreff +
                   "\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"g\"\n\n--g\n"
                   "Content-Type: text/plain\n\nAnbei.\n";
    if (!dateiname.isEmpty()) {
        m += "--g\nContent-Type: application/octet-stream\nContent-Disposition: attachment; "
             "filename=\"" +
             dateiname + "\"\nContent-Transfer-Encoding: base64\n\n" + base64(inhalt);
    }
    return m + "--g--\n";
}

Fundstueck fund(const QByteArray& bytes, const QString& name) {
    Fundstueck f;
    f.absender = QStringLiteral("a@example.org");
    f.betreff = QStringLiteral("Rechnung");
    f.dateiname = name;
    f.bytes = bytes;
    f.ergebnis = eingang::liesEingang(bytes, name);
    return f;
}

Postfachzugang zugang() {
    Postfachzugang z;
    z.server = QStringLiteral("imap.example.org");
    z.benutzer = QStringLiteral("ich@example.org");
    z.ordner = QStringLiteral("Rechnungen");
    return z;
}

}  // namespace

class TestPostfachZustand : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    // Stored settings
    void zugangHinUndZurueck();
    void kaputterZugangIstKeiner_data();
    void kaputterZugangIstKeiner();
    void leeresPasswortBehaeltDasAlte();
    void schluesselbundFehlerWirdGemeldet();
    void trennenVergisstAlles();
    void zugangAusFeldern_data();
    void zugangAusFeldern();
    // One fetch
    void ohneZugangPassiertNichts();
    void ohnePasswortSofortDerHinweis();
    void fundeWerdenGemerktUndGezeigt();
    void nichtsNeuesNenntDieZahl();
    void fehlerBehaeltAlteZeilen();
    void einrichtungLeertZeilen();
    void fundzeile();
    // Against the test dovecot
    void abrufUeberImap();

private:
    std::shared_ptr<plattform::EinstellungenImSpeicher> einstellungen_;
    std::shared_ptr<plattform::SchluesselbundImSpeicher> schluesselbund_;
};

void TestPostfachZustand::init() {
    einstellungen_ = std::make_shared<plattform::EinstellungenImSpeicher>();
    schluesselbund_ = std::make_shared<plattform::SchluesselbundImSpeicher>();
    plattform::dienste().einstellungen = einstellungen_;
    plattform::dienste().schluesselbund = schluesselbund_;
}

void TestPostfachZustand::zugangHinUndZurueck() {
    QVERIFY(!postfach_ui::gespeicherterZugang());
    QCOMPARE(postfach_ui::speichereZugang(zugang(), QStringLiteral(" geheim ")), std::nullopt);
    QCOMPARE(postfach_ui::gespeicherterZugang(), std::optional<Postfachzugang>(zugang()));
    // The password is kept as typed, blanks included.
    QCOMPARE(postfach_ui::gespeichertesPasswort(),
             std::optional<QString>(QStringLiteral(" geheim ")));
}

void TestPostfachZustand::kaputterZugangIstKeiner_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("leer") << QString();
    QTest::newRow("kein JSON") << QStringLiteral("{kaputt");
    QTest::newRow("kein Objekt") << QStringLiteral("[1]");
    QTest::newRow("falscher Typ") << QStringLiteral("{\"port\":\"993\"}");
}

void TestPostfachZustand::kaputterZugangIstKeiner() {
    QFETCH(QString, text);
    einstellungen_->setzeText(QStringLiteral("postfach_zugang"), text);
    QVERIFY(!postfach_ui::gespeicherterZugang());
}

void TestPostfachZustand::leeresPasswortBehaeltDasAlte() {
    QVERIFY(!postfach_ui::speichereZugang(zugang(), QStringLiteral("alt")));
    Postfachzugang neu = zugang();
    neu.port = 143;
    QVERIFY(!postfach_ui::speichereZugang(neu, QString()));
    QCOMPARE(postfach_ui::gespeichertesPasswort(), std::optional<QString>(QStringLiteral("alt")));
    QCOMPARE(postfach_ui::gespeicherterZugang()->port, 143);
}

void TestPostfachZustand::schluesselbundFehlerWirdGemeldet() {
    schluesselbund_->stoerung = QStringLiteral("Schlüsselbund gesperrt");
    const std::optional<QString> fehler =
        postfach_ui::speichereZugang(zugang(), QStringLiteral("geheim"));
    QVERIFY(fehler);
    QVERIFY(fehler->contains(QStringLiteral("Schlüsselbund gesperrt")));
    QVERIFY(!fehler->contains(QStringLiteral("geheim")));
    // The account itself is stored; reading the password fails quietly.
    QVERIFY(postfach_ui::gespeicherterZugang());
    QVERIFY(!postfach_ui::gespeichertesPasswort());
}

void TestPostfachZustand::trennenVergisstAlles() {
    QVERIFY(!postfach_ui::speichereZugang(zugang(), QStringLiteral("geheim")));
    postfach_ui::merkeGesehen({QStringLiteral("abc")});
    QCOMPARE(postfach_ui::gesehene(), QStringList{QStringLiteral("abc")});
    QCOMPARE(postfach_ui::loescheZugang(), std::nullopt);
    QVERIFY(!postfach_ui::gespeicherterZugang());
    QVERIFY(postfach_ui::gesehene().isEmpty());
    QVERIFY(!postfach_ui::gespeichertesPasswort());
    QVERIFY(einstellungen_->alleSchluessel().isEmpty());
    // Removing again, with nothing left, is no failure.
    QCOMPARE(postfach_ui::loescheZugang(), std::nullopt);
}

void TestPostfachZustand::zugangAusFeldern_data() {
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("ordner");
    QTest::addColumn<int>("sollPort");
    QTest::addColumn<QString>("sollOrdner");
    QTest::addColumn<bool>("vollstaendig");
    QTest::newRow("üblich") << QStringLiteral(" 993 ") << QStringLiteral(" Eingang ") << 993
                            << QStringLiteral("Eingang") << true;
    QTest::newRow("Port keine Zahl")
        << QStringLiteral("abc") << QString() << 993 << QStringLiteral("INBOX") << true;
    QTest::newRow("Port 0") << QStringLiteral("0") << QStringLiteral("  ") << 0
                            << QStringLiteral("INBOX") << false;
}

void TestPostfachZustand::zugangAusFeldern() {
    QFETCH(QString, port);
    QFETCH(QString, ordner);
    QFETCH(int, sollPort);
    QFETCH(QString, sollOrdner);
    QFETCH(bool, vollstaendig);
    const Postfachzugang z = postfach_ui::zugangAusFeldern(
        QStringLiteral(" ich@example.org "), QStringLiteral(" imap.example.org "), port, ordner);
    QCOMPARE(z.benutzer, QStringLiteral("ich@example.org"));
    QCOMPARE(z.server, QStringLiteral("imap.example.org"));
    QCOMPARE(z.port, sollPort);
    QCOMPARE(z.ordner, sollOrdner);
    QVERIFY(z.sicher);
    QCOMPARE(z.vollstaendig(), vollstaendig);
    QVERIFY(!postfach_ui::zugangAusFeldern(QStringLiteral("a@b.de"), QStringLiteral("  "),
                                           QStringLiteral("993"), QString())
                 .vollstaendig());
}

void TestPostfachZustand::ohneZugangPassiertNichts() {
    PostfachZustand z;
    z.ladeZugang();
    QVERIFY(!z.beginneAbruf());
    QVERIFY(!z.beschaeftigt());
    QVERIFY(!z.meldung());
}

void TestPostfachZustand::ohnePasswortSofortDerHinweis() {
    QVERIFY(!postfach_ui::speichereZugang(zugang(), QString()));
    PostfachZustand z;
    z.ladeZugang();
    QCOMPARE(z.kontozeile(), QStringLiteral("ich@example.org · Rechnungen"));
    QVERIFY(!z.beginneAbruf());
    QVERIFY(!z.beschaeftigt());
    QCOMPARE(z.meldung(), std::optional<QString>(kEingerichtet));
    // A stored empty password counts as none.
    schluesselbund_->eintraege[QStringLiteral("postfach_passwort")] = QString();
    QVERIFY(!z.beginneAbruf());
}

void TestPostfachZustand::fundeWerdenGemerktUndGezeigt() {
    QVERIFY(!postfach_ui::speichereZugang(zugang(), QStringLiteral("geheim")));
    postfach_ui::merkeGesehen({QStringLiteral("alt")});
    PostfachZustand z;
    z.ladeZugang();
    const auto auftrag = z.beginneAbruf();
    QVERIFY(auftrag);
    QVERIFY(z.beschaeftigt());
    QCOMPARE(auftrag->passwort, QStringLiteral("geheim"));
    QCOMPARE(auftrag->bekannt, QStringList{QStringLiteral("alt")});
    QVERIFY(!z.beginneAbruf());  // one fetch at a time
    Abrufergebnis e;
    e.funde = {fund(ubl(), QStringLiteral("r.xml")), fund(zugferd(), QStringLiteral("z.pdf"))};
    e.angesehen = 5;
    z.abrufBeendet(*auftrag, e);
    QVERIFY(!z.beschaeftigt());
    QVERIFY(!z.meldung());
    QCOMPARE(z.funde().size(), 2);
    QCOMPARE(postfach_ui::gesehene(),
             (QStringList{QStringLiteral("alt"), e.funde[0].fingerabdruck(),
                          e.funde[1].fingerabdruck()}));
}

void TestPostfachZustand::nichtsNeuesNenntDieZahl() {
    QVERIFY(!postfach_ui::speichereZugang(zugang(), QStringLiteral("geheim")));
    PostfachZustand z;
    z.ladeZugang();
    for (int n : {31, 0}) {
        const auto auftrag = z.beginneAbruf();
        QVERIFY(auftrag);
        Abrufergebnis e;
        e.angesehen = n;
        z.abrufBeendet(*auftrag, e);
        QCOMPARE(
            z.meldung(),
            std::optional<QString>(
                QStringLiteral("Keine neuen Rechnungen gefunden (%1 Mails angesehen).").arg(n)));
    }
}

void TestPostfachZustand::fehlerBehaeltAlteZeilen() {
    QVERIFY(!postfach_ui::speichereZugang(zugang(), QStringLiteral("geheim")));
    PostfachZustand z;
    z.ladeZugang();
    auto auftrag = z.beginneAbruf();
    Abrufergebnis e;
    e.funde = {fund(ubl(), QStringLiteral("r.xml"))};
    z.abrufBeendet(*auftrag, e);
    const QStringList gemerkt = postfach_ui::gesehene();
    auftrag = z.beginneAbruf();
    Abrufergebnis fehler;
    fehler.fehler = QStringLiteral("Der Server war nicht erreichbar.");
    z.abrufBeendet(*auftrag, fehler);
    QVERIFY(!z.beschaeftigt());
    QCOMPARE(z.meldung(), fehler.fehler);
    QCOMPARE(z.funde().size(), 1);
    QCOMPARE(postfach_ui::gesehene(), gemerkt);
}

void TestPostfachZustand::einrichtungLeertZeilen() {
    QVERIFY(!postfach_ui::speichereZugang(zugang(), QStringLiteral("geheim")));
    PostfachZustand z;
    z.ladeZugang();
    auto auftrag = z.beginneAbruf();
    Abrufergebnis e;
    e.funde = {fund(ubl(), QStringLiteral("r.xml"))};
    z.abrufBeendet(*auftrag, e);
    QVERIFY(!postfach_ui::loescheZugang());
    z.nachEinrichtung();
    QVERIFY(z.funde().isEmpty());
    QVERIFY(!z.meldung());
    QVERIFY(!z.zugang());
}

void TestPostfachZustand::fundzeile() {
    Fundstueck f = fund(ubl(), QStringLiteral("r.xml"));
    QCOMPARE(postfach_ui::fundzeile(f), QStringLiteral("a@example.org · Rechnung"));
    f = fund("%PDF-1.4\n%%EOF\n", QStringLiteral("brief.pdf"));
    QCOMPARE(f.ergebnis.quelle, eingang::Quelle::pdfOhne);
    QCOMPARE(postfach_ui::fundzeile(f),
             QStringLiteral("a@example.org · nur ein PDF ohne Rechnungsdaten"));
}

void TestPostfachZustand::abrufUeberImap() {
    const QString peer = qEnvironmentVariable("KONTIVO_IMAP_PEER");
    if (peer.isEmpty()) QSKIP("läuft nur unter tests/werkzeuge/dovecot-peer.sh");
    {
        QFile users(peer + QStringLiteral("/users"));
        QVERIFY(users.open(QIODevice::Append));
        users.write("karte:{PLAIN}geheim\n");
    }
    const QString maildir = peer + QStringLiteral("/mail/karte/Maildir");
    for (const char* teil : {"cur", "new", "tmp"}) QVERIFY(QDir().mkpath(maildir + '/' + teil));
    const QList<QByteArray> nachrichten = {
        nachricht("Rechnung Maerz", "RE-1.xml", ubl()),
        nachricht("Ihre Rechnung", "zugferd.pdf", zugferd()),
        nachricht("Nur Gruesse", QByteArray(), QByteArray()),
    };
    for (int i = 0; i < nachrichten.size(); ++i) {
        QFile f(maildir + QStringLiteral("/new/%1.M%2P1.kontivo").arg(1000000000 + i).arg(i));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(nachrichten[i]);
    }
    const passwd* pw = getpwnam("nobody");
    const group* gr = getgrnam("nogroup");
    QVERIFY(pw && gr);
    const QString heim = peer + QStringLiteral("/mail/karte");
    QVERIFY(::chown(heim.toLocal8Bit().constData(), pw->pw_uid, gr->gr_gid) == 0);
    QDirIterator it(heim, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QVERIFY(::chown(it.next().toLocal8Bit().constData(), pw->pw_uid, gr->gr_gid) == 0);
    }
    // dovecot rereads its user list at most once a second.
    QTest::qWait(1100);

    Postfachzugang z;
    z.server = QStringLiteral("localhost");
    z.port = testhilfe::lies(peer + QStringLiteral("/port")).trimmed().toInt();
    z.benutzer = QStringLiteral("karte");
    QVERIFY(!postfach_ui::speichereZugang(z, QStringLiteral("geheim")));

    PostfachZustand karte;
    karte.ladeZugang();
    auto auftrag = karte.beginneAbruf();
    QVERIFY(auftrag);
    karte.abrufBeendet(*auftrag, postfach_ui::holeUeberImap(*auftrag));
    QVERIFY2(!karte.meldung(), qPrintable(karte.meldung().value_or(QString())));
    QCOMPARE(karte.funde().size(), 2);
    QCOMPARE(karte.funde()[0].dateiname, QStringLiteral("RE-1.xml"));
    QCOMPARE(karte.funde()[0].ergebnis.quelle, eingang::Quelle::xmlUbl);
    QCOMPARE(karte.funde()[1].ergebnis.quelle, eingang::Quelle::pdfZugferd);
    QCOMPARE(postfach_ui::fundzeile(karte.funde()[1]),
             QStringLiteral("lieferant@example.org · Ihre Rechnung"));

    // The same attachments are not offered again, opened or not.
    auftrag = karte.beginneAbruf();
    karte.abrufBeendet(*auftrag, postfach_ui::holeUeberImap(*auftrag));
    QVERIFY(karte.funde().isEmpty());
    QCOMPARE(karte.meldung(), std::optional<QString>(QStringLiteral(
                                  "Keine neuen Rechnungen gefunden (3 Mails angesehen).")));

    // A wrong password gives the driver's text and keeps the state usable.
    schluesselbund_->eintraege[QStringLiteral("postfach_passwort")] = QStringLiteral("falsch");
    auftrag = karte.beginneAbruf();
    karte.abrufBeendet(*auftrag, postfach_ui::holeUeberImap(*auftrag));
    QVERIFY(!karte.beschaeftigt());
    QVERIFY(karte.meldung()->startsWith(
        QStringLiteral("Benutzername oder Passwort wurden nicht akzeptiert.")));
    QVERIFY(!karte.meldung()->contains(QStringLiteral("falsch")));
}

KONTIVO_TEST_MAIN(TestPostfachZustand)
#include "test_postfach_zustand.moc"
