// The archive of issued invoices: its records, its index and its operations.
#include "domain/ablage/ablage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QThread>
#include <algorithm>
#include <array>
#include <cctype>
#include <future>
#include <limits>
#include <string_view>

#include "domain/grundlagen/speicher_anhang.h"
#include "domain/grundlagen/textformen.h"
#include "domain/rechnung/pflichtangaben.h"
#include "plattform/uhr.h"

namespace ablage {

namespace {

using speicher::j;
using speicher::Json;

const QString kIndex = QStringLiteral("index.json");
const QString kJournal = QStringLiteral("index.journal");
const QString kBauplaene = QStringLiteral("bauplaene.jsonl");
const QString kBelege = QStringLiteral("rechnungen");

// The index's format since the blueprints live in their own file; an index
// without the key is of the first format.
constexpr qint64 kFormat = 2;
// Journal lines after which opening folds the journal into the index.
constexpr qint64 kVerdichtenAb = 500;
// Far beyond any real blueprint; a longer line is not read.
constexpr qint64 kGroessterBauplan = 64 * 1024 * 1024;

// The local time with milliseconds and no zone, as "2025-03-14T10:15:30.000".
QString zeitText(const QDateTime& zeit) {
    return zeit.toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
}

std::optional<QDateTime> zeitAusText(const QString& text) {
    const QDateTime zeit = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!zeit.isValid()) return std::nullopt;
    return zeit.toLocalTime();
}

// A name that stays inside the folder it is looked up in.
bool istEinfacherDateiname(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QChar(0));
}

// The counters found on opening: year → highest number, in the order in which
// the years first appear (the index first, then the file names).
struct Zaehlerfund {
    QList<int> jahre;
    QMap<int, qint64> hoechste;

    void sammle(int jahr, qint64 nummer) {
        if (!hoechste.contains(jahr)) jahre.append(jahr);
        if (!hoechste.contains(jahr) || nummer > hoechste.value(jahr))
            hoechste.insert(jahr, nummer);
    }
};

// An XML file of the documents folder that no record names: issuing wrote it
// and was cut off before its record, so it was never reported issued.
struct Waise {
    QString name;  // "<nummer>.xml"
    int jahr = 0;
    qint64 zaehler = 0;
};

// Reads year and counter from the names "<nummer>.xml" of the documents folder
// that match the format in force and that no record names; other names are
// passed over.
QList<Waise> waisenUnter(const modell::Nummernformat& format, const QStringList& namen,
                         const QHash<QString, qsizetype>& bekannt) {
    QList<Waise> waisen;
    const QRegularExpression erkennung = format.erkennung();
    const int jahrGruppe = format.gruppe(QStringLiteral("%jahr%"));
    const int nrGruppe = format.gruppe(QStringLiteral("%nr%"));
    // A broken format read from the index recognises nothing; issuing refuses it.
    if (!erkennung.isValid() || jahrGruppe == 0 || nrGruppe == 0) return waisen;
    for (const QString& name : namen) {
        if (!name.endsWith(QLatin1String(".xml"))) continue;
        // A recorded number is counted in the number range already.
        const QString nummer = name.chopped(4);
        if (bekannt.contains(nummer)) continue;
        const auto treffer = erkennung.match(nummer);
        if (!treffer.hasMatch()) continue;
        bool jahrOk = false;
        bool nrOk = false;
        const int jahr = treffer.captured(jahrGruppe).toInt(&jahrOk);
        const qint64 zaehler = treffer.captured(nrGruppe).toLongLong(&nrOk);
        if (jahrOk && nrOk) waisen.append({name, jahr, zaehler});
    }
    return waisen;
}

// Whether an orphan's number can be drawn again: it is the only one of its year
// and the very next after the last number recorded.
bool gibtZurueck(const Waise& waise, const QList<Waise>& alle,
                 const QMap<int, qint64>& gespeichert) {
    if (waise.zaehler != gespeichert.value(waise.jahr, 0) + 1) return false;
    return std::count_if(alle.begin(), alle.end(),
                         [&](const Waise& w) { return w.jahr == waise.jahr; }) == 1;
}

const QString kVerworfen = QStringLiteral("verworfen");

Json lueckeJson(const Nummernluecke& l) {
    Json o = Json::object();
    o["nummer"] = j(l.nummer);
    o["grund"] = j(l.grund);
    o["festgestellt"] = j(textform::datumIso(l.festgestellt));
    return o;
}

Nummernluecke lueckeAusJson(const Json& o) {
    return Nummernluecke{speicher::pflichtText(o, "nummer"), speicher::pflichtText(o, "grund"),
                         speicher::pflichtDatum(o, "festgestellt")};
}

QString speicherfehler(const QString& grund) {
    return QStringLiteral("Das Rechnungsarchiv konnte nicht gespeichert werden: ") + grund;
}

// What the user is told when a write of issuing failed and everything of it
// was undone.
QString nichtsAbgelegt(const QString& grund) {
    return grund + QStringLiteral(". Es wurde nichts abgelegt, die Nummer bleibt frei.");
}

// The values the lists need from a blueprint.
void uebernimmAusBauplan(AbgelegteRechnung& r, const Json& bauplan) {
    r.waehrung.reset();
    r.zahlungszielTage.reset();
    if (!bauplan.is_object()) return;
    if (const auto it = bauplan.find("waehrung"); it != bauplan.end() && it->is_string())
        r.waehrung = QString::fromStdString(it->get<std::string>());
    if (const auto it = bauplan.find("zahlungszielTage");
        it != bauplan.end() && it->is_number_integer())
        r.zahlungszielTage = it->get<qint64>();
}

// A line of the file of blueprints: the invoice's number first, then its
// blueprint. The number binds the line to its record, so a line can never be
// read for another invoice, whatever happened to the file.
QByteArray bauplanZeile(const QString& nummer, const Json& bauplan) {
    Json zeile = Json::object();
    zeile["nummer"] = j(nummer);
    for (auto it = bauplan.begin(); it != bauplan.end(); ++it) zeile[it.key()] = it.value();
    QByteArray text = speicher::kompakt(zeile);
    text += '\n';
    return text;
}

// What a record whose blueprint is gone is refused with.
speicher::Lesefehler bauplanFehlt(const QString& nummer, const QString& grund) {
    return speicher::Lesefehler(
        QStringLiteral("Der Bauplan der Rechnung %1 fehlt (%2). Ihre archivierte XML-Datei ist "
                       "unverändert; PDF, Storno und Exporte lassen sich erst wieder erzeugen, "
                       "wenn die Datei bauplaene.jsonl aus einer Sicherung zurückgespielt ist.")
            .arg(nummer, grund),
        speicher::Oeffnungsfehler::dateiUnlesbar);
}

// Whether byte `stelle` of the file begins a line. A line written before lines
// carried their number is only taken from where a line begins.
bool beginntZeile(const QString& pfad, qint64 stelle) {
    if (stelle == 0) return true;
    QFile datei(pfad);
    if (!datei.open(QIODevice::ReadOnly) || !datei.seek(stelle - 1)) return false;
    char zeichen = 0;
    return datei.getChar(&zeichen) && zeichen == '\n';
}

// The records whose blueprint the file no longer holds: those pointing at or
// beyond its end, and the last one below it when its line was cut short.
QStringList fehlendeBauplaene(const QList<AbgelegteRechnung>& rechnungen, const QString& pfad,
                              qint64 groesse) {
    QStringList fehlend;
    const AbgelegteRechnung* letzte = nullptr;
    for (const AbgelegteRechnung& r : rechnungen) {
        if (!r.bauplanStelle) continue;
        if (*r.bauplanStelle >= groesse)
            fehlend.append(r.nummer);
        else if (!letzte || *r.bauplanStelle > *letzte->bauplanStelle)
            letzte = &r;
    }
    if (letzte) {
        try {
            speicher::leseZeile(pfad, *letzte->bauplanStelle, kGroessterBauplan);
        } catch (const speicher::Lesefehler&) {
            fehlend.append(letzte->nummer);
        }
    }
    return fehlend;
}

}  // namespace

