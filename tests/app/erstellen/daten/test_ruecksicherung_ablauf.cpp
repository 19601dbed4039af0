#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <map>

#include "app/erstellen/daten/ruecksicherung_ablauf.h"
#include "app/erstellen/daten/speicherregister.h"
#include "domain/sicherung/sicherung.h"
#include "hilfe/dialogfahrer.h"
#include "plattform/dienste.h"
#include "plattform/uhr.h"
#include "testhilfe.h"
#include "zipbau.h"

using erstellen_ui::SicherungEinlesenDialog;

namespace {

void schreibe(const QString& pfad, const QByteArray& inhalt) {
    QDir().mkpath(QFileInfo(pfad).absolutePath());
    QFile f(pfad);
    if (!f.open(QIODevice::WriteOnly)) qFatal("nicht schreibbar: %s", qPrintable(pfad));
    f.write(inhalt);
}

std::map<QString, QByteArray> bestand(const QString& ordner) {
    std::map<QString, QByteArray> dateien;
    QDirIterator it(ordner, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString pfad = it.next();
        dateien[QDir(ordner).relativeFilePath(pfad)] = testhilfe::lies(pfad);
    }
    return dateien;
}

void fuelle(const QString& daten, int rechnungen) {
    schreibe(daten + QStringLiteral("/stamm/kunden.json"), R"({"stand":0,"kunden":[]})");
    for (int i = 1; i <= rechnungen; ++i) {
        schreibe(daten + QStringLiteral("/ausgang/rechnungen/RE-%1.xml").arg(i), "<Invoice/>");
    }
}

struct Gesehen {
    bool gezeigt = false;
    QString titel;
    QString inhalt;
    std::optional<QString> warnung;
    QString knopf;
    QString befund;  // of the safe answer, empty when it has the focus and is the only default
};

// Waits for the confirmation dialog, notes what it shows and answers it.
void beantworte(Gesehen& gesehen, std::function<void(SicherungEinlesenDialog&)> antwort) {
    QTimer::singleShot(5, [&gesehen, antwort] {
        auto* dialog = qobject_cast<SicherungEinlesenDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            beantworte(gesehen, antwort);
            return;
        }
        gesehen.gezeigt = true;
        gesehen.titel = dialog->windowTitle();
        gesehen.inhalt = dialog->inhalt()->text();
        if (dialog->warnung()) gesehen.warnung = dialog->warnung()->text();
        gesehen.knopf = QString(dialog->bestaetigen()->text()).remove(QLatin1Char('&'));
        gesehen.befund = testhilfe::pruefeSichereAntwort(dialog, QStringLiteral("Abbrechen"));
        antwort(*dialog);
    });
}

}  // namespace

class TestRuecksicherungAblauf : public QObject {
    Q_OBJECT

private:
    QTemporaryDir wurzel_;
    std::shared_ptr<plattform::DateidialogeAttrappe> dialoge_;
    std::unique_ptr<QWidget> seite_;
    QList<std::pair<QString, int>> meldungen_;
    erstellen_ui::Kurzmeldungsgeber kurzmeldung_ = [this](const QString& t, int ms) {
        meldungen_.append({t, ms});
    };

    QString daten() const { return wurzel_.filePath(QStringLiteral("Kontivo")); }

