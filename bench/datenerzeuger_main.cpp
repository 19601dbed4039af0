// kontivo_datenerzeuger <datenordner> <anzahl> [angebote] [eingang] [kunden]: a data folder
// for benchmarks and screenshots, with that many issued invoices, offers, received
// documents and customers.
#include <gmime/gmime.h>

#include <QCoreApplication>
#include <QTextStream>

#include "datenerzeuger.h"

int main(int argc, char** argv) {
    QCoreApplication anwendung(argc, argv);
    const QStringList argumente = anwendung.arguments();
    bool zahl = false;
    const int anzahl =
        argumente.size() >= 3 && argumente.size() <= 6 ? argumente.at(2).toInt(&zahl) : 0;
    bool zahlen = zahl;
    const int angebote = argumente.size() >= 4 ? argumente.at(3).toInt(&zahl) : 0;
    zahlen = zahlen && (argumente.size() < 4 || zahl);
    const int eingang = argumente.size() >= 5 ? argumente.at(4).toInt(&zahl) : 0;
    zahlen = zahlen && (argumente.size() < 5 || zahl);
    const int kunden = argumente.size() >= 6 ? argumente.at(5).toInt(&zahl) : 0;
    zahlen = zahlen && (argumente.size() < 6 || zahl);
    QTextStream fehler(stderr);
    if (!zahlen || anzahl < 0 || angebote < 0 || eingang < 0 || kunden < 0) {
        fehler << "Aufruf: kontivo_datenerzeuger <datenordner> <anzahl> [angebote] [eingang] "
                  "[kunden]\n";
        return 2;
    }
    g_mime_init();
    auto f = datenerzeuger::fuelleArchiv(argumente.at(1), anzahl);
    if (!f && angebote > 0) f = datenerzeuger::fuelleAngebote(argumente.at(1), angebote);
    if (!f && eingang > 0) f = datenerzeuger::fuelleEingang(argumente.at(1), eingang);
    if (!f && kunden > 0) f = datenerzeuger::fuelleKunden(argumente.at(1), kunden);
    if (f) fehler << *f << '\n';
    return f ? 1 : 0;
}
