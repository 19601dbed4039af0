// The fetch: a small IMAP4rev1 client (RFC 3501) over the shared network helper.
// It speaks only what the fetch needs: LOGIN, SELECT, FETCH BODY[] and LOGOUT.
#include <QSet>
#include <algorithm>
#include <functional>

#include "domain/post/netz.h"
#include "domain/post/postfach.h"
#include "domain/post/postfach_intern.h"

namespace postfach {

namespace {

// ---- Tokens of a server response ----------------------------------------------

struct Token {
    enum class Art { atom, text, verworfen, auf, zu };
    Art art = Art::atom;
    QByteArray wert;    // atom name, or the bytes of a quoted string or literal
    qint64 laenge = 0;  // Art::verworfen: the announced size
};

// A literal announced larger than the limit is read past and stands here as
// Art::verworfen, with its first bytes and its announced size. Line ends inside
// literals are data, not response ends.
struct Rohantwort {
    QByteArray zeile;     // the first line, for status responses
    QList<Token> tokens;  // structured data after the response's keyword(s)
};

bool istAtomZeichen(char c) {
    return c > 0x20 && c < 0x7F && c != '(' && c != ')' && c != '"' && c != '{';
}

// Splits a text piece (no literal inside) into tokens. Brackets in an atom such as
// BODY[HEADER.FIELDS (SUBJECT)] keep their content in the atom.
bool zerlege(const QByteArray& text, QList<Token>& tokens) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const char c = text[i];
        if (c == ' ') {
            ++i;
        } else if (c == '(') {
            tokens.append({Token::Art::auf, {}});
            ++i;
        } else if (c == ')') {
            tokens.append({Token::Art::zu, {}});
            ++i;
        } else if (c == '"') {
            QByteArray wert;
            ++i;
            while (i < n && text[i] != '"') {
                if (text[i] == '\\' && i + 1 < n) ++i;
                wert += text[i++];
            }
            if (i >= n) return false;
            ++i;
            tokens.append({Token::Art::text, wert});
        } else {
            const qsizetype anfang = i;
            int klammern = 0;
            while (i < n && (klammern > 0 ? true : istAtomZeichen(text[i]))) {
                if (text[i] == '[') ++klammern;
                if (text[i] == ']' && klammern > 0) --klammern;
                ++i;
            }
            if (i == anfang) return false;
            tokens.append({Token::Art::atom, text.mid(anfang, i - anfang)});
        }
    }
    return true;
}

// The literal announced at the end of a line ("{123}" or "{123+}"), or -1.
qint64 literalAmEnde(const QByteArray& zeile, qsizetype& anfang) {
    if (!zeile.endsWith('}')) return -1;
    anfang = zeile.lastIndexOf('{');
    if (anfang < 0) return -1;
    QByteArray zahl = zeile.mid(anfang + 1, zeile.size() - anfang - 2);
    if (zahl.endsWith('+')) zahl.chop(1);
    if (zahl.isEmpty() || zahl.size() > 18) return -1;
    for (const char c : zahl) {
        if (c < '0' || c > '9') return -1;
    }
    return zahl.toLongLong();
}

bool istStatuswort(const QByteArray& wort) {
    const QByteArray w = wort.toUpper();
    return w == "OK" || w == "NO" || w == "BAD" || w == "BYE" || w == "PREAUTH";
}

// ---- One response, classified ---------------------------------------------------

struct Antwort {
    enum class Art { markiert, unmarkiert, fortsetzung };
    Art art = Art::unmarkiert;
    QByteArray tag;
    QByteArray status;   // OK, NO, BAD, BYE, PREAUTH (upper case) for status responses
    QByteArray text;     // the rest of a status response: "[CODE] human text"
    qint64 nummer = -1;  // "* <n> EXISTS", "* <n> FETCH ..."
    QByteArray wort;     // EXISTS, FETCH, FLAGS, ... (upper case)
    QList<Token> daten;  // tokens after the keyword of a data response
    // The literals of one response together may hold no more than one literal may:
    // past that, the rest are read past and the response counts as too large (far
    // past it, the fetch ends unread; see liesDaten).
    qint64 literalBytes = 0;  // announced sizes of all its literals
    bool ueberGrenze = false;

    // The server's own words, the only source of failure texts: our command line
    // (with the password in it) never becomes part of a message.
    QString fehlertext() const {
        return QString::fromUtf8(status + (text.isEmpty() ? QByteArray() : " " + text));
    }
};

