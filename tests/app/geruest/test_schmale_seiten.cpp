// Every page of the shell, and the settings dialogs, in the narrowest window the
// program allows and a little wider, filled with the longest data a user may
// have: nothing may reach beyond the window or need a sideways scroll bar.
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "app/erstellen/daten/speicherregister.h"
#include "app/erstellen/offen/offen_seite.h"
#include "app/erstellen/rechnungen/rechnungen_seite.h"
#include "app/gemeinsam/gekuerzter_text.h"
#include "app/geruest/geruest.h"
#include "app/profil.h"
#include "app/pruefen/postfach_karte.h"
#include "app/uebergabe/uebergabe_leiste.h"
#include "beispiele.h"
#include "domain/ablage/ablage.h"
#include "domain/ablage/eingangsablage.h"
#include "domain/bestaende/angebote.h"
#include "domain/bestaende/artikel.h"
#include "domain/bestaende/entwuerfe.h"
#include "domain/bestaende/kunden.h"
#include "hilfe/barrierefreiheit.h"
#include "hilfe/umgebung.h"
#include "testhilfe.h"

namespace {

// 64 characters each, the longest a name field takes in practice, without a
// space a line could break at late.
const QString langerVerkaeufer =
    QStringLiteral("Internationale Handels- und Dienstleistungsgesellschaft Nordwest");
const QString langerKaeufer =
    QStringLiteral("Bäckerei Müller & Söhne Vertriebs- und Verwaltungsgesellschaft mbH");
const QString langeStrasse =
    QStringLiteral("Oberer Rheinuferweg an der Alten Schiffsanlegestelle 128a, Hinterhaus");
const QString langerArtikel = QStringLiteral(
    "Wartung und Instandsetzung der Klimaanlagen im Verwaltungsgebäude einschließlich "
    "Filtertausch, Kältemittelprüfung und Dokumentation nach Betreiberpflichten");

QString text(const QString& s) { return s; }
QString text(const std::optional<QString>& s) { return s.value_or(QString()); }

template <class O>
auto& offen(O oeffnung) {
    if (!oeffnung.ok()) qFatal("store: %s", qPrintable(text(oeffnung.fehler)));
    return *oeffnung.geoeffnet;
}

modell::Partei langerKunde() {
    modell::Partei p = beispiel::kaeufer();
    p.name = langerKaeufer;
    p.strasse = langeStrasse;
    p.ort = QStringLiteral("Frankfurt am Main-Niederrad");
    p.email = QStringLiteral("rechnungseingang.buchhaltung@baeckerei-mueller-und-soehne.de");
    return p;
}

// The data folder of a user with long names everywhere: the firm profile, issued
// invoices (none on the first day), an offer, a received invoice, a customer, an
// article and a draft.
void fuelleMitLangenDaten(bool mitRechnungen) {
    firmenprofil::Verkaeuferprofil profil;
    profil.name = langerVerkaeufer;
    profil.strasse = langeStrasse;
    profil.plz = QStringLiteral("60528");
    profil.ort = QStringLiteral("Frankfurt am Main-Niederrad");
    profil.ustId = QStringLiteral("DE123456789");
    profil.iban = beispiel::iban();
    profil.email =
        QStringLiteral("buchhaltung.rechnungswesen@internationale-handelsgesellschaft.de");
    profil.telefon = QStringLiteral("+49 69 123456789");
    if (auto f = profil.speichern()) qFatal("profile: %s", qPrintable(*f));

    const modell::Position zeile{langerArtikel, 12500, QStringLiteral("HUR"),
                                 987654,        1900,  QStringLiteral("S")};
    ablage::Ablage& archiv = offen(erstellen_ui::appAblage());
    for (int i = 0; mitRechnungen && i < 3; ++i) {
        modell::Rechnung r = beispiel::entwurf({zeile}, QDate(2026, 1, 5 + i), langerKunde());
        r.verkaeufer = profil.alsPartei();
        if (const auto a = archiv.ausstellenUndAblegen(r); !a.ok())
            qFatal("issuing: %s", qPrintable(text(a.fehler)));
    }

    angebote::Angebotsbuch& buch = offen(erstellen_ui::appAngebote());
    const modell::Rechnung angebot = beispiel::entwurf({zeile}, QDate(2026, 3, 1), langerKunde());
    if (const auto a = buch.anlegen(angebot, ablage::bauplanVon(angebot)); !a.ok())
        qFatal("offer: %s", qPrintable(text(a.fehler)));

    kunden::Kundenstamm& stamm = offen(erstellen_ui::appKundenstamm());
    kunden::Kunde k;
    k.name = langerKaeufer;
    k.strasse = langeStrasse;
    k.plz = QStringLiteral("60528");
    k.ort = QStringLiteral("Frankfurt am Main-Niederrad");
    k.email = QStringLiteral("rechnungseingang.buchhaltung@baeckerei-mueller-und-soehne.de");
    if (const kunden::Uebernahme u = stamm.uebernehmen({k}); u.fehler)
        qFatal("customer: %s", qPrintable(text(u.fehler)));

    artikel::Artikelstamm& artikel = offen(erstellen_ui::appArtikel());
    if (const auto a = artikel.anlegen(langerArtikel, QStringLiteral("HUR"), 987654, 1900); !a.ok())
        qFatal("article: %s", qPrintable(text(a.fehler)));

    entwuerfe::Entwurfsspeicher& entwuerfe = offen(erstellen_ui::appEntwuerfe());
    entwuerfe::Entwurfsangaben e;
    e.titel = QStringLiteral("Rechnung · ") + langerKaeufer;
    e.gespeichert = QStringLiteral("14.03.2026");
    if (const auto s = entwuerfe.speichern(e); !s.ok())
        qFatal("draft: %s", qPrintable(text(s.fehler)));

    // A received invoice, filed as the archive's index holds it.
    eingangsablage::Eingangsablage& eingang = offen(erstellen_ui::appEingangsablage());
    eingangsablage::Eingangsbeleg b;
    b.id = QStringLiteral("EB-0001");
    b.rechnungsnummer = QStringLiteral("LIEFERANTENRECHNUNG-2026-000000123456789");
    b.absender = langerKaeufer;
    b.rechnungsdatum = QDate(2026, 2, 27);
    b.empfangenAm = QDateTime(QDate(2026, 3, 1), QTime(0, 0));
    b.brutto = 117530;
    b.netto = 98765;
    b.ust = 18765;
    b.ampel = QStringLiteral("amber");
    b.quelle = QStringLiteral("xmlUbl");
    b.datei = b.id + QStringLiteral(".xml");
    const QByteArray xml = "<Invoice/>";
    b.sha256 =
        QString::fromLatin1(QCryptographicHash::hash(xml, QCryptographicHash::Sha256).toHex());
    QFile datei(eingang.belegOrdner() + QLatin1Char('/') + b.datei);
    QVERIFY2(datei.open(QIODevice::WriteOnly) && datei.write(xml) == xml.size(), "beleg");
    datei.close();
    const nlohmann::ordered_json index = {{"stand", 1}, {"belege", {b.toJson()}}};
    QFile indexDatei(QFileInfo(eingang.belegOrdner()).path() + QStringLiteral("/index.json"));
    QVERIFY2(indexDatei.open(QIODevice::WriteOnly | QIODevice::Truncate), "index");
    indexDatei.write(QByteArray::fromStdString(index.dump()));
    indexDatei.close();
    // The stores read the folder afresh.
    erstellen_ui::verwirfZwischenspeicher();
}

// Lets layouts, background opening and deferred work settle.
void beruhige(QWidget* seite) {
    QElapsedTimer uhr;
    uhr.start();
    const auto laedt = [seite] {
        if (auto* r = qobject_cast<erstellen_ui::RechnungenSeite*>(seite)) return r->laedt();
        if (auto* o = qobject_cast<erstellen_ui::OffenePostenSeite*>(seite)) return o->laedt();
        return false;
    };
    while (laedt() && uhr.elapsed() < 30000) QTest::qWait(5);
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

}  // namespace

class TestSchmaleSeiten : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void seiteOhneUeberbreite_data();
    void seiteOhneUeberbreite();
    void dialogOhneUeberbreite_data();
    void dialogOhneUeberbreite();

private:
    std::unique_ptr<testhilfe::Testumgebung> welt_;
};

