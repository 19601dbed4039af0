/*
 * Checks sending an invoice by mail, from the stored account record and default texts through the
 * built MIME message to the SMTP dialogue. Pure functions run against value tables, while built or
 * received mails are taken apart again with GMime, so the comparison sees what a recipient would
 * read. The dialogue tests need an SMTP peer that is already running and leaves a port list, a
 * command log and a mailbox in a shared folder. Log and mailbox grow through the run, so a test
 * notes their size before it sends and looks at what was added. Silent and misbehaving servers are
 * started inside the tests.
 */
#include <gmime/gmime.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>

#include "domain/grundlagen/speicher.h"
#include "domain/post/versand.h"
#include "plattform/uhr.h"
#include "testhilfe.h"

using versand::Sendezugang;
using versand::Verbindungsart;
using versand::Versandergebnis;

// addColumn and QFETCH carry table values through QVariant, so the enum must be known to the meta
// type system. The macro specialises a Qt template and therefore has to stand outside the
// anonymous namespace below.
Q_DECLARE_METATYPE(Verbindungsart)

namespace {

// Has to match the account data of the SMTP peer, because the tests that expect a successful login
// send exactly this value.
const QString kPasswort = QStringLiteral("geheim-123");

// The expected texts are written out here instead of being taken from versand, so a change of
// wording there shows up as a failing test. This one stands for every refused login, in the
// klartext table as well as in the real dialogue.
const QString kTextA = QStringLiteral(
    "Benutzername oder Passwort wurden nicht akzeptiert. Bei Gmail brauchst du ein App-Passwort, "
    "bei WEB.DE und GMX muss der Zugriff über fremde Programme erst freigeschaltet werden. "
    "Outlook und Microsoft 365 nehmen gar kein Passwort mehr an.");
const QString kNichtErreichbar = QStringLiteral(
    "Der Server war nicht erreichbar. Prüfe Servername, Port (meist 587, manchmal 465) und "
    "deine Internetverbindung.");
const QString kVerweigert = QStringLiteral(
    "Der Server hat die Annahme verweigert. Das passiert meist, wenn die Absenderadresse nicht "
    "zum angemeldeten Konto gehört.");
const QString kZuGross = QStringLiteral("Die Nachricht war dem Server zu groß.");
const QString kKeinEmpfaenger = QStringLiteral("Es fehlt eine Empfängeradresse.");

// ---- The SMTP peer started by mit-smtp-peer.sh ----------------------------------

QString peerOrdner() {
    // Without the folder no dialogue test can work, so qFatal ends the whole run at once instead
    // of letting each test fail with a misleading message.
    const QByteArray ordner = qgetenv("KONTIVO_SMTP_PEER");
    if (ordner.isEmpty()) qFatal("KONTIVO_SMTP_PEER fehlt: Test über mit-smtp-peer.sh starten");
    return QString::fromLocal8Bit(ordner);
}

int peerPort(const QString& listener) {
    // The file is read again on each call. An unknown listener name aborts, because value() would
    // otherwise give 0 and the test would fail later with a connection error that hides the typing
    // mistake.
    const QJsonObject ports =
        QJsonDocument::fromJson(testhilfe::lies(peerOrdner() + QStringLiteral("/ports.json")))
            .object();
    if (!ports.contains(listener)) qFatal("Listener fehlt: %s", qPrintable(listener));
    return ports.value(listener).toInt();
}

QStringList protokoll() {
    // Returns every line logged so far. SkipEmptyParts drops the empty piece behind the final
    // newline, so the size of the list is the number of log lines and can serve as a start index
    // for befehleSeit.
    QFile f(peerOrdner() + QStringLiteral("/protokoll.log"));
    // A log that cannot be opened counts as empty, which gives a test a start index of 0.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The commands of the exchanges since `vorher` lines, as "<tls|klar> <VERB> [mech]",
// EHLO with its greeting domain.
QStringList befehleSeit(qsizetype vorher) {
    QStringList befehle;
    // The index must come from protokoll().size() taken before the exchange. If nothing was logged
    // since, mid() yields an empty list and the result is empty too.
    for (const QString& zeile : protokoll().mid(vorher)) {
        // Drops the first two fields of a log line and keeps the rest: "x y tls AUTH PLAIN"
        // becomes "tls AUTH PLAIN". The expected lists in the tests depend on this form.
        befehle << zeile.section(QLatin1Char(' '), 2);
    }
    return befehle;
}

QStringList postEingang() {
    // Sorted by file name. sendetUndKommtAn takes the last entry as the newest mail, so the peer's
    // file names have to sort in order of arrival.
    return QDir(peerOrdner() + QStringLiteral("/post"))
        .entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name);
}

Sendezugang zugang(const QString& listener, Verbindungsart art,
                   const QString& benutzer = QStringLiteral("bob")) {
    // Builds a complete account for one listener of the peer, and tests then overwrite the field
    // they are about. The port is looked up even where a test replaces it afterwards, so
    // ports.json must exist for the tests with silent or misbehaving servers as well.
    Sendezugang z;
    z.server = QStringLiteral("127.0.0.1");
    z.port = peerPort(listener);
    z.benutzer = benutzer;
    z.absender = QStringLiteral("bob@beispiel.de");
    z.absenderName = QStringLiteral("Bäckerei Müller");
    z.art = art;
    return z;
}

// Short limits: every peer here answers at once, and the silent ones need not keep
// the test waiting.
constexpr netz::Zeitlimits kKurz{5000, 3000};

// Each line covers one way a body can be damaged. A line holding a single dot ends the data phase
// in SMTP, so without dot stuffing the mail would stop after the greeting, and ".." would lose a
// dot. Blanks at a line end and the over-long line test the transfer encoding, umlauts and the
// euro sign the charset. The text ends in a dot without a newline, so an added or lost line end
// shows as well.
const QString kText = QStringLiteral(
    "Guten Tag,\n.\n..x\nGrüße aus Köln: 1.234,56 €\nZeile mit Leerzeichen am Ende   \n"
    "Eine sehr lange Zeile, die weit über die übliche Breite hinausgeht und deshalb vom "
    "Kodierer umbrochen werden muss, ohne dass sich ihr Inhalt ändert. Ende.\n.");

// ---- Reading a received mail back with GMime -------------------------------------

struct Empfangen {
    // Holds copies of the decoded values, so tests can compare them after parse has released the
    // GMime objects. Anything the mail lacks keeps its default, which then fails the comparison
    // instead of crashing. dateiname and typName are kept apart because a mail states the file
    // name in two places.
    QString vonName, vonAdresse, an, betreff, text, dateiname, groesse, typName, anhangTyp;
    QByteArray anhang;
    // Stays 0 when the mail cannot be parsed or is not a multipart.
    int teile = 0;
};

// GMime returns a null pointer for a value that is not there. It becomes an empty string, which is
// how the test without a display name recognises that none was sent.
QString alsText(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

// Reads back the first sender, the first recipient, the subject, part 0 as text and part 1 as
// attachment. Strings and parts fetched from the message belong to it and are copied into the
// result before it is released. What the function creates itself, namely parser, streams and
// returned char buffers, it must free itself.
Empfangen parse(const QByteArray& roh) {
    Empfangen e;
    GMimeStream* strom =
        g_mime_stream_mem_new_with_buffer(roh.constData(), static_cast<size_t>(roh.size()));
    GMimeParser* parser = g_mime_parser_new_with_stream(strom);
    GMimeMessage* m = g_mime_parser_construct_message(parser, nullptr);
    // A mail that cannot be parsed leaves every field at its default, so the caller's comparisons
    // report it.
    if (m) {
        // Index 0 of an empty address list gives null, hence the check before name and address are
        // read.
        InternetAddress* von = internet_address_list_get_address(g_mime_message_get_from(m), 0);
        if (von) {
            e.vonName = alsText(internet_address_get_name(von));
            e.vonAdresse =
                alsText(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(von)));
        }
        InternetAddress* an = internet_address_list_get_address(g_mime_message_get_to(m), 0);
        if (an) e.an = alsText(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(an)));
        e.betreff = alsText(g_mime_message_get_subject(m));
        GMimeObject* koerper = g_mime_message_get_mime_part(m);
        // The invoice mail is expected as text plus attachment. A mail with a single body leaves
        // text and attachment empty, and teile at 0.
        if (GMIME_IS_MULTIPART(koerper)) {
            GMimeMultipart* mp = GMIME_MULTIPART(koerper);
            e.teile = g_mime_multipart_get_count(mp);
            if (e.teile >= 1 && GMIME_IS_TEXT_PART(g_mime_multipart_get_part(mp, 0))) {
                char* t =
                    g_mime_text_part_get_text(GMIME_TEXT_PART(g_mime_multipart_get_part(mp, 0)));
                // Mail lines end in CRLF while kText uses plain LF, so the line ends are brought
                // to one form before the comparison.
                e.text = alsText(t).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                g_free(t);
            }
            // Part 1 is only touched when it exists, because the index would otherwise be out of
            // range.
            if (e.teile >= 2) {
                GMimeObject* a = g_mime_multipart_get_part(mp, 1);
                GMimeContentType* typ = g_mime_object_get_content_type(a);
                // The MIME type is a new string the caller frees.
                char* mimeTyp = g_mime_content_type_get_mime_type(typ);
                e.anhangTyp = alsText(mimeTyp);
                g_free(mimeTyp);
                e.typName = alsText(g_mime_object_get_content_type_parameter(a, "name"));
                e.groesse = alsText(g_mime_object_get_content_disposition_parameter(a, "size"));
                e.dateiname = alsText(g_mime_part_get_filename(GMIME_PART(a)));
                GMimeStream* inhalt = g_mime_stream_mem_new();
                // Writing the content wrapper to a stream undoes the transfer encoding, so anhang
                // holds the original bytes and can be compared with pdf_ directly.
                g_mime_data_wrapper_write_to_stream(g_mime_part_get_content(GMIME_PART(a)), inhalt);
                GByteArray* b = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(inhalt));
                // The byte array belongs to the stream. The constructor with pointer and length
                // makes a deep copy, zero bytes included, and this must happen before the stream
                // is released on the next line.
                e.anhang = QByteArray(reinterpret_cast<const char*>(b->data), b->len);
                g_object_unref(inhalt);
            }
        }
        // Subject, addresses and parts above are borrowed from the message, so nothing may read
        // them after this point.
        g_object_unref(m);
    }
    g_object_unref(parser);
    g_object_unref(strom);
    return e;
}

