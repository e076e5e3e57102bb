#!/usr/bin/env bash
# Builds the Debian package build-package/talmora_<version>_<arch>.deb and prints its path.
# It uses its own build folder (prefix /usr, no tests), so build/ stays as it is. What building
# needs (packages, the interface in ui/dist) comes from scripts/setup.sh, run first when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build-package
if [ ! -f ui/dist/index.html ] || ! command -v cpack >/dev/null || ! command -v rsvg-convert >/dev/null \
   || ! command -v dpkg-shlibdeps >/dev/null; then
  scripts/setup.sh
fi
cmake -S . -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DTALMORA_TESTS=OFF >/dev/null
cmake --build "$out" -j"$(nproc)" >/dev/null
rm -f "$out"/talmora_*.deb
(cd "$out" && cpack -G DEB >/dev/null)
ls "$out"/talmora_*.deb
