#!/usr/bin/env bash
# The project's benchmark command: builds the end-to-end variant with optimisation in build/bench
# and runs every benchmark, which print figures and assert nothing. The program's benchmarks run
# under a full-HD Xvfb screen. To add one: register it with ordavin_add_benchmark (it is then
# built by the target ordavin_benchmarks) and append a `run` line below.
#
# `scripts/bench.sh program` runs only the program's figures against the bare web view: resident
# memory after signing in and opening both catalog tabs, the catalog hand-off, start-up to the
# first script and the bridge's round trip. Each of those benchmarks prints one summary line with
# its ratio against the baseline it measured in the same run; a table at the end collects them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh >/dev/null

build=build/bench
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORDAVIN_E2E=ON \
  "${launcher[@]}" >/dev/null

xvfb=(xvfb-run -a -s "-screen 0 1920x1080x24")
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
# Runs one benchmark with a heading, its output shown and kept for the program's summary; a
# failed one is reported and the others still run.
run() {
  local title=$1
  shift
  echo
  echo "== $title"
  "$@" 2>&1 | tee -a "$log" || { echo "!! $title failed"; status=1; }
}

program_figures() {
  nice -n 10 cmake --build "$build" -j2 --target ordavin_memory_bench \
    ordavin_catalog_bridge_bench ordavin_startup_bench ordavin_bridge_bench >/dev/null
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
  grep -E '^(memory|catalog hand-off|start-up|bridge)[:,]' "$log" || true
}

if [[ "${1:-}" == program ]]; then
  program_figures
  exit "$status"
fi

nice -n 10 cmake --build "$build" --target ordavin_benchmarks -j2

run "Catalog load (file services)" "$build/bench/file_services/ordavin_catalog_load_bench"
run "Catalog through the bridge" "${xvfb[@]}" "$build/bench/file_services/ordavin_catalog_bridge_bench"
run "Start-up: host against a bare web view" "${xvfb[@]}" "$build/bench/host/ordavin_startup_bench" \
  "$build/src/ordavin" "$build/bench/host/ordavin_bare_webview" 7
run "Bridge round trips: host against a bare web view" "${xvfb[@]}" \
  "$build/bench/host/ordavin_bridge_bench" "$build/src/ordavin" "$build/bench/host/ordavin_bare_webview"
run "Memory after signing in and opening both catalog tabs: host against a bare web view" \
  "${xvfb[@]}" "$build/bench/host/ordavin_memory_bench" "$build/bench/host/ordavin_bare_webview" 3
run "Shell: launch and catalog keystrokes" "${xvfb[@]}" "$build/bench/e2e/ordavin_shell_bench"
run "Batch register: open and header search, 50 and 5,000 batches" "${xvfb[@]}" "$build/bench/e2e/ordavin_batches_bench"
run "Classification log: 1,000 decided batches, first and cached second opening" "${xvfb[@]}" "$build/bench/e2e/ordavin_control_bench"
run "Report export: bytes through the bridge, the 5,000-batch register in each form" "${xvfb[@]}" "$build/bench/e2e/ordavin_report_export_bench"
run "Interface: catalog model" bash -c "cd ui && npm run --silent bench"
run "Accounting server under load, 5,000 batches" server/bench/run_bench.sh 5000 5 8
run "Accounting server: fresh health calls under idle and slow clients" \
  server/bench/run_availability_bench.sh 500 40 40

exit "$status"
