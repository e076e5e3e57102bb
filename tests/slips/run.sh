#!/usr/bin/env bash
# Slips: does the test suite notice the one-line mistakes a developer makes?
#
# Each *.patch beside this script changes one line of the back end the way a hurried change
# might: a limit off by one, a dropped check, a wrong calendar rule, a lost sort key, a write
# that forgets updated_at. For each one the script applies it to a copy of the checkout,
# rebuilds that copy incrementally, runs the GoogleTest binary and takes the patch back out.
# A slip is caught when at least one test fails. At the end it prints caught/total.
#
#   tests/slips/run.sh                 every slip
#   tests/slips/run.sh 03 order        only slips whose file name contains one of the words
#
# SLIPS_DIR   where the copy and its build live (default: build-slips in the checkout)
# JOBS        parallel compile jobs (default 2)
# Not part of any test stage: it rebuilds once per slip and takes long.
set -uo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
work="${SLIPS_DIR:-$repo/build-slips}"
tree="$work/tree"
jobs="${JOBS:-2}"
export TALMORA_SHARED_DIR="${TALMORA_SHARED_DIR:-$(cd "$repo/.." && pwd)/shared}"

slips=()
for p in "$here"/*.patch; do
  name="$(basename "$p" .patch)"
  if [ $# -gt 0 ]; then
    keep=0
    for word in "$@"; do [[ "$name" == *"$word"* ]] && keep=1; done
    [ "$keep" = 1 ] || continue
  fi
  slips+=("$p")
done
[ ${#slips[@]} -gt 0 ] || { echo "Keine Slips gefunden." >&2; exit 2; }

# The copy: every file git knows or would add, plus the built interface the program embeds. The
# checkout itself is never changed, so an interrupted run leaves nothing behind in it.
# Files keep their times, so the copy's build only redoes what changed since the last run.
mkdir -p "$tree"
find "$tree" -mindepth 1 -maxdepth 1 ! -name build -exec rm -rf {} +
{
  (cd "$repo" && git ls-files -z --cached --others --exclude-standard)
  [ -d "$repo/ui/dist" ] && (cd "$repo" && find ui/dist -type f -print0)
} | tar -C "$repo" --null -T - -cf - | tar -C "$tree" -xf -

log="$work/log"
mkdir -p "$log"
build() { cmake --build "$tree/build" -j"$jobs" --target talmora_tests >"$1" 2>&1; }
suite() { "$tree/build/talmora_tests" --gtest_brief=1 --gtest_fail_fast >"$1" 2>&1; }

echo "Baue die Kopie in $tree/build ..."
cmake -S "$tree" -B "$tree/build" -DTALMORA_TESTS=ON >"$log/configure.txt" 2>&1 &&
  build "$log/build.txt" || { echo "Die unveränderte Kopie baut nicht: $log/build.txt" >&2; exit 2; }
# Only against a green suite does a failing test say anything about a slip.
suite "$log/baseline.txt" || { echo "Die Tests scheitern schon ohne Slip: $log/baseline.txt" >&2; exit 2; }

caught=0 total=0 broken=0
survived=()
for p in "${slips[@]}"; do
  name="$(basename "$p" .patch)"
  if ! patch -d "$tree" -p1 -s --dry-run <"$p" >/dev/null; then
    echo "$name: passt nicht mehr auf den Code (Patch erneuern)"
    broken=$((broken + 1))
    continue
  fi
  patch -d "$tree" -p1 -s <"$p"
  start=$SECONDS
  if ! build "$log/$name.build.txt"; then
    echo "$name: baut nicht (kein gültiger Slip, siehe $log/$name.build.txt)"
    broken=$((broken + 1))
  else
    total=$((total + 1))
    if suite "$log/$name.txt"; then
      survived+=("$name")
      echo "$name: NICHT bemerkt ($((SECONDS - start)) s)"
    else
      caught=$((caught + 1))
      first="$(grep -m1 '^\[  FAILED  \]' "$log/$name.txt" | sed 's/^\[  FAILED  \] //')"
      echo "$name: bemerkt von ${first:-einem Test} ($((SECONDS - start)) s)"
    fi
  fi
  patch -d "$tree" -p1 -s -R <"$p"
done
# The copy is built without any slip again, ready for the next run.
build "$log/build.txt" || true

echo
[ ${#survived[@]} -gt 0 ] && printf 'Nicht bemerkt: %s\n' "${survived[@]}"
[ "$broken" -gt 0 ] && echo "Nicht anwendbar: $broken"
echo "caught/total: $caught/$total"
