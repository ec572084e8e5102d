#!/usr/bin/env bash
# Runs fuzz targets of a fuzz build (-DVAK_FUZZ=ON, clang) for a while each,
# a few at a time. Each target starts from its seed corpus fuzz/corpus/<name>/
# (read only) and grows a working corpus in <build>/fuzz-work/<name>/corpus;
# an input that crashes, leaks or times out is written to
# <build>/fuzz-work/<name>/artifacts/ and the target's log is
# <build>/fuzz-work/<name>/log. The exit status is 1 when any target failed.
#
#   fuzz/run_fuzzers.sh BUILD_FOLDER [SECONDS [PARALLEL [TARGET...]]]
#
# SECONDS defaults to 120, PARALLEL to 4; without TARGETs every fuzz_* program
# of BUILD_FOLDER/fuzz runs.
set -u
build=${1:?usage: run_fuzzers.sh BUILD_FOLDER [SECONDS [PARALLEL [TARGET...]]]}
seconds=${2:-120}
parallel=${3:-4}
shift $(( $# < 3 ? $# : 3 ))
source_dir=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$build" && pwd) || exit 2

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for exe in "$build"/fuzz/fuzz_*; do
    [ -x "$exe" ] && targets+=("$(basename "$exe" | sed 's/^fuzz_//')")
  done
fi
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets in $build/fuzz" >&2; exit 2; }

run_one() {
  local name=$1 work="$build/fuzz-work/$1"
  mkdir -p "$work/corpus" "$work/artifacts"
  # A folder of its own for the temporary files of the target.
  mkdir -p "$work/tmp"
  TMPDIR="$work/tmp" "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
    "$work/corpus" "$source_dir/corpus/$name" >"$work/log" 2>&1
  local rc=$?
  local execs cov
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/log" | grep -o '[0-9]*$')
  cov=$(grep -o 'cov: [0-9]*' "$work/log" | tail -1 | grep -o '[0-9]*$')
  printf '%-20s rc=%d execs=%s cov=%s artifacts=%d\n' "$name" "$rc" "${execs:-?}" "${cov:-?}" \
    "$(find "$work/artifacts" -type f | wc -l)"
  return $rc
}

failed=0
running=0
for name in "${targets[@]}"; do
  run_one "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit $failed
