// The host's end of "kontivo/oeffnen": opens a file in its default application or
// shows it in the file manager, asked by the application.
//
// Every call must carry the path as a non-empty text; otherwise the reply is the
// error "pfad_fehlt" with the method name as details, whatever the method. Then
// "oeffneDatei" and "zeigeImFinder" answer whether it worked; any other method is
// "not implemented".
#pragma once

#include <QString>
#include <memory>

#include "plattform/kanal.h"

namespace host {

// What the desktop does for the channel; tests put in a recording double.
class Arbeitsflaeche {
public:
    virtual ~Arbeitsflaeche() = default;
    // Opens an existing regular file in its default application.
    virtual bool oeffneDatei(const QString& pfad) = 0;
    // Shows the file selected in the file manager, or at least its folder.
    virtual bool zeigeImDateimanager(const QString& pfad) = 0;
};

// The Linux desktop: xdg default applications; the file manager over D-Bus
// (org.freedesktop.FileManager1.ShowItems), else the containing folder.
class SystemArbeitsflaeche : public Arbeitsflaeche {
public:
    bool oeffneDatei(const QString& pfad) override;
    bool zeigeImDateimanager(const QString& pfad) override;
};

// Answers one call of the channel.
kanal::Antwort beantworteOeffnen(const kanal::Aufruf& aufruf, Arbeitsflaeche& flaeche);

// Installs the handler on the host's end for as long as the object lives.
class OeffnenKanal {
public:
    explicit OeffnenKanal(std::shared_ptr<Arbeitsflaeche> flaeche);
    ~OeffnenKanal();
    OeffnenKanal(const OeffnenKanal&) = delete;
    OeffnenKanal& operator=(const OeffnenKanal&) = delete;

private:
    std::shared_ptr<Arbeitsflaeche> flaeche_;
};

}  // namespace host
