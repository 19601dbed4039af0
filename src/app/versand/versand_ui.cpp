#include "app/versand/versand_ui.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <memory>

#include "app/erstellen/daten/speicherregister.h"
#include "app/gemeinsam/arbeiter.h"
#include "app/gemeinsam/farben.h"
#include "app/gemeinsam/hinweiskasten.h"
#include "app/gemeinsam/kurzmeldung.h"
#include "app/gemeinsam/liniensymbole.h"
#include "app/gemeinsam/rueckfrage.h"
#include "app/versand/versand_speicher.h"

namespace versand_ui {

namespace {

const QString kVerbindungSteht =
    QStringLiteral("Verbindung steht — der Server hat die Anmeldung angenommen.");
const QString kUnvollstaendig = QStringLiteral("Adresse, Server und Passwort werden gebraucht.");

// The provider whose host the server field offers as its example.
const QString kBeispielServer = QStringLiteral("smtp.gmail.com");

QLabel* feldLabel(const QString& text, QWidget* feld, QWidget* eltern) {
    auto* label = new QLabel(text, eltern);
    label->setBuddy(feld);
    feld->setAccessibleName(text);
    return label;
}

QLabel* grauerText(const QString& text, QWidget* eltern) {
    auto* label = new QLabel(text, eltern);
    label->setProperty("nebentext", true);
    label->setWordWrap(true);
    return label;
}

QProgressBar* kleineAnzeige(QWidget* eltern) {
    auto* anzeige = new QProgressBar(eltern);
    anzeige->setRange(0, 0);
    anzeige->setTextVisible(false);
    anzeige->setFixedSize(48, 6);
    anzeige->setAccessibleName(QStringLiteral("Läuft"));
    anzeige->hide();
    return anzeige;
}

void setzeEmailTastatur(QLineEdit* feld) {
    feld->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase |
                              Qt::ImhNoPredictiveText);
}

versand::Versandergebnis echtSenden(const QByteArray& pdf, const QString& betreff,
                                    const QString& dateiname, const QString& empfaenger,
                                    const QString& passwort, const QString& text,
                                    const versand::Sendezugang& zugang) {
    return versand::sendeRechnung(pdf, betreff, dateiname, empfaenger, passwort, text, zugang);
}

versand::Versandergebnis echtPruefen(const QString& passwort, const versand::Sendezugang& z) {
    return versand::pruefeVerbindung(passwort, z);
}

QString zweistellig(int zahl) { return QStringLiteral("%1").arg(zahl, 2, 10, QLatin1Char('0')); }

}  // namespace

// ---- The sending dialog ------------------------------------------------------------------

