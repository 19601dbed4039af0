// A labelled date row: its button shows the date (DD.MM.YYYY, or "wählen") and
// opens a date picker limited to three years back and one year ahead.
#pragma once

#include <QDate>
#include <QWidget>
#include <optional>

class QCalendarWidget;
class QDialog;
class QLabel;
class QPushButton;

namespace erstellen_ui {

class DatumZeile : public QWidget {
    Q_OBJECT
public:
    DatumZeile(const QString& beschriftung, QWidget* eltern = nullptr);

    void setzeDatum(const std::optional<QDate>& datum);
    std::optional<QDate> datum() const { return datum_; }
    QPushButton* knopf() const { return knopf_; }

    // The picker for `datum` as of `heute`: its range, and the date it starts
    // on (the row's date, or today, moved into the range).
    static QDialog* baueAuswahl(const QString& titel, const std::optional<QDate>& datum,
                                const QDate& heute, QWidget* eltern);

Q_SIGNALS:
    // The user picked a date; cancelling announces nothing.
    void gewaehlt(const QDate& datum);

private:
    void oeffne();

    QString beschriftung_;
    QLabel* label_;
    QPushButton* knopf_;
    std::optional<QDate> datum_;
};

}  // namespace erstellen_ui
