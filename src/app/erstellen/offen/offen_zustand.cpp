/*
 * Turns open items into the texts and colours a row or the dunning dialog shows, and serves them
 * row by row through a list model. The text functions keep no state; the model holds the items and
 * builds its texts from them on request, so a new list needs no cached strings refreshed. New
 * lists go through a comparison first: the model announces nothing, one removed row or a full
 * reset, whichever is the smallest change that fits.
 */
#include "app/erstellen/offen/offen_zustand.h"

#include <algorithm>
#include <array>

#include "app/gemeinsam/farben.h"
#include "domain/erechnung/pruefkern.h"
#include "domain/grundlagen/textformen.h"

namespace erstellen_ui {

namespace {

using mahnung::Mahnstufe;
using mahnung::OffenerPosten;

// PostenDelegate::paint looks for this same separator to split a row's second line, so a change
// here has to be made there too.
const QString trenner = QStringLiteral(" · ");

struct Stufenanzeige {
    Mahnstufe stufe;
    const char16_t* label;
    QRgb farbe;
};

// The lookup compares the stage and not the position, so the order is free except for the first
// entry, which also serves as the fallback.
constexpr std::array<Stufenanzeige, 4> stufen = {{
    {Mahnstufe::keine, u"nicht fällig", farben::nebentext},
    {Mahnstufe::erinnerung, u"Zahlungserinnerung", farben::akzent},
    {Mahnstufe::ersteMahnung, u"1. Mahnung", farben::warnung},
    {Mahnstufe::zweiteMahnung, u"2. Mahnung", farben::fehler},
}};

// Returns a reference into the constant table, so the result outlives the call. A stage without an
// entry reads like `keine`.
const Stufenanzeige& anzeige(Mahnstufe stufe) {
    for (const Stufenanzeige& s : stufen) {
        if (s.stufe == stufe) return s;
    }
    return stufen.front();
}

// What the customer still owes, not the gross: a final invoice asks only for
// what its down payments left over.
QString betrag(const OffenerPosten& p) { return pruefkern::eur(p.offen) + QStringLiteral(" €"); }

// Two items look the same in a row. Comparing only what a row shows keeps a
// rebuild over thousands of items cheap: the records' blueprints stay unread.
bool gleicheZeile(const OffenerPosten& a, const OffenerPosten& b) {
    return a.rechnung.nummer == b.rechnung.nummer && a.rechnung.kunde == b.rechnung.kunde &&
           a.offen == b.offen && a.faellig == b.faellig && a.tageUeber == b.tageUeber &&
           a.stufe == b.stufe;
}

bool gleicheZeilen(const QList<OffenerPosten>& alt, const QList<OffenerPosten>& neu) {
    // The sizes are compared first because std::equal takes only the start of `neu` and would read
    // past its end if it were the shorter list.
    return alt.size() == neu.size() &&
           std::equal(alt.begin(), alt.end(), neu.begin(), gleicheZeile);
}

// The model keeps its rows when a rebuild finds the same items, and removes one
// row when exactly one item went (marked paid), so the view keeps its place.
qsizetype einzigerWegfall(const QList<OffenerPosten>& alt, const QList<OffenerPosten>& neu) {
    // Returns the index in `alt` of the missing row, or -1 when the lists differ in another way.
    // For A B C against A C the first loop stops at 1, the second finds C equal to C, and the
    // result is 1. If the last row went, the first loop runs through and its end is the answer.
    if (neu.size() + 1 != alt.size()) return -1;
    qsizetype i = 0;
    while (i < neu.size() && gleicheZeile(alt.at(i), neu.at(i))) ++i;
    for (qsizetype j = i; j < neu.size(); ++j) {
        if (!gleicheZeile(alt.at(j + 1), neu.at(j))) return -1;
    }
    return i;
}

}  // namespace

QString stufenLabel(Mahnstufe stufe) { return QString::fromUtf16(anzeige(stufe).label); }

QRgb stufenFarbe(Mahnstufe stufe) { return anzeige(stufe).farbe; }

QString postenKopf(const OffenerPosten& posten) {
    return posten.rechnung.nummer + trenner + posten.rechnung.kunde;
}

QString postenZeile(const OffenerPosten& posten) {
    QString text = betrag(posten) + trenner + QStringLiteral("fällig ") +
                   textform::datumOhneNullen(posten.faellig);
    if (posten.tageUeber >= 1) {
        // The delegate recognises the overdue part by this exact ending and may move it to the
        // third line.
        text += trenner + QString::number(posten.tageUeber) + QStringLiteral(" Tage über");
    }
    return text;
}

QString summenzeile(const QList<OffenerPosten>& posten) {
    return QString::number(posten.size()) + QStringLiteral(" offen") + trenner +
           pruefkern::eur(mahnung::summeOffen(posten)) + QStringLiteral(" €");
}

QString mahnTitel(const OffenerPosten& posten) {
    return QStringLiteral("Mahnung zu ") + posten.rechnung.nummer;
}

QString mahnUnterzeile(const OffenerPosten& posten) {
    return posten.rechnung.kunde + trenner + betrag(posten) + trenner +
           QString::number(posten.tageUeber) + QStringLiteral(" Tage über der Fälligkeit");
}

QList<Mahnstufe> mahnWahl() {
    return {Mahnstufe::erinnerung, Mahnstufe::ersteMahnung, Mahnstufe::zweiteMahnung};
}

Mahnstufe startStufe(const OffenerPosten& posten) {
    return posten.stufe == Mahnstufe::keine ? Mahnstufe::erinnerung : posten.stufe;
}

QString absenderName(const QString& profilname) {
    return profilname.isEmpty() ? QStringLiteral("Ihr Lieferant") : profilname;
}

// ---- The list model ----------------------------------------------------------

OffenePostenModell::OffenePostenModell(QObject* eltern) : QAbstractListModel(eltern) {}

void OffenePostenModell::setzePosten(QList<OffenerPosten> posten) {
    if (gleicheZeilen(posten_, posten)) {
        // Nothing on screen changes; the records are still taken, as the
        // letters are made from them.
        posten_ = std::move(posten);
        return;
    }
    // The index must be found before the move below, while both lists are still intact.
    const qsizetype weg = einzigerWegfall(posten_, posten);
    if (weg >= 0) {
        // The row number refers to the old list, so the removal is announced before the list is
        // replaced. The whole new list is taken, which also refreshes the records of the rows that
        // stay.
        beginRemoveRows({}, int(weg), int(weg));
        posten_ = std::move(posten);
        endRemoveRows();
        return;
    }
    // A reset invalidates persistent indexes, so the view loses its current row here and
    // PostenListe picks the first one again.
    beginResetModel();
    posten_ = std::move(posten);
    endResetModel();
}

// Only the first match goes. A rebuild that afterwards delivers the same items without this
// invoice compares equal in setzePosten and sends no signal.
void OffenePostenModell::entferne(const QString& nummer) {
    for (qsizetype i = 0; i < posten_.size(); ++i) {
        if (posten_.at(i).rechnung.nummer != nummer) continue;
        beginRemoveRows({}, int(i), int(i));
        posten_.removeAt(i);
        endRemoveRows();
        return;
    }
}

int OffenePostenModell::rowCount(const QModelIndex& eltern) const {
    // The list is flat: a valid parent is a row, and rows have no children.
    return eltern.isValid() ? 0 : int(posten_.size());
}

QVariant OffenePostenModell::data(const QModelIndex& index, int rolle) const {
    if (!index.isValid() || index.row() >= posten_.size()) return {};
    const OffenerPosten& p = posten_.at(index.row());
    switch (rolle) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return postenKopf(p) + trenner + postenZeile(p) + trenner + stufenLabel(p.stufe);
        case kopfRolle:
            return postenKopf(p);
        case zeileRolle:
            return postenZeile(p);
        case stufeRolle:
            return stufenLabel(p.stufe);
        case farbeRolle:
            // Stored as a plain unsigned number; the delegate reads it back with toUInt.
            return uint(stufenFarbe(p.stufe));
        case mahnbarRolle:
            return p.stufe != Mahnstufe::keine;
        case nummerRolle:
            return p.rechnung.nummer;
        default:
            return {};
    }
}

}  // namespace erstellen_ui
