#include "app/erstellen/editor/karten/design_dialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <exception>

#include "app/erstellen/daten/belegdesign_speicher.h"
#include "app/erstellen/daten/beleglogo.h"
#include "app/erstellen/editor/editor_felder.h"
#include "app/erstellen/editor/editor_seite.h"
#include "app/erstellen/editor/vorschau_ablauf.h"
#include "app/gemeinsam/arbeiter.h"
#include "app/gemeinsam/farben.h"
#include "app/gemeinsam/flusslayout.h"
#include "app/gemeinsam/kurzmeldung.h"
#include "app/profil.h"
#include "domain/beleg/zugferd.h"
#include "domain/pdf/dokument.h"
#include "plattform/dienste.h"

namespace erstellen_ui {

namespace {

constexpr int feldgroesse = 40;
const QString probename = QStringLiteral("Aussehen_Probe.pdf");

// A layout tile: its radio button carries the title, a grey line the
// description; a click anywhere on the tile chooses it.
class Kachel : public QFrame {
public:
    Kachel(const Layoutwahl& wahl, QWidget* eltern)
        : QFrame(eltern), knopf_(new QRadioButton(QString::fromUtf16(wahl.titel), this)) {
        setObjectName(QStringLiteral("layoutKachel"));
        auto* spalte = new QVBoxLayout(this);
        spalte->setContentsMargins(12, 10, 12, 10);
        spalte->setSpacing(2);
        const QString beschreibung = QString::fromUtf16(wahl.beschreibung);
        knopf_->setAccessibleDescription(beschreibung);
        knopf_->setStyleSheet(QStringLiteral("font-weight: 600;"));
        spalte->addWidget(knopf_);
        QLabel* zeile = grauerText(beschreibung, this);
        zeile->setContentsMargins(24, 0, 0, 0);
        spalte->addWidget(zeile);
        setCursor(Qt::PointingHandCursor);
    }
    QRadioButton* knopf() const { return knopf_; }

protected:
    void mouseReleaseEvent(QMouseEvent* ereignis) override {
        if (ereignis->button() == Qt::LeftButton && rect().contains(ereignis->pos()))
            knopf_->click();
        QFrame::mouseReleaseEvent(ereignis);
    }

private:
    QRadioButton* knopf_;
};

QLabel* ueberschrift(const QString& text, QWidget* eltern) {
    auto* l = new QLabel(text, eltern);
    l->setStyleSheet(QStringLiteral("font-weight: 600;"));
    return l;
}

void polierNeu(QWidget* w) {
    w->style()->unpolish(w);
    w->style()->polish(w);
    w->update();
}

std::optional<modell::Partei> gewaehlterKunde(const EditorZustand& z) {
    if (z.kunde) return z.kunde->alsPartei();
    return std::nullopt;
}

// "Vorschau" in the dialog: the current form with the dialog's design, opened
// like the draft preview. The dialog stays open; its button waits meanwhile.
void zeigeProbe(const EditorZustand& z, DesignDialog* dialog,
                const belegdesign::Belegdesign& design) {
    const std::optional<modell::Rechnung> entwurf = z.entwurf(gewaehlterKunde(z));
    if (!entwurf) {
        gemeinsam::Kurzmeldung::zeige(
            dialog,
            QStringLiteral(
                "Für die Vorschau bitte erst Firmendaten, Kunde und eine Position ausfüllen."));
        return;
    }
    dialog->vorschauKnopf()->setEnabled(false);
    const QPointer<DesignDialog> da(dialog);
    const auto fertig = [da](const std::optional<QString>& fehler) {
        if (!da) return;
        da->vorschauKnopf()->setEnabled(true);
        if (fehler)
            gemeinsam::Kurzmeldung::zeige(da,
                                          QStringLiteral("Vorschau fehlgeschlagen: ") + *fehler);
    };
    gemeinsam::imHintergrund(
        dialog,
        [rechnung = *entwurf, logo = logoFuerBeleg(), design] {
            return zugferd::baueSichtPdf(rechnung, logo, std::nullopt, design);
        },
        [da, fertig](const zugferd::PdfErgebnis& pdf) {
            if (!da) return;
            if (!pdf.ok()) {
                fertig(pdf.fehler);
                return;
            }
            oeffneVorschau(da, pdf.pdf, probename, fertig);
        });
}

}  // namespace

// ---- Farbfeld -----------------------------------------------------------------------

Farbfeld::Farbfeld(const Farbwahl& wahl, QWidget* eltern)
    : QAbstractButton(eltern), argb_(wahl.argb) {
    const QString name = QString::fromUtf16(wahl.name);
    setAccessibleName(name);
    setToolTip(name);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(feldgroesse, feldgroesse);
}

void Farbfeld::setzeMarkiert(bool markiert) {
    if (markiert_ == markiert) return;
    markiert_ = markiert;
    setAccessibleDescription(markiert ? QStringLiteral("gewählt") : QString());
    update();
}

QSize Farbfeld::sizeHint() const { return {feldgroesse, feldgroesse}; }

void Farbfeld::paintEvent(QPaintEvent*) {
    QPainter maler(this);
    maler.setRenderHint(QPainter::Antialiasing);
    const QRectF kreis = QRectF(rect()).adjusted(1, 1, -1, -1);
    maler.setPen(Qt::NoPen);
    maler.setBrush(QColor::fromRgba(QRgb(argb_ & 0xFFFFFFFF)));
    maler.drawEllipse(kreis);
    if (markiert_) {
        maler.setBrush(Qt::NoBrush);
        maler.setPen(QPen(farben::farbe(farben::text), 3));
        maler.drawEllipse(kreis.adjusted(1.5, 1.5, -1.5, -1.5));
        QPainterPath haken;
        haken.moveTo(kreis.left() + kreis.width() * 0.30, kreis.top() + kreis.height() * 0.52);
        haken.lineTo(kreis.left() + kreis.width() * 0.44, kreis.top() + kreis.height() * 0.66);
        haken.lineTo(kreis.left() + kreis.width() * 0.70, kreis.top() + kreis.height() * 0.36);
        maler.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        maler.drawPath(haken);
    }
    if (hasFocus()) {
        // The keyboard's place must show on every colour: light over dark.
        maler.setBrush(Qt::NoBrush);
        maler.setPen(QPen(Qt::white, 2));
        maler.drawEllipse(kreis.adjusted(5, 5, -5, -5));
        maler.setPen(QPen(farben::farbe(farben::text), 1, Qt::DashLine));
        maler.drawEllipse(kreis.adjusted(5, 5, -5, -5));
    }
}

// ---- DesignDialog -------------------------------------------------------------------

DesignDialog::DesignDialog(const belegdesign::Belegdesign& design, QWidget* eltern)
    : QDialog(eltern),
      design_(design),
      schrift_(new QComboBox),
      fusstext_(new QPlainTextEdit),
      vorschau_(new QPushButton(QStringLiteral("Vorschau"))),
      abbrechen_(new QPushButton(QStringLiteral("Abbrechen"))),
      uebernehmen_(new QPushButton(QStringLiteral("Übernehmen"))) {
    setObjectName(QStringLiteral("designDialog"));
    setWindowTitle(QStringLiteral("Aussehen der Rechnung"));
    setModal(true);
    resize(520, 640);

    auto* aussen = new QVBoxLayout(this);
    auto* rollbereich = new QScrollArea(this);
    rollbereich->setWidgetResizable(true);
    rollbereich->setFrameShape(QFrame::NoFrame);
    auto* inhalt = new QWidget;
    auto* spalte = new QVBoxLayout(inhalt);
    spalte->setContentsMargins(4, 4, 4, 4);
    spalte->setSpacing(8);

    spalte->addWidget(ueberschrift(QStringLiteral("Layout"), inhalt));
    auto* layoutGruppe = new QButtonGroup(this);
    for (const Layoutwahl& wahl : layouts) {
        auto* kachel = new Kachel(wahl, inhalt);
        const belegdesign::Beleglayout wert = wahl.layout;
        layoutGruppe->addButton(kachel->knopf());
        connect(kachel->knopf(), &QRadioButton::toggled, this, [this, wert](bool an) {
            if (!an || design_.layout == wert) return;
            design_ = design_.kopie({.layout = wert});
            zeigeWahl();
        });
        layoutKnoepfe_.append(kachel->knopf());
        kacheln_.append(kachel);
        spalte->addWidget(kachel);
    }
    setStyleSheet(QStringLiteral("QFrame#layoutKachel { background: %1; border: 1px solid %2;"
                                 " border-radius: 8px; }"
                                 "QFrame#layoutKachel[gewaehlt=\"true\"] { border: 2px solid %3; }")
                      .arg(farben::css(farben::flaeche), farben::css(farben::rand),
                           farben::css(farben::akzent)));

    spalte->addSpacing(6);
    spalte->addWidget(ueberschrift(QStringLiteral("Farbe"), inhalt));
    auto* feldflaeche = new QWidget(inhalt);
    auto* fluss = new gemeinsam::FlussLayout(feldflaeche, 10, 10);
    fluss->setContentsMargins(0, 0, 0, 0);
    for (const Farbwahl& wahl : farbpalette) {
        auto* feld = new Farbfeld(wahl, feldflaeche);
        const qint64 wert = wahl.argb;
        connect(feld, &Farbfeld::clicked, this, [this, wert] {
            design_ = design_.kopie({.farbe = wert});
            zeigeWahl();
        });
        fluss->addWidget(feld);
        farbfelder_.append(feld);
    }
    spalte->addWidget(feldflaeche);

    spalte->addSpacing(6);
    auto* schriftReihe = new QHBoxLayout;
    auto* schriftText = ueberschrift(QStringLiteral("Schrift"), inhalt);
    schriftText->setBuddy(schrift_);
    schrift_->setAccessibleName(QStringLiteral("Schrift"));
    for (const Schriftwahl& wahl : schriften)
        schrift_->addItem(QString::fromUtf16(wahl.text), int(wahl.schrift));
    connect(schrift_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0) return;
        design_ = design_.kopie({.schrift = schriften.at(std::size_t(index)).schrift});
    });
    schriftReihe->addWidget(schriftText);
    schriftReihe->addWidget(schrift_, 1);
    spalte->addLayout(schriftReihe);

    spalte->addSpacing(6);
    auto* fussText = new QLabel(QStringLiteral("Fußtext (bis 3 Zeilen)"), inhalt);
    fussText->setBuddy(fusstext_);
    spalte->addWidget(fussText);
    fusstext_->setParent(inhalt);
    fusstext_->setObjectName(QStringLiteral("fusstext"));
    fusstext_->setAccessibleName(QStringLiteral("Fußtext (bis 3 Zeilen)"));
    fusstext_->setTabChangesFocus(true);
    fusstext_->setPlainText(design.fusstext);
    {
        const int rand =
            2 * (fusstext_->frameWidth() + int(fusstext_->document()->documentMargin()));
        fusstext_->setFixedHeight(3 * fusstext_->fontMetrics().lineSpacing() + rand + 2);
    }
    spalte->addWidget(fusstext_);
    spalte->addWidget(
        grauerText(QStringLiteral("z. B. Bankverbindung, Steuernummer, Gerichtsstand"), inhalt));
    spalte->addStretch(1);
    rollbereich->setWidget(inhalt);
    aussen->addWidget(rollbereich, 1);

    auto* knoepfe = new QHBoxLayout;
    for (QPushButton* k : {vorschau_, abbrechen_, uebernehmen_}) k->setParent(this);
    vorschau_->setObjectName(QStringLiteral("probe"));
    vorschau_->setAccessibleName(QStringLiteral("Vorschau des Aussehens"));
    abbrechen_->setAutoDefault(false);
    vorschau_->setAutoDefault(false);
    uebernehmen_->setDefault(true);
    knoepfe->addWidget(vorschau_);
    knoepfe->addStretch(1);
    knoepfe->addWidget(abbrechen_);
    knoepfe->addWidget(uebernehmen_);
    aussen->addLayout(knoepfe);

    connect(vorschau_, &QPushButton::clicked, this,
            [this] { Q_EMIT probeGewuenscht(arbeitsdesign()); });
    connect(abbrechen_, &QPushButton::clicked, this, &QDialog::reject);
    connect(uebernehmen_, &QPushButton::clicked, this, &QDialog::accept);
    zeigeWahl();
}

