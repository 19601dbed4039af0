#include "erster_tag.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QThreadPool>

#include "app/erstellen/editor/editor_seite.h"
#include "app/erstellen/editor/erfolg_ansicht.h"
#include "app/erstellen/editor/karten/kunde_karte.h"
#include "hilfe/meldungsleser.h"

namespace erster_tag {

QWidget& Reise::seite(int index) const {
    geruest().waehle(index);
    QWidget* s = geruest().seite(index);
    if (!s) qFatal("Die Seite %d fehlt", index);
    return *s;
}

erstellen_ui::ErstellenSeite& Reise::editor() const {
    auto* s = qobject_cast<erstellen_ui::ErstellenSeite*>(&seite(1));
    if (!s) qFatal("Die Seite Erstellen fehlt");
    return *s;
}

void ruhe() {
    // Work in the background (a page opening its stores) delivers its result first.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QPushButton* knopfMitText(const QWidget& w, const QString& text) {
    for (QPushButton* k : w.findChildren<QPushButton*>()) {
        if (k->text() == text && k->isVisible()) return k;
    }
    return nullptr;
}

bool tippe(QWidget& wurzel, const QString& name, const QString& text) {
    QWidget* feld = nullptr;
    for (QWidget* w : wurzel.findChildren<QWidget*>(name)) {
        // A list (the country) is chosen by typing the start of an entry, as a
        // user does on a closed drop-down.
        if (w->isVisible() && (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
                               qobject_cast<QComboBox*>(w))) {
            feld = w;
            break;
        }
    }
    if (!feld) return false;
    feld->setFocus();
    QTest::keyClick(feld, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(feld, Qt::Key_Delete);
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, feld, Qt::Key_unknown, QString(c), Qt::NoModifier);
    return true;
}

bool zeigtText(const QWidget& wurzel, const QString& text) {
    for (QLabel* l : wurzel.findChildren<QLabel*>()) {
        if (l->isVisible() && l->text().contains(text)) return true;
    }
    return false;
}

bool naechsteRechnung(erstellen_ui::ErstellenSeite& e) {
    if (e.erfolgAnsicht() && e.erfolgAnsicht()->isVisible()) {
        auto* k = e.erfolgAnsicht()->findChild<QPushButton*>(QStringLiteral("naechsteRechnung"));
        if (!k) return false;
        k->click();
        ruhe();
    }
    return e.rollbereich()->isVisible();
}

bool waehleArt(erstellen_ui::ErstellenSeite& e, erstellen_ui::Rechnungsart art) {
    auto* k = e.findChild<QPushButton*>(QStringLiteral("art_") + erstellen_ui::name(art));
    if (!k || !k->isVisible()) return false;
    k->click();
    ruhe();
    return e.zustand().art == art;
}

bool waehleKunde(erstellen_ui::ErstellenSeite& e, const QString& name) {
    QComboBox* auswahl = e.kundeKarte()->bestandskunde();
    if (!auswahl->isVisible()) return false;
    const int ziel = auswahl->findText(name, Qt::MatchContains);
    if (ziel < 0) return false;
    auswahl->setFocus();
    while (auswahl->currentIndex() < ziel) QTest::keyClick(auswahl, Qt::Key_Down);
    while (auswahl->currentIndex() > ziel) QTest::keyClick(auswahl, Qt::Key_Up);
    ruhe();
    return auswahl->currentIndex() == ziel;
}

bool schreibeZeilen(erstellen_ui::ErstellenSeite& e, const QList<Zeile>& zeilen) {
    for (int i = 0; i < zeilen.size(); ++i) {
        QList<QWidget*> reihen = e.findChildren<QWidget*>(QStringLiteral("positionsZeile"));
        if (i >= reihen.size()) {
            QPushButton* neu = knopfMitText(e, QStringLiteral("Position hinzufügen"));
            if (!neu) return false;
            neu->click();
            ruhe();
            reihen = e.findChildren<QWidget*>(QStringLiteral("positionsZeile"));
        }
        if (i >= reihen.size()) return false;
        if (!tippe(*reihen[i], QStringLiteral("bezeichnung"),
                   QString::fromUtf8(zeilen[i].bezeichnung)) ||
            !tippe(*reihen[i], QStringLiteral("menge"), QString::fromUtf8(zeilen[i].menge)) ||
            !tippe(*reihen[i], QStringLiteral("preis"), QString::fromUtf8(zeilen[i].preis)))
            return false;
    }
    ruhe();
    return true;
}

QString stelleAus(Reise& r, QList<ausstellbeispiele::Dialogfolge::Schritt> fragen) {
    erstellen_ui::ErstellenSeite& e = r.editor();
    const qsizetype vorher = r.ablageAufPlatte().geoeffnet->rechnungen().size();
    fragen.append({QStringLiteral("Rechnung ausstellen?"), QStringLiteral("Ausstellen")});
    {
        ausstellbeispiele::Dialogfolge folge(fragen);
        e.hauptknopf()->click();
        if (!QTest::qWaitFor([&] { return folge.fertig() || !folge.fehler().isEmpty(); }, 10000))
            return QStringLiteral("keine Fragen: ") + testhilfe::sichtbareMeldung(&e);
        if (!folge.fehler().isEmpty()) return folge.fehler();
    }
    if (!QTest::qWaitFor([&] { return e.erfolgAnsicht() && e.erfolgAnsicht()->isVisible(); },
                         10000))
        return QStringLiteral("keine Erfolgsansicht: ") + testhilfe::sichtbareMeldung(&e);
    const auto archiv = r.ablageAufPlatte();
    if (!archiv.ok() || archiv.geoeffnet->rechnungen().size() != vorher + 1)
        return QStringLiteral("nicht abgelegt");
    return archiv.geoeffnet->rechnungen().last().nummer;
}

}  // namespace erster_tag
