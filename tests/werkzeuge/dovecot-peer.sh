#!/bin/sh
# Runs a command with a private dovecot IMAPS server listening on 127.0.0.1: makes a
# throw-away test PKI, writes a dovecot configuration into a temporary folder,
# starts dovecot in the foreground on a free port, waits until it accepts
# connections, runs the command with
#   KONTIVO_TEST_CA     the CA the test process trusts (tests/testhilfe.cpp adds it)
#   KONTIVO_IMAP_PEER   the peer's folder: "port", "users" (passwd-file; tests may
#                       append "name:{PLAIN}password" lines, dovecot rereads it),
#                       "mail/<user>/Maildir" (owned by nobody), "pki/"
# and stops dovecot again. The command's exit code is passed through.
# Needs root: dovecot drops to the users nobody and dovenull.
#   dovecot-peer.sh COMMAND [ARG...]
set -eu
hier=$(cd "$(dirname "$0")" && pwd)
. "$hier/peer-rahmen.sh"
rahmen_beginne imap
# dovecot's mail processes run as nobody and must reach the mail folders.
chmod 755 "$wurzel"

rahmen_pki
mkdir -p "$wurzel/run" "$wurzel/state" "$wurzel/mail"
chown nobody:nogroup "$wurzel/mail"
: > "$wurzel/users"

freier_port() {
  /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

lauscht() {
  /usr/bin/python3 -c 'import socket, sys; socket.create_connection(("127.0.0.1", int(sys.argv[1])), 0.5).close()' "$1" 2>/dev/null
}

schreibe_konfig() {
  cat > "$wurzel/dovecot.conf" <<EOF
protocols = imap
listen = 127.0.0.1
base_dir = $wurzel/run
state_dir = $wurzel/state
instance_name = kontivo-test-imap-$$
log_path = $wurzel/dovecot.log
info_log_path = $wurzel/dovecot.log
ssl = required
ssl_cert = <$wurzel/pki/server.crt
ssl_key = <$wurzel/pki/server.key
auth_mechanisms = plain login
auth_failure_delay = 0
passdb {
  driver = passwd-file
  args = scheme=PLAIN username_format=%u $wurzel/users
}
userdb {
  driver = static
  args = uid=nobody gid=nogroup home=$wurzel/mail/%u
}
mail_location = maildir:~/Maildir
service imap-login {
  inet_listener imap {
    port = 0
  }
  inet_listener imaps {
    port = $1
    ssl = yes
  }
}
EOF
}

# A port found free can be taken by someone else before dovecot binds it; try again.
versuch=0
while :; do
  versuch=$((versuch + 1))
  port=$(freier_port)
  schreibe_konfig "$port"
  dovecot -F -c "$wurzel/dovecot.conf" 2>>"$wurzel/dovecot.log" &
  peer=$!
  i=0
  while ! lauscht "$port"; do
    if ! kill -0 "$peer" 2>/dev/null || [ $i -ge 100 ]; then break; fi
    i=$((i + 1))
    sleep 0.05
  done
  if lauscht "$port"; then break; fi
  stoppe_peer
  if [ $versuch -ge 5 ]; then
    echo "dovecot startet nicht:" >&2
    cat "$wurzel/dovecot.log" >&2
    exit 1
  fi
done
echo "$port" > "$wurzel/port"

export KONTIVO_TEST_CA="$wurzel/pki/ca.crt"
export KONTIVO_IMAP_PEER="$wurzel"
fuehre_aus "$@"
if [ $rc -ne 0 ]; then
  echo "--- dovecot (Protokoll) ---" >&2
  tail -n 40 "$wurzel/dovecot.log" >&2 || true
fi
exit $rc
