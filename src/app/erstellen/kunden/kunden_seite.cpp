#include "app/erstellen/kunden/kunden_seite.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/erstellen/daten/speicherregister.h"
#include "app/erstellen/kunden/import_dialog.h"
#include "app/erstellen/kunden/kuerzel_dialog.h"
#include "app/erstellen/kunden/kunden_liste.h"
#include "app/erstellen/kunden/kunden_symbole.h"
#include "app/gemeinsam/arbeiter.h"
#include "app/gemeinsam/farben.h"
#include "app/gemeinsam/kurzmeldung.h"
#include "app/gemeinsam/seitenspalte.h"
#include "app/geruest/reiterauffrischung.h"
#include "plattform/dienste.h"

namespace erstellen_ui {

namespace {

constexpr int hoechsteBreite = 760;

enum Ansicht { wartend = 0, ohneKunden = 1, mitKunden = 2 };

const QString importText = QStringLiteral("Kundenliste übernehmen");

QPushButton* importKnopf(bool gefuellt, QWidget* eltern) {
    auto* k = new QPushButton(hochladenSymbol(gefuellt ? farben::flaeche : farben::akzent),
                              importText, eltern);
    k->setIconSize(QSize(18, 18));
    k->setAutoDefault(false);
    const QString stil =
        gefuellt ? QStringLiteral(
                       "QPushButton { background: %1; color: %2; font-weight: 600; "
                       "border: none; border-radius: 18px; padding: 8px 18px; }"
                       "QPushButton:hover { background: %3; }"
                       "QPushButton:focus { border: 2px solid %3; }"
                       "QPushButton:disabled { background: %4; }")
                       .arg(farben::css(farben::akzent), farben::css(farben::flaeche),
                            farben::css(farben::akzentDunkel), farben::css(farben::rand))
                 : QStringLiteral(
                       "QPushButton { background: transparent; color: %1; "
                       "font-weight: 600; border: 1px solid %2; border-radius: 18px; "
                       "padding: 7px 16px; }"
                       "QPushButton:hover { background: %3; }"
                       "QPushButton:focus { border: 2px solid %1; }"
                       "QPushButton:disabled { color: %2; }")
                       .arg(farben::css(farben::akzentDunkel), farben::css(farben::rand),
                            farben::css(farben::akzentHell));
    k->setStyleSheet(stil);
    return k;
}

}  // namespace

KundenSeite::KundenSeite(geruest::Reitermelder& melder, QWidget* eltern)
    : QWidget(eltern),
      melder_(melder),
      modell_(new KundenModell(this)),
      koerper_(new QStackedWidget(this)) {
    setObjectName(QStringLiteral("kundenSeite"));
    setAccessibleName(QStringLiteral("Kunden"));

    const gemeinsam::Seitenspalte seitenspalte =
        gemeinsam::baueSeitenspalte(this, hoechsteBreite, QStringLiteral("Kunden"));
    QWidget* spalteWidget = seitenspalte.spalte;
    QVBoxLayout* spalte = seitenspalte.layout;
    spalte->addWidget(koerper_, 1);
    // Reading a large file: the page stays usable, only the import waits.
    lesen_ = new QProgressBar(spalteWidget);
    lesen_->setRange(0, 0);
    lesen_->setFormat(QStringLiteral("Kundenliste wird gelesen …"));
    lesen_->setAccessibleName(QStringLiteral("Kundenliste wird gelesen"));
    lesen_->hide();
    spalte->addWidget(lesen_);

    // Waiting for the store; it stays when the store cannot be opened, with the
    // reason beneath.
    const gemeinsam::Warteseite warte = gemeinsam::baueWarteseite(koerper_);
    warten_ = warte.balken;
    wartenGrund_ = warte.grund;
    koerper_->addWidget(warte.seite);

    auto* leerSeite = new QWidget(koerper_);
    leer_ = new QLabel(
        QStringLiteral("Noch keine Kunden.\nSie entstehen automatisch beim Ausstellen der ersten "
                       "Rechnung — mit fortlaufender Kundennummer und Duplikat-Warnung."),
        leerSeite);
    leer_->setAlignment(Qt::AlignCenter);
    leer_->setWordWrap(true);
    leerImport_ = importKnopf(true, leerSeite);
    leerImport_->setObjectName(QStringLiteral("importLeer"));
    auto* leerNotiz = new QLabel(
        QStringLiteral("CSV aus Excel oder dem alten Programm, oder .vcf aus den Kontakten"),
        leerSeite);
    leerNotiz->setProperty("nebentext", true);
    leerNotiz->setAlignment(Qt::AlignCenter);
    leerNotiz->setWordWrap(true);
    QFont klein = leerNotiz->font();
    klein.setPointSizeF(klein.pointSizeF() * 0.9);
    leerNotiz->setFont(klein);
    auto* leerSpalte = new QVBoxLayout(leerSeite);
    leerSpalte->setSpacing(14);
    leerSpalte->addStretch(1);
    leerSpalte->addWidget(leer_);
    leerSpalte->addWidget(leerImport_, 0, Qt::AlignHCenter);
    leerSpalte->addWidget(leerNotiz);
    leerSpalte->addStretch(2);
    koerper_->addWidget(leerSeite);

    auto* listenSeite = new QWidget(koerper_);
    listenImport_ = importKnopf(false, listenSeite);
    listenImport_->setObjectName(QStringLiteral("importListe"));
    liste_ = new KundenListe(modell_, listenSeite);
    auto* listenSpalte = new QVBoxLayout(listenSeite);
    listenSpalte->setContentsMargins(0, 0, 0, 0);
    listenSpalte->setSpacing(6);
    listenSpalte->addWidget(listenImport_, 0, Qt::AlignLeft);
    listenSpalte->addWidget(liste_, 1);
    koerper_->addWidget(listenSeite);

    connect(leerImport_, &QPushButton::clicked, this, &KundenSeite::importieren);
    connect(listenImport_, &QPushButton::clicked, this, &KundenSeite::importieren);
    connect(liste_, &KundenListe::gewaehlt, this, &KundenSeite::kuerzelSetzen,
            Qt::QueuedConnection);
    geruest::reiterauffrischung(this, melder_, [this] { aktualisieren(); });
    aktualisieren();
}

void KundenSeite::aktualisieren() {
    // Ten thousand customers take longer to read than a tab change may stall: the
    // store is read on a worker thread the first time.
    if (!bestaendeDa(kundenBestand)) {
        wartenGrund_->clear();
        koerper_->setCurrentIndex(wartend);
        if (!laedt_) {
            laedt_ = true;
            oeffneImHintergrund(kundenBestand, this, [this] {
                laedt_ = false;
                aktualisieren();
            });
        }
        return;
    }
    const kunden::Kundenstamm::Oeffnung stamm = appKundenstamm();
    if (!stamm.ok()) {
        modell_->setzeKunden({});
        wartenGrund_->setText(stamm.fehler);
        koerper_->setCurrentIndex(wartend);
        return;
    }
    modell_->setzeKunden(stamm.geoeffnet->kunden());
    koerper_->setCurrentIndex(modell_->rowCount() == 0 ? ohneKunden : mitKunden);
}

void KundenSeite::kuerzelSetzen(const QString& kundennummer) {
    std::optional<kunden::Kunde> kunde;
    for (const kunden::Kunde& k : modell_->kunden()) {
        if (k.kundennummer == kundennummer) kunde = k;
    }
    if (!kunde) return;
    QPointer<KundenSeite> selbst(this);
    QPointer<KuerzelDialog> dialog = new KuerzelDialog(*kunde, this);
    const bool speichern = dialog->exec() == QDialog::Accepted;
    const QString text = dialog ? dialog->kuerzel() : QString();
    delete dialog.data();
    if (!selbst || !speichern) return;
    // The store is asked again: a restore may have replaced it meanwhile.
    const kunden::Kundenstamm::Oeffnung stamm = appKundenstamm();
    if (!stamm.ok()) return;
    const std::optional<QString> fehler = stamm.geoeffnet->setzeKuerzel(kundennummer, text);
    aktualisieren();
    if (fehler) {
        gemeinsam::Kurzmeldung::zeige(this, QStringLiteral("Nicht gespeichert: %1").arg(*fehler),
                                      gemeinsam::Kurzmeldung::lang);
    }
}

void KundenSeite::importieren() {
    if (liest_) return;
    const auto& dialoge = plattform::dienste().dateidialoge;
    if (!dialoge) return;
    QPointer<KundenSeite> selbst(this);
    const QStringList dateien = dialoge->oeffneDateien(
        {QStringLiteral("csv"), QStringLiteral("txt"), QStringLiteral("vcf")}, false);
    if (!selbst || dateien.isEmpty()) return;
    const QString pfad = dateien.first();
    const qint64 groesse = QFileInfo(pfad).size();
    if (groesse > hoechsteImportgroesse) {
        gemeinsam::Kurzmeldung::zeige(this, zuGrossText(groesse), gemeinsam::Kurzmeldung::lang);
        return;
    }
    if (groesse <= importImHintergrundAb) {
        gelesen(liesKundendatei(pfad));
        return;
    }
    setzeLiest(true);
    gemeinsam::imHintergrund(
        this, [pfad] { return liesKundendatei(pfad); },
        [this](const Dateilesung& lesung) {
            setzeLiest(false);
            gelesen(lesung);
        });
}

void KundenSeite::setzeLiest(bool liest) {
    liest_ = liest;
    lesen_->setVisible(liest);
    leerImport_->setEnabled(!liest);
    listenImport_->setEnabled(!liest);
}

void KundenSeite::gelesen(const Dateilesung& lesung) {
    if (lesung.fehler) {
        gemeinsam::Kurzmeldung::zeige(this, *lesung.fehler, gemeinsam::Kurzmeldung::lang);
        return;
    }
    if (!lesung.befund) return;  // an empty file
    const kundenimport::Importbefund& befund = *lesung.befund;
    if (!befund.gueltig()) {
        gemeinsam::Kurzmeldung::zeige(
            this, befund.fehler.value_or(QStringLiteral("Keine verwertbare Zeile gefunden.")),
            gemeinsam::Kurzmeldung::lang);
        return;
    }
    QPointer<KundenSeite> selbst(this);
    QPointer<ImportDialog> dialog = new ImportDialog(importVorschau(befund), this);
    const bool uebernehmen = dialog->exec() == QDialog::Accepted;
    delete dialog.data();
    if (!selbst || !uebernehmen) return;
    const kunden::Kundenstamm::Oeffnung stamm = appKundenstamm();
    if (!stamm.ok()) {
        gemeinsam::Kurzmeldung::zeige(this, stamm.fehler, gemeinsam::Kurzmeldung::lang);
        return;
    }
    const kunden::Uebernahme ergebnis = stamm.geoeffnet->uebernehmen(alsKunden(befund.kunden));
    aktualisieren();
    // Customers kept only in memory would be gone with the program: say so.
    if (ergebnis.fehler) {
        gemeinsam::Kurzmeldung::zeige(
            this, ergebnis.meldung() + QStringLiteral(" Nicht gespeichert: ") + *ergebnis.fehler,
            gemeinsam::Kurzmeldung::lang);
        return;
    }
    gemeinsam::Kurzmeldung::zeige(this, ergebnis.meldung(), gemeinsam::Kurzmeldung::mittel);
}

}  // namespace erstellen_ui
