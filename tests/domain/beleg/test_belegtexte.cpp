#include "domain/beleg/belegtexte.h"
#include "testhilfe.h"

using belegtexte::Belegsprache;

class TestBelegtexte : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void jederSchluesselInJederSprache() {
        const QStringList schluessel = belegtexte::alleSchluessel();
        QCOMPARE(schluessel.size(), 39);
        QCOMPARE(QSet<QString>(schluessel.begin(), schluessel.end()).size(), 39);
        for (const QString& s : schluessel) {
            for (Belegsprache sprache : belegtexte::alleSprachen()) {
                const QString t = belegtexte::belegtext(s, sprache);
                QVERIFY2(!t.isEmpty() && t != s, qPrintable(s));
            }
        }
        for (const char* s : {"kopf.ust", "summe.ust"}) {
            QCOMPARE(belegtexte::belegtext(QLatin1String(s), Belegsprache::nl),
                     QStringLiteral("Btw"));
        }
    }

    void sprachen_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("sprache");
        QTest::addColumn<QString>("bezeichnung");
        QTest::newRow("de") << "de" << int(Belegsprache::de) << "Deutsch";
        QTest::newRow("en") << "en" << int(Belegsprache::en) << "English";
        QTest::newRow("fr") << "fr" << int(Belegsprache::fr) << "Français";
        QTest::newRow("it") << "it" << int(Belegsprache::it) << "Italiano";
        QTest::newRow("es") << "es" << int(Belegsprache::es) << "Español";
        QTest::newRow("nl") << "nl" << int(Belegsprache::nl) << "Nederlands";
        QTest::newRow("pl") << "pl" << int(Belegsprache::pl) << "Polski";
    }

    void sprachen() {
        QFETCH(QString, code);
        QFETCH(int, sprache);
        QFETCH(QString, bezeichnung);
        const auto s = static_cast<Belegsprache>(sprache);
        QCOMPARE(belegtexte::spracheAus(code), s);
        QCOMPARE(belegtexte::code(s), code);
        QCOMPARE(belegtexte::bezeichnung(s), bezeichnung);
        QCOMPARE(belegtexte::alleSprachen().indexOf(s), sprache);
    }

    void unbekannteCodesSindDeutsch_data() {
        QTest::addColumn<QString>("code");
        QTest::newRow("groß") << "EN";
        QTest::newRow("leer") << "";
        QTest::newRow("mit Region") << "en-GB";
        QTest::newRow("Leerzeichen") << " fr";
    }

    void unbekannteCodesSindDeutsch() {
        QFETCH(QString, code);
        QCOMPARE(belegtexte::spracheAus(code), Belegsprache::de);
    }

    void texte_data() {
        QTest::addColumn<QString>("schluessel");
        QTest::addColumn<int>("sprache");
        QTest::addColumn<bool>("zweisprachig");
        QTest::addColumn<QString>("text");
        QTest::newRow("FAKTURA") << "titel.rechnung" << int(Belegsprache::pl) << false << "FAKTURA";
        QTest::newRow("FAKTURA zweisprachig")
            << "titel.rechnung" << int(Belegsprache::pl) << true << "FAKTURA / RECHNUNG";
        QTest::newRow("niederländisch gleich deutsch")
            << "kopf.netto" << int(Belegsprache::nl) << true << "Netto";
        QTest::newRow("Kontakt französisch")
            << "fuss.kontakt" << int(Belegsprache::fr) << true << "Contact / Kontakt";
        QTest::newRow("Deutsch bleibt einsprachig")
            << "titel.rechnung" << int(Belegsprache::de) << true << "RECHNUNG";
        QTest::newRow("englischer Titel")
            << "titel.rechnung" << int(Belegsprache::en) << true << "INVOICE / RECHNUNG";
        QTest::newRow("englische Summe")
            << "summe.netto" << int(Belegsprache::en) << true << "Net amount / Netto";
        QTest::newRow("Sonderzeichen")
            << "titel.gutschrift" << int(Belegsprache::pl) << false << "FAKTURA KORYGUJĄCA";
        QTest::newRow("Apostroph")
            << "kopf.datumOffenKurz" << int(Belegsprache::fr) << false << "à l'émission";
        QTest::newRow("spanisch") << "kopf.pos" << int(Belegsprache::es) << false << "N.º";
        QTest::newRow("italienisch") << "kopf.menge" << int(Belegsprache::it) << false << "Q.tà";
        QTest::newRow("Fällig") << "kopf.faellig" << int(Belegsprache::de) << false << "Fällig am";
        QTest::newRow("Empfänger")
            << "kopf.empfaenger" << int(Belegsprache::en) << false << "Bill to";
        QTest::newRow("E-Rechnung") << "fuss.erechnung" << int(Belegsprache::nl) << false
                                    << "Elektronische factuur (ZUGFeRD/Factur-X, EN 16931).";
        QTest::newRow("Platzhalter bleibt ohne Wert")
            << "zahlung.ziel" << int(Belegsprache::de) << false
            << "Zahlbar innerhalb von {tage} Tagen ab Rechnungsdatum.";
        QTest::newRow("unbekannter Schlüssel")
            << "kopf.gibtsnicht" << int(Belegsprache::fr) << false << "kopf.gibtsnicht";
        QTest::newRow("unbekannter Schlüssel zweisprachig")
            << "kopf.gibtsnicht" << int(Belegsprache::fr) << true << "kopf.gibtsnicht";
    }

    void texte() {
        QFETCH(QString, schluessel);
        QFETCH(int, sprache);
        QFETCH(bool, zweisprachig);
        QFETCH(QString, text);
        const auto s = static_cast<Belegsprache>(sprache);
        QCOMPARE(zweisprachig ? belegtexte::belegtextZweisprachig(schluessel, s)
                              : belegtexte::belegtext(schluessel, s),
                 text);
    }

    void seitenangabe_data() {
        QTest::addColumn<int>("sprache");
        QTest::addColumn<bool>("zweisprachig");
        QTest::addColumn<QString>("text");
        QTest::newRow("de") << int(Belegsprache::de) << false << "Seite 2 von 12";
        QTest::newRow("en") << int(Belegsprache::en) << false << "Page 2 of 12";
        QTest::newRow("fr") << int(Belegsprache::fr) << false << "Page 2 sur 12";
        QTest::newRow("it") << int(Belegsprache::it) << false << "Pagina 2 di 12";
        QTest::newRow("es") << int(Belegsprache::es) << false << "Página 2 de 12";
        QTest::newRow("nl") << int(Belegsprache::nl) << false << "Pagina 2 van 12";
        QTest::newRow("pl") << int(Belegsprache::pl) << false << "Strona 2 z 12";
        QTest::newRow("en zweisprachig")
            << int(Belegsprache::en) << true << "Page 2 of 12 / Seite 2 von 12";
        QTest::newRow("de zweisprachig") << int(Belegsprache::de) << true << "Seite 2 von 12";
    }
    void seitenangabe() {
        QFETCH(int, sprache);
        QFETCH(bool, zweisprachig);
        QFETCH(QString, text);
        const belegtexte::Platzhalter p{{QStringLiteral("seite"), QStringLiteral("2")},
                                        {QStringLiteral("seiten"), QStringLiteral("12")}};
        const auto s = static_cast<Belegsprache>(sprache);
        QCOMPARE(zweisprachig
                     ? belegtexte::belegtextZweisprachig(QStringLiteral("fuss.seite"), s, p)
                     : belegtexte::belegtext(QStringLiteral("fuss.seite"), s, p),
                 text);
    }

    void platzhalter() {
        QCOMPARE(
            belegtexte::belegtextZweisprachig(QStringLiteral("zahlung.ziel"), Belegsprache::en,
                                              {{QStringLiteral("tage"), QStringLiteral("14")}}),
            QStringLiteral(
                "Payable within 14 days of the invoice date. / Zahlbar innerhalb von 14 Tagen ab "
                "Rechnungsdatum."));
        QCOMPARE(belegtexte::belegtext(QStringLiteral("angebot.gueltigBis"), Belegsprache::pl,
                                       {{QStringLiteral("datum"), QStringLiteral("31.12.2025")},
                                        {QStringLiteral("tage"), QStringLiteral("9")}}),
                 QStringLiteral("Oferta ważna do 31.12.2025."));
        // Filled in map order: a value that carries the next placeholder is filled too.
        QCOMPARE(belegtexte::belegtext(QStringLiteral("zahlung.ziel"), Belegsprache::nl,
                                       {{QStringLiteral("tage"), QStringLiteral("{datum}")},
                                        {QStringLiteral("datum"), QStringLiteral("7")}}),
                 QStringLiteral("Betaalbaar binnen 7 dagen na factuurdatum."));
        // A key that is not in the table keeps its placeholders.
        QCOMPARE(belegtexte::belegtext(QStringLiteral("x.{tage}"), Belegsprache::de,
                                       {{QStringLiteral("tage"), QStringLiteral("14")}}),
                 QStringLiteral("x.{tage}"));
    }
};

KONTIVO_TEST_MAIN(TestBelegtexte)
#include "test_belegtexte.moc"
