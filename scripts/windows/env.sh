# Sourced by the Windows scripts: Wine with a prefix of its own outside the checkout (made once,
# reused), quiet, without its desktop integration; the prefix's user folder is created on the
# first run.
export WINEPREFIX=${TALMORA_WINEPREFIX:-$HOME/.cache/talmora/wine}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml,winemenubuilder.exe="}
export WINEARCH=win64
talmora_wine_ready() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "wine: Präfix $WINEPREFIX wird angelegt" >&2
    mkdir -p "$WINEPREFIX"
    wine wineboot --init >/dev/null 2>&1 || true
    wineserver -w || true
  fi
}
