#!/usr/bin/env bash
# Builds talmora.exe for 64-bit Windows on this Debian machine:
#   scripts/windows/build.sh          -> build-windows/talmora.exe (+ talmora-sheet-reader.exe)
# Installs what is missing (MinGW-w64, Wine, ...), builds the libraries once into the cache
# (scripts/windows/deps.sh) and cross-builds with cmake/mingw-w64-x86_64.cmake. The programs are
# linked statically: they need no DLL beside them, only Windows' own.
# TALMORA_TESTS=OFF leaves out talmora_tests.exe.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$repo"
# shellcheck source=scripts/windows/env.sh
source scripts/windows/env.sh
deps=$(scripts/windows/deps.sh)
talmora_wine_ready
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S . -B build-windows "${generator[@]}" \
  -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" \
  -DTALMORA_WINDOWS_DEPS="$deps" -DCMAKE_BUILD_TYPE=Release \
  -DTALMORA_TESTS="${TALMORA_TESTS:-ON}" >/dev/null
cmake --build build-windows -j"${TALMORA_JOBS:-2}"
echo "$repo/build-windows/talmora.exe"
