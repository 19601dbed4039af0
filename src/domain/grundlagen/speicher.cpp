#include "domain/grundlagen/speicher.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "domain/grundlagen/lesezugang.h"
#include "domain/grundlagen/speicher_anhang.h"

template class nlohmann::basic_json<nlohmann::ordered_map>;

namespace speicher {

namespace {

QString systemfehler() { return QString::fromLocal8Bit(std::strerror(errno)); }

const Json* feld(const Json& objekt, const char* schluessel) {
    if (!objekt.is_object()) throw Lesefehler(QStringLiteral("Kein JSON-Objekt"));
    const auto it = objekt.find(schluessel);
    if (it == objekt.end() || it->is_null()) return nullptr;
    return &*it;
}

// Writes every byte, retrying short writes and interrupted calls.
bool schreibeAlles(int fd, const QByteArray& daten) {
    const char* p = daten.constData();
    qsizetype rest = daten.size();
    while (rest > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(rest));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        rest -= n;
    }
    return true;
}

// Makes a rename or a newly created entry in the folder of `pfad` durable.
void ordnerSichern(const QString& pfad) {
    const QByteArray ordner = QFile::encodeName(QFileInfo(pfad).absolutePath());
    const int dfd = ::open(ordner.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

}  // namespace

QByteArray kompakt(const Json& wert) {
    const std::string s = wert.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

std::optional<QString> schreibeAtomar(const QString& pfad, const QByteArray& daten) {
    const QByteArray ziel = QFile::encodeName(pfad);
    const QByteArray tmp = ziel + ".tmp";
    // A leftover of a crash, or a link someone planted there, goes first; the
    // new file is then created exclusively, so a link at that name is never
    // followed and its target never written.
    if (::unlink(tmp.constData()) != 0 && errno != ENOENT) return systemfehler();
    const int fd =
        ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return systemfehler();
    if (!schreibeAlles(fd, daten) || ::fsync(fd) != 0) {
        const QString fehler = systemfehler();
        ::close(fd);
        ::unlink(tmp.constData());
        return fehler;
    }
    // A temporary file that never became the file is removed, so no stale copy
    // of half-saved data is left beside the store.
    const auto aufgeben = [&tmp]() {
        const QString fehler = systemfehler();
        ::unlink(tmp.constData());
        return fehler;
    };
    if (::close(fd) != 0) return aufgeben();
    // rename(2) replaces the old file in one step; QFile::rename would refuse.
    if (::rename(tmp.constData(), ziel.constData()) != 0) return aufgeben();
    // Make the rename itself durable.
    ordnerSichern(pfad);
    return std::nullopt;
}

Neuanlage legeNeuAn(const QString& pfad, const QByteArray& daten) {
    const QByteArray name = QFile::encodeName(pfad);
    // O_EXCL also refuses a symbolic link of that name, dangling or not.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST) return Neuanlage{true, std::nullopt};
        return Neuanlage{false, systemfehler()};
    }
    if (!schreibeAlles(fd, daten) || ::fsync(fd) != 0) {
        const QString fehler = systemfehler();
        ::close(fd);
        ::unlink(name.constData());
        return Neuanlage{false, fehler};
    }
    if (::close(fd) != 0) {
        const QString fehler = systemfehler();
        ::unlink(name.constData());
        return Neuanlage{false, fehler};
    }
    ordnerSichern(pfad);
    return {};
}

std::optional<QString> haengeAn(const QString& pfad, qint64 ab, const QByteArray& daten) {
    const QByteArray name = QFile::encodeName(pfad);
    bool neu = false;
    int fd = ::open(name.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        neu = fd >= 0;
    }
    if (fd < 0) return systemfehler();
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const QString fehler = systemfehler();
        ::close(fd);
        return fehler;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return QStringLiteral("keine gewöhnliche Datei");
    }
    // The caller wrote `ab` bytes to this file. A file that is gone or shorter
    // was removed or replaced from outside; writing at `ab` would fill the gap
    // with zero bytes and leave a file no reader takes.
    if (st.st_size < ab) {
        if (neu) ::unlink(name.constData());
        ::close(fd);
        return QStringLiteral(
                   "Die Datei %1 fehlt oder ist kürzer als zuletzt geschrieben; sie "
                   "wurde außerhalb von Kontivo verändert")
            .arg(QFileInfo(pfad).fileName());
    }
    const auto aufgeben = [&]() {
        const QString fehler = systemfehler();
        // Nothing of the failed append may stay for a later reader, nor a file
        // that only it created.
        if (neu)
            ::unlink(name.constData());
        else if (::ftruncate(fd, ab) == 0)
            ::fsync(fd);
        ::close(fd);
        return fehler;
    };
    if (::ftruncate(fd, ab) != 0 || ::lseek(fd, ab, SEEK_SET) != ab) return aufgeben();
    if (!schreibeAlles(fd, daten) || ::fsync(fd) != 0) return aufgeben();
    if (::close(fd) != 0) return systemfehler();
    if (neu) ordnerSichern(pfad);
    return std::nullopt;
}

void kuerzeAuf(const QString& pfad, qint64 laenge) {
    const QByteArray name = QFile::encodeName(pfad);
    const int fd = ::open(name.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    if (::ftruncate(fd, laenge) == 0) ::fsync(fd);
    ::close(fd);
}

std::optional<QString> entferne(const QString& pfad) {
    const QByteArray name = QFile::encodeName(pfad);
    if (::unlink(name.constData()) != 0) {
        if (errno == ENOENT) return std::nullopt;
        return systemfehler();
    }
    ordnerSichern(pfad);
    return std::nullopt;
}

QByteArray leseZeile(const QString& pfad, qint64 ab, qint64 hoechstens) {
    const QByteArray name = QFile::encodeName(pfad);
    const auto unlesbar = [&pfad](const QString& grund) {
        return Lesefehler(QStringLiteral("%1 ist nicht lesbar: %2").arg(pfad, grund),
                          Oeffnungsfehler::dateiUnlesbar);
    };
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw unlesbar(systemfehler());
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw unlesbar(QStringLiteral("keine gewöhnliche Datei"));
    }
    QByteArray zeile;
    char puffer[65536];
    qint64 stelle = ab;
    while (zeile.size() <= hoechstens) {
        const ssize_t n = ::pread(fd, puffer, sizeof puffer, stelle);
        if (n < 0) {
            if (errno == EINTR) continue;
            const QString grund = systemfehler();
            ::close(fd);
            throw unlesbar(grund);
        }
        if (n == 0) break;
        const void* ende = std::memchr(puffer, '\n', static_cast<size_t>(n));
        if (ende) {
            zeile.append(puffer, static_cast<const char*>(ende) - puffer);
            ::close(fd);
            return zeile;
        }
        zeile.append(puffer, n);
        stelle += n;
    }
    ::close(fd);
    throw unlesbar(QStringLiteral("keine vollständige Zeile an Stelle %1").arg(ab));
}

Lesezugang oeffneZumLesen(const QString& pfad, QFile& datei) {
    const QByteArray name = QFile::encodeName(pfad);
    // Non-blocking, so a FIFO or device in the file's place cannot hang the
    // opening; only a regular file is read.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return Lesezugang{true, std::nullopt};
        return Lesezugang{false, systemfehler()};
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const QString grund = systemfehler();
        ::close(fd);
        return Lesezugang{false, grund};
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return Lesezugang{false, QStringLiteral("keine gewöhnliche Datei")};
    }
    if (!datei.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Lesezugang{false, datei.errorString()};
    }
    return {};
}

