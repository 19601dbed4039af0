#include "app/pruefen/postfach_karte.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "app/gemeinsam/arbeiter.h"
#include "app/gemeinsam/farben.h"
#include "app/gemeinsam/liniensymbole.h"
#include "app/pruefen/ampelzeile.h"

namespace postfach_ui {

namespace {

// The finds' dots: this amber is darker than the findings' amber of the page.
QRgb fundfarbe(pruefkern::Ampel ampel) {
    switch (ampel) {
        case pruefkern::Ampel::gruen:
            return farben::akzent;
        case pruefkern::Ampel::amber:
            return farben::warnung;
        case pruefkern::Ampel::rot:
            break;
    }
    return farben::fehler;
}

QLabel* feldLabel(const QString& text, QLineEdit* feld, QWidget* eltern) {
    auto* label = new QLabel(text, eltern);
    label->setBuddy(feld);
    feld->setAccessibleName(text);
    return label;
}

}  // namespace

PostfachKarte::PostfachKarte(BelegGeoeffnet onBeleg, Abruf abruf, QWidget* eltern)
    : QFrame(eltern), onBeleg_(std::move(onBeleg)), abruf_(std::move(abruf)) {
    // The card's look comes from the application style sheet.
    setProperty("karte", true);
    setAttribute(Qt::WA_StyledBackground);
    setAccessibleName(QStringLiteral("Aus dem Postfach holen"));

    auto* symbol = new QLabel(this);
    symbol->setPixmap(
        gemeinsam::liniensymbol(gemeinsam::Linie::postfach, farben::dunkelgrau).pixmap(20, 20));
    auto* titel = new QLabel(QStringLiteral("Aus dem Postfach holen"), this);
    QFont fett = titel->font();
    fett.setWeight(QFont::DemiBold);
    titel->setFont(fett);
    aendern_ = new QToolButton(this);
    aendern_->setIcon(gemeinsam::liniensymbol(gemeinsam::Linie::bearbeiten, farben::dunkelgrau));
    aendern_->setToolTip(QStringLiteral("Postfach ändern"));
    aendern_->setAccessibleName(QStringLiteral("Postfach ändern"));
    aendern_->setAutoRaise(true);
    connect(aendern_, &QToolButton::clicked, this, &PostfachKarte::einrichten);
    auto* kopf = new QHBoxLayout;
    kopf->setSpacing(8);
    kopf->addWidget(symbol);
    kopf->addWidget(titel, 1);
    kopf->addWidget(aendern_);

    ohneKonto_ = new QLabel(
        QStringLiteral("Verbinde dein Rechnungs-Postfach — Kontivo sieht dort nach E-Rechnungen, "
                       "du musst nichts mehr weiterleiten."),
        this);
    ohneKonto_->setWordWrap(true);
    ohneKonto_->setProperty("nebentext", true);
    verbinden_ =
        new QPushButton(gemeinsam::liniensymbol(gemeinsam::Linie::verbinden, farben::dunkelgrau),
                        QStringLiteral("Postfach verbinden"), this);
    connect(verbinden_, &QPushButton::clicked, this, &PostfachKarte::einrichten);

    konto_ = new QLabel(this);
    konto_->setProperty("nebentext", true);
    konto_->setWordWrap(true);
    nachsehen_ = new QPushButton(gemeinsam::liniensymbol(gemeinsam::Linie::nachsehen, 0xFFFFFFFF),
                                 QStringLiteral("Jetzt nachsehen"), this);
    nachsehen_->setObjectName(QStringLiteral("jetztNachsehen"));
    nachsehen_->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: "
                       "6px; padding: 7px 14px; font-weight: 600; }"
                       "QPushButton:disabled { background: %2; }")
            .arg(farben::css(farben::akzent), farben::css(farben::nebentext)));
    connect(nachsehen_, &QPushButton::clicked, this, &PostfachKarte::nachsehen);
    // Beside the button while a fetch runs: a mailbox may take its time.
    warten_ = new QProgressBar(this);
    warten_->setObjectName(QStringLiteral("postfachWarten"));
    warten_->setRange(0, 0);
    warten_->setTextVisible(false);
    warten_->setFixedSize(48, 6);
    warten_->setAccessibleName(QStringLiteral("Sieht nach …"));
    warten_->hide();

    meldung_ = new QLabel(this);
    meldung_->setObjectName(QStringLiteral("postfachMeldung"));
    meldung_->setWordWrap(true);
    meldung_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    zeilenFlaeche_ = new QWidget(this);
    zeilen_ = new QVBoxLayout(zeilenFlaeche_);
    zeilen_->setContentsMargins(0, 0, 0, 0);
    zeilen_->setSpacing(0);

    auto* spalte = new QVBoxLayout(this);
    spalte->setContentsMargins(16, 12, 16, 14);
    spalte->setSpacing(8);
    spalte->addLayout(kopf);
    spalte->addWidget(ohneKonto_);
    spalte->addWidget(verbinden_, 0, Qt::AlignLeft);
    spalte->addWidget(konto_);
    auto* nachsehenReihe = new QHBoxLayout;
    nachsehenReihe->setSpacing(10);
    nachsehenReihe->addWidget(nachsehen_);
    nachsehenReihe->addWidget(warten_, 0, Qt::AlignVCenter);
    nachsehenReihe->addStretch(1);
    spalte->addLayout(nachsehenReihe);
    spalte->addWidget(meldung_);
    spalte->addWidget(zeilenFlaeche_);

    zustand_.ladeZugang();
    aktualisieren();
}