RechnungSendenDialog::RechnungSendenDialog(const versand::Sendezugang& zugang,
                                           const QString& passwort, qint64 bruttoCent,
                                           const QDate& datum, const QString& empfaenger,
                                           const QDate& faelligAm, const QString& nummer,
                                           const QByteArray& pdf, const QString& waehrung,
                                           QWidget* eltern, Senden senden)
    : QDialog(eltern),
      zugang_(zugang),
      passwort_(passwort),
      nummer_(nummer),
      pdf_(pdf),
      senden_(senden ? std::move(senden) : Senden(echtSenden)) {
    setObjectName(QStringLiteral("rechnungSenden"));
    setWindowTitle(QStringLiteral("Rechnung %1 senden").arg(nummer));
    setModal(true);

    auto* von =
        grauerText(QStringLiteral("Von %1 über %2").arg(zugang.absender, zugang.server), this);
    von->setObjectName(QStringLiteral("von"));

    an_ = new QLineEdit(empfaenger, this);
    an_->setObjectName(QStringLiteral("an"));
    setzeEmailTastatur(an_);
    betreff_ = new QLineEdit(versand::rechnungsmailBetreff(zugang.absenderName, nummer), this);
    betreff_->setObjectName(QStringLiteral("betreff"));
    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("text"));
    text_->setPlainText(versand::rechnungsmailText(zugang.absenderName, bruttoCent, datum,
                                                   faelligAm, nummer, waehrung));
    text_->setTabChangesFocus(true);
    const int zeile = QFontMetrics(text_->font()).lineSpacing();
    const int rand = 2 * (text_->frameWidth() + int(text_->document()->documentMargin()));
    text_->setMinimumHeight(6 * zeile + rand);
    text_->setMaximumHeight(12 * zeile + rand);
    auto* anhang = grauerText(QStringLiteral("Anhang: %1.pdf (ZUGFeRD)").arg(nummer), this);
    anhang->setObjectName(QStringLiteral("anhang"));

    fehlerText_ = new QLabel(this);
    fehlerText_->setObjectName(QStringLiteral("fehler"));
    fehlerText_->setProperty("fehlertext", true);
    fehlerText_->setWordWrap(true);
    fehlerText_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    abbrechen_ = new QPushButton(QStringLiteral("Abbrechen"), this);
    connect(abbrechen_, &QPushButton::clicked, this, &RechnungSendenDialog::reject);
    laeuft_ = kleineAnzeige(this);
    sendenKnopf_ =
        new QPushButton(gemeinsam::liniensymbol(gemeinsam::Linie::senden, farben::dunkelgrau),
                        QStringLiteral("Senden"), this);
    sendenKnopf_->setObjectName(QStringLiteral("senden"));
    // A mail that has left cannot be called back: Return (also in a field) cancels,
    // sending takes Tab and Space from "Abbrechen" or the button's letter.
    gemeinsam::ordneAntworten(abbrechen_, {sendenKnopf_});
    sendenText_ = sendenKnopf_->text();
    connect(sendenKnopf_, &QPushButton::clicked, this, &RechnungSendenDialog::senden);

    auto* knoepfe = new QHBoxLayout;
    knoepfe->addStretch(1);
    knoepfe->addWidget(abbrechen_);
    knoepfe->addWidget(laeuft_);
    knoepfe->addWidget(sendenKnopf_);

    auto* spalte = new QVBoxLayout(this);
    spalte->setSpacing(4);
    spalte->addWidget(von);
    spalte->addSpacing(6);
    spalte->addWidget(feldLabel(QStringLiteral("An *"), an_, this));
    spalte->addWidget(an_);
    spalte->addSpacing(6);
    spalte->addWidget(feldLabel(QStringLiteral("Betreff"), betreff_, this));
    spalte->addWidget(betreff_);
    spalte->addSpacing(6);
    spalte->addWidget(feldLabel(QStringLiteral("Text"), text_, this));
    spalte->addWidget(text_);
    spalte->addWidget(anhang);
    spalte->addWidget(fehlerText_);
    spalte->addSpacing(8);
    spalte->addLayout(knoepfe);
    setMinimumWidth(480);
    aktualisieren();
}

void RechnungSendenDialog::aktualisieren() {
    fehlerText_->setVisible(fehler_.has_value());
    fehlerText_->setText(fehler_.value_or(QString()));
    abbrechen_->setEnabled(!sendet_);
    sendenKnopf_->setEnabled(!sendet_);
    sendenKnopf_->setText(sendet_ ? QStringLiteral("Sende …") : sendenText_);
    laeuft_->setVisible(sendet_);
}

void RechnungSendenDialog::senden() {
    if (sendet_) return;
    if (!an_->text().contains(QLatin1Char('@'))) {
        fehler_ = QStringLiteral("Die Empfängeradresse fehlt.");
        aktualisieren();
        return;
    }
    sendet_ = true;
    fehler_.reset();
    aktualisieren();
    // The worker gets copies; the account and password are the ones read when the
    // dialog opened, also for a second attempt.
    gemeinsam::imHintergrund(
        this,
        [senden = senden_, pdf = pdf_, betreff = betreff_->text(),
         datei = nummer_ + QStringLiteral(".pdf"), an = an_->text().trimmed(), pw = passwort_,
         text = text_->toPlainText(),
         zugang = zugang_] { return senden(pdf, betreff, datei, an, pw, text, zugang); },
        [this](const versand::Versandergebnis& e) {
            sendet_ = false;
            if (e.ok) {
                ergebnis_ = e;
                accept();
                return;
            }
            fehler_ = e.fehler.value_or(QStringLiteral("Der Versand hat nicht geklappt."));
            aktualisieren();
        });
}