void TestSchmaleSeiten::init() { welt_ = std::make_unique<testhilfe::Testumgebung>(); }

void TestSchmaleSeiten::cleanup() {
    welt_.reset();
    erstellen_ui::verwirfZwischenspeicher();
}

void TestSchmaleSeiten::seiteOhneUeberbreite_data() {
    QTest::addColumn<int>("breite");
    QTest::addColumn<int>("reiter");
    QTest::addColumn<int>("ansicht");  // the invoices page's segment
    QTest::addColumn<bool>("ausgefuellt");
    QTest::addColumn<bool>("mitRechnungen");
    struct Seite {
        const char* name;
        int reiter;
        int ansicht;
        bool ausgefuellt;
        bool mitRechnungen;
    };
    const Seite seiten[] = {
        {"Prüfen", 0, -1, false, true},
        // The first day: the numbering card still open for editing.
        {"Erstellen erster Tag", 1, -1, false, false},
        // After the first invoice: the firm data folded into one line.
        {"Erstellen", 1, -1, false, true},
        {"Erstellen ausgefüllt", 1, -1, true, true},
        {"Rechnungen Ausgang", 2, 0, false, true},
        {"Rechnungen Angebote", 2, 1, false, true},
        {"Rechnungen Eingang", 2, 2, false, true},
        {"Offen", 3, -1, false, true},
        {"Kunden", 4, -1, false, true},
    };
    for (const int breite : {360, 400}) {
        for (const Seite& s : seiten) {
            QTest::addRow("%s %d", s.name, breite)
                << breite << s.reiter << s.ansicht << s.ausgefuellt << s.mitRechnungen;
        }
    }
}

