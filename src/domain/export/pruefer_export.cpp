/*
 * Packs the invoice records of a period into one ZIP for a tax audit: the XML originals, PDF views
 * where there are some, a CSV index, a description of the procedure, a manifest of SHA-256 values
 * and a read-me. erzeugePrueferExport drives it, and the other functions shape text or name files
 * for it. The order of its steps matters: packing an original yields the hash that the index row
 * and the comparison with the stored value need, so index and read-me can only be built after the
 * loop over the records. The manifest comes after both, because it lists their hashes too.
 */
#include "domain/export/pruefer_export.h"

#include <QCryptographicHash>
#include <QSet>
#include <algorithm>

#include "domain/grundlagen/tabellentext.h"
#include "domain/grundlagen/textformen.h"
#include "domain/grundlagen/zippaket.h"
#include "plattform/uhr.h"

namespace pruefer_export {

namespace {

// Years a booking document is kept, counted from the end of its calendar year.
constexpr int kAufbewahrungJahre = 8;

// Pads with a zero to at least two digits, so 7 gives "07". Amounts rely on this for their cents,
// times for hours and minutes.
QString zwei(int zahl) { return QStringLiteral("%1").arg(zahl, 2, 10, QLatin1Char('0')); }

// Writes cents as a decimal number with a point and no grouping, using integers only so that
// nothing is rounded: 123405 gives "1234.05" and -5 gives "-0.05".
QString betrag(qint64 cent) {
    const bool negativ = cent < 0;
    // The magnitude is taken in unsigned arithmetic because negating the smallest qint64 would
    // overflow. The sign is put in front separately, since -5 / 100 is 0 and would lose it.
    const quint64 betrag = negativ ? quint64(0) - quint64(cent) : quint64(cent);
    return (negativ ? QStringLiteral("-") : QString()) + QString::number(betrag / 100) +
           QLatin1Char('.') + zwei(int(betrag % 100));
}

// Ends the last line with a line feed as well, so every line of a text built here is complete.
QString zeilen(const QStringList& z) { return z.join(QLatin1Char('\n')) + QLatin1Char('\n'); }

}  // namespace

// Quotes a field only when it holds the separator, a double quote or a line break; other values,
// the empty one included, are returned as they are.
QString csvFeld(const QString& wert) {
    if (!wert.contains(QLatin1Char(';')) && !wert.contains(QLatin1Char('"')) &&
        !wert.contains(QLatin1Char('\n')) && !wert.contains(QLatin1Char('\r')))
        return wert;
    QString innen = wert;
    // Inner quotes are doubled before the outer pair is added; the other way round, the enclosing
    // quotes would be doubled too. The value a"b becomes "a""b".
    innen.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + innen + QLatin1Char('"');
}

// Each field is quoted on its own before joining, so a semicolon inside a value cannot shift the
// columns. The row brings its own CR LF, which lets the caller simply append rows.
QString csvZeile(const QStringList& felder) {
    QStringList f;
    for (const QString& w : felder) f << csvFeld(w);
    return f.join(QLatin1Char(';')) + QStringLiteral("\r\n");
}

// The result is 64 lower-case hexadecimal digits. Stored values are compared with it as plain
// text, so they have to be in the same form.
QString sha(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Seconds are dropped, and the time is shown in whatever time zone the given value carries.
QString zeitDe(const QDateTime& zeit) {
    return textform::datumDeutsch(zeit.date()) + QLatin1Char(' ') + zwei(zeit.time().hour()) +
           QLatin1Char(':') + zwei(zeit.time().minute());
}

QString dateibasis(const QString& nummer) {
    // A number is a file name inside a folder of the package: a separator or a
    // parent reference would move the file elsewhere when the auditor unpacks it.
    QString aus;
    // Each unwanted character is replaced rather than removed, so the length stays the same:
    // "2024/17" becomes "2024_17". Different numbers can therefore end up with the same name,
    // which the caller has to resolve.
    for (QChar c : nummer) {
        const bool weg = c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 ||
                         c.unicode() == 0x7F;
        aus.append(weg ? QLatin1Char('_') : c);
    }
    // These three results are no usable file names: an empty one would leave only the extension,
    // and the dots mean a folder. Longer names that contain dots stay, so "../x" ends as ".._x".
    if (aus.isEmpty() || aus == QStringLiteral(".") || aus == QStringLiteral(".."))
        aus = QStringLiteral("_");
    return aus;
}

// Returns the text as Markdown, one list entry per line. Only the company, the period, the
// creation time and the retention years are filled in; the rest is fixed wording about how the
// application behaves, so a change to that behaviour has to be carried over here. The retention
// years come from the same constant as the date in the index, which keeps the two in step.
QString verfahrensdokumentation(const QDate& erster, const QDate& letzter, const QString& firma,
                                const QDateTime& zeit) {
    return zeilen({
        QStringLiteral("# Verfahrensdokumentation (Auszug: Rechnungsausgang/-eingang)"),
        QString(),
        QStringLiteral("**Unternehmen:** ") + firma,
        QStringLiteral("**Eingesetzte Anwendung:** Kontivo (") + QString::fromLatin1(kWebAdresse) +
            QStringLiteral("), ein Werkzeug von Varneholt"),
        QStringLiteral("**Zeitraum dieses Exports:** ") + textform::datumDeutsch(erster) +
            QStringLiteral(" – ") + textform::datumDeutsch(letzter),
        QStringLiteral("**Erstellt am:** ") + zeitDe(zeit),
        QString(),
        QStringLiteral("## 1. Zweck"),
        QStringLiteral(
            "Diese Dokumentation beschreibt das Verfahren, mit dem Rechnungen erstellt,"),
        QStringLiteral(
            "empfangen, geprüft und aufbewahrt werden. Sie ist Bestandteil der nach GoBD"),
        QStringLiteral("geforderten Verfahrensdokumentation."),
        QString(),
        QStringLiteral("## 2. Belegentstehung (Ausgangsrechnungen)"),
        QStringLiteral("Rechnungen werden in Kontivo erfasst und als E-Rechnung nach EN 16931"),
        QStringLiteral("erzeugt (XRechnung/UBL oder ZUGFeRD/CII). Mit dem Ausstellen wird"),
        QStringLiteral("- eine Rechnungsnummer aus einem lückenlos fortlaufenden, jahresbezogenen"),
        QStringLiteral("  Nummernkreis vergeben,"),
        QStringLiteral("- der Datensatz festgeschrieben (keine Änderung mehr möglich),"),
        QStringLiteral("- ein SHA-256-Prüfwert über die erzeugte XML gebildet und gespeichert."),
        QString(),
        QStringLiteral("## 3. Belegeingang (Eingangsrechnungen)"),
        QStringLiteral("Eingehende E-Rechnungen werden im empfangenen Originalformat übernommen."),
        QStringLiteral("Es erfolgt keine Veränderung des Originaldatensatzes. Eine automatisierte"),
        QStringLiteral(
            "Prüfung (Pflichtangaben § 14 UStG, rechnerische Richtigkeit, Formatprüfung"),
        QStringLiteral("nach EN 16931) wird protokolliert; das Prüfergebnis ist eine Zusatzangabe"),
        QStringLiteral("und verändert das Original nicht."),
        QString(),
        QStringLiteral("## 4. Unveränderbarkeit (§ 146 Abs. 4 AO, GoBD Rz. 107 ff.)"),
        QStringLiteral("- Festgeschriebene Belege sind in der Anwendung nicht editierbar."),
        QStringLiteral("- Korrekturen erfolgen ausschließlich durch eine Stornorechnung"),
        QStringLiteral(
            "  (Dokumententyp 384) mit eigener fortlaufender Nummer und Referenz auf den"),
        QStringLiteral("  ursprünglichen Beleg. Der ursprüngliche Beleg bleibt erhalten."),
        QStringLiteral(
            "- Jede Datei ist über ihren SHA-256-Prüfwert verifizierbar (siehe MANIFEST.txt)."),
        QString(),
        QStringLiteral("## 5. Aufbewahrung und Speicherort"),
        QStringLiteral("Die Belege werden im vom Unternehmen gewählten Speicherort abgelegt"),
        QStringLiteral("(Gerätespeicher und/oder ein vom Unternehmen bestimmter Cloud-Speicher)."),
        QStringLiteral("Aufbewahrungsfrist für Buchungsbelege: %1 Jahre, beginnend mit Schluss")
            .arg(kAufbewahrungJahre),
        QStringLiteral("des Kalenderjahres der Ausstellung (§ 147 AO, § 14b UStG). Bei"),
        QStringLiteral("E-Rechnungen wird der strukturierte Originaldatensatz (XML) unverändert"),
        QStringLiteral("aufbewahrt; PDF-Darstellungen sind nachrangige Sichtkopien."),
        QString(),
        QStringLiteral("**Verantwortung des Unternehmens:** Sicherstellung von Verfügbarkeit,"),
        QStringLiteral("Lesbarkeit und Datensicherung des gewählten Speicherorts über die gesamte"),
        QStringLiteral("Aufbewahrungsfrist sowie regelmäßige Sicherung."),
        QString(),
        QStringLiteral("## 6. Datenzugriff in der Außenprüfung"),
        QStringLiteral("Für die Datenträgerüberlassung wird dieses Exportpaket bereitgestellt:"),
        QStringLiteral("Originaldatensätze, maschinell auswertbarer Index (index.csv), Prüfwerte"),
        QStringLiteral("(MANIFEST.txt) und diese Dokumentation."),
        QString(),
        QStringLiteral("## 7. Änderungshistorie dieser Dokumentation"),
        QStringLiteral("| Datum | Fassung | Anlass |"),
        QStringLiteral("|---|---|---|"),
        QStringLiteral("| ") + textform::datumDeutsch(zeit.date()) +
            QStringLiteral(" | automatisch erzeugt | Export für den o. g. Zeitraum |"),
        QString(),
        QStringLiteral("---"),
        QStringLiteral("*Hinweis: Diese Dokumentation wird von Kontivo aus dem tatsächlichen"),
        QStringLiteral("Systemverhalten erzeugt. Sie ist an betriebsindividuelle Gegebenheiten"),
        QStringLiteral("(Ablauforganisation, Speicherort, interne Kontrollen, Datensicherung)"),
        QStringLiteral("anzupassen. Eine „GoBD-Zertifizierung\" von Software existiert nicht; die"),
        QStringLiteral("Ordnungsmäßigkeit der Buchführung verantwortet das Unternehmen.*"),
    });
}

// The sections on deviating hashes and on number gaps appear only when their lists have entries.
// The function checks nothing itself, so `abweichungen` must be complete before the call.
QString liesmich(const QString& firma, const QDate& erster, const QDate& letzter, int anzahl,
                 const QDateTime& zeit, const QStringList& abweichungen,
                 const QList<Nummernluecke>& luecken) {
    QStringList t{
        QStringLiteral("Kontivo – Exportpaket zur Vorlage in der Aussenpruefung"),
        QString(62, QLatin1Char('=')),
        QStringLiteral("Unternehmen : ") + firma,
        QStringLiteral("Zeitraum    : ") + textform::datumDeutsch(erster) +
            QStringLiteral(" bis ") + textform::datumDeutsch(letzter),
        QStringLiteral("Belege      : ") + QString::number(anzahl),
        QStringLiteral("Erstellt    : ") + zeitDe(zeit),
        QString(),
        QStringLiteral("Inhalt"),
        QStringLiteral("------"),
        QStringLiteral(
            "originale/                  Aufbewahrungspflichtige Originaldatensaetze (XML)."),
        QStringLiteral(
            "                            Bei E-Rechnungen ist das strukturierte XML das"),
        QStringLiteral("                            Original; es ist bytegleich zum Zeitpunkt der"),
        QStringLiteral("                            Ausstellung bzw. des Empfangs."),
        QStringLiteral(
            "sichtbelege/                Lesbare PDF-Darstellungen (nachrangige Sichtkopien)."),
        QStringLiteral(
            "index.csv                   Maschinell auswertbarer Index (Semikolon, UTF-8)."),
        QStringLiteral("MANIFEST.txt                SHA-256-Pruefwerte aller Dateien."),
        QStringLiteral("Verfahrensdokumentation.md  Beschreibung des eingesetzten Verfahrens."),
        QString(),
        QStringLiteral("Hinweis zur Unveraenderbarkeit"),
        QStringLiteral("------------------------------"),
        QStringLiteral(
            "Ausgangsrechnungen werden bei Ausstellung festgeschrieben; der SHA-256-Wert"),
        QStringLiteral(
            "wird zu diesem Zeitpunkt gespeichert und beim Export gegen die exportierte"),
        QStringLiteral("Datei geprueft. Korrekturen erfolgen ausschliesslich per Stornobeleg"),
        QStringLiteral("(Typ 384) mit Referenz auf den Ursprungsbeleg."),
    };
    // The read-me vouches for every file being unchanged since issue; where the
    // check says otherwise the auditor must read it here, not find it out.
    if (!abweichungen.isEmpty()) {
        t << QString() << QStringLiteral("Abweichende Pruefwerte")
          << QStringLiteral("----------------------")
          << QStringLiteral(
                 "Bei diesen Belegen stimmt der bei Ausstellung gespeicherte SHA-256-Wert")
          << QStringLiteral("nicht mit der exportierten Datei ueberein:");
        // Lists the plain invoice numbers, not the file names, which may differ from them after
        // dateibasis and the suffix for duplicates.
        for (const QString& n : abweichungen) t << QStringLiteral("* ") + n;
    }
    // A number drawn for an invoice that was never issued is a gap the range
    // must explain; the archive keeps why it happened.
    if (!luecken.isEmpty()) {
        t << QString() << QStringLiteral("Luecken im Nummernkreis")
          << QStringLiteral("-----------------------")
          << QStringLiteral("Diese Nummern wurden vergeben, gehoeren aber zu keiner Rechnung:");
        // The gaps are printed as passed in, in their order and without a check against the
        // period; choosing them is up to the caller.
        for (const Nummernluecke& l : luecken)
            t << QStringLiteral("* ") + l.nummer + QStringLiteral(": ") + l.grund;
    }
    return zeilen(t);
}

ExportErgebnis erzeugePrueferExport(const QList<Belegeintrag>& belege, const QString& firma,
                                    const QDate& erster, const QDate& letzter,
                                    const QList<Nummernluecke>& luecken) {
    // The clock is read once, so the procedure description, the manifest and the read-me all show
    // the same creation time.
    const QDateTime zeit = plattform::uhr().jetzt();
    // Both ends of the period count. The list holds pointers into `belege`, which avoids copying
    // the files' bytes and is valid as long as that list stays unchanged during the call.
    QList<const Belegeintrag*> imZeitraum;
    for (const Belegeintrag& b : belege)
        if (b.datum >= erster && b.datum <= letzter) imZeitraum << &b;
    // Order is by date, then by number as text, so "RE-10" comes before "RE-9". Records equal in
    // both keep their input order, which also settles which of them gets the plain file name and
    // which the suffix.
    std::stable_sort(imZeitraum.begin(), imZeitraum.end(),
                     [](const Belegeintrag* a, const Belegeintrag* b) {
                         if (a->datum != b->datum) return a->datum < b->datum;
                         return QString::compare(a->nummer, b->nummer, Qt::CaseSensitive) < 0;
                     });

    ExportErgebnis ergebnis;
    ergebnis.belege = int(imZeitraum.size());
    zippaket::Eintraege eintraege;
    QStringList manifest;
    // Adds a file to the package and its line to the manifest in one step, so neither can be
    // forgotten. The two blanks between hash and name are the layout that shasum -c reads. The
    // hash is returned so that the loop need not compute it again.
    const auto hinzu = [&](const QString& name, const QByteArray& bytes) {
        eintraege.append({name, bytes});
        const QString hash = sha(bytes);
        manifest << hash + QStringLiteral("  ") + name;
        return hash;
    };

    // The header's 13 columns must stay in the same order as the values of the row built in the
    // loop; nothing ties the two together but their position.
    QString index = csvZeile(
        {QStringLiteral("Rechnungsnummer"), QStringLiteral("Datum"), QStringLiteral("Richtung"),
         QStringLiteral("Typ"), QStringLiteral("Partner"), QStringLiteral("Netto"),
         QStringLiteral("USt"), QStringLiteral("Brutto"), QStringLiteral("Waehrung"),
         QStringLiteral("StornoZu"), QStringLiteral("AufbewahrenBis"),
         QStringLiteral("Originaldatei"), QStringLiteral("SHA256")});
    // Holds the names already given out, in lower case, because some file systems treat "RE-1.xml"
    // and "re-1.xml" as the same file.
    QSet<QString> vergeben;
    for (const Belegeintrag* b : imZeitraum) {
        // Two numbers that differ only in a replaced separator must not share a file.
        const QString basis0 = dateibasis(b->nummer);
        QString basis = basis0;
        // Tries suffixes from 2 upwards until a name is free: after "A/1" has taken "A_1", the
        // number "A_1" gets "A_1_2", or "A_1_3" if that is taken as well.
        for (int n = 2; vergeben.contains(basis.toLower()); ++n)
            basis = basis0 + QStringLiteral("_%1").arg(n);
        vergeben.insert(basis.toLower());

        const QString original = QStringLiteral("originale/") + basis + QStringLiteral(".xml");
        const QString hash = hinzu(original, b->original);
        const QString gespeichert = b->sha256.value_or(QString());
        // A record without a stored hash, or with an empty one, is neither counted as checked nor
        // reported as deviating. A deviating file is still packed, and the manifest holds the hash
        // of the packed bytes, so a manifest check passes for it; the deviation shows only in the
        // result and the read-me.
        if (!gespeichert.isEmpty()) {
            ++ergebnis.geprueft;
            if (gespeichert != hash) ergebnis.abweichungen << b->nummer;
        }
        // The PDF shares the base name of its XML, which is how the two are matched. Its hash goes
        // into the manifest only; the index row carries that of the original.
        if (b->sichtbeleg)
            hinzu(QStringLiteral("sichtbelege/") + basis + QStringLiteral(".pdf"), *b->sichtbeleg);
        // Texts from invoices and customers reach a spreadsheet here; one that
        // would act as a formula is written as text. Amounts stay numbers.
        using tabellentext::alsText;
        // Text is made harmless for spreadsheets first and quoted by csvZeile afterwards. The
        // retention date is the last day of the eighth year after the invoice's year, so
        // 2024-03-15 gives 2032-12-31 whatever the day.
        index += csvZeile({alsText(b->nummer), textform::datumIso(b->datum), alsText(b->richtung),
                           alsText(b->typ), alsText(b->partner), betrag(b->netto), betrag(b->ust),
                           betrag(b->brutto), alsText(b->waehrung),
                           alsText(b->stornoZu.value_or(QString())),
                           textform::datumIso(QDate(b->datum.year() + kAufbewahrungJahre, 12, 31)),
                           original, hash});
    }
    // The three leading bytes are the UTF-8 byte order mark, by which spreadsheet programs
    // recognise the encoding and show umlauts correctly. They are part of the hashed bytes, so the
    // manifest value fits the file as packed.
    hinzu(QStringLiteral("index.csv"), QByteArray("\xEF\xBB\xBF") + index.toUtf8());
    hinzu(QStringLiteral("Verfahrensdokumentation.md"),
          verfahrensdokumentation(erster, letzter, firma, zeit).toUtf8());
    QStringList manifestText{QStringLiteral("SHA-256-Pruefwerte aller Dateien dieses Exports"),
                             QStringLiteral("Erstellt: ") + zeitDe(zeit),
                             QStringLiteral("Pruefung z. B. mit:  shasum -a 256 -c MANIFEST.txt"),
                             QString(72, QLatin1Char('-'))};
    // The read-me is a file of the package like any other: the manifest vouches
    // for it too, though it stands after the manifest in the package.
    const QByteArray liesmichBytes =
        liesmich(firma, erster, letzter, ergebnis.belege, zeit, ergebnis.abweichungen, luecken)
            .toUtf8();
    // This line is written by hand because `hinzu` would also append the file at once, ahead of
    // the manifest. The manifest has no line for itself, as a file cannot contain its own hash.
    manifest << sha(liesmichBytes) + QStringLiteral("  LIESMICH.txt");
    manifestText << manifest;
    // From here on the manifest is fixed: a file added later would be in the package without a
    // hash line.
    eintraege.append({QStringLiteral("MANIFEST.txt"), zeilen(manifestText).toUtf8()});
    eintraege.append({QStringLiteral("LIESMICH.txt"), liesmichBytes});
    ergebnis.zip = zippaket::packe(eintraege);
    return ergebnis;
}

}  // namespace pruefer_export
