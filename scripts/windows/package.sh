#!/usr/bin/env bash
# Builds the Windows installer:
#   scripts/windows/package.sh            -> build-windows/Talmora-Setup-<version>-x64.exe
#   scripts/windows/package.sh --no-build    packs what build-windows/ holds (the test command)
# The programs come from scripts/windows/build.sh, the installer from NSIS (Debian's nsis,
# scripts/windows/talmora.nsi); the version is the project's one version (CMakeLists.txt).
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$repo"
if [ "${1:-}" != "--no-build" ]; then
  scripts/windows/build.sh >&2
fi
if ! command -v makensis >/dev/null; then
  echo "package: makensis fehlt (Debian-Paket nsis); scripts/windows/deps.sh installiert es" >&2
  exit 1
fi
for f in talmora.exe talmora-sheet-reader.exe; do
  [ -f "build-windows/$f" ] || { echo "package: build-windows/$f fehlt" >&2; exit 1; }
done
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-windows/CMakeCache.txt)
[ -n "$version" ] || { echo "package: Version nicht gefunden" >&2; exit 1; }
out="$repo/build-windows/Talmora-Setup-$version-x64.exe"
log=$(mktemp)
if ! makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSOURCE_DIR="$repo/build-windows" \
  -DICON="$repo/cmake/windows/talmora.ico" -DOUTFILE="$out" scripts/windows/talmora.nsi \
  >"$log" 2>&1; then
  cat "$log" >&2
  rm -f "$log"
  echo "package: makensis ist fehlgeschlagen" >&2
  exit 1
fi
rm -f "$log"
echo "$out"
