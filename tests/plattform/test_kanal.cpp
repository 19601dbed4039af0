#include <QObject>

#include "plattform/kanal.h"
#include "plattform/oeffnen.h"
#include "testhilfe.h"

using kanal::Antwort;
using kanal::Antwortart;

namespace {

const QString oeffnenName = QStringLiteral("kontivo/oeffnen");

kanal::Kanal hostEnde() { return kanal::Kanal(oeffnenName, kanal::Ende::host); }

// Calls an entry point and answers what it reported; none when it never answered.
std::optional<bool> frage(const oeffnen::Funktion& funktion, const QString& pfad) {
    std::optional<bool> antwort;
    funktion(pfad, [&antwort](bool ja) { antwort = ja; });
    return antwort;
}

}  // namespace

class TestKanal : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();

    // The channel itself
    void rufErreichtDasAndereEnde();
    void ohneHandlerKommtKeinHandler();
    void eigenerHandlerHoertEigeneRufeNicht();
    void spaeteAntwortErreichtDenRufer();
    void spaeteAntwortNachEndeDesKontextsFaelltWeg();
    void doppelteAntwortZaehltEinmal();
    void handlerDarfSichSelbstEntfernen();

    // The open-file functions
    void antwortenWerdenZuWahrheit_data();
    void antwortenWerdenZuWahrheit();
    void leererPfadRuftNicht_data();
    void leererPfadRuftNicht();
    void ohneHostHandlerFalsch();
    void argumentIstDerPfadAlsText();
    void mehrereRufeZugleichBekommenJeIhreAntwort();
};

void TestKanal::init() { kanal::entferneAlleHandler(); }

void TestKanal::rufErreichtDasAndereEnde() {
    const kanal::Kanal host(QStringLiteral("probe"), kanal::Ende::host);
    const kanal::Kanal app(QStringLiteral("probe"), kanal::Ende::app);
    kanal::Aufruf gesehen;
    host.setzeHandler([&gesehen](const kanal::Aufruf& a, const kanal::Antworter& antworte) {
        gesehen = a;
        antworte(Antwort::alsFehler(QStringLiteral("c"), QStringLiteral("m"), 7));
    });
    std::optional<Antwort> antwort;
    app.rufe(QStringLiteral("tu"), QStringLiteral("/a"), [&](const Antwort& a) { antwort = a; });
    QCOMPARE(gesehen.methode, QStringLiteral("tu"));
    QCOMPARE(gesehen.argument, QVariant(QStringLiteral("/a")));
    QVERIFY(antwort);
    QCOMPARE(antwort->art, Antwortart::fehler);
    QCOMPARE(antwort->code, QStringLiteral("c"));
    QCOMPARE(antwort->nachricht, QStringLiteral("m"));
    QCOMPARE(antwort->details, QVariant(7));

    // and the other way round, on another channel name nothing is heard
    const kanal::Kanal fremd(QStringLiteral("anders"), kanal::Ende::app);
    std::optional<Antwort> fremdAntwort;
    fremd.rufe(QStringLiteral("tu"), {}, [&](const Antwort& a) { fremdAntwort = a; });
    QCOMPARE(fremdAntwort->art, Antwortart::keinHandler);
}

void TestKanal::ohneHandlerKommtKeinHandler() {
    const kanal::Kanal app(oeffnenName, kanal::Ende::app);
    std::optional<Antwort> antwort;
    app.rufe(QStringLiteral("x"), {}, [&](const Antwort& a) { antwort = a; });
    QVERIFY(antwort);
    QCOMPARE(antwort->art, Antwortart::keinHandler);
}

void TestKanal::eigenerHandlerHoertEigeneRufeNicht() {
    const kanal::Kanal app(oeffnenName, kanal::Ende::app);
    bool gehoert = false;
    app.setzeHandler([&](const kanal::Aufruf&, const kanal::Antworter& antworte) {
        gehoert = true;
        antworte(Antwort::ohneWert());
    });
    std::optional<Antwort> antwort;
    app.rufe(QStringLiteral("x"), {}, [&](const Antwort& a) { antwort = a; });
    QVERIFY(!gehoert);
    QCOMPARE(antwort->art, Antwortart::keinHandler);
}

