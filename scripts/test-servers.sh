#!/usr/bin/env bash
# Starts or stops the loopback servers the tests use.
#   scripts/test-servers.sh start   -> writes $STATE/servers.env with the connection settings
#   scripts/test-servers.sh stop
# With VZ_TEST_STARTED naming a file, "start" adds to it the servers it started itself (not those it
# found running) and "stop" stops only those: a test run then leaves running the servers others use.
# Firebird 3 listens on 127.0.0.1:3050 (runs as the firebird user); PostgreSQL 15 runs as the
# postgres user in a temporary cluster on 127.0.0.1:$VZ_TEST_PG_PORT. An aiosmtpd server
# (scripts/smtp-test-server.py) listens on 127.0.0.1:$VZ_TEST_SMTP_PORT (STARTTLS) and
# $VZ_TEST_SMTPS_PORT (implicit TLS) with a self-signed certificate made at start, AUTH required,
# and stores the messages in the Maildir $STATE/smtp/maildir.
set -euo pipefail

STATE=${VZ_TEST_STATE:-/tmp/vz-test-servers}
FB_PASSWORD=${VZ_TEST_FB_PASSWORD:-masterkey}
PG_PORT=${VZ_TEST_PG_PORT:-55432}
PG_PASSWORD=${VZ_TEST_PG_PASSWORD:-vzpgtest}
SMTP_PORT=${VZ_TEST_SMTP_PORT:-55025}
SMTPS_PORT=${VZ_TEST_SMTPS_PORT:-55465}
SMTP_USER=${VZ_TEST_SMTP_USER:-vzmail}
SMTP_PASSWORD=${VZ_TEST_SMTP_PASSWORD:-Vz-smtp-7q2K}
SCRIPTS=$(cd "$(dirname "$0")" && pwd)
PG_BIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
STARTED=${VZ_TEST_STARTED:-}

started() { # name
  [ -z "$STARTED" ] || echo "$1" >>"$STARTED"
}

ours() { # name: to be stopped by this "stop"
  [ -z "$STARTED" ] && return 0
  [ -f "$STARTED" ] && grep -qx "$1" "$STARTED"
}

as_user() { # user cmd...
  local u=$1; shift
  # Started in the background (a subshell), the command replaces the subshell, so that $! is the
  # server's own pid and stop_pid reaches the server, not a shell that leaves it running.
  if [ "$BASHPID" != "$$" ]; then exec $SUDO setpriv --reuid="$u" --regid="$u" --init-groups "$@"; fi
  $SUDO setpriv --reuid="$u" --regid="$u" --init-groups "$@"
}

stop_pid() { # pidfile
  local f=$1
  [ -f "$f" ] || return 0
  local pid; pid=$(cat "$f")
  if kill -0 "$pid" 2>/dev/null; then
    $SUDO kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$pid" 2>/dev/null && $SUDO kill -KILL "$pid" 2>/dev/null || true
  fi
  rm -f "$f"
}

start_firebird() {
  mkdir -p "$STATE/fb"
  $SUDO chown firebird:firebird "$STATE/fb"; $SUDO chmod 1777 "$STATE/fb"
  if ss -ltn 2>/dev/null | grep -q '127.0.0.1:3050\b'; then
    echo "test-servers: port 3050 already in use; assuming a Firebird server is running" >&2
    return 0
  fi
  # The SYSDBA password is random after install: set ours through the embedded engine.
  local sec=/var/lib/firebird/3.0/system/security3.fdb
  printf "create or alter user SYSDBA password '%s' using plugin Srp;\ncommit;\n" "$FB_PASSWORD" \
    | $SUDO isql-fb -q "$sec" >/dev/null
  $SUDO chown -R firebird:firebird /var/lib/firebird/3.0
  $SUDO mkdir -p /tmp/firebird && $SUDO chown -R firebird:firebird /tmp/firebird
  as_user firebird /usr/sbin/firebird >"$STATE/firebird.log" 2>&1 &
  echo $! >"$STATE/firebird.pid"
  started firebird
  for _ in $(seq 1 100); do
    ss -ltn 2>/dev/null | grep -q ':3050\b' && return 0
    sleep 0.1
  done
  echo "test-servers: Firebird did not start" >&2; cat "$STATE/firebird.log" >&2; return 1
}