void PostfachKarte::aktualisieren() {
    const bool mitKonto = zustand_.zugang().has_value();
    aendern_->setVisible(mitKonto);
    aendern_->setEnabled(!zustand_.beschaeftigt());
    ohneKonto_->setVisible(!mitKonto);
    verbinden_->setVisible(!mitKonto);
    konto_->setVisible(mitKonto);
    konto_->setText(zustand_.kontozeile());
    nachsehen_->setVisible(mitKonto);
    nachsehen_->setEnabled(!zustand_.beschaeftigt());
    nachsehen_->setText(zustand_.beschaeftigt() ? QStringLiteral("Sieht nach …")
                                                : QStringLiteral("Jetzt nachsehen"));
    warten_->setVisible(mitKonto && zustand_.beschaeftigt());
    meldung_->setVisible(zustand_.meldung().has_value());
    meldung_->setText(zustand_.meldung().value_or(QString()));
}

void PostfachKarte::baueZeilen() {
    while (QLayoutItem* altes = zeilen_->takeAt(0)) {
        if (altes->widget()) altes->widget()->deleteLater();
        delete altes;
    }
    const QList<postfach::Fundstueck>& funde = zustand_.funde();
    for (const postfach::Fundstueck& fund : funde) {
        auto* linie = new QFrame(zeilenFlaeche_);
        linie->setFrameShape(QFrame::HLine);
        linie->setStyleSheet(QStringLiteral("color: %1;").arg(farben::css(farben::rand)));
        zeilen_->addWidget(linie);
        auto* zeile = new pruef_ui::Ampelzeile(fundfarbe(fund.ergebnis.ampel), fund.dateiname,
                                               fundzeile(fund), QString(), zeilenFlaeche_);
        zeile->setzeNameHalbfett(true);
        connect(zeile, &QAbstractButton::clicked, this,
                [this, ergebnis = fund.ergebnis] { onBeleg_(ergebnis); });
        zeilen_->addWidget(zeile);
    }
    zeilenFlaeche_->setVisible(!funde.isEmpty());
}

