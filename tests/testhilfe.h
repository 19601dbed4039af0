// Shared set-up of every test executable.
#pragma once

#include <QApplication>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

namespace testhilfe {

// Prepares the process: GMime, isolated standard paths, the test CA when a peer uses TLS.
void vorbereiten();

// Path of a file under tests/daten.
QString testdatei(const QString& relativ);

// Reads a whole file; fails the test run loudly when it is missing.
QByteArray lies(const QString& pfad);

// Writes bytes to `name` in `ordner` and answers the path; fails the run loudly.
QString speichere(const QTemporaryDir& ordner, const QString& name, const QByteArray& daten);

// Exit code and combined output of an outside tool (qpdf, poppler); code -1 when
// it did not finish within a minute.
struct Ausgabe {
    int code = -1;
    QString text;
};
Ausgabe lauf(const QString& programm, const QStringList& argumente);

}  // namespace testhilfe

// Like QTEST_MAIN, plus the shared set-up.
#define KONTIVO_TEST_MAIN(Klasse)               \
    int main(int argc, char** argv) {           \
        QApplication app(argc, argv);           \
        testhilfe::vorbereiten();               \
        Klasse test;                            \
        QTEST_SET_MAIN_SOURCE_PATH              \
        return QTest::qExec(&test, argc, argv); \
    }
