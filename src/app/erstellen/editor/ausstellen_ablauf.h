// What happens when the user presses "Rechnung ausstellen": the checks, the
// dialogs that settle the buyer (an existing customer of that name, keeping a
// new buyer as customer), the confirmation, and issuing. A check that fails
// shows its notice and ends; a dialog closed without its button ends without a
// word. After issuing, the page shows the success view.
#pragma once

#include <QString>
#include <QStringList>

#include "domain/rechnung/modell.h"

class QDialog;
class QWidget;

namespace erstellen_ui {

class ErstellenSeite;

// The main button's action. An offer is left alone: the draft actions save it
// (entwurf_ablauf.h).
void ausstellen(ErstellenSeite& seite);

// The confirmation of `entwurf` and, when the user agrees, issuing it.
void bestaetigeUndStelleAus(ErstellenSeite& seite, const modell::Rechnung& entwurf);

// A question with its answers as buttons, left to right; the last one is the
// default. Answers the index of the pressed button, -1 when the dialog was closed
// without one (or the asking page went meanwhile).
int frage(QWidget* kontext, const QString& titel, const QString& text, const QStringList& knoepfe);
// The same dialog without waiting (the review pictures).
QDialog* baueFrage(QWidget* kontext, const QString& titel, const QString& text,
                   const QStringList& knoepfe);

}  // namespace erstellen_ui
