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

build=build/server-bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target ordavin-server ordavin-server-loadgen -j2 >/dev/null

data=$(mktemp -d)
log="$data.log"
# The demo seed's admin may register batches and record operations.
read -r email password < <(python3 -c '
import json, sys
users = json.load(open("server/seed/demo.json"))["users"]
admin = next(u for u in users if u["role"] == "admin")
print(admin["email"], admin["password"])')

"$build/server/ordavin-server" --listen 127.0.0.1:0 --data "$data/data" \
  --seed server/seed/demo.json >"$data/out" 2>"$log" &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null; rm -rf "$data" "$log"' EXIT

port=""
for _ in $(seq 1 100); do
  port=$(sed -n 's#^Listening on http://127\.0\.0\.1:\([0-9]*\)/api/v1$#\1#p' "$data/out")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "the server did not start:"; cat "$log"; exit 1; }

"$build/server/ordavin-server-loadgen" "$port" "$email" "$password" "$batches" "$seconds" "$clients"
echo "server peak memory (VmHWM): $(awk '/VmHWM/ {print $2, $3}' "/proc/$server_pid/status")"
echo "server log: $(wc -l <"$log") request lines"
