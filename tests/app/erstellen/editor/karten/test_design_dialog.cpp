#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/erstellen/daten/belegdesign_speicher.h"
#include "app/erstellen/editor/editor_seite.h"
#include "app/erstellen/editor/karten/design_dialog.h"
#include "app/erstellen/editor/karten/firma_karte.h"
#include "app/erstellen/editor/karten/positionen_karte.h"
#include "app/erstellen/editor/karten/positions_zeile.h"
#include "app/geruest/reitermelder.h"
#include "app/profil.h"
#include "hilfe/barrierefreiheit.h"
#include "hilfe/dialogfahrer.h"
#include "hilfe/meldungsleser.h"
#include "hilfe/umgebung.h"
#include "testhilfe.h"

using belegdesign::Beleglayout;
using belegdesign::Belegschrift;
using erstellen_ui::DesignDialog;
using erstellen_ui::ErstellenSeite;

namespace {

void speichereVollesProfil() {
    firmenprofil::Verkaeuferprofil p;
    p.name = QStringLiteral("Malerei Özdemir");
    p.strasse = QStringLiteral("Hauptstraße 5");
    p.plz = QStringLiteral("10115");
    p.ort = QStringLiteral("Berlin");
    p.ustId = QStringLiteral("DE123456789");
    QCOMPARE(p.speichern(), std::nullopt);
}

QByteArray bildBytes(const char* format) {
    QImage bild(24, 12, QImage::Format_ARGB32);
    bild.fill(QColor(0x16, 0xA3, 0x4A));
    QByteArray bytes;
    QBuffer puffer(&bytes);
    puffer.open(QIODevice::WriteOnly);
    if (!bild.save(&puffer, format)) qFatal("Bildformat %s fehlt", format);
    return bytes;
}

// Does something with the design dialog once it is open and makes sure it is
// closed afterwards, also when a check inside failed.
void imDialog(testhilfe::Dialogfahrer& fahrer, std::function<void(DesignDialog*)> tun) {
    fahrer.wennDialog([tun](QWidget* fenster) {
        auto* dialog = qobject_cast<DesignDialog*>(fenster);
        struct Schliessen {
            QPointer<QWidget> fenster;
            ~Schliessen() {
                if (auto* d = qobject_cast<QDialog*>(fenster.data()); d && d->isVisible())
                    d->reject();
            }
        } schliessen{fenster};
        if (!dialog) QFAIL("Der Dialog ist kein DesignDialog");
        tun(dialog);
    });
}

}  // namespace

class TestDesignDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void abbrechenSpeichertNichts_data();
    void abbrechenSpeichertNichts();
    void uebernehmenSpeichertUndZeigt();
    void fremdeFarbeBleibt();
    void speicherfehlerBehaeltDesign();
    void vorschauSchreibtProbe();
    void vorschauOhneKundeMeldet();
    void logoWaehlenErsetzenEntfernen();
    void unlesbaresBildWirdAbgelehnt();
    void jedesBedienelementHatEinenNamen();

private:
    std::unique_ptr<testhilfe::Testumgebung> welt_;
    std::unique_ptr<geruest::Reitermelder> melder_;
    std::unique_ptr<QWidget> fenster_;

    ErstellenSeite* seite();
    // The design row's text in the company card.
    QString designZeile(ErstellenSeite* s) const;
};

void TestDesignDialog::init() {
    welt_ = std::make_unique<testhilfe::Testumgebung>();
    melder_ = std::make_unique<geruest::Reitermelder>();
}

void TestDesignDialog::cleanup() {
    fenster_.reset();
    melder_.reset();
    welt_.reset();
}

ErstellenSeite* TestDesignDialog::seite() {
    fenster_ = std::make_unique<QWidget>();
    auto* s = new ErstellenSeite(*melder_, fenster_.get());
    auto* layout = new QVBoxLayout(fenster_.get());
    layout->addWidget(s);
    fenster_->resize(720, 900);
    fenster_->show();
    if (s->firmaKarte()->eingeklappt()) s->firmaKarte()->zeile()->click();
    return s;
}

QString TestDesignDialog::designZeile(ErstellenSeite* s) const {
    for (QLabel* l : s->firmaKarte()->findChildren<QLabel*>()) {
        if (l->text().startsWith(QStringLiteral("Aussehen: "))) return l->text();
    }
    return {};
}

