/*
 * Builds the input widgets of the editor cards and keeps two paths apart. A change made in a
 * widget comes out as a signal of the field around it, while a value pushed in by the program is
 * compared with the shown one first and then set with the widget's signals blocked. Because
 * blocking also silences a field's own handlers, the setters must do that follow-up work
 * themselves. The country field leans on the shared combo box helper for this, and the row that
 * switches between side by side and stacked decides its arrangement from its width on each resize.
 */
#include "app/erstellen/editor/editor_felder.h"

#include <QAbstractTextDocumentLayout>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QStylePainter>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/erstellen/editor/editor_zustand.h"
#include "app/gemeinsam/farben.h"
#include "app/gemeinsam/segmente.h"
#include "domain/grundlagen/codetabelle.h"

namespace erstellen_ui {

Textfeld::Textfeld(const QString& name, const QString& beschriftung, bool mehrzeilig,
                   QWidget* eltern)
    : QWidget(eltern), beschriftung_(new QLabel(beschriftung, this)) {
    // The wrapper gets the suffix so that a search for the plain name finds the edit itself; the
    // page focuses fields by that name.
    setObjectName(name + QStringLiteral("Feld"));
    auto* spalte = new QVBoxLayout(this);
    spalte->setContentsMargins(0, 0, 0, 4);
    spalte->setSpacing(2);
    beschriftung_->setProperty("feldbeschriftung", true);
    beschriftung_->setStyleSheet(
        QStringLiteral("color: %1; font-size: 11px;").arg(farben::css(farben::nebentext)));
    spalte->addWidget(beschriftung_);

    if (mehrzeilig) {
        bereich_ = new QPlainTextEdit(this);
        bereich_->setObjectName(name);
        // Tab moves on to the next field instead of typing a tab character, so the keyboard can
        // leave the description.
        bereich_->setTabChangesFocus(true);
        bereich_->setAccessibleName(beschriftung);
        bereich_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        bereich_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        beschriftung_->setBuddy(bereich_);
        spalte->addWidget(bereich_);
        notiz_ = grauerText(QString(), this);
        notiz_->hide();
        spalte->addWidget(notiz_);
        // textChanged, not an edit-only signal: dictation and screen readers
        // change the text too.
        connect(bereich_, &QPlainTextEdit::textChanged, this, [this] {
            zeigeNotiz();
            passeHoeheAn();
            Q_EMIT textGeaendert(bereich_->toPlainText());
        });
        // A new width can rewrap the text without changing it. textChanged stays silent then, so
        // the height also follows the layout.
        connect(bereich_->document()->documentLayout(),
                &QAbstractTextDocumentLayout::documentSizeChanged, this,
                [this] { passeHoeheAn(); });
        // Nothing has been signalled yet, and an empty field needs its two-line height from the
        // start.
        passeHoeheAn();
    } else {
        zeile_ = new QLineEdit(this);
        zeile_->setObjectName(name);
        zeile_->setAccessibleName(beschriftung);
        zeile_->setClearButtonEnabled(false);
        beschriftung_->setBuddy(zeile_);
        spalte->addWidget(zeile_);
        connect(zeile_, &QLineEdit::textChanged, this, &Textfeld::textGeaendert);
    }
}

QWidget* Textfeld::eingabe() const {
    if (zeile_) return zeile_;
    return bereich_;
}

// Exactly one of zeile_ and bereich_ is set, by the constructor; a null zeile_ means the field is
// multi-line.
QString Textfeld::text() const { return zeile_ ? zeile_->text() : bereich_->toPlainText(); }

void Textfeld::setzeText(const QString& text) {
    if (this->text() == text) return;
    if (zeile_) {
        const QSignalBlocker sperre(zeile_);
        zeile_->setText(text);
    } else {
        {
            const QSignalBlocker sperre(bereich_);
            bereich_->setPlainText(text);
        }
        // The blocked textChanged would have updated the note and the height, so both are done by
        // hand here.
        zeigeNotiz();
        passeHoeheAn();
    }
}

// Only for multi-line fields: bereich_ and notiz_ are null in a single-line one.
void Textfeld::zeigeNotiz() {
    const std::optional<QString> hinweis = langerTextHinweis(bereich_->toPlainText());
    if (hinweis) notiz_->setText(*hinweis);
    zeige(notiz_, hinweis.has_value());
}

void Textfeld::passeHoeheAn() {
    // Two lines when empty, growing with the wrapped text up to five, then scrolling.
    const QFontMetrics mass(bereich_->font());
    int zeilen = 0;
    // Counts wrapped lines, not paragraphs. A block that is not laid out yet reports no lines and
    // counts as one: blocks with 2, 0 and 1 lines give 4.
    for (QTextBlock b = bereich_->document()->begin(); b.isValid(); b = b.next())
        zeilen += b.layout() ? std::max(1, b.layout()->lineCount()) : 1;
    zeilen = std::clamp(zeilen, 2, 5);
    const int rand = 2 * (bereich_->frameWidth() + int(bereich_->document()->documentMargin()));
    // With three lines of 15 pixels, a frame of 1 and a document margin of 4, this is 45 + 10 + 2
    // = 57.
    const int hoehe = zeilen * mass.lineSpacing() + rand + 2;
    // Setting the height can make the layout signal again, so an unchanged height is left alone.
    // The minimum is compared too, because the widget may happen to have this height without being
    // fixed at it.
    if (bereich_->height() != hoehe || bereich_->minimumHeight() != hoehe)
        bereich_->setFixedHeight(hoehe);
}

// ---- Landfeld ----------------------------------------------------------------------------

Landfeld::Landfeld(const QString& name, const QString& beschriftung, QWidget* eltern)
    : QWidget(eltern), auswahl_(new KuerzendeAuswahl(this)) {
    setObjectName(name + QStringLiteral("Feld"));
    auto* spalte = new QVBoxLayout(this);
    spalte->setContentsMargins(0, 0, 0, 4);
    spalte->setSpacing(2);
    auto* label = new QLabel(beschriftung, this);
    label->setProperty("feldbeschriftung", true);
    label->setStyleSheet(
        QStringLiteral("color: %1; font-size: 11px;").arg(farben::css(farben::nebentext)));
    label->setBuddy(auswahl_);
    spalte->addWidget(label);
    auswahl_->setObjectName(name);
    auswahl_->setAccessibleName(beschriftung);
    auswahl_->setMinimumContentsLength(10);
    // Filled before the signal is connected: the first entry added to an empty box becomes the
    // current one, which must not be announced as a choice.
    for (const codetabelle::Land& l : codetabelle::laender())
        auswahl_->addItem(QString::fromUtf16(l.name), QString::fromUtf16(l.code));
    spalte->addWidget(auswahl_);
    connect(auswahl_, &QComboBox::currentIndexChanged, this, [this](int) {
        const QString code = auswahl_->currentData().toString();
        // An entry made for an unknown stored text carries that text as its data. Selecting it
        // announces nothing, so no invalid code gets out.
        if (codetabelle::istLandescode(code)) Q_EMIT codeGewaehlt(code);
    });
}

// Blank text selects DE. A text that landescodeAus cannot resolve, say "Atlantis", becomes its own
// data, so setting it again finds the same entry instead of adding a second one.
void Landfeld::setzeWert(const QString& wert) {
    const QString text = wert.trimmed();
    const QString code =
        text.isEmpty() ? QStringLiteral("DE") : codetabelle::landescodeAus(text).value_or(text);
    waehleDaten(auswahl_, code, QStringLiteral("„%1\" – bitte Land wählen").arg(text));
}

// ---- Befundzeile ------------------------------------------------------------------------

Befundzeile::Befundzeile(QWidget* eltern)
    : QWidget(eltern), zeichen_(new QLabel(this)), text_(new QLabel(this)) {
    auto* reihe = new QHBoxLayout(this);
    reihe->setContentsMargins(0, 0, 0, 4);
    reihe->setSpacing(6);
    reihe->addWidget(zeichen_, 0, Qt::AlignTop);
    reihe->addWidget(text_, 1);
    text_->setWordWrap(true);
    // Matches the empty befund_: a first call of setze without a finding returns early and relies
    // on the line being hidden already.
    hide();
}

void Befundzeile::setze(const std::optional<steuernummern::Befund>& befund) {
    if (befund == befund_) return;
    befund_ = befund;
    if (!befund) {
        hide();
        return;
    }
    fehler_ = befund->fehler;
    const QStyle::StandardPixmap zeichen =
        fehler_ ? QStyle::SP_MessageBoxCritical : QStyle::SP_MessageBoxInformation;
    zeichen_->setPixmap(style()->standardIcon(zeichen).pixmap(14, 14));
    text_->setText(befund->text);
    text_->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;")
                             .arg(farben::css(fehler_ ? farben::fehler : farben::warnungDunkel)));
    show();
}