void TestKanal::spaeteAntwortErreichtDenRufer() {
    kanal::Antworter spaeter;
    hostEnde().setzeHandler(
        [&](const kanal::Aufruf&, const kanal::Antworter& antworte) { spaeter = antworte; });
    std::optional<Antwort> antwort;
    kanal::Kanal(oeffnenName, kanal::Ende::app)
        .rufe(QStringLiteral("x"), {}, [&](const Antwort& a) { antwort = a; });
    QVERIFY(!antwort);
    spaeter(Antwort::mitWert(QStringLiteral("ja")));
    QVERIFY(antwort);
    QCOMPARE(antwort->wert, QVariant(QStringLiteral("ja")));
}

void TestKanal::spaeteAntwortNachEndeDesKontextsFaelltWeg() {
    kanal::Antworter spaeter;
    hostEnde().setzeHandler(
        [&](const kanal::Aufruf&, const kanal::Antworter& antworte) { spaeter = antworte; });
    bool angekommen = false;
    auto* seite = new QObject;
    kanal::Kanal(oeffnenName, kanal::Ende::app)
        .rufe(QStringLiteral("x"), {}, seite, [&](const Antwort&) { angekommen = true; });
    delete seite;
    spaeter(Antwort::mitWert(true));
    QVERIFY(!angekommen);
}

void TestKanal::doppelteAntwortZaehltEinmal() {
    hostEnde().setzeHandler([](const kanal::Aufruf&, const kanal::Antworter& antworte) {
        antworte(Antwort::mitWert(true));
        antworte(Antwort::mitWert(false));
    });
    int antworten = 0;
    QVariant wert;
    kanal::Kanal(oeffnenName, kanal::Ende::app)
        .rufe(QStringLiteral("x"), {}, [&](const Antwort& a) {
            ++antworten;
            wert = a.wert;
        });
    QCOMPARE(antworten, 1);
    QCOMPARE(wert, QVariant(true));
}

void TestKanal::handlerDarfSichSelbstEntfernen() {
    const kanal::Kanal host = hostEnde();
    host.setzeHandler([host](const kanal::Aufruf&, const kanal::Antworter& antworte) {
        host.setzeHandler({});
        antworte(Antwort::mitWert(true));
    });
    QCOMPARE(frage(oeffnen::oeffneDatei, QStringLiteral("/x")), std::optional<bool>(true));
    QVERIFY(!host.hatHandler());
    QCOMPARE(frage(oeffnen::oeffneDatei, QStringLiteral("/x")), std::optional<bool>(false));
}

void TestKanal::antwortenWerdenZuWahrheit_data() {
    QTest::addColumn<int>("art");
    QTest::addColumn<QVariant>("wert");
    QTest::addColumn<bool>("erwartet");
    const auto wert = int(Antwortart::wert);
    QTest::newRow("wahr") << wert << QVariant(true) << true;
    QTest::newRow("falsch") << wert << QVariant(false) << false;
    QTest::newRow("null") << wert << QVariant() << false;
    QTest::newRow("Text statt Wahrheit") << wert << QVariant(QStringLiteral("true")) << false;
    QTest::newRow("Zahl statt Wahrheit") << wert << QVariant(1) << false;
    QTest::newRow("Fehler pfad_fehlt") << int(Antwortart::fehler) << QVariant() << false;
    QTest::newRow("nicht implementiert")
        << int(Antwortart::nichtImplementiert) << QVariant() << false;
}

