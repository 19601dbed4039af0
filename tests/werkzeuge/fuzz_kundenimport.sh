#!/bin/sh
# Builds the customer import fuzz target with clang/libFuzzer (ASan+UBSan) and
# runs it, seeded with the import fixtures.
#   tests/werkzeuge/fuzz_kundenimport.sh [SECONDS] [WORKDIR]
set -eu
wurzel=$(cd "$(dirname "$0")/../.." && pwd)
sekunden=${1:-180}
arbeit=${2:-$(mktemp -d)}
mkdir -p "$arbeit/korpus"
cp "$wurzel"/tests/daten/kundenimport/*.csv "$wurzel"/tests/daten/kundenimport/*.vcf "$arbeit/korpus/"
clang++ -std=c++20 -g -O1 -fPIC -DQT_NO_KEYWORDS \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$wurzel/src" $(pkg-config --cflags Qt6Core) \
  "$wurzel/src/domain/bestaende/kundenimport.cpp" "$wurzel/tests/werkzeuge/fuzz_kundenimport.cpp" \
  $(pkg-config --libs Qt6Core) -o "$arbeit/fuzz_kundenimport"
cd "$arbeit"
exec ./fuzz_kundenimport -max_total_time="$sekunden" -max_len=4096 -timeout=10 \
  -print_final_stats=1 korpus
