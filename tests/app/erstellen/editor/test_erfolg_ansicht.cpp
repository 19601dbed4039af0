// The success view after issuing: its banners, the next invoice, the three PDF
// actions, and once the whole way from the main button to a mail received by the
// aiosmtpd peer (the executable runs inside tests/werkzeuge/mit-smtp-peer.sh).
#include <gmime/gmime.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QThreadPool>
#include <QVBoxLayout>

#include "app/erstellen/daten/beleglogo.h"
#include "app/erstellen/daten/speicherregister.h"
#include "app/erstellen/editor/ausstellen_zustand.h"
#include "app/erstellen/editor/editor_seite.h"
#include "app/erstellen/editor/erfolg_ansicht.h"
#include "app/gemeinsam/kurzmeldung.h"
#include "app/geruest/reitermelder.h"
#include "app/versand/versand_speicher.h"
#include "ausstellbeispiele.h"
#include "hilfe/barrierefreiheit.h"
#include "hilfe/dialogfahrer.h"
#include "hilfe/meldungsleser.h"
#include "hilfe/umgebung.h"
#include "testhilfe.h"

using ausstellbeispiele::Dialogfolge;
using erstellen_ui::ErstellenSeite;

namespace {

const QString kGruen = QStringLiteral(
    "Festgeschrieben und vom eigenen Prüfkern bestätigt: Pflichtangaben vollständig, Beträge "
    "stimmen.");

QString peerOrdner() { return QString::fromLocal8Bit(qgetenv("KONTIVO_SMTP_PEER")); }

// The attachment of a received mail, decoded.
QByteArray anhang(const QByteArray& roh, QString* dateiname) {
    QByteArray bytes;
    GMimeStream* strom =
        g_mime_stream_mem_new_with_buffer(roh.constData(), static_cast<size_t>(roh.size()));
    GMimeParser* parser = g_mime_parser_new_with_stream(strom);
    GMimeMessage* m = g_mime_parser_construct_message(parser, nullptr);
    if (m && GMIME_IS_MULTIPART(g_mime_message_get_mime_part(m))) {
        GMimeMultipart* mp = GMIME_MULTIPART(g_mime_message_get_mime_part(m));
        if (g_mime_multipart_get_count(mp) >= 2) {
            GMimePart* teil = GMIME_PART(g_mime_multipart_get_part(mp, 1));
            *dateiname = QString::fromUtf8(g_mime_part_get_filename(teil));
            GMimeStream* inhalt = g_mime_stream_mem_new();
            g_mime_data_wrapper_write_to_stream(g_mime_part_get_content(teil), inhalt);
            GByteArray* b = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(inhalt));
            bytes = QByteArray(reinterpret_cast<const char*>(b->data), int(b->len));
            g_object_unref(inhalt);
        }
    }
    if (m) g_object_unref(m);
    g_object_unref(parser);
    g_object_unref(strom);
    return bytes;
}

}  // namespace

class TestErfolgAnsicht : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void bannerJeAmpel_data();
    void bannerJeAmpel();
    void fremdwaehrungImBanner();
    void naechsteRechnungLeertDasFormular();
    void jedesBedienelementHatEinenNamen();

    void sichernNachDenRegeln();
    void sichernAbgebrochen();
    void teilenLegtEigeneKopieAn();
    void mailOhneZugangOeffnetErstDieEinrichtung();
    void ergebnisNachSeitenendeKommtNirgendsAn();

    void ausstellenUndSendenDurchDenServer();

private:
    // The page with the complete form changed by `form` and issued without dialogs.
    ErstellenSeite* ausgestellt(const QString& form = QStringLiteral("Inland"));
    QLabel* banner() { return seite_->erfolgAnsicht()->banner(); }

    std::unique_ptr<testhilfe::Testumgebung> welt_;
    std::unique_ptr<geruest::Reitermelder> melder_;
    std::unique_ptr<QWidget> fenster_;
    ErstellenSeite* seite_ = nullptr;
};

