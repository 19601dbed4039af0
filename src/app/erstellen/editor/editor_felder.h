// The building blocks every editor card uses: a labelled text field (one line,
// or a description field growing from two to five lines), the line under a field
// that shows a tax-number finding, and choosing a combo box entry by its data.
//
// Fields announce every change, typed or set by assistive technology, through
// textGeaendert; text pushed in by the program (a loaded profile, an article)
// goes through setzeText and announces nothing.
#pragma once

#include <QComboBox>
#include <QVariant>
#include <QWidget>
#include <optional>

#include "domain/rechnung/pflichtangaben.h"
#include "domain/rechnung/steuernummern.h"

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace erstellen_ui {

class Textfeld : public QWidget {
    Q_OBJECT
public:
    // `name` becomes the object name of the edit (tests and drafts use the
    // field's name); `beschriftung` is the visible label and the accessible name.
    Textfeld(const QString& name, const QString& beschriftung, bool mehrzeilig = false,
             QWidget* eltern = nullptr);

    QString text() const;
    // Sets the text only when it differs, without announcing it, so cursor and
    // selection of a field the user is typing in stay where they are.
    void setzeText(const QString& text);

    // The edit itself: a QLineEdit, or a QPlainTextEdit when multi-line.
    QWidget* eingabe() const;
    QLineEdit* zeile() const { return zeile_; }
    QPlainTextEdit* bereich() const { return bereich_; }
    QLabel* beschriftung() const { return beschriftung_; }
    // The grey note under a long description; hidden otherwise.
    QLabel* notiz() const { return notiz_; }

Q_SIGNALS:
    void textGeaendert(const QString& text);

private:
    void passeHoeheAn();
    void zeigeNotiz();

    QLabel* beschriftung_;
    QLineEdit* zeile_ = nullptr;
    QPlainTextEdit* bereich_ = nullptr;
    QLabel* notiz_ = nullptr;
};

// The finding of a tax-number check under its field: an error in red with an
// error sign, a warning in dark amber with an info sign; hidden without one.
class Befundzeile : public QWidget {
    Q_OBJECT
public:
    explicit Befundzeile(QWidget* eltern = nullptr);
    void setze(const std::optional<steuernummern::Befund>& befund);
    QString text() const;
    bool istFehler() const { return fehler_; }

private:
    QLabel* zeichen_;
    QLabel* text_;
    std::optional<steuernummern::Befund> befund_;
    bool fehler_ = false;
};

// A row of controls that stands its children one below the other when its
// width does not hold them side by side (the narrow window). A segmented
// control among them is turned upright too. The widgets stay the same, so focus
// and open pop-ups survive the switch.
class Wechselreihe : public QWidget {
    Q_OBJECT
public:
    explicit Wechselreihe(QWidget* eltern = nullptr);
    void fuegeHinzu(QWidget* w, int dehnung = 0);
    // Ends the row with free space (left-aligned children).
    void fuegeDehnungHinzu();
    bool nebeneinander() const { return nebeneinander_; }

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* ereignis) override;

private:
    int bedarfNebeneinander() const;
    void richte(bool nebeneinander);

    QBoxLayout* reihe_;
    QList<QWidget*> kinder_;
    bool nebeneinander_ = true;
};

// A combo box of entries from the user's data (customer names): as wide as its
// column allows, never as its longest entry, with the shown entry ending in "…"
// when it is longer. The whole entry is its tooltip; the list shows every entry.
class KuerzendeAuswahl : public QComboBox {
    Q_OBJECT
public:
    explicit KuerzendeAuswahl(QWidget* eltern = nullptr);

protected:
    void paintEvent(QPaintEvent* ereignis) override;
};

// The country of an address, chosen from the countries by their German names;
// each entry's data is its ISO code, the form the e-invoice needs. Typing a
// name's first letters selects it. The label stands above, as at a text field.
class Landfeld : public QWidget {
    Q_OBJECT
public:
    // `name` becomes the object name of the combo box.
    Landfeld(const QString& name, const QString& beschriftung, QWidget* eltern = nullptr);

    QComboBox* auswahl() const { return auswahl_; }
    // Shows a stored value without announcing it: a code, or a name that can
    // only mean one country, as that country; empty as Germany; any other text
    // as an entry of its own that asks for a choice, so nothing is guessed.
    void setzeWert(const QString& wert);

Q_SIGNALS:
    // The user chose a country: its code.
    void codeGewaehlt(const QString& code);

private:
    KuerzendeAuswahl* auswahl_;
};

// A field's label, ending in " *" when issuing requires the field: the marks
// come from the same rule that refuses issuing without it.
QString pflichtBeschriftung(const QString& text, pflichtangaben::Wer wer,
                            pflichtangaben::Feld feld);

// A grey explanatory line that wraps.
QLabel* grauerText(const QString& text, QWidget* eltern = nullptr);

// Selects the entry whose data equals `wert` without announcing it. A value the
// list does not hold (from a draft or an article) is added as an entry of its
// own, shown by `textFuerFremdes`, so it is shown and kept, never replaced.
void waehleDaten(QComboBox* box, const QVariant& wert, const QString& textFuerFremdes);

// Sets visibility only when it changes (a hidden widget inside a hidden card
// would otherwise be shown again by the next update).
void zeige(QWidget* w, bool sichtbar);

}  // namespace erstellen_ui
