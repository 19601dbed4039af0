#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QtConcurrent>

#include "domain/beleg/schriften.h"
#include "domain/pdf/layout.h"
#include "domain/pdf/nachtrag.h"
#include "testhilfe.h"

namespace {

using testhilfe::Ausgabe;
using testhilfe::lauf;
using testhilfe::speichere;

QString pdftext(const QString& pfad) {
    return lauf(QStringLiteral("pdftotext"),
                {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pfad, QStringLiteral("-")})
        .text;
}

// A small logo: a green square on a transparent background.
QByteArray logoPng(bool durchsichtig) {
    QImage bild(40, 20, QImage::Format_ARGB32);
    bild.fill(durchsichtig ? Qt::transparent : Qt::white);
    QPainter maler(&bild);
    maler.fillRect(5, 5, 10, 10, QColor(0x16, 0xA3, 0x4A));
    maler.end();
    QByteArray png;
    QBuffer puffer(&png);
    puffer.open(QIODevice::WriteOnly);
    bild.save(&puffer, "PNG");
    return png;
}

const QString satzDe = QStringLiteral("Größenmaß für Äpfel: 12,50 € – Übergabe");
const QString satzFr = QStringLiteral("Désignation à l'émission: œuvre, façon, Noël");
const QString satzPl = QStringLiteral("Kwota do zapłaty: źdźbło, łąka, Żółć");

// A letter-like page drawn through the layout layer, with three fonts and a logo.
pdf::Geschrieben musterdokument(const schriften::Schriftsatz& satz, bool mitProfil,
                                bool mitLogo = true) {
    pdf::Dokument dok;
    dok.setzeVersion("1.7");
    dok.setzeKatalogEintrag("PageMode", "/UseNone");
    if (mitProfil && satz.pdfaTauglich) {
        if (const auto icc = schriften::ladeFarbprofil()) dok.setzeAusgabeabsicht(*icc);
    }
    const pdf::Farbe gruen = pdf::Farbe::ausArgb(0xFF16A34A);
    const pdf::Textstil normal{satz.normal, 9};
    const pdf::Textstil fett{satz.fett, 14, gruen};
    const pdf::Textstil mono{satz.mono, 9};

    auto kopf = std::make_shared<pdf::Zeile>();
    kopf->flexibel(pdf::Textblock::einfach(QStringLiteral("Muster GmbH"), {satz.fett, 11}));
    if (mitLogo)
        kopf->natuerlich(std::make_shared<pdf::Bildelement>(*pdf::Bild::aus(logoPng(true)), 24));

    pdf::Tabelle tabelle({{30}, {std::nullopt, 1}, {68}}, pdf::Innenabstand::gleich(5));
    tabelle.zeile({{pdf::Textblock::einfach(QStringLiteral("Pos"), {satz.fett, 9})},
                   {pdf::Textblock::einfach(QStringLiteral("Bezeichnung"), {satz.fett, 9})},
                   {pdf::Textblock::einfach(QStringLiteral("Netto"), {satz.fett, 9}),
                    pdf::Waagrecht::rechts}});
    tabelle.linie(0.6, pdf::Farbe::rgb(0x5B, 0x64, 0x72));
    tabelle.zeile(
        {{pdf::Textblock::einfach(QStringLiteral("1"), normal)},
         {pdf::Textblock::einfach(satzFr, normal)},
         {pdf::Textblock::einfach(QStringLiteral("1.234,50"), mono), pdf::Waagrecht::rechts}});

    auto inhalt = std::make_shared<pdf::Spalte>();
    inhalt->dazu(kopf).abstand(8 * pdf::mm);
    inhalt->dazu(pdf::Textblock::einfach(QStringLiteral("RECHNUNG"), fett));
    inhalt->abstand(5).dazu(std::make_shared<pdf::Linie>(0.8, gruen, 2)).abstand(10);
    inhalt->dazu(std::make_shared<pdf::Tabelle>(tabelle)).abstand(14);
    inhalt->dazu(pdf::Textblock::einfach(satzDe, normal));
    inhalt->dazu(pdf::Textblock::einfach(satzPl, normal));

    auto fuss = pdf::Textblock::einfach(QStringLiteral("Fußzeile ganz unten"), {satz.normal, 7});
    auto seite = std::make_shared<pdf::Spalte>();
    auto innen = std::make_shared<pdf::Kasten>(
        inhalt, pdf::Innenabstand{25 * pdf::mm, 20 * pdf::mm, 20 * pdf::mm, 0});
    seite->dazu(innen).flexibel();
    seite->dazu(
        std::make_shared<pdf::Kasten>(fuss, pdf::Innenabstand{25 * pdf::mm, 0, 20 * pdf::mm, 24}));

    auto wasserzeichen = std::make_shared<pdf::Gedreht>(
        pdf::Textblock::einfach(QStringLiteral("ENTWURF"),
                                {satz.fett, 110, pdf::Farbe::rgb(224, 224, 224)}),
        0.6);
    pdf::Ueberlagerung blatt;
    blatt.dazu(wasserzeichen).dazu(seite);
    pdf::zeichneSeite(dok.neueSeite(), blatt);
    return dok.schreibe();
}

// Word boxes of `pdftotext -bbox`: word -> (xMin, yMin, xMax, yMax), first occurrence.
QMap<QString, QRectF> wortkaesten(const QString& pfad) {
    const QString html =
        lauf(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pfad, QStringLiteral("-")})
            .text;
    static const QRegularExpression wort(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    QMap<QString, QRectF> kaesten;
    for (auto it = wort.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        const QString w = m.captured(5);
        if (kaesten.contains(w)) continue;
        kaesten[w] = QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                            QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
    }
    return kaesten;
}

}  // namespace

class TestPdf : public QObject {
    Q_OBJECT

