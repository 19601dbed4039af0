#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "app/gemeinsam/rueckfrage.h"
#include "hilfe/dialogfahrer.h"
#include "testhilfe.h"

using gemeinsam::Rueckfrage;

class TestRueckfrage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tastenNehmenNurMitAbsichtDieUnumkehrbareAntwort_data();
    void tastenNehmenNurMitAbsichtDieUnumkehrbareAntwort();
    void sichereAntwortHatFokusUndIstEinzigerStandard();
    void kuerzelSindEindeutig();
    void rotNurDieLetzteAntwort();
    void soHochWieDerUmbrocheneText();
    void janeinNurMitDerLetztenAntwort();
    void geschlossenMitDerSeiteKeineAntwort();
    void eigenerDialogWieDieFrage();
};

namespace {

const Rueckfrage ausstellen{.titel = QStringLiteral("Rechnung ausstellen?"),
                            .text = QStringLiteral("An Beispiel AG über 1.190,00 € brutto."),
                            .antworten = {QStringLiteral("Zurück"), QStringLiteral("Ausstellen")}};
const Rueckfrage vorhanden{.titel = QStringLiteral("Möglicherweise schon vorhanden"),
                           .text = QStringLiteral("Es gibt bereits K-0001 „Beispiel AG\"."),
                           .antworten = {QStringLiteral("Abbrechen"), QStringLiteral("Neu anlegen"),
                                         QStringLiteral("K-0001 verwenden")}};

// What frageMitTasten answers when the keys left the dialog open.
constexpr int nochOffen = 998;

QKeyCombination taste(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    return QKeyCombination(m, k);
}

// Asks `frage` in a window and answers it with `tasten`; the answer frage() gave.
int frageMitTasten(const Rueckfrage& frage, const QList<QKeyCombination>& tasten,
                   QString* befund = nullptr) {
    QWidget seite;
    seite.show();
    testhilfe::Dialogfahrer fahrer;
    fahrer.wennDialog([&](QWidget* dialog) {
        if (befund) *befund = testhilfe::pruefeSichereAntwort(dialog, frage.antworten.first());
        testhilfe::tippe(dialog, tasten);
        // Keys that answer nothing leave the dialog open; the test must not hang.
        QTimer::singleShot(300, dialog, [dialog] {
            if (auto* d = qobject_cast<QDialog*>(dialog)) d->done(nochOffen + 2);
        });
    });
    const int antwort = gemeinsam::frage(&seite, frage);
    if (!fahrer.erledigt()) return -100;
    return antwort;
}

}  // namespace

void TestRueckfrage::tastenNehmenNurMitAbsichtDieUnumkehrbareAntwort_data() {
    QTest::addColumn<bool>("dreiAntworten");
    QTest::addColumn<QList<QKeyCombination>>("tasten");
    QTest::addColumn<int>("antwort");  // -1: closed without an answer, nochOffen: still open
    const auto zwei = [](const char* name, QList<QKeyCombination> t, int a) {
        QTest::newRow(name) << false << t << a;
    };
    const auto drei = [](const char* name, QList<QKeyCombination> t, int a) {
        QTest::newRow(name) << true << t << a;
    };
    zwei("Return", {taste(Qt::Key_Return)}, 0);
    zwei("Enter", {taste(Qt::Key_Enter)}, 0);
    zwei("Escape", {taste(Qt::Key_Escape)}, -1);
    zwei("Leertaste", {taste(Qt::Key_Space)}, 0);
    zwei("Tab, Leertaste", {taste(Qt::Key_Tab), taste(Qt::Key_Space)}, 1);
    // The focus on the irreversible answer does not make it Return's.
    zwei("Tab, Return", {taste(Qt::Key_Tab), taste(Qt::Key_Return)}, 0);
    zwei("Tab, Enter", {taste(Qt::Key_Tab), taste(Qt::Key_Enter)}, 0);
    zwei("Tab, Escape", {taste(Qt::Key_Tab), taste(Qt::Key_Escape)}, -1);
    zwei("Tab, Tab, Return", {taste(Qt::Key_Tab), taste(Qt::Key_Tab), taste(Qt::Key_Return)}, 0);
    zwei("Umschalt+Tab, Leertaste",
         {taste(Qt::Key_Backtab, Qt::ShiftModifier), taste(Qt::Key_Space)}, 1);
    zwei("Alt+A", {taste(Qt::Key_A, Qt::AltModifier)}, 1);
    zwei("nur A", {taste(Qt::Key_A)}, nochOffen);
    drei("drei: Return", {taste(Qt::Key_Return)}, 0);
    drei("drei: Escape", {taste(Qt::Key_Escape)}, -1);
    drei("drei: Tab, Leertaste", {taste(Qt::Key_Tab), taste(Qt::Key_Space)}, 1);
    drei("drei: Tab, Tab, Leertaste",
         {taste(Qt::Key_Tab), taste(Qt::Key_Tab), taste(Qt::Key_Space)}, 2);
    drei("drei: Tab, Tab, Return", {taste(Qt::Key_Tab), taste(Qt::Key_Tab), taste(Qt::Key_Return)},
         0);
    drei("drei: Tab, Return", {taste(Qt::Key_Tab), taste(Qt::Key_Return)}, 0);
    drei("drei: Alt+N", {taste(Qt::Key_N, Qt::AltModifier)}, 1);
    drei("drei: Alt+K", {taste(Qt::Key_K, Qt::AltModifier)}, 2);
}

