#include <QBuffer>
#include <QDomDocument>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>

#include "domain/beleg/belegtexte.h"
#include "domain/beleg/schriften.h"
#include "domain/beleg/zugferd.h"
#include "domain/erechnung/eingang.h"
#include "domain/erechnung/generator_cii.h"
#include "domain/erechnung/pruefkern.h"
#include "domain/grundlagen/textformen.h"
#include "generator_faelle.h"
#include "testhilfe.h"

using modell::Rechnung;
using zugferd::Textlauf;

namespace {

// ---- Running the poppler and qpdf tools ------------------------------------------

using testhilfe::Ausgabe;
using testhilfe::lauf;
using testhilfe::speichere;

// For looking at the pages: with KONTIVO_PDF_AUSGABE set, written PDFs are kept there.
void behalte(const QString& name, const QByteArray& pdf) {
    const QString ordner = qEnvironmentVariable("KONTIVO_PDF_AUSGABE");
    if (ordner.isEmpty()) return;
    QDir().mkpath(ordner);
    QFile f(QDir(ordner).filePath(name + QStringLiteral(".pdf")));
    if (f.open(QIODevice::WriteOnly)) f.write(pdf);
}

QByteArray logoPng() {
    QImage bild(120, 40, QImage::Format_ARGB32);
    bild.fill(Qt::transparent);
    QPainter maler(&bild);
    maler.fillRect(4, 4, 112, 32, QColor(0x16, 0xA3, 0x4A));
    maler.end();
    QByteArray png;
    QBuffer puffer(&png);
    puffer.open(QIODevice::WriteOnly);
    bild.save(&puffer, "PNG");
    return png;
}

// ---- Invoices ----------------------------------------------------------------------

Rechnung entwurf() {
    Rechnung r = faelle::inland();
    r.nummer.reset();
    return r;
}

Rechnung mitTyp(const QString& typ) {
    Rechnung r = faelle::inland();
    r.typ = typ;
    return r;
}

Rechnung inSprache(Rechnung r, const QString& sprache, bool zweisprachig) {
    r.sprache = sprache;
    r.zweisprachig = zweisprachig;
    return r;
}

const angebote::Angebotssicht angebot{QStringLiteral("AN-2025-0012"), QDate(2025, 4, 13)};

belegdesign::Belegdesign design(belegdesign::Beleglayout layout, const QString& fusstext = {}) {
    belegdesign::Belegdesign d;
    d.layout = layout;
    d.fusstext = fusstext;
    return d;
}

// ---- Reading the laid-out text runs ------------------------------------------------

QStringList texte(const QList<Textlauf>& laeufe) {
    QStringList t;
    for (const Textlauf& l : laeufe) t.append(l.text);
    return t;
}

const Textlauf* finde(const QList<Textlauf>& laeufe, const QString& text) {
    for (const Textlauf& l : laeufe)
        if (l.text == text && !l.gedreht) return &l;
    return nullptr;
}

const Textlauf* findeLetzten(const QList<Textlauf>& laeufe, const QString& text) {
    for (qsizetype i = laeufe.size() - 1; i >= 0; --i)
        if (laeufe[i].text == text && !laeufe[i].gedreht) return &laeufe[i];
    return nullptr;
}

// The text standing right of `label` on its line (the value of an info or totals
// row). A label too wide for its cell is wrapped; its first line counts.
std::optional<QString> wertNeben(const QList<Textlauf>& laeufe, const QString& label) {
    std::optional<QString> ergebnis;
    for (qsizetype i = 0; i < laeufe.size(); ++i) {
        const Textlauf& l = laeufe[i];
        if (l.gedreht || l.text.isEmpty()) continue;
        if (l.text != label &&
            (i + 1 == laeufe.size() || l.text + ' ' + laeufe[i + 1].text != label))
            continue;
        QString wert;
        for (const Textlauf& k : laeufe) {
            if (&k != &l && !k.gedreht && std::abs(k.grundlinie - l.grundlinie) < 3 &&
                k.x > l.x + l.breite && k.x < l.x + 240)
                wert += k.text;
        }
        if (!wert.isEmpty()) return wert;
        ergebnis = wert;
    }
    return ergebnis;
}

// The value right of `label`, all its lines joined by a blank (a value too wide
// for its cell wraps onto the lines below the label's).
QString ganzerWertNeben(const QList<Textlauf>& laeufe, const QString& label) {
    const Textlauf* l = finde(laeufe, label);
    if (!l) return {};
    QStringList teile;
    for (const Textlauf& k : laeufe) {
        if (!k.gedreht && k.x > l->x + l->breite && k.x < l->x + 240 &&
            k.grundlinie > l->grundlinie - 3 && k.grundlinie < l->grundlinie + 1.25 * k.groesse)
            teile.append(k.text);
    }
    return teile.join(QLatin1Char(' '));
}

// Rough box of a run: from the ascender to the descender.
struct Box {
    double links, oben, rechts, unten;
};
Box box(const Textlauf& l) {
    return {l.x, l.grundlinie - 0.75 * l.groesse, l.x + l.breite, l.grundlinie + 0.2 * l.groesse};
}
bool ueberlappen(const Box& a, const Box& b) {
    return a.links < b.rechts && b.links < a.rechts && a.oben < b.unten && b.oben < a.unten;
}

// ---- Reading a written PDF back as words with positions ------------------------------

// One word as pdftotext finds it: its page (from 1) and its box from the top left.
struct Wort {
    int seite = 0;
    Box box;
    QString text;
};

QString entitaetenAufloesen(QString t) {
    return t.replace("&lt;", "<")
        .replace("&gt;", ">")
        .replace("&quot;", "\"")
        .replace("&amp;", "&");
}

QList<Wort> woerter(const QString& pfad) {
    const QString xml = lauf("pdftotext", {"-enc", "UTF-8", "-bbox", pfad, "-"}).text;
    static const QRegularExpression muster(
        "<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
        "yMax=\"([\\d.]+)\">([^<]*)</word>");
    QList<Wort> liste;
    int seite = 0;
    for (const QRegularExpressionMatch& m : muster.globalMatch(xml)) {
        if (m.captured(0) == "<page ") {
            ++seite;
            continue;
        }
        liste.append({seite,
                      {m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                       m.captured(4).toDouble()},
                      entitaetenAufloesen(m.captured(5))});
    }
    return liste;
}

// The words joined into lines: those of a page whose tops agree, left to right;
// the lines in reading order (page, then top to bottom).
struct Textzeile {
    int seite = 0;
    double oben = 0;
    QString text;
    bool operator<(const Textzeile& z) const {
        return seite != z.seite ? seite < z.seite : oben < z.oben;
    }
};

QList<Textzeile> textzeilen(QList<Wort> ws) {
    std::sort(ws.begin(), ws.end(), [](const Wort& a, const Wort& b) {
        if (a.seite != b.seite) return a.seite < b.seite;
        if (std::abs(a.box.oben - b.box.oben) >= 1.5) return a.box.oben < b.box.oben;
        return a.box.links < b.box.links;
    });
    QList<Textzeile> zeilen;
    for (const Wort& w : ws) {
        if (!zeilen.isEmpty() && zeilen.last().seite == w.seite &&
            std::abs(zeilen.last().oben - w.box.oben) < 1.5)
            zeilen.last().text += ' ' + w.text;
        else
            zeilen.append({w.seite, w.box.oben, w.text});
    }
    return zeilen;
}

QList<qsizetype> fundstellen(const QList<Textzeile>& zeilen, const QString& text) {
    QList<qsizetype> stellen;
    for (qsizetype i = 0; i < zeilen.size(); ++i)
        if (zeilen[i].text == text) stellen.append(i);
    return stellen;
}

QList<qsizetype> fundstellenMit(const QList<Textzeile>& zeilen, const QString& anfang) {
    QList<qsizetype> stellen;
    for (qsizetype i = 0; i < zeilen.size(); ++i)
        if (zeilen[i].text.startsWith(anfang)) stellen.append(i);
    return stellen;
}

int seitenzahl(const QString& pfad) {
    return QRegularExpression("Pages:\\s+(\\d+)\\n")
        .match(lauf("pdfinfo", {pfad}).text)
        .captured(1)
        .toInt();
}

// An invoice of `anzahl` lines, each with its own description, quantity and price.
Rechnung mitZeilen(int anzahl) {
    QList<modell::Position> liste;
    for (int i = 1; i <= anzahl; ++i) {
        modell::Position p =
            faelle::zeile(QStringLiteral("Wartung Anlage A%1").arg(i, 4, 10, QLatin1Char('0')),
                          1000 + (i % 4) * 500, 10000 + i * 7, i % 5 == 0 ? 700 : 1900);
        p.einheit = "DAY";
        liste.append(p);
    }
    Rechnung r = faelle::inland();
    r.setzePositionen(liste);
    return r;
}

// The invoice of 500 lines and its visual PDF of 17 pages (with the logo, in the
// default design): the slowest documents of this program, so they are built once
// and read by every case that needs them. A case that checks that the same
// invoice gives the same bytes builds it once more and compares with this one.
struct VieleZeilen {
    Rechnung rechnung;
    QByteArray logo;
    zugferd::PdfErgebnis sicht;
};

const VieleZeilen& fuenfhundertZeilen() {
    static const VieleZeilen v = [] {
        VieleZeilen z{mitZeilen(500), logoPng(), {}};
        z.sicht = zugferd::baueSichtPdf(z.rechnung, z.logo);
        return z;
    }();
    return v;
}

// The row of line `i` (from 1) as pdftotext reads it.
QString zeilentext(const Rechnung& r, int i) {
    const modell::Position& p = r.positionen()[i - 1];
    return QStringLiteral("%1 %2 %3 Tag %4 %5 % %6")
        .arg(i)
        .arg(p.bez, QString(p.mengeText()).replace('.', ','), pruefkern::eur(p.preis),
             textform::satzKurz(p.satz), pruefkern::eur(p.nettoCent()));
}

// Every page: no two words overlap (the watermark, drawn under the text in letters
// far larger than any other, aside) and all lie inside the margins.
bool istWasserzeichen(const Wort& w) { return w.box.unten - w.box.oben > 60; }

void pruefeSeitenbild(const QList<Wort>& ws) {
    for (qsizetype i = 0; i < ws.size(); ++i) {
        const Wort& a = ws[i];
        if (istWasserzeichen(a)) continue;
        QVERIFY2(a.box.links >= 25 * pdf::mm - 0.01 &&
                     a.box.rechts <= pdf::a4Breite - 20 * pdf::mm + 0.01 && a.box.oben >= 5 &&
                     a.box.unten <= pdf::a4Hoehe - 20,
                 qPrintable(QStringLiteral("Seite %1: %2").arg(a.seite).arg(a.text)));
        for (qsizetype j = i + 1; j < ws.size() && ws[j].seite == a.seite; ++j) {
            const Wort& b = ws[j];
            if (istWasserzeichen(b)) continue;
            // Lines of one text touch exactly; only a real overlap counts.
            const Box innen{a.box.links + 0.3, a.box.oben + 0.3, a.box.rechts - 0.3,
                            a.box.unten - 0.3};
            QVERIFY2(
                !ueberlappen(innen, b.box),
                qPrintable(QStringLiteral("Seite %1: %2 / %3").arg(a.seite).arg(a.text, b.text)));
        }
    }
}

}  // namespace

class ZugferdTest : public QObject {
    Q_OBJECT

    void pruefeJedeZeileGenauEinmal(int anzahl, int layout, bool mitLogo, int seiten);

private Q_SLOTS:
    // ---- Layout as text runs -------------------------------------------------------

    void titelUndNummer_data();
    void titelUndNummer();

    void infozeilen_data();
    void infozeilen();

    void leistungszeit_data();
    void leistungszeit();

    void zahlungszeile_data();
    void zahlungszeile();

    void summen_data();
    void summen();

    void tabellenzeilen_data();
    void tabellenzeilen();

    void einheiten();

    void fussspalten_data();
    void fussspalten();

    void fusstextUndLetzteZeile_data();
    void fusstextUndLetzteZeile();