QString Befundzeile::text() const { return befund_ ? befund_->text : QString(); }

// ---- Wechselreihe -----------------------------------------------------------------------

Wechselreihe::Wechselreihe(QWidget* eltern)
    : QWidget(eltern), reihe_(new QBoxLayout(QBoxLayout::LeftToRight, this)) {
    // The row decides its arrangement itself and must not be held at the width
    // of its side-by-side form.
    reihe_->setSizeConstraint(QLayout::SetNoConstraint);
    reihe_->setContentsMargins(0, 0, 0, 0);
    reihe_->setSpacing(8);
}

void Wechselreihe::fuegeHinzu(QWidget* w, int dehnung) {
    w->setParent(this);
    kinder_.append(w);
    reihe_->addWidget(w, dehnung);
}

// The stretch is not in kinder_, so it adds nothing to the width the row asks for.
void Wechselreihe::fuegeDehnungHinzu() { reihe_->addStretch(1); }

// Width needed side by side, with gaps only between children that are not hidden: widths 120 and
// 90 with spacing 8 need 218. isHidden looks at the child's own state, so the sum is also right
// before the window is shown.
int Wechselreihe::bedarfNebeneinander() const {
    int summe = 0;
    int sichtbar = 0;
    for (QWidget* w : kinder_) {
        if (w->isHidden()) continue;
        ++sichtbar;
        if (qobject_cast<gemeinsam::Segmente*>(w)) {
            // Measured segment by segment, so the answer does not depend on
            // whether the control stands upright at the moment.
            for (QToolButton* k : w->findChildren<QToolButton*>()) summe += k->sizeHint().width();
        } else {
            summe += std::max(w->sizeHint().width(), w->minimumSizeHint().width());
        }
    }
    return summe + std::max(0, sichtbar - 1) * reihe_->spacing();
}