// ---- Reading records -----------------------------------------------------------------

namespace {

// The keys of a record. Both readers below go through them with the same rules:
// the tree of a journal line (or an index of the first format) and the stream
// of an index, which never holds the whole index as a tree.
enum class Feld : unsigned {
    nummer,
    datum,
    kunde,
    netto,
    ust,
    brutto,
    typ,
    referenzAuf,
    storniertDurch,
    kundennummer,
    verrechnetIn,
    bezahltAm,
    gesendetAm,
    sha256,
    datei,
    waehrung,
    zahlungszielTage,
    bauplanStelle,
    bauplan,
    anzahl
};
constexpr std::array<std::string_view, std::size_t(Feld::anzahl)> kFeldnamen = {"nummer",
                                                                                "datum",
                                                                                "kunde",
                                                                                "netto",
                                                                                "ust",
                                                                                "brutto",
                                                                                "typ",
                                                                                "referenzAuf",
                                                                                "storniertDurch",
                                                                                "kundennummer",
                                                                                "verrechnetIn",
                                                                                "bezahltAm",
                                                                                "gesendetAm",
                                                                                "sha256",
                                                                                "datei",
                                                                                "waehrung",
                                                                                "zahlungszielTage",
                                                                                "bauplanStelle",
                                                                                "bauplan"};

constexpr unsigned bit(Feld feld) { return 1u << unsigned(feld); }
// In the order in which a missing one is reported.
constexpr std::array kPflichtfelder = {Feld::nummer, Feld::datum,  Feld::kunde,
                                       Feld::netto,  Feld::ust,    Feld::brutto,
                                       Feld::typ,    Feld::sha256, Feld::datei};

std::optional<Feld> feldNamens(std::string_view name) {
    for (std::size_t i = 0; i < kFeldnamen.size(); ++i)
        if (name == kFeldnamen[i]) return Feld(i);
    return std::nullopt;
}

// A value as a reader met it: null, a text, a whole number, or anything else
// (then the value itself, when the reader holds it as a tree).
struct Feldwert {
    enum Art { leer, text, ganz, anderes } art = leer;
    std::string_view zeichen;
    qint64 zahl = 0;
    const Json* baum = nullptr;
};

Feldwert wertAus(const Json& wert) {
    if (wert.is_null()) return {};
    if (wert.is_string()) return {Feldwert::text, wert.get_ref<const std::string&>()};
    if (wert.is_number_unsigned()) {
        const auto u = wert.get<std::uint64_t>();
        if (u <= std::uint64_t(std::numeric_limits<qint64>::max()))
            return {Feldwert::ganz, {}, qint64(u)};
    } else if (wert.is_number_integer()) {
        return {Feldwert::ganz, {}, wert.get<qint64>()};
    }
    return {Feldwert::anderes, {}, 0, &wert};
}

// Builds one record from its keys, in whatever order they come. Null counts as
// absent; unknown keys are passed over.
class Satzleser {
public:
    void feld(std::string_view name, const Feldwert& wert) {
        const auto feld = feldNamens(name);
        if (!feld) return;
        const char* schluessel = kFeldnamen[std::size_t(*feld)].data();
        if (wert.art == Feldwert::leer) {
            gesetzt_ &= ~bit(*feld);
            return;
        }
        gesetzt_ |= bit(*feld);
        switch (*feld) {
            case Feld::nummer:
                r_.nummer = text(schluessel, wert);
                break;
            case Feld::datum:
                r_.datum = datum(schluessel, wert);
                break;
            case Feld::kunde:
                r_.kunde = text(schluessel, wert);
                break;
            case Feld::netto:
                r_.netto = ganz(schluessel, wert);
                break;
            case Feld::ust:
                r_.ust = ganz(schluessel, wert);
                break;
            case Feld::brutto:
                r_.brutto = ganz(schluessel, wert);
                break;
            case Feld::typ:
                r_.typ = text(schluessel, wert);
                break;
            case Feld::referenzAuf:
                r_.referenzAuf = text(schluessel, wert);
                break;
            case Feld::storniertDurch:
                r_.storniertDurch = text(schluessel, wert);
                break;
            case Feld::kundennummer:
                r_.kundennummer = text(schluessel, wert);
                break;
            case Feld::verrechnetIn:
                r_.verrechnetIn = text(schluessel, wert);
                break;
            case Feld::bezahltAm:
                r_.bezahltAm = datum(schluessel, wert);
                break;
            // A sending time that cannot be read is only a lost note, not a broken record.
            case Feld::gesendetAm:
                r_.gesendetAm = zeitAusText(text(schluessel, wert));
                break;
            case Feld::sha256:
                r_.sha256 = text(schluessel, wert);
                break;
            case Feld::datei:
                r_.datei = text(schluessel, wert);
                break;
            case Feld::waehrung:
                waehrung_ = text(schluessel, wert);
                break;
            case Feld::zahlungszielTage:
                zahlungszielTage_ = ganz(schluessel, wert);
                break;
            case Feld::bauplanStelle:
                bauplanStelle_ = ganz(schluessel, wert);
                break;
            case Feld::bauplan:
                if (wert.art != Feldwert::anderes || !wert.baum || !wert.baum->is_object())
                    speicher::feldFalsch(schluessel, "Objekt");
                r_.bauplan = *wert.baum;
                break;
            case Feld::anzahl:
                break;
        }
    }

    // The record read; throws speicher::Lesefehler when a required key is missing.
    AbgelegteRechnung fertig() {
        for (Feld feld : kPflichtfelder)
            if (!(gesetzt_ & bit(feld))) speicher::feldFehlt(kFeldnamen[std::size_t(feld)].data());
        // The exports open this name inside the folder of invoices; a tampered or
        // restored index must not lead them anywhere else.
        if (!istEinfacherDateiname(r_.datei)) {
            throw speicher::Lesefehler(
                QStringLiteral("Feld \"datei\": einfacher Dateiname erwartet, nicht „%1\"")
                    .arg(r_.datei));
        }
        const auto gilt = [&](Feld feld) { return (gesetzt_ & bit(feld)) != 0; };
        if (gilt(Feld::bauplan)) {
            // A record of the first format: what the lists need comes from its blueprint.
            uebernimmAusBauplan(r_, r_.bauplan);
        } else {
            if (gilt(Feld::waehrung)) r_.waehrung = std::move(waehrung_);
            if (gilt(Feld::zahlungszielTage)) r_.zahlungszielTage = zahlungszielTage_;
            if (gilt(Feld::bauplanStelle)) {
                if (bauplanStelle_ < 0)
                    throw speicher::Lesefehler(QStringLiteral("Feld \"bauplanStelle\": negativ"));
                r_.bauplanStelle = bauplanStelle_;
            }
        }
        AbgelegteRechnung fertig = std::move(r_);
        *this = Satzleser();
        return fertig;
    }

private:
    static QString text(const char* schluessel, const Feldwert& wert) {
        if (wert.art != Feldwert::text) speicher::feldFalsch(schluessel, "Text");
        return QString::fromUtf8(wert.zeichen.data(), qsizetype(wert.zeichen.size()));
    }
    static qint64 ganz(const char* schluessel, const Feldwert& wert) {
        if (wert.art != Feldwert::ganz) speicher::feldFalsch(schluessel, "ganze Zahl");
        return wert.zahl;
    }
    static QDate datum(const char* schluessel, const Feldwert& wert) {
        if (wert.art != Feldwert::text) speicher::feldFalsch(schluessel, "Text");
        const auto datum = speicher::datumAusText(wert.zeichen);
        if (!datum) speicher::feldFalsch(schluessel, "Datum JJJJ-MM-TT");
        return *datum;
    }

