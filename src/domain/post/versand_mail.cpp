// The invoice mail, built with GMime.
#include <gmime/gmime.h>

#include "domain/post/versand.h"
#include "plattform/uhr.h"

namespace versand {

namespace {

// Owns one GObject reference.
template <typename T>
struct Ref {
    T* p;
    explicit Ref(T* objekt) : p(objekt) {}
    ~Ref() {
        if (p) g_object_unref(p);
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
};

// A header value with a CR or LF would start a new header line in the mail.
QString ohneZeilenumbruch(QString text) {
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

GDateTime* alsGDateTime(const QDateTime& zeit) {
    GTimeZone* zone = g_time_zone_new_offset(zeit.offsetFromUtc());
    const QDate d = zeit.date();
    const QTime t = zeit.time();
    GDateTime* ergebnis =
        g_date_time_new(zone, d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
    g_time_zone_unref(zone);
    return ergebnis;
}

void setzeInhalt(GMimePart* teil, const QByteArray& bytes, GMimeContentEncoding kodierung) {
    Ref<GMimeStream> strom(
        g_mime_stream_mem_new_with_buffer(bytes.constData(), static_cast<size_t>(bytes.size())));
    Ref<GMimeDataWrapper> inhalt(
        g_mime_data_wrapper_new_with_stream(strom.p, GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(teil, inhalt.p);
    g_mime_part_set_content_encoding(teil, kodierung);
}

// GMime would pick the smallest charset that fits (iso-8859-15 for "€"); the
// parameters are declared UTF-8 so every client decodes the same name.
void alsUtf8(GMimeParamList* liste, const char* name, GMimeParamEncodingMethod methode) {
    GMimeParam* p = g_mime_param_list_get_parameter(liste, name);
    if (!p) return;
    g_mime_param_set_charset(p, "UTF-8");
    g_mime_param_set_encoding_method(p, methode);
}

GMimeObject* textteil(const QString& text) {
    // Line ends are the writer's job (CRLF on output); a CR left in the text
    // would be encoded as "=0D" and show up as a stray character.
    QString einheitlich = text;
    einheitlich.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    einheitlich.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    GMimePart* teil = g_mime_part_new_with_type("text", "plain");
    g_mime_object_set_content_type_parameter(GMIME_OBJECT(teil), "charset", "utf-8");
    // Quoted-printable keeps the mail 7-bit clean for servers without 8BITMIME.
    setzeInhalt(teil, einheitlich.toUtf8(), GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
    return GMIME_OBJECT(teil);
}

GMimeObject* pdfteil(const QByteArray& pdf, const QString& dateiname) {
    GMimePart* teil = g_mime_part_new_with_type("application", "pdf");
    const QByteArray name = dateiname.toUtf8();
    g_mime_part_set_filename(teil, name.constData());
    GMimeObject* objekt = GMIME_OBJECT(teil);
    g_mime_object_set_content_disposition_parameter(objekt, "size",
                                                    QByteArray::number(pdf.size()).constData());
    alsUtf8(
        g_mime_content_disposition_get_parameters(g_mime_object_get_content_disposition(objekt)),
        "filename", GMIME_PARAM_ENCODING_METHOD_RFC2231);
    // Older Outlook versions only read encoded words in the content type's name.
    alsUtf8(g_mime_content_type_get_parameters(g_mime_object_get_content_type(objekt)), "name",
            GMIME_PARAM_ENCODING_METHOD_RFC2047);
    setzeInhalt(teil, pdf, GMIME_CONTENT_ENCODING_BASE64);
    return objekt;
}

void fuegeAdresseHinzu(GMimeMessage* nachricht, GMimeAddressType typ, const QString& name,
                       const QString& adresse) {
    const QByteArray n = name.toUtf8();
    const QByteArray a = ohneZeilenumbruch(adresse).toUtf8();
    InternetAddress* eintrag =
        internet_address_mailbox_new(n.isEmpty() ? nullptr : n.constData(), a.constData());
    internet_address_set_charset(eintrag, "utf-8");
    internet_address_list_add(g_mime_message_get_addresses(nachricht, typ), eintrag);
    g_object_unref(eintrag);
}

}  // namespace

QByteArray baueRechnungsmail(const QByteArray& pdf, const QString& betreff,
                             const QString& dateiname, const QString& empfaenger,
                             const QString& text, const Sendezugang& zugang) {
    const QString absender = zugang.absender.trimmed();
    Ref<GMimeMessage> nachricht(g_mime_message_new(TRUE));
    fuegeAdresseHinzu(nachricht.p, GMIME_ADDRESS_TYPE_FROM,
                      ohneZeilenumbruch(zugang.absenderName).trimmed(), absender);
    fuegeAdresseHinzu(nachricht.p, GMIME_ADDRESS_TYPE_TO, QString(), empfaenger.trimmed());
    g_mime_message_set_subject(nachricht.p, ohneZeilenumbruch(betreff).toUtf8().constData(),
                               "utf-8");

    GDateTime* jetzt = alsGDateTime(plattform::uhr().jetzt());
    g_mime_message_set_date(nachricht.p, jetzt);
    g_date_time_unref(jetzt);

    const QByteArray domain =
        ohneZeilenumbruch(absender.mid(absender.lastIndexOf('@') + 1)).toUtf8();
    char* kennung =
        g_mime_utils_generate_message_id(domain.isEmpty() ? nullptr : domain.constData());
    g_mime_message_set_message_id(nachricht.p, kennung);
    g_free(kennung);

    Ref<GMimeMultipart> gemischt(g_mime_multipart_new_with_subtype("mixed"));
    {
        Ref<GMimeObject> t(textteil(text));
        Ref<GMimeObject> a(pdfteil(pdf, dateiname));
        g_mime_multipart_add(gemischt.p, t.p);
        g_mime_multipart_add(gemischt.p, a.p);
    }
    g_mime_message_set_mime_part(nachricht.p, GMIME_OBJECT(gemischt.p));

    GMimeFormatOptions* format = g_mime_format_options_new();
    g_mime_format_options_set_newline_format(format, GMIME_NEWLINE_FORMAT_DOS);
    Ref<GMimeStream> ausgabe(g_mime_stream_mem_new());
    g_mime_object_write_to_stream(GMIME_OBJECT(nachricht.p), format, ausgabe.p);
    g_mime_format_options_free(format);
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(ausgabe.p));
    return QByteArray(reinterpret_cast<const char*>(bytes->data),
                      static_cast<qsizetype>(bytes->len));
}

}  // namespace versand
