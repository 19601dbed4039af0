// Outside libraries' failures as the user reads them: Kontivo's German sentence
// first, the library's own words only as a trailing detail.
#include "domain/grundlagen/fremdfehler.h"
#include "testhilfe.h"

using fremdfehler::Schluesselbundfehler;

class TestFremdfehler : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void schluesselbund_data() {
        QTest::addColumn<int>("art");
        QTest::addColumn<QString>("roh");
        QTest::addColumn<QString>("text");
        QTest::newRow("ohne D-Bus")
            << int(Schluesselbundfehler::keinDienst)
            << "Cannot autolaunch D-Bus without X11 $DISPLAY"
            << "Auf diesem Rechner ist kein Schlüsselbund erreichbar, der Passwörter sicher "
               "verwahrt. (Einzelheit: Cannot autolaunch D-Bus without X11 $DISPLAY)";
        QTest::newRow("verweigert")
            << int(Schluesselbundfehler::verweigert) << "Access to keychain denied\n"
            << "Der Schlüsselbund hat den Zugriff verweigert. (Einzelheit: Access to keychain "
               "denied)";
        QTest::newRow("ohne Einzelheit") << int(Schluesselbundfehler::sonstiges) << "  "
                                         << "Der Schlüsselbund hat die Anfrage nicht ausgeführt.";
    }
    void schluesselbund() {
        QFETCH(int, art);
        QFETCH(QString, roh);
        QFETCH(QString, text);
        QCOMPARE(fremdfehler::schluesselbund(Schluesselbundfehler(art), roh), text);
    }

    // A real failure of the file system: the sentence names what failed in German,
    // the system's own words stand only in the detail.
    void datei() {
        QTemporaryDir ordner;
        QFile fehlt(ordner.filePath(QStringLiteral("fehlt/datei.pdf")));
        QVERIFY(!fehlt.open(QIODevice::ReadOnly));
        const QString text = fremdfehler::datei(fehlt);
        QVERIFY2(text.startsWith(QStringLiteral("Die Datei ließ sich nicht öffnen")),
                 qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral(" (Einzelheit: ") + fehlt.errorString() +
                               QLatin1Char(')')),
                 qPrintable(text));
        // Every code has a sentence of its own words, none is empty.
        for (int code = QFileDevice::ReadError; code <= QFileDevice::CopyError; ++code)
            QVERIFY(!fremdfehler::datei(QFileDevice::FileError(code)).isEmpty());
        QCOMPARE(fremdfehler::zip(QString()),
                 QStringLiteral("Das ZIP-Archiv ließ sich nicht verarbeiten."));
    }
};

KONTIVO_TEST_MAIN(TestFremdfehler)
#include "test_fremdfehler.moc"