    QTemporaryDir ordner;

private Q_SLOTS:
    void initTestCase() {
        schriften::setzeAssetOrdner({});
        QVERIFY(ordner.isValid());
    }

    void eingebetteteSchriftenSindTeilmengenUndTextKommtHeraus() {
        const auto satz = schriften::ladeSchriften(belegdesign::Belegschrift::serifenlos);
        QVERIFY(satz.pdfaTauglich);
        const pdf::Geschrieben g = musterdokument(satz, true);
        const QString pfad = speichere(ordner, QStringLiteral("muster.pdf"), g.daten);

        const Ausgabe pruefung = lauf(QStringLiteral("qpdf"), {QStringLiteral("--check"), pfad});
        QVERIFY2(pruefung.code == 0, qPrintable(pruefung.text));
        QVERIFY2(!pruefung.text.contains(QStringLiteral("WARNING")), qPrintable(pruefung.text));

        // name, type, encoding, emb, sub, uni
        const QString fonts = lauf(QStringLiteral("pdffonts"), {pfad}).text;
        static const QRegularExpression zeile(
            QStringLiteral(R"(^([A-Z]{6})\+(\S+)\s+CID TrueType\s+Identity-H\s+yes\s+yes\s+yes)"),
            QRegularExpression::MultilineOption);
        QStringList namen;
        for (auto it = zeile.globalMatch(fonts); it.hasNext();) namen << it.next().captured(2);
        namen.sort();
        QCOMPARE(namen,
                 (QStringList{QStringLiteral("LiberationMono"), QStringLiteral("LiberationSans"),
                              QStringLiteral("LiberationSans-Bold")}));

        const QString text = pdftext(pfad);
        for (const QString& erwartet :
             {satzDe, satzFr, satzPl, QStringLiteral("RECHNUNG"), QStringLiteral("Muster GmbH"),
              QStringLiteral("1.234,50"), QStringLiteral("Fußzeile ganz unten")}) {
            QVERIFY2(text.contains(erwartet),
                     qPrintable(erwartet + QStringLiteral(" fehlt in:\n") + text));
        }
        QVERIFY(g.daten.contains("/OutputIntents [ "));
        QVERIFY(g.daten.contains("/S /GTS_PDFA1"));
        // Subsets keep a file small although three fonts of ~400 KB are used.
        QVERIFY2(g.daten.size() < 120000, QByteArray::number(g.daten.size()).constData());
    }

    void gleicheZeichnungGleicheBytes() {
        const auto satz = schriften::ladeSchriften(belegdesign::Belegschrift::serife);
        const pdf::Geschrieben a = musterdokument(satz, true);
        const pdf::Geschrieben b = musterdokument(satz, true);
        QCOMPARE(a.daten, b.daten);
        QCOMPARE(a.id, b.id);
        const pdf::Geschrieben anders = musterdokument(satz, false);
        QVERIFY(a.id != anders.id);
    }

    // Screens render off the UI thread; documents sharing the cached fonts must
    // come out exactly as when rendered one at a time.
    void gleichzeitigGerendertWieNacheinander() {
        const auto satz = schriften::ladeSchriften(belegdesign::Belegschrift::serifenlos);
        const QByteArray einzeln = musterdokument(satz, true).daten;
        const QList<int> auftraege{0, 1, 2, 3, 4, 5, 6, 7};
        const QList<QByteArray> parallel = QtConcurrent::blockingMapped(auftraege, [](int) {
            return musterdokument(schriften::ladeSchriften(belegdesign::Belegschrift::serifenlos),
                                  true)
                .daten;
        });
        for (const QByteArray& d : parallel) QCOMPARE(d, einzeln);
    }

    void dateiformIstFest() {
        const auto satz = schriften::ladeSchriften(belegdesign::Belegschrift::serifenlos);
        const pdf::Geschrieben g = musterdokument(satz, true);
        const QByteArray& d = g.daten;
        QVERIFY(d.startsWith("%PDF-1.4\n%"));
        QVERIFY(static_cast<quint8>(d[10]) > 127);
        QVERIFY(
            d.contains("1 0 obj\n<< /Type /Catalog /Version /1.7 /Pages 2 0 R /PageMode /UseNone "
                       "/OutputIntents [ "));
        QVERIFY(!d.contains("/ObjStm"));
        QCOMPARE(g.wurzel, 1);

        // Every xref entry is 20 bytes and points at its own object line.
        const qsizetype xref = d.lastIndexOf("\nxref\n") + 1;
        QCOMPARE(qint64(xref), g.startxref);
        const QByteArray tabelle = d.mid(xref);
        const QList<QByteArray> zeilen = tabelle.split('\n');
        QCOMPARE(zeilen[1], "0 " + QByteArray::number(g.groesse));
        QCOMPARE(zeilen[2], QByteArray("0000000000 65535 f "));
        for (int n = 1; n < g.groesse; ++n) {
            const QByteArray eintrag =
                tabelle.mid(zeilen[0].size() + zeilen[1].size() + 2 + 20 * n, 20);
            QVERIFY(eintrag.endsWith(" 00000 n \n"));
            const qint64 versatz = eintrag.left(10).toLongLong();
            QCOMPARE(versatz, g.versatz.value(n));
            QVERIFY(d.mid(versatz).startsWith(QByteArray::number(n) + " 0 obj\n"));
            QVERIFY(d[versatz - 1] == '\n');
        }
        const QByteArray trailer =
            "trailer\n<< /Size " + QByteArray::number(g.groesse) + " /Root 1 0 R /ID [<" + g.id +
            "> <" + g.id + ">] >>\nstartxref\n" + QByteArray::number(g.startxref) + "\n%%EOF\n";
        QVERIFY(d.endsWith(trailer));
        QCOMPARE(g.id.size(), 32);
        // No real number in exponent form anywhere in the dictionaries.
        static const QRegularExpression exponent(QStringLiteral(R"(\d[eE][+-]?\d)"));
        static const QRegularExpression hexText(QStringLiteral("<[0-9A-F]+>"));
        for (const QByteArray& teil : d.split('\n')) {
            if (teil.contains(" obj") || teil.startsWith("<<")) {
                const QString ohneHex = QString::fromLatin1(teil).remove(hexText);
                QVERIFY2(!exponent.match(ohneHex).hasMatch(), teil.constData());
            }
        }
    }