QByteArray erstesWort(QByteArray& rest) {
    const qsizetype p = rest.indexOf(' ');
    QByteArray wort = p < 0 ? rest : rest.left(p);
    rest = p < 0 ? QByteArray() : rest.mid(p + 1);
    return wort;
}

using BeiDaten = std::function<netz::Fehler(const Antwort&)>;
// The largest literal of a response that is kept; larger ones are read past.
using Literalgrenze = std::function<qint64(const Antwort&)>;

// Literals outside a FETCH (none that the fetch needs) are kept up to this size.
constexpr qint64 kKleinesLiteral = 1 << 20;
// What is kept of a literal that is read past: enough for a message's header.
constexpr qint64 kAnfangBytes = 64 * 1024;
// The text of one response outside its literals. FETCH, LIST and the like need a
// few hundred bytes; lines that continue over literals without end must not grow
// a list of tokens until memory runs out.
constexpr qint64 kMaxAntworttext = 1 << 20;
// One literal of a response is read past whatever its size: one huge mail must not
// block every later fetch. Further literals may take the response this far past its
// limit (an item the server adds on its own); beyond that the server is sending
// without end, and nothing more of it is read.
constexpr qint64 kSpielraum = 1 << 20;
// The failure of a response far over its limit; the fetch's table of messages knows
// its words.
const char* const kWeitUeberGrenze = "too much data (a response far over its limit)";

class Sitzung {
public:
    explicit Sitzung(const Abrufgrenzen& grenzen)
        : netz_(netz::Zeitlimits{grenzen.verbindenMs, grenzen.antwortMs, grenzen.schrittMs,
                                 grenzen.abrufMs, grenzen.maxZeilenJeBefehl}) {}

    netz::Fehler verbinde(const QString& server, qint64 port) {
        return merke(netz_.verbinde(server, port, netz::Sicherheit::tls));
    }

    bool heil() const { return heil_; }

    netz::Fehler lies(Antwort& a) {
        a = Antwort{};
        QByteArray zeile;
        if (auto f = merke(netz_.leseZeile(zeile))) return f;
        if (zeile.startsWith('+')) {
            a.art = Antwort::Art::fortsetzung;
            return std::nullopt;
        }
        QByteArray rest = zeile;
        const QByteArray erstes = erstesWort(rest);
        a.art = erstes == "*" ? Antwort::Art::unmarkiert : Antwort::Art::markiert;
        if (a.art == Antwort::Art::markiert) a.tag = erstes;
        QByteArray zweites = erstesWort(rest);
        if (istStatuswort(zweites)) {
            a.status = zweites.toUpper();
            a.text = rest;
            return std::nullopt;
        }
        bool istZahl = false;
        const qint64 nummer = zweites.toLongLong(&istZahl);
        if (istZahl) {
            a.nummer = nummer;
            zweites = erstesWort(rest);
        }
        a.wort = zweites.toUpper();
        return liesDaten(rest, a, literalgrenze_ ? literalgrenze_(a) : kKleinesLiteral);
    }

    // Sends one command; literal pieces go out after the server's go-ahead.
    netz::Fehler befehl(const QList<std::pair<bool, QByteArray>>& teile, QByteArray& tag,
                        const BeiDaten& beiDaten, netz::Schritt schritt) {
        netz_.beginneSchritt(schritt);
        tag = "k" + QByteArray::number(++zaehler_);
        QByteArray zeile = tag;
        for (const auto& [istLiteral, wert] : teile) {
            if (!istLiteral) {
                zeile += wert;
                continue;
            }
            zeile += '{' + QByteArray::number(wert.size()) + "}\r\n";
            if (auto f = merke(netz_.schreibe(zeile))) return f;
            for (;;) {
                Antwort a;
                if (auto f = lies(a)) return f;
                if (a.art == Antwort::Art::fortsetzung) break;
                if (auto f = beurteile(a, beiDaten)) return f;
                if (a.art == Antwort::Art::markiert && a.tag == tag) {
                    return a.fehlertext();  // refused before the literal was sent
                }
            }
            zeile = wert;
        }
        zeile += "\r\n";
        return merke(netz_.schreibe(zeile));
    }

    // Reads until the tagged reply of `tag`; a reply other than OK is a failure.
    netz::Fehler warte(const QByteArray& tag, const BeiDaten& beiDaten) {
        for (;;) {
            Antwort a;
            if (auto f = lies(a)) return f;
            if (auto f = beurteile(a, beiDaten)) return f;
            if (a.art == Antwort::Art::markiert && a.tag == tag) {
                if (a.status == "OK") return std::nullopt;
                return a.fehlertext();
            }
        }
    }

