// The course of the program from the command line to the running window.
#pragma once

class QApplication;

namespace host {

// Registers the platform services, builds the main window and runs the event
// loop; a later start hands its file to the running program and ends at once.
// Answers the exit status.
int fuehreAus(QApplication& anwendung);

}  // namespace host
