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
# Screenshots of the end-to-end runs go outside the repository, into this folder.
export ORDAVIN_ARTIFACTS="${ORDAVIN_ARTIFACTS:-/tmp/ordavin-artifacts/$(date +%Y%m%d-%H%M%S)}"
status=0
ctest --test-dir "$build" --output-on-failure --timeout 900 || status=$?
# The shell benchmark's figures, which CTest keeps in its log for a test that passed.
grep -h -E '^(Launch to interactive|Keystroke to catalog|Baseline keystroke)' \
  "$build/Testing/Temporary/LastTest.log" 2>/dev/null || true
echo "Screenshots of the end-to-end tests: $ORDAVIN_ARTIFACTS"
exit "$status"
