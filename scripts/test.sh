#!/usr/bin/env bash
# Sets up, builds and runs every test suite; ends with one line "N passed, N failed".
#   scripts/test.sh           everything (what CI runs)
#   scripts/test.sh --quick   the edit loop: build and the GoogleTest suites through CTest only
# Before the closing line it prints each stage's time.
set -uo pipefail
cd "$(dirname "$0")/.."

quick=0
[ "${1:-}" = "--quick" ] && quick=1

# One compiler cache for build/, build-asan/ and build-package/ and for every clone on this
# machine: paths below the checkout are hashed relative to it.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

passed=0
failed=0
add() { passed=$((passed + $1)); failed=$((failed + $2)); }

# Stage times, printed before the closing line.
stage_names=()
stage_secs=()
stage_start=0
begin_stage() { stage_start=$SECONDS; echo "=== $1"; }
end_stage() { stage_names+=("$1"); stage_secs+=($((SECONDS - stage_start))); }
print_stages() {
  local i total=0
  echo "Stufenzeiten:"
  for i in "${!stage_names[@]}"; do
    printf '  %-28s %5d s\n' "${stage_names[$i]}" "${stage_secs[$i]}"
    total=$((total + stage_secs[i]))
  done
  printf '  %-28s %5d s (Gesamtdauer %d s)\n' "Summe der Stufen" "$total" "$SECONDS"
}

begin_stage "setup and build"
scripts/setup.sh --tests || { end_stage "setup and build"; print_stages; echo "0 passed, 1 failed"; exit 1; }
end_stage "setup and build"

# Back end (GoogleTest through CTest).
begin_stage "GoogleTest (CTest)"
ctest_log=$(mktemp)
(cd build && ctest --output-on-failure -j"$(nproc)" --timeout 300) 2>&1 | tee "$ctest_log"
total=$(grep -oE 'out of [0-9]+' "$ctest_log" | tail -n1 | grep -oE '[0-9]+' || echo 0)
bad=$(grep -oE '[0-9]+ tests failed' "$ctest_log" | tail -n1 | grep -oE '^[0-9]+' || echo 0)
if [ "$total" = 0 ]; then bad=1; fi
add $((total - bad)) "$bad"
end_stage "GoogleTest (CTest)"

if [ "$quick" = 1 ]; then
  print_stages
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit
fi

# Sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer, -O1, asserts on, its own
# folder, the shared compiler cache): every GoogleTest suite once more, split into one shard per
# core, then the fuzz pass over every command. A sanitizer finding ends the process, so a shard
# without its summary line counts as failed.
begin_stage "sanitizer build and suites"
asan_log=$(mktemp)
if cmake -S . -B build-asan -DTALMORA_TESTS=ON -DTALMORA_SANITIZE=ON >/dev/null &&
   cmake --build build-asan -j"$(nproc)" --target talmora talmora_tests talmora_fuzz >"$asan_log" 2>&1; then
  export ASAN_OPTIONS=detect_leaks=0:halt_on_error=1:detect_stack_use_after_return=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  shards=$(nproc)
  [ "$shards" -lt 1 ] && shards=1
  pids=()
  for ((i = 0; i < shards; i++)); do
    GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$i build-asan/talmora_tests --gtest_brief=1 \
      >"$asan_log.$i" 2>&1 &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid"; done
  for ((i = 0; i < shards; i++)); do
    cat "$asan_log.$i"
    asan_passed=$(grep -oE '^\[  PASSED  \] [0-9]+' "$asan_log.$i" | grep -oE '[0-9]+$' || echo 0)
    asan_failed=$(grep -oE '^\[  FAILED  \] [0-9]+ test' "$asan_log.$i" | grep -oE '[0-9]+' || echo 0)
    if ! grep -qE '^\[==========\] [0-9]+ tests? from .* ran' "$asan_log.$i"; then
      asan_failed=$((asan_failed + 1))
    fi
    add "${asan_passed:-0}" "${asan_failed:-0}"
  done
  echo "Sanitizer: Fuzz-Durchlauf über alle Befehle"
  if build-asan/talmora_fuzz; then add 1 0; else add 0 1; fi
  unset ASAN_OPTIONS UBSAN_OPTIONS
else
  tail -n 40 "$asan_log"
  add 0 1
fi
end_stage "sanitizer build and suites"

