#!/usr/bin/env bash
# Builds and runs the program. When nothing answers on the built-in server address and that
# address is on this machine, it starts the reference accounting server with the demo data first
# and stops it when the window closes.
#
# The server address is the build setting ORDAVIN_API_BASE_URL. Setting the environment variable
# of the same name when calling this script stores a new value in the build and rebuilds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

build=build/release
configure=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORDAVIN_E2E=OFF -DORDAVIN_SANITIZE=OFF)
if [ -n "${ORDAVIN_API_BASE_URL:-}" ]; then
  configure+=("-DORDAVIN_API_BASE_URL=${ORDAVIN_API_BASE_URL%/}")
fi
cmake -S . -B "$build" "${configure[@]}"
cmake --build "$build" --target ordavin ordavin-server

base_url=$(sed -n 's/^ORDAVIN_API_BASE_URL:[A-Z]*=//p' "$build/CMakeCache.txt")

answers() {
  curl -fsS --max-time 3 -o /dev/null "$base_url/core/health" 2>/dev/null
}

# scheme://host:port/path -> host and port; the port defaults to the scheme's own.
authority=$(echo "$base_url" | sed -E 's#^[A-Za-z]+://([^/]+).*#\1#')
scheme=$(echo "$base_url" | sed -E 's#^([A-Za-z]+)://.*#\1#')
if [[ "$authority" =~ ^(\[[^]]+\]|[^:]+):([0-9]+)$ ]]; then
  host=${BASH_REMATCH[1]}
  port=${BASH_REMATCH[2]}
else
  host=$authority
  if [ "$scheme" = https ]; then port=443; else port=80; fi
fi

server_pid=""
stop_server() {
  if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
}
trap stop_server EXIT
trap 'exit 130' INT TERM

if answers; then
  echo "Accounting server answers at $base_url"
elif [[ "$host" =~ ^(127\.[0-9.]+|localhost|\[::1\])$ ]] && [ "$scheme" = http ]; then
  data_dir="${XDG_DATA_HOME:-$HOME/.local/share}/ordavin-server"
  mkdir -p "$data_dir"
  log="$data_dir/server.log"
  echo "Starting the reference accounting server with the demo data on $host:$port (log: $log)"
  "$build/server/ordavin-server" --listen "$host:$port" --data "$data_dir" \
    --seed server/seed/demo.json >>"$log" 2>&1 &
  server_pid=$!
  # The first start seeds the database, which takes a few seconds.
  for _ in $(seq 1 300); do
    answers && break
    if ! kill -0 "$server_pid" 2>/dev/null; then
      echo "The accounting server stopped at start; its last lines:" >&2
      tail -n 20 "$log" >&2 || true
      server_pid=""
      break
    fi
    sleep 0.1
  done
else
  echo "Nothing answers at $base_url; the program starts anyway and shows the server as unreachable."
fi

status=0
"$build/src/ordavin" || status=$?
exit "$status"
