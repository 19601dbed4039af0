#include "domain/bestaende/kundenimport.h"

#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <initializer_list>

#include "domain/grundlagen/codetabelle.h"

namespace kundenimport {

namespace {

// ---- Tables --------------------------------------------------------------------

struct Synonyme {
    const char* schluessel;
    std::initializer_list<const char*> namen;
};

// Header texts per field key, in the order they are tried. "fremdnummer" is the
// file's own customer number: recognised so it is not reported, never used.
const std::array<Synonyme, 8> kSynonyme{{
    {"name",
     {"name", "firma", "kunde", "kundenname", "firmenname", "company", "customer", "customername",
      "anzeigename", "bezeichnung"}},
    {"strasse",
     {"strasse", "straße", "strassehausnummer", "adresse", "street", "address", "address1",
      "anschrift", "strassenr"}},
    {"plz", {"plz", "postleitzahl", "zip", "zipcode", "postalcode", "postcode"}},
    {"ort", {"ort", "stadt", "city", "town", "wohnort"}},
    {"land", {"land", "country", "laendercode", "ländercode", "countrycode"}},
    {"ustId",
     {"ustid", "ustidnr", "umsatzsteuerid", "umsatzsteueridentifikationsnummer", "vatid", "vat",
      "vatnumber", "ustidnummer", "steuernummer"}},
    {"email", {"email", "emailadresse", "mail", "epost", "emailaddress"}},
    {"fremdnummer",
     {"kundennummer", "nummer", "kdnr", "kundennr", "customernumber", "number", "id", "debitor",
      "debitorennummer"}},
}};

const QString kOhneDatenzeilen = QStringLiteral(
    "Die Datei enthält keine Datenzeilen — erwartet werden eine Kopfzeile und mindestens ein "
    "Kunde.");
const QString kOhneNamensspalte =
    QStringLiteral("In der Kopfzeile ist keine Spalte für den Namen erkennbar. Gefunden: ");
const QString kKeineZeile = QStringLiteral("Keine verwertbare Zeile gefunden.");
const QString kKeinKontaktMitNamen = QStringLiteral("Kein Kontakt mit Namen gefunden.");
const QString kKeinKontakt = QStringLiteral("In der Datei steht kein Kontakt (BEGIN:VCARD fehlt).");

// ---- Text helpers --------------------------------------------------------------

// Windows-1252, which spreadsheets and older programs write on German Windows:
// Latin-1 but for 0x80-0x9F, where it has "€", "–", "„", "“" and the like. The
// five bytes it leaves undefined stay control characters.
QString windows1252(QByteArrayView bytes) {
    static constexpr char16_t obereZeichen[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* ziel = text.data();
    for (const char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        *ziel++ = (u >= 0x80 && u < 0xA0) ? QChar(obereZeichen[u - 0x80]) : QChar(u);
    }
    return text;
}

// Strict UTF-8, else Windows-1252 (which reads every byte sequence).
QString utf8OderWindows(QByteArrayView bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) return windows1252(bytes);
    return text;
}

// The file's text: UTF-16 when a byte-order mark says so (a spreadsheet's
// "Unicode text"), else strict UTF-8, else Windows-1252; no leading mark.
QString dekodiere(const QByteArray& bytes) {
    const QByteArrayView alle(bytes);
    // The mark's bytes go before decoding: as Windows-1252 they would read
    // "ï»¿" and hide the first BEGIN:VCARD line or header cell.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(
            bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
            QStringDecoder::Flag::Stateless);
        return utf16.decode(alle.sliced(2));
    }
    QString text = utf8OderWindows(bytes.startsWith("\xEF\xBB\xBF") ? alle.sliced(3) : alle);
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    return text;
}

QStringList zeilen(const QString& text) {
    QStringList ergebnis;
    qsizetype beginn = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r')) continue;
        ergebnis.append(text.mid(beginn, i - beginn));
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) ++i;
        beginn = i + 1;
    }
    // A final line break ends the last line; it does not open an empty one.
    if (beginn < n) ergebnis.append(text.mid(beginn));
    return ergebnis;
}

// Imported texts end up in XML, the DATEV batch and letters, where a line break
// or tab inside a name breaks the format: every control character becomes a blank.
QString ohneSteuerzeichen(QString text) {
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control) c = QLatin1Char(' ');
    }
    return text;
}