    void wasserzeichenNurImEntwurf_data();
    void wasserzeichenNurImEntwurf();

    void dreiLayouts_data();
    void dreiLayouts();

    void zweisprachigeLabels();

    void steuerzeichenWerdenNichtGedruckt();

    void langeTexteUmbrechenInIhrerSpalte();

    // ---- Several pages -----------------------------------------------------------------

    void jedeZeileGenauEinmal_data();
    void jedeZeileGenauEinmal();
    void jedeZeileGenauEinmalAufSiebzehnSeiten();

    void hybridMitVielenSeiten_data();
    void hybridMitVielenSeiten();

    void entwurfMitWasserzeichenAufJederSeite();

    void langeZeileUeberDenSeitenwechsel();

    void seitenangabeInDerSprache_data();
    void seitenangabeInDerSprache();

    void einseitigMitSeitenangabe();

    // ---- The visual PDF as a file ----------------------------------------------------

    void sichtPdfStruktur_data();
    void sichtPdfStruktur();

    void ohneSchriftenKeinPdfA_data();
    void ohneSchriftenKeinPdfA();

    void unlesbaresLogo_data();
    void unlesbaresLogo();

    // ---- The hybrid PDF --------------------------------------------------------------

    void nachtragWieBeschrieben();

    void beispielMitGroesseZwoelf();

    void zeilenvorschub_data();
    void zeilenvorschub();

    void katalogErsetztNichtVerdoppelt_data();
    void katalogErsetztNichtVerdoppelt();

    void latin1BleibtByteFuerByte();

    void fehlerfaelle_data();
    void fehlerfaelle();

    void xmpWohlgeformt_data();
    void xmpWohlgeformt();

    // ---- End to end ------------------------------------------------------------------

    void endeZuEnde_data();
    void endeZuEnde();
};

void ZugferdTest::titelUndNummer_data() {
    QTest::addColumn<Rechnung>("rechnung");
    QTest::addColumn<bool>("alsAngebot");
    QTest::addColumn<QString>("titel");
    QTest::addColumn<QString>("nummernLabel");
    QTest::addColumn<QString>("nummer");
    QTest::newRow("Entwurf") << entwurf() << false << "RECHNUNG · ENTWURF"
                             << "Rechnungsnummer"
                             << "ENTWURF";
    QTest::newRow("Rechnung 380") << mitTyp("380") << false << "RECHNUNG"
                                  << "Rechnungsnummer"
                                  << "RE-2025-0007";
    QTest::newRow("Storno 384") << faelle::stornoDerSchlussrechnung() << false << "STORNO/KORREKTUR"
                                << "Rechnungsnummer"
                                << "RE-2025-0008";
    QTest::newRow("Anzahlung 386") << faelle::anzahlungsrechnung() << false << "ANZAHLUNGSRECHNUNG"
                                   << "Rechnungsnummer"
                                   << "RE-2025-0003";
    QTest::newRow("Gutschrift 389") << mitTyp("389") << false << "GUTSCHRIFT"
                                    << "Gutschriftnummer"
                                    << "RE-2025-0007";
    QTest::newRow("Angebot") << entwurf() << true << "ANGEBOT"
                             << "Angebotsnummer"
                             << "AN-2025-0012";
    QTest::newRow("Englisch") << inSprache(mitTyp("380"), "en", false) << false << "INVOICE"
                              << "Invoice no."
                              << "RE-2025-0007";
    QTest::newRow("Englisch zweisprachig")
        << inSprache(mitTyp("380"), "en", true) << false << "INVOICE / RECHNUNG"
        << "Invoice no. / Rechnungsnummer"
        << "RE-2025-0007";
    QTest::newRow("Deutsch zweisprachig")
        << inSprache(mitTyp("380"), "de", true) << false << "RECHNUNG"
        << "Rechnungsnummer"
        << "RE-2025-0007";
    QTest::newRow("Französischer Entwurf")
        << inSprache(entwurf(), "fr", false) << false << "FACTURE · BROUILLON"
        << "N° de facture"
        << "BROUILLON";
    QTest::newRow("Polnische Gutschrift zweisprachig")
        << inSprache(mitTyp("389"), "pl", true) << false << "FAKTURA KORYGUJĄCA / GUTSCHRIFT"
        << "Nr noty kredytowej / Gutschriftnummer"
        << "RE-2025-0007";
}

void ZugferdTest::titelUndNummer() {
    QFETCH(Rechnung, rechnung);
    QFETCH(bool, alsAngebot);
    QFETCH(QString, titel);
    QFETCH(QString, nummernLabel);
    QFETCH(QString, nummer);
    const auto laeufe = zugferd::textlaeufe(rechnung, std::nullopt,
                                            alsAngebot ? std::optional(angebot) : std::nullopt);
    const Textlauf* t = finde(laeufe, titel);
    QVERIFY2(t, qPrintable(texte(laeufe).join(" | ")));
    QCOMPARE(t->groesse, 14.0);
    QCOMPARE(t->farbe, belegdesign::standardDesign.akzent());
    QCOMPARE(wertNeben(laeufe, nummernLabel), nummer);
}

void ZugferdTest::infozeilen_data() {
    QTest::addColumn<Rechnung>("rechnung");
    QTest::addColumn<bool>("alsAngebot");
    QTest::addColumn<QStringList>("zeilen");  // label=value, value "-" for absent
    Rechnung oeffentlich = faelle::inland();
    oeffentlich.leitwegId = QStringLiteral("04011000-12345-34");
    Rechnung ohneKennung = faelle::inland();
    ohneKennung.kaeufer.kennung.reset();
    QTest::newRow("Entwurf") << entwurf() << false
                             << QStringList{"Datum=bei Ausstellung", "Fällig am=-",
                                            "Kundennummer=KD-0001", "Leitweg-ID=-",
                                            "Korrektur zu Rechnung=-"};
    QTest::newRow("ausgestellt") << faelle::inland() << false
                                 << QStringList{"Datum=14.03.2025", "Fällig am=28.03.2025",
                                                "Kundennummer=KD-0001"};
    QTest::newRow("Leitweg-ID") << oeffentlich << false
                                << QStringList{"Leitweg-ID=04011000-12345-34"};
    QTest::newRow("ohne Kundennummer") << ohneKennung << false << QStringList{"Kundennummer=-"};
    QTest::newRow("Storno mit Bezug")
        << faelle::stornoDerSchlussrechnung() << false
        << QStringList{"Datum=20.03.2025", "Korrektur zu Rechnung=RE-2025-0007"};
    QTest::newRow("Angebot") << faelle::inland() << true
                             << QStringList{"Datum=14.03.2025", "Fällig am=-"};
    QTest::newRow("Leitweg-ID englisch")
        << inSprache(oeffentlich, "en", true) << false
        << QStringList{"Leitweg-ID=04011000-12345-34", "Due date / Fällig am=28.03.2025",
                       "Customer no. / Kundennummer=KD-0001"};
}

void ZugferdTest::infozeilen() {
    QFETCH(Rechnung, rechnung);
    QFETCH(bool, alsAngebot);
    QFETCH(QStringList, zeilen);
    const auto laeufe = zugferd::textlaeufe(rechnung, std::nullopt,
                                            alsAngebot ? std::optional(angebot) : std::nullopt);
    for (const QString& z : zeilen) {
        const QString label = z.section('=', 0, 0);
        const QString wert = z.section('=', 1);
        if (wert == "-") {
            QVERIFY2(!finde(laeufe, label), qPrintable(label));
        } else {
            QCOMPARE(wertNeben(laeufe, label), std::optional(wert));
        }
    }
}

void ZugferdTest::leistungszeit_data() {
    QTest::addColumn<Rechnung>("rechnung");
    QTest::addColumn<bool>("alsAngebot");
    QTest::addColumn<QString>("label");  // empty: neither row
    QTest::addColumn<QString>("wert");
    Rechnung ohneDatum = faelle::inland();
    ohneDatum.leistungsdatum.reset();
    Rechnung nurAnfang = faelle::leistungszeitraum();
    nurAnfang.leistungBis.reset();
    Rechnung entwurfMitDatum = entwurf();
    Rechnung entwurfOhneDatum = entwurf();
    entwurfOhneDatum.leistungsdatum.reset();
    Rechnung angebotAmSelbenTag = faelle::inland();
    angebotAmSelbenTag.leistungsdatum = angebotAmSelbenTag.datum;
    const QString tag = QStringLiteral("Leistungsdatum");
    const QString zeitraum = QStringLiteral("Leistungszeitraum");
    QTest::newRow("Leistungsdatum") << faelle::inland() << false << tag << "10.03.2025";
    QTest::newRow("ohne Leistungsdatum das Rechnungsdatum")
        << ohneDatum << false << tag << "14.03.2025";
    QTest::newRow("Zeitraum") << faelle::leistungszeitraum() << false << zeitraum
                              << "01.02.2025 – 28.02.2025";
    QTest::newRow("Zeitraum nur mit Anfang") << nurAnfang << false << zeitraum << "01.02.2025 –";
    QTest::newRow("Storno mit Zeitraum und Datum") << [] {
        Rechnung r = faelle::stornoDerSchlussrechnung();
        r.leistungVon = QDate(2025, 2, 1);
        r.leistungBis = QDate(2025, 2, 28);
        return r;
    }() << false << zeitraum << "01.02.2025 – 28.02.2025";
    QTest::newRow("Entwurf mit Leistungsdatum") << entwurfMitDatum << false << tag << "10.03.2025";
    QTest::newRow("Entwurf ohne") << entwurfOhneDatum << false << QString() << QString();
    QTest::newRow("Angebot mit Zeitraum")
        << faelle::leistungszeitraum() << true << zeitraum << "01.02.2025 – 28.02.2025";
    QTest::newRow("Angebot am selben Tag") << angebotAmSelbenTag << true << QString() << QString();
    QTest::newRow("englisch") << inSprache(faelle::leistungszeitraum(), "en", false) << false
                              << "Service period"
                              << "01.02.2025 – 28.02.2025";
    // A down payment is made before the supply: only a time the user gave is
    // printed, not the issue date standing in for none.
    Rechnung anzahlungOhne = faelle::anzahlungsrechnung();
    anzahlungOhne.leistungsdatum.reset();
    Rechnung anzahlungAmRechnungstag = faelle::anzahlungsrechnung();
    anzahlungAmRechnungstag.leistungsdatum = anzahlungAmRechnungstag.datum;
    Rechnung anzahlungMitZeitraum = faelle::leistungszeitraum();
    anzahlungMitZeitraum.typ = QStringLiteral("386");
    Rechnung anzahlungsentwurf = faelle::anzahlungsrechnung();
    anzahlungsentwurf.nummer.reset();
    QTest::newRow("Anzahlung ohne Leistungsdatum")
        << anzahlungOhne << false << QString() << QString();
    QTest::newRow("Anzahlung am Rechnungstag")
        << anzahlungAmRechnungstag << false << QString() << QString();
    QTest::newRow("Anzahlung mit Leistungsdatum")
        << faelle::anzahlungsrechnung() << false << tag << "10.03.2025";
    QTest::newRow("Anzahlung mit Zeitraum")
        << anzahlungMitZeitraum << false << zeitraum << "01.02.2025 – 28.02.2025";
    QTest::newRow("Anzahlungsentwurf mit Leistungsdatum")
        << anzahlungsentwurf << false << tag << "10.03.2025";
}

void ZugferdTest::leistungszeit() {
    QFETCH(Rechnung, rechnung);
    QFETCH(bool, alsAngebot);
    QFETCH(QString, label);
    QFETCH(QString, wert);
    const auto laeufe = zugferd::textlaeufe(rechnung, std::nullopt,
                                            alsAngebot ? std::optional(angebot) : std::nullopt);
    for (const QString& andere :
         {QStringLiteral("Leistungsdatum"), QStringLiteral("Leistungszeitraum"),
          QStringLiteral("Service period")}) {
        if (andere != label) QVERIFY2(!finde(laeufe, andere), qPrintable(andere));
    }
    if (label.isEmpty()) return;
    QCOMPARE(ganzerWertNeben(laeufe, label), wert);
}

