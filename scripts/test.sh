#!/usr/bin/env bash
# Sets up, builds and runs every test suite; ends with one line "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --tests || { echo "0 passed, 1 failed"; exit 1; }

passed=0
failed=0
add() { passed=$((passed + $1)); failed=$((failed + $2)); }

# Back end (GoogleTest through CTest).
ctest_log=$(mktemp)
(cd build && ctest --output-on-failure -j"$(nproc)" --timeout 300) 2>&1 | tee "$ctest_log"
total=$(grep -oE 'out of [0-9]+' "$ctest_log" | tail -n1 | grep -oE '[0-9]+' || echo 0)
bad=$(grep -oE '[0-9]+ tests failed' "$ctest_log" | tail -n1 | grep -oE '^[0-9]+' || echo 0)
if [ "$total" = 0 ]; then bad=1; fi
add $((total - bad)) "$bad"

# Interface suites, once the interface exists.
if [ -x ui/scripts/test.sh ]; then
  ui_log=$(mktemp)
  ui/scripts/test.sh 2>&1 | tee "$ui_log"
  line=$(grep -E '^ui: [0-9]+ passed, [0-9]+ failed' "$ui_log" | tail -n1)
  if [ -n "$line" ]; then
    add "$(echo "$line" | grep -oE '[0-9]+ passed' | grep -oE '[0-9]+')" \
        "$(echo "$line" | grep -oE '[0-9]+ failed' | grep -oE '[0-9]+')"
  else
    add 0 1
  fi
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
