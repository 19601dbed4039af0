// The handover bar: passes one checked e-invoice, byte for byte, to the user's
// bookkeeping by the share sheet, by a mail to the bookkeeping's import address,
// or by an upload to Lexware Office; and the sheet where address and API key are
// entered. Shown under a result of an e-invoice kind on the validation page and
// in the success view after issuing.
#pragma once

#include <QUrl>
#include <QWidget>
#include <optional>

#include "domain/erechnung/eingang.h"

class QDialog;
class QPushButton;

namespace uebergabe_ui {

class UebergabeLeiste : public QWidget {
    Q_OBJECT
public:
    // The bar keeps its own copy of the result it hands over.
    explicit UebergabeLeiste(eingang::Eingangsergebnis ergebnis, QWidget* eltern = nullptr);

    const eingang::Eingangsergebnis& ergebnis() const { return ergebnis_; }
    QPushButton* teilenKnopf() const { return teilen_; }
    QPushButton* mailKnopf() const { return mail_; }
    QPushButton* lexwareKnopf() const { return lexware_; }
    // Whether an upload of this bar is under way.
    bool laedtHoch() const { return laedtHoch_; }

protected:
    void resizeEvent(QResizeEvent* ereignis) override;

private:
    enum class Aktion { teilen, mail, api };
    void ausfuehren(Aktion aktion);
    std::optional<QString> teilen();
    std::optional<QString> mail();
    // Starts the upload on a worker; its text arrives as a notice later.
    std::optional<QString> api();

    eingang::Eingangsergebnis ergebnis_;
    QPushButton* teilen_;
    QPushButton* mail_;
    QPushButton* lexware_;
    bool laedtHoch_ = false;
};

// Opens the settings sheet over `kontext` and returns when it closes.
void zeigeUebergabeEinstellungen(QWidget* kontext);
// The sheet itself, filled from the stored settings and saving them on
// "Speichern"; for showing it without waiting (the screenshots).
QDialog* baueUebergabeEinstellungen(QWidget* kontext);

// Where uploads go; tests point it at a peer on the loopback address. An empty
// address restores the service's own.
void setzeLexofficeEndpunkt(const QUrl& endpunkt);

}  // namespace uebergabe_ui
