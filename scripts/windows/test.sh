#!/usr/bin/env bash
# The Windows stage of the test command: builds talmora.exe and its tests for Windows
# (scripts/windows/build.sh) and runs them under Wine:
#   1. the back end's GoogleTest suite (talmora_tests.exe; tests listed in
#      tests/windows/skipped_tests.txt and files listed in cmake/windows.cmake left out);
#   2. tests/windows/smoke.sh against talmora.exe (commands, files, names Windows reserves, and
#      browser mode under Wine reached with curl on loopback).
# Closes with "windows: N passed, M failed" and the stage's time.
set -uo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$repo"
# shellcheck source=scripts/windows/env.sh
source scripts/windows/env.sh
started=$SECONDS
passed=0
failed=0
step() { echo "== windows: $* ($((SECONDS - started)) s)"; }

step "build"
if ! TALMORA_TESTS=ON scripts/windows/build.sh >/tmp/talmora-windows-build.log 2>&1; then
  tail -40 /tmp/talmora-windows-build.log
  echo "windows: build failed"
  echo "windows: 0 passed, 1 failed"
  exit 1
fi

step "GoogleTest under Wine"
filter=$(sed -e 's/ #.*//' -e '/^#/d' -e '/^\s*$/d' tests/windows/skipped_tests.txt | paste -sd: -)
log=$(mktemp)
# The shared fixtures, as the Windows program sees the build machine's root (drive Z:).
shared=$(realpath "${TALMORA_SHARED_DIR:-$repo/../shared}")
TALMORA_SHARED_DIR="Z:$shared" wine build-windows/talmora_tests.exe --gtest_brief=1 ${filter:+--gtest_filter=-$filter} \
  >"$log" 2>&1
rc=$?
tr -d '\r' <"$log" | grep -E '^\[  (FAILED|PASSED|SKIPPED) |^\[==========\]' | tail -20
n=$(tr -d '\r' <"$log" | sed -n 's/^\[  PASSED  \] \([0-9]*\) test.*/\1/p' | tail -1)
m=$(tr -d '\r' <"$log" | sed -n 's/^\[  FAILED  \] \([0-9]*\) test.*/\1/p' | tail -1)
passed=$((passed + ${n:-0}))
failed=$((failed + ${m:-0}))
if [ "$rc" -ne 0 ] && [ -z "$m" ]; then
  tail -30 "$log"
  failed=$((failed + 1))
fi
rm -f "$log"

step "smoke test of talmora.exe"
if tests/windows/smoke.sh build-windows/talmora.exe; then passed=$((passed + 1)); else failed=$((failed + 1)); fi

echo "windows: stage took $((SECONDS - started)) s"
echo "windows: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
