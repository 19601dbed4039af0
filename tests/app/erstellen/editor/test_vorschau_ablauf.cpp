#include <sys/stat.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/erstellen/daten/speicherregister.h"
#include "app/erstellen/editor/editor_seite.h"
#include "app/erstellen/editor/karten/positionen_karte.h"
#include "app/erstellen/editor/karten/positions_zeile.h"
#include "app/erstellen/editor/vorschau_ablauf.h"
#include "app/gemeinsam/kurzmeldung.h"
#include "app/geruest/reitermelder.h"
#include "app/profil.h"
#include "hilfe/meldungsleser.h"
#include "hilfe/umgebung.h"
#include "testhilfe.h"

using erstellen_ui::ErstellenSeite;
using erstellen_ui::Rechnungsart;
using Verhalten = testhilfe::OeffnenHost::Verhalten;

Q_DECLARE_METATYPE(Rechnungsart)

namespace {

void speichereVollesProfil() {
    firmenprofil::Verkaeuferprofil p;
    p.name = QStringLiteral("Malerei Özdemir");
    p.strasse = QStringLiteral("Hauptstraße 5");
    p.plz = QStringLiteral("10115");
    p.ort = QStringLiteral("Berlin");
    p.ustId = QStringLiteral("DE123456789");
    p.email = QStringLiteral("info@malerei.example");
    p.telefon = QStringLiteral("030 123456");
    QCOMPARE(p.speichern(), std::nullopt);
}

QStringList eintraege(const QString& ordner) {
    return QDir(ordner).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                  QDir::System);
}

}  // namespace

class TestVorschauAblauf : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void unvollstaendigMeldetOhneBeschaeftigt_data();
    void unvollstaendigMeldetOhneBeschaeftigt();
    void dateinameJeArt_data();
    void dateinameJeArt();
    void zweiteVorschauErsetztDieErste();
    void verlinkterOrdnerWirdNichtBetreten();
    void fremdeAntwortTeilt_data();
    void fremdeAntwortTeilt();
    void unlesbaresLogoMeldetUndGibtFrei();
    void schlussrechnungZiehtAngehakteAnzahlungenAb();

private:
    std::unique_ptr<testhilfe::Testumgebung> welt_;
    std::unique_ptr<geruest::Reitermelder> melder_;
    std::unique_ptr<QWidget> fenster_;

    ErstellenSeite* seite();
    void fuelleAus(ErstellenSeite* s);
    QString ordner() const;
    // Clicks the preview button and waits until the busy flag is cleared again.
    void vorschauBisFertig(ErstellenSeite* s);
};

void TestVorschauAblauf::init() {
    welt_ = std::make_unique<testhilfe::Testumgebung>();
    melder_ = std::make_unique<geruest::Reitermelder>();
}

void TestVorschauAblauf::cleanup() {
    fenster_.reset();
    melder_.reset();
    welt_.reset();
}

ErstellenSeite* TestVorschauAblauf::seite() {
    fenster_ = std::make_unique<QWidget>();
    auto* s = new ErstellenSeite(*melder_, fenster_.get());
    auto* layout = new QVBoxLayout(fenster_.get());
    layout->addWidget(s);
    fenster_->resize(720, 900);
    fenster_->show();
    return s;
}

void TestVorschauAblauf::fuelleAus(ErstellenSeite* s) {
    QTest::keyClicks(s->findChild<QLineEdit*>(QStringLiteral("kName")),
                     QStringLiteral("Beispiel AG"));
    erstellen_ui::PositionsZeile* z = s->positionenKarte()->zeilen().first();
    QTest::keyClicks(z->bezeichnung()->bereich(), QStringLiteral("Beratung"));
    QTest::keyClicks(z->preis()->zeile(), QStringLiteral("120,00"));
}

QString TestVorschauAblauf::ordner() const {
    return plattform::dienste().ordner->zwischenspeicherordner() +
           QStringLiteral("/kontivo_vorschau");
}

void TestVorschauAblauf::vorschauBisFertig(ErstellenSeite* s) {
    QVERIFY(s->vorschauKnopf()->isEnabled());
    s->vorschauKnopf()->click();
    // Rendering runs in the background with every action of the editor blocked.
    QVERIFY(s->zustand().beschaeftigt);
    QVERIFY(!s->vorschauKnopf()->isEnabled());
    QTRY_VERIFY(!s->zustand().beschaeftigt);
    QVERIFY(s->vorschauKnopf()->isEnabled());
}

