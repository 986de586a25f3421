#!/usr/bin/env bash
# The program's performance against the bare web view, in one run on the release build: resident
# memory after signing in and opening both catalog tabs, the catalog hand-off, start-up to the
# first script and the bridge's round trip. Each benchmark prints its figures, then one summary
# line with its ratio against the baseline it measured in the same run; the table at the end
# collects those lines. Also run by `scripts/bench.sh program`.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/bench
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORDAVIN_E2E=ON \
  "${launcher[@]}" >/dev/null
nice -n 10 cmake --build "$build" -j2 --target ordavin_memory_bench ordavin_catalog_bridge_bench \
  ordavin_startup_bench ordavin_bridge_bench >/dev/null

xvfb=(xvfb-run -a -s "-screen 0 1920x1080x24")
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
# Runs one benchmark with a heading, its output shown and kept for the summary.
run() {
  local title=$1
  shift
  echo
  echo "== $title"
  "$@" 2>&1 | tee -a "$log" || { echo "!! $title failed"; status=1; }
}

echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
run "Memory: the program against a bare web view" "${xvfb[@]}" \
  "$build/bench/host/ordavin_memory_bench" "$build/bench/host/ordavin_bare_webview" 3
run "Catalog hand-off" "${xvfb[@]}" "$build/bench/file_services/ordavin_catalog_bridge_bench"
run "Start-up to first script: the program against a bare web view" "${xvfb[@]}" \
  "$build/bench/host/ordavin_startup_bench" "$build/src/ordavin" \
  "$build/bench/host/ordavin_bare_webview" 9
run "Bridge round trips: the program against a bare web view" "${xvfb[@]}" \
  "$build/bench/host/ordavin_bridge_bench" "$build/src/ordavin" \
  "$build/bench/host/ordavin_bare_webview"

echo
echo "== Summary (each against its baseline in this run; load average now: $(cut -d' ' -f1-3 /proc/loadavg))"
grep -E '^(memory|catalog hand-off|start-up|bridge):' "$log" || true
exit "$status"
