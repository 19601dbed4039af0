// The production platform services against their real backends. The executable
// runs inside tests/werkzeuge/mit-schluesselbund.sh (private D-Bus, unlocked
// gnome-keyring, throw-away home), and once more without any D-Bus for the
// failure of an unreachable keychain.
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "hilfe/pipewache.h"
#include "plattform/systemdienste.h"
#include "testhilfe.h"

using plattform::SystemEinstellungen;
using plattform::SystemSchluesselbund;

namespace {

bool ohneSchluesselbund() { return qEnvironmentVariableIsSet("KONTIVO_OHNE_SCHLUESSELBUND"); }

// Answers the next modal file dialog as soon as it is shown.
void beantworteDialog(std::function<void(QFileDialog&)> antwort) {
    QTimer::singleShot(0, [antwort] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            beantworteDialog(antwort);  // not shown yet
            return;
        }
        antwort(*dialog);
    });
}

}  // namespace

class TestDienste : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        if (ohneSchluesselbund()) return;
        // Guard against writing into the developer's own settings or keyring.
        const QString heim = qEnvironmentVariable("HOME");
        QVERIFY2(heim.contains(QStringLiteral("kontivo_schluesselbund")),
                 "nur unter tests/werkzeuge/mit-schluesselbund.sh starten");
        plattform::registriereSystemdienste();
        SystemEinstellungen e;
        QVERIFY2(e.dateiname().startsWith(heim) ||
                     e.dateiname().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")),
                 qPrintable(e.dateiname()));
    }

    // ---- Preferences --------------------------------------------------------

    void einstellungenBehaltenDenTyp_data() {
        QTest::addColumn<QVariant>("wert");
        QTest::newRow("Text") << QVariant(QStringLiteral("Müller & Söhne GmbH"));
        QTest::newRow("leerer Text") << QVariant(QString(""));
        QTest::newRow("Text true") << QVariant(QStringLiteral("true"));
        QTest::newRow("Text 1") << QVariant(QStringLiteral("1"));
        QTest::newRow("Text wie Marke") << QVariant(QStringLiteral("b:true"));
        QTest::newRow("Text mit Marke") << QVariant(QStringLiteral("t:x"));
        QTest::newRow("Text mit @") << QVariant(QStringLiteral("@ByteArray(x)"));
        QTest::newRow("mehrzeilig") << QVariant(QStringLiteral("a\nb=c;d\"e\\f"));
        QTest::newRow("wahr") << QVariant(true);
        QTest::newRow("falsch") << QVariant(false);
    }

    void einstellungenBehaltenDenTyp() {
        if (ohneSchluesselbund()) QSKIP("nur mit Schlüsselbund-Umgebung");
        QFETCH(QVariant, wert);
        const QString schluessel =
            QStringLiteral("probe_") + QString::fromUtf8(QTest::currentDataTag());
        {
            SystemEinstellungen schreiber;
            if (wert.typeId() == QMetaType::Bool) {
                schreiber.setzeWahrheit(schluessel, wert.toBool());
            } else {
                schreiber.setzeText(schluessel, wert.toString());
            }
            QCOMPARE(schreiber.sichere(), std::nullopt);
        }
        // A fresh instance reads the file the first one wrote.
        SystemEinstellungen leser;
        const QVariant gelesen = leser.wert(schluessel);
        QCOMPARE(gelesen.typeId(), wert.typeId());
        QCOMPARE(gelesen, wert);
        QVERIFY(leser.alleSchluessel().contains(schluessel));
        if (wert.typeId() == QMetaType::Bool) {
            QCOMPARE(leser.wahrheit(schluessel), wert.toBool());
            QCOMPARE(leser.text(schluessel), std::nullopt);
        } else {
            QCOMPARE(leser.text(schluessel), wert.toString());
            QCOMPARE(leser.wahrheit(schluessel), std::nullopt);
        }
    }

    void einstellungenEntfernen() {
        if (ohneSchluesselbund()) QSKIP("nur mit Schlüsselbund-Umgebung");
        {
            SystemEinstellungen e;
            e.setzeText(QStringLiteral("weg"), QStringLiteral("x"));
            e.setzeWahrheit(QStringLiteral("bleibt"), false);
            QCOMPARE(e.sichere(), std::nullopt);
            e.entferne(QStringLiteral("weg"));
            QCOMPARE(e.sichere(), std::nullopt);
        }
        SystemEinstellungen e;
        QVERIFY(!e.wert(QStringLiteral("weg")).isValid());
        QVERIFY(!e.alleSchluessel().contains(QStringLiteral("weg")));
        QCOMPARE(e.wahrheit(QStringLiteral("bleibt")), false);
        QCOMPARE(e.fehler(), std::nullopt);
    }

    void handgeschriebeneDateiWirdGelesen() {
        if (ohneSchluesselbund()) QSKIP("nur mit Schlüsselbund-Umgebung");
        QString datei;
        {
            SystemEinstellungen e;
            datei = e.dateiname();
        }
        // A file edited by hand has untagged values; they read as texts.
        QFile f(datei);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[General]\nprofil_name=Hand Werk\nprofil_klein=true\n");
        f.close();
        SystemEinstellungen e;
        QCOMPARE(e.text(QStringLiteral("profil_name")), QStringLiteral("Hand Werk"));
        QCOMPARE(e.text(QStringLiteral("profil_klein")), QStringLiteral("true"));
    }

    void nichtSchreibbareEinstellungenMeldenDenFehler() {
        if (ohneSchluesselbund()) QSKIP("nur mit Schlüsselbund-Umgebung");
        QString datei;
        {
            SystemEinstellungen e;
            datei = e.dateiname();
        }
        // A folder where the file should be cannot be written, even by root.
        QFile::remove(datei);
        QVERIFY(QDir().mkpath(datei));
        SystemEinstellungen e;
        e.setzeText(QStringLiteral("profil_name"), QStringLiteral("x"));
        const auto fehler = e.sichere();
        QVERIFY(fehler.has_value());
        QVERIFY(fehler->contains(QStringLiteral("Einstellungsdatei")));
        QVERIFY(QDir(datei).removeRecursively());
    }

    void beschaedigteEinstellungenMeldenDenFehler() {
        if (ohneSchluesselbund()) QSKIP("nur mit Schlüsselbund-Umgebung");
        QString datei;
        {
            SystemEinstellungen e;
            datei = e.dateiname();
        }
        QFile f(datei);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[General\nprofil_name=t:Halb\n[kaputt\n");  // a section never closed
        f.close();
        SystemEinstellungen e;
        QCOMPARE(e.fehler(), QStringLiteral("Die Einstellungsdatei ist beschädigt."));
        QVERIFY(QFile::remove(datei));
    }

    void pipeStattEinstellungsdateiHaengtNicht() {
        if (ohneSchluesselbund()) QSKIP("nur mit Schlüsselbund-Umgebung");
        QString datei;
        {
            SystemEinstellungen e;
            datei = e.dateiname();
        }
        QFile::remove(datei);
        QCOMPARE(::mkfifo(QFile::encodeName(datei).constData(), 0600), 0);
        // Made in a worker: QSettings would wait on the pipe for a writer.
        const auto fehler = testhilfe::liesOhneWarten(datei, [] {
            SystemEinstellungen e;
            e.setzeText(QStringLiteral("profil_name"), QStringLiteral("Nur im Speicher"));
            const QVariant wert = e.wert(QStringLiteral("profil_name"));
            const std::optional<QString> gesichert = e.sichere();
            return std::make_pair(e.fehler(), std::make_pair(wert, gesichert));
        });
        QVERIFY2(fehler.has_value(), "die Einstellungen warteten auf einen Schreiber");
        const QString erwartet =
            QStringLiteral("Die Einstellungsdatei %1 ist keine gewöhnliche Datei.").arg(datei);
        QCOMPARE(fehler->first, erwartet);
        // The values live on in memory; saving says why it cannot.
        QCOMPARE(fehler->second.first, QVariant(QStringLiteral("Nur im Speicher")));
        QCOMPARE(fehler->second.second, erwartet);
        QVERIFY(!QFileInfo(datei).isFile());  // the pipe was not replaced
        QVERIFY(QFile::remove(datei));
    }

    // ---- Keychain -----------------------------------------------------------

    void schluesselbundSchreibtLiestLoescht() {
        if (ohneSchluesselbund()) QSKIP("nur mit Schlüsselbund-Umgebung");
        SystemSchluesselbund bund;
        const QString schluessel = QStringLiteral("versand_passwort");
        auto e = bund.lies(schluessel);
        QVERIFY2(e.ok, qPrintable(e.fehler));
        QCOMPARE(e.wert, std::nullopt);

        e = bund.schreibe(schluessel, QStringLiteral("gehëim €1"));
        QVERIFY2(e.ok, qPrintable(e.fehler));
        QCOMPARE(bund.lies(schluessel).wert, QStringLiteral("gehëim €1"));

        QVERIFY(bund.schreibe(schluessel, QStringLiteral("neu")).ok);
        QCOMPARE(bund.lies(schluessel).wert, QStringLiteral("neu"));
        QCOMPARE(bund.lies(QStringLiteral("postfach_passwort")).wert, std::nullopt);

        QVERIFY(bund.loesche(schluessel).ok);
        e = bund.lies(schluessel);
        QVERIFY(e.ok);
        QCOMPARE(e.wert, std::nullopt);
        // Deleting an absent secret leaves the wanted state and is no failure.
        QVERIFY(bund.loesche(schluessel).ok);
    }

    void schluesselbundOhneDienstScheitert() {
        if (!ohneSchluesselbund()) QSKIP("läuft als eigener Test ohne D-Bus");
        SystemSchluesselbund bund;
        const auto geschrieben =
            bund.schreibe(QStringLiteral("versand_passwort"), QStringLiteral("x"));
        QVERIFY(!geschrieben.ok);
        // Kontivo's sentence first; D-Bus's English words only as the detail.
        const QString& f = geschrieben.fehler;
        QVERIFY2((f.startsWith(QStringLiteral("Auf diesem Rechner ist kein Schlüsselbund")) ||
                  f.startsWith(QStringLiteral("Der Schlüsselbund hat"))) &&
                     f.contains(QStringLiteral(". (Einzelheit: ")),
                 qPrintable(f));
        const auto gelesen = bund.lies(QStringLiteral("versand_passwort"));
        QVERIFY(!gelesen.ok);
        QCOMPARE(gelesen.wert, std::nullopt);
        QVERIFY(!bund.loesche(QStringLiteral("versand_passwort")).ok);
    }

    // ---- Folders and dialogs ------------------------------------------------

    void ordner() {
        if (ohneSchluesselbund()) QSKIP("nur mit Schlüsselbund-Umgebung");
        plattform::SystemOrdner o;
        QVERIFY2(o.datenordner().endsWith(QStringLiteral("/Kontivo/Kontivo")),
                 qPrintable(o.datenordner()));
        QCOMPARE(o.tempordner(), QDir::tempPath());
        QCOMPARE(plattform::dienste().ordner->datenordner(), o.datenordner());
    }

    // The data folder is the user's alone: made so, tightened where an older
    // version left it open to all, and left as the user set it up where it is a
    // link (a folder shared on purpose).
    void datenordnerGehoertNurDemNutzer_data() {
        QTest::addColumn<QString>("vorher");
        QTest::addColumn<int>("rechte");
        QTest::newRow("fehlt") << QStringLiteral("fehlt") << 0700;
        QTest::newRow("für alle lesbar") << QStringLiteral("offen") << 0700;
        QTest::newRow("schon privat") << QStringLiteral("privat") << 0700;
        QTest::newRow("Verweis auf einen geteilten Ordner") << QStringLiteral("verweis") << 0775;
    }

    void datenordnerGehoertNurDemNutzer() {
        QFETCH(QString, vorher);
        QFETCH(int, rechte);
        QTemporaryDir heim;
        const QString ordner = heim.filePath(QStringLiteral("daten/Kontivo/Kontivo"));
        const QString geteilt = heim.filePath(QStringLiteral("geteilt"));
        const mode_t maske = ::umask(022);
        if (vorher == QLatin1String("offen") || vorher == QLatin1String("privat")) {
            QVERIFY(QDir().mkpath(ordner));
            QVERIFY(::chmod(QFile::encodeName(ordner).constData(),
                            vorher == QLatin1String("offen") ? 0755 : 0700) == 0);
        }
        if (vorher == QLatin1String("verweis")) {
            QVERIFY(QDir().mkpath(geteilt));
            QVERIFY(::chmod(QFile::encodeName(geteilt).constData(), 0775) == 0);
            QVERIFY(QDir().mkpath(QFileInfo(ordner).absolutePath()));
            QVERIFY(QFile::link(geteilt, ordner));
        }
        const bool ok = plattform::schuetzeDatenordner(ordner);
        ::umask(maske);
        QVERIFY(ok);
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(ordner).constData(), &st), 0);
        QVERIFY(S_ISDIR(st.st_mode));
        QCOMPARE(int(st.st_mode & 0777), rechte);
        // the second start finds it as it is
        QVERIFY(plattform::schuetzeDatenordner(ordner));
        QCOMPARE(::stat(QFile::encodeName(ordner).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), rechte);
    }

    void dateidialogOeffnenUndAbbrechen() {
        if (ohneSchluesselbund()) QSKIP("nur mit Schlüsselbund-Umgebung");
        QTemporaryDir dir;
        const QString zip = dir.filePath(QStringLiteral("sicherung.zip"));
        QFile(zip).open(QIODevice::WriteOnly);
        plattform::SystemDateidialoge dialoge;

        QStringList filter;
        beantworteDialog([&](QFileDialog& d) {
            filter = d.nameFilters();
            d.selectFile(zip);
            static_cast<QDialog&>(d).accept();
        });
        QCOMPARE(dialoge.oeffneDateien({QStringLiteral("zip")}, false), QStringList{zip});
        QCOMPARE(filter.size(), 1);
        QVERIFY(filter.first().contains(QStringLiteral("*.zip")));
        QVERIFY(filter.first().contains(QStringLiteral("*.ZIP")));

        beantworteDialog([](QFileDialog& d) { d.reject(); });
        QVERIFY(dialoge.oeffneDateien({QStringLiteral("zip")}, false).isEmpty());
        beantworteDialog([](QFileDialog& d) { d.reject(); });
        QCOMPARE(dialoge.waehleOrdner(), std::nullopt);
    }

    void dateidialogSpeichernSchlaegtDenNamenVor() {
        if (ohneSchluesselbund()) QSKIP("nur mit Schlüsselbund-Umgebung");
        QTemporaryDir dir;
        plattform::SystemDateidialoge dialoge;
        QString vorgeschlagen;
        QString titel;
        beantworteDialog([&](QFileDialog& d) {
            vorgeschlagen = d.selectedFiles().value(0);
            titel = d.windowTitle();
            d.selectFile(dir.filePath(QStringLiteral("Kontivo-Sicherung_2025-03-01.zip")));
            static_cast<QDialog&>(d).accept();
        });
        const auto ziel =
            dialoge.speichereUnter(QStringLiteral("Sicherung speichern"),
                                   QStringLiteral("Kontivo-Sicherung_2025-03-01.zip"));
        QVERIFY(vorgeschlagen.endsWith(QStringLiteral("/Kontivo-Sicherung_2025-03-01.zip")));
        // The dialog says what is saved, not a general "Speichern unter".
        QCOMPARE(titel, QStringLiteral("Sicherung speichern"));
        QCOMPARE(ziel, dir.filePath(QStringLiteral("Kontivo-Sicherung_2025-03-01.zip")));
    }
};

KONTIVO_TEST_MAIN(TestDienste)
#include "test_dienste.moc"
