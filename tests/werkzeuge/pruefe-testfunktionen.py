#!/usr/bin/python3
"""Qt 6.4's moc reads raw string literals as ordinary strings: an odd number of
double quotes inside one silently hides the test functions that follow, and the
test program still passes. This check compares the slots written in each test
source with the functions the built program reports.

Usage: pruefe-testfunktionen.py <bin-folder> <test-source>...
"""
import os
import re
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

SONDER = {"init", "cleanup", "initTestCase", "cleanupTestCase"}


def erwartete_slots(quelle):
    slots = set()
    in_slots = False
    for zeile in open(quelle, encoding="utf-8"):
        if "Q_SLOTS:" in zeile:
            in_slots = True
            continue
        if re.match(r"\s*(public|protected|private)\s*:", zeile) or re.match(r"^};", zeile):
            in_slots = False
        if in_slots:
            m = re.match(r"\s*void\s+(\w+)\s*\(\s*\)", zeile)
            if m and m.group(1) not in SONDER and not m.group(1).endswith("_data"):
                slots.add(m.group(1))
    return slots


def gemeldete_funktionen(programm, umgebung):
    ausgabe = subprocess.run([programm, "-functions"], capture_output=True, text=True, env=umgebung)
    return {z.strip().removesuffix("()") for z in ausgabe.stdout.splitlines()}


def main():
    bin_ordner, quellen = sys.argv[1], sys.argv[2:]
    fehler = 0
    umgebung = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    programme = [os.path.join(bin_ordner, os.path.splitext(os.path.basename(q))[0]) for q in quellen]
    # Each program starts under the sanitizers for a second or so: ask them side by side.
    with ThreadPoolExecutor(max_workers=4) as pool:
        gemeldet = list(pool.map(lambda p: gemeldete_funktionen(p, umgebung), programme))
    for quelle, programm, funktionen in zip(quellen, programme, gemeldet):
        name = os.path.basename(programm)
        for slot in sorted(erwartete_slots(quelle) - funktionen):
            print(f"{name}: Testfunktion {slot} wird nicht ausgeführt (moc hat sie nicht gesehen)")
            fehler = 1
    return fehler


if __name__ == "__main__":
    sys.exit(main())