belegdesign::Belegdesign DesignDialog::arbeitsdesign() const {
    return design_.kopie({.fusstext = fusstext_->toPlainText()});
}

belegdesign::Belegdesign DesignDialog::ergebnis() const {
    return design_.kopie({.fusstext = fusstext_->toPlainText().trimmed()});
}

void DesignDialog::zeigeWahl() {
    for (int i = 0; i < layoutKnoepfe_.size(); ++i) {
        const bool gewaehlt = layouts.at(std::size_t(i)).layout == design_.layout;
        if (layoutKnoepfe_[i]->isChecked() != gewaehlt) {
            const QSignalBlocker sperre(layoutKnoepfe_[i]);
            layoutKnoepfe_[i]->setChecked(gewaehlt);
        }
        if (kacheln_[i]->property("gewaehlt").toBool() != gewaehlt ||
            !kacheln_[i]->property("gewaehlt").isValid()) {
            kacheln_[i]->setProperty("gewaehlt", gewaehlt);
            polierNeu(kacheln_[i]);
        }
    }
    for (Farbfeld* feld : farbfelder_) feld->setzeMarkiert(feld->argb() == design_.farbe);
    waehleDaten(schrift_, int(design_.schrift), QString());
}

// ---- The rows' actions ------------------------------------------------------------------

