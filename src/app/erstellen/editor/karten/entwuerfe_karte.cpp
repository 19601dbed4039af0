#include "app/erstellen/editor/karten/entwuerfe_karte.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/erstellen/daten/speicherregister.h"
#include "app/gemeinsam/farben.h"
#include "app/gemeinsam/gekuerzter_text.h"
#include "app/gemeinsam/liniensymbole.h"

namespace erstellen_ui {

QPushButton* tonalerKnopf(const QString& text, QWidget* eltern) {
    auto* k = new QPushButton(text, eltern);
    k->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid "
                                    "%1; border-radius: 14px; padding: 4px 14px; font-weight: "
                                    "600; }"
                                    "QPushButton:focus { border-color: %2; }"
                                    "QPushButton:disabled { color: %3; }")
                         .arg(farben::css(farben::akzentHell), farben::css(farben::akzentDunkel),
                              farben::css(farben::nebentext)));
    return k;
}

Listenzeile baueListenzeile(const QString& name, const QString& titel, const QString& unter,
                            QWidget* eltern) {
    auto* zeile = new QWidget(eltern);
    zeile->setObjectName(name);
    auto* reihe = new QHBoxLayout(zeile);
    reihe->setContentsMargins(0, 0, 0, 0);
    reihe->setSpacing(8);
    auto* texte = new QVBoxLayout;
    texte->setSpacing(0);
    // One line, shortened: a long customer name must not widen the narrow page;
    // the whole title is the tooltip and the accessible name.
    auto* oben = new gemeinsam::GekuerzterText(titel, zeile);
    oben->setStyleSheet(QStringLiteral("font-weight: 600;"));
    auto* darunter = new QLabel(unter, zeile);
    darunter->setTextFormat(Qt::PlainText);
    darunter->setWordWrap(true);
    darunter->setProperty("nebentext", true);
    darunter->setStyleSheet(QStringLiteral("font-size: 11px;"));
    texte->addWidget(oben);
    texte->addWidget(darunter);
    reihe->addLayout(texte, 1);
    return {zeile, reihe, darunter};
}

void entferneZeilen(QVBoxLayout* liste, const QList<QWidget*>& zeilen) {
    for (QWidget* zeile : zeilen) {
        liste->removeWidget(zeile);
        zeile->hide();
        zeile->deleteLater();
    }
}

EntwuerfeKarte::EntwuerfeKarte(EditorZustand& zustand, QWidget* eltern)
    : EditorKarte(QStringLiteral("Gespeicherte Entwürfe"), zustand, eltern) {
    setObjectName(QStringLiteral("entwuerfeKarte"));
    auto* liste = new QWidget(this);
    liste_ = new QVBoxLayout(liste);
    liste_->setContentsMargins(0, 0, 0, 0);
    liste_->setSpacing(8);
    inhalt()->addWidget(liste);
    aktualisieren();
}

void EntwuerfeKarte::baueListe(const QList<entwuerfe::Entwurf>& liste) {
    QList<QWidget*> alte;
    for (const Reihe& r : reihen_) alte << r.zeile;
    entferneZeilen(liste_, alte);
    reihen_.clear();
    gezeigt_ = liste;
    for (const entwuerfe::Entwurf& e : liste) {
        const auto [zeile, reihe, unter] =
            baueListenzeile(QStringLiteral("entwurf_") + e.id, e.titel,
                            e.id + QStringLiteral(" · gespeichert ") + e.gespeichert, this);
        QPushButton* laden = tonalerKnopf(QStringLiteral("Laden"), zeile);
        laden->setObjectName(QStringLiteral("entwurfLaden"));
        laden->setAccessibleName(QStringLiteral("Entwurf laden (%1)").arg(e.id));
        auto* loeschen = new QToolButton(zeile);
        loeschen->setObjectName(QStringLiteral("entwurfLoeschen"));
        loeschen->setIcon(gemeinsam::liniensymbol(gemeinsam::Linie::loeschen, farben::dunkelgrau));
        loeschen->setAutoRaise(true);
        loeschen->setToolTip(QStringLiteral("Entwurf löschen"));
        loeschen->setAccessibleName(QStringLiteral("Entwurf löschen (%1)").arg(e.id));
        reihe->addWidget(laden, 0, Qt::AlignVCenter);
        reihe->addWidget(loeschen, 0, Qt::AlignVCenter);
        liste_->addWidget(zeile);

        const entwuerfe::Entwurf entwurf = e;
        connect(laden, &QPushButton::clicked, this,
                [this, entwurf] { Q_EMIT ladenGewuenscht(entwurf); });
        connect(loeschen, &QToolButton::clicked, this,
                [this, id = e.id] { Q_EMIT loeschenGewuenscht(id); });
        reihen_.append({e.id, zeile, laden, loeschen});
    }
}

void EntwuerfeKarte::aktualisieren() {
    EditorKarte::aktualisieren();
    const entwuerfe::Entwurfsspeicher::Oeffnung o = appEntwuerfe();
    // A store that cannot be opened shows as one without drafts.
    const QList<entwuerfe::Entwurf> liste =
        o.ok() ? o.geoeffnet->entwuerfe() : QList<entwuerfe::Entwurf>{};
    if (liste != gezeigt_) baueListe(liste);
    for (const Reihe& r : reihen_) {
        r.laden->setEnabled(!z_.beschaeftigt);
        r.loeschen->setEnabled(!z_.beschaeftigt);
    }
    zeige(this, !reihen_.isEmpty());
}

}  // namespace erstellen_ui
