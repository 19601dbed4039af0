/*
 * Checks how invoices get from a mailbox into the program, from the inside out: first account
 * data, fingerprints and message texts, then the attachments of a message given as bytes, then
 * whole fetches through `holeBelege`. The fetches meet three kinds of peer: a real dovecot whose
 * working directory comes from an environment variable, a scripted TLS server running in a thread
 * of this process, and `FeindPeer` for floods and drips of data. A dovecot test writes files into
 * a Maildir, hands them to the mail user, fetches, and may then read the seen flags back from the
 * file names. The helpers at the top build the messages, and finds are mostly compared as
 * "name:source" strings. The dovecot users must be written before the first login, which
 * `initTestCase` takes care of.
 */
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <future>
#include <thread>

#include "domain/grundlagen/speicher.h"
#include "domain/post/netz.h"
#include "domain/post/postfach.h"
#include "testhilfe.h"

using postfach::Abrufergebnis;
using postfach::Fundstueck;
using postfach::Postfachzugang;

namespace {

// The expected texts are spelled out here and compared for exact equality, so a changed wording in
// the program has to be changed here too.
const QString textAnmeldung = QStringLiteral(
    "Benutzername oder Passwort wurden nicht akzeptiert. Bei Gmail, Outlook und GMX brauchst du "
    "ein App-Passwort statt deines normalen Kennworts.");
const QString textErreichbar = QStringLiteral(
    "Der Server war nicht erreichbar. Prüfe Servername, Port (meist 993) und deine "
    "Internetverbindung.");
const QString textOrdner =
    QStringLiteral("Der Ordner wurde nicht gefunden. Bei den meisten Anbietern heißt er INBOX.");
// Kept apart from the text for an unreachable server: it stands for a peer that did answer but
// went over the caps on lines or bytes.
const QString textZuViel = QStringLiteral(
    "Der Abruf wurde abgebrochen: Der Server hat weit mehr geschickt als erwartet und keine "
    "brauchbare Antwort gegeben. Versuche es später noch einmal; bleibt es dabei, liegt es am "
    "Mail-Anbieter.");

// ---- Attachment fixtures -------------------------------------------------------

// A UBL invoice with nothing but its number: it reads as UBL and is checked red.
QByteArray kleineUbl(const QString& nummer) {
    // The number goes in without XML escaping, so it must not contain characters such as < or &.
    // Everything but the number is constant, so equal numbers give equal bytes and thus equal
    // fingerprints; the tests for known and repeated attachments build on that.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\" "
               "xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\">"
               "<cbc:ID>%1</cbc:ID></Invoice>\n")
        .arg(nummer)
        .toUtf8();
}

QByteArray ubl() {
    return testhilfe::lies(testhilfe::testdatei("xrechnung/01.01_comprehensive_test_ubl.xml"));
}
QByteArray cii() {
    return testhilfe::lies(testhilfe::testdatei("xrechnung/01.01_comprehensive_test_uncefact.xml"));
}
QByteArray zugferd() { return testhilfe::lies(testhilfe::testdatei("pdf/EN16931_Einfach.pdf")); }
// A PDF without an embedded invoice. It is reported as `pdfOhne`, and only if the subject or the
// file name hints at an invoice; otherwise it gives no find.
QByteArray schlichtesPdf() {
    return "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n";
}

QByteArray base64(const QByteArray& bytes) {
    const QByteArray b = bytes.toBase64();
    QByteArray aus;
    // Breaks the text into MIME lines of at most 76 characters: 100 characters become lines of 76
    // and 24. Each line ends in a line break, so a boundary line can follow directly. Empty input
    // gives no line at all.
    for (qsizetype i = 0; i < b.size(); i += 76) aus += b.mid(i, 76) + '\n';
    return aus;
}

// Fills a message template: @UBL@, @CII@, @ZUGFERD@, @PDF@, @ROT@ and @ORDER@ become
// the base64 of the fixtures.
QByteArray fuelle(QByteArray vorlage) {
    // The replacements can run one after the other because base64 has no @ in its alphabet, so
    // inserted data is not mistaken for a later placeholder. A placeholder that the template lacks
    // is simply not replaced.
    vorlage.replace("@UBL@", base64(ubl()));
    vorlage.replace("@CII@", base64(cii()));
    vorlage.replace("@ZUGFERD@", base64(zugferd()));
    vorlage.replace("@PDF@", base64(schlichtesPdf()));
    vorlage.replace("@ROT@", base64(kleineUbl(QStringLiteral("ROT-1"))));
    // Well-formed XML that is no invoice, for showing that the ending .xml alone does not make a
    // find.
    vorlage.replace("@ORDER@", base64("<?xml version=\"1.0\"?>\n<Order><ID>7</ID></Order>\n"));
    return vorlage;
}

// One message with one attachment.
QByteArray nachrichtMit(const QString& betreff, const QString& dateiname, const QByteArray& inhalt,
                        const QByteArray& absender = "lieferant@example.org") {
    // The subject and the file name go in as they are: a subject may already be an encoded word,
    // and a file name must not contain a double quote. The part is declared as octet-stream, so a
    // find from it rests on name and content rather than on the declared type. The boundary cannot
    // turn up in the attachment, since base64 has no hyphen.
    return "From: " + absender + "\nTo: eingang@example.org\nSubject: " + betreff.toUtf8() +
           "\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"g\"\n\n--g\n"
           "Content-Type: text/plain\n\nAnbei.\n--g\nContent-Type: application/octet-stream\n"
           "Content-Disposition: attachment; filename=\"" +
           dateiname.toUtf8() + "\"\nContent-Transfer-Encoding: base64\n\n" + base64(inhalt) +
           "--g--\n";
}

// Gives entries such as "r.xml:xmlUbl". The order of the finds is kept, so comparing two lists
// checks the order as well.
QStringList namenUndArten(const QList<Fundstueck>& funde) {
    QStringList aus;
    for (const Fundstueck& f : funde) aus << f.dateiname + ':' + eingang::name(f.ergebnis.quelle);
    return aus;
}

// An invoice attachment, then `teile` tiny text parts; `grenze` is the boundary
// parameter as it stands in the header, `trenner` the boundary lines use.
QByteArray mitTeilen(int teile, const QByteArray& grenze = "boundary=\"g\"",
                     const QByteArray& trenner = "g") {
    QByteArray m =
        "From: a@example.org\nSubject: Rechnung\nMIME-Version: 1.0\n"
        "Content-Type: multipart/mixed; " +
        grenze + "\n\n--" + trenner +
        "\nContent-Type: application/xml\n"
        "Content-Disposition: attachment; filename=\"r.xml\"\n"
        "Content-Transfer-Encoding: base64\n\n" +
        base64(kleineUbl(QStringLiteral("1")));
    // The invoice above is already the first part, so `teile - 1` text parts follow and the
    // message has exactly `teile` parts inside its container. With 4999 that is one invoice and
    // 4998 texts.
    const QByteArray teil = "--" + trenner + "\nContent-Type: text/plain\n\nx\n";
    m += teil.repeated(teile - 1);
    return m + "--" + trenner + "--\n";
}

// An invoice attachment beside a chain of `tiefe` nested multiparts or attached
// messages.
QByteArray mitVerschachtelung(int tiefe, bool nachrichten) {
    // Built from the inside out: the innermost text is wrapped once per round. As `i` counts down,
    // the outermost multipart gets the boundary b1 and the innermost the highest number. Each
    // level needs a boundary of its own, or an inner closing line would end the outer container
    // too. Attached messages need none; for them a header and a blank line go in front.
    QByteArray innen = "Content-Type: text/plain\n\nx\n";
    for (int i = tiefe; i > 0; --i) {
        const QByteArray b = "b" + QByteArray::number(i);
        innen = nachrichten ? "Content-Type: message/rfc822\n\n" + innen
                            : "Content-Type: multipart/mixed; boundary=\"" + b + "\"\n\n--" + b +
                                  '\n' + innen + "--" + b + "--\n";
    }
    // The invoice stands beside the nested chain, not in it. One find therefore means the message
    // was worked through, and none means the whole message was refused, not just its deep branch.
    return "From: a@example.org\nSubject: Rechnung\nMIME-Version: 1.0\n"
           "Content-Type: multipart/mixed; boundary=\"g\"\n\n--g\n"
           "Content-Type: application/xml\n"
           "Content-Disposition: attachment; filename=\"r.xml\"\n"
           "Content-Transfer-Encoding: base64\n\n" +
           base64(kleineUbl(QStringLiteral("1"))) + "--g\n" + innen + "--g--\n";
}

// ---- The dovecot peer ----------------------------------------------------------

QString peerOrdner() { return qEnvironmentVariable("KONTIVO_IMAP_PEER"); }

// Trimming drops a line break at the end of the file. Text that is no number gives port 0.
int peerPort() { return testhilfe::lies(peerOrdner() + QStringLiteral("/port")).trimmed().toInt(); }

// `sicher` is not set and so keeps its default, encryption on; `holeBelege` would refuse to
// connect without it.
Postfachzugang zugangFuer(const QString& benutzer,
                          const QString& ordner = QStringLiteral("INBOX")) {
    Postfachzugang z;
    z.server = QStringLiteral("localhost");
    z.port = peerPort();
    z.benutzer = benutzer;
    z.ordner = ordner;
    return z;
}

// Each odd character tests one thing in the LOGIN command: the quote and the backslash must be
// escaped in a quoted string, ä is not ASCII, and {3} looks like the length of an IMAP literal.
// The constant is shared by the user file and the login, so both sides use the same text.
const QString passwortSonder = QStringLiteral("ge\"h\\eim ä{3}");

// Every user of the tests goes into dovecot's passwd-file before the first login:
// dovecot looks at the file at most once a second, so users added later might not
// be seen in time.
void legeBenutzerAn() {
    QFile users(peerOrdner() + QStringLiteral("/users"));
    // Stops the whole run: without the users every dovecot login would fail, with messages that
    // point somewhere else.
    if (!users.open(QIODevice::Append)) qFatal("users nicht schreibbar");
    // A test that logs in to dovecot needs its user in this list, and a user per test keeps the
    // mailboxes apart. fehl1 and fehl2 belong to the two rows of `fehlschlaege`, which builds
    // these names from a counter.
    for (const char* name :
         {"hundert", "zwoelf", "begrenzt", "leer", "fehl1", "fehl2", "gross", "budget", "teile"}) {
        users.write(QByteArray(name) + ":{PLAIN}geheim\n");
    }
    // The password stands in clear text behind the scheme {PLAIN}. Fields of the file are
    // separated by colons, so a test password must not contain one.
    users.write(QStringLiteral("sonder:{PLAIN}%1\n").arg(passwortSonder).toUtf8());
}