    AbgelegteRechnung r_;
    unsigned gesetzt_ = 0;
    QString waehrung_;
    qint64 zahlungszielTage_ = 0;
    qint64 bauplanStelle_ = 0;
};

// An index written by a later version is not read with this one's rules.
void pruefeFormat(const Json& kopf) {
    const auto format = speicher::optGanz(kopf, "format");
    if (format && *format != kFormat) {
        throw speicher::Lesefehler(
            QStringLiteral("Das Archiv hat ein unbekanntes Format (%1).").arg(*format));
    }
}

// The index as read: its records and every other key of its object.
struct Indexinhalt {
    Json kopf = Json::object();
    QList<AbgelegteRechnung> rechnungen;
};

// Reads the index as a stream of tokens: every record goes straight from the
// text into the list, and only the small rest (number format and range) becomes
// a tree. The whole index as a tree would cost several times its records in
// time and memory. Whatever this reader does not expect ends the stream with
// `aufgegeben` (a record with a nested value: an index of the first format
// carries its blueprints; a document of another shape); the index is then read
// as a tree, which also names what is wrong with it.
class Indexstrom : public nlohmann::json_sax<Json> {
public:
    Indexinhalt inhalt;
    bool aufgegeben = false;

    Indexstrom() = default;
    // A reader of single records, `{...}`, each read from its place in the
    // index's list by a call of its own; the records gather in `inhalt`.
    struct NurSatz {};
    explicit Indexstrom(NurSatz) : nurSatz_(true) {}
    // Whether the list of records was met.
    bool listeGelesen() const { return listeGelesen_; }

