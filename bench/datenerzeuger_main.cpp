// kontivo_datenerzeuger <datenordner> <anzahl>: a data folder for benchmarks and screenshots.
#include <gmime/gmime.h>

#include <QCoreApplication>
#include <QTextStream>

#include "datenerzeuger.h"

int main(int argc, char** argv) {
    QCoreApplication anwendung(argc, argv);
    const QStringList argumente = anwendung.arguments();
    bool zahl = false;
    const int anzahl = argumente.size() == 3 ? argumente.at(2).toInt(&zahl) : 0;
    QTextStream fehler(stderr);
    if (!zahl || anzahl < 0) {
        fehler << "Aufruf: kontivo_datenerzeuger <datenordner> <anzahl>\n";
        return 2;
    }
    g_mime_init();
    const auto f = datenerzeuger::fuelleArchiv(argumente.at(1), anzahl);
    if (f) fehler << *f << '\n';
    return f ? 1 : 0;
}