    // A real backup of a folder with two invoices, stored as a file to pick.
    QString paketMitZweiRechnungen() {
        const QString quelle = wurzel_.filePath(QStringLiteral("quelle"));
        fuelle(quelle, 2);
        const auto s = sicherung::schreibeSicherung(wurzel_.path(), quelle, {});
        const QString datei = wurzel_.filePath(QStringLiteral("paket.zip"));
        if (!s.ok() || !QFile::rename(s.datei, datei)) qFatal("Sicherung gescheitert");
        return datei;
    }

private Q_SLOTS:
    void init() {
        plattform::setzeUhr(
            std::make_shared<plattform::FesteUhr>(QDateTime(QDate(2025, 3, 7), QTime(9, 5))));
        for (const QString& n :
             QDir(wurzel_.path())
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            QDir(wurzel_.filePath(n)).removeRecursively();
            QFile::remove(wurzel_.filePath(n));
        }
        dialoge_ = std::make_shared<plattform::DateidialogeAttrappe>();
        plattform::dienste().dateidialoge = dialoge_;
        plattform::dienste().ordner =
            std::make_shared<plattform::FesteOrdner>(daten(), wurzel_.path());
        seite_ = std::make_unique<QWidget>();
        seite_->show();
        meldungen_.clear();
        erstellen_ui::verwirfZwischenspeicher();
    }
    void cleanup() {
        seite_.reset();
        plattform::setzeUhr(nullptr);
    }

    void abbruchImDateidialog() {
        QVERIFY(!erstellen_ui::sicherungEinlesenFluss(seite_.get(), kurzmeldung_));
        QCOMPARE(dialoge_->angefragteEndungen, QStringList{QStringLiteral("zip")});
        QVERIFY(meldungen_.isEmpty());
    }

    void abgelehntesPaketMeldetDenGrund() {
        const QString datei = wurzel_.filePath(QStringLiteral("notiz.zip"));
        schreibe(datei, "nur Text");
        dialoge_->naechsteDateien = {datei};
        QVERIFY(!erstellen_ui::sicherungEinlesenFluss(seite_.get(), kurzmeldung_));
        QCOMPARE(meldungen_,
                 (QList<std::pair<QString, int>>{
                     {QStringLiteral("Die Datei ist kein lesbares ZIP-Archiv."), 4000}}));
    }

    void ersetzenNachBestaetigung() {
        dialoge_->naechsteDateien = {paketMitZweiRechnungen()};
        fuelle(daten(), 12);
        const auto alterStamm = erstellen_ui::appKundenstamm();
        QVERIFY(alterStamm.ok());
        const int stand = erstellen_ui::datenstand().wert();

        Gesehen gesehen;
        beantworte(gesehen, [](SicherungEinlesenDialog& d) {
            QTest::mouseClick(d.bestaetigen(), Qt::LeftButton);
        });
        QVERIFY(erstellen_ui::sicherungEinlesenFluss(seite_.get(), kurzmeldung_));

        QVERIFY(gesehen.gezeigt);
        QCOMPARE(gesehen.titel, QStringLiteral("Sicherung einlesen?"));
        QCOMPARE(
            gesehen.inhalt,
            QStringLiteral("Im Paket: 3 Dateien · 2 ausgestellte Rechnungen · vom 07.03.2025"));
        QCOMPARE(gesehen.warnung,
                 QStringLiteral("Auf diesem Gerät liegen bereits 12 ausgestellte Rechnungen. Sie "
                                "werden vollständig ersetzt und sind danach weg. Sichere sie "
                                "vorher, wenn du sie behalten willst."));
        QCOMPARE(gesehen.knopf, QStringLiteral("Ersetzen"));

        QCOMPARE(bestand(daten()), bestand(wurzel_.filePath(QStringLiteral("quelle"))));
        QCOMPARE(
            meldungen_,
            (QList<std::pair<QString, int>>{
                {QStringLiteral(
                     "3 Dateien zurückgespielt. Die Rechnungsnummern laufen lückenlos weiter."),
                 6000}}));
        QCOMPARE(erstellen_ui::datenstand().wert(), stand + 1);
        QVERIFY(erstellen_ui::appKundenstamm().geoeffnet.get() != alterStamm.geoeffnet.get());
    }

