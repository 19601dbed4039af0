#include "domain/ablage/mahnung.h"

#include <QHash>
#include <algorithm>
#include <array>

#include "domain/grundlagen/textformen.h"
#include "plattform/uhr.h"

namespace mahnung {

namespace {

constexpr int kZahlungszielOhneBauplan = 14;

struct Stufenangabe {
    Mahnstufe stufe;
    const char* titel;
    int fristTage;  // deadline named in the letter, counted from today
};
constexpr std::array<Stufenangabe, 4> kStufen{{
    {Mahnstufe::keine, "", 0},
    {Mahnstufe::erinnerung, "Zahlungserinnerung", 10},
    {Mahnstufe::ersteMahnung, "1. Mahnung", 10},
    {Mahnstufe::zweiteMahnung, "2. Mahnung", 7},
}};

const Stufenangabe& angabe(Mahnstufe stufe) {
    for (const auto& a : kStufen) {
        if (a.stufe == stufe) return a;
    }
    return kStufen.front();
}

// The payment term stored with the invoice; a record without one (or with a
// malformed one) gets the default term rather than dropping out of the list.
qint64 zahlungsziel(const ablage::AbgelegteRechnung& r) {
    if (r.zahlungszielTage) return *r.zahlungszielTage;
    // A record built in memory carries only its blueprint.
    const auto it = r.bauplan.find("zahlungszielTage");
    if (it == r.bauplan.end() || !it->is_number_integer()) return kZahlungszielOhneBauplan;
    return it->get<qint64>();
}

// Whole days from the due date (00:00) to `zeitpunkt`, truncated towards zero, on
// the local wall clock: a change to or from daylight saving time between the two
// moments must not move the count, so calendar days are compared, not hours.
qint64 tageSeit(const QDate& faellig, const QDateTime& zeitpunkt) {
    const QDateTime lokal = zeitpunkt.toLocalTime();
    qint64 tage = faellig.daysTo(lokal.date());
    if (tage < 0 && lokal.time() > QTime(0, 0)) ++tage;
    return tage;
}

QString text(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

Mahnstufe stufeFuer(qint64 tageUeber) {
    if (tageUeber > 30) return Mahnstufe::zweiteMahnung;
    if (tageUeber > 14) return Mahnstufe::ersteMahnung;
    if (tageUeber > 3) return Mahnstufe::erinnerung;
    return Mahnstufe::keine;
}

QString titel(Mahnstufe stufe) { return QString::fromUtf8(angabe(stufe).titel); }

QList<OffenerPosten> offenePosten(const QList<ablage::AbgelegteRechnung>& rechnungen,
                                  const QDateTime& zeitpunkt) {
    // A final invoice asks only for what its down payments left over, so their
    // gross is taken off its own. The down payment itself is a claim of its own
    // until it is marked paid: leaving it out once deducted would hide an unpaid
    // one.
    QHash<QString, qint64> abgezogen;
    for (const ablage::AbgelegteRechnung& r : rechnungen) {
        if (r.verrechnetIn) abgezogen[*r.verrechnetIn] += r.brutto;
    }
    QList<OffenerPosten> posten;
    // Room for every record at once: growing step by step would hold the items
    // twice while each larger block is filled, and pages never filled cost nothing.
    posten.reserve(rechnungen.size());
    for (const ablage::AbgelegteRechnung& r : rechnungen) {
        if (r.bezahltAm || r.typ == QLatin1String("384") || r.storniertDurch) continue;
        const qint64 offen = r.brutto - abgezogen.value(r.nummer);
        if (offen <= 0) continue;
        OffenerPosten p;
        p.rechnung = r;
        p.offen = offen;
        p.faellig = r.datum.addDays(zahlungsziel(r));
        p.tageUeber = tageSeit(p.faellig, zeitpunkt);
        p.stufe = stufeFuer(p.tageUeber);
        posten.append(std::move(p));
    }
    std::stable_sort(
        posten.begin(), posten.end(),
        [](const OffenerPosten& a, const OffenerPosten& b) { return a.tageUeber > b.tageUeber; });
    return posten;
}

qint64 summeOffen(const QList<OffenerPosten>& posten) {
    qint64 summe = 0;
    for (const OffenerPosten& p : posten) summe += p.offen;
    return summe;
}

Mahntext mahntext(const OffenerPosten& posten, const QString& absender, bool pauschale,
                  Mahnstufe stufe) {
    const ablage::AbgelegteRechnung& r = posten.rechnung;
    // Calendar days, so a letter written just after midnight before a change of
    // daylight saving time still names the day its reader expects.
    const QString frist =
        textform::datumDeutsch(plattform::uhr().heute().addDays(angabe(stufe).fristTage));
    const QString rechnung = QStringLiteral("Rechnung ") + r.nummer + QStringLiteral(" vom ") +
                             textform::datumDeutsch(r.datum) + text(" über ") + eur(posten.offen) +
                             QStringLiteral(" EUR");
    const QString faellig = textform::datumDeutsch(posten.faellig);
    const QString tage = QString::number(posten.tageUeber);

    QString rumpf;
    switch (stufe) {
        case Mahnstufe::keine:
        case Mahnstufe::erinnerung:
            rumpf = text("Guten Tag,\n\nsicher ist es nur untergegangen: Die ") + rechnung +
                    text(" war am ") + faellig +
                    text(
                        " fällig.\nEin Zahlungseingang liegt uns bisher nicht vor.\n\n"
                        "Bitte gleichen Sie den Betrag bis zum ") +
                    frist +
                    text(
                        " aus. Falls Sie\ndie Zahlung bereits veranlasst haben, betrachten Sie "
                        "diese Nachricht\nals gegenstandslos.");
            break;
        case Mahnstufe::ersteMahnung:
            rumpf = text("Guten Tag,\n\ndie ") + rechnung + text(" ist seit dem ") + faellig +
                    text(" fällig, also seit\n") + tage +
                    text(
                        " Tagen. Trotz unserer Erinnerung konnten wir bisher\nkeinen "
                        "Zahlungseingang feststellen.\n\nWir bitten Sie, den offenen Betrag bis "
                        "zum ") +
                    frist +
                    text(
                        " zu überweisen.\nSollte es Gründe geben, die einer Zahlung "
                        "entgegenstehen, sprechen Sie\nuns bitte an — eine Lösung finden wir meist "
                        "schneller als gedacht.");
            break;
        case Mahnstufe::zweiteMahnung:
            rumpf = text("Guten Tag,\n\ndie ") + rechnung + text(" ist seit ") + tage +
                    text(
                        " Tagen überfällig. Unsere bisherigen\nSchreiben blieben ohne "
                        "Zahlungseingang.\n\nWir setzen Ihnen eine letzte Frist bis zum ") +
                    frist +
                    text(". Nach\nfruchtlosem Ablauf behalten wir uns weitere Schritte vor.");
            break;
    }
    if (pauschale && (stufe == Mahnstufe::ersteMahnung || stufe == Mahnstufe::zweiteMahnung)) {
        rumpf += text(
            "\n\nGemäß § 288 Abs. 5 BGB berechnen wir zusätzlich eine Pauschale von "
            "40,00 EUR. Diese gilt nur im Geschäftsverkehr zwischen Unternehmen.");
    }
    rumpf += text("\n\nMit freundlichen Grüßen\n") + absender;

    const Mahnstufe titelStufe = stufe == Mahnstufe::keine ? Mahnstufe::erinnerung : stufe;
    return Mahntext{titel(titelStufe) + text(" – Rechnung ") + r.nummer, rumpf};
}

QString eur(qint64 cent) {
    // The magnitude as unsigned, so the most negative amount does not overflow.
    const quint64 betrag = cent < 0 ? quint64(0) - quint64(cent) : quint64(cent);
    const QString euro = QString::number(betrag / 100);
    QString gruppiert;
    for (qsizetype i = 0; i < euro.size(); ++i) {
        if (i > 0 && (euro.size() - i) % 3 == 0) gruppiert += QLatin1Char('.');
        gruppiert += euro.at(i);
    }
    return (cent < 0 ? QStringLiteral("-") : QString()) + gruppiert + QLatin1Char(',') +
           QString::number(betrag % 100).rightJustified(2, QLatin1Char('0'));
}

}  // namespace mahnung
