// The draft preview: the form rendered as a visual PDF marked as draft, written
// into the preview folder and opened in the user's PDF viewer, or offered
// through the share sheet when the host cannot open it. Nothing is stored,
// numbered or archived. The design dialog's sample goes the same way.
//
//   connect(seite, &ErstellenSeite::vorschauGewuenscht, seite, [seite] { vorschau(*seite); });
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace erstellen_ui {

class ErstellenSeite;

// "Vorschau_Anzahlungsrechnung-Entwurf.pdf" for document type 386,
// "Vorschau_Gutschrift-Entwurf.pdf" for 384, "Vorschau_Rechnung-Entwurf.pdf" otherwise.
QString vorschauDateiname(const QString& typ);

// The preview folder, emptied or newly made, or the German reason why there is none.
struct Vorschauordner {
    QString pfad;
    QString fehler;
    bool ok() const { return fehler.isEmpty(); }
};

// "kontivo_vorschau" in the user's own cache folder, made with mode 0700. An
// existing one is used only when it is a real folder (a symbolic link there is
// neither followed nor touched) owned by this user; its entries are then
// deleted, links as links. The first entry that cannot be deleted ends the
// emptying; what is left stays.
Vorschauordner vorschauOrdner();

// Writes `pdf` as `dateiname` into the preview folder and asks the host to open
// it; any answer but true offers it through the share sheet with the subject
// "Vorschau (Entwurf)" instead. `fertig` runs on the UI thread once the viewer
// was asked or the share sheet closed, with the German reason when the file
// could not be written; it is not called when `kontext` has gone.
void oeffneVorschau(QWidget* kontext, const QByteArray& pdf, const QString& dateiname,
                    std::function<void(const std::optional<QString>& fehler)> fertig);

// The action of the button "Vorschau als PDF (Entwurf)": an incomplete form
// shows a notice and leaves the busy flag alone; otherwise the flag is set, the
// PDF rendered off the UI thread and opened, and the flag cleared on every path.
void vorschau(ErstellenSeite& seite);

}  // namespace erstellen_ui
