// Hostile and unusual inputs for the reader of incoming invoices: each is built
// in a child process, read there once, and reported with the time of the read
// and the child's peak memory (everything the process held, the input included).
// The reader must stay linear in time and small in memory whatever it is given:
// under a second and 256 MB for up to 12 MB of file, PDF or mail.
#include <benchmark/benchmark.h>
#include <gmime/gmime.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <QByteArray>
#include <chrono>
#include <functional>

#include "domain/erechnung/eingang.h"
#include "domain/post/postfach.h"

namespace {

const QByteArray nsUbl = "urn:oasis:names:specification:ubl:schema:xsd:Invoice-2";
const QByteArray nsCac = "urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2";
const QByteArray nsCbc = "urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2";

QByteArray ublKopf() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Invoice xmlns=\"" + nsUbl +
           "\" xmlns:cac=\"" + nsCac + "\" xmlns:cbc=\"" + nsCbc +
           "\"><cbc:ID>RE-1</cbc:ID><cbc:DocumentCurrencyCode>EUR</cbc:DocumentCurrencyCode>";
}

QByteArray zeile(int i) {
    return "<cac:InvoiceLine><cbc:ID>" + QByteArray::number(i) +
           "</cbc:ID><cbc:LineExtensionAmount currencyID=\"EUR\">10.00</cbc:LineExtensionAmount>"
           "<cac:Item><cbc:Name>Artikel</cbc:Name></cac:Item></cac:InvoiceLine>";
}

// Deflates `teile` one after the other (each repeated `mal` times) without
// holding the inflated text in memory.
QByteArray zlibStueckweise(const QList<std::pair<QByteArray, qint64>>& teile) {
    z_stream z{};
    deflateInit(&z, 9);
    QByteArray aus;
    char puffer[65536];
    const auto fuettere = [&](const QByteArray& stueck, int flush) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stueck.constData()));
        z.avail_in = static_cast<uInt>(stueck.size());
        do {
            z.next_out = reinterpret_cast<Bytef*>(puffer);
            z.avail_out = sizeof puffer;
            ::deflate(&z, flush);
            aus.append(puffer, static_cast<qsizetype>(sizeof puffer - z.avail_out));
        } while (z.avail_out == 0);
    };
    for (const auto& [text, mal] : teile) {
        const qint64 jeBlock = std::max<qint64>(1, (1 << 20) / std::max<qsizetype>(1, text.size()));
        const QByteArray block = text.repeated(jeBlock);
        qint64 rest = mal;
        for (; rest >= jeBlock; rest -= jeBlock) fuettere(block, Z_NO_FLUSH);
        fuettere(text.repeated(rest), Z_NO_FLUSH);
    }
    fuettere({}, Z_FINISH);
    deflateEnd(&z);
    return aus;
}

QByteArray pdfMit(const QList<QByteArray>& stroeme) {
    QByteArray p = "%PDF-1.7\n";
    int nr = 10;
    for (const QByteArray& s : stroeme) {
        p += QByteArray::number(nr++) + " 0 obj\n<</Type /EmbeddedFile /Subtype /text#2Fxml " +
             "/Filter /FlateDecode /Length " + QByteArray::number(s.size()) + ">>\nstream\n" + s +
             "\nendstream\nendobj\n";
    }
    return p + "trailer\n<<>>\n%%EOF\n";
}

// A mail with the files as base64 attachments.
QByteArray mailMit(const QList<std::pair<QByteArray, QByteArray>>& anhaenge) {
    QByteArray m =
        "From: a@example.org\r\nTo: b@example.org\r\nSubject: Rechnung\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"GRENZE\"\r\n\r\n--GRENZE\r\n"
        "Content-Type: text/plain\r\n\r\nAnbei.\r\n";
    for (const auto& [name, bytes] : anhaenge) {
        m += "--GRENZE\r\nContent-Type: application/octet-stream; name=\"" + name +
             "\"\r\nContent-Disposition: attachment; filename=\"" + name +
             "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n";
        const QByteArray b64 = bytes.toBase64();
        for (qsizetype i = 0; i < b64.size(); i += 76) m += b64.mid(i, 76) + "\r\n";
    }
    return m + "--GRENZE--\r\n";
}

struct Fall {
    const char* name;
    std::function<QByteArray()> baue;
    bool mail = false;
};

