#!/usr/bin/env bash
# Quick start of a built tree: makes a new database in a temporary folder
# with vakinit (directory and key on the command line), starts the stand-in
# server daemon on a loopback port for it, and drives one client session
# with the agent over TCP: the session status that opens the session, then
# the request that ends it (opcode 2). Everything is removed at the end.
#
#   tools/quickstart.sh [BUILD_FOLDER]      (default: build)
set -euo pipefail

build="$(cd "${1:-build}" && pwd)"
for program in vakinit vakdbagent vakdaemon; do
  [ -x "$build/$program" ] || { echo "quickstart: $build/$program is not built" >&2; exit 1; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/vakquick.XXXXXX")"
daemon=""
cleanup() {
  [ -n "$daemon" ] && kill "$daemon" 2>/dev/null && wait "$daemon" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A home of our own, so that the agent's server log stays out of the build.
cp -r "$build/vakhome" "$work/home"
export VAK="$work/home"
db="$work/db"
mkdir "$db"

echo "== vakinit $db (encryption key given on the command line)"
"$build/vakinit" "$db" "quickstart-key" </dev/null 2>&1 | sed 's/^/   /'
status=${PIPESTATUS[0]}
[ "$status" -eq 0 ] || { echo "quickstart: vakinit failed with status $status" >&2; exit 1; }
echo "== the new database:"
ls -l "$db" | sed 's/^/   /'

# The daemon and the agents it starts run in $work: config.vak there names
# the database path.
printf 'database path %s\nbanner no\n' "$db" >"$work/config.vak"
# A port that another program holds makes the daemon end at once: then
# another port is tried.
for _ in 1 2 3 4 5; do
  port=$((20000 + RANDOM % 10000))
  printf 'Port number %d\nserver command %s\n' "$port" "$build/vakdbagent" >"$VAK/zivaroro.cfg"
  : >"$work/daemon.log"
  (cd "$work" && exec "$build/vakdaemon" --log "$work/daemon.log") &
  daemon=$!
  for _ in $(seq 1 50); do
    grep -q "listening on" "$work/daemon.log" && break
    kill -0 "$daemon" 2>/dev/null || break
    sleep 0.1
  done
  grep -q "listening on" "$work/daemon.log" && break
  wait "$daemon" 2>/dev/null || true
  daemon=""
done
[ -n "$daemon" ] || { echo "quickstart: the daemon did not start" >&2; cat "$work/daemon.log" >&2; exit 1; }

echo "== connecting to the daemon on 127.0.0.1:$port"
connected=""
for _ in $(seq 1 50); do
  if { exec 3<>"/dev/tcp/127.0.0.1/$port"; } 2>/dev/null; then connected=yes; break; fi
  sleep 0.1
done
[ -n "$connected" ] || { echo "quickstart: no connection to the daemon" >&2; cat "$work/daemon.log" >&2; exit 1; }

# The session status: int32 length 8, int16 code, int16 class (big-endian).
reply=$(timeout 10 dd bs=1 count=8 <&3 2>/dev/null | od -An -tx1 | tr -s ' ')
echo "   session status received:$reply"
if [ "$reply" != " 00 00 00 08 00 00 00 01" ]; then
  echo "quickstart: the agent did not open the session" >&2
  cat "$work/daemon.log" "$VAK/vaksvlog.vak" 2>/dev/null >&2 || true
  exit 1
fi
echo "   (length 8, code 0, class 1: the session is open)"

echo "== ending the session (opcode 2)"
printf '\x00\x00\x00\x06\x00\x02' >&3
timeout 10 cat <&3 >/dev/null || true
exec 3<&-
sleep 0.3
echo "== server log of the agent:"
sed 's/^/   /' "$VAK/vaksvlog.vak"
echo "== daemon log:"
sed 's/^/   /' "$work/daemon.log"
echo "quick start done"
