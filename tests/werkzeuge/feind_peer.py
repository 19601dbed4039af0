#!/usr/bin/python3
"""Hostile one-shot peer for the robustness tests of the mail and upload clients
(standard library only, 127.0.0.1 only).

    feind_peer.py SZENARIO [ZERTIFIKATORDNER] [ZAHL ...]

Listens on a free port of 127.0.0.1, prints the port on the first line and plays
SZENARIO with the one client that connects. Scenarios starting with "imap-" and
"smtps-" speak TLS with server.crt/.key from ZERTIFIKATORDNER (the test PKI of
test-ca.sh); "smtp-" and "http-" are plain. Every command line the client sends is
printed as "gehoert <line>" (AUTH data and passwords included: the peer is a test
fixture and its output stays in the test), so a test can read what arrived once the
peer has ended. The peer ends when the client closes, at the end of its script, or
after two minutes at the latest.

IMAP (LOGIN, SELECT and LOGOUT answered OK unless said otherwise):
    imap-flut N MIB       SELECT announces 1 message; FETCH answers message 1 (an
                          invoice "ANGEFORDERT"), then N messages never asked for
                          (numbers 2.., each MIB MiB with an invoice "FREMD-<n>"),
                          message 1 once more with another invoice, then OK
    imap-literale N KIB   SELECT announces 1 message; FETCH answers it with one
                          response of N literals: BODY[] (an invoice "ANGEFORDERT"),
                          then N-1 items BODY[1].. of KIB KiB each; prints
                          "gesendet <i>" once literal i has gone out whole
    imap-fetch-flut       SELECT announces 1 message; FETCH is answered by untagged
                          "* 1 FETCH (FLAGS (\\Seen))" lines without end
    imap-geschwaetz       LOGIN is answered by untagged "* OK" lines without end
    imap-fortsetzung      LOGIN is answered by "+" lines without end
    imap-tropfen          the greeting comes one byte every 200 ms and never ends
    imap-langes-nein      LOGIN is refused with a tagged NO of 1 MiB of text
SMTP:
    smtp-muell            greets, answers EHLO with a line that is no reply, then
                          stays silent
    smtp-tropfen          the greeting comes one byte every 200 ms and never ends
    smtp-riesenantwort    EHLO gets 999 reply lines of 64000 bytes each
    smtp-lange-absage     EHLO gets a 554 reply of three lines of 20000 bytes
    smtp-starttls-stumm   refuses STARTTLS with 454 and never answers QUIT
    smtps-echo-plain      (TLS) refuses AUTH PLAIN; answers AUTH LOGIN with a 504
                          that repeats the PLAIN data split over two reply lines
    smtps-echo-login      (TLS) refuses AUTH PLAIN; takes AUTH LOGIN's user name and
                          answers the password with a 504 that repeats it encoded,
                          split over two reply lines
    smtps-echo-plain-5xx, smtps-echo-login-5xx
                          the same with an enhanced status code ("5.7.8") after the
                          reply code on each of the two lines
HTTP (reads the whole request first):
    http-stumm            never answers
    http-tropfen          answers "201 Created" at once, then its body of 44 bytes
                          one byte every 200 ms
    http-riesig           answers 201 with a body of 2 GiB (sent until the client
                          closes)
    http-endloser-kopf    answers 201 with a header line that never ends
    http-kopfzeilen-ohne-ende
                          answers 201 with short header lines without end
    http-schlucker N      takes N clients at once, reads each request whole and
                          answers "201 Created" (the one scenario with more than
                          one client)
"""

import base64
import os
import socket
import ssl
import sys
import threading
import time

LEBENSDAUER = 120


def zeige(text):
    print(text, flush=True)


class Kunde:
    """Line reading and writing over a (TLS) socket."""

    def __init__(self, sock):
        self.sock = sock
        self.puffer = b""

    def zeile(self):
        while b"\n" not in self.puffer:
            stueck = self.sock.recv(65536)
            if not stueck:
                raise EOFError
            self.puffer += stueck
        zeile, _, self.puffer = self.puffer.partition(b"\n")
        zeile = zeile.rstrip(b"\r")
        zeige("gehoert " + zeile.decode("utf-8", "replace"))
        return zeile

    def bytes(self, anzahl):
        teile, zahl = [self.puffer], len(self.puffer)
        while zahl < anzahl:
            stueck = self.sock.recv(1 << 20)
            if not stueck:
                raise EOFError
            teile.append(stueck)
            zahl += len(stueck)
        alles = b"".join(teile)
        daten, self.puffer = alles[:anzahl], alles[anzahl:]
        return daten

    def sende(self, daten):
        self.sock.sendall(daten)

    def tropfe(self, daten, pause=0.2):
        for i in range(len(daten)):
            self.sock.sendall(daten[i:i + 1])
            time.sleep(pause)

    def bis_zum_schluss(self):
        while self.sock.recv(65536):
            pass

    def endlos(self, stueck):
        while True:
            self.sock.sendall(stueck)


# ---- IMAP ------------------------------------------------------------------------