namespace {
// The size of a huge page where the system has them.
constexpr qsizetype kGrosseSeite = qsizetype(2) << 20;
}  // namespace

std::optional<QByteArray> leseDatei(const QString& pfad) {
    QFile f;
    const Lesezugang zugang = oeffneZumLesen(pfad, f);
    if (zugang.fehlt) return std::nullopt;
    const auto unlesbar = [&pfad](const QString& grund) {
        return Lesefehler(QStringLiteral("%1 ist nicht lesbar: %2").arg(pfad, grund),
                          Oeffnungsfehler::dateiUnlesbar);
    };
    if (zugang.fehler) throw unlesbar(*zugang.fehler);
    QByteArray inhalt;
    const qint64 groesse = f.size();
    if (groesse >= kGrosseSeite) {
        inhalt.resize(groesse);
        erbitteGrosseSeiten(inhalt.data(), groesse);
        qint64 gelesen = 0;
        while (gelesen < groesse) {
            const qint64 n = f.read(inhalt.data() + gelesen, groesse - gelesen);
            if (n <= 0) break;
            gelesen += n;
        }
        // The file may have changed its length meanwhile.
        inhalt.truncate(gelesen);
        if (f.error() == QFileDevice::NoError) inhalt += f.readAll();
    } else {
        inhalt = f.readAll();
    }
    if (f.error() != QFileDevice::NoError) throw unlesbar(f.errorString());
    return inhalt;
}

void erbitteGrosseSeiten(void* anfang, qsizetype laenge) {
#ifdef MADV_HUGEPAGE
    const auto a = (reinterpret_cast<std::uintptr_t>(anfang) + kGrosseSeite - 1) &
                   ~std::uintptr_t(kGrosseSeite - 1);
    const auto e = (reinterpret_cast<std::uintptr_t>(anfang) + std::uintptr_t(laenge)) &
                   ~std::uintptr_t(kGrosseSeite - 1);
    if (e > a) ::madvise(reinterpret_cast<void*>(a), e - a, MADV_HUGEPAGE);
#else
    (void)anfang;
    (void)laenge;
#endif
}

