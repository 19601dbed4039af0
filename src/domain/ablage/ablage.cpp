// The archive of issued invoices: its records, its index and its operations.
#include "domain/ablage/ablage.h"

#include <QDir>
#include <QMap>

#include "domain/grundlagen/textformen.h"
#include "domain/rechnung/pflichtangaben.h"
#include "plattform/uhr.h"

namespace ablage {

namespace {

using speicher::j;
using speicher::Json;

const QString kIndex = QStringLiteral("index.json");
const QString kBelege = QStringLiteral("rechnungen");

// The local time with milliseconds and no zone, as "2025-03-14T10:15:30.000".
QString zeitText(const QDateTime& zeit) {
    return zeit.toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
}

std::optional<QDateTime> zeitAusText(const QString& text) {
    const QDateTime zeit = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!zeit.isValid()) return std::nullopt;
    return zeit.toLocalTime();
}

// A name that stays inside the folder it is looked up in.
bool istEinfacherDateiname(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QChar(0));
}

// The counters found on opening: year → highest number, in the order in which
// the years first appear (the index first, then the file names).
struct Zaehlerfund {
    QList<int> jahre;
    QMap<int, qint64> hoechste;

    void sammle(int jahr, qint64 nummer) {
        if (!hoechste.contains(jahr)) jahre.append(jahr);
        if (!hoechste.contains(jahr) || nummer > hoechste.value(jahr))
            hoechste.insert(jahr, nummer);
    }
};

// Reads year and counter from the names "<nummer>.xml" that match the format in
// force; other names are passed over.
void zaehleDateinamen(const modell::Nummernformat& format, const QString& ordner,
                      Zaehlerfund& fund) {
    const QRegularExpression erkennung = format.erkennung();
    const int jahrGruppe = format.gruppe(QStringLiteral("%jahr%"));
    const int nrGruppe = format.gruppe(QStringLiteral("%nr%"));
    // A broken format read from the index recognises nothing; issuing refuses it.
    if (!erkennung.isValid() || jahrGruppe == 0 || nrGruppe == 0) return;
    const QStringList namen = QDir(ordner).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : namen) {
        if (!name.endsWith(QLatin1String(".xml"))) continue;
        const auto treffer = erkennung.match(name.chopped(4));
        if (!treffer.hasMatch()) continue;
        bool jahrOk = false;
        bool nrOk = false;
        const int jahr = treffer.captured(jahrGruppe).toInt(&jahrOk);
        const qint64 nummer = treffer.captured(nrGruppe).toLongLong(&nrOk);
        if (jahrOk && nrOk) fund.sammle(jahr, nummer);
    }
}

QString speicherfehler(const QString& grund) {
    return QStringLiteral("Das Rechnungsarchiv konnte nicht gespeichert werden: ") + grund;
}

}  // namespace

// ---- AbgelegteRechnung -------------------------------------------------------------

AbgelegteRechnung AbgelegteRechnung::vonJson(const Json& o) {
    AbgelegteRechnung r;
    r.nummer = speicher::pflichtText(o, "nummer");
    r.datum = speicher::pflichtDatum(o, "datum");
    r.kunde = speicher::pflichtText(o, "kunde");
    r.netto = speicher::pflichtGanz(o, "netto");
    r.ust = speicher::pflichtGanz(o, "ust");
    r.brutto = speicher::pflichtGanz(o, "brutto");
    r.typ = speicher::pflichtText(o, "typ");
    r.referenzAuf = speicher::optText(o, "referenzAuf");
    r.storniertDurch = speicher::optText(o, "storniertDurch");
    r.kundennummer = speicher::optText(o, "kundennummer");
    r.verrechnetIn = speicher::optText(o, "verrechnetIn");
    r.bezahltAm = speicher::optDatum(o, "bezahltAm");
    // A sending time that cannot be read is only a lost note, not a broken record.
    if (const auto zeit = speicher::optText(o, "gesendetAm")) r.gesendetAm = zeitAusText(*zeit);
    r.sha256 = speicher::pflichtText(o, "sha256");
    r.datei = speicher::pflichtText(o, "datei");
    // The exports open this name inside the folder of invoices; a tampered or
    // restored index must not lead them anywhere else.
    if (!istEinfacherDateiname(r.datei)) {
        throw speicher::Lesefehler(
            QStringLiteral("Feld \"datei\": einfacher Dateiname erwartet, nicht „%1\"")
                .arg(r.datei));
    }
    if (const Json* plan = speicher::optObjekt(o, "bauplan")) r.bauplan = *plan;
    return r;
}

