// Step 7: the two packages of the invoices page's menu, made as a user makes
// them, unpacked on disk and held against the archive of issued invoices.
#include <QComboBox>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>
#include <QXmlStreamReader>

#include "app/erstellen/export/export_ablauf.h"
#include "app/erstellen/rechnungen/rechnungen_seite.h"
#include "domain/export/datev_export.h"
#include "erster_tag.h"
#include "hilfe/dialogfahrer.h"
#include "hilfe/meldungsleser.h"
#include "plattform/dienste.h"
#include "plattform/uhr.h"

namespace erster_tag {

namespace {

using erstellen_ui::RechnungenSeite;

QString sha(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The fields of one line of a ";" separated file; text in double quotes may hold
// ";" and doubled quotes.
QStringList felder(const QString& zeile) {
    QStringList aus;
    QString feld;
    bool inAnfuehrung = false;
    for (qsizetype i = 0; i < zeile.size(); ++i) {
        const QChar c = zeile[i];
        if (inAnfuehrung) {
            if (c == QLatin1Char('"') && i + 1 < zeile.size() && zeile[i + 1] == QLatin1Char('"')) {
                feld += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                inAnfuehrung = false;
            } else {
                feld += c;
            }
        } else if (c == QLatin1Char('"')) {
            inAnfuehrung = true;
        } else if (c == QLatin1Char(';')) {
            aus << feld;
            feld.clear();
        } else {
            feld += c;
        }
    }
    aus << feld;
    return aus;
}

// The lines of a file whose lines end in CR LF, without the empty rest after the last.
QStringList crlfZeilen(const QString& text) {
    QStringList z = text.split(QStringLiteral("\r\n"));
    if (!z.isEmpty() && z.last().isEmpty()) z.removeLast();
    return z;
}

// "1428,00" or "1428.00" in cents; -1 when it is no amount.
qint64 cent(QString betrag) {
    betrag.replace(QLatin1Char(','), QLatin1Char('.'));
    static const QRegularExpression form(QStringLiteral("^(-?)(\\d+)\\.(\\d{2})$"));
    const QRegularExpressionMatch m = form.match(betrag);
    if (!m.hasMatch()) return -1;
    const qint64 wert = m.captured(2).toLongLong() * 100 + m.captured(3).toLongLong();
    return m.captured(1).isEmpty() ? wert : -wert;
}

// Every file below the folder, relative to it, sorted.
QStringList dateienUnter(const QString& ordner) {
    QStringList aus;
    QDirIterator it(ordner, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) aus << QDir(ordner).relativeFilePath(it.next());
    aus.sort();
    return aus;
}

// The folders of the temporary folder with this prefix.
QStringList paketOrdner(const QString& praefix) {
    return QDir(plattform::dienste().ordner->tempordner())
        .entryList({praefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot);
}

// Opens the menu of the button with the mouse and clicks the entry named so.
// The menu runs its own event loop; a timer in it does the choosing, and closes
// the menu should the entry not be there.
bool waehleImMenue(QToolButton* knopf, const QString& eintrag) {
    bool gewaehlt = false;
    QElapsedTimer seit;
    seit.start();
    QTimer uhr;
    uhr.setInterval(20);
    QObject::connect(&uhr, &QTimer::timeout, [&] {
        auto* menue = knopf->findChild<QMenu*>();
        if (!menue || !menue->isVisible()) return;
        for (QToolButton* k : menue->findChildren<QToolButton*>()) {
            if (k->accessibleName() == eintrag && k->isVisible() && k->isEnabled()) {
                uhr.stop();
                gewaehlt = true;
                QTest::mouseClick(k, Qt::LeftButton);
                return;
            }
        }
        if (seit.elapsed() > 5000) menue->close();
    });
    uhr.start();
    QTest::mouseClick(knopf, Qt::LeftButton);
    // The menu pops up without blocking; wait for the choice.
    (void)QTest::qWaitFor([&] { return gewaehlt || seit.elapsed() > 6000; }, 7000);
    uhr.stop();
    return gewaehlt;
}

// Unpacks a ZIP with the system's unzip into the folder; whether it worked.
bool entpacke(const QString& zip, const QString& ziel) {
    const testhilfe::Ausgabe a = testhilfe::lauf(
        QStringLiteral("unzip"), {QStringLiteral("-q"), zip, QStringLiteral("-d"), ziel});
    if (a.code != 0) qWarning("unzip %s: %s", qPrintable(zip), qPrintable(a.text));
    return a.code == 0;
}

// The text of a PDF as poppler reads it.
QString pdfText(const QString& pdf) {
    return testhilfe::lauf(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).text;
}

// Starts one export from the menu, answers its dialog with `antworte` and waits
// until the page is done. The package is the file in the one new folder of the
// temporary folder with the prefix; when the share sheet offered it, it is that
// file. Empty when the flow did not deliver (the test has failed then).
QString exportiere(RechnungenSeite& seite, const QString& eintrag, const QString& praefix,
                   const std::function<void(QWidget*)>& antworte, const Reise& r) {
    const QStringList vorher = paketOrdner(praefix);
    const qsizetype geteilt = r.teilen->dateien.size();
    testhilfe::Dialogfahrer fahrer;
    fahrer.wennDialog(antworte);
    [&] { QVERIFY2(waehleImMenue(seite.exportKnopf(), eintrag), qPrintable(eintrag)); }();
    if (QTest::currentTestFailed()) return {};
    [&] {
        QTRY_VERIFY(fahrer.erledigt());
        QVERIFY2(fahrer.fehler().isEmpty(), qPrintable(fahrer.fehler()));
        QTRY_VERIFY_WITH_TIMEOUT(paketOrdner(praefix).size() == vorher.size() + 1, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!seite.beschaeftigt(), 30000);
    }();
    if (QTest::currentTestFailed()) return {};
    QString neu;
    for (const QString& o : paketOrdner(praefix))
        if (!vorher.contains(o)) neu = o;
    const QDir ordner(QDir(plattform::dienste().ordner->tempordner()).filePath(neu));
    const QStringList inhalt = ordner.entryList(QDir::Files);
    [&] { QCOMPARE(inhalt.size(), 1); }();
    if (QTest::currentTestFailed()) return {};
    const QString pfad = ordner.filePath(inhalt.first());
    // Revealed in the file manager, or else offered through the share sheet.
    if (r.teilen->dateien.size() > geteilt) {
        [&] {
            QCOMPARE(r.teilen->dateien.size(), geteilt + 1);
            QCOMPARE(r.teilen->dateien.last().pfad, pfad);
            QCOMPARE(r.teilen->dateien.last().mimeTyp, QStringLiteral("application/zip"));
        }();
    }
    return pfad;
}

// The bookings of the DATEV batch: header checked, one map of column to value per line.
struct Stapel {
    QStringList kopf;
    QList<QHash<QString, QString>> buchungen;
};

Stapel liesStapel(const QString& datei) {
    Stapel s;
    // Windows-1252; what is checked here (numbers, amounts, links) is ASCII.
    const QStringList zeilen = crlfZeilen(QString::fromLatin1(testhilfe::lies(datei)));
    [&] {
        QVERIFY(zeilen.size() >= 2);
        s.kopf = felder(zeilen[0]);
        QCOMPARE(s.kopf.size(), 31);
        QCOMPARE(s.kopf.mid(0, 5),
                 (QStringList{QStringLiteral("EXTF"), QStringLiteral("700"), QStringLiteral("21"),
                              QStringLiteral("Buchungsstapel"), QStringLiteral("13")}));
        const QStringList spalten = felder(zeilen[1]);
        QCOMPARE(spalten.size(), 125);
        for (qsizetype i = 2; i < zeilen.size(); ++i) {
            const QStringList f = felder(zeilen[i]);
            QCOMPARE(f.size(), spalten.size());
            QHash<QString, QString> b;
            for (qsizetype k = 0; k < f.size(); ++k) b.insert(spalten[k], f[k]);
            s.buchungen << b;
        }
    }();
    return s;
}

// The documents of DATEV's document.xml: GUID to file name.
QMap<QString, QString> dokumente(const QByteArray& xml) {
    QMap<QString, QString> aus;
    QXmlStreamReader leser(xml);
    QString guid;
    while (!leser.atEnd()) {
        leser.readNext();
        if (!leser.isStartElement()) continue;
        if (leser.name() == QLatin1String("document"))
            guid = leser.attributes().value(QLatin1String("guid")).toString();
        if (leser.name() == QLatin1String("extension") && !guid.isEmpty())
            aus.insert(guid, leser.attributes().value(QLatin1String("name")).toString());
    }
    if (leser.hasError()) qWarning("document.xml: %s", qPrintable(leser.errorString()));
    return leser.hasError() ? QMap<QString, QString>() : aus;
}

QString ddmm(const QDate& d) { return d.toString(QStringLiteral("ddMM")); }
QString ttmmjjjj(const QDate& d) { return d.toString(QStringLiteral("ddMMyyyy")); }

// The debtor a record books on: 10000 plus the digits of its customer number,
// 10000 itself (the collective debtor) for a buyer without one.
QString debitorVon(const ablage::AbgelegteRechnung& e) {
    static const QRegularExpression ziffern(QStringLiteral("\\d+"));
    const QRegularExpressionMatch m = ziffern.match(e.kundennummer.value_or(QString()));
    const qint64 nummer = m.hasMatch() ? m.captured().toLongLong() : 0;
    return QString::number(10000 + nummer);
}

// Checks a DATEV package against the archive; `linkJeNummer` receives the GUID
// each invoice is linked with.
void pruefeDatev(const QString& zip, const QList<ablage::AbgelegteRechnung>& rechnungen,
                 QMap<QString, QString>& linkJeNummer) {
    QTemporaryDir ziel;
    QVERIFY(entpacke(zip, ziel.path()));
    const QStringList dateien = dateienUnter(ziel.path());
    QVERIFY2(dateien.contains(QStringLiteral("LIESMICH.txt")), qPrintable(dateien.join(',')));
    // The read-me names the booking rules, the collective debtor among them.
    const QString liesmich =
        QString::fromUtf8(testhilfe::lies(ziel.filePath(QStringLiteral("LIESMICH.txt"))));
    QVERIFY(liesmich.contains(QStringLiteral("\nBuchungsregeln\n--------------\n")));
    QVERIFY(liesmich.contains(QStringLiteral("Sammeldebitor 10000")));
    QVERIFY2(dateien.contains(QStringLiteral("Belegtransfer.zip")), qPrintable(dateien.join(',')));
    const QStringList stapeldateien =
        dateien.filter(QRegularExpression(QStringLiteral("^EXTF_Buchungsstapel(_\\d{4})?\\.csv$")));
    QCOMPARE(stapeldateien.size(), dateien.size() - 2);
    QVERIFY(!stapeldateien.isEmpty());

    // The documents for Belegtransfer: document.xml and exactly the PDFs it lists.
    QTemporaryDir belege;
    QVERIFY(entpacke(ziel.filePath(QStringLiteral("Belegtransfer.zip")), belege.path()));
    const QString documentXml = belege.filePath(QStringLiteral("document.xml"));
    const testhilfe::Ausgabe wohlgeformt =
        testhilfe::lauf(QStringLiteral("xmllint"), {QStringLiteral("--noout"), documentXml});
    QVERIFY2(wohlgeformt.code == 0, qPrintable(wohlgeformt.text));
    const QMap<QString, QString> dokumentliste = dokumente(testhilfe::lies(documentXml));
    QStringList gelistet = dokumentliste.values();
    gelistet << QStringLiteral("document.xml");
    gelistet.sort();
    QCOMPARE(dateienUnter(belege.path()), gelistet);

    QList<QHash<QString, QString>> buchungen;
    for (const QString& d : stapeldateien) {
        const Stapel s = liesStapel(ziel.filePath(d));
        if (QTest::currentTestFailed()) return;
        // Header: the numbers as typed, the booking dates spanning every invoice of the file.
        QCOMPARE(s.kopf[10], QStringLiteral("29098"));
        QCOMPARE(s.kopf[11], QStringLiteral("55003"));
        const QDate von = QDate::fromString(s.kopf[14], QStringLiteral("yyyyMMdd"));
        const QDate bis = QDate::fromString(s.kopf[15], QStringLiteral("yyyyMMdd"));
        QVERIFY(von.isValid() && bis.isValid() && von <= bis);
        for (const auto& b : s.buchungen) {
            for (const ablage::AbgelegteRechnung& e : rechnungen) {
                if (e.nummer != b.value(QStringLiteral("Belegfeld 1"))) continue;
                QVERIFY2(e.datum >= von && e.datum <= bis, qPrintable(e.nummer));
            }
        }
        buchungen << s.buchungen;
    }

    // Every issued invoice is booked: its gross over its lines, on the side its
    // amount gives (positive on the debtor's debit side, a cancellation on the
    // credit side), dated as issued, linked to its PDF in Belegtransfer, and that
    // PDF shows its number.
    const QString gegenkonto = QString::fromUtf8("Gegenkonto (ohne BU-Schlüssel)");
    const QString sammeldebitor = QStringLiteral("10000");
    qsizetype zugeordnet = 0;
    QSet<QString> links;
    QHash<QString, QString> debitorJeKunde;
    qint64 anzahlungenGebucht = 0, anzahlungenVerrechnet = 0;
    for (const ablage::AbgelegteRechnung& e : rechnungen) {
        QList<QHash<QString, QString>> eigene;
        for (const auto& b : buchungen)
            if (b.value(QStringLiteral("Belegfeld 1")) == e.nummer) eigene << b;
        QVERIFY2(!eigene.isEmpty(), qPrintable(e.nummer + QStringLiteral(" fehlt im Stapel")));
        zugeordnet += eigene.size();
        const modell::Rechnung r = ablage::rechnungAusBauplan(e);
        const bool anzahlung = e.typ == QStringLiteral("386");
        const QString seite = e.brutto < 0 ? QStringLiteral("H") : QStringLiteral("S");
        // Lines without VAT never go to an account with 19 % or 7 % automatic VAT;
        // those accounts carry only lines of their own rate.
        QSet<int> saetze;
        for (const modell::UstGruppe& g : r.ustGruppen()) saetze.insert(g.satz);
        // The date of supply (end of a service period, else the delivery date)
        // and the tax period it gives; a correction's period is its own date. A
        // down payment carries neither: its VAT arises when it is paid. Nor does
        // an invoice supplied after its date (a recurring period billed in
        // advance), since DATEV refuses such a date of supply.
        const QDate geliefert = r.leistungBis.value_or(r.leistungsdatum.value_or(r.datum));
        const bool ohneLeistung = anzahlung || geliefert > r.datum;
        const QString leistung = ohneLeistung ? QString() : ttmmjjjj(geliefert);
        const QString periode = ohneLeistung                     ? QString()
                                : e.typ == QStringLiteral("384") ? ttmmjjjj(e.datum)
                                                                 : leistung;
        qint64 summe = 0, saldo = 0, verrechnet = 0;
        for (const auto& b : eigene) {
            const qint64 betrag = cent(b.value(QStringLiteral("Umsatz (ohne Soll/Haben-Kz)")));
            QVERIFY2(betrag > 0, qPrintable(e.nummer));
            const QString sollHaben = b.value(QStringLiteral("Soll/Haben-Kennzeichen"));
            QVERIFY(sollHaben == QStringLiteral("S") || sollHaben == QStringLiteral("H"));
            const QString konto = b.value(gegenkonto);
            // A down payment's own lines and the lines that take deducted down
            // payments off the debtor stand apart from revenue.
            if (konto == QStringLiteral("1718")) {
                QCOMPARE(sollHaben,
                         seite == QStringLiteral("S") ? QStringLiteral("H") : QStringLiteral("S"));
                verrechnet += betrag;
            } else if (sollHaben == seite) {
                summe += betrag;
            }
            saldo += sollHaben == QStringLiteral("S") ? betrag : -betrag;
            QCOMPARE(b.value(QStringLiteral("WKZ Umsatz")), QStringLiteral("EUR"));
            QCOMPARE(b.value(QStringLiteral("Belegdatum")), ddmm(e.datum));
            if (anzahlung) QCOMPARE(konto, QStringLiteral("1593"));
            if (konto == QStringLiteral("8400"))
                QVERIFY2(saetze.contains(1900), qPrintable(e.nummer));
            if (konto == QStringLiteral("8300"))
                QVERIFY2(saetze.contains(700), qPrintable(e.nummer));
            if (e.ust == 0)
                QVERIFY2(konto != QStringLiteral("8400") && konto != QStringLiteral("8300"),
                         qPrintable(e.nummer));
            QCOMPARE(b.value(QStringLiteral("Leistungsdatum")), leistung);
            QCOMPARE(b.value(QStringLiteral("Datum Zuord. Steuerperiode")), periode);
            // One debtor per customer number; buyers without one share the
            // collective debtor, which no customer number gives.
            QCOMPARE(b.value(QStringLiteral("Konto")), debitorVon(e));
            if (e.kundennummer) {
                QVERIFY2(b.value(QStringLiteral("Konto")) != sammeldebitor, qPrintable(e.nummer));
                const QString& bisher = debitorJeKunde[b.value(QStringLiteral("Konto"))];
                QVERIFY2(bisher.isEmpty() || bisher == *e.kundennummer, qPrintable(e.nummer));
                debitorJeKunde[b.value(QStringLiteral("Konto"))] = *e.kundennummer;
            }
            QVERIFY2(QRegularExpression(QStringLiteral("^\\d{5}$"))
                         .match(b.value(QStringLiteral("Konto")))
                         .hasMatch(),
                     qPrintable(e.nummer));
            QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}$"))
                         .match(b.value(QString::fromUtf8("Gegenkonto (ohne BU-Schlüssel)")))
                         .hasMatch(),
                     qPrintable(e.nummer));
            QCOMPARE(b.value(QStringLiteral("Beleglink")),
                     eigene.first().value(QStringLiteral("Beleglink")));
        }
        QCOMPARE(summe, e.brutto < 0 ? -e.brutto : e.brutto);
        // The debtor is left with what the customer owes: a final invoice takes
        // the down payments it deducts off again, through the received down
        // payments account.
        QCOMPARE(saldo, r.zahlbetragCent());
        QCOMPARE(verrechnet, qAbs(r.anzahlungenBruttoCent()));
        if (anzahlung) anzahlungenGebucht += e.brutto;
        anzahlungenVerrechnet += verrechnet;

        const QRegularExpressionMatch link =
            QRegularExpression(QStringLiteral("^BEDI \"([0-9a-f-]{36})\"$"))
                .match(eigene.first().value(QStringLiteral("Beleglink")));
        QVERIFY2(link.hasMatch(), qPrintable(e.nummer));
        // Derived from the archived invoice, so the next export links the same.
        QCOMPARE(link.captured(1), datev_export::belegGuid(e.nummer, e.sha256));
        linkJeNummer.insert(e.nummer, link.captured(1));
        QVERIFY2(!links.contains(link.captured(1)), qPrintable(e.nummer));
        links.insert(link.captured(1));
        QVERIFY2(dokumentliste.contains(link.captured(1)), qPrintable(e.nummer));
        const QString pdf = belege.filePath(dokumentliste.value(link.captured(1)));
        QVERIFY(testhilfe::lies(pdf).startsWith("%PDF-"));
        QVERIFY2(pdfText(pdf).contains(e.nummer), qPrintable(e.nummer));
    }
    // Nothing else is booked, and every document belongs to a booking.
    QCOMPARE(zugeordnet, buchungen.size());
    QCOMPARE(qsizetype(dokumentliste.size()), qsizetype(links.size()));
    // The day's down payment went to the clearing account, and the final invoice
    // took it off the debtor again through the received down payments account.
    QVERIFY(anzahlungenGebucht > 0);
    QCOMPARE(anzahlungenVerrechnet, anzahlungenGebucht);
}

void pruefePruefer(const QString& zip, const QList<ablage::AbgelegteRechnung>& imJahr,
                   const QString& belegOrdner) {
    QTemporaryDir ziel;
    QVERIFY(entpacke(zip, ziel.path()));
    const QStringList dateien = dateienUnter(ziel.path());
    for (const char* name :
         {"index.csv", "MANIFEST.txt", "LIESMICH.txt", "Verfahrensdokumentation.md"})
        QVERIFY2(dateien.contains(QString::fromLatin1(name)), name);

    // The checksums of the manifest match the unpacked files, and it lists every
    // file but itself.
    QMap<QString, QString> manifest;
    static const QRegularExpression manifestzeile(QStringLiteral("^([0-9a-f]{64})  (.+)$"));
    for (const QString& z :
         QString::fromUtf8(testhilfe::lies(ziel.filePath(QStringLiteral("MANIFEST.txt"))))
             .split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = manifestzeile.match(z);
        if (m.hasMatch()) manifest.insert(m.captured(2), m.captured(1));
    }
    QStringList erwartet = dateien;
    erwartet.removeAll(QStringLiteral("MANIFEST.txt"));
    QCOMPARE(manifest.keys(), erwartet);
    for (auto it = manifest.cbegin(); it != manifest.cend(); ++it)
        QVERIFY2(sha(testhilfe::lies(ziel.filePath(it.key()))) == it.value(), qPrintable(it.key()));

    // One index row per invoice of the year, each pointing at its original byte for
    // byte, with the checksum stored when it was issued.
    const QByteArray index = testhilfe::lies(ziel.filePath(QStringLiteral("index.csv")));
    QVERIFY(index.startsWith("\xEF\xBB\xBF"));
    const QStringList zeilen = crlfZeilen(QString::fromUtf8(index.mid(3)));
    QVERIFY(!zeilen.isEmpty());
    const QStringList spalten = felder(zeilen.first());
    QCOMPARE(zeilen.size() - 1, imJahr.size());
    QHash<QString, QHash<QString, QString>> zeileJeNummer;
    for (qsizetype i = 1; i < zeilen.size(); ++i) {
        const QStringList f = felder(zeilen[i]);
        QCOMPARE(f.size(), spalten.size());
        QHash<QString, QString> z;
        for (qsizetype k = 0; k < f.size(); ++k) z.insert(spalten[k], f[k]);
        zeileJeNummer.insert(z.value(QStringLiteral("Rechnungsnummer")), z);
    }
    for (const ablage::AbgelegteRechnung& e : imJahr) {
        QVERIFY2(zeileJeNummer.contains(e.nummer), qPrintable(e.nummer + QStringLiteral(" fehlt")));
        const QHash<QString, QString>& z = zeileJeNummer[e.nummer];
        QCOMPARE(z.value(QStringLiteral("Datum")), e.datum.toString(Qt::ISODate));
        QCOMPARE(z.value(QStringLiteral("Richtung")), QStringLiteral("Ausgang"));
        QCOMPARE(z.value(QStringLiteral("Typ")), e.typ);
        QCOMPARE(z.value(QStringLiteral("StornoZu")), e.referenzAuf.value_or(QString()));
        QCOMPARE(cent(z.value(QStringLiteral("Brutto"))), e.brutto);
        QCOMPARE(cent(z.value(QStringLiteral("Netto"))), e.netto);
        const QString original = z.value(QStringLiteral("Originaldatei"));
        QVERIFY2(dateien.contains(original), qPrintable(original));
        const QByteArray imPaket = testhilfe::lies(ziel.filePath(original));
        QCOMPARE(imPaket, testhilfe::lies(belegOrdner + QLatin1Char('/') + e.datei));
        QCOMPARE(z.value(QStringLiteral("SHA256")), sha(imPaket));
        QCOMPARE(z.value(QStringLiteral("SHA256")), e.sha256);
        const QString pdf = QStringLiteral("sichtbelege/") +
                            QFileInfo(original).completeBaseName() + QStringLiteral(".pdf");
        QVERIFY2(dateien.contains(pdf), qPrintable(pdf));
        QVERIFY2(pdfText(ziel.filePath(pdf)).contains(e.nummer), qPrintable(e.nummer));
    }
}

}  // namespace

void schritt7Exporte(Reise& r) {
    auto* seite = qobject_cast<RechnungenSeite*>(&r.seite(2));
    QVERIFY(seite);
    ruhe();
    if (seite->ansicht() != RechnungenSeite::ausgang) seite->setzeAnsicht(RechnungenSeite::ausgang);
    QVERIFY(seite->exportKnopf()->isVisible() && seite->exportKnopf()->isEnabled());
    const auto archiv = r.ablageAufPlatte();
    QVERIFY2(archiv.ok(), qPrintable(archiv.fehler));
    const QList<ablage::AbgelegteRechnung> rechnungen = archiv.geoeffnet->rechnungen();
    QVERIFY(!rechnungen.isEmpty());
    // The invoices of the journey are dated by the program's clock: today.
    const int jahr = plattform::uhr().jetzt().date().year();
    QList<ablage::AbgelegteRechnung> imJahr;
    for (const ablage::AbgelegteRechnung& e : rechnungen)
        if (e.datum.year() == jahr) imJahr << e;
    QVERIFY(!imJahr.isEmpty());
    // The packages stay where they were written for the user; the test's go,
    // however the step ends.
    struct Aufraeumen {
        QStringList zips;
        ~Aufraeumen() {
            for (const QString& zip : zips) QDir(QFileInfo(zip).absolutePath()).removeRecursively();
        }
    } aufraeumen;

    // For the tax adviser: the two numbers from the office's letters, SKR 03.
    const auto fuerDieKanzlei = [](QWidget* d) {
        auto* dialog = qobject_cast<erstellen_ui::DatevDialog*>(d);
        if (!dialog) return qobject_cast<QDialog*>(d)->reject();
        tippe(*dialog, QStringLiteral("beraternummer"), QStringLiteral("29098"));
        tippe(*dialog, QStringLiteral("mandantennummer"), QStringLiteral("55003"));
        dialog->rahmen()->setCurrentIndex(dialog->rahmen()->findText(QStringLiteral("SKR 03")));
        testhilfe::druecke(dialog, QStringLiteral("Paket erstellen"));
    };
    const QString datev = exportiere(*seite, QStringLiteral("An die Kanzlei geben"),
                                     QStringLiteral("kontivo_datev_"), fuerDieKanzlei, r);
    if (datev.isEmpty()) return;
    aufraeumen.zips << datev;
    const QDate heute = plattform::uhr().jetzt().date();
    QCOMPARE(QFileInfo(datev).fileName(), heute.toString(QStringLiteral("'DATEV_'yyyy-MM'.zip'")));
    QVERIFY2(testhilfe::sichtbareMeldung(seite).startsWith(
                 QStringLiteral("%1 Rechnungen, ").arg(rechnungen.size())),
             qPrintable(testhilfe::sichtbareMeldung(seite)));
    // The page showed how far the package was, in place of its menu, and gave the
    // menu back at the end.
    const auto* balken = seite->findChild<erstellen_ui::Exportfortschritt*>();
    QVERIFY(balken);
    QCOMPARE(balken->text(), QStringLiteral("%1 von %1 Rechnungen").arg(rechnungen.size()));
    QVERIFY(!balken->isVisible());
    QVERIFY(seite->exportKnopf()->isVisible());
    QMap<QString, QString> links;
    pruefeDatev(datev, rechnungen, links);
    if (QTest::currentTestFailed()) return;

    // The next package of the same archive links every invoice with the same GUID,
    // so DATEV Unternehmen Online files no document twice.
    const QString nochmal = exportiere(*seite, QStringLiteral("An die Kanzlei geben"),
                                       QStringLiteral("kontivo_datev_"), fuerDieKanzlei, r);
    if (nochmal.isEmpty()) return;
    aufraeumen.zips << nochmal;
    QMap<QString, QString> wieder;
    pruefeDatev(nochmal, rechnungen, wieder);
    if (QTest::currentTestFailed()) return;
    QCOMPARE(wieder, links);
    QCOMPARE(links.size(), rechnungen.size());

    // For the auditor: this year.
    const QString pruefer = exportiere(
        *seite, QStringLiteral("Für die Betriebsprüfung"), QStringLiteral("kontivo_pruefer_"),
        [jahr](QWidget* d) {
            auto* dialog = qobject_cast<erstellen_ui::PrueferDialog*>(d);
            if (!dialog) return qobject_cast<QDialog*>(d)->reject();
            dialog->jahre()->setCurrentIndex(dialog->jahre()->findData(jahr));
            testhilfe::druecke(dialog, QStringLiteral("Paket erstellen"));
        },
        r);
    if (pruefer.isEmpty()) return;
    aufraeumen.zips << pruefer;
    QCOMPARE(QFileInfo(pruefer).fileName(), QStringLiteral("Pruefer-Export_%1.zip").arg(jahr));
    QCOMPARE(testhilfe::sichtbareMeldung(seite),
             QStringLiteral("%1 Belege, %1 Prüfsummen bestätigt").arg(imJahr.size()));
    pruefePruefer(pruefer, imJahr, archiv.geoeffnet->belegOrdner());
}

}  // namespace erster_tag
