#!/usr/bin/env bash
# The libraries talmora.exe needs, cross-built for 64-bit Windows with Debian's MinGW-w64
# (posix-thread variant) from Debian's own source packages, as static libraries.
#
#   scripts/windows/deps.sh            builds what is missing and prints the prefix folder
#
# The result lies outside the checkout, in
#   ${TALMORA_WINDOWS_DEPS_CACHE:-~/.cache/talmora/windows-deps}/<key>/
# where <key> is a hash of this script, the shims it builds, the toolchain's version and the
# version of every source package. A second run (also from another clone) finds the folder
# complete and only prints it. zlib comes from Debian's MinGW package (libz-mingw-w64-dev);
# header-only libraries: nlohmann-json as Debian installs it, cpp-httplib's single header from its
# source package.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
host=x86_64-w64-mingw32
jobs=${TALMORA_JOBS:-2}

log() { echo "windows-deps: $*" >&2; }
as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

# --- Debian packages: toolchain, Wine, build tools, source lines --------------------------------
need=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64
      dpkg-dev cmake make pkg-config tcl nlohmann-json3-dev libcpp-httplib-dev xz-utils)
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  log "installing ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >&2
fi

# apt-get source needs deb-src lines; Debian's own sources file is copied with that type.
if ! grep -rqs '^\s*\(Types:.*deb-src\|deb-src\)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  log "adding deb-src lines for apt-get source"
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
      as_root tee /etc/apt/sources.list.d/talmora-deb-src.sources >/dev/null
  else
    grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
      as_root tee /etc/apt/sources.list.d/talmora-deb-src.list >/dev/null
  fi
  as_root apt-get update -qq
fi

# Debian source package per library, in build order.
sources=(sqlite3 libzip libxml2 libharu libxlsxwriter freexl libktoblzcheck googletest cpp-httplib)
declare -A version
for s in "${sources[@]}"; do
  v=$(apt-cache showsrc "$s" | awk '/^Version:/ {print $2}' | sort -V | tail -1)
  [ -n "$v" ] || { log "kein Quellpaket $s gefunden"; exit 1; }
  version[$s]=$v
done

key_input=$( {
  cat "$here/deps.sh" "$repo/cmake/mingw-w64-x86_64.cmake"
  find "$here/shims" -type f | sort | xargs cat
  $host-g++-posix --version | head -1
  for s in "${sources[@]}"; do echo "$s ${version[$s]}"; done
} | sha256sum | cut -c1-16)
cache_root=${TALMORA_WINDOWS_DEPS_CACHE:-$HOME/.cache/talmora/windows-deps}
prefix=$cache_root/$key_input
if [ -f "$prefix/.complete" ]; then
  log "cached: $prefix"
  echo "$prefix"
  exit 0
fi

log "building into $prefix"
work=$cache_root/work-$key_input
# A run that was stopped goes on with the first library not stamped done.
mkdir -p "$work" "$prefix/include" "$prefix/lib"
done_already() { [ -f "$prefix/.done-$1" ]; }
stamp() { touch "$prefix/.done-$1"; }
toolchain=$repo/cmake/mingw-w64-x86_64.cmake
cmake_cross() {  # source folder, build folder, options...
  local src=$1 build=$2
  shift 2
  cmake -S "$src" -B "$build" -G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=OFF "$@" >"$build.log" 2>&1 ||
    { tail -40 "$build.log" >&2; return 1; }
  cmake --build "$build" -j"$jobs" >>"$build.log" 2>&1 || { tail -40 "$build.log" >&2; return 1; }
  cmake --install "$build" >>"$build.log" 2>&1 || { tail -40 "$build.log" >&2; return 1; }
}
fetch() {  # source package -> prints its unpacked folder
  local s=$1 dir=$work/src-$1
  rm -rf "$dir"
  mkdir -p "$dir"
  # apt-get source unpacks with Debian's patches. Where the mirror lacks the Debian part, the
  # package's upstream tarball (its .orig) is unpacked alone.
  if (cd "$dir" && apt-get source -qq "$s=${version[$s]}" >"$dir.log" 2>&1); then
    find "$dir" -maxdepth 1 -mindepth 1 -type d | head -1
    return 0
  fi
  local orig
  orig=$(find "$dir" -maxdepth 1 -name '*.orig.tar.*' | head -1)
  if [ -z "$orig" ]; then
    log "Quellpaket $s ${version[$s]} nicht erhältlich: $(grep -m1 '^E:' "$dir.log")"
    return 1
  fi
  log "$s: Debian-Teil fehlt auf dem Spiegel, gebaut wird aus $(basename "$orig")"
  tar -C "$dir" -xf "$orig"
  find "$dir" -maxdepth 1 -mindepth 1 -type d | head -1
}
started=$SECONDS
export CC=$host-gcc-posix CXX=$host-g++-posix

# --- header-only libraries ------------------------------------------------------------------------
# nlohmann-json as Debian installs it (copied, so the cross compiler never sees /usr/include).
# cpp-httplib: Debian's binary package ships it split into a header and a Linux library; its
# source package holds the single header, which serves Windows sockets as well.
if ! done_already headers; then
  cp -r /usr/include/nlohmann "$prefix/include/"
  src=$(fetch cpp-httplib)
  cp "$src/httplib.h" "$prefix/include/"
  stamp headers
fi

