// Picking the invoice attachments out of one fetched message, with GMime.
#include <gmime/gmime.h>

#include <QSet>
#include <algorithm>
#include <array>
#include <memory>

#include "domain/post/postfach.h"
#include "domain/post/postfach_intern.h"

namespace postfach {

namespace {

// A plain PDF is taken only when subject or file name say it is a bill.
constexpr std::array<const char*, 11> stichwoerter{"rechnung",   "invoice",  "faktura",    "beleg",
                                                   "gutschrift", "quittung", "zahlung",    "rg-",
                                                   "rg_",        "re-",      "credit note"};

// What one message may give at most. A mail with thousands of attachments or
// header lines of megabytes must not turn into thousands of checked invoices or
// texts of megabytes on screen: real invoice mails carry a handful.
constexpr qsizetype kMaxFundeJeNachricht = 50;
constexpr int kMaxGepruefteAnhaenge = 200;   // candidates read and checked
constexpr qsizetype kMaxTextZeichen = 1000;  // subject, sender
constexpr qsizetype kMaxNamenZeichen = 255;  // a longer file name is no file name

template <typename T>
struct GObjektLoeser {
    void operator()(T* p) const {
        if (p) g_object_unref(p);
    }
};
template <typename T>
using GZeiger = std::unique_ptr<T, GObjektLoeser<T>>;

QString utf8(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

QString ersterAbsender(GMimeMessage* nachricht) {
    InternetAddressList* von = g_mime_message_get_from(nachricht);
    if (!von || internet_address_list_length(von) == 0) return {};
    InternetAddress* erste = internet_address_list_get_address(von, 0);
    // A group ("Buchhaltung: a@x, b@y;") stands for its first member.
    while (INTERNET_ADDRESS_IS_GROUP(erste)) {
        InternetAddressList* mitglieder =
            internet_address_group_get_members(INTERNET_ADDRESS_GROUP(erste));
        if (!mitglieder || internet_address_list_length(mitglieder) == 0) return {};
        erste = internet_address_list_get_address(mitglieder, 0);
    }
    if (!INTERNET_ADDRESS_IS_MAILBOX(erste)) return {};
    return utf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(erste)));
}

QString dateinameVon(GMimeObject* teil) {
    QString name = utf8(g_mime_object_get_content_disposition_parameter(teil, "filename"));
    if (name.isEmpty()) name = utf8(g_mime_object_get_content_type_parameter(teil, "name"));
    // GMime decodes RFC 2231 itself and RFC 2047 words inside quoted values in its
    // loose mode; a name that still holds an encoded word gets a second pass.
    if (name.contains(QLatin1String("=?"))) {
        const QByteArray roh = name.toUtf8();
        char* dekodiert = g_mime_utils_header_decode_text(nullptr, roh.constData());
        name = utf8(dekodiert);
        g_free(dekodiert);
    }
    return name;
}

QByteArray inhaltVon(GMimePart* teil) {
    GMimeDataWrapper* inhalt = g_mime_part_get_content(teil);
    if (!inhalt) return {};
    GZeiger<GMimeStream> ziel(g_mime_stream_mem_new());
    if (g_mime_data_wrapper_write_to_stream(inhalt, ziel.get()) < 0) return {};
    GByteArray* puffer = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(ziel.get()));
    if (!puffer || puffer->len == 0) return {};
    return QByteArray(reinterpret_cast<const char*>(puffer->data), qsizetype(puffer->len));
}

bool istAnhang(GMimeObject* teil) {
    const char* art = g_mime_object_get_disposition(teil);
    return art && g_ascii_strcasecmp(art, "attachment") == 0;
}

bool nenntRechnung(const QString& betreff, const QString& dateiname) {
    const QString text = (betreff + QLatin1Char(' ') + dateiname).toLower();
    for (const char* wort : stichwoerter) {
        if (text.contains(QLatin1String(wort))) return true;
    }
    return false;
}

QString begrenzt(const QString& text) { return text.left(kMaxTextZeichen); }

// ---- The shape of a message before GMime builds it --------------------------------

// GMime builds the whole tree of a message before any of it can be looked at: a mail
// of a hundred thousand tiny parts took hundreds of megabytes, and a deep nest of
// parts seconds per megabyte. So the raw bytes are sized up first, in one pass
// each for the types and the boundary lines, and a message beyond either cap is
// not built at all. A part begins at a boundary line ("--" and a boundary, then
// only blanks, as GMime reads them), so those lines bound the number of parts;
// every level of nesting is a multipart or an attached message announced by a
// Content-Type, so their number bounds the depth. Both are counted generously (a
// header quoted in a text counts too); real mails stay far below the caps.
constexpr int kMaxTeile = 5000;
constexpr int kMaxHuellen = 100;
constexpr qsizetype kMaxTypfeld = 4096;  // a Content-Type of more is no real one

