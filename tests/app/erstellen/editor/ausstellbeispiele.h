// Forms of the editor that may be issued, shared by the issuing tests: a complete
// form and the variations of it that the kinds of invoice and tax cases need; and
// a driver for the chain of dialogs the issuing flow opens.
#pragma once

#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <map>

#include "app/erstellen/editor/editor_zustand.h"
#include "hilfe/dialogfahrer.h"

namespace ausstellbeispiele {

// A complete domestic invoice: seller with VAT id, tax number, IBAN, phone and
// e-mail; a typed buyer with address and e-mail; one line at 19 %.
inline void vollesFormular(erstellen_ui::EditorZustand& z) {
    z.vName = QStringLiteral("Malerei Özdemir");
    z.vStrasse = QStringLiteral("Hauptstraße 5");
    z.vPlz = QStringLiteral("10115");
    z.vOrt = QStringLiteral("Berlin");
    z.vUstId = QStringLiteral("DE136695976");
    z.vSteuernummer = QStringLiteral("30/123/45678");
    z.vIban = QStringLiteral("DE02 1203 0000 0000 2020 51");
    z.vEmail = QStringLiteral("rechnung@oezdemir.de");
    z.vTelefon = QStringLiteral("+49 30 1234567");
    z.kName = QStringLiteral("Beispiel AG");
    z.kStrasse = QStringLiteral("Marktplatz 1");
    z.kPlz = QStringLiteral("80331");
    z.kOrt = QStringLiteral("München");
    z.kEmail = QStringLiteral("einkauf@beispiel.de");
    erstellen_ui::PositionsEingabe& p = *z.positionen().first();
    p.bezeichnung = QStringLiteral("Wände streichen");
    p.menge = QStringLiteral("10");
    p.preis = QStringLiteral("100,00");
}

inline kunden::Kunde kunde(const QString& nummer = QStringLiteral("KD-0001")) {
    kunden::Kunde k;
    k.kundennummer = nummer;
    k.name = QStringLiteral("Stamm GmbH");
    k.strasse = QStringLiteral("Ring 2");
    k.plz = QStringLiteral("50667");
    k.ort = QStringLiteral("Köln");
    k.email = QStringLiteral("buchhaltung@stamm.de");
    return k;
}

inline void reverseCharge(erstellen_ui::EditorZustand& z) {
    z.waehleSteuerfall(modell::Steuerfall::euRc);
    z.kLand = QStringLiteral("AT");
    z.kPlz = QStringLiteral("1010");
    z.kOrt = QStringLiteral("Wien");
    z.kUstId = QStringLiteral("ATU12345678");
}

inline void drittland(erstellen_ui::EditorZustand& z) {
    z.waehleSteuerfall(modell::Steuerfall::drittland);
    z.kLand = QStringLiteral("CH");
    z.kPlz = QStringLiteral("8001");
    z.kOrt = QStringLiteral("Zürich");
}

// Variations of the complete form, by name.
using Aenderung = std::function<void(erstellen_ui::EditorZustand&)>;
inline const std::map<QString, Aenderung>& formen() {
    using erstellen_ui::EditorZustand;
    using erstellen_ui::Rechnungsart;
    static const std::map<QString, Aenderung> tabelle{
        {QStringLiteral("Inland"), [](EditorZustand&) {}},
        {QStringLiteral("Kleinunternehmer"),
         [](EditorZustand& z) {
             z.vUstId.clear();
             z.kleinunternehmer = true;
         }},
        {QStringLiteral("Reverse Charge"), reverseCharge},
        {QStringLiteral("Drittland"), drittland},
        {QStringLiteral("Fremdwährung"),
         [](EditorZustand& z) {
             drittland(z);
             z.waehrung = QStringLiteral("CHF");
         }},
        {QStringLiteral("Anzahlung"), [](EditorZustand& z) { z.art = Rechnungsart::anzahlung; }},
        {QStringLiteral("Gutschrift"),
         [](EditorZustand& z) {
             z.art = Rechnungsart::gutschrift;
             z.gsReferenz = QStringLiteral("RE-2025-0042");
         }},
        {QStringLiteral("Leistungszeitraum"),
         [](EditorZustand& z) {
             z.leistungsart = erstellen_ui::Leistungsangabe::zeitraum;
             z.leistungVon = QDate(2026, 2, 1);
             z.leistungBis = QDate(2026, 2, 28);
         }},
        {QStringLiteral("Dauerrechnung"),
         [](EditorZustand& z) {
             z.wiederkehrend = true;
             z.intervall = dauerrechnung::Intervall::quartalsweise;
         }},
    };
    return tabelle;
}

// Answers a chain of modal dialogs, one step per dialog: waits for a dialog with
// the step's title, notes its question, presses the step's button. A step with
// keys types them instead, as a user would, after noting whether `knopf` is the
// safe answer with the focus (befunde()). A dialog with another title, or one
// still open after the keys, fails the chain and is rejected, so the test never
// hangs.
class Dialogfolge {
public:
    struct Schritt {
        QString titel;
        QString knopf;
        QList<QKeyCombination> tasten = {};
    };
    explicit Dialogfolge(QList<Schritt> schritte) : schritte_(std::move(schritte)) {
        QObject::connect(&uhr_, &QTimer::timeout, [this] { schau(); });
        uhr_.start(10);
    }
    bool fertig() const { return schritt_ == schritte_.size() && fehler_.isEmpty(); }
    QString fehler() const { return fehler_; }
    const QStringList& fragen() const { return fragen_; }
    // Per step with keys: what is wrong with its safe answer, empty when nothing.
    const QStringList& befunde() const { return befunde_; }

private:
    void schau() {
        QWidget* d = QApplication::activeModalWidget();
        if (!d || !d->isVisible() || d == letzter_) return;
        letzter_ = d;
        if (schritt_ >= schritte_.size()) {
            fehler_ = QStringLiteral("unerwarteter Dialog „%1\"").arg(d->windowTitle());
        } else if (d->windowTitle() != schritte_[schritt_].titel) {
            fehler_ = QStringLiteral("Dialog „%1\" statt „%2\"")
                          .arg(d->windowTitle(), schritte_[schritt_].titel);
        } else {
            if (auto* f = d->findChild<QLabel*>(QStringLiteral("frage"))) fragen_ << f->text();
            const Schritt& s = schritte_[schritt_];
            if (!s.tasten.isEmpty()) {
                befunde_ << testhilfe::pruefeSichereAntwort(d, s.knopf);
                ++schritt_;
                testhilfe::tippe(d, s.tasten);
                QTimer::singleShot(500, d, [this, d] {
                    if (!d->isVisible()) return;
                    fehler_ =
                        QStringLiteral("„%1\" nach den Tasten noch offen").arg(d->windowTitle());
                    if (auto* dialog = qobject_cast<QDialog*>(d)) dialog->reject();
                });
                return;
            }
            if (testhilfe::druecke(d, s.knopf)) {
                ++schritt_;
                return;
            }
            fehler_ = QStringLiteral("Knopf „%1\" fehlt").arg(schritte_[schritt_].knopf);
        }
        if (auto* dialog = qobject_cast<QDialog*>(d)) dialog->reject();
    }

    QList<Schritt> schritte_;
    qsizetype schritt_ = 0;
    QTimer uhr_;
    QPointer<QWidget> letzter_;
    QString fehler_;
    QStringList fragen_;
    QStringList befunde_;
};

}  // namespace ausstellbeispiele
