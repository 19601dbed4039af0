// Step 6: the customers. The user's address book export, five contacts written
// by the programs such files come from (a desktop address book with grouped
// properties, a phone's vCard 2.1 in quoted-printable, an office suite's in
// Windows-1252, folded lines and a photo), is taken over through the import
// button, the file dialog and the preview; the five join the customer from the
// first invoice in the list and in the store's file.
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>

#include "app/erstellen/kunden/kunden_liste.h"
#include "app/erstellen/kunden/kunden_seite.h"
#include "app/gemeinsam/hinweiskasten.h"
#include "domain/bestaende/kunden.h"
#include "erster_tag.h"
#include "hilfe/dialogfahrer.h"
#include "hilfe/meldungsleser.h"

namespace erster_tag {

namespace {

// CRLF line ends, as the address books write them.
const QByteArray adressbuch =
    // A desktop address book: the address sits in a group with its country.
    "BEGIN:VCARD\r\n"
    "VERSION:3.0\r\n"
    "PRODID:-//Apple Inc.//macOS 14.5//EN\r\n"
    "N:Groß;Jürgen;;;\r\n"
    "FN:Jürgen Groß\r\n"
    "ORG:Bäckerei Groß & Söhne GmbH;Einkauf\r\n"
    "EMAIL;type=INTERNET;type=WORK;type=pref:einkauf@baeckerei-gross.de\r\n"
    "TEL;type=WORK;type=VOICE;type=pref:+49 89 1234567\r\n"
    "item1.ADR;type=WORK;type=pref:;;Lindwurmstraße 12;München;;80337;Deutschland\r\n"
    "item1.X-ABADR:de\r\n"
    "NOTE:Zahlt pünktlich\\, Rechnung bitte als PDF\r\n"
    "END:VCARD\r\n"
    // A phone: vCard 2.1, umlauts quoted-printable, a soft line break.
    "BEGIN:VCARD\r\n"
    "VERSION:2.1\r\n"
    "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:K=C3=B6nig;Anna;;;\r\n"
    "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Anna K=C3=B6nig\r\n"
    "ORG;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Bl=C3=BCtenzauber Floristik\r\n"
    "TEL;CELL:+491701234567\r\n"
    "EMAIL;HOME:anna@bluetenzauber.de\r\n"
    "ADR;WORK;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:;;Am Sch=C3=B6nen Ausblick "
    "17;D=C3=BCssel=\r\n"
    "dorf;;40213;Deutschland\r\n"
    "END:VCARD\r\n"
    // An office suite: vCard 2.1 in Windows-1252, a customer in Austria.
    "BEGIN:VCARD\r\n"
    "VERSION:2.1\r\n"
    "N;LANGUAGE=de;CHARSET=Windows-1252;ENCODING=QUOTED-PRINTABLE:Wei=DF;Petra;;Dr.\r\n"
    "FN;CHARSET=Windows-1252;ENCODING=QUOTED-PRINTABLE:Dr. Petra Wei=DF\r\n"
    "ORG;CHARSET=Windows-1252;ENCODING=QUOTED-PRINTABLE:Zahnarztpraxis Dr. Wei=DF\r\n"
    "ADR;WORK;PREF;CHARSET=Windows-1252;ENCODING=QUOTED-PRINTABLE:;;Schlo=DFallee 4;Graz;"
    "Steiermark;8010;=D6sterreich\r\n"
    "LABEL;WORK;PREF;ENCODING=QUOTED-PRINTABLE:Schlo=DFallee 4=0D=0A8010 Graz\r\n"
    "EMAIL;PREF;INTERNET:praxis@zahnarzt-weiss.at\r\n"
    "REV:20260105T101500Z\r\n"
    "END:VCARD\r\n"
    // A person without a company: folded lines, an escaped comma, a photo.
    "BEGIN:VCARD\r\n"
    "VERSION:3.0\r\n"
    "FN:Lukas Schäfer\r\n"
    "N:Schäfer;Lukas;;;\r\n"
    "EMAIL;TYPE=HOME:lukas.schaefer@\r\n"
    " beispiel-mail.de\r\n"
    "ADR;TYPE=HOME:;;Gartenstraße 8\\, Hinterhaus;Leipzig;;04109;\r\n"
    "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAgGBgcGBQgHBwcJCQgKDBQNDAsLDBk\r\n"
    " SEw8UHRofHh0aHBwgJC4nICIsIxwcKDcpLDAxNDQ0Hyc5PTgyPC4zNDL/wAALCAABAAEBAREA/8QAFAAB\r\n"
    " AAAAAAAAAAAAAAAAAAAACf/EABQQAQAAAAAAAAAAAAAAAAAAAAD/2gAIAQEAAD8AKp//2Q==\r\n"
    "BDAY:1985-04-12\r\n"
    "END:VCARD\r\n"
    // A web address book: the e-mail in a labelled group, a two-line street.
    "BEGIN:VCARD\r\n"
    "VERSION:3.0\r\n"
    "FN:Ömer Yılmaz\r\n"
    "N:Yılmaz;Ömer;;;\r\n"
    "ORG:Yılmaz Logistik GmbH & Co. KG\r\n"
    "TITLE:Geschäftsführer\r\n"
    "item1.EMAIL;TYPE=INTERNET:buchhaltung@yilmaz-logistik.de\r\n"
    "item1.X-ABLabel:Buchhaltung\r\n"
    "TEL;TYPE=WORK:+49 40 987654\r\n"
    "ADR;TYPE=WORK:;;Hafenstraße 1\\nHaus B;Hamburg;;20457;DE\r\n"
    "CATEGORIES:myContacts,Kunden\r\n"
    "END:VCARD\r\n";

// name|street|postal code|city|country|VAT id|e-mail of the five, in file order.
const QStringList erwartet = {
    QStringLiteral("Bäckerei Groß & Söhne GmbH|Lindwurmstraße 12|80337|München|DE|-|"
                   "einkauf@baeckerei-gross.de"),
    QStringLiteral("Blütenzauber Floristik|Am Schönen Ausblick 17|40213|Düsseldorf|DE|-|"
                   "anna@bluetenzauber.de"),
    QStringLiteral("Zahnarztpraxis Dr. Weiß|Schloßallee 4|8010|Graz|AT|-|praxis@zahnarzt-weiss.at"),
    QStringLiteral("Lukas Schäfer|Gartenstraße 8, Hinterhaus|04109|Leipzig|DE|-|"
                   "lukas.schaefer@beispiel-mail.de"),
    QStringLiteral("Yılmaz Logistik GmbH & Co. KG|Hafenstraße 1 Haus B|20457|Hamburg|DE|-|"
                   "buchhaltung@yilmaz-logistik.de"),
};

QString zeile(const kunden::Kunde& k) {
    return QStringList{k.name,
                       k.strasse,
                       k.plz,
                       k.ort,
                       k.land,
                       k.ustId.value_or(QStringLiteral("-")),
                       k.email.value_or(QStringLiteral("-"))}
        .join(QLatin1Char('|'));
}

QString labeltext(const QWidget* d, const QString& name) {
    const auto* l = d->findChild<QLabel*>(name);
    return l ? l->text() : QStringLiteral("<fehlt>");
}

}  // namespace

void schritt6Kunden(Reise& r) {
    auto* seite = qobject_cast<erstellen_ui::KundenSeite*>(&r.seite(4));
    QVERIFY(seite);
    erstellen_ui::KundenSeite& s = *seite;
    ruhe();

    // The customers so far, as the store's file has them: the one from the first
    // invoice among them, and as many cards.
    const QString stammordner = r.datenordner + QStringLiteral("/stamm");
    QList<kunden::Kunde> vorher;
    qint64 standVorher = 0;
    {
        const auto stamm = kunden::Kundenstamm::oeffnen(stammordner);
        QVERIFY2(stamm.ok(), qPrintable(stamm.fehler));
        vorher = stamm.geoeffnet->kunden();
        standVorher = stamm.geoeffnet->stand();
    }
    const auto beispiel = std::find_if(vorher.begin(), vorher.end(), [](const kunden::Kunde& k) {
        return k.name == QStringLiteral("Beispiel AG");
    });
    QVERIFY(beispiel != vorher.end());
    QCOMPARE(s.modell().rowCount(), int(vorher.size()));
    QVERIFY(s.liste()->isVisible());

    // The address book export lies in a folder of the user's.
    QTemporaryDir ordner;
    QVERIFY(ordner.isValid());
    const QString datei = ordner.filePath(QStringLiteral("Kontakte.vcf"));
    {
        QFile f(datei);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(adressbuch), adressbuch.size());
    }

