// Mechanisms every document store shares: compact ordered JSON, strict typed
// reading, and writing a file so that a crash never leaves it half written.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace speicher {

using Json = nlohmann::ordered_json;

}  // namespace speicher

// The JSON type's members are compiled once, in the store library, instead of
// again in every source that uses them.
extern template class nlohmann::basic_json<nlohmann::ordered_map>;

namespace speicher {

// Why a store could not be opened. Callers branch on the kind; the text beside it
// is for people.
enum class Oeffnungsfehler {
    keiner,               // opened
    datenordnerFehlt,     // the platform names no data folder
    ordnerNichtAnlegbar,  // the store's folder cannot be created
    dateiUnlesbar,        // the store's file exists but cannot be read
    inhaltFehlerhaft,     // the file's content does not have the expected form
};

// What every store opener gives: the store, or the kind of failure and the
// German reason why it could not be opened.
template <typename T>
struct Oeffnung {
    std::shared_ptr<T> geoeffnet;  // none when the opening failed
    Oeffnungsfehler art = Oeffnungsfehler::keiner;
    QString fehler;
    bool ok() const { return geoeffnet != nullptr; }

    static Oeffnung erfolg(std::shared_ptr<T> speicher) {
        return {std::move(speicher), Oeffnungsfehler::keiner, {}};
    }
    static Oeffnung fehlschlag(Oeffnungsfehler art, QString text) {
        return {nullptr, art, std::move(text)};
    }
};

// A stored file or object does not have the expected form, or cannot be read at
// all (`art`). Store openers catch it and fail the opening with its kind and text.
class Lesefehler : public std::runtime_error {
public:
    explicit Lesefehler(const QString& text,
                        Oeffnungsfehler art = Oeffnungsfehler::inhaltFehlerhaft)
        : std::runtime_error(text.toStdString()), art_(art) {}
    QString text() const { return QString::fromStdString(what()); }
    Oeffnungsfehler art() const { return art_; }

private:
    Oeffnungsfehler art_;
};

// ---- Writing -----------------------------------------------------------------

// Compact JSON (no white space), UTF-8, keys in insertion order.
QByteArray kompakt(const Json& wert);

// Writes `daten` to `<pfad>.tmp`, flushes it to disk and renames it over `pfad`
// in one step. The old file stays intact when anything fails. Returns an error
// text, or none on success.
std::optional<QString> schreibeAtomar(const QString& pfad, const QByteArray& daten);

// Creates `pfad` only when no entry of that name exists yet (a file, folder or
// symbolic link of that name is never followed or replaced), writes `daten` and
// flushes the file and its folder to disk. A file left half written is removed
// again. For documents that must never be overwritten once written.
struct Neuanlage {
    bool vorhanden = false;         // an entry of that name exists already; nothing written
    std::optional<QString> fehler;  // the system's reason when writing failed
    bool ok() const { return !vorhanden && !fehler; }
};
Neuanlage legeNeuAn(const QString& pfad, const QByteArray& daten);

// ---- Reading -----------------------------------------------------------------

// Reads a whole file; none when it does not exist. Throws Lesefehler when it
// exists but cannot be read, or is no regular file (a FIFO or device in its
// place is refused without waiting on it).
std::optional<QByteArray> leseDatei(const QString& pfad);

// Asks the system to back the whole 2 MiB stretches of a large, fresh buffer
// with huge pages, where it offers them: filling it then maps a few pages
// instead of thousands, which is most of the cost of a large first read.
// Changes nothing the buffer holds; does nothing where huge pages are off.
void erbitteGrosseSeiten(void* anfang, qsizetype laenge);

// The names of every entry in a folder, unsorted, without "." and "..". Reads
// no entry's metadata: a folder of tens of thousands of documents is listed
// in a few milliseconds. Empty when the folder cannot be read.
QStringList namenImOrdner(const QString& ordner);

// Nesting of objects and lists a stored file may have; Kontivo's deepest file
// needs far fewer levels.
inline constexpr int maxJsonTiefe = 64;

// Whether no object or list in the JSON text is nested deeper than `grenze`
// levels (brackets inside strings do not count). Linear, without recursion.
bool tiefeHoechstens(QByteArrayView json, int grenze);

// Decodes UTF-8 JSON text that must be an object, nested at most maxJsonTiefe
// levels. Throws Lesefehler.
Json leseObjekt(const QByteArray& utf8);

// For readers that build a tree value by value: puts `wert` into `eltern`, at
// the end of a list or under `schluessel` of an object (a key given twice keeps
// the last value, in the place of the first, as the library's own reading does),
// and returns the value's place.
Json& haengeAn(Json& eltern, const std::string& schluessel, Json wert);

// Reads UTF-8 JSON text that must be an object as leseObjekt does, but hands
// each element of its top-level list `liste` to `jedes` as a tree of its own as
// soon as it is read, so the tree of the whole file never stands in memory at
// once; returns the object without that member. None when the text is not such
// an object (not valid JSON, nested too deep, `liste` twice or not a list):
// leseObjekt then names the fault. What `jedes` throws ends the reading and
// reaches the caller.
std::optional<Json> leseListenweise(const QByteArray& utf8, std::string_view liste,
                                    const std::function<void(Json&&)>& jedes);

// Text <-> JSON.
inline Json j(const QString& s) { return Json(s.toStdString()); }
QString text(const Json& wert);  // the value must be a JSON string

// Typed access to an object's key. "pflicht" fails when the key is absent or
// null; "opt" gives none for absent or null. Both fail on a wrong type. Integers
// must be JSON integers (1.0 is not an integer).
QString pflichtText(const Json& objekt, const char* schluessel);
std::optional<QString> optText(const Json& objekt, const char* schluessel);
qint64 pflichtGanz(const Json& objekt, const char* schluessel);
std::optional<qint64> optGanz(const Json& objekt, const char* schluessel);
bool pflichtWahr(const Json& objekt, const char* schluessel);
std::optional<bool> optWahr(const Json& objekt, const char* schluessel);
const Json& pflichtObjekt(const Json& objekt, const char* schluessel);
const Json* optObjekt(const Json& objekt, const char* schluessel);
const Json* optListe(const Json& objekt, const char* schluessel);

// Dates are stored as YYYY-MM-DD (textform::datumIso).
// Whether datumIso writes the date so that pflichtDatum reads it back: a valid
// date of the years 1 to 9999. Anything else must not reach a stored file.
inline bool datumSpeicherbar(const QDate& datum) {
    return datum.isValid() && datum.year() >= 1 && datum.year() <= 9999;
}
QDate pflichtDatum(const Json& objekt, const char* schluessel);
std::optional<QDate> optDatum(const Json& objekt, const char* schluessel);
// The date a stored text of exactly that form names; none for any other text
// or a day that does not exist.
std::optional<QDate> datumAusText(std::string_view text);

// The failures of the typed access, for a reader that goes through an object's
// keys itself: the key is absent, or its value has another type than `erwartet`.
[[noreturn]] void feldFehlt(const char* schluessel);
[[noreturn]] void feldFalsch(const char* schluessel, const char* erwartet);

}  // namespace speicher
