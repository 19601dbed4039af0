#!/usr/bin/env python3
"""A small HTTP peer on 127.0.0.1 for upload tests.

    http_peer.py FOLDER

Listens on a free port of 127.0.0.1 and prints the port on the first line of its
output. Every POST is answered with the status named by the last part of its
path ("/v1/files/401" answers 401; any other path 202) after an optional pause
given by a "?warte=SECONDS" query; the request is stored in FOLDER as
anfrage-<n>.kopf (request line and headers) and anfrage-<n>.koerper (the body).
It stops when its standard input closes.
"""
import http.server
import os
import sys
import threading
import time
import urllib.parse

ordner = sys.argv[1]
zaehler = 0
sperre = threading.Lock()


class Peer(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_POST(self):
        global zaehler
        laenge = int(self.headers.get("Content-Length", "0"))
        koerper = self.rfile.read(laenge)
        with sperre:
            zaehler += 1
            n = zaehler
        with open(os.path.join(ordner, "anfrage-%d.kopf" % n), "w") as f:
            f.write(self.requestline + "\n" + str(self.headers))
        with open(os.path.join(ordner, "anfrage-%d.koerper" % n), "wb") as f:
            f.write(koerper)
        teile = urllib.parse.urlsplit(self.path)
        warte = urllib.parse.parse_qs(teile.query).get("warte")
        if warte:
            time.sleep(float(warte[0]))
        letzter = teile.path.rstrip("/").rsplit("/", 1)[-1]
        status = int(letzter) if letzter.isdigit() else 202
        antwort = b'{"id":"1"}'
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(antwort)))
        self.end_headers()
        self.wfile.write(antwort)

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Peer)
print(server.server_address[1], flush=True)
threading.Thread(target=server.serve_forever, daemon=True).start()
sys.stdin.read()
server.shutdown()
