// The labels of the visual invoice in its seven document languages, and their
// bilingual form with German.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

namespace belegtexte {

// Document languages; the order is the column order of the label table.
enum class Belegsprache { de, en, fr, it, es, nl, pl };

// All languages in their order.
QList<Belegsprache> alleSprachen();
// Language code ("de") and display name ("Deutsch").
QString code(Belegsprache sprache);
QString bezeichnung(Belegsprache sprache);
// The language whose code equals `code` exactly; anything else (also "EN" or "") is German.
Belegsprache spracheAus(const QString& code);

// Placeholder name -> value, filled in this order ("tage" fills "{tage}").
using Platzhalter = QList<std::pair<QString, QString>>;

// The label of `schluessel` in the language, German where the language has no
// text, placeholders filled. A key that is not in the table comes back unchanged.
QString belegtext(const QString& schluessel, Belegsprache sprache,
                  const Platzhalter& platzhalter = {});
// The label followed by " / " and its German text, or the label alone when the
// language is German or both texts agree.
QString belegtextZweisprachig(const QString& schluessel, Belegsprache sprache,
                              const Platzhalter& platzhalter = {});

// Every key of the table, in table order.
QStringList alleSchluessel();

}  // namespace belegtexte
