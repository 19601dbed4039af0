// Texts for CSV files that people open in a spreadsheet. A spreadsheet takes a
// cell that begins with "=", "+", "-" or "@" (or a tab or carriage return) as a
// formula: a customer named "=HYPERLINK(…)" would become a live link, or run
// worse. Such a text is written with an apostrophe before it, which spreadsheets
// read as "this is text" and do not show.
#pragma once

#include <QString>

namespace tabellentext {

// The text begins with a character that makes a spreadsheet evaluate it.
bool wirktAlsFormel(const QString& text);

// The text as a cell shows it and never evaluates it: with a leading apostrophe
// when it would act as a formula, otherwise unchanged.
QString alsText(const QString& text);

}  // namespace tabellentext