void ZugferdTest::zahlungszeile_data() {
    QTest::addColumn<Rechnung>("rechnung");
    QTest::addColumn<bool>("alsAngebot");
    QTest::addColumn<QStringList>("zeilen");
    QTest::addColumn<QString>("nichtGedruckt");
    Rechnung zehnTage = entwurf();
    zehnTage.zahlungszielTage = 10;
    QTest::newRow("Entwurf 14 Tage")
        << entwurf() << false << QStringList{"Zahlbar innerhalb von 14 Tagen ab Rechnungsdatum."}
        << "";
    QTest::newRow("Entwurf 10 Tage")
        << zehnTage << false << QStringList{"Zahlbar innerhalb von 10 Tagen ab Rechnungsdatum."}
        << "";
    const Rechnung skonto = faelle::skonto();
    QVERIFY(skonto.zahlungstext().count('\n') == 2);
    QVERIFY(skonto.zahlungstext().section('\n', 1, 1).startsWith("#SKONTO#"));
    QTest::newRow("ausgestellt mit Skonto: Ziel und Skontosatz, kein Code")
        << skonto << false
        << QStringList{skonto.zahlungstext().section('\n', 0, 0),
                       skonto.zahlungstext().section('\n', 2, 2)}
        << "#SKONTO#";
    const Rechnung skontoEn = inSprache(faelle::skonto(), "en", false);
    QTest::newRow("ausgestellt mit Skonto englisch")
        << skontoEn << false
        << QStringList{skontoEn.zahlungstext().section('\n', 0, 0),
                       skontoEn.zahlungstext().section('\n', 2, 2)}
        << "#SKONTO#";
    QTest::newRow("ausgestellt ohne Skonto")
        << faelle::inland() << false << QStringList{faelle::inland().zahlungstext()} << "#";
    QTest::newRow("Angebot") << faelle::inland() << true
                             << QStringList{"Dieses Angebot gilt bis zum 13.04.2025."} << "";
    QTest::newRow("Angebot englisch")
        << inSprache(faelle::inland(), "en", false) << true
        << QStringList{"This quotation is valid until 13.04.2025."} << "";
}

void ZugferdTest::zahlungszeile() {
    QFETCH(Rechnung, rechnung);
    QFETCH(bool, alsAngebot);
    QFETCH(QStringList, zeilen);
    QFETCH(QString, nichtGedruckt);
    const auto laeufe = zugferd::textlaeufe(rechnung, std::nullopt,
                                            alsAngebot ? std::optional(angebot) : std::nullopt);
    // Each line once, in order, one below the other, after the totals.
    double vorher = findeLetzten(laeufe, "Gesamtbetrag")
                        ? findeLetzten(laeufe, "Gesamtbetrag")->grundlinie
                        : findeLetzten(laeufe, "Total amount")->grundlinie;
    for (const QString& zeile : zeilen) {
        const Textlauf* l = finde(laeufe, zeile);
        QVERIFY2(l, qPrintable(texte(laeufe).join(" | ")));
        QCOMPARE(texte(laeufe).count(zeile), 1);
        QCOMPARE(l->groesse, 8.0);
        QVERIFY(l->grundlinie > vorher);
        vorher = l->grundlinie;
    }
    if (!nichtGedruckt.isEmpty()) {
        for (const Textlauf& k : laeufe) QVERIFY(!k.text.contains(nichtGedruckt));
    }
}

void ZugferdTest::summen_data() {
    QTest::addColumn<Rechnung>("rechnung");
    QTest::addColumn<QStringList>("zeilen");  // label=value in order
    Rechnung gemischt = faelle::grundrechnung(
        {faelle::zeile("A", 1000, 10000), faelle::zeile("B", 1000, 10000, 700),
         faelle::zeile("C", 1000, 5000, 0, "E"), faelle::zeile("D", 1000, 2000, 0, "O")});
    QTest::newRow("19 %, 7 %, E und O")
        << gemischt
        << QStringList{"Netto=270,00 EUR", "USt 19 %=19,00 EUR", "USt 7 %=7,00 EUR",
                       "Gesamtbetrag=296,00 EUR"};
    QTest::newRow("Reverse Charge AE")
        << faelle::reverseCharge()
        << QStringList{"Netto=950,00 EUR", "USt 0 %=0,00 EUR", "Gesamtbetrag=950,00 EUR"};
    QTest::newRow("Schlussrechnung")
        << faelle::schlussrechnung()
        << QStringList{"Netto=3.000,00 EUR", "USt 19 %=570,00 EUR",
                       "abzgl. Anzahlungen=-1.785,00 EUR", "Gesamtbetrag=1.785,00 EUR"};
    QTest::newRow("Storno der Schlussrechnung: ein Minus")
        << faelle::stornoDerSchlussrechnung()
        << QStringList{"Netto=-3.000,00 EUR", "USt 19 %=-570,00 EUR",
                       "abzgl. Anzahlungen=-1.785,00 EUR", "Gesamtbetrag=-1.785,00 EUR"};
    QTest::newRow("zweisprachig englisch")
        << inSprache(faelle::inland(), "en", true)
        << QStringList{"Net amount / Netto=424,79 EUR", "VAT / USt 19 %=71,25 EUR",
                       "VAT / USt 7 %=3,49 EUR", "Total amount / Gesamtbetrag=499,53 EUR"};
}

void ZugferdTest::summen() {
    QFETCH(Rechnung, rechnung);
    QFETCH(QStringList, zeilen);
    const auto laeufe = zugferd::textlaeufe(rechnung, std::nullopt);
    double vorher = 0;
    for (const QString& z : zeilen) {
        const QString label = z.section('=', 0, 0);
        QCOMPARE(wertNeben(laeufe, label), std::optional(z.section('=', 1)));
        const Textlauf* l = findeLetzten(laeufe, label);
        QVERIFY2(l->grundlinie > vorher, qPrintable(label));
        vorher = l->grundlinie;
    }
    // Nothing but these rows in the block (no row for E or O groups).
    int ustZeilen = 0;
    for (const Textlauf& l : laeufe)
        if (l.text.contains(QRegularExpression("^(VAT / )?USt \\d"))) ++ustZeilen;
    QCOMPARE(ustZeilen, int(zeilen.filter(QRegularExpression("^(VAT / )?USt \\d")).size()));
    for (const Textlauf& l : laeufe) QVERIFY2(!l.text.contains("--"), qPrintable(l.text));
    const Textlauf* gesamt = findeLetzten(laeufe, zeilen.last().section('=', 0, 0));
    QCOMPARE(gesamt->groesse, 10.0);
    QVERIFY(gesamt->schrift.contains("Bold"));
}

void ZugferdTest::tabellenzeilen_data() {
    QTest::addColumn<modell::Position>("position");
    QTest::addColumn<QString>("sprache");
    QTest::addColumn<QStringList>("zellen");
    modell::Position stunden = faelle::zeile("Beratung", 1500, 8000);
    stunden.einheit = "HUR";
    modell::Position fremd = faelle::zeile("Sonderteil", 2000, 1250, 700);
    fremd.einheit = "XYZ";
    modell::Position flaeche = faelle::zeile("Fliesen", 12500, 4599, 1000);
    flaeche.einheit = "MTK";
    modell::Position kilo = faelle::zeile("Kaffee", 1125, 2000, 700);
    kilo.einheit = "KGM";
    modell::Position minus = faelle::zeile("Gutschrift Tage", -1500, 8000);
    minus.einheit = "DAY";
    modell::Position gross = faelle::zeile("Sand", 1234500, 1);
    gross.einheit = "KGM";
    // Quantities in the document language's number format, never grouped.
    QTest::newRow("Stunden") << stunden << "de" << QStringList{"1",     "Beratung", "1,5 Stunde",
                                                               "80,00", "19 %",     "120,00"};
    QTest::newRow("Stunden englisch")
        << stunden << "en" << QStringList{"1", "Beratung", "1.5 Stunde", "80,00", "19 %", "120,00"};
    QTest::newRow("Stunden französisch")
        << stunden << "fr" << QStringList{"1", "Beratung", "1,5 Stunde", "80,00", "19 %", "120,00"};
    QTest::newRow("Kilogramm") << kilo << "de"
                               << QStringList{"1", "Kaffee", "1,125 kg", "20,00", "7 %", "22,50"};
    QTest::newRow("Kilogramm englisch")
        << kilo << "en" << QStringList{"1", "Kaffee", "1.125 kg", "20,00", "7 %", "22,50"};
    QTest::newRow("negativ") << minus << "de"
                             << QStringList{"1",    "Gutschrift Tage", "-1,5 Tag", "80,00",
                                            "19 %", "-120,00"};
    QTest::newRow("groß, ohne Gruppierung")
        << gross << "pl" << QStringList{"1", "Sand", "1234,5 kg", "0,01", "19 %", "12,35"};
    QTest::newRow("unbekannte Einheit")
        << fremd << "de" << QStringList{"1", "Sonderteil", "2 XYZ", "12,50", "7 %", "25,00"};
    QTest::newRow("Quadratmeter, 10 %")
        << flaeche << "de" << QStringList{"1", "Fliesen", "12,5 m²", "45,99", "10 %", "574,88"};
    QTest::newRow("Stück") << faelle::zeile("Gerät", 1000, 123456) << "de"
                           << QStringList{"1", "Gerät", "1 Stück", "1.234,56", "19 %", "1.234,56"};
}

void ZugferdTest::tabellenzeilen() {
    QFETCH(modell::Position, position);
    QFETCH(QString, sprache);
    QFETCH(QStringList, zellen);
    Rechnung r = faelle::grundrechnung({position});
    r.sprache = sprache;
    const auto laeufe = zugferd::textlaeufe(r, std::nullopt);
    const Textlauf* bez = finde(laeufe, zellen[1]);
    QVERIFY(bez);
    QStringList zeile;
    for (const Textlauf& l : laeufe)
        if (std::abs(l.grundlinie - bez->grundlinie) < 1) zeile.append(l.text);
    QCOMPARE(zeile, zellen);
    // Figures are right-aligned: the net ends where its header ends.
    const Textlauf* netto = findeLetzten(laeufe, zellen[5]);
    const Textlauf* kopf =
        finde(laeufe, belegtexte::belegtext("kopf.netto", belegtexte::spracheAus(sprache)));
    QVERIFY(std::abs((netto->x + netto->breite) - (kopf->x + kopf->breite)) < 0.01);
}

void ZugferdTest::einheiten() {
    QCOMPARE(zugferd::einheitName("C62"), "Stück");
    QCOMPARE(zugferd::einheitName("DAY"), "Tag");
    QCOMPARE(zugferd::einheitName("MTR"), "Meter");
    QCOMPARE(zugferd::einheitName("KGM"), "kg");
    QCOMPARE(zugferd::einheitName("LTR"), "Liter");
    QCOMPARE(zugferd::einheitName("c62"), "c62");
    QCOMPARE(textform::satzKurz(1900), "19");
    QCOMPARE(textform::satzKurz(0), "0");
    QCOMPARE(textform::satzKurz(1000), "10");
    QCOMPARE(textform::satzKurz(550), "5.50");
    QCOMPARE(textform::datumDeutsch(QDate(987, 1, 2)), "02.01.987");
}