    netz::Fehler fuehreAus(const QList<std::pair<bool, QByteArray>>& teile,
                           const BeiDaten& beiDaten = {},
                           netz::Schritt schritt = netz::Schritt::befehl,
                           Literalgrenze grenze = {}) {
        literalgrenze_ = std::move(grenze);
        QByteArray tag;
        netz::Fehler f = befehl(teile, tag, beiDaten, schritt);
        if (!f) f = warte(tag, beiDaten);
        literalgrenze_ = {};
        return f;
    }

    // A stream left in the middle of a response is dropped at once: a goodbye
    // would wait while the server goes on sending what nobody reads.
    void schliesse() {
        if (heil_) {
            netz_.schliesse();
        } else {
            netz_.brichAb();
        }
    }

    // The stream is left in the middle of a response: nothing more is worth saying.
    void gibAuf() { heil_ = false; }

private:
    netz::Verbindung netz_;
    Literalgrenze literalgrenze_;
    int zaehler_ = 0;
    bool heil_ = true;

    netz::Fehler merke(netz::Fehler f) {
        if (f) heil_ = false;
        return f;
    }

    // Untagged data goes to the caller; the server saying goodbye ends the exchange.
    netz::Fehler beurteile(const Antwort& a, const BeiDaten& beiDaten) {
        if (a.art != Antwort::Art::unmarkiert) return std::nullopt;
        if (a.status == "BYE") {
            heil_ = false;
            return a.fehlertext();
        }
        if (a.status.isEmpty() && beiDaten) return beiDaten(a);
        return std::nullopt;
    }

    // The data of a response may continue over literals: "... {n}" CRLF, n bytes,
    // then the rest of the response on the next line. `grenze` bounds what all its
    // literals keep together, so forty literals just under the limit of one cannot
    // make us hold forty times as much; and once further literals take the response
    // far past it, they are not even read.
    netz::Fehler liesDaten(QByteArray stueck, Antwort& a, qint64 grenze) {
        qint64 behalten = 0;
        qint64 text = 0;
        int literale = 0;
        bool anfangGenommen = false;  // only the first literal read past keeps its start
        for (;;) {
            text += stueck.size();
            if (text > kMaxAntworttext) {
                heil_ = false;
                return netz::protokollfehler(QStringLiteral("response too long"));
            }
            qsizetype anfang = 0;
            const qint64 laenge = literalAmEnde(stueck, anfang);
            if (!zerlege(laenge < 0 ? stueck : stueck.left(anfang), a.daten)) {
                heil_ = false;
                return netz::protokollfehler(QStringLiteral("unreadable response"));
            }
            if (laenge < 0) return std::nullopt;
            a.literalBytes += laenge;
            if (literale++ > 0 && a.literalBytes > grenze + kSpielraum) {
                heil_ = false;
                return QString::fromLatin1(kWeitUeberGrenze);
            }
            if (laenge > grenze - behalten) {
                a.ueberGrenze = true;
                QByteArray erste;
                if (auto f = ueberspringe(laenge, anfangGenommen ? 0 : kAnfangBytes, erste)) {
                    return f;
                }
                anfangGenommen = true;
                a.daten.append({Token::Art::verworfen, erste, laenge});
            } else {
                QByteArray bytes;
                if (auto f = merke(netz_.leseBytes(laenge, bytes))) return f;
                behalten += laenge;
                a.daten.append({Token::Art::text, bytes});
            }
            if (auto f = merke(netz_.leseZeile(stueck))) return f;
        }
    }

    netz::Fehler ueberspringe(qint64 laenge, qint64 behalte, QByteArray& erste) {
        constexpr qint64 happen = 1 << 20;
        while (laenge > 0) {
            QByteArray weg;
            const qint64 jetzt = std::min(laenge, happen);
            if (auto f = merke(netz_.leseBytes(jetzt, weg))) return f;
            if (erste.isEmpty()) erste = weg.left(behalte);
            laenge -= jetzt;
        }
        return std::nullopt;
    }
};

// ---- Command arguments ------------------------------------------------------------

using Teile = QList<std::pair<bool, QByteArray>>;