# --- Debian package ------------------------------------------------------------------------------
# Builds the package with scripts/package.sh, checks its file list, validates it (desktop entry,
# AppStream, lintian), installs it with dpkg, runs the installed program (command line, and the
# window under Xvfb through tests/shell/window_test.sh) and removes it again, also on failure.
# Each check counts once in the closing line.
package_checks() {
  local sudo_cmd=() deb log status pkgwork installed_before=0
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  check() {  # check NAME COMMAND...: runs it, prints its output on failure, counts it
    local out
    if out=$("${@:2}" 2>&1); then
      echo "package: ok   $1"
      add 1 0
    else
      echo "package: FAIL $1"
      echo "$out" | tail -n 40
      add 0 1
    fi
  }
  log=$(mktemp)
  if ! scripts/package.sh >"$log" 2>&1; then
    echo "package: FAIL scripts/package.sh"
    tail -n 40 "$log"
    add 0 1
    return
  fi
  deb=$(tail -n1 "$log")
  echo "package: ok   scripts/package.sh built $deb"
  add 1 0

  pkgwork=$(mktemp -d)
  dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$pkgwork/files"
  local expected=(/usr/bin/talmora /usr/share/applications/de.talmora.app.desktop
    /usr/share/metainfo/de.talmora.app.metainfo.xml /usr/share/man/man1/talmora.1.gz
    /usr/share/icons/hicolor/scalable/apps/de.talmora.app.svg
    /usr/share/icons/hicolor/48x48/apps/de.talmora.app.png
    /usr/share/icons/hicolor/256x256/apps/de.talmora.app.png
    /usr/share/doc/talmora/copyright)
  file_list() {
    local f
    for f in "${expected[@]}"; do grep -qx "$f" "$pkgwork/files" || { echo "fehlt: $f"; return 1; }; done
    grep -qE '^/usr/lib/[^/]+/talmora/talmora-gtk\.so$' "$pkgwork/files" || { echo "fehlt: talmora-gtk.so"; return 1; }
    dpkg-deb -f "$deb" Depends | grep -q 'libwebkit2gtk-4.1' || { echo "Depends ohne WebKitGTK"; return 1; }
  }
  check "file list and dependencies" file_list
  dpkg-deb -x "$deb" "$pkgwork/root"
  check "desktop-file-validate" desktop-file-validate \
    "$pkgwork/root/usr/share/applications/de.talmora.app.desktop"
  check "appstreamcli validate" appstreamcli validate --no-net \
    "$pkgwork/root/usr/share/metainfo/de.talmora.app.metainfo.xml"
  check "lintian (no errors)" lintian --fail-on error "$deb"

  dpkg-query -W -f='${Status}' talmora 2>/dev/null | grep -q "install ok installed" && installed_before=1
  remove_package() {
    # A talmora the developer had installed before stays (in the version just tested).
    [ "$installed_before" = 1 ] || "${sudo_cmd[@]}" dpkg --purge talmora >/dev/null 2>&1
    rm -rf "$pkgwork"
  }
  trap remove_package EXIT
  check "dpkg -i" "${sudo_cmd[@]}" dpkg -i "$deb"
  installed_version() { [ "$(/usr/bin/talmora --version)" = "Talmora $(sed -n 's/^project(talmora VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)" ]; }
  check "installed talmora --version" installed_version
  installed_call() {
    XDG_DATA_HOME="$pkgwork/data" /usr/bin/talmora call get_app_info | grep -q '"name":"Talmora"'
  }
  check "installed talmora call get_app_info" installed_call
  check "installed window under Xvfb" tests/shell/window_test.sh /usr/bin/talmora
  remove_package
  trap - EXIT
  installed_after() { ! dpkg-query -W -f='${Status}' talmora 2>/dev/null | grep -q "install ok installed"; }
  [ "$installed_before" = 1 ] || check "dpkg --purge" installed_after
}

# The package checks run beside the interface suites (they build in their own folder from the
# shared compiler cache and use their own data folder); their counts come back through a file.
begin_stage "interface suites + package checks"
pkg_log=$(mktemp)
(
  passed=0
  failed=0
  package_checks
  echo "package-counts $passed $failed"
) >"$pkg_log" 2>&1 &
pkg_pid=$!

# Interface suites, once the interface exists.
ui_start=$SECONDS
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
ui_secs=$((SECONDS - ui_start))

wait "$pkg_pid"
cat "$pkg_log"
counts=$(grep -E '^package-counts [0-9]+ [0-9]+$' "$pkg_log" | tail -n1)
if [ -n "$counts" ]; then
  read -r _ p f <<<"$counts"
  add "$p" "$f"
else
  echo "package: FAIL the package checks ended without their counts"
  add 0 1
fi
end_stage "interface suites + package checks"
echo "  (davon Oberfläche allein: $ui_secs s)"

# The Windows build: cross-built with MinGW-w64, its GoogleTest suite and the smoke test of
# talmora.exe run under Wine (scripts/windows/test.sh; libraries and Wine prefix cached outside
# the checkout).
begin_stage "windows (MinGW + Wine)"
win_log=$(mktemp)
scripts/windows/test.sh 2>&1 | tee "$win_log"
line=$(grep -E '^windows: [0-9]+ passed, [0-9]+ failed' "$win_log" | tail -n1)
if [ -n "$line" ]; then
  add "$(echo "$line" | grep -oE '[0-9]+ passed' | grep -oE '[0-9]+')" \
      "$(echo "$line" | grep -oE '[0-9]+ failed' | grep -oE '[0-9]+')"
else
  add 0 1
fi
rm -f "$win_log"
end_stage "windows (MinGW + Wine)"

print_stages
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