void ZugferdTest::fussspalten_data() {
    QTest::addColumn<Rechnung>("rechnung");
    QTest::addColumn<bool>("alsAngebot");
    QTest::addColumn<QString>("fusstext");
    QTest::addColumn<QStringList>("spalten");  // title: lines | title: lines | ...
    QTest::newRow("ausgestellt")
        << faelle::inland() << false << QString()
        << QStringList{
               "Kontakt: Muster & Söhne GmbH|Hauptstraße 1|10115 Berlin|+49 30 "
               "1234567|rechnung@muster-soehne.de",
               "Bankverbindung: IBAN DE02120300000000202051",
               "Steuer: USt-IdNr. DE123456789|Steuernummer 30/123/45678"};
    QTest::newRow("Angebot ohne Bank")
        << faelle::inland() << true << QString()
        << QStringList{"Bankverbindung: -",
                       "Steuer: USt-IdNr. DE123456789|Steuernummer 30/123/45678"};
    QTest::newRow("ohne IBAN, nur Steuernummer")
        << faelle::kleinunternehmer() << false << QString()
        << QStringList{"Bankverbindung: IBAN DE02120300000000202051",
                       "Steuer: Steuernummer 30/123/45678"};
    Rechnung ohne = faelle::ohneIban();
    ohne.verkaeufer.ustId.reset();
    ohne.verkaeufer.steuernummer.reset();
    QTest::newRow("ohne Bank und Steuer")
        << ohne << false << QString() << QStringList{"Bankverbindung: -", "Steuer: -"};
    QTest::newRow("englisch") << inSprache(faelle::inland(), "en", false) << false << QString()
                              << QStringList{"Bank details: IBAN DE02120300000000202051",
                                             "Tax: VAT ID DE123456789|Tax number 30/123/45678"};
}

void ZugferdTest::fussspalten() {
    QFETCH(Rechnung, rechnung);
    QFETCH(bool, alsAngebot);
    QFETCH(QString, fusstext);
    QFETCH(QStringList, spalten);
    const auto laeufe = zugferd::textlaeufe(
        rechnung, std::nullopt, alsAngebot ? std::optional(angebot) : std::nullopt,
        design(belegdesign::Beleglayout::konservativ, fusstext));
    for (const QString& s : spalten) {
        const QString titel = s.section(": ", 0, 0);
        const QString inhalt = s.section(": ", 1);
        const Textlauf* t = finde(laeufe, titel);
        if (inhalt == "-") {
            QVERIFY2(!t, qPrintable(titel));
            continue;
        }
        QVERIFY2(t, qPrintable(titel));
        QVERIFY(t->schrift.contains("Bold"));
        QCOMPARE(t->groesse, 7.0);
        // The column's lines: the runs drawn after the title that start where it starts.
        QStringList zeilen;
        for (const Textlauf* l = t + 1; l != laeufe.constData() + laeufe.size(); ++l) {
            if (std::abs(l->x - t->x) > 0.01) break;
            QVERIFY(l->grundlinie > t->grundlinie);
            QCOMPARE(l->groesse, 7.0);
            zeilen.append(l->text);
        }
        QCOMPARE(zeilen.join('|'), inhalt);
    }
}

void ZugferdTest::fusstextUndLetzteZeile_data() {
    QTest::addColumn<Rechnung>("rechnung");
    QTest::addColumn<bool>("alsAngebot");
    QTest::addColumn<QString>("letzte");
    QTest::newRow("Entwurf") << entwurf() << false
                             << "VORSCHAU - noch keine Rechnung. Nummer und Datum vergibt "
                                "Kontivo erst beim Ausstellen (GoBD).";
    QTest::newRow("ausgestellt") << faelle::inland() << false
                                 << "Enthält eine maschinenlesbare E-Rechnung "
                                    "(ZUGFeRD/Factur-X, EN 16931).";
    QTest::newRow("ausgestellt englisch")
        << inSprache(faelle::inland(), "en", false) << false
        << "Enthält eine maschinenlesbare Electronic invoice (ZUGFeRD/Factur-X, EN 16931).";
    QTest::newRow("Angebot") << faelle::inland() << true
                             << "Angebot, keine Rechnung - es entsteht keine Zahlungspflicht.";
}

void ZugferdTest::fusstextUndLetzteZeile() {
    QFETCH(Rechnung, rechnung);
    QFETCH(bool, alsAngebot);
    QFETCH(QString, letzte);
    const auto laeufe = zugferd::textlaeufe(
        rechnung, std::nullopt, alsAngebot ? std::optional(angebot) : std::nullopt,
        design(belegdesign::Beleglayout::konservativ, "Geschäftsführer: A. Muster\n\n  HRB 123  "));
    const Textlauf* l = finde(laeufe, letzte);
    QVERIFY2(l, qPrintable(texte(laeufe).join(" | ")));
    QCOMPARE(l->groesse, 7.0);
    // The last line is the lowest text, 24 pt above the bottom edge and below the
    // free footer lines, which come after the three columns.
    for (const Textlauf& k : laeufe)
        if (!k.gedreht) QVERIFY(k.grundlinie <= l->grundlinie);
    QVERIFY(l->grundlinie < pdf::a4Hoehe - 24 && l->grundlinie > pdf::a4Hoehe - 24 - 10);
    const Textlauf* frei1 = finde(laeufe, "Geschäftsführer: A. Muster");
    const Textlauf* frei2 = finde(laeufe, "HRB 123");
    QVERIFY(frei1 && frei2);
    QVERIFY(frei1->grundlinie < frei2->grundlinie && frei2->grundlinie < l->grundlinie);
    QVERIFY(frei1->grundlinie > finde(laeufe, "rechnung@muster-soehne.de")->grundlinie);
}

void ZugferdTest::wasserzeichenNurImEntwurf_data() {
    QTest::addColumn<Rechnung>("rechnung");
    QTest::addColumn<bool>("alsAngebot");
    QTest::addColumn<QString>("zeichen");
    QTest::newRow("Entwurf") << entwurf() << false << "ENTWURF";
    QTest::newRow("Entwurf niederländisch zweisprachig")
        << inSprache(entwurf(), "nl", true) << false << "CONCEPT / ENTWURF";
    QTest::newRow("ausgestellt") << faelle::inland() << false << "";
    QTest::newRow("Angebot aus einem Entwurf") << entwurf() << true << "";
}

void ZugferdTest::wasserzeichenNurImEntwurf() {
    QFETCH(Rechnung, rechnung);
    QFETCH(bool, alsAngebot);
    QFETCH(QString, zeichen);
    const auto laeufe = zugferd::textlaeufe(rechnung, std::nullopt,
                                            alsAngebot ? std::optional(angebot) : std::nullopt);
    QList<Textlauf> gedreht;
    for (const Textlauf& l : laeufe)
        if (l.gedreht) gedreht.append(l);
    if (zeichen.isEmpty()) {
        QVERIFY(gedreht.isEmpty());
        return;
    }
    QCOMPARE(gedreht.size(), 1);
    QCOMPARE(gedreht[0].text, zeichen);
    QCOMPARE(gedreht[0].groesse, 110.0);
    QCOMPARE(gedreht[0].farbe, pdf::Farbe::rgb(224, 224, 224));
    // Centred on the page before it is turned, and drawn first (under everything).
    QCOMPARE(laeufe.first().text, zeichen);
    QVERIFY(std::abs(gedreht[0].x + gedreht[0].breite / 2 - pdf::a4Breite / 2) < 0.01);
    // The page draws it turned by 0.6 rad counter-clockwise (rising to the right):
    // the content stream carries the rotation matrix cos, sin, -sin, cos.
    const zugferd::PdfErgebnis pdf = zugferd::baueSichtPdf(rechnung, std::nullopt);
    QVERIFY(pdf.ok());
    QTemporaryDir ordner;
    const QString pfad = speichere(ordner, "entwurf.pdf", pdf.pdf);
    const QString offen = ordner.filePath("offen.pdf");
    QCOMPARE(lauf("qpdf", {"--qdf", "--object-streams=disable", pfad, offen}).code, 0);
    QVERIFY(testhilfe::lies(offen).contains("0.825336 0.564642 -0.564642 0.825336 "));
}

void ZugferdTest::dreiLayouts_data() {
    using belegdesign::Beleglayout;
    QTest::addColumn<Beleglayout>("layout");
    QTest::addColumn<bool>("mitLogo");
    QTest::addColumn<double>("titelGroesse");
    QTest::addColumn<QByteArray>("titelSchrift");
    QTest::addColumn<double>("nameGroesse");  // 0: the seller's name is not at the top
    QTest::addColumn<QByteArray>("zahlSchrift");
    QTest::newRow("konservativ") << Beleglayout::konservativ << false << 14.0
                                 << QByteArray("LiberationSans-Bold") << 11.0
                                 << QByteArray("LiberationSans");
    QTest::newRow("konservativ mit Logo")
        << Beleglayout::konservativ << true << 14.0 << QByteArray("LiberationSans-Bold") << 0.0
        << QByteArray("LiberationSans");
    QTest::newRow("signal") << Beleglayout::signal << false << 16.0
                            << QByteArray("LiberationSans-Bold") << 13.0
                            << QByteArray("LiberationSans");
    QTest::newRow("signal mit Logo")
        << Beleglayout::signal << true << 16.0 << QByteArray("LiberationSans-Bold") << 13.0
        << QByteArray("LiberationSans");
    QTest::newRow("technisch") << Beleglayout::technisch << false << 12.0
                               << QByteArray("LiberationMono-Bold") << 11.0
                               << QByteArray("LiberationMono");
    QTest::newRow("technisch mit Logo")
        << Beleglayout::technisch << true << 12.0 << QByteArray("LiberationMono-Bold") << 0.0
        << QByteArray("LiberationMono");
}

void ZugferdTest::dreiLayouts() {
    QFETCH(belegdesign::Beleglayout, layout);
    QFETCH(bool, mitLogo);
    QFETCH(double, titelGroesse);
    QFETCH(QByteArray, titelSchrift);
    QFETCH(double, nameGroesse);
    QFETCH(QByteArray, zahlSchrift);
    Rechnung r = faelle::inland();
    r.referenzAuf = QStringLiteral("RE-2025-0001");
    r.leitwegId = QStringLiteral("991-12345-67");
    const belegdesign::Belegdesign d = design(layout);
    const auto laeufe =
        zugferd::textlaeufe(r, mitLogo ? std::optional(logoPng()) : std::nullopt, std::nullopt, d);

    const Textlauf* titel = finde(laeufe, "RECHNUNG");
    QVERIFY(titel);
    QCOMPARE(titel->groesse, titelGroesse);
    QCOMPARE(titel->schrift, titelSchrift);
    QCOMPARE(titel->farbe, d.akzent());

    // The seller's name at the top: in the band (white), in the header box, or not
    // at all when the logo stands there.
    const Textlauf* name = nullptr;
    for (const Textlauf& l : laeufe)
        if (l.text == r.verkaeufer.name && l.grundlinie < titel->grundlinie - 100) name = &l;
    if (nameGroesse == 0) {
        QVERIFY(!name);
    } else {
        QVERIFY(name);
        QCOMPARE(name->groesse, nameGroesse);
        QCOMPARE(std::abs(name->x - 25 * pdf::mm) < 0.01, true);
        QCOMPARE(name->farbe,
                 layout == belegdesign::Beleglayout::signal ? pdf::weiss : pdf::schwarz);
    }

    // Figures: the info values, the table and the totals.
    const auto schrift = [&](const QString& text) {
        const Textlauf* l = finde(laeufe, text);
        return l ? l->schrift : QByteArray("fehlt: ") + text.toUtf8();
    };
    QCOMPARE(schrift("RE-2025-0007"), zahlSchrift + "-Bold");
    QCOMPARE(schrift("28.03.2025"), zahlSchrift + "-Bold");
    QCOMPARE(schrift("KD-0001"), zahlSchrift == "LiberationMono"
                                     ? QByteArray("LiberationMono")
                                     : QByteArray("LiberationSans-Bold"));
    QCOMPARE(schrift("991-12345-67"), QByteArray("LiberationSans-Bold"));
    QCOMPARE(schrift("RE-2025-0001"), QByteArray("LiberationSans-Bold"));
    QCOMPARE(schrift("2 Stück"),
             zahlSchrift == "LiberationMono" ? zahlSchrift : QByteArray("LiberationSans"));
    QCOMPARE(schrift("Beratung"), QByteArray("LiberationSans"));
    QCOMPARE(schrift("424,79 EUR"),
             zahlSchrift == "LiberationMono" ? zahlSchrift : QByteArray("LiberationSans"));
    QCOMPARE(schrift("499,53 EUR"), zahlSchrift + "-Bold");
    const Textlauf* kopf = finde(laeufe, "Bezeichnung");
    QCOMPARE(kopf->farbe, layout == belegdesign::Beleglayout::signal ? d.akzent() : pdf::schwarz);
    QCOMPARE(kopf->schrift, layout == belegdesign::Beleglayout::technisch
                                ? QByteArray("LiberationMono-Bold")
                                : QByteArray("LiberationSans-Bold"));

    // A letter, not a collage: no two runs overlap and everything lies on the page.
    QList<Textlauf> sichtbar;
    for (const Textlauf& l : laeufe)
        if (!l.gedreht) sichtbar.append(l);
    for (qsizetype i = 0; i < sichtbar.size(); ++i) {
        const Box a = box(sichtbar[i]);
        QVERIFY(a.links >= 20 * pdf::mm && a.rechts <= pdf::a4Breite - 20 * pdf::mm + 0.01);
        QVERIFY(a.oben > 0 && a.unten < pdf::a4Hoehe);
        for (qsizetype j = i + 1; j < sichtbar.size(); ++j)
            QVERIFY2(!ueberlappen(a, box(sichtbar[j])),
                     qPrintable(sichtbar[i].text + " / " + sichtbar[j].text));
    }
}