const QList<Fall>& faelle() {
    static const QList<Fall> liste = {
        {"Attribute_1MB",
         [] {
             QByteArray a;
             for (int i = 0; a.size() < 1000000; ++i) a += " a" + QByteArray::number(i) + "=\"1\"";
             return "<Invoice xmlns=\"" + nsUbl + "\"" + a + "/>";
         }},
        {"Attribute_12MB",
         [] {
             QByteArray a;
             for (int i = 0; a.size() < 12000000; ++i) a += " a" + QByteArray::number(i) + "=\"1\"";
             return "<Invoice xmlns=\"" + nsUbl + "\"" + a + "/>";
         }},
        {"Attribute_Mail_1.5MB",
         [] {
             QByteArray a;
             for (int i = 0; a.size() < 1100000; ++i) a += " a" + QByteArray::number(i) + "=\"1\"";
             return mailMit({{"rechnung.xml", "<Invoice xmlns=\"" + nsUbl + "\"" + a + "/>"}});
         },
         true},
        {"Namensraeume_dann_Zeilen_4MB",
         [] {
             QByteArray x = ublKopf();
             for (int i = 0; x.size() < 2000000; ++i)
                 x += "<p" + QByteArray::number(i) + ":e xmlns:p" + QByteArray::number(i) +
                      "=\"urn:n" + QByteArray::number(i) + "\"/>";
             for (int i = 0; x.size() < 4000000; ++i) x += zeile(i);
             return x + "</Invoice>";
         }},
        {"Namensraeume_dann_Zeilen_10MB",
         [] {
             QByteArray x = ublKopf();
             for (int i = 0; x.size() < 5000000; ++i)
                 x += "<p" + QByteArray::number(i) + ":e xmlns:p" + QByteArray::number(i) +
                      "=\"urn:n" + QByteArray::number(i) + "\"/>";
             for (int i = 0; x.size() < 10000000; ++i) x += zeile(i);
             return x + "</Invoice>";
         }},
        {"Tief_verschachtelt_7MB",
         [] {
             return "<Invoice xmlns=\"" + nsUbl + "\">" + QByteArray("<a>").repeated(1000000) +
                    QByteArray("</a>").repeated(1000000) + "</Invoice>";
         }},
        {"Leere_Elemente_14MB",
         [] {
             return "<Invoice xmlns=\"" + nsUbl + "\">" + QByteArray("<a/>").repeated(3500000) +
                    "</Invoice>";
         }},
        {"Viele_Elementnamen_12MB",
         [] {
             QByteArray x = "<Invoice xmlns=\"" + nsUbl + "\">";
             for (int i = 0; x.size() < 12000000; ++i) x += "<e" + QByteArray::number(i) + "/>";
             return x + "</Invoice>";
         }},
        {"PDF_32KB_zu_32MB_leere_Elemente",
         [] {
             return pdfMit(
                 {zlibStueckweise({{"<?xml version=\"1.0\"?><Invoice xmlns=\"" + nsUbl + "\">", 1},
                                   {"<a/>", 8000000},
                                   {"</Invoice>", 1}})});
         }},
        {"Mail_10_PDF_je_32MB_leere_Elemente",
         [] {
             const QByteArray pdf = pdfMit(
                 {zlibStueckweise({{"<?xml version=\"1.0\"?><Invoice xmlns=\"" + nsUbl + "\">", 1},
                                   {"<a/>", 8000000},
                                   {"</Invoice>", 1}})});
             QList<std::pair<QByteArray, QByteArray>> anhaenge;
             for (int i = 0; i < 10; ++i)
                 anhaenge.append({"rechnung" + QByteArray::number(i) + ".pdf", pdf});
             return mailMit(anhaenge);
         },
         true},
        {"PDF_9_Deflate_Bomben_ein_Zeichen",
         [] {
             const QByteArray bombe = zlibStueckweise({{"a", 32 * 1024 * 1024}});
             return pdfMit(QList<QByteArray>(9, bombe));
         }},
        {"PDF_9_Deflate_Bomben_XML_Anfang",
         [] {
             const QByteArray bombe = zlibStueckweise({{"<?xml ", 1}, {" ", 16 * 1024 * 1024 - 7}});
             return pdfMit(QList<QByteArray>(9, bombe));
         }},
        {"Echte_Rechnung_12MB_UBL",
         [] {
             QByteArray x = ublKopf();
             for (int i = 0; x.size() < 12000000; ++i) x += zeile(i);
             return x + "</Invoice>";
         }},
    };
    return liste;
}

struct Messung {
    double sekunden = -1;
    double eingabeMb = 0;
};

void BM_Feindlich(benchmark::State& state) {
    const Fall& fall = faelle().at(state.range(0));
    state.SetLabel(fall.name);
    for (auto _ : state) {
        int rohr[2];
        if (::pipe(rohr) != 0) {
            state.SkipWithError("pipe");
            return;
        }
        const pid_t kind = ::fork();
        if (kind == 0) {
            ::close(rohr[0]);
            g_mime_init();
            const QByteArray bytes = fall.baue();
            Messung m;
            m.eingabeMb = static_cast<double>(bytes.size()) / (1024.0 * 1024.0);
            const auto start = std::chrono::steady_clock::now();
            if (fall.mail) {
                benchmark::DoNotOptimize(postfach::belegeAusNachricht(bytes));
            } else {
                benchmark::DoNotOptimize(eingang::liesEingang(bytes, QStringLiteral("anhang")));
            }
            m.sekunden =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (::write(rohr[1], &m, sizeof m) != sizeof m) ::_exit(2);
            ::_exit(0);
        }
        ::close(rohr[1]);
        Messung m;
        const bool gelesen = ::read(rohr[0], &m, sizeof m) == sizeof m;
        ::close(rohr[0]);
        int status = 0;
        rusage nutzung{};
        ::wait4(kind, &status, 0, &nutzung);
        if (!gelesen || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("Kindprozess gescheitert");
            return;
        }
        state.SetIterationTime(m.sekunden);
        state.counters["Eingabe_MB"] = m.eingabeMb;
        state.counters["Spitze_MB"] = static_cast<double>(nutzung.ru_maxrss) / 1024.0;
        state.counters["Lesen_ms"] = m.sekunden * 1000.0;
    }
}
BENCHMARK(BM_Feindlich)
    ->DenseRange(0, 12)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
