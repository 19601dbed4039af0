// The share sheet of the Linux desktop: a small dialog that hands a file or a text
// on. A file can be saved as a copy, opened, shown in its folder or mailed; a text
// can be copied, saved or mailed. The dialog says what happened in one line.
#pragma once

#include <QDialog>
#include <functional>

class QLabel;

namespace plattform {

class TeilenDialog : public QDialog {
    Q_OBJECT
public:
    // A file with its MIME type and the subject for a mail.
    static TeilenDialog* fuerDatei(const QString& pfad, const QString& mimeTyp,
                                   const QString& betreff, QWidget* eltern);
    // A plain text with its subject.
    static TeilenDialog* fuerText(const QString& text, const QString& betreff, QWidget* eltern);

    QString meldung() const;

private:
    explicit TeilenDialog(QWidget* eltern);
    void meldet(bool ok, const QString& gut, const QString& schlecht);

    QLabel* zeile_;
};

}  // namespace plattform
