#include <QRegularExpression>
#include <QStringList>
#include <limits>

#include "domain/beleg/zugferd.h"
#include "domain/pdf/dokument.h"
#include "domain/pdf/nachtrag.h"

namespace zugferd {

namespace {

constexpr auto fxNamensraum = "urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#";

// The callers can only show that the PDF could not be finished; a damaged visual
// PDF is a fault of this program, not of the user.
const QString unlesbar = QStringLiteral("Die PDF-Datei hat keinen lesbaren Trailer.");

QString einzug(int blanks, const QString& zeile) {
    return QString(blanks, QLatin1Char(' ')) + zeile;
}

// A non-negative decimal that fits an object number or offset; none otherwise.
std::optional<qint64> zahlAus(const QString& ziffern, qint64 hoechstens) {
    bool ok = false;
    const qint64 wert = ziffern.toLongLong(&ok);
    if (!ok || wert < 0 || wert > hoechstens) return std::nullopt;
    return wert;
}

// Removes every entry `/name` whose value matches `wert` (a pattern at the
// position after the name and its white space).
QString ohneEintrag(QString eintraege, const QString& name, bool auchDirekt) {
    static const QRegularExpression verweis(QStringLiteral("\\A\\s+\\d+\\s+\\d+\\s+R"));
    const QRegularExpression schluessel(QLatin1Char('/') + name +
                                        QStringLiteral("(?![^\\s/<>\\[\\]()%{}])"));
    qsizetype von = 0;
    while (true) {
        const QRegularExpressionMatch m = schluessel.match(eintraege, von);
        if (!m.hasMatch()) break;
        const qsizetype start = m.capturedStart();
        const qsizetype nachName = m.capturedEnd();
        const QStringView rest = QStringView(eintraege).mid(nachName);
        qsizetype ende = -1;
        const QRegularExpressionMatch v = verweis.match(rest);
        if (v.hasMatch()) {
            ende = nachName + v.capturedLength();
        } else if (auchDirekt) {
            // A dictionary written in place: remove it whole, nested ones included,
            // so the new /Names does not stand beside an old one.
            qsizetype i = nachName;
            while (i < eintraege.size() && eintraege.at(i).isSpace()) ++i;
            if (QStringView(eintraege).mid(i).startsWith(QLatin1String("<<"))) {
                int tiefe = 0;
                for (; i + 1 < eintraege.size(); ++i) {
                    if (eintraege.at(i) == QLatin1Char('<') &&
                        eintraege.at(i + 1) == QLatin1Char('<')) {
                        ++tiefe;
                        ++i;
                    } else if (eintraege.at(i) == QLatin1Char('>') &&
                               eintraege.at(i + 1) == QLatin1Char('>')) {
                        ++i;
                        if (--tiefe == 0) {
                            ende = i + 1;
                            break;
                        }
                    }
                }
            }
        }
        if (ende < 0) {
            von = nachName;
            continue;
        }
        eintraege.remove(start, ende - start);
        von = start;
    }
    return eintraege;
}

QByteArray ascii(const QString& text) { return text.toLatin1(); }

}  // namespace

bool istPdfaTauglich(const QString& pdfText) {
    return pdfText.contains(QLatin1String("/OutputIntents"));
}

QString fxErweiterung() {
    struct Eigenschaft {
        const char* name;
        const char* beschreibung;
    };
    static constexpr Eigenschaft eigenschaften[] = {
        {"DocumentFileName", "name of the embedded XML invoice file"},
        {"DocumentType", "INVOICE"},
        {"Version", "The actual version of the standard applying to the embedded XML file"},
        {"ConformanceLevel", "The conformance level of the embedded XML file"},
    };
    QStringList z;
    z << einzug(2, QStringLiteral("<rdf:Description rdf:about=\"\" "
                                  "xmlns:pdfaExtension=\"http://www.aiim.org/pdfa/ns/extension/\" "
                                  "xmlns:pdfaSchema=\"http://www.aiim.org/pdfa/ns/schema#\" "
                                  "xmlns:pdfaProperty=\"http://www.aiim.org/pdfa/ns/property#\">"))
      << einzug(3, QStringLiteral("<pdfaExtension:schemas>"))
      << einzug(4, QStringLiteral("<rdf:Bag>"))
      << einzug(5, QStringLiteral("<rdf:li rdf:parseType=\"Resource\">"))
      << einzug(6, QStringLiteral(
                       "<pdfaSchema:schema>Factur-X PDFA Extension Schema</pdfaSchema:schema>"))
      << einzug(6, QStringLiteral("<pdfaSchema:namespaceURI>%1</pdfaSchema:namespaceURI>")
                       .arg(QLatin1String(fxNamensraum)))
      << einzug(6, QStringLiteral("<pdfaSchema:prefix>fx</pdfaSchema:prefix>"))
      << einzug(6, QStringLiteral("<pdfaSchema:property>"))
      << einzug(7, QStringLiteral("<rdf:Seq>"));
    for (const Eigenschaft& e : eigenschaften) {
        z << einzug(6, QStringLiteral("<rdf:li rdf:parseType=\"Resource\">"))
          << einzug(7, QStringLiteral("<pdfaProperty:name>%1</pdfaProperty:name>")
                           .arg(QLatin1String(e.name)))
          << einzug(7, QStringLiteral("<pdfaProperty:valueType>Text</pdfaProperty:valueType>"))
          << einzug(7, QStringLiteral("<pdfaProperty:category>external</pdfaProperty:category>"))
          << einzug(7, QStringLiteral("<pdfaProperty:description>%1</pdfaProperty:description>")
                           .arg(QLatin1String(e.beschreibung)))
          << einzug(6, QStringLiteral("</rdf:li>"));
    }
    z << einzug(7, QStringLiteral("</rdf:Seq>"))
      << einzug(6, QStringLiteral("</pdfaSchema:property>"))
      << einzug(5, QStringLiteral("</rdf:li>")) << einzug(4, QStringLiteral("</rdf:Bag>"))
      << einzug(3, QStringLiteral("</pdfaExtension:schemas>"))
      << einzug(2, QStringLiteral("</rdf:Description>"));
    return z.join(QLatin1Char('\n'));
}

QString xmp(bool pdfa) {
    QStringList z;
    // Appends to the line before instead of starting a new one.
    const auto anhaengen = [&z](const QString& text) { z.last() += text; };
    z << QStringLiteral("<?xpacket begin=\"\uFEFF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>")
      << QStringLiteral("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">")
      << einzug(1, QStringLiteral(
                       "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"));
    if (pdfa) {
        anhaengen(einzug(2, QStringLiteral("<rdf:Description rdf:about=\"\" "
                                           "xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">")));
        z << einzug(3, QStringLiteral("<pdfaid:part>3</pdfaid:part>"))
          << einzug(3, QStringLiteral("<pdfaid:conformance>B</pdfaid:conformance>"))
          << einzug(2, QStringLiteral("</rdf:Description>"));
    }
    z << einzug(2, QStringLiteral("<rdf:Description rdf:about=\"\" xmlns:fx=\"%1\">")
                       .arg(QLatin1String(fxNamensraum)))
      << einzug(3, QStringLiteral("<fx:DocumentType>INVOICE</fx:DocumentType>"))
      << einzug(3, QStringLiteral("<fx:DocumentFileName>factur-x.xml</fx:DocumentFileName>"))
      << einzug(3, QStringLiteral("<fx:Version>1.0</fx:Version>"))
      << einzug(3, QStringLiteral("<fx:ConformanceLevel>EN 16931</fx:ConformanceLevel>"))
      << einzug(2, QStringLiteral("</rdf:Description>"));
    if (pdfa) anhaengen(fxErweiterung());
    z << einzug(1, QStringLiteral("</rdf:RDF>")) << QStringLiteral("</x:xmpmeta>")
      << QStringLiteral("<?xpacket end=\"w\"?>");
    return z.join(QLatin1Char('\n'));
}

PdfErgebnis baueZugferd(const QByteArray& sichtPdf, const QByteArray& ciiXml) {
    // One character per byte, so every offset in the text is a byte offset.
    const QString text = QString::fromLatin1(sichtPdf);

    const qsizetype letztes = text.lastIndexOf(QLatin1String("startxref"));
    if (letztes < 0) return {{}, QStringLiteral("PDF ohne startxref")};
    static const QRegularExpression startxrefMuster(QStringLiteral("\\Astartxref\\s+(\\d+)"));
    const QRegularExpressionMatch sx = startxrefMuster.match(QStringView(text).mid(letztes));
    if (!sx.hasMatch()) return {{}, unlesbar};
    const std::optional<qint64> vorher =
        zahlAus(sx.captured(1), std::numeric_limits<qint64>::max() / 2);
    if (!vorher) return {{}, unlesbar};

    static const QRegularExpression trailerMuster(QStringLiteral("trailer\\s*<<(.*?)>>"),
                                                  QRegularExpression::DotMatchesEverythingOption);
    QString trailer;
    bool gefunden = false;
    for (QRegularExpressionMatchIterator it = trailerMuster.globalMatch(text); it.hasNext();) {
        trailer = it.next().captured(1);
        gefunden = true;
    }
    if (!gefunden) return {{}, unlesbar};

    static const QRegularExpression groesseMuster(QStringLiteral("/Size\\s+(\\d+)"));
    static const QRegularExpression wurzelMuster(QStringLiteral("/Root\\s+(\\d+)\\s+(\\d+)\\s+R"));
    static const QRegularExpression idMuster(
        QStringLiteral("/ID\\s*\\[\\s*<([0-9A-Fa-f]*)>\\s*<([0-9A-Fa-f]*)>\\s*\\]"));
    const QRegularExpressionMatch gm = groesseMuster.match(trailer);
    const QRegularExpressionMatch wm = wurzelMuster.match(trailer);
    if (!gm.hasMatch() || !wm.hasMatch()) return {{}, unlesbar};
    // Object numbers stay far below this; anything larger is no PDF of ours.
    constexpr qint64 hoechsteNummer = 8388607;
    const std::optional<qint64> n = zahlAus(gm.captured(1), hoechsteNummer - 3);
    const std::optional<qint64> r = zahlAus(wm.captured(1), hoechsteNummer);
    // A root outside the table would collide with the new objects.
    if (!n || !r || *r >= *n) return {{}, unlesbar};
    std::optional<std::pair<QByteArray, QByteArray>> id;
    if (const QRegularExpressionMatch im = idMuster.match(trailer); im.hasMatch())
        id = std::pair{ascii(im.captured(1)), ascii(im.captured(2))};

    const QRegularExpression katalogMuster(
        QStringLiteral("(?:\\A|\\n)%1 0 obj\\s*<<(.*?)>>\\s*endobj").arg(*r),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch km = katalogMuster.match(text);
    if (!km.hasMatch()) return {{}, QStringLiteral("Root-Objekt %1 nicht gefunden").arg(*r)};
    QString eintraege = km.captured(1).trimmed();
    eintraege = ohneEintrag(eintraege, QStringLiteral("Names"), true);
    eintraege = ohneEintrag(eintraege, QStringLiteral("Metadata"), false).trimmed();

    const bool pdfa = istPdfaTauglich(text);
    const QByteArray xmpBytes = xmp(pdfa).toUtf8();

    const QByteArray datei = QByteArray::number(*n);
    const QByteArray spez = QByteArray::number(*n + 1);
    const QByteArray meta = QByteArray::number(*n + 2);
    pdf::Nachtrag nachtrag(sichtPdf);
    nachtrag.objekt(int(*n), pdf::strom("/Type /EmbeddedFile /Subtype /text#2Fxml", ciiXml));
    nachtrag.objekt(int(*n + 1),
                    "<< /Type /Filespec /F (factur-x.xml) /UF (factur-x.xml) /Desc "
                    "(Factur-X/ZUGFeRD-Rechnungsdaten, EN 16931) /AFRelationship /Data /EF << /F " +
                        datei + " 0 R >> >>");
    nachtrag.objekt(int(*n + 2), pdf::strom("/Type /Metadata /Subtype /XML", xmpBytes));
    nachtrag.objekt(int(*r), "<< " + eintraege.toLatin1() +
                                 " /Names << /EmbeddedFiles << /Names [ (factur-x.xml) " + spez +
                                 " 0 R ] >> >> /AF [ " + spez + " 0 R ] /Metadata " + meta +
                                 " 0 R >>");
    return {nachtrag.abschliessen(
                {.groesse = int(*n + 3), .wurzel = int(*r), .id = id, .vorher = *vorher}),
            {}};
}

}  // namespace zugferd
