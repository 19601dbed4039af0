// The page of the tab "Erstellen": the invoice form, card by card, over the
// live totals and the action buttons. The form's state lives in EditorZustand;
// every change by the user updates the page through aktualisieren(), which only
// sets texts, visibility and enabled states.
#pragma once

#include <QWidget>

#include "app/erstellen/editor/editor_zustand.h"
#include "app/geruest/seitenfabrik.h"
#include "domain/rechnung/pflichtangaben.h"

class QLabel;
class QPushButton;
class QScrollArea;

namespace geruest {
class Reitermelder;
}

namespace erstellen_ui {

class AnzahlungenKarte;
class ArtKarte;
class DauerKarte;
class EditorKarte;
class EntwuerfeKarte;
class ErfolgAnsicht;
class FirmaKarte;
class KundeKarte;
class LeistungKarte;
class NummernkreisKarte;
class PositionenKarte;
class SummenKasten;
class ZahlungKarte;

class ErstellenSeite : public QWidget, public geruest::Bestandsleser {
    Q_OBJECT
public:
    // Loads the seller profile, logo, design and backup state before the form
    // is shown, so nothing loaded later can overwrite what the user typed.
    explicit ErstellenSeite(geruest::Reitermelder& melder, QWidget* eltern = nullptr);

    EditorZustand& zustand() { return zustand_; }
    const EditorZustand& zustand() const { return zustand_; }

    // Shows the form as the model has it.
    void aktualisieren();
    // The busy flag of the editor's waiting actions.
    void setzeBeschaeftigt(bool beschaeftigt);
    // Moves the focus to the field a refused check names and scrolls it into
    // view (opening a collapsed card first); nothing for no field.
    void zeigeFehlstelle(pflichtangaben::Wer wer, std::optional<pflichtangaben::Feld> feld);
    void bestandNeuLesen() override;

    DauerKarte* dauerKarte() const { return dauer_; }
    EntwuerfeKarte* entwuerfeKarte() const { return entwuerfe_; }
    NummernkreisKarte* nummernkreisKarte() const { return nummernkreis_; }
    ArtKarte* artKarte() const { return art_; }
    FirmaKarte* firmaKarte() const { return firma_; }
    KundeKarte* kundeKarte() const { return kunde_; }
    AnzahlungenKarte* anzahlungenKarte() const { return anzahlungen_; }
    LeistungKarte* leistungKarte() const { return leistung_; }
    PositionenKarte* positionenKarte() const { return positionen_; }
    ZahlungKarte* zahlungKarte() const { return zahlung_; }
    SummenKasten* summen() const { return summen_; }
    QPushButton* vorschauKnopf() const { return vorschau_; }
    QPushButton* entwurfKnopf() const { return entwurf_; }
    QPushButton* hauptknopf() const { return haupt_; }
    QScrollArea* rollbereich() const { return rollbereich_; }
    // Shown instead of the form while the form holds an issued invoice's result.
    ErfolgAnsicht* erfolgAnsicht() const { return erfolg_; }

Q_SIGNALS:
    // The actions of the buttons; the flows that carry them out connect here.
    void vorschauGewuenscht();
    void entwurfSpeichernGewuenscht();
    // Issues the form (ausstellen_ablauf.h), or saves it as an offer (entwurf_ablauf.h).
    void ausstellenGewuenscht();

private:
    template <class K>
    K* karte(K* k);

    EditorZustand zustand_;
    QScrollArea* rollbereich_;
    QList<EditorKarte*> karten_;
    DauerKarte* dauer_;
    EntwuerfeKarte* entwuerfe_;
    NummernkreisKarte* nummernkreis_;
    ArtKarte* art_;
    FirmaKarte* firma_;
    KundeKarte* kunde_;
    AnzahlungenKarte* anzahlungen_;
    LeistungKarte* leistung_;
    PositionenKarte* positionen_;
    ZahlungKarte* zahlung_;
    SummenKasten* summen_;
    QPushButton* vorschau_;
    QPushButton* entwurf_;
    QPushButton* haupt_;
    QLabel* fusszeile_;
    ErfolgAnsicht* erfolg_;
    // The form was hidden behind the success view at the last update.
    bool formVerdeckt_ = false;
};

}  // namespace erstellen_ui