// An astring: quoted when plain printable ASCII, else a literal (RFC 3501 §4.3).
void haengeAn(Teile& teile, const QByteArray& wert) {
    const bool druckbar = std::all_of(wert.begin(), wert.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F;
    });
    if (!druckbar) {
        teile.append({false, " "});
        teile.append({true, wert});
        return;
    }
    QByteArray zitiert = " \"";
    for (const char c : wert) {
        if (c == '"' || c == '\\') zitiert += '\\';
        zitiert += c;
    }
    teile.append({false, zitiert + '"'});
}

QByteArray postfachname(const QString& ordner) {
    if (ordner.compare(QLatin1String("INBOX"), Qt::CaseInsensitive) == 0) return "INBOX";
    return ordnerAlsUtf7(ordner);
}

// ---- FETCH data ----------------------------------------------------------------------

struct Nachricht {
    qint64 nummer = 0;
    QByteArray bytes;  // the whole message, or its first bytes when it was read past
    bool zuGross = false;
    qint64 laenge = 0;  // announced size
};

// Skips one value: an atom, a string, or a parenthesised list of any depth.
qsizetype ueberspringeWert(const QList<Token>& t, qsizetype i) {
    if (i >= t.size()) return i;
    if (t[i].art != Token::Art::auf) return i + 1;
    int tiefe = 0;
    do {
        if (t[i].art == Token::Art::auf) ++tiefe;
        if (t[i].art == Token::Art::zu) --tiefe;
        ++i;
    } while (i < t.size() && tiefe > 0);
    return i;
}

bool istGanzerRumpf(const QByteArray& name) {
    const QByteArray n = name.toUpper();
    return n == "BODY[]" || (n.startsWith("BODY[]<") && n.endsWith('>'));
}

// The items of "* n FETCH (...)" may come in any order and with items we did not
// ask for (FLAGS, UID, ...); only BODY[] is taken.
std::optional<Nachricht> rumpfAus(const Antwort& a) {
    const QList<Token>& t = a.daten;
    if (t.isEmpty() || t[0].art != Token::Art::auf) return std::nullopt;
    qsizetype i = 1;
    while (i < t.size() && t[i].art != Token::Art::zu) {
        const Token& name = t[i];
        if (name.art == Token::Art::atom && istGanzerRumpf(name.wert) && i + 1 < t.size()) {
            const Token& wert = t[i + 1];
            Nachricht n;
            n.nummer = a.nummer;
            // A response over its limit is read past as a whole, like one huge
            // message, even where its body itself was small enough to keep.
            n.zuGross = wert.art == Token::Art::verworfen || a.ueberGrenze;
            if (wert.art == Token::Art::verworfen || wert.art == Token::Art::text) {
                n.bytes = n.zuGross ? wert.wert.left(kAnfangBytes) : wert.wert;
            }
            n.laenge = a.ueberGrenze                       ? a.literalBytes
                       : wert.art == Token::Art::verworfen ? wert.laenge
                                                           : n.bytes.size();
            return n;
        }
        i = ueberspringeWert(t, i + 1);
    }
    return std::nullopt;
}

// ---- The exchange ----------------------------------------------------------------

// What the fetch takes from the FETCH responses, message by message as they arrive,
// so that no more than one whole message is held at a time.
struct Ernte {
    qint64 von = 0, bis = -1;  // the sequence numbers asked for
    qint64 restBudget = 0;     // bytes the fetch may still keep
    qint64 maxNachricht = 0;
    const QSet<QString>* bekannt = nullptr;
    QSet<qint64> gesehen;   // numbers taken, each only once
    bool unlesbar = false;  // a message could not be parsed
    Abrufergebnis ergebnis;

    bool erbeten(qint64 nummer) const {
        return nummer >= von && nummer <= bis && !gesehen.contains(nummer);
    }

    // Messages never asked for and repeats are read past without being kept.
    qint64 grenzeFuer(const Antwort& a) const {
        if (a.wort != "FETCH") return kKleinesLiteral;
        if (!erbeten(a.nummer)) return 0;
        return std::min(maxNachricht, restBudget);
    }

    netz::Fehler nimm(const Antwort& a) {
        if (a.wort != "FETCH" || !erbeten(a.nummer)) return std::nullopt;
        std::optional<Nachricht> n = rumpfAus(a);
        if (!n) return std::nullopt;
        gesehen.insert(n->nummer);
        ++ergebnis.angesehen;
        // A message of thousands of parts or nested without end is not built either.
        if (n->zuGross || !ueberschaubar(n->bytes)) {
            const auto [absender, betreff] = absenderUndBetreff(n->bytes);
            ergebnis.uebersprungen.append({n->nummer, n->laenge, absender, betreff});
            return std::nullopt;
        }
        std::optional<QList<Fundstueck>> funde = zerlegeNachricht(n->bytes);
        if (!funde) {
            unlesbar = true;
            return QStringLiteral("Nachricht %1 ist nicht lesbar").arg(n->nummer);
        }
        for (Fundstueck& f : *funde) {
            if (bekannt->contains(f.fingerabdruck())) continue;
            restBudget -= f.bytes.size();
            ergebnis.funde.append(std::move(f));
        }
        return std::nullopt;
    }
};