start_postgres() {
  local data="$STATE/pg/data" sock="$STATE/pg/sock"
  if [ -f "$STATE/postgres.pid" ] && kill -0 "$(cat "$STATE/postgres.pid")" 2>/dev/null; then return 0; fi
  $SUDO rm -rf "$STATE/pg"
  mkdir -p "$data" "$sock"
  printf '%s\n' "$PG_PASSWORD" >"$STATE/pg/pwfile"
  $SUDO chown -R postgres:postgres "$STATE/pg"
  as_user postgres "$PG_BIN/initdb" -D "$data" -U postgres --pwfile="$STATE/pg/pwfile" \
    --auth-host=scram-sha-256 --auth-local=trust --locale=C.UTF-8 -E UTF8 >"$STATE/pg-initdb.log" 2>&1
  $SUDO rm -f "$STATE/pg/pwfile"
  as_user postgres "$PG_BIN/postgres" -D "$data" -k "$sock" -p "$PG_PORT" \
    -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off \
    -c max_connections=100 >"$STATE/postgres.log" 2>&1 &
  echo $! >"$STATE/postgres.pid"
  started postgres
  for _ in $(seq 1 100); do
    "$PG_BIN/pg_isready" -q -h 127.0.0.1 -p "$PG_PORT" && return 0
    sleep 0.1
  done
  echo "test-servers: PostgreSQL did not start" >&2; cat "$STATE/postgres.log" >&2; return 1
}

start_smtp() {
  local dir="$STATE/smtp"
  if [ -f "$STATE/smtp.pid" ] && kill -0 "$(cat "$STATE/smtp.pid")" 2>/dev/null; then return 0; fi
  rm -rf "$dir"
  mkdir -p "$dir/maildir/tmp" "$dir/maildir/new" "$dir/maildir/cur"
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$dir/key.pem" -out "$dir/cert.pem" -days 2 \
    -subj "/CN=localhost" -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" >"$dir/openssl.log" 2>&1
  chmod 644 "$dir/cert.pem"
  VZ_SMTP_PASSWORD="$SMTP_PASSWORD" /usr/bin/python3 "$SCRIPTS/smtp-test-server.py" \
    --host 127.0.0.1 --port "$SMTP_PORT" --tls-port "$SMTPS_PORT" --user "$SMTP_USER" \
    --cert "$dir/cert.pem" --key "$dir/key.pem" --maildir "$dir/maildir" >"$STATE/smtp.log" 2>&1 &
  echo $! >"$STATE/smtp.pid"
  started smtp
  for _ in $(seq 1 100); do
    if ss -ltn 2>/dev/null | grep -q "127.0.0.1:$SMTP_PORT\b" \
       && ss -ltn 2>/dev/null | grep -q "127.0.0.1:$SMTPS_PORT\b"; then return 0; fi
    kill -0 "$(cat "$STATE/smtp.pid")" 2>/dev/null || break
    sleep 0.1
  done
  echo "test-servers: SMTP server did not start" >&2; cat "$STATE/smtp.log" >&2; return 1
}

case "${1:-}" in
  start)
    mkdir -p "$STATE"; chmod 755 "$STATE"
    start_firebird
    start_postgres
    start_smtp
    cat >"$STATE/servers.env" <<ENV
export VZ_TEST_FB_HOST=127.0.0.1
export VZ_TEST_FB_USER=SYSDBA
export VZ_TEST_FB_PASSWORD=$FB_PASSWORD
export VZ_TEST_FB_DIR=$STATE/fb
export VZ_TEST_PG_HOST=127.0.0.1
export VZ_TEST_PG_PORT=$PG_PORT
export VZ_TEST_PG_USER=postgres
export VZ_TEST_PG_PASSWORD=$PG_PASSWORD
export VZ_TEST_SMTP_HOST=127.0.0.1
export VZ_TEST_SMTP_PORT=$SMTP_PORT
export VZ_TEST_SMTPS_PORT=$SMTPS_PORT
export VZ_TEST_SMTP_USER=$SMTP_USER
export VZ_TEST_SMTP_PASSWORD=$SMTP_PASSWORD
export VZ_TEST_SMTP_CAFILE=$STATE/smtp/cert.pem
export VZ_TEST_SMTP_MAILDIR=$STATE/smtp/maildir
ENV
    echo "test-servers: started (settings in $STATE/servers.env)"
    ;;
  stop)
    ! ours smtp || stop_pid "$STATE/smtp.pid"
    ! ours postgres || stop_pid "$STATE/postgres.pid"
    ! ours firebird || stop_pid "$STATE/firebird.pid"
    echo "test-servers: stopped"
    ;;
  *)
    echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
