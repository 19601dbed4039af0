#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QToolButton>

#include "app/pruefen/ampelzeile.h"
#include "app/pruefen/postfach_karte.h"
#include "hilfe/dialogfahrer.h"
#include "hilfe/umgebung.h"
#include "testhilfe.h"

using postfach::Abrufergebnis;
using postfach_ui::PostfachKarte;

namespace {

const QString kZugang = QStringLiteral(
    "{\"server\":\"imap.example.org\",\"port\":993,\"benutzer\":\"ich@example.org\","
    "\"ordner\":\"Rechnungen\",\"sicher\":true}");

QLineEdit* feld(QWidget* d, const char* name) {
    return d->findChild<QLineEdit*>(QString::fromLatin1(name));
}

QStringList sichtbareTexte(const QWidget& w) {
    QStringList aus;
    for (QLabel* l : w.findChildren<QLabel*>())
        if (l->isVisibleTo(&w)) aus << l->text();
    for (QAbstractButton* k : w.findChildren<QAbstractButton*>())
        if (k->isVisibleTo(&w)) aus << k->text() << k->accessibleName();
    return aus;
}

}  // namespace

class TestPostfachKarte : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void ohneKontoVerbinden();
    void vorlageFuelltNurLeerenServer();
    void unvollstaendigBleibtOffen();
    void gespeichertesPasswortBleibt();
    void schluesselbundFehlerImDialog();
    void verbindungTrennen();
    void abrufBeschaeftigtUndFertig();
    void abrufFehlerZeigtText();
    void fundzeileOeffnetBeleg();

private:
    void mitKonto(const QString& passwort = QStringLiteral("geheim")) {
        welt_->einstellungen->setzeText(QStringLiteral("postfach_zugang"), kZugang);
        if (!passwort.isEmpty())
            welt_->schluesselbund->eintraege[QStringLiteral("postfach_passwort")] = passwort;
    }
    std::unique_ptr<testhilfe::Testumgebung> welt_;
};

void TestPostfachKarte::init() { welt_ = std::make_unique<testhilfe::Testumgebung>(); }
void TestPostfachKarte::cleanup() { welt_.reset(); }

void TestPostfachKarte::ohneKontoVerbinden() {
    PostfachKarte karte([](const eingang::Eingangsergebnis&) {});
    karte.show();
    QVERIFY(karte.verbindenKnopf()->isVisible());
    QVERIFY(!karte.nachsehenKnopf()->isVisible());
    QVERIFY(!karte.aendernKnopf()->isVisible());
    testhilfe::Dialogfahrer fahrer;
    fahrer.wennDialog([](QWidget* d) {
        QVERIFY(sichtbareTexte(*d).contains(QStringLiteral("Passwort *")));
        feld(d, "email")->setText(QStringLiteral("ich@gmx.de"));
        feld(d, "passwort")->setText(QStringLiteral(" geheim "));
        QVERIFY(testhilfe::druecke(d, QStringLiteral("Speichern")));
    });
    karte.verbindenKnopf()->click();
    QVERIFY(fahrer.erledigt());
    QCOMPARE(fahrer.titel(), QStringLiteral("Postfach verbinden"));
    QVERIFY(karte.nachsehenKnopf()->isVisible());
    QVERIFY(karte.aendernKnopf()->isVisible());
    QCOMPARE(karte.zustand().kontozeile(), QStringLiteral("ich@gmx.de · INBOX"));
    QCOMPARE(karte.zustand().zugang()->server, QStringLiteral("imap.gmx.net"));
    QCOMPARE(welt_->schluesselbund->eintraege[QStringLiteral("postfach_passwort")],
             QStringLiteral(" geheim "));
    // The password shows nowhere on the card.
    for (const QString& t : sichtbareTexte(karte)) QVERIFY(!t.contains(QStringLiteral("geheim")));
}

void TestPostfachKarte::vorlageFuelltNurLeerenServer() {
    PostfachKarte karte([](const eingang::Eingangsergebnis&) {});
    testhilfe::Dialogfahrer fahrer;
    fahrer.wennDialog([](QWidget* d) {
        feld(d, "server")->setText(QStringLiteral("mail.eigen.de"));
        feld(d, "port")->setText(QStringLiteral("143"));
        feld(d, "email")->setText(QStringLiteral("ich@gmail.com"));
        QCOMPARE(feld(d, "server")->text(), QStringLiteral("mail.eigen.de"));
        QCOMPARE(feld(d, "port")->text(), QStringLiteral("143"));
        feld(d, "server")->clear();
        feld(d, "email")->setText(QStringLiteral("du@gmail.com"));
        QCOMPARE(feld(d, "server")->text(), QStringLiteral("imap.gmail.com"));
        QCOMPARE(feld(d, "port")->text(), QStringLiteral("993"));
        QVERIFY(testhilfe::druecke(d, QStringLiteral("Abbrechen")));
    });
    karte.einrichten();
    QVERIFY(fahrer.erledigt());
    QVERIFY(!welt_->einstellungen->text(QStringLiteral("postfach_zugang")));
}