void TestDesignDialog::abbrechenSpeichertNichts_data() {
    QTest::addColumn<bool>("perKnopf");  // false: closed with Esc
    QTest::newRow("Abbrechen") << true;
    QTest::newRow("Esc") << false;
}

void TestDesignDialog::abbrechenSpeichertNichts() {
    QFETCH(bool, perKnopf);
    ErstellenSeite* s = seite();
    const QString vorher = designZeile(s);
    QCOMPARE(vorher, QStringLiteral("Aussehen: Konservativ · Serifenlos"));
    testhilfe::Dialogfahrer fahrer;
    imDialog(fahrer, [perKnopf](DesignDialog* d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("Aussehen der Rechnung"));
        d->layoutKnopf(1)->click();  // Signal
        d->farbfeld(3)->click();     // Bordeaux
        QCOMPARE(d->arbeitsdesign().layout, Beleglayout::signal);
        QCOMPARE(d->arbeitsdesign().farbe, qint64(0xFF9F1239));
        QVERIFY(d->farbfeld(3)->markiert());
        QVERIFY(!d->farbfeld(0)->markiert());
        if (perKnopf)
            d->abbrechenKnopf()->click();
        else
            QTest::keyClick(d, Qt::Key_Escape);
    });
    s->firmaKarte()->designAendern()->click();
    QVERIFY(fahrer.erledigt());
    QVERIFY(!welt_->einstellungen->wert(QStringLiteral("belegdesign")).isValid());
    QCOMPARE(s->zustand().design, belegdesign::standardDesign);
    QCOMPARE(designZeile(s), vorher);
}

void TestDesignDialog::uebernehmenSpeichertUndZeigt() {
    ErstellenSeite* s = seite();
    testhilfe::Dialogfahrer fahrer;
    imDialog(fahrer, [](DesignDialog* d) {
        // The tile itself chooses too, not only its radio button.
        QTest::mouseClick(d->layoutKnopf(2)->parentWidget(), Qt::LeftButton, {}, QPoint(200, 30));
        QVERIFY(d->layoutKnopf(2)->isChecked());
        d->schrift()->setCurrentIndex(1);
        d->farbfeld(1)->click();
        d->fusstext()->setPlainText(
            QStringLiteral("\n  \nBank: GLS, DE02 4306 0967 0000 0000 00\nAG Berlin  \n \n"));
        d->uebernehmenKnopf()->click();
    });
    s->firmaKarte()->designAendern()->click();
    QVERIFY(fahrer.erledigt());
    const belegdesign::Belegdesign erwartet{
        .farbe = 0xFF1D4ED8,
        .schrift = Belegschrift::serife,
        .layout = Beleglayout::technisch,
        .fusstext = QStringLiteral("Bank: GLS, DE02 4306 0967 0000 0000 00\nAG Berlin")};
    QCOMPARE(erstellen_ui::ladeBelegdesign(), erwartet);
    QCOMPARE(s->zustand().design, erwartet);
    QCOMPARE(designZeile(s), QStringLiteral("Aussehen: Technisch · Mit Serifen"));

    // Opened again, the dialog starts from the design taken over.
    imDialog(fahrer, [](DesignDialog* d) {
        QVERIFY(d->layoutKnopf(2)->isChecked());
        QVERIFY(d->farbfeld(1)->markiert());
        QCOMPARE(d->schrift()->currentText(), QStringLiteral("Mit Serifen"));
        QCOMPARE(d->fusstext()->toPlainText(),
                 QStringLiteral("Bank: GLS, DE02 4306 0967 0000 0000 00\nAG Berlin"));
    });
    s->firmaKarte()->designAendern()->click();
    QVERIFY(fahrer.erledigt());
}

