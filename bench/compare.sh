#!/usr/bin/env bash
# Side by side: each row of the performance table against its peer, on generated data, in one run.
#
# Installs the peers it needs (python3-openpyxl, python3-reportlab, sqlite3, zip from Debian; the
# npm package `sepa` into a folder of its own), builds the program, generates clubs of 10,000 and
# 100,000 members and prints medians and ratios (Talmora ÷ peer: below 1 means Talmora is faster).
# Then the list screens a page at a time through the browser server: time to the first rows
# (cold) and per search keystroke, at both sizes, with the load average; then the same on screen,
# the program window under Xvfb against browser mode in chromium (bench/compare/screens.py; needs
# xvfb-run, dbus-run-session and chromium from scripts/setup.sh --tests, and ui/node_modules).
# The 10,000-member folder also holds stored receipts and documents (bench/compare/stored_files.py,
# made with the program's own commands, poppler's pdftoppm and ImageMagick's convert), so that the
# ZIP backup row archives a whole data folder.
# Not part of the test command. Usage: bench/compare.sh [RUNS] [--pages-only | --backup-only]
#   (default 7 paired runs a row; --pages-only measures only the paged lists, --backup-only only
#   the ZIP backup)
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS="${1:-7}"
WORK="${TALMORA_COMPARE_DIR:-/tmp/talmora-compare}"

missing=()
for pkg in python3-openpyxl python3-reportlab sqlite3 zip; do
  dpkg -s "$pkg" >/dev/null 2>&1 || missing+=("$pkg")
done
# Node.js may come from elsewhere than Debian's package; any node and npm on PATH will do.
command -v node >/dev/null && command -v npm >/dev/null || missing+=(nodejs npm)
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" = 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}" >&2
fi
mkdir -p "$WORK/npm"
if [ ! -d "$WORK/npm/node_modules/sepa" ]; then
  (cd "$WORK/npm" && npm install --silent --no-audit --no-fund sepa@3.0.0 >/dev/null)
fi

cmake --build build -j2 --target talmora talmora-sheet-reader >/dev/null

# Debian's Python, where the Debian modules are.
exec /usr/bin/python3 bench/compare/run.py --talmora build/talmora --work "$WORK" --runs "$RUNS" "${@:2}"