// Cuts at the first blank line and keeps the line end of the last header: for "A: 1\r\n\r\nB" the
// index is 4 and left(6) gives "A: 1\r\n". Checks for a header with its CRLF therefore also work
// for the last one.
QByteArray kopfzeilen(const QByteArray& roh) { return roh.left(roh.indexOf("\r\n\r\n") + 2); }

// A listener that takes connections into its backlog and never says a word.
struct StummerServer {
    // The operating system completes the TCP handshake for the backlog, so a client connects and
    // then waits for a greeting in vain. The object is also used the other way round:
    // waitForNewConnection on this member proves that nobody tried to connect.
    QTcpServer server;
    StummerServer() { server.listen(QHostAddress::LocalHost); }
    qint64 port() const { return server.serverPort(); }
};

}  // namespace

// Qt Test calls a slot X once for each row that X_data has added, and initTestCase and
// cleanupTestCase once around the whole run. pdf_ is filled at the start and only read afterwards,
// so tests do not influence each other through it. They do share the log and the mailbox of the
// peer.
class TestVersand : public QObject {
    Q_OBJECT

    QByteArray pdf_;

private Q_SLOTS:
    void initTestCase() {
        // A real PDF plus every byte value, so a transfer encoding that loses a byte shows.
        pdf_ = testhilfe::lies(testhilfe::testdatei(QStringLiteral("pdf/EN16931_Einfach.pdf")));
        // The counter is an int because a char could never reach 256. After the loop the 256
        // values 0 to 255 stand behind the PDF data, among them NUL, CR and LF, which a
        // text-oriented transfer would damage.
        for (int i = 0; i < 256; ++i) pdf_ += static_cast<char>(i);
        // With the clock standing still, gesendetAm can be compared for equality and the Date
        // header has a known day and time. 14 March 2025 is a Friday, as the header check expects.
        plattform::setzeUhr(
            std::make_shared<plattform::FesteUhr>(QDateTime(QDate(2025, 3, 14), QTime(10, 30, 0))));
    }

    void cleanupTestCase() { plattform::setzeUhr(nullptr); }

    // ---- The account record --------------------------------------------------------

    void zugangAusJson_data() {
        QTest::addColumn<QByteArray>("json");
        // Decides which way a row goes: true means the record is read and compared, false means
        // vonJson has to throw. In the false rows port, art and server are only fillers and are
        // not looked at.
        QTest::addColumn<bool>("lesbar");
        QTest::addColumn<qint64>("port");
        QTest::addColumn<Verbindungsart>("art");
        QTest::addColumn<QString>("server");
        // No key is mandatory. Absent ones take the defaults, here port 587 with STARTTLS and an
        // empty server.
        QTest::newRow("leeres Objekt: Vorgaben")
            << QByteArray("{}") << true << qint64(587) << Verbindungsart::starttls << QString();
        QTest::newRow("tls") << QByteArray(R"({"server":"smtp.x.de","port":465,"art":"tls"})")
                             << true << qint64(465) << Verbindungsart::tls
                             << QStringLiteral("smtp.x.de");
        // The comparison is case-sensitive, so "TLS" is an unknown value and falls back to
        // STARTTLS just like "ssl" below. The fallback still encrypts.
        QTest::newRow("TLS groß ist starttls")
            << QByteArray(R"({"art":"TLS"})") << true << qint64(587) << Verbindungsart::starttls
            << QString();
        QTest::newRow("unbekannte Art ist starttls")
            << QByteArray(R"({"art":"ssl"})") << true << qint64(587) << Verbindungsart::starttls
            << QString();
        // Reading does not limit the port to 65535. Such a record stays readable and the number is
        // only dealt with on connecting, see the row for ports above 65535 in
        // nichtErreichbar_data.
        QTest::newRow("Port ohne Obergrenze")
            << QByteArray(R"({"port":700000})") << true << qint64(700000)
            << Verbindungsart::starttls << QString();
        // A key with the value null is treated like an absent key and is not a type error.
        QTest::newRow("null nimmt Vorgabe") << QByteArray(R"({"port":null,"server":null})") << true
                                            << qint64(587) << Verbindungsart::starttls << QString();
        QTest::newRow("Port als Text") << QByteArray(R"({"port":"587"})") << false << qint64(0)
                                       << Verbindungsart::starttls << QString();
        // A fraction is refused, not cut down to 587.
        QTest::newRow("Port als Bruch") << QByteArray(R"({"port":587.5})") << false << qint64(0)
                                        << Verbindungsart::starttls << QString();
        QTest::newRow("Server als Zahl") << QByteArray(R"({"server":5})") << false << qint64(0)
                                         << Verbindungsart::starttls << QString();
        QTest::newRow("Art als Zahl") << QByteArray(R"({"art":1})") << false << qint64(0)
                                      << Verbindungsart::starttls << QString();
        QTest::newRow("Array statt Objekt")
            << QByteArray("[]") << false << qint64(0) << Verbindungsart::starttls << QString();
    }

    void zugangAusJson() {
        QFETCH(QByteArray, json);
        QFETCH(bool, lesbar);
        QFETCH(qint64, port);
        QFETCH(Verbindungsart, art);
        QFETCH(QString, server);
        // The expected exception is caught here, so both outcomes need a check: reaching the end
        // of vonJson in a row marked unreadable fails, and so does an exception in a readable row.
        // Only Lesefehler is caught; any other exception type would escape and show as an error of
        // its own.
        try {
            const Sendezugang z =
                Sendezugang::vonJson(nlohmann::ordered_json::parse(json.constData()));
            QVERIFY2(lesbar, "Typfehler erwartet");
            QCOMPARE(z.port, port);
            QCOMPARE(z.art, art);
            QCOMPARE(z.server, server);
        } catch (const speicher::Lesefehler&) {
            QVERIFY2(!lesbar, "unerwarteter Typfehler");
        }
    }

