#!/usr/bin/env bash
# Builds and runs the program. When nothing answers on the built-in server address, it starts
# the reference accounting server with the demo data first and stops it when the window closes.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORDAVIN_E2E=OFF
cmake --build "$build"

base_url=$(sed -n 's/^ORDAVIN_API_BASE_URL:STRING=//p' "$build/CMakeCache.txt")
server_pid=""
if ! curl -fsS -o /dev/null "$base_url/core/health" 2>/dev/null; then
  hostport=$(echo "$base_url" | sed -E 's#^[a-z]+://([^/]+).*#\1#')
  data_dir="${XDG_DATA_HOME:-$HOME/.local/share}/ordavin-server"
  mkdir -p "$data_dir"
  "$build/server/ordavin-server" --listen "$hostport" --data "$data_dir" \
    --seed server/seed/demo.json &
  server_pid=$!
  trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; wait 2>/dev/null || true' EXIT
  for _ in $(seq 1 50); do
    curl -fsS -o /dev/null "$base_url/core/health" 2>/dev/null && break
    sleep 0.1
  done
fi

"$build/src/ordavin"
