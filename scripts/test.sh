#!/usr/bin/env bash
# Runs every test of the project: UI lint, types, format and unit tests, then the native build
# (host, server, tools) and everything registered with CTest: formatting, host and server
# tests, the catalog reproducibility check and the end-to-end tests under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

(
  cd ui
  npm run lint
  npm run check-types
  npm run format:check
  npm test
)

build=build/test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DORDAVIN_E2E=ON -DORDAVIN_SANITIZE=ON -DORDAVIN_WERROR=ON
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure --timeout 900