void TestErfolgAnsicht::init() {
    welt_ = std::make_unique<testhilfe::Testumgebung>(QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
    melder_ = std::make_unique<geruest::Reitermelder>();
    fenster_ = std::make_unique<QWidget>();
    seite_ = new ErstellenSeite(*melder_, fenster_.get());
    auto* layout = new QVBoxLayout(fenster_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(seite_);
    fenster_->resize(720, 900);
    fenster_->show();
}

void TestErfolgAnsicht::cleanup() {
    fenster_.reset();
    melder_.reset();
    welt_.reset();
}

ErstellenSeite* TestErfolgAnsicht::ausgestellt(const QString& form) {
    erstellen_ui::EditorZustand& z = seite_->zustand();
    ausstellbeispiele::vollesFormular(z);
    ausstellbeispiele::formen().at(form)(z);
    const erstellen_ui::Ausstellergebnis e = erstellen_ui::stelleAus(z, *z.entwurf());
    if (e.fehler) qFatal("nicht ausgestellt: %s", qPrintable(*e.fehler));
    // As every issuing path of the editor hands its result to the page.
    z.ausgestellt = e.ausgestellt;
    z.ergebnis = e.ergebnis;
    seite_->aktualisieren();
    return seite_;
}

void TestErfolgAnsicht::bannerJeAmpel_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("ampel");
    QTest::newRow("grün") << "Inland"
                          << "gruen";
    QTest::newRow("amber") << "Reverse Charge"
                           << "amber";
    QTest::newRow("rot") << ""
                         << "rot";
}

void TestErfolgAnsicht::bannerJeAmpel() {
    QFETCH(QString, form);
    QFETCH(QString, ampel);
    if (form.isEmpty()) {
        // A self-check that finds faults: an XML without amounts.
        seite_->zustand().ergebnis = eingang::liesEingang(
            "<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\"/>",
            QStringLiteral("ausgang.xml"));
        seite_->aktualisieren();
    } else {
        ausgestellt(form);
    }
    QVERIFY(seite_->erfolgAnsicht()->isVisible());
    QVERIFY(!seite_->rollbereich()->isVisible());
    QCOMPARE(banner()->property("ampel").toString(), ampel);
    const QString text = banner()->text();
    if (ampel == QStringLiteral("gruen")) {
        QCOMPARE(text, kGruen);
        QVERIFY(seite_->erfolgAnsicht()->sichernKnopf());
    } else if (ampel == QStringLiteral("amber")) {
        // The green sentence, then the hints for the receiver, one per line.
        const QStringList zeilen = text.split(QLatin1Char('\n'));
        QCOMPARE(zeilen.first(), kGruen);
        QStringList hinweise;
        for (const pruefkern::Befund& b : seite_->zustand().ergebnis->befunde)
            if (pruefkern::istAuffaellig(b)) hinweise << QStringLiteral("• ") + b.text;
        QVERIFY(!hinweise.isEmpty());
        QCOMPARE(zeilen.mid(1), hinweise);
        QVERIFY2(text.contains(QStringLiteral("Steuerschuldnerschaft")), qPrintable(text));
    } else {
        QCOMPARE(text, QStringLiteral("Festgeschrieben — aber die Eigenprüfung meldet "
                                      "Auffälligkeiten. Bitte auf der Prüfen-Seite ansehen."));
        QVERIFY(!seite_->erfolgAnsicht()->sichernKnopf());  // nothing issued to make a PDF of
    }
    // The banner's colour is the validation page's colour for that light.
    auto* kasten = seite_->erfolgAnsicht()->findChild<QFrame*>(QStringLiteral("banner"));
    const QString farbe = ampel == QStringLiteral("gruen")   ? QStringLiteral("#16a34a")
                          : ampel == QStringLiteral("amber") ? QStringLiteral("#f59e0b")
                                                             : QStringLiteral("#dc2626");
    QVERIFY2(kasten->styleSheet().contains(farbe), qPrintable(kasten->styleSheet()));
}

void TestErfolgAnsicht::fremdwaehrungImBanner() {
    ausgestellt(QStringLiteral("Fremdwährung"));
    const auto* betrag =
        seite_->erfolgAnsicht()->findChild<QLabel*>(QStringLiteral("bannerBetrag"));
    QCOMPARE(betrag->text(), QStringLiteral("1.000,00 CHF"));
    const auto* nummer =
        seite_->erfolgAnsicht()->findChild<QLabel*>(QStringLiteral("bannerNummer"));
    QCOMPARE(nummer->text(), QStringLiteral("RE-2026-0001"));
}

void TestErfolgAnsicht::naechsteRechnungLeertDasFormular() {
    ausgestellt();
    seite_->erfolgAnsicht()->naechsteKnopf()->click();
    QVERIFY(!seite_->zustand().ergebnis);
    QVERIFY(!seite_->erfolgAnsicht()->isVisible());
    QVERIFY(seite_->rollbereich()->isVisible());
    QCOMPARE(seite_->zustand().kName, QString());
    QCOMPARE(seite_->zustand().vName, QStringLiteral("Malerei Özdemir"));
    // Issuing again shows a fresh view for the new invoice.
    ausgestellt();
    QVERIFY(seite_->erfolgAnsicht()->isVisible());
    QCOMPARE(seite_->erfolgAnsicht()->findChild<QLabel*>(QStringLiteral("bannerNummer"))->text(),
             QStringLiteral("RE-2026-0002"));
}

void TestErfolgAnsicht::jedesBedienelementHatEinenNamen() {
    ausgestellt();
    QCOMPARE(testhilfe::unbenannteBedienelemente(seite_), QStringList());
}

void TestErfolgAnsicht::sichernNachDenRegeln() {
    ausgestellt();
    QTemporaryDir ziel;
    const QString ohneEndung = ziel.filePath(QStringLiteral("Rechnung"));
    const QString pfad = ohneEndung + QStringLiteral(".pdf");
    welt_->dialoge->ziele.push_back(ohneEndung);
    seite_->erfolgAnsicht()->sichernKnopf()->click();
    QTRY_COMPARE(testhilfe::sichtbareMeldung(seite_),
                 QStringLiteral("RE-2026-0001 gesichert: ") + pfad);
    QCOMPARE(welt_->dialoge->speichernVorschlaege, QStringList{QStringLiteral("RE-2026-0001.pdf")});
    QCOMPARE(welt_->dialoge->speichernTitel,
             QStringList{QStringLiteral("Rechnung RE-2026-0001 sichern")});
    const QByteArray pdf = testhilfe::lies(pfad);
    const eingang::Eingangsergebnis gelesen = eingang::liesEingang(pdf, QStringLiteral("x.pdf"));
    QCOMPARE(gelesen.quelle, eingang::Quelle::pdfZugferd);

    // The same bytes again: the file is left as it is.
    const QDateTime alt(QDate(2020, 1, 1), QTime(0, 0));
    {
        QFile f(pfad);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(alt, QFileDevice::FileModificationTime));
    }
    gemeinsam::Kurzmeldung::von(fenster_.get())->schliesse();
    welt_->dialoge->ziele.push_back(pfad);
    seite_->erfolgAnsicht()->sichernKnopf()->click();
    QTRY_COMPARE(testhilfe::sichtbareMeldung(seite_),
                 QStringLiteral("RE-2026-0001 gesichert: ") + pfad);
    QCOMPARE(QFileInfo(pfad).lastModified(), alt);

    // A different file of exactly the PDF's length is replaced, not kept.
    {
        QFile f(pfad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(QByteArray(pdf.size(), 'x')), pdf.size());
    }
    gemeinsam::Kurzmeldung::von(fenster_.get())->schliesse();
    welt_->dialoge->ziele.push_back(pfad);
    seite_->erfolgAnsicht()->sichernKnopf()->click();
    QTRY_VERIFY(!testhilfe::sichtbareMeldung(seite_).isEmpty());
    QCOMPARE(testhilfe::lies(pfad), pdf);

    // A name ending in ".PDF" keeps its ending.
    const QString gross = ziel.filePath(QStringLiteral("Zweite.PDF"));
    welt_->dialoge->ziele.push_back(gross);
    seite_->erfolgAnsicht()->sichernKnopf()->click();
    QTRY_VERIFY(QFile::exists(gross));
    QVERIFY(!QFile::exists(gross + QStringLiteral(".pdf")));
}