bool istLeerzeichen(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Calls `tu` with each line (without its LF) until it answers false.
template <typename Tu>
void jedeZeile(const QByteArray& text, Tu tu) {
    qsizetype anfang = 0;
    while (anfang < text.size()) {
        qsizetype ende = text.indexOf('\n', anfang);
        if (ende < 0) ende = text.size();
        if (!tu(QByteArrayView(text).sliced(anfang, ende - anfang))) return;
        anfang = ende + 1;
    }
}

QByteArray ohneKommentare(QByteArrayView wert) {
    QByteArray aus;
    int tiefe = 0;
    for (const char c : wert) {
        if (c == '(') ++tiefe;
        if (tiefe == 0) aus += c;
        if (c == ')' && tiefe > 0) --tiefe;
    }
    return aus;
}

struct Umriss {
    QSet<QByteArray> grenzen;
    // A boundary that is not read here as GMime would read it (split or encoded
    // parameters, unusual characters): then every line starting "--" counts.
    bool jedeStrichzeile = false;
    int huellen = 0;

    // Boundaries are plain: letters, digits and a few marks (RFC 2046 bchars).
    static bool schlicht(const QByteArray& grenze) {
        if (grenze.isEmpty() || grenze.contains("=?")) return false;
        for (const char c : grenze) {
            const bool erlaubt = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                 (c >= '0' && c <= '9') ||
                                 QByteArrayView("'()+_,-./:=? ").contains(c);
            if (!erlaubt) return false;
        }
        return true;
    }

    void nimmTyp(const QByteArray& feld) {
        const QByteArray wert = ohneKommentare(feld).trimmed();
        const QByteArray klein = wert.toLower();
        if (!klein.startsWith("multipart/") && !klein.startsWith("message/")) return;
        ++huellen;
        for (qsizetype at = klein.indexOf("boundary"); at >= 0;
             at = klein.indexOf("boundary", at + 1)) {
            qsizetype i = at + 8;
            while (i < klein.size() && istLeerzeichen(klein[i])) ++i;
            if (i >= klein.size() || klein[i] != '=') {
                if (i < klein.size() && klein[i] == '*') jedeStrichzeile = true;
                continue;
            }
            ++i;
            while (i < klein.size() && istLeerzeichen(klein[i])) ++i;
            QByteArray grenze;
            if (i < wert.size() && wert[i] == '"') {
                const qsizetype zu = wert.indexOf('"', i + 1);
                if (zu < 0) {
                    jedeStrichzeile = true;
                    continue;
                }
                grenze = wert.mid(i + 1, zu - i - 1);
            } else {
                qsizetype j = i;
                while (j < wert.size() && wert[j] != ';' && !istLeerzeichen(wert[j])) ++j;
                grenze = wert.mid(i, j - i);
            }
            if (!schlicht(grenze)) jedeStrichzeile = true;
            grenzen.insert(grenze);
        }
    }

    // "--" and a boundary, or its closing form, then only blanks.
    bool istGrenzzeile(QByteArrayView zeile) const {
        if (!zeile.startsWith("--")) return false;
        if (jedeStrichzeile) return true;
        while (!zeile.isEmpty() && istLeerzeichen(zeile.back())) zeile.chop(1);
        const QByteArray rest = zeile.sliced(2).toByteArray();
        return grenzen.contains(rest) || (rest.endsWith("--") && grenzen.contains(rest.chopped(2)));
    }
};

// A "Content-Type:" field line (blanks allowed before the colon); `wert` is what follows.
bool istTypfeld(QByteArrayView zeile, QByteArrayView& wert) {
    constexpr qsizetype n = 12;  // "content-type"
    if (zeile.size() <= n || qstrnicmp(zeile.data(), "content-type", n) != 0) return false;
    qsizetype i = n;
    while (i < zeile.size() && istLeerzeichen(zeile[i])) ++i;
    if (i >= zeile.size() || zeile[i] != ':') return false;
    wert = zeile.sliced(i + 1);
    return true;
}

struct Sammler {
    QString absender;
    QString betreff;
    QList<Fundstueck> funde;
    int geprueft = 0;

    bool voll() const {
        return funde.size() >= kMaxFundeJeNachricht || geprueft >= kMaxGepruefteAnhaenge;
    }

    void pruefe(GMimePart* teil) {
        const QString name = dateinameVon(GMIME_OBJECT(teil));
        if (name.size() > kMaxNamenZeichen) return;
        const QString klein = name.toLower();
        if (!klein.endsWith(QLatin1String(".xml")) && !klein.endsWith(QLatin1String(".pdf")))
            return;
        ++geprueft;
        const QByteArray bytes = inhaltVon(teil);
        if (bytes.isEmpty()) return;
        eingang::Eingangsergebnis ergebnis = eingang::liesEingang(bytes, name);
        if (ergebnis.quelle == eingang::Quelle::unbekannt) return;
        if (ergebnis.quelle == eingang::Quelle::pdfOhne && !nenntRechnung(betreff, name)) return;
        funde.append(Fundstueck{absender, betreff, name, bytes, std::move(ergebnis)});
    }

    // Depth first in the order of the message; attached messages are entered too.
    void durchlaufe(GMimeObject* objekt, int tiefe) {
        if (!objekt || tiefe > 64 || voll()) return;
        if (GMIME_IS_MULTIPART(objekt)) {
            GMimeMultipart* mehrteilig = GMIME_MULTIPART(objekt);
            const int anzahl = g_mime_multipart_get_count(mehrteilig);
            for (int i = 0; i < anzahl; ++i) {
                durchlaufe(g_mime_multipart_get_part(mehrteilig, i), tiefe + 1);
            }
        } else if (GMIME_IS_MESSAGE_PART(objekt)) {
            GMimeMessage* innen = g_mime_message_part_get_message(GMIME_MESSAGE_PART(objekt));
            if (innen) durchlaufe(g_mime_message_get_mime_part(innen), tiefe + 1);
        } else if (GMIME_IS_PART(objekt) && istAnhang(objekt)) {
            pruefe(GMIME_PART(objekt));
        }
    }
};

}  // namespace