void TestDesignDialog::fremdeFarbeBleibt() {
    const belegdesign::Belegdesign eigen{.farbe = 0xFF123456, .fusstext = QStringLiteral("x")};
    erstellen_ui::speichereBelegdesign(eigen);
    ErstellenSeite* s = seite();
    testhilfe::Dialogfahrer fahrer;
    imDialog(fahrer, [](DesignDialog* d) {
        for (int i = 0; i < int(erstellen_ui::farbpalette.size()); ++i)
            QVERIFY2(!d->farbfeld(i)->markiert(), qPrintable(d->farbfeld(i)->accessibleName()));
        d->schrift()->setCurrentIndex(2);
        d->uebernehmenKnopf()->click();
    });
    s->firmaKarte()->designAendern()->click();
    QVERIFY(fahrer.erledigt());
    QCOMPARE(erstellen_ui::ladeBelegdesign().farbe, qint64(0xFF123456));
    QCOMPARE(erstellen_ui::ladeBelegdesign().schrift, Belegschrift::schreibmaschine);
}

void TestDesignDialog::speicherfehlerBehaeltDesign() {
    ErstellenSeite* s = seite();
    welt_->einstellungen->stoerung = QStringLiteral("Die Einstellungsdatei ist beschädigt.");
    testhilfe::Dialogfahrer fahrer;
    imDialog(fahrer, [](DesignDialog* d) {
        d->layoutKnopf(1)->click();
        d->uebernehmenKnopf()->click();
    });
    s->firmaKarte()->designAendern()->click();
    QVERIFY(fahrer.erledigt());
    QCOMPARE(s->zustand().design, belegdesign::standardDesign);
    QCOMPARE(designZeile(s), QStringLiteral("Aussehen: Konservativ · Serifenlos"));
    QCOMPARE(testhilfe::sichtbareMeldung(s),
             QStringLiteral("Das Aussehen konnte nicht gespeichert werden: Die Einstellungsdatei "
                            "ist beschädigt."));
}

void TestDesignDialog::vorschauSchreibtProbe() {
    testhilfe::OeffnenHost host;
    speichereVollesProfil();
    ErstellenSeite* s = seite();
    QTest::keyClicks(s->findChild<QLineEdit*>(QStringLiteral("kName")),
                     QStringLiteral("Beispiel AG"));
    erstellen_ui::PositionsZeile* z = s->positionenKarte()->zeilen().first();
    QTest::keyClicks(z->bezeichnung()->bereich(), QStringLiteral("Beratung"));
    QTest::keyClicks(z->preis()->zeile(), QStringLiteral("120,00"));

    testhilfe::Dialogfahrer fahrer;
    imDialog(fahrer, [&host](DesignDialog* d) {
        // The field's text as it stands, not yet taken over, reaches the sample.
        d->fusstext()->setPlainText(QStringLiteral("Probe-Fußzeile Gerichtsstand Berlin"));
        d->vorschauKnopf()->click();
        QTRY_COMPARE(host.rufe.size(), 1);
        QTRY_VERIFY(d->vorschauKnopf()->isEnabled());
        QVERIFY(d->isVisible());  // the dialog stays open
        d->abbrechenKnopf()->click();
    });
    s->firmaKarte()->designAendern()->click();
    QVERIFY(fahrer.erledigt());

    const QString pfad = plattform::dienste().ordner->zwischenspeicherordner() +
                         QStringLiteral("/kontivo_vorschau/Aussehen_Probe.pdf");
    QCOMPARE(host.rufe.first().argument.toString(), pfad);
    const testhilfe::Ausgabe text =
        testhilfe::lauf(QStringLiteral("pdftotext"), {pfad, QStringLiteral("-")});
    QCOMPARE(text.code, 0);
    QVERIFY2(text.text.contains(QStringLiteral("Probe-Fußzeile Gerichtsstand Berlin")),
             qPrintable(text.text));
    QVERIFY(!s->zustand().beschaeftigt);  // a sample sets no busy flag
    QVERIFY(!welt_->einstellungen->wert(QStringLiteral("belegdesign")).isValid());
}

void TestDesignDialog::vorschauOhneKundeMeldet() {
    testhilfe::OeffnenHost host;
    speichereVollesProfil();
    ErstellenSeite* s = seite();
    testhilfe::Dialogfahrer fahrer;
    imDialog(fahrer, [](DesignDialog* d) {
        d->vorschauKnopf()->click();
        QCOMPARE(
            testhilfe::sichtbareMeldung(d),
            QStringLiteral(
                "Für die Vorschau bitte erst Firmendaten, Kunde und eine Position ausfüllen."));
        QVERIFY(d->isVisible());
        QVERIFY(d->vorschauKnopf()->isEnabled());
    });
    s->firmaKarte()->designAendern()->click();
    QVERIFY(fahrer.erledigt());
    QVERIFY(host.rufe.isEmpty());
}