    void lueckeImZurueckgespieltenArchivWirdGenannt() {
        // The package's archive holds a file of a number below the last one
        // issued and no record for it: the summary does not claim a gapless range.
        const QString quelle = wurzel_.filePath(QStringLiteral("quelle"));
        fuelle(quelle, 0);
        schreibe(quelle + QStringLiteral("/ausgang/index.json"),
                 R"({"format":2,"nummernstand":{"2025":7},"rechnungen":[]})");
        schreibe(quelle + QStringLiteral("/ausgang/rechnungen/RE-2025-0005.xml"), "<Invoice/>");
        const auto s = sicherung::schreibeSicherung(wurzel_.path(), quelle, {});
        QVERIFY(s.ok());
        dialoge_->naechsteDateien = {s.datei};
        Gesehen gesehen;
        beantworte(gesehen, [](SicherungEinlesenDialog& d) {
            QTest::mouseClick(d.bestaetigen(), Qt::LeftButton);
        });
        QVERIFY(erstellen_ui::sicherungEinlesenFluss(seite_.get(), kurzmeldung_));
        QCOMPARE(meldungen_,
                 (QList<std::pair<QString, int>>{
                     {QStringLiteral("3 Dateien zurückgespielt. Im Nummernkreis bleibt "
                                     "RE-2025-0005 frei (im Archiv mit Grund vermerkt und im "
                                     "Prüferpaket aufgeführt); die weiteren Rechnungsnummern "
                                     "schließen an."),
                      6000}}));
        const auto archiv = erstellen_ui::appAblage();
        QVERIFY(archiv.ok());
        QCOMPARE(archiv.geoeffnet->nummernkreis().vorschau(2025), QStringLiteral("RE-2025-0008"));
    }

    void abbrechenAendertNichts_data() {
        QTest::addColumn<QString>("wie");
        QTest::newRow("Abbrechen") << QStringLiteral("knopf");
        QTest::newRow("Escape") << QStringLiteral("escape");
        QTest::newRow("Return") << QStringLiteral("return");
        QTest::newRow("Tab, Return") << QStringLiteral("tab return");
        QTest::newRow("Fenster geschlossen") << QStringLiteral("schliessen");
        QTest::newRow("Seite verschwindet") << QStringLiteral("seite");
    }
    void abbrechenAendertNichts() {
        QFETCH(QString, wie);
        dialoge_->naechsteDateien = {paketMitZweiRechnungen()};
        fuelle(daten(), 12);
        const auto vorher = bestand(daten());
        const auto stamm = erstellen_ui::appKundenstamm();
        const int stand = erstellen_ui::datenstand().wert();

        Gesehen gesehen;
        beantworte(gesehen, [this, wie](SicherungEinlesenDialog& d) {
            if (wie == QStringLiteral("knopf")) QTest::mouseClick(d.abbrechen(), Qt::LeftButton);
            if (wie == QStringLiteral("escape"))
                testhilfe::tippe(&d, {QKeyCombination(Qt::Key_Escape)});
            if (wie == QStringLiteral("return"))
                testhilfe::tippe(&d, {QKeyCombination(Qt::Key_Return)});
            if (wie == QStringLiteral("tab return"))
                testhilfe::tippe(&d,
                                 {QKeyCombination(Qt::Key_Tab), QKeyCombination(Qt::Key_Return)});
            if (wie == QStringLiteral("schliessen")) d.close();
            if (wie == QStringLiteral("seite")) seite_.reset();
        });
        QVERIFY(!erstellen_ui::sicherungEinlesenFluss(seite_.get(), kurzmeldung_));
        QVERIFY(gesehen.gezeigt);
        QCOMPARE(gesehen.befund, QString());
        QCOMPARE(bestand(daten()), vorher);
        QVERIFY(meldungen_.isEmpty());
        QCOMPARE(erstellen_ui::datenstand().wert(), stand);
        QCOMPARE(erstellen_ui::appKundenstamm().geoeffnet.get(), stamm.geoeffnet.get());
    }