netz::Fehler tausche(Sitzung& s, const Postfachzugang& zugang, const QString& passwort,
                     int maxNachrichten, Ernte& ernte) {
    if (auto f = s.verbinde(zugang.server, zugang.port)) return f;

    Antwort gruss;
    if (auto f = s.lies(gruss)) return f;
    if (gruss.status == "BYE") return gruss.fehlertext();
    if (gruss.status != "OK" && gruss.status != "PREAUTH") {
        return netz::protokollfehler(QStringLiteral("unexpected greeting"));
    }

    if (gruss.status != "PREAUTH") {
        Teile login{{false, " LOGIN"}};
        haengeAn(login, zugang.benutzer.toUtf8());
        haengeAn(login, passwort.toUtf8());
        if (auto f = s.fuehreAus(login)) return f;
    }

    qint64 anzahl = 0;
    Teile select{{false, " SELECT"}};
    haengeAn(select, postfachname(zugang.ordner));
    if (auto f = s.fuehreAus(select, [&](const Antwort& a) -> netz::Fehler {
            if (a.wort == "EXISTS" && a.nummer >= 0) anzahl = a.nummer;
            return std::nullopt;
        })) {
        return f;
    }
    if (anzahl == 0) return std::nullopt;

    ernte.von = std::max<qint64>(std::min<qint64>(anzahl - maxNachrichten, anzahl), 1);
    ernte.bis = anzahl;
    const Teile fetch{{false, " FETCH " + QByteArray::number(ernte.von) + ':' +
                                  QByteArray::number(anzahl) + " (BODY[])"}};
    netz::Fehler f = s.fuehreAus(
        fetch, [&](const Antwort& a) { return ernte.nimm(a); }, netz::Schritt::uebertragung,
        [&](const Antwort& a) { return ernte.grenzeFuer(a); });
    // A message we could not read ends the fetch in the middle of the reply.
    if (ernte.unlesbar) s.gibAuf();
    return f;
}

void meldeAb(Sitzung& s) {
    if (!s.heil()) return;  // a broken or timed-out line would only wait again
    s.fuehreAus({{false, " LOGOUT"}}, {}, netz::Schritt::abschied).reset();
}

// The password as the LOGIN command quoted it.
QString zitiert(const QString& passwort) {
    QString aus;
    for (const QChar c : passwort) {
        if (c == u'"' || c == u'\\') aus += u'\\';
        aus += c;
    }
    return aus;
}

Abrufergebnis fehlschlag(QString fehlertext, const QString& passwort) {
    // Should a server ever echo a command back, the password still stays off screen,
    // in the quoted form the command carried it in as well as plain.
    // (Very short passwords are left alone: they would blank out ordinary words.)
    if (passwort.size() >= 4) {
        fehlertext.replace(zitiert(passwort), QStringLiteral("…"));
        fehlertext.replace(passwort, QStringLiteral("…"));
    }
    return Abrufergebnis{{}, 0, klartext(fehlertext), {}};
}

}  // namespace

Abrufergebnis holeBelege(const Postfachzugang& zugang, const QString& passwort, int maxNachrichten,
                         const QSet<QString>& bekannt, const Abrufgrenzen& grenzen) {
    if (!zugang.sicher) {
        return Abrufergebnis{
            {}, 0, QStringLiteral("Ohne Verschlüsselung wird keine Verbindung aufgebaut."), {}};
    }
    Sitzung sitzung(grenzen);
    Ernte ernte;
    ernte.restBudget = grenzen.maxAbrufBytes;
    ernte.maxNachricht = grenzen.maxNachrichtBytes;
    ernte.bekannt = &bekannt;
    const netz::Fehler f = tausche(sitzung, zugang, passwort, maxNachrichten, ernte);
    meldeAb(sitzung);
    sitzung.schliesse();
    if (f) return fehlschlag(*f, passwort);
    return std::move(ernte.ergebnis);
}

}  // namespace postfach