void TestErfolgAnsicht::sichernAbgebrochen() {
    ausgestellt();
    seite_->erfolgAnsicht()->sichernKnopf()->click();  // the dialog answers "cancelled"
    QTRY_COMPARE(welt_->dialoge->speichernVorschlaege.size(), 1);
    QTest::qWait(50);
    QCOMPARE(testhilfe::sichtbareMeldung(seite_), QString());
}

void TestErfolgAnsicht::teilenLegtEigeneKopieAn() {
    ausgestellt();
    seite_->erfolgAnsicht()->teilenKnopf()->click();
    QTRY_COMPARE(welt_->teilen->dateien.size(), 1);
    const auto& geteilt = welt_->teilen->dateien.first();
    QCOMPARE(geteilt.mimeTyp, QStringLiteral("application/pdf"));
    QCOMPARE(geteilt.betreff, QStringLiteral("Rechnung RE-2026-0001 (ZUGFeRD)"));
    const QFileInfo datei(geteilt.pfad);
    QCOMPARE(datei.fileName(), QStringLiteral("RE-2026-0001_zugferd.pdf"));
    QVERIFY(datei.absolutePath().startsWith(welt_->tempordner() + QStringLiteral("/kontivo_")));
    // The copy stays for the receiving app.
    QTest::qWait(50);
    QVERIFY(datei.exists());
    QCOMPARE(eingang::liesEingang(geteilt.inhalt, datei.fileName()).quelle,
             eingang::Quelle::pdfZugferd);
}