// A fresh mailbox; the messages go into its Maildir in this order (maildir names
// sort by their time stamp).
class Postfach {
public:
    // Creates the INBOX at once, so a mailbox exists even if no message is ever put into it.
    // Nothing is deleted here: files that an earlier test left under the same user name would
    // still be there.
    explicit Postfach(const QString& benutzer) : benutzer_(benutzer) { ordner(QString()); }

    QString heim() const { return peerOrdner() + QStringLiteral("/mail/") + benutzer_; }

    // Maildir++ folder ("" is INBOX); the name on disk is modified UTF-7.
    QString ordner(const QString& name) {
        // A subfolder in Maildir++ is a directory beside cur and new whose name starts with a dot,
        // so "Eingänge" becomes "Maildir/.Eing&AOQ-nge".
        QString pfad = heim() + QStringLiteral("/Maildir");
        if (!name.isEmpty())
            pfad += QStringLiteral("/.") + QString::fromLatin1(postfach::ordnerAlsUtf7(name));
        // A Maildir needs all three directories. `mkpath` also succeeds if they exist, so `lege`
        // can call this for each message.
        for (const char* teil : {"cur", "new", "tmp"}) QDir().mkpath(pfad + '/' + teil);
        return pfad;
    }

    void lege(int nummer, const QByteArray& nachricht, const QString& ordnerName = QString()) {
        // Message 3 becomes "1000000003.M3P1.kontivo". The large base keeps the number of digits
        // equal, so 10 sorts behind 9, and `gesehen` subtracts the same base to get the number
        // back. Files in new count as not yet seen.
        QFile f(ordner(ordnerName) +
                QStringLiteral("/new/%1.M%2P1.kontivo").arg(1000000000 + nummer).arg(nummer));
        if (!f.open(QIODevice::WriteOnly)) qFatal("Maildir nicht schreibbar");
        f.write(nachricht);
    }

    // dovecot reads and renames the files as the mail user.
    void freigeben() const {
        // Call this after the last `lege`, since files written later would still belong to the
        // user running the test. Handing files to another user takes root rights. A failing
        // QVERIFY leaves only this helper: the test is marked as failed, but its caller runs on.
        const passwd* pw = getpwnam("nobody");
        const group* gr = getgrnam("nogroup");
        QVERIFY(pw && gr);
        // The home directory is changed separately because the iterator below yields only what
        // lies inside it.
        QVERIFY(::chown(heim().toLocal8Bit().constData(), pw->pw_uid, gr->gr_gid) == 0);
        // Hidden entries must be included: a subfolder such as ".Eing&AOQ-nge" starts with a dot
        // and would otherwise keep its old owner, along with its messages.
        QDirIterator it(heim(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QVERIFY(::chown(it.next().toLocal8Bit().constData(), pw->pw_uid, gr->gr_gid) == 0);
        }
    }

    // Numbers of the messages whose maildir name carries the seen flag.
    QList<int> gesehen() const {
        QList<int> aus;
        // Only cur of the INBOX is read. A message still lying in new has no flags yet and counts
        // as unseen.
        QDirIterator it(heim() + QStringLiteral("/Maildir/cur"), QDir::Files);
        while (it.hasNext()) {
            // From "1000000003.M3P1.kontivo:2,S" the part behind ":2," is "S", the letter for
            // seen; the field before the first dot less the base gives 3.
            const QString name = it.next().section('/', -1);
            const QString flags = name.section(QStringLiteral(":2,"), 1);
            if (flags.contains('S')) aus << name.section('.', 0, 0).toInt() - 1000000000;
        }
        // The iterator promises no order, so the numbers are sorted to make the result comparable.
        std::sort(aus.begin(), aus.end());
        return aus;
    }

private:
    QString benutzer_;
};

// ---- A scripted IMAPS server for what dovecot will not do -------------------------

// Runs `ablauf` on one accepted TLS connection in its own thread; blocking calls
// only, because the fetch blocks the test's thread too.
class Skriptserver {
public:
    using Ablauf = std::function<void(QSslSocket&)>;

    // `schluesselpaar` names the PKI files the server shows: "server" (signed by the
    // test CA), "fremd" (self-signed, trusted by nobody) or "anderer" (signed by the
    // test CA for another host name).
    explicit Skriptserver(Ablauf ablauf, const QString& schluesselpaar = QStringLiteral("server")) {
        // The port is known only once the thread listens. The constructor waits on the future
        // below, so a finished object already has a listening socket and a client cannot come too
        // early.
        std::promise<int> portVersprechen;
        auto portZukunft = portVersprechen.get_future();
        // Listener and socket are both created inside the thread, because Qt sockets belong to the
        // thread that makes them. The lambda is mutable as it owns the promise and changes it.
        faden_ = std::thread([ablauf, schluesselpaar, p = std::move(portVersprechen)]() mutable {
            Annehmer server;
            if (!server.listen(QHostAddress::LocalHost, 0)) {
                // The value must be set on this path too, or the constructor would wait for a
                // promise that is broken. Port 0 tells that listening failed.
                p.set_value(0);
                return;
            }
            p.set_value(server.serverPort());
            // If no client comes within 20 seconds the thread ends by itself, so the join in the
            // destructor returns.
            if (!server.waitForNewConnection(20000) || server.deskriptor < 0) return;
            QSslSocket s;
            // Takes over the accepted connection as a bare descriptor, on which the TLS handshake
            // can then be started from the server's side.
            s.setSocketDescriptor(server.deskriptor);
            const QString pki = peerOrdner() + QStringLiteral("/pki/") + schluesselpaar;
            s.setLocalCertificate(pki + QStringLiteral(".crt"));
            QFile schluessel(pki + QStringLiteral(".key"));
            schluessel.open(QIODevice::ReadOnly);
            // The key files must hold EC keys, because the algorithm is fixed here and not read
            // from the file.
            s.setPrivateKey(QSslKey(&schluessel, QSsl::Ec));
            s.startServerEncryption();
            // If the handshake fails on this side, the script does not run at all, and variables
            // it would have set keep their initial values.
            if (!s.waitForEncrypted(10000)) return;
            // The script runs in this thread. What it captures by reference may be read by the
            // test only after the server object has been destroyed, which joins the thread.
            ablauf(s);
            s.waitForBytesWritten(5000);
            s.disconnectFromHost();
        });
        port = portZukunft.get();
    }
    // Waits until the script is through or one of its waits has run out. Several tests hold the
    // server in an optional and call `reset` for just this effect before they look at what the
    // script recorded.
    ~Skriptserver() { faden_.join(); }

    int port = 0;

    // Reads one line the client sent, without its CRLF.
    static QByteArray zeile(QSslSocket& s) {
        // A line may arrive in several pieces, so this waits until a whole one is there. An empty
        // result means the client closed the connection or sent nothing for 10 seconds. The last
        // two bytes are cut off unseen, so the line must end in CRLF.
        while (!s.canReadLine()) {
            if (!s.waitForReadyRead(10000)) return {};
        }
        return s.readLine().chopped(2);
    }
    static void sende(QSslSocket& s, const QByteArray& text) {
        s.write(text);
        // No event loop runs in this thread, so a blocking call has to push the bytes out.
        s.waitForBytesWritten(5000);
    }

private:
    // Keeps the descriptor of an incoming connection instead of letting QTcpServer wrap it in a
    // plain QTcpSocket, since the script needs a QSslSocket. The value -1 stands until a client
    // has come.
    class Annehmer : public QTcpServer {
    public:
        qintptr deskriptor = -1;

    protected:
        void incomingConnection(qintptr d) override { deskriptor = d; }
    };
    std::thread faden_;
};

// The account for a hostile peer of tests/werkzeuge/feind_peer.py.
Postfachzugang feindZugang(const testhilfe::FeindPeer& peer) {
    Postfachzugang z;
    z.server = QStringLiteral("localhost");
    z.port = peer.port();
    z.benutzer = QStringLiteral("max");
    return z;
}

// An IMAP literal gives its length in bytes, then CRLF, then exactly that many bytes with no end
// mark: "abc" becomes "{3}", CRLF, "abc". A wrong length would throw the reader out of step with
// everything behind it.
QByteArray literal(const QByteArray& bytes) {
    return '{' + QByteArray::number(bytes.size()) + "}\r\n" + bytes;
}

}  // namespace

// Qt Test runs the slots in the order they are declared and calls each _data slot before its
// partner. New dovecot tests belong before `fehlschlaege`, whose wrong password slows down later
// logins.
class TestPostfach : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    // ---- Account, fingerprints, presets, texts -----------------------------------

    void zugangJson_data();

    void zugangJson();

    void vollstaendig_data();

    void vollstaendig();

    void fingerabdrueckeJson_data();

    void fingerabdrueckeJson();

    void fingerabdrueckeSchreiben();

    void fingerabdruckIstSha256Hex();

    void vorlagen_data();

    void vorlagen();

    void klartexte_data();

    void klartexte();

    void ordnerInModifiziertemUtf7_data();

    void ordnerInModifiziertemUtf7();

    // ---- Attachments of one message -------------------------------------------------

    void anhaenge_data();

    void anhaenge();

    void fundTraegtAbsenderBetreffUndUnveraenderteBytes();

    void ohneAbsenderUndBetreffLeer();

    void vieleAnhaengeGebenBegrenztVieleFunde();

    void riesigeKopfzeilenWerdenGekuerzt();

    void zuVieleTeileOderZuTiefGebenNichts_data();

    void zuVieleTeileOderZuTiefGebenNichts();

    // ---- The fetch against a real dovecot --------------------------------------------

    void hundertNachrichten_neuesteEinunddreissig();

    void zwoelfNachrichten_alleUndBekannteFallenWeg();

    void maxNachrichtenBegrenztDenBereich();

    void leererOrdner();

    void passwortMitSonderzeichenUndOrdnerMitUmlaut();

    void zuGrosseNachrichtWirdUeberlesen();

    void abrufBudgetUeberspringtUndNennt();

    void ueberladeneNachrichtWirdUebersprungen();

    void fehlschlaege_data();

    void fehlschlaege();

    void unverschluesseltWirdNichtVerbunden();

    void niemandLauscht();

    // ---- Replies dovecot would not give -----------------------------------------------

    void fetchPostenInBeliebigerReihenfolgeUndDazwischenGeredet();

    void leererOrdnerSendetKeinFetch();

    void serverSchweigtNachDemVerbinden();

    void tlsAntwortBleibtAus();

    void fremdesZertifikatWirdAbgelehnt_data();

    void fremdesZertifikatWirdAbgelehnt();

    void fehlertextStammtNieAusUnsererBefehlszeile_data();

    void fehlertextStammtNieAusUnsererBefehlszeile();

    // ---- Hostile servers (tests/werkzeuge/feind_peer.py) --------------------------------

    void fetchNimmtNurErbeteneNachrichten();

    void vieleLiteraleEinerAntwortZaehlenZusammen();

    void endlosesGeredeEndet_data();

    void endlosesGeredeEndet();

    void troepfelnderGrussEndetAnDerFrist();

    void langeAbsageWirdGekuerzt();
};