void TestKanal::antwortenWerdenZuWahrheit() {
    QFETCH(int, art);
    QFETCH(QVariant, wert);
    QFETCH(bool, erwartet);
    hostEnde().setzeHandler([&](const kanal::Aufruf& a, const kanal::Antworter& antworte) {
        switch (Antwortart(art)) {
            case Antwortart::wert:
                return antworte(Antwort::mitWert(wert));
            case Antwortart::fehler:
                return antworte(Antwort::alsFehler(
                    QStringLiteral("pfad_fehlt"),
                    QStringLiteral("Es wurde kein Dateipfad übergeben."), a.methode));
            default:
                return antworte(Antwort::nichtImplementiert());
        }
    });
    QCOMPARE(frage(oeffnen::oeffneDatei, QStringLiteral("/tmp/a.pdf")),
             std::optional<bool>(erwartet));
    QCOMPARE(frage(oeffnen::zeigeImFinder, QStringLiteral("/tmp/a.zip")),
             std::optional<bool>(erwartet));
}

void TestKanal::leererPfadRuftNicht_data() {
    QTest::addColumn<bool>("zeigen");
    QTest::newRow("oeffneDatei") << false;
    QTest::newRow("zeigeImFinder") << true;
}

void TestKanal::leererPfadRuftNicht() {
    QFETCH(bool, zeigen);
    int rufe = 0;
    hostEnde().setzeHandler([&](const kanal::Aufruf&, const kanal::Antworter& antworte) {
        ++rufe;
        antworte(Antwort::mitWert(true));
    });
    const oeffnen::Funktion& f = zeigen ? oeffnen::zeigeImFinder : oeffnen::oeffneDatei;
    QCOMPARE(frage(f, QString()), std::optional<bool>(false));
    QCOMPARE(rufe, 0);
}

void TestKanal::ohneHostHandlerFalsch() {
    QCOMPARE(frage(oeffnen::oeffneDatei, QStringLiteral("/tmp/a.pdf")), std::optional<bool>(false));
    QCOMPARE(frage(oeffnen::zeigeImFinder, QStringLiteral("/tmp/a.pdf")),
             std::optional<bool>(false));
}

void TestKanal::argumentIstDerPfadAlsText() {
    QList<kanal::Aufruf> rufe;
    hostEnde().setzeHandler([&](const kanal::Aufruf& a, const kanal::Antworter& antworte) {
        rufe << a;
        antworte(Antwort::mitWert(true));
    });
    frage(oeffnen::oeffneDatei, QStringLiteral("/tmp/ä b.pdf"));
    frage(oeffnen::zeigeImFinder, QStringLiteral("/tmp/c.zip"));
    QCOMPARE(rufe.size(), 2);
    QCOMPARE(rufe[0].methode, QStringLiteral("oeffneDatei"));
    QCOMPARE(rufe[0].argument.typeId(), int(QMetaType::QString));
    QCOMPARE(rufe[0].argument.toString(), QStringLiteral("/tmp/ä b.pdf"));
    QCOMPARE(rufe[1].methode, QStringLiteral("zeigeImFinder"));
    QCOMPARE(rufe[1].argument.toString(), QStringLiteral("/tmp/c.zip"));
}

void TestKanal::mehrereRufeZugleichBekommenJeIhreAntwort() {
    QList<std::pair<QString, kanal::Antworter>> offen;
    hostEnde().setzeHandler([&](const kanal::Aufruf& a, const kanal::Antworter& antworte) {
        offen.append({a.argument.toString(), antworte});
    });
    std::optional<bool> a;
    std::optional<bool> b;
    oeffnen::oeffneDatei(QStringLiteral("/a"), [&](bool ja) { a = ja; });
    oeffnen::oeffneDatei(QStringLiteral("/b"), [&](bool ja) { b = ja; });
    QCOMPARE(offen.size(), 2);
    offen[1].second(Antwort::mitWert(true));
    offen[0].second(Antwort::mitWert(false));
    QCOMPARE(a, std::optional<bool>(false));
    QCOMPARE(b, std::optional<bool>(true));
}

KONTIVO_TEST_MAIN(TestKanal)
#include "test_kanal.moc"