    void zahlen_data() {
        QTest::addColumn<double>("wert");
        QTest::addColumn<int>("stellen");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("winzig") << 1e-9 << 4 << QByteArray("0");
        QTest::newRow("negativ winzig") << -0.00001 << 4 << QByteArray("0");
        QTest::newRow("groß") << 123456789.5 << 4 << QByteArray("123456789.5");
        QTest::newRow("gerundet") << 1.23456 << 4 << QByteArray("1.2346");
        QTest::newRow("ganz") << 595.0 << 4 << QByteArray("595");
        QTest::newRow("A4") << pdf::a4Hoehe << 4 << QByteArray("841.8898");
        QTest::newRow("drei Stellen") << 556.1523 << 3 << QByteArray("556.152");
        QTest::newRow("kein Wert") << std::nan("") << 4 << QByteArray("0");
    }

    void zahlen() {
        QFETCH(double, wert);
        QFETCH(int, stellen);
        QFETCH(QByteArray, text);
        QCOMPARE(pdf::zahl(wert, stellen), text);
    }

    void fehlendesZeichenWirdFragezeichen_data() {
        QTest::addColumn<bool>("eingebettet");
        QTest::newRow("TrueType") << true;
        QTest::newRow("Standardschrift") << false;
    }

    void fehlendesZeichenWirdFragezeichen() {
        QFETCH(bool, eingebettet);
        const auto satz =
            eingebettet ? schriften::ladeSchriften(belegdesign::Belegschrift::serifenlos)
                        : schriften::Schriftsatz::standard(belegdesign::Belegschrift::serifenlos);
        QCOMPARE(satz.pdfaTauglich, eingebettet);
        // Japanese is in neither font; the tab is no printable character.
        const QString text = QStringLiteral("A日本\tB");
        for (const auto& g : satz.normal->glyphen(text)) QVERIFY(g.code != 0);
        QCOMPARE(satz.normal->breite(text, 10), satz.normal->breite(QStringLiteral("A???B"), 10));

        pdf::Dokument dok;
        dok.neueSeite().text(50, 100, {satz.normal, 12}, text);
        const QString pfad = speichere(ordner, QStringLiteral("fehlend.pdf"), dok.schreibe().daten);
        QVERIFY(lauf(QStringLiteral("qpdf"), {QStringLiteral("--check"), pfad}).code == 0);
        QCOMPARE(pdftext(pfad).trimmed(), QStringLiteral("A???B"));
    }

    void standardschriftenOhneAusgabeabsicht() {
        const auto satz = schriften::Schriftsatz::standard(belegdesign::Belegschrift::serife);
        const pdf::Geschrieben g = musterdokument(satz, true);
        QVERIFY(!g.daten.contains("/OutputIntents"));
        const QString pfad = speichere(ordner, QStringLiteral("standard.pdf"), g.daten);
        QVERIFY(lauf(QStringLiteral("qpdf"), {QStringLiteral("--check"), pfad}).code == 0);
        const QString fonts = lauf(QStringLiteral("pdffonts"), {pfad}).text;
        for (const char* name : {"Times-Roman", "Times-Bold", "Courier"}) {
            static const QString muster =
                QStringLiteral(R"(^%1\s+Type 1\s+WinAnsi\s+no\s+no\s+no)");
            QVERIFY2(QRegularExpression(muster.arg(QLatin1String(name)),
                                        QRegularExpression::MultilineOption)
                         .match(fonts)
                         .hasMatch(),
                     qPrintable(fonts));
        }
        const QString text = pdftext(pfad);
        QVERIFY2(text.contains(satzDe), qPrintable(text));
        QVERIFY2(text.contains(satzFr), qPrintable(text));
        // WinAnsi has no ł, ą, ź, Ż: those become "?".
        QVERIFY2(text.contains(QStringLiteral("Kwota do zap?aty: ?d?b?o, ??ka, ?ó??")),
                 qPrintable(text));
    }

    // The widths written into the file are the ones the layout measured with:
    // right-aligned text ends exactly at the right edge when a viewer places it.
    void gemesseneBreiteStimmtMitDatei_data() {
        QTest::addColumn<bool>("eingebettet");
        QTest::addColumn<double>("zeichenabstand");
        QTest::newRow("TrueType") << true << 0.0;
        QTest::newRow("TrueType gesperrt") << true << 1.4;
        QTest::newRow("Standardschrift") << false << 0.0;
    }