void designWaehlen(ErstellenSeite& seite) {
    const QPointer<ErstellenSeite> da(&seite);
    // On the heap, owned by the page: should the page go while the dialog is
    // open, the dialog goes with it and the pointer tells.
    QPointer<DesignDialog> dialog = new DesignDialog(seite.zustand().design, &seite);
    QObject::connect(dialog, &DesignDialog::probeGewuenscht, dialog,
                     [da, d = dialog.data()](const belegdesign::Belegdesign& design) {
                         if (da) zeigeProbe(da->zustand(), d, design);
                     });
    const int antwort = dialog->exec();
    if (!dialog) return;
    const belegdesign::Belegdesign neu = dialog->ergebnis();
    delete dialog.data();
    if (antwort != QDialog::Accepted || !da) return;
    try {
        speichereBelegdesign(neu);
    } catch (const std::exception& fehler) {
        gemeinsam::Kurzmeldung::zeige(
            da, QStringLiteral("Das Aussehen konnte nicht gespeichert werden: ") +
                    QString::fromUtf8(fehler.what()));
        return;
    }
    da->zustand().design = neu;
    da->aktualisieren();
}

void logoWaehlen(ErstellenSeite& seite) {
    const QPointer<ErstellenSeite> da(&seite);
    plattform::Dateidialoge* dialoge = plattform::dienste().dateidialoge.get();
    if (!dialoge) return;
    const QStringList gewaehlt = dialoge->oeffneDateien(
        {QStringLiteral("bmp"), QStringLiteral("gif"), QStringLiteral("jpeg"),
         QStringLiteral("jpg"), QStringLiteral("png"), QStringLiteral("webp")},
        false);
    if (gewaehlt.isEmpty() || !da) return;
    QFile datei(gewaehlt.first());
    const bool offen = datei.open(QIODevice::ReadOnly);
    const QByteArray bytes = offen ? datei.readAll() : QByteArray();
    if (offen && bytes.isEmpty()) return;
    // Checked with the decoder the documents use: a logo it cannot draw would
    // make every later document fail.
    if (!pdf::Bild::aus(bytes)) {
        gemeinsam::Kurzmeldung::zeige(da, QStringLiteral("Das Bild kann nicht gelesen werden."));
        return;
    }
    if (const std::optional<QString> fehler = firmenprofil::speichereLogo(bytes)) {
        gemeinsam::Kurzmeldung::zeige(
            da, QStringLiteral("Das Logo konnte nicht gespeichert werden: ") + *fehler);
        return;
    }
    da->zustand().logoDa = true;
    da->aktualisieren();
}

void logoEntfernen(ErstellenSeite& seite) {
    if (const std::optional<QString> fehler = firmenprofil::loescheLogo()) {
        gemeinsam::Kurzmeldung::zeige(
            &seite, QStringLiteral("Das Logo konnte nicht entfernt werden: ") + *fehler);
        return;
    }
    seite.zustand().logoDa = false;
    seite.aktualisieren();
}

}  // namespace erstellen_ui