void TestErfolgAnsicht::mailOhneZugangOeffnetErstDieEinrichtung() {
    ausgestellt();
    Dialogfolge folge(
        {{QStringLiteral("Rechnungen selbst versenden"), QStringLiteral("Abbrechen")}});
    seite_->erfolgAnsicht()->mailKnopf()->click();
    QVERIFY2(folge.fehler().isEmpty(), qPrintable(folge.fehler()));
    QVERIFY(folge.fertig());
    QTest::qWait(100);
    // No sending dialog followed.
    QVERIFY2(folge.fehler().isEmpty(), qPrintable(folge.fehler()));
    QVERIFY(!erstellen_ui::appAblage().geoeffnet->rechnungen().first().gesendetAm);
}

void TestErfolgAnsicht::ergebnisNachSeitenendeKommtNirgendsAn() {
    ausgestellt();
    // Several runs at once, then the page goes before any PDF is done.
    seite_->erfolgAnsicht()->sichernKnopf()->click();
    seite_->erfolgAnsicht()->sichernKnopf()->click();
    seite_->erfolgAnsicht()->teilenKnopf()->click();
    fenster_.reset();
    QThreadPool::globalInstance()->waitForDone();
    QTest::qWait(50);
    QVERIFY(welt_->dialoge->speichernVorschlaege.isEmpty());
    QVERIFY(welt_->teilen->dateien.isEmpty());
}

void TestErfolgAnsicht::ausstellenUndSendenDurchDenServer() {
    versand::Sendezugang zugang;
    zugang.server = QStringLiteral("127.0.0.1");
    zugang.port =
        QJsonDocument::fromJson(testhilfe::lies(peerOrdner() + QStringLiteral("/ports.json")))
            .object()
            .value(QStringLiteral("starttls"))
            .toInt();
    zugang.benutzer = QStringLiteral("bob");
    zugang.absender = QStringLiteral("bob@beispiel.de");
    QVERIFY(!versand_speicher::speichereSendezugang(zugang, QStringLiteral("geheim-123")));

    // Issued through the main button and the real archive in the test's data folder.
    ausstellbeispiele::vollesFormular(seite_->zustand());
    seite_->aktualisieren();
    {
        Dialogfolge folge(
            {{QStringLiteral("Kunden dauerhaft speichern?"), QStringLiteral("Nur diese Rechnung")},
             {QStringLiteral("Rechnung ausstellen?"), QStringLiteral("Ausstellen")}});
        seite_->hauptknopf()->click();
        QVERIFY2(folge.fertig(), qPrintable(folge.fehler()));
    }
    QVERIFY(seite_->erfolgAnsicht()->isVisible());
    const modell::Rechnung rechnung = *seite_->zustand().ausgestellt;

    const QDir post(peerOrdner() + QStringLiteral("/post"));
    const qsizetype vorher = post.entryList({QStringLiteral("*.eml")}).size();
    testhilfe::Dialogfahrer fahrer;
    QString an;
    fahrer.wennDialog([&an](QWidget* d) {
        an = d->findChild<QLineEdit*>(QStringLiteral("an"))->text();
        QVERIFY(testhilfe::druecke(d, QStringLiteral("senden")));
    });
    seite_->erfolgAnsicht()->mailKnopf()->click();
    QTRY_VERIFY_WITH_TIMEOUT(fahrer.erledigt(), 20000);
    QCOMPARE(fahrer.titel(), QStringLiteral("Rechnung RE-2026-0001 senden"));
    QCOMPARE(an, QStringLiteral("einkauf@beispiel.de"));
    QTRY_VERIFY_WITH_TIMEOUT(!testhilfe::sichtbareMeldung(seite_).isEmpty(), 20000);

    const QStringList mails = post.entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name);
    QCOMPARE(mails.size(), vorher + 1);
    QString dateiname;
    const QByteArray pdf = anhang(testhilfe::lies(post.filePath(mails.last())), &dateiname);
    QCOMPARE(dateiname, QStringLiteral("RE-2026-0001.pdf"));
    // Byte for byte the hybrid PDF of the issued invoice in the editor's design.
    const zugferd::PdfErgebnis erwartet =
        erstellen_ui::hybridPdf(rechnung, erstellen_ui::logoFuerBeleg(), seite_->zustand().design);
    QVERIFY(erwartet.ok());
    QVERIFY(pdf == erwartet.pdf);

    const std::optional<QDateTime> am =
        erstellen_ui::appAblage().geoeffnet->rechnungen().first().gesendetAm;
    QVERIFY(am);
    QCOMPARE(testhilfe::sichtbareMeldung(seite_),
             QStringLiteral("RE-2026-0001 um %1 an den Server übergeben.")
                 .arg(am->time().toString(QStringLiteral("HH:mm"))));
}

KONTIVO_TEST_MAIN(TestErfolgAnsicht)
#include "test_erfolg_ansicht.moc"
