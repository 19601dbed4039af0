#include "domain/rechnung/steuernummern.h"

#include <algorithm>
#include <array>

namespace steuernummern {

namespace {

// Greece uses "EL" in VAT ids, not its ISO code.
constexpr std::array<const char*, 27> kEuPraefixe{
    "AT", "BE", "BG", "CY", "CZ", "DE", "DK", "EE", "EL", "ES", "FI", "FR", "HR", "HU",
    "IE", "IT", "LT", "LU", "LV", "MT", "NL", "PL", "PT", "RO", "SE", "SI", "SK"};

const char16_t* const kOhneDe = u"Eine deutsche USt-IdNr. beginnt mit „DE\".";
const char16_t* const kPruefziffer =
    u"Die Prüfziffer stimmt nicht. Die letzte Ziffer wird aus den ersten acht berechnet — "
    u"eine ausgedachte Nummer besteht die Prüfung fast nie, und ein Zahlendreher fällt so auf. "
    u"Bitte mit dem Bescheid des Bundeszentralamts vergleichen.";
const char16_t* const kNeunZiffern =
    u"Nach „DE\" folgen genau 9 Ziffern — hier sind es %1. Beispiel: DE123456789";
const char16_t* const kSteuernummerLaenge =
    u"Eine deutsche Steuernummer hat 10 bis 11 Ziffern (Landesschema) oder 13 "
    u"(bundeseinheitlich) — hier sind es %1.";
const char16_t* const kEuLaenge =
    u"Ungewöhnliche Länge: In der EU folgen dem Ländercode 8 bis 12 Zeichen, hier sind es %1.";
const char16_t* const kKeinEuCode =
    u"Beginnt nicht mit einem EU-Ländercode. Bei Reverse-Charge gehört die USt-IdNr. des Kunden "
    u"mit Länderkürzel auf die Rechnung.";

bool istZiffer(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Upper case, then only A-Z and 0-9: blanks, dots and hyphens do not matter.
QString sauber(const QString& text) {
    QString ergebnis;
    for (QChar c : text.toUpper())
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || istZiffer(c)) ergebnis.append(c);
    return ergebnis;
}

QString nurZiffern(const QString& text) {
    QString ergebnis;
    for (QChar c : text)
        if (istZiffer(c)) ergebnis.append(c);
    return ergebnis;
}

Befund fehler(const char16_t* text) { return Befund{true, QString::fromUtf16(text)}; }

Befund warnung(const QString& text) { return Befund{false, text}; }

}  // namespace

int ustIdPruefziffer(const QString& achtZiffern) {
    int p = 10;
    for (QChar c : achtZiffern.left(8)) {
        int s = (p + (c.unicode() - u'0')) % 10;
        if (s == 0) s = 10;
        p = (2 * s) % 11;
    }
    const int ziffer = 11 - p;
    return ziffer == 10 ? 0 : ziffer;
}

std::optional<Befund> pruefeEigeneUstId(const QString& text) {
    const QString s = sauber(text);
    if (s.isEmpty()) return std::nullopt;
    if (!s.startsWith(QLatin1String("DE"))) return fehler(kOhneDe);
    const QString rest = s.mid(2);
    if (rest.size() == 9 && std::all_of(rest.begin(), rest.end(), istZiffer)) {
        if (ustIdPruefziffer(rest.left(8)) == rest.at(8).unicode() - u'0') return std::nullopt;
        return fehler(kPruefziffer);
    }
    return Befund{true, QString::fromUtf16(kNeunZiffern).arg(rest.size())};
}

std::optional<Befund> pruefeSteuernummer(const QString& text) {
    const qsizetype n = nurZiffern(text).size();
    if (n == 0 || n == 10 || n == 11 || n == 13) return std::nullopt;
    return warnung(QString::fromUtf16(kSteuernummerLaenge).arg(n));
}

std::optional<Befund> pruefeKundenUstId(const QString& text) {
    const QString s = sauber(text);
    if (s.isEmpty()) return std::nullopt;
    if (s.startsWith(QLatin1String("DE"))) {
        const auto befund = pruefeEigeneUstId(text);
        if (befund && befund->fehler) return warnung(befund->text);
        return std::nullopt;
    }
    const QString praefix = s.left(2);
    const bool eu =
        s.size() >= 2 && std::any_of(kEuPraefixe.begin(), kEuPraefixe.end(),
                                     [&](const char* p) { return praefix == QLatin1String(p); });
    if (!eu) return warnung(QString::fromUtf16(kKeinEuCode));
    const qsizetype n = s.size() - 2;
    if (n >= 8 && n <= 12) return std::nullopt;
    return warnung(QString::fromUtf16(kEuLaenge).arg(n));
}

}  // namespace steuernummern