void PostfachKarte::nachsehen() {
    const std::optional<Abrufauftrag> auftrag = zustand_.beginneAbruf();
    aktualisieren();
    if (!auftrag) return;
    // The worker gets the order by value; the result is dropped when the card has
    // gone, and then no fingerprint is remembered either.
    gemeinsam::imHintergrund(
        this, [abruf = abruf_, a = *auftrag] { return abruf(a); },
        [this, a = *auftrag](const postfach::Abrufergebnis& ergebnis) {
            zustand_.abrufBeendet(a, ergebnis);
            if (!ergebnis.fehler) baueZeilen();
            aktualisieren();
        });
}

void PostfachKarte::einrichten() {
    QPointer<PostfachKarte> selbst(this);
    if (!zeigePostfachEinrichtung(this) || !selbst) return;
    zustand_.nachEinrichtung();
    baueZeilen();
    aktualisieren();
}

// ---- The setup dialog ------------------------------------------------------------------

bool zeigePostfachEinrichtung(QWidget* kontext) {
    QPointer<QWidget> aufrufer(kontext);
    std::unique_ptr<QDialog> dialog(bauePostfachEinrichtung(kontext));
    if (!aufrufer) return false;
    const bool gespeichert = dialog->exec() == QDialog::Accepted;
    return gespeichert || dialog->property("geaendert").toBool();
}

