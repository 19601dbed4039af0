#include "programm.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QTimer>

#include "app/erstellen/daten/speicherregister.h"
#include "app/start.h"
#include "eingang_host.h"
#include "einzelinstanz.h"
#include "hauptfenster.h"
#include "plattform/systemdienste.h"
#include "sperrfenster.h"

namespace host {

int fuehreAus(QApplication& anwendung) {
    QCommandLineParser befehl;
    befehl.setApplicationDescription(QStringLiteral("Kontivo – E-Rechnungen schreiben und prüfen"));
    befehl.addHelpOption();
    befehl.addVersionOption();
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
    const bool nurStarten = befehl.isSet(nurStart);
    kontivo::richteAussehenEin(anwendung);

    // One program per data folder, decided before any store is opened: a start
    // that does not get the folder hands its file over and ends. One that gets no
    // answer within a few seconds says so in a window of its own and keeps trying
    // there, rather than leaving the user with nothing on screen.
    const QString datenordner = plattform::SystemOrdner().datenordner();
    Einzelinstanz einzig(datenordner);
    Einzelinstanz::Start start = einzig.beanspruche(datei.value_or(QString()), 3000);
    if (start == Einzelinstanz::Start::keineAntwort || start == Einzelinstanz::Start::fremdeSperre)
        start = warteMitFenster(einzig, datenordner, datei.value_or(QString()));
    switch (start) {
        case Einzelinstanz::Start::inhaber:
            break;
        case Einzelinstanz::Start::uebergeben:
            return 0;
        case Einzelinstanz::Start::keineAntwort:
        case Einzelinstanz::Start::fremdeSperre:
            return 1;
    }

    // Invoices, customers and backups are nobody else's business on a shared
    // machine: the folder is the user's alone, also one made by an older version,
    // and again after a restore has put another folder in its place.
    plattform::schuetzeDatenordner(datenordner);
    QObject::connect(&erstellen_ui::datenstand(), &erstellen_ui::Datenstand::geaendert, &einzig,
                     [datenordner] { plattform::schuetzeDatenordner(datenordner); });

    // The native halves first: every store and screen reaches them through the registry.
    plattform::registriereSystemdienste();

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
    return anwendung.exec();
}

}  // namespace host