Json AbgelegteRechnung::toJson() const {
    Json o = Json::object();
    o["nummer"] = j(nummer);
    o["datum"] = j(textform::datumIso(datum));
    o["kunde"] = j(kunde);
    o["netto"] = netto;
    o["ust"] = ust;
    o["brutto"] = brutto;
    o["typ"] = j(typ);
    if (referenzAuf) o["referenzAuf"] = j(*referenzAuf);
    if (storniertDurch) o["storniertDurch"] = j(*storniertDurch);
    if (kundennummer) o["kundennummer"] = j(*kundennummer);
    if (verrechnetIn) o["verrechnetIn"] = j(*verrechnetIn);
    if (bezahltAm) o["bezahltAm"] = j(textform::datumIso(*bezahltAm));
    if (gesendetAm) o["gesendetAm"] = j(zeitText(*gesendetAm));
    o["sha256"] = j(sha256);
    o["datei"] = j(datei);
    if (!bauplan.empty()) o["bauplan"] = bauplan;
    return o;
}

AbgelegteRechnung AbgelegteRechnung::kopie(const Aenderung& a) const {
    AbgelegteRechnung neu = *this;
    if (a.bezahltAm) neu.bezahltAm = a.bezahltAm;
    if (a.gesendetAm) neu.gesendetAm = a.gesendetAm;
    if (a.storniertDurch) neu.storniertDurch = a.storniertDurch;
    if (a.verrechnetIn) neu.verrechnetIn = a.verrechnetIn;
    if (a.verrechnungLoeschen) neu.verrechnetIn.reset();
    return neu;
}

// ---- Ablage --------------------------------------------------------------------

Ablage::Ablage(QString ordner) : ordner_(std::move(ordner)) {}

QString Ablage::index() const { return QDir(ordner_).filePath(kIndex); }

QString Ablage::belegOrdner() const { return QDir(ordner_).filePath(kBelege); }

Ablage::Oeffnung Ablage::oeffnen(const QString& ordner) {
    const auto fehlschlag = [](speicher::Oeffnungsfehler art, const QString& grund) {
        return Oeffnung::fehlschlag(
            art, QStringLiteral("Das Rechnungsarchiv konnte nicht geöffnet werden: ") + grund);
    };
    std::shared_ptr<Ablage> ablage(new Ablage(ordner));
    if (!QDir().mkpath(ablage->belegOrdner())) {
        return fehlschlag(
            speicher::Oeffnungsfehler::ordnerNichtAnlegbar,
            QStringLiteral("Der Ordner %1 lässt sich nicht anlegen.").arg(ablage->belegOrdner()));
    }

    Zaehlerfund fund;
    try {
        if (const auto inhalt = speicher::leseDatei(ablage->index())) {
            const Json wurzel = speicher::leseObjekt(*inhalt);
            if (const Json* format = speicher::optObjekt(wurzel, "nummernformat")) {
                ablage->nummernkreis_ =
                    modell::Nummernkreis(modell::Nummernformat::vonJson(*format));
            }
            if (const Json* stand = speicher::optObjekt(wurzel, "nummernstand")) {
                for (auto it = stand->begin(); it != stand->end(); ++it) {
                    bool istZahl = false;
                    const int jahr = QString::fromStdString(it.key()).toInt(&istZahl);
                    if (!istZahl) {
                        throw speicher::Lesefehler(
                            QStringLiteral("Feld \"nummernstand\": Jahreszahl erwartet"));
                    }
                    fund.sammle(jahr, speicher::pflichtGanz(*stand, it.key().c_str()));
                }
            }
            if (const Json* liste = speicher::optListe(wurzel, "rechnungen")) {
                for (const Json& eintrag : *liste) {
                    ablage->rechnungen_.append(AbgelegteRechnung::vonJson(eintrag));
                    ablage->eintragsJson_.append(
                        speicher::kompakt(ablage->rechnungen_.last().toJson()));
                }
            }
        }
    } catch (const speicher::Lesefehler& e) {
        return fehlschlag(e.art(), e.text());
    }

    // An invoice whose XML was written but whose index write never happened still
    // counts: its number must never be drawn again.
    zaehleDateinamen(ablage->nummernkreis_.nummernformat(), ablage->belegOrdner(), fund);
    for (int jahr : std::as_const(fund.jahre))
        ablage->nummernkreis_.setzeStand(jahr, fund.hoechste.value(jahr));
    const QMap<int, qint64> stand = ablage->nummernkreis_.stand();
    for (int jahr : std::as_const(fund.jahre))
        if (stand.contains(jahr)) ablage->jahresfolge_.append(jahr);
    return Oeffnung::erfolg(ablage);
}

