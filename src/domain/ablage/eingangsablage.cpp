#include "domain/ablage/eingangsablage.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "domain/erechnung/pruefkern.h"
#include "domain/grundlagen/fremdfehler.h"
#include "domain/grundlagen/speicher_bestand.h"
#include "domain/grundlagen/textformen.h"
#include "plattform/uhr.h"

namespace eingangsablage {

namespace {

using speicher::Json;

const QString kIndex = QStringLiteral("index.json");
const QString kBelege = QStringLiteral("belege");
const QString kUnbekannt = QStringLiteral("(unbekannt)");

// [0-9] rather than \d: QRegularExpression's \d also matches other scripts' digits.
// Anchored as a whole, since "$" would also accept a name ending in a line feed.
const QRegularExpression& eigeneDatei() {
    static const QRegularExpression muster(
        QRegularExpression::anchoredPattern(QStringLiteral("EB-[0-9]+\\.(pdf|xml|bin)")));
    return muster;
}

const QRegularExpression& vierstelligeId() {
    static const QRegularExpression muster(
        QRegularExpression::anchoredPattern(QStringLiteral("EB-([0-9]{4})")));
    return muster;
}

QString sha256Hex(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// A PDF is stored as a PDF whatever the reader made of it; otherwise the kind decides.
QString endungFuer(const eingang::Eingangsergebnis& ergebnis) {
    if (ergebnis.bytes.startsWith("%PDF-")) return QStringLiteral("pdf");
    switch (ergebnis.quelle) {
        case eingang::Quelle::xmlUbl:
        case eingang::Quelle::xmlCii:
            return QStringLiteral("xml");
        default:
            return QStringLiteral("pdf");
    }
}

// The invoice date as the documents write it: ISO (UBL) or YYYYMMDD (CII format 102).
std::optional<QDate> datumAus(const std::optional<QString>& text) {
    if (!text || text->size() < 8) return std::nullopt;
    QDate d;
    if (text->contains(QLatin1Char('-'))) {
        d = QDate::fromString(text->left(10), Qt::ISODate);
    } else {
        const QString t = text->left(8);
        d = QDate::fromString(
            t.left(4) + QLatin1Char('-') + t.mid(4, 2) + QLatin1Char('-') + t.mid(6, 2),
            Qt::ISODate);
    }
    if (!d.isValid()) return std::nullopt;
    return d;
}

// The moment the retention ends: the start of the day after its last day.
QDateTime fristEnde(const Eingangsbeleg& b) {
    return QDateTime(b.aufbewahrenBis().addDays(1), QTime(0, 0));
}

}  // namespace

// ---- Eingangsbeleg ---------------------------------------------------------------

Eingangsbeleg Eingangsbeleg::vonJson(const Json& objekt) {
    if (!objekt.is_object()) throw speicher::Lesefehler(QStringLiteral("Eintrag ist kein Objekt"));
    Eingangsbeleg b;
    b.id = speicher::pflichtText(objekt, "id");
    b.rechnungsnummer = speicher::optText(objekt, "rechnungsnummer");
    b.absender = speicher::optText(objekt, "absender").value_or(QString());
    b.rechnungsdatum = speicher::optDatum(objekt, "rechnungsdatum");
    b.empfangenAm = QDateTime(speicher::pflichtDatum(objekt, "empfangenAm"), QTime(0, 0));
    b.netto = speicher::optGanz(objekt, "netto");
    b.ust = speicher::optGanz(objekt, "ust");
    b.brutto = speicher::optGanz(objekt, "brutto");
    b.ampel = speicher::optText(objekt, "ampel").value_or(QStringLiteral("amber"));
    b.quelle = speicher::optText(objekt, "quelle").value_or(QStringLiteral("unbekannt"));
    b.datei = speicher::pflichtText(objekt, "datei");
    if (!eigeneDatei().match(b.datei).hasMatch()) {
        throw speicher::Lesefehler(
            QStringLiteral("Feld \"datei\": \"%1\" ist kein Dateiname der Eingangsablage")
                .arg(b.datei));
    }
    b.sha256 = speicher::pflichtText(objekt, "sha256");
    b.notiz = speicher::optText(objekt, "notiz");
    return b;
}

Json Eingangsbeleg::toJson() const {
    Json o = Json::object();
    o["id"] = speicher::j(id);
    if (rechnungsnummer) o["rechnungsnummer"] = speicher::j(*rechnungsnummer);
    o["absender"] = speicher::j(absender);
    if (rechnungsdatum) o["rechnungsdatum"] = speicher::j(textform::datumIso(*rechnungsdatum));
    o["empfangenAm"] = speicher::j(textform::datumIso(empfangenAm.date()));
    if (netto) o["netto"] = *netto;
    if (ust) o["ust"] = *ust;
    if (brutto) o["brutto"] = *brutto;
    o["ampel"] = speicher::j(ampel);
    o["quelle"] = speicher::j(quelle);
    o["datei"] = speicher::j(datei);
    o["sha256"] = speicher::j(sha256);
    if (notiz) o["notiz"] = speicher::j(*notiz);
    return o;
}

QDate Eingangsbeleg::aufbewahrenBis() const {
    const int jahr = rechnungsdatum ? rechnungsdatum->year() : empfangenAm.date().year();
    return QDate(jahr + 8, 12, 31);
}

bool Eingangsbeleg::fristAbgelaufen(const QDateTime& zeitpunkt) const {
    // Documents under a legal retention period must never become deletable early:
    // 31 December is still inside the period.
    return zeitpunkt >= fristEnde(*this);
}

int Eingangsbeleg::restjahre(const QDateTime& zeitpunkt) const {
    // Whole days on the local wall clock, so a change to or from daylight saving
    // time on the way does not cost a day.
    const QDateTime t = zeitpunkt.toLocalTime();
    const QDate ende = aufbewahrenBis().addDays(1);
    qint64 tage = t.date().daysTo(ende);
    if (tage > 0 && t.time() > QTime(0, 0)) --tage;
    if (tage <= 0) return 0;
    return static_cast<int>((tage + 364) / 365);
}

// ---- Eingangsablage ---------------------------------------------------------------

Eingangsablage::Oeffnung Eingangsablage::oeffnen(const QString& ordner) {
    const auto fehlschlag = [](speicher::Oeffnungsfehler art, const QString& grund) {
        return Oeffnung::fehlschlag(
            art, QStringLiteral("Die Eingangsablage konnte nicht geöffnet werden: ") + grund);
    };
    const QString belege = QDir(ordner).filePath(kBelege);
    if (!QDir().mkpath(belege)) {
        return fehlschlag(speicher::Oeffnungsfehler::ordnerNichtAnlegbar,
                          QStringLiteral("Der Ordner %1 lässt sich nicht anlegen.").arg(belege));
    }
    std::shared_ptr<Eingangsablage> ablage(new Eingangsablage(ordner));
    try {
        const auto inhalt = speicher::leseDatei(QDir(ordner).filePath(kIndex));
        if (!inhalt) return Oeffnung::erfolg(ablage);
        // Entry by entry: the tree of a whole index of thousands of documents
        // would cost several times their memory for a moment. Whatever is wrong
        // is named by reading the whole tree, as it always was.
        std::optional<Json> wurzel;
        try {
            wurzel = speicher::leseListenweise(*inhalt, "belege", [&ablage](Json&& eintrag) {
                ablage->belege_.append(Eingangsbeleg::vonJson(eintrag));
            });
        } catch (const speicher::Lesefehler&) {
        }
        if (wurzel) {
            ablage->stand_ = speicher::optGanz(*wurzel, "stand").value_or(0);
        } else {
            const Json ganz = speicher::leseObjekt(*inhalt);
            ablage->stand_ = speicher::optGanz(ganz, "stand").value_or(0);
            ablage->belege_ = speicher::leseEintraege<Eingangsbeleg>(ganz, "belege");
        }
    } catch (const speicher::Lesefehler& e) {
        return fehlschlag(e.art(), e.text());
    }
    for (const Eingangsbeleg& b : std::as_const(ablage->belege_)) {
        const auto treffer = vierstelligeId().match(b.id);
        if (!treffer.hasMatch()) continue;
        const qint64 nr = treffer.captured(1).toLongLong();
        if (nr > ablage->stand_) ablage->stand_ = nr;
    }
    return Oeffnung::erfolg(ablage);
}

QString Eingangsablage::belegOrdner() const { return QDir(ordner_).filePath(kBelege); }

QString Eingangsablage::pfadVon(const Eingangsbeleg& beleg) const {
    return QDir(belegOrdner()).filePath(beleg.datei);
}

Ablegeergebnis Eingangsablage::ablegen(const eingang::Eingangsergebnis& ergebnis) {
    if (const auto vorhanden = bekannt(ergebnis.bytes)) {
        return Ablegeergebnis{
            vorhanden, true,
            QStringLiteral("Diese Rechnung liegt bereits als %1 in der Ablage — sie wurde nicht "
                           "doppelt gespeichert.")
                .arg(vorhanden->id),
            std::nullopt};
    }
    if (ergebnis.quelle == eingang::Quelle::unbekannt) {
        return Ablegeergebnis{std::nullopt, false,
                              QStringLiteral("Die Datei enthält keine erkennbare Rechnung."),
                              std::nullopt};
    }

    // The number is used up before anything is written, so a failed write never
    // leaves a half-filed document that a later filing could be confused with.
    ++stand_;
    Eingangsbeleg b;
    b.id = QStringLiteral("EB-") + QString::number(stand_).rightJustified(4, QLatin1Char('0'));
    b.datei = b.id + QLatin1Char('.') + endungFuer(ergebnis);
    if (const auto fehler = speicher::schreibeAtomar(pfadVon(b), ergebnis.bytes)) {
        return Ablegeergebnis{std::nullopt, false, std::nullopt, *fehler};
    }

    const pruefkern::GeleseneRechnung leer;
    const pruefkern::GeleseneRechnung& r = ergebnis.rechnung ? *ergebnis.rechnung : leer;
    b.rechnungsnummer = r.nummer;
    b.absender = r.verkaeuferName.value_or(kUnbekannt);
    b.rechnungsdatum = datumAus(r.datum);
    b.empfangenAm = plattform::uhr().jetzt();
    b.netto = r.netto;
    b.ust = r.ust;
    b.brutto = r.brutto;
    b.ampel = pruefkern::name(ergebnis.ampel);
    b.quelle = eingang::name(ergebnis.quelle);
    b.sha256 = sha256Hex(ergebnis.bytes);
    belege_.append(b);
    return Ablegeergebnis{b, false, std::nullopt, speichereIndex()};
}

std::optional<Eingangsbeleg> Eingangsablage::bekannt(const QByteArray& bytes) const {
    const QString hash = sha256Hex(bytes);
    for (const Eingangsbeleg& b : belege_) {
        if (b.sha256 == hash) return b;
    }
    return std::nullopt;
}

std::optional<QString> Eingangsablage::loeschen(const QString& id) {
    const auto it = std::find_if(belege_.cbegin(), belege_.cend(),
                                 [&](const Eingangsbeleg& b) { return b.id == id; });
    if (it == belege_.cend()) return std::nullopt;
    // `datei` was checked to be one of our own plain names when it was read or
    // made, so this path stays inside belege/.
    QFile datei(pfadVon(*it));
    if (datei.exists() && !datei.remove()) {
        return fremdfehler::mitEinzelheit(
            QStringLiteral("Der Beleg %1 konnte nicht gelöscht werden.").arg(it->id),
            datei.errorString());
    }
    belege_.erase(it);
    return speichereIndex();
}

QList<Eingangsbeleg> Eingangsablage::fristAbgelaufen(const QDateTime& zeitpunkt) const {
    QList<Eingangsbeleg> abgelaufen;
    for (const Eingangsbeleg& b : belege_) {
        if (b.fristAbgelaufen(zeitpunkt)) abgelaufen.append(b);
    }
    return abgelaufen;
}

std::optional<QString> Eingangsablage::speichereIndex() const {
    Json liste = Json::array();
    for (const Eingangsbeleg& b : belege_) liste.push_back(b.toJson());
    Json wurzel = Json::object();
    wurzel["stand"] = stand_;
    wurzel["belege"] = std::move(liste);
    if (const auto fehler =
            speicher::schreibeAtomar(QDir(ordner_).filePath(kIndex), speicher::kompakt(wurzel))) {
        return QStringLiteral("Die Eingangsablage konnte nicht gespeichert werden: ") + *fehler;
    }
    return std::nullopt;
}

}  // namespace eingangsablage