    void ersetzenMitTabUndLeertaste() {
        dialoge_->naechsteDateien = {paketMitZweiRechnungen()};
        fuelle(daten(), 12);
        Gesehen gesehen;
        beantworte(gesehen, [](SicherungEinlesenDialog& d) {
            testhilfe::tippe(&d, {QKeyCombination(Qt::Key_Tab), QKeyCombination(Qt::Key_Space)});
        });
        QVERIFY(erstellen_ui::sicherungEinlesenFluss(seite_.get(), kurzmeldung_));
        QCOMPARE(gesehen.befund, QString());
        QCOMPARE(bestand(daten()), bestand(wurzel_.filePath(QStringLiteral("quelle"))));
    }

    void fehlschlagBeimEinspielenBehaeltDieSpeicher() {
        zipbau::Eintrag kaputt{"daten/stamm/kunden.json", R"({"stand":0,"kunden":[]})"};
        kaputt.crc = 0xdeadbeefu;
        const QString datei = wurzel_.filePath(QStringLiteral("kaputt.zip"));
        schreibe(datei, zipbau::baue({{"LIESMICH.txt", "Erstellt am 01.02.2025\n"},
                                      {"einstellungen.json", "{}"},
                                      kaputt}));
        dialoge_->naechsteDateien = {datei};
        fuelle(daten(), 1);
        const auto vorher = bestand(daten());
        const auto stamm = erstellen_ui::appKundenstamm();
        const int stand = erstellen_ui::datenstand().wert();

        Gesehen gesehen;
        beantworte(gesehen, [](SicherungEinlesenDialog& d) {
            QTest::mouseClick(d.bestaetigen(), Qt::LeftButton);
        });
        QVERIFY(!erstellen_ui::sicherungEinlesenFluss(seite_.get(), kurzmeldung_));
        QCOMPARE(gesehen.inhalt, QStringLiteral("Im Paket: 1 Dateien · vom 01.02.2025"));
        QCOMPARE(meldungen_.size(), 1);
        QVERIFY2(
            meldungen_.first().first.startsWith(QStringLiteral("Zurückspielen fehlgeschlagen: ")),
            qPrintable(meldungen_.first().first));
        QCOMPARE(meldungen_.first().second, 6000);
        QCOMPARE(bestand(daten()), vorher);
        QCOMPARE(erstellen_ui::datenstand().wert(), stand);
        QCOMPARE(erstellen_ui::appKundenstamm().geoeffnet.get(), stamm.geoeffnet.get());
    }

    void leeresGeraetOhneWarnung() {
        dialoge_->naechsteDateien = {paketMitZweiRechnungen()};
        Gesehen gesehen;
        beantworte(gesehen, [](SicherungEinlesenDialog& d) {
            QTest::mouseClick(d.bestaetigen(), Qt::LeftButton);
        });
        QVERIFY(erstellen_ui::sicherungEinlesenFluss(seite_.get(), kurzmeldung_));
        QCOMPARE(gesehen.warnung, std::nullopt);
        QCOMPARE(gesehen.knopf, QStringLiteral("Einlesen"));
        QCOMPARE(bestand(daten()).size(), size_t(3));
    }

    void datenOhneRechnungenWarnenAllgemein() {
        dialoge_->naechsteDateien = {paketMitZweiRechnungen()};
        fuelle(daten(), 0);
        Gesehen gesehen;
        beantworte(gesehen, [](SicherungEinlesenDialog& d) {
            QTest::mouseClick(d.abbrechen(), Qt::LeftButton);
        });
        QVERIFY(!erstellen_ui::sicherungEinlesenFluss(seite_.get(), kurzmeldung_));
        QCOMPARE(gesehen.warnung,
                 QStringLiteral(
                     "Auf diesem Gerät liegen bereits Daten. Sie werden vollständig ersetzt."));
        QCOMPARE(gesehen.knopf, QStringLiteral("Ersetzen"));
    }
};

KONTIVO_TEST_MAIN(TestRuecksicherungAblauf)
#include "test_ruecksicherung_ablauf.moc"
