#include "domain/beleg/belegdesign.h"

#include <limits>

namespace belegdesign {

namespace {

constexpr const char* schriftNamen[] = {"serifenlos", "serife", "schreibmaschine"};
constexpr const char* layoutNamen[] = {"konservativ", "signal", "technisch"};

template <typename E, size_t N>
std::optional<E> suche(const char* const (&namen)[N], const QString& name) {
    for (size_t i = 0; i < N; ++i) {
        if (name == QLatin1String(namen[i])) return static_cast<E>(i);
    }
    return std::nullopt;
}

// The first `n` characters (code points, so no surrogate pair is split).
QString anfang(const QString& text, int n) {
    const QList<uint> zeichen = text.toUcs4();
    if (zeichen.size() <= n) return text;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(zeichen.constData()), n);
}

}  // namespace

QString name(Belegschrift s) { return QLatin1String(schriftNamen[static_cast<int>(s)]); }
QString name(Beleglayout l) { return QLatin1String(layoutNamen[static_cast<int>(l)]); }

template <>
std::optional<Belegschrift> vonName<Belegschrift>(const QString& name) {
    return suche<Belegschrift>(schriftNamen, name);
}

template <>
std::optional<Beleglayout> vonName<Beleglayout>(const QString& name) {
    return suche<Beleglayout>(layoutNamen, name);
}

speicher::Json Belegdesign::toJson() const {
    speicher::Json o = speicher::Json::object();
    o["farbe"] = farbe;
    o["schrift"] = speicher::j(name(schrift));
    o["layout"] = speicher::j(name(layout));
    o["fusstext"] = speicher::j(fusstext);
    return o;
}

QString Belegdesign::alsJson() const { return QString::fromUtf8(speicher::kompakt(toJson())); }

Belegdesign Belegdesign::vonJson(const speicher::Json& o) {
    if (!o.is_object()) throw speicher::Lesefehler(QStringLiteral("Belegdesign ist kein Objekt"));
    Belegdesign d;
    if (const auto f = o.find("farbe"); f != o.end()) {
        if (!f->is_number_integer() ||
            (f->is_number_unsigned() &&
             f->get<quint64>() > quint64(std::numeric_limits<qint64>::max()))) {
            throw speicher::Lesefehler(QStringLiteral("Belegdesign: farbe ist keine ganze Zahl"));
        }
        d.farbe = f->get<qint64>();
    }
    if (const auto s = o.find("schrift"); s != o.end() && s->is_string()) {
        d.schrift = vonName<Belegschrift>(speicher::text(*s)).value_or(Belegschrift::serifenlos);
    }
    const auto l = o.find("layout");
    d.layout = layoutAus(l != o.end() ? &*l : nullptr);
    if (const auto t = o.find("fusstext"); t != o.end()) {
        if (!t->is_string())
            throw speicher::Lesefehler(QStringLiteral("Belegdesign: fusstext ist kein Text"));
        d.fusstext = speicher::text(*t);
    }
    return d;
}

Beleglayout Belegdesign::layoutAus(const speicher::Json* wert) {
    if (!wert || !wert->is_string()) return Beleglayout::konservativ;
    const QString n = speicher::text(*wert);
    if (const auto l = vonName<Beleglayout>(n)) return *l;
    if (n == QLatin1String("progressiv")) return Beleglayout::signal;
    return Beleglayout::konservativ;
}

Belegdesign Belegdesign::ausJson(const std::optional<QString>& text) {
    if (!text || text->isEmpty()) return standardDesign;
    try {
        return vonJson(speicher::leseObjekt(text->toUtf8()));
    } catch (const speicher::Lesefehler&) {
        return standardDesign;
    } catch (const std::exception&) {
        return standardDesign;
    }
}

Belegdesign Belegdesign::kopie(const Aenderung& a) const {
    Belegdesign d = *this;
    if (a.farbe) d.farbe = *a.farbe;
    if (a.fusstext) d.fusstext = *a.fusstext;
    if (a.layout) d.layout = *a.layout;
    if (a.schrift) d.schrift = *a.schrift;
    return d;
}

QStringList Belegdesign::fusszeilen() const {
    QStringList zeilen;
    for (const QString& stueck : fusstext.split(QLatin1Char('\n'))) {
        const QString t = stueck.trimmed();
        if (t.isEmpty()) continue;
        zeilen.append(anfang(t, 90));
        if (zeilen.size() == 3) break;
    }
    return zeilen;
}

}  // namespace belegdesign
