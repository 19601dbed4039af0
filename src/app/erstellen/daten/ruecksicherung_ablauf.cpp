#include "app/erstellen/daten/ruecksicherung_ablauf.h"

#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/erstellen/daten/speicherregister.h"
#include "app/gemeinsam/rueckfrage.h"
#include "plattform/dienste.h"

namespace erstellen_ui {

namespace {

constexpr int kurzmeldungStandard = 4000;
constexpr int kurzmeldungLang = 6000;

}  // namespace

SicherungEinlesenDialog::SicherungEinlesenDialog(const ruecksicherung::Sicherungsbefund& befund,
                                                 QWidget* eltern)
    : QDialog(eltern) {
    setWindowTitle(QStringLiteral("Sicherung einlesen?"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);

    inhalt_ = new QLabel(QStringLiteral("Im Paket: ") + befund.zusammenfassung(), this);
    inhalt_->setObjectName(QStringLiteral("inhalt"));
    inhalt_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    inhalt_->setWordWrap(true);
    layout->addWidget(inhalt_);

    if (befund.vorhandeneDaten) {
        const QString text =
            befund.lokaleRechnungen == 0
                ? QStringLiteral(
                      "Auf diesem Gerät liegen bereits Daten. Sie werden vollständig ersetzt.")
                : QStringLiteral(
                      "Auf diesem Gerät liegen bereits %1 ausgestellte Rechnungen. Sie werden "
                      "vollständig ersetzt und sind danach weg. Sichere sie vorher, wenn du sie "
                      "behalten willst.")
                      .arg(befund.lokaleRechnungen);
        warnung_ = new QLabel(text, this);
        warnung_->setObjectName(QStringLiteral("warnung"));
        warnung_->setWordWrap(true);
        // Amber box, dark brown text: the same hint box colours as the editor's.
        warnung_->setStyleSheet(QStringLiteral(
            "QLabel#warnung { background: #FEF3C7; color: #78350F; border: 1px solid #FCD34D;"
            " border-radius: 8px; padding: 10px; }"));
        layout->addWidget(warnung_);
    }

    abbrechen_ = new QPushButton(QStringLiteral("Abbrechen"), this);
    bestaetigen_ = new QPushButton(
        befund.vorhandeneDaten ? QStringLiteral("Ersetzen") : QStringLiteral("Einlesen"), this);
    bestaetigen_->setObjectName(QStringLiteral("bestaetigen"));
    bestaetigen_->setStyleSheet(
        QStringLiteral("QPushButton#bestaetigen { background: #16A34A; color: white; border: none; "
                       "border-radius: 6px; padding: 6px 16px; }"
                       "QPushButton#bestaetigen:focus { border: 2px solid #14532D; }"));
    // Return must not replace data by accident: the safe choice has the focus and
    // is the only default.
    gemeinsam::ordneAntworten(abbrechen_, {bestaetigen_});
    connect(abbrechen_, &QPushButton::clicked, this, &QDialog::reject);
    connect(bestaetigen_, &QPushButton::clicked, this, &QDialog::accept);
    auto* knoepfe = new QHBoxLayout;
    knoepfe->addStretch(1);
    knoepfe->addWidget(abbrechen_);
    knoepfe->addWidget(bestaetigen_);
    layout->addLayout(knoepfe);
}

bool sicherungEinlesenFluss(QWidget* seite, const Kurzmeldungsgeber& kurzmeldung) {
    const QPointer<QWidget> seiteDa(seite);
    const plattform::Dienste& dienste = plattform::dienste();
    const QStringList gewaehlt =
        dienste.dateidialoge->oeffneDateien({QStringLiteral("zip")}, false);
    if (gewaehlt.isEmpty() || !seiteDa) return false;
    const QString datei = gewaehlt.first();
    const QString datenordner = dienste.ordner->datenordner();

    // The package is looked at where it lies, never read whole: a large file of
    // another kind is refused after its first bytes.
    const ruecksicherung::Sicherungsbefund befund = abwarten(
        [datei, datenordner] { return ruecksicherung::pruefeSicherungsdatei(datei, datenordner); });
    if (!seiteDa) return false;
    if (!befund.ok) {
        if (kurzmeldung) kurzmeldung(befund.zusammenfassung(), kurzmeldungStandard);
        return false;
    }

    // On the heap: should the page go while the dialog is open, it takes the
    // dialog with it, and the pointer tells.
    QPointer<SicherungEinlesenDialog> dialog = new SicherungEinlesenDialog(befund, seite);
    const int antwort = dialog->exec();
    if (dialog) delete dialog;
    if (antwort != QDialog::Accepted || !seiteDa) return false;

    const bool bestaetigt = befund.vorhandeneDaten;
    // While the files are replaced no page may act on what the user does: a
    // draft saved or an invoice issued now would write into a folder that is
    // being swapped.
    const auto ergebnis = abwarten(
        [datei, datenordner, bestaetigt] {
            return ruecksicherung::spieleSicherungsdateiEin(datei, datenordner, bestaetigt);
        },
        true);
    // The data folder has been replaced whether or not the page is still there;
    // every open store must be dropped all the same.
    QString meldung = ergebnis.meldung;
    if (ergebnis.ok) {
        verwirfZwischenspeicher();
        // Whether the numbers run on without a gap is known once the restored
        // archive is open (it sets aside what issuing left unfinished); the pages
        // share this one opening.
        const ablage::Ablage::Oeffnung archiv = appAblage();
        if (archiv.ok() && !archiv.geoeffnet->luecken().isEmpty()) {
            QStringList nummern;
            for (const ablage::Nummernluecke& l : archiv.geoeffnet->luecken())
                nummern.append(l.nummer);
            meldung.replace(ruecksicherung::nummernSatz({}), ruecksicherung::nummernSatz(nummern));
        }
    }
    if (seiteDa && kurzmeldung) kurzmeldung(meldung, kurzmeldungLang);
    return ergebnis.ok;
}

}  // namespace erstellen_ui