QDialog* bauePostfachEinrichtung(QWidget* kontext) {
    const std::optional<postfach::Postfachzugang> zugang = gespeicherterZugang();
    const std::optional<QString> passwort = gespeichertesPasswort();
    const bool passwortDa = passwort && !passwort->isEmpty();

    auto* dialogZeiger = new QDialog(kontext);
    QDialog& dialog = *dialogZeiger;
    dialog.setObjectName(QStringLiteral("postfachEinrichtung"));
    dialog.setWindowTitle(QStringLiteral("Postfach verbinden"));
    auto* einleitung = new QLabel(
        QStringLiteral("Kontivo sieht in deinem Postfach nach E-Rechnungen. Der Abruf läuft auf "
                       "diesem Gerät — dein Passwort liegt im Schlüsselbund und wird nie an uns "
                       "übertragen."),
        &dialog);
    einleitung->setWordWrap(true);
    einleitung->setProperty("nebentext", true);

    auto* email = new QLineEdit(zugang ? zugang->benutzer : QString(), &dialog);
    email->setObjectName(QStringLiteral("email"));
    email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase |
                               Qt::ImhNoPredictiveText);
    auto* pw = new QLineEdit(&dialog);
    pw->setObjectName(QStringLiteral("passwort"));
    pw->setEchoMode(QLineEdit::Password);
    pw->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    auto* pwHinweis =
        new QLabel(QStringLiteral("Bei Gmail, Outlook und GMX: App-Passwort"), &dialog);
    pwHinweis->setProperty("nebentext", true);
    auto* server = new QLineEdit(zugang ? zugang->server : QString(), &dialog);
    server->setObjectName(QStringLiteral("server"));
    server->setPlaceholderText(QStringLiteral("z. B. imap.gmail.com"));
    auto* port =
        new QLineEdit(zugang ? QString::number(zugang->port) : QStringLiteral("993"), &dialog);
    port->setObjectName(QStringLiteral("port"));
    port->setInputMethodHints(Qt::ImhDigitsOnly);
    auto* ordner = new QLineEdit(zugang ? zugang->ordner : QStringLiteral("INBOX"), &dialog);
    ordner->setObjectName(QStringLiteral("ordner"));

    auto* fehler = new QLabel(&dialog);
    fehler->setObjectName(QStringLiteral("fehler"));
    fehler->setProperty("fehlertext", true);
    fehler->setWordWrap(true);
    fehler->hide();

    // A provider's preset fills an empty server field; a typed server stays.
    QObject::connect(email, &QLineEdit::textChanged, &dialog, [server, port](const QString& t) {
        const std::optional<postfach::Vorlage> vorlage = postfach::vorlageFuer(t);
        if (!vorlage || !server->text().trimmed().isEmpty()) return;
        server->setText(vorlage->server);
        port->setText(QString::number(vorlage->port));
    });

    auto* formular = new QVBoxLayout;
    formular->setSpacing(4);
    formular->addWidget(feldLabel(QStringLiteral("E-Mail-Adresse *"), email, &dialog));
    formular->addWidget(email);
    formular->addSpacing(6);
    formular->addWidget(feldLabel(
        passwortDa ? QStringLiteral("Passwort (leer = unverändert)") : QStringLiteral("Passwort *"),
        pw, &dialog));
    formular->addWidget(pw);
    formular->addWidget(pwHinweis);
    formular->addSpacing(6);
    formular->addWidget(feldLabel(QStringLiteral("IMAP-Server *"), server, &dialog));
    formular->addWidget(server);
    formular->addSpacing(6);
    auto* reihe = new QGridLayout;
    reihe->setHorizontalSpacing(12);
    reihe->setVerticalSpacing(4);
    reihe->addWidget(feldLabel(QStringLiteral("Port"), port, &dialog), 0, 0);
    reihe->addWidget(feldLabel(QStringLiteral("Ordner"), ordner, &dialog), 0, 1);
    reihe->addWidget(port, 1, 0);
    reihe->addWidget(ordner, 1, 1);
    reihe->setColumnStretch(0, 1);
    reihe->setColumnStretch(1, 2);
    formular->addLayout(reihe);

    // The buttons in the order the user reads them: removing, cancelling, saving.
    auto* knoepfe = new QHBoxLayout;
    knoepfe->addStretch(1);
    if (zugang) {
        auto* trennen = new QPushButton(QStringLiteral("Verbindung trennen"), &dialog);
        trennen->setAutoDefault(false);
        trennen->setStyleSheet(QStringLiteral("color: %1;").arg(farben::css(farben::fehler)));
        QObject::connect(trennen, &QPushButton::clicked, &dialog, [dialogZeiger, fehler] {
            if (const std::optional<QString> f = loescheZugang()) {
                dialogZeiger->setProperty("geaendert", true);
                fehler->setText(*f);
                fehler->show();
                return;
            }
            dialogZeiger->accept();
        });
        knoepfe->addWidget(trennen);
    }
    auto* abbrechen = new QPushButton(QStringLiteral("Abbrechen"), &dialog);
    abbrechen->setAutoDefault(false);
    QObject::connect(abbrechen, &QPushButton::clicked, &dialog, &QDialog::reject);
    knoepfe->addWidget(abbrechen);
    auto* speichern = new QPushButton(QStringLiteral("Speichern"), &dialog);
    speichern->setDefault(true);
    knoepfe->addWidget(speichern);

    // A keychain failure leaves the account stored but the password not: the
    // dialog stays open with the reason, and closing it still counts as a change.
    QObject::connect(
        speichern, &QPushButton::clicked, &dialog,
        [dialogZeiger, email, server, port, ordner, pw, fehler] {
            QDialog& fenster = *dialogZeiger;
            const postfach::Postfachzugang neu =
                zugangAusFeldern(email->text(), server->text(), port->text(), ordner->text());
            if (!neu.vollstaendig()) {
                fehler->setText(QStringLiteral(
                    "Bitte E-Mail-Adresse, IMAP-Server und einen Port über 0 angeben."));
                fehler->show();
                return;
            }
            if (const std::optional<QString> f = speichereZugang(neu, pw->text())) {
                fenster.setProperty("geaendert", true);
                fehler->setText(*f);
                fehler->show();
                return;
            }
            fenster.accept();
        });

    auto* spalte = new QVBoxLayout(&dialog);
    spalte->setSpacing(10);
    spalte->addWidget(einleitung);
    spalte->addLayout(formular);
    spalte->addWidget(fehler);
    spalte->addLayout(knoepfe);
    dialog.setMinimumWidth(440);
    return dialogZeiger;
}

}  // namespace postfach_ui