void TestDesignDialog::logoWaehlenErsetzenEntfernen() {
    QTemporaryDir ordner;
    const QByteArray png = bildBytes("PNG");
    const QByteArray webp = bildBytes("WEBP");
    const QString pngPfad = testhilfe::speichere(ordner, QStringLiteral("logo.png"), png);
    const QString webpPfad = testhilfe::speichere(ordner, QStringLiteral("logo.webp"), webp);
    ErstellenSeite* s = seite();
    erstellen_ui::FirmaKarte* karte = s->firmaKarte();
    QCOMPARE(karte->logoWaehlen()->text(), QStringLiteral("Wählen"));
    QVERIFY(!karte->logoEntfernen()->isVisibleTo(s));

    // Cancelled: nothing.
    karte->logoWaehlen()->click();
    QCOMPARE(welt_->dialoge->oeffnenAnfragen.size(), 1);
    QCOMPARE(welt_->dialoge->oeffnenAnfragen.first().endungen,
             (QStringList{QStringLiteral("bmp"), QStringLiteral("gif"), QStringLiteral("jpeg"),
                          QStringLiteral("jpg"), QStringLiteral("png"), QStringLiteral("webp")}));
    QVERIFY(!welt_->dialoge->oeffnenAnfragen.first().mehrere);
    QVERIFY(!s->zustand().logoDa);

    welt_->dialoge->dateien.push_back({pngPfad});
    karte->logoWaehlen()->click();
    QCOMPARE(firmenprofil::ladeLogo(), png);
    QVERIFY(s->zustand().logoDa);
    QCOMPARE(karte->logoWaehlen()->text(), QStringLiteral("Ändern"));
    QVERIFY(karte->logoEntfernen()->isVisibleTo(s));

    // Busy does not hold the logo buttons.
    s->setzeBeschaeftigt(true);
    QVERIFY(karte->logoWaehlen()->isEnabled());
    QVERIFY(!karte->designAendern()->isEnabled());
    welt_->dialoge->dateien.push_back({webpPfad});
    karte->logoWaehlen()->click();
    QCOMPARE(firmenprofil::ladeLogo(), webp);
    s->setzeBeschaeftigt(false);

    karte->logoEntfernen()->click();
    QCOMPARE(firmenprofil::ladeLogo(), std::nullopt);
    QVERIFY(!s->zustand().logoDa);
    QCOMPARE(karte->logoWaehlen()->text(), QStringLiteral("Wählen"));
    QVERIFY(!karte->logoEntfernen()->isVisibleTo(s));
    QVERIFY(!testhilfe::meldung(s));
}

void TestDesignDialog::unlesbaresBildWirdAbgelehnt() {
    QTemporaryDir ordner;
    const QByteArray png = bildBytes("PNG");
    QCOMPARE(firmenprofil::speichereLogo(png), std::nullopt);
    ErstellenSeite* s = seite();
    QVERIFY(s->zustand().logoDa);
    welt_->dialoge->dateien.push_back(
        {testhilfe::speichere(ordner, QStringLiteral("kaputt.png"), "\x89PNG kein Bild")});
    s->firmaKarte()->logoWaehlen()->click();
    QCOMPARE(testhilfe::sichtbareMeldung(s), QStringLiteral("Das Bild kann nicht gelesen werden."));
    QCOMPARE(firmenprofil::ladeLogo(), png);  // the earlier logo stays
    QVERIFY(s->zustand().logoDa);
}

void TestDesignDialog::jedesBedienelementHatEinenNamen() {
    ErstellenSeite* s = seite();
    testhilfe::Dialogfahrer fahrer;
    imDialog(fahrer, [](DesignDialog* d) {
        QCOMPARE(testhilfe::unbenannteBedienelemente(d), QStringList());
    });
    s->firmaKarte()->designAendern()->click();
    QVERIFY(fahrer.erledigt());
}

KONTIVO_TEST_MAIN(TestDesignDialog)
#include "test_design_dialog.moc"
