#include "app/erstellen/editor/karten/sicherung_karte.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QTextLayout>
#include <QVBoxLayout>

#include "app/erstellen/daten/ruecksicherung_ablauf.h"
#include "app/erstellen/daten/sicherungsstand.h"
#include "app/erstellen/editor/editor_seite.h"
#include "app/gemeinsam/arbeiter.h"
#include "app/gemeinsam/farben.h"
#include "app/gemeinsam/kurzmeldung.h"
#include "app/profil.h"
#include "domain/sicherung/sicherung.h"
#include "plattform/dienste.h"
#include "plattform/uhr.h"

namespace erstellen_ui {

namespace {

constexpr qreal schaerfe = 3.0;  // drawn at three times the size for high-density screens

const QString ordnerHinweis =
    QStringLiteral("Wähle einen Ordner — iCloud, Dropbox, Google Drive oder eine Festplatte.");

QPainterPath wolkenform() {
    QPainterPath p;
    p.moveTo(7, 19);
    p.cubicTo(3.5, 19, 2, 16.5, 2, 14.5);
    p.cubicTo(2, 12, 4, 10, 6.5, 10);
    p.cubicTo(7, 6.5, 9.5, 4.5, 12.5, 4.5);
    p.cubicTo(16, 4.5, 18.5, 7, 18.8, 10.2);
    p.cubicTo(21, 10.5, 22.5, 12.5, 22.5, 14.7);
    p.cubicTo(22.5, 17, 20.5, 19, 18, 19);
    p.closeSubpath();
    return p;
}

// A cloud with a tick, or crossed out in the warning state.
QPixmap wolke(bool warnt, int groesse) {
    QPixmap bild(int(groesse * schaerfe), int(groesse * schaerfe));
    bild.setDevicePixelRatio(schaerfe);
    bild.fill(Qt::transparent);
    QPainter maler(&bild);
    maler.setRenderHint(QPainter::Antialiasing);
    maler.scale(groesse / 24.0, groesse / 24.0);
    const QColor farbe = farben::farbe(warnt ? farben::warnung : farben::akzent);
    maler.setPen(QPen(farbe, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    maler.drawPath(wolkenform());
    if (warnt) {
        maler.drawLine(QPointF(3, 3), QPointF(21, 21));
    } else {
        QPainterPath haken;
        haken.moveTo(8.8, 12.6);
        haken.lineTo(11.3, 15);
        haken.lineTo(16, 10);
        maler.drawPath(haken);
    }
    return bild;
}

// A circular arrow turning back: reading a backup in.
QIcon ruecksicherungsSymbol() {
    constexpr int groesse = 18;
    QPixmap bild(int(groesse * schaerfe), int(groesse * schaerfe));
    bild.setDevicePixelRatio(schaerfe);
    bild.fill(Qt::transparent);
    QPainter maler(&bild);
    maler.setRenderHint(QPainter::Antialiasing);
    maler.scale(groesse / 24.0, groesse / 24.0);
    maler.setPen(
        QPen(farben::farbe(farben::akzentDunkel), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath bogen;
    bogen.arcMoveTo(QRectF(4, 4, 16, 16), 150);
    bogen.arcTo(QRectF(4, 4, 16, 16), 150, -300);
    maler.drawPath(bogen);
    QPainterPath spitze;
    spitze.moveTo(3, 6.5);
    spitze.lineTo(5.2, 11.2);
    spitze.lineTo(9.8, 9.2);
    maler.drawPath(spitze);
    return QIcon(bild);
}

// A grey text that wraps. A folder path is held to two lines and what does not
// fit ends in "…" (the full path stays as tooltip and accessible name); our own
// hint is a sentence and is always shown whole, on as many lines as it needs.
class ZweiZeilen : public QLabel {
public:
    explicit ZweiZeilen(QWidget* eltern) : QLabel(eltern) {
        setStyleSheet(
            QStringLiteral("color: %1; font-size: 12px;").arg(farben::css(farben::nebentext)));
        setWordWrap(true);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    void setzeText(const QString& text, bool begrenzt) {
        if (voll_ == text && begrenzt_ == begrenzt) return;
        voll_ = text;
        begrenzt_ = begrenzt;
        setToolTip(text);
        setAccessibleName(text);
        kuerze();
    }
    QString vollerText() const { return voll_; }

protected:
    void resizeEvent(QResizeEvent* ereignis) override {
        QLabel::resizeEvent(ereignis);
        if (ereignis->size().width() != ereignis->oldSize().width()) kuerze();
    }
    // The style sheet's smaller font arrives only when the label is first shown;
    // a text shortened for the font before would stay cut although it now fits.
    void changeEvent(QEvent* ereignis) override {
        QLabel::changeEvent(ereignis);
        if (ereignis->type() == QEvent::FontChange || ereignis->type() == QEvent::StyleChange)
            kuerze();
    }

private:
    void kuerze() {
        if (!begrenzt_) {
            if (QLabel::text() != voll_) QLabel::setText(voll_);
            return;
        }
        const int breite = std::max(40, contentsRect().width());
        // What fits into two lines is shown whole; the label wraps it itself.
        const QRect ganz =
            fontMetrics().boundingRect(QRect(0, 0, breite, 1 << 20), Qt::TextWordWrap, voll_);
        if (ganz.height() <= 2 * fontMetrics().lineSpacing() + 1) {
            if (QLabel::text() != voll_) QLabel::setText(voll_);
            return;
        }
        QTextLayout satz(voll_, font());
        satz.beginLayout();
        QStringList zeilen;
        int rest = 0;
        for (QTextLine zeile = satz.createLine(); zeile.isValid(); zeile = satz.createLine()) {
            zeile.setLineWidth(breite);
            if (zeilen.size() == 1) {
                rest = zeile.textStart();
                break;
            }
            zeilen << voll_.mid(zeile.textStart(), zeile.textLength());
        }
        satz.endLayout();
        QString text = voll_;
        if (rest > 0) {
            text = zeilen.first().trimmed() + QLatin1Char('\n') +
                   fontMetrics().elidedText(voll_.mid(rest), Qt::ElideRight, breite);
        }
        if (QLabel::text() != text) QLabel::setText(text);
    }

    QString voll_;
    bool begrenzt_ = true;
};

}  // namespace

SicherungKarte::SicherungKarte(EditorZustand& zustand, QWidget* eltern)
    : EditorKarte(QStringLiteral("Sicherung"), zustand, eltern),
      symbol_(new QLabel(this)),
      alter_(new QLabel(this)),
      ordner_(new ZweiZeilen(this)),
      warnhinweis_(grauerText(
          QStringLiteral("Deine Rechnungen liegen auf diesem Gerät. Eine Sicherung an einem "
                         "zweiten Ort schützt vor Verlust — und die Aufbewahrungspflicht gilt "
                         "acht Jahre."),
          this)),
      sichern_(new QPushButton(this)),
      einlesen_(
          new QPushButton(ruecksicherungsSymbol(), QStringLiteral("Sicherung einlesen"), this)) {
    setObjectName(QStringLiteral("sicherungKarte"));
    auto* reihe = new QHBoxLayout;
    reihe->setSpacing(10);
    symbol_->setFixedSize(28, 28);
    reihe->addWidget(symbol_, 0, Qt::AlignTop);
    auto* texte = new QVBoxLayout;
    texte->setSpacing(2);
    alter_->setObjectName(QStringLiteral("sicherungAlter"));
    alter_->setStyleSheet(QStringLiteral("font-weight: 600;"));
    texte->addWidget(alter_);
    ordner_->setObjectName(QStringLiteral("sicherungOrdner"));
    texte->addWidget(ordner_);
    reihe->addLayout(texte, 1);
    // A text button: the row's action, not the card's main button.
    sichern_->setObjectName(QStringLiteral("sichern"));
    sichern_->setFlat(true);
    sichern_->setStyleSheet(
        QStringLiteral(
            "QPushButton { color: %1; font-weight: 600; padding: 6px 10px; border: none; }"
            "QPushButton:focus { border: 1px solid %1; border-radius: 6px; }"
            "QPushButton:disabled { color: %2; }")
            .arg(farben::css(farben::akzentDunkel), farben::css(farben::nebentext)));
    reihe->addWidget(sichern_, 0, Qt::AlignTop);
    inhalt()->addLayout(reihe);

    warnhinweis_->setObjectName(QStringLiteral("sicherungWarnhinweis"));
    inhalt()->addWidget(warnhinweis_);
    QLabel* neuesGeraet = grauerText(
        QStringLiteral("Neues Gerät oder neu installiert? Eine vorhandene Sicherung holt den "
                       "kompletten Bestand zurück."),
        this);
    inhalt()->addWidget(neuesGeraet);

    einlesen_->setObjectName(QStringLiteral("sicherungEinlesen"));
    einlesen_->setStyleSheet(
        QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 8px; padding: 6px 14px;"
                       " background: %2; color: %3; }"
                       "QPushButton:focus { border: 2px solid %3; }"
                       "QPushButton:disabled { color: %4; }")
            .arg(farben::css(farben::rand), farben::css(farben::flaeche),
                 farben::css(farben::akzentDunkel), farben::css(farben::nebentext)));
    auto* unten = new QHBoxLayout;
    unten->addWidget(einlesen_);
    unten->addStretch(1);
    inhalt()->addLayout(unten);

    connect(sichern_, &QPushButton::clicked, this, &SicherungKarte::sichernGewuenscht);
    connect(einlesen_, &QPushButton::clicked, this, &SicherungKarte::einlesenGewuenscht);
    aktualisieren();
}

void SicherungKarte::aktualisieren() {
    EditorKarte::aktualisieren();
    const std::optional<qint64> alter =
        sicherungsalter(z_.sicherungZuletzt, plattform::uhr().jetzt());
    warnt_ = sicherungWarnt(alter);
    if (warntGezeigt_ != warnt_) {
        warntGezeigt_ = warnt_;
        symbol_->setPixmap(wolke(warnt_, 28));
        symbol_->setAccessibleName(warnt_ ? QStringLiteral("Keine aktuelle Sicherung")
                                          : QStringLiteral("Gesichert"));
    }
    alter_->setText(sicherungsalterText(alter));
    static_cast<ZweiZeilen*>(ordner_)->setzeText(z_.sicherungOrdner.value_or(ordnerHinweis),
                                                 z_.sicherungOrdner.has_value());
    sichern_->setText(z_.sicherungZuletzt ? QStringLiteral("Erneut sichern")
                                          : QStringLiteral("Sichern"));
    zeige(warnhinweis_, warnt_);
    sichern_->setEnabled(!z_.beschaeftigt);
    einlesen_->setEnabled(!z_.beschaeftigt);
}

// ---- The actions ------------------------------------------------------------------------

void sichern(ErstellenSeite& seite) {
    const QPointer<ErstellenSeite> da(&seite);
    const plattform::Dienste& dienste = plattform::dienste();
    if (!dienste.dateidialoge || !dienste.ordner) return;
    const std::optional<QString> gewaehlt = dienste.dateidialoge->waehleOrdner();
    if (!gewaehlt || gewaehlt->isEmpty() || !da) return;
    const QString ordner = *gewaehlt;
    da->setzeBeschaeftigt(true);
    const auto scheitern = [da](const QString& grund) {
        if (!da) return;
        da->setzeBeschaeftigt(false);
        gemeinsam::Kurzmeldung::zeige(da, QStringLiteral("Sicherung fehlgeschlagen: ") + grund);
    };

    // The files stream from the data folder into the package in a worker, never
    // whole in memory. Meanwhile clicks and keys wait (the window keeps painting),
    // so no page changes a store under the package: it holds the data folder as it
    // was at one moment.
    const QString datenordner = dienste.ordner->datenordner();
    const QVariantMap einstellungen = einstellungenFuerSicherung();
    const sicherung::Sicherungsergebnis paket = abwarten(
        [ordner, datenordner, einstellungen] {
            return sicherung::schreibeSicherung(ordner, datenordner, einstellungen);
        },
        true);
    if (!paket.ok()) {
        scheitern(*paket.fehler);
        return;
    }
    // A written backup is remembered even when the page has gone meanwhile.
    if (const std::optional<QString> nichtGemerkt = merkeSicherung(ordner, paket.zeitpunkt)) {
        scheitern(*nichtGemerkt);
        return;
    }
    if (!da) return;
    da->zustand().sicherungOrdner = ordner;
    da->zustand().sicherungZuletzt = paket.zeitpunkt;
    da->setzeBeschaeftigt(false);
    gemeinsam::Kurzmeldung::zeige(da, QStringLiteral("%1 Dateien gesichert (%2 MB) — %3")
                                          .arg(paket.dateien)
                                          .arg(sicherung::mb(paket.groesse), paket.dateiname()));
}

void sicherungEinlesen(ErstellenSeite& seite) {
    const QPointer<ErstellenSeite> da(&seite);
    seite.setzeBeschaeftigt(true);
    // Cleared however the flow ends, also should it throw.
    struct Freigabe {
        QPointer<ErstellenSeite> seite;
        bool eingelesen = false;
        ~Freigabe() {
            if (!seite) return;
            // The logo lives in the data folder and may have come with the backup.
            if (eingelesen) seite->zustand().logoDa = firmenprofil::ladeLogo().has_value();
            seite->setzeBeschaeftigt(false);
        }
    } freigabe{da};
    freigabe.eingelesen = sicherungEinlesenFluss(&seite, [da](const QString& text, int dauerMs) {
        if (da) gemeinsam::Kurzmeldung::zeige(da, text, dauerMs);
    });
}

}  // namespace erstellen_ui