QString bereinigt(const QString& text) { return ohneSteuerzeichen(text).trimmed(); }

std::optional<QString> ohneLeer(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// Header normalisation: lower case, only a-z, umlauts, ß and digits, then the
// umlauts spelt out, so "Straße", "Strasse" and "STRASSE" all give "strasse".
QString normKopf(const QString& text) {
    QString ergebnis;
    for (const QChar c : text.toLower()) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
            (c >= QLatin1Char('0') && c <= QLatin1Char('9'))) {
            ergebnis.append(c);
        } else if (c == QChar(0x00E4)) {
            ergebnis.append(QLatin1Char('a'));
        } else if (c == QChar(0x00F6)) {
            ergebnis.append(QLatin1Char('o'));
        } else if (c == QChar(0x00FC)) {
            ergebnis.append(QLatin1Char('u'));
        } else if (c == QChar(0x00DF)) {
            ergebnis.append(QLatin1String("ss"));
        }
    }
    return ergebnis;
}

std::optional<QString> feldFuer(const QString& kopfzelle) {
    // Normalised once: a header of many thousand cells asks for each of them.
    static const QList<std::pair<QString, QString>> normiert = [] {
        QList<std::pair<QString, QString>> liste;
        for (const Synonyme& s : kSynonyme) {
            for (const char* name : s.namen)
                liste.append({normKopf(QString::fromUtf8(name)), QString::fromUtf8(s.schluessel)});
        }
        return liste;
    }();
    const QString gesucht = normKopf(kopfzelle);
    for (const auto& [name, schluessel] : normiert) {
        if (name == gesucht) return schluessel;
    }
    return std::nullopt;
}

// A file without a country means a German customer. A code or name that can
// only mean one country gives its code ("UK" the United Kingdom's GB); any other
// text is kept as the file has it, so the editor asks for the country before the
// customer's first invoice instead of a country being guessed.
QString landcode(const QString& text) {
    const QString wert = text.trimmed().toUpper();
    if (wert.isEmpty()) return QStringLiteral("DE");
    return codetabelle::landescodeAus(wert).value_or(wert);
}

// ---- CSV -------------------------------------------------------------------------

QChar trennerAus(const QString& kopfzeile) {
    const std::array<QChar, 3> kandidaten{QLatin1Char(';'), QLatin1Char(','), QLatin1Char('\t')};
    QChar bester = kandidaten[0];
    qsizetype meiste = 0;
    for (const QChar t : kandidaten) {
        const qsizetype anzahl = kopfzeile.count(t);
        if (anzahl > meiste) {
            meiste = anzahl;
            bester = t;
        }
    }
    return bester;
}

QStringList zerlegeZeile(const QString& zeile, QChar trenner) {
    QStringList zellen;
    QString zelle;
    bool zitiert = false;
    const qsizetype n = zeile.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = zeile.at(i);
        if (zitiert) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < n && zeile.at(i + 1) == QLatin1Char('"')) {
                    zelle.append(c);
                    ++i;
                } else {
                    zitiert = false;
                }
            } else {
                zelle.append(c);
            }
        } else if (c == QLatin1Char('"')) {
            zitiert = true;
        } else if (c == trenner) {
            zellen.append(bereinigt(zelle));
            zelle.clear();
        } else {
            zelle.append(c);
        }
    }
    zellen.append(bereinigt(zelle));
    return zellen;
}

}  // namespace

// The first few texts, each cut short, and how many more there are: a header of
// thousands of cells must not become a notice of megabytes.
QString aufzaehlung(const QStringList& texte) {
    QStringList gezeigt;
    for (const QString& t : texte.first(std::min(texte.size(), gezeigteSpalten))) {
        gezeigt << (t.size() > gezeigteZeichen ? t.left(gezeigteZeichen) + QChar(0x2026) : t);
    }
    QString text = gezeigt.join(QStringLiteral(", "));
    if (texte.size() > gezeigteSpalten) {
        text += QStringLiteral(" und %1 weitere").arg(texte.size() - gezeigteSpalten);
    }
    return text;
}

