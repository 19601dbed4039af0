// Both export flows end to end, offscreen, with the platform doubles and a real
// archive in a temporary data folder: the dialogs, the settings stored before the
// build, the busy flag and progress, the ZIP written into its own temporary folder,
// revealed or shared, the notices, and a page that goes while the worker builds.
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QPushButton>
#include <QThreadPool>
#include <QVBoxLayout>

#include "app/erstellen/export/export_ablauf.h"
#include "app/erstellen/export/export_arbeit.h"
#include "app/profil.h"
#include "beispiele.h"
#include "hilfe/barrierefreiheit.h"
#include "hilfe/dialogfahrer.h"
#include "hilfe/meldungsleser.h"
#include "hilfe/umgebung.h"
#include "testhilfe.h"
#include "zipbau.h"

using testhilfe::OeffnenHost;

namespace {

// The invoices page as the flows see it: a widget in a window, its busy flag and
// its progress indicator.
struct Seite {
    QWidget fenster;
    QPointer<QWidget> seite = new QWidget(&fenster);
    QList<bool> beschaeftigt;  // every change, in order
    QList<std::pair<int, int>> fortschritt;

    Seite() {
        (new QVBoxLayout(&fenster))->addWidget(seite);
        fenster.resize(600, 400);
        fenster.show();
    }
    erstellen_ui::Exportanbindung anbindung() {
        return {seite, [this](bool b) { beschaeftigt << b; },
                [this](int i, int n) {
                    fortschritt << std::pair{i, n};
                }};
    }
    bool fertig() const { return !beschaeftigt.isEmpty() && !beschaeftigt.last(); }
};

std::shared_ptr<ablage::Ablage> archivMit(const testhilfe::Testumgebung& welt,
                                          const QList<QDate>& daten) {
    auto o = ablage::Ablage::oeffnen(welt.datenordner() + QStringLiteral("/ausgang"));
    if (!o.ok()) qFatal("archive does not open");
    for (const QDate& d : daten) {
        modell::Rechnung r = beispiel::entwurf(
            {modell::Position{QStringLiteral("Beratung"), 1000, QStringLiteral("HUR"), 10000, 1900,
                              QStringLiteral("S")}},
            d);
        if (!o.geoeffnet->ausstellenUndAblegen(r).ok()) qFatal("issuing failed");
    }
    return o.geoeffnet;
}

// Every file below the temporary folder, relative to it.
QStringList imTemp(const testhilfe::Testumgebung& welt) {
    QStringList dateien;
    QDirIterator it(welt.tempordner(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) dateien << QDir(welt.tempordner()).relativeFilePath(it.next());
    dateien.sort();
    return dateien;
}

// Arms the driver to fill the DATEV dialog and press a button.
void fuelleDatevDialog(testhilfe::Dialogfahrer& fahrer, const QString& berater,
                       const QString& mandant, int rahmen, const QString& knopf) {
    fahrer.wennDialog([=](QWidget* w) {
        auto* d = qobject_cast<erstellen_ui::DatevDialog*>(w);
        if (!d) return;
        d->beraternummer()->setText(berater);
        d->mandantennummer()->setText(mandant);
        d->rahmen()->setCurrentIndex(rahmen);
        testhilfe::druecke(d, knopf);
    });
}

}  // namespace

class TestExportAblauf : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void datevDialogZeigtDasGespeicherte();
    void datevAbbrechenTutNichts();
    void datevSpeichertGetrimmtUndBaut();
    void datevOhneNummernNenntDenOffenenPunkt();
    void datevOhneDateimanagerWirdGeteilt_data();
    void datevOhneDateimanagerWirdGeteilt();
    void datevFehlschlagSchreibtNichts();
    void datevSpeicherfehlerBautNichts();
    void prueferJahrWaehlen();
    void prueferAbweichungImText();
    void prueferUnschlichterNameEndetMitMeldung();
    void prueferOhneRechnungenFragtNicht();
    void seiteWegVerwirftDasErgebnis();
    void dialogeSindBenannt();
};