// An incomplete form names what it lacks, as issuing does: the field gets the
// focus, and the notice stands clear of the buttons just pressed. Nothing is
// rendered and the busy flag stays off.
void TestVorschauAblauf::unvollstaendigMeldetOhneBeschaeftigt_data() {
    QTest::addColumn<QString>("fehlt");
    QTest::addColumn<QString>("meldung");
    QTest::addColumn<QString>("feld");
    QTest::newRow("Firmendaten") << "Firmendaten"
                                 << "Firmendaten: bitte Firma / Name eintragen."
                                 << "vName";
    QTest::newRow("Steuerkennung")
        << "Steuerkennung"
        << "Firmendaten: bitte die USt-IdNr. oder die Steuernummer eintragen – eine davon ist "
           "Pflicht auf der Rechnung."
        << "vUstId";
    QTest::newRow("Kundenname") << "Kundenname"
                                << "Kunde: bitte den Namen eintragen."
                                << "kName";
    QTest::newRow("Position")
        << "Position"
        << "Bitte mindestens eine vollständige Position erfassen: Bezeichnung, Menge und Preis."
        << "bezeichnung";
}

void TestVorschauAblauf::unvollstaendigMeldetOhneBeschaeftigt() {
    QFETCH(QString, fehlt);
    QFETCH(QString, feld);
    testhilfe::OeffnenHost host;
    if (fehlt != QLatin1String("Firmendaten")) speichereVollesProfil();
    ErstellenSeite* s = seite();
    fuelleAus(s);
    erstellen_ui::EditorZustand& z = s->zustand();
    if (fehlt == QLatin1String("Steuerkennung")) {
        z.vUstId.clear();
        z.vSteuernummer.clear();
    } else if (fehlt == QLatin1String("Kundenname")) {
        z.kName = QStringLiteral(" ");
    } else if (fehlt == QLatin1String("Position")) {
        z.positionen().first()->preis.clear();
    }
    s->aktualisieren();
    QVERIFY(!z.entwurf());
    // Scrolled down to the buttons, as the user is who presses them.
    s->vorschauKnopf()->setFocus();
    s->findChild<QScrollArea*>()->ensureWidgetVisible(s->vorschauKnopf());
    s->vorschauKnopf()->click();
    QVERIFY(!z.beschaeftigt);
    const auto m = testhilfe::meldung(s);
    QVERIFY(m);
    QTEST(m->text, "meldung");
    QCOMPARE(m->dauerMs, 4000);
    // The window's focus, also while another window is active.
    QWidget* fokus = s->window()->focusWidget();
    QVERIFY(fokus);
    QCOMPARE(fokus->objectName(), feld);
    QWidget* fenster = s->window();
    const QRect notiz = gemeinsam::Kurzmeldung::von(fenster)->geometry();
    for (QPushButton* k : {s->vorschauKnopf(), s->findChild<QPushButton*>("entwurfSpeichern")}) {
        const QRect sichtbar = k->visibleRegion().boundingRect();
        if (sichtbar.isEmpty()) continue;
        QVERIFY2(!notiz.intersects(QRect(k->mapTo(fenster, sichtbar.topLeft()), sichtbar.size())),
                 qPrintable(k->text()));
    }
    QTest::qWait(50);
    QVERIFY(!QFileInfo::exists(ordner()));
    QVERIFY(host.rufe.isEmpty());
    QVERIFY(welt_->teilen->dateien.isEmpty());
}

void TestVorschauAblauf::dateinameJeArt_data() {
    QTest::addColumn<Rechnungsart>("art");
    QTest::addColumn<QString>("datei");
    QTest::newRow("Rechnung") << Rechnungsart::standard
                              << QStringLiteral("Vorschau_Rechnung-Entwurf.pdf");
    QTest::newRow("Anzahlung") << Rechnungsart::anzahlung
                               << QStringLiteral("Vorschau_Anzahlungsrechnung-Entwurf.pdf");
    QTest::newRow("Schluss") << Rechnungsart::schluss
                             << QStringLiteral("Vorschau_Rechnung-Entwurf.pdf");
    QTest::newRow("Gutschrift") << Rechnungsart::gutschrift
                                << QStringLiteral("Vorschau_Gutschrift-Entwurf.pdf");
}

