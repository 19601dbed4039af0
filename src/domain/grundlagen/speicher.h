// Mechanisms every document store shares: compact ordered JSON, strict typed
// reading, and writing a file so that a crash never leaves it half written.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

namespace speicher {

using Json = nlohmann::ordered_json;

// A stored file or object does not have the expected form. Store openers catch it
// and fail the opening with its text.
class Lesefehler : public std::runtime_error {
public:
    explicit Lesefehler(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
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
// exists but cannot be read.
std::optional<QByteArray> leseDatei(const QString& pfad);

// Decodes UTF-8 JSON text that must be an object. Throws Lesefehler.
Json leseObjekt(const QByteArray& utf8);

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

}  // namespace speicher