void ZugferdTest::zweisprachigeLabels() {
    const auto laeufe = zugferd::textlaeufe(inSprache(faelle::inland(), "en", true), std::nullopt);
    const QStringList t = texte(laeufe);
    for (const char* erwartet :
         {"Bill to / Rechnungsempfänger", "Description / Bezeichnung", "Net / Netto",
          "Contact / Kontakt", "Bank details / Bankverbindung", "Tax / Steuer", "Date / Datum"})
        QVERIFY2(t.contains(QString::fromUtf8(erwartet)), erwartet);
    // The notes and the sender line are not labels and stay as the invoice has them.
    QVERIFY(t.contains("Muster & Söhne GmbH · Hauptstraße 1 · 10115 Berlin"));
    // German and bilingual German look the same.
    QCOMPARE(texte(zugferd::textlaeufe(inSprache(faelle::inland(), "de", true), std::nullopt)),
             texte(zugferd::textlaeufe(faelle::inland(), std::nullopt)));
}

void ZugferdTest::steuerzeichenWerdenNichtGedruckt() {
    // The writer's fallback glyph "?" must not stand in for invisible characters.
    const auto laeufe = zugferd::textlaeufe(faelle::lueckenhaft(), std::nullopt);
    QVERIFY(finde(laeufe, "Einzelfirma <Test>"));
    QVERIFY(finde(laeufe, "Reparatur"));
    for (const Textlauf& l : laeufe) QVERIFY2(!l.text.contains('?'), qPrintable(l.text));
}

void ZugferdTest::langeTexteUmbrechenInIhrerSpalte() {
    Rechnung r = faelle::inland();
    QList<modell::Position> viele;
    for (int i = 0; i < 40; ++i)
        viele.append(faelle::zeile(QStringLiteral("Position %1 mit einer recht langen "
                                                  "Beschreibung, die umbrochen werden muss")
                                       .arg(i + 1),
                                   1000, 1000));
    r.setzePositionen(viele);
    const auto laeufe = zugferd::textlaeufe(r, std::nullopt);
    // The first description is wrapped into its column, not cut at its edge.
    const qsizetype erste = texte(laeufe).indexOf(QRegularExpression("Position 1 mit.*"));
    QVERIFY2(erste >= 0, qPrintable(texte(laeufe).mid(25, 10).join(" | ")));
    QVERIFY(laeufe[erste + 1].text.endsWith("muss"));
    QCOMPARE(laeufe[erste + 1].x, laeufe[erste].x);
}

void ZugferdTest::jedeZeileGenauEinmal_data() {
    QTest::addColumn<int>("anzahl");
    QTest::addColumn<int>("layout");
    QTest::addColumn<bool>("mitLogo");
    QTest::addColumn<int>("seiten");
    using belegdesign::Beleglayout;
    QTest::newRow("3 Zeilen") << 3 << int(Beleglayout::konservativ) << false << 1;
    QTest::newRow("37 Zeilen") << 37 << int(Beleglayout::konservativ) << false << 2;
    QTest::newRow("37 Zeilen signal mit Logo") << 37 << int(Beleglayout::signal) << true << 2;
    QTest::newRow("37 Zeilen technisch") << 37 << int(Beleglayout::technisch) << false << 2;
}

void ZugferdTest::jedeZeileGenauEinmal() {
    QFETCH(int, anzahl);
    QFETCH(int, layout);
    QFETCH(bool, mitLogo);
    QFETCH(int, seiten);
    pruefeJedeZeileGenauEinmal(anzahl, layout, mitLogo, seiten);
}

// The long document on its own: under the sanitizers on a busy machine it takes
// a good part of the time one test function may run.
void ZugferdTest::jedeZeileGenauEinmalAufSiebzehnSeiten() {
    pruefeJedeZeileGenauEinmal(500, int(belegdesign::Beleglayout::konservativ), true, 17);
}

void ZugferdTest::pruefeJedeZeileGenauEinmal(int anzahl, int layout, bool mitLogo, int seiten) {
    // The long invoice comes built in the default design; its table is the same
    // in every layout, which the shorter rows vary.
    const bool lang = anzahl == 500;
    QVERIFY(!lang || (mitLogo && layout == int(belegdesign::Beleglayout::konservativ)));
    const Rechnung r = lang ? fuenfhundertZeilen().rechnung : mitZeilen(anzahl);
    const auto logo = mitLogo ? std::optional(logoPng()) : std::nullopt;
    const belegdesign::Belegdesign d = design(belegdesign::Beleglayout(layout));
    const zugferd::PdfErgebnis e = zugferd::baueSichtPdf(r, logo, std::nullopt, d);
    QVERIFY2(e.ok(), qPrintable(e.fehler));
    behalte(QStringLiteral("zeilen-") + QString::fromUtf8(QTest::currentDataTag()), e.pdf);
    // The same invoice gives the same bytes (for the long one: the shared build,
    // made without an explicit design, which means the default one).
    QCOMPARE(
        lang ? fuenfhundertZeilen().sicht.pdf : zugferd::baueSichtPdf(r, logo, std::nullopt, d).pdf,
        e.pdf);
    QTemporaryDir ordner;
    const QString pfad = speichere(ordner, "rechnung.pdf", e.pdf);
    const Ausgabe pruefung = lauf("qpdf", {"--check", pfad});
    QVERIFY2(pruefung.code == 0 && !pruefung.text.contains("WARNING"), qPrintable(pruefung.text));
    QCOMPARE(seitenzahl(pfad), seiten);

    const QList<Wort> ws = woerter(pfad);
    const QList<Textzeile> zeilen = textzeilen(ws);
    // Every line once, in order, with its quantity, price, rate and net.
    qsizetype vorher = -1;
    QSet<int> mitZeilen;
    for (int i = 1; i <= anzahl; ++i) {
        const QList<qsizetype> stellen = fundstellen(zeilen, zeilentext(r, i));
        QVERIFY2(stellen.size() == 1, qPrintable(zeilentext(r, i)));
        QVERIFY(stellen[0] > vorher);
        vorher = stellen[0];
        mitZeilen.insert(zeilen[vorher].seite);
    }
    // The totals once, after the last line; the payment line once, after them.
    const QList<qsizetype> gesamt = fundstellen(
        zeilen, QStringLiteral("Gesamtbetrag %1 EUR").arg(pruefkern::eur(r.zahlbetragCent())));
    QCOMPARE(gesamt.size(), 1);
    QVERIFY(gesamt[0] > vorher);
    QCOMPARE(fundstellenMit(zeilen, "Netto ").size(), 1);
    QVERIFY(fundstellen(zeilen, QStringLiteral("Netto %1 EUR").arg(pruefkern::eur(r.nettoCent())))
                .value(0) > vorher);
    const QList<qsizetype> zahlung = fundstellen(zeilen, r.zahlungstext());
    QCOMPARE(zahlung.size(), 1);
    QVERIFY(zahlung[0] > gesamt[0]);
    QCOMPARE(zeilen[zahlung[0]].seite, seiten);

    // Every page: the footer, the page label and, after the first, the small header
    // with the seller, the title and the number; the table header above its lines.
    for (int s = 1; s <= seiten; ++s) {
        QList<Textzeile> seite;
        for (const Textzeile& z : zeilen)
            if (z.seite == s) seite.append(z);
        QVERIFY(!fundstellenMit(seite, "Kontakt Bankverbindung Steuer").isEmpty());
        QCOMPARE(fundstellenMit(seite, "Muster & Söhne GmbH IBAN DE02120300000000202051").size(),
                 1);
        const QString label = QStringLiteral("Seite %1 von %2").arg(s).arg(seiten);
        QVERIFY2(seite.last().text.endsWith(label), qPrintable(seite.last().text));
        QCOMPARE(seite.last().text.startsWith("Enthält eine maschinenlesbare"), s == seiten);
        if (s > 1) {
            const QString kopf = layout == int(belegdesign::Beleglayout::signal)
                                     ? QStringLiteral("RECHNUNG RE-2025-0007")
                                     : QStringLiteral("Muster & Söhne GmbH RECHNUNG RE-2025-0007");
            QVERIFY2(fundstellen(seite, kopf).size() == 1, qPrintable(seite.first().text));
        }
        QCOMPARE(fundstellen(seite, "Pos Bezeichnung Menge Einzel USt Netto").size(),
                 qsizetype(mitZeilen.contains(s) ? 1 : 0));
    }
    pruefeSeitenbild(ws);
    if (QTest::currentTestFailed()) return;

    // The same checks on the laid-out runs, which know their fonts.
    const auto laeufe = zugferd::textlaeufe(r, logo, std::nullopt, d);
    QCOMPARE(laeufe.last().seite, seiten);
    for (qsizetype i = 0; i < laeufe.size(); ++i) {
        for (qsizetype j = i + 1; j < laeufe.size() && laeufe[j].seite == laeufe[i].seite; ++j)
            QVERIFY2(!ueberlappen(box(laeufe[i]), box(laeufe[j])),
                     qPrintable(laeufe[i].text + " / " + laeufe[j].text));
    }
}

void ZugferdTest::hybridMitVielenSeiten_data() {
    QTest::addColumn<int>("anzahl");
    QTest::newRow("37 Zeilen") << 37;
    QTest::newRow("500 Zeilen") << 500;
}

void ZugferdTest::hybridMitVielenSeiten() {
    QFETCH(int, anzahl);
    const bool lang = anzahl == 500;
    const Rechnung r = lang ? fuenfhundertZeilen().rechnung : mitZeilen(anzahl);
    const zugferd::PdfErgebnis sicht =
        lang ? fuenfhundertZeilen().sicht : zugferd::baueSichtPdf(r, std::optional(logoPng()));
    QVERIFY(sicht.ok());
    const QByteArray xml = generator_cii::erzeugeCii(r);
    const zugferd::PdfErgebnis h = zugferd::baueZugferd(sicht.pdf, xml);
    QVERIFY2(h.ok(), qPrintable(h.fehler));
    QCOMPARE(zugferd::baueZugferd(sicht.pdf, xml).pdf, h.pdf);
    QTemporaryDir ordner;
    const QString pfad = speichere(ordner, "rechnung.pdf", h.pdf);
    const Ausgabe pruefung = lauf("qpdf", {"--check", pfad});
    QVERIFY2(pruefung.code == 0 && !pruefung.text.contains("WARNING"), qPrintable(pruefung.text));
    QVERIFY(seitenzahl(pfad) > 1);
    QCOMPARE(lauf("pdfdetach", {"-list", pfad}).text, "1 embedded files\n1: factur-x.xml\n");
    QCOMPARE(lauf("pdfdetach", {"-save", "1", "-o", ordner.filePath("x.xml"), pfad}).code, 0);
    QCOMPARE(testhilfe::lies(ordner.filePath("x.xml")), xml);
    QVERIFY(lauf("pdfinfo", {"-meta", pfad}).text.contains("<pdfaid:part>3</pdfaid:part>"));

    const eingang::Eingangsergebnis e = eingang::liesEingang(h.pdf, "rechnung.pdf");
    QCOMPARE(eingang::name(e.quelle), "pdfZugferd");
    QVERIFY(e.rechnung);
    QCOMPARE(e.rechnung->nummer, r.nummer);
    QCOMPARE(e.rechnung->netto, std::optional(r.nettoCent()));
    QCOMPARE(e.rechnung->ust, std::optional(r.ustCent()));
    QCOMPARE(e.rechnung->brutto, std::optional(r.bruttoCent()));
    QCOMPARE(e.rechnung->zahlbetrag, std::optional(r.zahlbetragCent()));
}