void RechnungSendenDialog::reject() {
    // While a send runs the dialog stays, so one dialog never sends twice and the
    // result of the send always has a place to arrive.
    if (sendet_) return;
    QDialog::reject();
}

std::optional<versand::Versandergebnis> zeigeRechnungSenden(
    QWidget* kontext, qint64 bruttoCent, const QDate& datum, const QString& empfaenger,
    const QDate& faelligAm, const QString& nummer, const QByteArray& pdf, const QString& waehrung) {
    QPointer<QWidget> aufrufer(kontext);
    const std::optional<versand::Sendezugang> zugang = versand_speicher::gespeicherterSendezugang();
    const std::optional<QString> passwort = versand_speicher::gespeichertesSendepasswort();
    if (!zugang || !zugang->vollstaendig() || !passwort || passwort->isEmpty() || !aufrufer)
        return std::nullopt;
    auto dialog =
        std::make_unique<RechnungSendenDialog>(*zugang, *passwort, bruttoCent, datum, empfaenger,
                                               faelligAm, nummer, pdf, waehrung, kontext);
    QPointer<RechnungSendenDialog> waechter(dialog.get());
    const int antwort = dialog->exec();
    // The dialog is a child of the calling screen and goes with it.
    if (!waechter) {
        (void)dialog.release();
        return std::nullopt;
    }
    if (antwort != QDialog::Accepted) return std::nullopt;
    return dialog->ergebnis();
}

// ---- The sending setup -------------------------------------------------------------------