namespace {

Importbefund csvAusText(const QString& text) {
    Importbefund befund;
    QStringList liste;
    for (const QString& z : zeilen(text)) {
        if (!z.trimmed().isEmpty()) liste.append(z);
    }
    if (liste.size() < 2) {
        befund.fehler = kOhneDatenzeilen;
        return befund;
    }

    const QChar trenner = trennerAus(liste.first());
    const QStringList kopf = zerlegeZeile(liste.first(), trenner);
    QStringList aufgenommen;                      // header texts of recorded columns
    QList<std::pair<QString, qsizetype>> spalte;  // key -> first column recorded for it
    for (qsizetype i = 0; i < kopf.size(); ++i) {
        const QString& zelle = kopf.at(i);
        const auto schluessel = feldFuer(zelle);
        if (!schluessel) {
            if (!zelle.isEmpty()) befund.unbekannt.append(zelle);
            continue;
        }
        if (aufgenommen.contains(zelle)) continue;
        aufgenommen.append(zelle);
        const bool bekannt = std::any_of(spalte.begin(), spalte.end(),
                                         [&](const auto& s) { return s.first == *schluessel; });
        if (!bekannt) {
            spalte.append({*schluessel, i});
            befund.zuordnung.append({*schluessel, zelle});
        }
    }
    const auto spalteVon = [&](const char* schluessel) -> std::optional<qsizetype> {
        for (const auto& [s, i] : spalte) {
            if (s == QLatin1String(schluessel)) return i;
        }
        return std::nullopt;
    };

    if (!spalteVon("name")) {
        QStringList gefunden;
        for (const QString& zelle : kopf) {
            if (!zelle.isEmpty()) gefunden.append(zelle);
        }
        befund.zuordnung.clear();
        befund.fehler = kOhneNamensspalte + aufzaehlung(gefunden);
        return befund;
    }

    for (qsizetype nr = 2; nr <= liste.size(); ++nr) {
        const QStringList zellen = zerlegeZeile(liste.at(nr - 1), trenner);
        const auto wert = [&](const char* schluessel) {
            const auto i = spalteVon(schluessel);
            return i && *i < zellen.size() ? zellen.at(*i) : QString();
        };
        Importkunde k;
        k.name = wert("name");
        if (k.name.isEmpty()) {
            befund.hinweise.append(QStringLiteral("Zeile %1: ohne Namen").arg(nr));
            continue;
        }
        k.strasse = wert("strasse");
        k.plz = wert("plz");
        k.ort = wert("ort");
        k.land = landcode(wert("land"));
        k.ustId = ohneLeer(wert("ustId"));
        k.email = ohneLeer(wert("email"));
        befund.kunden.append(k);
    }
    if (befund.kunden.isEmpty()) befund.fehler = kKeineZeile;
    return befund;
}

}  // namespace

Importbefund liesKundenCsv(const QByteArray& bytes) { return csvAusText(dekodiere(bytes)); }

// ---- vCard -------------------------------------------------------------------------

namespace {

// Splits a structured value at every ";" that is not escaped; the components
// keep their escapes, so "Müller\; Söhne" stays one component.
QStringList komponenten(const QString& roh) {
    QStringList teile;
    QString teil;
    const qsizetype n = roh.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = roh.at(i);
        if (c == QLatin1Char('\\') && i + 1 < n) {
            teil.append(c);
            teil.append(roh.at(++i));
        } else if (c == QLatin1Char(';')) {
            teile.append(teil);
            teil.clear();
        } else {
            teil.append(c);
        }
    }
    teile.append(teil);
    return teile;
}

// Resolves the escapes of a vCard text value; a line break stands for a blank
// in a one-line field. Unknown escapes are kept as written.
QString entschluesselt(const QString& roh) {
    QString text;
    const qsizetype n = roh.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = roh.at(i);
        if (c != QLatin1Char('\\') || i + 1 == n) {
            text.append(c);
            continue;
        }
        const QChar folge = roh.at(++i);
        if (folge == QLatin1Char('n') || folge == QLatin1Char('N')) {
            text.append(QLatin1Char(' '));
        } else if (folge == QLatin1Char(',') || folge == QLatin1Char(';') ||
                   folge == QLatin1Char('\\')) {
            text.append(folge);
        } else {
            text.append(c);
            text.append(folge);
        }
    }
    return text;
}

