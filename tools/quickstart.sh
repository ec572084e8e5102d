#!/usr/bin/env bash
# Quick start of a built tree: makes a new database in a temporary folder
# with vakinit, starts the stand-in server daemon on a loopback port for it,
# and talks to the agents it starts with vakclient: an entity set defined
# from definition records and created, records added, found, listed, sorted
# and counted, a change made in a transaction and seen from another
# session, and a duplicate key refused. Each statement is printed, led by
# "> ", before its output. Everything is removed at the end.
#
#   tools/quickstart.sh [BUILD_FOLDER]      (default: build)
set -euo pipefail

build="$(cd "${1:-build}" && pwd)"
for program in vakinit vakdbagent vakdaemon vakclient; do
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

echo "== vakinit: a new database (encryption key given on the command line)"
if ! "$build/vakinit" "$db" "quickstart-key" </dev/null >"$work/vakinit.out" 2>&1; then
  cat "$work/vakinit.out" >&2
  echo "quickstart: vakinit failed" >&2
  exit 1
fi
echo "   $(ls "$db" | grep -c '^vak0') database files made"

# The daemon and the agents it starts run in $work: config.vak there names
# the database path. A port that another program holds makes the daemon end
# at once: then another port is tried.
printf 'database path %s\nbanner no\n' "$db" >"$work/config.vak"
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
echo "== the daemon listens on a loopback port"

# One session: the statements of standard input, each echoed. Statements
# that touch data run in the session's transaction, which ENDTRANSACTION
# commits; a session that ends without it leaves nothing behind. Messages of
# refused statements come in order with the output.
session() {
  local expect="$1"
  set +e
  "$build/vakclient" --port "$port" --echo 2>&1 | sed 's/^/   /'
  local status=${PIPESTATUS[0]}
  set -e
  if [ "$status" -ne "$expect" ]; then
    echo "quickstart: vakclient ended with status $status" >&2
    cat "$work/daemon.log" "$VAK/vaksvlog.vak" >&2 2>/dev/null || true
    exit 1
  fi
}

echo "== session 1: Emp defined from definition records, created and filled"
session 0 <<'VAK'
ADD ents LET UniqueEntDirName = "Emp               VAK" EstCount = 100
ADD fields LET SN = 1 fieldname = "name" OwnerDirName = "Emp               VAK" virtual = "no" type = "char" length = 10 NullMode = "yes" IndexKind = "unique"
ADD fields LET SN = 2 fieldname = "dept" OwnerDirName = "Emp               VAK" virtual = "no" type = "char" length = 3
ADD fields LET SN = 3 fieldname = "age" OwnerDirName = "Emp               VAK" virtual = "no" type = "int" length = 0
CREATE ENTITYSET Emp IN VAK
ADD Emp LET name = "Ann" dept = "A" age = 30
ADD Emp LET name = "Bob" dept = "B" age = 41
ADD Emp LET name = "Cid" dept = "A" age = 25
ADD Emp LET name = "Dan" dept = "B" age = 33
ADD Emp LET name = "Eve" dept = "C" age = 28
FIND Emp WHERE age > 30
OUTPUT "found:", $SetCount
LIST ALL Emp FORMAT name dept age
LIST ALL Emp ORDER BY age FORMAT name age
SELECT dept, COUNT(*), SUM(age) FROM Emp GROUP BY dept
ENDTRANSACTION
VAK

echo "== session 2: a change inside a transaction"
session 0 <<'VAK'
TRANSACTION
CHANGE Emp WHERE name = "Ann" LET age = 31
ENDTRANSACTION
VAK

echo "== session 3: the change is seen; a duplicate key is refused"
session 1 <<'VAK'
LIST Emp WHERE name = "Ann" FORMAT name age
ADD Emp LET name = "Ann" dept = "C" age = 50
OUTPUT "records:", $MemberCount
VAK

# The last agent may still be ending: the daemon is stopped once it has
# seen all three end (or after ten seconds).
for _ in $(seq 1 100); do
  [ "$(grep -c ' ended ' "$work/daemon.log")" -ge 3 ] && break
  sleep 0.1
done
kill "$daemon" 2>/dev/null && wait "$daemon" 2>/dev/null || true
daemon=""
echo "== the daemon's log, without times, process ids, ports and paths:"
sed -E "s/^[0-9]{8} [0-9:]{8} vakdaemon\[[0-9]+\] //; s/process [0-9]+/process N/g; s/:[0-9]+/:PORT/g; s#$build/##g" \
  "$work/daemon.log" | sed 's/^/   /'
echo "quick start done"