void TestPostfach::initTestCase() {
    // If this check fails, Qt Test runs none of the tests, including those that need no peer.
    QVERIFY2(!peerOrdner().isEmpty(), "läuft nur unter tests/werkzeuge/dovecot-peer.sh");
    legeBenutzerAn();
}

void TestPostfach::zugangJson_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("lesbar");
    QTest::addColumn<QByteArray>("zurueck");  // toJson of what was read
    // Every value that has a default differs from it here, so a field that was dropped on reading
    // or writing would show.
    QTest::newRow("vollständig")
        << QByteArray(
               R"({"server":"imap.x.de","port":143,"benutzer":"a@x.de","ordner":"Belege","sicher":false})")
        << true
        << QByteArray(
               R"({"server":"imap.x.de","port":143,"benutzer":"a@x.de","ordner":"Belege","sicher":false})");
    // Missing keys are no error: each field keeps its default, among them port 993, the folder
    // INBOX and encryption on.
    QTest::newRow("leer nimmt die Vorgaben")
        << QByteArray("{}") << true
        << QByteArray(R"({"server":"","port":993,"benutzer":"","ordner":"INBOX","sicher":true})");
    // Keys are read in any order but written in one fixed order, which lets the tests compare the
    // text exactly.
    QTest::newRow("Schlüsselfolge egal")
        << QByteArray(R"({"sicher":true,"benutzer":"b","server":"s"})") << true
        << QByteArray(R"({"server":"s","port":993,"benutzer":"b","ordner":"INBOX","sicher":true})");
    // Values of the wrong type are refused, not converted, even where a conversion would be
    // obvious, as with "993".
    QTest::newRow("Port als Text") << QByteArray(R"({"port":"993"})") << false << QByteArray();
    QTest::newRow("sicher als Zahl") << QByteArray(R"({"sicher":1})") << false << QByteArray();
    QTest::newRow("Server als Zahl") << QByteArray(R"({"server":5})") << false << QByteArray();
    // 99999999999 does not fit into a 32-bit int, whose largest value is 2147483647. It must be
    // refused and not wrapped into some other port.
    QTest::newRow("Port zu groß") << QByteArray(R"({"port":99999999999})") << false << QByteArray();
    QTest::newRow("kein Objekt") << QByteArray(R"(["s"])") << false << QByteArray();
}

void TestPostfach::zugangJson() {
    QFETCH(QByteArray, json);
    QFETCH(bool, lesbar);
    QFETCH(QByteArray, zurueck);
    // Both outcomes are checked: without an exception the row must say readable, and a
    // `Lesefehler` is right only for a row that says it is not. An exception of another type is
    // not caught here and fails the test.
    try {
        const auto z = Postfachzugang::vonJson(speicher::Json::parse(json.toStdString()));
        QVERIFY(lesbar);
        QCOMPARE(speicher::kompakt(z.toJson()), zurueck);
        // What was written must also read back as an equal account, not just look right as text.
        QCOMPARE(Postfachzugang::vonJson(z.toJson()), z);
    } catch (const speicher::Lesefehler&) {
        QVERIFY(!lesbar);
    }
}

void TestPostfach::vollstaendig_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("benutzer");
    QTest::addColumn<bool>("erwartet");
    QTest::newRow("alles da") << "imap.x.de" << 993 << "a@x.de" << true;
    // Blanks do not count as a server name, so the value has to be trimmed before the check for
    // empty.
    QTest::newRow("Server nur Leerzeichen") << "  " << 993 << "a@x.de" << false;
    QTest::newRow("Benutzer leer") << "imap.x.de" << 993 << "" << false;
    QTest::newRow("Port 0") << "imap.x.de" << 0 << "a@x.de" << false;
    QTest::newRow("Port negativ") << "imap.x.de" << -1 << "a@x.de" << false;
}

void TestPostfach::vollstaendig() {
    QFETCH(QString, server);
    QFETCH(int, port);
    QFETCH(QString, benutzer);
    QFETCH(bool, erwartet);
    Postfachzugang z;
    z.server = server;
    z.port = port;
    z.benutzer = benutzer;
    z.ordner = QString();  // folder and encryption play no part
    z.sicher = false;
    QCOMPARE(z.vollstaendig(), erwartet);
}

void TestPostfach::fingerabdrueckeJson_data() {
    QTest::addColumn<std::optional<QString>>("json");
    QTest::addColumn<QStringList>("erwartet");
    // No stored value and an empty one are different inputs but mean the same: no known
    // fingerprints.
    QTest::newRow("keiner") << std::optional<QString>() << QStringList();
    QTest::newRow("leer") << std::optional<QString>(QString()) << QStringList();
    QTest::newRow("kaputt") << std::optional<QString>("[\"a\"") << QStringList();
    QTest::newRow("kein Array") << std::optional<QString>("{\"a\":1}") << QStringList();
    // One wrong element spoils the whole list; "a" and "b" are not rescued from it. With an empty
    // list, attachments fetched before are no longer recognised and are offered again.
    QTest::newRow("Zahl dazwischen") << std::optional<QString>("[\"a\",5,\"b\"]") << QStringList();
    QTest::newRow("Reihenfolge bleibt")
        << std::optional<QString>("[\"c\",\"a\",\"b\"]") << QStringList{"c", "a", "b"};
    // The first occurrence keeps its place and later repeats are dropped, so a, b, a gives a, b.
    QTest::newRow("doppelt einmal")
        << std::optional<QString>("[\"a\",\"b\",\"a\"]") << QStringList{"a", "b"};
}

void TestPostfach::fingerabdrueckeJson() {
    QFETCH(std::optional<QString>, json);
    QFETCH(QStringList, erwartet);
    QCOMPARE(postfach::fingerabdrueckeAusJson(json), erwartet);
}

void TestPostfach::fingerabdrueckeSchreiben() {
    // The values are deliberately not in sorted order, so a writer that sorted them would be
    // noticed.
    const QStringList liste{"ff01", "00aa"};
    QCOMPARE(postfach::fingerabdrueckeAlsJson(liste), QStringLiteral(R"(["ff01","00aa"])"));
    QCOMPARE(postfach::fingerabdrueckeAusJson(postfach::fingerabdrueckeAlsJson(liste)), liste);
    QCOMPARE(postfach::fingerabdrueckeAlsJson({}), QStringLiteral("[]"));
}