    bool null() override { return wert(Json(nullptr), {}); }
    bool boolean(bool b) override { return wert(Json(b), {Feldwert::anderes}); }
    bool number_integer(number_integer_t z) override {
        return wert(Json(z), {Feldwert::ganz, {}, z});
    }
    bool number_unsigned(number_unsigned_t z) override {
        if (z > std::uint64_t(std::numeric_limits<qint64>::max()))
            return wert(Json(z), {Feldwert::anderes});
        return wert(Json(z), {Feldwert::ganz, {}, qint64(z)});
    }
    bool number_float(number_float_t z, const string_t&) override {
        return wert(Json(z), {Feldwert::anderes});
    }
    bool string(string_t& t) override {
        if (imSatz_) return wert({}, {Feldwert::text, t});
        return wert(Json(std::move(t)), {});
    }
    bool binary(binary_t&) override { return aufgeben(); }
    bool key(string_t& k) override {
        schluessel_ = std::move(k);
        return true;
    }
    bool start_object(std::size_t) override {
        if (imSatz_) return aufgeben();
        if (nurSatz_) {
            imSatz_ = true;
            return true;
        }
        if (inListe_) {
            imSatz_ = true;
            return true;
        }
        if (stapel_.empty()) {
            if (oben_) return aufgeben();
            oben_ = true;
            stapel_.push_back(&inhalt.kopf);
            return true;
        }
        if (istListenschluessel()) return aufgeben();
        stapel_.push_back(&kind(Json::object()));
        return true;
    }
    bool end_object() override {
        if (imSatz_) {
            imSatz_ = false;
            inhalt.rechnungen.append(satz_.fertig());
        } else {
            stapel_.pop_back();
        }
        return true;
    }
    bool start_array(std::size_t) override {
        if (imSatz_ || inListe_ || stapel_.empty()) return aufgeben();
        if (istListenschluessel()) {
            // The same key twice: the tree keeps the last list.
            if (listeGelesen_) return aufgeben();
            // The format comes before the records.
            pruefeFormat(inhalt.kopf);
            inListe_ = true;
            listeGelesen_ = true;
            return true;
        }
        stapel_.push_back(&kind(Json::array()));
        return true;
    }
    bool end_array() override {
        if (inListe_)
            inListe_ = false;
        else
            stapel_.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    // Hands a value to the record being read or to the tree of the rest.
    bool wert(Json alsBaum, const Feldwert& alsFeld) {
        if (imSatz_) {
            if (alsFeld.art == Feldwert::anderes) return aufgeben();
            satz_.feld(schluessel_, alsFeld);
            return true;
        }
        if (inListe_ || stapel_.empty() || istListenschluessel()) return aufgeben();
        kind(std::move(alsBaum));
        return true;
    }
    // Whether the next value is the list of records.
    bool istListenschluessel() const { return stapel_.size() == 1 && schluessel_ == "rechnungen"; }
    Json& kind(Json wert) {
        return speicher::haengeAn(*stapel_.back(), schluessel_, std::move(wert));
    }
    bool aufgeben() {
        aufgegeben = true;
        return false;
    }

    std::vector<Json*> stapel_;
    std::string schluessel_;
    bool nurSatz_ = false;
    bool oben_ = false;
    bool inListe_ = false;
    bool listeGelesen_ = false;
    bool imSatz_ = false;
    Satzleser satz_;
};

// Where each record of the index's list begins: a record is written with its
// number first, and `{"nummer":` can stand nowhere else in valid JSON (inside a
// string its quotes would be escaped).
QList<qsizetype> satzanfaenge(const QByteArray& text) {
    static const QByteArrayView kAnfang("{\"nummer\":");
    QList<qsizetype> anfaenge;
    for (qsizetype i = text.indexOf(kAnfang); i >= 0; i = text.indexOf(kAnfang, i + 1))
        anfaenge.append(i);
    return anfaenge;
}

// Records per piece below which reading the list in pieces side by side does
// not pay for its threads.
constexpr qsizetype kSaetzeProStueck = 2000;

// Reads an index of the form this version writes, `{...,"rechnungen":[{...},
// ...,{...}]}`, in pieces side by side: the object around the list on its own,
// the list cut at record boundaries. None when the index has another form or
// any piece fails in any way: the reading in one go then decides, and names
// the first fault in the order of the file, as it always has.
std::optional<Indexinhalt> leseIndexInStuecken(const QByteArray& text,
                                               const QList<qsizetype>& anfaenge) {
    const int stuecke = int(std::min<qsizetype>(std::max(1, QThread::idealThreadCount()),
                                                anfaenge.size() / kSaetzeProStueck));
    if (stuecke < 2) return std::nullopt;
    // The list is the object's last member: it opens where the first record
    // begins and closes with the object.
    const QByteArrayView kListe("\"rechnungen\":[");
    const QByteArrayView kSchluss("]}");
    const QByteArrayView kopf = QByteArrayView(text).first(anfaenge.first());
    QByteArrayView ganz(text);
    while (!ganz.isEmpty() && std::isspace(static_cast<unsigned char>(ganz.back()))) ganz.chop(1);
    if (!kopf.endsWith(kListe) || !ganz.endsWith(kSchluss)) return std::nullopt;
    const qsizetype listenEnde = ganz.size() - kSchluss.size();

    // Piece i holds the records from its first to just before the next piece's
    // first; records are separated by single commas. Each record is read where
    // it stands in the text, no piece is copied, and goes straight to its place
    // in the one list of all records: lists per piece, joined afterwards, would
    // hold every record twice for a moment, in memory freshly mapped twice.
    struct Stueck {
        qsizetype erster = 0;
        qsizetype naechster = 0;
    };
    QList<Stueck> teile(stuecke);
    for (int i = 0; i < stuecke; ++i)
        teile[i] = {anfaenge.size() * i / stuecke, anfaenge.size() * (i + 1) / stuecke};
    QList<AbgelegteRechnung> alle;
    // Room for the invoices of a session beyond the ones read: a list reserved to
    // exactly its size moves every record at the first issue after opening.
    constexpr qsizetype platzFuerNeue = 1024;
    alle.reserve(anfaenge.size() + platzFuerNeue);
    speicher::erbitteGrosseSeiten(alle.data(),
                                  anfaenge.size() * qsizetype(sizeof(AbgelegteRechnung)));
    alle.resize(anfaenge.size());
    AbgelegteRechnung* const plaetze = alle.data();
    const auto liesStueck = [&text, &anfaenge, listenEnde, plaetze](Stueck stueck) -> bool {
        try {
            Indexstrom strom{Indexstrom::NurSatz{}};
            QList<AbgelegteRechnung>& saetze = strom.inhalt.rechnungen;
            for (qsizetype k = stueck.erster; k < stueck.naechster; ++k) {
                const qsizetype von = anfaenge[k];
                qsizetype bis = listenEnde;
                if (k + 1 < anfaenge.size()) {
                    bis = anfaenge[k + 1] - 1;
                    if (text[bis] != ',') return false;
                }
                if (bis <= von) return false;
                if (!Json::sax_parse(text.constBegin() + von, text.constBegin() + bis, &strom) ||
                    saetze.size() != 1)
                    return false;
                plaetze[k] = std::move(saetze.front());
                saetze.clear();
            }
            return true;
        } catch (...) {
            return false;
        }
    };
    std::vector<std::future<bool>> andere;
    for (int i = 1; i < stuecke; ++i)
        andere.push_back(std::async(std::launch::async, liesStueck, teile[i]));

    // The object around the list, with the list left empty.
    std::optional<Indexinhalt> inhalt;
    try {
        const QByteArray rahmen = kopf.toByteArray() + kSchluss.toByteArray();
        Indexstrom strom;
        // Balanced with the one list and object closed here, and that list read
        // as the records': the list is the object's own, at its top level.
        if (Json::sax_parse(rahmen.constBegin(), rahmen.constEnd(), &strom) &&
            strom.listeGelesen() && strom.inhalt.rechnungen.isEmpty())
            inhalt = std::move(strom.inhalt);
    } catch (...) {
    }
    bool gelungen = liesStueck(teile[0]) && inhalt;
    for (auto& f : andere) gelungen = f.get() && gelungen;
    if (!gelungen) return std::nullopt;
    pruefeFormat(inhalt->kopf);
    inhalt->rechnungen = std::move(alle);
    return inhalt;
}

// The index's records and the rest of its object; throws speicher::Lesefehler.
Indexinhalt leseIndex(const QByteArray& text) {
    if (!speicher::tiefeHoechstens(text, speicher::maxJsonTiefe)) {
        // The tree's reading names the fault.
        speicher::leseObjekt(text);
    }
    const QList<qsizetype> anfaenge = satzanfaenge(text);
    if (auto inhalt = leseIndexInStuecken(text, anfaenge)) return std::move(*inhalt);
    {
        Indexstrom strom;
        // Each record starts with its number; growing the list record by record
        // would move every record read so far, again and again.
        strom.inhalt.rechnungen.reserve(anfaenge.size());
        if (Json::sax_parse(text.constBegin(), text.constEnd(), &strom)) {
            pruefeFormat(strom.inhalt.kopf);
            return std::move(strom.inhalt);
        }
        if (!strom.aufgegeben) throw speicher::Lesefehler(QStringLiteral("Kein gültiges JSON"));
    }
    Indexinhalt inhalt;
    inhalt.kopf = speicher::leseObjekt(text);
    pruefeFormat(inhalt.kopf);
    if (const Json* liste = speicher::optListe(inhalt.kopf, "rechnungen")) {
        inhalt.rechnungen.reserve(qsizetype(liste->size()));
        for (const Json& eintrag : *liste)
            inhalt.rechnungen.append(AbgelegteRechnung::vonJson(eintrag));
    }
    inhalt.kopf.erase("rechnungen");
    return inhalt;
}

}  // namespace

AbgelegteRechnung AbgelegteRechnung::vonJson(const Json& o) {
    if (!o.is_object()) throw speicher::Lesefehler(QStringLiteral("Kein JSON-Objekt"));
    Satzleser leser;
    for (auto it = o.begin(); it != o.end(); ++it) leser.feld(it.key(), wertAus(it.value()));
    return leser.fertig();
}

Json AbgelegteRechnung::toJson() const {
    Json o = Json::object();
    o["nummer"] = j(nummer);
    o["datum"] = j(textform::datumIso(datum));
    o["kunde"] = j(kunde);
    o["netto"] = netto;
    o["ust"] = ust;
    o["brutto"] = brutto;
    o["typ"] = j(typ);
    if (referenzAuf) o["referenzAuf"] = j(*referenzAuf);
    if (storniertDurch) o["storniertDurch"] = j(*storniertDurch);
    if (kundennummer) o["kundennummer"] = j(*kundennummer);
    if (verrechnetIn) o["verrechnetIn"] = j(*verrechnetIn);
    if (bezahltAm) o["bezahltAm"] = j(textform::datumIso(*bezahltAm));
    if (gesendetAm) o["gesendetAm"] = j(zeitText(*gesendetAm));
    o["sha256"] = j(sha256);
    o["datei"] = j(datei);
    if (waehrung) o["waehrung"] = j(*waehrung);
    if (zahlungszielTage) o["zahlungszielTage"] = *zahlungszielTage;
    if (bauplanStelle) o["bauplanStelle"] = *bauplanStelle;
    return o;
}

AbgelegteRechnung AbgelegteRechnung::kopie(const Aenderung& a) const {
    AbgelegteRechnung neu = *this;
    if (a.bezahltAm) neu.bezahltAm = a.bezahltAm;
    if (a.gesendetAm) neu.gesendetAm = a.gesendetAm;
    if (a.storniertDurch) neu.storniertDurch = a.storniertDurch;
    if (a.verrechnetIn) neu.verrechnetIn = a.verrechnetIn;
    if (a.verrechnungLoeschen) neu.verrechnetIn.reset();
    return neu;
}

Bauplan bauplanDes(const AbgelegteRechnung& eintrag) {
    if (!eintrag.bauplan.empty() || !eintrag.bauplanStelle) return eintrag.bauplan;
    const qint64 stelle = *eintrag.bauplanStelle;
    const QString& pfad = eintrag.bauplanDatei;
    if (stelle >= QFileInfo(pfad).size())
        throw bauplanFehlt(eintrag.nummer, QStringLiteral("die Datei der Baupläne ist zu kurz"));
    QByteArray text;
    try {
        text = speicher::leseZeile(pfad, stelle, kGroessterBauplan);
    } catch (const speicher::Lesefehler&) {
        throw bauplanFehlt(eintrag.nummer, QStringLiteral("seine Zeile ist abgeschnitten"));
    }
    if (text.isEmpty())
        throw bauplanFehlt(eintrag.nummer, QStringLiteral("an seiner Stelle steht nichts"));
    Json plan;
    try {
        plan = speicher::leseObjekt(text);
    } catch (const speicher::Lesefehler& e) {
        throw speicher::Lesefehler(
            QStringLiteral("Der Bauplan von %1 ist beschädigt: %2").arg(eintrag.nummer, e.text()));
    }
    const auto nummer = plan.find("nummer");
    if (nummer == plan.end()) {
        if (!beginntZeile(pfad, stelle))
            throw bauplanFehlt(eintrag.nummer,
                               QStringLiteral("an seiner Stelle beginnt keine Zeile"));
        return plan;
    }
    if (!nummer->is_string() || speicher::text(*nummer) != eintrag.nummer) {
        throw bauplanFehlt(
            eintrag.nummer,
            QStringLiteral("an seiner Stelle steht der Bauplan einer anderen Rechnung"));
    }
    plan.erase(nummer);
    return plan;
}

// ---- Ablage --------------------------------------------------------------------

struct Ablage::Stand {
    modell::Nummernkreis nummernkreis;
    QList<int> jahresfolge;
    qsizetype anzahl = 0;
    // Records changed in place, with their old values.
    QList<std::pair<qsizetype, AbgelegteRechnung>> vorher;
    qint64 bauplanLaenge = 0;
};

Ablage::Ablage(QString ordner) : ordner_(std::move(ordner)) {}

QString Ablage::index() const { return QDir(ordner_).filePath(kIndex); }

QString Ablage::journal() const { return QDir(ordner_).filePath(kJournal); }

QString Ablage::bauplanDatei() const { return QDir(ordner_).filePath(kBauplaene); }

QString Ablage::belegOrdner() const { return QDir(ordner_).filePath(kBelege); }

const AbgelegteRechnung* Ablage::rechnung(const QString& nummer) const {
    const qsizetype stelle = stelleVon(nummer);
    return stelle < 0 ? nullptr : &rechnungen_[stelle];
}

Ablage::Oeffnung Ablage::oeffnen(const QString& ordner) {
    const auto fehlschlag = [](speicher::Oeffnungsfehler art, const QString& grund) {
        return Oeffnung::fehlschlag(
            art, QStringLiteral("Das Rechnungsarchiv konnte nicht geöffnet werden: ") + grund);
    };
    std::shared_ptr<Ablage> ablage(new Ablage(ordner));
    if (!QDir().mkpath(ablage->belegOrdner())) {
        return fehlschlag(
            speicher::Oeffnungsfehler::ordnerNichtAnlegbar,
            QStringLiteral("Der Ordner %1 lässt sich nicht anlegen.").arg(ablage->belegOrdner()));
    }

    // The documents folder is listed while the index is read: an invoice whose
    // XML was written but whose record never was still counts (below). Unsorted:
    // only the highest number per year counts, and sorting tens of thousands of
    // names would cost more than reading them.
    std::future<QStringList> dateinamen =
        std::async(std::launch::async, &speicher::namenImOrdner, ablage->belegOrdner());

    Zaehlerfund fund;
    bool ersteForm = false;
    try {
        if (const auto inhalt = speicher::leseDatei(ablage->index())) {
            ablage->indexDa_ = true;
            Indexinhalt index = leseIndex(*inhalt);
            const Json& wurzel = index.kopf;
            ersteForm = !speicher::optGanz(wurzel, "format");
            if (const Json* luecken = speicher::optListe(wurzel, "luecken")) {
                for (const Json& l : *luecken) ablage->luecken_.append(lueckeAusJson(l));
            }
            if (const Json* ohne = speicher::optListe(wurzel, "ohneBauplan")) {
                for (const Json& nummer : *ohne)
                    ablage->ohneBauplan_.append(speicher::text(nummer));
            }
            if (const Json* nf = speicher::optObjekt(wurzel, "nummernformat")) {
                ablage->nummernkreis_ = modell::Nummernkreis(modell::Nummernformat::vonJson(*nf));
            }
            if (const Json* stand = speicher::optObjekt(wurzel, "nummernstand")) {
                for (auto it = stand->begin(); it != stand->end(); ++it) {
                    bool istZahl = false;
                    const int jahr = QString::fromStdString(it.key()).toInt(&istZahl);
                    if (!istZahl) {
                        throw speicher::Lesefehler(
                            QStringLiteral("Feld \"nummernstand\": Jahreszahl erwartet"));
                    }
                    fund.sammle(jahr, speicher::pflichtGanz(*stand, it.key().c_str()));
                }
            }
            ablage->stellen_.reserve(index.rechnungen.size());
            for (qsizetype i = 0; i < index.rechnungen.size(); ++i) {
                const QString& nummer = index.rechnungen.at(i).nummer;
                // A number recorded twice would be listed, exported and booked twice.
                if (ablage->stellen_.contains(nummer)) {
                    throw speicher::Lesefehler(
                        QStringLiteral("Die Rechnungsnummer %1 steht zweimal im Index.")
                            .arg(nummer));
                }
                ablage->stellen_.insert(nummer, i);
            }
            ablage->rechnungen_ = std::move(index.rechnungen);
        }
        // The changes since the index was written; a journal beside an index of
        // the first format was never written by this format and is not read.
        if (!ersteForm) {
            if (const auto journal = speicher::leseDatei(ablage->journal())) {
                qsizetype anfang = 0;
                while (anfang < journal->size()) {
                    const qsizetype ende = journal->indexOf('\n', anfang);
                    // A line without its line feed was cut short by a crash while
                    // appending: it was never reported as written.
                    if (ende < 0) break;
                    const Json zeile = speicher::leseObjekt(journal->mid(anfang, ende - anfang));
                    if (const Json* stand = speicher::optObjekt(zeile, "nummernstand")) {
                        for (auto it = stand->begin(); it != stand->end(); ++it) {
                            bool istZahl = false;
                            const int jahr = QString::fromStdString(it.key()).toInt(&istZahl);
                            if (istZahl)
                                fund.sammle(jahr, speicher::pflichtGanz(*stand, it.key().c_str()));
                        }
                    }
                    if (const Json* liste = speicher::optListe(zeile, "rechnungen")) {
                        for (const Json& eintrag : *liste)
                            ablage->uebernimm(AbgelegteRechnung::vonJson(eintrag));
                    }
                    anfang = ende + 1;
                    ablage->journalZeilen_ += 1;
                }
                ablage->journalLaenge_ = anfang;
            }
        }
    } catch (const speicher::Lesefehler& e) {
        return fehlschlag(e.art(), e.text());
    }

    const QString bauplaene = ablage->bauplanDatei();
    ablage->bauplanLaenge_ = QFileInfo(bauplaene).size();
    for (AbgelegteRechnung& r : ablage->rechnungen_) {
        if (!r.bauplanStelle) continue;
        r.bauplanDatei = bauplaene;
        // A new line never starts where a record already points, even when the
        // file lost its end (deleted, or copied back shorter than the index).
        ablage->bauplanAb_ = std::max(ablage->bauplanAb_, *r.bauplanStelle + 1);
    }
    if (ablage->bauplanAb_ > 0) {
        // What an earlier opening found lacking and the file holds again (copied
        // back from a backup) is no longer reported.
        const qsizetype bekannt = ablage->ohneBauplan_.size();
        ablage->ohneBauplan_.removeIf([&ablage](const QString& nummer) {
            const AbgelegteRechnung* r = ablage->rechnung(nummer);
            if (!r) return true;
            try {
                bauplanDes(*r);
                return true;
            } catch (const speicher::Lesefehler&) {
                return false;
            }
        });
        if (ablage->ohneBauplan_.size() != bekannt) ablage->ohneBauplanGesichert_ = false;
        // What the file lacks now, beside what an earlier opening found lacking:
        // the lines that replaced the lost end hold nothing for those invoices.
        for (const QString& nummer :
             fehlendeBauplaene(ablage->rechnungen_, bauplaene, ablage->bauplanLaenge_)) {
            if (!ablage->ohneBauplan_.contains(nummer)) {
                ablage->ohneBauplan_.append(nummer);
                ablage->ohneBauplanGesichert_ = false;
            }
        }
    }
    ablage->meldeFehlendeBauplaene(ablage->ohneBauplan_);

    // An invoice whose XML was written but whose record never was still counts:
    // its number must never be drawn again.
    // Such a file is set aside: when its number is the last one drawn, the number
    // is given back and drawn again; otherwise it stays used and the gap is
    // recorded with its reason (below).
    const QMap<int, qint64> gespeichert = fund.hoechste;
    const QList<Waise> waisen =
        waisenUnter(ablage->nummernkreis_.nummernformat(), dateinamen.get(), ablage->stellen_);
    QStringList luecken;
    for (const Waise& w : waisen) {
        if (gibtZurueck(w, waisen, gespeichert) && ablage->legeBeiseite(w.name)) {
            ablage->befunde_.append(
                QStringLiteral("Die Rechnung %1 wurde beim Ausstellen unterbrochen und nie "
                               "verbucht. Ihre Datei liegt jetzt in ausgang/verworfen; die "
                               "Nummer wird erneut vergeben.")
                    .arg(w.name.chopped(4)));
            continue;
        }
        fund.sammle(w.jahr, w.zaehler);
        luecken.append(w.name);
    }
    for (int jahr : std::as_const(fund.jahre))
        ablage->nummernkreis_.setzeStand(jahr, fund.hoechste.value(jahr));
    const QMap<int, qint64> stand = ablage->nummernkreis_.stand();
    for (int jahr : std::as_const(fund.jahre))
        if (stand.contains(jahr)) ablage->jahresfolge_.append(jahr);

    if (ersteForm) {
        // On a full or read-only disk the archive still opens, for reading; the
        // upgrade is tried again before the first change.
        ablage->ersteForm_ = true;
        if (const auto fehler = ablage->stelleUm()) {
            ablage->befunde_.append(
                QStringLiteral("Das Rechnungsarchiv ließ sich nicht auf das neue Format umstellen "
                               "(%1). Es ist lesbar; Ausstellen und Ändern gelingen erst, wenn "
                               "wieder geschrieben werden kann.")
                    .arg(*fehler));
        } else {
            ablage->ersteForm_ = false;
        }
    }
    if (!luecken.isEmpty()) ablage->verzeichneLuecken(luecken);
    if (!ersteForm && ablage->journalZeilen_ >= kVerdichtenAb) {
        // Failing to fold the journal loses nothing: it is read again next time.
        ablage->verdichte();
    }
    return Oeffnung::erfolg(ablage);
}

bool Ablage::legeBeiseite(const QString& name) {
    const QDir ordner(ordner_);
    if (!ordner.mkpath(kVerworfen)) return false;
    const QDir beiseite(ordner.filePath(kVerworfen));
    // Never over an earlier file of that name: each one is kept.
    QString ziel = name;
    for (int n = 2; QFileInfo::exists(beiseite.filePath(ziel)); ++n)
        ziel = name.chopped(4) + QStringLiteral("-%1.xml").arg(n);
    return QFile::rename(QDir(belegOrdner()).filePath(name), beiseite.filePath(ziel));
}

void Ablage::verzeichneLuecken(const QStringList& namen) {
    const QList<Nummernluecke> vorher = luecken_;
    for (const QString& name : namen) {
        const QString nummer = name.chopped(4);
        const bool bekannt =
            std::any_of(luecken_.begin(), luecken_.end(),
                        [&](const Nummernluecke& l) { return l.nummer == nummer; });
        if (bekannt) continue;
        luecken_.append(Nummernluecke{
            nummer,
            QStringLiteral("Zu dieser Nummer lag eine XML-Datei im Archiv, aber kein Eintrag: "
                           "Das Ausstellen wurde unterbrochen, bevor die Rechnung verbucht war, "
                           "oder der Eintrag ging verloren. Da die Nummer nicht die zuletzt "
                           "vergebene war, wird sie nicht erneut vergeben. Die Datei liegt "
                           "unverändert in ausgang/verworfen."),
            plattform::uhr().heute()});
    }
    // The gap is on record before the file leaves; until then the file keeps
    // its number from being drawn again.
    if (luecken_ != vorher && verdichte()) {
        luecken_ = vorher;
        return;
    }
    for (const QString& name : namen) {
        if (!legeBeiseite(name)) continue;
        befunde_.append(QStringLiteral("Zur Nummer %1 lag eine XML-Datei ohne Eintrag im "
                                       "Archiv. Sie liegt jetzt in ausgang/verworfen; die Nummer "
                                       "bleibt frei, die Lücke ist im Archiv vermerkt und steht im "
                                       "Prüferpaket.")
                            .arg(name.chopped(4)));
    }
}

std::optional<QString> Ablage::stelleUmWennNoetig() {
    if (!ersteForm_) return std::nullopt;
    if (auto fehler = stelleUm()) return speicherfehler(*fehler);
    ersteForm_ = false;
    return std::nullopt;
}

void Ablage::meldeFehlendeBauplaene(const QStringList& nummern) {
    if (nummern.isEmpty()) return;
    const QStringList genannt = nummern.mid(0, 3);
    QString liste = genannt.join(QStringLiteral(", "));
    if (nummern.size() > genannt.size()) liste += QStringLiteral(" …");
    befunde_.append(
        (nummern.size() == 1 ? QStringLiteral("Zu 1 Rechnung (%1) fehlt der Bauplan").arg(liste)
                             : QStringLiteral("Zu %1 Rechnungen (%2) fehlt der Bauplan")
                                   .arg(nummern.size())
                                   .arg(liste)) +
        QStringLiteral(": Die Datei bauplaene.jsonl ist kürzer, als das Archiv erwartet. Ihre "
                       "archivierten XML-Dateien sind vollständig, doch PDF, Storno und Exporte "
                       "dieser Rechnungen lassen sich erst wieder erzeugen, wenn die Datei aus "
                       "einer Sicherung zurückgespielt ist."));
}

void Ablage::pruefeBauplanDatei() {
    // The file lost its end while the archive was open: what the records point
    // at stays out of reach of new lines, as on opening.
    const qint64 da = QFileInfo(bauplanDatei()).size();
    if (da < bauplanLaenge_) {
        bauplanAb_ = std::max(bauplanAb_, bauplanLaenge_);
        bauplanLaenge_ = da;
    }
}

std::optional<QString> Ablage::stelleUm() {
    // Every blueprint into the new file first. Until the index of the new format
    // replaces the old one, the old index with its blueprints stays in force and
    // the file is written again at the next opening.
    QByteArray zeilen;
    QList<qint64> stellen;
    stellen.reserve(rechnungen_.size());
    for (const AbgelegteRechnung& r : std::as_const(rechnungen_)) {
        if (r.bauplan.empty()) {
            stellen.append(-1);
            continue;
        }
        stellen.append(zeilen.size());
        zeilen += bauplanZeile(r.nummer, r.bauplan);
    }
    if (!zeilen.isEmpty()) {
        if (const auto fehler = speicher::schreibeAtomar(bauplanDatei(), zeilen)) return fehler;
    }
    const QList<AbgelegteRechnung> alt = rechnungen_;
    for (qsizetype i = 0; i < rechnungen_.size(); ++i) {
        AbgelegteRechnung& r = rechnungen_[i];
        if (stellen[i] < 0) continue;
        r.bauplanStelle = stellen[i];
        r.bauplanDatei = bauplanDatei();
        r.bauplan = Bauplan::object();
    }
    if (const auto fehler = schreibeIndex()) {
        rechnungen_ = alt;
        return fehler;
    }
    bauplanLaenge_ = zeilen.size();
    bauplanAb_ = 0;
    return std::nullopt;
}

std::optional<QString> Ablage::verdichte() {
    // An index of the first format holds blueprints that a light index would
    // drop; it is only ever replaced by the upgrade.
    if (ersteForm_) return stelleUmWennNoetig();
    return schreibeIndex();
}

std::optional<QString> Ablage::schreibeIndex() {
    jahreNachziehen();
    QByteArray text;
    text.reserve(64 + rechnungen_.size() * 400);
    text += "{\"format\":";
    text += QByteArray::number(kFormat);
    text += ",\"nummernformat\":";
    text += speicher::kompakt(nummernkreis_.nummernformat().toJson());
    text += ",\"nummernstand\":";
    text += speicher::kompakt(standJson());
    if (!luecken_.isEmpty()) {
        Json luecken = Json::array();
        for (const Nummernluecke& l : std::as_const(luecken_)) luecken.push_back(lueckeJson(l));
        text += ",\"luecken\":";
        text += speicher::kompakt(luecken);
    }
    if (!ohneBauplan_.isEmpty()) {
        Json ohne = Json::array();
        for (const QString& nummer : std::as_const(ohneBauplan_)) ohne.push_back(j(nummer));
        text += ",\"ohneBauplan\":";
        text += speicher::kompakt(ohne);
    }
    text += ",\"rechnungen\":[";
    for (qsizetype i = 0; i < rechnungen_.size(); ++i) {
        if (i > 0) text += ',';
        text += speicher::kompakt(rechnungen_[i].toJson());
    }
    text += "]}";
    if (const auto fehler = speicher::schreibeAtomar(index(), text)) return speicherfehler(*fehler);
    indexDa_ = true;
    ohneBauplanGesichert_ = true;
    // The index holds every change now; a journal left over by a crash at this
    // point is read again over it, which changes nothing.
    if (journalLaenge_ > 0 || QFileInfo::exists(journal())) {
        if (const auto fehler = speicher::entferne(journal())) return speicherfehler(*fehler);
    }
    journalLaenge_ = 0;
    journalZeilen_ = 0;
    return std::nullopt;
}

Ablage::Stand Ablage::merke() const {
    return Stand{nummernkreis_, jahresfolge_, rechnungen_.size(), {}, bauplanLaenge_};
}

void Ablage::stelleHer(Stand stand) {
    for (qsizetype i = stand.vorher.size() - 1; i >= 0; --i)
        rechnungen_[stand.vorher[i].first] = stand.vorher[i].second;
    while (rechnungen_.size() > stand.anzahl) {
        stellen_.remove(rechnungen_.last().nummer);
        rechnungen_.removeLast();
    }
    nummernkreis_ = std::move(stand.nummernkreis);
    jahresfolge_ = std::move(stand.jahresfolge);
    if (bauplanLaenge_ != stand.bauplanLaenge) {
        // A file of blueprints that only the undone step began goes entirely.
        if (stand.bauplanLaenge == 0)
            speicher::entferne(bauplanDatei());
        else
            speicher::kuerzeAuf(bauplanDatei(), stand.bauplanLaenge);
        bauplanLaenge_ = stand.bauplanLaenge;
    }
}

Ablage::Ausstellung Ablage::ausstellenUndAblegen(modell::Rechnung& entwurf) {
    // Whatever path leads here, an invoice the e-invoice rules reject draws no
    // number. Cancellations copy their original and do not come this way.
    if (const auto fehlt = pflichtangaben::pruefe(entwurf); !fehlt.isEmpty())
        return Ausstellung{{}, pflichtangaben::meldung(fehlt)};
    if (const auto fehler = stelleUmWennNoetig()) return Ausstellung{{}, nichtsAbgelegt(*fehler)};
    pruefeBauplanDatei();
    const modell::Rechnung unveraendert = entwurf;
    Stand vorher = merke();
    QList<qsizetype> geaendert;
    Ausstellung ergebnis = ablegen(entwurf, geaendert, vorher);
    if (!ergebnis.ok()) {
        entwurf = unveraendert;
        return ergebnis;
    }
    if (auto fehler = schreibeJournal(geaendert)) {
        const QString datei = rechnungen_.last().datei;
        stelleHer(std::move(vorher));
        speicher::entferne(QDir(belegOrdner()).filePath(datei));
        entwurf = unveraendert;
        return Ausstellung{{}, nichtsAbgelegt(*fehler)};
    }
    return ergebnis;
}

Ablage::Ausstellung Ablage::storniereUndAblege(const AbgelegteRechnung& eintragRef) {
    // A copy: the caller's reference may point into the list that issuing extends.
    const AbgelegteRechnung eintrag = eintragRef;
    modell::Rechnung original;
    try {
        original = rechnungAusBauplan(eintrag);
    } catch (const speicher::Lesefehler& e) {
        return Ausstellung{
            {},
            QStringLiteral("Die Rechnung %1 lässt sich nicht stornieren, ihr Bauplan "
                           "ist nicht lesbar: %2")
                .arg(eintrag.nummer, e.text())};
    }
    if (const auto fehler = stelleUmWennNoetig()) return Ausstellung{{}, nichtsAbgelegt(*fehler)};
    pruefeBauplanDatei();
    Stand vorher = merke();
    modell::Rechnung storno;
    {
        // The drawn number stays used when the cancellation cannot be formed.
        struct Nachzug {
            Ablage& ablage;
            ~Nachzug() { ablage.jahreNachziehen(); }
        } nachzug{*this};
        storno = original.stornieren(nummernkreis_, plattform::uhr().heute());
    }
    QList<qsizetype> geaendert;
    Ausstellung ergebnis = ablegen(storno, geaendert, vorher);
    if (!ergebnis.ok()) return ergebnis;

    // All records change together in one journal line, so a crash can never leave
    // the cancellation recorded and the original looking open.
    if (const qsizetype stelle = stelleVon(eintrag.nummer); stelle >= 0) {
        vorher.vorher.append(std::pair(stelle, rechnungen_[stelle]));
        ersetze(stelle, rechnungen_[stelle].kopie({.storniertDurch = storno.nummer}));
        geaendert.append(stelle);
    }
    for (const modell::Anzahlung& anzahlung : std::as_const(original.anzahlungen)) {
        const qsizetype stelle = stelleVon(anzahlung.nummer);
        if (stelle >= 0 && rechnungen_[stelle].verrechnetIn == eintrag.nummer) {
            vorher.vorher.append(std::pair(stelle, rechnungen_[stelle]));
            ersetze(stelle, rechnungen_[stelle].kopie({.verrechnungLoeschen = true}));
            geaendert.append(stelle);
        }
    }
    if (auto fehler = schreibeJournal(geaendert)) {
        const QString datei = rechnungen_[geaendert.first()].datei;
        stelleHer(std::move(vorher));
        speicher::entferne(QDir(belegOrdner()).filePath(datei));
        return Ausstellung{{}, nichtsAbgelegt(*fehler)};
    }
    return ergebnis;
}

std::optional<QString> Ablage::markiereBezahlt(const QString& nummer, const QDate& datum) {
    const qsizetype stelle = stelleVon(nummer);
    if (stelle < 0) return std::nullopt;
    // An unreadable payment day in the index would keep the archive from opening.
    if (!speicher::datumSpeicherbar(datum)) {
        return QStringLiteral("Das Zahlungsdatum ist ungültig.");
    }
    if (auto fehler = stelleUmWennNoetig()) return fehler;
    const AbgelegteRechnung alt = rechnungen_[stelle];
    ersetze(stelle, alt.kopie({.bezahltAm = datum}));
    auto fehler = schreibeJournal({stelle});
    if (fehler) ersetze(stelle, alt);
    return fehler;
}

std::optional<QString> Ablage::markiereGesendet(const QString& nummer, const QDateTime& zeit) {
    const qsizetype stelle = stelleVon(nummer);
    if (stelle < 0) return std::nullopt;
    if (auto fehler = stelleUmWennNoetig()) return fehler;
    const AbgelegteRechnung alt = rechnungen_[stelle];
    ersetze(stelle, alt.kopie({.gesendetAm = zeit}));
    auto fehler = schreibeJournal({stelle});
    if (fehler) ersetze(stelle, alt);
    return fehler;
}

std::optional<QString> Ablage::uebernimmNummernkreis(const modell::Nummernformat& format, int jahr,
                                                     qint64 letzteNummer) {
    if (!rechnungen_.isEmpty()) {
        return QStringLiteral("Der Nummernkreis läuft bereits — Format steht fest.");
    }
    if (const auto regel = format.fehler()) return regel;
    Stand vorher = merke();
    modell::Nummernkreis neu(format, nummernkreis_.stand());
    neu.setzeStand(jahr, letzteNummer);
    nummernkreis_ = std::move(neu);
    jahreNachziehen();
    auto fehler = verdichte();
    if (fehler) stelleHer(std::move(vorher));
    return fehler;
}

QList<AbgelegteRechnung> Ablage::offeneAnzahlungen(const QString& kundennummer) const {
    QList<AbgelegteRechnung> offen;
    for (const AbgelegteRechnung& r : rechnungen_) {
        if (r.typ == QLatin1String("386") && r.kundennummer == kundennummer && !r.storniertDurch &&
            !r.verrechnetIn) {
            offen.append(r);
        }
    }
    return offen;
}

Ablage::Ausstellung Ablage::ablegen(modell::Rechnung& entwurf, QList<qsizetype>& geaendert,
                                    Stand& vorher) {
    QByteArray xml;
    {
        // Years are noted even when forming the invoice fails after drawing: the
        // drawn number then stays used, as the caller is told.
        struct Nachzug {
            Ablage& ablage;
            ~Nachzug() { ablage.jahreNachziehen(); }
        } nachzug{*this};
        xml = entwurf.ausstellen(nummernkreis_);
    }
    const QString nummer = *entwurf.nummer;
    const QString datei = nummer + QStringLiteral(".xml");
    const QString xmlPfad = QDir(belegOrdner()).filePath(datei);
    // An issued invoice is never replaced, whatever the index says.
    const speicher::Neuanlage anlage = speicher::legeNeuAn(xmlPfad, xml);
    if (anlage.vorhanden) {
        throw modell::FestschreibungsFehler(
            QStringLiteral("Die Rechnungsnummer %1 ist bereits vergeben.").arg(nummer));
    }
    const auto scheitern = [&](const QString& grund) {
        stelleHer(std::move(vorher));
        return Ausstellung{{}, nichtsAbgelegt(grund)};
    };
    if (anlage.fehler) return scheitern(speicherfehler(*anlage.fehler));

    AbgelegteRechnung eintrag;
    eintrag.nummer = nummer;
    eintrag.datum = entwurf.datum;
    eintrag.kunde = entwurf.kaeufer.name;
    eintrag.netto = entwurf.nettoCent();
    eintrag.ust = entwurf.ustCent();
    eintrag.brutto = entwurf.bruttoCent();
    eintrag.typ = entwurf.typ;
    eintrag.referenzAuf = entwurf.referenzAuf;
    eintrag.kundennummer = entwurf.kaeufer.kennung;
    eintrag.sha256 = entwurf.sha256.value_or(QString());
    eintrag.datei = datei;
    const Bauplan bauplan = bauplanVon(entwurf, belegdesign_);
    uebernimmAusBauplan(eintrag, bauplan);
    const QByteArray zeile = bauplanZeile(nummer, bauplan);
    // Where the file is shorter than the records point, the gap up to the new
    // line is filled with empty lines: every position stays a line of its own,
    // and no old record's position ever holds the new line.
    const qint64 anfang = std::max(bauplanLaenge_, bauplanAb_);
    const QByteArray luecke(anfang - bauplanLaenge_, '\n');
    if (const auto fehler = speicher::haengeAn(bauplanDatei(), bauplanLaenge_, luecke + zeile)) {
        speicher::entferne(xmlPfad);
        return scheitern(speicherfehler(*fehler));
    }
    eintrag.bauplanStelle = anfang;
    eintrag.bauplanDatei = bauplanDatei();
    bauplanLaenge_ = anfang + zeile.size();
    geaendert.append(rechnungen_.size());
    stellen_.insert(nummer, rechnungen_.size());
    rechnungen_.append(std::move(eintrag));

    // A cancellation carries the negated down payments of the invoice it cancels;
    // they are not deducted again.
    if (entwurf.typ != QLatin1String("384")) {
        for (const modell::Anzahlung& anzahlung : std::as_const(entwurf.anzahlungen)) {
            const qsizetype stelle = stelleVon(anzahlung.nummer);
            if (stelle < 0) continue;
            vorher.vorher.append(std::pair(stelle, rechnungen_[stelle]));
            ersetze(stelle, rechnungen_[stelle].kopie({.verrechnetIn = nummer}));
            geaendert.append(stelle);
        }
    }
    return Ausstellung{xml, std::nullopt};
}

std::optional<QString> Ablage::schreibeJournal(const QList<qsizetype>& stellen) {
    // The first change of a new archive writes its index; from then on changes
    // are appended.
    if (!indexDa_) return verdichte();
    // A journal that is gone or shorter than written (removed or copied back
    // from outside) cannot take the next line; the records in memory are
    // complete, so they become the index and nothing of the lost lines is lost.
    if (journalLaenge_ > 0 && QFileInfo(journal()).size() < journalLaenge_) return verdichte();
    // Invoices found without their blueprint are noted in the index once, before
    // new lines fill the place where their blueprints were.
    if (!ohneBauplanGesichert_) return verdichte();
    jahreNachziehen();
    Json liste = Json::array();
    for (qsizetype stelle : stellen) liste.push_back(rechnungen_[stelle].toJson());
    Json zeile = Json::object();
    zeile["rechnungen"] = std::move(liste);
    zeile["nummernstand"] = standJson();
    QByteArray text = speicher::kompakt(zeile);
    text += '\n';
    if (const auto fehler = speicher::haengeAn(journal(), journalLaenge_, text))
        return speicherfehler(*fehler);
    journalLaenge_ += text.size();
    journalZeilen_ += 1;
    return std::nullopt;
}

void Ablage::ersetze(qsizetype stelle, AbgelegteRechnung neu) {
    rechnungen_[stelle] = std::move(neu);
}

qsizetype Ablage::stelleVon(const QString& nummer) const { return stellen_.value(nummer, -1); }

void Ablage::uebernimm(AbgelegteRechnung eintrag) {
    const qsizetype stelle = stelleVon(eintrag.nummer);
    if (stelle >= 0) {
        rechnungen_[stelle] = std::move(eintrag);
        return;
    }
    stellen_.insert(eintrag.nummer, rechnungen_.size());
    rechnungen_.append(std::move(eintrag));
}

void Ablage::jahreNachziehen() {
    const QMap<int, qint64> stand = nummernkreis_.stand();
    for (auto it = stand.keyBegin(); it != stand.keyEnd(); ++it)
        if (!jahresfolge_.contains(*it)) jahresfolge_.append(*it);
}

Json Ablage::standJson() const {
    Json stand = Json::object();
    const QMap<int, qint64> staende = nummernkreis_.stand();
    for (int jahr : std::as_const(jahresfolge_)) {
        if (staende.contains(jahr))
            stand[QString::number(jahr).toStdString()] = staende.value(jahr);
    }
    return stand;
}

}  // namespace ablage