bool ueberschaubar(const QByteArray& nachricht) {
    Umriss umriss;
    QByteArray feld;  // the Content-Type being read, with its folded lines
    bool imFeld = false;
    const auto schliesseFeld = [&] {
        if (imFeld) umriss.nimmTyp(feld);
        imFeld = false;
        feld.clear();
        return umriss.huellen <= kMaxHuellen;
    };
    jedeZeile(nachricht, [&](QByteArrayView zeile) {
        if (!zeile.isEmpty() && (zeile[0] == ' ' || zeile[0] == '\t')) {
            if (imFeld && feld.size() + zeile.size() <= kMaxTypfeld) {
                feld += zeile.toByteArray();
            } else if (imFeld) {
                umriss.jedeStrichzeile = true;
            }
            return true;
        }
        if (!schliesseFeld()) return false;
        QByteArrayView wert;
        if (istTypfeld(zeile, wert)) {
            imFeld = true;
            if (wert.size() > kMaxTypfeld) umriss.jedeStrichzeile = true;
            feld = wert.first(std::min(wert.size(), kMaxTypfeld)).toByteArray();
        }
        return true;
    });
    if (!schliesseFeld()) return false;
    int teile = 0;
    jedeZeile(nachricht, [&](QByteArrayView zeile) {
        if (umriss.istGrenzzeile(zeile)) ++teile;
        return teile <= kMaxTeile;
    });
    return teile <= kMaxTeile;
}

std::optional<QList<Fundstueck>> zerlegeNachricht(const QByteArray& nachricht) {
    if (nachricht.trimmed().isEmpty() || !ueberschaubar(nachricht)) return QList<Fundstueck>{};
    GZeiger<GMimeStream> strom(
        g_mime_stream_mem_new_with_buffer(nachricht.constData(), size_t(nachricht.size())));
    GZeiger<GMimeParser> parser(g_mime_parser_new_with_stream(strom.get()));
    GZeiger<GMimeMessage> msg(g_mime_parser_construct_message(parser.get(), nullptr));
    if (!msg) return std::nullopt;
    Sammler sammler;
    sammler.absender = begrenzt(ersterAbsender(msg.get()));
    sammler.betreff = begrenzt(utf8(g_mime_message_get_subject(msg.get())));
    sammler.durchlaufe(g_mime_message_get_mime_part(msg.get()), 0);
    return std::move(sammler.funde);
}

std::pair<QString, QString> absenderUndBetreff(const QByteArray& anfang) {
    qsizetype ende = anfang.indexOf("\r\n\r\n");
    if (ende < 0) ende = anfang.indexOf("\n\n");
    // Without its end the header is cut inside a field; the last, partial line goes.
    const QByteArray kopf = ende >= 0
                                ? anfang.left(ende)
                                : anfang.left(std::max<qsizetype>(anfang.lastIndexOf('\n'), 0));
    if (kopf.trimmed().isEmpty()) return {};
    const QByteArray nurKopf = kopf + "\r\n\r\n";
    GZeiger<GMimeStream> strom(
        g_mime_stream_mem_new_with_buffer(nurKopf.constData(), size_t(nurKopf.size())));
    GZeiger<GMimeParser> parser(g_mime_parser_new_with_stream(strom.get()));
    GZeiger<GMimeMessage> msg(g_mime_parser_construct_message(parser.get(), nullptr));
    if (!msg) return {};
    return {begrenzt(ersterAbsender(msg.get())),
            begrenzt(utf8(g_mime_message_get_subject(msg.get())))};
}

QList<Fundstueck> belegeAusNachricht(const QByteArray& nachricht) {
    return zerlegeNachricht(nachricht).value_or(QList<Fundstueck>{});
}

}  // namespace postfach
