// Step 5: the open items. What the archive on disk holds as unpaid is listed
// with its count and sum; the tick of a row marks it paid in the archive's file;
// weeks later the oldest item has a dunning stage, and its letter goes to the
// share sheet with the invoice's number and amount.
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <memory>

#include "app/erstellen/offen/offen_seite.h"
#include "app/erstellen/offen/posten_liste.h"
#include "app/profil.h"
#include "domain/erechnung/pruefkern.h"
#include "domain/grundlagen/textformen.h"
#include "erster_tag.h"
#include "hilfe/dialogfahrer.h"
#include "plattform/uhr.h"

namespace erster_tag {

namespace {

using erstellen_ui::OffenePostenModell;
using erstellen_ui::OffenePostenSeite;

// What the archive on disk says is still to be paid, by the page's own rules
// (paid, cancelled and cancelling invoices drop out; what a final invoice
// deducts is its business), at this moment.
struct Unbezahlt {
    QStringList nummern;  // sorted
    qint64 summe = 0;
};

Unbezahlt unbezahltAufPlatte(const Reise& r) {
    Unbezahlt u;
    const auto archiv = r.ablageAufPlatte();
    if (!archiv.ok()) return u;
    const QList<mahnung::OffenerPosten> posten =
        mahnung::offenePosten(archiv.geoeffnet->rechnungen(), plattform::uhr().jetzt());
    for (const mahnung::OffenerPosten& p : posten) u.nummern << p.rechnung.nummer;
    u.nummern.sort();
    u.summe = mahnung::summeOffen(posten);
    return u;
}

// Whether a record is a plain invoice that is plainly unpaid: issued, neither
// paid nor cancelled, and with no down payment in play. Its whole gross is owed
// whatever else the rules say.
bool schlichtUnbezahlt(const ablage::AbgelegteRechnung& e,
                       const QList<ablage::AbgelegteRechnung>& alle) {
    if (e.typ != QLatin1String("380") || e.bezahltAm || e.storniertDurch || e.verrechnetIn ||
        e.brutto <= 0) {
        return false;
    }
    return std::none_of(alle.begin(), alle.end(), [&e](const ablage::AbgelegteRechnung& a) {
        return a.verrechnetIn == e.nummer;
    });
}

QStringList gelisteteNummern(const OffenePostenSeite& s) {
    QStringList nummern;
    for (const mahnung::OffenerPosten& p : s.modell().posten()) nummern << p.rechnung.nummer;
    nummern.sort();
    return nummern;
}

QString summenText(const Unbezahlt& u) {
    return QStringLiteral("%1 offen · %2 €").arg(u.nummern.size()).arg(pruefkern::eur(u.summe));
}

// Scrolls to a row and makes it current as a click on its text does; its
// buttons become real.
void klickeZeile(erstellen_ui::PostenListe& liste, int zeile) {
    const QModelIndex index = liste.model()->index(zeile, 0);
    liste.scrollTo(index);
    const QRect feld = liste.visualRect(index);
    QTest::mouseClick(liste.viewport(), Qt::LeftButton, {}, feld.topLeft() + QPoint(24, 16));
    ruhe();
}

// The page works its rows out on a worker of its own, which ruhe() does not
// wait for: wait until the page has them, as a user waits for the list.
void bisDieListeSteht(const OffenePostenSeite& s) {
    if (!QTest::qWaitFor([&] { return !s.laedt(); }, 30000))
        qFatal("Die Seite Offen rechnet nach 30 s noch");
    ruhe();
}

// Brings the page up to date as a user does: away to another tab and back.
OffenePostenSeite& zurueckZurSeite(Reise& r) {
    r.seite(0);
    ruhe();
    auto* s = qobject_cast<OffenePostenSeite*>(&r.seite(3));
    if (!s) qFatal("Die Seite Offen fehlt");
    ruhe();
    bisDieListeSteht(*s);
    return *s;
}

// The clock of the weeks after the first day; the system clock again at the end,
// also when a check fails half-way.
class SpaetereUhr {
public:
    explicit SpaetereUhr(const QDateTime& jetzt)
        : uhr_(std::make_shared<plattform::FesteUhr>(jetzt)) {
        plattform::setzeUhr(uhr_);
    }
    ~SpaetereUhr() { plattform::setzeUhr(nullptr); }
    SpaetereUhr(const SpaetereUhr&) = delete;
    SpaetereUhr& operator=(const SpaetereUhr&) = delete;

private:
    std::shared_ptr<plattform::FesteUhr> uhr_;
};

// Marks row `zeile` paid through its tick and checks the archive's file and the list.
void markiereBezahlt(Reise& r, OffenePostenSeite& s, int zeile) {
    const QString nummer = s.modell().posten().at(zeile).rechnung.nummer;
    klickeZeile(*s.liste(), zeile);
    QCOMPARE(s.liste()->currentIndex().row(), zeile);
    QToolButton* haken = s.liste()->bezahltKnopf(zeile);
    QVERIFY(haken && haken->isVisible());
    QCOMPARE(haken->accessibleName(), QStringLiteral("Als bezahlt markieren"));
    const Unbezahlt vorher = unbezahltAufPlatte(r);
    const QList<ablage::AbgelegteRechnung> saetzeVorher =
        r.ablageAufPlatte().geoeffnet->rechnungen();
    haken->click();
    QTRY_VERIFY(!gelisteteNummern(s).contains(nummer));

    // Paid today, in the archive's file; nothing else changed there.
    const auto archiv = r.ablageAufPlatte();
    QVERIFY2(archiv.ok(), qPrintable(archiv.fehler));
    const QList<ablage::AbgelegteRechnung>& saetze = archiv.geoeffnet->rechnungen();
    QCOMPARE(saetze.size(), saetzeVorher.size());
    for (qsizetype i = 0; i < saetze.size(); ++i) {
        if (saetze[i].nummer != nummer) {
            QCOMPARE(saetze[i], saetzeVorher[i]);
            continue;
        }
        QCOMPARE(saetze[i].bezahltAm, std::optional(QDate::currentDate()));
        QCOMPARE(saetze[i], saetzeVorher[i].kopie({.bezahltAm = QDate::currentDate()}));
    }
    const Unbezahlt nachher = unbezahltAufPlatte(r);
    QCOMPARE(nachher.nummern.size(), vorher.nummern.size() - 1);
    QVERIFY(!nachher.nummern.contains(nummer));
    QCOMPARE(gelisteteNummern(s), nachher.nummern);
    if (nachher.nummern.isEmpty()) {
        QVERIFY(s.leerText()->isVisible());
        QVERIFY(!s.liste()->isVisible());
    } else {
        QCOMPARE(s.summe()->text(), summenText(nachher));
    }
}

}  // namespace

void schritt5Offen(Reise& r) {
    auto* seite = qobject_cast<OffenePostenSeite*>(&r.seite(3));
    QVERIFY(seite);
    OffenePostenSeite& s = *seite;
    ruhe();
    bisDieListeSteht(s);

    // Every unpaid invoice of the archive on disk is listed, with count and sum.
    const auto archiv = r.ablageAufPlatte();
    QVERIFY2(archiv.ok(), qPrintable(archiv.fehler));
    const QList<ablage::AbgelegteRechnung>& saetze = archiv.geoeffnet->rechnungen();
    const Unbezahlt offen = unbezahltAufPlatte(r);
    QVERIFY(!offen.nummern.isEmpty());
    QVERIFY(s.liste()->isVisible());
    QVERIFY(!s.leerText()->isVisible());
    QCOMPARE(gelisteteNummern(s), offen.nummern);
    QCOMPARE(s.summe()->text(), summenText(offen));
    // Whatever the rules for down payments: a plain unpaid invoice is listed
    // with its gross, a paid, cancelled or cancelling one never.
    for (const ablage::AbgelegteRechnung& e : saetze) {
        if (e.bezahltAm || e.storniertDurch || e.typ == QLatin1String("384")) {
            QVERIFY2(!offen.nummern.contains(e.nummer), qPrintable(e.nummer));
        }
        if (schlichtUnbezahlt(e, saetze))
            QVERIFY2(offen.nummern.contains(e.nummer), qPrintable(e.nummer));
    }
    // A final invoice is owed with what it asks for after the down payments it
    // deducts; a deducted down payment not yet paid is still owed on its own.
    const QAbstractItemModel& m = s.modell();
    const auto zeileVon = [&m](const QString& nummer) {
        for (int i = 0; i < m.rowCount(); ++i) {
            const QString text = m.index(i, 0).data(Qt::DisplayRole).toString();
            if (text.startsWith(nummer + QStringLiteral(" · "))) return text;
        }
        return QString();
    };
    const auto abgezogen = [&saetze](const QString& nummer) {
        qint64 summe = 0;
        for (const ablage::AbgelegteRechnung& e : saetze)
            if (e.verrechnetIn == nummer) summe += e.brutto;
        return summe;
    };
    for (const ablage::AbgelegteRechnung& anzahlung : saetze) {
        if (!anzahlung.verrechnetIn || anzahlung.bezahltAm || anzahlung.storniertDurch) continue;
        const auto schluss = std::find_if(saetze.begin(), saetze.end(), [&](const auto& e) {
            return e.nummer == *anzahlung.verrechnetIn;
        });
        QVERIFY(schluss != saetze.end());
        QVERIFY2(zeileVon(anzahlung.nummer)
                     .contains(pruefkern::eur(anzahlung.brutto) + QStringLiteral(" € · fällig ")),
                 qPrintable(zeileVon(anzahlung.nummer)));
        QVERIFY2(zeileVon(schluss->nummer)
                     .contains(pruefkern::eur(schluss->brutto - abgezogen(schluss->nummer)) +
                               QStringLiteral(" € · fällig ")),
                 qPrintable(zeileVon(schluss->nummer)));
    }
    for (int i = 0; i < m.rowCount(); ++i) {
        const mahnung::OffenerPosten& p = s.modell().posten().at(i);
        const QString zeile = m.index(i, 0).data(Qt::DisplayRole).toString();
        QVERIFY2(zeile.startsWith(p.rechnung.nummer + QStringLiteral(" · ") + p.rechnung.kunde),
                 qPrintable(zeile));
        if (schlichtUnbezahlt(p.rechnung, saetze)) {
            QVERIFY2(
                zeile.contains(pruefkern::eur(p.rechnung.brutto) + QStringLiteral(" € · fällig ")),
                qPrintable(zeile));
        }
        // Issued today: not yet due, so no letter is offered.
        if (p.rechnung.datum == QDate::currentDate()) {
            QVERIFY2(zeile.endsWith(QStringLiteral("nicht fällig")), qPrintable(zeile));
            klickeZeile(*s.liste(), i);
            QVERIFY(s.liste()->bezahltKnopf(i));
            QVERIFY(!s.liste()->mahnKnopf(i));
        }
    }

    // The newest item is paid (the oldest one stays for the letter, unless it
    // is the only one: then it is paid after its letter).
    const qsizetype anzahl = s.modell().posten().size();
    if (anzahl > 1) {
        markiereBezahlt(r, s, int(anzahl - 1));
        if (QTest::currentTestFailed()) return;
    }

    // Twenty days after the oldest item fell due it is still unpaid: the user
    // prepares a dunning letter for it.
    const mahnung::OffenerPosten aeltester = s.modell().posten().first();
    // The first invoice of the day, a plain one: its gross is what is owed.
    QVERIFY2(schlichtUnbezahlt(aeltester.rechnung, saetze), qPrintable(aeltester.rechnung.nummer));
    const QByteArray indexVorher =
        testhilfe::lies(r.datenordner + QStringLiteral("/ausgang/index.json"));
    const int geteiltVorher = int(r.teilen->texte.size());
    {
        const SpaetereUhr spaeter(QDateTime(aeltester.faellig.addDays(20), QTime(10, 0)));
        OffenePostenSeite& sp = zurueckZurSeite(r);
        QCOMPARE(sp.modell().posten().first().rechnung.nummer, aeltester.rechnung.nummer);
        QCOMPARE(sp.modell().posten().first().tageUeber, 20);
        QCOMPARE(sp.modell().index(0, 0).data(OffenePostenModell::stufeRolle).toString(),
                 QStringLiteral("1. Mahnung"));
        klickeZeile(*sp.liste(), 0);
        QToolButton* brief = sp.liste()->mahnKnopf(0);
        QVERIFY(brief && brief->isVisible());
        QCOMPARE(brief->accessibleName(), QStringLiteral("Mahnung vorbereiten"));

        testhilfe::Dialogfahrer fahrer;
        QString startwahl;
        QString unterzeile;
        fahrer.wennDialog([&](QWidget* d) {
            for (auto* k : d->findChildren<QRadioButton*>()) {
                if (k->isChecked()) startwahl = k->text();
            }
            for (auto* l : d->findChildren<QLabel*>()) {
                if (l->property("nebentext").toBool()) unterzeile = l->text();
            }
            // The customer is a company: the flat fee may be claimed.
            if (auto* pauschale = d->findChild<QCheckBox*>()) pauschale->click();
            testhilfe::druecke(d, QStringLiteral("Text erzeugen"));
        });
        brief->click();
        QTRY_VERIFY(fahrer.erledigt());
        QVERIFY2(fahrer.fehler().isEmpty(), qPrintable(fahrer.fehler()));
        QCOMPARE(fahrer.titel(), QStringLiteral("Mahnung zu ") + aeltester.rechnung.nummer);
        QCOMPARE(startwahl, QStringLiteral("1. Mahnung"));
        QCOMPARE(unterzeile, aeltester.rechnung.kunde + QStringLiteral(" · ") +
                                 pruefkern::eur(aeltester.rechnung.brutto) +
                                 QStringLiteral(" € · 20 Tage über der Fälligkeit"));

        // The letter reaches the share sheet: subject and text name the invoice,
        // its date and amount, and are signed with the company's name.
        QTRY_COMPARE(int(r.teilen->texte.size()), geteiltVorher + 1);
        const testhilfe::Teilen::Text& brieftext = r.teilen->texte.last();
        QCOMPARE(brieftext.betreff,
                 QStringLiteral("1. Mahnung – Rechnung ") + aeltester.rechnung.nummer);
        const QString rechnung =
            QStringLiteral("die Rechnung ") + aeltester.rechnung.nummer + QStringLiteral(" vom ") +
            textform::datumDeutsch(aeltester.rechnung.datum) + QStringLiteral(" über ") +
            pruefkern::eur(aeltester.rechnung.brutto) + QStringLiteral(" EUR");
        QVERIFY2(brieftext.text.contains(rechnung), qPrintable(brieftext.text));
        QVERIFY2(brieftext.text.contains(QStringLiteral("also seit\n20 Tagen")),
                 qPrintable(brieftext.text));
        QVERIFY(brieftext.text.contains(QStringLiteral("Pauschale von 40,00 EUR")));
        const QString firma = firmenprofil::Verkaeuferprofil::laden().name;
        QCOMPARE(firma, QStringLiteral("Malerei Özdemir"));
        QVERIFY2(brieftext.text.endsWith(QStringLiteral("\n\nMit freundlichen Grüßen\n") + firma),
                 qPrintable(brieftext.text));
    }
    // Nothing about the letter is stored: the archive is as before, and back on
    // the real day the item is not yet due again.
    QCOMPARE(testhilfe::lies(r.datenordner + QStringLiteral("/ausgang/index.json")), indexVorher);
    OffenePostenSeite& heute = zurueckZurSeite(r);
    QCOMPARE(heute.modell().posten().first().rechnung.nummer, aeltester.rechnung.nummer);
    QCOMPARE(heute.modell().posten().first().stufe, aeltester.stufe);

    if (anzahl == 1) markiereBezahlt(r, heute, 0);
}

}  // namespace erster_tag