Ablage::Ausstellung Ablage::ausstellenUndAblegen(modell::Rechnung& entwurf) {
    // Whatever path leads here, an invoice the e-invoice rules reject draws no
    // number. Cancellations copy their original and do not come this way.
    if (const auto fehlt = pflichtangaben::pruefe(entwurf); !fehlt.isEmpty())
        return Ausstellung{{}, pflichtangaben::meldung(fehlt)};
    Ausstellung ergebnis = ablegen(entwurf);
    if (ergebnis.ok()) ergebnis.fehler = speichereIndex();
    return ergebnis;
}

Ablage::Ausstellung Ablage::storniereUndAblege(const AbgelegteRechnung& eintragRef) {
    // A copy: the caller's reference may point into the list that issuing extends.
    const AbgelegteRechnung eintrag = eintragRef;
    modell::Rechnung original;
    try {
        original = rechnungAusBauplan(eintrag);
    } catch (const speicher::Lesefehler& e) {
        return Ausstellung{
            {},
            QStringLiteral("Die Rechnung %1 lässt sich nicht stornieren, ihr Bauplan "
                           "ist nicht lesbar: %2")
                .arg(eintrag.nummer, e.text())};
    }
    modell::Rechnung storno;
    {
        struct Nachzug {
            Ablage& ablage;
            ~Nachzug() { ablage.jahreNachziehen(); }
        } nachzug{*this};
        storno = original.stornieren(nummernkreis_, plattform::uhr().heute());
    }
    Ausstellung ergebnis = ablegen(storno);
    if (!ergebnis.ok()) return ergebnis;

    // All records change in memory first and the index is written once, so a crash
    // can never leave the cancellation recorded and the original looking open.
    if (const qsizetype stelle = stelleVon(eintrag.nummer); stelle >= 0) {
        ersetze(stelle, rechnungen_[stelle].kopie({.storniertDurch = storno.nummer}));
    }
    for (const modell::Anzahlung& anzahlung : std::as_const(original.anzahlungen)) {
        const qsizetype stelle = stelleVon(anzahlung.nummer);
        if (stelle >= 0 && rechnungen_[stelle].verrechnetIn == eintrag.nummer) {
            ersetze(stelle, rechnungen_[stelle].kopie({.verrechnungLoeschen = true}));
        }
    }
    ergebnis.fehler = speichereIndex();
    return ergebnis;
}

std::optional<QString> Ablage::markiereBezahlt(const QString& nummer, const QDate& datum) {
    const qsizetype stelle = stelleVon(nummer);
    if (stelle < 0) return std::nullopt;
    // An unreadable payment day in the index would keep the archive from opening.
    if (!speicher::datumSpeicherbar(datum)) {
        return QStringLiteral("Das Zahlungsdatum ist ungültig.");
    }
    ersetze(stelle, rechnungen_[stelle].kopie({.bezahltAm = datum}));
    return speichereIndex();
}

std::optional<QString> Ablage::markiereGesendet(const QString& nummer, const QDateTime& zeit) {
    const qsizetype stelle = stelleVon(nummer);
    if (stelle < 0) return std::nullopt;
    ersetze(stelle, rechnungen_[stelle].kopie({.gesendetAm = zeit}));
    return speichereIndex();
}

std::optional<QString> Ablage::uebernimmNummernkreis(const modell::Nummernformat& format, int jahr,
                                                     qint64 letzteNummer) {
    if (!rechnungen_.isEmpty()) {
        return QStringLiteral("Der Nummernkreis läuft bereits — Format steht fest.");
    }
    if (const auto regel = format.fehler()) return regel;
    modell::Nummernkreis neu(format, nummernkreis_.stand());
    neu.setzeStand(jahr, letzteNummer);
    nummernkreis_ = std::move(neu);
    jahreNachziehen();
    return speichereIndex();
}

QList<AbgelegteRechnung> Ablage::offeneAnzahlungen(const QString& kundennummer) const {
    QList<AbgelegteRechnung> offen;
    for (const AbgelegteRechnung& r : rechnungen_) {
        if (r.typ == QLatin1String("386") && r.kundennummer == kundennummer && !r.storniertDurch &&
            !r.verrechnetIn) {
            offen.append(r);
        }
    }
    return offen;
}

