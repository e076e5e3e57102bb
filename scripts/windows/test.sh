#!/usr/bin/env bash
# The Windows stage of the test command: builds talmora.exe and its tests for Windows
# (scripts/windows/build.sh) and runs them under Wine:
#   1. the back end's GoogleTest suite (talmora_tests.exe; tests listed in
#      tests/windows/skipped_tests.txt and files listed in cmake/windows.cmake left out);
#   2. tests/windows/smoke.sh against talmora.exe (commands, files, names Windows reserves, and
#      browser mode under Wine reached with curl on loopback);
#   3. the installer (scripts/windows/package.sh) installed, run and uninstalled silently in a Wine
#      prefix of its own (tests/windows/installer_test.sh);
#   4. the fuzz pass over every command (talmora_fuzz.exe), with the names Windows reserves;
#   5. browser mode of talmora.exe under Wine used from Debian's chromium through Playwright
#      (ui/playwright.wine.config.ts).
# Closes with "windows: N passed, M failed" and the stage's time.
# The native save dialog driven with xdotool (tests/windows/save_dialog_test.sh) is run alone, not
# here: in a fresh clone under load its keystrokes reached the dialog before it took them.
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
# talmora.exe embeds the built interface; without it a placeholder page would be served.
if [ ! -f ui/dist/index.html ]; then
  if ! (cd ui && { [ -d node_modules ] || npm ci --no-audit --no-fund; } && npm run build) \
    >/tmp/talmora-windows-ui.log 2>&1; then
    tail -20 /tmp/talmora-windows-ui.log
    echo "windows: ui build failed"
  fi
fi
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

step "installer under Wine"
# Made from the programs just built; installed, run and uninstalled in a Wine prefix of its own.
installer_log=$(mktemp)
if setup=$(scripts/windows/package.sh --no-build 2>"$installer_log"); then
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-windows/CMakeCache.txt)
  tests/windows/installer_test.sh "$setup" "$version" >"$installer_log" 2>&1
  rc=$?
  grep -E '^FAIL |^installer: ' "$installer_log"
  n=$(sed -n 's/^installer: \([0-9]*\) passed.*/\1/p' "$installer_log")
  m=$(sed -n 's/^installer: .* \([0-9]*\) failed$/\1/p' "$installer_log")
  passed=$((passed + ${n:-0}))
  failed=$((failed + ${m:-0}))
  if [ "$rc" -ne 0 ] && [ -z "$m" ]; then
    tail -20 "$installer_log"
    failed=$((failed + 1))
  fi
else
  cat "$installer_log"
  echo "windows: installer could not be built"
  failed=$((failed + 1))
fi
rm -f "$installer_log"

step "fuzz pass under Wine"
# Fewer cases per command than the sanitizer build's pass: Wine starts the reader process slowly.
fuzz_log=$(mktemp)
if wine build-windows/talmora_fuzz.exe "${TALMORA_WINDOWS_FUZZ_CASES:-10}" >"$fuzz_log" 2>&1; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
  tr -d '\r' <"$fuzz_log" | grep -v '^fuzz: .*second club' | tail -30
fi
tr -d '\r' <"$fuzz_log" | grep -E '^fuzz: [0-9]+ calls' || true
rm -f "$fuzz_log"

step "browser mode under Wine (Playwright)"
wine_e2e_log=$(mktemp)
(cd ui && TALMORA_WINE_EXE="$repo/build-windows/talmora.exe" \
  npx playwright test -c playwright.wine.config.ts --reporter=line) >"$wine_e2e_log" 2>&1
rc=$?
tail -15 "$wine_e2e_log"
n=$(grep -oE '[0-9]+ passed' "$wine_e2e_log" | tail -1 | grep -oE '[0-9]+')
m=$(grep -oE '[0-9]+ failed' "$wine_e2e_log" | tail -1 | grep -oE '[0-9]+')
passed=$((passed + ${n:-0}))
failed=$((failed + ${m:-0}))
if [ "$rc" -ne 0 ] && [ -z "$m" ]; then failed=$((failed + 1)); fi
rm -f "$wine_e2e_log"

echo "windows: stage took $((SECONDS - started)) s"
echo "windows: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