    void zugangJsonFormUndRundreise() {
        Sendezugang z;
        z.server = QStringLiteral("mail.gmx.net");
        z.port = 465;
        z.benutzer = QStringLiteral("anna@gmx.de");
        z.absender = QStringLiteral("anna@gmx.de");
        z.absenderName = QStringLiteral("Anna Schäfer");
        z.art = Verbindungsart::tls;
        // The compact text is compared byte by byte, which fixes the key names, their order, the
        // lower-case form of the connection type and the unescaped UTF-8 umlaut.
        const QByteArray text = speicher::kompakt(z.toJson());
        QCOMPARE(
            text,
            QByteArray(R"({"server":"mail.gmx.net","port":465,"benutzer":"anna@gmx.de",)"
                       R"("absender":"anna@gmx.de","absenderName":"Anna Schäfer","art":"tls"})"));
        // The record is what gets stored, so the password must not appear in it under this key. It
        // travels separately, as an argument of the send functions.
        QVERIFY(!text.contains("passwort"));
        // Reading the text back has to give an equal record, so a field that is written but not
        // read, or the reverse, is noticed here.
        QCOMPARE(Sendezugang::vonJson(speicher::leseObjekt(text)), z);
    }

    void vollstaendig_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<qint64>("port");
        QTest::addColumn<QString>("benutzer");
        QTest::addColumn<QString>("absender");
        QTest::addColumn<bool>("erwartet");
        // Valid base values. Each false row spoils exactly one of them, so a failure points to the
        // field whose check is wrong.
        const QString s = QStringLiteral("smtp.x.de"), b = QStringLiteral("bob"),
                      a = QStringLiteral("bob@x.de");
        QTest::newRow("vollständig") << s << qint64(587) << b << a << true;
        QTest::newRow("Port ohne Obergrenze") << s << qint64(99999) << b << a << true;
        // The sender check only asks for an @ somewhere in the text; the form of the address is
        // left to the server.
        QTest::newRow("@ irgendwo reicht") << s << qint64(587) << b << QStringLiteral("@") << true;
        QTest::newRow("Port 0") << s << qint64(0) << b << a << false;
        QTest::newRow("Port negativ") << s << qint64(-1) << b << a << false;
        QTest::newRow("Server leer") << QString() << qint64(587) << b << a << false;
        // Blanks count as empty for the server and, with a tab, for the user name below, so the
        // values are trimmed before the test for emptiness.
        QTest::newRow("Server nur Leerzeichen")
            << QStringLiteral("  ") << qint64(587) << b << a << false;
        QTest::newRow("Benutzer nur Leerzeichen")
            << s << qint64(587) << QStringLiteral(" \t") << a << false;
        QTest::newRow("Absender ohne @")
            << s << qint64(587) << b << QStringLiteral("bob.x.de") << false;
    }

    void vollstaendig() {
        QFETCH(QString, server);
        QFETCH(qint64, port);
        QFETCH(QString, benutzer);
        QFETCH(QString, absender);
        QFETCH(bool, erwartet);
        Sendezugang z;
        z.server = server;
        z.port = port;
        z.benutzer = benutzer;
        z.absender = absender;
        // Display name and connection type keep their defaults in every row, so the rows expecting
        // true also show that neither is needed for a complete account.
        QCOMPARE(z.vollstaendig(), erwartet);
    }

    // ---- Default texts ----------------------------------------------------------------

    void betreff_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("erwartet");
        // The name is trimmed before it is inserted. When nothing remains, as in the rows below,
        // the joining word goes with it and the subject ends after the invoice number.
        QTest::newRow("mit Name") << QStringLiteral("  Bäckerei Müller ")
                                  << QStringLiteral("Rechnung RE-2025-0042 von Bäckerei Müller");
        QTest::newRow("ohne Name") << QString() << QStringLiteral("Rechnung RE-2025-0042");
        QTest::newRow("nur Leerzeichen")
            << QStringLiteral("   ") << QStringLiteral("Rechnung RE-2025-0042");
    }

    void betreff() {
        QFETCH(QString, name);
        QFETCH(QString, erwartet);
        QCOMPARE(versand::rechnungsmailBetreff(name, QStringLiteral("RE-2025-0042")), erwartet);
    }

    void mailtext_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("cent");
        QTest::addColumn<QString>("betrag");
        QTest::addColumn<QString>("schluss");
        // Without a name the mail ends right after this greeting, with no line break behind it.
        // With a name a newline and the trimmed name follow.
        const QString gruss = QStringLiteral("Viele Grüße");
        // Amounts are passed in cents: 123456 is 1234 euros and 56 cents, shown as "1.234,56" with
        // a dot for thousands. The rows below cover the zero padding (5 gives "0,05"), two
        // grouping dots, the sign and zero.
        QTest::newRow("Tausender")
            << QStringLiteral(" Anna ") << qint64(123456) << QStringLiteral("1.234,56")
            << gruss + QStringLiteral("\nAnna");
        QTest::newRow("Cent") << QString() << qint64(5) << QStringLiteral("0,05") << gruss;
        QTest::newRow("Million") << QStringLiteral("  ") << qint64(100000000)
                                 << QStringLiteral("1.000.000,00") << gruss;
        QTest::newRow("negativ") << QString() << qint64(-100) << QStringLiteral("-1,00") << gruss;
        QTest::newRow("null") << QString() << qint64(0) << QStringLiteral("0,00") << gruss;
    }

    void mailtext() {
        QFETCH(QString, name);
        QFETCH(qint64, cent);
        QFETCH(QString, betrag);
        QFETCH(QString, schluss);
        // Everything except amount and closing is the same in each row, so the full wording, blank
        // lines included, is checked every time.
        const QString erwartet =
            QStringLiteral("Guten Tag,\n\nanbei die Rechnung RE-7 vom 05.03.2025 über ") + betrag +
            QStringLiteral(
                " EUR.\n\nZahlbar bis 04.04.2025.\n\nDer Anhang ist zugleich eine "
                "maschinenlesbare E-Rechnung (ZUGFeRD/Factur-X, EN 16931) und lässt "
                "sich direkt einlesen.\n\n") +
            schluss;
        // Invoice date and due date have the same type and stand side by side. Two different days,
        // 5 March and 4 April, make a swap visible in the text, and the same goes for invoice
        // number and currency at the end.
        QCOMPARE(versand::rechnungsmailText(name, cent, QDate(2025, 3, 5), QDate(2025, 4, 4),
                                            QStringLiteral("RE-7"), QStringLiteral("EUR")),
                 erwartet);
    }

    // ---- Presets, hints, failure texts ---------------------------------------------------

    void vorlagen_data() {
        QTest::addColumn<QString>("adresse");
        QTest::addColumn<QString>("server");  // empty: no preset
        QTest::addColumn<int>("port");
        QTest::addColumn<Verbindungsart>("art");
        // Also used as a filler in the rows without a preset, where the test returns before it
        // looks at port and connection type.
        const auto st = Verbindungsart::starttls;
        QTest::newRow("gmail") << QStringLiteral("a@gmail.com") << QStringLiteral("smtp.gmail.com")
                               << 587 << st;
        QTest::newRow("googlemail")
            << QStringLiteral("a@googlemail.com") << QStringLiteral("smtp.gmail.com") << 587 << st;
        QTest::newRow("gmx.de") << QStringLiteral("a@gmx.de") << QStringLiteral("mail.gmx.net")
                                << 587 << st;
        QTest::newRow("gmx.net") << QStringLiteral("a@gmx.net") << QStringLiteral("mail.gmx.net")
                                 << 587 << st;
        QTest::newRow("icloud") << QStringLiteral("a@icloud.com")
                                << QStringLiteral("smtp.mail.me.com") << 587 << st;
        QTest::newRow("me.com") << QStringLiteral("a@me.com") << QStringLiteral("smtp.mail.me.com")
                                << 587 << st;
        QTest::newRow("web.de") << QStringLiteral("a@web.de") << QStringLiteral("smtp.web.de")
                                << 587 << st;
        QTest::newRow("posteo") << QStringLiteral("a@posteo.de") << QStringLiteral("posteo.de")
                                << 587 << st;
        // The one preset in the table with TLS from the first byte. Port and connection type
        // belong together, since a STARTTLS dialogue on such a port would wait for a greeting that
        // only comes after the handshake.
        QTest::newRow("t-online: TLS 465")
            << QStringLiteral("a@t-online.de") << QStringLiteral("securesmtp.t-online.de") << 465
            << Verbindungsart::tls;
        // The domain is the text behind the last @, trimmed and compared in lower case, so this
        // odd input still finds the preset.
        QTest::newRow("groß, Leerzeichen, zwei @")
            << QStringLiteral("a@b@ GMX.DE ") << QStringLiteral("mail.gmx.net") << 587 << st;
        // A bare domain is not an address. Without an @ there is no domain part, even if the whole
        // text would match a known one.
        QTest::newRow("ohne @") << QStringLiteral("gmx.de") << QString() << 0 << st;
        QTest::newRow("unbekannt") << QStringLiteral("a@firma.de") << QString() << 0 << st;
        // Domains must match as a whole; a known ending is not enough.
        QTest::newRow("Subdomain") << QStringLiteral("a@mail.gmx.de") << QString() << 0 << st;
    }

    void vorlagen() {
        QFETCH(QString, adresse);
        QFETCH(QString, server);
        QFETCH(int, port);
        QFETCH(Verbindungsart, art);
        const auto vorlage = versand::sendevorlageFuer(adresse);
        // An empty server marks a row that must find no preset. The return keeps the empty
        // optional from being dereferenced below.
        if (server.isEmpty()) {
            QVERIFY(!vorlage);
            return;
        }
        QVERIFY(vorlage);
        // The extra parentheses keep the preprocessor from splitting the brace list at its commas
        // into further macro arguments. The same applies to the bracketed Versandergebnis and list
        // values further down.
        QCOMPARE(*vorlage, (versand::Sendevorlage{art, port, server}));
    }

    void hinweise_data() {
        QTest::addColumn<QString>("adresse");
        QTest::addColumn<QString>("beginn");  // empty: no hint
        // Only the beginning is compared for each domain, enough to tell the three groups apart.
        // hinweiseWortlaut checks the complete text once per group.
        const QString ms = QStringLiteral("Microsoft hat den Versand mit Passwort abgeschaltet.");
        const QString google = QStringLiteral("Bei Gmail brauchst du ein App-Passwort");
        const QString gmx = QStringLiteral("Bei WEB.DE und GMX musst du");
        // The domain itself serves as the row name, so a failure names it directly.
        for (const char* d : {"outlook.com", "outlook.de", "hotmail.com", "hotmail.de", "live.com",
                              "live.de", "msn.com"}) {
            QTest::newRow(d) << QStringLiteral("x@") + QLatin1String(d) << ms;
        }
        QTest::newRow("Google groß mit Leerzeichen") << QStringLiteral("x@GMAIL.COM ") << google;
        QTest::newRow("googlemail") << QStringLiteral("x@GoogleMail.com") << google;
        // Contains a known domain at its start but is a different one. Together with gmxx.de it
        // shows that neither a prefix nor a similar name may trigger the hint.
        QTest::newRow("nur ähnlich wie Google") << QStringLiteral("x@gmail.com.de") << QString();
        QTest::newRow("web.de") << QStringLiteral("x@web.de") << gmx;
        QTest::newRow("gmx.de") << QStringLiteral("x@gmx.de") << gmx;
        QTest::newRow("gmx.at") << QStringLiteral("x@gmx.at") << gmx;
        QTest::newRow("gmxx.de") << QStringLiteral("x@gmxx.de") << QString();
        QTest::newRow("ohne @") << QStringLiteral("gmail.com") << QString();
        QTest::newRow("andere") << QStringLiteral("x@posteo.de") << QString();
    }

    void hinweise() {
        QFETCH(QString, adresse);
        QFETCH(QString, beginn);
        const auto hinweis = versand::hinweisZumAnbieter(adresse);
        // An empty beginning would match any text, so these rows need their own check that no hint
        // is given at all.
        if (beginn.isEmpty()) {
            QVERIFY(!hinweis);
            return;
        }
        QVERIFY(hinweis);
        QVERIFY2(hinweis->startsWith(beginn), qPrintable(*hinweis));
    }

    void hinweiseWortlaut() {
        // Dereferences without a check, because hinweise already covers whether a hint exists for
        // these domains.
        QCOMPARE(*versand::hinweisZumAnbieter(QStringLiteral("a@live.de")),
                 QStringLiteral("Microsoft hat den Versand mit Passwort abgeschaltet. Für Outlook- "
                                "und Microsoft-365-Postfächer geht der Versand aus der App noch "
                                "nicht — nimm so lange „Weitergeben\" und dein Mail-Programm."));
        QCOMPARE(*versand::hinweisZumAnbieter(QStringLiteral("a@gmail.com")),
                 QStringLiteral("Bei Gmail brauchst du ein App-Passwort (Google-Konto → Sicherheit "
                                "→ App-Passwörter). Dein normales Kennwort lehnt Google ab. "
                                "Voraussetzung ist die Zwei-Faktor-Anmeldung."));
        QCOMPARE(*versand::hinweisZumAnbieter(QStringLiteral("a@gmx.net")),
                 QStringLiteral("Bei WEB.DE und GMX musst du den Zugriff über fremde Programme "
                                "einmalig im Postfach freischalten (Einstellungen → POP3/IMAP)."));
    }

    void klartext_data() {
        QTest::addColumn<QString>("textform");
        QTest::addColumn<QString>("meldung");
        // The number in a row name is the position of the rule in the order of checks, and the
        // first match decides. Rows named "x vor y" contain the marks of two rules and pin down
        // which one wins, so reordering the rules breaks them.
        QTest::newRow("1: 535") << QStringLiteral("535 5.7.8 Error") << kTextA;
        // Contains the mark of rule 8 and of rule 1. The login text must win, as the server did
        // answer and pointing to the internet connection would mislead the user.
        QTest::newRow("1 vor 8: timeout und 535") << QStringLiteral("timeout 535") << kTextA;
        // The word decides here, not the status code: 454 has no rule of its own in this table.
        QTest::newRow("2: authentication")
            << QStringLiteral("454 Authentication unavailable") << kTextA;
        // Upper case on purpose, since matching ignores case. Both words are needed for this rule.
        QTest::newRow("3: auth + fail") << QStringLiteral("AUTH FAILED") << kTextA;
        QTest::newRow("4: invalid credentials") << QStringLiteral("Invalid Credentials") << kTextA;
        QTest::newRow("5: socket")
            << QStringLiteral("socket error: connection refused") << kNichtErreichbar;
        QTest::newRow("6: host lookup") << QStringLiteral("failed host lookup") << kNichtErreichbar;
        QTest::newRow("7: timed out") << QStringLiteral("Timed Out") << kNichtErreichbar;
        QTest::newRow("8: timeout") << QStringLiteral("421 Timeout") << kNichtErreichbar;
        // Has 550 as well as the word socket. The connection rule stands earlier, so the text
        // about an unreachable server is chosen.
        QTest::newRow("5 vor 9: socket und 550")
            << QStringLiteral("550 socket") << kNichtErreichbar;
        QTest::newRow("9: 550") << QStringLiteral("550 5.7.1 no") << kVerweigert;
        // 554 occurs in three rows with three different results, so the code alone says nothing
        // and the words behind it decide.
        QTest::newRow("10: relay") << QStringLiteral("554 Relay denied") << kVerweigert;
        QTest::newRow("11: not allowed") << QStringLiteral("553 sender NOT ALLOWED") << kVerweigert;
        QTest::newRow("12: 552") << QStringLiteral("552 5.3.4 too big") << kZuGross;
        QTest::newRow("13: size") << QStringLiteral("554 Message SIZE exceeded") << kZuGross;
        QTest::newRow("14: no recipients")
            << QStringLiteral("500 no recipients") << kKeinEmpfaenger;
        // When no rule applies, the server's words are appended unchanged. The capitals in "Nein,
        // Danke" show that the lower-case form used for matching does not reach the user.
        QTest::newRow("sonst: Wortlaut bleibt")
            << QStringLiteral("554 Nein, Danke")
            << QStringLiteral("Der Versand hat nicht geklappt: 554 Nein, Danke");
    }

    void klartext() {
        QFETCH(QString, textform);
        QFETCH(QString, meldung);
        QCOMPARE(versand::klartext(textform), meldung);
    }

    void festeErgebnisse() {
        // Other tests compare results with these constants themselves and would follow any change
        // of wording. The exact text is therefore fixed once here.
        QCOMPARE(versand::kUnvollstaendig, QStringLiteral("Die Zugangsdaten sind unvollständig."));
        QCOMPARE(versand::kKeineVerschluesselung,
                 QStringLiteral("Der Server wollte die Verbindung nicht verschlüsseln. "
                                "Unverschlüsselt wird nicht gesendet."));
    }

    // ---- The invoice mail -------------------------------------------------------------

    void mailIstSiebenBitMitCrlf() {
        // The blanks around name and addresses and the umlaut in the domain are part of the test:
        // all of it has to be trimmed and encoded on the way into the mail and come back as plain
        // text when it is parsed.
        Sendezugang z;
        z.absender = QStringLiteral("  rechnung@bäckerei.de ");
        z.absenderName = QStringLiteral(" Bäckerei Müller ");
        const QByteArray roh = versand::baueRechnungsmail(
            pdf_, QStringLiteral("Rechnung RE-1 über 12,00 € – Grüße"), QStringLiteral("RE-1.pdf"),
            QStringLiteral(" kunde@example.org "), kText, z);
        // char may be signed, and then a byte such as 0xC3 would be negative and pass the
        // comparison. The cast makes it count as 195.
        for (const char c : roh) QVERIFY2(static_cast<unsigned char>(c) < 0x80, "8-Bit-Zeichen");
        QVERIFY(!roh.contains('\0'));
        for (qsizetype i = 0; i < roh.size(); ++i) {
            // Both directions are checked, so neither a lone LF nor a lone CR can hide. The bounds
            // tests come first because the neighbour of the first or last byte does not exist.
            if (roh.at(i) == '\n') QVERIFY2(i > 0 && roh.at(i - 1) == '\r', "LF ohne CR");
            if (roh.at(i) == '\r')
                QVERIFY2(i + 1 < roh.size() && roh.at(i + 1) == '\n', "CR ohne LF");
        }
        // Splitting at LF leaves the CR at the end of each piece, so 999 bytes are the 998
        // characters a mail line may have plus that CR.
        for (const QByteArray& zeile : roh.split('\n')) QVERIFY(zeile.size() <= 999);

        const QByteArray kopf = kopfzeilen(roh);
        QVERIFY(kopf.contains("MIME-Version: 1.0\r\n"));
        // The check stops before the time zone offset, which depends on the machine the test runs
        // on.
        QVERIFY(kopf.contains("Date: Fri, 14 Mar 2025 10:30:00 "));
        QVERIFY(kopf.contains("Message-Id: <"));
        // The plain ASCII start of the subject must remain readable in the raw header. Encoded
        // words may only begin where the first special character forces them.
        QVERIFY(kopf.contains("\r\nSubject: Rechnung RE-1 "));
        // Lower-cased first because the charset name in an encoded word may be written either way.
        QVERIFY(kopf.toLower().contains("=?utf-8?"));
        QVERIFY(kopf.contains("multipart/mixed"));

        const Empfangen e = parse(roh);
        QCOMPARE(e.vonName, QStringLiteral("Bäckerei Müller"));
        // The raw bytes were shown to be pure ASCII above, yet the umlaut of the domain has to be
        // back after parsing.
        QCOMPARE(e.vonAdresse, QStringLiteral("rechnung@bäckerei.de"));
        QCOMPARE(e.an, QStringLiteral("kunde@example.org"));
        QCOMPARE(e.betreff, QStringLiteral("Rechnung RE-1 über 12,00 € – Grüße"));
        QCOMPARE(e.teile, 2);
        QCOMPARE(e.text, kText);
        QCOMPARE(e.anhangTyp, QStringLiteral("application/pdf"));
        QCOMPARE(e.dateiname, QStringLiteral("RE-1.pdf"));
        QCOMPARE(e.typName, QStringLiteral("RE-1.pdf"));
        // The size parameter states the length of the attachment before transfer encoding, not the
        // longer encoded form.
        QCOMPARE(e.groesse, QString::number(pdf_.size()));
        QCOMPARE(e.anhang, pdf_);
    }

    void mailOhneAnzeigenameUndMitUmlautDatei() {
        Sendezugang z;
        z.absender = QStringLiteral("a@b.de");
        z.absenderName = QStringLiteral("   ");
        const QByteArray roh = versand::baueRechnungsmail(
            "%PDF", QStringLiteral("x"), QStringLiteral("Rechnung Müller €.pdf"),
            QStringLiteral("k@example.org"), QStringLiteral("t"), z);
        // A name made of blanks counts as none. The header then consists of the bare address,
        // without quotes or angle brackets.
        QVERIFY(kopfzeilen(roh).contains("From: a@b.de\r\n"));
        const Empfangen e = parse(roh);
        QCOMPARE(e.vonName, QString());
        QCOMPARE(e.dateiname, QStringLiteral("Rechnung Müller €.pdf"));
        // The name in the content type and the file name in the disposition are encoded
        // separately, so each has to survive the umlaut and the euro sign on its own.
        QCOMPARE(e.typName, QStringLiteral("Rechnung Müller €.pdf"));
        // The umlaut alone would fit into an ISO-8859 charset, so this makes sure no such charset
        // name turns up anywhere in the mail.
        QVERIFY(!roh.contains("iso-8859"));
    }

    // A CR or LF in the subject or the display name would start a header of its own.
    void kopfzeilenLassenSichNichtEinschleusen() {
        Sendezugang z;
        z.absender = QStringLiteral("a@b.de");
        z.absenderName = QStringLiteral("Anna\r\nBcc: opfer@example.org");
        const QByteArray roh = versand::baueRechnungsmail(
            "%PDF", QStringLiteral("Rechnung\r\nBcc: opfer@example.org\nX-Boese: 1"),
            QStringLiteral("r.pdf"), QStringLiteral("k@example.org"), QStringLiteral("t"), z);
        const QByteArray kopf = kopfzeilen(roh);
        // Looks for the name at the start of a line, because only there would it be a header. The
        // same text inside the subject value does no harm and is expected below.
        QVERIFY(!kopf.contains("\r\nBcc:"));
        QVERIFY(!kopf.contains("\r\nX-Boese:"));
        const Empfangen e = parse(roh);
        // The line breaks are removed without putting a blank in their place, so the words on both
        // sides run together. The rest of the text is kept.
        QCOMPARE(e.betreff, QStringLiteral("RechnungBcc: opfer@example.orgX-Boese: 1"));
        QCOMPARE(e.vonName, QStringLiteral("AnnaBcc: opfer@example.org"));
    }

    // ---- Against the real SMTP peer ----------------------------------------------------

    void sendetUndKommtAn_data() {
        QTest::addColumn<QString>("listener");
        QTest::addColumn<Verbindungsart>("art");
        QTest::addColumn<QString>("server");
        QTest::newRow("STARTTLS") << QStringLiteral("starttls") << Verbindungsart::starttls
                                  << QStringLiteral("127.0.0.1");
        QTest::newRow("TLS") << QStringLiteral("tls") << Verbindungsart::tls
                             << QStringLiteral("127.0.0.1");
        // Blanks around the host name must be trimmed before the name is resolved, and the TLS
        // connection has to succeed by name as well as by address.
        QTest::newRow("TLS über Namen")
            << QStringLiteral("tls") << Verbindungsart::tls << QStringLiteral(" localhost ");
    }

    void sendetUndKommtAn() {
        QFETCH(QString, listener);
        QFETCH(Verbindungsart, art);
        QFETCH(QString, server);
        Sendezugang z = zugang(listener, art);
        z.server = server;
        z.absender = QStringLiteral(" bob@beispiel.de ");
        // Both positions must be taken before sending. The peer serves the whole run, so log and
        // mailbox may already hold entries of earlier tests.
        const qsizetype vorher = protokoll().size();
        const QStringList postVorher = postEingang();

        const Versandergebnis r = versand::sendeRechnung(
            pdf_, QStringLiteral("Rechnung RE-2025-0042 von Bäckerei Müller"),
            QStringLiteral("RE-2025-0042.pdf"), QStringLiteral("  kunde@example.org "), kPasswort,
            kText, z, kKurz);
        // fehler is empty after a success, so the message falls back to an empty string instead of
        // dereferencing the optional.
        QVERIFY2(r.ok, qPrintable(r.fehler.value_or(QString())));
        QCOMPARE(r.fehler, std::nullopt);
        QCOMPARE(r.gesendetAm, plattform::uhr().jetzt());

        const QStringList post = postEingang();
        QCOMPARE(post.size(), postVorher.size() + 1);
        // chopped(4) removes ".eml", which leaves the common stem of the two files the peer writes
        // per mail: the raw message and a JSON file with the envelope.
        const QString stamm = peerOrdner() + QStringLiteral("/post/") + post.last().chopped(4);
        const QJsonObject umschlag =
            QJsonDocument::fromJson(testhilfe::lies(stamm + QStringLiteral(".json"))).object();
        // The envelope addresses come from the SMTP commands, not from the mail headers, so the
        // trimming of blanks is checked here separately from the parsed headers below.
        QCOMPARE(umschlag.value(QStringLiteral("von")).toString(),
                 QStringLiteral("bob@beispiel.de"));
        QCOMPARE(umschlag.value(QStringLiteral("an")).toArray().first().toString(),
                 QStringLiteral("kunde@example.org"));
        // Shows that the mail took the intended listener, and not the other one by a wrong port.
        QCOMPARE(umschlag.value(QStringLiteral("listener")).toString(), listener);

        const QByteArray roh = testhilfe::lies(stamm + QStringLiteral(".eml"));
        QVERIFY(kopfzeilen(roh).contains("=?"));  // the non-ASCII subject as encoded words
        const Empfangen e = parse(roh);
        QCOMPARE(e.vonName, QStringLiteral("Bäckerei Müller"));
        QCOMPARE(e.vonAdresse, QStringLiteral("bob@beispiel.de"));
        QCOMPARE(e.an, QStringLiteral("kunde@example.org"));
        QCOMPARE(e.betreff, QStringLiteral("Rechnung RE-2025-0042 von Bäckerei Müller"));
        QCOMPARE(e.text, kText);
        QCOMPARE(e.dateiname, QStringLiteral("RE-2025-0042.pdf"));
        QCOMPARE(e.anhang, pdf_);

        // Encrypted before the login, and every command after it too.
        const QStringList befehle = befehleSeit(vorher);
        // Each entry begins with "tls", so a fall back to clear text at any later point would
        // break the comparison.
        const QStringList nachDemLogin{"tls MAIL", "tls RCPT", "tls DATA", "tls QUIT"};
        // With STARTTLS the greeting is sent twice, since a client must forget what the server
        // offered in clear text and ask again once encrypted. With TLS from the start there is one
        // greeting. The whole list is compared, so an additional command fails the test too.
        const QStringList erwartet =
            (art == Verbindungsart::starttls
                 ? QStringList{"klar EHLO beispiel.de", "klar STARTTLS", "tls EHLO beispiel.de"}
                 : QStringList{"tls EHLO beispiel.de"}) +
            QStringList{"tls AUTH PLAIN"} + nachDemLogin;
        QCOMPARE(befehle, erwartet);
    }

    void anmeldung_data() {
        QTest::addColumn<QString>("benutzer");
        QTest::addColumn<QString>("passwort");
        QTest::addColumn<bool>("nurPruefen");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("befehle");
        // The common start of every row here, as they all use the STARTTLS listener.
        const QStringList vor{"klar EHLO beispiel.de", "klar STARTTLS", "tls EHLO beispiel.de"};
        // The peer refuses the first mechanism for this user. The client has to try LOGIN on the
        // same connection and, after that succeeds, go on with the mail as usual.
        QTest::newRow("PLAIN abgelehnt, LOGIN angenommen")
            << QStringLiteral("nurlogin") << kPasswort << false << true
            << vor + QStringList{"tls AUTH PLAIN", "tls AUTH LOGIN", "tls MAIL",
                                 "tls RCPT",       "tls DATA",       "tls QUIT"};
        // PLAIN always comes first, LOGIN second. After both are refused the client says QUIT and
        // must not have offered the mail.
        QTest::newRow("beide abgelehnt: Text A")
            << QStringLiteral("bob") << QStringLiteral("falsch-Passwort") << false << false
            << vor + QStringList{"tls AUTH PLAIN", "tls AUTH LOGIN", "tls QUIT"};
        QTest::newRow("Verbindungstest mit falschem Passwort: Text A")
            << QStringLiteral("bob") << QStringLiteral("falsch-Passwort") << true << false
            << vor + QStringList{"tls AUTH PLAIN", "tls AUTH LOGIN", "tls QUIT"};
        // A connection test ends after the login: no MAIL may follow, so nobody receives anything
        // from it.
        QTest::newRow("Verbindungstest gelingt")
            << QStringLiteral("bob") << kPasswort << true << true
            << vor + QStringList{"tls AUTH PLAIN", "tls QUIT"};
    }

    void anmeldung() {
        QFETCH(QString, benutzer);
        QFETCH(QString, passwort);
        QFETCH(bool, nurPruefen);
        QFETCH(bool, ok);
        QFETCH(QStringList, befehle);
        const Sendezugang z =
            zugang(QStringLiteral("starttls"), Verbindungsart::starttls, benutzer);
        const qsizetype vorher = protokoll().size();
        // Both entry points share the login, so one table covers them, and the flag chooses which
        // one runs.
        const Versandergebnis r =
            nurPruefen
                ? versand::pruefeVerbindung(passwort, z, kKurz)
                : versand::sendeRechnung(pdf_, QStringLiteral("Rechnung"), QStringLiteral("r.pdf"),
                                         QStringLiteral("kunde@example.org"), passwort,
                                         QStringLiteral("Text"), z, kKurz);
        QCOMPARE(r.ok, ok);
        if (ok) {
            QCOMPARE(r.gesendetAm, plattform::uhr().jetzt());
        } else {
            // A result is either a success with a time or a failure with a text. The check of the
            // other field makes sure the two are not mixed.
            QCOMPARE(r.fehler, kTextA);
            QCOMPARE(r.gesendetAm, std::nullopt);
        }
        QCOMPARE(befehleSeit(vorher), befehle);
    }

    // Without encryption neither the login nor the mail may leave the machine.
    void starttlsVerweigert() {
        const Sendezugang z = zugang(QStringLiteral("ohne_tls"), Verbindungsart::starttls);
        const qsizetype vorher = protokoll().size();
        const Versandergebnis r = versand::sendeRechnung(
            pdf_, QStringLiteral("Rechnung"), QStringLiteral("r.pdf"),
            QStringLiteral("kunde@example.org"), kPasswort, QStringLiteral("Text"), z, kKurz);
        QCOMPARE(r, (Versandergebnis{false, versand::kKeineVerschluesselung, std::nullopt}));
        // The exchange stops after the refused STARTTLS. A farewell in clear text gives nothing
        // away, but neither AUTH nor MAIL may appear in this list.
        QCOMPARE(befehleSeit(vorher),
                 (QStringList{"klar EHLO beispiel.de", "klar STARTTLS", "klar QUIT"}));
    }

    void grussdomainIstDerTextNachDemLetztenAt() {
        Sendezugang z = zugang(QStringLiteral("tls"), Verbindungsart::tls);
        z.absender = QStringLiteral(" rechnung@filiale@beispiel.de ");
        const qsizetype vorher = protokoll().size();
        QCOMPARE(versand::pruefeVerbindung(kPasswort, z, kKurz).ok, true);
        // value(0) returns an empty string if nothing was logged, so the comparison fails cleanly
        // instead of reading past the end of the list.
        QCOMPARE(befehleSeit(vorher).value(0), QStringLiteral("tls EHLO beispiel.de"));
    }

    void fremdesZertifikat_data() {
        QTest::addColumn<QString>("listener");
        QTest::addColumn<Verbindungsart>("art");
        QTest::newRow("TLS") << QStringLiteral("fremd_tls") << Verbindungsart::tls;
        QTest::newRow("STARTTLS") << QStringLiteral("fremd_starttls") << Verbindungsart::starttls;
    }

    void fremdesZertifikat() {
        QFETCH(QString, listener);
        QFETCH(Verbindungsart, art);
        const Sendezugang z = zugang(listener, art);
        const qsizetype vorher = protokoll().size();
        const Versandergebnis r = versand::pruefeVerbindung(kPasswort, z, kKurz);
        QVERIFY(!r.ok);
        // Only the start is compared, because the reason behind it is worded by the TLS library.
        QVERIFY2(r.fehler->startsWith(versand::kNichtGeklappt + QStringLiteral("TLS-Handshake")),
                 qPrintable(*r.fehler));
        // An exact list would differ between the two rows, since with STARTTLS a greeting comes
        // before the handshake. What matters in both is that neither login data nor a mail follows
        // the rejected certificate.
        for (const QString& befehl : befehleSeit(vorher)) {
            QVERIFY2(
                !befehl.contains(QLatin1String("AUTH")) && !befehl.contains(QLatin1String("MAIL")),
                qPrintable(befehl));
        }
    }

    void nichtErreichbar_data() {
        QTest::addColumn<QString>("fall");
        QTest::newRow("Port abgewiesen") << QStringLiteral("abgewiesen");
        QTest::newRow("Server grüßt nie") << QStringLiteral("stumm");
        QTest::newRow("TLS-Server grüßt nie") << QStringLiteral("stumm-tls");
        QTest::newRow("Port über 65535") << QStringLiteral("port");
    }

    void nichtErreichbar() {
        QFETCH(QString, fall);
        // Lives until the end of the test, so the port stays open while the client waits. Only the
        // two silent cases connect to it.
        StummerServer stumm;
        Sendezugang z = zugang(QStringLiteral("starttls"), Verbindungsart::starttls);
        if (fall == QLatin1String("abgewiesen")) {
            // Listening briefly and closing again yields a port number that was free a moment ago,
            // so the connection attempt is refused.
            QTcpServer frei;
            frei.listen(QHostAddress::LocalHost);
            z.port = frei.serverPort();
            frei.close();
        } else if (fall.startsWith(QLatin1String("stumm"))) {
            z.port = stumm.port();
            if (fall == QLatin1String("stumm-tls")) z.art = Verbindungsart::tls;
        } else {
            // Reduced to 16 bits this number is the port of the working listener: 65536 + 2525 =
            // 68061, and the low 16 bits are 2525 again. If the port were narrowed without a
            // check, the connection would succeed and the test would fail.
            z.port = 65536 + peerPort(QStringLiteral("starttls"));
        }
        // The short silence limit matters for the two servers that never greet, as each of them is
        // waited for until it runs out.
        const Versandergebnis r = versand::pruefeVerbindung(kPasswort, z, {2000, 300});
        QCOMPARE(r, (Versandergebnis{false, kNichtErreichbar, std::nullopt}));
    }

    void serverLehntAb_data() {
        QTest::addColumn<QString>("absender");
        QTest::addColumn<QString>("empfaenger");
        QTest::addColumn<QString>("meldung");
        QTest::addColumn<QStringList>("befehle");
        // The refusal comes on the first command of the mail, so neither recipient nor data may
        // follow, only the farewell.
        QTest::newRow("550 auf den Absender")
            << QStringLiteral("abgelehnt@beispiel.de") << QStringLiteral("kunde@example.org")
            << kVerweigert << QStringList{"tls MAIL", "tls QUIT"};
        // The server takes the whole message and refuses it at the end of the data. The answer to
        // DATA alone is therefore not enough to report success.
        QTest::newRow("552 nach dem Ende der Daten")
            << QStringLiteral("bob@beispiel.de") << QStringLiteral("voll@example.org") << kZuGross
            << QStringList{"tls MAIL", "tls RCPT", "tls DATA", "tls QUIT"};
        // A blank recipient is only noticed after the login, which is why QUIT is still expected
        // here. The other commands of the mail are left out.
        QTest::newRow("kein Empfänger")
            << QStringLiteral("bob@beispiel.de") << QStringLiteral("   ") << kKeinEmpfaenger
            << QStringList{"tls QUIT"};
    }

    void serverLehntAb() {
        QFETCH(QString, absender);
        QFETCH(QString, empfaenger);
        QFETCH(QString, meldung);
        QFETCH(QStringList, befehle);
        Sendezugang z = zugang(QStringLiteral("tls"), Verbindungsart::tls);
        z.absender = absender;
        const qsizetype vorher = protokoll().size();
        const qsizetype postVorher = postEingang().size();
        const Versandergebnis r =
            versand::sendeRechnung(pdf_, QStringLiteral("Rechnung"), QStringLiteral("r.pdf"),
                                   empfaenger, kPasswort, QStringLiteral("Text"), z, kKurz);
        QCOMPARE(r, (Versandergebnis{false, meldung, std::nullopt}));
        QCOMPARE(postEingang().size(), postVorher);
        // The first two entries are dropped: on this TLS listener they are the greeting and the
        // accepted login, the same in every row.
        QCOMPARE(befehleSeit(vorher).mid(2), befehle);  // after EHLO and AUTH PLAIN
    }

    // A line break in a value of a command line would let the text after it run as a
    // command of its own; nothing may be sent at all.
    void zeilenumbruchImBefehlVerweigert_data() {
        QTest::addColumn<QString>("absender");
        QTest::addColumn<QString>("empfaenger");
        QTest::addColumn<QString>("meldung");
        const QString an = QStringLiteral(
            "Die Empfängeradresse enthält einen Zeilenumbruch oder ein Nullzeichen.");
        const QString von =
            QStringLiteral("Die Absenderadresse enthält einen Zeilenumbruch oder ein Nullzeichen.");
        // Put into a command unchecked, this value would close the bracket, end the line and add a
        // second recipient in a command of its own.
        QTest::newRow("Empfänger mit CRLF")
            << QStringLiteral("bob@beispiel.de")
            << QStringLiteral("k@example.org>\r\nRCPT TO:<x@y.de") << an;
        QTest::newRow("Empfänger mit NUL")
            << QStringLiteral("bob@beispiel.de")
            << QStringLiteral("k@example.org") + QChar(u'\0') + QStringLiteral("x") << an;
        QTest::newRow("Absender mit LF")
            << QStringLiteral("bob@bei\nspiel.de") << QStringLiteral("k@example.org") << von;
        // The break stands behind the @, in the part that also goes into the EHLO greeting, so it
        // would already take effect before the sender address is used.
        QTest::newRow("Grußdomain mit CR")
            << QStringLiteral("bob@beispiel.de\rQUIT") << QStringLiteral("k@example.org") << von;
    }

    void zeilenumbruchImBefehlVerweigert() {
        QFETCH(QString, absender);
        QFETCH(QString, empfaenger);
        QFETCH(QString, meldung);
        StummerServer stumm;
        Sendezugang z = zugang(QStringLiteral("starttls"), Verbindungsart::starttls);
        // Points to a listener that speaks to nobody, so an attempt to connect would be noticed at
        // the end of the test.
        z.port = stumm.port();
        z.absender = absender;
        const Versandergebnis r =
            versand::sendeRechnung(pdf_, QStringLiteral("R"), QStringLiteral("r.pdf"), empfaenger,
                                   kPasswort, QStringLiteral("T"), z, {2000, 300});
        QCOMPARE(r, (Versandergebnis{false, meldung, std::nullopt}));
        // Not even a connection may arrive: the addresses have to be checked before the network is
        // touched. Checking the error text alone would not show that.
        QVERIFY(!stumm.server.waitForNewConnection(200));
    }

    // A server that repeats the login data in its refusal must not carry the password
    // (plain or encoded) into the message the user sees.
    void geheimnisseErscheinenInKeinerMeldung() {
        const QString passwort = QStringLiteral("Sehr-Geheim-42");
        const Versandergebnis r = versand::pruefeVerbindung(
            passwort, zugang(QStringLiteral("echo"), Verbindungsart::tls), kKurz);
        QVERIFY(!r.ok);
        // The server's own words stay in the message up to the place where it repeats the login
        // data, so masking does not swallow the useful part.
        QVERIFY2(
            r.fehler->startsWith(versand::kNichtGeklappt + QStringLiteral("504 5.5.4 Abgelehnt: ")),
            qPrintable(*r.fehler));
        QVERIFY(r.fehler->contains(QStringLiteral("***")));
        const QByteArray pw = passwort.toUtf8();
        // The three forms in which the password travels: as it is, in Base64 as AUTH LOGIN sends
        // it, and in Base64 together with the user name as AUTH PLAIN sends it. The zero bytes are
        // built as QByteArray because a string literal would end at the first of them.
        for (const QByteArray& geheim :
             {pw, pw.toBase64(),
              (QByteArray(1, '\0') + "bob" + QByteArray(1, '\0') + pw).toBase64()}) {
            QVERIFY2(!r.fehler->contains(QString::fromLatin1(geheim)), qPrintable(*r.fehler));
        }
    }

    // ---- Hostile servers (tests/werkzeuge/feind_peer.py) --------------------------------

    // A reply that is none ends the exchange at once, with the German text of the
    // class, even with the default limits: nobody waits a reply time-out for QUIT.
    void muellAntwortWirdGleichGemeldet() {
        testhilfe::FeindPeer peer(QStringLiteral("smtp-muell"));
        // A port above 0 tells that the helper process is up; otherwise the test would report an
        // unreachable server and blame the wrong code.
        QVERIFY(peer.port() > 0);
        Sendezugang z = zugang(QStringLiteral("starttls"), Verbindungsart::starttls);
        z.port = peer.port();
        QElapsedTimer uhr;
        uhr.start();
        const Versandergebnis r = versand::pruefeVerbindung(kPasswort, z);
        // The bound is wide enough for a slow machine. It is there to catch a client that waits
        // out a full default time limit after the useless reply.
        QVERIFY2(uhr.elapsed() < 10000, qPrintable(QString::number(uhr.elapsed())));
        QCOMPARE(r, (Versandergebnis{
                        false,
                        versand::kNichtGeklappt + QStringLiteral("Der Server hat unverständlich "
                                                                 "geantwortet (unexpected reply)"),
                        std::nullopt}));
    }

    // QUIT still goes out after a refused STARTTLS, but its reply gets a few seconds.
    void starttlsVerweigertUndQuitBleibtUnbeantwortet() {
        testhilfe::FeindPeer peer(QStringLiteral("smtp-starttls-stumm"));
        QVERIFY(peer.port() > 0);
        Sendezugang z = zugang(QStringLiteral("starttls"), Verbindungsart::starttls);
        z.port = peer.port();
        QElapsedTimer uhr;
        uhr.start();
        const Versandergebnis r = versand::pruefeVerbindung(kPasswort, z);
        QVERIFY2(uhr.elapsed() < 20000, qPrintable(QString::number(uhr.elapsed())));
        QCOMPARE(r, (Versandergebnis{false, versand::kKeineVerschluesselung, std::nullopt}));
        // The peer's record shows that the farewell was sent although it was never answered, and
        // that no login was attempted.
        QCOMPARE(peer.gehoert(), (QByteArrayList{"EHLO beispiel.de", "STARTTLS", "QUIT"}));
    }

    // A greeting that comes one byte at a time never lets the silence limit run out;
    // the step's overall deadline ends it with the "not reachable" text.
    void troepfelnderGrussEndetAnDerFrist() {
        testhilfe::FeindPeer peer(QStringLiteral("smtp-tropfen"));
        QVERIFY(peer.port() > 0);
        Sendezugang z = zugang(QStringLiteral("starttls"), Verbindungsart::starttls);
        z.port = peer.port();
        // Only two limits are shortened and the one for connecting keeps its default. The silence
        // limit restarts with each byte received, so schrittMs is the one that has to end the
        // wait.
        netz::Zeitlimits limits;
        limits.antwortMs = 1000;
        limits.schrittMs = 1000;
        QElapsedTimer uhr;
        uhr.start();
        const Versandergebnis r = versand::pruefeVerbindung(kPasswort, z, limits);
        QVERIFY2(uhr.elapsed() < 15000, qPrintable(QString::number(uhr.elapsed())));
        QCOMPARE(r, (Versandergebnis{false, kNichtErreichbar, std::nullopt}));
    }

    // However long the server's reply, the message stays short.
    void langeAntwortenWerdenBegrenzt_data() {
        QTest::addColumn<QString>("szenario");
        QTest::addColumn<QString>("anfang");
        QTest::newRow("999 Zeilen zu 64000 Bytes")
            << QStringLiteral("smtp-riesenantwort")
            << versand::kNichtGeklappt +
                   QStringLiteral("Der Server hat unverständlich geantwortet (reply too long)");
        // Only the beginning can be compared, because the long rest is cut off. The length check
        // in the test body covers the end.
        QTest::newRow("554 über drei lange Zeilen")
            << QStringLiteral("smtp-lange-absage")
            << versand::kNichtGeklappt + QStringLiteral("554 aaaa");
    }

    void langeAntwortenWerdenBegrenzt() {
        QFETCH(QString, szenario);
        QFETCH(QString, anfang);
        testhilfe::FeindPeer peer(szenario);
        QVERIFY(peer.port() > 0);
        Sendezugang z = zugang(QStringLiteral("starttls"), Verbindungsart::starttls);
        z.port = peer.port();
        // The peer makes its 64 MB reply before the first byte goes out, which on a
        // busy machine can take longer than the short silence limit.
        const Versandergebnis r = versand::pruefeVerbindung(
            kPasswort, z, netz::Zeitlimits{.verbindenMs = 5000, .antwortMs = 30000});
        QVERIFY(!r.ok);
        // On failure only the first 400 characters are printed, so a text that was not limited
        // does not flood the test output.
        QVERIFY2(r.fehler->startsWith(anfang), qPrintable(r.fehler->left(400)));
        // The limit applies to the server's part, and the fixed introduction comes on top of it.
        QVERIFY2(r.fehler->size() <= versand::kNichtGeklappt.size() + netz::kMeldungZeichen,
                 qPrintable(QString::number(r.fehler->size())));
    }

    // A server that echoes the login data split over two reply lines: each piece is
    // masked, because the reply is searched as a whole.
    void geteiltesEchoWirdMaskiert_data() {
        QTest::addColumn<QString>("szenario");
        QTest::addColumn<QByteArray>("geheim");  // what the server splits
        QTest::addColumn<QString>("meldung");    // after "Der Versand hat nicht geklappt: "
        const QByteArray pw = "Sehr-Geheim-42";
        // Encoded the way AUTH PLAIN sends it: zero byte, user, zero byte, password. The user must
        // be the default one of zugang(), or the server would split a different value than the one
        // searched for.
        const QByteArray plain =
            (QByteArray(1, '\0') + "bob" + QByteArray(1, '\0') + pw).toBase64();
        // Each reply line keeps its code and its own mask. The pieces are no complete secret on
        // their own, so searching line by line would not find them.
        const QString schlicht = QStringLiteral("504 Abgelehnt: ***\n504 ***");
        // The status code on the second line sits between the two pieces.
        const QString erweitert = QStringLiteral("504 5.7.8 Abgelehnt: ***\n504 5.7.8 ***");
        QTest::newRow("AUTH PLAIN") << QStringLiteral("smtps-echo-plain") << plain << schlicht;
        QTest::newRow("AUTH LOGIN")
            << QStringLiteral("smtps-echo-login") << pw.toBase64() << schlicht;
        QTest::newRow("AUTH PLAIN, Statuscodes")
            << QStringLiteral("smtps-echo-plain-5xx") << plain << erweitert;
        QTest::newRow("AUTH LOGIN, Statuscodes")
            << QStringLiteral("smtps-echo-login-5xx") << pw.toBase64() << erweitert;
    }

    void geteiltesEchoWirdMaskiert() {
        QFETCH(QString, szenario);
        QFETCH(QByteArray, geheim);
        QFETCH(QString, meldung);
        testhilfe::FeindPeer peer(szenario);
        QVERIFY(peer.port() > 0);
        Sendezugang z = zugang(QStringLiteral("tls"), Verbindungsart::tls);
        z.server = QStringLiteral("localhost");
        z.port = peer.port();
        const Versandergebnis r =
            versand::pruefeVerbindung(QStringLiteral("Sehr-Geheim-42"), z, kKurz);
        QVERIFY(!r.ok);
        QCOMPARE(*r.fehler, versand::kNichtGeklappt + meldung);
        // The two halves are searched for separately, since a leaked half would not be found by
        // looking for the whole value.
        const QByteArray a = geheim.left(geheim.size() / 2), b = geheim.mid(geheim.size() / 2);
        // Without this check the test would also pass if the secret had never been sent and there
        // was nothing to mask.
        QVERIFY(peer.gehoert().join('\n').contains(geheim));  // the server did get it
        QVERIFY(!r.fehler->contains(QString::fromLatin1(a)));
        QVERIFY(!r.fehler->contains(QString::fromLatin1(b)));
    }

    void unvollstaendigOhneVerbindung() {
        StummerServer stumm;
        Sendezugang z = zugang(QStringLiteral("starttls"), Verbindungsart::starttls);
        z.port = stumm.port();
        // A user name of blanks makes the account incomplete while every other field stays valid,
        // so only this check can cause the refusal.
        z.benutzer = QStringLiteral("  ");
        QCOMPARE(versand::pruefeVerbindung(kPasswort, z),
                 (Versandergebnis{false, versand::kUnvollstaendig, std::nullopt}));
        // The refusal has to come before any connection is opened, which the error text alone does
        // not prove.
        QVERIFY(!stumm.server.waitForNewConnection(200));
    }
};

// Q_OBJECT is used in a source file here, so the code generated by moc is included at the very
// end, where the class is complete.
KONTIVO_TEST_MAIN(TestVersand)
#include "test_versand.moc"