void ZugferdTest::entwurfMitWasserzeichenAufJederSeite() {
    Rechnung r = mitZeilen(70);
    r.nummer.reset();
    const zugferd::PdfErgebnis e = zugferd::baueSichtPdf(r, std::nullopt);
    QVERIFY(e.ok());
    behalte("entwurf-3-seiten", e.pdf);
    QTemporaryDir ordner;
    const QString pfad = speichere(ordner, "entwurf.pdf", e.pdf);
    QCOMPARE(seitenzahl(pfad), 3);
    const QString offen = ordner.filePath("offen.pdf");
    QCOMPARE(lauf("qpdf", {"--qdf", "--object-streams=disable", pfad, offen}).code, 0);
    QCOMPARE(testhilfe::lies(offen).count("0.825336 0.564642 -0.564642 0.825336 "), 3);

    const auto laeufe = zugferd::textlaeufe(r, std::nullopt);
    QList<int> seiten;
    for (const Textlauf& l : laeufe) {
        if (!l.gedreht) continue;
        QCOMPARE(l.text, "ENTWURF");
        seiten.append(l.seite);
    }
    QCOMPARE(seiten, QList<int>({1, 2, 3}));
    // Drawn first on its page, under everything else.
    for (qsizetype i = 1; i < laeufe.size(); ++i)
        if (laeufe[i].seite != laeufe[i - 1].seite) QVERIFY(laeufe[i].gedreht);
    const QList<Textzeile> zeilen = textzeilen(woerter(pfad));
    // The title on the first page, the small header on the others.
    int titel = 0;
    for (const Textzeile& z : zeilen) titel += z.text.contains("RECHNUNG · ENTWURF");
    QCOMPARE(titel, 3);
    QVERIFY(zeilen.last().text.startsWith("VORSCHAU - noch keine Rechnung."));
    QVERIFY(zeilen.last().text.endsWith("Seite 3 von 3"));
    pruefeSeitenbild(woerter(pfad));
}

void ZugferdTest::langeZeileUeberDenSeitenwechsel() {
    // 3 000 characters of description between ordinary lines.
    QString lang;
    for (int i = 1; lang.size() < 3000; ++i) lang += QStringLiteral("Wort%1 ").arg(i);
    lang = lang.left(3000).trimmed();
    Rechnung r = mitZeilen(20);
    QList<modell::Position> liste = r.positionen();
    liste.insert(10, faelle::zeile(lang, 1000, 4242));
    r.setzePositionen(liste);
    const zugferd::PdfErgebnis e = zugferd::baueSichtPdf(r, std::nullopt);
    QVERIFY(e.ok());
    behalte("lange-zeile", e.pdf);
    QTemporaryDir ordner;
    const QString pfad = speichere(ordner, "lang.pdf", e.pdf);
    QCOMPARE(seitenzahl(pfad), 3);
    const QList<Wort> ws = woerter(pfad);

    // Its words, read back in order, give the description again; they start on
    // the first page and go on on the second. The totals go to the third.
    QStringList gelesen;
    QSet<int> seiten;
    for (const Textzeile& z : textzeilen(ws)) {
        const QStringList teile = z.text.split(' ');
        for (const QString& t : teile) {
            if (t.startsWith("Wort")) {
                gelesen.append(t);
                seiten.insert(z.seite);
            }
        }
    }
    QCOMPARE(gelesen.join(' '), lang);
    QCOMPARE(seiten, QSet<int>({1, 2}));
    // Its amount once; the following lines after it on the second page.
    int nummern = 0;
    for (const Wort& w : ws) nummern += w.text == "11" && w.box.links < 25 * pdf::mm + 30;
    QCOMPARE(nummern, 1);
    int betraege = 0;
    for (const Wort& w : ws)
        if (w.text == "42,42") ++betraege;
    QCOMPARE(betraege, 2);  // price and net
    const QList<Textzeile> zeilen = textzeilen(ws);
    const qsizetype zwoelf = fundstellen(zeilen, zeilentext(r, 12)).value(0, -1);
    QVERIFY(zwoelf >= 0);
    QCOMPARE(zeilen[zwoelf].seite, 2);
    pruefeSeitenbild(ws);
}

void ZugferdTest::seitenangabeInDerSprache_data() {
    QTest::addColumn<QString>("sprache");
    QTest::addColumn<bool>("zweisprachig");
    QTest::addColumn<QString>("muster");
    QTest::newRow("deutsch") << "de" << false << "Seite %1 von %2";
    QTest::newRow("englisch zweisprachig") << "en" << true << "Page %1 of %2 / Seite %1 von %2";
    QTest::newRow("englisch") << "en" << false << "Page %1 of %2";
    QTest::newRow("polnisch") << "pl" << false << "Strona %1 z %2";
}

void ZugferdTest::seitenangabeInDerSprache() {
    QFETCH(QString, sprache);
    QFETCH(bool, zweisprachig);
    QFETCH(QString, muster);
    const Rechnung r = inSprache(mitZeilen(37), sprache, zweisprachig);
    const auto laeufe = zugferd::textlaeufe(r, std::nullopt);
    const int seiten = laeufe.last().seite;
    QCOMPARE(seiten, 2);
    for (int s = 1; s <= seiten; ++s) {
        const QString label = muster.arg(s).arg(seiten);
        const Textlauf* l = finde(laeufe, label);
        QVERIFY2(l, qPrintable(label));
        QCOMPARE(l->seite, s);
        // Bottom right, on the line of the closing sentence.
        QVERIFY(std::abs(l->x + l->breite - (pdf::a4Breite - 20 * pdf::mm)) < 0.01);
        QCOMPARE(l->groesse, 7.0);
    }
}

void ZugferdTest::einseitigMitSeitenangabe() {
    const auto laeufe = zugferd::textlaeufe(faelle::inland(), std::nullopt);
    QCOMPARE(laeufe.last().seite, 1);
    const Textlauf* label = finde(laeufe, "Seite 1 von 1");
    QVERIFY(label);
    const Textlauf* letzte =
        finde(laeufe, "Enthält eine maschinenlesbare E-Rechnung (ZUGFeRD/Factur-X, EN 16931).");
    QVERIFY(letzte);
    QCOMPARE(label->grundlinie, letzte->grundlinie);
    QCOMPARE(letzte->x, 25 * pdf::mm);
    QVERIFY(label->x > letzte->x + letzte->breite + 10);
    // The footer stands where a one-page letter has it: its last line 24 pt plus
    // the descender above the bottom edge.
    QVERIFY(letzte->grundlinie > pdf::a4Hoehe - 30 && letzte->grundlinie < pdf::a4Hoehe - 24);
}

void ZugferdTest::sichtPdfStruktur_data() {
    QTest::addColumn<Rechnung>("rechnung");
    QTest::addColumn<bool>("alsAngebot");
    QTest::addColumn<int>("layout");
    QTest::addColumn<bool>("mitLogo");
    QTest::addColumn<QStringList>("textstuecke");
    using belegdesign::Beleglayout;
    QTest::newRow("Entwurf konservativ")
        << entwurf() << false << int(Beleglayout::konservativ) << false
        << QStringList{"RECHNUNG · ENTWURF", "bei Ausstellung", "VORSCHAU"};
    QTest::newRow("ausgestellt signal mit Logo")
        << faelle::skonto() << false << int(Beleglayout::signal) << true
        << QStringList{"Muster & Söhne GmbH", "RE-2025-0007", "Gesamtbetrag", "499,53 EUR"};
    QTest::newRow("Angebot technisch")
        << faelle::inland() << true << int(Beleglayout::technisch) << false
        << QStringList{"ANGEBOT", "AN-2025-0012", "Dieses Angebot gilt bis zum 13.04.2025."};
    QTest::newRow("zweisprachig französisch")
        << inSprache(faelle::schlussrechnung(), "fr", true) << false
        << int(Beleglayout::konservativ) << true
        << QStringList{"FACTURE / RECHNUNG", "moins acomptes / abzgl. Anzahlungen",
                       "-1.785,00 EUR"};
    QTest::newRow("Entwurf englisch zweisprachig signal")
        << inSprache(entwurf(), "en", true) << false << int(Beleglayout::signal) << true
        << QStringList{"INVOICE / RECHNUNG · DRAFT / ENTWURF", "DRAFT / ENTWURF",
                       "Payable within 14 days of the invoice date. / Zahlbar innerhalb"};
    QTest::newRow("Angebot polnisch technisch mit Logo")
        << inSprache(faelle::schlussrechnung(), "pl", false) << true << int(Beleglayout::technisch)
        << true << QStringList{"OFERTA", "Oferta ważna do 13.04.2025.", "Kwota do zapłaty"};
    QTest::newRow("Storno der Schlussrechnung")
        << faelle::stornoDerSchlussrechnung() << false << int(Beleglayout::konservativ) << false
        << QStringList{"STORNO/KORREKTUR", "RE-2025-0008", "-1.785,00 EUR"};
}

void ZugferdTest::sichtPdfStruktur() {
    QFETCH(Rechnung, rechnung);
    QFETCH(bool, alsAngebot);
    QFETCH(int, layout);
    QFETCH(bool, mitLogo);
    QFETCH(QStringList, textstuecke);
    const belegdesign::Belegdesign d =
        design(belegdesign::Beleglayout(layout), "Amtsgericht Berlin HRB 1");
    const auto logo = mitLogo ? std::optional(logoPng()) : std::nullopt;
    const auto als = alsAngebot ? std::optional(angebot) : std::nullopt;
    const zugferd::PdfErgebnis e = zugferd::baueSichtPdf(rechnung, logo, als, d);
    QVERIFY2(e.ok(), qPrintable(e.fehler));
    behalte(QString::fromUtf8(QTest::currentDataTag()), e.pdf);
    QVERIFY(e.pdf.startsWith("%PDF-1.4\n"));
    QVERIFY(e.pdf.contains(
        QRegularExpression("\\n1 0 obj\\n<< /Type /Catalog /Version /1\\.7 /Pages 2 0 R "
                           "/PageMode /UseNone /OutputIntents \\[ \\d+ 0 R \\] >>\\nendobj")
            .match(QString::fromLatin1(e.pdf))
            .hasMatch()));
    QVERIFY(!e.pdf.mid(e.pdf.lastIndexOf("trailer")).contains("/Info"));
    QVERIFY(QRegularExpression("trailer\\n<< /Size \\d+ /Root 1 0 R /ID \\[<[0-9A-F]{32}> "
                               "<[0-9A-F]{32}>\\] >>")
                .match(QString::fromLatin1(e.pdf))
                .hasMatch());
    QCOMPARE(e.pdf.contains("/Subtype /Image"), mitLogo);
    // The same document gives the same bytes.
    QCOMPARE(zugferd::baueSichtPdf(rechnung, logo, als, d).pdf, e.pdf);

    QTemporaryDir ordner;
    const QString pfad = speichere(ordner, "sicht.pdf", e.pdf);
    const Ausgabe pruefung = lauf("qpdf", {"--check", pfad});
    QVERIFY2(pruefung.code == 0, qPrintable(pruefung.text));
    QVERIFY(!pruefung.text.contains("WARNING"));
    const QString fonts = lauf("pdffonts", {pfad}).text;
    const QStringList zeilen = fonts.split('\n', Qt::SkipEmptyParts).mid(2);
    QVERIFY(!zeilen.isEmpty());
    for (const QString& z : zeilen)
        QVERIFY2(z.contains(QRegularExpression(
                     "\\+Liberation\\S+\\s+CID TrueType\\s+Identity-H\\s+yes yes yes")),
                 qPrintable(fonts));
    const QString text = lauf("pdftotext", {"-enc", "UTF-8", "-layout", pfad, "-"}).text;
    for (const QString& stueck : textstuecke) QVERIFY2(text.contains(stueck), qPrintable(text));
    QVERIFY(text.contains("Amtsgericht Berlin HRB 1"));
}

