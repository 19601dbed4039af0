#include "domain/rechnung/steuernummern.h"
#include "testhilfe.h"

using namespace steuernummern;

namespace {

enum class Art { keiner, fehler, warnung };

const QString kOhneDe = QStringLiteral("Eine deutsche USt-IdNr. beginnt mit \u201EDE\".");
const QString kPruefziffer = QStringLiteral(
    "Die Prüfziffer stimmt nicht. Die letzte Ziffer wird aus den ersten acht berechnet \u2014 eine "
    "ausgedachte Nummer besteht die Prüfung fast nie, und ein Zahlendreher fällt so auf. Bitte mit "
    "dem Bescheid des Bundeszentralamts vergleichen.");

QString neunZiffern(int n) {
    return QStringLiteral(
               "Nach \u201EDE\" folgen genau 9 Ziffern \u2014 hier sind es %1. Beispiel: "
               "DE123456789")
        .arg(n);
}

QString steuernummerLaenge(int n) {
    return QStringLiteral(
               "Eine deutsche Steuernummer hat 10 bis 11 Ziffern (Landesschema) oder 13 "
               "(bundeseinheitlich) \u2014 hier sind es %1.")
        .arg(n);
}

QString euLaenge(int n) {
    return QStringLiteral(
               "Ungewöhnliche Länge: In der EU folgen dem Ländercode 8 bis 12 Zeichen, hier sind "
               "es %1.")
        .arg(n);
}

const QString kKeinEuCode = QStringLiteral(
    "Beginnt nicht mit einem EU-Ländercode. Bei Reverse-Charge gehört die USt-IdNr. des Kunden mit "
    "Länderkürzel auf die Rechnung.");

void pruefeBefund(const std::optional<Befund>& befund, Art art, const QString& text) {
    QCOMPARE(befund.has_value(), art != Art::keiner);
    if (!befund) return;
    QCOMPARE(befund->fehler, art == Art::fehler);
    QCOMPARE(befund->text, text);
}

}  // namespace

Q_DECLARE_METATYPE(Art)