void TestExportAblauf::datevDialogZeigtDasGespeicherte() {
    testhilfe::Testumgebung welt;
    datev_export::DatevEinstellungen e;
    e.beraternummer = QStringLiteral("29098");
    e.mandantennummer = QStringLiteral("55003");
    e.rahmen = datev_export::Kontenrahmen::skr04;
    e.wirtschaftsjahrBeginn = QStringLiteral("20250701");
    e.debitorBasis = 20000;
    erstellen_ui::DatevDialog d(e, nullptr);
    QCOMPARE(d.windowTitle(), QStringLiteral("An die Kanzlei geben"));
    QCOMPARE(d.beraternummer()->text(), QStringLiteral("29098"));
    QCOMPARE(d.mandantennummer()->text(), QStringLiteral("55003"));
    QCOMPARE(d.rahmen()->currentText(), QStringLiteral("SKR 04"));
    QCOMPARE(d.rahmen()->count(), 2);
    QCOMPARE(d.rahmen()->itemText(0), QStringLiteral("SKR 03"));
    QVERIFY(d.erstellen()->isDefault());
    QVERIFY(d.erstellen()->isEnabled() && d.abbrechen()->isEnabled());
    // Any text is taken, though a numeric keyboard is asked for.
    QVERIFY(d.beraternummer()->inputMethodHints() & Qt::ImhPreferNumbers);
    d.beraternummer()->setText(QStringLiteral("  12 a "));
    d.rahmen()->setCurrentIndex(0);
    datev_export::DatevEinstellungen erwartet = e;
    erwartet.beraternummer = QStringLiteral("12 a");
    erwartet.rahmen = datev_export::Kontenrahmen::skr03;
    QCOMPARE(d.einstellungen(), erwartet);
    // A choice of nothing keeps the chart shown before.
    d.rahmen()->setCurrentIndex(-1);
    QCOMPARE(d.einstellungen().rahmen, datev_export::Kontenrahmen::skr04);
}

void TestExportAblauf::datevAbbrechenTutNichts() {
    testhilfe::Testumgebung welt;
    OeffnenHost host;
    const auto archiv = archivMit(welt, {QDate(2026, 3, 2)});
    Seite s;
    testhilfe::Dialogfahrer fahrer;
    fuelleDatevDialog(fahrer, QStringLiteral("1"), QStringLiteral("2"), 1,
                      QStringLiteral("Abbrechen"));
    erstellen_ui::starteDatevExport(s.anbindung(), *archiv);
    QVERIFY(fahrer.erledigt());
    QCOMPARE(fahrer.titel(), QStringLiteral("An die Kanzlei geben"));
    QTest::qWait(50);
    QVERIFY(!welt.einstellungen->wert(QStringLiteral("datev_einstellungen")).isValid());
    QVERIFY(s.beschaeftigt.isEmpty());
    QCOMPARE(imTemp(welt), QStringList());
    QVERIFY(host.rufe.isEmpty());
    QVERIFY(!testhilfe::meldung(&s.fenster));
}

