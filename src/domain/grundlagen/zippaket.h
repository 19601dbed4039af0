// Packing the ZIP packages Kontivo writes (backup, DATEV handover, auditor
// export): a ZIP built in memory with libzip, entries in the given order at the
// given names (UTF-8), deflated; libzip stamps every entry with the time of
// packing.
#pragma once

#include <zip.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <stdexcept>
#include <utility>

namespace zippaket {

using Eintraege = QList<std::pair<QString, QByteArray>>;

// The ZIP of these entries. libzip only fails here when memory runs out; that is
// no expected failure of a package, so it is thrown as std::runtime_error.
inline QByteArray packe(const Eintraege& eintraege) {
    const auto scheitern = [](zip_error_t* fehler) {
        const std::string text = zip_error_strerror(fehler);
        zip_error_fini(fehler);
        throw std::runtime_error("ZIP konnte nicht erstellt werden: " + text);
    };
    zip_error_t fehler;
    zip_error_init(&fehler);
    zip_source_t* ziel = zip_source_buffer_create(nullptr, 0, 0, &fehler);
    if (!ziel) scheitern(&fehler);
    zip_t* archiv = zip_open_from_source(ziel, ZIP_TRUNCATE, &fehler);
    if (!archiv) {
        zip_source_free(ziel);
        scheitern(&fehler);
    }
    zip_error_fini(&fehler);
    // The archive frees its source on close, but the bytes are read after that.
    zip_source_keep(ziel);
    // The archive's error outlives neither the archive nor the buffer, so it is
    // copied before both are given up.
    const auto aufgeben = [&]() {
        zip_error_t kopie;
        zip_error_init(&kopie);
        zip_error_set(&kopie, zip_error_code_zip(zip_get_error(archiv)), 0);
        zip_discard(archiv);
        zip_source_free(ziel);
        scheitern(&kopie);
    };
    for (const auto& [name, inhalt] : eintraege) {
        // libzip reads the bytes only at zip_close; `eintraege` outlives it.
        zip_source_t* quelle =
            zip_source_buffer(archiv, inhalt.constData(), zip_uint64_t(inhalt.size()), 0);
        const QByteArray utf8 = name.toUtf8();
        if (!quelle || zip_file_add(archiv, utf8.constData(), quelle, ZIP_FL_ENC_UTF_8) < 0) {
            if (quelle) zip_source_free(quelle);
            aufgeben();
        }
    }
    if (zip_close(archiv) < 0) aufgeben();
    QByteArray zip;
    bool gelesen = false;
    if (zip_source_open(ziel) == 0) {
        zip_source_seek(ziel, 0, SEEK_END);
        const zip_int64_t laenge = zip_source_tell(ziel);
        zip_source_seek(ziel, 0, SEEK_SET);
        if (laenge >= 0) {
            zip.resize(qsizetype(laenge));
            gelesen =
                laenge == 0 || zip_source_read(ziel, zip.data(), zip_uint64_t(laenge)) == laenge;
        }
        zip_source_close(ziel);
    }
    zip_source_free(ziel);
    if (!gelesen) throw std::runtime_error("ZIP konnte nicht gelesen werden.");
    return zip;
}

}  // namespace zippaket