class TestSteuernummern : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pruefziffer_data() {
        QTest::addColumn<QString>("acht");
        QTest::addColumn<int>("ziffer");
        QTest::newRow("Beispiel") << QStringLiteral("12345678") << 8;
        // Hand-computed with the MOD 11,10 steps; 11 − p = 10 gives 0.
        QTest::newRow("Nullen") << QStringLiteral("00000000") << 3;
        QTest::newRow("zehn wird null") << QStringLiteral("00000002") << 0;
    }

    void pruefziffer() {
        QFETCH(QString, acht);
        QTEST(ustIdPruefziffer(acht), "ziffer");
    }

    void genauEineEndzifferPasst() {
        // Whatever the first eight digits, exactly one ninth digit passes, and it
        // is the computed check digit.
        for (const QString& acht : {QStringLiteral("12345678"), QStringLiteral("81156986"),
                                    QStringLiteral("99999999"), QStringLiteral("00000002")}) {
            int passend = 0;
            for (int z = 0; z <= 9; ++z) {
                if (!pruefeEigeneUstId(QStringLiteral("DE") + acht + QString::number(z))) {
                    ++passend;
                    QCOMPARE(z, ustIdPruefziffer(acht));
                }
            }
            QCOMPARE(passend, 1);
        }
    }

    void eigeneUstId_data() {
        QTest::addColumn<QString>("eingabe");
        QTest::addColumn<Art>("art");
        QTest::addColumn<QString>("text");
        QTest::newRow("leer") << QString() << Art::keiner << QString();
        QTest::newRow("nur Leerraum und Zeichen")
            << QStringLiteral(" -. ") << Art::keiner << QString();
        QTest::newRow("gültig") << QStringLiteral("DE123456788") << Art::keiner << QString();
        QTest::newRow("klein mit Leerzeichen")
            << QStringLiteral("de 123 456 788") << Art::keiner << QString();
        QTest::newRow("mit Punkten und Strich")
            << QStringLiteral("DE-123.456.788") << Art::keiner << QString();
        QTest::newRow("falsche Prüfziffer")
            << QStringLiteral("DE 123 456 789") << Art::fehler << kPruefziffer;
        QTest::newRow("acht Ziffern")
            << QStringLiteral("DE12345678") << Art::fehler << neunZiffern(8);
        QTest::newRow("Buchstabe am Ende")
            << QStringLiteral("DE12345678X") << Art::fehler << neunZiffern(9);
        QTest::newRow("zehn Ziffern")
            << QStringLiteral("DE1234567888") << Art::fehler << neunZiffern(10);
        QTest::newRow("nur DE") << QStringLiteral("DE") << Art::fehler << neunZiffern(0);
        QTest::newRow("Österreich") << QStringLiteral("AT U12345678") << Art::fehler << kOhneDe;
        QTest::newRow("nur Ziffern") << QStringLiteral("123456788") << Art::fehler << kOhneDe;
        QTest::newRow("D allein") << QStringLiteral("D") << Art::fehler << kOhneDe;
    }

    void eigeneUstId() {
        QFETCH(QString, eingabe);
        QFETCH(Art, art);
        QFETCH(QString, text);
        pruefeBefund(pruefeEigeneUstId(eingabe), art, text);
    }

    void steuernummer_data() {
        QTest::addColumn<QString>("eingabe");
        QTest::addColumn<Art>("art");
        QTest::addColumn<QString>("text");
        QTest::newRow("leer") << QString() << Art::keiner << QString();
        QTest::newRow("ohne Ziffern") << QStringLiteral("keine Angabe") << Art::keiner << QString();
        QTest::newRow("zehn") << QStringLiteral("12/345/67890") << Art::keiner << QString();
        QTest::newRow("elf mit Schrägstrichen")
            << QStringLiteral("181/815/08155") << Art::keiner << QString();
        QTest::newRow("dreizehn") << QStringLiteral("1181081508155") << Art::keiner << QString();
        QTest::newRow("neun") << QStringLiteral("181/815/081") << Art::warnung
                              << steuernummerLaenge(9);
        QTest::newRow("zwölf") << QStringLiteral("118108150815") << Art::warnung
                               << steuernummerLaenge(12);
        QTest::newRow("eine") << QStringLiteral("St.-Nr. 1") << Art::warnung
                              << steuernummerLaenge(1);
        QTest::newRow("vierzehn") << QStringLiteral("11810815081555") << Art::warnung
                                  << steuernummerLaenge(14);
    }

    void steuernummer() {
        QFETCH(QString, eingabe);
        QFETCH(Art, art);
        QFETCH(QString, text);
        pruefeBefund(pruefeSteuernummer(eingabe), art, text);
    }

    void kundenUstId_data() {
        QTest::addColumn<QString>("eingabe");
        QTest::addColumn<Art>("art");
        QTest::addColumn<QString>("text");
        QTest::newRow("leer") << QString() << Art::keiner << QString();
        QTest::newRow("Österreich") << QStringLiteral("ATU12345678") << Art::keiner << QString();
        QTest::newRow("Österreich mit Leerzeichen")
            << QStringLiteral("at u 1234 5678") << Art::keiner << QString();
        QTest::newRow("Griechenland EL")
            << QStringLiteral("EL123456789") << Art::keiner << QString();
        QTest::newRow("Niederlande zwölf")
            << QStringLiteral("NL123456789B01") << Art::keiner << QString();
        QTest::newRow("acht nach Präfix")
            << QStringLiteral("FR12345678") << Art::keiner << QString();
        QTest::newRow("dreizehn nach Präfix")
            << QStringLiteral("NL123456789B012") << Art::warnung << euLaenge(13);
        QTest::newRow("sieben nach Präfix")
            << QStringLiteral("FR1234567") << Art::warnung << euLaenge(7);
        QTest::newRow("FR1") << QStringLiteral("FR1") << Art::warnung << euLaenge(1);
        QTest::newRow("nur Präfix") << QStringLiteral("SK") << Art::warnung << euLaenge(0);
        QTest::newRow("Griechenland GR")
            << QStringLiteral("GR123456789") << Art::warnung << kKeinEuCode;
        QTest::newRow("Schweiz") << QStringLiteral("CHE-123.456.789") << Art::warnung
                                 << kKeinEuCode;
        QTest::newRow("ein Zeichen") << QStringLiteral("X") << Art::warnung << kKeinEuCode;
        QTest::newRow("deutsch gültig")
            << QStringLiteral("DE123456788") << Art::keiner << QString();
        QTest::newRow("deutsch Prüfziffer")
            << QStringLiteral("DE123456789") << Art::warnung << kPruefziffer;
        QTest::newRow("nur DE") << QStringLiteral("DE") << Art::warnung << neunZiffern(0);
        QTest::newRow("deutsch klein zu kurz")
            << QStringLiteral("de 1234") << Art::warnung << neunZiffern(4);
    }

    void kundenUstId() {
        QFETCH(QString, eingabe);
        QFETCH(Art, art);
        QFETCH(QString, text);
        pruefeBefund(pruefeKundenUstId(eingabe), art, text);
    }

    void alleEuPraefixeBekannt() {
        const QStringList praefixe{
            QStringLiteral("AT"), QStringLiteral("BE"), QStringLiteral("BG"), QStringLiteral("CY"),
            QStringLiteral("CZ"), QStringLiteral("DK"), QStringLiteral("EE"), QStringLiteral("EL"),
            QStringLiteral("ES"), QStringLiteral("FI"), QStringLiteral("FR"), QStringLiteral("HR"),
            QStringLiteral("HU"), QStringLiteral("IE"), QStringLiteral("IT"), QStringLiteral("LT"),
            QStringLiteral("LU"), QStringLiteral("LV"), QStringLiteral("MT"), QStringLiteral("NL"),
            QStringLiteral("PL"), QStringLiteral("PT"), QStringLiteral("RO"), QStringLiteral("SE"),
            QStringLiteral("SI"), QStringLiteral("SK")};
        for (const QString& p : praefixe) {
            QVERIFY2(!pruefeKundenUstId(p + QStringLiteral("123456789")), qPrintable(p));
            pruefeBefund(pruefeKundenUstId(p + QStringLiteral("1")), Art::warnung, euLaenge(1));
        }
        // Not in the set: the ISO code of Greece, the United Kingdom, Norway.
        for (const char* p : {"GR", "GB", "XI", "NO"})
            pruefeBefund(pruefeKundenUstId(QLatin1String(p) + QStringLiteral("123456789")),
                         Art::warnung, kKeinEuCode);
    }
};

KONTIVO_TEST_MAIN(TestSteuernummern)
#include "test_steuernummern.moc"