// Reports the widest single child instead of the sum, with a segmented control counted as its
// widest segment. A larger minimum would keep the parent from ever making the row narrow enough to
// stack.
QSize Wechselreihe::minimumSizeHint() const {
    int breite = 0;
    int hoehe = 0;
    for (QWidget* w : kinder_) {
        if (w->isHidden()) continue;
        int b = w->minimumSizeHint().width();
        if (qobject_cast<gemeinsam::Segmente*>(w)) {
            b = 0;
            for (QToolButton* k : w->findChildren<QToolButton*>())
                b = std::max(b, k->sizeHint().width());
        }
        breite = std::max(breite, b);
        hoehe = std::max(hoehe, w->minimumSizeHint().height());
    }
    return {breite, hoehe};
}

void Wechselreihe::resizeEvent(QResizeEvent* ereignis) {
    QWidget::resizeEvent(ereignis);
    // At a need of 218, a width of 218 stays in one row and 217 stacks. Comparing with
    // nebeneinander_ restyles the children only when the arrangement really changes.
    const bool passt = ereignis->size().width() >= bedarfNebeneinander();
    if (passt != nebeneinander_) richte(passt);
}

void Wechselreihe::richte(bool nebeneinander) {
    nebeneinander_ = nebeneinander;
    reihe_->setDirection(nebeneinander ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    for (QWidget* w : kinder_) {
        if (auto* segmente = qobject_cast<gemeinsam::Segmente*>(w)) {
            if (auto* innen = qobject_cast<QBoxLayout*>(segmente->layout()))
                innen->setDirection(nebeneinander ? QBoxLayout::LeftToRight
                                                  : QBoxLayout::TopToBottom);
            // Upright, the joined shapes would not meet: each segment becomes a
            // pill of its own, and gets its joined shape back in the row.
            for (QToolButton* k : segmente->findChildren<QToolButton*>()) {
                if (!nebeneinander) {
                    // The joined shape is saved once only; a second save while upright would store
                    // "einzeln" and lose it.
                    if (!k->property("segmentWaagrecht").isValid())
                        k->setProperty("segmentWaagrecht", k->property("segment"));
                    k->setProperty("segment", QStringLiteral("einzeln"));
                } else if (k->property("segmentWaagrecht").isValid()) {
                    k->setProperty("segment", k->property("segmentWaagrecht"));
                }
                // A style sheet does not look at a changed property by itself; unpolish and polish
                // make it choose the rules for the new shape.
                k->style()->unpolish(k);
                k->style()->polish(k);
            }
        }
    }
    // The stacked form needs another height, so the parent layout has to ask for the size hints
    // again.
    updateGeometry();
}

// ---- KuerzendeAuswahl ------------------------------------------------------------

KuerzendeAuswahl::KuerzendeAuswahl(QWidget* eltern) : QComboBox(eltern) {
    // Sizes the box by the minimum contents length instead of its entries, so one long name cannot
    // widen the column.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(12);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QComboBox::currentTextChanged, this,
            [this](const QString& text) { setToolTip(text); });
}