QString wertVon(const QString& roh) { return bereinigt(entschluesselt(roh)); }

QString komponente(const QStringList& teile, qsizetype i) {
    return i < teile.size() ? wertVon(teile.at(i)) : QString();
}

// What one card has collected so far.
struct Karte {
    QString person;
    QString organisation;
    QString email;
    QString strasse;
    QString ort;
    QString plz;
    QString land;
};

// The parameters of a property line ("N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:…"),
// upper case, without the property's name; empty for a line without ':'.
QStringList parameter(const QString& zeile) {
    const qsizetype doppelpunkt = zeile.indexOf(QLatin1Char(':'));
    if (doppelpunkt < 0) return {};
    QStringList teile = zeile.left(doppelpunkt).toUpper().split(QLatin1Char(';'));
    teile.removeFirst();
    return teile;
}

// vCard 2.1, as phones still export it, writes non-ASCII values as
// quoted-printable ("M=C3=BCller"), bare ("QUOTED-PRINTABLE") or as ENCODING=.
bool istQuotedPrintable(const QStringList& parameter) {
    return parameter.contains(QLatin1String("ENCODING=QUOTED-PRINTABLE")) ||
           parameter.contains(QLatin1String("QUOTED-PRINTABLE"));
}

int hexWert(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    return -1;
}

// The bytes of a quoted-printable value: "=XX" is one byte, a "=" that starts
// no such pair is kept; other characters stand for themselves (as UTF-8).
QByteArray ausQuotedPrintable(QStringView roh) {
    QByteArray bytes;
    bytes.reserve(roh.size());
    for (qsizetype i = 0; i < roh.size(); ++i) {
        const QChar c = roh[i];
        if (c == QLatin1Char('=') && i + 2 < roh.size() && hexWert(roh[i + 1]) >= 0 &&
            hexWert(roh[i + 2]) >= 0) {
            bytes.append(static_cast<char>(hexWert(roh[i + 1]) * 16 + hexWert(roh[i + 2])));
            i += 2;
        } else if (c.unicode() < 0x80) {
            bytes.append(static_cast<char>(c.unicode()));
        } else {
            bytes.append(QString(c).toUtf8());
        }
    }
    return bytes;
}

// Decodes bytes in the CHARSET a property names; UTF-8 (or Windows-1252 when
// they are no UTF-8) when it names none or one Qt does not know.
QString imZeichensatz(const QByteArray& bytes, const QStringList& parameter) {
    QString zeichensatz;
    for (const QString& p : parameter) {
        if (p.startsWith(QLatin1String("CHARSET="))) zeichensatz = p.mid(8);
    }
    if (zeichensatz == QLatin1String("ISO-8859-1") || zeichensatz == QLatin1String("LATIN1") ||
        zeichensatz == QLatin1String("WINDOWS-1252") || zeichensatz == QLatin1String("CP1252")) {
        // Windows-1252 is what writers mean by Latin-1 in practice.
        return windows1252(bytes);
    }
    if (!zeichensatz.isEmpty() && zeichensatz != QLatin1String("UTF-8")) {
        QStringDecoder decoder(zeichensatz.toLatin1().constData(), QStringDecoder::Flag::Stateless);
        if (decoder.isValid()) {
            QString text = decoder.decode(bytes);
            if (!decoder.hasError()) return text;
        }
    }
    return utf8OderWindows(bytes);
}

