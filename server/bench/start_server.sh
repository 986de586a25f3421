# Sourced by the server benchmarks: builds the server and the given benchmark tools with
# optimisation in build/server-bench, starts the server on a free port of 127.0.0.1 with the demo
# seed in a temporary data folder, and stops it on exit. Sets `build`, `port` and `server_pid`.
# Usage: start_server TOOL...
start_server() {
  build=build/server-bench
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" --target ordavin-server "$@" -j2 >/dev/null

  data=$(mktemp -d)
  log="$data.log"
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
}
