// Build-time helper: writes the three sample invoices of the validation page with
// Kontivo's own writers, so the samples always match what the program writes and
// checks today. Nothing of them is committed.
//   kontivo_beispiele ASSETORDNER ZIELORDNER
// ASSETORDNER holds the fonts and the colour profile the hybrid PDF embeds.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

#include "domain/beleg/schriften.h"
#include "domain/beleg/zugferd.h"
#include "domain/erechnung/generator_cii.h"
#include "domain/erechnung/generator_ubl.h"
#include "domain/rechnung/modell.h"

namespace {

modell::Partei verkaeufer() {
    modell::Partei p;
    p.name = QStringLiteral("Grünwerk Gartenbau GmbH");
    p.strasse = QStringLiteral("Lindenallee 12");
    p.plz = QStringLiteral("50667");
    p.ort = QStringLiteral("Köln");
    p.ustId = QStringLiteral("DE811569869");
    p.steuernummer = QStringLiteral("214/5720/1234");
    p.email = QStringLiteral("rechnung@gruenwerk-gartenbau.de");
    p.telefon = QStringLiteral("+49 221 4711 0");
    return p;
}

modell::Partei kaeufer() {
    modell::Partei p;
    p.name = QStringLiteral("Bäckerei Sonnenschein KG");
    p.strasse = QStringLiteral("Am Markt 3");
    p.plz = QStringLiteral("53111");
    p.ort = QStringLiteral("Bonn");
    p.email = QStringLiteral("buchhaltung@baeckerei-sonnenschein.de");
    return p;
}

modell::Rechnung rechnung(const QString& nummer) {
    QList<modell::Position> zeilen = {
        {.bez = QStringLiteral("Heckenschnitt und Grünschnittentsorgung"),
         .menge = 6000,
         .einheit = QStringLiteral("HUR"),
         .preis = 5200,
         .satz = 1900},
        {.bez = QStringLiteral("Rindenmulch, 50 l"), .menge = 12000, .preis = 890, .satz = 1900},
        {.bez = QStringLiteral("Fachbuch Gartenpflege"), .menge = 1000, .preis = 2490, .satz = 700},
    };
    modell::Rechnung r(verkaeufer(), kaeufer(), zeilen, QDate(2026, 3, 16));
    r.nummer = nummer;
    r.kaeuferReferenz = QStringLiteral("BS-2026-118");
    r.leistungsdatum = QDate(2026, 3, 12);
    r.iban = QStringLiteral("DE02370501980001802057");
    r.status = modell::Status::ausgestellt;
    r.festgeschrieben = true;
    return r;
}

bool schreibe(const QString& pfad, const QByteArray& daten) {
    QFile f(pfad);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(daten) != daten.size()) {
        std::fprintf(stderr, "kontivo_beispiele: %s nicht schreibbar\n", qPrintable(pfad));
        return false;
    }
    return true;
}

// The writers never produce a wrong total, so the faulty sample is a correct
// document whose stated gross amount is changed afterwards.
QByteArray mitFalscherSumme(QByteArray xml, qint64 brutto) {
    const QByteArray richtig = QByteArray::number(static_cast<double>(brutto) / 100.0, 'f', 2);
    const QByteArray falsch =
        QByteArray::number(static_cast<double>(brutto + 10000) / 100.0, 'f', 2);
    const QByteArray element = "TaxInclusiveAmount currencyID=\"EUR\">";
    xml.replace(element + richtig, element + falsch);
    return xml;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "Aufruf: kontivo_beispiele ASSETORDNER ZIELORDNER\n");
        return 2;
    }
    schriften::setzeAssetOrdner(QString::fromLocal8Bit(argv[1]));
    const QDir ziel(QString::fromLocal8Bit(argv[2]));
    if (!ziel.mkpath(QStringLiteral("."))) return 1;

    const modell::Rechnung hybrid = rechnung(QStringLiteral("RE-2026-0318"));
    const zugferd::PdfErgebnis sicht = zugferd::baueSichtPdf(hybrid, std::nullopt);
    if (!sicht.ok()) {
        std::fprintf(stderr, "kontivo_beispiele: %s\n", qPrintable(sicht.fehler));
        return 1;
    }
    const zugferd::PdfErgebnis pdf =
        zugferd::baueZugferd(sicht.pdf, generator_cii::erzeugeCii(hybrid));
    if (!pdf.ok()) {
        std::fprintf(stderr, "kontivo_beispiele: %s\n", qPrintable(pdf.fehler));
        return 1;
    }

    modell::Rechnung fehlerhaft = rechnung(QStringLiteral("RE-2026-0320"));
    fehlerhaft.kaeufer.name.clear();
    const bool ok =
        schreibe(ziel.filePath(QStringLiteral("beispiel_zugferd.pdf")), pdf.pdf) &&
        schreibe(ziel.filePath(QStringLiteral("beispiel_xrechnung.xml")),
                 generator_ubl::erzeugeUbl(rechnung(QStringLiteral("RE-2026-0319")))) &&
        schreibe(ziel.filePath(QStringLiteral("beispiel_fehlerhaft.xml")),
                 mitFalscherSumme(generator_ubl::erzeugeUbl(fehlerhaft), fehlerhaft.bruttoCent()));
    return ok ? 0 : 1;
}
