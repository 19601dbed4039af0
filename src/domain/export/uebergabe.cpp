#include "domain/export/uebergabe.h"

#include <QStringList>
#include <algorithm>

#include "domain/erechnung/pruefkern.h"

namespace uebergabe {

namespace {

using pruefkern::Ampel;
using pruefkern::Sev;

constexpr int maxNamenBytes = 255;

// A file name handed in from outside (a mail attachment, a file picked elsewhere)
// may carry a path or control characters; only its last component is used, so no
// name can point into a folder or break a header line.
QString reinerName(const QString& name) {
    const qsizetype trenner =
        std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    QString rein;
    for (const QChar c : name.mid(trenner + 1)) {
        if (c.unicode() >= 0x20 && c.unicode() != 0x7F &&
            !(c.unicode() >= 0x80 && c.unicode() < 0xA0)) {
            rein += c;
        }
    }
    // At most 255 bytes in UTF-8, cut only between whole characters. Every
    // UTF-16 unit takes at least one byte, so a longer name is first cut to one
    // unit more than fits; a mail can carry a name of megabytes.
    if (rein.size() > maxNamenBytes) rein.truncate(maxNamenBytes + 1);
    while (rein.toUtf8().size() > maxNamenBytes) {
        rein.chop(rein.size() >= 2 && rein.at(rein.size() - 1).isLowSurrogate() ? 2 : 1);
    }
    return rein;
}

QString stamm(const std::optional<pruefkern::GeleseneRechnung>& rechnung) {
    if (!rechnung || !rechnung->nummer || rechnung->nummer->isEmpty()) {
        return QStringLiteral("e-rechnung");
    }
    QString s = *rechnung->nummer;
    for (QChar& c : s) {
        const char16_t u = c.unicode();
        const bool erlaubt = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
                             (u >= '0' && u <= '9') || u == '.' || u == '_' || u == '-';
        if (!erlaubt) c = QLatin1Char('_');
    }
    return s;
}

QString waehrung(const pruefkern::GeleseneRechnung& r) {
    return r.waehrung ? *r.waehrung : QStringLiteral("EUR");
}

QString ampelGross(Ampel ampel) {
    switch (ampel) {
        case Ampel::gruen:
            return QStringLiteral("GRÜN");
        case Ampel::amber:
            return QStringLiteral("AMBER");
        case Ampel::rot:
            return QStringLiteral("ROT");
    }
    return {};
}

QString pruefergebnisZeile(Ampel ampel) {
    switch (ampel) {
        case Ampel::rot:
            return QStringLiteral("ROT – vor der Verbuchung klären (Details unten).");
        case Ampel::amber:
            return QStringLiteral("GELB – formal auffällig, bitte kurz prüfen.");
        case Ampel::gruen:
            return QStringLiteral("GRÜN – Pflichtangaben vollständig, Beträge stimmen.");
    }
    return {};
}

QString oderStrich(const std::optional<QString>& wert) {
    return wert ? *wert : QStringLiteral("–");
}

}  // namespace

QString uebergabeDateiname(const eingang::Eingangsergebnis& ergebnis) {
    const QString name = reinerName(ergebnis.name);
    if (!name.isEmpty() && name.contains(QLatin1Char('.')) && !name.startsWith(QLatin1Char('.'))) {
        return name;
    }
    const bool pdf = ergebnis.quelle == eingang::Quelle::pdfZugferd;
    return stamm(ergebnis.rechnung) + (pdf ? QStringLiteral(".pdf") : QStringLiteral(".xml"));
}

QString uebergabeBetreff(const eingang::Eingangsergebnis& ergebnis) {
    QStringList teile{QStringLiteral("E-Rechnung")};
    const auto& r = ergebnis.rechnung;
    if (r && r->nummer) teile << *r->nummer;
    if (r && r->brutto) teile << pruefkern::eur(r->brutto) + QLatin1Char(' ') + waehrung(*r);
    teile << QStringLiteral("geprüft: ") + ampelGross(ergebnis.ampel);
    return teile.join(QStringLiteral(" · "));
}

QString uebergabeBericht(const eingang::Eingangsergebnis& ergebnis) {
    QStringList zeilen{
        QStringLiteral("Anbei die E-Rechnung im empfangenen Original (unverändert)."),
        QString(),
        QStringLiteral("Prüfergebnis Kontivo: ") + pruefergebnisZeile(ergebnis.ampel),
    };
    if (const auto& r = ergebnis.rechnung) {
        zeilen << QStringLiteral("Rechnungsnummer: ") + oderStrich(r->nummer)
               << QStringLiteral("Absender: ") + oderStrich(r->verkaeuferName)
               << QStringLiteral("Datum: ") + oderStrich(r->datum)
               << QStringLiteral("Betrag: %1 %2 (netto %3, USt %4)")
                      .arg(pruefkern::eur(r->brutto), waehrung(*r), pruefkern::eur(r->netto),
                           pruefkern::eur(r->ust));
    }
    QStringList auffaellig;
    for (const pruefkern::Befund& b : ergebnis.befunde) {
        if (!pruefkern::istAuffaellig(b)) continue;
        auffaellig << (b.sev == Sev::fehler ? QStringLiteral("- [FEHLER] ")
                                            : QStringLiteral("- [HINWEIS] ")) +
                          b.text;
    }
    if (!auffaellig.isEmpty()) {
        zeilen << QString() << QStringLiteral("Auffällige Punkte (%1):").arg(auffaellig.size())
               << auffaellig;
    }
    zeilen << QString()
           << QStringLiteral("Diese Nachricht wurde mit Kontivo erstellt. Der angehängte")
           << QStringLiteral("Beleg ist die empfangene Originaldatei; die Prüfung verändert")
           << QStringLiteral("das Original nicht.");
    return zeilen.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

}  // namespace uebergabe
