#include <gmime/gmime.h>

#include <QApplication>

#include "app/start.h"
#include "plattform/systemdienste.h"

int main(int argc, char** argv) {
    QApplication anwendung(argc, argv);
    // Native halves first: every store and screen reaches them through the registry.
    plattform::registriereSystemdienste();
    g_mime_init();
    const int ergebnis = kontivo::starteKontivo(anwendung);
    g_mime_shutdown();
    return ergebnis;
}
