// The SMTP exchange: one connection per send or connection test, driven step by
// step over netz::Verbindung.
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

class Sitzung {
public:
    explicit Sitzung(netz::Zeitlimits limits) : verbindung(limits) {}

    Fehler lies(Antwort& antwort) {
        antwort = {};
        for (int n = 0; n < 1000; ++n) {
            QByteArray zeile;
            if (Fehler f = verbindung.leseZeile(zeile, 64 * 1024)) return f;
            bool zahl = false;
            const int code = zeile.left(3).toInt(&zahl);
            if (zeile.size() < 3 || !zahl || code < 100 || code > 599 ||
                (zeile.size() > 3 && zeile.at(3) != ' ' && zeile.at(3) != '-')) {
                return QStringLiteral("protocol error: unexpected reply");
            }
            antwort.code = code;
            const QString text = QString::fromUtf8(zeile.mid(4));
            antwort.zeilen << (text.isEmpty() ? QString::number(code)
                                              : QString::number(code) + QLatin1Char(' ') + text);
            if (zeile.size() == 3 || zeile.at(3) == ' ') return std::nullopt;
        }
        return QStringLiteral("protocol error: reply too long");
    }

    Fehler sende(const QByteArray& zeile, Antwort& antwort) {
        if (Fehler f = verbindung.schreibe(zeile + "\r\n")) return f;
        return lies(antwort);
    }

    // Sends a command and takes only a reply of the given class (2 for 2xx) as success.
    Fehler erwarte(const QByteArray& zeile, int klasse) {
        Antwort antwort;
        if (Fehler f = sende(zeile, antwort)) return f;
        if (antwort.klasse() != klasse) return antwort.textform();
        return std::nullopt;
    }

    // The server's reply and any error are of no interest any more; after a
    // transport failure there is no point in waiting for one.
    void verabschiede(bool warteAufAntwort) {
        if (!verbindung.schreibe("QUIT\r\n") && warteAufAntwort) {
            Antwort egal;
            (void)lies(egal);
        }
        verbindung.schliesse();
    }

    netz::Verbindung verbindung;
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

// The text form after removing what must never reach a message: the password
// and the encoded login data, should a server echo them.
QString ohneGeheimnisse(QString text, const QString& benutzer, const QString& passwort) {
    const QByteArray u = benutzer.toUtf8();
    const QByteArray p = passwort.toUtf8();
    const QByteArray geheim[] = {
        (QByteArray(1, '\0') + u + QByteArray(1, '\0') + p).toBase64(),
        p.toBase64(),
        u.toBase64(),
    };
    for (const QByteArray& g : geheim) {
        if (!g.isEmpty()) text.replace(QString::fromLatin1(g), QStringLiteral("***"));
    }
    if (!passwort.isEmpty()) text.replace(passwort, QStringLiteral("***"));
    return text;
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
    bool transportGestoert = false;
    bool verschluesselungVerweigert = false;
    auto ablauf = [&]() -> Fehler {
        const bool tls = zugang.art == Verbindungsart::tls;
        auto transport = [&](Fehler f) {
            transportGestoert = f.has_value();
            return f;
        };
        if (Fehler f = transport(
                s.verbindung.verbinde(zugang.server, zugang.port,
                                      tls ? netz::Sicherheit::tls : netz::Sicherheit::klar))) {
            return f;
        }
        Antwort gruss;
        if (Fehler f = transport(s.lies(gruss))) return f;
        if (gruss.klasse() != 2) return gruss.textform();
        const QByteArray ehlo = "EHLO " + domain.toUtf8();
        if (Fehler f = s.erwarte(ehlo, 2)) return f;
        if (!tls) {
            Antwort antwort;
            if (Fehler f = transport(s.sende("STARTTLS", antwort))) return f;
            if (antwort.klasse() != 2) {
                verschluesselungVerweigert = true;
                return antwort.textform();
            }
            if (Fehler f = transport(s.verbindung.starteTls())) return f;
            if (Fehler f = s.erwarte(ehlo, 2)) return f;
        }
        if (Fehler f = melde(s, zugang.benutzer, passwort)) return f;
        return aktion(s);
    };

    const Fehler fehler = ablauf();
    if (verschluesselungVerweigert) {
        s.verabschiede(true);
        return fehlschlag(kKeineVerschluesselung);
    }
    if (!fehler) {
        const Versandergebnis erfolg{true, std::nullopt, plattform::uhr().jetzt()};
        s.verabschiede(true);
        return erfolg;
    }
    const bool zeitUm = fehler->contains(QLatin1String("timed out"));
    s.verabschiede(!transportGestoert && !zeitUm);
    QString meldung = klartext(*fehler);
    if (meldung == kNichtGeklappt + *fehler) {
        meldung = kNichtGeklappt + ohneGeheimnisse(*fehler, zugang.benutzer, passwort);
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
        if (Fehler f = s.verbindung.schreibe(alsDatenblock(nachricht))) return f;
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
