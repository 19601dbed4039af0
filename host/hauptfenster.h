// The main window: the shell of the application library inside, the host's end
// of "kontivo/oeffnen" served for as long as the window lives.
#pragma once

#include <QMainWindow>
#include <memory>

#include "oeffnen_host.h"

namespace geruest {
class Geruest;
}

namespace host {

class Hauptfenster : public QMainWindow {
    Q_OBJECT
public:
    explicit Hauptfenster(
        std::shared_ptr<Arbeitsflaeche> flaeche = std::make_shared<SystemArbeitsflaeche>());

    geruest::Geruest* geruest() const { return geruest_; }

    // Brings the window to the front (a second start handed something over).
    void nachVorne();

    // Tells at start what the program found wrong before the window showed: a
    // preferences file that could not be read leaves the firm data empty, and the
    // user must hear why rather than find it out.
    void meldeStartbefunde();

private:
    OeffnenKanal oeffnenKanal_;
    geruest::Geruest* geruest_;
};

// The program's icon, drawn like the desktop icon.
QIcon programmsymbol();

}  // namespace host
