#include "plattform/teilen_dialog.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include "plattform/dienste.h"

namespace plattform {

namespace {

QPushButton* knopf(QDialogButtonBox* leiste, const QString& text) {
    auto* k = leiste->addButton(text, QDialogButtonBox::ActionRole);
    k->setAutoDefault(false);
    return k;
}

bool kopiere(const QString& von, const QString& nach) {
    if (QFileInfo(von).canonicalFilePath() == QFileInfo(nach).canonicalFilePath()) return true;
    if (QFile::exists(nach) && !QFile::remove(nach)) return false;
    return QFile::copy(von, nach);
}

bool schreibe(const QString& pfad, const QByteArray& daten) {
    QFile f(pfad);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(daten) == daten.size() &&
           f.flush();
}

bool mail(const Mail& m) {
    const auto& programm = dienste().mailprogramm;
    return programm && programm->verfasse(m);
}

// The proposed file name of a text: its subject, without the characters that
// would make it a path or that file systems refuse.
QString textdateiname(const QString& betreff) {
    QString name;
    for (const QChar c : betreff) {
        const bool verboten =
            c.category() == QChar::Other_Control || QStringLiteral("/\\:*?\"<>|").contains(c);
        name += verboten ? QChar(u'-') : c;
    }
    name = name.trimmed();
    while (name.startsWith(QLatin1Char('.'))) name.remove(0, 1);
    if (name.isEmpty()) name = QStringLiteral("Text");
    return name + QStringLiteral(".txt");
}

std::optional<QString> speicherziel(const QString& titel, const QString& vorschlag) {
    const auto& dialoge = dienste().dateidialoge;
    return dialoge ? dialoge->speichereUnter(titel, vorschlag) : std::nullopt;
}

}  // namespace

TeilenDialog::TeilenDialog(QWidget* eltern) : QDialog(eltern), zeile_(new QLabel(this)) {
    setWindowTitle(QStringLiteral("Teilen"));
    setMinimumWidth(420);
    zeile_->setWordWrap(true);
    zeile_->setProperty("nebentext", true);
}

QString TeilenDialog::meldung() const { return zeile_->text(); }

void TeilenDialog::meldet(bool ok, const QString& gut, const QString& schlecht) {
    zeile_->setText(ok ? gut : schlecht);
    zeile_->setProperty("fehlertext", !ok);
    zeile_->setProperty("nebentext", ok);
    zeile_->style()->unpolish(zeile_);
    zeile_->style()->polish(zeile_);
}

TeilenDialog* TeilenDialog::fuerDatei(const QString& pfad, const QString& mimeTyp,
                                      const QString& betreff, QWidget* eltern) {
    auto* d = new TeilenDialog(eltern);
    const QString name = QFileInfo(pfad).fileName();
    auto* titel = new QLabel(betreff.isEmpty() ? name : betreff, d);
    titel->setProperty("dialogtitel", true);
    titel->setWordWrap(true);
    auto* datei = new QLabel(QStringLiteral("%1 (%2)").arg(name, mimeTyp), d);
    datei->setProperty("nebentext", true);
    // The ways to hand the file on, one under the other across the width.
    auto* wege = new QVBoxLayout;
    const auto weg = [d, wege](const QString& text) {
        auto* k = new QPushButton(text, d);
        k->setAutoDefault(false);
        wege->addWidget(k);
        return k;
    };
    QPushButton* speichern = weg(QStringLiteral("Kopie speichern …"));
    QPushButton* oeffnen = weg(QStringLiteral("Mit Standardprogramm öffnen"));
    QPushButton* ordner = weg(QStringLiteral("Ordner öffnen"));
    QPushButton* perMail = weg(QStringLiteral("Per E-Mail senden"));
    auto* leiste = new QDialogButtonBox(Qt::Horizontal, d);
    QPushButton* schliessen =
        leiste->addButton(QStringLiteral("Schließen"), QDialogButtonBox::RejectRole);
    schliessen->setDefault(true);
    connect(leiste, &QDialogButtonBox::rejected, d, &QDialog::reject);
    connect(speichern, &QPushButton::clicked, d, [d, pfad, name] {
        const auto ziel = speicherziel(QStringLiteral("Kopie von %1 speichern").arg(name), name);
        if (!ziel) return;
        d->meldet(kopiere(pfad, *ziel), QStringLiteral("Kopie gespeichert: %1").arg(*ziel),
                  QStringLiteral("Die Kopie konnte nicht gespeichert werden."));
    });
    connect(oeffnen, &QPushButton::clicked, d, [d, pfad] {
        d->meldet(QDesktopServices::openUrl(QUrl::fromLocalFile(pfad)), QStringLiteral("Geöffnet."),
                  QStringLiteral("Für diese Datei ist kein Programm eingerichtet."));
    });
    connect(ordner, &QPushButton::clicked, d, [d, pfad] {
        const QUrl url = QUrl::fromLocalFile(QFileInfo(pfad).absolutePath());
        d->meldet(QDesktopServices::openUrl(url), QStringLiteral("Ordner geöffnet."),
                  QStringLiteral("Der Ordner konnte nicht geöffnet werden."));
    });
    connect(perMail, &QPushButton::clicked, d, [d, pfad, betreff] {
        d->meldet(mail(Mail{betreff, {}, {}, {}, {pfad}}),
                  QStringLiteral("Das Mailprogramm ist geöffnet."),
                  QStringLiteral("Kein Mailprogramm gefunden."));
    });
    auto* spalte = new QVBoxLayout(d);
    spalte->addWidget(titel);
    spalte->addWidget(datei);
    spalte->addSpacing(8);
    spalte->addLayout(wege);
    spalte->addWidget(d->zeile_);
    spalte->addWidget(leiste);
    return d;
}

TeilenDialog* TeilenDialog::fuerText(const QString& text, const QString& betreff, QWidget* eltern) {
    auto* d = new TeilenDialog(eltern);
    auto* titel = new QLabel(betreff, d);
    titel->setProperty("dialogtitel", true);
    titel->setWordWrap(true);
    auto* inhalt = new QPlainTextEdit(text, d);
    inhalt->setReadOnly(true);
    inhalt->setAccessibleName(QStringLiteral("Text"));
    inhalt->setMinimumSize(420, 220);
    auto* leiste = new QDialogButtonBox(Qt::Horizontal, d);
    QPushButton* kopieren = knopf(leiste, QStringLiteral("Kopieren"));
    QPushButton* speichern = knopf(leiste, QStringLiteral("Speichern …"));
    QPushButton* perMail = knopf(leiste, QStringLiteral("Per E-Mail senden"));
    QPushButton* schliessen =
        leiste->addButton(QStringLiteral("Schließen"), QDialogButtonBox::RejectRole);
    schliessen->setDefault(true);
    connect(leiste, &QDialogButtonBox::rejected, d, &QDialog::reject);
    connect(kopieren, &QPushButton::clicked, d, [d, text] {
        QGuiApplication::clipboard()->setText(text);
        d->meldet(true, QStringLiteral("In die Zwischenablage kopiert."), {});
    });
    connect(speichern, &QPushButton::clicked, d, [d, text, betreff] {
        const auto ziel = speicherziel(betreff.trimmed().isEmpty()
                                           ? QStringLiteral("Text speichern")
                                           : QStringLiteral("„%1\" speichern").arg(betreff),
                                       textdateiname(betreff));
        if (!ziel) return;
        d->meldet(schreibe(*ziel, text.toUtf8()), QStringLiteral("Gespeichert: %1").arg(*ziel),
                  QStringLiteral("Der Text konnte nicht gespeichert werden."));
    });
    connect(perMail, &QPushButton::clicked, d, [d, text, betreff] {
        d->meldet(mail(Mail{betreff, {}, {}, text, {}}),
                  QStringLiteral("Das Mailprogramm ist geöffnet."),
                  QStringLiteral("Kein Mailprogramm gefunden."));
    });
    auto* spalte = new QVBoxLayout(d);
    spalte->addWidget(titel);
    spalte->addWidget(inhalt, 1);
    spalte->addWidget(leiste);
    spalte->addWidget(d->zeile_);
    return d;
}

}  // namespace plattform