VersandEinrichtung::VersandEinrichtung(QWidget* eltern, Pruefen pruefen)
    : QDialog(eltern), pruefen_(pruefen ? std::move(pruefen) : Pruefen(echtPruefen)) {
    setObjectName(QStringLiteral("versandEinrichtung"));
    setWindowTitle(QStringLiteral("Rechnungen selbst versenden"));
    setModal(true);
    const std::optional<versand::Sendezugang> zugang = versand_speicher::gespeicherterSendezugang();
    gespeichertesPasswort_ = versand_speicher::gespeichertesSendepasswort();
    passwortDa_ = gespeichertesPasswort_ && !gespeichertesPasswort_->isEmpty();

    auto* einleitung = grauerText(
        QStringLiteral("Danach gehen Rechnungen direkt aus Kontivo an deinen Kunden — über dein "
                       "eigenes Postfach. Der Versand läuft auf diesem Gerät; dein Passwort liegt "
                       "im Schlüsselbund und wird nie an uns übertragen."),
        this);

    email_ = new QLineEdit(zugang ? zugang->absender : QString(), this);
    email_->setObjectName(QStringLiteral("email"));
    setzeEmailTastatur(email_);
    hinweis_ = new gemeinsam::Hinweiskasten(QString(), this);
    const std::optional<QString> hinweis =
        zugang ? versand::hinweisZumAnbieter(zugang->absender) : std::nullopt;
    hinweis_->setzeText(hinweis.value_or(QString()));
    hinweis_->setVisible(hinweis.has_value());

    name_ = new QLineEdit(zugang ? zugang->absenderName : QString(), this);
    name_->setObjectName(QStringLiteral("name"));
    name_->setPlaceholderText(QStringLiteral("z. B. Varneholt"));
    passwort_ = new QLineEdit(this);
    passwort_->setObjectName(QStringLiteral("passwort"));
    passwort_->setEchoMode(QLineEdit::Password);
    passwort_->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    auto* pwHinweis =
        grauerText(QStringLiteral("Bei Gmail: App-Passwort, nicht das normale"), this);
    server_ = new QLineEdit(zugang ? zugang->server : QString(), this);
    server_->setObjectName(QStringLiteral("server"));
    server_->setPlaceholderText(QStringLiteral("z. B. ") + kBeispielServer);
    port_ = new QLineEdit(zugang ? QString::number(zugang->port) : QStringLiteral("587"), this);
    port_->setObjectName(QStringLiteral("port"));
    port_->setInputMethodHints(Qt::ImhDigitsOnly);
    port_->setMaximumWidth(90);
    art_ = new QComboBox(this);
    art_->setObjectName(QStringLiteral("verschluesselung"));
    art_->addItem(QStringLiteral("STARTTLS (587)"), int(versand::Verbindungsart::starttls));
    art_->addItem(QStringLiteral("TLS (465)"), int(versand::Verbindungsart::tls));
    art_->setCurrentIndex(zugang && zugang->art == versand::Verbindungsart::tls ? 1 : 0);
    benutzer_ = new QLineEdit(zugang ? zugang->benutzer : QString(), this);
    benutzer_->setObjectName(QStringLiteral("benutzer"));

    pruefenKnopf_ = new QPushButton(QStringLiteral("Verbindung prüfen"), this);
    pruefenKnopf_->setObjectName(QStringLiteral("verbindungPruefen"));
    pruefenKnopf_->setAutoDefault(false);
    connect(pruefenKnopf_, &QPushButton::clicked, this, &VersandEinrichtung::verbindungPruefen);
    prueftAnzeige_ = kleineAnzeige(this);
    statusText_ = new QLabel(this);
    statusText_->setObjectName(QStringLiteral("status"));
    statusText_->setWordWrap(true);
    statusText_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    connect(email_, &QLineEdit::textChanged, this, &VersandEinrichtung::emailGeaendert);
    connect(art_, &QComboBox::currentIndexChanged, this, [this] { setzeStatus(QString()); });

    auto* formular = new QVBoxLayout;
    formular->setSpacing(4);
    formular->addWidget(feldLabel(QStringLiteral("Deine E-Mail-Adresse *"), email_, this));
    formular->addWidget(email_);
    formular->addWidget(hinweis_);
    formular->addSpacing(6);
    formular->addWidget(feldLabel(QStringLiteral("Angezeigter Name (optional)"), name_, this));
    formular->addWidget(name_);
    formular->addSpacing(6);
    formular->addWidget(feldLabel(passwortDa_ ? QStringLiteral("Passwort (leer = unverändert)")
                                              : QStringLiteral("Passwort *"),
                                  passwort_, this));
    formular->addWidget(passwort_);
    formular->addWidget(pwHinweis);
    formular->addSpacing(6);
    formular->addWidget(feldLabel(QStringLiteral("SMTP-Server *"), server_, this));
    formular->addWidget(server_);
    formular->addSpacing(6);
    auto* reihe = new QGridLayout;
    reihe->setHorizontalSpacing(12);
    reihe->setVerticalSpacing(4);
    reihe->addWidget(feldLabel(QStringLiteral("Port"), port_, this), 0, 0);
    reihe->addWidget(feldLabel(QStringLiteral("Verschlüsselung"), art_, this), 0, 1);
    reihe->addWidget(port_, 1, 0);
    reihe->addWidget(art_, 1, 1);
    reihe->setColumnStretch(1, 1);
    formular->addLayout(reihe);
    formular->addSpacing(6);
    formular->addWidget(
        feldLabel(QStringLiteral("Anmeldename (nur falls abweichend)"), benutzer_, this));
    formular->addWidget(benutzer_);
    formular->addSpacing(8);
    auto* pruefzeile = new QHBoxLayout;
    pruefzeile->addWidget(pruefenKnopf_);
    pruefzeile->addWidget(prueftAnzeige_);
    pruefzeile->addStretch(1);
    formular->addLayout(pruefzeile);
    formular->addWidget(statusText_);

    // The buttons in the order the user reads them: removing, cancelling, saving.
    auto* knoepfe = new QHBoxLayout;
    knoepfe->addStretch(1);
    if (zugang) {
        auto* abschalten = new QPushButton(QStringLiteral("Versand abschalten"), this);
        abschalten->setObjectName(QStringLiteral("abschalten"));
        abschalten->setAutoDefault(false);
        abschalten->setStyleSheet(QStringLiteral("color: %1;").arg(farben::css(farben::fehler)));
        connect(abschalten, &QPushButton::clicked, this, &VersandEinrichtung::abschalten);
        knoepfe->addWidget(abschalten);
    }
    auto* abbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    abbrechen->setAutoDefault(false);
    connect(abbrechen, &QPushButton::clicked, this, &QDialog::reject);
    knoepfe->addWidget(abbrechen);
    auto* speichernKnopf = new QPushButton(QStringLiteral("Speichern"), this);
    speichernKnopf->setObjectName(QStringLiteral("speichern"));
    speichernKnopf->setDefault(true);
    connect(speichernKnopf, &QPushButton::clicked, this, &VersandEinrichtung::speichern);
    knoepfe->addWidget(speichernKnopf);

    auto* spalte = new QVBoxLayout(this);
    spalte->setSpacing(10);
    spalte->addWidget(einleitung);
    spalte->addLayout(formular);
    spalte->addLayout(knoepfe);
    setMinimumWidth(460);
    aktualisieren();
}

