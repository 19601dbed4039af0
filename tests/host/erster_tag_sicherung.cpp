// Step 8: a backup from the editor's backup card, checked as a file on disk; a
// new draft saved; the backup read back through the card; the data folder and
// the drafts list as they were at the backup.
#include <QCryptographicHash>
#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "app/erstellen/editor/editor_seite.h"
#include "app/erstellen/editor/erfolg_ansicht.h"
#include "app/erstellen/editor/karten/entwuerfe_karte.h"
#include "app/erstellen/editor/karten/sicherung_karte.h"
#include "app/erstellen/rechnungen/kartenliste.h"
#include "app/erstellen/rechnungen/rechnungen_seite.h"
#include "erster_tag.h"
#include "hilfe/dialogfahrer.h"
#include "hilfe/meldungsleser.h"
#include "plattform/dienste.h"
#include "plattform/uhr.h"

namespace erster_tag {

namespace {

using erstellen_ui::EntwuerfeKarte;
using erstellen_ui::ErstellenSeite;
using erstellen_ui::SicherungKarte;

// Every regular file below the folder by its path relative to it, with its SHA-256.
QMap<QString, QString> bestand(const QString& ordner) {
    QMap<QString, QString> aus;
    QDirIterator it(ordner, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString pfad = it.next();
        aus.insert(QDir(ordner).relativeFilePath(pfad),
                   QString::fromLatin1(
                       QCryptographicHash::hash(testhilfe::lies(pfad), QCryptographicHash::Sha256)
                           .toHex()));
    }
    return aus;
}

QStringList entwurfIds(const ErstellenSeite& e) {
    QStringList ids;
    for (const EntwuerfeKarte::Reihe& reihe : e.entwuerfeKarte()->reihen()) ids << reihe.id;
    return ids;
}

// The secrets of the journey, which live in the keychain and in no file.
const QStringList geheimnisse{QStringLiteral("Sommer-2026"), QStringLiteral("geheim-123"),
                              QStringLiteral("key-erster-tag")};

// The backup on disk: a sound ZIP, the data folder's files as they were, the
// settings without secrets, the read-me of today.
void pruefeSicherung(const QString& zip, const QMap<QString, QString>& daten,
                     const QVariantMap& einstellungen) {
    const testhilfe::Ausgabe test =
        testhilfe::lauf(QStringLiteral("unzip"), {QStringLiteral("-tq"), zip});
    QVERIFY2(test.code == 0, qPrintable(test.text));
    QTemporaryDir ziel;
    const testhilfe::Ausgabe aus = testhilfe::lauf(
        QStringLiteral("unzip"), {QStringLiteral("-q"), zip, QStringLiteral("-d"), ziel.path()});
    QVERIFY2(aus.code == 0, qPrintable(aus.text));
    QMap<QString, QString> imPaket = bestand(ziel.path());
    QVERIFY(imPaket.remove(QStringLiteral("einstellungen.json")) == 1);
    QVERIFY(imPaket.remove(QStringLiteral("LIESMICH.txt")) == 1);
    QMap<QString, QString> erwartet;
    for (auto it = daten.cbegin(); it != daten.cend(); ++it)
        erwartet.insert(QStringLiteral("daten/") + it.key(), it.value());
    QCOMPARE(imPaket, erwartet);

    const QJsonDocument json = QJsonDocument::fromJson(
        testhilfe::lies(ziel.filePath(QStringLiteral("einstellungen.json"))));
    QVERIFY(json.isObject());
    QStringList ohneGeheimes;
    for (auto it = einstellungen.cbegin(); it != einstellungen.cend(); ++it) {
        if (it.key().contains(QStringLiteral("passwort")) ||
            it.key().contains(QStringLiteral("key")))
            continue;
        ohneGeheimes << it.key();
        QCOMPARE(json.object().value(it.key()).toVariant(), it.value());
    }
    QStringList gesichert = json.object().keys();
    gesichert.sort();
    ohneGeheimes.sort();
    QCOMPARE(gesichert, ohneGeheimes);
    QDirIterator it(ziel.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QByteArray inhalt = testhilfe::lies(it.next());
        for (const QString& g : geheimnisse)
            QVERIFY2(!inhalt.contains(g.toUtf8()), qPrintable(it.filePath()));
    }

    const QString liesmich =
        QString::fromUtf8(testhilfe::lies(ziel.filePath(QStringLiteral("LIESMICH.txt"))));
    QVERIFY(liesmich.startsWith(QStringLiteral("Kontivo – Sicherung\n")));
    QVERIFY2(liesmich.contains(plattform::uhr().jetzt().date().toString(
                 QStringLiteral("'Erstellt am 'dd.MM.yyyy\n"))),
             qPrintable(liesmich));
    QVERIFY2(liesmich.contains(QStringLiteral("Umfang: %1 Dateien, ").arg(daten.size())),
             qPrintable(liesmich));
}

}  // namespace

void schritt8Sicherung(Reise& r) {
    const QPointer<ErstellenSeite> e(&r.editor());
    ruhe();
    auto* karte = e->findChild<SicherungKarte*>(QStringLiteral("sicherungKarte"));
    QVERIFY(karte && karte->isVisible());
    QVERIFY(karte->sichernKnopf()->isVisible() && karte->sichernKnopf()->isEnabled());
    const QStringList entwuerfeVorher = entwurfIds(*e);

    // The backup, into the folder the dialog answers.
    const QMap<QString, QString> vorher = bestand(r.datenordner);
    QVERIFY(!vorher.isEmpty());
    QVariantMap einstellungen;
    for (const QString& k : plattform::dienste().einstellungen->alleSchluessel())
        einstellungen.insert(k, plattform::dienste().einstellungen->wert(k));
    QTemporaryDir ziel;
    r.dialoge->ordner.push_back(ziel.path());
    karte->sichernKnopf()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!QDir(ziel.path()).entryList({QStringLiteral("*.zip")}).isEmpty() &&
                                 !e->zustand().beschaeftigt,
                             30000);
    const QString name = plattform::uhr().jetzt().date().toString(
        QStringLiteral("'Kontivo-Sicherung_'yyyy-MM-dd'.zip'"));
    QCOMPARE(QDir(ziel.path()).entryList(QDir::Files), QStringList{name});
    const QString zip = ziel.filePath(name);
    QVERIFY2(testhilfe::sichtbareMeldung(e).startsWith(
                 QStringLiteral("%1 Dateien gesichert (").arg(vorher.size())),
             qPrintable(testhilfe::sichtbareMeldung(e)));
    QVERIFY(testhilfe::sichtbareMeldung(e).endsWith(name));
    // The card tells that and where it was backed up, and remembers it.
    QCOMPARE(karte->alter()->text(), QStringLiteral("Heute gesichert"));
    QCOMPARE(karte->sichernKnopf()->text(), QStringLiteral("Erneut sichern"));
    QVERIFY(!karte->warnt());
    QCOMPARE(karte->ordner()->toolTip(), ziel.path());
    QCOMPARE(plattform::dienste().einstellungen->text(QStringLiteral("sicherung_ordner")),
             std::optional(ziel.path()));
    pruefeSicherung(zip, vorher, einstellungen);
    if (QTest::currentTestFailed()) return;
    // Backing up changed nothing in the data folder.
    QCOMPARE(bestand(r.datenordner), vorher);

