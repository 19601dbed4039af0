#include "app/erstellen/daten/sicherungsstand.h"

#include <QRegularExpression>
#include <algorithm>

#include "plattform/dienste.h"

namespace erstellen_ui {

namespace {

const QString ordnerSchluessel = QStringLiteral("sicherung_ordner");
const QString zuletztSchluessel = QStringLiteral("sicherung_zuletzt");

plattform::Einstellungen* einstellungen() {
    plattform::Einstellungen* e = plattform::dienste().einstellungen.get();
    if (!e || e->fehler()) return nullptr;
    return e;
}

// Lenient: with or without fractional seconds, also with more than three digits
// of them (other tools write microseconds), and with a zone, which is dropped.
std::optional<QDateTime> zeitAus(const QString& text) {
    static const QRegularExpression muster(QStringLiteral(
        "^([0-9]{4}-[0-9]{2}-[0-9]{2})[T "
        "]([0-9]{2}:[0-9]{2}(?::[0-9]{2})?)(?:[.,]([0-9]{1,9}))?(?:Z|[+-][0-9]{2}:?[0-9]{2})?$"));
    const QRegularExpressionMatch m = muster.match(text.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    QString zeit = m.captured(2);
    if (zeit.size() == 5) zeit += QStringLiteral(":00");
    const QString ms = (m.captured(3) + QStringLiteral("000")).left(3);
    const QDateTime wert =
        QDateTime::fromString(m.captured(1) + QLatin1Char('T') + zeit + QLatin1Char('.') + ms,
                              QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (!wert.isValid()) return std::nullopt;
    return wert;
}

}  // namespace

QVariantMap einstellungenFuerSicherung() {
    QVariantMap karte;
    const plattform::Einstellungen* e = einstellungen();
    if (!e) return karte;
    for (const QString& schluessel : e->alleSchluessel()) {
        if (schluessel.contains(QStringLiteral("passwort")) ||
            schluessel.contains(QStringLiteral("key")))
            continue;
        const QVariant wert = e->wert(schluessel);
        if (wert.isValid()) karte.insert(schluessel, wert);
    }
    return karte;
}

std::optional<QString> merkeSicherung(const QString& ordner, const QDateTime& zeitpunkt) {
    plattform::Einstellungen* e = plattform::dienste().einstellungen.get();
    if (!e) return QStringLiteral("Die Einstellungen sind nicht verfügbar.");
    e->setzeText(ordnerSchluessel, ordner);
    e->setzeText(zuletztSchluessel, zeitpunkt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
    return e->sichere();
}

Sicherungsstand sicherungsstand() {
    Sicherungsstand stand;
    const plattform::Einstellungen* e = einstellungen();
    if (!e) return stand;
    stand.ordner = e->text(ordnerSchluessel);
    if (const auto text = e->text(zuletztSchluessel)) stand.zuletzt = zeitAus(*text);
    return stand;
}

std::optional<qint64> sicherungsalter(const std::optional<QDateTime>& zuletzt,
                                      const QDateTime& jetzt) {
    if (!zuletzt) return std::nullopt;
    constexpr qint64 tagMs = 24LL * 60 * 60 * 1000;
    return std::max<qint64>(0, zuletzt->msecsTo(jetzt) / tagMs);
}

bool sicherungWarnt(const std::optional<qint64>& alter) { return !alter || *alter > 29; }

QString sicherungsalterText(const std::optional<qint64>& alter) {
    if (!alter) return QStringLiteral("Noch nie gesichert");
    if (*alter == 0) return QStringLiteral("Heute gesichert");
    if (*alter == 1) return QStringLiteral("Zuletzt vor 1 Tag");
    return QStringLiteral("Zuletzt vor %1 Tagen").arg(*alter);
}

}  // namespace erstellen_ui
