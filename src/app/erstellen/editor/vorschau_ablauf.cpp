#include "app/erstellen/editor/vorschau_ablauf.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <cerrno>
#include <cstring>

#include "app/erstellen/daten/beleglogo.h"
#include "app/erstellen/daten/speicherregister.h"
#include "app/erstellen/editor/ausstellen_zustand.h"
#include "app/erstellen/editor/editor_seite.h"
#include "app/gemeinsam/arbeiter.h"
#include "app/gemeinsam/kurzmeldung.h"
#include "domain/beleg/zugferd.h"
#include "domain/grundlagen/speicher.h"
#include "plattform/dienste.h"
#include "plattform/oeffnen.h"

namespace erstellen_ui {

namespace {

const QString ordnername = QStringLiteral("kontivo_vorschau");

QString systemfehler() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Deletes the folder's entries one after the other; the first failure ends it.
void leere(const QString& ordner) {
    const QFileInfoList eintraege = QDir(ordner).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& e : eintraege) {
        // A link is removed as a link: neither its target nor what lies behind it
        // is touched. removeRecursively does not follow links inside either.
        const bool geloescht = e.isDir() && !e.isSymLink()
                                   ? QDir(e.absoluteFilePath()).removeRecursively()
                                   : QFile::remove(e.absoluteFilePath());
        if (!geloescht) return;
    }
}

}  // namespace

QString vorschauDateiname(const QString& typ) {
    QString art = QStringLiteral("Rechnung");
    if (typ == QStringLiteral("386")) art = QStringLiteral("Anzahlungsrechnung");
    if (typ == QStringLiteral("384")) art = QStringLiteral("Gutschrift");
    return QStringLiteral("Vorschau_") + art + QStringLiteral("-Entwurf.pdf");
}

Vorschauordner vorschauOrdner() {
    const plattform::Ordner* ordner = plattform::dienste().ordner.get();
    if (!ordner) return {{}, QStringLiteral("Kein Ordner für die Vorschau verfügbar.")};
    const QString basis = ordner->zwischenspeicherordner();
    if (basis.isEmpty() || !QDir().mkpath(basis))
        return {{}, QStringLiteral("Der Ordner %1 lässt sich nicht anlegen.").arg(basis)};
    const QString pfad = QDir(basis).filePath(ordnername);
    const QByteArray name = QFile::encodeName(pfad);

    struct stat info {};
    if (::lstat(name.constData(), &info) != 0) {
        if (errno != ENOENT) return {{}, systemfehler()};
        // mkdir(2) neither follows nor replaces anything that appeared meanwhile.
        if (::mkdir(name.constData(), 0700) != 0) return {{}, systemfehler()};
        return {pfad, {}};
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        return {{},
                QStringLiteral("%1 ist kein eigener Ordner und bleibt unangetastet.").arg(pfad)};
    }
    if ((info.st_mode & 07777) != 0700 && ::chmod(name.constData(), 0700) != 0)
        return {{}, systemfehler()};
    leere(pfad);
    return {pfad, {}};
}

void oeffneVorschau(QWidget* kontext, const QByteArray& pdf, const QString& dateiname,
                    std::function<void(const std::optional<QString>& fehler)> fertig) {
    const QPointer<QWidget> da(kontext);
    const Vorschauordner ordner = vorschauOrdner();
    if (!ordner.ok()) {
        fertig(ordner.fehler);
        return;
    }
    const QString pfad = QDir(ordner.pfad).filePath(dateiname);
    if (const std::optional<QString> fehler = speicher::schreibeAtomar(pfad, pdf)) {
        fertig(*fehler);
        return;
    }
    oeffnen::oeffneDatei(pfad, [da, pfad, fertig = std::move(fertig)](bool geoeffnet) {
        if (!da) return;
        if (!geoeffnet) {
            if (plattform::Teilen* teilen = plattform::dienste().teilen.get())
                teilen->teileDatei(pfad, QStringLiteral("application/pdf"),
                                   QStringLiteral("Vorschau (Entwurf)"));
            if (!da) return;
        }
        fertig(std::nullopt);
    });
}

void vorschau(ErstellenSeite& seite) {
    const EditorZustand& z = seite.zustand();
    if (!z.entwurf()) {
        // What is missing, as issuing names it: the field gets the focus and
        // comes into view, and the notice says what to type there.
        const Ausstellhinweis luecke = ersteLuecke(z);
        seite.zeigeFehlstelle(luecke.wer, luecke.feld);
        gemeinsam::Kurzmeldung::zeige(&seite, luecke.text);
        return;
    }
    seite.setzeBeschaeftigt(true);
    const QPointer<ErstellenSeite> da(&seite);
    const auto ende = [da](const std::optional<QString>& fehler) {
        if (!da) return;
        da->setzeBeschaeftigt(false);
        if (fehler)
            gemeinsam::Kurzmeldung::zeige(da,
                                          QStringLiteral("Vorschau fehlgeschlagen: ") + *fehler);
    };

    QList<modell::Anzahlung> abzuege;
    if (z.art == Rechnungsart::schluss && !z.anzahlungen.isEmpty()) {
        const ablage::Ablage::Oeffnung ablage = appAblage();
        if (!ablage.ok()) {
            ende(ablage.fehler);
            return;
        }
        abzuege = z.anzahlungenAus(*ablage.geoeffnet);
    }
    std::optional<modell::Partei> kaeufer;
    if (z.kunde) kaeufer = z.kunde->alsPartei();
    const std::optional<modell::Rechnung> entwurf = z.entwurf(kaeufer, abzuege);
    if (!entwurf) {
        ende(std::nullopt);
        return;
    }
    const QString dateiname = vorschauDateiname(entwurf->typ);
    gemeinsam::imHintergrund(
        &seite,
        [rechnung = *entwurf, logo = logoFuerBeleg(), design = z.design] {
            return zugferd::baueSichtPdf(rechnung, logo, std::nullopt, design);
        },
        [da, dateiname, ende](const zugferd::PdfErgebnis& pdf) {
            if (!da) return;
            if (!pdf.ok()) {
                ende(pdf.fehler);
                return;
            }
            oeffneVorschau(da, pdf.pdf, dateiname, ende);
        });
}

}  // namespace erstellen_ui