void TestExportAblauf::datevSpeichertGetrimmtUndBaut() {
    testhilfe::Testumgebung welt;
    OeffnenHost host;
    welt.einstellungen->setzeText(
        QStringLiteral("datev_einstellungen"),
        QStringLiteral("{\"beraternummer\":\"1\",\"mandantennummer\":\"2\","
                       "\"wirtschaftsjahrBeginn\":\"20250701\",\"rahmen\":\"skr03\","
                       "\"debitorBasis\":20000}"));
    const auto archiv = archivMit(welt, {QDate(2025, 11, 3), QDate(2026, 2, 1), QDate(2026, 3, 2)});
    Seite s;
    testhilfe::Dialogfahrer fahrer;
    fuelleDatevDialog(fahrer, QStringLiteral(" 29098 "), QStringLiteral("55003\t"), 1,
                      QStringLiteral("Paket erstellen"));
    erstellen_ui::starteDatevExport(s.anbindung(), *archiv);
    QVERIFY(fahrer.erledigt());
    // Stored before the build, trimmed, the unseen fields unchanged.
    QCOMPARE(welt.einstellungen->text(QStringLiteral("datev_einstellungen")),
             QStringLiteral("{\"beraternummer\":\"29098\",\"mandantennummer\":\"55003\","
                            "\"wirtschaftsjahrBeginn\":\"20250701\",\"rahmen\":\"skr04\","
                            "\"debitorBasis\":20000}"));
    QCOMPARE(s.beschaeftigt, QList<bool>{true});
    QTRY_VERIFY_WITH_TIMEOUT(s.fertig(), 30000);
    QCOMPARE(s.beschaeftigt, (QList<bool>{true, false}));
    QCOMPARE(s.fortschritt.first(), (std::pair{0, 3}));
    QCOMPARE(s.fortschritt.last(), (std::pair{3, 3}));

    QCOMPARE(testhilfe::sichtbareMeldung(&s.fenster),
             QStringLiteral("3 Rechnungen, 3 Buchungszeilen"));
    const QStringList dateien = imTemp(welt);
    QCOMPARE(dateien.size(), 1);
    QVERIFY2(QRegularExpression(QStringLiteral("^kontivo_datev_\\w{6}/DATEV_2026-03\\.zip$"))
                 .match(dateien.first())
                 .hasMatch(),
             qPrintable(dateien.first()));
    QCOMPARE(host.rufe.size(), 1);
    QCOMPARE(host.rufe.first().methode, QStringLiteral("zeigeImFinder"));
    QCOMPARE(host.rufe.first().argument.toString(),
             welt.tempordner() + QLatin1Char('/') + dateien.first());
    QVERIFY(welt.teilen->dateien.isEmpty());
    const auto zip =
        zipbau::lies(testhilfe::lies(welt.tempordner() + QLatin1Char('/') + dateien.first()));
    QVERIFY(zip);
    QCOMPARE(zip->size(), 4);  // a batch per year, Belegtransfer, read-me
}

void TestExportAblauf::datevOhneNummernNenntDenOffenenPunkt() {
    testhilfe::Testumgebung welt;
    OeffnenHost host;
    const auto archiv = archivMit(welt, {QDate(2026, 3, 2)});
    Seite s;
    testhilfe::Dialogfahrer fahrer;
    fuelleDatevDialog(fahrer, QString(), QStringLiteral("  "), 0,
                      QStringLiteral("Paket erstellen"));
    erstellen_ui::starteDatevExport(s.anbindung(), *archiv);
    QTRY_VERIFY_WITH_TIMEOUT(s.fertig(), 30000);
    QCOMPARE(testhilfe::sichtbareMeldung(&s.fenster),
             QStringLiteral("1 Rechnungen, 1 Buchungszeilen — Berater- und Mandantennummer "
                            "fehlen — die Kanzlei muss sie beim Import ergänzen."));
    QCOMPARE(erstellen_ui::ladeDatevEinstellungen().mandantennummer, QString());
}

void TestExportAblauf::datevOhneDateimanagerWirdGeteilt_data() {
    QTest::addColumn<int>("verhalten");
    QTest::newRow("falsch") << int(OeffnenHost::Verhalten::falsch);
    QTest::newRow("fehler") << int(OeffnenHost::Verhalten::fehler);
    QTest::newRow("kein host") << -1;
}

void TestExportAblauf::datevOhneDateimanagerWirdGeteilt() {
    QFETCH(int, verhalten);
    testhilfe::Testumgebung welt;
    std::optional<OeffnenHost> host;
    if (verhalten >= 0) host.emplace(OeffnenHost::Verhalten(verhalten));
    const auto archiv = archivMit(welt, {QDate(2026, 3, 2)});
    Seite s;
    testhilfe::Dialogfahrer fahrer;
    fahrer.drueckeImDialog(QStringLiteral("Paket erstellen"));
    erstellen_ui::starteDatevExport(s.anbindung(), *archiv);
    QTRY_VERIFY_WITH_TIMEOUT(s.fertig(), 30000);
    QCOMPARE(welt.teilen->dateien.size(), 1);
    const auto& geteilt = welt.teilen->dateien.first();
    QCOMPARE(geteilt.mimeTyp, QStringLiteral("application/zip"));
    QCOMPARE(geteilt.betreff, QStringLiteral("Buchungsstapel und Belege"));
    QVERIFY(geteilt.pfad.endsWith(QStringLiteral("/DATEV_2026-03.zip")));
    QVERIFY(zipbau::lies(geteilt.inhalt));
    QVERIFY(testhilfe::sichtbareMeldung(&s.fenster).startsWith(QStringLiteral("1 Rechnungen")));
}

