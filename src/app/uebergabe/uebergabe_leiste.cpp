#include "app/uebergabe/uebergabe_leiste.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <memory>
#include <mutex>

#include "app/gemeinsam/arbeiter.h"
#include "app/gemeinsam/farben.h"
#include "app/gemeinsam/kurzmeldung.h"
#include "app/gemeinsam/liniensymbole.h"
#include "app/gemeinsam/rueckfrage.h"
#include "app/uebergabe/uebergabe_zustand.h"
#include "domain/export/buchhaltung_api.h"
#include "domain/export/uebergabe.h"
#include "plattform/dienste.h"

namespace uebergabe_ui {

namespace {

std::mutex endpunktSperre;
QUrl eigenerEndpunkt;

QUrl endpunkt() {
    std::lock_guard<std::mutex> l(endpunktSperre);
    return eigenerEndpunkt.isEmpty() ? buchhaltung_api::LexofficeAnbindung::standardEndpunkt()
                                     : eigenerEndpunkt;
}

QPushButton* aktionsknopf(const QString& text, gemeinsam::Linie symbol, QWidget* eltern) {
    auto* k = new QPushButton(gemeinsam::liniensymbol(symbol, farben::dunkelgrau), text, eltern);
    k->setAccessibleName(text);
    // Three equal columns whatever the texts need; on a narrow screen the icons
    // make room first (see resizeEvent).
    k->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    k->setProperty("symbol", QVariant::fromValue(k->icon()));
    return k;
}

// The question before handing over a red result; true to go on.
bool trotzdemUebergeben(QWidget* eltern) {
    return gemeinsam::bestaetigt(
        eltern, {.titel = QStringLiteral("Prüfung ist ROT"),
                 .text = QStringLiteral("Diese Rechnung hat Fehler. Du kannst sie trotzdem "
                                        "übergeben – zum Beispiel, damit deine Buchhaltung sie "
                                        "sieht und klärt."),
                 .antworten = {QStringLiteral("Abbrechen"), QStringLiteral("Trotzdem übergeben")}});
}

}  // namespace

void setzeLexofficeEndpunkt(const QUrl& neu) {
    std::lock_guard<std::mutex> l(endpunktSperre);
    eigenerEndpunkt = neu;
}

UebergabeLeiste::UebergabeLeiste(eingang::Eingangsergebnis ergebnis, QWidget* eltern)
    : QWidget(eltern), ergebnis_(std::move(ergebnis)) {
    setAccessibleName(QStringLiteral("Beleg übergeben"));
    auto* titel = new QLabel(QStringLiteral("BELEG ÜBERGEBEN"), this);
    titel->setProperty("kartentitel", true);
    teilen_ = aktionsknopf(QStringLiteral("Weitergeben"), gemeinsam::Linie::teilen, this);
    mail_ = aktionsknopf(QStringLiteral("Per E-Mail"), gemeinsam::Linie::mail, this);
    lexware_ = aktionsknopf(QStringLiteral("Lexware"), gemeinsam::Linie::hochladen, this);
    connect(teilen_, &QPushButton::clicked, this, [this] { ausfuehren(Aktion::teilen); });
    connect(mail_, &QPushButton::clicked, this, [this] { ausfuehren(Aktion::mail); });
    connect(lexware_, &QPushButton::clicked, this, [this] { ausfuehren(Aktion::api); });

    auto* reihe = new QHBoxLayout;
    reihe->setSpacing(8);
    for (QPushButton* k : {teilen_, mail_, lexware_}) reihe->addWidget(k, 1);
    auto* spalte = new QVBoxLayout(this);
    spalte->setContentsMargins(0, 0, 0, 0);
    spalte->setSpacing(6);
    spalte->addWidget(titel);
    spalte->addLayout(reihe);
}

void UebergabeLeiste::resizeEvent(QResizeEvent* ereignis) {
    QWidget::resizeEvent(ereignis);
    bool platz = true;
    for (QPushButton* k : {teilen_, mail_, lexware_}) {
        const int noetig = k->fontMetrics().horizontalAdvance(k->text()) + 48;
        if (k->width() < noetig) platz = false;
    }
    for (QPushButton* k : {teilen_, mail_, lexware_}) {
        k->setIcon(platz ? k->property("symbol").value<QIcon>() : QIcon());
    }
}

void UebergabeLeiste::ausfuehren(Aktion aktion) {
    // One upload at a time: a second press while it runs does nothing.
    if (aktion == Aktion::api && laedtHoch_) return;
    QPointer<UebergabeLeiste> selbst(this);
    if (ergebnis_.ampel == pruefkern::Ampel::rot) {
        if (!trotzdemUebergeben(this) || !selbst) return;
    }
    std::optional<QString> text;
    switch (aktion) {
        case Aktion::teilen:
            text = teilen();
            break;
        case Aktion::mail:
            text = mail();
            break;
        case Aktion::api:
            text = api();
            break;
    }
    if (text && selbst) gemeinsam::Kurzmeldung::zeige(this, *text);
}

std::optional<QString> UebergabeLeiste::teilen() {
    const Tempdatei kopie = alsTempDatei(ergebnis_);
    if (!kopie.ok()) return kopie.fehler;
    const auto& dienst = plattform::dienste().teilen;
    if (!dienst || !dienst->teileDatei(kopie.pfad, mimeTyp(ergebnis_),
                                       uebergabe::uebergabeBetreff(ergebnis_))) {
        return QStringLiteral("Die Datei konnte nicht zum Weitergeben angeboten werden.");
    }
    return std::nullopt;
}

std::optional<QString> UebergabeLeiste::mail() {
    const std::optional<QString> adresse = gespeicherteBuchhaltungsMail();
    if (!adresse) return ohneMailHinweis();
    const Tempdatei kopie = alsTempDatei(ergebnis_);
    if (!kopie.ok()) return kopie.fehler;
    plattform::Mail m;
    m.betreff = uebergabe::uebergabeBetreff(ergebnis_);
    m.empfaenger = {*adresse};
    m.text = uebergabe::uebergabeBericht(ergebnis_);
    m.anhaenge = {kopie.pfad};
    const auto& dienst = plattform::dienste().mailprogramm;
    if (!dienst || !dienst->verfasse(m)) return ohneMailprogrammHinweis();
    return std::nullopt;
}

std::optional<QString> UebergabeLeiste::api() {
    const Schluesselantwort key = gespeicherterLexofficeKey();
    if (key.fehler) {
        return QStringLiteral(
                   "Der API-Schlüssel konnte nicht aus dem Schlüsselbund gelesen "
                   "werden: ") +
               *key.fehler;
    }
    if (!key.key || key.key->isEmpty()) return ohneKeyHinweis();
    laedtHoch_ = true;
    lexware_->setEnabled(false);
    const QString name = uebergabe::uebergabeDateiname(ergebnis_);
    gemeinsam::imHintergrund(
        this,
        [k = *key.key, name, bytes = ergebnis_.bytes, ziel = endpunkt()] {
            return buchhaltung_api::LexofficeAnbindung(k, ziel).sendeBeleg(name, bytes);
        },
        [this](const buchhaltung_api::UebertragungsErgebnis& e) {
            laedtHoch_ = false;
            lexware_->setEnabled(true);
            gemeinsam::Kurzmeldung::zeige(this, e.text);
        });
    return std::nullopt;
}

// ---- The settings sheet --------------------------------------------------------------

void zeigeUebergabeEinstellungen(QWidget* kontext) {
    QPointer<QWidget> aufrufer(kontext);
    std::unique_ptr<QDialog> blatt(baueUebergabeEinstellungen(kontext));
    if (!aufrufer) return;
    blatt->exec();
}

QDialog* baueUebergabeEinstellungen(QWidget* kontext) {
    const QString adresse = gespeicherteBuchhaltungsMail().value_or(QString());
    const Schluesselantwort key = gespeicherterLexofficeKey();

    auto* blatt = new QDialog(kontext);
    blatt->setObjectName(QStringLiteral("uebergabeEinstellungen"));
    blatt->setWindowTitle(QStringLiteral("Übergabe an deine Buchhaltung"));
    auto* titel = new QLabel(QStringLiteral("Übergabe an deine Buchhaltung"), blatt);
    titel->setProperty("seitentitel", true);
    auto* text = new QLabel(
        QStringLiteral("Beides optional. Die Mail-Adresse ist dein Import-Postfach (z. B. DATEV "
                       "Unternehmen Online, Lexware Office, sevdesk). Der API-Schlüssel kommt aus "
                       "deinem Lexware-Konto und wird sicher im Schlüsselbund gespeichert."),
        blatt);
    text->setWordWrap(true);
    text->setProperty("nebentext", true);

    auto* mailLabel = new QLabel(QStringLiteral("E-Mail-Adresse der Buchhaltung"), blatt);
    auto* mailFeld = new QLineEdit(adresse, blatt);
    mailFeld->setObjectName(QStringLiteral("buchhaltungEmail"));
    mailFeld->setPlaceholderText(QStringLiteral("belege@…"));
    mailFeld->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    mailLabel->setBuddy(mailFeld);
    mailFeld->setAccessibleName(mailLabel->text());

    auto* keyLabel = new QLabel(QStringLiteral("Lexware Office API-Schlüssel"), blatt);
    auto* keyFeld = new QLineEdit(key.key.value_or(QString()), blatt);
    keyFeld->setObjectName(QStringLiteral("lexofficeKey"));
    keyFeld->setEchoMode(QLineEdit::Password);
    keyFeld->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    keyLabel->setBuddy(keyFeld);
    keyFeld->setAccessibleName(keyLabel->text());

    auto* fehler = new QLabel(blatt);
    fehler->setObjectName(QStringLiteral("fehler"));
    fehler->setProperty("fehlertext", true);
    fehler->setWordWrap(true);
    fehler->setVisible(key.fehler.has_value());
    if (key.fehler) {
        fehler->setText(
            QStringLiteral("Der gespeicherte API-Schlüssel konnte nicht gelesen werden: ") +
            *key.fehler);
    }

    // Closing the sheet stores nothing; its own button says so.
    auto* abbrechen = new QPushButton(QStringLiteral("Abbrechen"), blatt);
    abbrechen->setObjectName(QStringLiteral("abbrechen"));
    abbrechen->setAutoDefault(false);
    QObject::connect(abbrechen, &QPushButton::clicked, blatt, &QDialog::reject);
    auto* speichern = new QPushButton(QStringLiteral("Speichern"), blatt);
    speichern->setDefault(true);
    speichern->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QObject::connect(speichern, &QPushButton::clicked, blatt, [blatt, mailFeld, keyFeld, fehler] {
        const std::optional<QString> f = speichereEinstellungen(mailFeld->text(), keyFeld->text());
        if (!f) {
            blatt->accept();
            return;
        }
        // The address is stored; the key is not, and the sheet says so.
        fehler->setText(*f);
        fehler->setVisible(true);
    });

    auto* spalte = new QVBoxLayout(blatt);
    spalte->setSpacing(8);
    spalte->addWidget(titel);
    spalte->addWidget(text);
    spalte->addSpacing(4);
    spalte->addWidget(mailLabel);
    spalte->addWidget(mailFeld);
    spalte->addWidget(keyLabel);
    spalte->addWidget(keyFeld);
    spalte->addWidget(fehler);
    spalte->addSpacing(4);
    auto* knoepfe = new QHBoxLayout;
    knoepfe->addWidget(abbrechen);
    knoepfe->addWidget(speichern, 1);
    spalte->addLayout(knoepfe);
    spalte->setSizeConstraint(QLayout::SetMinimumSize);
    blatt->setMinimumWidth(420);
    return blatt;
}

}  // namespace uebergabe_ui
