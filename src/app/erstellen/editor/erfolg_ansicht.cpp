#include "app/erstellen/editor/erfolg_ansicht.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "app/erstellen/daten/beleglogo.h"
#include "app/erstellen/editor/ausstellen_zustand.h"
#include "app/erstellen/editor/editor_seite.h"
#include "app/gemeinsam/arbeiter.h"
#include "app/gemeinsam/farben.h"
#include "app/gemeinsam/kurzmeldung.h"
#include "app/gemeinsam/liniensymbole.h"
#include "app/gemeinsam/pdf_sichern.h"
#include "app/pruefen/pruef_zustand.h"
#include "app/uebergabe/uebergabe_leiste.h"
#include "app/versand/versand_ui.h"
#include "domain/erechnung/pruefkern.h"
#include "plattform/dienste.h"

namespace erstellen_ui {

namespace {

constexpr int hoechsteBreite = 760;

const QString kGruen = QStringLiteral(
    "Festgeschrieben und vom eigenen Prüfkern bestätigt: Pflichtangaben vollständig, Beträge "
    "stimmen.");
const QString kRot = QStringLiteral(
    "Festgeschrieben — aber die Eigenprüfung meldet Auffälligkeiten. Bitte auf der Prüfen-Seite "
    "ansehen.");

QString nummerVon(const modell::Rechnung& r) { return r.nummer.value_or(QString()); }

// Everything a PDF action needs, read on the UI thread before the worker starts.
struct Pdfauftrag {
    modell::Rechnung rechnung;
    std::optional<QByteArray> logo;
    belegdesign::Belegdesign design;