# --- iconv over MultiByteToWideChar/WideCharToMultiByte, for freexl ------------------------------
if ! done_already iconv; then
  log "iconv shim"
  $CC -O2 -Wall -Wextra -Werror -I"$here/shims" -c "$here/shims/iconv.c" -o "$work/iconv.o"
  $host-ar rcs "$prefix/lib/libiconv.a" "$work/iconv.o"
  cp "$here/shims/iconv.h" "$here/shims/localcharset.h" "$prefix/include/"
  stamp iconv
fi

# --- SQLite: the amalgamation made on the build machine (needs tclsh), compiled for Windows ------
if ! done_already sqlite3; then
  log "sqlite3 ${version[sqlite3]}"
  src=$(fetch sqlite3)
  rm -rf "$work/sqlite-native"
  mkdir -p "$work/sqlite-native"
  (cd "$work/sqlite-native" && CC=gcc CXX=g++ "$src/configure" --disable-tcl >/dev/null 2>&1 &&
    make sqlite3.c >/dev/null 2>&1) || { log "sqlite3.c konnte nicht erzeugt werden"; exit 1; }
  $CC -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_FTS5 \
    -DSQLITE_ENABLE_MATH_FUNCTIONS -DSQLITE_OMIT_LOAD_EXTENSION \
    -c "$work/sqlite-native/sqlite3.c" -o "$work/sqlite3.o"
  $host-ar rcs "$prefix/lib/libsqlite3.a" "$work/sqlite3.o"
  cp "$work/sqlite-native/sqlite3.h" "$work/sqlite-native/sqlite3ext.h" "$prefix/include/"
  stamp sqlite3
fi

# --- libzip ---------------------------------------------------------------------------------------
if ! done_already libzip; then
  log "libzip ${version[libzip]}"
  src=$(fetch libzip)
  cmake_cross "$src" "$work/libzip-build" -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
    -DENABLE_OPENSSL=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_COMMONCRYPTO=OFF \
    -DENABLE_WINDOWS_CRYPTO=ON -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF \
    -DBUILD_DOC=OFF
  stamp libzip
fi

# --- libxml2 --------------------------------------------------------------------------------------
if ! done_already libxml2; then
  log "libxml2 ${version[libxml2]}"
  src=$(fetch libxml2)
  cmake_cross "$src" "$work/libxml2-build" -DLIBXML2_WITH_ICONV=OFF -DLIBXML2_WITH_LZMA=OFF \
    -DLIBXML2_WITH_ZLIB=OFF -DLIBXML2_WITH_PYTHON=OFF -DLIBXML2_WITH_TESTS=OFF \
    -DLIBXML2_WITH_PROGRAMS=OFF -DLIBXML2_WITH_HTTP=OFF -DLIBXML2_WITH_FTP=OFF \
    -DLIBXML2_WITH_ICU=OFF
  stamp libxml2
fi

# --- libharu --------------------------------------------------------------------------------------
if ! done_already libharu; then
  log "libharu ${version[libharu]}"
  src=$(fetch libharu)
  cmake_cross "$src" "$work/libharu-build" -DLIBHPDF_SHARED=OFF -DLIBHPDF_STATIC=ON \
    -DLIBHPDF_EXAMPLES=OFF -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON
  stamp libharu
fi

# --- libxlsxwriter --------------------------------------------------------------------------------
if ! done_already libxlsxwriter; then
  log "libxlsxwriter ${version[libxlsxwriter]}"
  src=$(fetch libxlsxwriter)
  cmake_cross "$src" "$work/libxlsxwriter-build" -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF \
    -DUSE_SYSTEM_MINIZIP=OFF -DUSE_STATIC_MSVC_RUNTIME=OFF
  stamp libxlsxwriter
fi

# --- freexl (autotools, iconv from the shim) -------------------------------------------------------
if ! done_already freexl; then
  log "freexl ${version[freexl]}"
  src=$(fetch freexl)
  (cd "$src" && ./configure --host=$host --prefix="$prefix" --disable-shared --enable-static \
    CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib" LIBS="-liconv" >"$work/freexl.log" 2>&1 &&
    make -j"$jobs" >>"$work/freexl.log" 2>&1 && make install >>"$work/freexl.log" 2>&1) ||
    { tail -40 "$work/freexl.log" >&2; exit 1; }
  stamp freexl
fi

# --- GoogleTest -----------------------------------------------------------------------------------
if ! done_already googletest; then
  log "googletest ${version[googletest]}"
  src=$(fetch googletest)
  cmake_cross "$src" "$work/googletest-build" -DBUILD_GMOCK=OFF -Dgtest_force_shared_crt=ON
  stamp googletest
fi

# --- ktoblzcheck (optional) -------------------------------------------------------------------------
# Bank names beside IBAN fields. When its source package cannot be had, the Windows build names
# no banks (cmake/windows.cmake) and says so.
if ! done_already libktoblzcheck && ! [ -f "$prefix/.missing-libktoblzcheck" ]; then
  log "libktoblzcheck ${version[libktoblzcheck]}"
  if src=$(fetch libktoblzcheck); then
    cmake_cross "$src" "$work/ktoblzcheck-build" -DENABLE_BANKDATA_DOWNLOAD=OFF \
      -DBUILD_TESTING=OFF
    stamp libktoblzcheck
  else
    touch "$prefix/.missing-libktoblzcheck"
  fi
fi

for s in "${sources[@]}"; do echo "$s ${version[$s]}"; done >"$prefix/versions.txt"
touch "$prefix/.complete"
rm -rf "$work"
log "done in $((SECONDS - started)) s: $prefix"
echo "$prefix"
