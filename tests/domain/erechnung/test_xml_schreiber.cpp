#include <QDomDocument>
#include <stdexcept>

#include "domain/erechnung/xml_schreiber.h"
#include "testhilfe.h"

using xml_schreiber::Inhalt;
using xml_schreiber::Xe;

namespace {

const QByteArray kopf = "<?xml version='1.0' encoding='UTF-8'?>\n";

QByteArray alsDokument(const Xe& wurzel) { return xml_schreiber::serialisiere(wurzel, {}); }

// The markup after the declaration line.
QByteArray markup(const Xe& wurzel) { return alsDokument(wurzel).mid(kopf.size()); }

}  // namespace

class TestXmlSchreiber : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void elementFormen_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("attrName");
        QTest::addColumn<QString>("attrWert");
        QTest::addColumn<QByteArray>("erwartet");
        const QString keiner;
        QTest::newRow("leerer Text ist wie kein Text")
            << QString(u""_qs) << keiner << keiner << QByteArray("<cbc:StreetName />");
        QTest::newRow("ohne Text")
            << keiner << keiner << keiner << QByteArray("<cbc:StreetName />");
        QTest::newRow("Text mit Auszeichnungszeichen")
            << QStringLiteral("A & B <C>") << keiner << keiner
            << QByteArray("<cbc:StreetName>A &amp; B &lt;C&gt;</cbc:StreetName>");
        QTest::newRow("Anführungszeichen und Zeilenumbruch bleiben im Text")
            << QStringLiteral("\"x\" 'y'\nz") << keiner << keiner
            << QByteArray("<cbc:StreetName>\"x\" 'y'\nz</cbc:StreetName>");
        QTest::newRow("Umlaute als UTF-8")
            << QStringLiteral("Müllerstraße €") << keiner << keiner
            << QStringLiteral("<cbc:StreetName>Müllerstraße €</cbc:StreetName>").toUtf8();
        QTest::newRow("Attribut an leerem Element")
            << keiner << QStringLiteral("schemeID") << QStringLiteral("EM")
            << QByteArray("<cbc:StreetName schemeID=\"EM\" />");
        QTest::newRow("Attributwert maskiert")
            << QStringLiteral("1") << QStringLiteral("a") << QStringLiteral("<&>\"'\r\n\tx")
            << QByteArray(
                   "<cbc:StreetName a=\"&lt;&amp;&gt;&quot;'&#13;&#10;&#09;x\">1</cbc:StreetName>");
        QTest::newRow("Steuerzeichen fallen weg")
            << QStringLiteral("A\u0001B\u001FC\u0000D\uFFFEE\uFFFF") << QStringLiteral("a")
            << QStringLiteral("x\u0008y\u000Bz")
            << QByteArray("<cbc:StreetName a=\"xyz\">ABCDE</cbc:StreetName>");
        QTest::newRow("einzelne Surrogate fallen weg, Paare bleiben")
            << QString::fromUtf16(
                   u"a\xD800"
                   u"b\xDC00"
                   u"c\U0001F600"
                   u"d\xD83D")
            << keiner << keiner
            << QStringLiteral("<cbc:StreetName>abc\U0001F600d</cbc:StreetName>").toUtf8();
        QTest::newRow("nur verbotene Zeichen: leeres Element wie ohne Text")
            << QStringLiteral("\u0002\uFFFF") << keiner << keiner
            << QByteArray("<cbc:StreetName />");
    }

    void elementFormen() {
        QFETCH(QString, text);
        QFETCH(QString, attrName);
        QFETCH(QString, attrWert);
        QFETCH(QByteArray, erwartet);
        Inhalt inhalt;
        if (!text.isNull()) inhalt.text = text;
        if (!attrName.isNull()) inhalt.attrName = attrName;
        if (!attrWert.isNull()) inhalt.attrWert = attrWert;
        QCOMPARE(markup(Xe(QStringLiteral("cbc:StreetName"), inhalt)), erwartet);
    }

    void dokumentMitDeklarationenNurAnDerWurzel() {
        Xe wurzel(QStringLiteral("Invoice"));
        wurzel.e(QStringLiteral("cbc:ID"), QStringLiteral("RE-1"));
        wurzel.e(QStringLiteral("cac:Party")).e(QStringLiteral("cbc:Name"), QStringLiteral("X"));
        const QByteArray doc = xml_schreiber::serialisiere(
            wurzel, QStringLiteral(" xmlns=\"urn:a\" xmlns:cbc=\"urn:b\""));
        QCOMPARE(doc,
                 QByteArray("<?xml version='1.0' encoding='UTF-8'?>\n"
                            "<Invoice xmlns=\"urn:a\" xmlns:cbc=\"urn:b\"><cbc:ID>RE-1</cbc:ID>"
                            "<cac:Party><cbc:Name>X</cbc:Name></cac:Party></Invoice>"));
        QCOMPARE(doc.count('\n'), 1);
        QCOMPARE(xml_schreiber::serialisiere(
                     wurzel, QStringLiteral(" xmlns=\"urn:a\" xmlns:cbc=\"urn:b\"")),
                 doc);
    }

    void textKommtVorDenKindern() {
        Xe wurzel(QStringLiteral("a"), {.text = QStringLiteral("t")});
        wurzel.e(QStringLiteral("b"));
        QCOMPARE(markup(wurzel), QByteArray("<a>t<b /></a>"));
    }

    void attributOhneWertIstEinFehlerDesSchreibers() {
        Xe wurzel(QStringLiteral("a"));
        wurzel.e(QStringLiteral("b"),
                 {.text = QStringLiteral("1"), .attrName = QStringLiteral("unitCode")});
        QVERIFY_THROWS_EXCEPTION(std::logic_error, alsDokument(wurzel));
    }

    // The writers keep a reference to a child and fill it after appending its
    // siblings; under the sanitizers a moved child would show up here.
    void verweiseBleibenBeiNeuenGeschwisternGueltig() {
        Xe wurzel(QStringLiteral("r"));
        Xe& erstes = wurzel.e(QStringLiteral("k0"));
        Xe& enkel = erstes.e(QStringLiteral("g"));
        QList<Xe*> kinder{&erstes};
        for (int i = 1; i < 200; ++i) kinder.append(&wurzel.e(QStringLiteral("k%1").arg(i)));
        erstes.e(QStringLiteral("spaet"), QStringLiteral("ja"));
        enkel.text = QStringLiteral("noch da");
        for (int i = 0; i < kinder.size(); ++i) {
            kinder[i]->attrName = QStringLiteral("n");
            kinder[i]->attrWert = QString::number(i);
        }
        const QByteArray m = markup(wurzel);
        QVERIFY(m.startsWith("<r><k0 n=\"0\"><g>noch da</g><spaet>ja</spaet></k0><k1 n=\"1\" />"));
        QVERIFY(m.endsWith("<k199 n=\"199\" /></r>"));
    }

    // Whatever a user types, the document stays well-formed and reads back to the
    // text minus the characters XML cannot carry.
    void ergebnisIstWohlgeformtUndLiestSichZurueck() {
        QString boese;
        for (char16_t c = 0; c < 0x80; ++c) boese.append(QChar(c));
        boese += QString::fromUtf16(u"\xDFFF\xD800\uFFFE\U0001F4A9ä€");
        Xe wurzel(QStringLiteral("r:wurzel"));
        wurzel.e(QStringLiteral("r:t"),
                 {.text = boese, .attrName = QStringLiteral("a"), .attrWert = boese});
        const QByteArray doc =
            xml_schreiber::serialisiere(wurzel, QStringLiteral(" xmlns:r=\"urn:r\""));

        QDomDocument dom;
        QString fehler;
        QVERIFY2(dom.setContent(doc, true, &fehler), qPrintable(fehler));
        const QDomElement t = dom.documentElement().firstChildElement();
        QCOMPARE(t.namespaceURI(), QStringLiteral("urn:r"));
        QString erwartet;
        for (char16_t c = 0; c < 0x80; ++c) {
            if (c >= 0x20 || c == 0x9 || c == 0xA || c == 0xD) erwartet.append(QChar(c));
        }
        erwartet += QString::fromUtf16(u"\U0001F4A9ä€");
        QCOMPARE(t.attribute(QStringLiteral("a")), erwartet);
        // A parser turns a literal carriage return in content into a line feed.
        QCOMPARE(t.text(), QString(erwartet).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    }
};

KONTIVO_TEST_MAIN(TestXmlSchreiber)
#include "test_xml_schreiber.moc"