void TestSchmaleSeiten::seiteOhneUeberbreite() {
    QFETCH(int, breite);
    QFETCH(int, reiter);
    QFETCH(int, ansicht);
    QFETCH(bool, ausgefuellt);
    QFETCH(bool, mitRechnungen);
    fuelleMitLangenDaten(mitRechnungen);
    geruest::Geruest g;
    g.resize(breite, 720);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    g.waehle(reiter);
    QWidget* seite = g.seite(reiter);
    QVERIFY(seite);
    if (auto* r = qobject_cast<erstellen_ui::RechnungenSeite*>(seite)) r->setzeAnsicht(ansicht);
    if (ausgefuellt) {
        // The buyer typed, a long line text and long payment terms.
        for (auto* feld : seite->findChildren<QLineEdit*>()) {
            if (feld->objectName() == QLatin1String("kName")) feld->setText(langerKaeufer);
            if (feld->objectName() == QLatin1String("kStrasse")) feld->setText(langeStrasse);
        }
        for (auto* feld : seite->findChildren<QPlainTextEdit*>())
            if (feld->objectName() == QLatin1String("bezeichnung"))
                feld->setPlainText(langerArtikel);
    }
    beruhige(seite);
    QCOMPARE(g.width(), breite);
    if (reiter == 1) {
        // Shortened names keep the whole text for the tooltip and screen readers.
        auto* kunde = seite->findChild<QComboBox*>(QStringLiteral("bestandskunde"));
        QVERIFY(kunde);
        kunde->setCurrentIndex(1);
        QVERIFY2(kunde->toolTip().endsWith(langerKaeufer), qPrintable(kunde->toolTip()));
        // The typed buyer is checked with the form filled in, the chosen customer's
        // summary otherwise.
        if (ausgefuellt) kunde->setCurrentIndex(0);
        auto* entwurf = seite->findChild<QWidget*>(QStringLiteral("entwurf_E-0001"));
        QVERIFY(entwurf);
        const QString titel = QStringLiteral("Rechnung · ") + langerKaeufer;
        auto* gekuerzt = entwurf->findChild<gemeinsam::GekuerzterText*>();
        QVERIFY(gekuerzt);
        QCOMPARE(gekuerzt->vollerText(), titel);
        QCOMPARE(gekuerzt->accessibleName(), titel);
        beruhige(seite);
    }
    const QStringList funde = testhilfe::ueberBreite(&g);
    for (const QString& f : funde) qWarning("%s", qPrintable(f));
    QVERIFY2(funde.isEmpty(), "cut off or scrolled sideways, see the lines above");
}

void TestSchmaleSeiten::dialogOhneUeberbreite_data() {
    QTest::addColumn<int>("breite");
    QTest::addColumn<int>("dialog");
    for (const int breite : {360, 400}) {
        QTest::addRow("Postfach einrichten %d", breite) << breite << 0;
        QTest::addRow("Übergabe einstellen %d", breite) << breite << 1;
    }
}

void TestSchmaleSeiten::dialogOhneUeberbreite() {
    QFETCH(int, breite);
    QFETCH(int, dialog);
    fuelleMitLangenDaten(true);
    QWidget eltern;
    std::unique_ptr<QDialog> d(dialog == 0 ? postfach_ui::bauePostfachEinrichtung(&eltern)
                                           : uebergabe_ui::baueUebergabeEinstellungen(&eltern));
    d->show();
    QVERIFY(QTest::qWaitForWindowExposed(d.get()));
    // A dialog is a window of its own: as narrow as asked, or as it allows.
    const int soll = std::max(breite, d->minimumWidth());
    d->resize(soll, d->height());
    beruhige(d.get());
    QCOMPARE(d->width(), soll);
    const QStringList funde = testhilfe::ueberBreite(d.get());
    for (const QString& f : funde) qWarning("%s", qPrintable(f));
    QVERIFY2(funde.isEmpty(), "cut off or scrolled sideways, see the lines above");
}

QTEST_MAIN(TestSchmaleSeiten)
#include "test_schmale_seiten.moc"