versand::Sendezugang VersandEinrichtung::bauen() const {
    versand::Sendezugang z;
    z.server = server_->text().trimmed();
    bool zahl = false;
    const qint64 port = port_->text().trimmed().toLongLong(&zahl);
    z.port = zahl ? port : 587;
    const QString email = email_->text().trimmed();
    const QString benutzer = benutzer_->text().trimmed();
    z.benutzer = benutzer.isEmpty() ? email : benutzer;
    z.absender = email;
    z.absenderName = name_->text().trimmed();
    z.art = art_->currentData().isValid() ? versand::Verbindungsart(art_->currentData().toInt())
                                          : versand::Verbindungsart::starttls;
    return z;
}

void VersandEinrichtung::emailGeaendert(const QString& text) {
    const std::optional<QString> hinweis = versand::hinweisZumAnbieter(text);
    hinweis_->setzeText(hinweis.value_or(QString()));
    hinweis_->setVisible(hinweis.has_value());
    status_.clear();
    // A provider's preset fills an empty server field only; a server the user
    // typed is never overwritten.
    if (const std::optional<versand::Sendevorlage> vorlage = versand::sendevorlageFuer(text);
        vorlage && server_->text().trimmed().isEmpty()) {
        server_->setText(vorlage->server);
        port_->setText(QString::number(vorlage->port));
        const QSignalBlocker ruhe(art_);
        art_->setCurrentIndex(art_->findData(int(vorlage->art)));
    }
    aktualisieren();
}

void VersandEinrichtung::setzeStatus(const QString& text) {
    status_ = text;
    aktualisieren();
}

void VersandEinrichtung::aktualisieren() {
    statusText_->setVisible(!status_.isEmpty());
    statusText_->setText(status_);
    const bool gut = status_.startsWith(QStringLiteral("Verbindung steht"));
    statusText_->setStyleSheet(
        QStringLiteral("color: %1;").arg(farben::css(gut ? farben::akzent : farben::fehler)));
    pruefenKnopf_->setEnabled(!prueft_);
    prueftAnzeige_->setVisible(prueft_);
}

void VersandEinrichtung::verbindungPruefen() {
    if (prueft_) return;
    prueft_ = true;
    status_.clear();
    aktualisieren();
    const QString passwort = !passwort_->text().isEmpty()
                                 ? passwort_->text()
                                 : gespeichertesPasswort_.value_or(QString());
    // The test stores nothing; its result is dropped when the dialog has closed.
    gemeinsam::imHintergrund(
        this,
        [pruefen = pruefen_, passwort, zugang = bauen()] { return pruefen(passwort, zugang); },
        [this](const versand::Versandergebnis& e) {
            prueft_ = false;
            setzeStatus(e.ok ? kVerbindungSteht
                             : e.fehler.value_or(QStringLiteral("Die Verbindung klappt nicht.")));
        });
}

