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

# Sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer, -O1, its own folder, ccache):
# every GoogleTest suite once more, then the fuzz pass over every command. A sanitizer finding
# ends the process, so a run without its summary line counts as failed.
asan_log=$(mktemp)
if cmake -S . -B build-asan -DTALMORA_TESTS=ON -DTALMORA_SANITIZE=ON >/dev/null &&
   cmake --build build-asan -j"$(nproc)" --target talmora talmora_tests talmora_fuzz >"$asan_log" 2>&1; then
  export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  build-asan/talmora_tests --gtest_brief=1 2>&1 | tee "$asan_log"
  asan_passed=$(grep -oE '^\[  PASSED  \] [0-9]+' "$asan_log" | grep -oE '[0-9]+$' || echo 0)
  asan_failed=$(grep -oE '^\[  FAILED  \] [0-9]+ test' "$asan_log" | grep -oE '[0-9]+' || echo 0)
  if ! grep -qE '^\[==========\] [0-9]+ tests? from .* ran' "$asan_log"; then asan_failed=$((asan_failed + 1)); fi
  add "${asan_passed:-0}" "${asan_failed:-0}"
  echo "Sanitizer: Fuzz-Durchlauf über alle Befehle"
  if build-asan/talmora_fuzz; then add 1 0; else add 0 1; fi
  unset ASAN_OPTIONS UBSAN_OPTIONS
else
  tail -n 40 "$asan_log"
  add 0 1
fi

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
