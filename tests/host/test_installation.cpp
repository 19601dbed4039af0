#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "testhilfe.h"

// What `cmake --install` puts on a desktop, and the checks the desktop's own tools make.
class TestInstallation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void dateienAnIhremPlatz_data();
    void dateienAnIhremPlatz();
    void desktopEintragGueltig();
    void appstreamGueltig();
    void installiertesProgrammStartet();

private:
    QTemporaryDir ziel_;
    QString datei(const QString& relativ) const { return ziel_.filePath(relativ); }
};

void TestInstallation::initTestCase() {
    QVERIFY(ziel_.isValid());
    const auto a = testhilfe::lauf(QStringLiteral(KONTIVO_CMAKE),
                                   {QStringLiteral("--install"), QStringLiteral(KONTIVO_BAUORDNER),
                                    QStringLiteral("--prefix"), ziel_.path()});
    QVERIFY2(a.code == 0, qPrintable(a.text));
}

void TestInstallation::dateienAnIhremPlatz_data() {
    QTest::addColumn<QString>("pfad");
    for (const char* p :
         {"bin/Kontivo", "lib/kontivo/Kontivo", "lib/kontivo/libApp.so",
          "lib/kontivo/assets/schriften/LiberationSans-Regular.ttf",
          "lib/kontivo/assets/pdfa/sRGB2014.icc", "share/applications/de.kontivo.Kontivo.desktop",
          "share/metainfo/de.kontivo.Kontivo.metainfo.xml",
          "share/icons/hicolor/scalable/apps/de.kontivo.Kontivo.svg"})
        QTest::newRow(p) << QString::fromLatin1(p);
}

void TestInstallation::dateienAnIhremPlatz() {
    QFETCH(QString, pfad);
    QVERIFY2(QFileInfo::exists(datei(pfad)), qPrintable(pfad));
}

void TestInstallation::desktopEintragGueltig() {
    const auto a =
        testhilfe::lauf(QStringLiteral("desktop-file-validate"),
                        {datei(QStringLiteral("share/applications/de.kontivo.Kontivo.desktop"))});
    QVERIFY2(a.code == 0 && a.text.trimmed().isEmpty(), qPrintable(a.text));
    const QString eintrag = QString::fromUtf8(
        testhilfe::lies(datei(QStringLiteral("share/applications/de.kontivo.Kontivo.desktop"))));
    QVERIFY(eintrag.contains(QStringLiteral("\nExec=Kontivo %f\n")));
    QVERIFY(eintrag.contains(QStringLiteral("application/xml;")));
    QVERIFY(eintrag.contains(QStringLiteral("application/pdf;")));
}

void TestInstallation::appstreamGueltig() {
    const auto a =
        testhilfe::lauf(QStringLiteral("appstreamcli"),
                        {QStringLiteral("validate"), QStringLiteral("--no-net"),
                         datei(QStringLiteral("share/metainfo/de.kontivo.Kontivo.metainfo.xml"))});
    QVERIFY2(a.code == 0, qPrintable(a.text));
}

// Through the link in bin: finds its library and assets next to itself.
void TestInstallation::installiertesProgrammStartet() {
    const auto a =
        testhilfe::lauf(datei(QStringLiteral("bin/Kontivo")), {QStringLiteral("--version")});
    QVERIFY2(a.code == 0, qPrintable(a.text));
    QVERIFY2(a.text.contains(QStringLiteral("Kontivo 1.0.0")), qPrintable(a.text));
}

KONTIVO_TEST_MAIN(TestInstallation)
#include "test_installation.moc"
