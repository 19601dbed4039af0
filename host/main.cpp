#include <gmime/gmime.h>

#include <QApplication>

#include "programm.h"

int main(int argc, char** argv) {
    QApplication anwendung(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kontivo"));
    QApplication::setApplicationName(QStringLiteral("Kontivo"));
    QApplication::setApplicationVersion(QStringLiteral(KONTIVO_VERSION));
    // Matches the desktop entry, so the desktop groups the window under its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("de.kontivo.Kontivo"));
    g_mime_init();
    const int ergebnis = host::fuehreAus(anwendung);
    g_mime_shutdown();
    return ergebnis;
}