void ZugferdTest::ohneSchriftenKeinPdfA_data() {
    QTest::addColumn<QStringList>("assets");  // files copied into the asset folder
    QTest::addColumn<bool>("pdfa");
    const QStringList schriften{
        "schriften/LiberationSans-Regular.ttf", "schriften/LiberationSans-Bold.ttf",
        "schriften/LiberationMono-Regular.ttf", "schriften/LiberationMono-Bold.ttf"};
    QTest::newRow("alles da") << (schriften + QStringList{"pdfa/sRGB2014.icc"}) << true;
    QTest::newRow("ohne Farbprofil") << schriften << false;
    QTest::newRow("ohne Schriften") << QStringList{"pdfa/sRGB2014.icc"} << false;
}

void ZugferdTest::ohneSchriftenKeinPdfA() {
    QFETCH(QStringList, assets);
    QFETCH(bool, pdfa);
    const QString echt = schriften::assetOrdner();
    QTemporaryDir ordner;
    for (const QString& a : assets) {
        QDir().mkpath(QFileInfo(ordner.filePath(a)).path());
        QVERIFY(QFile::copy(echt + '/' + a, ordner.filePath(a)));
    }
    schriften::setzeAssetOrdner(ordner.path());
    const zugferd::PdfErgebnis e = zugferd::baueSichtPdf(faelle::inland(), std::nullopt);
    schriften::setzeAssetOrdner({});
    QVERIFY(e.ok());
    QCOMPARE(e.pdf.contains("/OutputIntents"), pdfa);
    QCOMPARE(zugferd::istPdfaTauglich(QString::fromLatin1(e.pdf)), pdfa);
    const zugferd::PdfErgebnis h =
        zugferd::baueZugferd(e.pdf, generator_cii::erzeugeCii(faelle::inland()));
    QVERIFY(h.ok());
    QCOMPARE(h.pdf.contains("pdfaid:part"), pdfa);
    QTemporaryDir aus;
    const QString pfad = speichere(aus, "h.pdf", h.pdf);
    QCOMPARE(lauf("qpdf", {"--check", pfad}).code, 0);
    QVERIFY(lauf("pdftotext", {pfad, "-"}).text.contains("Gesamtbetrag"));
}

void ZugferdTest::unlesbaresLogo_data() {
    QTest::addColumn<QByteArray>("logo");
    QTest::newRow("Text") << QByteArray("kein Bild");
    QTest::newRow("leer") << QByteArray();
    QTest::newRow("abgeschnittenes PNG") << logoPng().left(40);
}

void ZugferdTest::unlesbaresLogo() {
    QFETCH(QByteArray, logo);
    const zugferd::PdfErgebnis e = zugferd::baueSichtPdf(faelle::inland(), logo);
    QVERIFY(!e.ok());
    QVERIFY(e.pdf.isEmpty());
    QCOMPARE(e.fehler, "Das Logo ist kein lesbares Bild.");
    QVERIFY(zugferd::textlaeufe(faelle::inland(), logo).isEmpty());
}

void ZugferdTest::nachtragWieBeschrieben() {
    const zugferd::PdfErgebnis sicht = zugferd::baueSichtPdf(faelle::inland(), std::nullopt);
    QVERIFY(sicht.ok());
    const QString alt = QString::fromLatin1(sicht.pdf);
    const auto trailer =
        QRegularExpression("/Size (\\d+) /Root 1 0 R /ID \\[<([0-9A-F]+)> <([0-9A-F]+)>\\]")
            .match(alt);
    QVERIFY(trailer.hasMatch());
    const int n = trailer.captured(1).toInt();
    const qint64 alterStart =
        QRegularExpression("startxref\\n(\\d+)\\n%%EOF\\n$").match(alt).captured(1).toLongLong();
    QVERIFY(alterStart > 0);
    const QByteArray xml = generator_cii::erzeugeCii(faelle::inland());

    const zugferd::PdfErgebnis h = zugferd::baueZugferd(sicht.pdf, xml);
    QVERIFY2(h.ok(), qPrintable(h.fehler));
    QVERIFY(h.pdf.startsWith(sicht.pdf));
    const QByteArray neu = h.pdf.mid(sicht.pdf.size());

    // The cross-reference section: the catalog, then the three new objects.
    const qsizetype xref = h.pdf.lastIndexOf("\nxref\n") + 1;
    const QByteArray schluss = h.pdf.mid(xref);
    const QByteArray erwarteterKopf = "xref\n1 1\n";
    QVERIFY(schluss.startsWith(erwarteterKopf));
    const QList<QByteArray> zeilen = schluss.split('\n');
    QCOMPARE(zeilen[3], QByteArray::number(n) + " 3");
    const auto versatz = [&](int zeile) { return zeilen[zeile].left(10).toLongLong(); };
    for (int z : {2, 4, 5, 6}) QCOMPARE(zeilen[z].size() + 1, 20);
    const QList<std::pair<int, int>> objekte{{2, 1}, {4, n}, {5, n + 1}, {6, n + 2}};
    for (const auto& [zeile, nummer] : objekte) {
        const qint64 v = versatz(zeile);
        QVERIFY(v >= sicht.pdf.size());
        QVERIFY2(h.pdf.mid(v).startsWith(QByteArray::number(nummer) + " 0 obj\n"),
                 qPrintable(QString::number(nummer)));
        QCOMPARE(h.pdf.at(v - 1), '\n');
    }
    QCOMPARE(zeilen[7], "trailer");
    QCOMPARE(zeilen[8], "<< /Size " + QByteArray::number(n + 3) + " /Root 1 0 R /ID [<" +
                            trailer.captured(2).toLatin1() + "> <" +
                            trailer.captured(3).toLatin1() + ">] /Prev " +
                            QByteArray::number(alterStart) + " >>");
    QCOMPARE(zeilen[9], "startxref");
    QCOMPARE(zeilen[10].toLongLong(), xref);
    QCOMPARE(zeilen[11], "%%EOF");
    QCOMPARE(schluss.right(6), "%%EOF\n");

    // The objects in order, with the exact dictionaries.
    QCOMPARE(versatz(4), sicht.pdf.size());  // the visual PDF ends with a line feed
    QVERIFY(neu.startsWith(
        QByteArray::number(n) + " 0 obj\n<< /Type /EmbeddedFile /Subtype /text#2Fxml /Length " +
        QByteArray::number(xml.size()) + " >>\nstream\n" + xml + "\nendstream\nendobj\n"));
    QVERIFY(neu.contains(QByteArray::number(n + 1) +
                         " 0 obj\n<< /Type /Filespec /F (factur-x.xml) /UF (factur-x.xml) "
                         "/Desc (Factur-X/ZUGFeRD-Rechnungsdaten, EN 16931) /AFRelationship "
                         "/Data /EF << /F " +
                         QByteArray::number(n) + " 0 R >> >>\nendobj\n"));
    const QByteArray xmp = zugferd::xmp(true).toUtf8();
    QVERIFY(neu.contains(
        QByteArray::number(n + 2) + " 0 obj\n<< /Type /Metadata /Subtype /XML /Length " +
        QByteArray::number(xmp.size()) + " >>\nstream\n" + xmp + "\nendstream\nendobj\n"));
    const auto katalog = QRegularExpression(
                             "1 0 obj\\n<< /Type /Catalog /Version /1\\.7 /Pages 2 "
                             "0 R /PageMode /UseNone /OutputIntents \\[ \\d+ 0 R "
                             "\\] /Names << /EmbeddedFiles << /Names \\[ "
                             "\\(factur-x\\.xml\\) (\\d+) 0 R \\] >> >> /AF \\[ "
                             "(\\d+) 0 R \\] /Metadata (\\d+) 0 R >>\\nendobj\\nxref")
                             .match(QString::fromLatin1(neu));
    QVERIFY2(katalog.hasMatch(), neu.right(700).constData());
    QCOMPARE(katalog.captured(1).toInt(), n + 1);
    QCOMPARE(katalog.captured(2).toInt(), n + 1);
    QCOMPARE(katalog.captured(3).toInt(), n + 2);
}

void ZugferdTest::beispielMitGroesseZwoelf() {
    // A hand-made PDF with /Size 12 and root 1, as small as the update allows.
    const QByteArray alt =
        "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
        "trailer\n<< /Size 12 /Root 1 0 R >>\nstartxref\n4711\n%%EOF";
    const zugferd::PdfErgebnis h = zugferd::baueZugferd(alt, "<x/>");
    QVERIFY2(h.ok(), qPrintable(h.fehler));
    QVERIFY(h.pdf.startsWith(alt + "\n12 0 obj\n"));  // the missing line feed added
    const QByteArray schluss = h.pdf.mid(h.pdf.lastIndexOf("\nxref\n") + 1);
    QVERIFY(schluss.startsWith("xref\n1 1\n"));
    QVERIFY(schluss.contains("\n12 3\n"));
    QVERIFY(schluss.contains("trailer\n<< /Size 15 /Root 1 0 R /Prev 4711 >>\nstartxref\n"));
    QVERIFY(!schluss.contains("/ID"));
    QVERIFY(
        h.pdf.contains("1 0 obj\n<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles << "
                       "/Names [ (factur-x.xml) 13 0 R ] >> >> /AF [ 13 0 R ] /Metadata 14 "
                       "0 R >>\nendobj\n"));
    // Without an output intent there is no PDF/A claim, but the Factur-X values.
    QVERIFY(!h.pdf.contains("pdfaid"));
    QVERIFY(!h.pdf.contains("pdfaExtension"));
    QVERIFY(h.pdf.contains("<fx:ConformanceLevel>EN 16931</fx:ConformanceLevel>"));
}

void ZugferdTest::zeilenvorschub_data() {
    QTest::addColumn<QByteArray>("ende");
    QTest::addColumn<QByteArray>("zwischen");
    QTest::newRow("endet mit LF") << QByteArray("%%EOF\n") << QByteArray();
    QTest::newRow("endet ohne") << QByteArray("%%EOF") << QByteArray("\n");
    QTest::newRow("endet mit CR") << QByteArray("%%EOF\r") << QByteArray("\n");
    QTest::newRow("endet mit CR LF") << QByteArray("%%EOF\r\n") << QByteArray();
}

void ZugferdTest::zeilenvorschub() {
    QFETCH(QByteArray, ende);
    QFETCH(QByteArray, zwischen);
    const QByteArray alt =
        "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\ntrailer\n<< /Size "
        "3 /Root 1 0 R >>\nstartxref\n9\n" +
        ende;
    const zugferd::PdfErgebnis h = zugferd::baueZugferd(alt, "<x/>");
    QVERIFY(h.ok());
    QVERIFY(h.pdf.startsWith(alt + zwischen + "3 0 obj\n"));
    const QByteArray schluss = h.pdf.mid(h.pdf.lastIndexOf("\nxref\n") + 1);
    QVERIFY(schluss.contains(
        "\n" + QByteArray::number(alt.size() + zwischen.size()).rightJustified(10, '0') +
        " 00000 n \n"));
}

void ZugferdTest::katalogErsetztNichtVerdoppelt_data() {
    QTest::addColumn<QByteArray>("katalog");
    QTest::addColumn<QByteArray>("erhalten");  // entries that must stay, in this order
    QTest::newRow("Verweise")
        << QByteArray("<< /Type /Catalog /Metadata 7 0 R /Pages 2 0 R /Names 8 0 R >>")
        << QByteArray("/Type /Catalog  /Pages 2 0 R");
    QTest::newRow("direktes Namenswörterbuch")
        << QByteArray(
               "<</Type/Catalog/Names<</Dests<</Names[(a)9 0 R]>>>>/Metadata 7 0 R/Pages 2 0 "
               "R>>")
        << QByteArray("/Type/Catalog/Pages 2 0 R");
    QTest::newRow("über mehrere Zeilen")
        << QByteArray("<<\n/Type /Catalog\n/Names 8 0 R\n/Pages 2 0 R\n/Metadata\n7 0 R\n>>")
        << QByteArray("/Type /Catalog\n\n/Pages 2 0 R");
}

