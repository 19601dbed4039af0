#include "app/erstellen/editor/karten/kunde_karte.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/erstellen/daten/speicherregister.h"

namespace erstellen_ui {

using pflichtangaben::Feld;
using pflichtangaben::Wer;

KundeKarte::KundeKarte(EditorZustand& zustand, QWidget* eltern)
    : EditorKarte(QStringLiteral("Kunde"), zustand, eltern),
      auswahlLabel_(new QLabel(QStringLiteral("Bestandskunde"), this)),
      auswahl_(new KuerzendeAuswahl(this)),
      getippt_(new QWidget(this)),
      land_(new Landfeld(QStringLiteral("kLand"), QStringLiteral("Land"), this)),
      ustIdBefund_(new Befundzeile(this)),
      gewaehlt_(grauerText(QString(), this)),
      ergaenzung_(new QWidget(this)),
      ergPlz_(feld(&EditorZustand::kErgPlz, QStringLiteral("kErgPlz"),
                   pflichtBeschriftung(QStringLiteral("PLZ"), Wer::kaeufer, Feld::plz))),
      ergOrt_(feld(&EditorZustand::kErgOrt, QStringLiteral("kErgOrt"),
                   pflichtBeschriftung(QStringLiteral("Ort"), Wer::kaeufer, Feld::ort))),
      ergEmail_(feld(&EditorZustand::kErgEmail, QStringLiteral("kErgEmail"),
                     pflichtBeschriftung(QStringLiteral("E-Mail"), Wer::kaeufer, Feld::email))),
      ergLand_(new Landfeld(QStringLiteral("kErgLand"), QStringLiteral("Land"), this)),
      ergUstId_(feld(&EditorZustand::kErgUstId, QStringLiteral("kErgUstId"),
                     QStringLiteral("USt-IdNr. mit Länderkürzel (z. B. ATU12345678)"))),
      ergNotiz_(grauerText(QString(), this)),
      gsReferenz_(feld(&EditorZustand::gsReferenz, QStringLiteral("gsReferenz"),
                       QStringLiteral("Korrigiert Rechnung Nr. * (z. B. RE-2026-0017)"))),
      gsNotiz_(grauerText(
          QStringLiteral("Gutschrift als Rechnungskorrektur (Typ 384): Positionen normal "
                         "erfassen — sie werden automatisch als Minderung (negativ) verbucht "
                         "und der Originalrechnung zugeordnet."),
          this)) {
    auswahl_->setObjectName(QStringLiteral("bestandskunde"));
    auswahl_->setAccessibleName(QStringLiteral("Bestandskunde"));
    auswahlLabel_->setBuddy(auswahl_);
    auswahlLabel_->setProperty("nebentext", true);
    inhalt()->addWidget(auswahlLabel_);
    inhalt()->addWidget(auswahl_);
    connect(auswahl_, &QComboBox::currentIndexChanged, this, [this](int i) {
        // Entry 0 is "— Neuer Kunde —"; entry i the customer i − 1 of the list shown.
        std::optional<kunden::Kunde> neu;
        if (i > 0 && i - 1 < kunden_.size()) neu = kunden_[i - 1];
        if (neu == z_.kunde) return;
        z_.waehleKunde(neu);
        Q_EMIT geaendert();
    });

    auto* spalte = new QVBoxLayout(getippt_);
    spalte->setContentsMargins(0, 0, 0, 0);
    spalte->setSpacing(8);
    spalte->addWidget(
        feld(&EditorZustand::kName, QStringLiteral("kName"),
             pflichtBeschriftung(QStringLiteral("Name / Firma"), Wer::kaeufer, Feld::name)));
    spalte->addWidget(feld(&EditorZustand::kStrasse, QStringLiteral("kStrasse"),
                           QStringLiteral("Straße und Hausnummer")));
    auto* ort = new QHBoxLayout;
    ort->setSpacing(8);
    Textfeld* plz = feld(&EditorZustand::kPlz, QStringLiteral("kPlz"),
                         pflichtBeschriftung(QStringLiteral("PLZ"), Wer::kaeufer, Feld::plz));
    plz->setFixedWidth(90);
    // Wide enough for most names, narrower in a narrow window (a long name
    // ends in "…" and shows whole in the list and the tooltip).
    land_->setMinimumWidth(120);
    land_->setMaximumWidth(170);
    connect(land_, &Landfeld::codeGewaehlt, this, [this](const QString& code) {
        if (code == z_.kLand) return;
        z_.kLand = code;
        Q_EMIT geaendert();
    });
    ort->addWidget(plz);
    ort->addWidget(feld(&EditorZustand::kOrt, QStringLiteral("kOrt"),
                        pflichtBeschriftung(QStringLiteral("Ort"), Wer::kaeufer, Feld::ort)),
                   1);
    ort->addWidget(land_);
    spalte->addLayout(ort);
    spalte->addWidget(
        feld(&EditorZustand::kEmail, QStringLiteral("kEmail"),
             pflichtBeschriftung(QStringLiteral("E-Mail"), Wer::kaeufer, Feld::email)));
    spalte->addWidget(feld(&EditorZustand::kUstId, QStringLiteral("kUstId"),
                           QStringLiteral("USt-IdNr. des Kunden (Pflicht bei EU/RC)")));
    spalte->addWidget(ustIdBefund_);
    inhalt()->addWidget(getippt_);
    gewaehlt_->setObjectName(QStringLiteral("kundenZeile"));
    inhalt()->addWidget(gewaehlt_);

    // The chosen customer's missing fields: named apart from the typed buyer's,
    // which share the card but are never shown at the same time.
    ergPlz_->zeile()->setAccessibleName(QStringLiteral("PLZ des Kunden ergänzen"));
    ergOrt_->zeile()->setAccessibleName(QStringLiteral("Ort des Kunden ergänzen"));
    ergEmail_->zeile()->setAccessibleName(QStringLiteral("E-Mail des Kunden ergänzen"));
    ergLand_->auswahl()->setAccessibleName(QStringLiteral("Land des Kunden wählen"));
    ergUstId_->zeile()->setAccessibleName(QStringLiteral("USt-IdNr. des Kunden berichtigen"));
    connect(ergLand_, &Landfeld::codeGewaehlt, this, [this](const QString& code) {
        if (code == z_.kErgLand) return;
        z_.kErgLand = code;
        Q_EMIT geaendert();
    });
    ergaenzung_->setObjectName(QStringLiteral("kundeErgaenzen"));
    auto* ergSpalte = new QVBoxLayout(ergaenzung_);
    ergSpalte->setContentsMargins(0, 0, 0, 0);
    ergSpalte->setSpacing(8);
    auto* ergOrtReihe = new QHBoxLayout;
    ergOrtReihe->setSpacing(8);
    ergPlz_->setFixedWidth(90);
    ergOrtReihe->addWidget(ergPlz_);
    ergOrtReihe->addWidget(ergOrt_, 1);
    ergSpalte->addLayout(ergOrtReihe);
    // A row of its own: the country is often the only thing asked for.
    auto* ergLandReihe = new QHBoxLayout;
    ergLand_->setFixedWidth(170);
    ergLandReihe->addWidget(ergLand_);
    ergLandReihe->addStretch(1);
    ergSpalte->addLayout(ergLandReihe);
    ergSpalte->addWidget(ergEmail_);
    ergSpalte->addWidget(ergUstId_);
    ergNotiz_->setObjectName(QStringLiteral("kundeErgaenzenNotiz"));
    ergSpalte->addWidget(ergNotiz_);
    inhalt()->addWidget(ergaenzung_);

    inhalt()->addWidget(feld(&EditorZustand::kReferenz, QStringLiteral("kReferenz"),
                             QStringLiteral("Leitweg-ID / Kundenreferenz")));
    inhalt()->addWidget(gsReferenz_);
    inhalt()->addWidget(gsNotiz_);
    aktualisieren();
}

void KundeKarte::fuelleAuswahl(const QList<kunden::Kunde>& liste) {
    const QSignalBlocker sperre(auswahl_);
    kunden_ = liste;
    auswahl_->clear();
    // All entries in one insertion: one by one, a shown drop-down of ten
    // thousand customers is re-measured after each of them.
    QStringList eintraege;
    eintraege.reserve(kunden_.size() + 1);
    eintraege << QStringLiteral("— Neuer Kunde —");
    for (const kunden::Kunde& k : kunden_)
        eintraege << k.kundennummer + QStringLiteral(" · ") + k.name;
    auswahl_->addItems(eintraege);
}

std::optional<kunden::Kundenstamm::Oeffnung> KundeKarte::oeffnung() {
    if (bestaendeDa(kundenBestand)) return appKundenstamm();
    // Ten thousand customers take longer to read than opening the editor may
    // stall; the drop-down appears once they are in. A restore in between makes
    // the registry drop the result, and the card asks again.
    if (!laedt_) {
        laedt_ = true;
        oeffneImHintergrund(kundenBestand, this, [this] {
            laedt_ = false;
            aktualisieren();
        });
    }
    return std::nullopt;
}

void KundeKarte::aktualisieren() {
    EditorKarte::aktualisieren();
    const std::optional<kunden::Kundenstamm::Oeffnung> o = oeffnung();
    // A store that cannot be opened, or is still being read, shows as an empty
    // one: the buyer can be typed in meanwhile.
    const kunden::Kundenstamm* stamm = o && o->ok() ? o->geoeffnet.get() : nullptr;
    // A completed customer counts as a change, so the list never offers the old copy.
    const qint64 stand = stamm ? stamm->stand() + stamm->aenderungen() : -1;
    const qsizetype anzahl = stamm ? stamm->kunden().size() : 0;
    // After a restore the store is a new one, even should it lie at the old address.
    const int datenstandJetzt = datenstand().wert();
    if (stamm != stammZeiger_ || stand != stammStand_ || anzahl != kunden_.size() ||
        datenstandJetzt != datenstand_) {
        stammZeiger_ = stamm;
        datenstand_ = datenstandJetzt;
        stammStand_ = stand;
        fuelleAuswahl(stamm ? stamm->kunden() : QList<kunden::Kunde>{});
    }
    zeige(auswahlLabel_, !kunden_.isEmpty());
    zeige(auswahl_, !kunden_.isEmpty());
    int stelle = 0;
    if (z_.kunde) {
        for (qsizetype i = 0; i < kunden_.size(); ++i)
            if (kunden_[i].kundennummer == z_.kunde->kundennummer) stelle = int(i) + 1;
    }
    if (auswahl_->currentIndex() != stelle) {
        const QSignalBlocker sperre(auswahl_);
        auswahl_->setCurrentIndex(stelle);
    }

    const QList<Feld> fehlt = z_.kundeFehlt();
    // The note's text first: set while its box is already shown, its second
    // line was not given room.
    if (z_.kunde && !fehlt.isEmpty())
        ergNotiz_->setText(QStringLiteral("Für die E-Rechnung fehlt das bei %1 im "
                                          "Kundenstamm. Beim Ausstellen wird es dort "
                                          "gespeichert; sonst ändert sich am Kunden nichts.")
                               .arg(z_.kunde->kundennummer));
    zeige(getippt_, !z_.kunde);
    zeige(gewaehlt_, z_.kunde.has_value());
    zeige(ergaenzung_, !fehlt.isEmpty());
    zeige(ergPlz_, fehlt.contains(Feld::plz));
    zeige(ergOrt_, fehlt.contains(Feld::ort));
    zeige(ergEmail_, fehlt.contains(Feld::email));
    zeige(ergLand_, fehlt.contains(Feld::land));
    zeige(ergUstId_, fehlt.contains(Feld::ustId));
    land_->setzeWert(z_.kLand);
    // Empty until chosen: a stored name that means no country is shown as such.
    ergLand_->setzeWert(z_.kErgLand.isEmpty() && z_.kunde ? z_.kunde->land : z_.kErgLand);
    if (z_.kunde) {
        gewaehlt_->setText(z_.kundenZeile());
    } else {
        ustIdBefund_->setze(steuernummern::pruefeKundenUstId(z_.kUstId));
    }
    zeige(gsReferenz_, z_.zeigtGsReferenz());
    zeige(gsNotiz_, z_.zeigtGsReferenz());
}

}  // namespace erstellen_ui
