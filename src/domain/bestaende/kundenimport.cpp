#include "domain/bestaende/kundenimport.h"

#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <initializer_list>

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

struct Land {
    const char* name;  // upper case
    const char* code;
};

const std::array<Land, 25> kLaender{{
    {"DEUTSCHLAND", "DE"}, {"GERMANY", "DE"},     {"ÖSTERREICH", "AT"}, {"AUSTRIA", "AT"},
    {"SCHWEIZ", "CH"},     {"SWITZERLAND", "CH"}, {"SUISSE", "CH"},     {"NIEDERLANDE", "NL"},
    {"NETHERLANDS", "NL"}, {"FRANKREICH", "FR"},  {"FRANCE", "FR"},     {"ITALIEN", "IT"},
    {"ITALIA", "IT"},      {"ITALY", "IT"},       {"SPANIEN", "ES"},    {"ESPAÑA", "ES"},
    {"SPAIN", "ES"},       {"POLEN", "PL"},       {"POLSKA", "PL"},     {"POLAND", "PL"},
    {"BELGIEN", "BE"},     {"BELGIUM", "BE"},     {"LUXEMBURG", "LU"},  {"DÄNEMARK", "DK"},
    {"TSCHECHIEN", "CZ"},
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

// Strict UTF-8, else Latin-1 (which every byte sequence is); no leading BOM.
QString dekodiere(const QByteArray& bytes) {
    // The mark's bytes go before decoding: as Latin-1 they would read "ï»¿" and
    // hide the first BEGIN:VCARD line or header cell.
    const QByteArrayView rest =
        bytes.startsWith("\xEF\xBB\xBF") ? QByteArrayView(bytes).sliced(3) : QByteArrayView(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(rest);
    if (utf8.hasError()) text = QString::fromLatin1(rest);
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
    const QString gesucht = normKopf(kopfzelle);
    for (const Synonyme& s : kSynonyme) {
        for (const char* name : s.namen) {
            if (normKopf(QString::fromUtf8(name)) == gesucht)
                return QString::fromUtf8(s.schluessel);
        }
    }
    return std::nullopt;
}

QString landcode(const QString& text) {
    const QString wert = text.trimmed().toUpper();
    if (wert.size() == 2) return wert;
    for (const Land& l : kLaender) {
        if (wert == QString::fromUtf8(l.name)) return QString::fromUtf8(l.code);
    }
    return QStringLiteral("DE");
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

Importbefund liesKundenCsv(const QByteArray& bytes) {
    Importbefund befund;
    QStringList liste;
    for (const QString& z : zeilen(dekodiere(bytes))) {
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
        befund.fehler = kOhneNamensspalte + gefunden.join(QStringLiteral(", "));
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

void nimmEigenschaft(Karte& karte, const QString& zeile) {
    const qsizetype doppelpunkt = zeile.indexOf(QLatin1Char(':'));
    if (doppelpunkt < 0) return;
    const QString eigenschaft = zeile.left(doppelpunkt).toUpper().section(QLatin1Char(';'), 0, 0);
    const QString roh = zeile.mid(doppelpunkt + 1);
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

Importbefund liesKundenVcf(const QByteArray& bytes) {
    // A line that begins with a blank or a tab continues the line before it.
    QStringList entfaltet;
    for (const QString& z : zeilen(dekodiere(bytes))) {
        if (z.startsWith(QLatin1Char(' ')) || z.startsWith(QLatin1Char('\t'))) {
            if (!entfaltet.isEmpty()) entfaltet.last().append(QStringView(z).mid(1));
        } else {
            entfaltet.append(z);
        }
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

Importbefund liesKunden(const QByteArray& bytes) {
    const QString anfang = QString::fromUtf8(bytes.left(200)).toUpper();
    return anfang.contains(QLatin1String("BEGIN:VCARD")) ? liesKundenVcf(bytes)
                                                         : liesKundenCsv(bytes);
}

}  // namespace kundenimport