void VersandEinrichtung::speichern() {
    const versand::Sendezugang zugang = bauen();
    if (!zugang.vollstaendig() || (!passwortDa_ && passwort_->text().isEmpty())) {
        setzeStatus(kUnvollstaendig);
        return;
    }
    const std::optional<QString> passwort =
        passwort_->text().isEmpty() ? std::nullopt : std::optional<QString>(passwort_->text());
    // A store that refuses the account or the password keeps the dialog open with
    // its reason; nothing is reported as saved.
    if (const std::optional<QString> fehler =
            versand_speicher::speichereSendezugang(zugang, passwort)) {
        setzeStatus(QStringLiteral("Nicht gespeichert: %1").arg(*fehler));
        return;
    }
    accept();
}

void VersandEinrichtung::abschalten() {
    if (const std::optional<QString> fehler = versand_speicher::loescheSendezugang()) {
        setzeStatus(QStringLiteral("Nicht abgeschaltet: %1").arg(*fehler));
        return;
    }
    accept();
}

bool zeigeVersandEinrichtung(QWidget* kontext) {
    QPointer<QWidget> aufrufer(kontext);
    if (!aufrufer) return false;
    auto dialog = std::make_unique<VersandEinrichtung>(kontext);
    QPointer<VersandEinrichtung> waechter(dialog.get());
    const int antwort = dialog->exec();
    if (!waechter) {
        (void)dialog.release();
        return false;
    }
    return antwort == QDialog::Accepted;
}

// ---- The mail action -------------------------------------------------------------------

Rechnungsmail Rechnungsmail::aus(const modell::Rechnung& r) {
    Rechnungsmail m;
    m.nummer = r.nummer.value_or(QStringLiteral("ENTWURF"));
    m.empfaenger = r.kaeufer.email.value_or(QString());
    m.bruttoCent = r.bruttoCent();
    m.datum = r.datum;
    m.faelligAm = r.faelligAm();
    m.waehrung = r.waehrung;
    return m;
}

QString uebergabeMeldung(const QString& nummer, const QDateTime& gesendetAm) {
    return QStringLiteral("%1 um %2:%3 an den Server übergeben.")
        .arg(nummer, zweistellig(gesendetAm.time().hour()),
             zweistellig(gesendetAm.time().minute()));
}

void versendeRechnung(QWidget* seite, const Rechnungsmail& mail, PdfBau bau) {
    QPointer<QWidget> page(seite);
    if (!versand_speicher::versandBereit()) {
        if (!zeigeVersandEinrichtung(seite) || !page || !versand_speicher::versandBereit()) return;
    }
    gemeinsam::imHintergrund(seite, std::move(bau), [page, mail](const zugferd::PdfErgebnis& e) {
        if (!page) return;
        if (!e.ok()) {
            gemeinsam::Kurzmeldung::zeige(
                page, QStringLiteral("Das PDF konnte nicht erstellt werden: %1").arg(e.fehler));
            return;
        }
        const std::optional<versand::Versandergebnis> ergebnis =
            zeigeRechnungSenden(page, mail.bruttoCent, mail.datum, mail.empfaenger, mail.faelligAm,
                                mail.nummer, e.pdf, mail.waehrung);
        if (!ergebnis || !page) return;
        const QDateTime zeit = ergebnis->gesendetAm.value_or(QDateTime::currentDateTime());
        QString meldung = uebergabeMeldung(mail.nummer, zeit);
        // The archive is fetched only now: a restore during the send replaced it.
        const ablage::Ablage::Oeffnung o = erstellen_ui::appAblage();
        const std::optional<QString> fehler =
            o.ok() ? o.geoeffnet->markiereGesendet(mail.nummer, zeit) : std::optional(o.fehler);
        if (fehler)
            meldung += QStringLiteral(" Die Versandzeit wurde nicht vermerkt: %1").arg(*fehler);
        gemeinsam::Kurzmeldung::zeige(page, meldung);
    });
}

}  // namespace versand_ui
