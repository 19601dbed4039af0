// Test helpers for ZIP packages: reading one with libzip, and writing one by hand
// with full control over names, sizes and attributes, so tests can craft the
// hostile packages no well-behaved ZIP library would write.
#pragma once

#include <zip.h>
#include <zlib.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace zipbau {

// The entries of a ZIP in archive order; none when libzip cannot open it.
inline std::optional<QList<std::pair<QString, QByteArray>>> lies(const QByteArray& zip) {
    zip_error_t fehler;
    zip_error_init(&fehler);
    zip_source_t* quelle =
        zip_source_buffer_create(zip.constData(), zip_uint64_t(zip.size()), 0, &fehler);
    zip_t* archiv =
        quelle ? zip_open_from_source(quelle, ZIP_RDONLY | ZIP_CHECKCONS, &fehler) : nullptr;
    zip_error_fini(&fehler);
    if (!archiv) {
        if (quelle) zip_source_free(quelle);
        return std::nullopt;
    }
    QList<std::pair<QString, QByteArray>> eintraege;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archiv, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(archiv, zip_uint64_t(i), 0, &st);
        QByteArray inhalt(qsizetype(st.size), '\0');
        zip_file_t* datei = zip_fopen_index(archiv, zip_uint64_t(i), 0);
        if (!datei || zip_fread(datei, inhalt.data(), st.size) != zip_int64_t(st.size)) {
            if (datei) zip_fclose(datei);
            zip_close(archiv);
            return std::nullopt;
        }
        zip_fclose(datei);
        eintraege.append({QString::fromUtf8(zip_get_name(archiv, zip_uint64_t(i), 0)), inhalt});
    }
    zip_discard(archiv);
    return eintraege;
}

// One entry of a hand-made ZIP.
struct Eintrag {
    Eintrag(QByteArray n, QByteArray i = {}, quint32 modus = 0100644)
        : name(std::move(n)), inhalt(std::move(i)), unixModus(modus) {}
    QByteArray name;
    QByteArray inhalt;
    quint32 unixModus = 0100644;  // S_IFREG | 0644; 0120777 is a symlink, 020644 a device
    std::optional<quint32> angeblicheGroesse;  // declared uncompressed size, when it should lie
    bool komprimiert = false;                  // deflate instead of stored
    std::optional<quint32> crc;                // a wrong checksum, when wanted
    bool utf8Kennung = true;                   // the flag saying the name is UTF-8
};

namespace detail {
inline void u16(QByteArray& b, quint32 v) {
    b.append(char(v & 0xff)).append(char((v >> 8) & 0xff));
}
inline void u32(QByteArray& b, quint32 v) {
    u16(b, v & 0xffff);
    u16(b, v >> 16);
}
inline QByteArray roh(const QByteArray& daten) {
    z_stream s{};
    deflateInit2(&s, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    QByteArray aus(qsizetype(deflateBound(&s, uLong(daten.size()))), '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(daten.constData()));
    s.avail_in = uInt(daten.size());
    s.next_out = reinterpret_cast<Bytef*>(aus.data());
    s.avail_out = uInt(aus.size());
    deflate(&s, Z_FINISH);
    aus.resize(qsizetype(s.total_out));
    deflateEnd(&s);
    return aus;
}
}  // namespace detail

// Writes a ZIP with exactly these entries, in this order.
inline QByteArray baue(const QList<Eintrag>& eintraege) {
    using detail::u16;
    using detail::u32;
    QByteArray datei, verzeichnis;
    for (const Eintrag& e : eintraege) {
        const QByteArray gepackt = e.komprimiert ? detail::roh(e.inhalt) : e.inhalt;
        const quint32 crc = e.crc.value_or(quint32(
            crc32(0, reinterpret_cast<const Bytef*>(e.inhalt.constData()), uInt(e.inhalt.size()))));
        const quint32 groesse = e.angeblicheGroesse.value_or(quint32(e.inhalt.size()));
        const quint32 methode = e.komprimiert ? 8 : 0;
        const quint32 versatz = quint32(datei.size());
        u32(datei, 0x04034b50);
        u16(datei, 20);
        u16(datei, e.utf8Kennung ? 0x0800 : 0);
        u16(datei, methode);
        u16(datei, 0);
        u16(datei, 0x5a21);  // 2025-01-01 00:00
        u32(datei, crc);
        u32(datei, quint32(gepackt.size()));
        u32(datei, groesse);
        u16(datei, quint32(e.name.size()));
        u16(datei, 0);
        datei += e.name;
        datei += gepackt;

        u32(verzeichnis, 0x02014b50);
        u16(verzeichnis, (3u << 8) | 20);
        u16(verzeichnis, 20);
        u16(verzeichnis, e.utf8Kennung ? 0x0800 : 0);
        u16(verzeichnis, methode);
        u16(verzeichnis, 0);
        u16(verzeichnis, 0x5a21);
        u32(verzeichnis, crc);
        u32(verzeichnis, quint32(gepackt.size()));
        u32(verzeichnis, groesse);
        u16(verzeichnis, quint32(e.name.size()));
        u16(verzeichnis, 0);
        u16(verzeichnis, 0);
        u16(verzeichnis, 0);
        u16(verzeichnis, 0);
        u32(verzeichnis, e.unixModus << 16);
        u32(verzeichnis, versatz);
        verzeichnis += e.name;
    }
    const quint32 start = quint32(datei.size());
    datei += verzeichnis;
    u32(datei, 0x06054b50);
    u16(datei, 0);
    u16(datei, 0);
    u16(datei, quint32(eintraege.size()));
    u16(datei, quint32(eintraege.size()));
    u32(datei, quint32(verzeichnis.size()));
    u32(datei, start);
    u16(datei, 0);
    return datei;
}

}  // namespace zipbau
