#include "app/erstellen/editor/karten/firma_karte.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>

namespace erstellen_ui {

using pflichtangaben::Feld;
using pflichtangaben::Wer;

FirmaKarte::FirmaKarte(EditorZustand& zustand, QWidget* eltern)
    : EditorKarte(QStringLiteral("Meine Firmendaten"), zustand, eltern),
      ustIdBefund_(new Befundzeile(this)),
      steuernummerBefund_(new Befundzeile(this)),
      logoText_(new QLabel(this)),
      logoKnopf_(new QPushButton(this)),
      logoWeg_(new QPushButton(QStringLiteral("Entfernen"), this)),
      designText_(new QLabel(this)),
      designKnopf_(new QPushButton(QStringLiteral("Ändern"), this)),
      klein_(new QCheckBox(QStringLiteral("Kleinunternehmer (§ 19 UStG, ohne USt)"), this)) {
    connect(this, &gemeinsam::Karte::aufklappenGewuenscht, this, [this] {
        z_.firmaAufgeklappt = true;
        Q_EMIT geaendert();
    });
    zeile()->setObjectName(QStringLiteral("firmaAufklappen"));

    inhalt()->addWidget(
        feld(&EditorZustand::vName, QStringLiteral("vName"),
             pflichtBeschriftung(QStringLiteral("Firma / Name"), Wer::verkaeufer, Feld::name)));
    inhalt()->addWidget(feld(&EditorZustand::vStrasse, QStringLiteral("vStrasse"),
                             QStringLiteral("Straße und Hausnummer *")));
    auto* ort = new QHBoxLayout;
    ort->setSpacing(8);
    Textfeld* plz = feld(&EditorZustand::vPlz, QStringLiteral("vPlz"),
                         pflichtBeschriftung(QStringLiteral("PLZ"), Wer::verkaeufer, Feld::plz));
    plz->setFixedWidth(90);
    ort->addWidget(plz);
    ort->addWidget(feld(&EditorZustand::vOrt, QStringLiteral("vOrt"),
                        pflichtBeschriftung(QStringLiteral("Ort"), Wer::verkaeufer, Feld::ort)),
                   1);
    inhalt()->addLayout(ort);
    inhalt()->addWidget(
        feld(&EditorZustand::vUstId, QStringLiteral("vUstId"),
             pflichtBeschriftung(QStringLiteral("USt-IdNr. (oder unten Steuernummer)"),
                                 Wer::verkaeufer, Feld::steuerkennung)));
    inhalt()->addWidget(ustIdBefund_);
    inhalt()->addWidget(feld(&EditorZustand::vSteuernummer, QStringLiteral("vSteuernummer"),
                             QStringLiteral("Steuernummer")));
    inhalt()->addWidget(steuernummerBefund_);
    inhalt()->addWidget(feld(&EditorZustand::vIban, QStringLiteral("vIban"),
                             QStringLiteral("IBAN (für den Zahlhinweis)")));
    inhalt()->addWidget(
        feld(&EditorZustand::vEmail, QStringLiteral("vEmail"),
             pflichtBeschriftung(QStringLiteral("E-Mail"), Wer::verkaeufer, Feld::email)));
    inhalt()->addWidget(
        feld(&EditorZustand::vTelefon, QStringLiteral("vTelefon"),
             pflichtBeschriftung(QStringLiteral("Telefon"), Wer::verkaeufer, Feld::telefon)));

    auto* logo = new QHBoxLayout;
    logoText_->setWordWrap(true);
    logoKnopf_->setObjectName(QStringLiteral("logoWaehlen"));
    logoWeg_->setObjectName(QStringLiteral("logoEntfernen"));
    logoWeg_->setAccessibleName(QStringLiteral("Logo entfernen"));
    logo->addWidget(logoText_, 1);
    logo->addWidget(logoKnopf_);
    logo->addWidget(logoWeg_);
    inhalt()->addLayout(logo);
    connect(logoKnopf_, &QPushButton::clicked, this, &FirmaKarte::logoWaehlenGewuenscht);
    connect(logoWeg_, &QPushButton::clicked, this, &FirmaKarte::logoEntfernenGewuenscht);

    auto* design = new QHBoxLayout;
    designText_->setWordWrap(true);
    designKnopf_->setObjectName(QStringLiteral("designAendern"));
    designKnopf_->setAccessibleName(QStringLiteral("Aussehen ändern"));
    design->addWidget(designText_, 1);
    design->addWidget(designKnopf_);
    inhalt()->addLayout(design);
    connect(designKnopf_, &QPushButton::clicked, this, &FirmaKarte::designGewuenscht);

    klein_->setObjectName(QStringLiteral("kleinunternehmer"));
    inhalt()->addWidget(klein_);
    connect(klein_, &QCheckBox::toggled, this, [this](bool an) {
        if (z_.kleinunternehmer == an) return;
        z_.kleinunternehmer = an;
        Q_EMIT geaendert();
    });
    aktualisieren();
}

void FirmaKarte::aktualisieren() {
    EditorKarte::aktualisieren();
    if (eingeklappt() == z_.firmaAufgeklappt ||
        (!z_.firmaAufgeklappt && zusammenfassung() != z_.firmaZusammenfassung()))
        setzeEingeklappt(!z_.firmaAufgeklappt, z_.firmaZusammenfassung());
    ustIdBefund_->setze(steuernummern::pruefeEigeneUstId(z_.vUstId));
    steuernummerBefund_->setze(steuernummern::pruefeSteuernummer(z_.vSteuernummer));

    logoText_->setText(z_.logoDa ? QStringLiteral("Logo hinterlegt (erscheint auf dem ZUGFeRD-PDF)")
                                 : QStringLiteral("Logo für das Rechnungs-PDF (optional)"));
    logoKnopf_->setText(z_.logoDa ? QStringLiteral("Ändern") : QStringLiteral("Wählen"));
    logoKnopf_->setAccessibleName(z_.logoDa ? QStringLiteral("Logo ändern")
                                            : QStringLiteral("Logo wählen"));
    zeige(logoWeg_, z_.logoDa);
    designText_->setText(z_.designZeile());
    designKnopf_->setEnabled(!z_.beschaeftigt);

    zeige(klein_, z_.zeigtKleinunternehmer());
    if (klein_->isChecked() != z_.kleinunternehmer) {
        const QSignalBlocker sperre(klein_);
        klein_->setChecked(z_.kleinunternehmer);
    }
}

}  // namespace erstellen_ui
