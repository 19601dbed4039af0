#include "domain/grundlagen/fremdfehler.h"

namespace fremdfehler {

QString mitEinzelheit(const QString& satz, const QString& einzelheit) {
    const QString rest = einzelheit.simplified();
    if (rest.isEmpty()) return satz;
    return satz + QStringLiteral(" (Einzelheit: ") + rest + QLatin1Char(')');
}

QString schluesselbund(Schluesselbundfehler art, const QString& einzelheit) {
    switch (art) {
        case Schluesselbundfehler::keinDienst:
            return mitEinzelheit(QStringLiteral("Auf diesem Rechner ist kein Schlüsselbund "
                                                "erreichbar, der Passwörter sicher verwahrt."),
                                 einzelheit);
        case Schluesselbundfehler::verweigert:
            return mitEinzelheit(QStringLiteral("Der Schlüsselbund hat den Zugriff verweigert."),
                                 einzelheit);
        case Schluesselbundfehler::sonstiges:
            break;
    }
    return mitEinzelheit(QStringLiteral("Der Schlüsselbund hat die Anfrage nicht ausgeführt."),
                         einzelheit);
}

QString datei(QFileDevice::FileError art) {
    switch (art) {
        case QFileDevice::NoError:
            return {};
        case QFileDevice::ReadError:
            return QStringLiteral("Die Datei ließ sich nicht lesen.");
        case QFileDevice::WriteError:
            return QStringLiteral(
                "Die Datei ließ sich nicht schreiben – ist der Datenträger "
                "voll oder schreibgeschützt?");
        case QFileDevice::OpenError:
            return QStringLiteral(
                "Die Datei ließ sich nicht öffnen – fehlt sie, oder fehlt "
                "die Berechtigung?");
        case QFileDevice::PermissionsError:
            return QStringLiteral("Die Berechtigung für die Datei fehlt.");
        case QFileDevice::RemoveError:
            return QStringLiteral("Die Datei ließ sich nicht löschen.");
        case QFileDevice::RenameError:
            return QStringLiteral("Die Datei ließ sich nicht umbenennen.");
        case QFileDevice::CopyError:
            return QStringLiteral("Die Datei ließ sich nicht kopieren.");
        case QFileDevice::ResizeError:
        case QFileDevice::PositionError:
        case QFileDevice::FatalError:
        case QFileDevice::ResourceError:
        case QFileDevice::AbortError:
        case QFileDevice::TimeOutError:
        case QFileDevice::UnspecifiedError:
            break;
    }
    return QStringLiteral("Der Zugriff auf die Datei ist fehlgeschlagen.");
}

QString datei(const QFileDevice& d) {
    const QFileDevice::FileError art =
        d.error() == QFileDevice::NoError ? QFileDevice::UnspecifiedError : d.error();
    return mitEinzelheit(datei(art), d.errorString());
}

QString zip(const QString& einzelheit) {
    return mitEinzelheit(QStringLiteral("Das ZIP-Archiv ließ sich nicht verarbeiten."), einzelheit);
}

}  // namespace fremdfehler
