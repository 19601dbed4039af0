#include "programm.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QTimer>
#include <cstdio>

#include "app/bildschirmfotos.h"
#include "app/start.h"
#include "eingang_host.h"
#include "einzelinstanz.h"
#include "hauptfenster.h"
#include "plattform/systemdienste.h"

namespace host {

int fuehreAus(QApplication& anwendung) {
    QCommandLineParser befehl;
    befehl.setApplicationDescription(QStringLiteral("Kontivo – E-Rechnungen schreiben und prüfen"));
    befehl.addHelpOption();
    befehl.addVersionOption();
    const QCommandLineOption fotos(
        QStringLiteral("bildschirmfotos"),
        QStringLiteral("Jede Seite als PNG in <ordner> ablegen und beenden."),
        QStringLiteral("ordner"));
    befehl.addOption(fotos);
    // For the start-up benchmark: end as soon as the window has been drawn once.
    QCommandLineOption nurStart(QStringLiteral("beenden-nach-start"),
                                QStringLiteral("Nach dem ersten Zeichnen des Fensters beenden."));
    nurStart.setFlags(QCommandLineOption::HiddenFromHelp);
    befehl.addOption(nurStart);
    befehl.addPositionalArgument(QStringLiteral("datei"),
                                 QStringLiteral("Eine E-Rechnung zum Prüfen."),
                                 QStringLiteral("[datei]"));
    befehl.process(anwendung);

    const std::optional<QString> datei =
        ersteDatei(QStringList{anwendung.applicationFilePath()} + befehl.positionalArguments());
    const bool nurFotos = befehl.isSet(fotos);
    const bool nurStarten = befehl.isSet(nurStart);

    // One program per data folder, decided before any store is opened: a start
    // that does not get the folder hands its file over and ends.
    Einzelinstanz einzig(plattform::SystemOrdner().datenordner());
    if (!nurFotos) {
        switch (einzig.beanspruche(datei.value_or(QString()))) {
            case Einzelinstanz::Start::inhaber:
                break;
            case Einzelinstanz::Start::uebergeben:
                return 0;
            case Einzelinstanz::Start::keineAntwort:
                std::fputs(
                    "Kontivo läuft bereits mit diesem Datenordner, antwortet aber nicht. "
                    "Bitte das laufende Kontivo beenden und erneut starten.\n",
                    stderr);
                return 1;
        }
    }

    // The native halves first: every store and screen reaches them through the registry.
    plattform::registriereSystemdienste();
    kontivo::richteAussehenEin(anwendung);

    EingangKanal eingang(datei);
    Hauptfenster fenster;
    QObject::connect(&einzig, &Einzelinstanz::angekommen, &fenster,
                     [&fenster, &eingang](const QString& pfad) {
                         fenster.nachVorne();
                         if (!pfad.isEmpty()) eingang.reicheWeiter(pfad);
                     });
    fenster.show();
    fenster.meldeStartbefunde();

    if (nurStarten) {
        QTimer::singleShot(0, &fenster, [&fenster] {
            fenster.repaint();
            QCoreApplication::exit(0);
        });
    }
    if (nurFotos) {
        const QString ordner = befehl.value(fotos);
        QTimer::singleShot(0, &fenster, [&fenster, ordner] {
            const bool ok = kontivo::nimmBildschirmfotosAuf(*fenster.geruest(), ordner);
            QCoreApplication::exit(ok ? 0 : 1);
        });
    }
    return anwendung.exec();
}

}  // namespace host
