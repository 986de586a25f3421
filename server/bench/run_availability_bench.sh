#!/usr/bin/env bash
# Availability benchmark of the accounting server on loopback: a fresh client's GET core/health
# on a quiet server and while IDLE idle connections and SLOW_HEADS / SLOW_BODIES slow senders
# hold on; prints p50/p99 of both, their ratio and how many slow senders were cut off.
# Usage: server/bench/run_availability_bench.sh [IDLE] [SLOW_HEADS] [SLOW_BODIES]
set -euo pipefail
cd "$(dirname "$0")/../.."
source server/bench/start_server.sh
start_server ordavin-server-availability
"$build/server/ordavin-server-availability" "$port" "${1:-500}" "${2:-40}" "${3:-40}"
echo "server peak memory (VmHWM): $(awk '/VmHWM/ {print $2, $3}' "/proc/$server_pid/status")"
