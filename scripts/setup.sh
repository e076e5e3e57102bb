#!/usr/bin/env bash
# Installs what building, running and testing Talmora needs on Debian, then builds it.
# Safe to run again: it installs only what is missing and rebuilds only what changed.
#   scripts/setup.sh            build the program
#   scripts/setup.sh --tests    also the packages the tests need (browser, Xvfb, poppler, ...)
set -euo pipefail
cd "$(dirname "$0")/.."

want_tests=0
[ "${1:-}" = "--tests" ] && want_tests=1

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)

# Build and run time libraries (Debian package names).
packages=(g++ cmake make pkg-config ccache
  libsqlite3-dev nlohmann-json3-dev uuid-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libcpp-httplib-dev zlib1g-dev
  liborcus-dev libfreexl-dev libxlsxwriter-dev libhpdf-dev libzip-dev libxml2-dev
  libktoblzcheck1-dev libssl-dev nodejs npm
  librsvg2-bin dpkg-dev file)
if [ "$want_tests" = 1 ]; then
  packages+=(libgtest-dev googletest libbenchmark-dev libxml2-utils poppler-utils
    xvfb xauth x11-utils chromium imagemagick sqlite3 zip unzip
    dbus-daemon xdotool python3-gi gir1.2-atspi-2.0 at-spi2-core
    desktop-file-utils appstream lintian man-db
    nsis)  # the Windows installer (scripts/windows/package.sh), made and tested in the Windows stage
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node.js may come from elsewhere than Debian's package; accept any node and npm on PATH.
if command -v node >/dev/null && command -v npm >/dev/null; then
  filtered=()
  for p in "${missing[@]}"; do [ "$p" = nodejs ] || [ "$p" = npm ] || filtered+=("$p"); done
  missing=("${filtered[@]}")
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installiere: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
fi

# The interface (built into the program). Skipped while the folder has no package.json.
if [ -f ui/package.json ]; then
  if [ ! -d ui/node_modules ] || [ ui/package-lock.json -nt ui/node_modules/.package-lock.json ]; then
    (cd ui && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund)
  fi
  # Rebuilt only when a source is newer than the built page.
  if [ ! -f ui/dist/index.html ] ||
     (cd ui && find src index.html vite.config.ts package-lock.json public -newer dist/index.html 2>/dev/null | grep -q .); then
    (cd ui && npm run build --silent)
  fi
fi

tests_flag=OFF
[ "$want_tests" = 1 ] && tests_flag=ON
cmake -S . -B build -DTALMORA_TESTS="$tests_flag" >/dev/null
cmake --build build -j"$(nproc)"