    // The import button of the list, the file dialog, the preview.
    QPushButton* importieren = knopfMitText(s, QStringLiteral("Kundenliste übernehmen"));
    QVERIFY(importieren);
    QCOMPARE(importieren, s.listenImportKnopf());
    r.dialoge->dateien.push_back({datei});
    const qsizetype anfragen = r.dialoge->oeffnenAnfragen.size();
    testhilfe::Dialogfahrer fahrer;
    QString felder, ersteZeilen, weitere;
    QStringList kaesten;
    fahrer.wennDialog([&](QWidget* d) {
        felder = labeltext(d, QStringLiteral("importFelder"));
        ersteZeilen = labeltext(d, QStringLiteral("importZeilen"));
        weitere = labeltext(d, QStringLiteral("importWeitere"));
        for (auto* k : d->findChildren<gemeinsam::Hinweiskasten*>()) kaesten << k->text();
        testhilfe::druecke(d, QStringLiteral("Übernehmen"));
    });
    importieren->click();
    QTRY_VERIFY(fahrer.erledigt());
    QVERIFY2(fahrer.fehler().isEmpty(), qPrintable(fahrer.fehler()));
    QCOMPARE(r.dialoge->oeffnenAnfragen.size(), anfragen + 1);
    QVERIFY(r.dialoge->oeffnenAnfragen.last().endungen.contains(QStringLiteral("vcf")));
    QCOMPARE(fahrer.titel(), QStringLiteral("5 Kunden gefunden"));
    QCOMPARE(felder, QStringLiteral("Name ← „ORG / FN“\nStraße ← „ADR“\nE-Mail ← „EMAIL“"));
    QCOMPARE(ersteZeilen, QStringLiteral("• Bäckerei Groß & Söhne GmbH, 80337 München\n"
                                         "• Blütenzauber Floristik, 40213 Düsseldorf\n"
                                         "• Zahnarztpraxis Dr. Weiß, 8010 Graz\n"
                                         "• Lukas Schäfer, 04109 Leipzig\n"
                                         "• Yılmaz Logistik GmbH & Co. KG, 20457 Hamburg"));
    QCOMPARE(weitere, QStringLiteral("<fehlt>"));
    QCOMPARE(kaesten, QStringList());