void TestPostfachKarte::unvollstaendigBleibtOffen() {
    PostfachKarte karte([](const eingang::Eingangsergebnis&) {});
    testhilfe::Dialogfahrer fahrer;
    fahrer.wennDialog([](QWidget* d) {
        feld(d, "email")->setText(QStringLiteral("ich@example.org"));
        feld(d, "server")->setText(QStringLiteral("imap.example.org"));
        feld(d, "port")->setText(QStringLiteral("0"));
        QVERIFY(testhilfe::druecke(d, QStringLiteral("Speichern")));
        QVERIFY(d->isVisible());
        feld(d, "port")->setText(QStringLiteral("993"));
        feld(d, "server")->setText(QStringLiteral("   "));
        QVERIFY(testhilfe::druecke(d, QStringLiteral("Speichern")));
        QVERIFY(d->isVisible());
        QVERIFY(!d->findChild<QLabel*>(QStringLiteral("fehler"))->isHidden());
        QVERIFY(testhilfe::druecke(d, QStringLiteral("Abbrechen")));
    });
    karte.einrichten();
    QVERIFY(fahrer.erledigt());
    QVERIFY(!welt_->einstellungen->text(QStringLiteral("postfach_zugang")));
    QVERIFY(!karte.zustand().zugang());
}

void TestPostfachKarte::gespeichertesPasswortBleibt() {
    mitKonto();
    PostfachKarte karte([](const eingang::Eingangsergebnis&) {});
    testhilfe::Dialogfahrer fahrer;
    fahrer.wennDialog([](QWidget* d) {
        QVERIFY(sichtbareTexte(*d).contains(QStringLiteral("Passwort (leer = unverändert)")));
        QCOMPARE(feld(d, "passwort")->text(), QString());
        QCOMPARE(feld(d, "ordner")->text(), QStringLiteral("Rechnungen"));
        feld(d, "ordner")->setText(QStringLiteral("  "));
        QVERIFY(testhilfe::druecke(d, QStringLiteral("Speichern")));
    });
    karte.aendernKnopf()->click();
    QVERIFY(fahrer.erledigt());
    QCOMPARE(karte.zustand().zugang()->ordner, QStringLiteral("INBOX"));
    QCOMPARE(welt_->schluesselbund->eintraege[QStringLiteral("postfach_passwort")],
             QStringLiteral("geheim"));
}

void TestPostfachKarte::schluesselbundFehlerImDialog() {
    PostfachKarte karte([](const eingang::Eingangsergebnis&) {});
    welt_->schluesselbund->stoerung = QStringLiteral("Schlüsselbund gesperrt");
    testhilfe::Dialogfahrer fahrer;
    QString gezeigt;
    fahrer.wennDialog([&gezeigt](QWidget* d) {
        feld(d, "email")->setText(QStringLiteral("ich@gmx.de"));
        feld(d, "passwort")->setText(QStringLiteral("geheim"));
        QVERIFY(testhilfe::druecke(d, QStringLiteral("Speichern")));
        QVERIFY(d->isVisible());
        gezeigt = d->findChild<QLabel*>(QStringLiteral("fehler"))->text();
        QVERIFY(testhilfe::druecke(d, QStringLiteral("Abbrechen")));
    });
    karte.einrichten();
    QVERIFY(fahrer.erledigt());
    QVERIFY2(gezeigt.contains(QStringLiteral("Schlüsselbund gesperrt")), qPrintable(gezeigt));
    QVERIFY(!gezeigt.contains(QStringLiteral("geheim")));
    // The account was stored, so the card shows it.
    QVERIFY(karte.zustand().zugang());
}

void TestPostfachKarte::verbindungTrennen() {
    mitKonto();
    welt_->einstellungen->setzeText(QStringLiteral("postfach_gesehen"), QStringLiteral("[\"a\"]"));
    PostfachKarte karte([](const eingang::Eingangsergebnis&) {});
    karte.show();
    testhilfe::Dialogfahrer fahrer;
    fahrer.drueckeImDialog(QStringLiteral("Verbindung trennen"));
    karte.aendernKnopf()->click();
    QVERIFY(fahrer.erledigt());
    QVERIFY(!karte.zustand().zugang());
    QVERIFY(karte.verbindenKnopf()->isVisible());
    QVERIFY(welt_->einstellungen->alleSchluessel().isEmpty());
    QVERIFY(!welt_->schluesselbund->eintraege.count(QStringLiteral("postfach_passwort")));
}