    // A change the user sees: a new draft in the drafts list, made on a fresh
    // form (after the last invoice's success view) with one line described.
    if (e->erfolgAnsicht() && e->erfolgAnsicht()->isVisible()) {
        e->erfolgAnsicht()->naechsteKnopf()->click();
        ruhe();
    }
    QVERIFY(!e->zustand().entwurfId.has_value());
    QList<QWidget*> zeilen = e->findChildren<QWidget*>(QStringLiteral("positionsZeile"));
    QVERIFY(!zeilen.isEmpty());
    QVERIFY(tippe(*zeilen.first(), QStringLiteral("bezeichnung"), QStringLiteral("Aufmaß")));
    QVERIFY(tippe(*zeilen.first(), QStringLiteral("menge"), QStringLiteral("1")));
    QVERIFY(tippe(*zeilen.first(), QStringLiteral("preis"), QStringLiteral("80,00")));
    ruhe();
    e->entwurfKnopf()->click();
    ruhe();
    QVERIFY2(testhilfe::sichtbareMeldung(e).contains(QStringLiteral(" gespeichert")),
             qPrintable(testhilfe::sichtbareMeldung(e)));
    const QStringList entwuerfeNachher = entwurfIds(*e);
    QCOMPARE(entwuerfeNachher.size(), entwuerfeVorher.size() + 1);
    QVERIFY(e->entwuerfeKarte()->isVisible());
    QVERIFY(bestand(r.datenordner) != vorher);