void ZugferdTest::katalogErsetztNichtVerdoppelt() {
    QFETCH(QByteArray, katalog);
    QFETCH(QByteArray, erhalten);
    const QByteArray alt = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n" + katalog +
                           "\nendobj\ntrailer\n<< /Size 10 /Root 1 0 R /ID [<AB01><CD02>] "
                           ">>\nstartxref\n15\n%%EOF\n";
    const zugferd::PdfErgebnis h = zugferd::baueZugferd(alt, "<x/>");
    QVERIFY2(h.ok(), qPrintable(h.fehler));
    const QByteArray neu = h.pdf.mid(alt.size());
    const qsizetype start = neu.indexOf("\n1 0 obj\n") + 1;
    const QByteArray neuerKatalog = neu.mid(start, neu.indexOf("endobj", start) - start);
    QCOMPARE(neuerKatalog.count("/Metadata"), 1);
    QCOMPARE(neuerKatalog.count("/Names"), 2);  // the tree and its array
    QCOMPARE(neuerKatalog.count("/EmbeddedFiles"), 1);
    QVERIFY(neuerKatalog.contains("/Metadata 12 0 R"));
    QVERIFY2(neuerKatalog.startsWith("1 0 obj\n<< " + erhalten + " /Names << /EmbeddedFiles"),
             neuerKatalog.constData());
    QVERIFY(h.pdf.contains("/ID [<AB01> <CD02>] /Prev 15 >>"));
}

void ZugferdTest::latin1BleibtByteFuerByte() {
    // A catalog entry with bytes above 127 comes back unchanged.
    const QByteArray alt =
        "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Lang (d\xe9\xff) >>\nendobj\n"
        "trailer\n<< /Size 2 /Root 1 0 R >>\nstartxref\n9\n%%EOF\n";
    const zugferd::PdfErgebnis h = zugferd::baueZugferd(alt, "<x>\xc3\xa4</x>");
    QVERIFY(h.ok());
    QVERIFY(h.pdf.mid(alt.size()).contains("<< /Type /Catalog /Lang (d\xe9\xff) /Names"));
    QVERIFY(h.pdf.contains("stream\n<x>\xc3\xa4</x>\nendstream"));
}

void ZugferdTest::fehlerfaelle_data() {
    QTest::addColumn<QByteArray>("pdf");
    QTest::addColumn<QString>("fehler");  // empty: any message
    QTest::newRow("leer") << QByteArray() << "PDF ohne startxref";
    QTest::newRow("kein startxref")
        << QByteArray("%PDF-1.4\ntrailer\n<< /Size 3 /Root 1 0 R >>\n") << "PDF ohne startxref";
    QTest::newRow("Wurzel fehlt")
        << QByteArray(
               "%PDF-1.4\n11 0 obj\n<< /Type /Catalog >>\nendobj\ntrailer\n<< /Size 3 "
               "/Root 1 0 R >>\nstartxref\n9\n%%EOF\n")
        << "Root-Objekt 1 nicht gefunden";
    QTest::newRow("Wurzel in einem Objektstrom")
        << QByteArray("%PDF-1.5\ntrailer\n<< /Size 30 /Root 27 0 R >>\nstartxref\n9\n%%EOF\n")
        << "Root-Objekt 27 nicht gefunden";
    QTest::newRow("kein Trailer") << QByteArray("%PDF-1.5\nstartxref\n9\n%%EOF\n") << "";
    QTest::newRow("ohne /Size")
        << QByteArray("1 0 obj\n<<>>\nendobj\ntrailer\n<< /Root 1 0 R >>\nstartxref\n9\n") << "";
    QTest::newRow("ohne /Root")
        << QByteArray("1 0 obj\n<<>>\nendobj\ntrailer\n<< /Size 2 >>\nstartxref\n9\n") << "";
    QTest::newRow("startxref ohne Zahl")
        << QByteArray("1 0 obj\n<<>>\nendobj\ntrailer\n<< /Size 2 /Root 1 0 R >>\nstartxref\n%%EOF")
        << "";
    QTest::newRow("riesige /Size")
        << QByteArray(
               "1 0 obj\n<<>>\nendobj\ntrailer\n<< /Size 99999999999999999999 /Root 1 0 "
               "R >>\nstartxref\n9\n")
        << "";
    QTest::newRow("Wurzel jenseits von /Size")
        << QByteArray("5 0 obj\n<<>>\nendobj\ntrailer\n<< /Size 5 /Root 5 0 R >>\nstartxref\n9\n")
        << "";
}

void ZugferdTest::fehlerfaelle() {
    QFETCH(QByteArray, pdf);
    QFETCH(QString, fehler);
    const zugferd::PdfErgebnis h = zugferd::baueZugferd(pdf, "<x/>");
    QVERIFY(!h.ok());
    QVERIFY(h.pdf.isEmpty());
    if (!fehler.isEmpty()) QCOMPARE(h.fehler, fehler);
}

void ZugferdTest::xmpWohlgeformt_data() {
    QTest::addColumn<bool>("pdfa");
    QTest::newRow("PDF/A") << true;
    QTest::newRow("ohne PDF/A") << false;
}

void ZugferdTest::xmpWohlgeformt() {
    QFETCH(bool, pdfa);
    const QString text = zugferd::xmp(pdfa);
    QVERIFY(text.toUtf8().startsWith(
        "<?xpacket begin=\"\xef\xbb\xbf\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"));
    QVERIFY(text.endsWith("<?xpacket end=\"w\"?>"));
    QDomDocument doc;
    QString fehler;
    QVERIFY2(doc.setContent(text, true, &fehler), qPrintable(fehler));
    const QString rdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
    const QString fx = "urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#";
    const auto wert = [&](const QString& ns, const QString& name) {
        const QDomNodeList l = doc.elementsByTagNameNS(ns, name);
        return l.size() == 1 ? l.at(0).toElement().text() : QStringLiteral("(%1×)").arg(l.size());
    };
    QCOMPARE(doc.documentElement().namespaceURI(), "adobe:ns:meta/");
    QCOMPARE(wert(fx, "DocumentType"), "INVOICE");
    QCOMPARE(wert(fx, "DocumentFileName"), "factur-x.xml");
    QCOMPARE(wert(fx, "Version"), "1.0");
    QCOMPARE(wert(fx, "ConformanceLevel"), "EN 16931");
    const QString pdfaid = "http://www.aiim.org/pdfa/ns/id/";
    QCOMPARE(doc.elementsByTagNameNS(pdfaid, "part").size(), pdfa ? 1 : 0);
    if (pdfa) {
        QCOMPARE(wert(pdfaid, "part"), "3");
        QCOMPARE(wert(pdfaid, "conformance"), "B");
        const QString schema = "http://www.aiim.org/pdfa/ns/schema#";
        const QString eigenschaft = "http://www.aiim.org/pdfa/ns/property#";
        QCOMPARE(wert(schema, "namespaceURI"), fx);
        QCOMPARE(wert(schema, "prefix"), "fx");
        QStringList namen;
        const QDomNodeList l = doc.elementsByTagNameNS(eigenschaft, "name");
        for (int i = 0; i < l.size(); ++i) namen.append(l.at(i).toElement().text());
        QCOMPARE(namen,
                 (QStringList{"DocumentFileName", "DocumentType", "Version", "ConformanceLevel"}));
        QCOMPARE(doc.elementsByTagNameNS(rdf, "Description").size(), 3);
        // The joined lines: the PDF/A description follows rdf:RDF on the same line,
        // the extension schema follows the Factur-X description's end tag.
        QVERIFY(text.contains("-ns#\">  <rdf:Description rdf:about=\"\" xmlns:pdfaid="));
        QVERIFY(text.contains(
            "  </rdf:Description>  <rdf:Description rdf:about=\"\" xmlns:pdfaExtension="));
        QVERIFY(text.contains(zugferd::fxErweiterung()));
    } else {
        QCOMPARE(doc.elementsByTagNameNS(rdf, "Description").size(), 1);
        QVERIFY(!text.contains("pdfaExtension"));
    }
    QVERIFY(zugferd::fxErweiterung().startsWith(
        "  <rdf:Description rdf:about=\"\" "
        "xmlns:pdfaExtension=\"http://www.aiim.org/pdfa/ns/extension/\""));
    QVERIFY(
        zugferd::fxErweiterung().contains("\n      <rdf:li rdf:parseType=\"Resource\">\n       "
                                          "<pdfaProperty:name>Version</pdfaProperty:name>\n"));
    QVERIFY(zugferd::fxErweiterung().endsWith("\n  </rdf:Description>"));
}

void ZugferdTest::endeZuEnde_data() {
    QTest::addColumn<Rechnung>("rechnung");
    QTest::addColumn<int>("layout");
    int i = 0;
    for (const auto& [name, fall] : faelle::alle())
        QTest::newRow(qPrintable(name)) << fall() << (i++ % 3);
}

void ZugferdTest::endeZuEnde() {
    QFETCH(Rechnung, rechnung);
    QFETCH(int, layout);
    const zugferd::PdfErgebnis sicht = zugferd::baueSichtPdf(
        rechnung, std::optional(logoPng()), std::nullopt, design(belegdesign::Beleglayout(layout)));
    QVERIFY2(sicht.ok(), qPrintable(sicht.fehler));
    const QByteArray xml = generator_cii::erzeugeCii(rechnung);
    const zugferd::PdfErgebnis h = zugferd::baueZugferd(sicht.pdf, xml);
    QVERIFY2(h.ok(), qPrintable(h.fehler));
    behalte(QStringLiteral("hybrid-") + QString::fromUtf8(QTest::currentDataTag()), h.pdf);

    QTemporaryDir ordner;
    const QString pfad = speichere(ordner, "rechnung.pdf", h.pdf);
    const Ausgabe pruefung = lauf("qpdf", {"--check", pfad});
    QVERIFY2(pruefung.code == 0, qPrintable(pruefung.text));
    QVERIFY2(!pruefung.text.contains("WARNING"), qPrintable(pruefung.text));
    const Ausgabe liste = lauf("pdfdetach", {"-list", pfad});
    QCOMPARE(liste.text, "1 embedded files\n1: factur-x.xml\n");
    QCOMPARE(lauf("pdfdetach", {"-save", "1", "-o", ordner.filePath("x.xml"), pfad}).code, 0);
    QCOMPARE(testhilfe::lies(ordner.filePath("x.xml")), xml);
    // The new catalog's metadata is the one a reader finds.
    const QString meta = lauf("pdfinfo", {"-meta", pfad}).text;
    QVERIFY2(meta.contains("<pdfaid:part>3</pdfaid:part>"), qPrintable(meta));
    QVERIFY(meta.contains("<fx:DocumentFileName>factur-x.xml</fx:DocumentFileName>"));

    const eingang::Eingangsergebnis e = eingang::liesEingang(h.pdf, "rechnung.pdf");
    QCOMPARE(eingang::name(e.quelle), "pdfZugferd");
    QCOMPARE(e.anhangName, std::optional<QString>("factur-x.xml"));
    QVERIFY(e.rechnung);
    if (rechnung.nummer && !rechnung.nummer->isEmpty())
        QCOMPARE(e.rechnung->nummer, rechnung.nummer);
    QCOMPARE(e.rechnung->netto, std::optional(rechnung.nettoCent()));
    QCOMPARE(e.rechnung->ust, std::optional(rechnung.ustCent()));
    QCOMPARE(e.rechnung->brutto, std::optional(rechnung.bruttoCent()));
    QCOMPARE(e.rechnung->zahlbetrag, std::optional(rechnung.zahlbetragCent()));
}

KONTIVO_TEST_MAIN(ZugferdTest)
#include "test_zugferd.moc"
