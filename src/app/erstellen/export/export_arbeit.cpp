#include "app/erstellen/export/export_arbeit.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <atomic>
#include <stdexcept>

#include "domain/beleg/zugferd.h"
#include "domain/export/pruefer_export.h"
#include "domain/grundlagen/fremdfehler.h"
#include "plattform/dienste.h"

namespace erstellen_ui {

namespace {

const QString kSchluessel = QStringLiteral("datev_einstellungen");

// One record made ready for a package: rebuilt, rendered, and (for the auditor)
// with its archived XML. `fehler` when any step failed.
struct Vorbereitet {
    std::optional<modell::Rechnung> rechnung;
    QByteArray pdf;
    QByteArray xml;
    QString fehler;
};

// Rebuilds and renders the records, spread over the worker pool: rendering is
// by far the slowest step and independent per invoice. The order of the result is
// the order of the records.
template <typename Schritt>
QList<Vorbereitet> bereiteVor(const QList<ablage::AbgelegteRechnung>& eintraege,
                              const Fortschritt& fortschritt, Schritt schritt) {
    const int gesamt = int(eintraege.size());
    std::atomic<int> erledigt = 0;
    if (fortschritt) fortschritt(0, gesamt);
    return QtConcurrent::blockingMapped<QList<Vorbereitet>>(
        eintraege, [&](const ablage::AbgelegteRechnung& eintrag) {
            Vorbereitet v = schritt(eintrag);
            const int n = ++erledigt;
            if (fortschritt) fortschritt(n, gesamt);
            return v;
        });
}

Vorbereitet neuGebaut(const ablage::AbgelegteRechnung& eintrag,
                      const std::optional<QByteArray>& logo,
                      const belegdesign::Belegdesign& heutigesDesign) {
    Vorbereitet v;
    const zugferd::Nachdruck n =
        zugferd::nachdruck(eintrag, logo, zugferd::Nachdruckform::sicht, heutigesDesign);
    v.rechnung = n.rechnung;
    if (!n.rechnung) {
        v.fehler = QStringLiteral("Rechnung %1 lässt sich nicht wiederherstellen (%2).")
                       .arg(eintrag.nummer, n.pdf.fehler);
    } else if (!n.pdf.ok()) {
        v.fehler = QStringLiteral("Das PDF der Rechnung %1 ließ sich nicht erstellen (%2).")
                       .arg(eintrag.nummer, n.pdf.fehler);
    } else {
        v.pdf = n.pdf.pdf;
    }
    return v;
}

// The first failure in the records' order, so the user hears of the earliest one.
std::optional<QString> ersterFehler(const QList<Vorbereitet>& liste) {
    for (const Vorbereitet& v : liste)
        if (!v.fehler.isEmpty()) return v.fehler;
    return std::nullopt;
}

QString zwei(int zahl) { return QStringLiteral("%1").arg(zahl, 2, 10, QLatin1Char('0')); }

}  // namespace

// ---- DATEV settings --------------------------------------------------------------

datev_export::DatevEinstellungen ladeDatevEinstellungen() {
    try {
        const auto& einstellungen = plattform::dienste().einstellungen;
        if (!einstellungen) return {};
        const std::optional<QString> text = einstellungen->text(kSchluessel);
        if (!text || text->isEmpty()) return {};
        return datev_export::DatevEinstellungen::vonJson(speicher::leseObjekt(text->toUtf8()));
    } catch (const std::exception&) {
        return {};
    }
}

void speichereDatevEinstellungen(const datev_export::DatevEinstellungen& einstellungen) {
    const auto& speicher = plattform::dienste().einstellungen;
    if (!speicher) throw std::runtime_error("Die Einstellungen sind nicht verfügbar.");
    speicher->setzeText(kSchluessel, QString::fromUtf8(speicher::kompakt(einstellungen.toJson())));
    // A write the backend only refuses when writing through must reach the user,
    // not pass for stored.
    if (const std::optional<QString> fehler = speicher->sichere())
        throw std::runtime_error(fehler->toStdString());
}

// ---- Building ------------------------------------------------------------------------

QString fortschrittText(int erledigt, int gesamt) {
    return QStringLiteral("%1 von %2 Rechnungen").arg(erledigt).arg(gesamt);
}

DatevExport baueDatevExport(const QList<ablage::AbgelegteRechnung>& eintraege,
                            const std::optional<QByteArray>& logo,
                            const belegdesign::Belegdesign& heutigesDesign,
                            const datev_export::DatevEinstellungen& einstellungen,
                            const QDateTime& zeit, const Fortschritt& fortschritt) {
    DatevExport ergebnis;
    const QList<Vorbereitet> vorbereitet = bereiteVor(
        eintraege, fortschritt, [&logo, &heutigesDesign](const ablage::AbgelegteRechnung& e) {
            return neuGebaut(e, logo, heutigesDesign);
        });
    if (const auto fehler = ersterFehler(vorbereitet)) {
        ergebnis.fehler = fehler;
        return ergebnis;
    }
    QList<modell::Rechnung> rechnungen;
    datev_export::PdfListe pdfs;
    for (const Vorbereitet& v : vorbereitet) {
        rechnungen << *v.rechnung;
        if (v.rechnung->nummer) pdfs.append({*v.rechnung->nummer, v.pdf});
    }
    const QString bezeichnung =
        QStringLiteral("Kontivo %1/%2").arg(zeit.date().month()).arg(zeit.date().year());
    QList<datev_export::DatevPaket> pakete;
    try {
        pakete = datev_export::baueDatevPakete(pdfs, einstellungen, zeit, rechnungen, bezeichnung);
    } catch (const std::exception& e) {
        ergebnis.fehler = QString::fromUtf8(e.what());
        return ergebnis;
    }
    const QString stamm =
        QStringLiteral("DATEV_%1-%2").arg(zeit.date().year()).arg(zwei(zeit.date().month()));
    for (qsizetype k = 0; k < pakete.size(); ++k) {
        const datev_export::DatevPaket& p = pakete[k];
        ergebnis.dateien << Exportdatei{pakete.size() == 1
                                            ? stamm + QStringLiteral(".zip")
                                            : stamm + QStringLiteral("_%1.zip").arg(k + 1),
                                        p.zip};
        ergebnis.rechnungen += p.rechnungen;
        ergebnis.buchungszeilen += p.buchungszeilen;
        for (const QString& h : p.hinweise)
            if (!ergebnis.hinweise.contains(h)) ergebnis.hinweise << h;
    }
    return ergebnis;
}

QString datevMeldung(const DatevExport& ergebnis) {
    QString text = QStringLiteral("%1 Rechnungen, %2 Buchungszeilen")
                       .arg(ergebnis.rechnungen)
                       .arg(ergebnis.buchungszeilen);
    if (ergebnis.dateien.size() > 1)
        text += QStringLiteral(" in %1 Paketen").arg(ergebnis.dateien.size());
    if (!ergebnis.hinweise.isEmpty()) text += QStringLiteral(" — ") + ergebnis.hinweise.first();
    return text;
}

QList<int> prueferJahre(const QList<ablage::AbgelegteRechnung>& eintraege) {
    QSet<int> jahre;
    for (const ablage::AbgelegteRechnung& e : eintraege)
        if (e.datum.isValid()) jahre.insert(e.datum.year());
    QList<int> liste(jahre.cbegin(), jahre.cend());
    std::sort(liste.begin(), liste.end(), std::greater<int>());
    return liste;
}

QString prueferFirma(const QString& profilname) {
    return profilname.trimmed().isEmpty() ? QStringLiteral("Mein Betrieb") : profilname;
}

bool schlichterDateiname(const QString& datei) {
    return !datei.isEmpty() && !datei.contains(QLatin1Char('/')) &&
           !datei.contains(QLatin1Char('\\')) && !datei.contains(QStringLiteral("..")) &&
           datei != QStringLiteral(".");
}

PrueferExport bauePrueferExport(const QList<ablage::AbgelegteRechnung>& eintraege,
                                const QString& belegOrdner, int jahr, const QString& firma,
                                const std::optional<QByteArray>& logo,
                                const belegdesign::Belegdesign& heutigesDesign,
                                const Fortschritt& fortschritt,
                                const QList<ablage::Nummernluecke>& luecken) {
    PrueferExport ergebnis;
    QList<ablage::AbgelegteRechnung> imJahr;
    for (const ablage::AbgelegteRechnung& e : eintraege)
        if (e.datum.year() == jahr) imJahr << e;
    const QList<Vorbereitet> vorbereitet =
        bereiteVor(imJahr, fortschritt,
                   [&logo, &heutigesDesign, &belegOrdner](const ablage::AbgelegteRechnung& e) {
                       Vorbereitet v = neuGebaut(e, logo, heutigesDesign);
                       if (!v.fehler.isEmpty()) return v;
                       // Only a plain name stays inside the folder of invoices; a record that
                       // names anything else has no original the package could vouch for.
                       const QString fehlt =
                           QStringLiteral("Die Originaldatei der Rechnung %1 fehlt.").arg(e.nummer);
                       if (!schlichterDateiname(e.datei)) {
                           v.fehler = fehlt;
                           return v;
                       }
                       try {
                           const std::optional<QByteArray> xml =
                               speicher::leseDatei(belegOrdner + QLatin1Char('/') + e.datei);
                           if (!xml)
                               v.fehler = fehlt;
                           else
                               v.xml = *xml;
                       } catch (const speicher::Lesefehler& f) {
                           v.fehler = QStringLiteral(
                                          "Die Originaldatei der Rechnung %1 ist nicht lesbar "
                                          "(%2).")
                                          .arg(e.nummer, f.text());
                       }
                       return v;
                   });
    if (const auto fehler = ersterFehler(vorbereitet)) {
        ergebnis.fehler = fehler;
        return ergebnis;
    }
    QList<pruefer_export::Belegeintrag> belege;
    for (qsizetype i = 0; i < imJahr.size(); ++i) {
        const ablage::AbgelegteRechnung& e = imJahr[i];
        pruefer_export::Belegeintrag b;
        b.nummer = e.nummer;
        b.datum = e.datum;
        b.partner = e.kunde;
        b.netto = e.netto;
        b.ust = e.ust;
        b.brutto = e.brutto;
        b.waehrung = vorbereitet[i].rechnung->waehrung;
        b.richtung = QStringLiteral("Ausgang");
        b.typ = e.typ;
        b.stornoZu = e.referenzAuf;
        b.original = vorbereitet[i].xml;
        if (!e.sha256.isEmpty()) b.sha256 = e.sha256;
        b.sichtbeleg = vorbereitet[i].pdf;
        belege << b;
    }
    pruefer_export::ExportErgebnis paket;
    try {
        QList<pruefer_export::Nummernluecke> offen;
        for (const ablage::Nummernluecke& l : luecken) offen.append({l.nummer, l.grund});
        paket = pruefer_export::erzeugePrueferExport(belege, firma, QDate(jahr, 1, 1),
                                                     QDate(jahr, 12, 31), offen);
    } catch (const std::exception& f) {
        ergebnis.fehler = QString::fromUtf8(f.what());
        return ergebnis;
    }
    ergebnis.datei = {QStringLiteral("Pruefer-Export_%1.zip").arg(jahr), paket.zip};
    ergebnis.belege = paket.belege;
    ergebnis.abweichungen = int(paket.abweichungen.size());
    ergebnis.bestaetigt = paket.geprueft - ergebnis.abweichungen;
    return ergebnis;
}

QString prueferMeldung(const PrueferExport& ergebnis) {
    QString text = QStringLiteral("%1 Belege, %2 Prüfsummen bestätigt")
                       .arg(ergebnis.belege)
                       .arg(ergebnis.bestaetigt);
    if (ergebnis.abweichungen > 0)
        text += QStringLiteral(" — %1 Abweichung(en)!").arg(ergebnis.abweichungen);
    return text;
}

// ---- Writing ---------------------------------------------------------------------------

Geschrieben schreibeExport(const QString& praefix, const QList<Exportdatei>& dateien) {
    Geschrieben ergebnis;
    const auto& ordner = plattform::dienste().ordner;
    const QString temp = ordner ? ordner->tempordner() : QDir::tempPath();
    QTemporaryDir ziel(temp + QLatin1Char('/') + praefix + QStringLiteral("XXXXXX"));
    if (!ziel.isValid()) {
        ergebnis.fehler = fremdfehler::mitEinzelheit(
            QStringLiteral("Der temporäre Ordner konnte nicht angelegt werden."),
            ziel.errorString());
        return ergebnis;
    }
    for (const Exportdatei& d : dateien) {
        const QString pfad = ziel.filePath(d.name);
        QFile datei(pfad);
        // The ZIP is all the user gets: it must be on the disk, not only in a
        // buffer, before the file manager or the share sheet hands it on.
        if (!datei.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
            datei.write(d.zip) != d.zip.size() || !datei.flush() || ::fsync(datei.handle()) != 0) {
            ergebnis.fehler = fremdfehler::mitEinzelheit(
                QStringLiteral("%1 konnte nicht geschrieben werden.").arg(d.name),
                datei.errorString());
            ergebnis.pfade.clear();
            return ergebnis;  // the folder goes with `ziel`
        }
        ergebnis.pfade << pfad;
    }
    // The folder stays for the file manager and the share sheet; it is never removed.
    ziel.setAutoRemove(false);
    return ergebnis;
}

}  // namespace erstellen_ui