void TestRueckfrage::tastenNehmenNurMitAbsichtDieUnumkehrbareAntwort() {
    QFETCH(bool, dreiAntworten);
    QFETCH(QList<QKeyCombination>, tasten);
    QFETCH(int, antwort);
    QString befund;
    const int gegeben = frageMitTasten(dreiAntworten ? vorhanden : ausstellen, tasten, &befund);
    QCOMPARE(befund, QString());
    QCOMPARE(gegeben, antwort);
}

void TestRueckfrage::sichereAntwortHatFokusUndIstEinzigerStandard() {
    for (const Rueckfrage& frage : {ausstellen, vorhanden}) {
        QWidget seite;
        seite.show();
        std::unique_ptr<QDialog> d(gemeinsam::baueRueckfrage(&seite, frage));
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        QCOMPARE(testhilfe::pruefeSichereAntwort(d.get(), frage.antworten.first()), QString());
        // With the focus on another answer the safe one stays the default.
        testhilfe::tippe(d.get(), {taste(Qt::Key_Tab)});
        auto* fokus = qobject_cast<QPushButton*>(d->focusWidget());
        QVERIFY(fokus);
        QCOMPARE(QString(fokus->text()).remove('&'), frage.antworten[1]);
        QVERIFY(!fokus->isDefault());
        const auto knoepfe = d->findChildren<QPushButton*>();
        QCOMPARE(std::count_if(knoepfe.begin(), knoepfe.end(),
                               [](const QPushButton* k) { return k->isDefault(); }),
                 1);
        QCOMPARE(QString(knoepfe.first()->text()), frage.antworten.first());
        QVERIFY(knoepfe.first()->isDefault());
        // The title and the text as given, the text under its own name.
        QCOMPARE(d->windowTitle(), frage.titel);
        QCOMPARE(d->findChild<QLabel*>(QStringLiteral("titel"))->text(), frage.titel);
        QCOMPARE(d->findChild<QLabel*>(QStringLiteral("frage"))->text(), frage.text);
    }
}

void TestRueckfrage::kuerzelSindEindeutig() {
    // Answers beginning with the same letter get different ones; the safe answer
    // keeps its text, it is reached without one.
    const Rueckfrage frage{.titel = QStringLiteral("?"),
                           .antworten = {QStringLiteral("Abbrechen"), QStringLiteral("Löschen"),
                                         QStringLiteral("Löschen & sperren")}};
    std::unique_ptr<QDialog> d(gemeinsam::baueRueckfrage(nullptr, frage));
    QStringList texte;
    for (const QPushButton* k : d->findChildren<QPushButton*>()) texte << k->text();
    QCOMPARE(texte, (QStringList{QStringLiteral("Abbrechen"), QStringLiteral("&Löschen"),
                                 QStringLiteral("Löschen & sperren")}));

    const Rueckfrage gleich{.titel = QStringLiteral("?"),
                            .antworten = {QStringLiteral("Zurück"), QStringLiteral("Senden"),
                                          QStringLiteral("Speichern")}};
    d.reset(gemeinsam::baueRueckfrage(nullptr, gleich));
    texte.clear();
    for (const QPushButton* k : d->findChildren<QPushButton*>()) texte << k->text();
    QCOMPARE(texte, (QStringList{QStringLiteral("Zurück"), QStringLiteral("&Senden"),
                                 QStringLiteral("S&peichern")}));
}

