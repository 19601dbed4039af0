#include "app/erstellen/offen/offen_seite.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QStackedWidget>
#include <QThreadPool>
#include <QVBoxLayout>

#include "app/erstellen/daten/speicherregister.h"
#include "app/erstellen/offen/mahn_dialog.h"
#include "app/erstellen/offen/posten_liste.h"
#include "app/gemeinsam/arbeiter.h"
#include "app/gemeinsam/farben.h"
#include "app/gemeinsam/kurzmeldung.h"
#include "app/gemeinsam/seitenspalte.h"
#include "app/geruest/reiterauffrischung.h"
#include "app/profil.h"
#include "plattform/dienste.h"
#include "plattform/uhr.h"

namespace erstellen_ui {

namespace {

// On a wide window the list keeps a readable width and stays centred.
constexpr int hoechsteBreite = 760;

enum Ansicht { wartend = 0, nichtsOffen = 1, mitPosten = 2 };

// The items are worked out anew at every tab change, each time a list as long as
// the open items: always on the same thread, so that thread's memory is used
// again rather than a new share of it on each thread of the global pool.
QThreadPool& postenArbeiter() {
    static QThreadPool pool;
    static const bool eingerichtet = [] {
        pool.setMaxThreadCount(1);
        pool.setExpiryTimeout(-1);
        return true;
    }();
    (void)eingerichtet;
    return pool;
}

// What the items depend on: the day of the clock (and whether it is past
// midnight), and each record's number, type, date, term, amount and state. Equal
// for an unchanged archive on the same day, so a tab change then works nothing
// out again and keeps no second list of items in memory meanwhile.
size_t postenStempel(const QList<ablage::AbgelegteRechnung>& rechnungen, const QDateTime& jetzt) {
    const QDateTime lokal = jetzt.toLocalTime();
    size_t stempel = qHashMulti(0, lokal.date().toJulianDay(), lokal.time() > QTime(0, 0),
                                rechnungen.size(), datenstand().wert());
    for (const ablage::AbgelegteRechnung& r : rechnungen) {
        stempel = qHashMulti(stempel, r.nummer, r.typ, r.datum.toJulianDay(), r.brutto,
                             r.zahlungszielTage.value_or(-1),
                             r.bezahltAm ? r.bezahltAm->toJulianDay() : 0,
                             r.storniertDurch.has_value(), r.verrechnetIn.value_or(QString()));
    }
    return stempel;
}

}  // namespace

OffenePostenSeite::OffenePostenSeite(geruest::Reitermelder& melder, QWidget* eltern)
    : QWidget(eltern),
      melder_(melder),
      modell_(new OffenePostenModell(this)),
      koerper_(new QStackedWidget(this)) {
    setObjectName(QStringLiteral("offenePostenSeite"));
    setAccessibleName(QStringLiteral("Offene Posten"));

    const gemeinsam::Seitenspalte seitenspalte =
        gemeinsam::baueSeitenspalte(this, hoechsteBreite, QStringLiteral("Offene Posten"));
    QVBoxLayout* spalte = seitenspalte.layout;
    spalte->addWidget(koerper_, 1);

    // Waiting for the archive; it stays when the archive cannot be opened, with
    // the reason beneath.
    const gemeinsam::Warteseite warte = gemeinsam::baueWarteseite(koerper_);
    warten_ = warte.balken;
    wartenGrund_ = warte.grund;
    koerper_->addWidget(warte.seite);

    leer_ = new QLabel(QStringLiteral("Nichts offen — alles bezahlt."), koerper_);
    leer_->setProperty("nebentext", true);
    leer_->setAlignment(Qt::AlignCenter);
    leer_->setWordWrap(true);
    koerper_->addWidget(leer_);

    auto* listenSeite = new QFrame(koerper_);
    listenSeite->setProperty("karte", true);
    auto* listenSpalte = new QVBoxLayout(listenSeite);
    listenSpalte->setContentsMargins(1, 1, 1, 1);
    listenSpalte->setSpacing(0);
    summe_ = new QLabel(listenSeite);
    summe_->setObjectName(QStringLiteral("offenSumme"));
    QFont fett = summe_->font();
    fett.setBold(true);
    summe_->setFont(fett);
    summe_->setStyleSheet(QStringLiteral("QLabel { padding: 12px 16px; border: none; "
                                         "border-bottom: 1px solid %1; }")
                              .arg(farben::css(farben::rand)));
    liste_ = new PostenListe(modell_, listenSeite);
    listenSpalte->addWidget(summe_);
    listenSpalte->addWidget(liste_, 1);
    koerper_->addWidget(listenSeite);

    // Queued: both change the model under the view that reports them.
    connect(liste_, &PostenListe::bezahltGewuenscht, this, &OffenePostenSeite::bezahlt,
            Qt::QueuedConnection);
    connect(liste_, &PostenListe::mahnenGewuenscht, this, &OffenePostenSeite::mahnen,
            Qt::QueuedConnection);
    geruest::reiterauffrischung(this, melder_, [this] { aktualisieren(); });
    aktualisieren();
}

void OffenePostenSeite::aktualisieren() {
    // The archive is read on a worker thread the first time, under the waiting face.
    if (!bestaendeDa(ablageBestand)) {
        wartenGrund_->clear();
        koerper_->setCurrentIndex(wartend);
        if (!oeffnet_) {
            oeffnet_ = true;
            oeffneImHintergrund(ablageBestand, this, [this] {
                oeffnet_ = false;
                aktualisieren();
            });
        }
        return;
    }
    const ablage::Ablage::Oeffnung archiv = appAblage();
    if (!archiv.ok()) {
        auftrag_ += 1;  // what is still being worked out belongs to a store that failed
        rechnet_ = false;
        gezeigt_ = false;
        gezeigterStempel_ = 0;
        modell_->setzePosten({});
        wartenGrund_->setText(archiv.fehler);
        koerper_->setCurrentIndex(wartend);
        return;
    }
    const QDateTime jetzt = plattform::uhr().jetzt();
    const size_t stempel = postenStempel(archiv.geoeffnet->rechnungen(), jetzt);
    if (gezeigt_ && !rechnet_ && stempel == gezeigterStempel_) {
        zeigeStand();
        return;
    }
    // The worker gets a copy of the list (shared until the archive changes) and
    // the time of this rebuild, never the archive itself.
    const int auftrag = ++auftrag_;
    const int stand = datenstand().wert();
    rechnet_ = true;
    if (!gezeigt_) {
        wartenGrund_->clear();
        koerper_->setCurrentIndex(wartend);
    }
    gemeinsam::imHintergrund(
        &postenArbeiter(), this,
        [rechnungen = archiv.geoeffnet->rechnungen(), jetzt] {
            return mahnung::offenePosten(rechnungen, jetzt);
        },
        [this, auftrag, stand, stempel](QList<mahnung::OffenerPosten> posten) {
            // A later rebuild asked meanwhile: its result is the one to show.
            if (auftrag != auftrag_) return;
            rechnet_ = false;
            // The archive was replaced by a restore: these items are of the old one.
            if (stand != datenstand().wert()) return aktualisieren();
            gezeigterStempel_ = stempel;
            zeigePosten(std::move(posten));
        });
}

void OffenePostenSeite::zeigePosten(QList<mahnung::OffenerPosten> posten) {
    modell_->setzePosten(std::move(posten));
    zeigeStand();
}

void OffenePostenSeite::zeigeStand() {
    gezeigt_ = true;
    if (modell_->posten().isEmpty()) {
        koerper_->setCurrentIndex(nichtsOffen);
        return;
    }
    summe_->setText(summenzeile(modell_->posten()));
    koerper_->setCurrentIndex(mitPosten);
}

std::optional<mahnung::OffenerPosten> OffenePostenSeite::posten(const QString& nummer) const {
    for (const mahnung::OffenerPosten& p : modell_->posten()) {
        if (p.rechnung.nummer == nummer) return p;
    }
    return std::nullopt;
}

void OffenePostenSeite::bezahlt(const QString& nummer) {
    if (!posten(nummer)) return;
    const ablage::Ablage::Oeffnung archiv = appAblage();
    if (!archiv.ok()) return;
    const auto fehler = archiv.geoeffnet->markiereBezahlt(nummer, plattform::uhr().heute());
    // The row goes at once; the rebuild that follows works out the rest anew.
    if (!fehler) {
        modell_->entferne(nummer);
        gezeigterStempel_ = 0;
        zeigeStand();
    }
    aktualisieren();
    // The archive keeps the mark in memory and writes it with its next change;
    // until then it would be lost with the program, so the user must know.
    if (fehler) {
        gemeinsam::Kurzmeldung::zeige(this, QStringLiteral("Nicht gespeichert: %1").arg(*fehler),
                                      gemeinsam::Kurzmeldung::lang);
    }
}

void OffenePostenSeite::mahnen(const QString& nummer) {
    const std::optional<mahnung::OffenerPosten> p = posten(nummer);
    if (!p || p->stufe == mahnung::Mahnstufe::keine) return;
    const firmenprofil::Verkaeuferprofil profil = firmenprofil::Verkaeuferprofil::laden();
    QPointer<OffenePostenSeite> selbst(this);
    QPointer<MahnDialog> dialog = new MahnDialog(*p, this);
    const bool erzeugen = dialog->exec() == QDialog::Accepted;
    const mahnung::Mahnstufe stufe = dialog ? dialog->stufe() : p->stufe;
    const bool pauschale = dialog && dialog->pauschale();
    delete dialog.data();
    if (!selbst || !erzeugen) return;
    const mahnung::Mahntext brief =
        mahnung::mahntext(*p, absenderName(profil.name), pauschale, stufe);
    teileMahnung(brief.betreff, brief.text);
}

void OffenePostenSeite::teileMahnung(const QString& betreff, const QString& text) {
    QPointer<OffenePostenSeite> selbst(this);
    const auto& teilen = plattform::dienste().teilen;
    const bool ok = teilen && teilen->teileText(text, betreff);
    if (selbst && !ok) {
        gemeinsam::Kurzmeldung::zeige(
            this, QStringLiteral("Der Text konnte nicht zum Teilen angeboten werden."));
    }
}

}  // namespace erstellen_ui
