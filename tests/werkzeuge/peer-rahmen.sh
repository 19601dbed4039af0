# The frame the peer wrappers share (sourced, not run): a throw-away folder, the
# peer stopped by its PID on every way out, and the command run with its exit code
# kept for the wrapper to pass on.
#   . "$hier/peer-rahmen.sh"
#   rahmen_beginne NAME     makes $wurzel (kontivo_NAME.XXXXXX in $TMPDIR)
#   peer=$!                 after starting the peer in the background
#   stoppe_peer             stops it early (a retry); the exit trap does it too
#   fuehre_aus CMD [ARG...] runs the command; its exit code lands in $rc
#   rahmen_pki              puts the test PKI into $wurzel/pki

rahmen_beginne() {
  wurzel=$(mktemp -d "${TMPDIR:-/tmp}/kontivo_$1.XXXXXX")
  peer=
  trap 'stoppe_peer; rm -rf "$wurzel"' EXIT
  trap 'exit 130' INT TERM
}

stoppe_peer() {
  if [ -n "$peer" ]; then
    kill -TERM "$peer" 2>/dev/null || true
    wait "$peer" 2>/dev/null || true
    peer=
  fi
}

fuehre_aus() {
  set +e
  "$@"
  rc=$?
  set -e
}

# A wrapper inside another peer's wrapper takes over that peer's PKI, so one CA
# signs both servers and the test process trusts both.
rahmen_pki() {
  if [ -n "${KONTIVO_TEST_CA:-}" ] && [ -f "$KONTIVO_TEST_CA" ]; then
    mkdir -p "$wurzel/pki"
    cp "$(dirname "$KONTIVO_TEST_CA")"/* "$wurzel/pki/"
  else
    "$hier/test-ca.sh" "$wurzel/pki"
  fi
}
