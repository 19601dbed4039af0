#include <QCoreApplication>
#include <QDir>

#include "domain/beleg/schriften.h"
#include "testhilfe.h"

using belegdesign::Belegschrift;

namespace {

QStringList namen(const schriften::Schriftsatz& s) {
    return {QString::fromLatin1(s.normal->postscriptName()),
            QString::fromLatin1(s.fett->postscriptName()),
            QString::fromLatin1(s.mono->postscriptName()),
            QString::fromLatin1(s.monoFett->postscriptName())};
}

QString echteAssets() { return QCoreApplication::applicationDirPath() + QStringLiteral("/assets"); }

// An asset folder with the real fonts except those named, and no colour profile.
void baueAssets(const QString& ziel, const QStringList& ohne) {
    QDir().mkpath(ziel + QStringLiteral("/schriften"));
    const QDir quelle(echteAssets() + QStringLiteral("/schriften"));
    for (const QString& datei : quelle.entryList({QStringLiteral("*.ttf")})) {
        if (ohne.contains(QFileInfo(datei).completeBaseName())) continue;
        QVERIFY(QFile::copy(quelle.filePath(datei), ziel + QStringLiteral("/schriften/") + datei));
    }
}

}  // namespace

class TestSchriften : public QObject {
    Q_OBJECT

    QTemporaryDir ordner;

private Q_SLOTS:
    void cleanup() { schriften::setzeAssetOrdner({}); }

    void schriftsaetzeJeFamilie_data() {
        QTest::addColumn<int>("familie");
        QTest::addColumn<QStringList>("truetype");
        QTest::addColumn<QStringList>("standard");
        QTest::newRow("serifenlos")
            << int(Belegschrift::serifenlos)
            << QStringList{"LiberationSans", "LiberationSans-Bold", "LiberationMono",
                           "LiberationMono-Bold"}
            << QStringList{"Helvetica", "Helvetica-Bold", "Courier", "Courier-Bold"};
        QTest::newRow("serife") << int(Belegschrift::serife)
                                << QStringList{"LiberationSerif", "LiberationSerif-Bold",
                                               "LiberationMono", "LiberationMono-Bold"}
                                << QStringList{"Times-Roman", "Times-Bold", "Courier",
                                               "Courier-Bold"};
        QTest::newRow("schreibmaschine")
            << int(Belegschrift::schreibmaschine)
            << QStringList{"LiberationMono", "LiberationMono-Bold", "LiberationMono",
                           "LiberationMono-Bold"}
            << QStringList{"Courier", "Courier-Bold", "Courier", "Courier-Bold"};
    }

    void schriftsaetzeJeFamilie() {
        QFETCH(int, familie);
        QFETCH(QStringList, truetype);
        QFETCH(QStringList, standard);
        const auto f = static_cast<Belegschrift>(familie);
        const schriften::Schriftsatz tt = schriften::ladeSchriften(f);
        QVERIFY(tt.pdfaTauglich);
        QCOMPARE(namen(tt), truetype);
        for (const auto& s : {tt.normal, tt.fett, tt.mono, tt.monoFett}) QVERIFY(s->eingebettet());
        const schriften::Schriftsatz st = schriften::Schriftsatz::standard(f);
        QVERIFY(!st.pdfaTauglich);
        QCOMPARE(namen(st), standard);
        for (const auto& s : {st.normal, st.fett, st.mono, st.monoFett}) QVERIFY(!s->eingebettet());
        // The Liberation fonts are metric-compatible with the standard fonts, so a
        // document keeps its line breaks when it falls back.
        const QString probe = QStringLiteral("Rechnung 1.234,56 EUR");
        QVERIFY(qAbs(tt.normal->breite(probe, 10) - st.normal->breite(probe, 10)) < 0.05);
    }

    void schriftWirdNurEinmalGelesen() {
        const pdf::SchriftPtr a = schriften::lade(QStringLiteral("LiberationSans-Regular"));
        QVERIFY(a);
        QCOMPARE(schriften::lade(QStringLiteral("LiberationSans-Regular")), a);
        QCOMPARE(schriften::ladeSchriften(Belegschrift::serifenlos).normal, a);
    }

    void fehlendeSchriftGibtStandardsatzUndWirdNichtGemerkt() {
        const QString assets = ordner.filePath(QStringLiteral("ohne-serif-bold"));
        baueAssets(assets, {QStringLiteral("LiberationSerif-Bold")});
        schriften::setzeAssetOrdner(assets);

        const schriften::Schriftsatz serife = schriften::ladeSchriften(Belegschrift::serife);
        QVERIFY(!serife.pdfaTauglich);
        QCOMPARE(namen(serife),
                 (QStringList{"Times-Roman", "Times-Bold", "Courier", "Courier-Bold"}));
        // Another family rendered afterwards still gets its TrueType set.
        const schriften::Schriftsatz sans = schriften::ladeSchriften(Belegschrift::serifenlos);
        QVERIFY(sans.pdfaTauglich);
        QCOMPARE(sans.normal->postscriptName(), QByteArray("LiberationSans"));

        // The failure was not kept: once the file is there, the next document gets it.
        QVERIFY(QFile::copy(echteAssets() + QStringLiteral("/schriften/LiberationSerif-Bold.ttf"),
                            assets + QStringLiteral("/schriften/LiberationSerif-Bold.ttf")));
        QVERIFY(schriften::ladeSchriften(Belegschrift::serife).pdfaTauglich);
    }

    void kaputteSchriftdatei_data() {
        QTest::addColumn<QByteArray>("inhalt");
        QTest::newRow("leer") << QByteArray();
        QTest::newRow("Text") << QByteArray("keine Schrift");
        QTest::newRow("abgeschnitten")
            << testhilfe::lies(echteAssets() + QStringLiteral("/schriften/LiberationMono-Bold.ttf"))
                   .left(400);
    }

    void kaputteSchriftdatei() {
        QFETCH(QByteArray, inhalt);
        QVERIFY(!pdf::Schrift::ausTrueType(inhalt));
        const QString assets =
            ordner.filePath(QStringLiteral("kaputt-%1").arg(QTest::currentDataTag()));
        baueAssets(assets, {QStringLiteral("LiberationMono-Bold")});
        QFile f(assets + QStringLiteral("/schriften/LiberationMono-Bold.ttf"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(inhalt);
        f.close();
        schriften::setzeAssetOrdner(assets);
        // The mono pair belongs to every set, so every family falls back.
        QVERIFY(!schriften::ladeSchriften(Belegschrift::serifenlos).pdfaTauglich);
        QVERIFY(!schriften::lade(QStringLiteral("LiberationMono-Bold")));
    }

    void farbprofil() {
        const auto icc = schriften::ladeFarbprofil();
        QVERIFY(icc);
        QVERIFY(icc->size() > 128);
        QCOMPARE(icc->mid(36, 4), QByteArray("acsp"));
        QCOMPARE(icc->mid(16, 4), QByteArray("RGB "));
        QCOMPARE(int(static_cast<quint8>(icc->at(8))), 2);  // version 2 profile
        schriften::setzeAssetOrdner(ordner.filePath(QStringLiteral("gibt-es-nicht")));
        QVERIFY(!schriften::ladeFarbprofil());
        QVERIFY(!schriften::ausApp(QStringLiteral("schriften/LiberationSans-Regular.ttf")));
    }
};

KONTIVO_TEST_MAIN(TestSchriften)
#include "test_schriften.moc"