QStringList namenImOrdner(const QString& ordner) {
    QStringList namen;
    DIR* verzeichnis = ::opendir(QFile::encodeName(ordner).constData());
    if (!verzeichnis) return namen;
    while (const dirent* eintrag = ::readdir(verzeichnis)) {
        const char* name = eintrag->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        namen.append(QFile::decodeName(name));
    }
    ::closedir(verzeichnis);
    return namen;
}

bool tiefeHoechstens(QByteArrayView json, int grenze) {
    int tiefe = 0;
    bool inText = false;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (inText) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inText = false;
            }
        } else if (c == '"') {
            inText = true;
        } else if (c == '{' || c == '[') {
            if (++tiefe > grenze) return false;
        } else if (c == '}' || c == ']') {
            --tiefe;
        }
    }
    return true;
}

Json leseObjekt(const QByteArray& utf8) {
    // The JSON library nests its values as deep as the text does, and copying,
    // comparing or dumping them recurses: a file nested a hundred thousand
    // levels deep would overflow the stack. Kontivo's own files need a handful.
    if (!tiefeHoechstens(utf8, maxJsonTiefe)) {
        throw Lesefehler(
            QStringLiteral("JSON zu tief verschachtelt (mehr als %1 Ebenen)").arg(maxJsonTiefe));
    }
    Json wert = Json::parse(utf8.constBegin(), utf8.constEnd(), nullptr, false);
    if (wert.is_discarded()) throw Lesefehler(QStringLiteral("Kein gültiges JSON"));
    if (!wert.is_object()) throw Lesefehler(QStringLiteral("Kein JSON-Objekt"));
    return wert;
}

Json& haengeAn(Json& eltern, const std::string& schluessel, Json wert) {
    if (eltern.is_array()) {
        eltern.push_back(std::move(wert));
        return eltern.back();
    }
    Json& ziel = eltern[schluessel];
    ziel = std::move(wert);
    return ziel;
}

namespace {

// Builds the trees of a SAX reading: the object around the list, and each of the
// list's elements in turn, handed on when complete.
class Listenleser : public nlohmann::json_sax<Json> {
public:
    Listenleser(std::string_view liste, const std::function<void(Json&&)>& jedes)
        : liste_(liste), jedes_(jedes) {}

    Json rest;
    bool gescheitert = false;

    bool null() override { return wert(Json()); }
    bool boolean(bool b) override { return wert(Json(b)); }
    bool number_integer(number_integer_t n) override { return wert(Json(n)); }
    bool number_unsigned(number_unsigned_t n) override { return wert(Json(n)); }
    bool number_float(number_float_t n, const string_t&) override { return wert(Json(n)); }
    bool string(string_t& t) override { return wert(Json(std::move(t))); }
    bool binary(binary_t&) override { return scheitern(); }
    bool key(string_t& k) override {
        schluessel_ = std::move(k);
        return true;
    }
    bool start_object(std::size_t) override {
        if (!obenDa_) {
            obenDa_ = true;
            rest = Json::object();
            stapel_.push_back(&rest);
            return true;
        }
        if (anDerListe()) return scheitern();
        stapel_.push_back(&kind(Json::object()));
        return true;
    }
    bool end_object() override { return fertig(); }
    bool start_array(std::size_t) override {
        if (!obenDa_) return scheitern();
        if (anDerListe()) {
            if (listeGesehen_) return scheitern();
            listeGesehen_ = true;
            inListe_ = true;
            return true;
        }
        stapel_.push_back(&kind(Json::array()));
        return true;
    }
    bool end_array() override {
        if (inListe_ && stapel_.size() == 1) {
            inListe_ = false;
            return true;
        }
        return fertig();
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return scheitern();
    }

private:
    // Whether the next value is the list's: a member of the outer object only.
    bool anDerListe() const { return !inListe_ && stapel_.size() == 1 && schluessel_ == liste_; }
    bool wert(Json w) {
        if (!obenDa_ || anDerListe()) return scheitern();
        kind(std::move(w));
        weiterreichen();
        return true;
    }
    bool fertig() {
        stapel_.pop_back();
        weiterreichen();
        return true;
    }
    // An element of the list that is complete goes to the caller.
    void weiterreichen() {
        if (inListe_ && stapel_.size() == 1) jedes_(std::exchange(element_, Json()));
    }
    Json& kind(Json w) {
        if (inListe_ && stapel_.size() == 1) {
            element_ = std::move(w);
            return element_;
        }
        return haengeAn(*stapel_.back(), schluessel_, std::move(w));
    }
    bool scheitern() {
        gescheitert = true;
        return false;
    }

