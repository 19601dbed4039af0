// Picking the invoice attachments out of one fetched message, with GMime.
#include <gmime/gmime.h>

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

std::optional<QList<Fundstueck>> zerlegeNachricht(const QByteArray& nachricht) {
    if (nachricht.trimmed().isEmpty()) return QList<Fundstueck>{};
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
