#!/usr/bin/env bash
# Builds the libFuzzer target for eingang::liesEingang with clang (ASan + UBSan)
# and runs it on a corpus seeded with the test invoices and a small hybrid PDF.
# Usage: tests/werkzeuge/fuzz_eingang.sh [seconds, default 300] [work folder]
set -euo pipefail
wurzel="$(cd "$(dirname "$0")/../.." && pwd)"
sekunden="${1:-300}"
arbeit="${2:-$wurzel/build-fuzz}"  # build-* stays out of git
mkdir -p "$arbeit/korpus" "$arbeit/funde"

clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -DQT_NO_KEYWORDS -I"$wurzel/src" $(pkg-config --cflags Qt6Core zlib expat) \
  "$wurzel/src/domain/erechnung/eingang.cpp" "$wurzel/src/domain/erechnung/pruefkern.cpp" \
  "$wurzel/src/domain/erechnung/pruefkern_regeln.cpp" "$wurzel/src/domain/grundlagen/textformen.cpp" \
  "$wurzel/tests/werkzeuge/fuzz_eingang.cpp" \
  $(pkg-config --libs Qt6Core zlib expat) -o "$arbeit/fuzz_eingang"

# Seeds: the small real invoices, and each wrapped into a tiny hybrid PDF.
for f in "$wurzel"/tests/daten/xrechnung/*minimal*.xml "$wurzel"/tests/daten/xrechnung/*cvd*.xml; do
  cp "$f" "$arbeit/korpus/"
  /usr/bin/python3 - "$f" "$arbeit/korpus/$(basename "$f").pdf" <<'PY'
import sys, zlib
xml = open(sys.argv[1], 'rb').read()
daten = zlib.compress(xml)
pdf = (b"%PDF-1.7\n1 0 obj\n<</Type /Filespec /F (factur-x.xml) /EF <</F 2 0 R>>>>\nendobj\n"
       b"2 0 obj\n<</Type /EmbeddedFile /Subtype /text#2Fxml /Filter /FlateDecode /Length "
       + str(len(daten)).encode() + b">>\nstream\r\n" + daten + b"\r\nendstream\nendobj\n%%EOF\n")
open(sys.argv[2], 'wb').write(pdf)
PY
done

cd "$arbeit"
ASAN_OPTIONS=detect_leaks=0 ./fuzz_eingang korpus -dict="$wurzel/tests/werkzeuge/fuzz_eingang.dict" \
  -max_len=65536 -timeout=10 -rss_limit_mb=2048 -max_total_time="$sekunden" -artifact_prefix=funde/ \
  -print_final_stats=1
