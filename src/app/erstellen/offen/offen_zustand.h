// The open-items page without its widgets: how an open item reads in its row and
// in the dunning dialog, the stages' labels and colours, and the list model the
// page's view draws from. Everything is worked out afresh from the archive and
// the clock at each build; nothing about dunning is kept.
//
//   OffenePostenModell modell;
//   modell.setzePosten(mahnung::offenePosten(archiv.rechnungen(), plattform::uhr().jetzt()));
//   summenzeile(modell.posten());  // "3 offen · 1.428,00 €"
#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QRgb>
#include <QString>

#include "domain/ablage/mahnung.h"

namespace erstellen_ui {

// The stage as the page shows it: "nicht fällig", "Zahlungserinnerung",
// "1. Mahnung", "2. Mahnung", in grey, green, amber and red.
QString stufenLabel(mahnung::Mahnstufe stufe);
QRgb stufenFarbe(mahnung::Mahnstufe stufe);

// First line of a row: "<number> · <customer>".
QString postenKopf(const mahnung::OffenerPosten& posten);
// Second line: "<open amount> € · fällig 5.3.2026", with " · <d> Tage über"
// once the item is at least one day past due.
QString postenZeile(const mahnung::OffenerPosten& posten);
// The summary bar: "<n> offen · <sum> €".
QString summenzeile(const QList<mahnung::OffenerPosten>& posten);

// The dunning dialog's title "Mahnung zu <number>" and its grey line
// "<customer> · <open amount> € · <d> Tage über der Fälligkeit".
QString mahnTitel(const mahnung::OffenerPosten& posten);
QString mahnUnterzeile(const mahnung::OffenerPosten& posten);
// The three stages the dialog offers, in its order.
QList<mahnung::Mahnstufe> mahnWahl();
// The stage the dialog starts with: the item's own (the reminder for an item
// that is not yet due, which the page never offers).
mahnung::Mahnstufe startStufe(const mahnung::OffenerPosten& posten);
// Who signs the letter: the profile's name, "Ihr Lieferant" when it is empty.
QString absenderName(const QString& profilname);

// The open items of the page, one row each. Qt::DisplayRole gives the row's
// readable text (all three lines), so the row has a name for assistive
// technology; the roles below give the parts the delegate paints.
class OffenePostenModell : public QAbstractListModel {
    Q_OBJECT
public:
    enum Rolle {
        kopfRolle = Qt::UserRole + 1,  // QString, first line
        zeileRolle,                    // QString, second line
        stufeRolle,                    // QString, the stage's label
        farbeRolle,                    // QRgb as uint, the stage's colour
        mahnbarRolle,                  // bool: the stage is not `keine`
        nummerRolle,                   // QString, the invoice number
    };

    explicit OffenePostenModell(QObject* eltern = nullptr);

    void setzePosten(QList<mahnung::OffenerPosten> posten);
    // Takes the row of that invoice out, in place (nothing when there is none).
    void entferne(const QString& nummer);
    const QList<mahnung::OffenerPosten>& posten() const { return posten_; }

    int rowCount(const QModelIndex& eltern = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int rolle = Qt::DisplayRole) const override;

private:
    QList<mahnung::OffenerPosten> posten_;
};

}  // namespace erstellen_ui