void KuerzendeAuswahl::paintEvent(QPaintEvent*) {
    QStylePainter maler(this);
    maler.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    maler.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect feld =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // Shortens only the copy in the style option; currentText() of the box stays whole. An edit
    // field 100 pixels wide leaves 96 for the text, and a very narrow box is held at 0 instead of
    // going negative.
    option.currentText =
        fontMetrics().elidedText(option.currentText, Qt::ElideRight, std::max(0, feld.width() - 4));
    maler.drawControl(QStyle::CE_ComboBoxLabel, option);
}

// ---- Helpers ------------------------------------------------------------------------

QString pflichtBeschriftung(const QString& text, pflichtangaben::Wer wer,
                            pflichtangaben::Feld feld) {
    return pflichtangaben::istPflicht(wer, feld) ? text + QStringLiteral(" *") : text;
}

QLabel* grauerText(const QString& text, QWidget* eltern) {
    auto* l = new QLabel(text, eltern);
    l->setWordWrap(true);
    l->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12px;").arg(farben::css(farben::nebentext)));
    return l;
}

void waehleDaten(QComboBox* box, const QVariant& wert, const QString& textFuerFremdes) {
    // The common case on a keystroke: the box already shows the value.
    if (box->currentIndex() >= 0 && box->currentData() == wert) return;
    int stelle = box->findData(wert);
    // Must stand before addItem: adding to an empty box already selects the new entry and would
    // signal it.
    const QSignalBlocker sperre(box);
    if (stelle < 0) {
        box->addItem(textFuerFremdes, wert);
        stelle = box->count() - 1;
    }
    if (box->currentIndex() != stelle) box->setCurrentIndex(stelle);
}

void zeige(QWidget* w, bool sichtbar) {
    // isHidden is the widget's own flag, whereas isVisible is also false inside a hidden card.
    // Hidden and wanted gives true == true and shows it; shown and unwanted gives false == false
    // and hides it; otherwise nothing happens.
    if (w->isHidden() == sichtbar) w->setVisible(sichtbar);
}

}  // namespace erstellen_ui
