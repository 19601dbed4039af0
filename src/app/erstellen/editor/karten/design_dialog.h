// The look of the editor's documents: the dialog "Aussehen der Rechnung" (layout,
// accent colour, font family, footer text, a sample PDF of the current form) and
// the actions of the logo and design rows in the company card.
#pragma once

#include <QAbstractButton>
#include <QDialog>
#include <QList>
#include <array>

#include "domain/beleg/belegdesign.h"

class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace erstellen_ui {

class ErstellenSeite;

struct Layoutwahl {
    belegdesign::Beleglayout layout;
    const char16_t* titel;
    const char16_t* beschreibung;
};
inline constexpr std::array<Layoutwahl, 3> layouts{{
    {belegdesign::Beleglayout::konservativ, u"Konservativ",
     u"Nüchterner Geschäftsbrief, dünne Linien — wirkt gesetzt"},
    {belegdesign::Beleglayout::signal, u"Signal",
     u"Farbige Kopfzone, kräftige Titelzeile — fällt auf"},
    {belegdesign::Beleglayout::technisch, u"Technisch",
     u"Schreibmaschinenschrift für Nummern und Beträge, Haarlinien"},
}};

struct Farbwahl {
    const char16_t* name;
    qint64 argb;
};
// The accent colours offered; the dialog shows only the colour, the name is
// what assistive technology reads.
inline constexpr std::array<Farbwahl, 6> farbpalette{{
    {u"Grün", 0xFF16A34A},
    {u"Blau", 0xFF1D4ED8},
    {u"Anthrazit", 0xFF1F2937},
    {u"Bordeaux", 0xFF9F1239},
    {u"Waldgrün", 0xFF166534},
    {u"Kupfer", 0xFFB45309},
}};

struct Schriftwahl {
    belegdesign::Belegschrift schrift;
    const char16_t* text;
};
inline constexpr std::array<Schriftwahl, 3> schriften{{
    {belegdesign::Belegschrift::serifenlos, u"Serifenlos (Standard)"},
    {belegdesign::Belegschrift::serife, u"Mit Serifen"},
    {belegdesign::Belegschrift::schreibmaschine, u"Schreibmaschine"},
}};

// One colour swatch: a circle, marked with a dark ring and a white tick when
// it is the chosen colour.
class Farbfeld : public QAbstractButton {
    Q_OBJECT
public:
    Farbfeld(const Farbwahl& wahl, QWidget* eltern = nullptr);
    qint64 argb() const { return argb_; }
    bool markiert() const { return markiert_; }
    void setzeMarkiert(bool markiert);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* ereignis) override;

private:
    qint64 argb_;
    bool markiert_ = false;
};

class DesignDialog : public QDialog {
    Q_OBJECT
public:
    // Starts from a copy of `design`; nothing is stored by the dialog itself.
    explicit DesignDialog(const belegdesign::Belegdesign& design, QWidget* eltern = nullptr);

    // The working design with the footer field's text as it stands.
    belegdesign::Belegdesign arbeitsdesign() const;
    // What "Übernehmen" takes over: the working design, its footer trimmed.
    belegdesign::Belegdesign ergebnis() const;

    QRadioButton* layoutKnopf(int index) const { return layoutKnoepfe_.at(index); }
    Farbfeld* farbfeld(int index) const { return farbfelder_.at(index); }
    QComboBox* schrift() const { return schrift_; }
    QPlainTextEdit* fusstext() const { return fusstext_; }
    QPushButton* vorschauKnopf() const { return vorschau_; }
    QPushButton* abbrechenKnopf() const { return abbrechen_; }
    QPushButton* uebernehmenKnopf() const { return uebernehmen_; }

Q_SIGNALS:
    // "Vorschau": a sample of the current form with this design.
    void probeGewuenscht(const belegdesign::Belegdesign& design);

private:
    void zeigeWahl();

    belegdesign::Belegdesign design_;
    QList<QRadioButton*> layoutKnoepfe_;
    QList<QWidget*> kacheln_;
    QList<Farbfeld*> farbfelder_;
    QComboBox* schrift_;
    QPlainTextEdit* fusstext_;
    QPushButton* vorschau_;
    QPushButton* abbrechen_;
    QPushButton* uebernehmen_;
};

// The design row's "Ändern": shows the dialog; "Übernehmen" stores the design
// and the editor takes it over.
void designWaehlen(ErstellenSeite& seite);
// The logo row's "Wählen"/"Ändern": picks an image, refuses one the document
// writer cannot decode, stores it as the logo.
void logoWaehlen(ErstellenSeite& seite);
// The logo row's "Entfernen".
void logoEntfernen(ErstellenSeite& seite);

}  // namespace erstellen_ui
