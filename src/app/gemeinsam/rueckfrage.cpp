#include "app/gemeinsam/rueckfrage.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/gemeinsam/farben.h"

namespace gemeinsam {

namespace {

// `text` with an '&' before its first letter not yet in `vergeben` (which takes
// it); a text that already names its letter stays as it is.
QString mitKuerzel(const QString& text, QString& vergeben) {
    if (text.contains(QLatin1Char('&'))) return text;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar zeichen = text[i].toLower();
        if (!zeichen.isLetter() || vergeben.contains(zeichen)) continue;
        vergeben += zeichen;
        return text.left(i) + QLatin1Char('&') + text.mid(i);
    }
    return text;
}

}  // namespace

void ordneAntworten(QPushButton* sicher, const QList<QPushButton*>& andere) {
    QString vergeben;
    for (QPushButton* knopf : andere) {
        // Not even the focus makes it the default: Return then still takes the
        // dialog's default, the safe answer.
        knopf->setAutoDefault(false);
        knopf->setDefault(false);
        knopf->setText(mitKuerzel(knopf->text(), vergeben));
    }
    sicher->setAutoDefault(true);
    sicher->setDefault(true);
    // Given before the dialog shows, the focus waits there until it does.
    sicher->setFocus(Qt::OtherFocusReason);
}

QDialog* baueRueckfrage(QWidget* eltern, const Rueckfrage& frage) {
    auto* dialog = new QDialog(eltern);
    dialog->setObjectName(QStringLiteral("rueckfrage"));
    dialog->setWindowTitle(frage.titel);
    dialog->setAccessibleName(frage.titel);
    dialog->setModal(true);

    auto* kopf = new QLabel(frage.titel, dialog);
    kopf->setObjectName(QStringLiteral("titel"));
    QFont fett = kopf->font();
    fett.setPointSizeF(fett.pointSizeF() * 1.2);
    fett.setWeight(QFont::Bold);
    kopf->setFont(fett);
    kopf->setWordWrap(true);
    kopf->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    kopf->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* text = new QLabel(frage.text, dialog);
    text->setObjectName(QStringLiteral("frage"));
    text->setWordWrap(true);
    text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* reihe = new QHBoxLayout;
    reihe->addStretch(1);
    QList<QPushButton*> knoepfe;
    for (qsizetype i = 0; i < frage.antworten.size(); ++i) {
        auto* knopf = new QPushButton(frage.antworten[i], dialog);
        QObject::connect(knopf, &QPushButton::clicked, dialog,
                         [dialog, i] { dialog->done(int(i) + 2); });
        reihe->addWidget(knopf);
        knoepfe.append(knopf);
    }
    if (frage.rot && knoepfe.size() > 1)
        knoepfe.last()->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; font-weight: bold; }")
                .arg(farben::css(farben::fehler)));
    if (!knoepfe.isEmpty()) ordneAntworten(knoepfe.first(), knoepfe.mid(1));

    auto* spalte = new QVBoxLayout(dialog);
    spalte->setSpacing(12);
    spalte->addWidget(kopf);
    spalte->addWidget(text);
    // Height left over when the text wraps to fewer lines than the first
    // estimate goes below the text, not between title and text.
    spalte->addStretch(1);
    spalte->addLayout(reihe);
    dialog->setMinimumWidth(420);
    dialog->setMaximumWidth(560);
    // As tall as the wrapped text needs at the width it opens with.
    const int breite = std::clamp(dialog->sizeHint().width(), 420, 560);
    if (spalte->hasHeightForWidth()) dialog->resize(breite, spalte->totalHeightForWidth(breite));
    return dialog;
}

int frage(QWidget* eltern, const Rueckfrage& frage) {
    const QPointer<QWidget> aufrufer(eltern);
    // A page that goes while the question is open takes the dialog with it.
    const QPointer<QDialog> dialog = baueRueckfrage(eltern, frage);
    const int antwort = dialog->exec();
    if (!dialog) return -1;
    delete dialog;
    if ((eltern && !aufrufer) || antwort < 2) return -1;
    return antwort - 2;
}

bool bestaetigt(QWidget* eltern, const Rueckfrage& frage) {
    return !frage.antworten.isEmpty() &&
           gemeinsam::frage(eltern, frage) == int(frage.antworten.size()) - 1;
}

}  // namespace gemeinsam