void TestExportAblauf::datevFehlschlagSchreibtNichts() {
    testhilfe::Testumgebung welt;
    OeffnenHost host;
    QVERIFY(!archivMit(welt, {QDate(2026, 3, 2), QDate(2026, 3, 3)})->verdichte());
    // The second record loses its blueprint in the index on disk.
    const QString indexPfad = welt.datenordner() + QStringLiteral("/ausgang/index.json");
    speicher::Json index = speicher::leseObjekt(testhilfe::lies(indexPfad));
    index["rechnungen"][1].erase("bauplanStelle");
    QVERIFY(!speicher::schreibeAtomar(indexPfad, speicher::kompakt(index)));
    const auto archiv = ablage::Ablage::oeffnen(welt.datenordner() + QStringLiteral("/ausgang"));
    QVERIFY(archiv.ok());

    Seite s;
    testhilfe::Dialogfahrer fahrer;
    fuelleDatevDialog(fahrer, QStringLiteral("29098"), QStringLiteral("55003"), 0,
                      QStringLiteral("Paket erstellen"));
    erstellen_ui::starteDatevExport(s.anbindung(), *archiv.geoeffnet);
    QTRY_VERIFY_WITH_TIMEOUT(s.fertig(), 30000);
    QVERIFY2(testhilfe::sichtbareMeldung(&s.fenster)
                 .startsWith(QStringLiteral("Das DATEV-Paket konnte nicht erstellt werden: "
                                            "Rechnung RE-2026-0002 lässt sich nicht "
                                            "wiederherstellen")),
             qPrintable(testhilfe::sichtbareMeldung(&s.fenster)));
    QCOMPARE(imTemp(welt), QStringList());
    QCOMPARE(QDir(welt.tempordner()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
    QVERIFY(host.rufe.isEmpty());
    QVERIFY(welt.teilen->dateien.isEmpty());
    QCOMPARE(erstellen_ui::ladeDatevEinstellungen().beraternummer, QStringLiteral("29098"));
}

void TestExportAblauf::datevSpeicherfehlerBautNichts() {
    testhilfe::Testumgebung welt;
    OeffnenHost host;
    const auto archiv = archivMit(welt, {QDate(2026, 3, 2)});
    welt.einstellungen->stoerung = QStringLiteral("Datenträger voll");
    Seite s;
    testhilfe::Dialogfahrer fahrer;
    fahrer.drueckeImDialog(QStringLiteral("Paket erstellen"));
    erstellen_ui::starteDatevExport(s.anbindung(), *archiv);
    QVERIFY(fahrer.erledigt());
    QCOMPARE(
        testhilfe::sichtbareMeldung(&s.fenster),
        QStringLiteral("Die DATEV-Angaben konnten nicht gespeichert werden: Datenträger voll"));
    QTest::qWait(50);
    QVERIFY(s.beschaeftigt.isEmpty());
    QCOMPARE(imTemp(welt), QStringList());
}

void TestExportAblauf::prueferJahrWaehlen() {
    testhilfe::Testumgebung welt;
    OeffnenHost host(OeffnenHost::Verhalten::falsch);
    const auto archiv =
        archivMit(welt, {QDate(2024, 5, 1), QDate(2026, 1, 2), QDate(2024, 12, 31)});
    Seite s;
    QStringList angeboten;
    QString gewaehlt;
    testhilfe::Dialogfahrer fahrer;
    fahrer.wennDialog([&](QWidget* w) {
        auto* d = qobject_cast<erstellen_ui::PrueferDialog*>(w);
        if (!d) return;
        for (int i = 0; i < d->jahre()->count(); ++i) angeboten << d->jahre()->itemText(i);
        gewaehlt = d->jahre()->currentText();
        d->jahre()->setCurrentIndex(1);
        testhilfe::druecke(d, QStringLiteral("Paket erstellen"));
    });
    erstellen_ui::startePrueferExport(s.anbindung(), *archiv);
    QCOMPARE(fahrer.titel(), QStringLiteral("Paket für die Betriebsprüfung"));
    QCOMPARE(angeboten, (QStringList{QStringLiteral("2026"), QStringLiteral("2024")}));
    QCOMPARE(gewaehlt, QStringLiteral("2026"));
    QTRY_VERIFY_WITH_TIMEOUT(s.fertig(), 30000);
    QCOMPARE(s.beschaeftigt, (QList<bool>{true, false}));
    QCOMPARE(s.fortschritt.last(), (std::pair{2, 2}));
    QCOMPARE(testhilfe::sichtbareMeldung(&s.fenster),
             QStringLiteral("2 Belege, 2 Prüfsummen bestätigt"));

    // Revealing failed, so the sheet offers the package.
    QCOMPARE(host.rufe.size(), 1);
    QCOMPARE(welt.teilen->dateien.size(), 1);
    const auto& geteilt = welt.teilen->dateien.first();
    QCOMPARE(geteilt.betreff, QStringLiteral("Unterlagen für die Betriebsprüfung"));
    QCOMPARE(geteilt.mimeTyp, QStringLiteral("application/zip"));
    QCOMPARE(QFileInfo(geteilt.pfad).fileName(), QStringLiteral("Pruefer-Export_2024.zip"));
    QVERIFY(QFileInfo(QFileInfo(geteilt.pfad).absolutePath())
                .fileName()
                .startsWith(QStringLiteral("kontivo_pruefer_")));
    const auto zip = zipbau::lies(geteilt.inhalt);
    QVERIFY(zip);
    QStringList originale;
    for (const auto& [name, inhalt] : *zip)
        if (name.startsWith(QStringLiteral("originale/"))) originale << name;
    QCOMPARE(originale, (QStringList{QStringLiteral("originale/RE-2024-0001.xml"),
                                     QStringLiteral("originale/RE-2024-0002.xml")}));
}

void TestExportAblauf::prueferAbweichungImText() {
    testhilfe::Testumgebung welt;
    OeffnenHost host;
    firmenprofil::Verkaeuferprofil profil;
    profil.name = QStringLiteral("Malerei Sonnenschein");
    QVERIFY(!profil.speichern());
    QList<QDate> daten;
    for (int i = 0; i < 10; ++i) daten << QDate(2026, 2, 1 + i);
    const auto archiv = archivMit(welt, daten);
    QFile xml(archiv->belegOrdner() + QStringLiteral("/RE-2026-0007.xml"));
    QVERIFY(xml.open(QIODevice::Append));
    xml.write(" ");
    xml.close();
    Seite s;
    testhilfe::Dialogfahrer fahrer;
    fahrer.drueckeImDialog(QStringLiteral("Paket erstellen"));
    erstellen_ui::startePrueferExport(s.anbindung(), *archiv);
    QTRY_VERIFY_WITH_TIMEOUT(s.fertig(), 30000);
    QCOMPARE(testhilfe::sichtbareMeldung(&s.fenster),
             QStringLiteral("10 Belege, 9 Prüfsummen bestätigt — 1 Abweichung(en)!"));
    QVERIFY(welt.teilen->dateien.isEmpty());
    const QStringList dateien = imTemp(welt);
    QCOMPARE(dateien.size(), 1);
    const auto zip =
        zipbau::lies(testhilfe::lies(welt.tempordner() + QLatin1Char('/') + dateien.first()));
    QVERIFY(zip);
    for (const auto& [name, inhalt] : *zip)
        if (name == QStringLiteral("LIESMICH.txt"))
            QVERIFY(QString::fromUtf8(inhalt).contains(
                QStringLiteral("Unternehmen : Malerei Sonnenschein\n")));
}

void TestExportAblauf::prueferUnschlichterNameEndetMitMeldung() {
    testhilfe::Testumgebung welt;
    OeffnenHost host;
    const auto archiv = archivMit(welt, {QDate(2026, 2, 1), QDate(2026, 2, 2)});
    QList<ablage::AbgelegteRechnung> eintraege = archiv->rechnungen();
    eintraege[0].datei = QStringLiteral("../x.xml");
    Seite s;
    testhilfe::Dialogfahrer fahrer;
    fahrer.drueckeImDialog(QStringLiteral("Paket erstellen"));
    erstellen_ui::startePrueferExport(s.anbindung(), eintraege, archiv->belegOrdner());
    QTRY_VERIFY_WITH_TIMEOUT(s.fertig(), 30000);
    QCOMPARE(testhilfe::sichtbareMeldung(&s.fenster),
             QStringLiteral("Das Prüfer-Paket konnte nicht erstellt werden: Die Originaldatei der "
                            "Rechnung RE-2026-0001 fehlt."));
    QCOMPARE(imTemp(welt), QStringList());
    QVERIFY(host.rufe.isEmpty());
}

void TestExportAblauf::prueferOhneRechnungenFragtNicht() {
    testhilfe::Testumgebung welt;
    const auto archiv = archivMit(welt, {});
    Seite s;
    erstellen_ui::startePrueferExport(s.anbindung(), *archiv);
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(s.beschaeftigt.isEmpty());
    QVERIFY(!testhilfe::meldung(&s.fenster));
}

void TestExportAblauf::seiteWegVerwirftDasErgebnis() {
    testhilfe::Testumgebung welt;
    OeffnenHost host;
    const auto archiv = archivMit(welt, {QDate(2026, 3, 2), QDate(2026, 3, 3)});
    for (const bool datev : {true, false}) {
        Seite s;
        testhilfe::Dialogfahrer fahrer;
        fahrer.drueckeImDialog(QStringLiteral("Paket erstellen"));
        if (datev)
            erstellen_ui::starteDatevExport(s.anbindung(), *archiv);
        else
            erstellen_ui::startePrueferExport(s.anbindung(), *archiv);
        QCOMPARE(s.beschaeftigt, QList<bool>{true});
        delete s.seite.data();  // the user leaves while the worker builds
        QThreadPool::globalInstance()->waitForDone();
        QTest::qWait(100);
        QCOMPARE(s.beschaeftigt, QList<bool>{true});
        QVERIFY(!testhilfe::meldung(&s.fenster));
        QVERIFY(host.rufe.isEmpty());
        QCOMPARE(imTemp(welt), QStringList());
    }
}

void TestExportAblauf::dialogeSindBenannt() {
    testhilfe::Testumgebung welt;
    erstellen_ui::DatevDialog datev({}, nullptr);
    datev.show();
    QCOMPARE(testhilfe::unbenannteBedienelemente(&datev), QStringList());
    erstellen_ui::PrueferDialog pruefer({2026, 2025}, nullptr);
    pruefer.show();
    QCOMPARE(testhilfe::unbenannteBedienelemente(&pruefer), QStringList());
    QCOMPARE(pruefer.jahr(), 2026);
    QVERIFY(pruefer.erstellen()->isDefault());
    // Esc is the dialog's cancel.
    QTest::keyClick(&pruefer, Qt::Key_Escape);
    QCOMPARE(pruefer.result(), int(QDialog::Rejected));

    erstellen_ui::Exportfortschritt fortschritt;
    fortschritt.zeige(3, 2000);
    QCOMPARE(fortschritt.text(), QStringLiteral("3 von 2000 Rechnungen"));
    QCOMPARE(fortschritt.maximum(), 2000);
}

KONTIVO_TEST_MAIN(TestExportAblauf)
#include "test_export_ablauf.moc"