void nimmEigenschaft(Karte& karte, const QString& zeile) {
    const qsizetype doppelpunkt = zeile.indexOf(QLatin1Char(':'));
    if (doppelpunkt < 0) return;
    QString eigenschaft = zeile.left(doppelpunkt).toUpper().section(QLatin1Char(';'), 0, 0);
    // A group ("item1.ADR") ties an address book's label or country to the
    // property; the property itself is the same, so its value counts as well.
    // Address books that write every address that way would otherwise lose all.
    eigenschaft = eigenschaft.section(QLatin1Char('.'), -1);
    const QStringList parameterListe = parameter(zeile);
    const QString roh =
        istQuotedPrintable(parameterListe)
            ? imZeichensatz(ausQuotedPrintable(QStringView(zeile).mid(doppelpunkt + 1)),
                            parameterListe)
            : zeile.mid(doppelpunkt + 1);
    if (eigenschaft == QLatin1String("FN")) {
        karte.person = wertVon(roh);
    } else if (eigenschaft == QLatin1String("N")) {
        if (!karte.person.isEmpty()) return;
        const QStringList teile = komponenten(roh);
        QStringList name;
        for (const QString& teil : {komponente(teile, 1), komponente(teile, 0)}) {
            if (!teil.isEmpty()) name.append(teil);
        }
        karte.person = name.join(QLatin1Char(' '));
    } else if (eigenschaft == QLatin1String("ORG")) {
        karte.organisation = komponente(komponenten(roh), 0);
    } else if (eigenschaft == QLatin1String("EMAIL")) {
        if (karte.email.isEmpty()) karte.email = wertVon(roh);
    } else if (eigenschaft == QLatin1String("ADR")) {
        const QStringList teile = komponenten(roh);
        if (!karte.strasse.isEmpty() || teile.size() < 7) return;
        karte.strasse = komponente(teile, 2);
        karte.ort = komponente(teile, 3);
        karte.plz = komponente(teile, 5);
        karte.land = komponente(teile, 6);
    }
}

void schliesseKarte(Importbefund& befund, const Karte& karte, qsizetype zeile) {
    const QString name = karte.organisation.isEmpty() ? karte.person : karte.organisation;
    if (name.isEmpty()) {
        befund.hinweise.append(QStringLiteral("Kontakt vor Zeile %1: ohne Namen").arg(zeile));
        return;
    }
    Importkunde k;
    k.name = name;
    k.strasse = karte.strasse;
    k.plz = karte.plz;
    k.ort = karte.ort;
    k.land = landcode(karte.land);
    k.email = ohneLeer(karte.email);
    befund.kunden.append(k);
}

}  // namespace

namespace {

Importbefund vcfAusText(const QString& text) {
    // A line that begins with a blank or a tab continues the line before it; so
    // does every line after a quoted-printable value that ends in a soft line
    // break ("=" at the end).
    QStringList entfaltet;
    bool weicherUmbruch = false;
    for (const QString& z : zeilen(text)) {
        if (weicherUmbruch) {
            entfaltet.last().chop(1);
            entfaltet.last().append(z);
        } else if (z.startsWith(QLatin1Char(' ')) || z.startsWith(QLatin1Char('\t'))) {
            if (!entfaltet.isEmpty()) entfaltet.last().append(QStringView(z).mid(1));
        } else {
            entfaltet.append(z);
        }
        weicherUmbruch = !entfaltet.isEmpty() && entfaltet.last().endsWith(QLatin1Char('=')) &&
                         istQuotedPrintable(parameter(entfaltet.last()));
    }

    Importbefund befund;
    std::optional<Karte> karte;
    for (qsizetype nr = 1; nr <= entfaltet.size(); ++nr) {
        const QString zeile = entfaltet.at(nr - 1).trimmed();
        const QString gross = zeile.toUpper();
        if (gross.startsWith(QLatin1String("BEGIN:VCARD"))) {
            karte = Karte{};
        } else if (gross.startsWith(QLatin1String("END:VCARD"))) {
            if (karte) schliesseKarte(befund, *karte, nr);
            karte.reset();
        } else if (karte) {
            nimmEigenschaft(*karte, zeile);
        }
    }
    if (karte) schliesseKarte(befund, *karte, entfaltet.size());

    if (!befund.kunden.isEmpty()) {
        befund.zuordnung = {{QStringLiteral("name"), QStringLiteral("ORG / FN")},
                            {QStringLiteral("strasse"), QStringLiteral("ADR")},
                            {QStringLiteral("email"), QStringLiteral("EMAIL")}};
    } else {
        befund.fehler = befund.hinweise.isEmpty() ? kKeinKontakt : kKeinKontaktMitNamen;
    }
    return befund;
}

}  // namespace

Importbefund liesKundenVcf(const QByteArray& bytes) { return vcfAusText(dekodiere(bytes)); }

Importbefund liesKunden(const QByteArray& bytes) {
    const QString text = dekodiere(bytes);
    return text.left(200).toUpper().contains(QLatin1String("BEGIN:VCARD")) ? vcfAusText(text)
                                                                           : csvAusText(text);
}

}  // namespace kundenimport