    std::string_view liste_;
    const std::function<void(Json&&)>& jedes_;
    std::vector<Json*> stapel_;
    std::string schluessel_;
    Json element_;
    bool obenDa_ = false;
    bool inListe_ = false;
    bool listeGesehen_ = false;
};

}  // namespace

std::optional<Json> leseListenweise(const QByteArray& utf8, std::string_view liste,
                                    const std::function<void(Json&&)>& jedes) {
    if (!tiefeHoechstens(utf8, maxJsonTiefe)) return std::nullopt;
    Listenleser leser(liste, jedes);
    if (!Json::sax_parse(utf8.constBegin(), utf8.constEnd(), &leser) || leser.gescheitert)
        return std::nullopt;
    return std::move(leser.rest);
}

QString text(const Json& wert) {
    if (!wert.is_string()) throw Lesefehler(QStringLiteral("Text erwartet"));
    return QString::fromStdString(wert.get_ref<const std::string&>());
}

QString pflichtText(const Json& objekt, const char* schluessel) {
    const auto t = optText(objekt, schluessel);
    if (!t) feldFehlt(schluessel);
    return *t;
}

std::optional<QString> optText(const Json& objekt, const char* schluessel) {
    const Json* w = feld(objekt, schluessel);
    if (!w) return std::nullopt;
    if (!w->is_string()) feldFalsch(schluessel, "Text");
    return QString::fromStdString(w->get_ref<const std::string&>());
}

qint64 pflichtGanz(const Json& objekt, const char* schluessel) {
    const auto z = optGanz(objekt, schluessel);
    if (!z) feldFehlt(schluessel);
    return *z;
}

std::optional<qint64> optGanz(const Json& objekt, const char* schluessel) {
    const Json* w = feld(objekt, schluessel);
    if (!w) return std::nullopt;
    if (w->is_number_unsigned()) {
        const auto u = w->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) {
            feldFalsch(schluessel, "ganze Zahl");
        }
        return static_cast<qint64>(u);
    }
    if (!w->is_number_integer()) feldFalsch(schluessel, "ganze Zahl");
    return w->get<qint64>();
}

bool pflichtWahr(const Json& objekt, const char* schluessel) {
    const auto b = optWahr(objekt, schluessel);
    if (!b) feldFehlt(schluessel);
    return *b;
}

std::optional<bool> optWahr(const Json& objekt, const char* schluessel) {
    const Json* w = feld(objekt, schluessel);
    if (!w) return std::nullopt;
    if (!w->is_boolean()) feldFalsch(schluessel, "Wahrheitswert");
    return w->get<bool>();
}

const Json& pflichtObjekt(const Json& objekt, const char* schluessel) {
    const Json* w = optObjekt(objekt, schluessel);
    if (!w) feldFehlt(schluessel);
    return *w;
}

const Json* optObjekt(const Json& objekt, const char* schluessel) {
    const Json* w = feld(objekt, schluessel);
    if (w && !w->is_object()) feldFalsch(schluessel, "Objekt");
    return w;
}

const Json* optListe(const Json& objekt, const char* schluessel) {
    const Json* w = feld(objekt, schluessel);
    if (w && !w->is_array()) feldFalsch(schluessel, "Liste");
    return w;
}

QDate pflichtDatum(const Json& objekt, const char* schluessel) {
    const auto d = optDatum(objekt, schluessel);
    if (!d) feldFehlt(schluessel);
    return *d;
}

std::optional<QDate> optDatum(const Json& objekt, const char* schluessel) {
    const Json* w = feld(objekt, schluessel);
    if (!w) return std::nullopt;
    if (!w->is_string()) feldFalsch(schluessel, "Text");
    const auto d = datumAusText(w->get_ref<const std::string&>());
    if (!d) feldFalsch(schluessel, "Datum JJJJ-MM-TT");
    return d;
}

std::optional<QDate> datumAusText(std::string_view text) {
    // By hand: Qt's parser for a date format costs microseconds per call, and an
    // archive holds tens of thousands of dates.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    const auto zahl = [&](std::size_t von, std::size_t laenge) {
        int wert = 0;
        for (std::size_t i = von; i < von + laenge; ++i) {
            if (text[i] < '0' || text[i] > '9') return -1;
            wert = wert * 10 + (text[i] - '0');
        }
        return wert;
    };
    const QDate datum(zahl(0, 4), zahl(5, 2), zahl(8, 2));
    if (!datumSpeicherbar(datum)) return std::nullopt;
    return datum;
}

void feldFalsch(const char* schluessel, const char* erwartet) {
    throw Lesefehler(QStringLiteral("Feld \"%1\": %2 erwartet")
                         .arg(QString::fromUtf8(schluessel), QString::fromUtf8(erwartet)));
}

void feldFehlt(const char* schluessel) {
    throw Lesefehler(QStringLiteral("Feld \"%1\" fehlt").arg(QString::fromUtf8(schluessel)));
}

}  // namespace speicher
