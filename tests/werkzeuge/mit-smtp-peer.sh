#!/bin/sh
# Runs a command with the SMTP test peer listening on 127.0.0.1: makes a throw-away
# test PKI, starts smtp_peer.py, waits until it is ready, runs the command with
#   KONTIVO_TEST_CA    the CA the test process trusts (tests/testhilfe.cpp adds it)
#   KONTIVO_SMTP_PEER  the peer's output folder (ports.json, protokoll.log, post/)
# and stops the peer again. The command's exit code is passed through.
#   mit-smtp-peer.sh COMMAND [ARG...]
set -eu
hier=$(cd "$(dirname "$0")" && pwd)
. "$hier/peer-rahmen.sh"
rahmen_beginne smtp

rahmen_pki
mkdir -p "$wurzel/peer"
# Debian's aiosmtpd is only visible to the system interpreter.
/usr/bin/python3 "$hier/smtp_peer.py" "$wurzel/pki" "$wurzel/peer" >"$wurzel/peer.out" 2>"$wurzel/peer.err" &
peer=$!
i=0
until grep -q '^ready' "$wurzel/peer.out" 2>/dev/null; do
  if ! kill -0 "$peer" 2>/dev/null || [ $i -ge 300 ]; then
    echo "SMTP-Testpeer startet nicht:" >&2
    cat "$wurzel/peer.err" >&2
    exit 1
  fi
  i=$((i + 1))
  sleep 0.1
done

export KONTIVO_TEST_CA="$wurzel/pki/ca.crt"
export KONTIVO_SMTP_PEER="$wurzel/peer"
fuehre_aus "$@"
if [ $rc -ne 0 ] && [ -s "$wurzel/peer.err" ]; then
  echo "--- SMTP-Testpeer (stderr) ---" >&2
  grep -v 'login_data is deprecated\|auth_require_tls\|Requiring AUTH while not requiring TLS' "$wurzel/peer.err" | tail -n 40 >&2 || true
fi
exit $rc
