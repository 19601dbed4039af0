#include "app/erstellen/kunden/kunden_zustand.h"

#include <QFile>
#include <QFileInfo>
#include <array>
#include <cmath>

#include "domain/grundlagen/lesezugang.h"

namespace erstellen_ui {

namespace {

const QString trenner = QStringLiteral(" · ");

struct Feldname {
    const char* schluessel;
    const char16_t* name;
};

constexpr std::array<Feldname, 8> feldnamen = {{
    {"name", u"Name"},
    {"strasse", u"Straße"},
    {"plz", u"PLZ"},
    {"ort", u"Ort"},
    {"land", u"Land"},
    {"ustId", u"USt-IdNr."},
    {"email", u"E-Mail"},
    {"fremdnummer", u"alte Kundennummer"},
}};

constexpr int gezeigteKunden = 5;
constexpr int gezeigteHinweise = 4;

QString weitere(qsizetype anzahl) { return QStringLiteral("… und %1 weitere").arg(anzahl); }

}  // namespace

QString detailzeile(const kunden::Kunde& kunde) {
    QStringList teile;
    QStringList ort;
    if (!kunde.plz.isEmpty()) ort << kunde.plz;
    if (!kunde.ort.isEmpty()) ort << kunde.ort;
    if (!ort.isEmpty()) teile << ort.join(QLatin1Char(' ')).trimmed();
    if (!kunde.land.isEmpty() && kunde.land != QStringLiteral("DE")) teile << kunde.land;
    if (kunde.ustId && !kunde.ustId->isEmpty()) teile << *kunde.ustId;
    return teile.join(trenner);
}

QString kuerzelText(const kunden::Kunde& kunde) {
    return kunde.kuerzel && !kunde.kuerzel->isEmpty() ? *kunde.kuerzel : QStringLiteral("–");
}

QString feldname(const QString& schluessel) {
    for (const Feldname& f : feldnamen) {
        if (schluessel == QLatin1String(f.schluessel)) return QString::fromUtf16(f.name);
    }
    return schluessel;
}

ImportVorschau importVorschau(const kundenimport::Importbefund& befund) {
    ImportVorschau v;
    v.titel = QStringLiteral("%1 Kunden gefunden").arg(befund.kunden.size());
    QStringList felder;
    for (const auto& [schluessel, quelle] : befund.zuordnung) {
        felder << feldname(schluessel) + QStringLiteral(" ← „") + quelle + QStringLiteral("“");
    }
    v.felder = felder.join(QLatin1Char('\n'));
    QStringList zeilen;
    for (const kundenimport::Importkunde& k :
         befund.kunden.first(std::min<qsizetype>(gezeigteKunden, befund.kunden.size()))) {
        QString zeile = QStringLiteral("• ") + k.name;
        if (!k.ort.isEmpty()) {
            QString ort = QStringLiteral(", ") + k.plz + QLatin1Char(' ') + k.ort;
            while (ort.endsWith(QLatin1Char(' '))) ort.chop(1);
            zeile += ort;
        }
        zeilen << zeile;
    }
    v.ersteZeilen = zeilen.join(QLatin1Char('\n'));
    if (befund.kunden.size() > gezeigteKunden) {
        v.weitere = weitere(befund.kunden.size() - gezeigteKunden);
    }
    if (!befund.unbekannt.isEmpty()) {
        v.unbekannt = QStringLiteral("Nicht zugeordnet und daher nicht übernommen: ") +
                      kundenimport::aufzaehlung(befund.unbekannt) + QLatin1Char('.');
    }
    if (!befund.hinweise.isEmpty()) {
        QStringList h =
            befund.hinweise.first(std::min<qsizetype>(gezeigteHinweise, befund.hinweise.size()));
        if (befund.hinweise.size() > gezeigteHinweise) {
            h << weitere(befund.hinweise.size() - gezeigteHinweise);
        }
        v.hinweise = h.join(QLatin1Char('\n'));
    }
    return v;
}

QList<kunden::Kunde> alsKunden(const QList<kundenimport::Importkunde>& importiert) {
    QList<kunden::Kunde> liste;
    liste.reserve(importiert.size());
    for (const kundenimport::Importkunde& i : importiert) {
        kunden::Kunde k;
        k.name = i.name;
        k.strasse = i.strasse;
        k.plz = i.plz;
        k.ort = i.ort;
        k.land = i.land;
        k.ustId = i.ustId;
        k.email = i.email;
        liste << k;
    }
    return liste;
}

QString zuGrossText(qint64 bytes) {
    // Rounded up, so a file just over the limit never reads as the limit itself.
    const qint64 zehntel = (bytes * 10 + 1024 * 1024 - 1) / (1024 * 1024);
    const QString groesse = QStringLiteral("%1,%2").arg(zehntel / 10).arg(zehntel % 10);
    return QStringLiteral("Die Datei ist %1 MB groß. Kundenlisten werden bis %2 MB übernommen.")
        .arg(groesse)
        .arg(hoechsteImportgroesse / (1024 * 1024));
}

Dateilesung liesKundendatei(const QString& pfad) {
    const QString name = QFileInfo(pfad).fileName();
    const QString unlesbar =
        QStringLiteral("Die Datei „%1\" konnte nicht gelesen werden.").arg(name);
    // Only a regular file: a pipe picked in the dialog would wait for a writer for ever.
    QFile datei;
    if (!speicher::oeffneZumLesen(pfad, datei).ok()) return {std::nullopt, unlesbar};
    if (datei.size() > hoechsteImportgroesse) return {std::nullopt, zuGrossText(datei.size())};
    // At most one byte past the limit: a file that grew since it was picked is
    // still refused without reading all of it.
    const QByteArray bytes = datei.read(hoechsteImportgroesse + 1);
    if (bytes.size() > hoechsteImportgroesse) return {std::nullopt, zuGrossText(bytes.size())};
    if (datei.error() != QFileDevice::NoError) return {std::nullopt, unlesbar};
    if (bytes.isEmpty()) return {};
    return {kundenimport::liesKunden(bytes), std::nullopt};
}

// ---- The list model --------------------------------------------------------------

KundenModell::KundenModell(QObject* eltern) : QAbstractListModel(eltern) {}

void KundenModell::setzeKunden(const QList<kunden::Kunde>& liste) {
    // The model always ends sharing the store's list: a copy of its own would
    // keep every customer twice in memory once the store changed one of them.
    if (liste == kunden_) {
        kunden_ = liste;
        return;
    }
    const qsizetype alt = kunden_.size();
    // The store only appends and changes in place; both keep the view's place.
    if (liste.size() >= alt && std::equal(kunden_.begin(), kunden_.end(), liste.begin(),
                                          [](const kunden::Kunde& a, const kunden::Kunde& b) {
                                              return a.kundennummer == b.kundennummer;
                                          })) {
        QList<int> geaendert;
        for (qsizetype i = 0; i < alt; ++i)
            if (!(kunden_.at(i) == liste.at(i))) geaendert.append(int(i));
        if (liste.size() > alt) beginInsertRows({}, int(alt), int(liste.size() - 1));
        kunden_ = liste;
        if (liste.size() > alt) endInsertRows();
        for (int i : std::as_const(geaendert)) Q_EMIT dataChanged(index(i), index(i));
        return;
    }
    beginResetModel();
    kunden_ = liste;
    endResetModel();
}

int KundenModell::rowCount(const QModelIndex& eltern) const {
    return eltern.isValid() ? 0 : int(kunden_.size());
}

QVariant KundenModell::data(const QModelIndex& index, int rolle) const {
    if (!index.isValid() || index.row() >= kunden_.size()) return {};
    const kunden::Kunde& k = kunden_.at(index.row());
    switch (rolle) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole: {
            QStringList teile{k.kundennummer, k.name};
            const QString detail = detailzeile(k);
            if (!detail.isEmpty()) teile << detail;
            teile << (k.kuerzel ? QStringLiteral("Kürzel ") + *k.kuerzel
                                : QStringLiteral("ohne Kürzel"));
            return teile.join(trenner);
        }
        case nummerRolle:
            return k.kundennummer;
        case nameRolle:
            return k.name;
        case detailRolle:
            return detailzeile(k);
        case kuerzelRolle:
            return kuerzelText(k);
        case hatKuerzelRolle:
            return k.kuerzel.has_value() && !k.kuerzel->isEmpty();
        default:
            return {};
    }
}

}  // namespace erstellen_ui
