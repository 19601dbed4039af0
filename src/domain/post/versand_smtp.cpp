// The SMTP exchange: one connection per send or connection test, driven step by
// step over netz::Verbindung.
#include <QRegularExpression>
#include <QStringList>
#include <functional>

#include "domain/post/versand.h"
#include "plattform/uhr.h"

namespace versand {

namespace {

using netz::Fehler;

// One reply, possibly of several lines.
struct Antwort {
    int code = 0;
    QStringList zeilen;  // each "<code> <text>"

    int klasse() const { return code / 100; }
    // The text form the failure table looks at.
    QString textform() const { return zeilen.join(QLatin1Char('\n')); }
};

// A value that goes on a command line must not end the line early or smuggle in
// a second command.
bool hatZeilenumbruch(const QString& wert) {
    return wert.contains(QLatin1Char('\r')) || wert.contains(QLatin1Char('\n')) ||
           wert.contains(QChar(u'\0'));
}

// CRLF line ends throughout, a leading "." doubled on every line (so a body line
// "." cannot end the data early), and the end-of-data line.
QByteArray alsDatenblock(const QByteArray& nachricht) {
    QByteArray block;
    block.reserve(nachricht.size() + nachricht.size() / 50 + 8);
    bool zeilenanfang = true;
    for (qsizetype i = 0; i < nachricht.size(); ++i) {
        const char c = nachricht.at(i);
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < nachricht.size() && nachricht.at(i + 1) == '\n') ++i;
            block += "\r\n";
            zeilenanfang = true;
            continue;
        }
        if (zeilenanfang && c == '.') block += '.';
        block += c;
        zeilenanfang = false;
    }
    if (!zeilenanfang) block += "\r\n";
    block += ".\r\n";
    return block;
}

// Bounds of one reply. Real replies are a few lines of a few dozen bytes; a server
// must not make us build a message of millions of characters.
constexpr qsizetype kMaxZeile = 64 * 1024;
constexpr qsizetype kMaxAntwort = 128 * 1024;
constexpr int kMaxZeilen = 1000;

class Sitzung {
public:
    explicit Sitzung(netz::Zeitlimits limits) : verbindung(limits) {}

    // A failure of the connection itself or a reply that breaks the protocol leaves
    // nothing worth waiting for.
    bool heil() const { return heil_; }

    Fehler lies(Antwort& antwort) {
        antwort = {};
        qsizetype bytes = 0;
        for (int n = 0; n < kMaxZeilen; ++n) {
            QByteArray zeile;
            if (Fehler f = verbindung.leseZeile(zeile, kMaxZeile)) return gestoert(f);
            bool zahl = false;
            const int code = zeile.left(3).toInt(&zahl);
            if (zeile.size() < 3 || !zahl || code < 100 || code > 599 ||
                (zeile.size() > 3 && zeile.at(3) != ' ' && zeile.at(3) != '-')) {
                return gestoert(netz::protokollfehler(QStringLiteral("unexpected reply")));
            }
            bytes += zeile.size();
            if (bytes > kMaxAntwort) break;
            antwort.code = code;
            const QString text = QString::fromUtf8(zeile.mid(4));
            antwort.zeilen << (text.isEmpty() ? QString::number(code)
                                              : QString::number(code) + QLatin1Char(' ') + text);
            if (zeile.size() == 3 || zeile.at(3) == ' ') return std::nullopt;
        }
        return gestoert(netz::protokollfehler(QStringLiteral("reply too long")));
    }

    // Writes a piece of a step already begun (the mail's data).
    Fehler schreibe(const QByteArray& daten) { return gestoert(verbindung.schreibe(daten)); }

    Fehler sende(const QByteArray& zeile, Antwort& antwort) {
        verbindung.beginneSchritt();
        if (Fehler f = schreibe(zeile + "\r\n")) return f;
        return lies(antwort);
    }

    // Sends a command and takes only a reply of the given class (2 for 2xx) as success.
    Fehler erwarte(const QByteArray& zeile, int klasse) {
        Antwort antwort;
        if (Fehler f = sende(zeile, antwort)) return f;
        if (antwort.klasse() != klasse) return antwort.textform();
        return std::nullopt;
    }

    // The server's reply and any error are of no interest any more: its reply
    // gets a few seconds, and a broken connection no wait at all.
    void verabschiede() {
        verbindung.beginneSchritt(netz::Schritt::abschied);
        if (!verbindung.schreibe("QUIT\r\n") && heil_) {
            Antwort egal;
            (void)lies(egal);
        }
        verbindung.schliesse();
    }