Ablage::Ausstellung Ablage::ablegen(modell::Rechnung& entwurf) {
    // Years are noted even when a later step fails: the drawn number stays used,
    // and the index keeps the years in the order they were first drawn from.
    struct Nachzug {
        Ablage& ablage;
        ~Nachzug() { ablage.jahreNachziehen(); }
    } nachzug{*this};

    QByteArray xml = entwurf.ausstellen(nummernkreis_);
    const QString nummer = *entwurf.nummer;
    const QString datei = nummer + QStringLiteral(".xml");
    // An issued invoice is never replaced, whatever the index says.
    const speicher::Neuanlage anlage =
        speicher::legeNeuAn(QDir(belegOrdner()).filePath(datei), xml);
    if (anlage.vorhanden) {
        throw modell::FestschreibungsFehler(
            QStringLiteral("Die Rechnungsnummer %1 ist bereits vergeben.").arg(nummer));
    }
    if (anlage.fehler) {
        return Ausstellung{{},
                           QStringLiteral("Die Rechnung %1 konnte nicht gespeichert werden: %2")
                               .arg(nummer, *anlage.fehler)};
    }

    AbgelegteRechnung eintrag;
    eintrag.nummer = nummer;
    eintrag.datum = entwurf.datum;
    eintrag.kunde = entwurf.kaeufer.name;
    eintrag.netto = entwurf.nettoCent();
    eintrag.ust = entwurf.ustCent();
    eintrag.brutto = entwurf.bruttoCent();
    eintrag.typ = entwurf.typ;
    eintrag.referenzAuf = entwurf.referenzAuf;
    eintrag.kundennummer = entwurf.kaeufer.kennung;
    eintrag.sha256 = entwurf.sha256.value_or(QString());
    eintrag.datei = datei;
    eintrag.bauplan = bauplanVon(entwurf);
    eintragsJson_.append(speicher::kompakt(eintrag.toJson()));
    rechnungen_.append(std::move(eintrag));

    // A cancellation carries the negated down payments of the invoice it cancels;
    // they are not deducted again.
    if (entwurf.typ != QLatin1String("384")) {
        for (const modell::Anzahlung& anzahlung : std::as_const(entwurf.anzahlungen)) {
            const qsizetype stelle = stelleVon(anzahlung.nummer);
            if (stelle >= 0) ersetze(stelle, rechnungen_[stelle].kopie({.verrechnetIn = nummer}));
        }
    }
    return Ausstellung{xml, std::nullopt};
}

void Ablage::ersetze(qsizetype stelle, AbgelegteRechnung neu) {
    eintragsJson_[stelle] = speicher::kompakt(neu.toJson());
    rechnungen_[stelle] = std::move(neu);
}

qsizetype Ablage::stelleVon(const QString& nummer) const {
    for (qsizetype i = 0; i < rechnungen_.size(); ++i)
        if (rechnungen_[i].nummer == nummer) return i;
    return -1;
}

void Ablage::jahreNachziehen() {
    const QMap<int, qint64> stand = nummernkreis_.stand();
    for (auto it = stand.keyBegin(); it != stand.keyEnd(); ++it)
        if (!jahresfolge_.contains(*it)) jahresfolge_.append(*it);
}

std::optional<QString> Ablage::speichereIndex() {
    jahreNachziehen();
    Json stand = Json::object();
    const QMap<int, qint64> staende = nummernkreis_.stand();
    for (int jahr : std::as_const(jahresfolge_)) {
        if (staende.contains(jahr))
            stand[QString::number(jahr).toStdString()] = staende.value(jahr);
    }
    // The records' texts are kept encoded; joined they are exactly the compact
    // form of the whole index, so each write costs one pass over the bytes.
    QByteArray text;
    qsizetype laenge = 64;
    for (const QByteArray& e : std::as_const(eintragsJson_)) laenge += e.size() + 1;
    text.reserve(laenge);
    text += "{\"nummernformat\":";
    text += speicher::kompakt(nummernkreis_.nummernformat().toJson());
    text += ",\"nummernstand\":";
    text += speicher::kompakt(stand);
    text += ",\"rechnungen\":[";
    for (qsizetype i = 0; i < eintragsJson_.size(); ++i) {
        if (i > 0) text += ',';
        text += eintragsJson_[i];
    }
    text += "]}";
    if (const auto fehler = speicher::schreibeAtomar(index(), text)) return speicherfehler(*fehler);
    return std::nullopt;
}

}  // namespace ablage