void TestVorschauAblauf::dateinameJeArt() {
    QFETCH(Rechnungsart, art);
    QFETCH(QString, datei);
    testhilfe::OeffnenHost host(Verhalten::wahr);
    speichereVollesProfil();
    ErstellenSeite* s = seite();
    fuelleAus(s);
    s->zustand().art = art;
    s->aktualisieren();
    vorschauBisFertig(s);

    const QString pfad = ordner() + QLatin1Char('/') + datei;
    QCOMPARE(eintraege(ordner()), QStringList{datei});
    QVERIFY(testhilfe::lies(pfad).startsWith("%PDF-"));
    QCOMPARE(host.rufe.size(), 1);
    QCOMPARE(host.rufe.first().methode, QStringLiteral("oeffneDatei"));
    QCOMPARE(host.rufe.first().argument.toString(), pfad);
    QVERIFY(welt_->teilen->dateien.isEmpty());  // the viewer opened it: no share sheet
    QVERIFY(!testhilfe::meldung(s));
    // The folder is the user's alone.
    QCOMPARE(QFileInfo(ordner()).permissions() & 0x7777,
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                 QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    // A draft, not an invoice: nothing was archived.
    const ablage::Ablage::Oeffnung ablage = erstellen_ui::appAblage();
    QVERIFY(ablage.ok());
    QVERIFY(ablage.geoeffnet->rechnungen().isEmpty());
}

void TestVorschauAblauf::zweiteVorschauErsetztDieErste() {
    testhilfe::OeffnenHost host;
    speichereVollesProfil();
    ErstellenSeite* s = seite();
    fuelleAus(s);
    s->zustand().art = Rechnungsart::gutschrift;
    vorschauBisFertig(s);
    QCOMPARE(eintraege(ordner()), QStringList{QStringLiteral("Vorschau_Gutschrift-Entwurf.pdf")});

    // Whatever else lies there goes too; a link goes as a link, its target stays.
    QTemporaryDir draussen;
    const QString fremd = testhilfe::speichere(draussen, QStringLiteral("fremd.txt"), "bleibt");
    QVERIFY(QDir(ordner()).mkpath(QStringLiteral("unter/tiefer")));
    QVERIFY(QFile::link(draussen.path(), ordner() + QStringLiteral("/unter/verweis")));
    QVERIFY(QFile::link(fremd, ordner() + QStringLiteral("/verweis.txt")));

    s->zustand().art = Rechnungsart::standard;
    vorschauBisFertig(s);
    QCOMPARE(eintraege(ordner()), QStringList{QStringLiteral("Vorschau_Rechnung-Entwurf.pdf")});
    QCOMPARE(testhilfe::lies(fremd), QByteArray("bleibt"));
    QCOMPARE(host.rufe.size(), 2);
}

void TestVorschauAblauf::verlinkterOrdnerWirdNichtBetreten() {
    testhilfe::OeffnenHost host;
    speichereVollesProfil();
    // Someone planted a link where the preview folder belongs.
    QTemporaryDir fremd;
    const QString inhalt = testhilfe::speichere(fremd, QStringLiteral("wichtig.txt"), "bleibt");
    QVERIFY(QDir().mkpath(plattform::dienste().ordner->zwischenspeicherordner()));
    QVERIFY(QFile::link(fremd.path(), ordner()));

    ErstellenSeite* s = seite();
    fuelleAus(s);
    vorschauBisFertig(s);
    QCOMPARE(eintraege(fremd.path()), QStringList{QStringLiteral("wichtig.txt")});
    QCOMPARE(testhilfe::lies(inhalt), QByteArray("bleibt"));
    QCOMPARE(QFileInfo(ordner()).symLinkTarget(), fremd.path());
    QVERIFY(host.rufe.isEmpty());
    QVERIFY(welt_->teilen->dateien.isEmpty());
    QVERIFY(testhilfe::sichtbareMeldung(s).startsWith(QStringLiteral("Vorschau fehlgeschlagen: ")));
}

void TestVorschauAblauf::fremdeAntwortTeilt_data() {
    QTest::addColumn<int>("verhalten");  // -1: no handler on the host
    QTest::newRow("falsch") << int(Verhalten::falsch);
    QTest::newRow("Fehler") << int(Verhalten::fehler);
    QTest::newRow("nicht implementiert") << int(Verhalten::nichtImplementiert);
    QTest::newRow("ohne Wert") << int(Verhalten::ohneWert);
    QTest::newRow("kein Handler") << -1;
}

void TestVorschauAblauf::fremdeAntwortTeilt() {
    QFETCH(int, verhalten);
    std::optional<testhilfe::OeffnenHost> host;
    if (verhalten >= 0) host.emplace(Verhalten(verhalten));
    speichereVollesProfil();
    ErstellenSeite* s = seite();
    fuelleAus(s);
    vorschauBisFertig(s);

    QCOMPARE(welt_->teilen->dateien.size(), 1);
    const testhilfe::Teilen::Datei& geteilt = welt_->teilen->dateien.first();
    QCOMPARE(geteilt.pfad, ordner() + QStringLiteral("/Vorschau_Rechnung-Entwurf.pdf"));
    QCOMPARE(geteilt.mimeTyp, QStringLiteral("application/pdf"));
    QCOMPARE(geteilt.betreff, QStringLiteral("Vorschau (Entwurf)"));
    QVERIFY(geteilt.inhalt.startsWith("%PDF-"));
    QVERIFY(!testhilfe::meldung(s));
}

void TestVorschauAblauf::unlesbaresLogoMeldetUndGibtFrei() {
    testhilfe::OeffnenHost host;
    speichereVollesProfil();
    QCOMPARE(firmenprofil::speichereLogo("kein Bild, nur Text"), std::nullopt);
    ErstellenSeite* s = seite();
    fuelleAus(s);
    vorschauBisFertig(s);
    QVERIFY(testhilfe::sichtbareMeldung(s).startsWith(QStringLiteral("Vorschau fehlgeschlagen: ")));
    QVERIFY(host.rufe.isEmpty());
    QVERIFY(eintraege(ordner()).isEmpty());
}

void TestVorschauAblauf::schlussrechnungZiehtAngehakteAnzahlungenAb() {
    testhilfe::OeffnenHost host;
    speichereVollesProfil();
    const kunden::Kundenstamm::Oeffnung stamm = erstellen_ui::appKundenstamm();
    QVERIFY(stamm.ok());
    const kunden::Kunde kunde = stamm.geoeffnet
                                    ->anlegen({.name = QStringLiteral("Bau GmbH"),
                                               .plz = QStringLiteral("50667"),
                                               .ort = QStringLiteral("Köln"),
                                               .email = QStringLiteral("b@bau.example")})
                                    .kunde;
    {
        // Two down payments issued to that customer.
        erstellen_ui::EditorZustand z;
        z.ladeErstbesuch();
        z.art = Rechnungsart::anzahlung;
        z.waehleKunde(kunde);
        z.positionen().first()->bezeichnung = QStringLiteral("Abschlag");
        const ablage::Ablage::Oeffnung ablage = erstellen_ui::appAblage();
        QVERIFY(ablage.ok());
        for (const QString& preis : {QStringLiteral("1000"), QStringLiteral("500")}) {
            z.positionen().first()->preis = preis;
            std::optional<modell::Rechnung> r = z.entwurf();
            QVERIFY(r);
            QVERIFY(ablage.geoeffnet->ausstellenUndAblegen(*r).ok());
        }
    }
    ErstellenSeite* s = seite();
    erstellen_ui::EditorZustand& z = s->zustand();
    z.art = Rechnungsart::schluss;
    z.waehleKunde(kunde);
    z.positionen().first()->bezeichnung = QStringLiteral("Restarbeiten");
    z.positionen().first()->preis = QStringLiteral("3000");
    const QString pdf = ordner() + QStringLiteral("/Vorschau_Rechnung-Entwurf.pdf");
    const auto text = [&pdf] {
        return testhilfe::lauf(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).text;
    };

    z.setzeAnzahlung(QStringLiteral("RE-2026-0001"), true);
    z.setzeAnzahlung(QStringLiteral("RE-2026-0002"), true);
    s->aktualisieren();
    vorschauBisFertig(s);
    const QString mitAbzug = text();
    QVERIFY2(mitAbzug.contains(QStringLiteral("Bau GmbH")), qPrintable(mitAbzug));
    QVERIFY2(mitAbzug.contains(QStringLiteral("RE-2026-0001")), qPrintable(mitAbzug));
    QVERIFY2(mitAbzug.contains(QStringLiteral("RE-2026-0002")), qPrintable(mitAbzug));

    z.setzeAnzahlung(QStringLiteral("RE-2026-0001"), false);
    z.setzeAnzahlung(QStringLiteral("RE-2026-0002"), false);
    s->aktualisieren();
    vorschauBisFertig(s);
    const QString ohneAbzug = text();
    QVERIFY2(ohneAbzug.contains(QStringLiteral("Bau GmbH")), qPrintable(ohneAbzug));
    QVERIFY2(!ohneAbzug.contains(QStringLiteral("RE-2026-000")), qPrintable(ohneAbzug));
}

KONTIVO_TEST_MAIN(TestVorschauAblauf)
#include "test_vorschau_ablauf.moc"
