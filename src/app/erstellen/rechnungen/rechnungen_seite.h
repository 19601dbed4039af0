// The invoices page, the third tab: the issued invoices, the offers and the
// received invoices in three segments, each a long list with the actions that
// fit a row's state; the restore entry and the export menu in the title bar.
//
// The page holds no store: every rebuild asks the store registry for the stores
// of the segment shown, so after a restore it reads the restored data.
#pragma once

#include <QPointer>
#include <QWidget>

#include "app/erstellen/rechnungen/rechnungen_zustand.h"
#include "app/geruest/seitenfabrik.h"

class QHBoxLayout;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace gemeinsam {
class Segmente;
}

namespace geruest {
class Reitermelder;
}

namespace erstellen_ui {

class Kartenliste;

class RechnungenSeite : public QWidget, public geruest::Bestandsleser {
    Q_OBJECT
public:
    enum Ansicht { ausgang = 0, angebote = 1, eingang = 2 };

    explicit RechnungenSeite(geruest::Reitermelder& melder, QWidget* eltern = nullptr);
    ~RechnungenSeite() override;

    geruest::Reitermelder& reiterMelder() const { return melder_; }

    // The page's busy flag: while it is set, the restore buttons, the export menu,
    // every offer button and the delete buttons of received invoices are disabled.
    // The export flows set and clear it around their work.
    bool beschaeftigt() const { return beschaeftigt_; }
    void setzeBeschaeftigt(bool beschaeftigt);
    // While busy, `balken` (an export's "<i> von <n> Rechnungen") stands in place of
    // the export menu instead of the plain busy bar; clearing the busy flag removes it.
    void zeigeFortschritt(QWidget* balken);

    int ansicht() const { return ansicht_; }
    void setzeAnsicht(int ansicht);

    // Reads the stores of the segment shown and updates every text and button;
    // stores not opened yet are opened in the background first.
    void aktualisieren();
    // Whether stores are being opened in the background.
    bool laedt() const { return laedt_; }
    void bestandNeuLesen() override;

    // The actions behind the buttons, by the number (or id) of their row.
    void sicherungEinlesen();
    void stornieren(const QString& nummer);
    void pdfSichern(const QString& nummer);
    void mailAusAblage(const QString& nummer);
    void pdfTeilen(const QString& nummer);
    void angebotTeilen(const QString& nummer);
    void inRechnungWandeln(const QString& nummer);
    void angebotAblehnen(const QString& nummer);
    void angebotLoeschen(const QString& nummer);
    void eingangLoeschen(const QString& id);

    // Parts for tests.
    QLabel* titel() const { return titel_; }
    gemeinsam::Segmente* segmente() const { return segmente_; }
    QToolButton* sicherungKnopf() const { return sicherung_; }
    QToolButton* exportKnopf() const { return export_; }
    QMenu* exportMenue() const { return exportMenue_; }
    QProgressBar* exportWarten() const { return exportWarten_; }
    Kartenliste* rechnungsListe() const { return listen_[ausgang]; }
    Kartenliste* angebotsListe() const { return listen_[angebote]; }
    Kartenliste* eingangsListe() const { return listen_[eingang]; }
    AusgangsModell* ausgangsModell() const { return ausgangsModell_; }
    AngebotsModell* angebotsModell() const { return angebotsModell_; }
    EingangsModell* eingangsModell() const { return eingangsModell_; }
    // The segment's content: 0 waiting for the store, 1 the empty state, 2 the list.
    QStackedWidget* inhalt(int ansicht) const { return inhalte_[ansicht]; }
    // The reason beneath the waiting bar when the segment's store cannot be opened.
    QLabel* wartenGrund(int ansicht) const { return wartenGrund_[ansicht]; }
    QPushButton* leerSicherungKnopf() const { return leerSicherung_; }
    QLabel* eingangsKopfZeile() const { return eingangsKopf_; }

Q_SIGNALS:
    // The two entries of the export menu; the export flows connect to them.
    void datevExportGewuenscht();
    void prueferExportGewuenscht();

private:
    QWidget* baueLeer(int ansicht);
    void baueExportMenue();
    void zeige(int ansicht, bool offen, bool leer);
    // Brings the segment's list in line with its store, which must be open (or
    // have failed to open).
    void gleicheAb(int ansicht, const QDateTime& jetzt);
    void neuLesen();
    void meldung(const QString& text);

    geruest::Reitermelder& melder_;
    bool beschaeftigt_ = false;
    bool laedt_ = false;
    int ansicht_ = ausgang;
    // Per segment: rebuild its list at the next refresh even when its row count
    // still matches the store (a state changed, not the number of entries).
    bool neuLesen_[3] = {true, true, true};
    // The archive whose findings on opening were shown; they are said once.
    std::weak_ptr<const ablage::Ablage> befundeGezeigt_;

    QLabel* titel_;
    QToolButton* sicherung_;
    QToolButton* export_;
    QMenu* exportMenue_;
    QProgressBar* exportWarten_;
    QHBoxLayout* kopfleiste_;
    QPointer<QWidget> fortschritt_;
    gemeinsam::Segmente* segmente_;
    QStackedWidget* segmentStapel_;
    QStackedWidget* inhalte_[3];
    QLabel* wartenGrund_[3];
    Kartenliste* listen_[3];
    QPushButton* leerSicherung_ = nullptr;
    QLabel* eingangsKopf_;
    AusgangsModell* ausgangsModell_;
    AngebotsModell* angebotsModell_;
    EingangsModell* eingangsModell_;
};

}  // namespace erstellen_ui
