// Recurring invoices (folder `dauer` of the data folder): templates for invoices
// that repeat every month, quarter or year with the same content, each covering
// one service period. Each issued period is an ordinary invoice of the archive,
// rebuilt from the template's blueprint. Templates are never deleted or edited;
// only their period index advances.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "domain/ablage/ablage.h"
#include "domain/grundlagen/speicher.h"
#include "domain/rechnung/modell.h"

namespace dauerrechnung {

enum class Intervall { monatlich, quartalsweise, jaehrlich };

// Months per period: 1, 3, 12.
int monate(Intervall wert);
// The label shown in the editor and in titles: "monatlich", "quartalsweise", "jährlich".
QString bezeichnung(Intervall wert);
// Storage names "monatlich", "quartalsweise", "jaehrlich".
QString name(Intervall wert);
template <typename E>
std::optional<E> vonName(const QString& name);
template <>
std::optional<Intervall> vonName<Intervall>(const QString& name);

// Calendar month arithmetic: the same day n months later (or earlier), at most the
// last day of that month. 31.01. + 1 is 28.02. (29.02. in a leap year). An invalid
// date when the result lies outside the calendar's range.
QDate addMonate(const QDate& datum, qint64 n);
// The number of days of a month.
int tageImMonat(int jahr, int monat);

// One template. An immutable value.
struct Dauerrechnung {
    QString id;  // "DA-0001"
    QString titel;
    std::optional<QString> kundennummer;
    QString kundeName;
    speicher::Json bauplan = speicher::Json::object();
    Intervall intervall = Intervall::monatlich;
    QDate start;           // first day of the first period
    qint64 laufIndex = 0;  // the next period to invoice, from 0
    bool aktiv = true;     // only active templates become due

    // First and last day of period i. Every period is counted from the start, never
    // from the previous one, so a start on the 31st comes back to the 31st.
    QDate periodeVon(qint64 i) const;
    QDate periodeBis(qint64 i) const;

    // A copy with another period index.
    Dauerrechnung kopie(qint64 neuerIndex) const;

    // The template object of the file; throws speicher::Lesefehler.
    static Dauerrechnung vonJson(const speicher::Json& objekt);
    speicher::Json toJson() const;

    bool operator==(const Dauerrechnung&) const = default;
};

// Operations are synchronous and run on the UI thread only.
class Dauerrechnungen {
public:
    // The store, or the kind of failure and the German reason why it could
    // not be opened.
    using Oeffnung = speicher::Oeffnung<Dauerrechnungen>;

    // A new template, with the reason when the file could not be written (the
    // template stays in memory).
    struct Anlage {
        Dauerrechnung vorlage;
        std::optional<QString> fehler;
        bool ok() const { return !fehler; }
    };

    // The issued period: its UBL XML once written, and the reason of a failure.
    // A failure before the invoice was issued leaves the template unchanged. When
    // the invoice was issued but an index could not be written, `xml` holds it,
    // the template has advanced in memory and `fehler` says what was not saved.
    struct Ausstellung {
        QByteArray xml;
        std::optional<QString> fehler;
        bool ok() const { return !fehler; }
    };

    // Opens the store on `ordner` (created when missing). A missing file is an
    // empty store; an unreadable or malformed one fails the opening. The counter
    // comes from the file's "stand" alone.
    static Oeffnung oeffnen(const QString& ordner);

    // Every page works on the one instance the registry holds.
    Dauerrechnungen(const Dauerrechnungen&) = delete;
    Dauerrechnungen& operator=(const Dauerrechnungen&) = delete;

    const QString& ordner() const { return ordner_; }
    qint64 stand() const { return stand_; }
    // In creation order.
    const QList<Dauerrechnung>& vorlagen() const { return vorlagen_; }

    // Creates an active template from a draft invoice (its blueprint, its buyer),
    // starting with period 0, and saves.
    Anlage anlegen(Intervall intervall, const QDate& start, const QString& titel,
                   const modell::Rechnung& entwurf);

    // The active templates whose next period has begun at `zeitpunkt` (from 00:00
    // local time of its first day), in list order; each at most once.
    QList<Dauerrechnung> faellige(const QDateTime& zeitpunkt) const;

    // Issues the template's next period into the archive, dated the clock's today
    // with the period as service period, then advances the template by one period
    // and saves. Throws modell::FestschreibungsFehler as the archive's issuing does,
    // with the template unchanged.
    Ausstellung stelleFaelligeAus(const Dauerrechnung& vorlage, ablage::Ablage& ablage);

private:
    explicit Dauerrechnungen(QString ordner) : ordner_(std::move(ordner)) {}
    std::optional<QString> speichern() const;

    QString ordner_;
    qint64 stand_ = 0;
    QList<Dauerrechnung> vorlagen_;
};

}  // namespace dauerrechnung
