#include "domain/sicherung/sicherung.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <list>
#include <stdexcept>

#include "domain/grundlagen/speicher.h"
#include "domain/grundlagen/textformen.h"
#include "domain/grundlagen/zippaket.h"
#include "plattform/uhr.h"

namespace sicherung {

namespace {

const char* const liesmichRumpf[] = {
    "",
    "Inhalt",
    "------",
    "daten/                 alle Ablagen im Original",
    "  ausgang/             ausgestellte Rechnungen (XML) + Nummernkreis",
    "  eingang/             empfangene Rechnungen, unverändert wie erhalten",
    "  angebote/ artikel/   Angebote, Artikelstamm",
    "  stamm/ kunden.json   Kundenstamm",
    "  dauer/ entwuerfe/    Dauerrechnungen, gespeicherte Entwürfe",
    "  logo.bild            dein Firmenlogo",
    "einstellungen.json     Firmendaten, Aussehen, Kanzlei-Nummern",
    "",
    "Wiederherstellen",
    "----------------",
    "Diese Sicherung enthält die Dateien im Original. Zum Umzug auf ein neues",
    "Gerät den Inhalt von daten/ in das Datenverzeichnis der neuen Installation",
    "kopieren. Die Rechnungsnummern laufen dann lückenlos weiter.",
    "",
    "Gut zu wissen",
    "-------------",
    "* Die Arbeitsablage bleibt auf deinem Gerät — diese Sicherung ist eine",
    "  Kopie, kein Ersatz. So bleibt die Buchführung auch dann erreichbar,",
    "  wenn die Cloud gerade nicht antwortet.",
    "* Legst du die Datei in iCloud, Dropbox oder Google Drive, übernimmt der",
    "  jeweilige Dienst die Synchronisierung. Kontivo sieht davon nichts.",
    "* Die aufbewahrungspflichtigen Originale liegen unverändert in daten/ —",
    "  XML bei XRechnungen, das komplette PDF bei ZUGFeRD.",
};

struct Datei {
    QString relativ;
    QByteArray inhalt;
};

// Walks the folder depth first in name order, so two backups of the same data
// list their entries alike. An unreadable folder or file ends the walk.
std::optional<QString> sammle(const QString& wurzel, const QString& ordner,
                              std::list<Datei>& dateien) {
    QDir dir(ordner);
    if (!dir.isReadable()) {
        return QStringLiteral("Der Ordner %1 ist nicht lesbar.")
            .arg(QDir(wurzel).relativeFilePath(ordner));
    }
    const QFileInfoList eintraege = dir.entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& info : eintraege) {
        if (info.isSymLink()) continue;  // only the data itself, never what a link points at
        if (info.isDir()) {
            if (auto fehler = sammle(wurzel, info.filePath(), dateien)) return fehler;
            continue;
        }
        if (!info.isFile()) continue;
        const QString relativ = QDir(wurzel).relativeFilePath(info.filePath());
        if (relativ.endsWith(QStringLiteral(".tmp"))) continue;
        QFile f(info.filePath());
        if (!f.open(QIODevice::ReadOnly)) {
            return QStringLiteral("Die Datei %1 ist nicht lesbar (%2).")
                .arg(relativ, f.errorString());
        }
        QByteArray inhalt = f.readAll();
        if (f.error() != QFileDevice::NoError) {
            return QStringLiteral("Die Datei %1 ist nicht lesbar (%2).")
                .arg(relativ, f.errorString());
        }
        dateien.push_back({relativ, std::move(inhalt)});
    }
    return std::nullopt;
}

speicher::Json alsJson(const QVariant& wert) {
    switch (wert.typeId()) {
        case QMetaType::Bool:
            return wert.toBool();
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            return wert.toLongLong();
        case QMetaType::Double:
            return wert.toDouble();
        case QMetaType::QStringList:
        case QMetaType::QVariantList: {
            speicher::Json liste = speicher::Json::array();
            for (const QVariant& v : wert.toList()) liste.push_back(alsJson(v));
            return liste;
        }
        default:
            return wert.toString().toStdString();
    }
}

QByteArray einstellungsDatei(const QVariantMap& einstellungen) {
    speicher::Json objekt = speicher::Json::object();
    for (auto it = einstellungen.cbegin(); it != einstellungen.cend(); ++it) {
        objekt[it.key().toStdString()] = alsJson(it.value());
    }
    return QByteArray::fromStdString(
        objekt.dump(2, ' ', false, speicher::Json::error_handler_t::replace));
}

// Builds the archive in memory; libzip fails here only when memory runs out.
std::optional<QString> packe(const zippaket::Eintraege& eintraege, QByteArray& zip) {
    try {
        zip = zippaket::packe(eintraege);
        return std::nullopt;
    } catch (const std::runtime_error& fehler) {
        return QStringLiteral("Das ZIP-Archiv ließ sich nicht packen (%1).")
            .arg(QString::fromUtf8(fehler.what()));
    }
}

}  // namespace

QString Sicherungsergebnis::dateiname() const {
    return QStringLiteral("Kontivo-Sicherung_%1.zip")
        .arg(zeitpunkt.date().toString(QStringLiteral("yyyy-MM-dd")));
}

QString mb(qint64 bytes) { return QString::number(double(bytes) / 1024.0 / 1024.0, 'f', 1); }

QString liesmich(const QDateTime& zeitpunkt, qint64 dateien, qint64 groesse) {
    QStringList zeilen;
    zeilen << QStringLiteral("Kontivo – Sicherung") << QString(22, QLatin1Char('='))
           << QStringLiteral("Erstellt am ") + textform::datumDeutsch(zeitpunkt.date())
           << QStringLiteral("Umfang: %1 Dateien, %2 MB").arg(dateien).arg(mb(groesse));
    for (const char* zeile : liesmichRumpf) zeilen << QString::fromUtf8(zeile);
    return zeilen.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

Sicherungsergebnis baueSicherung(const QString& datenordner, const QVariantMap& einstellungen) {
    Sicherungsergebnis ergebnis;
    ergebnis.zeitpunkt = plattform::uhr().jetzt();

    std::list<Datei> dateien;
    if (QFileInfo(datenordner).isDir()) {
        if (auto fehler = sammle(datenordner, datenordner, dateien)) {
            ergebnis.fehler = fehler;
            return ergebnis;
        }
    }
    zippaket::Eintraege eintraege;
    for (Datei& d : dateien) {
        ergebnis.dateien += 1;
        ergebnis.groesse += d.inhalt.size();
        eintraege.emplace_back(QStringLiteral("daten/") + d.relativ, std::move(d.inhalt));
    }
    eintraege.emplace_back(QStringLiteral("einstellungen.json"), einstellungsDatei(einstellungen));
    eintraege.emplace_back(
        QStringLiteral("LIESMICH.txt"),
        liesmich(ergebnis.zeitpunkt, ergebnis.dateien, ergebnis.groesse).toUtf8());
    if (auto fehler = packe(eintraege, ergebnis.zip)) {
        ergebnis = Sicherungsergebnis{{}, 0, 0, ergebnis.zeitpunkt, fehler};
    }
    return ergebnis;
}

std::optional<QString> schreibeSicherung(const QString& ordner,
                                         const Sicherungsergebnis& ergebnis) {
    if (!ergebnis.ok()) return ergebnis.fehler;
    return speicher::schreibeAtomar(QDir(ordner).filePath(ergebnis.dateiname()), ergebnis.zip);
}

}  // namespace sicherung