    void gemesseneBreiteStimmtMitDatei() {
        QFETCH(bool, eingebettet);
        QFETCH(double, zeichenabstand);
        const auto satz =
            eingebettet ? schriften::ladeSchriften(belegdesign::Belegschrift::serifenlos)
                        : schriften::Schriftsatz::standard(belegdesign::Belegschrift::serifenlos);
        pdf::Dokument dok;
        pdf::Seite& seite = dok.neueSeite();
        const pdf::Textstil stil{satz.normal, 10, pdf::schwarz, zeichenabstand};
        auto spalte = std::make_shared<pdf::Spalte>();
        spalte->dazu(
            pdf::Textblock::einfach(QStringLiteral("Gesamtbetrag"), stil, pdf::Waagrecht::rechts));
        spalte->dazu(pdf::Textblock::einfach(QStringLiteral("1.234.567,89"), stil),
                     pdf::Waagrecht::rechts);
        spalte->dazu(pdf::Textblock::einfach(QStringLiteral("Mitte"), stil), pdf::Waagrecht::mitte);
        pdf::Kasten kasten(spalte, {100, 100, 95.2756, 0});
        pdf::zeichneSeite(seite, kasten);
        const QString pfad = speichere(ordner, QStringLiteral("breite.pdf"), dok.schreibe().daten);
        const auto k = wortkaesten(pfad);
        // The box a viewer computes ends where the layout put the right edge.
        const QRectF summe = k.value(QStringLiteral("Gesamtbetrag"));
        QVERIFY2(qAbs(summe.right() - 500) < 0.01, qPrintable(QString::number(summe.right())));
        QVERIFY(qAbs(k.value(QStringLiteral("1.234.567,89")).right() - 500) < 0.01);
        QVERIFY(qAbs(summe.width() - stil.breite(QStringLiteral("Gesamtbetrag"))) < 0.01);
        const QRectF mitte = k.value(QStringLiteral("Mitte"));
        QVERIFY(qAbs((mitte.left() + mitte.right()) / 2 - 300) < 0.01);
    }

