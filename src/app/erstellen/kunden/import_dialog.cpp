#include "app/erstellen/kunden/import_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/gemeinsam/hinweiskasten.h"
#include "app/gemeinsam/rueckfrage.h"

namespace erstellen_ui {

namespace {

constexpr int breite = 420;

QLabel* text(const QString& inhalt, QWidget* eltern, const QString& name = {}) {
    auto* l = new QLabel(inhalt, eltern);
    l->setWordWrap(true);
    l->setTextFormat(Qt::PlainText);
    if (!name.isEmpty()) l->setObjectName(name);
    return l;
}

QLabel* fett(const QString& inhalt, QWidget* eltern) {
    QLabel* l = text(inhalt, eltern);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

}  // namespace

ImportDialog::ImportDialog(const ImportVorschau& vorschau, QWidget* eltern) : QDialog(eltern) {
    setObjectName(QStringLiteral("importDialog"));
    setWindowTitle(vorschau.titel);
    setFixedWidth(breite);

    auto* rollen = new QScrollArea(this);
    rollen->setWidgetResizable(true);
    rollen->setFrameShape(QFrame::NoFrame);
    rollen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inhalt = new QWidget(rollen);
    inhalt->setObjectName(QStringLiteral("importInhalt"));
    auto* spalte = new QVBoxLayout(inhalt);
    spalte->setContentsMargins(0, 0, 8, 0);
    spalte->setSpacing(6);

    auto* titel = text(vorschau.titel, inhalt, QStringLiteral("importTitel"));
    titel->setProperty("dialogtitel", true);
    spalte->addWidget(titel);
    spalte->addWidget(fett(QStringLiteral("Erkannte Felder:"), inhalt));
    spalte->addWidget(text(vorschau.felder, inhalt, QStringLiteral("importFelder")));
    spalte->addSpacing(4);
    spalte->addWidget(fett(QStringLiteral("Die ersten Zeilen:"), inhalt));
    spalte->addWidget(text(vorschau.ersteZeilen, inhalt, QStringLiteral("importZeilen")));
    if (!vorschau.weitere.isEmpty()) {
        spalte->addWidget(text(vorschau.weitere, inhalt, QStringLiteral("importWeitere")));
    }
    if (!vorschau.unbekannt.isEmpty()) {
        spalte->addWidget(new gemeinsam::Hinweiskasten(vorschau.unbekannt, inhalt));
    }
    if (!vorschau.hinweise.isEmpty()) {
        spalte->addWidget(new gemeinsam::Hinweiskasten(vorschau.hinweise, inhalt));
    }
    auto* schluss = text(
        QStringLiteral("Jeder Kunde bekommt eine eigene fortlaufende Nummer. Namen, die schon im "
                       "Stamm stehen, werden übersprungen — ihre Nummer steht ja bereits auf "
                       "ausgestellten Rechnungen."),
        inhalt);
    schluss->setProperty("nebentext", true);
    spalte->addSpacing(4);
    spalte->addWidget(schluss);
    spalte->addStretch(1);
    rollen->setWidget(inhalt);

    // Taking the customers over gives each a number for good: the answers stand
    // as in every such question, and Return keeps the stock as it is.
    auto* knoepfe = new QHBoxLayout;
    knoepfe->addStretch(1);
    auto* abbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    abbrechen->setObjectName(QStringLiteral("abbrechen"));
    auto* uebernehmen = new QPushButton(QStringLiteral("Übernehmen"), this);
    uebernehmen->setObjectName(QStringLiteral("uebernehmen"));
    knoepfe->addWidget(abbrechen);
    knoepfe->addWidget(uebernehmen);
    gemeinsam::ordneAntworten(abbrechen, {uebernehmen});
    connect(abbrechen, &QPushButton::clicked, this, &QDialog::reject);
    connect(uebernehmen, &QPushButton::clicked, this, &QDialog::accept);

    auto* aussen = new QVBoxLayout(this);
    aussen->addWidget(rollen, 1);
    aussen->addLayout(knoepfe);
    // Tall enough for a short preview without scrolling, never taller than a
    // small screen.
    resize(breite, std::min(560, inhalt->sizeHint().height() + 80));
}

}  // namespace erstellen_ui