void TestPostfach::fingerabdruckIstSha256Hex() {
    // Only the bytes are set, so the fingerprint cannot depend on file name, sender or subject.
    // The expected value is the well-known SHA-256 test result for "abc" in lower-case hex.
    // Fingerprints are compared as text, so a change of case or algorithm would make lists written
    // earlier useless.
    Fundstueck f;
    f.bytes = "abc";
    QCOMPARE(f.fingerabdruck(),
             QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

void TestPostfach::vorlagen_data() {
    QTest::addColumn<QString>("adresse");
    QTest::addColumn<QString>("server");  // empty: no preset
    QTest::newRow("Gmail") << "max@gmail.com"
                           << "imap.gmail.com";
    QTest::newRow("Googlemail teilt den Server") << "max@googlemail.com"
                                                 << "imap.gmail.com";
    QTest::newRow("GMX .de") << "max@gmx.de"
                             << "imap.gmx.net";
    QTest::newRow("GMX .net") << "max@gmx.net"
                              << "imap.gmx.net";
    QTest::newRow("iCloud") << "max@icloud.com"
                            << "imap.mail.me.com";
    QTest::newRow("me.com") << "max@me.com"
                            << "imap.mail.me.com";
    QTest::newRow("WEB.DE") << "max@web.de"
                            << "imap.web.de";
    QTest::newRow("Posteo") << "max@posteo.de"
                            << "posteo.de";
    QTest::newRow("T-Online") << "max@t-online.de"
                              << "secureimap.t-online.de";
    QTest::newRow("Outlook") << "max@outlook.com"
                             << "outlook.office365.com";
    QTest::newRow("Outlook .de") << "max@outlook.de"
                                 << "outlook.office365.com";
    QTest::newRow("Hotmail") << "max@hotmail.com"
                             << "outlook.office365.com";
    QTest::newRow("Live") << "max@live.com"
                          << "outlook.office365.com";
    QTest::newRow("groß und mit Leerzeichen") << "Max@GMAIL.COM  "
                                              << "imap.gmail.com";
    QTest::newRow("letztes @ zählt") << "a@b@web.de"
                                     << "imap.web.de";
    QTest::newRow("ohne @") << "gmail.com"
                            << "";
    QTest::newRow("unbekannt") << "max@firma.de"
                               << "";
    QTest::newRow("nur ähnlich") << "max@gmail.co"
                                 << "";
}

void TestPostfach::vorlagen() {
    QFETCH(QString, adresse);
    QFETCH(QString, server);
    const auto v = postfach::vorlageFuer(adresse);
    if (server.isEmpty()) {
        QVERIFY(!v);
    } else {
        QVERIFY(v);
        // All presets in the rows use port 993, so only the server name varies.
        QCOMPARE(*v, (postfach::Vorlage{993, server}));
    }
}

// The texts are found by words in the raw error, and several rows contain words of two groups, so
// the order in which the groups are tried is part of what is checked.
void TestPostfach::klartexte_data() {
    QTest::addColumn<QString>("fehler");
    QTest::addColumn<QString>("meldung");
    QTest::newRow("AUTHENTICATIONFAILED")
        << "NO [AUTHENTICATIONFAILED] Authentication failed." << textAnmeldung;
    QTest::newRow("login und fail") << "NO LOGIN failed" << textAnmeldung;
    QTest::newRow("invalid credentials") << "NO [AUTH] Invalid credentials" << textAnmeldung;
    QTest::newRow("Socket") << "socket error: Connection refused" << textErreichbar;
    // "failed" alone does not make it a login problem; it takes "login" or one of the other login
    // phrases as well.
    QTest::newRow("Namensauflösung") << "failed host lookup" << textErreichbar;
    QTest::newRow("timed out") << "timed out" << textErreichbar;
    // This error also contains "timed out". The check for too many lines must come before the one
    // for an unreachable server, or the user would be sent to look at the internet connection.
    QTest::newRow("zu viele Zeilen") << "timed out (too many lines)" << textZuViel;
    QTest::newRow("zu viele Daten")
        << "too much data (a response far over its limit)" << textZuViel;
    QTest::newRow("timeout") << "NO [UNAVAILABLE] Timeout" << textErreichbar;
    QTest::newRow("Mailbox") << "NO Mailbox doesn't exist: Belege" << textOrdner;
    QTest::newRow("SELECT") << "NO select refused" << textOrdner;
    // Names both the login and the mailbox. The login wins, since a folder cannot be opened
    // without one.
    QTest::newRow("Anmeldung vor Ordner") << "NO login to mailbox failed" << textAnmeldung;
    // An error that fits no group is passed on behind a fixed opening, so its wording is not lost.
    QTest::newRow("sonst mit Originaltext")
        << "TLS-Handshake abgebrochen: Zertifikat"
        << "Der Abruf hat nicht geklappt: TLS-Handshake abgebrochen: Zertifikat";
}

void TestPostfach::klartexte() {
    QFETCH(QString, fehler);
    QFETCH(QString, meldung);
    QCOMPARE(postfach::klartext(fehler), meldung);
}

void TestPostfach::ordnerInModifiziertemUtf7_data() {
    QTest::addColumn<QString>("ordner");
    QTest::addColumn<QByteArray>("utf7");
    QTest::newRow("ASCII bleibt") << "INBOX/Rechnungen 2025" << QByteArray("INBOX/Rechnungen 2025");
    // The letter ä is U+00E4, in UTF-16 the bytes 00 E4, which are "AOQ" in base64 without
    // padding. The run is opened by & and closed by a hyphen.
    QTest::newRow("Umlaut") << "Eingänge" << QByteArray("Eing&AOQ-nge");
    // As & opens an encoded run, a real one has to be written as "&-".
    QTest::newRow("kaufmännisches Und") << "A&B" << QByteArray("A&-B");
    // Neighbouring characters outside ASCII share one run: ö and ß are the bytes 00 F6 00 DF,
    // together "APYA3w". Two separate runs would give a different folder name.
    QTest::newRow("Lauf aus mehreren") << "Größe" << QByteArray("Gr&APYA3w-e");
    // RFC 3501's own example: "~peter/mail/台北/日本語".
    QTest::newRow("RFC-Beispiel") << QString::fromUtf8(
                                         "~peter/mail/\u53f0\u5317/\u65e5\u672c\u8a9e")
                                  << QByteArray("~peter/mail/&U,BTFw-/&ZeVnLIqe-");
}

void TestPostfach::ordnerInModifiziertemUtf7() {
    QFETCH(QString, ordner);
    QFETCH(QByteArray, utf7);
    QCOMPARE(postfach::ordnerAlsUtf7(ordner), utf7);
}

void TestPostfach::anhaenge_data() {
    QTest::addColumn<QByteArray>("nachricht");
    QTest::addColumn<QStringList>("erwartet");  // "<dateiname>:<Quelle>" in order

    // The message templates have to start at the left margin: a header line that begins with a
    // blank counts as the continuation of the line before it.
    QTest::newRow("Anhang oben") << fuelle(R"(From: a@example.org
Subject: Rechnung
MIME-Version: 1.0
Content-Type: multipart/mixed; boundary="g"

--g
Content-Type: text/plain

Hallo
--g
Content-Type: application/xml
Content-Disposition: attachment; filename="rechnung.xml"
Content-Transfer-Encoding: base64

@UBL@
--g--
)") << QStringList{"rechnung.xml:xmlUbl"};

    // The search goes down through alternative and mixed containers and into the attached message,
    // and the finds come in the order of the message. The .eml file itself is no find, only the
    // invoice inside it is.
    QTest::newRow("tief verschachtelt und angehängte Nachricht") << fuelle(R"(From: a@example.org
Subject: Weitergeleitet
MIME-Version: 1.0
Content-Type: multipart/mixed; boundary="aussen"

--aussen
Content-Type: multipart/alternative; boundary="alt"

--alt
Content-Type: text/plain

Hallo
--alt
Content-Type: multipart/mixed; boundary="innen"

--innen
Content-Type: application/xml
Content-Disposition: attachment; filename="tief.xml"
Content-Transfer-Encoding: base64

@UBL@
--innen--
--alt--
--aussen
Content-Type: message/rfc822
Content-Disposition: attachment; filename="weitergeleitet.eml"

From: b@example.org
Subject: Original
MIME-Version: 1.0
Content-Type: multipart/mixed; boundary="eml"

--eml
Content-Type: text/plain

Original
--eml
Content-Type: application/xml
Content-Disposition: attachment; filename="aus-der-mail.xml"
Content-Transfer-Encoding: base64

@CII@
--eml--
--aussen--
)") << QStringList{"tief.xml:xmlUbl", "aus-der-mail.xml:xmlCii"};

    // Both contents are invoices that other rows accept, so it is the disposition alone that rules
    // them out: "inline" does not count, and neither does a part that has none, whatever its name
    // says.
    QTest::newRow("inline und ohne Disposition nicht") << fuelle(R"(From: a@example.org
Subject: Ihre Rechnung
MIME-Version: 1.0
Content-Type: multipart/related; boundary="g"

--g
Content-Type: application/pdf; name="rechnung.pdf"
Content-Disposition: inline; filename="rechnung.pdf"
Content-Transfer-Encoding: base64

@ZUGFERD@
--g
Content-Type: application/xml; name="rechnung.xml"
Content-Transfer-Encoding: base64

@UBL@
--g--
)") << QStringList{};

    // The first name is percent-encoded, the second is also split into two numbered sections that
    // must be joined before the ending can be judged: "Rechnung%20M%C3%BC" and "ller%E2%82%AC.pdf"
    // give "Rechnung Müller€.pdf".
    QTest::newRow("RFC 2231") << fuelle(R"(From: a@example.org
Subject: x
MIME-Version: 1.0
Content-Type: multipart/mixed; boundary="g"

--g
Content-Type: application/xml
Content-Disposition: attachment; filename*=UTF-8''Rechnung%20M%C3%BCller.xml
Content-Transfer-Encoding: base64

@UBL@
--g
Content-Type: application/pdf
Content-Disposition: attachment;
 filename*0*=UTF-8''Rechnung%20M%C3%BC;
 filename*1*=ller%E2%82%AC.pdf
Content-Transfer-Encoding: base64

@ZUGFERD@
--g--
)") << QStringList{"Rechnung Müller.xml:xmlUbl", "Rechnung Müller€.pdf:pdfZugferd"};

    // Encoded words within quotes are decoded in more than one character set, and an underscore in
    // them stands for a blank. The second part has no file name in its disposition, so the name
    // from the content type is used.
    QTest::newRow("RFC 2047 und Name im Content-Type") << fuelle(R"(From: a@example.org
Subject: x
MIME-Version: 1.0
Content-Type: multipart/mixed; boundary="g"

--g
Content-Type: application/xml
Content-Disposition: attachment; filename="=?UTF-8?Q?Gr=C3=BC=C3=9Fe.xml?="
Content-Transfer-Encoding: base64

@UBL@
--g
Content-Type: application/pdf; name="=?ISO-8859-1?Q?Gr=FC=DFe_Rechnung.PDF?="
Content-Disposition: attachment
Content-Transfer-Encoding: base64

@ZUGFERD@
--g--
)") << QStringList{"Grüße.xml:xmlUbl", "Grüße Rechnung.PDF:pdfZugferd"};

    // Every part here holds a real invoice, so only the name decides. "rechnung.pdf.zip" fails
    // because the last ending counts, .txt is not wanted, and the nameless part has no ending to
    // go by. The accepted name keeps its capitals in the result.
    QTest::newRow("Endungen in Kleinschrift verglichen") << fuelle(R"(From: a@example.org
Subject: x
MIME-Version: 1.0
Content-Type: multipart/mixed; boundary="g"

--g
Content-Type: application/pdf
Content-Disposition: attachment; filename="RECHNUNG_4711.PDF"
Content-Transfer-Encoding: base64

@ZUGFERD@
--g
Content-Type: application/zip
Content-Disposition: attachment; filename="rechnung.pdf.zip"
Content-Transfer-Encoding: base64

@ZUGFERD@
--g
Content-Type: text/plain
Content-Disposition: attachment; filename="rechnung.txt"
Content-Transfer-Encoding: base64

@UBL@
--g
Content-Type: application/xml
Content-Disposition: attachment
Content-Transfer-Encoding: base64

@UBL@
--g--
)") << QStringList{"RECHNUNG_4711.PDF:pdfZugferd"};

    // A PDF without invoice data is offered only on a hint in the subject or the file name. The
    // next row sends the same bytes and file name under the subject "Fotos" and gets nothing.
    QTest::newRow("schlichtes PDF, Stichwort im Betreff")
        << nachrichtMit("Ihre Rechnung Nr. 5", "scan.pdf", schlichtesPdf())
        << QStringList{"scan.pdf:pdfOhne"};
    QTest::newRow("schlichtes PDF ohne Stichwort")
        << nachrichtMit("Fotos", "scan.pdf", schlichtesPdf()) << QStringList{};
    QTest::newRow("schlichtes PDF, Stichwort im Namen")
        << nachrichtMit("Fotos", "Pre-Order.pdf", schlichtesPdf())
        << QStringList{"Pre-Order.pdf:pdfOhne"};
    QTest::newRow("Stichwort im kodierten Betreff")
        << nachrichtMit("=?UTF-8?Q?Ihre_Gutschrift_f=C3=BCr_M=C3=A4rz?=", "scan.pdf",
                        schlichtesPdf())
        << QStringList{"scan.pdf:pdfOhne"};
    // Subject and file name both speak for an invoice here, but the content is no PDF, and that
    // outweighs them.
    QTest::newRow("Dateiendung PDF, Inhalt kein PDF")
        << nachrichtMit("Rechnung", "rechnung.pdf", "Hallo Welt") << QStringList{};

    // Foreign XML is dropped because it is no invoice at all. An invoice that fails its check
    // stays in the list, so the user gets to see it with its result.
    QTest::newRow("fremdes XML fällt weg, rote Rechnung bleibt") << fuelle(R"(From: a@example.org
Subject: x
MIME-Version: 1.0
Content-Type: multipart/mixed; boundary="g"

--g
Content-Type: application/xml
Content-Disposition: attachment; filename="bestellung.xml"
Content-Transfer-Encoding: base64

@ORDER@
--g
Content-Type: application/xml
Content-Disposition: attachment; filename="rot.xml"
Content-Transfer-Encoding: base64

@ROT@
--g--
)") << QStringList{"rot.xml:xmlUbl"};

    // An attachment without content gives no find, even though its name and the subject would fit.
    QTest::newRow("leerer Anhang") << QByteArray(R"(From: a@example.org
Subject: Rechnung
MIME-Version: 1.0
Content-Type: multipart/mixed; boundary="g"

--g
Content-Type: application/xml
Content-Disposition: attachment; filename="rechnung.xml"
Content-Transfer-Encoding: base64

--g--
)") << QStringList{};

    // In quoted-printable "=3D" is an equals sign, and "=" at the end of a line joins it to the
    // next, so "sc" and "hema" become one word again. The disposition in capitals shows that its
    // case does not matter.
    QTest::newRow("quoted-printable") << QByteArray(R"(From: a@example.org
Subject: x
MIME-Version: 1.0
Content-Type: multipart/mixed; boundary="g"

--g
Content-Type: application/xml; charset=utf-8
Content-Disposition: ATTACHMENT; filename="qp.xml"
Content-Transfer-Encoding: quoted-printable

<?xml version=3D"1.0"?><Invoice xmlns=3D"urn:oasis:names:specification:ubl:sc=
hema:xsd:Invoice-2"><ID>=C3=84-1</ID></Invoice>
--g--
)") << QStringList{"qp.xml:xmlUbl"};

    // Without any multipart the message itself is the attachment, so the search must look at the
    // outermost part and not only at children.
    QTest::newRow("die ganze Nachricht ist der Anhang") << fuelle(R"(From: a@example.org
Subject: x
MIME-Version: 1.0
Content-Type: application/xml
Content-Disposition: attachment; filename="einzeln.xml"
Content-Transfer-Encoding: base64

@UBL@)") << QStringList{"einzeln.xml:xmlUbl"};

    QTest::newRow("keine Nachricht") << QByteArray() << QStringList{};
    // The text has 8 bytes; the explicit length of 9 takes in the closing null byte as well, so
    // the input also contains a NUL.
    QTest::newRow("Kauderwelsch") << QByteArray("\x01\x02\xff\n\n\xfe--", 9) << QStringList{};
}

void TestPostfach::anhaenge() {
    QFETCH(QByteArray, nachricht);
    QFETCH(QStringList, erwartet);
    // This comparison has to come first, because `replace` in the next one changes the local
    // message in place.
    QCOMPARE(namenUndArten(postfach::belegeAusNachricht(nachricht)), erwartet);
    // CR LF line ends, as the server sends them, give the same.
    QCOMPARE(namenUndArten(postfach::belegeAusNachricht(nachricht.replace("\n", "\r\n"))),
             erwartet);
}

void TestPostfach::fundTraegtAbsenderBetreffUndUnveraenderteBytes() {
    const QByteArray rot = kleineUbl(QStringLiteral("ROT-1"));
    // The display name contains a comma in quotes and a second address follows. The sender must
    // come out as the bare first address with its capitals kept, not as text cut at the first
    // comma.
    const QList<Fundstueck> funde = postfach::belegeAusNachricht(nachrichtMit(
        QStringLiteral("=?UTF-8?Q?Ihre_Rechnung_f=C3=BCr_M=C3=A4rz?="), "Beleg.xml", rot,
        "\"Buchhaltung, Lieferant\" <Rechnung@Lieferant.example>, zweite@example.org"));
    // Guards the access to the first element, here and in the tests below: QCOMPARE leaves the
    // test function when it fails.
    QCOMPARE(funde.size(), 1);
    const Fundstueck& f = funde.first();
    QCOMPARE(f.absender, QStringLiteral("Rechnung@Lieferant.example"));
    QCOMPARE(f.betreff, QStringLiteral("Ihre Rechnung für März"));
    QCOMPARE(f.dateiname, QStringLiteral("Beleg.xml"));
    // The decoded bytes must match the original exactly, since the fingerprint is taken over them.
    QCOMPARE(f.bytes, rot);
    QCOMPARE(f.ergebnis.bytes, rot);
    QCOMPARE(f.ergebnis.name, QStringLiteral("Beleg.xml"));
    QCOMPARE(f.ergebnis.quelle, eingang::Quelle::xmlUbl);
    QCOMPARE(f.ergebnis.ampel, pruefkern::Ampel::rot);  // red invoices are offered too
}

void TestPostfach::ohneAbsenderUndBetreffLeer() {
    // There is no transfer encoding either, so the body is taken as it stands. A missing sender or
    // subject leaves the field empty and does not cost the find.
    const QList<Fundstueck> funde = postfach::belegeAusNachricht(
        "MIME-Version: 1.0\nContent-Type: application/xml\n"
        "Content-Disposition: attachment; filename=\"a.xml\"\n\n" +
        kleineUbl(QStringLiteral("1")));
    QCOMPARE(funde.size(), 1);
    QCOMPARE(funde.first().absender, QString());
    QCOMPARE(funde.first().betreff, QString());
}

// A mail with thousands of invoice attachments gives a bounded number of finds.
void TestPostfach::vieleAnhaengeGebenBegrenztVieleFunde() {
    QByteArray nachricht =
        "From: a@example.org\nSubject: Rechnungen\nMIME-Version: 1.0\n"
        "Content-Type: multipart/mixed; boundary=\"g\"\n\n";
    const QByteArray teil =
        "--g\nContent-Type: application/xml\n"
        "Content-Disposition: attachment; filename=\"r.xml\"\n"
        "Content-Transfer-Encoding: base64\n\n" +
        base64(kleineUbl(QStringLiteral("1")));
    // 3000 parts stay below the cap of 5000, so the message is not refused as a whole and the
    // limit of 50 finds is what takes effect. The attachments are identical, which also shows that
    // repeats within one message are not merged.
    for (int i = 0; i < 3000; ++i) nachricht += teil;
    nachricht += "--g--\n";
    const QList<Fundstueck> funde = postfach::belegeAusNachricht(nachricht);
    QCOMPARE(funde.size(), 50);
}

// Header lines of megabytes do not become texts of megabytes; a file name that
// long is no file name.
void TestPostfach::riesigeKopfzeilenWerdenGekuerzt() {
    // The first 1000 characters that remain are "Rechnung " with its 9 characters and 991 times x.
    const QString betreff = QStringLiteral("Rechnung ") + QString(2000000, u'x');
    QList<Fundstueck> funde =
        postfach::belegeAusNachricht(nachrichtMit(betreff, "r.xml", kleineUbl("1")));
    QCOMPARE(funde.size(), 1);
    QCOMPARE(funde[0].betreff, betreff.left(1000));
    // With its ending the name has 304 characters. Unlike the subject it is not shortened; the
    // attachment is left out instead.
    funde = postfach::belegeAusNachricht(
        nachrichtMit("Rechnung", QString(300, u'n') + QStringLiteral(".xml"), kleineUbl("1")));
    QVERIFY(funde.isEmpty());
}

// Before GMime builds a message, its parts and its nesting are counted: one beyond
// either cap gives no finds at all, however the boundary is written. The mail
// itself counts as one container, so 99 nested ones are the most.
void TestPostfach::zuVieleTeileOderZuTiefGebenNichts_data() {
    QTest::addColumn<QByteArray>("nachricht");
    QTest::addColumn<int>("funde");
    // The outer container counts as well: 4999 parts and the container make 5000, which is just
    // allowed. The next row has one more and loses even its invoice.
    QTest::newRow("5000 Teile") << mitTeilen(4999) << 1;
    QTest::newRow("5001 Teile") << mitTeilen(5000) << 0;
    QTest::newRow("5001 Teile, Grenze ohne Anführungszeichen")
        << mitTeilen(5000, "boundary=g") << 0;
    // The two pieces of the boundary join to "gh", which is why the lines between the parts use
    // "gh". A count that looked only for a plain boundary parameter would find no parts here.
    QTest::newRow("5001 Teile, Grenze nach RFC 2231 geteilt")
        << mitTeilen(5000, "boundary*0=\"g\"; boundary*1=\"h\"", "gh") << 0;
    // Blanks and tabs behind a boundary are allowed and must not hide it from the count. Only the
    // lines that open a part are changed; the closing "--g--" stays as it is.
    QTest::newRow("5001 Teile, Grenzzeilen mit Leerzeichen am Ende")
        << mitTeilen(5000).replace("--g\n", "--g \t\n") << 0;
    // 99 nested containers and the message itself make 100 levels, the most that is allowed; the
    // next row goes one further.
    QTest::newRow("99 Multiparts tief") << mitVerschachtelung(99, false) << 1;
    QTest::newRow("100 Multiparts tief") << mitVerschachtelung(100, false) << 0;
    QTest::newRow("99 angehängte Nachrichten tief") << mitVerschachtelung(99, true) << 1;
    QTest::newRow("100 angehängte Nachrichten tief") << mitVerschachtelung(100, true) << 0;
}

void TestPostfach::zuVieleTeileOderZuTiefGebenNichts() {
    QFETCH(QByteArray, nachricht);
    QFETCH(int, funde);
    QCOMPARE(postfach::belegeAusNachricht(nachricht).size(), funde);
}

void TestPostfach::hundertNachrichten_neuesteEinunddreissig() {
    Postfach p(QStringLiteral("hundert"));
    for (int i = 1; i <= 100; ++i) {
        p.lege(i,
               nachrichtMit(QStringLiteral("Nachricht %1").arg(i), QStringLiteral("r%1.xml").arg(i),
                            kleineUbl(QStringLiteral("R-%1").arg(i))));
    }
    p.freigeben();
    const Abrufergebnis e =
        postfach::holeBelege(zugangFuer(QStringLiteral("hundert")), QStringLiteral("geheim"));
    QCOMPARE(e.fehler, std::nullopt);
    // With the default of 30 the range runs from 100 - 30 = 70 up to and including 100, which
    // makes 31 messages.
    QCOMPARE(e.angesehen, 31);
    QStringList betreffe, erwartet;
    for (const Fundstueck& f : e.funde) betreffe << f.betreff;
    // The finds come in ascending order, the oldest of the range first.
    for (int i = 70; i <= 100; ++i) erwartet << QStringLiteral("Nachricht %1").arg(i);
    QCOMPARE(betreffe, erwartet);
    QList<int> gesehen;
    // Fetching marks messages as read on the server. Messages 1 to 69 lie outside the range and
    // must stay unread.
    for (int i = 70; i <= 100; ++i) gesehen << i;
    QCOMPARE(p.gesehen(), gesehen);
}

void TestPostfach::zwoelfNachrichten_alleUndBekannteFallenWeg() {
    Postfach p(QStringLiteral("zwoelf"));
    const QByteArray bekannteBytes = kleineUbl(QStringLiteral("BEKANNT"));
    const QByteArray doppelteBytes = kleineUbl(QStringLiteral("DOPPELT"));
    for (int i = 1; i <= 12; ++i) {
        QByteArray inhalt = kleineUbl(QStringLiteral("R-%1").arg(i));
        QString name = QStringLiteral("r%1.xml").arg(i);
        if (i == 5) inhalt = bekannteBytes;
        if (i == 7) {  // the known attachment again, under another name
            inhalt = bekannteBytes;
            name = QStringLiteral("anders.xml");
        }
        // Only the list passed in as known filters finds. New bytes that turn up twice within one
        // fetch are offered twice, so r8.xml and r9.xml are both expected below.
        if (i == 8 || i == 9) inhalt = doppelteBytes;  // new, in two messages
        p.lege(i, nachrichtMit(QStringLiteral("N%1").arg(i), name, inhalt));
    }
    p.freigeben();
    // A find with nothing but its bytes is enough to get the fingerprint that an earlier fetch
    // would have left behind.
    Fundstueck bekannt;
    bekannt.bytes = bekannteBytes;
    const Abrufergebnis e =
        postfach::holeBelege(zugangFuer(QStringLiteral("zwoelf")), QStringLiteral("geheim"), 30,
                             {bekannt.fingerabdruck()});
    QCOMPARE(e.fehler, std::nullopt);
    // This counts messages looked at, not finds: all 12 are counted although messages 5 and 7 give
    // nothing new.
    QCOMPARE(e.angesehen, 12);
    QStringList namen;
    for (const Fundstueck& f : e.funde) namen << f.dateiname;
    // r5.xml and anders.xml are missing. The second shows that a known attachment is recognised
    // under another file name.
    QCOMPARE(namen, (QStringList{"r1.xml", "r2.xml", "r3.xml", "r4.xml", "r6.xml", "r8.xml",
                                 "r9.xml", "r10.xml", "r11.xml", "r12.xml"}));
    // Messages whose attachment was already known are marked as read too.
    QCOMPARE(p.gesehen().size(), 12);
}

void TestPostfach::maxNachrichtenBegrenztDenBereich() {
    Postfach p(QStringLiteral("begrenzt"));
    for (int i = 1; i <= 5; ++i) {
        p.lege(i, nachrichtMit(QStringLiteral("N%1").arg(i), QStringLiteral("r%1.xml").arg(i),
                               kleineUbl(QString::number(i))));
    }
    p.freigeben();
    const Abrufergebnis e =
        postfach::holeBelege(zugangFuer(QStringLiteral("begrenzt")), QStringLiteral("geheim"), 2);
    // With 5 messages and a limit of 2 the range starts at 5 - 2 = 3 and ends at 5, so three are
    // fetched.
    QCOMPARE(e.angesehen, 3);
    QCOMPARE(p.gesehen(), (QList<int>{3, 4, 5}));
}

void TestPostfach::leererOrdner() {
    Postfach p(QStringLiteral("leer"));
    // Needed without any message as well, because dovecot works in the Maildir as the mail user.
    p.freigeben();
    const Abrufergebnis e =
        postfach::holeBelege(zugangFuer(QStringLiteral("leer")), QStringLiteral("geheim"));
    QCOMPARE(e.fehler, std::nullopt);
    QCOMPARE(e.angesehen, 0);
    QVERIFY(e.funde.isEmpty());
}

void TestPostfach::passwortMitSonderzeichenUndOrdnerMitUmlaut() {
    const QString passwort = passwortSonder;
    Postfach p(QStringLiteral("sonder"));
    // The folder exists on disk only under its encoded name. The fetch gets the readable one, so
    // dovecot finds the message only if SELECT sends the same encoding.
    p.lege(1, nachrichtMit("Rechnung", "eingang.xml", kleineUbl("1")), QStringLiteral("Eingänge"));
    p.freigeben();
    const Abrufergebnis e = postfach::holeBelege(
        zugangFuer(QStringLiteral("sonder"), QStringLiteral("Eingänge")), passwort);
    QCOMPARE(e.fehler, std::nullopt);
    QCOMPARE(e.angesehen, 1);
    QCOMPARE(e.funde.value(0).dateiname, QStringLiteral("eingang.xml"));
}

void TestPostfach::zuGrosseNachrichtWirdUeberlesen() {
    Postfach p(QStringLiteral("gross"));
    p.lege(1, nachrichtMit("Rechnung", "klein1.xml", kleineUbl("1")));
    // 20000 characters grow to about 27000 bytes in base64, far over the limit of 8000 set below,
    // while its two neighbours stay well under it.
    p.lege(2, nachrichtMit("Rechnung", "gross.xml", kleineUbl(QString(20000, 'x'))));
    p.lege(3, nachrichtMit("Rechnung", "klein3.xml", kleineUbl("3")));
    p.freigeben();
    postfach::Abrufgrenzen grenzen;
    grenzen.maxNachrichtBytes = 8000;
    const Abrufergebnis e = postfach::holeBelege(zugangFuer(QStringLiteral("gross")),
                                                 QStringLiteral("geheim"), 30, {}, grenzen);
    QCOMPARE(e.fehler, std::nullopt);
    QCOMPARE(e.angesehen, 3);
    // The message behind the large one still arrives. Its bytes must be read off the connection
    // even though they are not kept, or the reader would lose its place in the answer.
    QCOMPARE(namenUndArten(e.funde), (QStringList{"klein1.xml:xmlUbl", "klein3.xml:xmlUbl"}));
    QCOMPARE(e.uebersprungen.size(), 1);
    QCOMPARE(e.uebersprungen[0].nummer, 2);
    QVERIFY(e.uebersprungen[0].bytes > 8000);
    // Sender and subject are known although the message was not kept, so the user can be told
    // which mail to look at.
    QCOMPARE(e.uebersprungen[0].absender, QStringLiteral("lieferant@example.org"));
    QCOMPARE(e.uebersprungen[0].betreff, QStringLiteral("Rechnung"));
}

// What the fetch keeps in all is bounded: a message larger than what is left of
// the budget is read past and named; a later one that fits is still taken.
void TestPostfach::abrufBudgetUeberspringtUndNennt() {
    Postfach p(QStringLiteral("budget"));
    p.lege(1, nachrichtMit("Erste", "eins.xml", kleineUbl(QString(6000, 'a'))));
    p.lege(2, nachrichtMit("Zweite", "zwei.xml", kleineUbl(QString(6000, 'b')),
                           "zweiter@example.org"));
    p.lege(3, nachrichtMit("Dritte", "drei.xml", kleineUbl("3")));
    p.freigeben();
    postfach::Abrufgrenzen grenzen;
    // The first message takes a good 8000 of these 12000 bytes. The second is about as large and
    // no longer fits into the rest, while the small third one does. The second has a sender of its
    // own, which shows that the details reported are those of the message left out.
    grenzen.maxAbrufBytes = 12000;
    const Abrufergebnis e = postfach::holeBelege(zugangFuer(QStringLiteral("budget")),
                                                 QStringLiteral("geheim"), 30, {}, grenzen);
    QCOMPARE(e.fehler, std::nullopt);
    QCOMPARE(e.angesehen, 3);
    QCOMPARE(namenUndArten(e.funde), (QStringList{"eins.xml:xmlUbl", "drei.xml:xmlUbl"}));
    QCOMPARE(e.uebersprungen.size(), 1);
    QCOMPARE(e.uebersprungen[0].nummer, 2);
    QCOMPARE(e.uebersprungen[0].absender, QStringLiteral("zweiter@example.org"));
    QCOMPARE(e.uebersprungen[0].betreff, QStringLiteral("Zweite"));
}

// A message beyond the caps of parts is read past and named, and the fetch goes on.
void TestPostfach::ueberladeneNachrichtWirdUebersprungen() {
    Postfach p(QStringLiteral("teile"));
    // 5000 parts and the container are one over the cap. `belegeAusNachricht` would just return an
    // empty list here; the fetch has to name the message as well.
    p.lege(1, mitTeilen(5000));
    p.lege(2, nachrichtMit("Rechnung", "zwei.xml", kleineUbl("2")));
    p.freigeben();
    const Abrufergebnis e =
        postfach::holeBelege(zugangFuer(QStringLiteral("teile")), QStringLiteral("geheim"));
    QCOMPARE(e.fehler, std::nullopt);
    QCOMPARE(e.angesehen, 2);
    QCOMPARE(namenUndArten(e.funde), QStringList{"zwei.xml:xmlUbl"});
    QCOMPARE(e.uebersprungen.size(), 1);
    QCOMPARE(e.uebersprungen[0].nummer, 1);
    QCOMPARE(e.uebersprungen[0].absender, QStringLiteral("a@example.org"));
    QCOMPARE(e.uebersprungen[0].betreff, QStringLiteral("Rechnung"));
}

// Last of the dovecot tests: after a failed login dovecot delays every further
// login from the same address by a few seconds.
void TestPostfach::fehlschlaege_data() {
    QTest::addColumn<QString>("passwort");
    QTest::addColumn<QString>("ordner");
    QTest::addColumn<QString>("meldung");
    // Logs in correctly and fails only at the folder, so it causes no delay. The row with the
    // wrong password has to stay last.
    QTest::newRow("Ordner fehlt") << "geheim"
                                  << "Gibt es nicht" << textOrdner;
    QTest::newRow("falsches Passwort") << "Falsch-Passwort-42"
                                       << "INBOX" << textAnmeldung;
}

void TestPostfach::fehlschlaege() {
    QFETCH(QString, passwort);
    QFETCH(QString, ordner);
    QFETCH(QString, meldung);
    // Gives each row a user of its own, fehl1 and fehl2. A further row would need a further name
    // in `legeBenutzerAn`.
    static int n = 0;
    const QString benutzer = QStringLiteral("fehl%1").arg(++n);
    Postfach p(benutzer);
    p.lege(1, nachrichtMit("Rechnung", "r.xml", kleineUbl("1")));
    p.freigeben();
    const Abrufergebnis e = postfach::holeBelege(zugangFuer(benutzer, ordner), passwort);
    QCOMPARE(e.fehler, std::optional<QString>(meldung));
    QCOMPARE(e.angesehen, 0);
    QVERIFY(e.funde.isEmpty());
    QVERIFY(!e.fehler->contains(passwort));
    // Both rows fail before any message is fetched, so nothing may be marked as read.
    QVERIFY(p.gesehen().isEmpty());
}

void TestPostfach::unverschluesseltWirdNichtVerbunden() {
    QTcpServer lauscher;
    // Port 0 lets the system choose a free port, so tests do not get in each other's way.
    QVERIFY(lauscher.listen(QHostAddress::LocalHost, 0));
    Postfachzugang z;
    z.server = QStringLiteral("127.0.0.1");
    z.port = lauscher.serverPort();
    z.benutzer = QStringLiteral("a");
    z.sicher = false;
    const Abrufergebnis e = postfach::holeBelege(z, QStringLiteral("geheim"));
    QCOMPARE(e.fehler, std::optional<QString>(QStringLiteral(
                           "Ohne Verschlüsselung wird keine Verbindung aufgebaut.")));
    QCOMPARE(e.angesehen, 0);
    // The listener has been open all along, so an attempt to connect would be waiting in its queue
    // by now. None there means the refusal came before any network traffic.
    QVERIFY(!lauscher.waitForNewConnection(0));
}

void TestPostfach::niemandLauscht() {
    QTcpServer belegt;
    QVERIFY(belegt.listen(QHostAddress::LocalHost, 0));
    Postfachzugang z;
    z.server = QStringLiteral("127.0.0.1");
    // Listening for a moment yields a port that was free just now. It is read before closing,
    // since a closed server no longer reports one; after that, connecting is refused.
    z.port = belegt.serverPort();
    z.benutzer = QStringLiteral("a");
    belegt.close();
    QCOMPARE(postfach::holeBelege(z, QStringLiteral("x")).fehler,
             std::optional<QString>(textErreichbar));
}

void TestPostfach::fetchPostenInBeliebigerReihenfolgeUndDazwischenGeredet() {
    const QByteArray m1 = nachrichtMit("Erste", "eins.xml", kleineUbl("1"));
    const QByteArray m2 = nachrichtMit("Zweite", "zwei.xml", kleineUbl("2"));
    const QByteArray m3 = nachrichtMit("Dritte", "drei.xml", kleineUbl("3"));
    QByteArrayList gehoert;
    std::optional<Skriptserver> server;
    // The replies carry fixed tags, k1 to k4, so the script works only if the client counts its
    // commands from k1 upwards.
    server.emplace([&](QSslSocket& s) {
        Skriptserver::sende(s, "* OK [CAPABILITY IMAP4rev1] bereit\r\n");
        gehoert << Skriptserver::zeile(s);  // LOGIN
        Skriptserver::sende(s, "* CAPABILITY IMAP4rev1\r\nk1 OK angemeldet\r\n");
        gehoert << Skriptserver::zeile(s);  // SELECT
        // The 3 from EXISTS sets the range of the FETCH expected below. The other untagged lines
        // must be passed over.
        Skriptserver::sende(s,
                            "* FLAGS (\\Seen \\Answered)\r\n* 3 EXISTS\r\n* 0 RECENT\r\n"
                            "* OK [UIDVALIDITY 7] ok\r\nk2 OK [READ-WRITE] gewählt\r\n");
        gehoert << Skriptserver::zeile(s);  // FETCH
        // The answer is legal but awkward: the body stands between other items, a FETCH with flags
        // alone comes ahead of the real one for message 2, and 4 EXISTS arrives midway without
        // widening the range. The {5} ends a line of plain text and is no literal; taking it for
        // one would swallow the start of the next line. The bracket and the escaped quote inside
        // the ENVELOPE string must not end the list, and the header literal of 11 bytes must not
        // be taken for the message.
        Skriptserver::sende(
            s, "* 1 FETCH (UID 11 FLAGS (\\Seen) BODY[] " + literal(m1) +
                   " RFC822.SIZE 99)\r\n"
                   "* 4 EXISTS\r\n* 2 FETCH (FLAGS (\\Seen \\Recent))\r\n"
                   "* 2 FETCH (BODY[] " +
                   literal(m2) +
                   " INTERNALDATE \"17-Jul-1996 02:44:25 -0700\")\r\n"
                   "* OK [ALERT] zwischendurch {5}\r\n"
                   "* 3 FETCH (ENVELOPE (\"Mon, 7 Feb 1994\" \"Klammer ) und \\\" drin\" NIL "
                   "((NIL NIL \"a\" \"b.de\")) NIL) BODY[HEADER.FIELDS (SUBJECT)] {11}\r\n"
                   "Subject: \r\n BODY[]<0> " +
                   literal(m3) +
                   ")\r\n"
                   "k3 OK erledigt\r\n");
        gehoert << Skriptserver::zeile(s);  // LOGOUT
        Skriptserver::sende(s, "* BYE tschüss\r\nk4 OK abgemeldet\r\n");
    });
    Postfachzugang z;
    z.server = QStringLiteral("localhost");
    z.port = server->port;
    z.benutzer = QStringLiteral("max@firma.example");
    z.ordner = QStringLiteral("Belege & Co");
    const Abrufergebnis e = postfach::holeBelege(z, QStringLiteral("a\"b\\c"));
    server.reset();  // the script has run to its end
    QCOMPARE(e.fehler, std::nullopt);
    QCOMPARE(e.angesehen, 3);
    QCOMPARE(namenUndArten(e.funde),
             (QStringList{"eins.xml:xmlUbl", "zwei.xml:xmlUbl", "drei.xml:xmlUbl"}));
    // The password a"b\c has its quote and backslash escaped, and the & in the folder name becomes
    // "&-". The FETCH asks for 1:3 only.
    QCOMPARE(gehoert,
             (QByteArrayList{"k1 LOGIN \"max@firma.example\" \"a\\\"b\\\\c\"",
                             "k2 SELECT \"Belege &- Co\"", "k3 FETCH 1:3 (BODY[])", "k4 LOGOUT"}));
}

void TestPostfach::leererOrdnerSendetKeinFetch() {
    QByteArrayList gehoert;
    std::optional<Skriptserver> server;
    server.emplace([&](QSslSocket& s) {
        // PREAUTH says the session is already logged in. The client must then leave out LOGIN, so
        // SELECT is the first command and carries k1.
        Skriptserver::sende(s, "* PREAUTH schon angemeldet\r\n");
        gehoert << Skriptserver::zeile(s);
        Skriptserver::sende(s, "* 0 EXISTS\r\nk1 OK gewählt\r\n");
        gehoert << Skriptserver::zeile(s);
        Skriptserver::sende(s, "k2 OK abgemeldet\r\n");
    });
    Postfachzugang z;
    z.server = QStringLiteral("localhost");
    z.port = server->port;
    z.benutzer = QStringLiteral("max");
    // INBOX is the one mailbox name that ignores case in IMAP, so the client writes it in
    // capitals.
    z.ordner = QStringLiteral("inbox");
    const Abrufergebnis e = postfach::holeBelege(z, QStringLiteral("x"));
    server.reset();
    QCOMPARE(e.fehler, std::nullopt);
    QCOMPARE(e.angesehen, 0);
    // With 0 messages there is no range to ask for, so LOGOUT follows directly on SELECT.
    QCOMPARE(gehoert, (QByteArrayList{"k1 SELECT \"INBOX\"", "k2 LOGOUT"}));
}

void TestPostfach::serverSchweigtNachDemVerbinden() {
    // TLS comes up, but no greeting follows. Waiting for the disconnect lets the thread end as
    // soon as the client gives up, so the join does not take the full 20 seconds.
    Skriptserver server([](QSslSocket& s) { s.waitForDisconnected(20000); });
    Postfachzugang z;
    z.server = QStringLiteral("127.0.0.1");
    z.port = server.port;
    z.benutzer = QStringLiteral("a");
    postfach::Abrufgrenzen grenzen;
    // A short limit on the wait for an answer, so that the test does not sit through the default.
    grenzen.antwortMs = 300;
    const Abrufergebnis e = postfach::holeBelege(z, QStringLiteral("x"), 30, {}, grenzen);
    QCOMPARE(e.fehler, std::optional<QString>(textErreichbar));
}

void TestPostfach::tlsAntwortBleibtAus() {
    QTcpServer stumm;  // takes the TCP connection, never answers the TLS hello
    QVERIFY(stumm.listen(QHostAddress::LocalHost, 0));
    Postfachzugang z;
    z.server = QStringLiteral("127.0.0.1");
    z.port = stumm.serverPort();
    z.benutzer = QStringLiteral("a");
    postfach::Abrufgrenzen grenzen;
    // The system accepts the TCP connection by itself, so it is the TLS handshake that hangs here,
    // and this limit has to cover it too.
    grenzen.verbindenMs = 300;
    QCOMPARE(postfach::holeBelege(z, QStringLiteral("x"), 30, {}, grenzen).fehler,
             std::optional<QString>(textErreichbar));
}

void TestPostfach::fremdesZertifikatWirdAbgelehnt_data() {
    QTest::addColumn<QString>("schluesselpaar");
    QTest::newRow("selbst signiert") << QStringLiteral("fremd");
    // A trusted signature is not enough: the name in the certificate must also match the server
    // the account names.
    QTest::newRow("vertraute CA, anderer Servername") << QStringLiteral("anderer");
}

void TestPostfach::fremdesZertifikatWirdAbgelehnt() {
    QFETCH(QString, schluesselpaar);
    bool angemeldet = false;
    std::optional<Skriptserver> server;
    server.emplace(
        [&](QSslSocket& s) {
            Skriptserver::sende(s, "* OK bereit\r\n");
            // Becomes true only if the client sends a line. It stays false if the client hangs up,
            // and also if the handshake fails here and the script does not run.
            angemeldet = !Skriptserver::zeile(s).isEmpty();
        },
        schluesselpaar);
    Postfachzugang z;
    z.server = QStringLiteral("localhost");
    z.port = server->port;
    z.benutzer = QStringLiteral("a");
    const Abrufergebnis e = postfach::holeBelege(z, QStringLiteral("geheim"));
    server.reset();
    QVERIFY(e.fehler);
    // Only the start is compared, because the rest of the text depends on the TLS failure in
    // question.
    QVERIFY2(e.fehler->startsWith(QStringLiteral("Der Abruf hat nicht geklappt: TLS")),
             qPrintable(*e.fehler));
    // The password must not go out to a server whose certificate was refused, so not even a first
    // command may arrive.
    QVERIFY(!angemeldet);
}

// A server that echoes the whole LOGIN line back in its refusal: the password
// stays off screen, also in the quoted form the command carried it in.
void TestPostfach::fehlertextStammtNieAusUnsererBefehlszeile_data() {
    QTest::addColumn<QString>("passwort");
    QTest::addColumn<QString>("zitiert");  // as the LOGIN line carries it
    QTest::newRow("schlicht") << QStringLiteral("Sehr-Geheim-77")
                              << QStringLiteral("Sehr-Geheim-77");
    QTest::newRow("mit Anführungszeichen und Backslash")
        << QStringLiteral("Ge\"heim\\77") << QStringLiteral("Ge\\\"heim\\\\77");
}

void TestPostfach::fehlertextStammtNieAusUnsererBefehlszeile() {
    QFETCH(QString, passwort);
    QFETCH(QString, zitiert);
    QByteArray gehoert;
    std::optional<Skriptserver> server;
    server.emplace([&](QSslSocket& s) {
        Skriptserver::sende(s, "* OK bereit\r\n");
        gehoert = Skriptserver::zeile(s);
        // The refusal repeats the command as received, with the password in its escaped form.
        Skriptserver::sende(s, "k1 BAD Unverstanden: " + gehoert + "\r\n");
        // The client says goodbye even after a failed login; the script reads that line so it can
        // answer it.
        Skriptserver::zeile(s);  // LOGOUT
        Skriptserver::sende(s, "k2 OK\r\n");
    });
    Postfachzugang z;
    z.server = QStringLiteral("localhost");
    z.port = server->port;
    z.benutzer = QStringLiteral("max");
    const Abrufergebnis e = postfach::holeBelege(z, passwort);
    server.reset();
    // Makes sure the server really had the password and sent it back. Without this the checks
    // below could pass without showing anything.
    QVERIFY(gehoert.contains(zitiert.toUtf8()));
    QVERIFY(e.fehler);
    // The password is replaced by an ellipsis while the rest of the refusal, including the user
    // name, stays readable.
    QCOMPARE(
        *e.fehler,
        QStringLiteral("Der Abruf hat nicht geklappt: BAD Unverstanden: k1 LOGIN \"max\" \"…\""));
    QVERIFY(!e.fehler->contains(passwort));
    QVERIFY(!e.fehler->contains(zitiert));
}

// After "1 EXISTS" the server streams messages never asked for: they are read
// past without being kept, and a repeat of message 1 does not replace it.
void TestPostfach::fetchNimmtNurErbeteneNachrichten() {
    testhilfe::FeindPeer peer(QStringLiteral("imap-flut"),
                              {QStringLiteral("8"), QStringLiteral("16")});
    QVERIFY(peer.port() > 0);
    Abrufergebnis e;
    // The fetch runs inside the measurement, so the growth covers what it holds on to while the
    // flood goes by.
    const qint64 anstieg =
        testhilfe::speicherAnstiegMiB([&] { e = postfach::holeBelege(feindZugang(peer), "x"); });
    QCOMPARE(e.fehler, std::nullopt);
    QCOMPARE(e.angesehen, 1);
    // The content of the first answer to message 1 must survive the repeat that comes later.
    QCOMPARE(namenUndArten(e.funde), QStringList{"ANGEFORDERT.xml:xmlUbl"});
    QCOMPARE(e.uebersprungen, QList<postfach::UebersprungeneNachricht>{});
    // The third line heard, after LOGIN and SELECT. `value` gives an empty array if the peer heard
    // less, so the comparison fails instead of reading past the end.
    QCOMPARE(peer.gehoert().value(2), QByteArray("k3 FETCH 1:1 (BODY[])"));
    // 128 MiB went by; under the sanitizer freed memory stays resident a while.
    if (!testhilfe::mitSanitizer()) QVERIFY2(anstieg < 64, qPrintable(QString::number(anstieg)));
}

// One FETCH response of many literals, each under the limit of a message: once
// together they are far over it, the fetch reads no further, drops the line and
// says the server sent far too much, and nothing of the response is kept.
void TestPostfach::vieleLiteraleEinerAntwortZaehlenZusammen() {
    constexpr int literale = 40;
    testhilfe::FeindPeer peer(QStringLiteral("imap-literale"),
                              {QString::number(literale), QStringLiteral("1024")});
    QVERIFY(peer.port() > 0);
    postfach::Abrufgrenzen grenzen;
    // As large as one literal, so none of them exceeds the limit on its own and only the sum can
    // end the fetch.
    grenzen.maxNachrichtBytes = 1024 * 1024;
    Abrufergebnis e;
    const qint64 anstieg = testhilfe::speicherAnstiegMiB(
        [&] { e = postfach::holeBelege(feindZugang(peer), "x", 30, {}, grenzen); });
    QCOMPARE(e.fehler, std::optional<QString>(textZuViel));
    QCOMPARE(e.angesehen, 0);
    QCOMPARE(e.funde.size(), 0);
    QCOMPARE(e.uebersprungen.size(), 0);
    // The line went while the peer was still sending: its last literal never got
    // out whole. The client read three literals of 1 MiB; the socket buffers of both
    // ends hold at most about ten more.
    qsizetype gesendet = 0;
    // The peer reports each literal it got out completely. About three read and ten buffered make
    // 13 at most, and the bound of 40 - 10 = 30 leaves room above that. At least one is required,
    // so a peer that reported nothing does not pass.
    for (const QByteArray& zeile : peer.ausgabe()) {
        if (zeile.startsWith("gesendet ")) ++gesendet;
    }
    QVERIFY2(gesendet > 0 && gesendet < literale - 10, qPrintable(QString::number(gesendet)));
    // Under the sanitizer freed memory stays resident a while.
    if (!testhilfe::mitSanitizer()) QVERIFY2(anstieg < 12, qPrintable(QString::number(anstieg)));
}

// Endless untagged lines, continuations or FETCH responses end at the cap of lines
// per command, and the message says the server talked too much, not that it was
// out of reach.
void TestPostfach::endlosesGeredeEndet_data() {
    QTest::addColumn<QString>("szenario");
    QTest::newRow("* OK ohne Ende") << QStringLiteral("imap-geschwaetz");
    QTest::newRow("+ ohne Ende") << QStringLiteral("imap-fortsetzung");
    QTest::newRow("FETCH ohne Ende") << QStringLiteral("imap-fetch-flut");
}

void TestPostfach::endlosesGeredeEndet() {
    QFETCH(QString, szenario);
    testhilfe::FeindPeer peer(szenario);
    QVERIFY(peer.port() > 0);
    postfach::Abrufgrenzen grenzen;
    // Lowers the cap so that the flood is cut off quickly. It has to hold for all three kinds of
    // line, or one of the rows would not end in this message.
    grenzen.maxZeilenJeBefehl = 2000;
    const Abrufergebnis e = postfach::holeBelege(feindZugang(peer), "x", 30, {}, grenzen);
    QCOMPARE(e.fehler, std::optional<QString>(textZuViel));
    QCOMPARE(e.angesehen, 0);
}

// A greeting that comes one byte at a time ends at the step's deadline.
void TestPostfach::troepfelnderGrussEndetAnDerFrist() {
    testhilfe::FeindPeer peer(QStringLiteral("imap-tropfen"));
    QVERIFY(peer.port() > 0);
    postfach::Abrufgrenzen grenzen;
    grenzen.antwortMs = 1000;
    // A limit on silence would not be enough here, since each byte is a sign of life; this one
    // bounds the step as a whole. The 15 seconds allowed below are generous so that a slow machine
    // does not fail the test.
    grenzen.schrittMs = 1000;
    QElapsedTimer uhr;
    uhr.start();
    const Abrufergebnis e = postfach::holeBelege(feindZugang(peer), "x", 30, {}, grenzen);
    // The peer would drip for minutes; only the deadline ends it this early.
    QVERIFY2(uhr.elapsed() < 15000, qPrintable(QString::number(uhr.elapsed())));
    QCOMPARE(e.fehler, std::optional<QString>(textErreichbar));
}

// A refusal of a million characters becomes a message of a few hundred.
void TestPostfach::langeAbsageWirdGekuerzt() {
    testhilfe::FeindPeer peer(QStringLiteral("imap-langes-nein"));
    QVERIFY(peer.port() > 0);
    const Abrufergebnis e = postfach::holeBelege(feindZugang(peer), "x");
    const QString anfang = QStringLiteral("Der Abruf hat nicht geklappt: NO abgelehnt abgelehnt");
    QVERIFY(e.fehler);
    QVERIFY2(e.fehler->startsWith(anfang), qPrintable(e.fehler->left(400)));
    // The fixed opening "Der Abruf hat nicht geklappt: " has 30 characters. The server's text
    // behind it is cut to `kMeldungZeichen`, and the ellipsis checked below is counted in that
    // length.
    QCOMPARE(e.fehler->size(), qsizetype(30) + netz::kMeldungZeichen);
    QVERIFY(e.fehler->endsWith(QChar(u'…')));
}

// The .moc file must be included here because the class with Q_OBJECT is declared in this source
// file and not in a header.
KONTIVO_TEST_MAIN(TestPostfach)
#include "test_postfach.moc"