void TestPostfachKarte::abrufBeschaeftigtUndFertig() {
    mitKonto();
    auto tor = std::make_shared<QSemaphore>();
    PostfachKarte karte([](const eingang::Eingangsergebnis&) {},
                        [tor](const postfach_ui::Abrufauftrag& a) {
                            tor->acquire();
                            Abrufergebnis e;
                            e.angesehen = a.passwort == QStringLiteral("geheim") ? 31 : -1;
                            return e;
                        });
    karte.show();
    // A progress indicator beside the button, only while the mailbox is fetched.
    const auto warten = [&karte] {
        const QList<QProgressBar*> balken = karte.findChildren<QProgressBar*>();
        return std::any_of(balken.cbegin(), balken.cend(), [](const QProgressBar* b) {
            return b->isVisible() && b->minimum() == 0 && b->maximum() == 0 &&
                   !b->accessibleName().isEmpty();
        });
    };
    QVERIFY(!warten());
    karte.nachsehenKnopf()->click();
    QVERIFY(!karte.nachsehenKnopf()->isEnabled());
    QCOMPARE(karte.nachsehenKnopf()->text(), QStringLiteral("Sieht nach …"));
    QVERIFY(warten());
    QVERIFY(!karte.aendernKnopf()->isEnabled());
    karte.nachsehen();  // a second fetch while one runs starts nothing
    tor->release();
    QTRY_VERIFY(!karte.zustand().beschaeftigt());
    QVERIFY(karte.nachsehenKnopf()->isEnabled());
    QVERIFY(karte.aendernKnopf()->isEnabled());
    QCOMPARE(karte.nachsehenKnopf()->text(), QStringLiteral("Jetzt nachsehen"));
    QVERIFY(!warten());
    QCOMPARE(karte.findChild<QLabel*>(QStringLiteral("postfachMeldung"))->text(),
             QStringLiteral("Keine neuen Rechnungen gefunden (31 Mails angesehen)."));
    QCOMPARE(tor->available(), 0);
}

void TestPostfachKarte::abrufFehlerZeigtText() {
    mitKonto();
    PostfachKarte karte([](const eingang::Eingangsergebnis&) {},
                        [](const postfach_ui::Abrufauftrag&) {
                            Abrufergebnis e;
                            e.fehler =
                                postfach::klartext(QStringLiteral("NO [AUTHENTICATIONFAILED]"));
                            return e;
                        });
    karte.show();
    karte.nachsehenKnopf()->click();
    QTRY_VERIFY(!karte.zustand().beschaeftigt());
    const QString text = karte.findChild<QLabel*>(QStringLiteral("postfachMeldung"))->text();
    QVERIFY2(text.startsWith(QStringLiteral("Benutzername oder Passwort")), qPrintable(text));
    QVERIFY(karte.nachsehenKnopf()->isEnabled());

    // Without a password the text comes at once, without a busy phase.
    welt_->schluesselbund->eintraege.clear();
    karte.nachsehenKnopf()->click();
    QVERIFY(!karte.zustand().beschaeftigt());
    QCOMPARE(karte.findChild<QLabel*>(QStringLiteral("postfachMeldung"))->text(),
             QStringLiteral("Es ist kein Passwort hinterlegt. Bitte die Verbindung noch einmal "
                            "einrichten."));
}

void TestPostfachKarte::fundzeileOeffnetBeleg() {
    mitKonto();
    std::optional<QString> geoeffnet;
    PostfachKarte karte([&geoeffnet](const eingang::Eingangsergebnis& e) { geoeffnet = e.name; },
                        [](const postfach_ui::Abrufauftrag&) {
                            Abrufergebnis e;
                            postfach::Fundstueck f;
                            f.absender = QStringLiteral("a@example.org");
                            f.betreff = QStringLiteral("Rechnung 7");
                            f.dateiname = QStringLiteral("RE-7.pdf");
                            f.bytes = "%PDF-1.4\n%%EOF\n";
                            f.ergebnis = eingang::liesEingang(f.bytes, f.dateiname);
                            e.funde = {f};
                            return e;
                        });
    karte.show();
    karte.nachsehenKnopf()->click();
    QTRY_VERIFY(!karte.zustand().beschaeftigt());
    const auto zeilen = karte.findChildren<pruef_ui::Ampelzeile*>();
    QCOMPARE(zeilen.size(), 1);
    QCOMPARE(zeilen[0]->zeile(), QStringLiteral("a@example.org · nur ein PDF ohne Rechnungsdaten"));
    QVERIFY(karte.findChild<QLabel*>(QStringLiteral("postfachMeldung"))->isHidden());
    zeilen[0]->click();
    QCOMPARE(geoeffnet, std::optional<QString>(QStringLiteral("RE-7.pdf")));
}

KONTIVO_TEST_MAIN(TestPostfachKarte)
#include "test_postfach_karte.moc"