    zugferd::PdfErgebnis operator()() const { return hybridPdf(rechnung, logo, design); }
};

Pdfauftrag auftrag(const ErstellenSeite& seite, const modell::Rechnung& r) {
    return {r, logoFuerBeleg(), seite.zustand().design};
}

QString pdfFehler(const QString& grund) {
    return QStringLiteral("Das PDF konnte nicht erstellt werden: %1").arg(grund);
}

QPushButton* aktion(const QString& text, gemeinsam::Linie symbol, QWidget* eltern) {
    auto* k = new QPushButton(gemeinsam::liniensymbol(symbol, farben::dunkelgrau), text, eltern);
    k->setMinimumHeight(36);
    return k;
}

}  // namespace

QString bannerText(const eingang::Eingangsergebnis& ergebnis) {
    switch (ergebnis.ampel) {
        case pruefkern::Ampel::gruen:
            return kGruen;
        case pruefkern::Ampel::amber: {
            // Amber carries only hints (an EU reverse charge or a third country
            // asks the receiver to check the tax case); the invoice itself is fine.
            QStringList zeilen{kGruen};
            for (const pruefkern::Befund& b : ergebnis.befunde)
                if (pruefkern::istAuffaellig(b)) zeilen << QStringLiteral("• ") + b.text;
            return zeilen.join(QLatin1Char('\n'));
        }
        case pruefkern::Ampel::rot:
            break;
    }
    return kRot;
}

ErfolgAnsicht::ErfolgAnsicht(ErstellenSeite& seite, QWidget* eltern)
    : QScrollArea(eltern), seite_(seite) {
    setObjectName(QStringLiteral("erfolgAnsicht"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    hide();
}

void ErfolgAnsicht::aktualisieren() {
    const EditorZustand& z = seite_.zustand();
    if (!z.ergebnis) {
        hide();
        return;
    }
    // A new result (another invoice, or the same form issued again) gets a new view.
    const QByteArray schluessel = z.ergebnis->name.toUtf8() + '\0' + z.ergebnis->bytes + '\0' +
                                  (z.ausgestellt ? nummerVon(*z.ausgestellt).toUtf8() : "");
    if (schluessel != gezeigt_ || !inhalt_) {
        gezeigt_ = schluessel;
        baue();
    }
    show();
}

void ErfolgAnsicht::baue() {
    const EditorZustand& z = seite_.zustand();
    const eingang::Eingangsergebnis& e = *z.ergebnis;
    auto* flaeche = new QWidget;
    flaeche->setObjectName(QStringLiteral("erfolgFlaeche"));
    auto* mitte = new QHBoxLayout(flaeche);
    mitte->setContentsMargins(12, 16, 12, 24);
    auto* spalteWidget = new QWidget(flaeche);
    spalteWidget->setMaximumWidth(hoechsteBreite);
    mitte->addWidget(spalteWidget, 1);
    auto* spalte = new QVBoxLayout(spalteWidget);
    spalte->setContentsMargins(0, 0, 0, 0);
    spalte->setSpacing(14);

    auto* titel = new QLabel(QStringLiteral("Rechnung ausgestellt"), spalteWidget);
    titel->setProperty("seitentitel", true);
    spalte->addWidget(titel);

    // The banner: the validation page's colour for the light, on a pale ground.
    const QRgb farbe = pruef_ui::anzeige(e.ampel).farbe;
    QColor grund = farben::farbe(farbe);
    grund.setAlphaF(0.12);
    auto* kasten = new QFrame(spalteWidget);
    kasten->setObjectName(QStringLiteral("banner"));
    kasten->setAttribute(Qt::WA_StyledBackground);
    kasten->setStyleSheet(
        QStringLiteral(
            "QFrame#banner { background: %1; border: 1px solid %2; border-radius: 10px; }")
            .arg(grund.name(QColor::HexArgb), farben::css(farbe)));
    auto* kastenSpalte = new QVBoxLayout(kasten);
    kastenSpalte->setContentsMargins(18, 14, 18, 16);
    kastenSpalte->setSpacing(6);
    const QString nummer = e.rechnung ? e.rechnung->nummer.value_or(QString()) : QString();
    auto* nummerText = new QLabel(nummer, kasten);
    nummerText->setObjectName(QStringLiteral("bannerNummer"));
    QFont gross = nummerText->font();
    gross.setPointSizeF(gross.pointSizeF() * 1.7);
    gross.setWeight(QFont::Bold);
    nummerText->setFont(gross);
    nummerText->setStyleSheet(QStringLiteral("color: %1;").arg(farben::css(farben::text)));
    nummerText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    banner_ = new QLabel(bannerText(e), kasten);
    banner_->setObjectName(QStringLiteral("bannerText"));
    banner_->setWordWrap(true);
    banner_->setProperty("ampel", pruefkern::name(e.ampel));
    banner_->setStyleSheet(QStringLiteral("color: %1;").arg(farben::css(farben::text)));
    const QString betrag =
        e.rechnung ? QStringLiteral("%1 %2").arg(pruefkern::eur(e.rechnung->brutto),
                                                 e.rechnung->waehrung.value_or(QString()))
                   : pruefkern::eur(std::nullopt);
    auto* betragText = new QLabel(betrag.trimmed(), kasten);
    betragText->setObjectName(QStringLiteral("bannerBetrag"));
    QFont halbfett = betragText->font();
    halbfett.setWeight(QFont::DemiBold);
    betragText->setFont(halbfett);
    betragText->setStyleSheet(QStringLiteral("color: %1;").arg(farben::css(farben::text)));
    kastenSpalte->addWidget(nummerText);
    kastenSpalte->addWidget(banner_);
    kastenSpalte->addWidget(betragText);
    kasten->setAccessibleName(QStringLiteral("%1 %2 %3").arg(nummer, banner_->text(), betrag));
    spalte->addWidget(kasten);

    spalte->addWidget(new uebergabe_ui::UebergabeLeiste(e, spalteWidget));

    sichern_ = teilen_ = mail_ = nullptr;
    if (z.ausgestellt) {
        const modell::Rechnung rechnung = *z.ausgestellt;
        sichern_ = aktion(QStringLiteral("Als ZUGFeRD-PDF sichern"), gemeinsam::Linie::sichern,
                          spalteWidget);
        sichern_->setObjectName(QStringLiteral("sichern"));
        teilen_ = aktion(QStringLiteral("Als ZUGFeRD-PDF teilen (mit Logo)"),
                         gemeinsam::Linie::teilen, spalteWidget);
        teilen_->setObjectName(QStringLiteral("teilen"));
        mail_ = aktion(QStringLiteral("Per E-Mail an den Kunden"), gemeinsam::Linie::mail,
                       spalteWidget);
        mail_->setObjectName(QStringLiteral("mail"));
        ErstellenSeite* seite = &seite_;
        connect(sichern_, &QPushButton::clicked, this,
                [seite, rechnung] { sichereZugferd(*seite, rechnung); });
        connect(teilen_, &QPushButton::clicked, this,
                [seite, rechnung] { teileZugferd(*seite, rechnung); });
        connect(mail_, &QPushButton::clicked, this,
                [seite, rechnung] { mailZugferd(*seite, rechnung); });
        for (QPushButton* k : {sichern_, teilen_, mail_}) spalte->addWidget(k);
    }

    naechste_ = new QPushButton(QStringLiteral("Nächste Rechnung erstellen"), spalteWidget);
    naechste_->setObjectName(QStringLiteral("naechsteRechnung"));
    naechste_->setMinimumHeight(40);
    naechste_->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; font-weight: 600; "
                       "border-radius: 8px; padding: 8px 16px; border: none; }"
                       "QPushButton:focus { border: 2px solid %3; }")
            .arg(farben::css(farben::akzent), farben::css(farben::flaeche),
                 farben::css(farben::akzentDunkel)));
    ErstellenSeite* seite = &seite_;
    connect(naechste_, &QPushButton::clicked, this, [seite] {
        seite->zustand().neueRechnungBeginnen();
        seite->aktualisieren();
    });
    spalte->addSpacing(6);
    spalte->addWidget(naechste_);
    spalte->addStretch(1);

    // The old view goes later: this may run inside one of its own button's clicks.
    if (inhalt_) inhalt_->deleteLater();
    QWidget* alt = takeWidget();
    if (alt) alt->hide();
    setWidget(flaeche);
    inhalt_ = flaeche;
}

// ---- The PDF actions ------------------------------------------------------------------

void sichereZugferd(ErstellenSeite& seite, const modell::Rechnung& ausgestellt) {
    const QString nummer = nummerVon(ausgestellt);
    QPointer<ErstellenSeite> bleibt(&seite);
    gemeinsam::imHintergrund(
        &seite, auftrag(seite, ausgestellt), [bleibt, nummer](const zugferd::PdfErgebnis& pdf) {
            if (!bleibt) return;
            if (!pdf.ok()) return gemeinsam::Kurzmeldung::zeige(bleibt, pdfFehler(pdf.fehler));
            const std::optional<QString> gewaehlt = gemeinsam::frageRechnungsziel(nummer);
            if (!gewaehlt || !bleibt) return;
            const QString pfad = gemeinsam::mitPdfEndung(*gewaehlt);
            const gemeinsam::PdfSicherung s = gemeinsam::sicherePdf(pfad, pdf.pdf);
            gemeinsam::Kurzmeldung::zeige(
                bleibt, s.ok() ? QStringLiteral("%1 gesichert: %2").arg(nummer, pfad) : *s.fehler);
        });
}

void teileZugferd(ErstellenSeite& seite, const modell::Rechnung& ausgestellt) {
    const QString nummer = nummerVon(ausgestellt);
    QPointer<ErstellenSeite> bleibt(&seite);
    gemeinsam::imHintergrund(
        &seite, auftrag(seite, ausgestellt), [bleibt, nummer](const zugferd::PdfErgebnis& pdf) {
            if (!bleibt) return;
            if (!pdf.ok()) return gemeinsam::Kurzmeldung::zeige(bleibt, pdfFehler(pdf.fehler));
            const gemeinsam::PdfKopie kopie =
                gemeinsam::legeTeilkopieAn(nummer + QStringLiteral("_zugferd.pdf"), pdf.pdf);
            if (!kopie.ok()) return gemeinsam::Kurzmeldung::zeige(bleibt, *kopie.fehler);
            const bool angeboten = plattform::dienste().teilen->teileDatei(
                kopie.pfad, QStringLiteral("application/pdf"),
                QStringLiteral("Rechnung %1 (ZUGFeRD)").arg(nummer));
            if (!angeboten && bleibt)
                gemeinsam::Kurzmeldung::zeige(
                    bleibt,
                    QStringLiteral("Teilen ist hier nicht möglich. Die Datei liegt unter %1")
                        .arg(kopie.pfad));
        });
}

void mailZugferd(ErstellenSeite& seite, const modell::Rechnung& ausgestellt) {
    versand_ui::versendeRechnung(&seite, versand_ui::Rechnungsmail::aus(ausgestellt),
                                 auftrag(seite, ausgestellt));
}

}  // namespace erstellen_ui