def ubl(nummer):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<Invoice xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2" '
            'xmlns:cbc="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2">'
            f'<cbc:ID>{nummer}</cbc:ID></Invoice>\n').encode()


def nachricht(nummer, fuellung=0):
    anhang = base64.encodebytes(ubl(nummer)).replace(b"\n", b"\r\n")
    text = (b"x" * 75 + b"\r\n") * (fuellung // 77)
    return (b"From: lieferant@example.org\r\nSubject: Rechnung " + nummer.encode() +
            b"\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"g\"\r\n\r\n"
            b"--g\r\nContent-Type: text/plain\r\n\r\n" + text +
            b"--g\r\nContent-Type: application/xml\r\n"
            b"Content-Disposition: attachment; filename=\"" + nummer.encode() + b".xml\"\r\n"
            b"Content-Transfer-Encoding: base64\r\n\r\n" + anhang + b"--g--\r\n")


def fetch_posten(nummer, bytes_):
    return (b"* %d FETCH (BODY[] {%d}\r\n" % (nummer, len(bytes_))) + bytes_ + b")\r\n"


def imap_anmelden(k):
    """Greeting and LOGIN; gives the tag of the next command."""
    k.sende(b"* OK bereit\r\n")
    login = k.zeile()
    k.sende(login.split(b" ")[0] + b" OK angemeldet\r\n")


def imap_ende(k):
    tag = k.zeile().split(b" ")[0]
    k.sende(b"* BYE tschuess\r\n" + tag + b" OK abgemeldet\r\n")


def imap_flut(k, anzahl, mib):
    imap_anmelden(k)
    tag = k.zeile().split(b" ")[0]
    k.sende(b"* 1 EXISTS\r\n" + tag + b" OK gewaehlt\r\n")
    tag = k.zeile().split(b" ")[0]
    k.sende(fetch_posten(1, nachricht("ANGEFORDERT")))
    for n in range(2, anzahl + 2):
        k.sende(fetch_posten(n, nachricht(f"FREMD-{n}", mib * 1024 * 1024)))
    k.sende(fetch_posten(1, nachricht("NOCHMAL")))
    k.sende(tag + b" OK erledigt\r\n")
    imap_ende(k)


def imap_bis_fetch(k):
    """Greeting, LOGIN and a SELECT of one message; gives the FETCH's tag."""
    imap_anmelden(k)
    tag = k.zeile().split(b" ")[0]
    k.sende(b"* 1 EXISTS\r\n" + tag + b" OK gewaehlt\r\n")
    return k.zeile().split(b" ")[0]


def imap_literale(k, anzahl, kib):
    tag = imap_bis_fetch(k)
    rumpf = nachricht("ANGEFORDERT")
    fuellung = b"x" * (kib * 1024)
    k.sende(b"* 1 FETCH (BODY[] {%d}\r\n" % len(rumpf) + rumpf)
    zeige("gesendet 0")
    for i in range(1, anzahl):
        k.sende(b" BODY[%d] {%d}\r\n" % (i, len(fuellung)))
        k.sende(fuellung)
        zeige(f"gesendet {i}")
    k.sende(b")\r\n" + tag + b" OK erledigt\r\n")
    imap_ende(k)


def imap_fetch_flut(k):
    imap_bis_fetch(k)
    k.endlos(b"* 1 FETCH (FLAGS (\\Seen))\r\n" * 256)


def imap_geschwaetz(k, zeile):
    k.sende(b"* OK bereit\r\n")
    k.zeile()
    k.endlos(zeile * 256)


def imap_langes_nein(k):
    k.sende(b"* OK bereit\r\n")
    tag = k.zeile().split(b" ")[0]
    k.sende(tag + b" NO " + b"abgelehnt " * 100000 + b"\r\n")
    imap_ende(k)


# ---- SMTP ------------------------------------------------------------------------

def smtp_bis_ehlo(k):
    k.sende(b"220 bereit\r\n")
    k.zeile()


def smtp_riesenantwort(k):
    smtp_bis_ehlo(k)
    zeile = b"250-" + b"x" * 64000 + b"\r\n"
    k.sende(zeile * 998 + b"250 ende\r\n")
    k.bis_zum_schluss()


def smtp_lange_absage(k):
    smtp_bis_ehlo(k)
    k.sende(b"554-" + b"a" * 20000 + b"\r\n554-" + b"b" * 20000 + b"\r\n554 " + b"c" * 20000 +
            b"\r\n")
    k.zeile()  # QUIT
    k.sende(b"221 tschuess\r\n")


def smtp_starttls_stumm(k):
    smtp_bis_ehlo(k)
    k.sende(b"250-hallo\r\n250 STARTTLS\r\n")
    k.zeile()
    k.sende(b"454 TLS nicht verfuegbar\r\n")
    k.zeile()  # QUIT, left unanswered
    k.bis_zum_schluss()


def geteilt(daten):
    mitte = len(daten) // 2
    return daten[:mitte], daten[mitte:]


def smtps_echo(k, art, erweitert):
    smtp_bis_ehlo(k)
    k.sende(b"250 hallo\r\n")
    plain = k.zeile().split(b" ")[2]
    k.sende(b"535 nein\r\n")
    k.zeile()  # AUTH LOGIN
    if art == "plain":
        a, b = geteilt(plain)
    else:
        k.sende(b"334 VXNlcm5hbWU6\r\n")
        k.zeile()
        k.sende(b"334 UGFzc3dvcmQ6\r\n")
        a, b = geteilt(k.zeile())
    code = b"5.7.8 " if erweitert else b""
    k.sende(b"504-" + code + b"Abgelehnt: " + a + b"\r\n504 " + code + b + b"\r\n")
    k.zeile()  # QUIT
    k.sende(b"221 tschuess\r\n")


# ---- HTTP ------------------------------------------------------------------------

def http_anfrage(k):
    laenge = 0
    while True:
        zeile = k.zeile()
        if not zeile:
            break
        name, _, wert = zeile.partition(b":")
        if name.strip().lower() == b"content-length":
            laenge = int(wert.strip())
    k.bytes(laenge)


def http_antwort(k, art):
    http_anfrage(k)
    if art == "stumm":
        k.bis_zum_schluss()
    elif art == "tropfen":
        k.sende(b"HTTP/1.1 201 Created\r\nContent-Length: 44\r\n\r\n")
        k.tropfe(b"{" + b" " * 42 + b"}")
    elif art == "riesig":
        k.sende(b"HTTP/1.1 201 Created\r\nContent-Type: application/json\r\n"
                b"Content-Length: 2147483648\r\n\r\n")
        k.endlos(b"\0" * (1024 * 1024))
    elif art == "endloser-kopf":
        k.sende(b"HTTP/1.1 201 Created\r\nX-Endlos: ")
        k.endlos(b"a" * (1024 * 1024))
    elif art == "kopfzeilen-ohne-ende":
        k.sende(b"HTTP/1.1 201 Created\r\n")
        k.endlos(b"X-Noch-Eine: a\r\n" * 65536)


def schlucke(lauscher, anzahl):
    def bediene(sock):
        try:
            k = Kunde(sock)
            http_anfrage(k)
            k.sende(b"HTTP/1.1 201 Created\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}")
        except (EOFError, OSError):
            pass
        finally:
            sock.close()

    faeden = []
    for _ in range(anzahl):
        sock, _ = lauscher.accept()
        faeden.append(threading.Thread(target=bediene, args=(sock,)))
        faeden[-1].start()
    for faden in faeden:
        faden.join()
    zeige("ende")
    os._exit(0)


# ---- Frame -----------------------------------------------------------------------

def szenario(name, k, zahlen):
    if name == "imap-flut":
        imap_flut(k, zahlen[0], zahlen[1])
    elif name == "imap-literale":
        imap_literale(k, zahlen[0], zahlen[1])
    elif name == "imap-fetch-flut":
        imap_fetch_flut(k)
    elif name == "imap-geschwaetz":
        imap_geschwaetz(k, b"* OK nur geredet\r\n")
    elif name == "imap-fortsetzung":
        imap_geschwaetz(k, b"+ weiter\r\n")
    elif name in ("imap-tropfen", "smtp-tropfen"):
        k.tropfe((b"* OK bereit" if name.startswith("imap") else b"220 bereit") + b"." * 1000)
    elif name == "imap-langes-nein":
        imap_langes_nein(k)
    elif name == "smtp-muell":
        smtp_bis_ehlo(k)
        k.sende(b"Das ist keine Antwort\r\n")
        k.bis_zum_schluss()
    elif name == "smtp-riesenantwort":
        smtp_riesenantwort(k)
    elif name == "smtp-lange-absage":
        smtp_lange_absage(k)
    elif name == "smtp-starttls-stumm":
        smtp_starttls_stumm(k)
    elif name.startswith("smtps-echo-"):
        art = name[len("smtps-echo-"):]
        smtps_echo(k, art.split("-")[0], art.endswith("-5xx"))
    elif name.startswith("http-"):
        http_antwort(k, name[len("http-"):])
    else:
        sys.exit(f"unbekanntes Szenario: {name}")


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    name = sys.argv[1]
    ordner = sys.argv[2] if len(sys.argv) > 2 else ""
    zahlen = [int(z) for z in sys.argv[3:]]
    # Whatever happens, the peer does not outlive a test run.
    threading.Timer(LEBENSDAUER, lambda: os._exit(0)).start()
    with socket.socket() as lauscher:
        lauscher.bind(("127.0.0.1", 0))
        lauscher.listen(64)
        zeige(str(lauscher.getsockname()[1]))
        if name == "http-schlucker":
            schlucke(lauscher, zahlen[0])
        sock, _ = lauscher.accept()
    try:
        if name.startswith(("imap-", "smtps-")):
            ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
            ctx.load_cert_chain(os.path.join(ordner, "server.crt"),
                                os.path.join(ordner, "server.key"))
            sock = ctx.wrap_socket(sock, server_side=True)
        szenario(name, Kunde(sock), zahlen)
    except (EOFError, OSError, ssl.SSLError):
        pass  # the client gave up: that is what most scenarios wait for
    finally:
        sock.close()
    zeige("ende")
    os._exit(0)


if __name__ == "__main__":
    main()