    // Marks the connection as broken when `f` is a failure; gives `f`.
    Fehler gestoert(Fehler f) {
        if (f) heil_ = false;
        return f;
    }

    netz::Verbindung verbindung;

private:
    bool heil_ = true;
};

// RFC 4616 first; servers that reject it (or break off) get RFC 4954's LOGIN.
Fehler melde(Sitzung& s, const QString& benutzer, const QString& passwort) {
    const QByteArray plain =
        (QByteArray(1, '\0') + benutzer.toUtf8() + QByteArray(1, '\0') + passwort.toUtf8())
            .toBase64();
    Antwort antwort;
    Fehler plainFehler = s.sende("AUTH PLAIN " + plain, antwort);
    if (!plainFehler && antwort.klasse() == 2) return std::nullopt;
    if (!plainFehler && antwort.klasse() == 3) {
        // The server asks for more than the initial response: cancel the exchange.
        Antwort abbruch;
        (void)s.sende("*", abbruch);
    }

    if (Fehler f = s.erwarte("AUTH LOGIN", 3)) return f;
    if (Fehler f = s.erwarte(benutzer.toUtf8().toBase64(), 3)) return f;
    return s.erwarte(passwort.toUtf8().toBase64(), 2);
}

// Where a reply line's own text begins: after its code and an enhanced status
// code ("504 5.7.8 "), which a server repeats on every line of a reply.
int textanfang(const QString& zeile) {
    static const QRegularExpression kopf(
        QStringLiteral("^\\d{3}(?: |$)(?:\\d\\.\\d{1,3}\\.\\d{1,3} )?"));
    const QRegularExpressionMatch m = kopf.match(zeile);
    return m.hasMatch() ? int(m.capturedLength()) : 0;
}

// The characters of the lines' texts that `nimm` accepts, one after the other,
// with the line and column each came from.
struct Lauf {
    QString text;
    QList<std::pair<int, int>> herkunft;

    template <typename Nimm>
    Lauf(const QStringList& zeilen, Nimm nimm) {
        for (int z = 0; z < zeilen.size(); ++z) {
            for (int i = textanfang(zeilen[z]); i < zeilen[z].size(); ++i) {
                if (!nimm(zeilen[z][i])) continue;
                text += zeilen[z][i];
                herkunft.append({z, i});
            }
        }
    }

    void markiere(const QString& geheim, QList<QList<bool>>& maske) const {
        if (geheim.isEmpty()) return;
        for (qsizetype at = text.indexOf(geheim); at >= 0; at = text.indexOf(geheim, at + 1)) {
            for (qsizetype i = at; i < at + geheim.size(); ++i) {
                maske[herkunft[i].first][herkunft[i].second] = true;
            }
        }
    }
};

bool istBase64Zeichen(QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
           c == u'+' || c == u'/' || c == u'=';
}

// The text form after removing what must never reach a message: the password
// and the encoded login data, should a server echo them. A server may spread an
// echo over several reply lines, each with its codes in front, so the lines' own
// texts are searched as one run, and each hit is blanked in every line it touches.
// The encoded forms are searched among the base64 characters alone: whatever a
// server puts between the pieces (blanks, marks, its status codes) cannot hide them.
QString ohneGeheimnisse(const QString& textform, const QString& benutzer, const QString& passwort) {
    const QByteArray u = benutzer.toUtf8();
    const QByteArray p = passwort.toUtf8();
    const QStringList kodiert{
        QString::fromLatin1((QByteArray(1, '\0') + u + QByteArray(1, '\0') + p).toBase64()),
        QString::fromLatin1(p.toBase64()), QString::fromLatin1(u.toBase64())};

    QStringList zeilen = textform.split(QLatin1Char('\n'));
    QList<QList<bool>> maske;
    for (const QString& zeile : zeilen) maske.append(QList<bool>(zeile.size(), false));
    Lauf(zeilen, [](QChar) { return true; }).markiere(passwort, maske);
    const Lauf base64(zeilen, istBase64Zeichen);
    for (const QString& g : kodiert) base64.markiere(g, maske);
    for (int z = 0; z < zeilen.size(); ++z) {
        QString neu;
        for (int i = 0; i < zeilen[z].size(); ++i) {
            if (!maske[z][i]) {
                neu += zeilen[z][i];
            } else if (i == 0 || !maske[z][i - 1]) {
                neu += QStringLiteral("***");
            }
        }
        zeilen[z] = neu;
    }
    return zeilen.join(QLatin1Char('\n'));
}