void TestRueckfrage::rotNurDieLetzteAntwort() {
    Rueckfrage frage = ausstellen;
    frage.rot = true;
    std::unique_ptr<QDialog> d(gemeinsam::baueRueckfrage(nullptr, frage));
    const auto knoepfe = d->findChildren<QPushButton*>();
    QVERIFY(knoepfe.first()->styleSheet().isEmpty());
    QVERIFY(knoepfe.last()->styleSheet().contains(QStringLiteral("color")));
    d.reset(gemeinsam::baueRueckfrage(nullptr, ausstellen));
    QVERIFY(d->findChildren<QPushButton*>().last()->styleSheet().isEmpty());
}

// A text that wraps to several lines gets room for each, and the dialog no
// more: it once opened taller, with a gap between title and text.
void TestRueckfrage::soHochWieDerUmbrocheneText() {
    Rueckfrage frage = ausstellen;
    frage.text = QStringLiteral(
        "Es wird eine Stornorechnung (Typ 384) mit eigener Nummer und negierten Beträgen "
        "erstellt. Das Original bleibt unverändert erhalten — so verlangt es die GoBD.");
    std::unique_ptr<QDialog> d(gemeinsam::baueRueckfrage(nullptr, frage));
    d->show();
    QVERIFY(QTest::qWaitForWindowExposed(d.get()));
    const auto* kopf = d->findChild<QLabel*>(QStringLiteral("titel"));
    const auto* text = d->findChild<QLabel*>(QStringLiteral("frage"));
    QVERIFY(kopf && text);
    QVERIFY2(text->height() >= text->heightForWidth(text->width()),
             qPrintable(QString::number(text->height())));
    QVERIFY(text->heightForWidth(text->width()) > text->fontMetrics().height());  // wraps
    QVERIFY2(d->height() <= d->layout()->totalHeightForWidth(d->width()) + 2,
             qPrintable(QStringLiteral("%1 px statt %2 px")
                            .arg(d->height())
                            .arg(d->layout()->totalHeightForWidth(d->width()))));
    QVERIFY2(text->y() - kopf->geometry().bottom() <= 2 * d->layout()->spacing(),
             qPrintable(QString::number(text->y() - kopf->geometry().bottom())));
}

void TestRueckfrage::janeinNurMitDerLetztenAntwort() {
    const auto mit = [](const QString& knopf) {
        QWidget seite;
        seite.show();
        testhilfe::Dialogfahrer fahrer;
        fahrer.drueckeImDialog(knopf);
        const bool ja = gemeinsam::bestaetigt(&seite, vorhanden);
        return fahrer.fehler().isEmpty() && ja;
    };
    QVERIFY(!mit(QStringLiteral("Abbrechen")));
    QVERIFY(!mit(QStringLiteral("Neu anlegen")));
    QVERIFY(mit(QStringLiteral("K-0001 verwenden")));
    QVERIFY(!gemeinsam::bestaetigt(nullptr, Rueckfrage{.titel = QStringLiteral("?")}));
}

void TestRueckfrage::geschlossenMitDerSeiteKeineAntwort() {
    auto* seite = new QWidget;
    seite->show();
    testhilfe::Dialogfahrer fahrer;
    // The page goes while the question is open (a restore rebuilt it).
    fahrer.wennDialog([seite](QWidget*) { seite->deleteLater(); });
    QPointer<QWidget> da(seite);
    QCOMPARE(gemeinsam::frage(seite, ausstellen), -1);
    QVERIFY(fahrer.erledigt());
    QTRY_VERIFY(!da);
}

void TestRueckfrage::eigenerDialogWieDieFrage() {
    // A dialog of its own with a field: Return in the field takes the safe answer.
    QDialog d;
    auto* feld = new QLineEdit(&d);
    auto* abbrechen = new QPushButton(QStringLiteral("Abbrechen"), &d);
    auto* senden = new QPushButton(QStringLiteral("Senden"), &d);
    QObject::connect(abbrechen, &QPushButton::clicked, &d, &QDialog::reject);
    QObject::connect(senden, &QPushButton::clicked, &d, &QDialog::accept);
    gemeinsam::ordneAntworten(abbrechen, {senden});
    QCOMPARE(senden->text(), QStringLiteral("&Senden"));
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QCOMPARE(testhilfe::pruefeSichereAntwort(&d, QStringLiteral("Abbrechen")), QString());
    feld->setFocus();
    QTest::keyClick(feld, Qt::Key_Return);
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QVERIFY(!d.isVisible());
}

KONTIVO_TEST_MAIN(TestRueckfrage)
#include "test_rueckfrage.moc"
