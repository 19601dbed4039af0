#include "sperrfenster.h"

#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <cstdio>

#include "hauptfenster.h"

namespace host {

namespace {

using Art = Einzelinstanz::Sperrbefund::Art;

const QString titel = QStringLiteral("Kontivo kann seinen Datenordner nicht öffnen");

QLabel* textfeld(QWidget* eltern, const QString& text = {}) {
    auto* feld = new QLabel(text, eltern);
    feld->setWordWrap(true);
    // The paths in it can be copied into a file manager or a terminal.
    feld->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return feld;
}

QString anzeige(const QString& pfad) { return QDir::toNativeSeparators(pfad); }

}  // namespace

Sperrfenster::Sperrfenster(Einzelinstanz& einzig, QString datenordner, QString datei,
                           QWidget* eltern)
    : QDialog(eltern),
      einzig_(einzig),
      datenordner_(std::move(datenordner)),
      datei_(std::move(datei)) {
    setWindowTitle(QStringLiteral("Kontivo – Datenordner belegt"));
    setWindowIcon(programmsymbol());
    setMinimumWidth(460);
    auto* spalte = new QVBoxLayout(this);
    auto* kopf = new QLabel(titel, this);
    kopf->setProperty("dialogtitel", true);
    kopf->setWordWrap(true);
    spalte->addWidget(kopf);
    grund_ = textfeld(this);
    grund_->setObjectName(QStringLiteral("grund"));
    spalte->addWidget(grund_);
    if (!datei_.isEmpty()) {
        auto* dateitext = textfeld(
            this, QStringLiteral("Die Datei „%1\" wird geöffnet, sobald Kontivo seinen Datenordner "
                                 "öffnen kann. Nach „Beenden\" bleibt sie ungeöffnet.")
                      .arg(anzeige(datei_)));
        dateitext->setObjectName(QStringLiteral("datei"));
        spalte->addWidget(dateitext);
    }
    warnung_ = textfeld(this);
    warnung_->setProperty("fehlertext", true);
    spalte->addWidget(warnung_);
    bestaetigung_ = new QCheckBox(this);
    spalte->addWidget(bestaetigung_);
    fehler_ = textfeld(this);
    fehler_->setProperty("fehlertext", true);
    fehler_->hide();
    spalte->addWidget(fehler_);
    auto* hinweis = new QLabel(QStringLiteral("Kontivo versucht es im Hintergrund weiter."), this);
    hinweis->setProperty("nebentext", true);
    spalte->addWidget(hinweis);

    auto* knoepfe = new QHBoxLayout;
    uebernehmen_ = new QPushButton(QStringLiteral("Sperre übernehmen"), this);
    // Taking over a lock can put two programs on one archive: never the answer
    // to a stray Return, and only once the user has ticked the confirmation.
    uebernehmen_->setAutoDefault(false);
    uebernehmen_->setEnabled(false);
    auto* beenden = new QPushButton(QStringLiteral("Beenden"), this);
    beenden->setDefault(true);
    knoepfe->addWidget(uebernehmen_);
    knoepfe->addStretch(1);
    knoepfe->addWidget(beenden);
    spalte->addLayout(knoepfe);

    connect(bestaetigung_, &QCheckBox::toggled, uebernehmen_, &QPushButton::setEnabled);
    connect(uebernehmen_, &QPushButton::clicked, this, &Sperrfenster::uebernimm);
    connect(beenden, &QPushButton::clicked, this, &QDialog::reject);
    connect(&uebergabe_, &QFutureWatcher<bool>::finished, this, [this] {
        if (!uebergabe_.result()) return;
        ergebnis_ = Einzelinstanz::Start::uebergeben;
        accept();
    });
    takt_.setInterval(versuchsabstandMs);
    connect(&takt_, &QTimer::timeout, this, &Sperrfenster::versuche);
    takt_.start();
    zeigeBefund();
    beenden->setFocus();
}

Sperrfenster::~Sperrfenster() {
    takt_.stop();
    // A hand-over still under way ends by its own time-out; it holds nothing of ours.
    uebergabe_.disconnect(this);
}

QString Sperrfenster::grund() const { return grund_->text(); }

void Sperrfenster::versuche() {
    if (uebergabe_.isRunning() || ergebnis_ != Einzelinstanz::Start::keineAntwort) return;
    if (einzig_.versucheSperre()) {
        ergebnis_ = Einzelinstanz::Start::inhaber;
        accept();
        return;
    }
    zeigeBefund();
    if (einzig_.befund().art != Art::lebend) return;
    // The holder may be busy for a while: the hand-over waits in a worker, so the
    // window keeps answering meanwhile.
    uebergabe_.setFuture(QtConcurrent::run([sockel = einzig_.sockel(), datei = datei_] {
        return Einzelinstanz::uebergebe(sockel, datei, 2000);
    }));
}

void Sperrfenster::zeigeBefund() {
    const Einzelinstanz::Sperrbefund& b = einzig_.befund();
    const QString ordner = anzeige(datenordner_);
    const QString sperre = anzeige(b.sperrdatei);
    const QString gefahr = QStringLiteral(
        "Arbeiten zwei Programme zugleich mit einem Datenordner, werden Rechnungsnummern doppelt "
        "vergeben und Daten gehen verloren.");
    QString text;
    QString bestaetigung;
    switch (b.art) {
        case Art::keiner:
        case Art::lebend:
            text = QStringLiteral(
                       "Ein anderes Kontivo arbeitet mit dem Datenordner „%1\", antwortet aber "
                       "nicht – es ist beschäftigt oder hängt. Sobald es antwortet oder beendet "
                       "ist, geht es hier von selbst weiter. Hängt es weiter, bitte das andere "
                       "Kontivo beenden (notfalls über die Systemüberwachung).")
                       .arg(ordner);
            break;
        case Art::fremderRechner:
            text = QStringLiteral(
                       "Der Datenordner „%1\" ist von Kontivo auf dem Rechner „%2\" "
                       "gesperrt. Sperrdatei: „%3\".")
                       .arg(ordner, b.wer, sperre);
            bestaetigung = QStringLiteral("Kontivo auf „%1\" ist beendet").arg(b.wer);
            break;
        case Art::fremderNutzer:
            text = QStringLiteral(
                       "Der Datenordner „%1\" ist vom Benutzerkonto „%2\" gesperrt. "
                       "Sperrdatei: „%3\".")
                       .arg(ordner, b.wer, sperre);
            bestaetigung =
                QStringLiteral("Kontivo des Benutzerkontos „%1\" ist beendet").arg(b.wer);
            break;
        case Art::fremdLebend:
            text = QStringLiteral(
                       "Kontivo des Benutzerkontos „%2\" arbeitet gerade mit dem "
                       "Datenordner „%1\" (Sperrdatei „%3\"). Sobald es dort beendet "
                       "ist, geht es hier von selbst weiter.")
                       .arg(ordner, b.wer, sperre);
            break;
    }
    grund_->setText(text);
    const bool uebernehmbar = b.uebernehmbar();
    warnung_->setText(uebernehmbar
                          ? gefahr + QStringLiteral(" Die Sperre nur übernehmen, wenn Kontivo dort "
                                                    "sicher beendet ist.")
                          : QString());
    warnung_->setVisible(uebernehmbar);
    if (bestaetigung_->text() != bestaetigung) {
        bestaetigung_->setText(bestaetigung);
        bestaetigung_->setChecked(false);
    }
    bestaetigung_->setVisible(uebernehmbar);
    uebernehmen_->setVisible(uebernehmbar);
}

void Sperrfenster::uebernimm() {
    if (!einzig_.befund().uebernehmbar() || !bestaetigung_->isChecked()) return;
    if (const std::optional<QString> grund = einzig_.uebernimmFremdeSperre()) {
        fehler_->setText(
            QStringLiteral("Die Sperrdatei ließ sich nicht ersetzen (%1). Bitte „%2\" von Hand "
                           "löschen, wenn Kontivo dort beendet ist.")
                .arg(*grund, anzeige(einzig_.befund().sperrdatei)));
        fehler_->show();
        return;
    }
    ergebnis_ = Einzelinstanz::Start::inhaber;
    accept();
}

Einzelinstanz::Start warteMitFenster(Einzelinstanz& einzig, const QString& datenordner,
                                     const QString& datei) {
    Sperrfenster fenster(einzig, Einzelinstanz::echterPfad(datenordner), datei);
    std::fprintf(stderr, "%s: %s\n", qPrintable(titel), qPrintable(fenster.grund()));
    std::fflush(stderr);
    fenster.exec();
    return fenster.ergebnis();
}

}  // namespace host
