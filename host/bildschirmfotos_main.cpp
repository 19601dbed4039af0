// The review program behind `scripts/screenshots`: the real main window, every
// page and dialog photographed into a folder. Taking the pictures issues sample
// invoices, stores a sample seller, drafts and templates, so it never runs on the
// user's data: it works in a fresh temporary home of its own (data, settings,
// runtime and cache folders, an in-memory keychain), filled at most with a copy
// of a prepared home, and removes it at the end. It is built for review and never
// installed.
//
//   kontivo_bildschirmfotos ZIELORDNER [--vorlage HEIM]
//
// HEIM holds "daten" and "konfig" as the program's data and settings homes
// (XDG_DATA_HOME and XDG_CONFIG_HOME), e.g. made by kontivo_datenerzeuger.
#include <gmime/gmime.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "app/bildschirmfotos.h"
#include "app/start.h"
#include "eingang_host.h"
#include "einzelinstanz.h"
#include "hauptfenster.h"
#include "plattform/dienste.h"
#include "plattform/systemdienste.h"

namespace {

bool kopiereBaum(const QString& von, const QString& nach) {
    if (!QFileInfo(von).isDir()) return true;
    if (!QDir().mkpath(nach)) return false;
    QDirIterator it(von, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    const QDir wurzel(von);
    while (it.hasNext()) {
        const QString pfad = it.next();
        const QString ziel = nach + QLatin1Char('/') + wurzel.relativeFilePath(pfad);
        const QFileInfo info(pfad);
        if (info.isSymLink()) continue;
        if (info.isDir() ? !QDir().mkpath(ziel) : !QFile::copy(pfad, ziel)) return false;
    }
    return true;
}

int fehler(const char* text) {
    std::fprintf(stderr, "kontivo_bildschirmfotos: %s\n", text);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QString ziel;
    QString vorlage;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QStringLiteral("--vorlage") && i + 1 < argc) {
            vorlage = QString::fromLocal8Bit(argv[++i]);
        } else if (ziel.isEmpty() && !a.startsWith(QLatin1Char('-'))) {
            ziel = a;
        } else {
            return fehler("Aufruf: kontivo_bildschirmfotos ZIELORDNER [--vorlage HEIM]");
        }
    }
    if (ziel.isEmpty())
        return fehler("Aufruf: kontivo_bildschirmfotos ZIELORDNER [--vorlage HEIM]");
    ziel = QFileInfo(ziel).absoluteFilePath();
    if (!vorlage.isEmpty()) vorlage = QFileInfo(vorlage).absoluteFilePath();

    // The home is set up before Qt reads any of these folders.
    QTemporaryDir heim(QDir::tempPath() + QStringLiteral("/kontivo_bildschirmfotos-XXXXXX"));
    if (!heim.isValid()) return fehler("Kein temporärer Ordner.");
    for (const char* ordner : {"daten", "konfig", "laufzeit", "zwischenspeicher"}) {
        QDir().mkpath(heim.filePath(QString::fromLatin1(ordner)));
    }
    QFile::setPermissions(heim.filePath(QStringLiteral("laufzeit")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!vorlage.isEmpty() &&
        (!kopiereBaum(vorlage + QStringLiteral("/daten"), heim.filePath(QStringLiteral("daten"))) ||
         !kopiereBaum(vorlage + QStringLiteral("/konfig"),
                      heim.filePath(QStringLiteral("konfig"))))) {
        return fehler("Die Vorlage ließ sich nicht kopieren.");
    }
    qputenv("XDG_DATA_HOME", QFile::encodeName(heim.filePath(QStringLiteral("daten"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(heim.filePath(QStringLiteral("konfig"))));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(heim.filePath(QStringLiteral("laufzeit"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(heim.filePath(QStringLiteral("zwischenspeicher"))));

    QApplication anwendung(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kontivo"));
    QApplication::setApplicationName(QStringLiteral("Kontivo"));
    g_mime_init();
    int ergebnis = 1;
    {
        plattform::registriereSystemdienste();
        // Sample accounts must not reach the user's keyring.
        plattform::dienste().schluesselbund =
            std::make_shared<plattform::SchluesselbundImSpeicher>();
        kontivo::richteAussehenEin(anwendung);
        const QString datenordner = plattform::SystemOrdner().datenordner();
        host::Einzelinstanz einzig(datenordner);
        if (einzig.beanspruche({}, 2000) != host::Einzelinstanz::Start::inhaber)
            return fehler("Der temporäre Datenordner ist belegt.");
        plattform::schuetzeDatenordner(datenordner);
        host::EingangKanal eingang(std::nullopt);
        host::Hauptfenster fenster;
        fenster.show();
        QTimer::singleShot(0, &fenster, [&fenster, ziel] {
            const bool ok = kontivo::nimmBildschirmfotosAuf(*fenster.geruest(), ziel);
            QCoreApplication::exit(ok ? 0 : 1);
        });
        ergebnis = anwendung.exec();
    }
    g_mime_shutdown();
    return ergebnis;
}