    // Read back through the card: the file dialog gives the backup, the question
    // names what is in it and what it replaces, and the user replaces.
    const qsizetype rechnungen = r.ablageAufPlatte().geoeffnet->rechnungen().size();
    r.dialoge->dateien.push_back({zip});
    testhilfe::Dialogfahrer fahrer;
    QString inhalt, warnung;
    fahrer.wennDialog([&](QWidget* d) {
        if (auto* l = d->findChild<QLabel*>(QStringLiteral("inhalt"))) inhalt = l->text();
        if (auto* l = d->findChild<QLabel*>(QStringLiteral("warnung"))) warnung = l->text();
        testhilfe::druecke(d, QStringLiteral("Ersetzen"));
    });
    karte->einlesenKnopf()->click();
    QTRY_VERIFY(fahrer.erledigt());
    QVERIFY2(fahrer.fehler().isEmpty(), qPrintable(fahrer.fehler()));
    QCOMPARE(fahrer.titel(), QStringLiteral("Sicherung einlesen?"));
    QVERIFY2(inhalt.startsWith(QStringLiteral("Im Paket: %1 Dateien · %2 ausgestellte Rechnung")
                                   .arg(vorher.size())
                                   .arg(rechnungen)),
             qPrintable(inhalt));
    QVERIFY2(inhalt.endsWith(
                 plattform::uhr().jetzt().date().toString(QStringLiteral("'vom 'dd.MM.yyyy"))),
             qPrintable(inhalt));
    QVERIFY2(warnung.contains(QStringLiteral("bereits %1 ausgestellte Rechnungen").arg(rechnungen)),
             qPrintable(warnung));
    QTRY_VERIFY(e && !e->zustand().beschaeftigt);
    ruhe();
    QCOMPARE(testhilfe::sichtbareMeldung(e),
             QStringLiteral("%1 Dateien zurückgespielt. Die Rechnungsnummern laufen lückenlos "
                            "weiter.")
                 .arg(vorher.size()));

    // The data folder is file for file as at the backup, and the drafts list
    // shows the drafts of then, without the new one.
    QCOMPARE(bestand(r.datenordner), vorher);
    QCOMPARE(entwurfIds(*e), entwuerfeVorher);
    // The invoices tab reads the restored archive.
    auto* seite = qobject_cast<erstellen_ui::RechnungenSeite*>(&r.seite(2));
    QVERIFY(seite);
    ruhe();
    QCOMPARE(seite->rechnungsListe()->model()->rowCount(), int(rechnungen));
    // Looking at the restored data on every tab writes nothing.
    for (int reiter : {3, 4, 0, 1}) {
        r.seite(reiter);
        ruhe();
    }
    QCOMPARE(bestand(r.datenordner), vorher);
}

}  // namespace erster_tag
