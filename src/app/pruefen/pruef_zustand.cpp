#include "app/pruefen/pruef_zustand.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include "domain/grundlagen/fremdfehler.h"
#include "domain/grundlagen/lesezugang.h"

namespace pruef_ui {

namespace {

using eingang::Eingangsergebnis;
using eingang::Quelle;
using pruefkern::Ampel;
using pruefkern::Sev;

const QString striche = QStringLiteral("–");

QString oderStrich(const std::optional<QString>& text) { return text.value_or(striche); }

QString betrag(std::optional<qint64> cents, const std::optional<QString>& waehrung) {
    return pruefkern::eur(cents) + QLatin1Char(' ') + waehrung.value_or(QString());
}

bool hatAuffaellige(const Eingangsergebnis& e) {
    return std::any_of(e.befunde.cbegin(), e.befunde.cend(), pruefkern::istAuffaellig);
}

// A picked file too large to read: the reader's verdict for "no invoice", with
// a finding that tells the user why.
Eingangsergebnis zuGross(const QString& name, qint64 groesse) {
    Eingangsergebnis e = eingang::liesEingang(QByteArray(), name);
    const QString mib =
        QLocale(QLocale::German).toString(static_cast<double>(groesse) / (1024.0 * 1024.0), 'f', 1);
    e.befunde = {{Sev::fehler, QStringLiteral("FORMAT"),
                  QStringLiteral("Die Datei ist %1 MB groß und wurde nicht gelesen: eine "
                                 "E-Rechnung ist höchstens %2 MB groß.")
                      .arg(mib)
                      .arg(maxDateiBytes / (1024 * 1024)),
                  QString()}};
    return e;
}

}  // namespace

const Ampelanzeige& anzeige(Ampel ampel) {
    static const Ampelanzeige gruen{0xFF16A34A, QStringLiteral("Alles in Ordnung"),
                                    QStringLiteral("Pflichtangaben vollständig, Beträge stimmen.")};
    static const Ampelanzeige amber{0xFFF59E0B, QStringLiteral("Bitte kurz anschauen"),
                                    QStringLiteral("Nichts Kaputtes, aber etwas ist auffällig.")};
    static const Ampelanzeige rot{0xFFDC2626, QStringLiteral("Da fehlt etwas"),
                                  QStringLiteral("Vor dem Bezahlen klären – Details unten.")};
    switch (ampel) {
        case Ampel::gruen:
            return gruen;
        case Ampel::amber:
            return amber;
        case Ampel::rot:
            break;
    }
    return rot;
}

QRgb farbe(Sev sev) {
    switch (sev) {
        case Sev::ok:
            return anzeige(Ampel::gruen).farbe;
        case Sev::hinweis:
            return anzeige(Ampel::amber).farbe;
        case Sev::fehler:
            break;
    }
    return anzeige(Ampel::rot).farbe;
}

QList<Faktzeile> faktzeilen(const pruefkern::GeleseneRechnung& r) {
    return {
        {QStringLiteral("Rechnungsnummer"), oderStrich(r.nummer)},
        {QStringLiteral("Datum"), oderStrich(r.datum)},
        {QStringLiteral("Absender"), oderStrich(r.verkaeuferName)},
        {QStringLiteral("Netto"), betrag(r.netto, r.waehrung)},
        {QStringLiteral("Umsatzsteuer"), betrag(r.ust, r.waehrung)},
        {QStringLiteral("Gesamtbetrag"), betrag(r.brutto, r.waehrung), true},
    };
}

QString quellzeile(const Eingangsergebnis& ergebnis) {
    QString text = eingang::label(ergebnis.quelle);
    if (ergebnis.anhangName) text += QStringLiteral(" · ") + *ergebnis.anhangName;
    return text;
}

QString bezugszeile(const pruefkern::Befund& befund) {
    if (befund.norm.isEmpty()) return {};
    // The arithmetic rules carry their code in the reference; said twice it
    // reads as two rules.
    if (!befund.code.isEmpty() &&
        (befund.norm == befund.code || befund.norm.endsWith(QLatin1Char(' ') + befund.code)))
        return befund.norm;
    return befund.code + QStringLiteral(" · ") + befund.norm;
}

bool istERechnung(Quelle quelle) {
    return quelle == Quelle::xmlUbl || quelle == Quelle::xmlCii || quelle == Quelle::pdfZugferd;
}

QString ablageMeldung(const eingangsablage::Ablegeergebnis& ergebnis) {
    if (ergebnis.fehler) return QStringLiteral("Ablegen hat nicht geklappt: ") + *ergebnis.fehler;
    if (ergebnis.doppelt || !ergebnis.beleg) {
        return ergebnis.meldung.value_or(QStringLiteral("Die Datei wurde nicht abgelegt."));
    }
    return QStringLiteral("Als %1 aufbewahrt — bis 31.12.%2.")
        .arg(ergebnis.beleg->id)
        .arg(ergebnis.beleg->aufbewahrenBis().year());
}

QString dateiname(const QString& pfad) { return pfad.mid(pfad.lastIndexOf(QLatin1Char('/')) + 1); }

Dateiergebnis pruefeDatei(const QString& pfad) {
    const QString name = dateiname(pfad);
    // Only a regular file: a pipe picked in the dialog would wait for a writer for ever.
    QFile datei;
    const speicher::Lesezugang zugang = speicher::oeffneZumLesen(pfad, datei);
    if (!zugang.ok()) {
        return {std::nullopt,
                QStringLiteral("„%1\" konnte nicht gelesen werden (%2).")
                    .arg(name, zugang.fehler.value_or(QStringLiteral("nicht gefunden")))};
    }
    // The size of the opened file, so a file swapped after a look at its name
    // cannot slip past the limit.
    const qint64 groesse = datei.size();
    if (groesse > maxDateiBytes) return {zuGross(name, groesse), QString()};
    const QByteArray bytes = datei.read(maxDateiBytes + 1);
    if (datei.error() != QFileDevice::NoError) {
        return {std::nullopt, fremdfehler::mitEinzelheit(
                                  QStringLiteral("„%1\" konnte nicht gelesen werden.").arg(name),
                                  datei.errorString())};
    }
    if (bytes.size() > maxDateiBytes) return {zuGross(name, bytes.size()), QString()};
    return {eingang::liesEingang(bytes, name), QString()};
}

Dateipruefung pruefeDateien(const QStringList& pfade,
                            const std::function<void(int, int)>& fortschritt) {
    Dateipruefung p;
    const int n = static_cast<int>(pfade.size());
    for (int i = 0; i < n; ++i) {
        Dateiergebnis d = pruefeDatei(pfade[i]);
        if (!d.ergebnis) {
            p.fehler = d.fehler;
            p.ergebnisse.clear();
            return p;
        }
        p.ergebnisse.append(std::move(*d.ergebnis));
        if (fortschritt) fortschritt(i + 1, n);
    }
    return p;
}

std::optional<Eingangsergebnis> pruefeUebergebenePfad(const QString& pfad) {
    if (pfad.isEmpty()) return std::nullopt;
    const QFileInfo info(pfad);
    // Only a plain file: a device or a pipe handed over by name could block the
    // page for ever or never end.
    if (!info.isFile() || info.size() > maxDateiBytes) return std::nullopt;
    QFile datei;
    if (!speicher::oeffneZumLesen(pfad, datei).ok()) return std::nullopt;
    const QByteArray bytes = datei.read(maxDateiBytes + 1);
    if (datei.error() != QFileDevice::NoError || bytes.size() > maxDateiBytes) return std::nullopt;
    return eingang::liesEingang(bytes, dateiname(pfad));
}

QString fortschrittText(int fertig, int gesamt) {
    return QStringLiteral("%1 von %2 geprüft").arg(fertig).arg(gesamt);
}

// ---- PruefZustand ------------------------------------------------------------------

QList<pruefkern::Befund> PruefZustand::sichtbareBefunde() const {
    if (!ergebnis_) return {};
    if (!nurAuffaellige_ || auffaellige() == 0) return ergebnis_->befunde;
    QList<pruefkern::Befund> liste;
    for (const auto& b : ergebnis_->befunde) {
        if (pruefkern::istAuffaellig(b)) liste.append(b);
    }
    return liste;
}

int PruefZustand::auffaellige() const {
    if (!ergebnis_) return 0;
    return static_cast<int>(std::count_if(ergebnis_->befunde.cbegin(), ergebnis_->befunde.cend(),
                                          pruefkern::istAuffaellig));
}

int PruefZustand::alle() const {
    return ergebnis_ ? static_cast<int>(ergebnis_->befunde.size()) : 0;
}

Ampelzaehlung PruefZustand::zaehlung() const {
    Ampelzaehlung z;
    for (const auto& e : stapel_) {
        switch (e.ampel) {
            case Ampel::gruen:
                ++z.gruen;
                break;
            case Ampel::amber:
                ++z.amber;
                break;
            case Ampel::rot:
                ++z.rot;
                break;
        }
    }
    return z;
}

QString PruefZustand::stapelKopf() const {
    return QStringLiteral("%1 geprüft").arg(stapel_.size());
}

QString PruefZustand::ablageHinweis() const {
    return ablageMeldung_.value_or(QStringLiteral(
        "Die Datei wird unverändert gespeichert und die Aufbewahrungsfrist berechnet."));
}

void PruefZustand::zeige(const Eingangsergebnis& ergebnis) {
    ergebnis_ = ergebnis;
    nurAuffaellige_ = hatAuffaellige(ergebnis);
}

void PruefZustand::beginne() {
    beschaeftigt_ = true;
    fehler_.reset();
}

void PruefZustand::abgebrochen() { beschaeftigt_ = false; }

void PruefZustand::dateienGeprueft(const QList<Eingangsergebnis>& ergebnisse) {
    if (ergebnisse.size() >= 2) {
        stapel_ = ergebnisse;
    } else {
        stapel_.clear();
    }
    if (ergebnisse.size() == 1) {
        zeige(ergebnisse.first());
    } else {
        ergebnis_.reset();
        nurAuffaellige_ = false;
    }
    beschaeftigt_ = false;
    ablageMeldung_.reset();
    fehler_.reset();
}

void PruefZustand::pickenFehlgeschlagen(const QString& grund) {
    beschaeftigt_ = false;
    fehler_ = QStringLiteral("Unerwarteter Fehler: ") + grund;
}

void PruefZustand::einzelnGeprueft(const Eingangsergebnis& ergebnis) {
    zeige(ergebnis);
    beschaeftigt_ = false;
    ablageMeldung_.reset();
}

void PruefZustand::pfadFehlgeschlagen() {
    beschaeftigt_ = false;
    fehler_ = QStringLiteral("Die übergebene Datei konnte nicht gelesen werden.");
}

void PruefZustand::beispielFehlgeschlagen(const QString& name) {
    beschaeftigt_ = false;
    fehler_ = QStringLiteral("Das Beispiel „%1\" konnte nicht geladen werden.").arg(name);
}

void PruefZustand::zeigeStapelzeile(int index) {
    if (index < 0 || index >= stapel_.size()) return;
    zeige(stapel_[index]);
    ablageMeldung_.reset();
}

void PruefZustand::zeigePostfachbeleg(const Eingangsergebnis& ergebnis) {
    zeige(ergebnis);
    fehler_.reset();
    ablageMeldung_.reset();
}

void PruefZustand::zurueckZurListe() { ergebnis_.reset(); }

void PruefZustand::setzeNurAuffaellige(bool nur) { nurAuffaellige_ = nur; }

void PruefZustand::ablageBeginnt() { beschaeftigt_ = true; }

void PruefZustand::abgelegt(const eingangsablage::Ablegeergebnis& ergebnis) {
    beschaeftigt_ = false;
    ablageMeldung_ = ablageMeldung(ergebnis);
}

void PruefZustand::ablageFehlgeschlagen(const QString& grund) {
    beschaeftigt_ = false;
    ablageMeldung_ = QStringLiteral("Ablegen hat nicht geklappt: ") + grund;
}

const QList<Beispiel>& beispiele() {
    static const QList<Beispiel> liste = {
        {QStringLiteral("ZUGFeRD-PDF"), QStringLiteral("beispiele/beispiel_zugferd.pdf")},
        {QStringLiteral("XRechnung"), QStringLiteral("beispiele/beispiel_xrechnung.xml")},
        {QStringLiteral("Mit Fehlern"), QStringLiteral("beispiele/beispiel_fehlerhaft.xml")},
    };
    return liste;
}

}  // namespace pruef_ui
