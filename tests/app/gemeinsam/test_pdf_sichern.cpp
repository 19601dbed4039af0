#include <sys/stat.h>

#include <QDir>
#include <QFile>

#include "app/gemeinsam/pdf_sichern.h"
#include "dateigrenze.h"
#include "hilfe/umgebung.h"
#include "testhilfe.h"

namespace {

const QByteArray kPdf = QByteArrayLiteral("%PDF-1.7\n1 0 obj\n<< >>\nendobj\n%%EOF\n");

ino_t inode(const QString& pfad) {
    struct stat st {};
    if (::stat(QFile::encodeName(pfad).constData(), &st) != 0) return 0;
    return st.st_ino;
}

void schreibe(const QString& pfad, const QByteArray& daten) {
    QFile f(pfad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(daten), daten.size());
}

}  // namespace

class TestPdfSichern : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void endung_data();
    void endung();
    void neueDatei();
    void vorhandeneDatei_data();
    void vorhandeneDatei();
    void fehlschlagLaesstAlteDateiStehen();
    void ordnerAmZiel();
    void teilkopieImEigenenOrdner();
};

void TestPdfSichern::endung_data() {
    QTest::addColumn<QString>("gewaehlt");
    QTest::addColumn<QString>("pfad");
    QTest::newRow("ohne") << "/a/RE-1"
                          << "/a/RE-1.pdf";
    QTest::newRow("klein") << "/a/RE-1.pdf"
                           << "/a/RE-1.pdf";
    QTest::newRow("gross") << "/a/RE-1.PDF"
                           << "/a/RE-1.PDF";
    QTest::newRow("gemischt") << "/a/RE-1.Pdf"
                              << "/a/RE-1.Pdf";
    QTest::newRow("andere Endung") << "/a/RE-1.pdf.txt"
                                   << "/a/RE-1.pdf.txt.pdf";
    QTest::newRow("nur ähnlich") << "/a/RE-1pdf"
                                 << "/a/RE-1pdf.pdf";
}

void TestPdfSichern::endung() {
    QFETCH(QString, gewaehlt);
    QFETCH(QString, pfad);
    QCOMPARE(gemeinsam::mitPdfEndung(gewaehlt), pfad);
}

void TestPdfSichern::neueDatei() {
    QTemporaryDir dir;
    const QString pfad = dir.filePath(QStringLiteral("RE-2026-0001.pdf"));
    const gemeinsam::PdfSicherung s = gemeinsam::sicherePdf(pfad, kPdf);
    QVERIFY(s.ok());
    QVERIFY(!s.unveraendert);
    QCOMPARE(testhilfe::lies(pfad), kPdf);
    // Nothing but the file is left in the folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("RE-2026-0001.pdf")});
}

void TestPdfSichern::vorhandeneDatei_data() {
    QTest::addColumn<QByteArray>("vorher");
    QTest::addColumn<bool>("unveraendert");
    QTest::newRow("dieselben Bytes") << kPdf << true;
    QByteArray gleichLang = kPdf;
    gleichLang[2] = 'X';
    QTest::newRow("gleich lang, anderer Inhalt") << gleichLang << false;
    QTest::newRow("kürzer") << QByteArray("%PDF") << false;
    QTest::newRow("länger") << kPdf + kPdf << false;
}

void TestPdfSichern::vorhandeneDatei() {
    QFETCH(QByteArray, vorher);
    QFETCH(bool, unveraendert);
    QTemporaryDir dir;
    const QString pfad = dir.filePath(QStringLiteral("RE.pdf"));
    schreibe(pfad, vorher);
    const QDateTime alt(QDate(2020, 1, 1), QTime(12, 0));
    {
        QFile f(pfad);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(alt, QFileDevice::FileModificationTime));
    }
    const ino_t vorherInode = inode(pfad);

    const gemeinsam::PdfSicherung s = gemeinsam::sicherePdf(pfad, kPdf);
    QVERIFY(s.ok());
    QCOMPARE(s.unveraendert, unveraendert);
    QCOMPARE(testhilfe::lies(pfad), kPdf);
    if (unveraendert) {
        QCOMPARE(QFileInfo(pfad).lastModified(), alt);
        QCOMPARE(inode(pfad), vorherInode);
    } else {
        // Replaced by a rename: a new file took the name in one step.
        QVERIFY(inode(pfad) != vorherInode);
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void TestPdfSichern::fehlschlagLaesstAlteDateiStehen() {
    QTemporaryDir dir;
    const QString pfad = dir.filePath(QStringLiteral("RE.pdf"));
    schreibe(pfad, QByteArray("alt"));
    gemeinsam::PdfSicherung s;
    {
        Dateigrenze grenze(8);  // the disk is full after 8 bytes
        s = gemeinsam::sicherePdf(pfad, kPdf);
    }
    QVERIFY(!s.ok());
    QVERIFY2(s.fehler->startsWith(QStringLiteral("Die Datei konnte nicht gespeichert werden: ")),
             qPrintable(*s.fehler));
    QCOMPARE(testhilfe::lies(pfad), QByteArray("alt"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("RE.pdf")});
}

void TestPdfSichern::ordnerAmZiel() {
    QTemporaryDir dir;
    const QString pfad = dir.filePath(QStringLiteral("RE.pdf"));
    QVERIFY(QDir().mkpath(pfad));
    const gemeinsam::PdfSicherung s = gemeinsam::sicherePdf(pfad, kPdf);
    QVERIFY(!s.ok());
    QVERIFY(QFileInfo(pfad).isDir());
}

void TestPdfSichern::teilkopieImEigenenOrdner() {
    testhilfe::Testumgebung welt;
    const gemeinsam::PdfKopie a =
        gemeinsam::legeTeilkopieAn(QStringLiteral("RE-1_zugferd.pdf"), kPdf);
    const gemeinsam::PdfKopie b =
        gemeinsam::legeTeilkopieAn(QStringLiteral("RE-1_zugferd.pdf"), kPdf);
    QVERIFY(a.ok() && b.ok());
    QCOMPARE(QFileInfo(a.pfad).fileName(), QStringLiteral("RE-1_zugferd.pdf"));
    const QFileInfo ordner(QFileInfo(a.pfad).absolutePath());
    QCOMPARE(ordner.absolutePath(), QDir(welt.tempordner()).absolutePath());
    QVERIFY(ordner.fileName().startsWith(QStringLiteral("kontivo_")));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(ordner.absoluteFilePath()).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0700u);
    QVERIFY(QFileInfo(a.pfad).absolutePath() != QFileInfo(b.pfad).absolutePath());
    QCOMPARE(testhilfe::lies(a.pfad), kPdf);
}

KONTIVO_TEST_MAIN(TestPdfSichern)
#include "test_pdf_sichern.moc"
