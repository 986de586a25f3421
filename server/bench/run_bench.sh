#!/usr/bin/env bash
# Benchmark of the accounting server on loopback: registers BATCHES batches through the API,
# then drives GET core/health (baseline), GET accounting/batches and POST accounting/operations
# for SECONDS each from CLIENTS connections, and prints requests per second, p50 and p99 latency
# and the server's peak memory.
# Usage: server/bench/run_bench.sh [BATCHES] [SECONDS] [CLIENTS]
set -euo pipefail
cd "$(dirname "$0")/../.."
batches=${1:-5000}
seconds=${2:-10}
clients=${3:-8}
source server/bench/start_server.sh
start_server ordavin-server-loadgen

# The demo seed's admin may register batches and record operations.
read -r email password < <(python3 -c '
import json, sys
users = json.load(open("server/seed/demo.json"))["users"]
admin = next(u for u in users if u["role"] == "admin")
print(admin["email"], admin["password"])')

"$build/server/ordavin-server-loadgen" "$port" "$email" "$password" "$batches" "$seconds" "$clients"
echo "server peak memory (VmHWM): $(awk '/VmHWM/ {print $2, $3}' "/proc/$server_pid/status")"
echo "server log: $(wc -l <"$log") request lines"
