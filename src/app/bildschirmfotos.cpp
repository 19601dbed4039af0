#include "app/bildschirmfotos.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

#include "app/geruest/geruest.h"

namespace kontivo {

namespace {

std::function<QWidget*(geruest::Geruest&)> reiter(int index) {
    return [index](geruest::Geruest& wurzel) -> QWidget* {
        wurzel.waehle(index);
        return nullptr;
    };
}

// Lets layouts, deferred deletes and short timers settle before a picture.
void beruhige() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

}  // namespace

const QList<Aufnahme>& aufnahmen() {
    // Screens add their states and dialogs here, one line each, after their tab.
    static const QList<Aufnahme> liste = {
        {QStringLiteral("1_pruefen"), reiter(0)},    {QStringLiteral("2_erstellen"), reiter(1)},
        {QStringLiteral("3_rechnungen"), reiter(2)}, {QStringLiteral("4_offen"), reiter(3)},
        {QStringLiteral("5_kunden"), reiter(4)},
    };
    return liste;
}

bool nimmBildschirmfotosAuf(geruest::Geruest& wurzel, const QString& ordner) {
    if (!QDir().mkpath(ordner)) return false;
    bool alleGeschrieben = true;
    for (const Aufnahme& a : aufnahmen()) {
        QWidget* gezeigt = a.zeige(wurzel);
        beruhige();
        QWidget* motiv = gezeigt ? gezeigt : wurzel.window();
        const QString datei = QDir(ordner).filePath(a.datei + QStringLiteral(".png"));
        if (!motiv->grab().save(datei)) alleGeschrieben = false;
        if (gezeigt && gezeigt->isWindow() && gezeigt != wurzel.window()) {
            gezeigt->close();
            gezeigt->deleteLater();
        }
    }
    beruhige();
    return alleGeschrieben;
}

}  // namespace kontivo