using Aktion = std::function<Fehler(Sitzung&)>;

Versandergebnis fehlschlag(const QString& meldung) { return {false, meldung, std::nullopt}; }

Versandergebnis mitVerbindung(const Sendezugang& zugang, const QString& passwort,
                              netz::Zeitlimits limits, const Aktion& aktion) {
    if (!zugang.vollstaendig()) return fehlschlag(kUnvollstaendig);
    const QString absender = zugang.absender.trimmed();
    const QString domain = absender.mid(absender.lastIndexOf(QLatin1Char('@')) + 1);
    if (hatZeilenumbruch(absender)) {
        return fehlschlag(QStringLiteral(
            "Die Absenderadresse enthält einen Zeilenumbruch oder ein Nullzeichen."));
    }

    Sitzung s(limits);
    bool verschluesselungVerweigert = false;
    auto ablauf = [&]() -> Fehler {
        const bool tls = zugang.art == Verbindungsart::tls;
        if (Fehler f = s.gestoert(
                s.verbindung.verbinde(zugang.server, zugang.port,
                                      tls ? netz::Sicherheit::tls : netz::Sicherheit::klar))) {
            return f;
        }
        Antwort gruss;
        if (Fehler f = s.lies(gruss)) return f;
        if (gruss.klasse() != 2) return gruss.textform();
        const QByteArray ehlo = "EHLO " + domain.toUtf8();
        if (Fehler f = s.erwarte(ehlo, 2)) return f;
        if (!tls) {
            Antwort antwort;
            if (Fehler f = s.sende("STARTTLS", antwort)) return f;
            if (antwort.klasse() != 2) {
                verschluesselungVerweigert = true;
                return antwort.textform();
            }
            if (Fehler f = s.gestoert(s.verbindung.starteTls())) return f;
            if (Fehler f = s.erwarte(ehlo, 2)) return f;
        }
        if (Fehler f = melde(s, zugang.benutzer, passwort)) return f;
        return aktion(s);
    };

    const Fehler fehler = ablauf();
    if (verschluesselungVerweigert) {
        s.verabschiede();
        return fehlschlag(kKeineVerschluesselung);
    }
    if (!fehler) {
        const Versandergebnis erfolg{true, std::nullopt, plattform::uhr().jetzt()};
        s.verabschiede();
        return erfolg;
    }
    s.verabschiede();
    QString meldung = klartext(*fehler);
    if (meldung == kNichtGeklappt + netz::gekuerzt(*fehler)) {
        meldung =
            kNichtGeklappt + netz::gekuerzt(ohneGeheimnisse(*fehler, zugang.benutzer, passwort));
    }
    return fehlschlag(meldung);
}

}  // namespace

Versandergebnis sendeRechnung(const QByteArray& pdf, const QString& betreff,
                              const QString& dateiname, const QString& empfaenger,
                              const QString& passwort, const QString& text,
                              const Sendezugang& zugang, netz::Zeitlimits zeitlimits) {
    const QString an = empfaenger.trimmed();
    if (hatZeilenumbruch(an)) {
        return fehlschlag(QStringLiteral(
            "Die Empfängeradresse enthält einen Zeilenumbruch oder ein Nullzeichen."));
    }
    return mitVerbindung(zugang, passwort, zeitlimits, [&](Sitzung& s) -> Fehler {
        if (an.isEmpty()) return QStringLiteral("500 no recipients");
        const QByteArray nachricht = baueRechnungsmail(pdf, betreff, dateiname, an, text, zugang);
        if (Fehler f = s.erwarte("MAIL FROM:<" + zugang.absender.trimmed().toUtf8() + ">", 2)) {
            return f;
        }
        if (Fehler f = s.erwarte("RCPT TO:<" + an.toUtf8() + ">", 2)) return f;
        if (Fehler f = s.erwarte("DATA", 3)) return f;
        // Only the reply after the end of data says whether the server took the mail.
        Antwort antwort;
        s.verbindung.beginneSchritt(netz::Schritt::uebertragung);
        if (Fehler f = s.schreibe(alsDatenblock(nachricht))) return f;
        if (Fehler f = s.lies(antwort)) return f;
        if (antwort.klasse() != 2) return antwort.textform();
        return std::nullopt;
    });
}

Versandergebnis pruefeVerbindung(const QString& passwort, const Sendezugang& zugang,
                                 netz::Zeitlimits zeitlimits) {
    return mitVerbindung(zugang, passwort, zeitlimits, [](Sitzung&) -> Fehler { return {}; });
}

}  // namespace versand