    // Taken over under the next numbers, and said so.
    ruhe();
    const auto meldung = testhilfe::meldung(&s);
    QVERIFY(meldung.has_value());
    QCOMPARE(meldung->text, QStringLiteral("5 Kunden übernommen (KD-%1 bis KD-%2).")
                                .arg(standVorher + 1, 4, 10, QLatin1Char('0'))
                                .arg(standVorher + 5, 4, 10, QLatin1Char('0')));

    // The store's file: the earlier customers unchanged, the five after them in
    // file order with every field of the address book.
    const auto stamm = kunden::Kundenstamm::oeffnen(stammordner);
    QVERIFY2(stamm.ok(), qPrintable(stamm.fehler));
    const QList<kunden::Kunde>& nachher = stamm.geoeffnet->kunden();
    QCOMPARE(nachher.size(), vorher.size() + 5);
    QCOMPARE(nachher.first(vorher.size()), vorher);
    QStringList neu;
    for (const kunden::Kunde& k : nachher.sliced(vorher.size())) {
        neu << zeile(k);
        QVERIFY(!k.kuerzel);
    }
    QCOMPARE(neu, erwartet);
    for (qsizetype i = 0; i < 5; ++i) {
        QCOMPARE(nachher.at(vorher.size() + i).kundennummer,
                 QStringLiteral("KD-%1").arg(standVorher + 1 + i, 4, 10, QLatin1Char('0')));
    }

    // The list shows all of them in the store's order, the Austrian practice
    // with its country.
    QVERIFY(s.liste()->isVisible());
    QCOMPARE(s.modell().kunden(), nachher);
    const QAbstractItemModel& m = s.modell();
    const int graz = int(vorher.size()) + 2;
    QCOMPARE(m.index(graz, 0).data(erstellen_ui::KundenModell::nameRolle).toString(),
             QStringLiteral("Zahnarztpraxis Dr. Weiß"));
    QCOMPARE(m.index(graz, 0).data(erstellen_ui::KundenModell::detailRolle).toString(),
             QStringLiteral("8010 Graz · AT"));
}

}  // namespace erster_tag
