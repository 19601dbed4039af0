#include "app/erstellen/export/export_ablauf.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFutureWatcher>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtConcurrent>

#include "app/erstellen/daten/belegdesign_speicher.h"
#include "app/erstellen/daten/beleglogo.h"
#include "app/erstellen/export/export_arbeit.h"
#include "app/gemeinsam/kurzmeldung.h"
#include "app/profil.h"
#include "plattform/dienste.h"
#include "plattform/oeffnen.h"
#include "plattform/uhr.h"

namespace erstellen_ui {

namespace {

// The buttons every export dialog ends with; "Paket erstellen" is the default.
QDialogButtonBox* knoepfe(QDialog* dialog, QPushButton*& erstellen, QPushButton*& abbrechen) {
    auto* leiste = new QDialogButtonBox(dialog);
    abbrechen = leiste->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    erstellen = leiste->addButton(QStringLiteral("Paket erstellen"), QDialogButtonBox::AcceptRole);
    abbrechen->setObjectName(QStringLiteral("abbrechen"));
    erstellen->setObjectName(QStringLiteral("paketErstellen"));
    erstellen->setDefault(true);
    QObject::connect(leiste, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(leiste, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return leiste;
}

QLabel* erklaerung(const QString& text, QWidget* eltern) {
    auto* l = new QLabel(text, eltern);
    l->setWordWrap(true);
    l->setProperty("nebentext", true);
    return l;
}

// One run of a flow once its dialog is answered. A child of the page: when the
// page goes, the run and its watcher go with it and the result is dropped.
class Exportlauf : public QObject {
public:
    Exportlauf(const Exportanbindung& anbindung, QString praefix, QString betreff,
               QString fehlerVorne)
        : QObject(anbindung.seite),
          anbindung_(anbindung),
          praefix_(std::move(praefix)),
          betreff_(std::move(betreff)),
          fehlerVorne_(std::move(fehlerVorne)) {}

    // Runs `arbeit` (given a progress callback) in a worker under the busy flag and
    // hands its result to `fertig` on the UI thread.
    template <typename Ergebnis, typename Arbeit, typename Fertig>
    void arbeite(int gesamt, Arbeit arbeit, Fertig fertig) {
        if (anbindung_.beschaeftigt) anbindung_.beschaeftigt(true);
        if (anbindung_.fortschritt) anbindung_.fortschritt(0, gesamt);
        auto* waechter = new QFutureWatcher<Ergebnis>(this);
        connect(waechter, &QFutureWatcherBase::progressValueChanged, this, [this, gesamt](int i) {
            if (anbindung_.fortschritt) anbindung_.fortschritt(i, gesamt);
        });
        connect(waechter, &QFutureWatcherBase::finished, this,
                [waechter, fertig = std::move(fertig)]() {
                    waechter->deleteLater();
                    fertig(waechter->result());
                });
        waechter->setFuture(
            QtConcurrent::run([arbeit = std::move(arbeit), gesamt](QPromise<Ergebnis>& zusage) {
                zusage.setProgressRange(0, gesamt);
                zusage.addResult(
                    arbeit([&zusage](int erledigt, int) { zusage.setProgressValue(erledigt); }));
            }));
    }

    void scheitere(const QString& grund) {
        gemeinsam::Kurzmeldung::zeige(anbindung_.seite, fehlerVorne_ + grund);
        ende();
    }

    // Writes the packages, reveals the first in the file manager or offers each
    // through the share sheet, then shows `meldung`.
    void liefere(const QList<Exportdatei>& dateien, const QString& meldung) {
        const Geschrieben geschrieben = schreibeExport(praefix_, dateien);
        if (geschrieben.fehler) {
            scheitere(*geschrieben.fehler);
            return;
        }
        QPointer<Exportlauf> selbst(this);
        oeffnen::zeigeImFinder(
            geschrieben.pfade.first(), [selbst, pfade = geschrieben.pfade, meldung](bool gezeigt) {
                if (!selbst) return;
                if (!gezeigt) {
                    for (const QString& pfad : pfade) {
                        const auto& teilen = plattform::dienste().teilen;
                        if (teilen)
                            teilen->teileDatei(pfad, QStringLiteral("application/zip"),
                                               selbst->betreff_);
                        if (!selbst) return;
                    }
                }
                gemeinsam::Kurzmeldung::zeige(selbst->anbindung_.seite, meldung);
                selbst->ende();
            });
    }

private:
    void ende() {
        if (anbindung_.beschaeftigt) anbindung_.beschaeftigt(false);
        deleteLater();
    }

    Exportanbindung anbindung_;
    QString praefix_;
    QString betreff_;
    QString fehlerVorne_;
};

}  // namespace

// ---- DATEV dialog --------------------------------------------------------------------

DatevDialog::DatevDialog(const datev_export::DatevEinstellungen& gespeichert, QWidget* eltern)
    : QDialog(eltern), gespeichert_(gespeichert) {
    setObjectName(QStringLiteral("datevDialog"));
    setWindowTitle(QStringLiteral("An die Kanzlei geben"));

    auto* inhalt = new QWidget;
    auto* text = erklaerung(
        QStringLiteral("Du bekommst eine ZIP-Datei mit dem Buchungsstapel im DATEV-Format und "
                       "allen Rechnungen im Original. Die beiden Nummern stehen auf jedem "
                       "Schreiben deiner Kanzlei — frag im Zweifel dort nach."),
        inhalt);

    const auto feld = [inhalt](const QString& name, const QString& wert) {
        auto* f = new QLineEdit(wert, inhalt);
        f->setObjectName(name);
        // A numeric keyboard where there is one; any text is still taken.
        f->setInputMethodHints(Qt::ImhPreferNumbers);
        return f;
    };
    beraternummer_ = feld(QStringLiteral("beraternummer"), gespeichert.beraternummer);
    mandantennummer_ = feld(QStringLiteral("mandantennummer"), gespeichert.mandantennummer);
    rahmen_ = new QComboBox(inhalt);
    rahmen_->setObjectName(QStringLiteral("kontenrahmen"));
    for (const datev_export::Kontenrahmen r :
         {datev_export::Kontenrahmen::skr03, datev_export::Kontenrahmen::skr04})
        rahmen_->addItem(datev_export::bezeichnung(r), int(r));
    rahmen_->setCurrentIndex(rahmen_->findData(int(gespeichert.rahmen)));

    auto* formular = new QFormLayout;
    formular->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    formular->setRowWrapPolicy(QFormLayout::WrapLongRows);
    const auto zeile = [&](const QString& beschriftung, QWidget* feldWidget) {
        auto* l = new QLabel(beschriftung, inhalt);
        l->setBuddy(feldWidget);
        feldWidget->setAccessibleName(beschriftung);
        formular->addRow(l, feldWidget);
    };
    zeile(QStringLiteral("Beraternummer"), beraternummer_);
    zeile(QStringLiteral("Mandantennummer"), mandantennummer_);
    zeile(QStringLiteral("Kontenrahmen"), rahmen_);

    auto* spalte = new QVBoxLayout(inhalt);
    spalte->setContentsMargins(0, 0, 0, 0);
    spalte->setSpacing(12);
    spalte->addWidget(text);
    spalte->addLayout(formular);
    spalte->addStretch();

    auto* rollbar = new QScrollArea(this);
    rollbar->setWidgetResizable(true);
    rollbar->setFrameShape(QFrame::NoFrame);
    rollbar->setWidget(inhalt);

    auto* aussen = new QVBoxLayout(this);
    aussen->addWidget(rollbar, 1);
    aussen->addWidget(knoepfe(this, erstellen_, abbrechen_));
    setMinimumWidth(320);
    resize(440, 250);
}

datev_export::DatevEinstellungen DatevDialog::einstellungen() const {
    datev_export::DatevEinstellungen e = gespeichert_;
    e.beraternummer = beraternummer_->text().trimmed();
    e.mandantennummer = mandantennummer_->text().trimmed();
    // A choice of nothing keeps the stored chart.
    const QVariant gewaehlt = rahmen_->currentData();
    if (gewaehlt.isValid()) e.rahmen = datev_export::Kontenrahmen(gewaehlt.toInt());
    return e;
}

// ---- Auditor dialog ------------------------------------------------------------------

PrueferDialog::PrueferDialog(const QList<int>& jahre, QWidget* eltern) : QDialog(eltern) {
    setObjectName(QStringLiteral("prueferDialog"));
    setWindowTitle(QStringLiteral("Paket für die Betriebsprüfung"));
    auto* text = erklaerung(
        QStringLiteral("Du bekommst ein ZIP mit allen Original-Datensätzen, einer "
                       "Übersichtstabelle, Prüfsummen zu jeder Datei und einer vorbereiteten "
                       "Verfahrensdokumentation."),
        this);
    jahre_ = new QComboBox(this);
    jahre_->setObjectName(QStringLiteral("jahr"));
    for (int j : jahre) jahre_->addItem(QString::number(j), j);
    jahre_->setCurrentIndex(jahre.isEmpty() ? -1 : 0);
    auto* beschriftung = new QLabel(QStringLiteral("Jahr"), this);
    beschriftung->setBuddy(jahre_);
    jahre_->setAccessibleName(beschriftung->text());

    auto* reihe = new QHBoxLayout;
    reihe->addWidget(beschriftung);
    reihe->addWidget(jahre_, 1);

    auto* spalte = new QVBoxLayout(this);
    spalte->setSpacing(12);
    spalte->addWidget(text);
    spalte->addLayout(reihe);
    spalte->addStretch();
    spalte->addWidget(knoepfe(this, erstellen_, abbrechen_));
    setMinimumWidth(320);
    resize(420, 170);
}

int PrueferDialog::jahr() const { return jahre_->currentData().toInt(); }

// ---- Progress ------------------------------------------------------------------------------

Exportfortschritt::Exportfortschritt(QWidget* eltern) : QProgressBar(eltern) {
    setObjectName(QStringLiteral("exportfortschritt"));
    setAccessibleName(QStringLiteral("Fortschritt des Exports"));
    setTextVisible(true);
    setAlignment(Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    zeige(0, 0);
}

void Exportfortschritt::zeige(int erledigt, int gesamt) {
    setRange(0, std::max(gesamt, 1));
    setValue(std::min(erledigt, std::max(gesamt, 1)));
    setFormat(fortschrittText(erledigt, gesamt));
    // As wide as the run's longest text on one line: no wrapping, no jumping while
    // the count grows, and no more width than the narrow window can give.
    setFixedWidth(fontMetrics().horizontalAdvance(fortschrittText(gesamt, gesamt)) + 20);
}

// ---- The flows -----------------------------------------------------------------------------

void starteDatevExport(const Exportanbindung& anbindung, const ablage::Ablage& archiv) {
    QPointer<QWidget> seite(anbindung.seite);
    if (!seite) return;
    const datev_export::DatevEinstellungen gespeichert = ladeDatevEinstellungen();
    datev_export::DatevEinstellungen neu;
    {
        DatevDialog dialog(gespeichert, seite);
        if (dialog.exec() != QDialog::Accepted || !seite) return;
        neu = dialog.einstellungen();
    }
    // Stored before anything is built, so the numbers stay when the build fails.
    try {
        speichereDatevEinstellungen(neu);
    } catch (const std::exception& e) {
        gemeinsam::Kurzmeldung::zeige(
            seite, QStringLiteral("Die DATEV-Angaben konnten nicht gespeichert werden: ") +
                       QString::fromUtf8(e.what()));
        return;
    }
    auto* lauf = new Exportlauf(anbindung, QStringLiteral("kontivo_datev_"),
                                QStringLiteral("Buchungsstapel und Belege"),
                                QStringLiteral("Das DATEV-Paket konnte nicht erstellt werden: "));
    const QList<ablage::AbgelegteRechnung> eintraege = archiv.rechnungen();
    lauf->arbeite<DatevExport>(
        int(eintraege.size()),
        [eintraege, logo = logoFuerBeleg(), design = ladeBelegdesign(), neu,
         zeit = plattform::uhr().jetzt()](const Fortschritt& fortschritt) {
            return baueDatevExport(eintraege, logo, design, neu, zeit, fortschritt);
        },
        [lauf](const DatevExport& ergebnis) {
            if (ergebnis.fehler) {
                lauf->scheitere(*ergebnis.fehler);
                return;
            }
            lauf->liefere(ergebnis.dateien, datevMeldung(ergebnis));
        });
}

void startePrueferExport(const Exportanbindung& anbindung, const ablage::Ablage& archiv) {
    startePrueferExport(anbindung, archiv.rechnungen(), archiv.belegOrdner(), archiv.luecken());
}

void startePrueferExport(const Exportanbindung& anbindung,
                         const QList<ablage::AbgelegteRechnung>& eintraege,
                         const QString& belegOrdner, const QList<ablage::Nummernluecke>& luecken) {
    QPointer<QWidget> seite(anbindung.seite);
    const QList<int> jahre = prueferJahre(eintraege);
    if (!seite || jahre.isEmpty()) return;
    int jahr = 0;
    {
        PrueferDialog dialog(jahre, seite);
        if (dialog.exec() != QDialog::Accepted || !seite) return;
        jahr = dialog.jahr();
    }
    int gesamt = 0;
    for (const ablage::AbgelegteRechnung& e : eintraege)
        if (e.datum.year() == jahr) ++gesamt;
    auto* lauf = new Exportlauf(anbindung, QStringLiteral("kontivo_pruefer_"),
                                QStringLiteral("Unterlagen für die Betriebsprüfung"),
                                QStringLiteral("Das Prüfer-Paket konnte nicht erstellt werden: "));
    lauf->arbeite<PrueferExport>(
        gesamt,
        [eintraege, belegOrdner, jahr, luecken,
         firma = prueferFirma(firmenprofil::Verkaeuferprofil::laden().name), logo = logoFuerBeleg(),
         design = ladeBelegdesign()](const Fortschritt& fortschritt) {
            return bauePrueferExport(eintraege, belegOrdner, jahr, firma, logo, design, fortschritt,
                                     luecken);
        },
        [lauf](const PrueferExport& ergebnis) {
            if (ergebnis.fehler) {
                lauf->scheitere(*ergebnis.fehler);
                return;
            }
            lauf->liefere({ergebnis.datei}, prueferMeldung(ergebnis));
        });
}

}  // namespace erstellen_ui