    void textWirdAnLeerzeichenUmbrochen_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("zeichen");  // line width in characters of the monospaced font
        QTest::addColumn<QStringList>("zeilen");
        QTest::newRow("passt genau")
            << QStringLiteral("abcde fghi") << 10 << QStringList{QStringLiteral("abcde fghi")};
        QTest::newRow("ein Zeichen zu viel")
            << QStringLiteral("abcde fghij") << 10
            << QStringList{QStringLiteral("abcde"), QStringLiteral("fghij")};
        QTest::newRow("Leerzeichen am Umbruch verschwinden")
            << QStringLiteral("abcde     fghij klm") << 10
            << QStringList{QStringLiteral("abcde"), QStringLiteral("fghij klm")};
        QTest::newRow("langes Wort wird zerlegt")
            << QStringLiteral("abcdefghijklmnopqrstuvwxyz") << 10
            << QStringList{QStringLiteral("abcdefghij"), QStringLiteral("klmnopqrst"),
                           QStringLiteral("uvwxyz")};
        QTest::newRow("Zeilenvorschub")
            << QStringLiteral("ab\n\ncd") << 10
            << QStringList{QStringLiteral("ab"), QString(), QStringLiteral("cd")};
        QTest::newRow("Einrückung am Anfang bleibt")
            << QStringLiteral("  ab") << 10 << QStringList{QStringLiteral("  ab")};
        QTest::newRow("Einrückung nach Zeilenvorschub bleibt")
            << QStringLiteral("ab\n  cd") << 10
            << QStringList{QStringLiteral("ab"), QStringLiteral("  cd")};
        QTest::newRow("nur Leerzeichen am Ende verschwinden")
            << QStringLiteral("abcde fghij   ") << 10
            << QStringList{QStringLiteral("abcde"), QStringLiteral("fghij")};
    }

    void textWirdAnLeerzeichenUmbrochen() {
        QFETCH(QString, text);
        QFETCH(int, zeichen);
        QFETCH(QStringList, zeilen);
        const auto satz = schriften::ladeSchriften(belegdesign::Belegschrift::schreibmaschine);
        const pdf::Textstil stil{satz.normal, 10};
        const double breite = stil.breite(QString(zeichen, QLatin1Char('x')));
        const pdf::Textblock block({{text, stil}});
        QStringList ergebnis;
        for (const auto& z : block.umbrechen(breite)) {
            QString t;
            for (const auto& s : z.stuecke) t += s.text;
            ergebnis << t;
            QVERIFY(z.breite <= breite + 1e-6);
        }
        QCOMPARE(ergebnis, zeilen);
        QCOMPARE(block.hoehe(breite), zeilen.size() * stil.zeilenhoehe());
    }

    void mehrereLaeufeInEinerZeile() {
        const auto satz = schriften::ladeSchriften(belegdesign::Belegschrift::serifenlos);
        const pdf::Textstil klein{satz.normal, 8};
        const pdf::Textstil gross{satz.fett, 16};
        const pdf::Textblock block({{QStringLiteral("Betrag "), klein},
                                    {QStringLiteral("12,00"), gross},
                                    {QStringLiteral(" EUR"), klein}});
        const auto zeilen = block.umbrechen(500);
        QCOMPARE(zeilen.size(), 1);
        QCOMPARE(zeilen[0].stuecke.size(), 3);
        // The line is as tall as its largest font.
        QCOMPARE(zeilen[0].ober, gross.oberlaenge());
        QCOMPARE(zeilen[0].breite, klein.breite(QStringLiteral("Betrag ")) +
                                       gross.breite(QStringLiteral("12,00")) +
                                       klein.breite(QStringLiteral(" EUR")));
    }

    // A flexible space pushes the footer to the bottom; content that does not fit
    // runs past the edge and takes the footer with it.
    void flexiblerRaumSchiebtFusszeileNachUnten_data() {
        QTest::addColumn<int>("inhaltszeilen");
        QTest::addColumn<bool>("fussSichtbar");
        QTest::newRow("kurz") << 3 << true;
        QTest::newRow("zu lang") << 120 << false;
    }

    void flexiblerRaumSchiebtFusszeileNachUnten() {
        QFETCH(int, inhaltszeilen);
        QFETCH(bool, fussSichtbar);
        const auto satz = schriften::ladeSchriften(belegdesign::Belegschrift::serifenlos);
        const pdf::Textstil stil{satz.normal, 10};
        auto spalte = std::make_shared<pdf::Spalte>();
        QStringList zeilen;
        for (int i = 0; i < inhaltszeilen; ++i) zeilen << QStringLiteral("Zeile%1").arg(i);
        spalte->dazu(pdf::Textblock::einfach(zeilen.join(QLatin1Char('\n')), stil));
        spalte->flexibel();
        spalte->dazu(pdf::Textblock::einfach(QStringLiteral("Fuss"), stil));
        spalte->abstand(24);
        pdf::Dokument dok;
        pdf::zeichneSeite(dok.neueSeite(), *spalte);
        const QString pfad = speichere(ordner, QStringLiteral("flex.pdf"), dok.schreibe().daten);
        const auto k = wortkaesten(pfad);
        QCOMPARE(k.contains(QStringLiteral("Fuss")), fussSichtbar);
        if (fussSichtbar) {
            const double unten = pdf::a4Hoehe - 24 - stil.zeilenhoehe();
            QVERIFY(qAbs(k.value(QStringLiteral("Fuss")).top() - unten) < 1.5);
        }
    }

    void tabellenzellenDehnenSichAufZeilenhoehe() {
        const auto satz = schriften::ladeSchriften(belegdesign::Belegschrift::serifenlos);
        const pdf::Textstil stil{satz.normal, 9};
        pdf::Tabelle t({{30}, {std::nullopt, 1}, {60}}, pdf::Innenabstand::gleich(5));
        t.zeile({{pdf::Textblock::einfach(QStringLiteral("1"), stil), pdf::Waagrecht::links,
                  pdf::Senkrecht::mitte},
                 {pdf::Textblock::einfach(QStringLiteral("eins zwei drei vier fünf sechs sieben"),
                                          stil)},
                 {pdf::Textblock::einfach(QStringLiteral("9,99"), stil), pdf::Waagrecht::rechts,
                  pdf::Senkrecht::mitte}});
        QCOMPARE(t.breiten(200), (QList<double>{30, 110, 60}));
        const double einzeilig = stil.zeilenhoehe() + 10;
        // 100 pt of text width: the description wraps, so the row grows.
        const double h = t.hoehe(200);
        QVERIFY(h > 2 * stil.zeilenhoehe() + 10 - 1e-6);
        pdf::Dokument dok;
        pdf::Seite& seite = dok.neueSeite();
        t.zeichne(seite, {100, 100, 200, h});
        const QString pfad = speichere(ordner, QStringLiteral("tabelle.pdf"), dok.schreibe().daten);
        const auto k = wortkaesten(pfad);
        const QRectF preis = k.value(QStringLiteral("9,99"));
        QVERIFY(qAbs(preis.right() - 295) < 0.01);
        // Centred vertically in the taller row, like the position number.
        QVERIFY(qAbs((preis.top() + preis.bottom()) / 2 - (100 + h / 2)) < 1.5);
        QVERIFY(qAbs(k.value(QStringLiteral("1")).top() - preis.top()) < 0.01);
        QVERIFY(einzeilig < h);
    }

    // ---- Splitting across pages ------------------------------------------------------

    void textWirdZwischenZeilenGeteilt_data() {
        QTest::addColumn<double>("hoehe");  // in lines
        QTest::addColumn<int>("oben");      // lines that fit; -1: all of it
        QTest::newRow("alles passt") << 5.0 << -1;
        QTest::newRow("zwei Zeilen") << 2.5 << 2;
        QTest::newRow("knapp eine") << 1.0 << 1;
        QTest::newRow("keine") << 0.9 << 0;
    }
    void textWirdZwischenZeilenGeteilt() {
        QFETCH(double, hoehe);
        QFETCH(int, oben);
        const auto satz = schriften::ladeSchriften(belegdesign::Belegschrift::serifenlos);
        const pdf::Textstil stil{satz.normal, 10};
        // Five lines: two by line feeds, the rest by wrapping.
        const auto block = pdf::Textblock::einfach(
            QStringLiteral("eins zwei\ndrei vier\nfünf sechs sieben acht neun zehn"), stil);
        const double breite = stil.breite(QStringLiteral("sieben acht")) + 1;
        QCOMPARE(block->umbrechen(breite).size(), 5);
        const pdf::Teilung t = pdf::teile(block, breite, hoehe * stil.zeilenhoehe());
        if (oben == -1) {
            QCOMPARE(t.passt, pdf::ElementPtr(block));
            QVERIFY(!t.rest);
            return;
        }
        if (oben == 0) {
            QVERIFY(!t.passt);
            QCOMPARE(t.rest, pdf::ElementPtr(block));
            return;
        }
        const auto text = [&](const pdf::ElementPtr& e) {
            QStringList zeilen;
            for (const auto& z : static_cast<const pdf::Textblock&>(*e).umbrechen(breite)) {
                QString zeile;
                for (const pdf::Lauf& l : z.stuecke) zeile += l.text;
                zeilen.append(zeile);
            }
            return zeilen;
        };
        QCOMPARE(text(t.passt).size(), oben);
        QCOMPARE(t.passt->hoehe(breite), oben * stil.zeilenhoehe());
        QCOMPARE(text(t.passt) + text(t.rest),
                 QStringList({"eins zwei", "drei vier", "fünf sechs", "sieben acht", "neun zehn"}));
    }

    void tabelleWiederholtIhrenKopf() {
        const auto satz = schriften::ladeSchriften(belegdesign::Belegschrift::serifenlos);
        const pdf::Textstil stil{satz.normal, 9};
        auto t = std::make_shared<pdf::Tabelle>(QList<pdf::Tabelle::Spaltenbreite>{{30}, {100}},
                                                pdf::Innenabstand::gleich(5));
        t->zeile({{pdf::Textblock::einfach(QStringLiteral("Pos"), stil)},
                  {pdf::Textblock::einfach(QStringLiteral("Kopf"), stil)}});
        t->linie(1, pdf::schwarz);
        t->kopfEnde();
        for (int i = 1; i <= 10; ++i)
            t->zeile({{pdf::Textblock::einfach(QString::number(i), stil)},
                      {pdf::Textblock::einfach(QStringLiteral("Zeile%1").arg(i), stil)}});
        const double zeile = stil.zeilenhoehe() + 10;
        const double kopf = zeile + 1;
        // The header and three rows; not a fourth.
        const pdf::Teilung t1 = pdf::teile(t, 130, kopf + 3.5 * zeile);
        QVERIFY(t1.passt && t1.rest);
        QCOMPARE(t1.passt->hoehe(130), kopf + 3 * zeile);
        QCOMPARE(t1.rest->hoehe(130), kopf + 7 * zeile);
        // The header alone never stands at the end of a page.
        const pdf::Teilung t0 = pdf::teile(t, 130, kopf + 0.5 * zeile);
        QVERIFY(!t0.passt);
        QCOMPARE(t0.rest, pdf::ElementPtr(t));

        // Drawn on pages: every page starts with the header; every row once.
        const QList<pdf::ElementPtr> seiten =
            pdf::verteileAufSeiten(t, 130, [&](int) { return kopf + 4 * zeile; });
        QCOMPARE(seiten.size(), 3);
        pdf::Dokument dok;
        QList<pdf::Textnotiz> notizen;
        dok.notiereTexte(&notizen);
        for (const pdf::ElementPtr& s : seiten) s->zeichne(dok.neueSeite(), {0, 0, 130, 1000});
        QStringList gelesen;
        for (const pdf::Textnotiz& n : notizen)
            if (n.text.startsWith(QStringLiteral("Zeile")) || n.text == QStringLiteral("Kopf"))
                gelesen.append(QString::number(n.seite) + ':' + n.text);
        QCOMPARE(gelesen, QStringList({"1:Kopf", "1:Zeile1", "1:Zeile2", "1:Zeile3", "1:Zeile4",
                                       "2:Kopf", "2:Zeile5", "2:Zeile6", "2:Zeile7", "2:Zeile8",
                                       "3:Kopf", "3:Zeile9", "3:Zeile10"}));
    }

    void zeileMitLangerZelleWirdGeteilt() {
        const auto satz = schriften::ladeSchriften(belegdesign::Belegschrift::serifenlos);
        const pdf::Textstil stil{satz.normal, 9};
        QStringList woerter;
        for (int i = 1; i <= 30; ++i) woerter << QStringLiteral("w%1").arg(i);
        auto t = std::make_shared<pdf::Tabelle>(QList<pdf::Tabelle::Spaltenbreite>{{40}, {40}},
                                                pdf::Innenabstand::gleich(5));
        t->zeile({{pdf::Textblock::einfach(woerter.join('\n'), stil)},
                  {pdf::Textblock::einfach(QStringLiteral("9,99"), stil), pdf::Waagrecht::rechts,
                   pdf::Senkrecht::mitte}});
        const pdf::Teilung teil = pdf::teile(t, 80, 10 * stil.zeilenhoehe() + 10);
        QVERIFY(teil.passt && teil.rest);
        QCOMPARE(teil.passt->hoehe(80), 10 * stil.zeilenhoehe() + 10);
        QCOMPARE(teil.rest->hoehe(80), 20 * stil.zeilenhoehe() + 10);
        pdf::Dokument dok;
        QList<pdf::Textnotiz> notizen;
        dok.notiereTexte(&notizen);
        teil.passt->zeichne(dok.neueSeite(), {0, 0, 80, 1000});
        teil.rest->zeichne(dok.neueSeite(), {0, 0, 80, 1000});
        QStringList erste;
        QStringList zweite;
        for (const pdf::Textnotiz& n : notizen) (n.seite == 1 ? erste : zweite).append(n.text);
        // The amount stays in the row's first piece; the text goes on.
        QCOMPARE(erste.count(QStringLiteral("9,99")), 1);
        QVERIFY(!zweite.contains(QStringLiteral("9,99")));
        erste.removeAll(QStringLiteral("9,99"));
        QCOMPARE(erste + zweite, woerter);
    }

    void zusammenWandertAlsGanzes_data() {
        QTest::addColumn<int>("vorne");  // lines of text before the block
        QTest::addColumn<int>("block");  // lines of the kept-together block
        QTest::addColumn<QList<int>>("seitenDesBlocks");
        // 10 lines fit on a page.
        QTest::newRow("passt dahinter") << 3 << 5 << QList<int>{1};
        QTest::newRow("wandert auf die nächste Seite") << 7 << 5 << QList<int>{2};
        QTest::newRow("länger als eine Seite: geteilt") << 7 << 15 << QList<int>{2, 3};
    }
    void zusammenWandertAlsGanzes() {
        QFETCH(int, vorne);
        QFETCH(int, block);
        QFETCH(QList<int>, seitenDesBlocks);
        const auto satz = schriften::ladeSchriften(belegdesign::Belegschrift::serifenlos);
        const pdf::Textstil stil{satz.normal, 10};
        QStringList a;
        for (int i = 0; i < vorne; ++i) a << QStringLiteral("a%1").arg(i);
        QStringList b;
        for (int i = 0; i < block; ++i) b << QStringLiteral("b%1").arg(i);
        auto spalte = std::make_shared<pdf::Spalte>();
        spalte->dazu(pdf::Textblock::einfach(a.join('\n'), stil));
        spalte->zusammen(pdf::Textblock::einfach(b.join('\n'), stil));
        const QList<pdf::ElementPtr> seiten =
            pdf::verteileAufSeiten(spalte, 200, [&](int) { return 10.5 * stil.zeilenhoehe(); });
        pdf::Dokument dok;
        QList<pdf::Textnotiz> notizen;
        dok.notiereTexte(&notizen);
        for (const pdf::ElementPtr& s : seiten) s->zeichne(dok.neueSeite(), {0, 0, 200, 1000});
        QList<int> seitenB;
        QStringList gelesen;
        for (const pdf::Textnotiz& n : notizen) {
            gelesen.append(n.text);
            if (n.text.startsWith('b') && !seitenB.contains(n.seite)) seitenB.append(n.seite);
        }
        QCOMPARE(seitenB, seitenDesBlocks);
        QCOMPARE(gelesen, a + b);
    }

    void zuHohesBleibtAufSeinerSeite() {
        // An element that cannot be split and is taller than any page: it goes on
        // the page whole (cut off there) and the distribution ends.
        const auto zeichen =
            std::make_shared<pdf::Zeichnung>(300, [](pdf::Seite&, const pdf::Rahmen&) {});
        auto mitZeichnung = std::make_shared<pdf::Spalte>();
        mitZeichnung->dazu(zeichen);
        QCOMPARE(pdf::verteileAufSeiten(mitZeichnung, 100, [](int) { return 200.0; }).size(), 1);
        // A first page with less room stays empty when the next one has enough.
        const QList<pdf::ElementPtr> seiten =
            pdf::verteileAufSeiten(mitZeichnung, 100, [](int i) { return i == 0 ? 100.0 : 400.0; });
        QCOMPARE(seiten.size(), 2);
        QCOMPARE(seiten[0]->hoehe(100), 0.0);
        QCOMPARE(seiten[1]->hoehe(100), 300.0);
    }

    void textnotizenKennenSeiteUndDrehung() {
        const auto satz = schriften::ladeSchriften(belegdesign::Belegschrift::serifenlos);
        const pdf::Textstil stil{satz.normal, 10};
        pdf::Dokument dok;
        QList<pdf::Textnotiz> notizen;
        dok.notiereTexte(&notizen);
        pdf::Seite& eins = dok.neueSeite();
        eins.text(10, 20, stil, QStringLiteral("gerade"));
        eins.speichere();
        eins.drehe(0.6, 100, 100);
        eins.text(10, 30, stil, QStringLiteral("schräg"));
        eins.stelleWiederHer();
        eins.text(10, 40, stil, QStringLiteral("wieder gerade"));
        dok.neueSeite().text(12, 50, stil, QStringLiteral("zwei"));
        QCOMPARE(notizen.size(), 4);
        QCOMPARE(notizen[0].gedreht, false);
        QCOMPARE(notizen[1].gedreht, true);
        QCOMPARE(notizen[2].gedreht, false);
        QCOMPARE(notizen[3].seite, 2);
        QCOMPARE(notizen[3].x, 12.0);
        QCOMPARE(notizen[3].grundlinie, 50.0);
        QCOMPARE(notizen[3].breite, stil.breite(QStringLiteral("zwei")));
        // Noting changes nothing in the file.
        pdf::Dokument ohne;
        pdf::Seite& s1 = ohne.neueSeite();
        s1.text(10, 20, stil, QStringLiteral("gerade"));
        s1.speichere();
        s1.drehe(0.6, 100, 100);
        s1.text(10, 30, stil, QStringLiteral("schräg"));
        s1.stelleWiederHer();
        s1.text(10, 40, stil, QStringLiteral("wieder gerade"));
        ohne.neueSeite().text(12, 50, stil, QStringLiteral("zwei"));
        QCOMPARE(ohne.schreibe().daten, dok.schreibe().daten);
    }

    void drehungUmDenMittelpunkt() {
        const auto satz = schriften::ladeSchriften(belegdesign::Belegschrift::serifenlos);
        pdf::Dokument dok;
        pdf::Seite& seite = dok.neueSeite();
        seite.speichere();
        seite.drehe(0.6, 300, 400);
        seite.text(250, 400, {satz.fett, 20}, QStringLiteral("SCHRÄG"));
        seite.stelleWiederHer();
        // PDF space: the point (300, 400 from the top) stays where it is.
        const double px = 300, py = pdf::a4Hoehe - 400, c = std::cos(0.6), s = std::sin(0.6);
        const QByteArray cm = pdf::zahl(c, 6) + ' ' + pdf::zahl(s, 6) + ' ' + pdf::zahl(-s, 6) +
                              ' ' + pdf::zahl(c, 6) + ' ' + pdf::zahl(px - c * px + s * py) + ' ' +
                              pdf::zahl(py - s * px - c * py) + " cm\n";
        QVERIFY2(seite.inhalt().contains("q\n" + cm), seite.inhalt().constData());
        QVERIFY(seite.inhalt().endsWith("Q\n"));
        const QString pfad = speichere(ordner, QStringLiteral("dreh.pdf"), dok.schreibe().daten);
        QVERIFY(lauf(QStringLiteral("qpdf"), {QStringLiteral("--check"), pfad}).code == 0);
        // Viewers take slanted text apart into single letters. Turned
        // counter-clockwise, the word rises from lower left to upper right.
        const auto k = wortkaesten(pfad);
        QVERIFY(k.contains(QStringLiteral("H")) && k.contains(QStringLiteral("G")));
        const QRectF anfang = k.value(QStringLiteral("H")), ende = k.value(QStringLiteral("G"));
        QVERIFY(anfang.center().x() < ende.center().x());
        QVERIFY(anfang.center().y() > ende.center().y());
    }

    void bilderMitUndOhneTransparenz() {
        const auto durchsichtig = pdf::Bild::aus(logoPng(true));
        const auto deckend = pdf::Bild::aus(logoPng(false));
        QVERIFY(durchsichtig && deckend);
        QVERIFY(durchsichtig->hatTransparenz());
        QVERIFY(!deckend->hatTransparenz());
        QCOMPARE(durchsichtig->seitenverhaeltnis(), 2.0);
        QVERIFY(!pdf::Bild::aus(QByteArray("kein Bild")));
        QVERIFY(!pdf::Bild::aus(QByteArray()));

        pdf::Dokument dok;
        pdf::Seite& seite = dok.neueSeite();
        seite.bild(*durchsichtig, 10, 10, 40, 20);
        seite.bild(*durchsichtig, 60, 10, 40, 20);  // drawn twice, embedded once
        seite.bild(*deckend, 110, 10, 40, 20);
        const QByteArray d = dok.schreibe().daten;
        QCOMPARE(d.count("/Subtype /Image"), 3);  // two colour images + one mask
        QCOMPARE(d.count("/SMask"), 1);
        QVERIFY(d.contains("/ColorSpace /DeviceGray"));
        const QString pfad = speichere(ordner, QStringLiteral("bild.pdf"), d);
        QVERIFY(lauf(QStringLiteral("qpdf"), {QStringLiteral("--check"), pfad}).code == 0);
        const QString liste =
            lauf(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pfad}).text;
        QCOMPARE(liste.count(QStringLiteral(" smask ")), 2);  // both drawings of the logo
        QCOMPARE(liste.count(QRegularExpression(QStringLiteral(R"(\s40\s+20\s+rgb\s+3\s+8)"))), 3);
    }

    void deckkraftUeberGrafikzustand() {
        const auto satz = schriften::ladeSchriften(belegdesign::Belegschrift::serifenlos);
        pdf::Dokument dok;
        pdf::Seite& seite = dok.neueSeite();
        seite.rechteck(0, 0, 100, 100, pdf::Farbe::ausArgb(0x8016A34A));
        seite.text(10, 50, {satz.normal, 10, pdf::Farbe::ausArgb(0x8016A34A)},
                   QStringLiteral("halb"));
        const QByteArray d = dok.schreibe().daten;
        QCOMPARE(d.count("/Type /ExtGState"), 1);
        QVERIFY(d.contains("/ca 0.502 /CA 0.502"));
        QVERIFY(seite.inhalt().contains("/GS1 gs"));
    }

    // An update appended later finds every object where the table says it is.
    void nachtragHaengtAnUndVerweistZurueck() {
        const auto satz = schriften::ladeSchriften(belegdesign::Belegschrift::serifenlos);
        const pdf::Geschrieben g = musterdokument(satz, true, false);
        pdf::Nachtrag n(g.daten);
        const QByteArray xml = "<rechnung>ä</rechnung>";
        n.objekt(g.groesse, pdf::strom("/Type /EmbeddedFile /Subtype /text#2Fxml", xml));
        n.objekt(g.groesse + 1, "<< /Type /Filespec /F (r.xml) /UF (r.xml) /EF << /F " +
                                    QByteArray::number(g.groesse) + " 0 R >> >>");
        const qsizetype katalogEnde = g.daten.indexOf(" >>\nendobj", g.versatz.value(1));
        const QByteArray alterKatalog =
            g.daten.mid(g.versatz.value(1) + 8, katalogEnde - g.versatz.value(1) - 8);
        n.objekt(1, alterKatalog + " /Names << /EmbeddedFiles << /Names [ (r.xml) " +
                        QByteArray::number(g.groesse + 1) + " 0 R ] >> >> >>");
        const QByteArray neu =
            n.abschliessen({g.groesse + 2, 1, std::pair{g.id, g.id}, g.startxref});

        QVERIFY(neu.startsWith(g.daten));
        const QByteArray nachtrag = neu.mid(g.daten.size());
        QVERIFY(nachtrag.contains("xref\n1 1\n"));
        QVERIFY(nachtrag.contains("\n" + QByteArray::number(g.groesse) + " 2\n"));
        QVERIFY(nachtrag.contains("trailer\n<< /Size " + QByteArray::number(g.groesse + 2) +
                                  " /Root 1 0 R /ID [<" + g.id + "> <" + g.id + ">] /Prev " +
                                  QByteArray::number(g.startxref) + " >>\n"));
        for (int nr : {1, g.groesse, g.groesse + 1}) {
            QVERIFY(neu.mid(n.versatz(nr)).startsWith(QByteArray::number(nr) + " 0 obj\n"));
            QVERIFY(nachtrag.contains(pdf::xrefEintrag(n.versatz(nr))));
        }
        const QString pfad = speichere(ordner, QStringLiteral("nachtrag.pdf"), neu);
        const Ausgabe pruefung = lauf(QStringLiteral("qpdf"), {QStringLiteral("--check"), pfad});
        QVERIFY2(pruefung.code == 0 && !pruefung.text.contains(QStringLiteral("WARNING")),
                 qPrintable(pruefung.text));
        const Ausgabe anhang = lauf(QStringLiteral("pdfdetach"), {QStringLiteral("-list"), pfad});
        QVERIFY2(anhang.text.contains(QStringLiteral("1: r.xml")), qPrintable(anhang.text));
    }

    void nachtragOhneIdUndOhneZeilenende() {
        pdf::Nachtrag n(QByteArray("%PDF-1.4\n...%%EOF"));
        n.objekt(5, "<< >>");
        const QByteArray neu = n.abschliessen({6, 1, std::nullopt, 123});
        QVERIFY(neu.startsWith("%PDF-1.4\n...%%EOF\n5 0 obj\n<< >>\nendobj\nxref\n5 1\n"));
        QVERIFY(neu.endsWith("trailer\n<< /Size 6 /Root 1 0 R /Prev 123 >>\nstartxref\n" +
                             QByteArray::number(neu.indexOf("xref\n")) + "\n%%EOF\n"));
        pdf::Nachtrag m(QByteArray("x\n"));
        m.objekt(2, "null");
        QVERIFY(m.abschliessen({3, 1, std::nullopt, 0}).startsWith("x\n2 0 obj\n"));
    }
};

KONTIVO_TEST_MAIN(TestPdf)
#include "test_pdf.moc"
